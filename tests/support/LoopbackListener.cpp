/*
 * Implements the listener and two client helpers. The constructor binds, then starts acceptLoop on
 * its own thread. acceptLoop numbers each connection and gives it a worker running serve(), which
 * calls the handler, drains and closes the socket, and queues its number in m_finished for the
 * next accept to join. m_open, m_workers, m_finished, m_stopping and m_connections change only
 * under m_lock. stop() sets m_stopping and shuts every open descriptor so threads wake, then joins
 * the accept thread before the workers.
 */
#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

int connectToLoopback(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // A failed socket() returns its own -1; a refused connect closes the socket and returns -1.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int loopbackConnectionFrom(int serverPort, int clientPort)
{
    // Scans descriptors 3 to 4095, IPv4 only: for a client on port 50000 talking to server port
    // 8080, the match is the descriptor whose own port is 8080 and whose peer port is 50000; a
    // listening socket has no peer, so getpeername rules it out.
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_in local {};
        sockaddr_in peer {};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 && local.sin_family == AF_INET
            && ntohs(local.sin_port) == serverPort
            && ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0
            && ntohs(peer.sin_port) == clientPort)
            return fd;
    }
    return -1;
}

LoopbackListener::LoopbackListener(Handler handler, Family family, int port)
    : m_handler(std::move(handler))
{
    const bool v6 = family == Family::IPv6;
    m_listen = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // SO_REUSEADDR lets a fixed port be bound again while old connections on it linger.
    int one = 1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    sockaddr_in6 address6 {};
    address6.sin6_family = AF_INET6;
    address6.sin6_addr = in6addr_loopback;
    address6.sin6_port = address.sin_port;
    auto* bound = v6 ? reinterpret_cast<sockaddr*>(&address6) : reinterpret_cast<sockaddr*>(&address);
    socklen_t length = v6 ? sizeof address6 : sizeof address;
    // On any failure m_port stays 0 and no thread starts, so the destructor only closes the
    // socket.
    if (m_listen < 0 || ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0
        || ::bind(m_listen, bound, length) != 0 || ::listen(m_listen, 128) != 0
        || ::getsockname(m_listen, bound, &length) != 0) {
        // The servers for manual runs build on this too, outside any test:
        // their owner reports a port of 0.
        std::fprintf(stderr, "cannot listen on the loopback port %d: %s\n", port, std::strerror(errno));
        return;
    }
    m_port = ntohs(v6 ? address6.sin6_port : address.sin_port);
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

LoopbackListener::~LoopbackListener()
{
    stop();
    if (m_listen >= 0)
        ::close(m_listen);
}

int LoopbackListener::connectionCount() const
{
    std::lock_guard lock(m_lock);
    return m_connections;
}

void LoopbackListener::stop()
{
    {
        std::lock_guard lock(m_lock);
        // A second call returns at once, so the destructor after an explicit stop() is harmless.
        if (m_stopping)
            return;
        m_stopping = true;
        // Wakes the accept thread (accept fails on a shut listening socket) and
        // every connection thread blocked on its socket.
        if (m_listen >= 0)
            ::shutdown(m_listen, SHUT_RDWR);
        for (int fd : m_open)
            ::shutdown(fd, SHUT_RDWR);
    }
    // Joined outside the lock, since acceptLoop takes it after each accept.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    // The accept thread is gone, so the list no longer grows.
    std::map<int, std::thread> workers;
    {
        std::lock_guard lock(m_lock);
        // The workers are joined outside the lock because serve() takes it to finish.
        workers.swap(m_workers);
        m_finished.clear();
    }
    for (auto& [connection, worker] : workers)
        worker.join();
}

bool LoopbackListener::track(int fd)
{
    std::lock_guard lock(m_lock);
    if (m_stopping) {
        ::close(fd);
        return false;
    }
    m_open.insert(fd);
    return true;
}

void LoopbackListener::closeTracked(int fd)
{
    std::lock_guard lock(m_lock);
    closeOpen(fd);
}

void LoopbackListener::closeOpen(int fd)
{
    m_open.erase(fd);
    ::close(fd);
}

void LoopbackListener::joinFinished()
{
    std::vector<std::thread> ending;
    {
        std::lock_guard lock(m_lock);
        // A number whose worker stop() already took is skipped.
        for (int connection : m_finished) {
            auto it = m_workers.find(connection);
            if (it == m_workers.end())
                continue;
            ending.push_back(std::move(it->second));
            m_workers.erase(it);
        }
        m_finished.clear();
    }
    // Each has only its return left to make.
    for (auto& thread : ending)
        thread.join();
}

void LoopbackListener::acceptLoop()
{
    for (;;) {
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        // Saved first: joinFinished and the locking may overwrite errno.
        const int error = errno;
        joinFinished();
        std::lock_guard lock(m_lock);
        if (m_stopping) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        if (fd < 0) {
            // Other accept errors end the loop, and no further connections are taken.
            if (error == EINTR || error == ECONNABORTED)
                continue;
            std::fprintf(stderr, "the loopback listener cannot accept: %s\n", std::strerror(error));
            return;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        int connection = ++m_connections;
        m_open.insert(fd);
        // fd goes into m_open and the worker into m_workers under the same lock, so stop() sees
        // both or neither.
        m_workers.emplace(connection, std::thread([this, fd, connection] { serve(fd, connection); }));
    }
}

void LoopbackListener::serve(int fd, int connection)
{
    m_handler(fd, connection);
    ::shutdown(fd, SHUT_WR);
    char sink[4096];
    while (::recv(fd, sink, sizeof sink, 0) > 0) { }
    // Closed under the lock: stop() must never shut down a number the system
    // has already handed to another socket.
    std::lock_guard lock(m_lock);
    closeOpen(fd);
    // Queued last; after this the thread only returns, which joinFinished relies on.
    m_finished.push_back(connection);
}
