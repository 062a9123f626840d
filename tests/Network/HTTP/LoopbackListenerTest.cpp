#include "LoopbackListener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool waitFor(const std::function<bool()>& condition)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

// Clients that keep their connections open and silent would keep a handler
// reading for ever: stop ends those reads, and returns only once every
// handler has returned. After it, the port takes no one.
TEST(LoopbackListener, StopEndsOpenConnectionsJoinsTheirThreadsAndRefusesMore)
{
    std::atomic<int> serving { 0 }, ended { 0 };
    LoopbackListener listener([&](int fd, int) {
        ++serving;
        char byte;
        while (::recv(fd, &byte, 1, 0) > 0) { }
        ++ended;
    });
    ASSERT_NE(listener.port(), 0);
    std::vector<int> clients;
    for (int i = 0; i < 3; ++i)
        clients.push_back(connectToLoopback(listener.port()));
    for (int fd : clients)
        ASSERT_GE(fd, 0);
    ASSERT_TRUE(waitFor([&] { return serving == 3; }));
    EXPECT_EQ(ended, 0);

    listener.stop();
    EXPECT_EQ(ended, 3);
    EXPECT_EQ(listener.connectionCount(), 3);
    for (int fd : clients) {
        char byte;
        EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);  // the server's side is closed
        ::close(fd);
    }
    int late = connectToLoopback(listener.port());
    EXPECT_LT(late, 0);
    if (late >= 0)
        ::close(late);
    listener.stop();  // a second stop is harmless
}

// A handler may wait on a socket it opened for its connection, as a relay
// waits on its far side: once tracked, stop ends that wait too, and leaves the
// socket for the handler to close. A socket offered once stopping is closed.
TEST(LoopbackListener, StopEndsAHandlerWaitingOnASocketItTracks)
{
    int far[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, far), 0);
    std::atomic<LoopbackListener*> self { nullptr };
    std::atomic<bool> waiting { false }, ended { false };
    LoopbackListener listener([&](int, int) {
        LoopbackListener* owner = self.load();
        if (!owner->track(far[1]))
            return;
        waiting = true;
        char byte;
        while (::recv(far[1], &byte, 1, 0) > 0) { }
        owner->closeTracked(far[1]);
        ended = true;
    });
    self = &listener;
    ASSERT_NE(listener.port(), 0);
    int client = connectToLoopback(listener.port());
    ASSERT_GE(client, 0);
    ASSERT_TRUE(waitFor([&] { return waiting.load(); }));

    std::atomic<bool> stopped { false };
    std::thread stopping([&] {
        listener.stop();
        stopped = true;
    });
    const bool returned = waitFor([&] { return stopped.load(); });
    if (!returned)
        ::shutdown(far[0], SHUT_RDWR);  // ends the wait stop left, so that the test ends
    stopping.join();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(ended);
    char byte;
    EXPECT_EQ(::recv(far[0], &byte, 1, 0), 0);  // the handler closed its end
    ::close(far[0]);
    ::close(client);

    int late = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(late, 0);
    EXPECT_FALSE(listener.track(late));
    EXPECT_EQ(::fcntl(late, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

namespace {

// Threads of this process, from the kernel's own list.
int threadCount()
{
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

}  // namespace

// A long test run opens tens of thousands of connections to one listener: a
// connection's thread must end with it, or the process runs out of threads.
TEST(LoopbackListener, ThreadsOfClosedConnectionsAreJoinedAsConnectionsComeAndGo)
{
    LoopbackListener listener([](int fd, int) {
        char byte = 'x';
        ::send(fd, &byte, 1, MSG_NOSIGNAL);
    });
    ASSERT_NE(listener.port(), 0);
    const int before = threadCount();
    int most = before;
    constexpr int connections = 3000;
    for (int i = 0; i < connections; ++i) {
        int fd = connectToLoopback(listener.port());
        ASSERT_GE(fd, 0) << "connection " << i;
        char byte = 0;
        ASSERT_EQ(::recv(fd, &byte, 1, 0), 1);
        // The server closes its side once its handler has returned.
        ASSERT_EQ(::recv(fd, &byte, 1, 0), 0);
        ::close(fd);
        most = std::max(most, threadCount());
    }
    EXPECT_EQ(listener.connectionCount(), connections);
    // The last connection's thread and a few still ending, and whatever
    // else the process starts meanwhile (the thread checker's own): nowhere
    // near one a connection.
    EXPECT_LE(most - before, 32);
    listener.stop();
    EXPECT_LE(threadCount(), before);
}
