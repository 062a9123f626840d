#include "PrivateBus.h"

#include "ChildProcess.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <unistd.h>

namespace {

// The first line `fd` gives within `seconds`.
std::string readLine(int fd, double seconds)
{
    std::string line;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p { fd, POLLIN, 0 };
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return {};
        char buffer[256];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return {};
        line.append(buffer, static_cast<size_t>(n));
    }
    return line.substr(0, line.find('\n'));
}

}  // namespace

pid_t startPrivateBus(const std::string& folder, std::string& address)
{
    address.clear();
    // No service folders: a bus that started a keyring (or an accessibility
    // bus) of its own on first call would hide the case of none answering,
    // and outlive the test.
    std::ofstream(folder + "/bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n  <type>session</type>\n  <listen>unix:path="
        << folder
        << "/bus</listen>\n  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n";
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return -1;
    // Its chatter (the bus's limits) on /dev/null, holding none of the test's descriptors.
    pid_t bus = startProcess(
        { { "dbus-daemon", "--config-file=" + folder + "/bus.conf", "--nofork", "--nopidfile", "--print-address" },
            ProcessStart::kNull, out[1], ProcessStart::kNull, {}, true, true });
    close(out[1]);
    if (bus > 0)
        address = readLine(out[0], 30);
    close(out[0]);
    if (address.empty())
        stopProcess(bus);
    return bus > 0 ? bus : -1;
}
