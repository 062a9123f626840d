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

// The open log file; guarded by logMutex().
struct LogFile {
    int fd = -1;
    std::string path;
    size_t size = 0;
    size_t maxBytes = 0;
    // The size past which the file is next moved aside: a move that fails
    // is tried again one bound further on.
    size_t nextMove = 0;
    bool toldMoveFailed = false;
};

LogFile& logFile()
{
    static LogFile file;
    return file;
}

int openOwnerOnly(const std::string& path, int flags, std::string* error)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | flags, 0600);
    if (fd < 0) {
        if (error)
            *error = path + ": " + std::strerror(errno);
        return -1;
    }
    // A file left by an earlier run with wider permissions is narrowed.
    fchmod(fd, 0600);
    return fd;
}

std::string stamp();
std::string lineOf(const std::string& message);
void writeAll(int fd, const std::string& text);

// Moves the full file to ".1" and begins an empty one. Called under the lock.
// When the file cannot be moved (".1" is a folder, say), it is kept and
// appended to: beginning it afresh in place would throw away its lines.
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
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fflush(stderr);
        }
        return;
    }
    // The file is at ".1" now: a new one begins in its place. Should that
    // fail, the lines go on into ".1" rather than nowhere.
    int fd = openOwnerOnly(file.path, O_TRUNC, nullptr);
    if (fd >= 0) {
        close(file.fd);
        file.fd = fd;
        file.size = 0;
    }
    file.nextMove = file.size + file.maxBytes;
    file.toldMoveFailed = false;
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
    if (file.fd >= 0) {
        if (file.size > 0 && file.size + line.size() > file.nextMove)
            rotate(file);
        writeAll(file.fd, line);
        file.size += line.size();
        if (!g_verbose.load(std::memory_order_relaxed))
            return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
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
    fstat(fd, &info);
    std::lock_guard lock(logMutex());
    LogFile& file = logFile();
    if (file.fd >= 0)
        close(file.fd);
    file.fd = fd;
    file.path = path;
    file.size = static_cast<size_t>(info.st_size);
    file.maxBytes = maxBytes;
    file.nextMove = maxBytes;
    file.toldMoveFailed = false;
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
