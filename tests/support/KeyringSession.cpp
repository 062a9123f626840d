/*
 * Builds the isolated bus and keyring step by step. Each failure records a reason in m_missing and
 * returns early, so the destructor undoes only what was made: it checks the programs, makes the
 * folder, starts the bus, points DBUS_SESSION_BUS_ADDRESS at it, then starts the keyring with its
 * password piped in and waits for it to own the secrets name. The controls act on the keyring
 * process by signal or by D-Bus call.
 */
#include "KeyringSession.h"

#include "ChildProcess.h"
#include "PrivateBus.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

// Started with their chatter (the bus's limits, the keyring's missing
// capabilities) on /dev/null, and holding none of the test's descriptors.
pid_t spawn(const std::vector<std::string>& arguments, int stdinFd, int stdoutFd,
    const std::vector<std::string>& overrides = {})
{
    // A negative descriptor becomes /dev/null.
    return startProcess({ arguments, stdinFd >= 0 ? stdinFd : ProcessStart::kNull,
        stdoutFd >= 0 ? stdoutFd : ProcessStart::kNull, ProcessStart::kNull, overrides, true, true });
}

}  // namespace

std::string KeyringSession::missingPrograms()
{
    // Only the first missing program, in this order, is reported.
    for (const char* program : { "dbus-daemon", "dbus-send", "gnome-keyring-daemon" })
        if (!onPath(program))
            return std::string(program) + " is not installed";
    return {};
}

KeyringSession::KeyringSession(bool withKeyring)
{
    m_missing = missingPrograms();
    if (!m_missing.empty())
        return;
    // mkdtemp replaces the X's in place, so pattern then holds the created path.
    char pattern[] = "/tmp/corvelle-keyring-XXXXXX";
    if (!mkdtemp(pattern)) {
        m_missing = "no temporary folder for the keyring";
        return;
    }
    m_folder = pattern;
    std::filesystem::create_directories(m_folder + "/home");
    std::string address;
    m_bus = startPrivateBus(m_folder, address);
    if (m_bus < 0) {
        m_missing = "the bus daemon did not start";
        return;
    }
    // The old value is kept apart from whether one existed, so the destructor can tell an empty
    // value from none.
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        m_hadOldAddress = true;
        m_oldAddress = old;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    m_addressSet = true;
    if (!withKeyring)
        return;
    int in[2];
    // The read end becomes the daemon's standard input.
    if (pipe2(in, O_CLOEXEC) != 0) {
        m_missing = "no pipe for the keyring's password";
        return;
    }
    m_keyring = spawn({ "gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets",
                          "--control-directory=" + m_folder + "/control" },
        in[0], -1,
        { "HOME=" + m_folder + "/home", "XDG_DATA_HOME=" + m_folder + "/home/data", "XDG_RUNTIME_DIR=" + m_folder,
            "DISPLAY=" });
    // Closing the write end after the password ends the daemon's input there.
    close(in[0]);
    const std::string password = "keyring test password";
    bool written = write(in[1], password.data(), password.size()) == static_cast<ssize_t>(password.size());
    close(in[1]);
    if (m_keyring < 0 || !written) {
        m_missing = "the keyring daemon did not start";
        return;
    }
    // dbus-send exits 0 only once the bus names an owner for org.freedesktop.secrets, which is
    // polled until ready.
    bool owned = waitForReady([&] {
        return runToEnd({ "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                   "/org/freedesktop/DBus", "org.freedesktop.DBus.GetNameOwner", "string:org.freedesktop.secrets" })
            == 0;
    });
    if (!owned)
        m_missing = "the keyring daemon did not take its name on the bus";
}

// With no keyring process m_keyring is -1, so these return false; SIGSTOP cannot be caught, so the
// daemon freezes until SIGCONT.
bool KeyringSession::silenceKeyring() { return m_keyring > 0 && kill(m_keyring, SIGSTOP) == 0; }

bool KeyringSession::wakeKeyring() { return m_keyring > 0 && kill(m_keyring, SIGCONT) == 0; }

bool KeyringSession::lockKeyring()
{
    // Locks the login collection and succeeds only when dbus-send exits 0.
    return m_keyring > 0
        && runToEnd({ "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.secrets",
               "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
               "array:objpath:/org/freedesktop/secrets/collection/login" })
        == 0;
}

void KeyringSession::stopBus() { stopProcess(m_bus); }

KeyringSession::~KeyringSession()
{
    stopProcess(m_keyring);
    stopProcess(m_bus);
    if (m_addressSet) {
        if (m_hadOldAddress)
            setenv("DBUS_SESSION_BUS_ADDRESS", m_oldAddress.c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    // Empty when mkdtemp failed, so nothing is removed then.
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder);
}
