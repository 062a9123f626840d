#pragma once

// A front on [::1] for a test server on 127.0.0.1: each connection it takes
// is relayed, bytes both ways, to a new connection to the server, so the
// server is reached by an IPv6 address.

#include "LoopbackListener.h"

class IPv6Front {
public:
    explicit IPv6Front(int serverPort);
    IPv6Front(const IPv6Front&) = delete;
    IPv6Front& operator=(const IPv6Front&) = delete;

    int port() const { return m_listener.port(); }

private:
    LoopbackListener m_listener;
};
