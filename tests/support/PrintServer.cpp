/*
 * Runs cupsd from configuration files written into a temporary folder and drives it through the
 * CUPS administration commands and IPP. The constructor sets m_port only once an HTTP connection
 * to the daemon succeeds, so running() doubles as the readiness flag. Queue changes go through
 * run(), which runs a shell command and reads an appended exit marker to judge success. jobs()
 * asks the server directly with an IPP Get-Jobs request and folds each job's attribute group into
 * a Job. pageCount and text read the printed PDFs with poppler.
 */
#include "support/PrintServer.h"

#include <cups/cups.h>
#include <poppler.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

const char* const kPdfDriver = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

// Binding to port 0 makes the kernel choose a free loopback port, which getsockname reports. The
// socket is closed again so cupsd can bind the port. Returns 0 on any failure.
int freeLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// True only if the file opened and the text was written.
bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lets unique_ptr close the connection on every return path.
struct HttpCloser {
    void operator()(http_t* h) const { httpClose(h); }
};

}  // namespace

PrintServer::PrintServer()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "corvelle-cups-XXXXXX").string();
    // mkdtemp fills in the X characters in the string's own buffer, which is why pattern is copied
    // into m_folder afterwards.
    if (!mkdtemp(pattern.data())) {
        m_error = "no temporary folder";
        return;
    }
    m_folder = pattern;
    // The filters run as the scheduler's own user and must reach the spool.
    chmod(m_folder.c_str(), 0755);
    for (const char* sub : { "conf", "spool", "spool/tmp", "cache", "state", "logs", "out" })
        std::filesystem::create_directories(m_folder + "/" + sub);
    // The output folder is writable by all, so the backend can create the PDF files whatever user
    // it runs as.
    chmod((m_folder + "/out").c_str(), 0777);
    int port = freeLoopbackPort();
    if (port <= 0) {
        m_error = "no free loopback port";
        return;
    }
    // When run as root, cups-files.conf names lp as the user and group for filters; otherwise
    // those lines are left out.
    bool root = geteuid() == 0;
    std::string conf = m_folder + "/conf";
    writeFile(conf + "/cupsd.conf",
        "Listen 127.0.0.1:" + std::to_string(port)
            + "\n"
              "LogLevel info\n"
              "Browsing No\n"
              "WebInterface No\n"
              "DefaultAuthType None\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    writeFile(conf + "/cups-files.conf",
        "ServerRoot " + conf
            + "\n"
              "RequestRoot "
            + m_folder
            + "/spool\n"
              "TempDir "
            + m_folder
            + "/spool/tmp\n"
              "CacheDir "
            + m_folder
            + "/cache\n"
              "StateDir "
            + m_folder
            + "/state\n"
              "AccessLog "
            + m_folder
            + "/logs/access_log\n"
              "ErrorLog "
            + m_folder
            + "/logs/error_log\n"
              "PageLog "
            + m_folder
            + "/logs/page_log\n"
              "FileDevice Yes\n"
            + (root ? "User lp\nGroup lp\nSystemGroup root\n" : ""));
    // -f keeps cupsd in the foreground as a child of this process, and -c and -s name the two
    // files written above.
    m_cupsd = std::make_unique<ChildProcess>(
        std::vector<std::string> { "cupsd", "-f", "-c", conf + "/cupsd.conf", "-s", conf + "/cups-files.conf" });
    if (!m_cupsd->started()) {
        m_error = "cupsd could not be started (is cups-daemon installed?)";
        m_cupsd.reset();
        return;
    }
    // Retries for up to 30 seconds: each attempt tries to connect for up to 500 ms, then waits 50
    // ms.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        std::unique_ptr<http_t, HttpCloser> http(
            httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 500, nullptr));
        if (http) {
            m_port = port;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The tail of the scheduler's error log goes into the message, and the daemon is stopped.
    m_error = "cupsd did not come up on port " + std::to_string(port) + ": " + logTail();
    m_cupsd.reset();
}

PrintServer::~PrintServer()
{
    // The daemon is stopped before its folder is removed.
    m_cupsd.reset();
    std::error_code ec;
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder, ec);
}

std::string PrintServer::logTail() const
{
    std::string log = slurp(m_folder + "/logs/error_log");
    // Keeps at most the last 2000 bytes, so a 5000-byte log gives bytes 3000 to 4999.
    return log.size() > 2000 ? log.substr(log.size() - 2000) : log;
}

// Standard error is merged into the output, and the echoed exit= line marks where the command
// ended. Success needs that line to read exit=0; output that ends without the marker counts as
// failure. The command's output, without the marker, goes into m_error on failure.
bool PrintServer::run(const std::string& command, std::string* output)
{
    ChildProcess child({ "/bin/sh", "-c", command + " 2>&1; echo \"exit=$?\"" });
    std::string line, all;
    bool ok = false;
    while (child.readLine(line, 30)) {
        if (line.rfind("exit=", 0) == 0) {
            ok = line == "exit=0";
            break;
        }
        all += line + "\n";
    }
    child.stop();
    if (output)
        *output = all;
    if (!ok)
        m_error = "\"" + command + "\" failed: " + all;
    return ok;
}

std::string PrintServer::outputPath(const std::string& name) const { return m_folder + "/out/" + name + ".pdf"; }

bool PrintServer::addPrinter(const std::string& name, const std::string& description, Device device, bool makeDefault)
{
    if (!running())
        return false;
    // An Unwritable printer writes into a subfolder that is never created, so the device cannot
    // open its file.
    std::string uri = device == Device::File ? "file://" + outputPath(name)
                                             : "file://" + m_folder + "/no-such-folder/" + name + ".pdf";
    // Passing -h sends every command to this server instead of whatever CUPS_SERVER names.
    std::string host = " -h " + address();
    if (!run(
            "lpadmin" + host + " -p '" + name + "' -E -v '" + uri + "' -P " + kPdfDriver + " -D '" + description + "'"))
        return false;
    // When makeDefault is false the second command is skipped and the result is true.
    return !makeDefault || run("lpadmin" + host + " -d '" + name + "'");
}

// A printer that has produced nothing gives empty Data, since the missing file reads as empty.
Data PrintServer::output(const std::string& name) const
{
    std::string bytes = slurp(outputPath(name));
    return Data(bytes.begin(), bytes.end());
}

bool PrintServer::stopQueue(const std::string& name) { return run("cupsdisable -h " + address() + " '" + name + "'"); }

bool PrintServer::refuseJobs(const std::string& name) { return run("cupsreject -h " + address() + " '" + name + "'"); }

bool PrintServer::holdJobs(const std::string& name)
{
    return run("lpadmin -h " + address() + " -p '" + name + "' -o job-hold-until-default=indefinite");
}

bool PrintServer::removePrinter(const std::string& name)
{
    return run("lpadmin -h " + address() + " -x '" + name + "'");
}

std::vector<PrintServer::Job> PrintServer::jobs() const
{
    std::vector<Job> out;
    std::unique_ptr<http_t, HttpCloser> http(
        httpConnect2("127.0.0.1", m_port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr));
    if (!http)
        return out;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    // The job's owner sees its name; anybody else sees it hidden.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const wanted[] = { "job-id", "job-state", "job-name", "copies", "sides", "page-ranges" };
    // 6 is the number of entries in wanted. cupsDoRequest takes ownership of the request and frees
    // it.
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 6, nullptr, wanted);
    ipp_t* answer = cupsDoRequest(http.get(), request, "/");
    if (!answer)
        return out;
    Job current;
    // Appends the job gathered so far, but only when it has a non-zero id, then starts a fresh
    // one.
    auto flush = [&] {
        if (current.id)
            out.push_back(current);
        current = {};
    };
    for (ipp_attribute_t* a = ippFirstAttribute(answer); a; a = ippNextAttribute(answer)) {
        const char* name = ippGetName(a);
        // The answer lists each job's attributes as one group, and groups are divided by separator
        // attributes that have no name. Any nameless or non-job attribute therefore closes the job
        // being read.
        if (ippGetGroupTag(a) != IPP_TAG_JOB || !name) {
            flush();
            continue;
        }
        std::string key = name;
        if (key == "job-id") {
            current.id = ippGetInteger(a, 0);
        } else if (key == "job-state") {
            current.state = ippEnumString("job-state", ippGetInteger(a, 0));
        } else if (key == "job-name") {
            current.name = ippGetString(a, 0, nullptr);
        } else if (key == "copies") {
            current.copies = ippGetInteger(a, 0);
        } else if (key == "sides") {
            current.sides = ippGetString(a, 0, nullptr);
        } else if (key == "page-ranges") {
            for (int i = 0; i < ippGetCount(a); ++i) {
                int upper = 0;
                // ippGetRange returns the lower bound and stores the upper one, so ranges 1-2 and
                // 5-5 become "1-2,5-5".
                int lower = ippGetRange(a, i, &upper);
                current.pageRanges += (i ? "," : "") + std::to_string(lower) + "-" + std::to_string(upper);
            }
        }
    }
    // The last job has no separator after it, so it is flushed here.
    flush();
    ippDelete(answer);
    // Sorted by id, which gives oldest first.
    std::sort(out.begin(), out.end(), [](const Job& x, const Job& y) { return x.id < y.id; });
    return out;
}

namespace {

// g_bytes_new copies the data, and poppler returns nullptr when the bytes do not parse as a PDF.
PopplerDocument* openPdf(const Data& pdf)
{
    GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
    PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
    g_bytes_unref(bytes);
    return document;
}

}  // namespace

int PrintServer::pageCount(const Data& pdf)
{
    // Empty data is not handed to poppler and gives -1, just as unreadable data does.
    PopplerDocument* document = pdf.empty() ? nullptr : openPdf(pdf);
    if (!document)
        return -1;
    int pages = poppler_document_get_n_pages(document);
    g_object_unref(document);
    return pages;
}

std::string PrintServer::text(const Data& pdf)
{
    PopplerDocument* document = pdf.empty() ? nullptr : openPdf(pdf);
    if (!document)
        return {};
    std::string out;
    // Each page's text is followed by a newline; a page poppler cannot return, or one with no
    // text, adds nothing.
    for (int i = 0; i < poppler_document_get_n_pages(document); ++i) {
        PopplerPage* page = poppler_document_get_page(document, i);
        if (!page)
            continue;
        if (char* t = poppler_page_get_text(page)) {
            out += t;
            out += "\n";
            g_free(t);
        }
        g_object_unref(page);
    }
    g_object_unref(document);
    return out;
}

ScopedPrintServer::ScopedPrintServer(const std::string& address)
{
    // The previous value is kept only if one was set, so the destructor knows whether to restore
    // it or unset it.
    if (const char* v = std::getenv("CUPS_SERVER"))
        m_saved = v;
    setenv("CUPS_SERVER", address.c_str(), 1);
}

// The port was free when chosen, so nothing is listening there.
std::string ScopedPrintServer::nowhere() { return "127.0.0.1:" + std::to_string(freeLoopbackPort()); }

ScopedPrintServer::~ScopedPrintServer()
{
    if (m_saved)
        setenv("CUPS_SERVER", m_saved->c_str(), 1);
    else
        unsetenv("CUPS_SERVER");
}
