/*
 * Turns SIGINT and SIGTERM into a byte on a non-blocking pipe whose read end the main run loop
 * watches, so the signal handler only writes. watch installs the handler, keeping the former
 * actions, and registers the read end. unwatch restores those actions, removes the source and
 * closes both ends. g_source being set marks the watch as installed, so repeated calls do nothing.
 */
#include "App/StopSignals.h"

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/UIKit/UIApplication.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace StopSignals {

namespace {

    // -1 marks a closed end, both before watch and after unwatch.
    int g_signalPipe[2] = { -1, -1 };
    // g_former[i] holds the action that kSignals[i] had before watch.
    struct sigaction g_former[2];
    RunLoopSourceRef g_source;
    constexpr int kSignals[2] = { SIGINT, SIGTERM };

    void onStopSignal(int)
    {
        // Only write is used in the handler. Its result is ignored, since a full pipe already
        // holds a pending wake-up.
        const char byte = 1;
        [[maybe_unused]] auto written = write(g_signalPipe[1], &byte, 1);
    }

}  // namespace

bool watch()
{
    if (g_source)
        return true;
    // O_NONBLOCK keeps the handler from blocking on a full pipe, and lets the drain loop below
    // stop once the pipe is empty.
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action { };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &action, &g_former[i]);
    g_source = NSRunLoop::mainRunLoop()->addFileDescriptor(g_signalPipe[0], RunLoopFileReadable,
        [](int fd, unsigned) {
            char buffer[16];
            // Draining every byte turns several signals that arrive together into one terminate.
            while (read(fd, buffer, sizeof buffer) > 0) { }
            NSLog("stop requested");
            UIApplication::sharedApplication()->terminate();
        },
        { NSRunLoopCommonModes });
    return true;
}

void unwatch()
{
    if (!g_source)
        return;
    for (int i = 0; i < 2; ++i)
        sigaction(kSignals[i], &g_former[i], nullptr);
    NSRunLoop::mainRunLoop()->removeSource(g_source);
    g_source.reset();
    for (int& fd : g_signalPipe) {
        close(fd);
        fd = -1;
    }
}

}  // namespace StopSignals
