#pragma once

// The accept loop under the raw test servers: a listening socket on 127.0.0.1
// or ::1 (a free port, or the one asked for) and a thread that accepts
// connections and serves each with the handler on a thread of its own. When
// the handler returns, the connection's sending side is shut and what the
// client still sends is read and dropped until it closes, so the client can
// read everything written before the socket goes.
//
// A connection's thread is joined soon after its connection closes (when the
// next one is accepted), so a long run of connections holds only the threads
// of those still open. stop() (or the destructor) refuses new connections,
// shuts down every open one so that blocked reads and writes return, and joins
// the accept thread and every connection thread before it returns: nothing
// the listener started outlives it. A socket a handler opens for its
// connection (the far side of a relay) it can hand to track(), so that stop()
// ends a handler blocked on that socket too.

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class LoopbackListener {
public:
    // Runs on the connection's own thread; `connection` counts accepted
    // connections from 1.
    using Handler = std::function<void(int fd, int connection)>;

    // The loopback of either family: 127.0.0.1 or ::1.
    enum class Family { IPv4, IPv6 };

    // With `port` 0, a free one. When the listener cannot listen (the port is
    // taken), port() is 0 and the reason goes to the standard error.
    explicit LoopbackListener(Handler handler, Family family = Family::IPv4, int port = 0);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return m_port; }
    int connectionCount() const;
    void stop();

    // Takes a socket a handler opened into those stop() shuts down. False once
    // stopping: the socket is then closed, and the handler must give it up.
    bool track(int fd);
    // Closes a tracked socket. Only through here: stop() must never shut down
    // a number the system has already handed to another socket.
    void closeTracked(int fd);

private:
    void acceptLoop();
    void serve(int fd, int connection);
    void joinFinished();
    // Under m_lock.
    void closeOpen(int fd);

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_acceptThread;
    mutable std::mutex m_lock;
    bool m_stopping = false;  // under m_lock, so no connection is taken on after stop looked
    int m_connections = 0;
    std::set<int> m_open;  // connections and tracked sockets
    std::map<int, std::thread> m_workers;  // by connection
    std::vector<int> m_finished;  // connections whose thread is ending
};

// A client's connection to 127.0.0.1:`port`; -1 when it is refused.
int connectToLoopback(int port);

// The server's end, in this process, of the loopback connection from
// `clientPort` to `serverPort` (a server that does not say which descriptor
// it took, such as the HTTP library's); -1 when there is none.
int loopbackConnectionFrom(int serverPort, int clientPort);
