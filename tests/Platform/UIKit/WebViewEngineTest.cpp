#include "WindowFixture.h"

#include "support/CertificateMaker.h"
#include "support/HttpTestServer.h"
#include "support/IPv6Front.h"
#include "support/LoopbackListener.h"
#include "support/SocketRelay.h"
#include "support/TemporaryHome.h"
#include "support/TlsTestServer.h"
#include "support/VirtualDisplay.h"

#include "Platform/CFNetwork/CFHTTPReadStream.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/UIKit/UIWebView.h"
#include "Platform/UIKit/WebEnginePage.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <iterator>
#include <netinet/in.h>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Pages the tests serve: bands of plain colour a picture can be checked against.
const char* kFirstPage = R"(<!DOCTYPE html><html><body style="margin:0;background:#ffffff">
<div style="height:120px;background:#d01010"></div>
<h1 style="margin:0;height:80px;font:bold 64px sans-serif;color:#1030e0">CORVELLE</h1>
<a href="/second" style="display:block;width:300px;height:100px;background:#10a010"></a>
</body></html>)";
const char* kSecondPage = R"(<!DOCTYPE html><html><body style="margin:0;background:#f0c000">Second</body></html>)";

enum class Shade { Red, Blue, Green, Yellow, White, Other };

Shade shadeOf(CGPixel p)
{
    auto near = [&](int r, int g, int b) {
        return std::abs(p.red - r) < 40 && std::abs(p.green - g) < 40 && std::abs(p.blue - b) < 40;
    };
    if (near(0xd0, 0x10, 0x10))
        return Shade::Red;
    if (near(0x10, 0x30, 0xe0))
        return Shade::Blue;
    if (near(0x10, 0xa0, 0x10))
        return Shade::Green;
    if (near(0xf0, 0xc0, 0x00))
        return Shade::Yellow;
    if (near(0xff, 0xff, 0xff))
        return Shade::White;
    return Shade::Other;
}

class Recorder : public UIWebViewDelegate {
public:
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, UIWebViewNavigationType>> asked;
    std::string refused;  // a path whose navigations are refused
    std::shared_ptr<NSError> error;

    bool webViewShouldStartLoadWithRequestNavigationType(
        UIWebView&, const std::string& url, UIWebViewNavigationType type) override
    {
        asked.emplace_back(url, type);
        return refused.empty() || url.find(refused) == std::string::npos;
    }
    void webViewDidStartLoad(UIWebView&) override { calls.push_back("start"); }
    void webViewDidFinishLoad(UIWebView&) override { calls.push_back("finish"); }
    void webViewDidFailLoadWithError(UIWebView&, const std::shared_ptr<NSError>& e) override
    {
        error = e;
        calls.push_back("fail " + std::to_string(e->code()));
    }
    bool ended() const { return !calls.empty() && calls.back() != "start"; }
};

class WebViewEngineTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        REQUIRE_WEB_ENGINE_DISPLAY();
        server.route("/first", [](const HttpTestRequest&, HttpTestConnection& c) {
            c.respond(200, kFirstPage, { { "Content-Type", "text/html" } });
        });
        server.route("/second", [](const HttpTestRequest&, HttpTestConnection& c) {
            c.respond(200, kSecondPage, { { "Content-Type", "text/html" } });
        });
        web = std::make_shared<UIWebView>(CGRectMake(20, 40, 800, 600));
        web->setDelegate(recorder);
        window->addSubview(web);
    }
    void TearDown() override
    {
        web.reset();
        WindowTest::TearDown();
    }

    // Loads `url` and waits until it ended and, when it finished, until the view shows it.
    bool loadAndWait(const std::string& url)
    {
        recorder->calls.clear();
        web->loadRequest(url);
        return waitForEnd();
    }
    bool waitForEnd()
    {
        return pumpMainRunLoopUntil(
            [&] {
                return recorder->ended() && !web->isLoading()
                    && (recorder->calls.back() != "finish" || web->webPagePictureIsCurrent());
            },
            90);
    }
    Shade shadeAt(CGFloat x, CGFloat y) const
    {
        auto picture = web->webPagePicture();
        if (!picture || x >= picture->width() || y >= picture->height())
            return Shade::Other;
        return shadeOf(picture->pixelAt(size_t(x), size_t(y)));
    }
    bool waitForShade(CGFloat x, CGFloat y, Shade shade)
    {
        return pumpMainRunLoopUntil([&] { return shadeAt(x, y) == shade; }, 60);
    }
    CGPoint inWindow(CGFloat x, CGFloat y) const
    {
        return CGPointMake(web->frame().origin.x + x, web->frame().origin.y + y);
    }
    // Shows `url`, a page whose top left is a green block (a link, a button),
    // and taps the block; true once what the tap began has ended.
    bool tapTheGreenBlockOf(const std::string& url)
    {
        if (!loadAndWait(url) || !waitForShade(100, 50, Shade::Green))
            return false;
        recorder->calls.clear();
        driver->tapAt(inWindow(100, 50));
        return waitForEnd();
    }

    HttpTestServer server;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<UIWebView> web;
};

TEST_F(WebViewEngineTest, APageIsDrawnInTheViewWithItsText)
{
    ASSERT_TRUE(loadAndWait(server.url("/first")));
    EXPECT_EQ(recorder->calls, (std::vector<std::string> { "start", "finish" }));
    EXPECT_EQ(web->currentURL(), server.url("/first"));
    EXPECT_TRUE(web->showsWebPage());

    // Drawn through the window as a person sees it.
    std::string path = UIDriver::snapshotPath("web-view-page.png");
    ASSERT_TRUE(driver->renderToPNG(path, web));
    std::ifstream in(path, std::ios::binary);
    auto png = CGImageCreateWithPNGData(Data(std::istreambuf_iterator<char>(in), {}));
    ASSERT_TRUE(png);
    double scale = double(png->width()) / web->bounds().size.width;
    auto at = [&](double x, double y) { return shadeOf(png->pixelAt(size_t(x * scale), size_t(y * scale))); };
    EXPECT_EQ(at(400, 60), Shade::Red);
    EXPECT_EQ(at(150, 250), Shade::Green);
    EXPECT_EQ(at(600, 250), Shade::White);

    // The heading's letters: blue strokes on white across the width of the word, nowhere else.
    size_t blue = 0, white = 0;
    double left = 1e9, right = -1;
    for (double y = 125; y < 195; y += 1) {
        for (double x = 0; x < 800; x += 1) {
            Shade s = at(x, y);
            if (s == Shade::Blue) {
                ++blue;
                left = std::min(left, x);
                right = std::max(right, x);
            } else if (s == Shade::White) {
                ++white;
            }
        }
    }
    EXPECT_GT(blue, 2000u);
    EXPECT_GT(white, blue);
    EXPECT_LT(left, 20);
    EXPECT_GT(right, 200);
    EXPECT_LT(right, 500);
    for (double x = 0; x < 800; x += 4)
        ASSERT_NE(at(x, 400), Shade::Blue) << x;
}

TEST_F(WebViewEngineTest, TappingALinkAsksTheDelegateAndLoadsTheSecondPage)
{
    ASSERT_TRUE(loadAndWait(server.url("/first")));
    EXPECT_FALSE(web->canGoBack());
    recorder->calls.clear();
    recorder->asked.clear();

    driver->tapAt(inWindow(150, 250));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->calls, (std::vector<std::string> { "start", "finish" }));
    ASSERT_FALSE(recorder->asked.empty());
    EXPECT_EQ(recorder->asked.front(), std::make_pair(server.url("/second"), UIWebViewNavigationTypeLinkClicked));
    EXPECT_EQ(web->currentURL(), server.url("/second"));
    EXPECT_EQ(shadeAt(50, 50), Shade::Yellow);
    EXPECT_EQ(server.requestsFor("/second").size(), 1u);

    // Back comes through the delegate as a back-and-forward navigation.
    EXPECT_TRUE(web->canGoBack());
    recorder->calls.clear();
    recorder->asked.clear();
    web->goBack();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(web->currentURL(), server.url("/first"));
    ASSERT_TRUE(waitForShade(400, 60, Shade::Red));
    EXPECT_TRUE(web->canGoForward());
    ASSERT_FALSE(recorder->asked.empty());
    EXPECT_EQ(recorder->asked.front().second, UIWebViewNavigationTypeBackForward);
}

TEST_F(WebViewEngineTest, ALinkTheDelegateRefusesIsNotFollowed)
{
    server.route("/choice", [](const HttpTestRequest&, HttpTestConnection& c) {
        c.respond(200,
            R"(<body style="margin:0"><a href="/refused" style="display:block;height:100px;background:#d01010"></a>)"
            R"(<a href="/second" style="display:block;height:100px;background:#10a010"></a></body>)",
            { { "Content-Type", "text/html" } });
    });
    ASSERT_TRUE(loadAndWait(server.url("/choice")));
    recorder->refused = "/refused";
    recorder->calls.clear();
    driver->tapAt(inWindow(100, 50));
    // The allowed link, tapped after, is the only load.
    driver->tapAt(inWindow(100, 150));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->calls, (std::vector<std::string> { "start", "finish" }));
    EXPECT_EQ(web->currentURL(), server.url("/second"));
    EXPECT_TRUE(server.requestsFor("/refused").empty());
    ASSERT_GE(recorder->asked.size(), 2u);
    EXPECT_EQ(recorder->asked[recorder->asked.size() - 2].first, server.url("/refused"));
}

TEST_F(WebViewEngineTest, TextTypedIntoAFieldIsSentWithTheForm)
{
    server.route("/form", [](const HttpTestRequest&, HttpTestConnection& c) {
        c.respond(200,
            R"(<meta charset="utf-8"><body style="margin:0"><form action="/sent" method="get">)"
            R"(<input name="q" style="position:absolute;left:0;top:0;width:400px;height:60px;font-size:30px">)"
            R"(</form></body>)",
            { { "Content-Type", "text/html" } });
    });
    server.route("/sent", [](const HttpTestRequest&, HttpTestConnection& c) {
        c.respond(200, kSecondPage, { { "Content-Type", "text/html" } });
    });
    ASSERT_TRUE(loadAndWait(server.url("/form")));
    recorder->calls.clear();
    recorder->asked.clear();
    driver->tapAt(inWindow(100, 30));
    driver->typeText("Field 7x");
    driver->pressBackspace();
    driver->typeText("\xe4\xb8\xad");  // a Chinese character
    driver->pressReturn();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->calls, (std::vector<std::string> { "start", "finish" }));
    auto sent = server.requestsFor("/sent");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "/sent?q=Field+7%E4%B8%AD");
    ASSERT_FALSE(recorder->asked.empty());
    EXPECT_EQ(recorder->asked.front().second, UIWebViewNavigationTypeFormSubmitted);
}

TEST_F(WebViewEngineTest, DraggingScrollsThePage)
{
    server.route("/tall", [](const HttpTestRequest&, HttpTestConnection& c) {
        c.respond(200,
            R"(<body style="margin:0"><div style="height:500px;background:#d01010"></div>)"
            R"(<div style="height:2000px;background:#1030e0"></div></body>)",
            { { "Content-Type", "text/html" } });
    });
    ASSERT_TRUE(loadAndWait(server.url("/tall")));
    EXPECT_EQ(shadeAt(10, 300), Shade::Red);
    driver->dragFrom(inWindow(400, 500), inWindow(400, 100));
    EXPECT_TRUE(waitForShade(10, 300, Shade::Blue));
    // A drag is no click: nothing was loaded.
    EXPECT_EQ(recorder->calls, (std::vector<std::string> { "start", "finish" }));
}

// A price list of about 675 KB: one table whose first cells are green links
// to the second page, under a logo the server does not have (it answers 404)
// and whose size the page leaves to the picture.
std::string bigTablePage()
{
    std::string page = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Price list</title>)"
                       R"(<style>body{margin:8px;background:#ffffff}td{padding:2px;font:14px sans-serif})"
                       R"(a{display:block;width:120px;height:20px;background:#10a010}</style></head><body>)"
                       R"(<img src="/logo.png" alt="Company logo"><table>)";
    for (int row = 0; page.size() < 675 * 1024; ++row)
        page += "<tr><td><a href=\"/second\"></a></td><td>Article " + std::to_string(row)
            + ", a product with a description long enough to wrap</td><td>" + std::to_string(row % 997)
            + ".00</td></tr>\n";
    return page + "</table></body></html>";
}

// The logo's 404 comes while the engine is still laying the long page out.
// Each time in a new view, as the pop-up web page shows it: the page must be
// drawn as its table, not as the logo's broken-picture frame stretched over
// the view, and a tap on a link drawn there follows it.
TEST_F(WebViewEngineTest, ALongPageWithAMissingImageShowsItsTableAndFollowsALink)
{
    const std::string page = bigTablePage();
    server.route("/prices", [&page](const HttpTestRequest&, HttpTestConnection& c) {
        c.respond(200, page, { { "Content-Type", "text/html" } });
    });
    constexpr int kLoads = 10;
    for (int load = 0; load < kLoads; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        web->removeFromSuperview();
        web = std::make_shared<UIWebView>(CGRectMake(20, 40, 800, 600));
        web->setDelegate(recorder);
        window->addSubview(web);
        ASSERT_TRUE(loadAndWait(server.url("/prices")));
        ASSERT_EQ(recorder->calls, (std::vector<std::string> { "start", "finish" }));

        // A link the picture shows, where a person would tap it.
        std::optional<CGFloat> link;
        pumpMainRunLoopUntil(
            [&] {
                for (CGFloat y = 20; y < 580 && !link; y += 2)
                    if (shadeAt(60, y) == Shade::Green)
                        link = y;
                return link.has_value();
            },
            20);
        if (!link) {
            std::string path = UIDriver::snapshotPath("web-view-long-page.png");
            driver->renderToPNG(path, web);
            ADD_FAILURE() << "no link is drawn in the view; it shows " << path;
            continue;
        }
        recorder->calls.clear();
        driver->tapAt(inWindow(60, *link + 4));
        EXPECT_TRUE(waitForEnd());
        EXPECT_EQ(recorder->calls, (std::vector<std::string> { "start", "finish" }));
        EXPECT_EQ(web->currentURL(), server.url("/second"));
        EXPECT_EQ(shadeAt(50, 50), Shade::Yellow);
    }
    EXPECT_EQ(server.requestsFor("/logo.png").size(), size_t(kLoads));
}

// A loopback port that refuses every connection while this lives: bound, so
// no other server (of this test or another process) can take it, and never
// listening.
class RefusingPort {
public:
    RefusingPort()
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~RefusingPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int m_port = 0;
};

// The server's bad days end in the failure path, and the page keeps what it showed.
TEST_F(WebViewEngineTest, LoadsThatCannotBeServedFailAndKeepThePage)
{
    RefusingPort nobody;
    ASSERT_NE(nobody.port(), 0);
    const std::string refused = "http://127.0.0.1:" + std::to_string(nobody.port()) + "/page";
    const std::string refusedSecure = "https://127.0.0.1:" + std::to_string(nobody.port()) + "/page";
    server.route("/dropped", [](const HttpTestRequest&, HttpTestConnection& c) { c.close(); });
    server.route("/garbage", [](const HttpTestRequest&, HttpTestConnection& c) {
        c.write("\x16\x03\x01 this is no answer\r\n\r\n");
        c.close();
    });
    HttpTestServer plain;
    plain.route("/secure", [](const HttpTestRequest&, HttpTestConnection& c) {
        c.respond(200, kSecondPage, { { "Content-Type", "text/html" } });
    });
    TlsTestServer selfSigned(plain.port(), { TestCertificates::Server::SelfSigned });
    TlsTestServer expired(plain.port(), { TestCertificates::Server::Expired });

    ASSERT_TRUE(loadAndWait(server.url("/first")));
    struct Case {
        const char* name;
        std::string url;
        long code;
    } cases[] = {
        { "nobody listens", refused, -1004 },
        // No connection at all is the engine's to tell, not a refused certificate.
        { "nobody listens at a secure address", refusedSecure, -1004 },
        { "the connection drops", server.url("/dropped"), -1004 },
        { "the answer is not HTTP", server.url("/garbage"), -1011 },
        { "a certificate that signs itself", selfSigned.url("/secure"), -1202 },
        { "an expired certificate", expired.url("/secure"), -1202 },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(loadAndWait(k.url));
        EXPECT_EQ(recorder->calls, (std::vector<std::string> { "start", "fail " + std::to_string(k.code) }))
            << (recorder->error ? recorder->error->description() : "");
        ASSERT_TRUE(recorder->error);
        EXPECT_FALSE(recorder->error->localizedDescription().empty());
        EXPECT_FALSE(web->isLoading());
        EXPECT_EQ(shadeAt(400, 60), Shade::Red);
    }
    // A link to such a server, tapped, fails the same way.
    const std::string link = selfSigned.url("/secure");
    server.route("/to-self-signed", [link](const HttpTestRequest&, HttpTestConnection& c) {
        c.respond(200,
            R"(<body style="margin:0"><a href=")" + link
                + R"(" style="display:block;height:100px;background:#10a010"></a></body>)",
            { { "Content-Type", "text/html" } });
    });
    ASSERT_TRUE(tapTheGreenBlockOf(server.url("/to-self-signed")));
    EXPECT_EQ(recorder->calls, (std::vector<std::string> { "start", "fail -1202" }))
        << (recorder->error ? recorder->error->description() : "");
    EXPECT_EQ(shadeAt(100, 50), Shade::Green);
    EXPECT_TRUE(plain.requestsFor("/secure").empty());
}

// Names a file of trusted authorities in SSL_CERT_FILE, as the demo does for
// the company's own, or names none, while it lives.
class CertificateFileSetting {
public:
    explicit CertificateFileSetting(const std::string& file)
    {
        if (const char* old = std::getenv("SSL_CERT_FILE"))
            m_old = old;
        if (file.empty())
            unsetenv("SSL_CERT_FILE");
        else
            setenv("SSL_CERT_FILE", file.c_str(), 1);
    }
    ~CertificateFileSetting()
    {
        if (m_old)
            setenv("SSL_CERT_FILE", m_old->c_str(), 1);
        else
            unsetenv("SSL_CERT_FILE");
    }
    CertificateFileSetting(const CertificateFileSetting&) = delete;
    CertificateFileSetting& operator=(const CertificateFileSetting&) = delete;

private:
    std::optional<std::string> m_old;
};

// Whether the HTTP engine takes an answer from `url`, its certificate judged
// with the trusted roots as they are now; why not in `refusal`.
bool theHTTPEngineTakes(const std::string& url, std::string& refusal)
{
    auto stream
        = CFHTTPReadStream::createForHTTPRequest(CFHTTPMessage::createRequest("GET", *CFURL::URLWithString(url)));
    bool ended = false;
    bool failed = false;
    stream->setClient(kCFStreamEventHasBytesAvailable | kCFStreamEventErrorOccurred | kCFStreamEventEndEncountered,
        [&](CFHTTPReadStream& s, CFStreamEventType event) {
            if (event == kCFStreamEventHasBytesAvailable) {
                uint8_t buffer[4096];
                s.read(buffer, sizeof buffer);
                return;
            }
            failed = event == kCFStreamEventErrorOccurred;
            ended = true;
        });
    stream->scheduleWithRunLoop(NSRunLoop::currentRunLoop(), NSDefaultRunLoopMode);
    if (!stream->open() || !pumpMainRunLoopUntil([&] { return ended; }, 30)) {
        refusal = "the exchange did not end";
        stream->close();
        return false;
    }
    refusal = stream->error().description;
    stream->close();
    return !failed;
}

// The pages trust what the HTTP engine trusts, and nothing more: the
// system's store and the authorities in the file SSL_CERT_FILE names, which
// vouch only for a sound certificate issued to a server for the host itself,
// through a chain that leads to a root of theirs, with no RSA key under 2048
// bits. Both engines go to the same servers with the same file, and give the
// same verdict.
TEST_F(WebViewEngineTest, PagesTrustTheServersTheHTTPEngineTrusts)
{
    HttpTestServer plain;
    plain.route("/secure", [](const HttpTestRequest&, HttpTestConnection& c) {
        c.respond(200, kSecondPage, { { "Content-Type", "text/html" } });
    });
    ASSERT_TRUE(loadAndWait(server.url("/first")));
    using Server = TestCertificates::Server;
    const std::string authority = TestCertificates::shared().authorityFile();
    const std::string intermediate = TestCertificates::shared().intermediateFile();
    // Certificates of the test's own, under another root.
    CertificateMaker maker;
    const std::string root = maker.rootFile();
    const std::string local = "IP:127.0.0.1,DNS:localhost";
    auto made = [&](CertificateMaker::Description description, const CertificateMaker::Made* issuer = nullptr) {
        return &maker.make(description, issuer);
    };
    auto rsa = [&](int bits, bool isAuthority = false) {
        CertificateMaker::Description description { isAuthority ? "RSA Intermediate" : "RSA Server",
            isAuthority ? "" : local };
        description.rsaBits = bits;
        description.authority = isAuthority;
        return description;
    };
    auto usedFor = [&](const char* usage) {
        CertificateMaker::Description description { "Server-Gated", local };
        description.usage = usage;
        return description;
    };
    // Read once, then rewritten in place between two checks.
    const std::string changing = root + ".changing";
    const auto* forChanging = made({ "Changing Roots", local });
    struct Case {
        const char* name;
        std::string certificateFile;
        Server certificate;
        bool trusted;
        const CertificateMaker::Made* own = nullptr;  // served in place of `certificate`
        std::string host = "127.0.0.1";
        std::string writtenFrom = "";  // copied into the file first
    };
    // Refusals first: once trusted, a certificate stays trusted for its host.
    const Case cases[] = {
        { "no file named", "", Server::Trusted, false },
        { "a file that is not there", authority + ".missing", Server::Trusted, false },
        { "expired", authority, Server::Expired, false },
        { "issued for another host", authority, Server::WrongHost, false },
        { "signs itself", authority, Server::SelfSigned, false },
        { "for a client's use only", authority, Server::ClientUseOnly, false },
        { "a weak key", authority, Server::WeakKey, false },
        { "an intermediate with a weak key", authority, Server::ThroughWeakIntermediate, false },
        { "the file holds the intermediate and no root", intermediate, Server::ThroughIntermediate, false },
        { "an RSA key of 1963 bits", root, {}, false, made(rsa(1963)) },
        { "an RSA key of 2047 bits", root, {}, false, made(rsa(2047)) },
        { "an intermediate's RSA key of 1963 bits", root, {}, false, made({ "Server", local }, made(rsa(1963, true))) },
        { "an intermediate's RSA key of 2047 bits", root, {}, false, made({ "Server", local }, made(rsa(2047, true))) },
        { "for server-gated cryptography only (one vendor's)", root, {}, false, made(usedFor("nsSGC")) },
        { "for server-gated cryptography only (the other's)", root, {}, false, made(usedFor("msSGC")) },
        { "the name in the common name, an address the alternative one", root, {}, false,
            made({ "localhost", "IP:127.0.0.1" }), "localhost" },
        { "a file naming another authority", changing, {}, false, forChanging, "127.0.0.1", authority },
        { "the same file rewritten to name the server's", changing, {}, true, forChanging, "127.0.0.1", root },
        { "issued by the named authority", authority, Server::Trusted, true },
        { "through an intermediate the named authority signed", authority, Server::ThroughIntermediate, true },
        { "an RSA key of 2048 bits", root, {}, true, made(rsa(2048)) },
        { "the name in the common name, no alternative name", root, {}, true, made({ "localhost" }), "localhost" },
        { "an IPv6 address", root, {}, true, made({ "IPv6 Server", "IP:::1" }), "[::1]" },
    };
    size_t taken = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        if (!k.writtenFrom.empty()) {
            std::ifstream from(k.writtenFrom, std::ios::binary);
            std::ofstream(k.certificateFile, std::ios::binary | std::ios::trunc) << from.rdbuf();
        }
        CertificateFileSetting setting(k.certificateFile);
        TlsTestServer::Options options { k.certificate };
        if (k.own) {
            options.ownCertificate = k.own->certificate;
            options.ownKey = k.own->key;
            options.ownChain = k.own->chain;
        }
        TlsTestServer company(plain.port(), options);
        IPv6Front front(company.port());
        const bool v6 = k.host.starts_with('[');
        const std::string url
            = "https://" + k.host + ":" + std::to_string(v6 ? front.port() : company.port()) + "/secure";
        std::string refusal;
        EXPECT_EQ(theHTTPEngineTakes(url, refusal), k.trusted) << refusal;
        recorder->asked.clear();
        ASSERT_TRUE(loadAndWait(url));
        const std::vector<std::string> expected = k.trusted ? std::vector<std::string> { "start", "finish" }
                                                            : std::vector<std::string> { "start", "fail -1202" };
        EXPECT_EQ(recorder->calls, expected) << (recorder->error ? recorder->error->description() : "");
        // The delegate is asked once, however the load is made.
        EXPECT_EQ(recorder->asked.size(), 1u);
        EXPECT_FALSE(web->isLoading());
        taken += k.trusted ? 2 : 0;
        EXPECT_EQ(plain.requestsFor("/secure").size(), taken);
    }
    EXPECT_EQ(shadeAt(50, 50), Shade::Yellow);
}

// The folder the web engine's TLS library reads the system's roots from, as
// the bundle ca-certificates.crt (where this system's build of it looks); the
// certificate library's default roots, which the HTTP engine reads, lead
// there too.
constexpr const char* kSystemRoots = "/etc/ssl/certs";

// Why a process could not have mounts of its own: a step, and its errno.
struct MountsRefusal {
    const char* step = nullptr;  // null when it has them
    int error = 0;
};

bool writeSmallFile(const char* path, const char* text)
{
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto length = static_cast<ssize_t>(std::strlen(text));
    bool written = ::write(fd, text, static_cast<size_t>(length)) == length;
    ::close(fd);
    return written;
}

// Gives this process mounts of its own, none of which reaches the machine's:
// a mount namespace as root, else one inside a user namespace where this
// user is root (which only a process of one thread may enter). Calls nothing
// that allocates, for the trial in a child forked from a threaded test.
MountsRefusal enterOwnMounts()
{
    if (::unshare(CLONE_NEWNS) != 0) {
        const unsigned uid = ::getuid();
        const unsigned gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return { "neither a mount namespace nor a user namespace to have one in", errno };
        char map[64];
        std::snprintf(map, sizeof map, "0 %u 1", uid);
        if (!writeSmallFile("/proc/self/uid_map", map))
            return { "the user namespace cannot map this user", errno };
        std::snprintf(map, sizeof map, "0 %u 1", gid);
        if (!writeSmallFile("/proc/self/setgroups", "deny") || !writeSmallFile("/proc/self/gid_map", map))
            return { "the user namespace cannot map this group", errno };
    }
    // Private first: a mount made in a namespace that shares them would reach the machine's.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return { "the mounts cannot be made private", errno };
    return {};
}

// Whether a process of this test's may have mounts of its own, tried in a
// child that ends at once; why not in `reason`.
bool ownMountsArePossible(std::string& reason)
{
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0) {
        reason = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    pid_t child = ::fork();
    if (child == 0) {
        MountsRefusal refusal = enterOwnMounts();
        _exit(::write(answer[1], &refusal, sizeof refusal) == sizeof refusal ? 0 : 1);
    }
    ::close(answer[1]);
    MountsRefusal refusal { "the trial process gave no answer", 0 };
    if (child > 0) {
        MountsRefusal got;
        if (::read(answer[0], &got, sizeof got) == sizeof got)
            refusal = got;
        ::waitpid(child, nullptr, 0);
    } else {
        refusal = { "the trial process could not be started", errno };
    }
    ::close(answer[0]);
    if (!refusal.step)
        return true;
    reason = std::string(refusal.step) + (refusal.error ? std::string(": ") + std::strerror(refusal.error) : "");
    return false;
}

// Whether the engine's TLS library takes `made` as vouched for by a root of
// the system's, for 127.0.0.1, with nothing to object to.
bool systemRootsVouchFor(const CertificateMaker::Made& made)
{
    const Data der = made.presented().front();
    GByteArray* bytes = g_byte_array_new();
    g_byte_array_append(bytes, der.data(), static_cast<guint>(der.size()));
    GTlsBackend* backend = g_tls_backend_get_default();
    GError* error = nullptr;
    auto* certificate = static_cast<GTlsCertificate*>(
        g_initable_new(g_tls_backend_get_certificate_type(backend), nullptr, &error, "certificate", bytes, nullptr));
    g_byte_array_unref(bytes);
    GTlsDatabase* database = g_tls_backend_get_default_database(backend);
    GSocketConnectable* identity = g_network_address_new("127.0.0.1", 443);
    bool vouched = certificate && database
        && g_tls_database_verify_chain(database, certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER, identity,
               nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, &error)
            == 0
        && !error;
    g_clear_error(&error);
    g_object_unref(identity);
    g_clear_object(&database);
    g_clear_object(&certificate);
    return vouched;
}

// Whether any pixel of `picture`, on a grid of four, is of `shade`.
bool showsAnywhere(const CGImageRef& picture, Shade shade)
{
    for (size_t y = 0; y < picture->height(); y += 4)
        for (size_t x = 0; x < picture->width(); x += 4)
            if (shadeOf(picture->pixelAt(x, y)) == shade)
                return true;
    return false;
}

const char* nameOf(Shade shade)
{
    switch (shade) {
    case Shade::Red:
        return "the first page";
    case Shade::Yellow:
        return "the secure page";
    case Shade::White:
        return "an empty page";
    default:
        return "something else";
    }
}

// Whether a TLS client's first flight names application protocols it would
// speak, as the engine's own connections do and a look at a certificate does not.
bool offersProtocols(const std::string& hello)
{
    auto byte = [&](size_t i) -> size_t { return i < hello.size() ? static_cast<unsigned char>(hello[i]) : 0; };
    auto number = [&](size_t i, size_t bytes) {
        size_t n = 0;
        for (size_t k = 0; k < bytes; ++k)
            n = n << 8 | byte(i + k);
        return n;
    };
    // The record's header, the handshake's, the version and the random.
    size_t at = 5 + 4 + 2 + 32;
    // The session, the ciphers and the compressions, each after its length.
    for (size_t lengthBytes : { size_t(1), size_t(2), size_t(1) })
        at += lengthBytes + number(at, lengthBytes);
    const size_t end = std::min(hello.size(), at + 2 + number(at, 2));
    constexpr size_t kApplicationProtocols = 16;
    for (at += 2; at + 4 <= end; at += 4 + number(at + 2, 2))
        if (number(at, 2) == kApplicationProtocols)
            return true;
    return false;
}

// The server of the page's address: to a client that names no application
// protocols (the page's look at its certificate) it says nothing after the
// client's first flight, or closes at once; every other client is handed,
// first flight and all, to the TLS server on `behind`.
class SilentToTheLook {
public:
    enum class Silence { None, Stalls, Closes };

    SilentToTheLook(int behind, Silence silence)
        : m_listener([this, behind, silence](int fd, int) { serve(fd, behind, silence); })
    {
    }
    std::string url(const std::string& path) const
    {
        return "https://127.0.0.1:" + std::to_string(m_listener.port()) + path;
    }

private:
    void serve(int fd, int behind, Silence silence)
    {
        // The first record: its header, then as long as the header says.
        std::string hello;
        char buffer[4096];
        while (hello.size() < 5 || hello.size() < 5 + (size_t(uint8_t(hello[3])) << 8 | uint8_t(hello[4]))) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0)
                return;
            hello.append(buffer, size_t(got));
        }
        if (!offersProtocols(hello)) {
            // Never answered, until the client gives up.
            while (silence == Silence::Stalls && ::read(fd, buffer, sizeof buffer) > 0) { }
            return;
        }
        int upstream = connectToLoopback(behind);
        if (upstream < 0 || !m_listener.track(upstream))
            return;
        if (sendAll(upstream, hello.data(), hello.size()))
            relayBytes(plainRelayClient(fd), upstream);
        m_listener.closeTracked(upstream);
    }

    LoopbackListener m_listener;
};

// The rows below, in a process whose mounts put a folder holding only a root
// of the test's own in place of the system's roots, for the engine and the
// HTTP engine alike. Exits 0 when all held; what each row did goes to the
// error stream.
[[noreturn]] void judgedUnderASystemRoot()
{
    CertificateMaker maker;
    const std::string folder = std::filesystem::path(maker.rootFile()).parent_path().string();
    const std::string roots = folder + "/system-roots";
    std::filesystem::create_directory(roots);
    std::filesystem::copy_file(maker.rootFile(), roots + "/ca-certificates.crt");
    if (MountsRefusal refusal = enterOwnMounts(); refusal.step) {
        std::fprintf(stderr, "no mounts of its own: %s: %s\n", refusal.step, std::strerror(refusal.error));
        _exit(1);
    }
    if (::mount(roots.c_str(), kSystemRoots, nullptr, MS_BIND, nullptr) != 0) {
        std::fprintf(stderr, "cannot mount the test's roots: %s\n", std::strerror(errno));
        _exit(1);
    }
    unsetenv("SSL_CERT_FILE");
    // A server silent to the look is waited for this long, not the usual half a minute.
    setenv("CORVELLE_WEB_CERTIFICATE_TIMEOUT", "5", 1);
    startVirtualDisplayInLeavingChild();
    TemporaryHome home;

    const std::string local = "IP:127.0.0.1,DNS:localhost";
    auto rsa = [&](int bits, bool isAuthority = false) {
        CertificateMaker::Description description { isAuthority ? "RSA Intermediate" : "RSA Server",
            isAuthority ? "" : local };
        description.rsaBits = bits;
        description.authority = isAuthority;
        return description;
    };
    CertificateMaker::Description clientUse { "Client Use", local };
    clientUse.usage = "clientAuth";
    const auto& sound = maker.make(rsa(2048));
    const auto& weak = maker.make(rsa(2000));
    bool held = systemRootsVouchFor(sound);
    if (!held)
        std::fprintf(stderr, "the engine's TLS library does not take the test's root as one of the system's\n");

    HttpTestServer first;
    first.route("/first", [](const HttpTestRequest&, HttpTestConnection& c) {
        c.respond(200, kFirstPage, { { "Content-Type", "text/html" } });
    });
    // Sent on to the secure address in the request's query.
    first.route("/onwards", [](const HttpTestRequest& r, HttpTestConnection& c) {
        c.respond(302, "", { { "Location", r.target.substr(r.target.find('?') + 1) } });
    });
    HttpTestServer plain;
    // The second page, which tells its server of each press and key that
    // reaches it before it takes another event (the request waits for the
    // answer): once the engine has put a later document in place, the
    // server has heard of every one that reached it.
    plain.route("/secure", [](const HttpTestRequest&, HttpTestConnection& c) {
        c.respond(200,
            R"(<!DOCTYPE html><script>for (const kind of ["mousedown", "keydown"]) addEventListener(kind, () => {)"
            R"( const told = new XMLHttpRequest(); told.open("GET", "/" + kind, false); told.send(); });</script>)"
            R"(<body style="margin:0;background:#f0c000">Second</body>)",
            { { "Content-Type", "text/html" } });
    });
    for (const char* kind : { "/mousedown", "/keydown" })
        plain.route(kind, [](const HttpTestRequest&, HttpTestConnection& c) { c.respond(200, ""); });
    auto reached = [&] { return plain.requestsFor("/mousedown").size() + plain.requestsFor("/keydown").size(); };
    // Told of a load's failure as the engine reports it: for a document
    // refused at its commit, while the engine holds it.
    struct AtTheFailure : Recorder {
        std::function<void()> then;
        void webViewDidFailLoadWithError(UIWebView& view, const std::shared_ptr<NSError>& e) override
        {
            Recorder::webViewDidFailLoadWithError(view, e);
            if (then)
                then();
        }
    };
    auto recorder = std::make_shared<AtTheFailure>();
    auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 400, 300));
    web->setDelegate(recorder);
    // Taps and keys come through the window's entry points, as a person's do.
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->makeKeyAndVisible();
    window->addSubview(web);
    int finger = 0;
    auto tapAndType = [&] {
        const CGPoint at = CGPointMake(200, 60);
        window->handleTouch(++finger, UITouchPhaseBegan, at);
        window->handleTouch(finger, UITouchPhaseEnded, at);
        window->handleText("x");
    };
    // At each failure, whether the view held a refused document then; and a
    // tap and a key, which must not reach it.
    size_t heldRefused = 0;
    recorder->then = [&] {
        if (web->holdsRefusedWebPage())
            ++heldRefused;
        tapAndType();
    };
    // Every picture the view is given to draw: none of a refused row's may
    // show the secure page, not for a moment before an empty page replaces it.
    size_t securePictures = 0;
    web->setWebPagePictureObserver([&](const CGImageRef& picture) {
        if (picture && showsAnywhere(picture, Shade::Yellow))
            ++securePictures;
    });
    auto load = [&](const std::string& url) {
        recorder->calls.clear();
        web->loadRequest(url);
        return pumpMainRunLoopUntil(
            [&] {
                return recorder->ended() && !web->isLoading()
                    && (recorder->calls.back() != "finish" || web->webPagePictureIsCurrent());
            },
            90);
    };
    auto shade = [&] {
        auto picture = web->webPagePicture();
        return picture && picture->width() > 50 && picture->height() > 50 ? shadeOf(picture->pixelAt(50, 50))
                                                                          : Shade::Other;
    };
    held = load(first.url("/first")) && shade() == Shade::Red && held;

    struct Row {
        const char* name;
        const CertificateMaker::Made* served;
        bool trusted;
        // Served to the engine's own connections, which name the protocols
        // they speak: the page's look at the server sees `served` alone.
        const CertificateMaker::Made* toTheEngine = nullptr;
        // Reached through a redirection from the plain server.
        bool redirected = false;
        // What the server does with the page's look at its certificate.
        SilentToTheLook::Silence look = SilentToTheLook::Silence::None;
        // Times the address is loaded: the moment between a refused
        // document's arrival and the empty page is not pictured every time.
        int loads = 1;
    };
    using Silence = SilentToTheLook::Silence;
    const Row rows[] = {
        { "an RSA key of 2000 bits", &weak, false },
        { "an intermediate's RSA key of 2000 bits", &maker.make({ "Server", local }, &maker.make(rsa(2000, true))),
            false },
        { "for a client's use only", &maker.make(clientUse), false },
        { "a redirection to an RSA key of 2000 bits", &weak, false, nullptr, true },
        // Nothing goes to a server that took the look's connection and showed it no certificate.
        { "silent to the look, an RSA key of 2000 bits after", &weak, false, nullptr, false, Silence::Stalls },
        { "closing on the look, an RSA key of 2000 bits after", &weak, false, nullptr, false, Silence::Closes },
        { "a sound certificate to a look, a 2000-bit key to the engine", &sound, false, &weak, false, Silence::None,
            5 },
        { "an RSA key of 2048 bits", &sound, true },
    };
    size_t taken = 0;
    std::vector<std::unique_ptr<TlsTestServer>> companies;
    std::vector<std::unique_ptr<SilentToTheLook>> fronts;
    for (const Row& row : rows) {
        TlsTestServer::Options options;
        options.ownCertificate = row.served->certificate;
        options.ownKey = row.served->key;
        options.ownChain = row.served->chain;
        if (row.toTheEngine) {
            options.protocolCertificate = row.toTheEngine->certificate;
            options.protocolKey = row.toTheEngine->key;
            options.protocolChain = row.toTheEngine->chain;
        }
        // Kept to the end, for the way back to the page the last row shows.
        companies.push_back(std::make_unique<TlsTestServer>(plain.port(), options));
        std::string url = companies.back()->url("/secure");
        // The HTTP engine's verdict, where it sees what the engine sees.
        std::string refusal = "not asked";
        const bool http = row.toTheEngine ? row.trusted : theHTTPEngineTakes(url, refusal);
        if (row.look != Silence::None) {
            fronts.push_back(std::make_unique<SilentToTheLook>(companies.back()->port(), row.look));
            url = fronts.back()->url("/secure");
        }
        const std::vector<std::string> expected = row.trusted ? std::vector<std::string> { "start", "finish" }
                                                              : std::vector<std::string> { "start", "fail -1202" };
        // A page refused at its server's first answer keeps what it showed;
        // one refused once the engine had it shows an empty page in its place.
        const Shade shown = row.trusted ? Shade::Yellow : row.toTheEngine ? Shade::White : Shade::Red;
        securePictures = 0;
        heldRefused = 0;
        const size_t reachedBefore = reached();
        bool ended = true;
        bool endsRight = true;
        bool drawn = true;
        for (int n = 0; n < row.loads; ++n) {
            // Each time from the first page, once the last empty page has
            // replaced the refused document (it is drawn only then).
            if (n > 0)
                ended = load(first.url("/first")) && pumpMainRunLoopUntil([&] { return shade() == Shade::Red; }, 30)
                    && ended;
            ended = load(row.redirected ? first.url("/onwards?" + url) : url) && ended;
            endsRight = recorder->calls == expected && endsRight;
            drawn = pumpMainRunLoopUntil([&] { return shade() == shown; }, 30) && drawn;
        }
        // The trusted page takes a tap and a key, and its server hears of
        // them: no word from a refused one is not for want of telling.
        if (row.trusted) {
            tapAndType();
            pumpMainRunLoopUntil([&] { return reached() >= reachedBefore + 2; }, 30);
        }
        taken += row.trusted ? 2 : row.toTheEngine ? size_t(row.loads) : 0;
        const size_t requests = plain.requestsFor("/secure").size();
        const bool pictured = row.trusted ? securePictures > 0 : securePictures == 0;
        // Every failure of a row refused at commit came while the view held
        // the refused document.
        const size_t refusedHeld = row.toTheEngine ? size_t(row.loads) : 0;
        const bool heldAtCommit = heldRefused == refusedHeld;
        // None of the taps and keys at a failure reached the secure page.
        const size_t touches = reached() - reachedBefore;
        const bool untouched = touches == (row.trusted ? 2 : 0);
        const bool right = http == row.trusted && ended && endsRight && drawn && requests == taken && pictured
            && heldAtCommit && untouched;
        std::fprintf(stderr,
            "%s: the HTTP engine %s (%s); the page %s; it shows %s; %zu pictures of the secure page; a refused "
            "document held at %zu failures, %zu expected; %zu taps and keys reached the secure page; %zu requests, "
            "%zu expected%s\n",
            row.name, http ? "takes it" : "refuses it", refusal.c_str(),
            endsRight ? "ends as it should" : "does not end as it should", nameOf(shade()), securePictures, heldRefused,
            refusedHeld, touches, requests, taken, right ? "" : " - WRONG");
        held = held && right;
    }
    // Away from the trusted page and back to it through the engine's
    // history: its server is judged again, and the page shown again.
    const bool away = load(first.url("/first")) && pumpMainRunLoopUntil([&] { return shade() == Shade::Red; }, 30);
    recorder->calls.clear();
    web->goBack();
    const bool back = pumpMainRunLoopUntil([&] { return recorder->ended() && !web->isLoading(); }, 90)
        && recorder->calls == std::vector<std::string> { "start", "finish" }
        && pumpMainRunLoopUntil([&] { return shade() == Shade::Yellow; }, 30);
    std::fprintf(stderr, "back to the trusted page: %s\n", away && back ? "shown" : "not shown - WRONG");
    held = held && away && back;
    // A page's frames from a trusted server load, each its own judgement
    // held apart; one from a refused server does not, and is no load of the
    // page's to tell of.
    {
        auto frameServer = [&](const CertificateMaker::Made& served) {
            TlsTestServer::Options options;
            options.ownCertificate = served.certificate;
            options.ownKey = served.key;
            options.ownChain = served.chain;
            return std::make_unique<TlsTestServer>(plain.port(), options);
        };
        auto trusted = frameServer(sound);
        auto refused = frameServer(weak);
        for (const char* path : { "/frame-a", "/frame-b", "/frame-refused" })
            plain.route(path, [](const HttpTestRequest&, HttpTestConnection& c) {
                c.respond(200, kSecondPage, { { "Content-Type", "text/html" } });
            });
        const std::string framed = R"(<body style="margin:0;background:#d01010">)"
                                   R"(<iframe src=")"
            + trusted->url("/frame-a") + R"("></iframe><iframe src=")" + trusted->url("/frame-b")
            + R"("></iframe><iframe src=")" + refused->url("/frame-refused") + R"("></iframe></body>)";
        first.route("/framed", [framed](const HttpTestRequest&, HttpTestConnection& c) {
            c.respond(200, framed, { { "Content-Type", "text/html" } });
        });
        const bool loaded = load(first.url("/framed"));
        const bool right = loaded && recorder->calls == std::vector<std::string> { "start", "finish" }
            && plain.requestsFor("/frame-a").size() == 1 && plain.requestsFor("/frame-b").size() == 1
            && plain.requestsFor("/frame-refused").empty();
        std::fprintf(stderr, "a page with frames: %zu calls, frames sent %zu, %zu and %zu (refused)%s\n",
            recorder->calls.size(), plain.requestsFor("/frame-a").size(), plain.requestsFor("/frame-b").size(),
            plain.requestsFor("/frame-refused").size(), right ? "" : " - WRONG");
        held = held && right;
    }
    if (held)
        std::fprintf(stderr, "every row held\n");
    ::umount2(kSystemRoots, MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // Straight out: the leak check belongs to the parent process.
    _exit(held ? 0 : 1);
}

// A chain that leads to a root of the system's raises nothing in the engine
// itself; the pages still trust only what the HTTP engine trusts. Each row
// runs where the test's root is one of the system's, in a process of its own
// whose mounts put it there and reach nothing else of the machine's.
TEST(WebViewSystemRootsTest, PagesUnderASystemRootTrustWhatTheHTTPEngineTrusts)
{
    if (!std::filesystem::is_directory(kSystemRoots))
        GTEST_SKIP() << "This system keeps no roots in " << kSystemRoots << " for the test's root to stand in for";
    std::string reason;
    if (!ownMountsArePossible(reason))
        GTEST_SKIP() << "The test's root cannot be made one of the system's in a process of its own: " << reason;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(judgedUnderASystemRoot(), ::testing::ExitedWithCode(0), "every row held");
}

// A form posted to a server the named authority vouches for, but whose
// certificate the engine had not yet been told to allow, is sent as nothing
// else: the load fails unsent (a load of its address would lose the data),
// and sent again the form goes once, as posted.
TEST_F(WebViewEngineTest, AFormPostedToAServerNotYetAllowedIsNeverSentAsAnotherRequest)
{
    HttpTestServer plain;
    plain.route("/submit", [](const HttpTestRequest&, HttpTestConnection& c) {
        c.respond(200, kSecondPage, { { "Content-Type", "text/html" } });
    });
    TlsTestServer company(plain.port());
    CertificateFileSetting setting(TestCertificates::shared().authorityFile());
    // By name, not address: no other test has the engine allow this
    // certificate for this host.
    std::string action = "https://localhost:" + std::to_string(company.port()) + "/submit";
    server.route("/form", [action](const HttpTestRequest&, HttpTestConnection& c) {
        c.respond(200,
            R"(<body style="margin:0"><form method="post" action=")" + action
                + R"("><input type="hidden" name="order" value="7">)"
                  R"(<input type="submit" value="" style="appearance:none;border:0;position:absolute;)"
                  R"(left:0;top:0;width:400px;height:100px;background:#10a010"></form></body>)",
            { { "Content-Type", "text/html" } });
    });
    ASSERT_TRUE(tapTheGreenBlockOf(server.url("/form")));
    ASSERT_EQ(recorder->calls, (std::vector<std::string> { "start", "fail -1004" }))
        << (recorder->error ? recorder->error->description() : "");
    EXPECT_TRUE(plain.requestsFor("/submit").empty());
    EXPECT_EQ(web->currentURL(), server.url("/form"));

    recorder->calls.clear();
    driver->tapAt(inWindow(100, 50));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->calls, (std::vector<std::string> { "start", "finish" }))
        << (recorder->error ? recorder->error->description() : "");
    auto sent = plain.requestsFor("/submit");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].body, "order=7");
}

TEST_F(WebViewEngineTest, AStoppedLoadEndsSilentlyAndTheNextLoadIsTold)
{
    server.route("/stall", [](const HttpTestRequest&, HttpTestConnection& c) { c.pause(60); });
    recorder->calls.clear();
    web->loadRequest(server.url("/stall"));
    ASSERT_TRUE(
        pumpMainRunLoopUntil([&] { return !recorder->calls.empty() && server.requestsFor("/stall").size() == 1; }, 90));
    web->stopLoading();
    EXPECT_FALSE(web->isLoading());
    web->loadRequest(server.url("/second"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->calls, (std::vector<std::string> { "start", "start", "finish" }));
    EXPECT_EQ(shadeAt(50, 50), Shade::Yellow);
}

std::vector<std::string> filesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file())
            files.push_back(it->path().string());
    return files;
}

// The engine keeps its cache in the home's Library/Caches, not in the user's
// own cache folder, and clearing it makes the next load go to the server.
// Exits 0 when all held; what went wrong goes to the error stream.
[[noreturn]] void cacheKeptInTheHome()
{
    startVirtualDisplayInLeavingChild();
    TemporaryHome home;
    std::string userCache = home.scratch() + "/user-cache";
    setenv("XDG_CACHE_HOME", userCache.c_str(), 1);
    HttpTestServer server;
    server.route("/kept", [](const HttpTestRequest&, HttpTestConnection& c) {
        c.respond(200, kSecondPage, { { "Content-Type", "text/html" }, { "Cache-Control", "max-age=3600" } });
    });
    server.route("/other", [](const HttpTestRequest&, HttpTestConnection& c) {
        c.respond(200, kFirstPage, { { "Content-Type", "text/html" } });
    });
    auto recorder = std::make_shared<Recorder>();
    auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 400, 300));
    web->setDelegate(recorder);
    auto load = [&](const std::string& path) {
        recorder->calls.clear();
        web->loadRequest(server.url(path));
        return pumpMainRunLoopUntil([&] { return recorder->ended() && !web->isLoading(); }, 90)
            && recorder->calls == std::vector<std::string> { "start", "finish" };
    };
    std::string cache = home.caches() + "/WebPages";
    bool loaded = load("/kept");
    // The engine writes its cache a little after the page is shown.
    bool written = pumpMainRunLoopUntil(
        [&] {
            auto files = filesUnder(cache);
            return std::any_of(files.begin(), files.end(),
                [](const std::string& f) { return f.find("/Records/") != std::string::npos; });
        },
        60);
    bool reused = load("/other") && load("/kept") && server.requestsFor("/kept").size() == 1;
    bool cleared = false;
    WebEnginePage::clearCache([&] { cleared = true; });
    bool emptied = pumpMainRunLoopUntil([&] { return cleared; }, 60);
    bool fetchedAgain = load("/other") && load("/kept") && server.requestsFor("/kept").size() == 2;
    // Other libraries keep caches of their own there (shaders, settings); the
    // engine's would be a folder named after the program.
    std::string program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    auto outside = filesUnder(userCache);
    bool nothingOutside = !std::filesystem::exists(userCache + "/" + program)
        && std::none_of(outside.begin(), outside.end(),
            [](const std::string& f) { return f.find("WebKitCache") != std::string::npos; });
    std::fprintf(stderr, "loaded %d written %d reused %d emptied %d fetched again %d nothing outside %d\n", loaded,
        written, reused, emptied, fetchedAgain, nothingOutside);
    _exit(loaded && written && reused && emptied && fetchedAgain && nothingOutside ? 0 : 1);
}

TEST(WebViewCacheTest, KeptInTheHomeAndClearedOnRequest)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(cacheKeptInTheHome(), ::testing::ExitedWithCode(0),
        "loaded 1 written 1 reused 1 emptied 1 fetched again 1 nothing outside 1");
}

// Without a display the engine cannot start: the load fails with the reason.
// Exits 0 when it did so; the reason goes to the error stream.
[[noreturn]] void loadWithoutDisplay()
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    auto recorder = std::make_shared<Recorder>();
    auto web = std::make_shared<UIWebView>(CGRectMake(0, 0, 400, 300));
    web->setDelegate(recorder);
    web->loadRequest("http://127.0.0.1:9/page");
    bool ended = pumpMainRunLoopUntil([&] { return recorder->ended(); }, 60);
    std::string description = recorder->error ? recorder->error->localizedDescription() : "";
    bool right = ended && recorder->calls == std::vector<std::string> { "start", "fail -1008" } && !web->isLoading();
    std::fprintf(stderr, "calls %zu, reason \"%s\"\n", recorder->calls.size(), description.c_str());
    // Straight out: the leak check belongs to the parent process.
    _exit(right ? 0 : 1);
}

// Run in a process of its own, where no test has started the engine yet.
TEST(WebViewWithoutDisplayTest, ALoadFailsWithTheReason)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(loadWithoutDisplay(), ::testing::ExitedWithCode(0),
        "calls 2, reason \"The web engine has no display to run on\"");
}

}  // namespace
