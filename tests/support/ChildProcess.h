#pragma once

// A helper program a test starts (a mail server, a print server): spawned
// with its standard output on a pipe the test can read lines from, and
// ended on destruction (asked with SIGTERM, made to with SIGKILL when it
// does not go within a few seconds) and reaped, so none outlives its test.

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// How a helper program is started: where its standard streams go (a
// descriptor of the test's, the test's own stream, or /dev/null), what in
// its environment differs from the test's ("NAME=value"), and whether the
// test's other descriptors are closed in it: a daemon that kept a pipe of the
// test's (a death test's report) open would keep its reader waiting. A
// helper that `endsWithTest` is ended (SIGTERM) when the thread that started
// it ends, even without its destructor: the child of a death test that
// leaves with _exit(), or a test that crashes, leaves no helper behind.
struct ProcessStart {
    static constexpr int kInherit = -1;
    static constexpr int kNull = -2;
    std::vector<std::string> argv;
    int stdinFd = kInherit;
    int stdoutFd = kInherit;
    int stderrFd = kInherit;
    std::vector<std::string> environment;
    bool closeOtherDescriptors = false;
    bool endsWithTest = false;
};

// Starts the program (`argv[0]` a path or a name looked up on PATH); its
// process id, or -1 when it could not be started.
pid_t startProcess(const ProcessStart& start);
// Runs `argv` to its end with its standard streams on /dev/null; its exit
// status, or -1 when it did not start or was killed.
int runToEnd(const std::vector<std::string>& argv);
// Runs `argv` to its end, up to `seconds` (then it is killed), with what it
// prints on standard output (and standard error too, with `withErrors`) left
// in `output` when one is given; its exit status, or -1 when it did not
// start, was killed or ran out of time.
int runAndRead(const std::vector<std::string>& argv, std::string* output, double seconds = 60, bool withErrors = false);
// Asks the process to end (waking it if stopped), reaps it and clears `pid`.
void stopProcess(pid_t& pid);
// Whether `program` is an executable on PATH.
bool onPath(const std::string& program);
// Whether `ready` came true within `seconds`, asked every 50 ms: for a helper
// program that gets ready in its own time.
bool waitForReady(const std::function<bool()>& ready, double seconds = 10);

class ChildProcess {
public:
    // `argv[0]` is a path or a name looked up on PATH; `environment` holds
    // what differs from the test's ("NAME=value"); see ProcessStart for `endsWithTest`.
    explicit ChildProcess(
        std::vector<std::string> argv, std::vector<std::string> environment = {}, bool endsWithTest = false);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    int pid() const { return m_pid; }
    // The next line of output; false when none came within `seconds` or the
    // program ended.
    bool readLine(std::string& line, double seconds);
    void stop();

private:
    int m_pid = -1;
    int m_out = -1;
    std::string m_pending;
};

// Whether a test that needs a service must fail rather than skip when the
// service cannot be started: in CI (CI=true) it must.
bool servicesAreRequired();
