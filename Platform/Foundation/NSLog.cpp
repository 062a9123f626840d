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
#include <pthread.h>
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
    std::string name;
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
    // The path is looked at every so often, not at every line: a look costs
    // more than the line's own write.
    size_t linesSinceLook = 0;
    double lastLook = 0;
};

LogFile& logFile()
{
    static LogFile file;
    return file;
}

std::string failure(const std::string& path, int reason) { return path + ": " + std::strerror(reason); }

// What may be at the log's path before it is appended to. Only a regular
// file of the user's with no other name is the log's; a name whose removal
// loses nothing (a named pipe, a socket, a device, a further name of a file
// that has another) is taken back for a new file; anything else (a folder,
// a link, another user's file) is left as it is.
enum class Entry { Log, TakeBack, Refused };

Entry judge(const struct stat& info, std::string& why)
{
    if (S_ISREG(info.st_mode)) {
        if (info.st_uid != geteuid()) {
            why = "it belongs to another user";
            return Entry::Refused;
        }
        if (info.st_nlink > 1) {
            why = "it is also another file's name";
            return Entry::TakeBack;
        }
        if (info.st_nlink == 0) {
            why = "it was removed";
            return Entry::Refused;
        }
        return Entry::Log;
    }
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        why = S_ISFIFO(info.st_mode) ? "a named pipe was there" : "a socket or device was there";
        return Entry::TakeBack;
    }
    why = std::strerror(S_ISDIR(info.st_mode) ? EISDIR : S_ISLNK(info.st_mode) ? ELOOP : EINVAL);
    return Entry::Refused;
}

// Opens the log's folder itself, never a link in its place, making it (and
// the folders above it) when it is missing and `make` is set; owner-only.
int openFolder(const std::string& folder, bool make, std::string* error)
{
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0 && errno == ENOENT && make) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            if (error)
                *error = folder + ": " + ec.message();
            return -1;
        }
        dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (dir < 0) {
        // A link in the folder's place fails as a loop (or as no folder):
        // what it points to is never written.
        if (error)
            *error = failure(folder, errno);
        return -1;
    }
    // The log tells of the user's work: only its owner reads the folder.
    if (fchmod(dir, 0700) != 0) {
        if (error)
            *error = failure(folder, errno);
        close(dir);
        return -1;
    }
    return dir;
}

// Opens `name` in the open folder `dir` as the log, owner-only, without
// waiting on a pipe and without following a link. An entry that may not be
// the log is judged before anything opens it; one whose name can be taken
// back is unlinked and a new file made in its place, which `taken` tells.
int openLogEntry(int dir, const std::string& path, const std::string& name, std::string* error, std::string* taken)
{
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    struct stat there { };
    std::string why;
    if (fstatat(dir, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        switch (judge(there, why)) {
        case Entry::Log:
            break;
        case Entry::Refused:
            if (error)
                *error = path + ": " + why;
            return -1;
        case Entry::TakeBack:
            // Only this name goes: a file it shares is kept whole under its
            // other name, and a pipe holds nothing.
            if (unlinkat(dir, name.c_str(), 0) != 0) {
                if (error)
                    *error = failure(path, errno);
                return -1;
            }
            if (taken)
                *taken = why;
            flags |= O_EXCL;
            break;
        }
    } else if (errno != ENOENT) {
        if (error)
            *error = failure(path, errno);
        return -1;
    }
    int fd = openat(dir, name.c_str(), flags, 0600);
    if (fd < 0) {
        if (error)
            *error = failure(path, errno);
        return -1;
    }
    // Judged again as opened: the entry may have changed since it was looked at.
    struct stat info { };
    why.clear();
    if (fstat(fd, &info) != 0 || judge(info, why) != Entry::Log) {
        if (error)
            *error = path + ": " + (why.empty() ? std::string(std::strerror(errno)) : why);
        close(fd);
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
// loses every line. The folder must still be a folder, not a link to one.
bool stillAtItsPath(const LogFile& file)
{
    struct stat folder { };
    struct stat there { };
    return file.fd >= 0 && lstat(file.folder.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)
        && lstat(file.path.c_str(), &there) == 0 && S_ISREG(there.st_mode) && there.st_dev == file.device
        && there.st_ino == file.inode;
}

// Opens the file at the log's path as the log, its folder made again if it
// went. False, with the reason, when none can be opened there (a folder or
// a link in its place, say). `taken` tells why a name was taken back.
bool openAtPath(LogFile& file, std::string& reason, std::string* taken)
{
    const int dir = openFolder(file.folder, true, &reason);
    if (dir < 0)
        return false;
    const int fd = openLogEntry(dir, file.path, file.name, &reason, taken);
    close(dir);
    if (fd < 0)
        return false;
    struct stat info { };
    if (fstat(fd, &info) != 0) {
        reason = failure(file.path, errno);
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
    std::string taken;
    if (!openAtPath(file, reason, &taken)) {
        lostAtPath(file, reason);
        return;
    }
    // A file of the user's put there (renamed onto the path, say) is kept and
    // goes on as the log.
    std::string told = "the log file " + file.path + " " + why
        + (file.size > 0 ? ": it goes on in the file now there" : ": a new one is begun here");
    if (!taken.empty())
        told += " (" + taken + ")";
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
    // Moved within the folder itself, and only while the name is still the
    // open file's: the path is looked at only every so often.
    const int dir = openFolder(file.folder, false, nullptr);
    struct stat there { };
    if (dir < 0 || fstatat(dir, file.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(there.st_mode)
        || there.st_dev != file.device || there.st_ino != file.inode) {
        if (dir >= 0)
            close(dir);
        openAgain(file);
        return;
    }
    const int moved = renameat(dir, file.name.c_str(), dir, (file.name + ".1").c_str());
    const int moveError = errno;
    close(dir);
    if (moved != 0) {
        const std::string reason = std::strerror(moveError);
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
    if (!openAtPath(file, reason, nullptr))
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

// The process's id is kept: asking for it is a system call, on some machines
// dearer than the line's own write. A forked child forgets it and asks anew.
std::atomic<pid_t> g_processId { 0 };

pid_t processId()
{
    pid_t id = g_processId.load(std::memory_order_relaxed);
    if (id == 0) {
        static const int forgetInChild
            = pthread_atfork(nullptr, nullptr, [] { g_processId.store(0, std::memory_order_relaxed); });
        (void)forgetInChild;
        id = getpid();
        g_processId.store(id, std::memory_order_relaxed);
    }
    return id;
}

std::string lineOf(const std::string& message)
{
    return stamp() + " " + program_invocation_short_name + "[" + std::to_string(processId()) + "] " + message + "\n";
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
    const double now = Clock::now();
    std::lock_guard lock(logMutex());
    LogFile& file = logFile();
    if (!file.path.empty()) {
        // While no file is open, each line tries again; an open one's path is
        // looked at every so often, the lines between written unlooked.
        if (file.fd < 0) {
            openAgain(file);
        } else if (++file.linesSinceLook > kNSLogLinesBetweenLooks
            || now - file.lastLook >= kNSLogSecondsBetweenLooks) {
            file.linesSinceLook = 1;
            file.lastLook = now;
            if (!stillAtItsPath(file))
                openAgain(file);
        }
    }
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
    std::string reason;
    std::string taken;
    const int dir = openFolder(folder, true, &reason);
    const std::string path = folder + "/" + name;
    const int fd = dir < 0 ? -1 : openLogEntry(dir, path, name, &reason, &taken);
    if (dir >= 0)
        close(dir);
    struct stat info { };
    if (fd >= 0 && fstat(fd, &info) != 0) {
        reason = failure(path, errno);
        close(fd);
        if (error)
            *error = reason;
        return false;
    }
    if (fd < 0) {
        if (error)
            *error = reason;
        return false;
    }
    const std::string told
        = taken.empty() ? std::string() : lineOf("the log file " + path + " was begun anew (" + taken + ")");
    std::lock_guard lock(logMutex());
    LogFile& file = logFile();
    if (file.fd >= 0)
        close(file.fd);
    file = LogFile();
    file.fd = fd;
    file.folder = folder;
    file.name = name;
    file.path = path;
    file.device = info.st_dev;
    file.inode = info.st_ino;
    file.size = static_cast<size_t>(info.st_size);
    file.maxBytes = maxBytes;
    file.nextMove = maxBytes;
    file.lastLook = Clock::now();
    if (!told.empty()) {
        writeAll(fd, told);
        file.size += told.size();
    }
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
