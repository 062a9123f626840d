/*
 * Talks to an IPP print server through libcups, opening a fresh connection for each call.
 * destinations sends a CUPS-Get-Printers request, groups the printer attributes into
 * PrintDestination records, then marks the one CUPS-Get-Default names. printNow streams the PDF in
 * a Print-Job request, then polls the job's state every kPollInterval until it completes, fails,
 * is cancelled through its PrintJobControl, or passes a deadline on the application clock. A
 * failed job that is still queued is cancelled on the server. print runs printNow on a global
 * dispatch queue and hands the outcome to the main queue, and PrintJobControl's lock-guarded flag
 * and wake counter let other threads interrupt a poll's pause.
 */
#include "Platform/UIKit/PrintService.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"

#include <cups/cups.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

// A server that takes longer than this to accept or to answer is taken as absent.
constexpr int kConnectMilliseconds = 3000;
// Handed to httpSetTimeout in connect, so it bounds each wait for an answer on a connection once
// it is open.
constexpr double kAnswerSeconds = 15;
// How often a job in the queue is looked at, and how long the server may be
// unreachable while it is before the job is given up as lost.
constexpr auto kPollInterval = std::chrono::milliseconds(250);
// Forty consecutive unanswered polls, each followed by a 250 ms pause, take at least ten seconds;
// any answer resets the count.
constexpr int kLostPollsAllowed = 40;

// The deleters let unique_ptr close connections and free IPP messages on every return path.
struct HttpCloser {
    void operator()(http_t* h) const { httpClose(h); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;
struct IppDeleter {
    void operator()(ipp_t* i) const { ippDelete(i); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

// Time-out callback for httpSetTimeout: returning 0 makes the library stop waiting instead of
// waiting again.
int giveUpOnTimeout(http_t*, void*) { return 0; }

// Turns the server text into host and port. "[::1]:8631" gives host "::1" and port 8631,
// "printhost:631" gives port 631, and a bare "::1" keeps ippPort() because its first colon is not
// its last. On failure it returns null and, when `problem` is given, says why there.
Http connect(const std::string& server, std::string* problem)
{
    std::string host = server;
    int port = ippPort();
    // Any "/version=..." suffix is cut off before the host is parsed.
    auto version = host.find("/version=");
    if (version != std::string::npos)
        host.resize(version);
    if (!host.empty() && host[0] != '/') {
        // "host:port", "[v6]:port" or a bare host.
        auto colon = host.rfind(':');
        // For a bracketed host, the colon must follow ']' so that colons inside an IPv6 address
        // are not taken for a port. Unbracketed, only a host with a single colon has a port.
        bool bracketed = host[0] == '[';
        if (colon != std::string::npos && colon + 1 < host.size()
            && (bracketed ? host[colon - 1] == ']' : host.find(':') == colon)) {
            // Non-numeric text after the colon gives 0, which the check below rejects; "host:abc"
            // reports that it names no print server.
            port = std::atoi(host.c_str() + colon + 1);
            host.resize(colon);
        }
        if (bracketed && host.size() > 2 && host.back() == ']')
            host = host.substr(1, host.size() - 2);
    }
    if (host.empty() || port <= 0) {
        if (problem)
            *problem = "\"" + server + "\" names no print server";
        return nullptr;
    }
    // Any address family, encryption only when the server asks for it, a blocking connection, and
    // at most kConnectMilliseconds to connect.
    Http http(httpConnect2(
        host.c_str(), port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, kConnectMilliseconds, nullptr));
    if (!http) {
        if (problem)
            *problem = "no print server answers at " + server;
        return nullptr;
    }
    httpSetTimeout(http.get(), kAnswerSeconds, giveUpOnTimeout, nullptr);
    return http;
}

// Prefers the library's last error text and falls back to the generic text for the last status
// code when that is empty.
std::string lastError()
{
    const char* text = cupsLastErrorString();
    return text && *text ? text : ippErrorString(cupsLastError());
}

// First value of the named attribute, whatever its tag; "" when the attribute is absent or has no
// string value.
std::string stringOf(ipp_t* ipp, const char* name)
{
    ipp_attribute_t* a = ippFindAttribute(ipp, name, IPP_TAG_ZERO);
    const char* s = a ? ippGetString(a, 0, nullptr) : nullptr;
    return s ? s : "";
}

// The host part is always localhost, whichever server the connection reaches; only the path names
// the queue, encoded by HTTP_URI_CODING_ALL.
std::string printerURI(const std::string& printer)
{
    char uri[1024];
    httpAssembleURIf(
        HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", printer.c_str());
    return uri;
}

struct JobStatus {
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    std::string message;
};

// Nothing when the server did not answer; a job it no longer knows has no state.
std::optional<JobStatus> jobStatus(http_t* http, int jobId, bool* unknown = nullptr)
{
    // cupsDoRequest takes ownership of the request and frees it, so only the answer needs holding.
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    static const char* const wanted[] = { "job-state", "job-printer-state-message" };
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    Ipp answer(cupsDoRequest(http, request, "/"));
    // True only when the server answered "not found", which lets callers tell a forgotten job
    // apart from a silent server.
    if (unknown)
        *unknown = answer && ippGetStatusCode(answer.get()) == IPP_STATUS_ERROR_NOT_FOUND;
    // Any status code above the last successful one counts as no answer.
    if (!answer || ippGetStatusCode(answer.get()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        return std::nullopt;
    ipp_attribute_t* state = ippFindAttribute(answer.get(), "job-state", IPP_TAG_ENUM);
    // An answer without job-state is treated like no answer.
    if (!state)
        return std::nullopt;
    return JobStatus { static_cast<ipp_jstate_t>(ippGetInteger(state, 0)),
        stringOf(answer.get(), "job-printer-state-message") };
}

struct PrinterStatus {
    ipp_pstate_t state = IPP_PSTATE_IDLE;
    std::string message;
};

// Same shape as jobStatus, for the printer's queue.
std::optional<PrinterStatus> printerStatus(http_t* http, const std::string& printer, bool* unknown = nullptr)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerURI(printer).c_str());
    static const char* const wanted[] = { "printer-state", "printer-state-message" };
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    Ipp answer(cupsDoRequest(http, request, "/"));
    if (unknown)
        *unknown = answer && ippGetStatusCode(answer.get()) == IPP_STATUS_ERROR_NOT_FOUND;
    if (!answer || ippGetStatusCode(answer.get()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        return std::nullopt;
    ipp_attribute_t* state = ippFindAttribute(answer.get(), "printer-state", IPP_TAG_ENUM);
    if (!state)
        return std::nullopt;
    return PrinterStatus { static_cast<ipp_pstate_t>(ippGetInteger(state, 0)),
        stringOf(answer.get(), "printer-state-message") };
}

// Best effort: the answer is dropped unread and a failed cancel is not reported.
void cancelJob(http_t* http, int jobId)
{
    ipp_t* request = ippNewRequest(IPP_OP_CANCEL_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    Ipp answer(cupsDoRequest(http, request, "/jobs/"));
}

// withReason("X", "") gives "X"; withReason("X", "jam") gives "X: jam".
std::string withReason(std::string what, const std::string& reason)
{
    if (!reason.empty())
        what += ": " + reason;
    return what;
}

// Truncates: 600 seconds gives "10 minutes", 90 gives "1 minute".
std::string minutes(double seconds)
{
    const int n = static_cast<int>(seconds / 60);
    return std::to_string(n) + (n == 1 ? " minute" : " minutes");
}

}  // namespace

// The flag is set under the lock and notified after the lock is released, so a pause in progress
// returns at once.
void PrintJobControl::cancel()
{
    {
        std::lock_guard hold(m_lock);
        m_cancelled = true;
    }
    m_changed.notify_all();
}

bool PrintJobControl::cancelled() const
{
    std::lock_guard hold(m_lock);
    return m_cancelled;
}

// Only wakes after this snapshot end the wait; a wake() made before pause() is entered is not
// seen. A counter, rather than a flag, never needs resetting.
void PrintJobControl::pause(double seconds)
{
    std::unique_lock hold(m_lock);
    const unsigned wakes = m_wakes;
    m_changed.wait_for(hold, std::chrono::duration<double>(seconds), [&] { return m_cancelled || m_wakes != wakes; });
}

void PrintJobControl::wake()
{
    {
        std::lock_guard hold(m_lock);
        ++m_wakes;
    }
    m_changed.notify_all();
}

std::string PrintService::server()
{
    // Looked up on every call rather than through the library's per-thread
    // memory, so a change of server reaches the next call on any thread.
    if (const char* env = std::getenv("CUPS_SERVER"); env && *env)
        return env;
    return cupsServer();
}

std::optional<std::vector<PrintDestination>> PrintService::destinations(std::string* problem)
{
    std::string where = server();
    Http http = connect(where, problem);
    if (!http)
        return std::nullopt;
    // Lists every queue, asking only for the attributes a PrintDestination holds.
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const wanted[]
        = { "printer-name", "printer-info", "printer-is-accepting-jobs", "sides-supported" };
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
    Ipp answer(cupsDoRequest(http.get(), request, "/"));
    std::vector<PrintDestination> out;
    if (!answer || ippGetStatusCode(answer.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        // A server without printers says so with "not found".
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
            return out;
        if (problem)
            *problem = "the print server at " + where + " did not list its printers: " + lastError();
        return std::nullopt;
    }
    // The answer lists printers one after another, each a run of printer-group attributes ended by
    // an attribute of another group or an unnamed separator. flush keeps the record only if it got
    // a name, then starts a new one.
    PrintDestination current;
    auto flush = [&] {
        if (!current.name.empty())
            out.push_back(current);
        current = {};
    };
    for (ipp_attribute_t* a = ippFirstAttribute(answer.get()); a; a = ippNextAttribute(answer.get())) {
        const char* name = ippGetName(a);
        if (ippGetGroupTag(a) != IPP_TAG_PRINTER || !name) {
            flush();
            continue;
        }
        std::string key = name;
        if (key == "printer-name") {
            current.name = ippGetString(a, 0, nullptr);
        } else if (key == "printer-info") {
            const char* s = ippGetString(a, 0, nullptr);
            current.info = s ? s : "";
        } else if (key == "printer-is-accepting-jobs") {
            current.accepting = ippGetBoolean(a, 0);
        } else if (key == "sides-supported") {
            // Any value beginning "two-sided", such as "two-sided-long-edge", marks the printer as
            // two-sided.
            for (int i = 0; i < ippGetCount(a); ++i) {
                const char* s = ippGetString(a, i, nullptr);
                if (s && std::string(s).rfind("two-sided", 0) == 0)
                    current.twoSided = true;
            }
        }
    }
    // The last printer has no separator after it.
    flush();
    // When this request fails, defaultName is empty and no destination is marked, because flush
    // kept only named ones.
    Ipp fallback(cupsDoRequest(http.get(), ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/"));
    std::string defaultName = fallback ? stringOf(fallback.get(), "printer-name") : "";
    for (auto& d : out)
        d.isDefault = d.name == defaultName;
    return out;
}

std::optional<std::string> PrintService::printNow(const PrintJobRequest& job,
    const std::function<void(int jobId)>& submitted, std::shared_ptr<PrintJobControl> control)
{
    // A private control lets the loop below call cancelled() and pause() the same way whether or
    // not a caller passed one.
    if (!control)
        control = std::make_shared<PrintJobControl>();
    if (job.pdf.empty())
        return std::string("There is nothing to print");
    std::string where = job.server.empty() ? server() : job.server;
    std::string problem;
    Http http = connect(where, &problem);
    if (!http)
        return "The print server does not answer: " + problem;
    http_t* h = http.get();

    cups_option_t* options = nullptr;
    int count = 0;
    // Zero or negative copies become 1.
    count = cupsAddIntegerOption("copies", std::max(1, job.copies), count, &options);
    // Unset adds no "sides" option, leaving the printer's own setting.
    switch (job.sides) {
    case PrintSides::Unset:
        break;
    case PrintSides::OneSided:
        count = cupsAddOption("sides", "one-sided", count, &options);
        break;
    case PrintSides::TwoSidedLongEdge:
        count = cupsAddOption("sides", "two-sided-long-edge", count, &options);
        break;
    case PrintSides::TwoSidedShortEdge:
        count = cupsAddOption("sides", "two-sided-short-edge", count, &options);
        break;
    }
    if (!job.pageRanges.empty())
        count = cupsAddOption("page-ranges", job.pageRanges.c_str(), count, &options);
    // One Print-Job request on this connection: the library's job calls look
    // the printer up through its per-thread default server instead.
    std::string resource = "/printers/" + job.printer;
    ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerURI(job.printer).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, job.title.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_PDF);
    cupsEncodeOptions2(request, count, options, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, count, options, IPP_TAG_JOB);
    cupsFreeOptions(count, options);
    // CUPS_LENGTH_VARIABLE sends the body chunked; HTTP_STATUS_CONTINUE means more data may
    // follow.
    http_status_t sending = cupsSendRequest(h, request, resource.c_str(), CUPS_LENGTH_VARIABLE);
    constexpr size_t kChunk = 64 * 1024;
    // A 150 KiB PDF goes as 64, 64 and 22 KiB. The loop stops at the first write the server does
    // not take.
    for (size_t at = 0; sending == HTTP_STATUS_CONTINUE && at < job.pdf.size(); at += kChunk) {
        size_t n = std::min(kChunk, job.pdf.size() - at);
        sending = cupsWriteRequestData(h, reinterpret_cast<const char*>(job.pdf.data()) + at, n);
    }
    // The response is read only when the whole document went out.
    Ipp answer(sending == HTTP_STATUS_CONTINUE ? cupsGetResponse(h, resource.c_str()) : nullptr);
    // Unlike cupsDoRequest, cupsSendRequest leaves the request to its caller.
    ippDelete(request);
    ipp_attribute_t* jobId = answer ? ippFindAttribute(answer.get(), "job-id", IPP_TAG_INTEGER) : nullptr;
    if (!answer || ippGetStatusCode(answer.get()) > IPP_STATUS_OK_EVENTS_COMPLETE || !jobId)
        return withReason("The printer \"" + job.printer + "\" did not take the job", lastError());
    const int id = ippGetInteger(jobId, 0);
    // Removes a job that has not ended from the server's queue before reporting why it failed.
    auto giveUp = [&](const std::string& why) -> std::optional<std::string> {
        cancelJob(h, id);
        return why;
    };
    // Called on this thread, before the first poll.
    if (submitted)
        submitted(id);
    // The bound is on the application's clock; a move of it is seen at once.
    const double deadline = Clock::now() + kLongestJobSeconds;
    // Each clock advance wakes the pause, so a jump past the deadline is checked without waiting
    // out the interval. Unobserve removes the observer on every return.
    const int observer = Clock::addAdvanceObserver([control] { control->wake(); });
    struct Unobserve {
        int token;
        ~Unobserve() { Clock::removeAdvanceObserver(token); }
    } unobserve { observer };
    // The printer's queue gone (removed while the job was in it) is told as such.
    auto printerGone = [&] {
        bool unknown = false;
        return !printerStatus(h, job.printer, &unknown) && unknown;
    };
    const std::string removed = "The printer \"" + job.printer + "\" was removed from the print server at " + where
        + " while job " + std::to_string(id) + " was in its queue";

    int lost = 0;
    for (;;) {
        // Checked before each poll; pause returns as soon as cancel() is called, so a cancel is
        // acted on after at most one outstanding request.
        if (control->cancelled())
            return giveUp(kCancelled);
        bool unknown = false;
        auto status = jobStatus(h, id, &unknown);
        // The server answered but has forgotten the job; it is told as a removed printer when the
        // queue is gone too.
        if (!status && unknown)
            return printerGone() ? removed
                                 : "The print server at " + where + " no longer knows job " + std::to_string(id);
        if (!status) {
            // The 41st consecutive unanswered poll gives up; until then the connection is reopened
            // before each retry.
            if (++lost > kLostPollsAllowed)
                return "Lost contact with the print server at " + where + " while job " + std::to_string(id)
                    + " was in the queue";
            httpReconnect2(h, kConnectMilliseconds, nullptr);
            control->pause(std::chrono::duration<double>(kPollInterval).count());
            continue;
        }
        // Any answer restores the full allowance of lost polls.
        lost = 0;
        switch (status->state) {
        case IPP_JSTATE_COMPLETED:
            return std::nullopt;
        // Already ended on the server, so there is nothing to cancel.
        case IPP_JSTATE_CANCELED:
            return printerGone() ? removed : kCancelled;
        // Aborted is final, so unlike a stopped job it is not cancelled.
        case IPP_JSTATE_ABORTED:
            return withReason("The printer could not print the job", status->message);
        case IPP_JSTATE_STOPPED:
            return giveUp(withReason("The printer stopped the job", status->message));
        default:
            break;
        }
        // A job waiting on a stopped queue would wait until somebody starts it.
        auto queue = printerStatus(h, job.printer);
        if (queue && queue->state == IPP_PSTATE_STOPPED)
            return giveUp(withReason("The printer \"" + job.printer + "\" is stopped", queue->message));
        // One held, or one the printer never finishes, would hold this worker for ever.
        if (Clock::now() >= deadline)
            return giveUp(withReason("The printer \"" + job.printer + "\" did not finish the job within "
                    + minutes(kLongestJobSeconds) + "; it was cancelled",
                status->message));
        // Pending, held or processing: poll again after the interval or a wake.
        control->pause(std::chrono::duration<double>(kPollInterval).count());
    }
}

// The job is moved into the worker's block; the control is shared with it, so the worker can keep
// using it whether or not the caller keeps the returned pointer.
std::shared_ptr<PrintJobControl> PrintService::print(
    PrintJobRequest job, std::function<void(const std::optional<std::string>& error)> completion)
{
    // The environment is read here, on the caller's thread, not on the worker.
    if (job.server.empty())
        job.server = server();
    auto control = std::make_shared<PrintJobControl>();
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
        [job = std::move(job), completion = std::move(completion), control] {
            auto error = printNow(job, {}, control);
            // The outcome is copied into a block on the main queue, and an empty completion is
            // skipped there.
            dispatch_async(dispatch_get_main_queue(), [completion, error] {
                if (completion)
                    completion(error);
            });
        });
    return control;
}

// "2-4, 7" with pageCount 10 gives "2-4,7-7": the first number reads 2, the '-' and 4 follow, the
// checks pass with last 0, then after the comma 7 must exceed last 4.
std::optional<std::string> PrintService::parsePageRanges(const std::string& text, size_t pageCount)
{
    std::string out;
    size_t last = 0;
    size_t at = 0;
    auto skipSpace = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    };
    // Skips blanks around digits. More than nine digits is rejected, so value cannot overflow.
    auto number = [&]() -> std::optional<size_t> {
        skipSpace();
        size_t start = at;
        size_t value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 9)
            value = value * 10 + static_cast<size_t>(text[at++] - '0');
        if (at == start || (at < text.size() && text[at] >= '0' && text[at] <= '9'))
            return std::nullopt;
        skipSpace();
        return value;
    };
    skipSpace();
    // Empty or blank text means the whole document and returns "".
    if (at == text.size())
        return std::string();
    for (;;) {
        auto from = number();
        if (!from)
            return std::nullopt;
        size_t to = *from;
        if (at < text.size() && text[at] == '-') {
            ++at;
            auto end = number();
            if (!end)
                return std::nullopt;
            to = *end;
        }
        // Pages in the document, in order, each printed once.
        if (*from < 1 || to < *from || to > pageCount || *from <= last)
            return std::nullopt;
        out += (out.empty() ? "" : ",") + std::to_string(*from) + "-" + std::to_string(to);
        last = to;
        if (at == text.size())
            return out;
        if (text[at] != ',')
            return std::nullopt;
        ++at;
    }
}
