#pragma once

// SIGINT and SIGTERM ask the application to stop. A signal only writes a
// byte; the main run loop reads it and terminates the application, so that
// the shutdown (which stores an order still being written) runs on the main
// thread like every other piece of work.

namespace StopSignals {

// Starts watching from the main run loop; false when it cannot.
bool watch();
// Stops watching and gives the two signals their former handling back.
void unwatch();

}  // namespace StopSignals
