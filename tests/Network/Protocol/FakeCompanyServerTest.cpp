#include "support/FakeCompanyServer.h"
#include "JSON/QDJSON.h"
#include "support/LoopbackListener.h"
#include "support/TlsTestServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <memory>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::string envelope(std::initializer_list<std::pair<std::string, Value>> parameters)
{
    return *JSONRepresentation(
        Value::dictionary({ { "root", Value::dictionary({ { "parameters", Value::dictionary(parameters) } }) } }));
}

const char* kType = "applicatioin/bin;charset=UTF-8";

// The client's own default connection wait is shorter than a loaded, instrumented run may take
// (one answer under the thread checker took over ten seconds with the machine's load at 21).
// These waits only bound a failing test.
httplib::Client clientFor(const FakeCompanyServer& server)
{
    httplib::Client client("127.0.0.1", server.port());
    client.set_connection_timeout(30, 0);
    client.set_read_timeout(30, 0);
    return client;
}

// A request that got no answer fails the check instead of being read through a null result.
int statusOf(const httplib::Result& result) { return result ? result->status : -1; }

}  // namespace

TEST(FakeCompanyServer, SignInIssuesASessionThatSessionCommandsMustCarry)
{
    FakeCompanyServer server;
    server.setAccount("ACME", "sales1", { "secret" });
    server.setRequireSession(true);
    ASSERT_TRUE(server.start());
    auto client = clientFor(server);

    auto refused = client.Post("/CorvelleSaas/Vendor?",
        envelope(
            { { "methodName", "login" }, { "clientId", "ACME" }, { "accountId", "Sales1" }, { "password", "0123" } }),
        kType);
    ASSERT_TRUE(refused);
    EXPECT_EQ((*JSONValue(refused->body))["results"][size_t(0)]["status"].stringValue(), "402");

    auto login = client.Post("/CorvelleSaas/Vendor?",
        envelope({ { "methodName", "login" }, { "clientId", "ACME" }, { "accountId", "Sales1" },
            { "password", "5ebe2294ecd0e0f08eab7690d2a6ee69" } }),
        kType);
    ASSERT_TRUE(login);
    auto reply = *JSONValue(login->body);
    EXPECT_EQ(reply["results"][size_t(0)]["status"].stringValue(), "200");
    std::string session = reply["content"]["sessionId"].stringValue();
    EXPECT_EQ(session, server.lastSessionId());
    EXPECT_EQ(reply["content"]["vendor"]["clientId"].stringValue(), "ACME");

    auto stale = client.Post(
        "/CorvelleSaas/SyncServer;nope?", envelope({ { "methodName", "syncData" }, { "syncType", "file" } }), kType);
    ASSERT_TRUE(stale);
    EXPECT_EQ((*JSONValue(stale->body))["results"][size_t(0)]["status"].stringValue(), "101");
    auto files = client.Post("/CorvelleSaas/SyncServer;" + session + "?",
        envelope({ { "methodName", "syncData" }, { "syncType", "file" } }), kType);
    ASSERT_TRUE(files);
    auto filesReply = *JSONValue(files->body);
    EXPECT_EQ(filesReply["results"][size_t(0)]["status"].stringValue(), "200");
    EXPECT_EQ(filesReply["content"][size_t(0)][size_t(0)]["fileName"].stringValue(), "catalogue.pdf");

    auto seen = server.receivedFor(FakeCompanyServer::kSyncFile);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].head, "SyncServer;");
    EXPECT_EQ(seen[1].sessionId, session);
    EXPECT_EQ(seen[1].contentType, kType);
}

TEST(FakeCompanyServer, CommandFaults)
{
    FakeCompanyServer server;
    ASSERT_TRUE(server.start());
    auto client = clientFor(server);
    client.set_read_timeout(2, 0);
    auto post = [&] {
        return client.Post("/CorvelleSaas/Vendor?", envelope({ { "methodName", "getuserinfo" } }), kType);
    };

    server.setStatus(FakeCompanyServer::kUserInfo, "207");
    EXPECT_EQ((*JSONValue(post()->body))["results"][size_t(0)]["status"].stringValue(), "207");
    server.setStatus(FakeCompanyServer::kUserInfo, std::nullopt);
    server.setFault(FakeCompanyServer::kUserInfo, FakeCompanyServer::Fault::NotJson);
    EXPECT_FALSE(JSONValue(post()->body));
    server.setFault(FakeCompanyServer::kUserInfo, FakeCompanyServer::Fault::HttpError);
    EXPECT_EQ(post()->status, 500);
    server.setFault(FakeCompanyServer::kUserInfo, FakeCompanyServer::Fault::Drop);
    EXPECT_FALSE(post());
    server.setFault(FakeCompanyServer::kUserInfo, FakeCompanyServer::Fault::Stall, 5);
    EXPECT_FALSE(post());  // the client gives up first
    server.stop();  // and a stalled answer does not hold up the stop
}

TEST(FakeCompanyServer, FilesWithRangesAndCompression)
{
    FakeCompanyServer server;
    server.addFile("ACME", "library/pdf", "guide.pdf", "0123456789");
    ASSERT_TRUE(server.start());
    auto client = clientFor(server);
    const std::string path = "/corvelle_saas/images/ACME/library/pdf/guide.pdf";

    auto whole = client.Post(path);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, "0123456789");
    auto part = client.Post(path, httplib::Headers { { "Range", "bytes=4-" } }, "", "text/plain");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, "456789");
    EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 4-9/10");
    EXPECT_EQ(statusOf(client.Post(path, httplib::Headers { { "Range", "bytes=10-" } }, "", "text/plain")), 416);
    EXPECT_EQ(statusOf(client.Post("/corvelle_saas/images/ACME/library/pdf/none.pdf")), 404);
    server.setFileStatus("guide.pdf", 503);
    EXPECT_EQ(statusOf(client.Post(path)), 503);
    server.setFileStatus("guide.pdf", std::nullopt);

    server.setGzipFiles(true);
    auto packed = client.Post(path);  // the client inflates it
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(packed->body, "0123456789");
    EXPECT_EQ(server.receivedFor("file").front().range, "");
    EXPECT_EQ(server.receivedFor("file")[1].range, "bytes=4-");
}

namespace {

struct ClosedConnection {
    const char* name;
    bool tls;
    bool stalled;  // the server watches the connection while it holds the answer
};

class FakeCompanyServerConnections : public ::testing::TestWithParam<ClosedConnection> { };

}  // namespace

// The server answers on a descriptor of its own and closes it; the next file
// this thread opens may take the same number, and its life then starts afresh:
// nothing the server's thread did on the old connection bears on it. (Under
// the thread checker this holds only if it sees the server close the socket.)
TEST_P(FakeCompanyServerConnections, ADescriptorItClosedIsTheNextOwnersAlone)
{
    FakeCompanyServer server;
    if (GetParam().tls) {
        server.tlsCertificateFile = TestCertificates::shared().serverCertificateFile(TestCertificates::Server::Trusted);
        server.tlsKeyFile = TestCertificates::shared().serverKeyFile(TestCertificates::Server::Trusted);
    }
    if (GetParam().stalled)
        server.setFault(FakeCompanyServer::kUserInfo, FakeCompanyServer::Fault::Stall, 0.05);
    ASSERT_TRUE(server.start());

    const int client = connectToLoopback(server.port());
    ASSERT_GE(client, 0);
    // Freed last: the TLS library's own locks would order this thread after
    // the server's, hiding from the checker what it must see.
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    std::unique_ptr<SSL, decltype(&SSL_free)> session(SSL_new(context.get()), SSL_free);
    SSL* ssl = session.get();
    SSL_set_fd(ssl, client);
    if (GetParam().tls) {
        ASSERT_EQ(SSL_connect(ssl), 1);
    }
    auto send = [&](const std::string& bytes) {
        return GetParam().tls ? SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()))
                              : static_cast<int>(::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL));
    };
    auto receive = [&](char* buffer, int size) {
        return GetParam().tls ? SSL_read(ssl, buffer, size)
                              : static_cast<int>(::recv(client, buffer, static_cast<size_t>(size), 0));
    };

    // The server's end, looked up while it is open: it closes it once it has answered.
    sockaddr_in address {};
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(client, reinterpret_cast<sockaddr*>(&address), &length), 0);
    int serverEnd = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((serverEnd = loopbackConnectionFrom(server.port(), ntohs(address.sin_port))) < 0
        && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(serverEnd, 0);

    const std::string body = envelope({ { "methodName", "getuserinfo" } });
    const std::string request = "POST /CorvelleSaas/Vendor? HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                "Content-Type: application/json\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body;
    ASSERT_EQ(send(request), static_cast<int>(request.size()));
    std::string reply;
    char buffer[4096];
    for (int n; (n = receive(buffer, sizeof buffer)) > 0;)
        reply.append(buffer, static_cast<size_t>(n));
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    ::close(client);

    const auto closedBy = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::fcntl(serverEnd, F_GETFD) != -1 && std::chrono::steady_clock::now() < closedBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(::fcntl(serverEnd, F_GETFD), -1);
    ASSERT_EQ(errno, EBADF);

    // Folders opened until one takes the number, as a synchronisation's listing does.
    std::vector<DIR*> lower;
    DIR* reused = nullptr;
    while (!reused) {
        DIR* folder = ::opendir("/");
        ASSERT_NE(folder, nullptr);
        ASSERT_LE(::dirfd(folder), serverEnd);
        if (::dirfd(folder) == serverEnd)
            reused = folder;
        else
            lower.push_back(folder);
    }
    EXPECT_NE(::readdir(reused), nullptr);
    EXPECT_EQ(::closedir(reused), 0);
    for (DIR* folder : lower)
        ::closedir(folder);
}

INSTANTIATE_TEST_SUITE_P(Served, FakeCompanyServerConnections,
    ::testing::Values(
        ClosedConnection { "OverTls", true, false }, ClosedConnection { "PlainAfterAStall", false, true }),
    [](const auto& suite) { return std::string(suite.param.name); });

namespace {

// Entries of a folder of /proc/self: the process's threads or descriptors.
int entriesOf(const char* folder)
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

}  // namespace

// Over TLS a connection holds a thread of the server's own and a socket to
// the HTTP server behind it. Clients that stall, one before its handshake and
// one halfway through a request, must not hold up stop, and nothing the
// server opened or started outlives it.
TEST(FakeCompanyServer, StopOverTlsEndsStalledClientsAndLeavesNothingBehind)
{
    FakeCompanyServer server;
    server.tlsCertificateFile = TestCertificates::shared().serverCertificateFile(TestCertificates::Server::Trusted);
    server.tlsKeyFile = TestCertificates::shared().serverKeyFile(TestCertificates::Server::Trusted);
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    // The thread checker starts a thread of its own with the process's first:
    // one started and ended here puts it in the count taken before the server's.
    std::thread([] {}).join();
    const int threads = entriesOf("/proc/self/task");
    const int descriptors = entriesOf("/proc/self/fd");
    ASSERT_TRUE(server.start());

    const int silent = connectToLoopback(server.port());
    const int halfway = connectToLoopback(server.port());
    ASSERT_GE(silent, 0);
    ASSERT_GE(halfway, 0);
    std::unique_ptr<SSL, decltype(&SSL_free)> session(SSL_new(context.get()), SSL_free);
    SSL_set_fd(session.get(), halfway);
    ASSERT_EQ(SSL_connect(session.get()), 1);
    const std::string head = "POST /CorvelleSaas/Vendor? HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"root\":";
    ASSERT_EQ(SSL_write(session.get(), head.data(), static_cast<int>(head.size())), static_cast<int>(head.size()));

    std::atomic<bool> stopped { false };
    std::thread stopping([&] {
        server.stop();
        stopped = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stopped && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const bool returned = stopped;
    if (!returned) {
        // Ends the waits stop left, so that the test ends.
        ::shutdown(silent, SHUT_RDWR);
        ::shutdown(halfway, SHUT_RDWR);
    }
    stopping.join();
    EXPECT_TRUE(returned);
    session.reset();
    ::close(silent);
    ::close(halfway);
    EXPECT_EQ(entriesOf("/proc/self/task"), threads);
    EXPECT_EQ(entriesOf("/proc/self/fd"), descriptors);
}
