#pragma once

// A private X display for the web engine: Xvfb started on a display number it
// chooses itself, made this process's DISPLAY. It is started once and kept for
// the life of the test process, because the engine holds its connection to
// the display until the process ends and would end the process when the
// display went away before it. A test that shows web pages calls
// requireWebEngineDisplay() first; it skips when Xvfb is missing, except in
// CI, where it fails.

#include "ChildProcess.h"

#include <string>
#include <vector>

// True when the display runs; otherwise `reason` says why.
bool startVirtualDisplay(std::string& reason);

// For a death test's child that leaves with _exit: the display's helpers
// outlive it, so first every descriptor it holds past the standard three is
// kept from them (the parent waits for its pipes to close); exits 1, with
// the reason on the error stream, when no display starts.
void startVirtualDisplayInLeavingChild();

// For a test's SetUp: starts the display or fails/skips the test as above.
#define REQUIRE_WEB_ENGINE_DISPLAY()                                                                                   \
    do {                                                                                                               \
        std::string displayReason;                                                                                     \
        if (!startVirtualDisplay(displayReason)) {                                                                     \
            if (servicesAreRequired())                                                                                 \
                FAIL() << "No display for the web engine: " << displayReason;                                          \
            GTEST_SKIP() << "No display for the web engine: " << displayReason;                                        \
        }                                                                                                              \
    } while (false)

// Runs a program against the display (xdotool, xclip) and waits, up to
// `seconds`, for it to end; true when it ended well. What it printed is left
// in `output` when one is given.
bool runOnVirtualDisplay(const std::vector<std::string>& argv, std::string* output = nullptr, double seconds = 60);

// For a test's SetUp that drives a window through the display with real X
// input: the display runs and the programs named are installed, else the
// test fails (CI) or skips.
#define REQUIRE_DISPLAY_TOOLS(...)                                                                                     \
    do {                                                                                                               \
        std::string displayReason;                                                                                     \
        bool displayReady = startVirtualDisplay(displayReason);                                                        \
        for (const char* tool : { __VA_ARGS__ })                                                                       \
            if (displayReady && !runOnVirtualDisplay({ "sh", "-c", std::string("command -v ") + tool }))               \
                displayReady = false, displayReason = std::string(tool) + " is not installed";                         \
        if (!displayReady) {                                                                                           \
            if (servicesAreRequired())                                                                                 \
                FAIL() << "No display to drive: " << displayReason;                                                    \
            GTEST_SKIP() << "No display to drive: " << displayReason;                                                  \
        }                                                                                                              \
    } while (false)
