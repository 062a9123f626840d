/*
 * Drives the shared UIApplication through its life cycle, its screen and status-bar geometry, the
 * status-bar clock, URL opening through a desktop handler and the headless main loop. Tests run
 * under a manual clock fixture whose clock they set and advance themselves. A logging delegate and
 * notification observers append to one shared log, so the order in which the delegate and the
 * observers hear each transition can be read off it. TearDown removes the observers and resets the
 * shared application, so each test starts from a fresh one.
 */
#include "support/ClockFixture.h"
#include "support/RunLoopPump.h"
#include "support/TemporaryHome.h"
#include "support/TestDesktop.h"

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIViewRendering.h"
#include "Platform/UIKit/UIWindow.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <thread>

namespace {

using Log = std::vector<std::string>;

// Records each delegate call as a line in a log held by shared pointer, so the test, the delegate
// and the observers all write to one sequence.
class LoggingDelegate : public UIApplicationDelegate {
public:
    explicit LoggingDelegate(std::shared_ptr<Log> log)
        : m_log(std::move(log))
    {
    }
    bool applicationDidFinishLaunchingWithOptions(UIApplication&, const Value&) override
    {
        m_log->push_back("delegate launched");
        // Runs inside the launch call, after the launch line is logged, which lets a test build
        // its window during launch.
        if (onLaunch)
            onLaunch();
        return true;
    }
    void applicationWillResignActive(UIApplication&) override { m_log->push_back("delegate resign"); }
    void applicationDidEnterBackground(UIApplication&) override { m_log->push_back("delegate background"); }
    void applicationWillEnterForeground(UIApplication&) override { m_log->push_back("delegate foreground"); }
    void applicationDidBecomeActive(UIApplication&) override { m_log->push_back("delegate active"); }
    void applicationWillTerminate(UIApplication&) override { m_log->push_back("delegate terminate"); }
    std::function<void()> onLaunch;

private:
    std::shared_ptr<Log> m_log;
};

class ApplicationTest : public ManualClockTest {
protected:
    void TearDown() override
    {
        // Removes the lambdas registered by observe. Queued main-loop work is then drained before
        // the shared application is reset, so none of it runs after the reset.
        NSNotificationCenter::defaultCenter().removeObserver(this);
        drainMainRunLoop();
        UIApplication::resetSharedApplication();
        ManualClockTest::TearDown();
    }
    // Logs the application's notifications by their short names.
    void observe(const std::shared_ptr<Log>& log)
    {
        // substr drops the 13-character UIApplication prefix, so
        // UIApplicationDidBecomeActiveNotification is logged as DidBecomeActiveNotification.
        for (auto& name : { UIApplicationDidFinishLaunchingNotification, UIApplicationWillResignActiveNotification,
                 UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification,
                 UIApplicationDidBecomeActiveNotification, UIApplicationWillTerminateNotification })
            NSNotificationCenter::defaultCenter().addObserver(this, name,
                [log](const NSNotification& n) { log->push_back(n.name.substr(std::string("UIApplication").size())); });
    }
};

TEST_F(ApplicationTest, LifeCycleReachesTheDelegateThenTheObserversInPlatformOrder)
{
    auto log = std::make_shared<Log>();
    auto app = UIApplication::sharedApplication();
    app->setDelegate(std::make_shared<LoggingDelegate>(log));
    observe(log);
    struct Step {
        std::function<void()> act;
        Log expected;
        UIApplicationState state;
    } steps[] = {
        { [&] { app->launch(); },
            { "delegate launched", "DidFinishLaunchingNotification", "delegate active", "DidBecomeActiveNotification" },
            UIApplicationStateActive },
        { [&] { app->enterBackground(); },
            { "delegate resign", "WillResignActiveNotification", "delegate background",
                "DidEnterBackgroundNotification" },
            UIApplicationStateBackground },
        // Already in the background: nothing more is said.
        { [&] { app->enterBackground(); }, {}, UIApplicationStateBackground },
        { [&] { app->enterForeground(); },
            { "delegate foreground", "WillEnterForegroundNotification", "delegate active",
                "DidBecomeActiveNotification" },
            UIApplicationStateActive },
        { [&] { app->terminate(); }, { "delegate terminate", "WillTerminateNotification" }, UIApplicationStateActive },
        { [&] { app->terminate(); }, {}, UIApplicationStateActive },
    };
    // Each step starts from an empty log, so the expected list holds only what that one act said.
    // An empty expected list checks that a repeated background or terminate is silent.
    for (auto& step : steps) {
        log->clear();
        step.act();
        EXPECT_EQ(*log, step.expected);
        EXPECT_EQ(app->applicationState(), step.state);
    }
    // Terminate leaves the state Active, as the steps check, so termination is read from
    // hasTerminated instead.
    EXPECT_TRUE(app->hasTerminated());
}

TEST_F(ApplicationTest, ScreenDeviceAndStatusBarFacts)
{
    auto app = UIApplication::sharedApplication();
    EXPECT_EQ(UIScreen::mainScreen().bounds(), CGRectMake(0, 0, 1024, 768));
    EXPECT_EQ(UIScreen::mainScreen().scale(), 1);
    EXPECT_EQ(app->statusBarFrame(), CGRectMake(0, 0, 1024, 20));
    // The application frame is the screen less the 20-point status bar: 768 - 20 = 748 high,
    // starting at y 20.
    EXPECT_EQ(UIScreen::mainScreen().applicationFrame(), CGRectMake(0, 20, 1024, 748));
    app->setStatusBarHidden(true);
    // With the bar hidden, the frame gets back all 768 points.
    EXPECT_EQ(UIScreen::mainScreen().applicationFrame(), CGRectMake(0, 0, 1024, 768));
    EXPECT_TRUE(app->statusBarOrientation() == UIInterfaceOrientationLandscapeLeft
        || app->statusBarOrientation() == UIInterfaceOrientationLandscapeRight);
    EXPECT_GE(UIDeviceSystemVersionValue(), 5.0f);
    EXPECT_EQ(UIDevice::currentDevice().userInterfaceIdiom(), UIUserInterfaceIdiomPad);
}

TEST_F(ApplicationTest, TheStatusBarShowsTheTimeAndIsDrawnAgainWhenTheMinuteTurns)
{
    const char* zone = std::getenv("TZ");
    // TZ is saved and set to UTC so the rendered time does not depend on the machine's zone; it is
    // put back at the end.
    const std::optional<std::string> savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
    setenv("TZ", "UTC", 1);
    clock->setWall(1'800'000'000.0 + 40);  // 08:00:40 UTC
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 1024, 768));
    // Rendering clears needsDisplay, so any later true comes from the minute turning.
    ASSERT_TRUE(UIViewRenderToImage(*window));
    EXPECT_EQ(UIWindow::statusBarText(), "08:00");
    EXPECT_FALSE(window->needsDisplay());

    // 40 + 19 = 59 seconds, still 08:00, so nothing asks to be redrawn; one more second reaches
    // 08:01:00.
    advanceClock(19);
    EXPECT_FALSE(window->needsDisplay()) << "nothing to draw within the minute";
    advanceClock(1);
    EXPECT_TRUE(window->needsDisplay()) << "the minute turned";
    EXPECT_EQ(UIWindow::statusBarText(), "08:01");
    ASSERT_TRUE(UIViewRenderToImage(*window));
    advanceClock(60);
    EXPECT_TRUE(window->needsDisplay()) << "and turns again a minute later";

    if (savedZone)
        setenv("TZ", savedZone->c_str(), 1);
    else
        unsetenv("TZ");
}

// Web and mail links go to the desktop's handler for their scheme, as one
// argument each, escapes and all; other schemes never leave the application.
TEST_F(ApplicationTest, WebAndMailLinksReachTheDesktopsHandler)
{
    TemporaryHome home;
    auto app = UIApplication::sharedApplication();
    struct Case {
        std::string url;
        bool opens;
    } cases[] = {
        { "http://example.com/a", true },
        { "HTTPS://example.com/b?q=1&r=two words", true },
        { "mailto://support@corvelle.test?subject=bug%20report&body=Thanks%20to%20your%20help!<br>", true },
        { "ftp://example.com/c", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "http", false },
    };
    {
        // No handler on the desktop: nothing opens, and nothing says it did.
        ASSERT_EQ(TestDesktop::prepare(), "");
        EXPECT_FALSE(app->canOpenURL(cases[0].url));
        EXPECT_FALSE(app->openURL(cases[0].url));
        EXPECT_TRUE(app->openedURLs().empty());
    }
    // Installs a desktop handler for the rest of the test; error() is printed if installing fails.
    ScopedTestApplication handler;
    ASSERT_TRUE(handler.installed()) << handler.error();
    std::vector<std::string> lines;
    // One NSLog line is expected per case, opened or refused; the capture collects them, and they
    // are counted after capture is switched off.
    NSLogSetCapture([&lines](const std::string& line) { lines.push_back(line); });
    std::vector<std::string> opened;
    for (auto& c : cases) {
        EXPECT_EQ(app->canOpenURL(c.url), c.opens) << c.url;
        // The scheme is matched without regard to case, so HTTPS opens. Among these cases only
        // http, https and mailto open, and a bare http with no colon does not.
        EXPECT_EQ(app->openURL(c.url), c.opens) << c.url;
        if (c.opens) {
            // opened holds every URL so far, and waitForArguments is expected to return all
            // arguments the handler has received, equal to that whole history.
            opened.push_back(c.url);
            // One launch at a time, so the arguments arrive in order.
            EXPECT_EQ(handler.waitForArguments(opened.size()), opened);
        }
    }
    NSLogSetCapture(nullptr);
    EXPECT_EQ(app->openedURLs(), opened);
    EXPECT_EQ(lines.size(), std::size(cases));
}

// Without a display the application runs headless: the main loop waits for
// work while idle and returns once the application terminates.
TEST_F(ApplicationTest, MainRunsHeadlessUntilTheApplicationTerminates)
{
    std::optional<std::string> display;
    if (const char* d = std::getenv("DISPLAY"))
        display = d;
    // DISPLAY is saved and unset so UIApplicationMain finds no display and runs headless; it is
    // restored after the run.
    unsetenv("DISPLAY");
    auto log = std::make_shared<Log>();
    auto delegate = std::make_shared<LoggingDelegate>(log);
    std::shared_ptr<UIWindow> window;
    std::thread other;
    delegate->onLaunch = [&] {
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->makeKeyAndVisible();
        // Another thread ends the application a little later, so the loop has to wait for it.
        other = std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // performBlock hands the termination to the main run loop, so terminate runs on the
            // loop UIApplicationMain is waiting on, not on this thread.
            NSRunLoop::mainRunLoop()->performBlock([] { UIApplication::sharedApplication()->terminate(); });
        });
    };
    int status = UIApplicationMain(0, nullptr, delegate);
    // Joined before the std::thread goes out of scope, since destroying a joinable thread calls
    // std::terminate.
    other.join();
    if (display)
        setenv("DISPLAY", display->c_str(), 1);
    EXPECT_EQ(status, 0);
    // No observers are registered in this test, so the log holds delegate lines only: launched and
    // active from start-up, and terminate from the posted block.
    EXPECT_EQ(*log, (Log { "delegate launched", "delegate active", "delegate terminate" }));
    EXPECT_TRUE(UIApplication::sharedApplication()->hasTerminated());
}

}  // namespace
