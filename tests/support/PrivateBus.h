#pragma once

// A session bus of the test process's own: a bus daemon listening on a socket
// in a folder the caller owns, offering no services to start, so that nothing
// answers on it but what a test puts there.

#include <string>
#include <sys/types.h>

// Starts the daemon, its configuration and socket in `folder`; its pid, with
// its address in `address`, or -1 when it did not start. End it with stopProcess;
// it ends by itself when the thread that started it ends.
pid_t startPrivateBus(const std::string& folder, std::string& address);
