#include "VirtualDisplay.h"

#include "ChildProcess.h"
#include "PrivateBus.h"

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// With a display and no session bus, the first use of the bus (the engine's
// processes, the toolkit) launches one tied to the display, with the
// accessibility bus behind it, and both outlive the test process: each run
// left four daemons, and a few dozen runs used up the system's file watches
// that the desktop tests need. A bus of the process's own ends with it instead.
void startPrivateSessionBus()
{
    struct Bus {
        std::string folder;
        pid_t pid = -1;
        ~Bus()
        {
            stopProcess(pid);
            std::filesystem::remove_all(folder);
        }
    };
    static std::unique_ptr<Bus> bus;
    if (bus || std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return;
    char folder[] = "/tmp/corvelle-test-bus-XXXXXX";
    if (!mkdtemp(folder))
        return;
    bus = std::make_unique<Bus>();
    bus->folder = folder;
    std::string address;
    bus->pid = startPrivateBus(bus->folder, address);
    if (bus->pid > 0)
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    else
        bus.reset();
}

}  // namespace

bool startVirtualDisplay(std::string& reason)
{
    // The engine's processes read their settings (proxies, fonts) through the
    // system's schemas, which the tests' private desktop folders hide; and
    // there is no accessibility bus to reach here.
    setenv("GSETTINGS_SCHEMA_DIR", "/usr/share/glib-2.0/schemas", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    // Kept to the end of the process (see the header); the child is ended by its destructor at exit.
    static std::unique_ptr<ChildProcess> server;
    static std::string display;
    if (server && server->started() && !display.empty()) {
        setenv("DISPLAY", display.c_str(), 1);
        return true;
    }
    // -displayfd picks a free display number and writes it to our pipe once the server listens.
    // It ends with the process even when the process leaves without its
    // destructors (a death test's child ends with _exit()).
    server = std::make_unique<ChildProcess>(std::vector<std::string> { "Xvfb", "-displayfd", "1", "-screen", "0",
                                                "1280x1024x24", "-nolisten", "tcp", "-noreset" },
        std::vector<std::string> {}, true);
    std::string line;
    if (!server->started() || !server->readLine(line, 30) || line.empty()
        || line.find_first_not_of("0123456789") != std::string::npos) {
        reason = server->started() ? "Xvfb did not report its display" : "Xvfb could not be started";
        server.reset();
        return false;
    }
    display = ":" + line;
    setenv("DISPLAY", display.c_str(), 1);
    startPrivateSessionBus();
    return true;
}

bool runOnVirtualDisplay(const std::vector<std::string>& argv, std::string* output, double seconds)
{
    return runAndRead(argv, output, seconds) == 0;
}

// The leak check of a program that shows web pages: the engine's threads keep
// data in the thread storage of libraries loaded at run time, whose records
// the checker misreads and crashes on at exit. Such storage is not followed;
// the engine's own objects held only there are named in the suppressions.
// (This file is linked only into the test programs that start the display.)
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

void startVirtualDisplayInLeavingChild()
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int fd = std::atoi(entry.path().filename().c_str());
        if (fd > 2)
            fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    std::string reason;
    if (!startVirtualDisplay(reason)) {
        std::fprintf(stderr, "no display: %s\n", reason.c_str());
        _exit(1);
    }
}
