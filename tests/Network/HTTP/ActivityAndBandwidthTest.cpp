#include "ClockFixture.h"
#include "HttpTestServer.h"
#include "RunLoopPump.h"
#include "Network/HTTP/HTTPRequest.h"

#include <gtest/gtest.h>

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
    EXPECT_TRUE(HTTPRequest::isNetworkActivityIndicatorVisible());
    advanceClock(0.45);
    EXPECT_TRUE(HTTPRequest::isNetworkActivityIndicatorVisible());
    advanceClock(0.1);
    EXPECT_FALSE(HTTPRequest::isNetworkActivityIndicatorVisible());

    transfer(server);  // at 0
    advanceClock(0.3);
    transfer(server);  // at 0.3
    advanceClock(0.25);  // 0.55: half a second after the first, not after the last
    EXPECT_TRUE(HTTPRequest::isNetworkActivityIndicatorVisible());
    advanceClock(0.2);  // 0.75
    EXPECT_TRUE(HTTPRequest::isNetworkActivityIndicatorVisible());
    advanceClock(0.1);  // 0.85
    EXPECT_FALSE(HTTPRequest::isNetworkActivityIndicatorVisible());

    // Told not to, the engine leaves the indicator alone.
    HTTPRequest::setShouldUpdateNetworkActivityIndicator(false);
    transfer(server);
    EXPECT_FALSE(HTTPRequest::isNetworkActivityIndicatorVisible());
    HTTPRequest::setShouldUpdateNetworkActivityIndicator(true);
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
