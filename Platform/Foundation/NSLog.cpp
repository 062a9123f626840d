#include "Platform/Foundation/NSLog.h"

#include "Platform/Foundation/Clock.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex& logMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<std::function<void(const std::string&)>>& captureSlot()
{
    static std::shared_ptr<std::function<void(const std::string&)>> slot;
    return slot;
}

std::atomic<bool> g_verbose { false };

// The log file; guarded by logMutex(). `path` is set from the open to the
// close; `fd` is the file open at it, or -1 while none can be.
struct LogFile {
    int fd = -1;
    std::string folder;
    std::string path;
    // Which file `fd` is: only while the path still names it is it the log.
    dev_t device = 0;
    ino_t inode = 0;
    size_t size = 0;
    size_t maxBytes = 0;
    // The size past which the file is next moved aside: a move that fails
    // is tried again one bound further on.
    size_t nextMove = 0;
    bool toldMoveFailed = false;
    // Lines sent to standard error since the path last held a file of ours.
    size_t linesElsewhere = 0;
};

LogFile& logFile()
{
    static LogFile file;
    return file;
}

int openOwnerOnly(const std::string& path, int flags, std::string* error, int* openError = nullptr)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | flags, 0600);
    if (fd < 0) {
        const int reason = errno;
        if (openError)
            *openError = reason;
        if (error)
            *error = path + ": " + std::strerror(reason);
        return -1;
    }
    // A file left by an earlier run with wider permissions is narrowed.
    fchmod(fd, 0600);
    return fd;
}

std::string stamp();
std::string lineOf(const std::string& message);
void writeAll(int fd, const std::string& text);

void tellTerminal(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// Whether the path still names the open file. A file removed, moved away or
// put in the place of something else is one nobody reads: appending to it
// loses every line.
bool stillAtItsPath(const LogFile& file)
{
    struct stat there { };
    return file.fd >= 0 && lstat(file.path.c_str(), &there) == 0 && S_ISREG(there.st_mode)
        && there.st_dev == file.device && there.st_ino == file.inode;
}

// Opens the file at the log's path as the log, its folder made again if it
// went. False, with the reason, when none can be opened there (a folder or
// a link in its place, say).
bool openAtPath(LogFile& file, std::string& reason)
{
    int openError = 0;
    int fd = openOwnerOnly(file.path, 0, &reason, &openError);
    if (fd < 0 && openError == ENOENT) {
        std::error_code ec;
        std::filesystem::create_directories(file.folder, ec);
        if (!ec && chmod(file.folder.c_str(), 0700) == 0)
            fd = openOwnerOnly(file.path, 0, &reason);
    }
    if (fd < 0)
        return false;
    struct stat info { };
    if (fstat(fd, &info) != 0) {
        reason = file.path + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    file.fd = fd;
    file.device = info.st_dev;
    file.inode = info.st_ino;
    file.size = static_cast<size_t>(info.st_size);
    file.nextMove = file.maxBytes;
    file.toldMoveFailed = false;
    return true;
}

// Until a file can be opened at the log's path, the lines go to standard
// error, which is told so once.
void lostAtPath(LogFile& file, const std::string& reason)
{
    if (file.linesElsewhere == 0)
        tellTerminal(lineOf("the log cannot be written to " + reason + ": its lines go to the terminal until it can"));
}

// The path no longer names the open file, or named none: a file is opened
// there again, and says why it begins and how many lines went to the
// terminal meanwhile. Called under the lock.
void openAgain(LogFile& file)
{
    const char* why = file.fd >= 0 ? "was removed or replaced" : "could not be written";
    if (file.fd >= 0) {
        close(file.fd);
        file.fd = -1;
    }
    std::string reason;
    if (!openAtPath(file, reason)) {
        lostAtPath(file, reason);
        return;
    }
    std::string told = "the log file " + file.path + " " + why + ": a new one is begun here";
    if (file.linesElsewhere > 0)
        told += "; " + std::to_string(file.linesElsewhere) + " lines went to the terminal meanwhile";
    const std::string line = lineOf(told);
    writeAll(file.fd, line);
    file.size += line.size();
    file.linesElsewhere = 0;
}

// Moves the full file to ".1" and begins an empty one. Called under the lock,
// with the file at its path: nothing else is ever moved there. When the file
// cannot be moved (".1" is a folder, say), it is kept and appended to:
// beginning it afresh in place would throw away its lines.
void rotate(LogFile& file)
{
    const std::string older = file.path + ".1";
    if (std::rename(file.path.c_str(), older.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        file.nextMove = file.size + file.maxBytes;
        if (!file.toldMoveFailed) {
            file.toldMoveFailed = true;
            const std::string line = lineOf("the log cannot be moved to " + older + " (" + reason
                + "): it is kept and grows on, and the move is tried again every " + std::to_string(file.maxBytes)
                + " bytes");
            writeAll(file.fd, line);
            file.size += line.size();
            tellTerminal(line);
        }
        return;
    }
    // The file is at ".1" now: a new one begins in its place.
    close(file.fd);
    file.fd = -1;
    std::string reason;
    if (!openAtPath(file, reason))
        lostAtPath(file, reason);
}

std::string stamp()
{
    double now = Clock::wallNow().secondsSince1970;
    double whole = std::floor(now);
    time_t seconds = static_cast<time_t>(whole);
    int millis = static_cast<int>((now - whole) * 1000);
    struct tm local { };
    localtime_r(&seconds, &local);
    char buffer[64];
    size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(buffer + n, sizeof buffer - n, ".%03d", millis);
    return buffer;
}

std::string lineOf(const std::string& message)
{
    return stamp() + " " + program_invocation_short_name + "[" + std::to_string(getpid()) + "] " + message + "\n";
}

void writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

void NSLogSetCapture(std::function<void(const std::string&)> capture)
{
    std::lock_guard lock(logMutex());
    captureSlot() = capture ? std::make_shared<std::function<void(const std::string&)>>(std::move(capture)) : nullptr;
}

void NSLogMessage(const std::string& message)
{
    std::shared_ptr<std::function<void(const std::string&)>> capture;
    {
        std::lock_guard lock(logMutex());
        capture = captureSlot();
    }
    // Called outside the lock so that a capture may itself log.
    if (capture) {
        (*capture)(message);
        return;
    }
    NSLogWriteLine(message);
}

void NSLogWriteLine(const std::string& message)
{
    const std::string line = lineOf(message);
    std::lock_guard lock(logMutex());
    LogFile& file = logFile();
    if (!file.path.empty() && !stillAtItsPath(file))
        openAgain(file);
    if (file.fd >= 0) {
        if (file.size > 0 && file.size + line.size() > file.nextMove)
            rotate(file);
    }
    if (file.fd >= 0) {
        writeAll(file.fd, line);
        file.size += line.size();
        if (!g_verbose.load(std::memory_order_relaxed))
            return;
    } else if (!file.path.empty()) {
        ++file.linesElsewhere;
    }
    tellTerminal(line);
}

bool NSLogOpenFile(const std::string& folder, const std::string& name, size_t maxBytes, std::string* error)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The log tells of the user's work: only its owner reads the folder.
    if (ec || chmod(folder.c_str(), 0700) != 0) {
        if (error)
            *error = folder + ": " + (ec ? ec.message() : std::string(std::strerror(errno)));
        return false;
    }
    const std::string path = folder + "/" + name;
    int fd = openOwnerOnly(path, 0, error);
    if (fd < 0)
        return false;
    struct stat info { };
    if (fstat(fd, &info) != 0) {
        if (error)
            *error = path + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    std::lock_guard lock(logMutex());
    LogFile& file = logFile();
    if (file.fd >= 0)
        close(file.fd);
    file = LogFile();
    file.fd = fd;
    file.folder = folder;
    file.path = path;
    file.device = info.st_dev;
    file.inode = info.st_ino;
    file.size = static_cast<size_t>(info.st_size);
    file.maxBytes = maxBytes;
    file.nextMove = maxBytes;
    return true;
}

void NSLogCloseFile()
{
    std::lock_guard lock(logMutex());
    LogFile& file = logFile();
    if (file.fd >= 0)
        close(file.fd);
    file = LogFile();
}

std::string NSLogFilePath()
{
    std::lock_guard lock(logMutex());
    return logFile().path;
}

void NSLogSetVerbose(bool verbose) { g_verbose.store(verbose, std::memory_order_relaxed); }

bool NSLogIsVerbose() { return g_verbose.load(std::memory_order_relaxed); }
