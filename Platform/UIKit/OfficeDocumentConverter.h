#pragma once

// Presentations, spreadsheets and word-processing files turned into PDF for
// showing, by the office suite running headless in a process of its own.
// The suite starts slowly, so one converter (the suite, listening on a
// private pipe, and a small bridge on the system's Python that hands it
// documents through the suite's scripting bridge) is started by the first
// conversion and kept for the application's life, ended at log-out and at
// exit; a converter whose suite has died is replaced for the next document.
// Conversions run one at a time off the main thread, with a private profile
// folder in the home's tmp; the answer comes back on the main thread. The
// PDF is kept in Library/Caches/OfficePreviews under the file's path, size
// and modification time, so a second opening of an unchanged file converts
// nothing, and a changed file is converted again (its older PDF removed).
// A conversion that runs longer than kTimeoutSeconds fails and ends the
// converter; the next one starts a fresh one.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

class OfficeDocumentConverter {
public:
    // The extensions (lower case) this converts: ppt, pptx, xls, xlsx, doc, docx.
    static bool convertsExtension(const std::string& extension);

    // The cached PDF of `path` as it is now, when there is one.
    static std::optional<std::string> cachedPDFPath(const std::string& path);

    // Either the PDF's path, or a message a person can read saying why there is none.
    using Completion = std::function<void(const std::optional<std::string>& pdfPath, const std::string& error)>;
    // A conversion under way. Cancelling it (on the main thread) ends the
    // converter at once if it is working on it, and drops the answer; a
    // conversion nobody waits for any more should not keep the machine busy.
    class Conversion {
    public:
        void cancel();
        bool isCancelled() const;

        struct State;  // shared with the thread that runs the suite

    private:
        friend class OfficeDocumentConverter;
        std::shared_ptr<State> m_state;
    };
    // Converts `path` (or finds it in the cache) and calls `completion` on the
    // main thread, unless the conversion was cancelled first.
    static std::shared_ptr<Conversion> convert(const std::string& path, Completion completion);

    // The running converter's process (the leader of its process group), if one runs.
    static std::optional<pid_t> converterProcess();
    // Ends the converter, and any conversion it is working on (which then fails).
    static void endConverter();

    // Removes every kept PDF (log-out: they are the last client's documents).
    // A conversion begun before keeps nothing it makes afterwards. Main thread.
    static void clearCache();

    // Longest a conversion may run before the converter is stopped.
    static constexpr int kTimeoutSeconds = 180;
};
