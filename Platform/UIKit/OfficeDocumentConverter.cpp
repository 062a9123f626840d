#include "Platform/UIKit/OfficeDocumentConverter.h"

#include "Platform/CoreGraphics/CGPDFDocument.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Hashing.h"
#include "Platform/Foundation/NSPathUtilities.h"

#include <csignal>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

// Shared by the main thread, which may cancel, and the conversion thread.
struct OfficeDocumentConverter::Conversion::State {
    std::mutex lock;
    bool cancelled = false;
    pid_t child = -1;  // the converter's process group while it works on this conversion
    unsigned cacheGeneration = 0;  // how many times the cache had been emptied when it began
};

namespace {

using ConversionState = OfficeDocumentConverter::Conversion::State;

struct Outcome {
    std::optional<std::string> pdf;
    std::string error;
};

std::string lowercase(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The cache entries of one file share the prefix; the rest names its state.
std::string cachePrefix(const std::string& path) { return Hashing::md5HexLower(path) + "-"; }

std::optional<std::string> cacheName(const std::string& path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    long long modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return cachePrefix(path) + std::to_string(st.st_size) + "-" + std::to_string(modified) + ".pdf";
}

// Held while a PDF goes into the cache and while the cache is emptied; the
// generation counts the emptyings, so that a conversion begun before one keeps nothing.
std::mutex& cacheLock()
{
    static std::mutex lock;
    return lock;
}

unsigned& cacheGeneration()
{
    static unsigned generation = 0;
    return generation;
}

std::string cacheFolder()
{
    return NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true).front() + "/OfficePreviews";
}

bool readablePDF(const std::string& path)
{
    auto document = CGPDFDocumentCreateWithURL(path);
    return document && CGPDFDocumentGetNumberOfPages(document) > 0;
}

// A file URL for the suite's profile option: every byte but the unreserved ones escaped.
std::string fileURL(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (char ch : path) {
        auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

// The suite says why it failed on a line starting "Error"; else the last thing it said.
std::string suiteComplaint(const std::string& logPath)
{
    std::ifstream log(logPath);
    std::string line, last, error;
    while (std::getline(log, line)) {
        if (line.empty())
            continue;
        last = line;
        if (line.rfind("Error", 0) == 0)
            error = line;
    }
    return error.empty() ? last : error;
}

void removeOlderEntries(const std::string& folder, const std::string& prefix, const std::string& keep)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name != keep && name.rfind(prefix, 0) == 0)
            fs::remove(it->path(), ec);
    }
}

// The bridge between us and the suite: it starts the suite listening on a
// private pipe, says "ready", then takes one request a line ("convert", the
// document's path and the PDF's path, each in hex) and answers "ok" or
// "error" and the reason. When its input closes (we end it, or this process
// ends in any way) it asks the suite to quit. It runs on the system's Python,
// where the suite's scripting bridge is installed.
const char* const kBridgeScript = R"PY(
import subprocess, sys, time
def say(text):
    sys.stdout.write(" ".join(text.split()) + "\n")
    sys.stdout.flush()
try:
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.connection import NoConnectException
    from com.sun.star.lang import DisposedException
except ImportError:
    say("error The office suite's scripting bridge is not installed.")
    sys.exit(1)
def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p
profile, pipe = sys.argv[1], sys.argv[2]
accept = "pipe,name=%s;urp;StarOffice.ComponentContext" % pipe
try:
    suite = subprocess.Popen(["soffice", "--headless", "--invisible", "--nologo", "--norestore", "--nolockcheck",
        "--nodefault", "-env:UserInstallation=" + profile, "--accept=" + accept],
        stdin=subprocess.DEVNULL, stdout=sys.stderr, stderr=sys.stderr)
except OSError:
    say("error The office suite that shows this document is not installed.")
    sys.exit(1)
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
while True:
    try:
        context = resolver.resolve("uno:" + accept)
        break
    except NoConnectException:
        if suite.poll() is not None:
            say("error The office suite ended while starting.")
            sys.exit(1)
        time.sleep(0.05)
desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
kinds = (("com.sun.star.text.TextDocument", "writer_pdf_Export"),
    ("com.sun.star.sheet.SpreadsheetDocument", "calc_pdf_Export"),
    ("com.sun.star.presentation.PresentationDocument", "impress_pdf_Export"),
    ("com.sun.star.drawing.DrawingDocument", "draw_pdf_Export"))
say("ready")
while True:
    line = sys.stdin.readline()
    if not line:
        break
    parts = line.split()
    if len(parts) != 3 or parts[0] != "convert":
        say("error The request was not understood.")
        continue
    source = bytes.fromhex(parts[1]).decode("utf-8", "surrogateescape")
    target = bytes.fromhex(parts[2]).decode("utf-8", "surrogateescape")
    document = None
    try:
        # Read only, with no macros run and no links followed.
        document = desktop.loadComponentFromURL(uno.systemPathToFileUrl(source), "_blank", 0,
            (prop("Hidden", True), prop("ReadOnly", True), prop("MacroExecutionMode", 0), prop("UpdateDocMode", 0)))
        export = None if document is None else next((f for k, f in kinds if document.supportsService(k)), None)
        if export is None:
            say("error The document could not be read.")
            continue
        document.storeToURL(uno.systemPathToFileUrl(target), (prop("FilterName", export),))
        say("ok")
    except DisposedException:
        # The suite is gone (it crashed): so is this converter.
        sys.exit(1)
    except Exception as e:
        say("error " + str(getattr(e, "Message", "") or type(e).__name__))
    finally:
        if document is not None:
            try:
                document.close(True)
            except Exception:
                pass
try:
    desktop.terminate()
except Exception:
    pass
try:
    suite.wait(10)
except subprocess.TimeoutExpired:
    suite.kill()
)PY";

// The system's Python, which has the suite's scripting bridge (not one a user may have first on the path).
const char* const kPython = "/usr/bin/python3";

std::string hexOf(const std::string& text)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// The one converter of the process: the bridge and the suite it started, in a
// process group of their own. It is started by the first conversion and kept
// for the next ones, so that only the first office file of a run pays for the
// suite's start. Conversions use it one at a time (they run on one serial
// queue); the main thread may end it at any time (log-out, exit, a cancel).
struct Converter {
    std::mutex lock;
    pid_t group = -1;  // the bridge, leader of the group; -1 when none runs
    int channel = -1;  // our end of the bridge's input and output
    std::string scratch;  // the tmp folder it was started for
    bool inUse = false;  // a conversion is talking to it
    bool killed = false;  // ended while in use: the conversion reaps it
    std::string unread;  // what the bridge said past the last whole line (conversion thread only)

    static Converter& shared()
    {
        // Never destroyed: a conversion thread may still use it while the process exits.
        static Converter* converter = [] {
            std::atexit([] { shared().end(); });
            return new Converter;
        }();
        return *converter;
    }

    // Under the lock.
    void reap()
    {
        int status = 0;
        while (waitpid(group, &status, 0) < 0 && errno == EINTR) { }
        ::close(channel);
        group = -1;
        channel = -1;
        killed = false;
        unread.clear();
    }

    void end()
    {
        std::lock_guard<std::mutex> hold(lock);
        if (group < 0)
            return;
        kill(-group, SIGKILL);
        if (inUse)
            killed = true;
        else
            reap();
    }

    std::optional<pid_t> process()
    {
        std::lock_guard<std::mutex> hold(lock);
        return group > 0 && !killed ? std::optional<pid_t>(group) : std::nullopt;
    }

    // Takes the running converter for one conversion, or starts one; its group,
    // or an error. A converter started for another home's tmp is ended first.
    std::pair<pid_t, std::string> take(const std::string& folder, bool& fresh)
    {
        std::lock_guard<std::mutex> hold(lock);
        fresh = false;
        if (group > 0 && scratch != folder) {
            kill(-group, SIGKILL);
            reap();
        }
        if (group > 0) {
            inUse = true;
            return { group, {} };
        }
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return { -1, "The office suite could not be started: " + std::string(strerror(errno)) + "." };
        std::string logPath = folder + "/office-converter.log";
        std::vector<std::string> args = { "python3", "-I", "-c", kBridgeScript, fileURL(folder + "/office-profile"),
            "corvelle-office-" + Hashing::uuidString() };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A group of its own, so that ending it ends the suite it started too.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        pid_t child = -1;
        int spawned = posix_spawn(&child, kPython, &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(ends[1]);
        if (spawned != 0) {
            ::close(ends[0]);
            return { -1,
                spawned == ENOENT ? std::string("The office suite that shows this document is not installed.")
                                  : "The office suite could not be started: " + std::string(strerror(spawned)) + "." };
        }
        group = child;
        channel = ends[0];
        scratch = folder;
        inUse = true;
        fresh = true;
        return { group, {} };
    }

    // Done with it for this conversion. `broken`: it said something out of turn, went
    // silent past the time-out or was lost; it is ended and the next conversion starts another.
    // True when it had been ended meanwhile (log-out, exit).
    bool give(bool broken)
    {
        std::lock_guard<std::mutex> hold(lock);
        inUse = false;
        bool ended = killed;
        if (group < 0)
            return ended;
        if (broken || killed) {
            kill(-group, SIGKILL);
            reap();
        }
        return ended;
    }

    // The bridge's next line, waiting until `deadline`; nothing when it ended or the time ran out.
    std::optional<std::string> readLine(std::chrono::steady_clock::time_point deadline, bool& timedOut)
    {
        timedOut = false;
        for (;;) {
            auto newline = unread.find('\n');
            if (newline != std::string::npos) {
                std::string line = unread.substr(0, newline);
                unread.erase(0, newline + 1);
                return line;
            }
            auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                      .count();
            if (left <= 0) {
                timedOut = true;
                return std::nullopt;
            }
            pollfd ready { channel, POLLIN, 0 };
            int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 1000)));
            if (polled < 0 && errno != EINTR)
                return std::nullopt;
            if (polled <= 0)
                continue;
            char buffer[4096];
            ssize_t got = ::read(channel, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return std::nullopt;
            unread.append(buffer, static_cast<size_t>(got));
        }
    }

    bool send(const std::string& line)
    {
        size_t sent = 0;
        while (sent < line.size()) {
            ssize_t n = ::send(channel, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
};

// What the converter said when it broke: the last line of its log.
std::string converterComplaint(const std::string& scratch) { return suiteComplaint(scratch + "/office-converter.log"); }

Outcome runConversion(
    const std::string& path, const std::string& folder, const std::string& scratch, ConversionState& state)
{
    auto name = cacheName(path);
    if (!name)
        return { std::nullopt, "The document was not found." };
    std::string cached = folder + "/" + *name;
    // Converted while this request waited its turn.
    if (readablePDF(cached))
        return { cached, {} };

    std::error_code ec;
    std::string work = scratch + "/office-convert-" + Hashing::uuidString();
    fs::create_directories(work, ec);
    if (ec)
        return { std::nullopt, "The document could not be prepared for showing: " + ec.message() + "." };
    struct Cleanup {
        std::string folder;
        ~Cleanup()
        {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } cleanup { work };
    std::string output = work + "/document.pdf";

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(OfficeDocumentConverter::kTimeoutSeconds);
    auto& converter = Converter::shared();
    // True when the conversion was cancelled, or its converter ended on purpose: nothing is to be retried.
    auto release = [&](bool broken) {
        bool cancelled;
        {
            std::lock_guard<std::mutex> hold(state.lock);
            state.child = -1;
            cancelled = state.cancelled;
        }
        return converter.give(broken) || cancelled;
    };
    std::optional<std::string> answer;
    // A converter kept from before may have lost its suite since (a crash on an earlier document):
    // then the document goes to a fresh one, once.
    for (int attempt = 0; !answer; ++attempt) {
        bool fresh = false;
        {
            std::lock_guard<std::mutex> hold(state.lock);
            if (state.cancelled)
                return { std::nullopt, "The conversion was cancelled." };
            auto [group, error] = converter.take(scratch, fresh);
            if (group < 0)
                return { std::nullopt, error };
            // From here a cancel ends the converter.
            state.child = group;
        }
        bool timedOut = false;
        if (fresh) {
            auto hello = converter.readLine(deadline, timedOut);
            if (hello && *hello != "ready") {
                if (release(true))
                    return { std::nullopt, "The conversion was cancelled." };
                return { std::nullopt,
                    hello->rfind("error ", 0) == 0 ? hello->substr(6)
                                                   : "The office suite could not be started: " + *hello + "." };
            }
            if (hello && !converter.send("convert " + hexOf(path) + " " + hexOf(output) + "\n"))
                hello.reset();
            if (hello)
                answer = converter.readLine(deadline, timedOut);
        } else if (converter.send("convert " + hexOf(path) + " " + hexOf(output) + "\n")) {
            answer = converter.readLine(deadline, timedOut);
        }
        if (answer)
            break;
        if (release(true))
            return { std::nullopt, "The conversion was cancelled." };
        if (timedOut)
            return { std::nullopt, "The document took too long to convert for showing." };
        if (fresh || attempt > 0) {
            std::string said = converterComplaint(scratch);
            return { std::nullopt,
                "The office suite was lost while converting the document"
                    + (said.empty() ? std::string(".") : " (" + said + ").") };
        }
    }
    bool understood = *answer == "ok" || answer->rfind("error ", 0) == 0;
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> hold(state.lock);
        state.child = -1;
        cancelled = state.cancelled;
    }
    // An answer that came in whole is kept even when the converter was ended meanwhile.
    converter.give(!understood);
    if (cancelled)
        return { std::nullopt, "The conversion was cancelled." };
    // The suite may say it wrote a document and still have written nothing readable.
    if (*answer != "ok" || !readablePDF(output)) {
        std::string said = answer->rfind("error ", 0) == 0 ? answer->substr(6) : std::string();
        return { std::nullopt,
            "The document could not be converted for showing; it may be damaged or not of its kind"
                + (said.empty() ? std::string(".") : " (" + said + ").") };
    }
    std::lock_guard<std::mutex> keeping(cacheLock());
    if (cacheGeneration() != state.cacheGeneration)
        return { std::nullopt, "The conversion was cancelled." };
    fs::create_directories(folder, ec);
    std::string partial = cached + ".part";
    fs::rename(output, partial, ec);
    if (ec) {
        ec.clear();
        fs::copy_file(output, partial, fs::copy_options::overwrite_existing, ec);
    }
    if (!ec)
        fs::rename(partial, cached, ec);
    if (ec)
        return { std::nullopt, "The converted document could not be kept: " + ec.message() + "." };
    removeOlderEntries(folder, cachePrefix(path), *name);
    return { cached, {} };
}

dispatch_queue_t conversionQueue()
{
    // One at a time: the converter takes one document at a time.
    static dispatch_queue_t queue = dispatch_queue_create("corvelle.office-conversion", DISPATCH_QUEUE_SERIAL);
    return queue;
}

}  // namespace

bool OfficeDocumentConverter::convertsExtension(const std::string& extension)
{
    static const char* const kinds[] = { "ppt", "pptx", "xls", "xlsx", "doc", "docx" };
    std::string lower = lowercase(extension);
    for (const char* kind : kinds)
        if (lower == kind)
            return true;
    return false;
}

std::optional<std::string> OfficeDocumentConverter::cachedPDFPath(const std::string& path)
{
    auto name = cacheName(path);
    if (!name)
        return std::nullopt;
    std::string cached = cacheFolder() + "/" + *name;
    if (::access(cached.c_str(), R_OK) != 0)
        return std::nullopt;
    return cached;
}

void OfficeDocumentConverter::Conversion::cancel()
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    m_state->cancelled = true;
    if (m_state->child > 0)
        kill(-m_state->child, SIGKILL);
}

bool OfficeDocumentConverter::Conversion::isCancelled() const
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    return m_state->cancelled;
}

std::shared_ptr<OfficeDocumentConverter::Conversion> OfficeDocumentConverter::convert(
    const std::string& path, Completion completion)
{
    auto conversion = std::make_shared<Conversion>();
    conversion->m_state = std::make_shared<Conversion::State>();
    // The folders are read here, on the main thread, where the home is set.
    std::string folder = cacheFolder();
    std::string scratch = NSTemporaryDirectory();
    while (scratch.size() > 1 && scratch.back() == '/')
        scratch.pop_back();
    auto state = conversion->m_state;
    {
        std::lock_guard<std::mutex> hold(cacheLock());
        state->cacheGeneration = cacheGeneration();
    }
    dispatch_async(conversionQueue(), [path, folder, scratch, state, completion = std::move(completion)]() mutable {
        auto outcome = runConversion(path, folder, scratch, *state);
        dispatch_async(
            dispatch_get_main_queue(), [outcome = std::move(outcome), state, completion = std::move(completion)] {
                bool cancelled;
                {
                    std::lock_guard<std::mutex> hold(state->lock);
                    cancelled = state->cancelled;
                }
                if (!cancelled)
                    completion(outcome.pdf, outcome.error);
            });
    });
    return conversion;
}

std::optional<pid_t> OfficeDocumentConverter::converterProcess() { return Converter::shared().process(); }

void OfficeDocumentConverter::endConverter() { Converter::shared().end(); }

void OfficeDocumentConverter::clearCache()
{
    std::string folder = cacheFolder();
    std::lock_guard<std::mutex> hold(cacheLock());
    ++cacheGeneration();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
