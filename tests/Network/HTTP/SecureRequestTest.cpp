#include "HttpTestServer.h"
#include "RunLoopPump.h"
#include "ScriptedHttpServer.h"
#include "TemporaryHome.h"
#include "TlsTestServer.h"
#include "TunnelProxy.h"
#include "Network/HTTP/HTTPRequest.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/ServerTrust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

// Requests to https servers: what the certificate checks and the client
// identity do, and that keeping, redirecting, tunnelling, timing out and
// resuming behave as over plain HTTP.

namespace {

struct Outcome {
    std::vector<std::string> endings;
};

Outcome run(const std::shared_ptr<HTTPRequest>& request)
{
    auto endings = std::make_shared<std::vector<std::string>>();
    request->setCompletionBlock([endings] { endings->push_back("finished"); });
    request->setFailedBlock([endings] { endings->push_back("failed"); });
    request->startAsynchronous();
    EXPECT_TRUE(pumpMainRunLoopUntil([endings] { return !endings->empty(); }, 20));
    return { *endings };
}

std::shared_ptr<HTTPRequest> get(const std::string& url)
{
    return HTTPRequest::requestWithURL(*CFURL::URLWithString(url));
}

std::string bodyOf(const HTTPRequest& r)
{
    auto d = r.responseData();
    return d ? std::string(d->begin(), d->end()) : "";
}

std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

const std::string sslText = "A connection failure occurred: SSL problem (Possible causes may include a "
                            "bad/expired/self-signed certificate, clock set to wrong date)";

}  // namespace

TEST(SecureRequest, CertificateProblemsFailWithTheSSLTextUnlessValidationIsOff)
{
    TrustTestAuthority trust;
    HttpTestServer plain;
    plain.route("/x", [](auto&, auto& c) { c.respond(200, "the catalogue"); });
    using Server = TestCertificates::Server;
    struct Case {
        const char* name;
        Server certificate;
    };
    const Case cases[] = {
        { "self-signed", Server::SelfSigned },
        { "expired", Server::Expired },
        { "for another host", Server::WrongHost },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TlsTestServer server(plain.port(), { c.certificate, false });
        auto checked = get(server.url("/x"));
        EXPECT_EQ(run(checked).endings, std::vector<std::string> { "failed" });
        ASSERT_TRUE(checked->error());
        EXPECT_EQ(checked->error()->code, HTTPConnectionFailureErrorType);
        EXPECT_EQ(checked->error()->localizedDescription, sslText);

        auto unchecked = get(server.url("/x"));
        unchecked->validatesSecureCertificate = false;
        EXPECT_EQ(run(unchecked).endings, std::vector<std::string> { "finished" });
        EXPECT_EQ(bodyOf(*unchecked), "the catalogue");
    }
    TlsTestServer good(plain.port());
    auto trusted = get(good.url("/x"));
    EXPECT_EQ(run(trusted).endings, std::vector<std::string> { "finished" });
    EXPECT_EQ(trusted->responseStatusCode(), 200);
    EXPECT_EQ(bodyOf(*trusted), "the catalogue");
}

// A roots file that is not a regular file (a folder, a common slip for the
// folder of roots; a named pipe no one writes to) or is not there refuses the
// connection, whether the application names it or SSL_CERT_FILE does: the
// refusal names the file and why, the log says so once, not at each request,
// and nothing aborts or waits.
TEST(SecureRequest, ARootsFileThatCannotBeReadRefusesTheConnectionNamingIt)
{
    TemporaryHome home;
    const std::string folder = home.scratch() + "/roots";
    const std::string pipe = home.scratch() + "/roots.pipe";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string missing = home.scratch() + "/roots.pem";
    HttpTestServer plain;
    plain.route("/x", [](auto&, auto& c) { c.respond(200, "the catalogue"); });
    TlsTestServer server(plain.port());
    std::mutex logLock;
    std::vector<std::string> log;
    struct Restore {
        ~Restore()
        {
            NSLogSetCapture(nullptr);
            ServerTrust::setTrustedRootsFile({});
            ::unsetenv("SSL_CERT_FILE");
        }
    } restore;
    NSLogSetCapture([&](const std::string& line) {
        std::lock_guard guard(logLock);
        log.push_back(line);
    });
    struct Case {
        const char* name;
        const std::string& path;
        bool inEnvironment;  // named by SSL_CERT_FILE, else by the application
        const char* why;
    };
    const Case cases[] = {
        { "a folder", folder, false, "is a folder" },
        { "a named pipe", pipe, false, "is not a regular file" },
        { "nothing there", missing, false, "does not exist" },
        { "a folder in SSL_CERT_FILE", folder, true, "is a folder" },
        { "a named pipe in SSL_CERT_FILE", pipe, true, "is not a regular file" },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.inEnvironment)
            ::setenv("SSL_CERT_FILE", k.path.c_str(), 1);
        else
            ServerTrust::setTrustedRootsFile(k.path);
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto request = get(server.url("/x"));
            EXPECT_EQ(run(request).endings, std::vector<std::string> { "failed" });
            ASSERT_TRUE(request->error());
            EXPECT_EQ(request->error()->localizedDescription, sslText);
            ASSERT_TRUE(request->error()->underlyingError);
            EXPECT_NE(request->error()->underlyingError->localizedDescription.find(
                          "The trusted roots file " + k.path + " " + k.why),
                std::string::npos)
                << request->error()->underlyingError->localizedDescription;
        }
        {
            std::lock_guard guard(logLock);
            EXPECT_EQ(
                std::count_if(log.begin(), log.end(),
                    [&](const std::string& line) { return line.find(k.path + " " + k.why) != std::string::npos; }),
                1)
                << testing::PrintToString(log);
            log.clear();
        }
        ServerTrust::setTrustedRootsFile({});
        ::unsetenv("SSL_CERT_FILE");
    }
    EXPECT_TRUE(plain.requests().empty());

    TrustTestAuthority trust;
    auto request = get(server.url("/x"));
    EXPECT_EQ(run(request).endings, std::vector<std::string> { "finished" });
    EXPECT_EQ(bodyOf(*request), "the catalogue");
}

TEST(SecureRequest, ClientIdentityGoesWithTheRequestAndItsCopies)
{
    TrustTestAuthority trust;
    HttpTestServer plain;
    plain.route("/x", [](auto&, auto& c) { c.respond(200, "welcome"); });
    TlsTestServer server(plain.port(), { TestCertificates::Server::Trusted, true });
    const auto& certificates = TestCertificates::shared();
    auto identity = SecIdentity::importPKCS12(certificates.clientIdentity(), TestCertificates::clientPassphrase());
    ASSERT_TRUE(identity);

    auto anonymous = get(server.url("/x"));
    run(anonymous);
    ASSERT_TRUE(anonymous->error());
    EXPECT_EQ(anonymous->error()->localizedDescription, sslText);

    auto request = get(server.url("/x"));
    request->setClientCertificateIdentity(identity);
    // The identity brings the server's checks back even when they were off.
    request->validatesSecureCertificate = false;
    auto copy = request->copy();
    EXPECT_EQ(run(request).endings, std::vector<std::string> { "finished" });
    EXPECT_EQ(bodyOf(*request), "welcome");
    EXPECT_EQ(copy->clientCertificateIdentity, identity);
    EXPECT_EQ(run(copy).endings, std::vector<std::string> { "finished" });
    EXPECT_EQ(server.clientSubjects(),
        (std::vector<std::string> { TestCertificates::clientSubject(), TestCertificates::clientSubject() }));

    TlsTestServer selfSigned(plain.port(), { TestCertificates::Server::SelfSigned, true });
    auto withIdentity = get(selfSigned.url("/x"));
    withIdentity->validatesSecureCertificate = false;
    withIdentity->setClientCertificateIdentity(identity);
    run(withIdentity);
    ASSERT_TRUE(withIdentity->error());
    EXPECT_EQ(withIdentity->error()->localizedDescription, sslText);
}

TEST(SecureRequest, KeptConnectionsAndRedirectsBetweenHttpAndHttps)
{
    TrustTestAuthority trust;
    ScriptedHttpServer plain([](const ScriptedRequest& r) {
        std::string line = r.requestLine();
        if (line.find("/to-plain") != std::string::npos)
            return Script { ScriptStep::send(ScriptedHttpServer::response(
                302, "", "Location: http://127.0.0.1:" + r.header("X-Plain-Port") + "/landed\r\n")) };
        return Script { ScriptStep::send(ScriptedHttpServer::response(200, "answer to " + line)) };
    });
    TlsTestServer server(plain.port());
    for (const char* path : { "/1", "/2", "/3" }) {
        auto r = get(server.url(path));
        EXPECT_EQ(run(r).endings, std::vector<std::string> { "finished" });
        EXPECT_EQ(bodyOf(*r), std::string("answer to GET ") + path + " HTTP/1.1");
    }
    EXPECT_EQ(server.handshakeCount(), 1);

    HttpTestServer redirector;
    redirector.route("/to-secure", [&](auto&, auto& c) {
        c.respond(302, "", { { "Location", server.url("/secured") } });
    });
    auto up = get(redirector.url("/to-secure"));
    EXPECT_EQ(run(up).endings, std::vector<std::string> { "finished" });
    EXPECT_EQ(bodyOf(*up), "answer to GET /secured HTTP/1.1");
    EXPECT_EQ(up->url().scheme(), "https");

    auto down = get(server.url("/to-plain"));
    down->addRequestHeader("X-Plain-Port", std::to_string(plain.port()));
    EXPECT_EQ(run(down).endings, std::vector<std::string> { "finished" });
    EXPECT_EQ(bodyOf(*down), "answer to GET /landed HTTP/1.1");
    EXPECT_EQ(down->url().scheme(), "http");
}

TEST(SecureRequest, TimedOutDownloadResumesOverTLS)
{
    TemporaryHome home;
    TrustTestAuthority trust;
    std::string file(200000, '\0');
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>('a' + i % 23);
    std::atomic<int> calls { 0 };
    HttpTestServer plain;
    plain.route("/file", [&](const HttpTestRequest& req, auto& c) {
        if (++calls == 1) {
            c.respondHead(200, { { "Content-Length", std::to_string(file.size()) } });
            c.write(file.substr(0, 50000));
            c.pause(10);
        } else if (req.header("Range") == "bytes=50000-") {
            c.respond(206, file.substr(50000), { { "Content-Range", "bytes 50000-199999/200000" } });
        } else {
            c.respond(200, file);
        }
    });
    TlsTestServer server(plain.port());
    std::string destination = home.scratch() + "/file", partial = home.scratch() + "/file.part";
    // Long enough for a TLS handshake on a loaded machine under the thread
    // checker, well short of the server's pause.
    constexpr double kTimeOut = 3;
    auto r = get(server.url("/file"));
    r->timeOutSeconds = kTimeOut;
    r->numberOfTimesToRetryOnTimeout = 1;
    r->downloadDestinationPath = destination;
    r->temporaryFileDownloadPath = partial;
    r->allowResumeForFileDownloads = true;
    EXPECT_EQ(run(r).endings, std::vector<std::string> { "finished" });
    EXPECT_EQ(plain.requests().back().header("Range"), "bytes=50000-");
    EXPECT_TRUE(readFile(destination) == file);

    // Without a retry left the time-out is the request's failure.
    calls = 0;
    unlink(destination.c_str());
    unlink(partial.c_str());
    auto once = get(server.url("/file"));
    once->timeOutSeconds = kTimeOut;
    run(once);
    ASSERT_TRUE(once->error());
    EXPECT_EQ(once->error()->code, HTTPRequestTimedOutErrorType);
}

TEST(SecureRequest, TunnelsThroughAProxyThatAsksForCredentials)
{
    TrustTestAuthority trust;
    HttpTestServer plain;
    plain.route("/x", [](const HttpTestRequest& r, auto& c) {
        c.respond(200, r.hasHeader("Proxy-Authorization") ? "leaked" : "through the tunnel");
    });
    TlsTestServer server(plain.port());
    TunnelProxy proxy("Basic cHJveHl1c2VyOnByb3h5cGFzcw==");  // proxyuser:proxypass
    auto r = get(server.url("/x"));
    r->proxyHost = "127.0.0.1";
    r->proxyPort = proxy.port();
    r->proxyUsername = "proxyuser";
    r->proxyPassword = "proxypass";
    r->shouldPresentProxyAuthenticationDialog = false;
    EXPECT_EQ(run(r).endings, std::vector<std::string> { "finished" });
    EXPECT_EQ(bodyOf(*r), "through the tunnel");
    auto heads = proxy.heads();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].find("Proxy-Authorization"), std::string::npos);
    EXPECT_NE(heads[1].find("Proxy-Authorization: Basic cHJveHl1c2VyOnByb3h5cGFzcw=="), std::string::npos);
}
