/*
 * Starts and ends helper processes for tests with posix_spawnp. startProcess builds the arguments
 * and environment and points the child's standard streams, and runToEnd, runAndRead and
 * ChildProcess are built on it. runAndRead and ChildProcess give the child the write end of a
 * close-on-exec pipe and close their own, so the read end reports end of file once the child's
 * copies are gone. runToEnd, runAndRead, stopProcess and ChildProcess::stop reap the processes
 * they wait for, retrying waitpid on EINTR.
 */
#include "support/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

void directStream(posix_spawn_file_actions_t& actions, int fd, int stream, int nullMode)
{
    // kNull opens /dev/null with `nullMode`; kInherit, like any other negative value, leaves the
    // test's stream in place.
    if (fd == ProcessStart::kNull)
        posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", nullMode, 0);
    else if (fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, fd, stream);
}

}  // namespace

pid_t startProcess(const ProcessStart& start)
{
    if (start.argv.empty())
        return -1;
    // With endsWithTest and setpriv on PATH, setpriv becomes argv[0] and runs the helper after
    // "--"; without setpriv the helper starts without the signal.
    std::vector<std::string> arguments = start.argv;
    // The kernel's parent-death signal, set by a program that then becomes the helper.
    if (start.endsWithTest && onPath("setpriv"))
        arguments.insert(arguments.begin(), { "setpriv", "--pdeathsig", "TERM", "--" });
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    // An inherited entry is dropped when `start.environment` holds one of the same name. The
    // compare covers the name up to and including '=', so "PATH=/x" replaces "PATH=/usr/bin" but
    // not "PATHX=1".
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const auto& o : start.environment)
            replaced = replaced || entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
        if (!replaced)
            environment.push_back(entry);
    }
    environment.insert(environment.end(), start.environment.begin(), start.environment.end());
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    directStream(actions, start.stdinFd, STDIN_FILENO, O_RDONLY);
    directStream(actions, start.stdoutFd, STDOUT_FILENO, O_WRONLY);
    directStream(actions, start.stderrFd, STDERR_FILENO, O_WRONLY);
    // Runs after the stream actions above, so 0 to 2 stay and every descriptor from 3 up is closed
    // in the child.
    if (start.closeOtherDescriptors)
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    // posix_spawnp reports failure through its return value; any failure gives -1.
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int runToEnd(const std::vector<std::string>& argv)
{
    // All three streams go to /dev/null and the test's other descriptors are closed in the child.
    pid_t pid = startProcess({ argv, ProcessStart::kNull, ProcessStart::kNull, ProcessStart::kNull, {}, true });
    if (pid < 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // A child ended by a signal counts as -1, like one that did not start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runAndRead(const std::vector<std::string>& argv, std::string* output, double seconds, bool withErrors)
{
    if (argv.empty())
        return -1;
    int fds[2];
    // O_CLOEXEC keeps the pipe out of other children; the dup2 onto the child's stdout and stderr
    // gives it copies without the flag.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    ProcessStart start;
    start.argv = argv;
    start.stdoutFd = fds[1];
    if (withErrors)
        start.stderrFd = fds[1];
    pid_t pid = startProcess(start);
    // The parent's write end is closed at once; while it stayed open the reads below would never
    // see end of file.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    // Its output ends when it does (or the time is up).
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool ended = false;
    while (!ended) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p { fds[0], POLLIN, 0 };
        // Each poll waits only for the time left, so the whole read stays within `seconds`; EINTR
        // just restarts it.
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[4096];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        // End of file, or a read error other than EINTR, ends the loop as a finished run.
        if (n > 0)
            out.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            ended = true;
    }
    close(fds[0]);
    // Only a run that ran out of time is killed; the wait below reaps it either way.
    if (!ended)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (output)
        *output = std::move(out);
    // Output read before a timeout is still handed back, but the result is then -1.
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stopProcess(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // A stopped one would not end until woken.
    kill(pid, SIGCONT);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    pid = -1;
}

bool onPath(const std::string& program)
{
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    size_t start = 0;
    // `<=` lets a trailing ':' yield one more, empty entry. With PATH "/a:/b", /a/prog is checked,
    // then /b/prog.
    while (start <= path.size()) {
        size_t colon = path.find(':', start);
        std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return false;
}

bool waitForReady(const std::function<bool()>& ready, double seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // `ready` is asked before any wait, so one already true returns at once; after the deadline it
    // is not asked again.
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::string> environment, bool endsWithTest)
{
    int pipeFds[2];
    // On any failure m_pid stays -1, so started() is false and stop() has no process to end.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    ProcessStart start;
    start.argv = std::move(argv);
    start.environment = std::move(environment);
    start.stdoutFd = pipeFds[1];
    start.endsWithTest = endsWithTest;
    pid_t pid = startProcess(start);
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return;
    }
    m_pid = pid;
    m_out = pipeFds[0];
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::readLine(std::string& line, double seconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        // Lines already buffered come out first, one per call, even after the pipe has closed; the
        // newline is dropped.
        auto newline = m_pending.find('\n');
        if (newline != std::string::npos) {
            line = m_pending.substr(0, newline);
            m_pending.erase(0, newline + 1);
            return true;
        }
        // Once the pipe has ended, text after the last newline is never returned.
        if (m_out < 0)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p { m_out, POLLIN, 0 };
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[512];
        ssize_t n = read(m_out, buffer, sizeof buffer);
        // End of file or a read error closes the pipe; the loop then returns a buffered line or
        // false.
        if (n <= 0) {
            close(m_out);
            m_out = -1;
            continue;
        }
        m_pending.append(buffer, static_cast<size_t>(n));
    }
}

void ChildProcess::stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        // After SIGTERM, polls every 10 ms for up to 5 seconds; a waitpid error also ends the
        // loop.
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            usleep(10'000);
        }
        // Cleared either way, so a second stop(), as from the destructor, sends nothing more.
        m_pid = -1;
    }
    if (m_out >= 0) {
        close(m_out);
        m_out = -1;
    }
}

bool servicesAreRequired()
{
    const char* ci = std::getenv("CI");
    // Only the exact value "true" counts; CI=1 or CI=TRUE does not.
    return ci && std::strcmp(ci, "true") == 0;
}
