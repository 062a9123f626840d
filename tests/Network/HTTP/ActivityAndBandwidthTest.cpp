#include "ClockFixture.h"
#include "HttpTestServer.h"
#include "RunLoopPump.h"
#include "Network/HTTP/HTTPRequest.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIViewRendering.h"
#include "Platform/UIKit/UIWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Runs the main loop without moving the manual clock until `condition` holds;
// the bound only ends a test whose condition never comes.
bool settle(const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        drainMainRunLoop();
        std::this_thread::yield();
    }
    drainMainRunLoop();
    return true;
}

// A whole transfer at the manual clock's present moment.
void transfer(HttpTestServer& server)
{
    auto request = HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/ok")));
    auto ended = std::make_shared<bool>(false);
    request->setCompletionBlock([ended] { *ended = true; });
    request->setFailedBlock([ended] { *ended = true; });
    request->startAsynchronous();
    ASSERT_TRUE(settle([ended] { return *ended; }));
    EXPECT_EQ(request->responseStatusCode(), 200);
}

// Whether the application's status bar shows the indicator; the engine's
// own count of it must say the same.
bool statusBarShowsActivity()
{
    const bool shown = UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible();
    EXPECT_EQ(shown, HTTPRequest::isNetworkActivityIndicatorVisible()) << "the status bar and the engine disagree";
    return shown;
}

// The pixels of the status bar's spinner place that are not the bar's black.
size_t spinnerPixels(UIWindow& window)
{
    auto picture = UIViewRenderToImage(window);
    if (!picture)
        return 0;
    const CGImage& image = *picture->CGImage();
    const CGRect box = UIWindow::networkActivityIndicatorFrame();
    size_t lit = 0;
    for (auto y = static_cast<size_t>(box.origin.y); y < static_cast<size_t>(CGRectGetMaxY(box)); ++y)
        for (auto x = static_cast<size_t>(box.origin.x); x < static_cast<size_t>(CGRectGetMaxX(box)); ++x) {
            const CGPixel p = image.pixelAt(x, y);
            lit += p.red > 40 || p.green > 40 || p.blue > 40;
        }
    return lit;
}

}  // namespace

// The status bar's network indicator stays on for half a second after the
// last transfer ends; a transfer ending meanwhile gives it half a second more
// from its own end, not from the first one's.
TEST(NetworkActivityIndicator, GoesOffHalfASecondAfterTheLastTransfer)
{
    HttpTestServer server;
    server.route("/ok", [](auto&, auto& c) { c.respond(200, "ok"); });
    ScopedManualClock clock;
    HTTPRequest::setShouldUpdateNetworkActivityIndicator(true);

    transfer(server);
    EXPECT_TRUE(statusBarShowsActivity());
    advanceClock(0.45);
    EXPECT_TRUE(statusBarShowsActivity());
    advanceClock(0.1);
    EXPECT_FALSE(statusBarShowsActivity());

    transfer(server);  // at 0
    advanceClock(0.3);
    transfer(server);  // at 0.3
    advanceClock(0.25);  // 0.55: half a second after the first, not after the last
    EXPECT_TRUE(statusBarShowsActivity());
    advanceClock(0.2);  // 0.75
    EXPECT_TRUE(statusBarShowsActivity());
    advanceClock(0.1);  // 0.85
    EXPECT_FALSE(statusBarShowsActivity());

    // Told not to, the engine leaves the indicator alone.
    HTTPRequest::setShouldUpdateNetworkActivityIndicator(false);
    transfer(server);
    EXPECT_FALSE(statusBarShowsActivity());
    HTTPRequest::setShouldUpdateNetworkActivityIndicator(true);
}

// A window's status bar draws the spinner while a transfer is under way, and
// is drawn again without it half a second after the transfer ended.
TEST(NetworkActivityIndicator, TheStatusBarDrawsItWhileATransferRuns)
{
    HttpTestServer server;
    std::atomic<bool> answer { false };
    server.route("/held", [&answer](auto&, auto& c) {
        while (!answer && c.pause(0.01)) { }
        // No body: nothing is counted against the bandwidth the tests after this one measure.
        c.respond(200, "");
    });
    ScopedManualClock clock;
    HTTPRequest::setShouldUpdateNetworkActivityIndicator(true);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 1024, 768));
    EXPECT_EQ(spinnerPixels(*window), 0u) << "nothing is transferred yet";

    auto request = HTTPRequest::requestWithURL(*CFURL::URLWithString(server.url("/held")));
    auto ended = std::make_shared<bool>(false);
    request->setCompletionBlock([ended] { *ended = true; });
    request->setFailedBlock([ended] { *ended = true; });
    request->startAsynchronous();
    ASSERT_TRUE(settle([&] {
        return server.requests().size() == 1 && UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible();
    }));
    EXPECT_TRUE(window->needsDisplay()) << "the window is told to draw its status bar again";
    EXPECT_GT(spinnerPixels(*window), 20u);
    advanceClock(0.6);
    EXPECT_GT(spinnerPixels(*window), 20u) << "on for as long as the transfer runs";

    answer = true;
    ASSERT_TRUE(settle([ended] { return *ended; }));
    EXPECT_EQ(request->responseStatusCode(), 200);
    advanceClock(0.45);
    EXPECT_GT(spinnerPixels(*window), 20u);
    advanceClock(0.1);
    EXPECT_TRUE(window->needsDisplay());
    EXPECT_EQ(spinnerPixels(*window), 0u);
}

// The bandwidth average is over the recent one-second periods, up to six of
// them; a period without traffic starts it afresh, and each whole second that
// passed without a measurement pushes the oldest sample out.
TEST(BandwidthMeasurement, AveragesTheRecentPeriods)
{
    ScopedManualClock clock;
    struct Unthrottle {
        ~Unthrottle() { HTTPRequest::setMaxBandwidthPerSecond(0); }
    } unthrottle;
    HTTPRequest::setMaxBandwidthPerSecond(100000);
    // A period closed a moment after its end, as the engine's frequent checks do.
    auto period = [&](unsigned long bytes) {
        HTTPRequest::incrementBandwidthUsedInLastSecond(bytes);
        clock->advance(1.01);
        HTTPRequest::measureBandwidthUsage();
        return HTTPRequest::averageBandwidthUsedPerSecond();
    };
    EXPECT_EQ(period(0), 0u);  // a quiet period: the average starts afresh from it
    EXPECT_EQ(period(400), 200u);
    EXPECT_EQ(period(800), 400u);
    EXPECT_EQ(period(1800), 750u);
    // Within a period nothing is averaged yet.
    HTTPRequest::incrementBandwidthUsedInLastSecond(5000);
    HTTPRequest::measureBandwidthUsage();
    EXPECT_EQ(HTTPRequest::averageBandwidthUsedPerSecond(), 750u);
    // One whole second went by unmeasured: the oldest sample (the quiet one) goes.
    clock->advance(2.02);
    HTTPRequest::measureBandwidthUsage();
    EXPECT_EQ(HTTPRequest::averageBandwidthUsedPerSecond(), (400u + 800u + 1800u + 5000u) / 4);
    // Past six samples the oldest go.
    for (unsigned long bytes : { 100ul, 100ul, 100ul, 100ul, 100ul })
        period(bytes);
    EXPECT_EQ(period(700), 200u);
    EXPECT_EQ(period(0), 0u);
}
