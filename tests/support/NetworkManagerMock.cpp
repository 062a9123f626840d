/*
 * Runs a private system bus with a dbusmock object that owns the NetworkManager name, so tests can
 * set what the network looks like. The constructor checks for the tools, makes a temporary folder,
 * starts a bus daemon on a socket there, points DBUS_SYSTEM_BUS_ADDRESS at it, then starts
 * dbusmock and waits until the bus reports an owner for the name. Any failing step records its
 * reason in m_missing and returns early. The destructor stops both processes, puts the environment
 * variable back and removes the folder.
 */
#include "NetworkManagerMock.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

// Their chatter (the bus daemon's limits, the probe's "no owner yet") is not the test's.
pid_t spawn(const std::vector<std::string>& arguments)
{
    return startProcess({ arguments, ProcessStart::kInherit, ProcessStart::kNull, ProcessStart::kNull, {}, false });
}

}  // namespace

NetworkManagerMock::NetworkManagerMock()
{
    // Debian's python, the one its dbusmock package is for (not another on the path).
    const std::string python = "/usr/bin/python3";
    // Each tool is looked up on the path in turn, and the first one missing ends setup with its
    // name in the reason.
    for (const char* program : { "dbus-daemon", "dbus-send" }) {
        if (!onPath(program)) {
            m_missing = std::string(program) + " is not installed";
            return;
        }
    }
    // The interpreter must be executable and able to import dbusmock; a non-zero exit from the
    // import counts as missing.
    if (access(python.c_str(), X_OK) != 0 || runToEnd({ python, "-c", "import dbusmock" }) != 0) {
        m_missing = "python3-dbusmock is not installed";
        return;
    }
    // mkdtemp replaces the trailing XXXXXX in place, so after success pattern holds the created
    // folder's name.
    char pattern[] = "/tmp/corvelle-bus-XXXXXX";
    if (!mkdtemp(pattern)) {
        m_missing = "no temporary folder for the bus";
        return;
    }
    m_folder = pattern;
    m_address = "unix:path=" + m_folder + "/system_bus";
    // The daemon uses its session configuration but listens on the socket in the private folder,
    // which is then published as the system bus address.
    m_bus = spawn({ "dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + m_address });
    if (m_bus < 0) {
        m_missing = "the bus daemon did not start";
        return;
    }
    // The previous value is saved before it is overwritten, so the destructor can restore it
    // rather than unset it.
    if (const char* old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
        m_hadOldAddress = true;
        m_oldAddress = old;
    }
    setenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.c_str(), 1);
    // Polls until the daemon has created its socket file; the mock cannot connect before that.
    if (!waitForReady([&] { return std::filesystem::exists(m_folder + "/system_bus"); })) {
        m_missing = "the bus daemon made no socket";
        return;
    }
    m_mock = spawn({ python, "-m", "dbusmock", "--system", "org.freedesktop.NetworkManager",
        "/org/freedesktop/NetworkManager", "org.freedesktop.NetworkManager" });
    // GetNameOwner fails, and dbus-send exits non-zero, until dbusmock has claimed the name, so a
    // zero exit means the mock is reachable.
    bool owned = waitForReady([&] {
        return runToEnd(
                   { "dbus-send", "--system", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                       "org.freedesktop.DBus.GetNameOwner", "string:org.freedesktop.NetworkManager" })
            == 0;
    });
    if (!owned)
        m_missing = "the NetworkManager mock did not take its name";
}

NetworkManagerMock::~NetworkManagerMock()
{
    // The mock is stopped before the bus it is connected to.
    stopProcess(m_mock);
    stopProcess(m_bus);
    if (!m_address.empty()) {
        if (m_hadOldAddress)
            setenv("DBUS_SYSTEM_BUS_ADDRESS", m_oldAddress.c_str(), 1);
        else
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder);
}

// Calls method on the mock object with the interface name, the property name and a dbus-send
// variant argument such as "variant:uint32:2".
bool NetworkManagerMock::send(const std::string& method, const std::string& name, const std::string& variant)
{
    return runToEnd({ "dbus-send", "--system", "--print-reply", "--dest=org.freedesktop.NetworkManager",
               "/org/freedesktop/NetworkManager", method, "string:org.freedesktop.NetworkManager", "string:" + name,
               variant })
        == 0;
}

bool NetworkManagerMock::setConnection(unsigned metered, const std::string& type)
{
    if (!available())
        return false;
    // dbusmock has to add a property before Properties.Set can change it, so the first successful
    // call adds and later calls set.
    const std::string method
        = m_propertiesAdded ? "org.freedesktop.DBus.Properties.Set" : "org.freedesktop.DBus.Mock.AddProperty";
    bool ok = send(method, "Metered", "variant:uint32:" + std::to_string(metered))
        && send(method, "PrimaryConnectionType", "variant:string:" + type);
    // Once both properties have been sent successfully, the flag stays true for every later call.
    m_propertiesAdded = m_propertiesAdded || ok;
    return ok;
}
