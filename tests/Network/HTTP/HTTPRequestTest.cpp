/*
 * Tests HTTPRequest, FormDataRequest, NetworkQueue, Reachability and the session stores against a
 * local HttpTestServer whose routes each test sets up. Most tests build a request and hand it to
 * start. start attaches a fresh Recorder as both delegate and download-progress delegate, starts
 * the request asynchronously and pumps the main run loop until the recorder sees a finish or a
 * failure. The test then checks the body, the error code, the delegate events and what the server
 * received. The fixture clears shared cookie storage before each test and gives each test a
 * scratch directory for files. Tests that change process-wide settings (bandwidth limit, proxy
 * override, injected reachability flags) set them back before they end.
 */
#include "HttpTestServer.h"
#include "RunLoopPump.h"
#include "TemporaryHome.h"
#include "Network/HTTP/FormDataRequest.h"
#include "Network/HTTP/HTTPDataCompressor.h"
#include "Network/HTTP/NetworkQueue.h"
#include "Network/HTTP/Reachability.h"
#include "Platform/CFNetwork/CFProxySupport.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Hashing.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <unistd.h>

namespace {

// Records what a request tells its delegate, in order.
class Recorder : public HTTPRequestDelegate, public HTTPProgressDelegate {
public:
    // Tells the request which delegate calls it may make: the lifecycle, redirect and challenge
    // calls are always taken, data delivery only when takesData is set, and anything else is
    // refused.
    bool respondsToSelector(HTTPSelector s) const override
    {
        switch (s) {
        case HTTPSelector::requestStarted:
        case HTTPSelector::requestFinished:
        case HTTPSelector::requestFailed:
        case HTTPSelector::requestRedirected:
        case HTTPSelector::authenticationNeededForRequest:
            return true;
        case HTTPSelector::requestDidReceiveData:
            return takesData;
        default:
            return false;  // a redirect goes ahead without asking
        }
    }
    // Every progress call is taken, so both setProgress and requestDidReceiveBytes are recorded.
    bool respondsToProgressSelector(HTTPSelector) const override { return true; }
    void requestStarted(const std::shared_ptr<HTTPRequest>&) override { events.push_back("started"); }
    // Finishing and failing both set done, the flag start pumps for; a request that does neither
    // makes start's pump give up after 20 seconds.
    void requestFinished(const std::shared_ptr<HTTPRequest>&) override
    {
        events.push_back("finished");
        done = true;
    }
    void requestFailed(const std::shared_ptr<HTTPRequest>&) override
    {
        events.push_back("failed");
        done = true;
    }
    void requestRedirected(const std::shared_ptr<HTTPRequest>&) override { events.push_back("redirected"); }
    void requestDidReceiveData(const std::shared_ptr<HTTPRequest>&, const Data& d) override { dataBytes += d.size(); }
    // Handles a challenge according to answer: with it set, fixed credentials are filled in and
    // the request retries; without it, the challenge is cancelled, which the auth test expects to
    // end in an authentication error.
    void authenticationNeededForRequest(const std::shared_ptr<HTTPRequest>& r) override
    {
        events.push_back("auth");
        if (answer) {
            r->username = "alice";
            r->password = "secret";
            r->retryUsingSuppliedCredentials();
        } else {
            r->cancelAuthentication();
        }
    }
    // Only the latest fraction is kept; tests expect 1.0 once a transfer or a whole queue is done.
    void setProgress(float p) override { lastProgress = p; }
    void requestDidReceiveBytes(const std::shared_ptr<HTTPRequest>&, long long n) override { received += n; }

    // Set through start's setup hook before the recorder becomes the delegate, so the very first
    // callbacks already see the chosen behaviour.
    bool takesData = false;
    bool answer = false;
    bool done = false;
    size_t dataBytes = 0;
    long long received = 0;
    // -1 means no progress was ever reported, which can never be mistaken for 0 or 1.
    float lastProgress = -1;
    std::vector<std::string> events;
};

// Reads the whole file as raw bytes; a missing file yields an empty string, since a stream that
// failed to open gives no characters.
std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Holds the request and the recorder together so that both stay alive after the pump, for the
// test's checks.
struct Run {
    std::shared_ptr<HTTPRequest> request;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// Runs setup on the recorder before attaching it, then starts the request and pumps up to 20
// seconds. A timed-out pump is recorded as a failure, but the Run is still returned so later
// checks show the state that was reached.
Run start(std::shared_ptr<HTTPRequest> request, std::function<void(Recorder&)> setup = {})
{
    Run run { std::move(request) };
    if (setup)
        setup(*run.recorder);
    run.request->setDelegate(run.recorder);
    run.request->setDownloadProgressDelegate(run.recorder);
    run.request->startAsynchronous();
    // The predicate captures a raw pointer; run owns the recorder for the whole pump, so the
    // pointer stays valid.
    auto* rec = run.recorder.get();
    EXPECT_TRUE(pumpMainRunLoopUntil([rec] { return rec->done; }, 20));
    return run;
}

// A missing buffer reads as an empty string, so tests can compare bodies without checking for null
// first.
std::string body(const HTTPRequest& r)
{
    auto d = r.responseData();
    return d ? std::string(d->begin(), d->end()) : "";
}

class HTTPRequestTest : public ::testing::Test {
protected:
    // Shared cookie storage outlives a test, so it is emptied first to keep cookies set by one
    // test out of the next.
    void SetUp() override { NSHTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies(); }
    std::string temporaryFile(const std::string& name) const { return home.scratch() + "/" + name; }

    // Members are destroyed in reverse order: server goes before home.
    TemporaryHome home;
    HttpTestServer server;
};

}  // namespace

// A new request is a GET with a ten-second time-out and Latin-1 as its fallback decoding;
// switching it to POST turns persistent connections off.
TEST_F(HTTPRequestTest, NewRequestDefaults)
{
    auto r = HTTPRequest::requestWithURL(*CFURL::URLWithString("http://h/x"));
    EXPECT_EQ(r->requestMethod(), "GET");
    EXPECT_EQ(r->timeOutSeconds, 10.0);
    EXPECT_TRUE(r->shouldAttemptPersistentConnection);
    EXPECT_EQ(r->defaultResponseEncoding, NSISOLatin1StringEncoding);
    r->setRequestMethod("POST");
    EXPECT_FALSE(r->shouldAttemptPersistentConnection);
}

TEST_F(HTTPRequestTest, GetsBodyAndReportsInOrder)
{
    // The charset in Content-Type must set responseEncoding to UTF-8; "hello world" is 11 bytes,
    // which both the data and the byte counters must report.
    server.route("/hello", [](const HttpTestRequest& req, auto& c) {
        c.respond(200, "hello world", { { "Content-Type", "text/plain; charset=utf-8" } });
    });
    auto run = start(HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/hello"))),
        [](Recorder& r) { r.takesData = true; });
    EXPECT_EQ(run.recorder->events, (std::vector<std::string> { "started", "finished" }));
    EXPECT_EQ(body(*run.request), "hello world");
    EXPECT_EQ(run.request->responseEncoding(), NSUTF8StringEncoding);
    EXPECT_EQ(run.recorder->dataBytes, 11u);  // the delegate got the data and the buffer kept it
    EXPECT_EQ(run.recorder->received, 11);
    EXPECT_FLOAT_EQ(run.recorder->lastProgress, 1.0f);
    // The fixture's server is new for each test, so the first request it saw is this one, and it
    // must ask for gzip.
    auto sent = server.requests().front();
    EXPECT_EQ(sent.header("Accept-Encoding"), "gzip");
    EXPECT_FALSE(sent.header("User-Agent").empty() && sent.hasHeader("User-Agent"));
}

// Values are percent-encoded and pairs joined with '&': "a b&c=d" goes out as a%20b%26c%3Dd.
// setPostValueForKey replaces the earlier value of k2, so only k2=y is sent.
TEST_F(HTTPRequestTest, PostsFormBodies)
{
    server.route("/form",
        [](const HttpTestRequest& req, auto& c) { c.respond(200, req.header("Content-Type") + "|" + req.body); });
    auto plain = FormDataRequest::requestWithURL(*CFURL::URLWithString(server.url("/form")));
    plain->addPostValueForKey("a b&c=d", "k1");
    plain->addPostValueForKey("x", "k2");
    plain->setPostValueForKey("y", "k2");
    auto run = start(plain);
    EXPECT_EQ(body(*run.request), "application/x-www-form-urlencoded; charset=utf-8|k1=a%20b%26c%3Dd&k2=y");

    // A POST without a body still tells its length, or servers refuse it.
    server.route("/length",
        [](const HttpTestRequest& req, auto& c) { c.respond(200, req.method + ":" + req.header("Content-Length")); });
    auto bare = HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/length")));
    bare->setRequestMethod("POST");
    EXPECT_EQ(body(*start(bare).request), "POST:0");

    // Adding data switches the body to multipart. The boundary is read back from the Content-Type
    // that the route echoes before the bar, and the expected body is then rebuilt part by part
    // around it.
    auto multi = FormDataRequest::requestWithURL(*CFURL::URLWithString(server.url("/form")));
    multi->addPostValueForKey("v", "name");
    multi->setDataForKey(Data { 'D', 'A', 'T', 'A' }, "data");
    auto run2 = start(multi);
    std::string text = body(*run2.request);
    size_t at = text.find("boundary=");
    ASSERT_NE(at, std::string::npos);
    // at + 9 skips "boundary=", nine characters; the boundary ends where the route put the bar
    // between header and body.
    std::string boundary = text.substr(at + 9, text.find('|') - at - 9);
    EXPECT_EQ(text.substr(text.find('|') + 1),
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nv\r\n--" + boundary
            + "\r\nContent-Disposition: form-data; name=\"data\"; filename=\"file\"\r\nContent-Type: "
              "application/octet-stream\r\n\r\nDATA\r\n--"
            + boundary + "--\r\n");
}

TEST_F(HTTPRequestTest, CopyRunsAgainWithTheSameBodyButNotTheBlocks)
{
    server.route(
        "/form", [](const HttpTestRequest& req, auto& c) { c.respond(200, req.header("X-Tag") + "|" + req.body); });
    auto original = FormDataRequest::requestWithURL(*CFURL::URLWithString(server.url("/form")));
    original->addPostValueForKey("v", "k");
    original->addRequestHeader("X-Tag", "seven");
    original->tag = 7;
    int completions = 0;
    original->setCompletionBlock([&] { ++completions; });
    auto first = start(original);
    ASSERT_EQ(body(*first.request), "seven|k=v");

    // Runs both the class's own copy and the base HTTPRequest::copy. Each must keep tag, method,
    // header and body, yet neither carries the completion block.
    for (auto copy : { original->copy(), std::static_pointer_cast<HTTPRequest>(original)->HTTPRequest::copy() }) {
        EXPECT_EQ(copy->tag, 7);
        EXPECT_EQ(copy->requestMethod(), "POST");
        auto again = start(copy);
        EXPECT_EQ(body(*again.request), "seven|k=v");  // the built body is reused, not built twice
        EXPECT_EQ(again.recorder->events, (std::vector<std::string> { "started", "finished" }));
    }
    // The block ran only for the original's own run.
    EXPECT_EQ(completions, 1);
    // The original plus two copies make three requests to the same route.
    EXPECT_EQ(server.requestsFor("/form").size(), 3u);
}

TEST_F(HTTPRequestTest, FollowsRedirectsAndStopsAfterFive)
{
    // A 302 turns the POST into a GET without a body, while a 307 keeps both method and body, as
    // the expected echoes show.
    server.route("/post302", [](auto&, auto& c) { c.respond(302, "", { { "Location", "/echo" } }); });
    server.route("/post307", [](auto&, auto& c) { c.respond(307, "", { { "Location", "/echo" } }); });
    server.route("/echo", [](const HttpTestRequest& req, auto& c) { c.respond(200, req.method + ":" + req.body); });
    // Builds a chain where each /rN answers 301 to /rN+1; /r5 is then rerouted to answer 200, so
    // starting at /r0 reaches it after exactly five redirects.
    for (int i = 0; i < 7; ++i)
        server.route("/r" + std::to_string(i), [i](auto&, auto& c) {
            c.respond(301, "", { { "Location", "/r" + std::to_string(i + 1) } });
        });
    server.route("/r5", [](auto&, auto& c) { c.respond(200, "after five"); });

    struct Case {
        const char* path;
        std::string expected;
    };
    for (const Case& c : { Case { "/post302", "GET:" }, Case { "/post307", "POST:payload" } }) {
        auto r = HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url(c.path)));
        r->appendPostData(Data { 'p', 'a', 'y', 'l', 'o', 'a', 'd' });
        auto run = start(r);
        EXPECT_EQ(body(*run.request), c.expected) << c.path;
        EXPECT_EQ(run.recorder->events.front(), "started");
    }
    auto five = start(HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/r0"))));
    EXPECT_EQ(body(*five.request), "after five");
    // Making /r5 redirect once more needs a sixth redirect, which the request refuses with the
    // too-many-redirects error.
    server.route("/r5", [](auto&, auto& c) { c.respond(301, "", { { "Location", "/r6" } }); });
    auto six = start(HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/r0"))));
    ASSERT_TRUE(six.request->error());
    EXPECT_EQ(six.request->error()->code, HTTPTooMuchRedirectionErrorType);
    EXPECT_EQ(six.request->error()->localizedDescription, "The request failed because it redirected too many times");
}

TEST_F(HTTPRequestTest, TimesOutAfterRetriesAndCancelReportsCodeFour)
{
    server.route("/stall", [](auto&, auto& c) { c.pause(10); });
    auto r = HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/stall")));
    // With two retries on time-out, the stalled route is asked three times in all before the
    // time-out error.
    r->timeOutSeconds = 0.5;
    r->numberOfTimesToRetryOnTimeout = 2;
    auto run = start(r);
    ASSERT_TRUE(run.request->error());
    EXPECT_EQ(run.request->error()->code, HTTPRequestTimedOutErrorType);
    EXPECT_EQ(server.requestsFor("/stall").size(), 3u);

    auto c = HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/stall")));
    auto rec = std::make_shared<Recorder>();
    c->setDelegate(rec);
    c->startAsynchronous();
    // The fourth /stall request shows that this one is on the wire, so the cancel hits a running
    // request; its delegate must hear started and then failed, with the cancelled code.
    ASSERT_TRUE(server.waitForRequests(4, 5));
    c->cancel();
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return rec->done; }, 5));
    EXPECT_EQ(c->error()->code, HTTPRequestCancelledErrorType);
    EXPECT_EQ(rec->events, (std::vector<std::string> { "started", "failed" }));
}

TEST_F(HTTPRequestTest, AFinishedBodyIsHandedOverWholeAndOnlyOnce)
{
    // 100000 bytes with a distinct tail, so a short or cut hand-over shows at the end.
    std::string text(100000, 'q');
    text += "end";
    server.route("/plain", [text](auto&, auto& c) { c.respond(200, text); });
    server.route("/gz", [text](auto&, auto& c) {
        c.respond(200, HttpTestServer::gzip(text), { { "Content-Encoding", "gzip" } });
    });
    struct Case {
        const char* path;
        bool inflateAtTheEnd;
    };
    // Covers a plain body and a gzip body inflated either at the end or on the fly. In every case,
    // taking the data moves it out: the request's buffer is left empty and a second take gets
    // nothing.
    for (const Case& c : { Case { "/plain", true }, Case { "/gz", true }, Case { "/gz", false } }) {
        SCOPED_TRACE(testing::Message() << c.path << (c.inflateAtTheEnd ? " inflated at the end" : " on the fly"));
        auto r = HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url(c.path)));
        r->shouldWaitToInflateCompressedResponses = c.inflateAtTheEnd;
        auto run = start(r);
        ASSERT_FALSE(run.request->error());
        auto taken = run.request->takeResponseData();
        ASSERT_TRUE(taken);
        // Comparing inside EXPECT_TRUE keeps a failure from printing two 100 KB strings.
        EXPECT_TRUE(std::string(taken->begin(), taken->end()) == text);
        // The request keeps nothing of it.
        auto left = run.request->responseData();
        EXPECT_TRUE(!left || left->empty());
        auto again = run.request->takeResponseData();
        EXPECT_TRUE(!again || again->empty());
    }
}

TEST_F(HTTPRequestTest, InflatesGzipInMemoryAndFileToFile)
{
    std::string text(100000, 'z');
    // Handlers keep copies of what they send: their threads may still be
    // reading when the test's own variables go.
    server.route("/gz", [text](auto&, auto& c) {
        c.respond(200, HttpTestServer::gzip(text), { { "Content-Encoding", "gzip" } });
    });
    // Without a download path the gzip body is inflated in memory.
    auto memory = start(HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/gz"))));
    EXPECT_TRUE(body(*memory.request) == text);

    // Inflates into a download file both after the transfer and on the fly; either way the file
    // must hold the original text.
    for (bool onTheFly : { false, true }) {
        std::string destination = temporaryFile(onTheFly ? "fly" : "wait");
        auto r = HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/gz")));
        r->downloadDestinationPath = destination;
        r->shouldWaitToInflateCompressedResponses = !onTheFly;
        auto run = start(r);
        EXPECT_FALSE(run.request->error());
        EXPECT_TRUE(readFile(destination) == text);
        unlink(destination.c_str());
    }

    // A compressed body cut short (the server closes early, no length given)
    // fails rather than passing for the whole, inflated on the fly or not.
    server.route("/gzcut", [text](auto&, auto& c) {
        std::string packed = HttpTestServer::gzip(text);
        c.respondHead(200, { { "Content-Encoding", "gzip" } });
        c.write(packed.substr(0, packed.size() / 2));
        c.close();
    });
    // Half of a gzip stream with no length: both modes must fail with HTTPCompressionError instead
    // of leaving a short file that passes for the whole.
    for (bool onTheFly : { false, true }) {
        std::string destination = temporaryFile("cut");
        auto r = HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/gzcut")));
        r->downloadDestinationPath = destination;
        r->shouldWaitToInflateCompressedResponses = !onTheFly;
        auto run = start(r);
        ASSERT_TRUE(run.request->error()) << onTheFly;
        EXPECT_EQ(run.request->error()->code, HTTPCompressionError);
        unlink(destination.c_str());
    }

    HTTPErrorRef error;
    // Bytes that are not gzip make the decompressor fail with an error whose text carries the
    // library's code; empty input to the compressor also fails.
    EXPECT_FALSE(HTTPDataDecompressor::uncompressDataError(Data { 'n', 'o', 't', 'g', 'z' }, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription, "Decompression of data failed with code -3");
    EXPECT_FALSE(HTTPDataCompressor::compressDataError(Data {}, &error));
}

TEST_F(HTTPRequestTest, ResumesPartialDownloadAndRestartsWhenRangeIgnored)
{
    // Letters cycling a to z make a wrong resume offset show up as a shifted pattern.
    std::string file(5000, 'q');
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>('a' + i % 26);
    std::atomic<bool> honourRange { true };
    server.route("/file", [&honourRange, file](const HttpTestRequest& req, auto& c) {
        std::string range = req.header("Range");
        if (range.empty() || !honourRange) {
            c.respond(200, file);
            return;
        }
        // substr(6) skips "bytes=" and stoul stops at the dash, so "bytes=500-" gives 500.
        size_t from = std::stoul(range.substr(6));
        // A range starting at or past the end of the file is answered with 416.
        if (from >= file.size()) {
            c.respond(416, "");
            return;
        }
        c.respond(206, file.substr(from), { { "Content-Range", "bytes " + std::to_string(from) + "-4999/5000" } });
    });
    // A 500-byte partial file is laid in the temporary path before each run. The request must ask
    // for bytes=500-; whether the server answers 206 with the rest or ignores the range with a
    // full 200, the destination must end up as the whole file and the temporary file must be gone.
    for (bool honour : { true, false }) {
        honourRange = honour;
        std::string temp = temporaryFile("partial"), destination = temporaryFile("whole");
        std::ofstream(temp, std::ios::binary) << file.substr(0, 500);
        auto r = HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/file")));
        r->downloadDestinationPath = destination;
        r->temporaryFileDownloadPath = temp;
        r->allowResumeForFileDownloads = true;
        auto run = start(r);
        EXPECT_EQ(server.requests().back().header("Range"), "bytes=500-");
        EXPECT_TRUE(readFile(destination) == file) << honour;
        EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(temp));
        unlink(destination.c_str());
    }
}

TEST_F(HTTPRequestTest, DroppedConnectionIsRetriedOnceThenFails)
{
    int calls = 0;
    // The first call promises 100 bytes, sends five and closes; the request must retry once and
    // then get the full body, leaving retryCount at 1.
    server.route("/flaky", [&](auto&, auto& c) {
        if (++calls == 1) {
            c.respondHead(200, { { "Content-Length", "100" } });
            c.write("short");
            c.close();
            return;
        }
        c.respond(200, std::string(100, 'k'));
    });
    auto run = start(HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/flaky"))));
    EXPECT_EQ(body(*run.request), std::string(100, 'k'));
    EXPECT_EQ(run.request->retryCount(), 1);

    // /dead never sends a body, so both tries fail; the error is a connection failure after
    // exactly two requests, which shows one retry and no more.
    server.route("/dead", [](auto&, auto& c) {
        c.respondHead(200, { { "Content-Length", "100" } });
        c.close();
    });
    auto dead = start(HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/dead"))));
    ASSERT_TRUE(dead.request->error());
    EXPECT_EQ(dead.request->error()->code, HTTPConnectionFailureErrorType);
    EXPECT_EQ(server.requestsFor("/dead").size(), 2u);
}

TEST_F(HTTPRequestTest, CookiesSetByServerAreSentBack)
{
    server.route("/set", [](auto&, auto& c) {
        c.respond(200, "ok", { { "Set-Cookie", "session=abc; Path=/" }, { "Set-Cookie", "theme=dark; Path=/" } });
    });
    server.route("/get", [](const HttpTestRequest& req, auto& c) { c.respond(200, req.header("Cookie")); });
    // Both Set-Cookie headers are stored, and the next request sends them back in one Cookie
    // header joined by "; ". clearSession empties the store, so the request after it sends none.
    auto set = start(HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/set"))));
    EXPECT_EQ(set.request->responseCookies().size(), 2u);
    auto get = start(HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/get"))));
    EXPECT_EQ(body(*get.request), "session=abc; theme=dark");
    HTTPRequest::clearSession();
    auto after = start(HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/get"))));
    EXPECT_EQ(body(*after.request), "");
}

TEST_F(HTTPRequestTest, AnswersBasicAndDigestChallenges)
{
    HTTPRequest::clearSession();
    server.route("/basic", [](const HttpTestRequest& req, auto& c) {
        // Basic succeeds only for the base64 of user:password, and otherwise answers 401 with a
        // Basic challenge.
        if (req.header("Authorization") == "Basic " + Hashing::base64Encode(std::string("alice:secret")))
            c.respond(200, "welcome");
        else
            c.respond(401, "no", { { "WWW-Authenticate", "Basic realm=\"corp\"" } });
    });
    server.route("/digest", [](const HttpTestRequest& req, auto& c) {
        std::string auth = req.header("Authorization");
        // Reads a quoted parameter: at + name.size() + 2 skips the name and '="', and the value
        // runs to the next quote.
        auto field = [&](const std::string& name) {
            size_t at = auth.find(name + "=\"");
            return at == std::string::npos
                ? ""
                : auth.substr(at + name.size() + 2, auth.find('"', at + name.size() + 2) - at - name.size() - 2);
        };
        // Reads an unquoted parameter such as nc, up to the next comma after it.
        auto plain = [&](const std::string& name) {
            size_t at = auth.find(name + "=");
            return at == std::string::npos
                ? ""
                : auth.substr(at + name.size() + 1, auth.find(',', at) - at - name.size() - 1);
        };
        std::string ha1 = Hashing::md5HexLower("alice:lab:secret");
        std::string ha2 = Hashing::md5HexLower(req.method + ":" + field("uri"));
        // Recomputes the qop=auth digest from ha1, the fixed nonce n1, the client's nc and cnonce,
        // and ha2; only an exact match of the response field is accepted.
        std::string expected
            = Hashing::md5HexLower(ha1 + ":n1:" + plain("nc") + ":" + field("cnonce") + ":auth:" + ha2);
        if (!auth.empty() && field("response") == expected)
            c.respond(200, "digest ok");
        else
            c.respond(401, "no", { { "WWW-Authenticate", "Digest realm=\"lab\", nonce=\"n1\", qop=\"auth\"" } });
    });

    struct Case {
        const char* path;
        bool answer;
        std::string body;
        long error;
    };
    const Case cases[] = {
        { "/basic", true, "welcome", 0 },
        { "/digest", true, "digest ok", 0 },
        { "/basic", false, "", HTTPAuthenticationErrorType },
    };
    for (const auto& c : cases) {
        // The session is cleared per case, so credentials stored by an earlier case are not reused
        // without a challenge.
        HTTPRequest::clearSession();
        auto run = start(HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url(c.path))),
            [&](Recorder& r) { r.answer = c.answer; });
        if (c.error) {
            ASSERT_TRUE(run.request->error()) << c.path;
            EXPECT_EQ(run.request->error()->code, c.error);
        } else {
            EXPECT_FALSE(run.request->error()) << c.path;
            EXPECT_EQ(body(*run.request), c.body);
        }
    }
    // Known credentials are sent before any challenge once the scheme is Basic.
    auto pre = HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/basic")));
    pre->username = "alice";
    pre->password = "secret";
    pre->authenticationScheme = kCFHTTPAuthenticationSchemeBasic;
    size_t before = server.requestsFor("/basic").size();
    auto run = start(pre);
    EXPECT_EQ(body(*run.request), "welcome");
    // Exactly one more request means the credentials went with the first try and no 401 round trip
    // took place.
    EXPECT_EQ(server.requestsFor("/basic").size(), before + 1);
    // Without anyone to ask, a refused request fails with code 3.
    HTTPRequest::clearSession();
    auto lone = HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/basic")));
    // Only a failed block is set and no delegate, so nothing can answer the challenge.
    bool failed = false;
    lone->setFailedBlock([&] { failed = true; });
    lone->startAsynchronous();
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return failed; }, 5));
    EXPECT_EQ(lone->error()->code, HTTPAuthenticationErrorType);
}

TEST_F(HTTPRequestTest, QueueRunsThreeAtATimeAndSumsProgress)
{
    std::atomic<int> running { 0 }, peak { 0 };
    server.route("/slow", [&](auto&, auto& c) {
        // Each handler raises running and lifts peak by compare-exchange, so peak ends as the most
        // handlers ever inside at once. With width three and seven requests it must reach exactly
        // 3.
        int now = ++running;
        int seen = peak.load();
        // compare_exchange_weak reloads seen when it fails; the loop ends once peak is at least
        // now.
        while (now > seen && !peak.compare_exchange_weak(seen, now)) { }
        c.pause(0.2);
        --running;
        c.respond(200, std::string(1000, 's'));
    });
    auto queue = NetworkQueue::queue();
    queue->setMaxConcurrentOperationCount(3);
    auto progress = std::make_shared<Recorder>();
    queue->setDownloadProgressDelegate(progress);
    int finished = 0, queueDone = 0;
    queue->requestDidFinishSelector = [&](auto&) { ++finished; };
    queue->queueDidFinishSelector = [&](auto&) { ++queueDone; };
    for (int i = 0; i < 7; ++i)
        queue->addOperation(HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/slow"))));
    EXPECT_EQ(queue->requestsCount(), 7);
    // A new queue is suspended until go: it starts nothing, however long the test waits.
    ASSERT_TRUE(queue->isSuspended());
    // Draining the loop gives a suspended queue every chance to start something; it must still
    // have nothing executing and nothing sent.
    drainMainRunLoop();
    for (const auto& operation : queue->operations())
        EXPECT_FALSE(operation->isExecuting());
    EXPECT_EQ(server.requests().size(), 0u);
    queue->go();
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return queueDone == 1; }, 20));
    EXPECT_EQ(finished, 7);
    EXPECT_EQ(queue->requestsCount(), 0);
    EXPECT_EQ(peak.load(), 3);
    EXPECT_EQ(queue->totalBytesToDownload(), 7u);  // one unit each without accurate progress
    EXPECT_EQ(queue->bytesDownloadedSoFar(), 7u);
    EXPECT_FLOAT_EQ(progress->lastProgress, 1.0f);
}

TEST_F(HTTPRequestTest, ThrottlingHoldsTheRate)
{
    // The allowance is per one-second period and the first period may already
    // be under way, so only a body that needs a whole period beyond it shows
    // the limit: 100 KB at 40 KB/s cannot arrive within one second.
    server.route("/big", [](auto&, auto& c) { c.respond(200, std::string(100000, 'b')); });
    HTTPRequest::setMaxBandwidthPerSecond(40000);
    double began = Clock::now();
    auto run = start(HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/big"))));
    double took = Clock::now() - began;
    HTTPRequest::setMaxBandwidthPerSecond(0);
    EXPECT_EQ(body(*run.request).size(), 100000u);
    // Over one second shows the limit held; under six leaves room for a slow machine. The reported
    // average may be at most 60000, half again the limit.
    EXPECT_GT(took, 1.0);
    EXPECT_LT(took, 6.0);
    EXPECT_LE(HTTPRequest::averageBandwidthUsedPerSecond(), 60000u);
}

TEST_F(HTTPRequestTest, ProxyScriptFromTheServerRoutesTheRequest)
{
    // The script sends the one invalid host through the test server itself as proxy; the server
    // then sees the absolute URL as the request target, as the /via route echoes.
    std::string script = "function FindProxyForURL(u, h) { return h == 'corvelle.invalid' ? 'PROXY 127.0.0.1:"
        + std::to_string(server.port()) + "' : 'DIRECT'; }";
    server.route("/proxy.pac", [script](auto&, auto& c) { c.respond(200, script); });
    server.route("/via", [](const HttpTestRequest& req, auto& c) { c.respond(200, req.target); });
    CFProxySettings settings;
    settings.autoConfigurationURL = CFURL::URLWithString(server.url("/proxy.pac"));
    CFNetworkSetSystemProxySettingsOverride(settings);
    // The shared queue's width is read before the request and compared after it, so routing
    // through the script must leave it unchanged.
    long width = HTTPRequest::sharedQueue()->maxConcurrentOperationCount();
    auto run = start(HTTPRequest::requestWithURL(*CFURL::URLWithString("http://corvelle.invalid/via")));
    CFNetworkSetSystemProxySettingsOverride(std::nullopt);
    EXPECT_EQ(body(*run.request), "http://corvelle.invalid/via");
    // The script is fetched once.
    EXPECT_EQ(server.requestsFor("/proxy.pac").size(), 1u);
    EXPECT_EQ(HTTPRequest::sharedQueue()->maxConcurrentOperationCount(), width);

    // A proxy named on the request wins over the settings.
    CFNetworkSetSystemProxySettingsOverride(settings);
    auto own = HTTPRequest::requestWithURL(*CFURL::URLWithString("http://corvelle.invalid/via"));
    own->proxyHost = "127.0.0.1";
    own->proxyPort = server.port();
    auto ownRun = start(own);
    CFNetworkSetSystemProxySettingsOverride(std::nullopt);
    EXPECT_EQ(body(*ownRun.request), "http://corvelle.invalid/via");
    // Still one fetch: with its own proxy set, the request leaves the script unused.
    EXPECT_EQ(server.requestsFor("/proxy.pac").size(), 1u);
}

// Company scripts keep the alert() lines they were debugged with: the answer
// after them still decides the route.
TEST_F(HTTPRequestTest, ProxyScriptThatAlertsStillRoutesTheRequest)
{
    std::string script = "function FindProxyForURL(u, h) { alert('routing ' + h); return 'PROXY 127.0.0.1:"
        + std::to_string(server.port()) + "'; }";
    server.route("/proxy.pac", [script](auto&, auto& c) { c.respond(200, script); });
    server.route("/via", [](const HttpTestRequest& req, auto& c) { c.respond(200, req.target); });
    CFProxySettings settings;
    settings.autoConfigurationURL = CFURL::URLWithString(server.url("/proxy.pac"));
    CFNetworkSetSystemProxySettingsOverride(settings);
    auto run = start(HTTPRequest::requestWithURL(*CFURL::URLWithString("http://corvelle.invalid/via")));
    CFNetworkSetSystemProxySettingsOverride(std::nullopt);
    EXPECT_EQ(body(*run.request), "http://corvelle.invalid/via");
}

TEST(Reachability, StatusFromFlagsAndChangeNotifications)
{
    // Maps raw flag words to a status for a host and for local Wi-Fi, checks the address key in
    // dotted form and equality of two objects for the same host name, then injects flags to drive
    // change notifications.
    auto host = Reachability::reachabilityWithHostName("example.com");
    struct Case {
        uint32_t flags;
        NetworkStatus status;
    };
    const Case cases[] = {
        { 0x2, ReachableViaWiFi },
        { 0x40002, ReachableViaWWAN },
        { 0x7, NotReachable },
        { 0x3, ReachableViaWiFi },
        { 0x6, ReachableViaWiFi },
        { 0xA, NotReachable },
        { 0x0, NotReachable },
        { 0x30002, ReachableViaWiFi },
    };
    for (const auto& c : cases)
        EXPECT_EQ(host->networkStatusForFlags(c.flags), c.status) << c.flags;
    auto wifi = Reachability::reachabilityForLocalWiFi();
    EXPECT_EQ(wifi->networkStatusForFlags(0x20002), ReachableViaWiFi);
    EXPECT_EQ(wifi->networkStatusForFlags(0x40002), NotReachable);
    EXPECT_EQ(Reachability::reachabilityWithAddress(htonl(0x0A000105))->key(), "10.0.1.5");
    EXPECT_TRUE(host->isEqual(*Reachability::reachabilityWithHostName("example.com")));

    int notices = 0;
    int owner = 0;
    NSNotificationCenter::defaultCenter().addObserver(
        &owner, kReachabilityChangedNotification, [&](const NSNotification&) { ++notices; });
    // Flags are injected before startNotifier so its first reading is known; each later change of
    // the injected flags must bring exactly one more notification.
    SCNetworkReachability::setInjectedFlags(0x2);
    ASSERT_TRUE(host->startNotifier());
    SCNetworkReachability::setInjectedFlags(0);
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return notices == 1; }, 2));
    EXPECT_EQ(host->currentReachabilityStatus(), NotReachable);
    SCNetworkReachability::setInjectedFlags(0x40002);
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return notices == 2; }, 2));
    EXPECT_EQ(host->currentReachabilityStatus(), ReachableViaWWAN);
    // With WWAN throttling on, the WWAN state turns throttling on, and returning to the earlier
    // state turns it off again without any further call.
    HTTPRequest::setShouldThrottleBandwidthForWWAN(true);
    EXPECT_TRUE(HTTPRequest::isBandwidthThrottled());
    SCNetworkReachability::setInjectedFlags(0x2);
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return !HTTPRequest::isBandwidthThrottled(); }, 2));
    // Shared state goes back: WWAN throttling off, notifier stopped, observer removed and injected
    // flags cleared.
    HTTPRequest::setShouldThrottleBandwidthForWWAN(false);
    host->stopNotifier();
    NSNotificationCenter::defaultCenter().removeObserver(&owner);
    SCNetworkReachability::setInjectedFlags(std::nullopt);
}

TEST_F(HTTPRequestTest, UtilitiesForTypesBase64ContentTypesAndExpiry)
{
    std::string pdf = temporaryFile("leaflet.pdf"), odd = temporaryFile("notes.zzq");
    std::ofstream(pdf) << "%PDF";
    std::ofstream(odd) << "x";
    // A known type is named, an unknown one falls back to octet-stream, and a missing file gives
    // no type at all.
    EXPECT_EQ(HTTPRequest::mimeTypeForFileAtPath(pdf), "application/pdf");
    EXPECT_EQ(HTTPRequest::mimeTypeForFileAtPath(odd), "application/octet-stream");
    EXPECT_EQ(HTTPRequest::mimeTypeForFileAtPath(temporaryFile("missing.pdf")), std::nullopt);
    unlink(pdf.c_str());
    unlink(odd.c_str());

    // "ab" needs one '=' of padding to fill its last group of four; empty input gives empty
    // output.
    for (auto [in, out] : { std::pair { "abc", "YWJj" }, std::pair { "ab", "YWI=" }, std::pair { "", "" } }) {
        std::string s = in;
        EXPECT_EQ(HTTPRequest::base64forData(Data(s.begin(), s.end())), out);
    }

    struct TypeCase {
        std::optional<std::string> contentType;
        std::string mime;
        uint32_t encoding;
    };
    // A sentinel no parse should write: cases with no charset, an unknown one or an empty one must
    // leave it as it was.
    const uint32_t unchanged = 99;
    // Spaces around the type and the parameter are trimmed; an absent Content-Type leaves the mime
    // string untouched as well.
    const TypeCase types[] = {
        { "text/html;charset=ISO-8859-1", "text/html", NSISOLatin1StringEncoding },
        { " text/html ; charset=utf-8", "text/html", NSUTF8StringEncoding },
        { "text/plain", "text/plain", unchanged },
        { "text/plain; charset=no-such-set", "text/plain", unchanged },
        { "text/plain; charset=", "text/plain", unchanged },
        { std::nullopt, "before", unchanged },
    };
    for (const auto& c : types) {
        std::string mime = "before";
        uint32_t encoding = unchanged;
        HTTPRequest::parseMimeTypeAndResponseEncodingFromContentType(&mime, &encoding, c.contentType);
        EXPECT_EQ(mime, c.mime) << c.contentType.value_or("(none)");
        EXPECT_EQ(encoding, c.encoding) << c.contentType.value_or("(none)");
    }

    // Expiry: the caller's age wins; a max-age of 0 falls back to "Expires" in the HTTP date form.
    server.route("/cached", [](const HttpTestRequest&, auto& c) {
        c.respond(
            200, "x", { { "Cache-Control", "public, MAX-AGE=0" }, { "Expires", "Sun, 06 Nov 1994 08:49:37 GMT" } });
    });
    server.route("/aged", [](const HttpTestRequest&, auto& c) {
        c.respond(200, "x", { { "Cache-Control", "max-age=90.5" } });
    });
    auto cached = start(HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/cached")))).request;
    server.route("/endless", [](const HttpTestRequest&, auto& c) {
        c.respond(200, "x", { { "Cache-Control", "max-age=inf" } });
    });
    auto aged = start(HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/aged")))).request;
    auto endless = start(HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/endless")))).request;
    // max-age=inf gives no expiry date at all.
    EXPECT_EQ(HTTPRequest::expiryDateForRequestMaxAge(*endless, 0), std::nullopt);
    double now = Clock::wallNow().secondsSince1970;
    // With no age from the caller and a header max-age of 0, the Expires date is taken as an
    // absolute time.
    EXPECT_EQ(HTTPRequest::expiryDateForRequestMaxAge(*cached, 0), 784111777.0);
    // A caller's 60 seconds wins over the headers; the 5-second slack covers time passed since now
    // was read.
    EXPECT_NEAR(HTTPRequest::expiryDateForRequestMaxAge(*cached, 60).value_or(0), now + 60, 5);
    // A fractional max-age is kept as it stands.
    EXPECT_NEAR(HTTPRequest::expiryDateForRequestMaxAge(*aged, 0).value_or(0), now + 90.5, 5);
    EXPECT_EQ(HTTPRequest::dateFromRFC1123String("not a date"), std::nullopt);
}

TEST_F(HTTPRequestTest, QueueProbesSizesCancelsOnFailureResetsAndCopies)
{
    server.route("/sized", [](const HttpTestRequest&, auto& c) { c.respond(200, std::string(1000, 'z')); });
    auto url = [&](const char* path) { return *CFURL::URLWithString(server.url(path)); };

    // Accurate progress: a GET added while suspended gets a HEAD probe that runs first; one added
    // after go, and a POST, get none.
    auto queue = NetworkQueue::queue();
    queue->showAccurateProgress = true;
    auto progress = std::make_shared<Recorder>();
    queue->setDownloadProgressDelegate(progress);
    int queueDone = 0;
    queue->queueDidFinishSelector = [&](auto&) { ++queueDone; };
    queue->addOperation(HTTPRequest::requestWithURL(url("/sized")));
    auto post = HTTPRequest::requestWithURL(url("/sized"));
    post->setRequestMethod("POST");
    post->appendPostData(Data(10, 'p'));
    queue->addOperation(post);
    EXPECT_EQ(queue->operationCount(), 3u);  // the probe is not counted as a request
    EXPECT_EQ(queue->requestsCount(), 2);
    EXPECT_EQ(queue->totalBytesToUpload(), 10u);
    queue->go();
    queue->addOperation(HTTPRequest::requestWithURL(url("/sized")));
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return queueDone == 1; }, 20));
    std::vector<std::string> methods;
    for (auto& r : server.requestsFor("/sized"))
        methods.push_back(r.method);
    std::sort(methods.begin(), methods.end());
    EXPECT_EQ(methods, (std::vector<std::string> { "GET", "GET", "HEAD", "POST" }));
    EXPECT_EQ(queue->totalBytesToDownload(), 3000u);  // the probed GET is booked once, by its probe
    // Three downloads of 1000 bytes, from the probed GET, the GET added after go and the POST's
    // answer, make the 3000; all booked bytes must arrive.
    EXPECT_EQ(queue->bytesDownloadedSoFar(), queue->totalBytesToDownload());
    EXPECT_FLOAT_EQ(progress->lastProgress, 1.0f);

    // One failure cancels the rest when asked to; every request still reports and is counted down.
    auto strict = NetworkQueue::queue();
    // With width one the refused connection to port 1 fails first, so both queued GETs are
    // cancelled and still reported through requestDidFailSelector, in that order.
    strict->setMaxConcurrentOperationCount(1);
    strict->shouldCancelAllRequestsOnFailure = true;
    std::vector<int> codes;
    int strictDone = 0;
    strict->requestDidFailSelector = [&](const std::shared_ptr<HTTPRequest>& r) { codes.push_back(r->error()->code); };
    strict->queueDidFinishSelector = [&](auto&) { ++strictDone; };
    strict->addOperation(HTTPRequest::requestWithURL(*CFURL::URLWithString("http://127.0.0.1:1/refused")));
    for (int i = 0; i < 2; ++i)
        strict->addOperation(HTTPRequest::requestWithURL(url("/sized")));
    strict->go();
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return strictDone == 1; }, 20));
    EXPECT_EQ(codes,
        (std::vector<int> {
            HTTPConnectionFailureErrorType, HTTPRequestCancelledErrorType, HTTPRequestCancelledErrorType }));
    EXPECT_EQ(strict->totalBytesToDownload(), 0u);  // cancelling zeroed the counters
    EXPECT_EQ(strict->requestsCount(), 0);

    // A copy keeps selectors and settings but starts empty and suspended; reset suspends again.
    auto copy = strict->copy();
    EXPECT_TRUE(copy->isSuspended());
    EXPECT_EQ(copy->operationCount(), 0u);
    EXPECT_TRUE(copy->shouldCancelAllRequestsOnFailure);
    EXPECT_TRUE(static_cast<bool>(copy->requestDidFailSelector));
    // reset drops selectors but keeps settings such as showAccurateProgress.
    queue->reset();
    EXPECT_TRUE(queue->isSuspended());
    EXPECT_FALSE(static_cast<bool>(queue->queueDidFinishSelector));
    EXPECT_TRUE(queue->showAccurateProgress);
}

TEST_F(HTTPRequestTest, SessionStoresMatchByIdentityUrlAndRealmAndClearingKeepsProxies)
{
    HTTPRequest::clearSession();
    // Each call makes a new object, so two calls with the same name are equal in value but never
    // the same pointer.
    auto creds = [](const char* user) {
        return std::make_shared<const HTTPCredentials>(HTTPCredentials { user, "pw", {} });
    };
    auto entry = [](HTTPCredentialsRef c, const char* url, std::optional<std::string> realm) {
        auto e = std::make_shared<HTTPSessionCredentials>();
        e->credentials = std::move(c);
        e->url = *CFURL::URLWithString(url);
        e->authenticationRealm = std::move(realm);
        return HTTPSessionCredentialsRef(e);
    };
    // The very same credentials replace their entry; equal but distinct ones do not.
    auto shared = creds("same");
    // Storing the same pointer twice keeps one entry, while a new object with the same fields adds
    // another, which gives two entries.
    HTTPRequest::storeAuthenticationCredentialsInSessionStore(entry(shared, "http://h:8/a", std::nullopt));
    HTTPRequest::storeAuthenticationCredentialsInSessionStore(entry(shared, "http://h:8/a", std::nullopt));
    HTTPRequest::storeAuthenticationCredentialsInSessionStore(entry(creds("same"), "http://h:8/a", std::nullopt));
    EXPECT_EQ(HTTPRequest::sessionCredentialsStore().size(), 2u);

    HTTPRequest::clearSession();
    HTTPRequest::storeAuthenticationCredentialsInSessionStore(entry(creds("close"), "http://h:8/other", "corp"));
    HTTPRequest::storeAuthenticationCredentialsInSessionStore(entry(creds("exact"), "http://h:8/a", "corp"));
    struct Case {
        const char* url;
        std::optional<std::string> realm;
        std::string found;
    };
    const Case cases[] = {
        { "http://h:8/a", std::nullopt, "exact" },  // an exact URL later in the store wins
        { "http://h:8/b", std::nullopt, "close" },  // else the first entry for the same server
        { "http://h:8/b", "corp", "close" },
        { "http://h:8/b", "other", "" },  // realms differ on both sides
        { "http://h/b", std::nullopt, "" },  // the port does not agree
        { "http://g:8/b", std::nullopt, "" },
    };
    for (const auto& c : cases) {
        auto r = HTTPRequest::requestWithURL(*CFURL::URLWithString(c.url));
        r->authenticationRealm = c.realm;
        // Looks up stored credentials by the request's URL and realm; found is null when no entry
        // matches.
        auto found = r->findSessionAuthenticationCredentials();
        EXPECT_EQ(found ? found->credentials->username : "", c.found) << c.url << " " << c.realm.value_or("-");
    }

    // Proxy credentials are keyed by host and port and kept in their own store.
    auto proxyEntry = std::make_shared<HTTPSessionCredentials>();
    proxyEntry->credentials = creds("proxy");
    proxyEntry->host = "proxy.local";
    proxyEntry->port = 3128;
    HTTPRequest::storeProxyAuthenticationCredentialsInSessionStore(proxyEntry);

    // A cookie of the same domain, path and name replaces the listed one at the end.
    NSHTTPCookie a, b;
    a.name = "a";
    b.name = "b";
    a.value = b.value = "1";
    a.domain = b.domain = "h";
    NSHTTPCookie a2 = a;
    a2.value = "2";
    // a is also put in shared storage so that clearSession can be seen to empty it too.
    NSHTTPCookieStorage::sharedHTTPCookieStorage().setCookie(a);
    for (auto& c : { a, b, a2 })
        HTTPRequest::addSessionCookie(c);
    // a2 took a's place and moved to the end, so the list reads b first and then a with value 2.
    auto listed = HTTPRequest::sessionCookies();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "b");
    EXPECT_EQ(listed[1].value, "2");

    // Clearing drops site credentials and cookies from both the session list and shared storage,
    // but keeps proxy credentials, which need their own removal below.
    HTTPRequest::clearSession();
    EXPECT_TRUE(HTTPRequest::sessionCredentialsStore().empty());
    EXPECT_EQ(HTTPRequest::sessionProxyCredentialsStore().size(), 1u);
    EXPECT_TRUE(HTTPRequest::sessionCookies().empty());
    EXPECT_TRUE(NSHTTPCookieStorage::sharedHTTPCookieStorage().cookies().empty());
    HTTPRequest::removeProxyAuthenticationCredentialsFromSessionStore(proxyEntry->credentials);
    EXPECT_TRUE(HTTPRequest::sessionProxyCredentialsStore().empty());
}
