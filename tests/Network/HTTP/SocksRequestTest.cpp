/*
 * Sends HTTPRequest through a local SOCKS5 test proxy and checks what reaches the target servers.
 * The helpers build a request aimed at the proxy, start it, and pump the main run loop until a
 * completion or failure block records an ending, then read the body. Each test compares the
 * proxy's own record (targets, greetings, connection count) with the server's record of requests,
 * so any step the proxy refuses must leave the server untouched.
 */
#include "HttpTestServer.h"
#include "IPv6Front.h"
#include "RunLoopPump.h"
#include "ScriptedHttpServer.h"
#include "Socks5Server.h"
#include "TlsTestServer.h"
#include "Network/HTTP/HTTPRequest.h"
#include "Platform/CFNetwork/CFProxySupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

// Requests through a SOCKS5 proxy: with and without signing in, to plain and
// secure servers, kept connections, and each way the proxy can refuse.

namespace {

std::vector<std::string> run(const std::shared_ptr<HTTPRequest>& request)
{
    // The endings list is shared with both blocks so it outlives this call; if nothing ends within
    // 20 seconds the EXPECT fails and an empty list comes back, which fails the caller's
    // comparison too.
    auto endings = std::make_shared<std::vector<std::string>>();
    request->setCompletionBlock([endings] { endings->push_back("finished"); });
    request->setFailedBlock([endings] { endings->push_back("failed"); });
    request->startAsynchronous();
    EXPECT_TRUE(pumpMainRunLoopUntil([endings] { return !endings->empty(); }, 20));
    return *endings;
}

std::shared_ptr<HTTPRequest> viaSocks(const std::string& url, const Socks5Server& proxy)
{
    // Only the proxy's address and type are set here; callers add a user name and password where a
    // case needs them.
    auto r = HTTPRequest::requestWithURL(*CFURL::URLWithString(url));
    r->proxyHost = "127.0.0.1";
    r->proxyPort = proxy.port();
    r->proxyType = kCFProxyTypeSOCKS;
    return r;
}

std::string bodyOf(const HTTPRequest& r)
{
    auto d = r.responseData();
    // Null response data gives an empty string, so a failed request can still be compared.
    return d ? std::string(d->begin(), d->end()) : "";
}

}  // namespace

TEST(SocksRequest, ReachesServersThroughTheProxyWithAndWithoutSigningIn)
{
    HttpTestServer server;
    server.route("/x", [](const HttpTestRequest& r, auto& c) { c.respond(200, "asked for " + r.target); });
    const std::string target = "127.0.0.1:" + std::to_string(server.port());

    Socks5Server open;
    auto direct = viaSocks(server.url("/x"), open);
    EXPECT_EQ(run(direct), std::vector<std::string> { "finished" });
    EXPECT_EQ(bodyOf(*direct), "asked for /x");
    EXPECT_EQ(open.targets(), std::vector<std::string> { target });
    // With no name set, the greeting offers one method, byte 0, which SOCKS5 defines as no
    // authentication.
    EXPECT_EQ(open.greetings(), std::vector<std::string> { std::string(1, '\0') });

    Socks5Server guarded("field", "s3cret");
    struct Case {
        const char* name;
        std::string user, password;
        bool reaches;
    };
    const Case cases[] = {
        { "right name and password", "field", "s3cret", true },
        { "wrong password", "field", "guess", false },
        { "no name at all", "", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting the requests before each case lets one server serve all three cases; a refused
        // case must add none.
        size_t before = server.requests().size();
        auto r = viaSocks(server.url("/x"), guarded);
        r->proxyUsername = c.user;
        r->proxyPassword = c.password;
        run(r);
        EXPECT_EQ(server.requests().size(), before + (c.reaches ? 1 : 0));
        if (c.reaches) {
            EXPECT_EQ(bodyOf(*r), "asked for /x");
            // With a name set, the greeting offers methods 0 and 2, which SOCKS5 defines as no
            // authentication and user name with password.
            EXPECT_EQ(guarded.greetings().back(), std::string("\0\2", 2));
        } else {
            ASSERT_TRUE(r->error());
            EXPECT_EQ(r->error()->code, HTTPConnectionFailureErrorType);
            EXPECT_EQ(r->error()->localizedDescription, "A connection failure occurred");
        }
    }
}

// An IPv6 address is given to the proxy as an address, not as the URL's
// bracketed text, which no proxy could resolve as a name.
TEST(SocksRequest, ReachesAServerByItsIPv6Address)
{
    HttpTestServer server;
    server.route("/x", [](const HttpTestRequest& r, auto& c) { c.respond(200, "asked for " + r.target); });
    IPv6Front front(server.port());
    Socks5Server proxy;
    auto r = viaSocks("http://[::1]:" + std::to_string(front.port()) + "/x", proxy);
    EXPECT_EQ(run(r), std::vector<std::string> { "finished" });
    EXPECT_EQ(bodyOf(*r), "asked for /x");
    EXPECT_EQ(proxy.targets(), std::vector<std::string> { "[::1]:" + std::to_string(front.port()) });
}

TEST(SocksRequest, SecureServerByNameAndAKeptConnection)
{
    TrustTestAuthority trust;
    ScriptedHttpServer plain([](const ScriptedRequest& r) {
        return Script { ScriptStep::send(ScriptedHttpServer::response(200, "answer to " + r.requestLine())) };
    });
    // The TLS server sits in front of the plain scripted server; the trust object is made first,
    // before either server.
    TlsTestServer server(plain.port());
    Socks5Server proxy;
    // The proxy resolves the name; the certificate is checked against it.
    const std::string base = "https://localhost:" + std::to_string(server.port());
    for (const char* path : { "/1", "/2" }) {
        auto r = viaSocks(base + path, proxy);
        EXPECT_EQ(run(r), std::vector<std::string> { "finished" });
        EXPECT_EQ(bodyOf(*r), std::string("answer to GET ") + path + " HTTP/1.1");
    }
    // One target, one proxy connection and one TLS handshake for two requests show that the second
    // request reused the first one's tunnel.
    EXPECT_EQ(proxy.targets(), std::vector<std::string> { "localhost:" + std::to_string(server.port()) });
    EXPECT_EQ(proxy.connectionCount(), 1);
    EXPECT_EQ(server.handshakeCount(), 1);
}

TEST(SocksRequest, EachRefusalFailsTheRequestWithoutReachingTheServer)
{
    HttpTestServer server;
    server.route("/x", [](auto&, auto& c) { c.respond(200, "should not come"); });
    // Each code, including 42 (outside 1 to 8), gets a fresh proxy set to refuse with it, and
    // every one must end in a connection failure.
    for (int code : { 1, 2, 3, 4, 5, 6, 7, 8, 42 }) {
        SCOPED_TRACE(code);
        Socks5Server proxy;
        proxy.refuseWith(code);
        auto r = viaSocks(server.url("/x"), proxy);
        EXPECT_EQ(run(r), std::vector<std::string> { "failed" });
        ASSERT_TRUE(r->error());
        EXPECT_EQ(r->error()->code, HTTPConnectionFailureErrorType);
    }
    EXPECT_TRUE(server.requests().empty());

    // A proxy that is not there, and one that hangs up in the middle.
    int gone;
    {
        // The proxy is destroyed at the end of this block, so nothing listens on its port when the
        // request tries it.
        Socks5Server closed;
        gone = closed.port();
    }
    auto r = HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/x")));
    r->proxyHost = "127.0.0.1";
    r->proxyPort = gone;
    r->proxyType = kCFProxyTypeSOCKS;
    EXPECT_EQ(run(r), std::vector<std::string> { "failed" });
    // This listener reads a three-byte greeting and answers version 5 with method 0, then stops
    // before any connect reply.
    LoopbackListener hangsUp([](int fd, int) {
        char greeting[3];
        ::recv(fd, greeting, sizeof greeting, MSG_WAITALL);
        ::send(fd, "\x05\x00", 2, MSG_NOSIGNAL);
    });
    auto cut = HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/x")));
    cut->proxyHost = "127.0.0.1";
    cut->proxyPort = hangsUp.port();
    cut->proxyType = kCFProxyTypeSOCKS;
    EXPECT_EQ(run(cut), std::vector<std::string> { "failed" });
    // None of the refused, absent or cut proxies let a request through to the server.
    EXPECT_TRUE(server.requests().empty());
}
