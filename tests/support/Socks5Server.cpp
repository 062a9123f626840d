/*
 * Serves one SOCKS5 client per accepted connection on the listener's thread. It handles the
 * greeting, an optional user-name and password check and the request, then opens a plain
 * connection to the named address and relays bytes both ways. Any short read ends the exchange
 * without a reply. Greetings and targets are recorded under m_lock before any refusal, so a test
 * can see what was asked even of a connection that was turned away.
 */
#include "Socks5Server.h"

#include "SocketRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// recv may return fewer bytes than asked for, so this loops until all have arrived; it returns
// false on close (0) or error.
bool readExactly(int fd, void* buffer, size_t length)
{
    auto* bytes = static_cast<char*>(buffer);
    while (length) {
        ssize_t n = ::recv(fd, bytes, length, 0);
        if (n <= 0)
            return false;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

void answer(int fd, uint8_t code)
{
    const uint8_t reply[10] = { 5, code, 0, 1, 127, 0, 0, 1, 0, 0 };
    sendAll(fd, reply, sizeof reply);
}

}  // namespace

Socks5Server::Socks5Server(std::string user, std::string password)
    : m_user(std::move(user))
    , m_password(std::move(password))
    , m_listener([this](int fd, int) { serve(fd); })
{
}

Socks5Server::~Socks5Server() { m_listener.stop(); }

std::vector<std::string> Socks5Server::targets() const
{
    std::lock_guard lock(m_lock);
    return m_targets;
}

std::vector<std::string> Socks5Server::greetings() const
{
    std::lock_guard lock(m_lock);
    return m_greetings;
}

void Socks5Server::serve(int fd)
{
    uint8_t head[2];
    if (!readExactly(fd, head, 2) || head[0] != 5)
        return;
    // head[1] is the number of method bytes that follow.
    std::string methods(head[1], '\0');
    if (!readExactly(fd, methods.data(), methods.size()))
        return;
    {
        std::lock_guard lock(m_lock);
        m_greetings.push_back(methods);
    }
    // Method 0 is no authentication and 2 is user name and password; only the one matching the
    // configuration is accepted, and 0xff tells the client that none of its offers fits.
    const uint8_t wanted = m_user.empty() ? 0 : 2;
    if (methods.find(static_cast<char>(wanted)) == std::string::npos) {
        const uint8_t none[2] = { 5, 0xff };
        sendAll(fd, none, 2);
        return;
    }
    const uint8_t chosen[2] = { 5, wanted };
    sendAll(fd, chosen, 2);
    if (wanted == 2) {
        // Sub-negotiation order: version, user length, user, password length, password; `length`
        // is reused for both lengths.
        uint8_t version, length;
        std::string user, password;
        if (!readExactly(fd, &version, 1) || !readExactly(fd, &length, 1))
            return;
        user.resize(length);
        if (!readExactly(fd, user.data(), length) || !readExactly(fd, &length, 1))
            return;
        password.resize(length);
        if (!readExactly(fd, password.data(), length))
            return;
        // Status 0 lets the client go on; any other status is followed by closing.
        const bool good = version == 1 && user == m_user && password == m_password;
        const uint8_t status[2] = { 1, static_cast<uint8_t>(good ? 0 : 1) };
        sendAll(fd, status, 2);
        if (!good)
            return;
    }
    // Version, command, reserved byte and address type; the address itself follows.
    uint8_t request[4];
    if (!readExactly(fd, request, 4) || request[0] != 5)
        return;
    std::string host;
    if (request[3] == 1) {
        in_addr address;
        if (!readExactly(fd, &address, 4))
            return;
        char text[INET_ADDRSTRLEN];
        host = inet_ntop(AF_INET, &address, text, sizeof text);
    } else if (request[3] == 4) {
        in6_addr address;
        if (!readExactly(fd, &address, 16))
            return;
        char text[INET6_ADDRSTRLEN];
        host = std::string("[") + inet_ntop(AF_INET6, &address, text, sizeof text) + "]";
    } else if (request[3] == 3) {
        uint8_t length;
        if (!readExactly(fd, &length, 1))
            return;
        host.resize(length);
        if (!readExactly(fd, host.data(), length))
            return;
    } else {
        // Code 8: address type not supported.
        answer(fd, 8);
        return;
    }
    uint8_t portBytes[2];
    if (!readExactly(fd, portBytes, 2))
        return;
    // The port is in network order: bytes 0x1F 0x90 give 8080.
    int port = portBytes[0] << 8 | portBytes[1];
    {
        std::lock_guard lock(m_lock);
        m_targets.push_back(host + ":" + std::to_string(port));
    }
    // Only command 1, CONNECT, is served; any other command gets code 7, after its target has been
    // recorded.
    if (request[1] != 1) {
        answer(fd, 7);
        return;
    }
    if (m_refusal) {
        answer(fd, static_cast<uint8_t>(m_refusal.load()));
        return;
    }
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    sockaddr_in6 address6 {};
    address6.sin6_family = AF_INET6;
    address6.sin6_port = address.sin_port;
    const bool v6 = request[3] == 4;
    // localhost is the only name turned into an address; any other name fails inet_pton below and
    // gets code 4.
    if (host == "localhost")
        host = "127.0.0.1";
    // An IPv6 address only as one: a name in brackets is no name.
    if (v6 ? inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &address6.sin6_addr) != 1
           : inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        answer(fd, 4);
        return;
    }
    int upstream = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto* peer = v6 ? reinterpret_cast<sockaddr*>(&address6) : reinterpret_cast<sockaddr*>(&address);
    if (::connect(upstream, peer, v6 ? sizeof address6 : sizeof address) != 0) {
        // Code 5 when nothing accepts the connection at the target.
        answer(fd, 5);
        ::close(upstream);
        return;
    }
    int one = 1;
    ::setsockopt(upstream, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Success is sent only once the upstream connection exists, so the client's first bytes have
    // somewhere to go.
    answer(fd, 0);
    relayBytes(plainRelayClient(fd), upstream);
    ::close(upstream);
}
