/*
 * Drives HTTPRequest against scripted servers that misbehave (malformed heads, endless streams,
 * gzip bombs, redirect chains, drops mid-answer and partial-content answers that do not fit) and
 * checks that each request ends with the expected error code or body. Each test builds a table of
 * cases and starts a fresh ScriptedHttpServer per case, whose callback returns a Script of send,
 * pause, hold and close steps. It configures a request and runs it through run(), which pumps the
 * main run loop until a completion or failure block fires or a bound elapses. Download tests keep
 * their partial and destination files in a TemporaryHome scratch directory and unlink them after
 * each case. The memory-peak test runs the test binary again once per case as a child process,
 * picks the case with an environment variable, and reads back one "peak:" line from the child's
 * output.
 */
#include "ChildProcess.h"
#include "HttpTestServer.h"
#include "RunLoopPump.h"
#include "ScriptedHttpServer.h"
#include "TemporaryHome.h"
#include "Network/HTTP/HTTPDataCompressor.h"
#include "Network/HTTP/HTTPRequest.h"
#include "Platform/CFNetwork/CFHTTPAuthentication.h"
#include "Platform/CFNetwork/CFHTTPMessage.h"
#include "Platform/Foundation/Hashing.h"
#include "Platform/Foundation/NSFileManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// A finished run: the request, which holds the error or data, and whether a report block fired
// before the bound ran out.
struct Outcome {
    std::shared_ptr<HTTPRequest> request;
    bool ended = false;
};

// Runs a request to its report on the main loop (bounded), the real path.
Outcome run(std::shared_ptr<HTTPRequest> request, double bound = 20)
{
    // The flag is held through a shared pointer so that the blocks, which capture by value, and
    // the pump's predicate all read and write the same bool.
    auto ended = std::make_shared<bool>(false);
    // Completion and failure both end the wait; callers tell them apart afterwards through
    // error().
    request->setCompletionBlock([ended] { *ended = true; });
    request->setFailedBlock([ended] { *ended = true; });
    // Started before pumping, so the pump sees the request's own callbacks; the pump returns once
    // the flag is set or after `bound` seconds.
    request->startAsynchronous();
    pumpMainRunLoopUntil([ended] { return *ended; }, bound);
    // ended is false only when neither block ran within the bound; every test asserts on it, so a
    // hang fails the test instead of blocking it.
    return { request, *ended };
}

std::shared_ptr<HTTPRequest> get(const std::string& url)
{
    // The parsed URL is dereferenced without a check, so callers pass only well-formed URLs.
    return HTTPRequest::requestWithURL(*CFURL::URLWithString(url));
}

std::string bodyOf(const HTTPRequest& r)
{
    // No response data yields "", so a failed request compares against an expected empty body
    // without special handling.
    auto d = r.responseData();
    return d ? std::string(d->begin(), d->end()) : "";
}

// 0 when there is no error, matching the case tables, where an error of 0 means success.
long errorCode(const HTTPRequest& r) { return r.error() ? r.error()->code : 0; }

std::string head(const std::string& status, const std::string& headers = "")
{
    // Adds the blank line that ends the head, so each header passed in must end with its own CRLF;
    // head("200 OK", "Content-Length: 2\r\n") gives "HTTP/1.1 200 OK\r\nContent-Length:
    // 2\r\n\r\n".
    return "HTTP/1.1 " + status + "\r\n" + headers + "\r\n";
}

std::string chunk(const std::string& bytes)
{
    char size[32];
    // Chunk sizes are written in lowercase hex: chunk("ab") is "2\r\nab\r\n", and a 26-byte piece
    // would get the size line "1a".
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + bytes + "\r\n";
}

std::string manyHeaders(size_t count)
{
    // Names X0 to X(count-1) are all distinct. Each field is 6 bytes plus its digits, so 20000
    // fields come to 120000 + 88890 = 208890 bytes, below the 256 KiB head limit tested further
    // on.
    std::string h;
    for (size_t i = 0; i < count; ++i)
        h += "X" + std::to_string(i) + ": v\r\n";
    return h;
}

std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // Reads the whole file as bytes; a file that is missing gives an empty string, because the
    // stream fails at once.
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Cases reuse the same names in one scratch directory, which is why each case unlinks its files
// before the next one starts.
std::string temporaryFile(const TemporaryHome& home, const std::string& name) { return home.scratch() + "/" + name; }

}  // namespace

// Every hostile answer ends the request with a clear error or the right
// data: no hang, no unbounded memory.
TEST(HostileServer, EveryAnswerEndsWithAClearErrorOrTheRightData)
{
    // 4 MiB of a single byte compresses to a small gzip body, so the bomb cases send far less than
    // their 1 MiB decoded limit, which the body then inflates to four times over.
    const std::string big(4 * 1024 * 1024, 'z');
    const std::string bomb = HttpTestServer::gzip(big);
    // A short gzip member, reused for the truncated case and the two-member case.
    const std::string packed = HttpTestServer::gzip("hello gzip");
    struct Case {
        const char* name;
        Script script;
        // The error code the request must end with; when it is 0, body is compared as well.
        long error;  // 0: success
        std::string body;  // expected on success
        // Runs on the request before it starts, for cases that need a limit or a timeout set.
        std::function<void(HTTPRequest&)> setup = {};
    };
    // The timeout cases set timeOutSeconds to 0.3, so they end well inside run's 20-second bound.
    // The cases that send forever can end only through the request's own head, trailer or size
    // limits. The deflate case expects its three bytes back unchanged.
    const Case cases[] = {
        { "garbage status line", { ScriptStep::send("HELLO THERE\r\n\r\n") }, HTTPConnectionFailureErrorType, "" },
        { "head that never ends", { ScriptStep::send("HTTP/1.1 200 OK\r\n"), ScriptStep::sendForever("X-A: b\r\n") },
            HTTPConnectionFailureErrorType, "" },
        { "head past the limit with its end in the same write",
            { ScriptStep::send(
                head("200 OK", "X-Big: " + std::string(300 * 1024, 'a') + "\r\nContent-Length: 2\r\n") + "ok") },
            HTTPConnectionFailureErrorType, "" },
        { "twenty thousand header fields",
            { ScriptStep::send(head("200 OK", manyHeaders(20000) + "Content-Length: 2\r\n") + "ok") }, 0, "ok" },
        { "endless interim answers", { ScriptStep::sendForever("HTTP/1.1 100 Continue\r\n\r\n") },
            HTTPConnectionFailureErrorType, "" },
        { "extra bytes after the body",
            { ScriptStep::send(head("200 OK", "Content-Length: 5\r\n") + "hello\r\n"), ScriptStep::hold() }, 0,
            "hello" },
        { "extra bytes after the body in a later write",
            { ScriptStep::send(head("200 OK", "Content-Length: 5\r\n") + "hel"), ScriptStep::pause(0.05),
                ScriptStep::send("lo\r\n\r\n"), ScriptStep::hold() },
            0, "hello" },
        { "bad chunk size", { ScriptStep::send(head("200 OK", "Transfer-Encoding: chunked\r\n") + "zz\r\nab\r\n") },
            HTTPConnectionFailureErrorType, "" },
        { "chunks and a trailer",
            { ScriptStep::send(
                head("200 OK", "Transfer-Encoding: chunked\r\n") + chunk("ab") + chunk("cd") + "0\r\nX-T: 1\r\n\r\n") },
            0, "abcd" },
        { "endless trailer line",
            { ScriptStep::send(head("200 OK", "Transfer-Encoding: chunked\r\n") + chunk("ab") + "0\r\n"),
                ScriptStep::sendForever(std::string(4096, 'T')) },
            HTTPConnectionFailureErrorType, "" },
        { "gzip bomb",
            { ScriptStep::send(
                head("200 OK", "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n")
                + bomb) },
            HTTPResponseTooLargeErrorType, "", [](HTTPRequest& r) { r.maximumDecodedResponseSize = 1024 * 1024; } },
        { "gzip bomb inflated on the fly",
            { ScriptStep::send(
                head("200 OK", "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n")
                + bomb) },
            HTTPResponseTooLargeErrorType, "",
            [](HTTPRequest& r) {
                // 1 MiB against the bomb's 4 MiB of decoded output.
                r.maximumDecodedResponseSize = 1024 * 1024;
                // Inflates while the body arrives rather than after it has all come, so the size
                // limit must also hold on that path.
                r.shouldWaitToInflateCompressedResponses = false;
            } },
        { "body without length that never ends",
            { ScriptStep::send(head("200 OK", "Connection: close\r\n")),
                ScriptStep::sendForever(std::string(65536, 'e')) },
            HTTPResponseTooLargeErrorType, "", [](HTTPRequest& r) { r.maximumDecodedResponseSize = 1024 * 1024; } },
        { "gzip cut short kept in memory",
            { ScriptStep::send(
                head(
                    "200 OK", "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(packed.size() - 6) + "\r\n")
                + packed.substr(0, packed.size() - 6)) },
            HTTPCompressionError, "" },
        { "two gzip members",
            { ScriptStep::send(
                head(
                    "200 OK", "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(2 * packed.size()) + "\r\n")
                + packed + packed) },
            0, "hello gziphello gzip" },
        { "deflate is passed on as it came",
            { ScriptStep::send(head("200 OK", "Content-Encoding: deflate\r\nContent-Length: 3\r\n") + "x\x9c\x03") }, 0,
            "x\x9c\x03" },
        { "challenge that starts with =",
            { ScriptStep::send(head("401 Unauthorized", "WWW-Authenticate: =x\r\nContent-Length: 0\r\n")) },
            HTTPInternalErrorWhileApplyingCredentialsType, "" },
        { "proxy challenge from a server that is no proxy",
            { ScriptStep::send(head("407 Proxy Authentication Required",
                                   "Proxy-Authenticate: Basic realm=\"p\"\r\nContent-Length: 4\r\n")
                + "deny") },
            0, "deny" },
        { "silent server", { ScriptStep::hold() }, HTTPRequestTimedOutErrorType, "",
            [](HTTPRequest& r) { r.timeOutSeconds = 0.3; } },
        { "slow head that stops half-way", { ScriptStep::send("HTTP/1.1 200 OK\r\nContent-"), ScriptStep::hold() },
            HTTPRequestTimedOutErrorType, "", [](HTTPRequest& r) { r.timeOutSeconds = 0.3; } },
        { "closed after the head", { ScriptStep::send(head("200 OK", "Content-Length: 10\r\n")), ScriptStep::close() },
            HTTPConnectionFailureErrorType, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The callback ignores the request and returns the same script for every connection, so a
        // retried request meets the same hostile answer.
        ScriptedHttpServer server([&](const ScriptedRequest&) { return c.script; });
        auto request = get(server.url("/case"));
        // Applied before run(), which starts the request at once.
        if (c.setup)
            c.setup(*request);
        auto outcome = run(request);
        // ASSERT stops the loop at the first case that hangs; the cases after it do not run.
        ASSERT_TRUE(outcome.ended);
        EXPECT_EQ(errorCode(*request), c.error);
        // Bodies are compared only on success; a failed request may hold any part of what arrived.
        if (!c.error) {
            EXPECT_EQ(bodyOf(*request), c.body);
        }
    }
}

// Limits hold exactly at their value and fail one past it.
TEST(HostileServer, LimitsHoldAtTheirValueAndFailOnePast)
{
    // The head: 256 KB with its blank line.
    auto headOfSize = [](size_t total) {
        // The prefix is 17 + 19 + 7 = 43 bytes. With the closing "\r\n\r\n" (4 bytes), a total of
        // 262144 needs 262097 bytes of padding, so the head, blank line included, is exactly
        // `total` bytes long; the "ok" added by each case is its 2-byte body.
        std::string start = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Pad: ";
        return start + std::string(total - start.size() - 4, 'p') + "\r\n\r\n";
    };
    // Interim answers: eight before the real one.
    auto interims = [](int count) {
        std::string s;
        // Each interim answer is a complete 100 Continue head with its own blank line.
        for (int i = 0; i < count; ++i)
            s += "HTTP/1.1 100 Continue\r\n\r\n";
        return s;
    };
    // 10000 bytes, sent raw in the body cases and as gzip in the inflated cases; the limit in each
    // applies to the 10000 decoded bytes.
    const std::string text(10000, 'd');
    const std::string packed = HttpTestServer::gzip(text);
    struct Case {
        const char* name;
        std::string answer;
        long error;
        // The default of 256 MiB keeps the head and interim cases clear of the size limit; the
        // body cases set it to 10000 or to 9999.
        unsigned long long limit = 256ULL * 1024 * 1024;
    };
    const Case cases[] = {
        { "head at the limit", headOfSize(256 * 1024) + "ok", 0 },
        { "head one past", headOfSize(256 * 1024 + 1) + "ok", HTTPConnectionFailureErrorType },
        { "eight interim answers", interims(8) + ScriptedHttpServer::response(200, "ok"), 0 },
        { "nine interim answers", interims(9) + ScriptedHttpServer::response(200, "ok"),
            HTTPConnectionFailureErrorType },
        { "body at the limit", ScriptedHttpServer::response(200, text), 0, text.size() },
        { "body one past", ScriptedHttpServer::response(200, text), HTTPResponseTooLargeErrorType, text.size() - 1 },
        { "inflated body at the limit", ScriptedHttpServer::response(200, packed, "Content-Encoding: gzip\r\n"), 0,
            text.size() },
        { "inflated body one past", ScriptedHttpServer::response(200, packed, "Content-Encoding: gzip\r\n"),
            HTTPResponseTooLargeErrorType, text.size() - 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server([&](const ScriptedRequest&) { return Script { ScriptStep::send(c.answer) }; });
        auto request = get(server.url("/limit"));
        // Applies to every case. In the gzip cases it bounds the inflated 10000 bytes, not the
        // compressed length on the wire.
        request->maximumDecodedResponseSize = c.limit;
        ASSERT_TRUE(run(request).ended);
        EXPECT_EQ(errorCode(*request), c.error);
    }

    // Redirects: five are followed (six requests), the sixth fails without
    // a seventh request.
    for (int hops : { 5, 6 }) {
        SCOPED_TRACE(hops);
        ScriptedHttpServer server([&](const ScriptedRequest& r) {
            std::string line = r.requestLine();
            // Reads the number after "/r" in the request line: "GET /r3 HTTP/1.1" gives 3, since
            // atoi stops at the space.
            int n = std::atoi(line.c_str() + line.find("/r") + 2);
            // With hops = 5, /r0 to /r4 redirect and /r5 answers 200: six requests, five
            // redirects. With hops = 6, /r5 also redirects, and that sixth redirect must not be
            // followed, so the count stays at six.
            if (n < hops)
                return Script { ScriptStep::send(
                    ScriptedHttpServer::response(302, "", "Location: /r" + std::to_string(n + 1) + "\r\n")) };
            return Script { ScriptStep::send(ScriptedHttpServer::response(200, "arrived")) };
        });
        auto request = get(server.url("/r0"));
        ASSERT_TRUE(run(request).ended);
        EXPECT_EQ(server.requests().size(), 6u);
        // Equals hops in both cases; for 6 it counts the redirect that was refused.
        EXPECT_EQ(request->redirectCount(), hops);
        if (hops == 5) {
            EXPECT_EQ(bodyOf(*request), "arrived");
        } else {
            EXPECT_EQ(errorCode(*request), HTTPTooMuchRedirectionErrorType);
        }
    }
}

// Scheme names come back lowercased, each with its parameters. "=x" and "==, =" give nothing. A
// bad item after a good challenge keeps the good one, and "Basic" with no parameters gives an
// empty map. If the parser made no progress on a leading '=', the call would never return.
TEST(HostileServer, ChallengeParsingAlwaysMovesForward)
{
    using Parsed = std::vector<std::pair<std::string, std::map<std::string, std::string>>>;
    struct Case {
        const char* text;
        Parsed expected;
    };
    const Case cases[] = {
        { "=x", {} },
        { "==, =", {} },
        { "Basic realm=\"a\", =x", { { "basic", { { "realm", "a" } } } } },
        { "Digest nonce=\"n\", qop=auth, Basic",
            { { "digest", { { "nonce", "n" }, { "qop", "auth" } } }, { "basic", {} } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFHTTPAuthentication::parseChallenges(c.text), c.expected) << c.text;
}

// A 407 from a configured proxy asks for proxy credentials; a challenge that
// cannot be answered fails clearly.
TEST(HostileServer, ProxyChallengeWithNothingUsableFailsClearly)
{
    // The proxy answers every request with a 407 whose challenge cannot be parsed.
    ScriptedHttpServer proxy([](const ScriptedRequest&) {
        return Script { ScriptStep::send(
            head("407 Proxy Authentication Required", "Proxy-Authenticate: =x\r\nContent-Length: 0\r\n")) };
    });
    // The host is under the reserved .invalid domain, which does not resolve, so the request can
    // reach an answer only through the proxy.
    auto request = get("http://corvelle.invalid/via");
    // The proxy is the scripted server, on loopback at its own port.
    request->proxyHost = "127.0.0.1";
    request->proxyPort = proxy.port();
    ASSERT_TRUE(run(request).ended);
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->code, HTTPInternalErrorWhileApplyingCredentialsType);
    // The description is compared as exact text.
    EXPECT_EQ(request->error()->localizedDescription, "Failed to get authentication object from response headers");
}

// Credentials go only to the server they were given for.
TEST(HostileServer, CredentialsDoNotFollowARedirectToAnotherServer)
{
    // Clears any credentials kept by earlier tests before the servers start.
    HTTPRequest::clearSession();
    // A second server on its own port counts as another server. /landing echoes the Authorization
    // header it got, so an empty echo "auth=" shows that no credentials arrived.
    HttpTestServer other;
    other.route(
        "/landing", [](const HttpTestRequest& r, auto& c) { c.respond(200, "auth=" + r.header("Authorization")); });
    // /same echoes the header in the same way, on the server that was given the credentials.
    HttpTestServer home;
    home.route("/same", [](const HttpTestRequest& r, auto& c) { c.respond(200, "auth=" + r.header("Authorization")); });
    // Both redirect statuses are checked, each against a redirect to the other server and one that
    // stays on the same server.
    for (int status : { 302, 307 }) {
        // status is captured by value and other by reference; /away points to the other server's
        // absolute URL.
        home.route("/away", [&, status](auto&, auto& c) {
            c.respond(status, "", { { "Location", other.url("/landing") } });
        });
        // A relative Location keeps the redirect on the same server.
        home.route("/stay", [&, status](auto&, auto& c) { c.respond(status, "", { { "Location", "/same" } }); });
        struct Case {
            const char* path;
            bool keeps;
        };
        for (const Case& k : { Case { "/away", false }, Case { "/stay", true } }) {
            SCOPED_TRACE(std::to_string(status) + k.path);
            // Cleared per case so the /away case cannot inherit credentials from the /stay case,
            // or the other way round.
            HTTPRequest::clearSession();
            auto request = get(home.url(k.path));
            request->username = "alice";
            request->password = "secret";
            request->authenticationScheme = kCFHTTPAuthenticationSchemeBasic;
            request->useSessionPersistence = false;
            ASSERT_TRUE(run(request).ended);
            // For the same server the echo is "Basic " followed by the base64 of "alice:secret";
            // for the other server it is empty.
            std::string expected
                = k.keeps ? "auth=Basic " + Hashing::base64Encode(std::string("alice:secret")) : "auth=";
            EXPECT_EQ(bodyOf(*request), expected);
        }
    }
}

// A resumed download appends only to a 206 that starts at the partial size.
TEST(HostileServer, ResumeAppendsOnlyWhereThePartialFileEnds)
{
    TemporaryHome home;
    // Letters a to z repeated over 5000 bytes, so a piece appended at the wrong offset shows up in
    // the comparison with the whole file.
    const std::string file = [] {
        std::string f(5000, ' ');
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = static_cast<char>('a' + i % 26);
        return f;
    }();
    // The server's answer to the request with a Range; one without gets the whole file.
    struct Case {
        const char* name;
        // Bytes already in the temporary file before the request starts.
        size_t partial;
        // status, body and contentRange are the answer to a request that carries a Range.
        int status;
        std::string body;
        std::string contentRange;
        // Requests the server should see: 1 when the first answer is taken, 2 when the engine
        // starts again without a Range.
        size_t requests;
        // What partialDownloadWasComplete() should report afterwards.
        bool completeAsItWas;
    };
    const std::string page = "<html>range</html>";
    const Case cases[] = {
        { "206 from the partial size", 500, 206, file.substr(500), "bytes 500-4999/5000", 1, false },
        { "206 from elsewhere", 500, 206, file.substr(100), "bytes 100-4999/5000", 2, false },
        { "206 from the partial size that stops short of the end", 500, 206, file.substr(500, 500),
            "bytes 500-999/5000", 2, false },
        { "206 of the whole file", 500, 206, file, "bytes 0-4999/5000", 1, false },
        { "200 with a stray Content-Range", 500, 200, file, "bytes 500-4999/5000", 1, false },
        { "416 naming the partial size", 5000, 416, page, "bytes */5000", 1, true },
        { "416 naming another size", 700, 416, page, "bytes */5000", 2, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server([&](const ScriptedRequest& r) {
            // Without a Range the server sends the whole file as a 200; with one, it sends the
            // case's answer.
            return Script { ScriptStep::send(r.header("Range").empty()
                    ? ScriptedHttpServer::response(200, file)
                    : ScriptedHttpServer::response(c.status, c.body, "Content-Range: " + c.contentRange + "\r\n")) };
        });
        std::string temp = temporaryFile(home, "partial"), destination = temporaryFile(home, "whole");
        // Seeds the temporary file with the first `partial` bytes of the file.
        std::ofstream(temp, std::ios::binary) << file.substr(0, c.partial);
        auto request = get(server.url("/file"));
        request->downloadDestinationPath = destination;
        request->temporaryFileDownloadPath = temp;
        request->allowResumeForFileDownloads = true;
        ASSERT_TRUE(run(request).ended);
        EXPECT_FALSE(request->error());
        // Whichever path the engine took, the destination must end up as the whole 5000-byte file.
        EXPECT_TRUE(readFile(destination) == file);
        EXPECT_EQ(server.requests().size(), c.requests);
        // The first request always resumes at the partial size: "bytes=500-" for 500.
        EXPECT_EQ(server.requests().front().header("Range"), "bytes=" + std::to_string(c.partial) + "-");
        if (c.requests > 1) {
            // A second request starts afresh, with no Range.
            EXPECT_EQ(server.requests().back().header("Range"), "");
        }
        EXPECT_EQ(request->partialDownloadWasComplete(), c.completeAsItWas);
        // Removed so the next case's seed and result start clean.
        unlink(temp.c_str());
        unlink(destination.c_str());
    }
}

// A connection that drops after the request went out is tried again only when
// no body was sent: a body the server read may already have been acted on.
TEST(HostileServer, ADroppedConnectionResendsOnlyRequestsWithoutABody)
{
    struct Case {
        const char* name;
        // POST with a JSON body when true, a plain GET when false.
        bool withBody;
        // The script for the first connection only; every later one gets a 200 "taken".
        Script firstAnswer;
        size_t requests;
        bool succeeds;
    };
    const Case cases[] = {
        { "body read whole, then closed", true, { ScriptStep::close() }, 1, false },
        { "body read whole, answer cut short", true,
            { ScriptStep::send(head("200 OK", "Content-Length: 100\r\n") + "partial"), ScriptStep::close() }, 1,
            false },
        { "no body, closed", false, { ScriptStep::close() }, 2, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts requests across connections: the first gets firstAnswer, the ones after it the
        // 200.
        std::atomic<int> seen { 0 };
        ScriptedHttpServer server([&](const ScriptedRequest&) {
            return ++seen == 1 ? c.firstAnswer
                               : Script { ScriptStep::send(ScriptedHttpServer::response(200, "taken")) };
        });
        auto request = get(server.url("/order"));
        if (c.withBody) {
            request->setRequestMethod("POST");
            const std::string order = R"({"order_number":"sales01_1"})";
            // The body the server reads in full before dropping the connection, so a resend would
            // repeat it.
            request->appendPostData(Data(order.begin(), order.end()));
        }
        auto outcome = run(request);
        ASSERT_TRUE(outcome.ended);
        // Requests with a body must stop at one request; the GET is resent once and gets the 200.
        ASSERT_EQ(server.requests().size(), c.requests);
        if (c.withBody) {
            // Shows the server did read the body before the drop.
            EXPECT_EQ(server.requests().front().body, R"({"order_number":"sales01_1"})");
        }
        if (c.succeeds) {
            EXPECT_FALSE(request->error());
            EXPECT_EQ(bodyOf(*request), "taken");
        } else {
            EXPECT_EQ(errorCode(*request), HTTPConnectionFailureErrorType);
        }
    }
}

// A server that keeps answering with a part that does not continue the file
// fails the download rather than have the partial file pass for the whole one.
TEST(HostileServer, AResumeAnsweredWithTheWrongPartTwiceFailsAndDeliversNothing)
{
    TemporaryHome home;
    // A file of one repeated byte; here the offsets are checked through the Range headers, not
    // through the content.
    const std::string file(5000, 'f');
    std::atomic<int> wholeAnswers { 0 };
    // Every ranged request gets a 206 from byte 1000, which continues neither a 500-byte nor a
    // 300-byte partial file.
    ScriptedHttpServer server([&](const ScriptedRequest& r) {
        if (!r.header("Range").empty())
            return Script { ScriptStep::send(
                ScriptedHttpServer::response(206, file.substr(1000), "Content-Range: bytes 1000-4999/5000\r\n")) };
        // The fresh start is cut after 300 bytes; the engine resumes it from there.
        if (++wholeAnswers == 1)
            return Script { ScriptStep::send(head("200 OK", "Content-Length: 5000\r\n") + file.substr(0, 300)),
                ScriptStep::close() };
        // Reached only if a second unranged request is made, which the expected three requests
        // rule out.
        return Script { ScriptStep::send(ScriptedHttpServer::response(200, file)) };
    });
    std::string temp = temporaryFile(home, "partial"), destination = temporaryFile(home, "whole");
    std::ofstream(temp, std::ios::binary) << file.substr(0, 500);
    auto request = get(server.url("/file"));
    request->downloadDestinationPath = destination;
    request->temporaryFileDownloadPath = temp;
    request->allowResumeForFileDownloads = true;
    ASSERT_TRUE(run(request).ended);
    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests()[0].header("Range"), "bytes=500-");
    EXPECT_EQ(server.requests()[1].header("Range"), "");
    EXPECT_EQ(server.requests()[2].header("Range"), "bytes=300-");
    EXPECT_EQ(errorCode(*request), HTTPConnectionFailureErrorType);
    // A failed download must not put anything at the destination.
    EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(destination));
}

// A 206 to a request that named no range, or to one whose range it does not
// start at, is some part of the file: the download starts afresh once and
// otherwise fails, leaving the file already at the destination as it was.
TEST(HostileServer, APartNobodyAskedForIsNeverDeliveredAsTheFile)
{
    TemporaryHome home;
    const std::string file = [] {
        std::string f(5000, ' ');
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = static_cast<char>('a' + i % 26);
        return f;
    }();
    // A 206 from byte 1000, the answer to a range that nobody asked for.
    const std::string part
        = ScriptedHttpServer::response(206, file.substr(1000), "Content-Range: bytes 1000-4999/5000\r\n");
    // A 206 that covers every byte, still not asked for when the request carried no Range.
    const std::string fromTheStart = ScriptedHttpServer::response(206, file, "Content-Range: bytes 0-4999/5000\r\n");
    struct Case {
        const char* name;
        size_t partial;  // bytes already on disk (0: a fresh download)
        // answers[i] goes to request i; requests past the end get the last entry, through the
        // std::min below.
        std::vector<std::string> answers;  // to each request in turn, the last repeated
        std::vector<std::string> ranges;  // the Range each request carried
        // true when the whole file must reach the destination.
        bool delivered;
    };
    // The first case resumes at 500, gets a part from 1000, starts afresh once and gets the part
    // again, which fails. The two fresh cases get the same 206 twice and fail. Only the last case,
    // a part followed by a 200, delivers.
    const Case cases[] = {
        { "a part to the retry without a range", 500, { part }, { "bytes=500-", "" }, false },
        { "a part to a fresh download, twice", 0, { part }, { "", "" }, false },
        { "a range from the first byte to a fresh download", 0, { fromTheStart }, { "", "" }, false },
        { "a part once, then the whole file", 0, { part, ScriptedHttpServer::response(200, file) }, { "", "" }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<size_t> asked { 0 };
        ScriptedHttpServer server([&](const ScriptedRequest&) {
            // The post-increment returns the count before this request, so the first request reads
            // answers[0].
            size_t n = asked++;
            return Script { ScriptStep::send(c.answers[std::min(n, c.answers.size() - 1)]) };
        });
        std::string temp = temporaryFile(home, "partial"), destination = temporaryFile(home, "whole");
        // The marker text must survive every failed case unchanged.
        std::ofstream(destination, std::ios::binary) << "the file as it was";
        auto request = get(server.url("/file"));
        request->downloadDestinationPath = destination;
        // Only cases with bytes on disk resume; fresh downloads send their first request without a
        // Range.
        if (c.partial) {
            std::ofstream(temp, std::ios::binary) << file.substr(0, c.partial);
            request->temporaryFileDownloadPath = temp;
            request->allowResumeForFileDownloads = true;
        }
        ASSERT_TRUE(run(request).ended);
        // Copied once, so the loop below compares a single snapshot.
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), c.ranges.size());
        for (size_t i = 0; i < requests.size(); ++i)
            EXPECT_EQ(requests[i].header("Range"), c.ranges[i]) << "request " << i;
        if (c.delivered) {
            EXPECT_FALSE(request->error());
            EXPECT_TRUE(readFile(destination) == file);
        } else {
            EXPECT_EQ(errorCode(*request), HTTPConnectionFailureErrorType);
            EXPECT_TRUE(readFile(destination) == "the file as it was");
        }
        unlink(temp.c_str());
        unlink(destination.c_str());
    }
}

// A download that keeps the old file until a whole new one comes puts only the
// file at the destination, in one step: an error page, a body cut short or an
// inflate that fails leaves the old file, and only a cut body is kept to resume.
TEST(HostileServer, OnlyAWholeFileReplacesTheOldOne)
{
    TemporaryHome home;
    const std::string file(3000, 'n');
    // The same 3000 bytes compressed, for the case that must be placed after inflating and for the
    // half-cut case that must fail to inflate.
    const std::string packed = HttpTestServer::gzip(file);
    struct Case {
        const char* name;
        std::string answer;
        // true when the new file must replace "the old picture".
        bool placed;
        // true when the temporary file must survive for a resume, holding exactly the bytes
        // received.
        bool partialKept;
    };
    // Error pages of 500 and 404 are not the file. The cut body promises 3000 bytes but sends 1000
    // before the close, so those 1000 bytes are kept. The half-sent gzip body arrives whole as far
    // as its Content-Length goes but does not inflate, so nothing is kept.
    const Case cases[] = {
        { "the whole file", ScriptedHttpServer::response(200, file, "", true), true, false },
        { "the whole file, compressed", ScriptedHttpServer::response(200, packed, "Content-Encoding: gzip\r\n", true),
            true, false },
        { "an error page", ScriptedHttpServer::response(500, std::string(2000, 'e'), "", true), false, false },
        { "a short missing page", ScriptedHttpServer::response(404, "missing", "", true), false, false },
        { "a body cut short", head("200 OK", "Content-Length: 3000\r\nConnection: close\r\n") + file.substr(0, 1000),
            false, true },
        { "a compressed body that does not inflate",
            ScriptedHttpServer::response(200, packed.substr(0, packed.size() / 2), "Content-Encoding: gzip\r\n", true),
            false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer server([&](const ScriptedRequest&) {
            // Every answer is followed by a close, so a short body ends the connection instead of
            // waiting for more.
            return Script { ScriptStep::send(c.answer), ScriptStep::close() };
        });
        std::string temp = temporaryFile(home, "partial"), destination = temporaryFile(home, "picture");
        std::ofstream(destination, std::ios::binary) << "the old picture";
        auto request = get(server.url("/file"));
        request->downloadDestinationPath = destination;
        request->temporaryFileDownloadPath = temp;
        request->allowResumeForFileDownloads = true;
        request->placeOnlyWholeFiles = true;
        // Turns off retries on timeout.
        request->numberOfTimesToRetryOnTimeout = 0;
        ASSERT_TRUE(run(request).ended);
        EXPECT_TRUE(readFile(destination) == (c.placed ? file : "the old picture"));
        EXPECT_EQ(NSFileManager::defaultManager().fileExistsAtPath(temp), c.partialKept);
        if (c.partialKept) {
            EXPECT_TRUE(readFile(temp) == file.substr(0, 1000));
        }
        // No inflated copy next to the temporary path may outlive the request.
        EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(temp + ".inflated"));
        unlink(temp.c_str());
        unlink(destination.c_str());
    }
}

namespace {

// A figure of the kernel's for this process ("VmRSS", resident memory now,
// or "VmHWM", its peak since the last reset), in bytes.
long statusBytes(std::string_view field)
{
    // Lines read like "VmRSS:   12345 kB"; atol skips the spaces and stops at " kB", and the
    // figure is in kibibytes, hence the * 1024.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // Checking the ':' right after the name keeps the field from matching a longer name that
        // starts with the same letters.
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::atol(line.c_str() + field.size() + 1) * 1024L;
    }
    // -1 when the field is absent, so the caller's ASSERT_GT catches a system without these
    // figures.
    return -1;
}

// A gzip body of `size` zero bytes, made a piece at a time.
std::string gzipOfZeros(size_t size)
{
    // A windowBits of 15 + 16 makes zlib write a gzip wrapper instead of a zlib one; memory level
    // 9 uses zlib's largest state.
    z_stream z {};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // The same 1 MiB of zeros is fed again and again, so input memory stays at 1 MiB whatever the
    // size; 1 GiB takes 1024 pieces.
    std::vector<uint8_t> zeros(1024 * 1024, 0);
    std::string out;
    std::vector<uint8_t> buffer(256 * 1024);
    for (size_t left = size;;) {
        size_t piece = std::min(left, zeros.size());
        left -= piece;
        z.next_in = zeros.data();
        z.avail_in = static_cast<uInt>(piece);
        // Only the last piece, when nothing is left, asks deflate to finish the stream.
        int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int status;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            status = deflate(&z, flush);
            out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
        // Ends once the finishing call reports the stream end. A size of 0 does this on the first
        // pass, with an empty piece and Z_FINISH.
        if (left == 0 && status == Z_STREAM_END)
            break;
    }
    // Frees zlib's state; the compressed bytes are already copied into out.
    deflateEnd(&z);
    return out;
}

}  // namespace

// A small body that inflates to a gibibyte fails at the decoded-size limit
// having held not much more than the limit in memory, and not much at all on
// its way to a file, whether it is inflated once it has all come or as it
// arrives; a body just under the limit is held, with a reader's closing zero,
// at about its size. Each case runs in a process of its own, started afresh,
// so that no other test's memory hides or adds to its peak. The peak is the
// kernel's count of resident memory: the whole cost, copies made by growing
// buffers included. Under the address checker the child runs without the
// checker's quarantine, which holds freed memory back from use for a while,
// so that what is freed counts as freed, as it does for the usual allocator;
// the checker's shadow memory (an eighth of all the memory touched) stays,
// and the margin allows for it.
TEST(HostileServerPeak, AReplyBombCostsAboutTheDecodedLimitAtMost)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread checker's shadow memory grows with every byte touched: no figure to judge";
#endif
    // limit is 256 MiB. Under the address checker, shadow is 32 MiB (one eighth), so a kept body
    // may grow the process by up to 256 + 32 + 16 = 304 MiB, or 272 MiB without the checker.
    constexpr long MiB = 1024L * 1024;
    constexpr long limit = 256 * MiB;
#if defined(__SANITIZE_ADDRESS__)
    constexpr long shadow = limit / 8;
#else
    constexpr long shadow = 0;
#endif
    constexpr long margin = 16 * MiB;
    struct Case {
        const char* name;
        long inflated;  // bytes the body inflates to
        bool inflateOnceEnded;
        bool toFile;
        long error;
        // For the file cases the bound is 32 MiB whatever the limit: the decoded bytes should go
        // to disk and not be held in memory.
        long peak;  // the most the process may grow by
    };
    // The body inflates to 1 GiB in four of the cases. The last, at 255 MiB, must succeed and come
    // back at its full size.
    const Case cases[] = {
        { "kept, inflated once ended", 1024 * MiB, true, false, HTTPResponseTooLargeErrorType,
            limit + shadow + margin },
        { "kept, inflated as it arrives", 1024 * MiB, false, false, HTTPResponseTooLargeErrorType,
            limit + shadow + margin },
        { "to a file, inflated once ended", 1024 * MiB, true, true, HTTPResponseTooLargeErrorType, 2 * margin },
        { "to a file, inflated as it arrives", 1024 * MiB, false, true, HTTPResponseTooLargeErrorType, 2 * margin },
        { "kept just under the limit", limit - MiB, true, false, 0, limit + shadow + margin },
    };
    // The variable is set only when the parent below starts a child, so a plain run takes the
    // parent's path.
    if (const char* which = std::getenv("CORVELLE_BOMB_CASE")) {
        // The child: one case, its figures on a line of their own.
        const Case& c = cases[std::atoi(which)];
        TemporaryHome home;
        // Built before the baseline is taken, so the compressed body, roughly a thousandth of its
        // inflated size, is not counted in the growth.
        const std::string bomb = gzipOfZeros(static_cast<size_t>(c.inflated));
        ScriptedHttpServer server([&](const ScriptedRequest&) {
            return Script { ScriptStep::send(
                head("200 OK", "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n")
                + bomb) };
        });
        auto request = get(server.url("/bomb"));
        request->shouldWaitToInflateCompressedResponses = c.inflateOnceEnded;
        request->maximumDecodedResponseSize = limit;
        if (c.toFile)
            request->downloadDestinationPath = home.scratch() + "/inflated";
        // Writing 5 there starts the peak afresh from what is resident now.
        std::ofstream("/proc/self/clear_refs") << "5";
        // The larger of the two figures is the baseline, so that what is resident when the
        // measurement starts is not counted as growth.
        const long before = std::max(statusBytes("VmRSS"), statusBytes("VmHWM"));
        ASSERT_GT(before, 0) << "no figures in /proc/self/status";
        // 300 seconds, since inflating a gibibyte takes far longer than run's default bound.
        ASSERT_TRUE(run(request, 300).ended);
        // The body is taken as a reader takes it: with a closing zero.
        std::optional<Data> body = request->takeResponseData();
        // Appending to a buffer already at its capacity may reallocate and copy it; measuring
        // after this counts that copy, as a reader adding its zero would cause.
        if (body)
            body->push_back(0);
        // The growth of the peak over the baseline, during the request and the taking of its body.
        const long grown = statusBytes("VmHWM") - before;
        // The parent parses this exact format; the size reported leaves out the added zero.
        std::printf(
            "\npeak: error %ld, grew by %ld, body of %zu\n", errorCode(*request), grown, body ? body->size() - 1 : 0);
        std::fflush(stdout);
        // The child stops here, so it never starts children of its own.
        return;
    }
    // Keeps whatever address-checker options are already set and appends the quarantine setting to
    // them.
    const char* asan = std::getenv("ASAN_OPTIONS");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Runs this same binary again, filtered to this suite, so the child runs only this test,
        // with the case index in its environment.
        ChildProcess child({ "/proc/self/exe", "--gtest_filter=HostileServerPeak.*" },
            { "CORVELLE_BOMB_CASE=" + std::to_string(i),
                "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":quarantine_size_mb=0" });
        ASSERT_TRUE(child.started());
        std::string line;
        // Waits up to 600 seconds per line and skips the test framework's own output until the
        // figures line comes.
        while (child.readLine(line, 600) && !line.starts_with("peak: ")) { }
        ASSERT_TRUE(line.starts_with("peak: ")) << "the child ended without its figures";
        long error = -1, grown = -1;
        size_t size = 0;
        // All three fields must parse, or the line is shown in the failure.
        ASSERT_EQ(std::sscanf(line.c_str(), "peak: error %ld, grew by %ld, body of %zu", &error, &grown, &size), 3)
            << line;
        std::fprintf(stderr, "%s: error %ld, peak grew by %ld MiB (bound %ld MiB, limit %ld MiB)\n", c.name, error,
            grown / MiB, c.peak / MiB, limit / MiB);
        EXPECT_EQ(error, c.error);
        // Only the kept case that succeeds returns a body; it must be the whole 255 MiB.
        if (!c.error && !c.toFile) {
            EXPECT_EQ(size, static_cast<size_t>(c.inflated));
        }
        // The growth must stay under the case's bound: 304 or 272 MiB when the body is kept, 32
        // MiB when it goes to a file.
        EXPECT_LT(grown, c.peak);
    }
}
