#include "IPv6Front.h"

#include "SocketRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

IPv6Front::IPv6Front(int serverPort)
    : m_listener(
        [serverPort](int fd, int) {
            int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (upstream < 0)
                return;
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(serverPort));
            if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                relayBytes(plainRelayClient(fd), upstream);
            ::close(upstream);
        },
        LoopbackListener::Family::IPv6)
{
}
