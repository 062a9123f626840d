/*
 * Exercises the UIKit layer through a shared fixture that makes a key, visible window over the
 * main screen on a manual clock, so time moves only when a test calls advanceClock or a UIDriver
 * advances it. Tests build view trees, controllers, alerts and layers and drive them with direct
 * calls, synthetic touches and keys from UIDriver, or by rendering to images. They check frames,
 * pixel colours and logs of callbacks. Small logging helpers (LifeLog, AlertLog, ScrollLog) append
 * each delegate or life-cycle call to a string vector, so a whole call order can be compared at
 * once. Two tests outside the fixture check the text MailMessage renders.
 */
#include "support/ClockFixture.h"
#include "support/RunLoopPump.h"
#include "support/TemporaryHome.h"
#include "support/UIDriver.h"

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/QuartzCore/CATiledLayer.h"
#include "Platform/UIKit/MailMessage.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UITabBarController.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UIViewRendering.h"

#include <fstream>
#include <optional>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Fixture for every TEST_F here: the window lives for the test body and is dropped in TearDown, in
// the reverse order of SetUp.
class InterfaceTest : public ManualClockTest {
protected:
    // The base clock fixture is set up before the window is made.
    void SetUp() override
    {
        ManualClockTest::SetUp();
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // Pending main-run-loop work runs while the window and shared application still exist;
        // only then are both released, so the next test starts from a new window and shared
        // application.
        drainMainRunLoop();
        window.reset();
        UIApplication::resetSharedApplication();
        ManualClockTest::TearDown();
    }
    // Key window covering the main screen's bounds; tests add views to it or set its root
    // controller.
    std::shared_ptr<UIWindow> window;
};

TEST_F(InterfaceTest, ViewTreeOrderTagsAndAutoresizing)
{
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 200, 100));
    auto a = std::make_shared<UIView>(CGRectMake(10, 10, 20, 20));
    auto b = std::make_shared<UIView>(CGRectMake(0, 0, 5, 5));
    auto c = std::make_shared<UIView>(CGRectMake(0, 0, 5, 5));
    b->setTag(7);
    root->addSubview(a);
    root->addSubview(b);
    // c goes in below a, at index 0, giving the order c, a, b.
    root->insertSubviewBelowSubview(c, a);
    ASSERT_EQ(root->subviews().size(), 3u);
    EXPECT_EQ(root->subviews()[0], c);
    // Bringing c to the front makes it the last subview, the one drawn on top.
    root->bringSubviewToFront(c);
    EXPECT_EQ(root->subviews().back(), c);
    EXPECT_EQ(root->viewWithTag(7), b);
    // A tag no view carries gives null.
    EXPECT_EQ(root->viewWithTag(99), nullptr);

    // Each case grows the parent from 200x100 to 300x130, 100 more in width and 30 more in height,
    // and gives the child's frame afterwards.
    struct Case {
        unsigned mask;
        CGRect expected;
    } cases[] = {
        { UIViewAutoresizingNone, CGRectMake(10, 10, 20, 20) },
        { UIViewAutoresizingFlexibleWidth, CGRectMake(10, 10, 120, 20) },
        { UIViewAutoresizingFlexibleLeftMargin, CGRectMake(110, 10, 20, 20) },
        { UIViewAutoresizingFlexibleHeight | UIViewAutoresizingFlexibleTopMargin, CGRectMake(10, 20, 20, 40) },
    };
    // Worked case: FlexibleHeight with FlexibleTopMargin shares the 30 extra points between the
    // top margin (10) and height (20) in proportion, adding 10 and 20, so y becomes 20 and height
    // 40 while the 70-point bottom margin stays fixed.
    for (auto& k : cases) {
        // A new parent and child per case, so one mask's resize cannot carry into the next.
        auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 200, 100));
        auto child = std::make_shared<UIView>(CGRectMake(10, 10, 20, 20));
        child->setAutoresizingMask(k.mask);
        parent->addSubview(child);
        parent->setFrame(CGRectMake(0, 0, 300, 130));
        EXPECT_EQ(child->frame(), k.expected) << k.mask;
    }
}

TEST_F(InterfaceTest, HitTestingAndConversionFollowTransformsAndFlags)
{
    auto outer = std::make_shared<UIView>(CGRectMake(100, 100, 200, 200));
    auto inner = std::make_shared<UIView>(CGRectMake(50, 50, 20, 20));
    window->addSubview(outer);
    outer->addSubview(inner);
    // A null view means window coordinates: outer's origin 100 plus inner's 50 puts inner's origin
    // at 150,150.
    EXPECT_EQ(inner->convertPointToView(CGPointMake(0, 0), nullptr), CGPointMake(150, 150));
    // 155,155 lies inside inner, the deepest view there, so it is returned.
    EXPECT_EQ(window->hitTestWithEvent(CGPointMake(155, 155), nullptr), inner);
    inner->setHidden(true);
    // A hidden view is skipped, so the point falls to its parent.
    EXPECT_EQ(window->hitTestWithEvent(CGPointMake(155, 155), nullptr), outer);
    inner->setHidden(false);
    inner->setUserInteractionEnabled(false);
    // Interaction switched off has the same effect as hiding for hit testing.
    EXPECT_EQ(window->hitTestWithEvent(CGPointMake(155, 155), nullptr), outer);
    // Scaled about its centre: the frame grows, points map back through the transform.
    outer->setTransform(CGAffineTransformMakeScale(2, 2));
    // outer's centre stays at 200,200 while its size doubles to 400, so the frame starts at 0,0.
    EXPECT_EQ(outer->frame(), CGRectMake(0, 0, 400, 400));
    // The window's 200,200 is outer's centre, which in outer's own 200x200 bounds is 100,100.
    EXPECT_EQ(outer->convertPointFromView(CGPointMake(200, 200), nullptr), CGPointMake(100, 100));
}

TEST_F(InterfaceTest, AnimationsApplyAtOnceAndCompleteOnTheClock)
{
    auto v = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    std::vector<bool> finished;
    // 0.3 s of animation after a 0.2 s delay, so completion is due at 0.5 s.
    UIView::animateWithDurationDelayOptionsAnimationsCompletion(
        0.3, 0.2, UIViewAnimationOptionCurveEaseIn, [&] { v->setAlpha(0); }, [&](bool f) { finished.push_back(f); });
    // The block's value is set on the model at once; only the completion waits for the clock.
    EXPECT_EQ(v->alpha(), 0);
    ASSERT_EQ(UIView::runningAnimations().size(), 1u);
    EXPECT_EQ(UIView::runningAnimations()[0].curve, UIViewAnimationCurveEaseIn);
    // 0.4 s is before the 0.5 s end, so nothing has finished yet.
    advanceClock(0.4);
    EXPECT_TRUE(finished.empty());
    // 0.51 s in total passes the end, and the completion reports true.
    advanceClock(0.11);
    EXPECT_EQ(finished, std::vector<bool> { true });

    // Forever-repeating: ends only when the view's animations are removed, unfinished.
    std::string stopped;
    bool stopFinished = true;
    // Begin/commit block; its name is handed back to the stop callback.
    UIView::beginAnimations("wiggle");
    UIView::setAnimationRepeatCount(HUGE_VALF_REPEAT);
    UIView::setAnimationDidStopSelector([&](const std::string& id, bool f, void*) {
        stopped = id;
        stopFinished = f;
    });
    v->setTransform(CGAffineTransformMakeRotation(0.03f));
    UIView::commitAnimations();
    // Ten seconds do not end a forever-repeating animation.
    advanceClock(10);
    EXPECT_TRUE(stopped.empty());
    // Removing the layer's animations stops the block, and the callback gets finished false.
    v->layer()->removeAllAnimations();
    EXPECT_EQ(stopped, "wiggle");
    EXPECT_FALSE(stopFinished);
}

TEST_F(InterfaceTest, AddingASubviewLaysOutTheReceiverOnTheNextPass)
{
    // Counts layoutSubviews calls and adds one child during its first pass.
    struct Counting : UIView {
        using UIView::UIView;
        int layouts = 0;
        void layoutSubviews() override
        {
            ++layouts;
            // Its own layout adding a view does not ask for another pass.
            if (subviews().empty())
                addSubview(std::make_shared<UIView>(CGRectMake(0, 0, 5, 5)));
        }
    };
    auto box = std::make_shared<Counting>(CGRectMake(0, 0, 100, 100));
    window->addSubview(box);
    // The first drain lays out the new box; the second checks that its own addSubview queued no
    // further pass.
    drainMainRunLoop();
    int before = box->layouts;
    drainMainRunLoop();
    EXPECT_EQ(box->layouts, before) << "settled";
    // An addSubview from outside marks the box at once, and the next drain lays it out exactly
    // once.
    box->addSubview(std::make_shared<UIView>(CGRectMake(10, 10, 10, 10)));
    EXPECT_TRUE(box->needsLayout());
    drainMainRunLoop();
    EXPECT_EQ(box->layouts, before + 1);
}

TEST_F(InterfaceTest, AnAnimationTakingOverAPropertyEndsTheFirstUnfinished)
{
    // The image viewer: a zoom-out is interrupted by a new zoom of the same view.
    auto v = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    std::vector<std::string> ends;
    // Builds a completion that records the name with "finished" or "cut", so the order of ends is
    // kept.
    auto log = [&ends](std::string name) {
        return [&ends, name](bool f) { ends.push_back(name + (f ? " finished" : " cut")); };
    };
    UIView::animateWithDuration(
        1.0, [&] { v->setTransform(CGAffineTransformMakeScale(2, 2)); }, log("zoom"));
    UIView::animateWithDuration(
        1.0, [&] { v->setAlpha(0.5f); }, log("fade"));
    // 0.3 s into both 1 s animations, neither has ended.
    advanceClock(0.3);
    EXPECT_TRUE(ends.empty());
    // Setting the transform again while zoom still runs ends zoom at once with false; fade
    // animates alpha, a different property, so it goes on.
    UIView::animateWithDuration(
        1.0, [&] { v->setTransform(CGAffineTransformIdentity); }, log("back"));
    EXPECT_EQ(ends, (std::vector<std::string> { "zoom cut" })) << "ended at the takeover; the fade goes on";
    // One more second passes fade's end at 1.0 s and back's at 1.3 s.
    advanceClock(1.0);
    EXPECT_EQ(ends, (std::vector<std::string> { "zoom cut", "fade finished", "back finished" }));

    // A frame takes over a centre (both move the view); another view's centre does not.
    auto other = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    ends.clear();
    UIView::animateWithDuration(
        1.0, [&] { v->setCenter(CGPointMake(50, 50)); }, log("move"));
    UIView::animateWithDuration(
        1.0, [&] { other->setCenter(CGPointMake(50, 50)); }, log("other"));
    // setFrame on v overlaps move's centre, so move is cut; other's centre belongs to a separate
    // view and is left alone.
    UIView::animateWithDuration(
        1.0, [&] { v->setFrame(CGRectMake(0, 0, 20, 20)); }, log("frame"));
    EXPECT_EQ(ends, (std::vector<std::string> { "move cut" }));
    // Runs the clock past the end of the remaining animations.
    advanceClock(1.0);
}

TEST_F(InterfaceTest, AnimatedViewsTakeNoTouchesUnlessTheAnimationAllowsThem)
{
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(100, 100, 100, 40));
    window->addSubview(button);
    int taps = 0;
    button->addTarget(UIControlEventTouchUpInside, [&](UIControl&, UIEvent*) { ++taps; });
    UIDriver driver(window);
    // Per case: the animation options, and how many taps reach the target while the animation
    // runs.
    struct Case {
        unsigned options;
        int tapsDuring;
    } cases[] = {
        { 0, 0 },
        { UIViewAnimationOptionAllowUserInteraction, 1 },
    };
    // taps is reset per case; each case animates the button's alpha to 0.9 over 1 s.
    for (const auto& c : cases) {
        taps = 0;
        UIView::animateWithDuration(
            1.0, 0, c.options, [&] { button->setAlpha(0.9f); }, nullptr);
        // Without AllowUserInteraction the animating button takes no touch; with it the tap
        // counts.
        driver.tap(button);
        EXPECT_EQ(taps, c.tapsDuring) << c.options;
        // Once the animation is over a tap always counts, so the total is one above the in-flight
        // count.
        driver.advance(1.0);
        driver.tap(button);
        EXPECT_EQ(taps, c.tapsDuring + 1) << "after the animation " << c.options;
    }
}

TEST_F(InterfaceTest, LayerAnimationsAreKeptUntilTheirTimeIsOver)
{
    auto layer = CALayer::layer();
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->duration = 0.5;
    // Begins one second from now and runs 0.5 s, so it is due to end at 1.5 s.
    fade->beginTime = CACurrentMediaTime() + 1;
    layer->addAnimation(fade, "fade");
    auto wiggle = CABasicAnimation::animationWithKeyPath("transform");
    // Forever repeating and autoreversing, so no amount of time ends it.
    wiggle->repeatCount = HUGE_VALF_REPEAT;
    wiggle->autoreverses = true;
    layer->addAnimation(wiggle, "wiggle");
    // Keys come back in the order the animations were added.
    EXPECT_EQ(layer->animationKeys(), (std::vector<std::string> { "fade", "wiggle" }));
    // 1.6 s is past the fade's 1.5 s end, so only the repeating wiggle remains.
    advanceClock(1.6);
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string> { "wiggle" });
    // Removing by key is the only way the wiggle leaves.
    layer->removeAnimationForKey("wiggle");
    EXPECT_TRUE(layer->animationKeys().empty());
}

TEST_F(InterfaceTest, AnimationsSwitchedOffCompleteOnTheNextTurn)
{
    auto v = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    std::vector<bool> finished;
    // With animations off the change applies at once, but the completion is still delivered later,
    // not inside the call.
    UIView::setAnimationsEnabled(false);
    UIView::animateWithDuration(
        2.0, [&] { v->setCenter(CGPointMake(100, 100)); }, [&](bool f) { finished.push_back(f); });
    UIView::setAnimationsEnabled(true);
    EXPECT_EQ(v->center(), CGPointMake(100, 100));
    EXPECT_TRUE(finished.empty());
    // Draining the main run loop delivers the completion exactly once.
    drainMainRunLoop();
    EXPECT_EQ(finished.size(), 1u);
    bool ran = false;
    // Inside the block animations read as off; afterwards they are on again.
    UIView::performWithoutAnimation([&] { ran = !UIView::areAnimationsEnabled(); });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(UIView::areAnimationsEnabled());
}

TEST_F(InterfaceTest, LabelsShrinkToFitNoSmallerThanTheirMinimum)
{
    // expected 0 means only a range is checked: larger than the minimum and smaller than 20.
    struct Case {
        std::string text;
        CGFloat minimum;
        CGFloat expected;
    } cases[] = {
        { "12.00", 10, 20 },  // fits: unchanged
        { "1,234,567.00 USD", 10, 0 },  // shrinks, somewhere above the minimum
        { "1,234,567,890,123,456,789.00 USD", 10, 10 },  // stops at the minimum
    };
    for (auto& c : cases) {
        // A 120 by 30 label with a 20-point font and shrinking allowed.
        UILabel label(CGRectMake(0, 0, 120, 30));
        label.setFont(UIFont::systemFontOfSize(20));
        label.setAdjustsFontSizeToFitWidth(true);
        label.setMinimumFontSize(c.minimum);
        label.setText(c.text);
        // fontForDrawing gives the size actually drawn; font() keeps the size set, 20, in every
        // case.
        CGFloat size = label.fontForDrawing()->pointSize();
        if (c.expected > 0)
            EXPECT_EQ(size, c.expected) << c.text;
        else
            EXPECT_TRUE(size > c.minimum && size < 20) << c.text << " " << size;
        EXPECT_EQ(label.font()->pointSize(), 20) << c.text;
    }
}

// Controller that appends "name event" to a shared vector for each life-cycle callback, so tests
// compare whole orders. It holds only a raw pointer, so the vector must outlive any call that
// logs.
struct LifeLog : UIViewController {
    std::vector<std::string>* log;
    std::string name;
    LifeLog(std::vector<std::string>* l, std::string n)
        : log(l)
        , name(std::move(n))
    {
    }
    void viewDidLoad() override { log->push_back(name + " load"); }
    void viewWillAppear(bool) override { log->push_back(name + " will appear"); }
    void viewDidAppear(bool) override { log->push_back(name + " did appear"); }
    void viewWillDisappear(bool) override { log->push_back(name + " will disappear"); }
    void viewDidDisappear(bool) override { log->push_back(name + " did disappear"); }
    void viewDidUnload() override { log->push_back(name + " unload"); }
};

TEST_F(InterfaceTest, NavigationRunsTheLifeCycleInPlatformOrder)
{
    std::vector<std::string> log;
    auto a = std::make_shared<LifeLog>(&log, "a");
    auto b = std::make_shared<LifeLog>(&log, "b");
    auto nav = UINavigationController::withRootViewController(a);
    // Making the stack the root loads a and runs its appearance pair at once.
    window->setRootViewController(nav);
    EXPECT_EQ(log, (std::vector<std::string> { "a load", "a will appear", "a did appear" }));
    log.clear();
    // Animated push: b loads and both "will" calls come at once; b's "did appear" waits for the
    // transition time.
    nav->pushViewControllerAnimated(b, true);
    EXPECT_EQ(log, (std::vector<std::string> { "b load", "a will disappear", "b will appear" }));
    advanceClock(UIViewController::kTransitionDuration);
    EXPECT_EQ(log.back(), "b did appear");
    EXPECT_EQ(b->navigationController(), nav);
    // The pushed view starts below the navigation bar.
    EXPECT_EQ(b->view()->frame().origin.y, UINavigationBar::kHeight);
    log.clear();
    // A non-animated pop returns the one controller removed; all four calls run at once, both
    // "will" calls before both "did" calls.
    EXPECT_EQ(nav->popToRootViewControllerAnimated(false).size(), 1u);
    EXPECT_EQ(
        log, (std::vector<std::string> { "b will disappear", "a will appear", "b did disappear", "a did appear" }));
    // A memory warning unloads only views out of the window.
    log.clear();
    // b's view is out of the window, so only b unloads; a is shown and keeps its view.
    b->didReceiveMemoryWarning();
    a->didReceiveMemoryWarning();
    EXPECT_EQ(log, std::vector<std::string> { "b unload" });
    // The default rotation check accepts landscape left and refuses portrait.
    EXPECT_TRUE(a->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft));
    EXPECT_FALSE(a->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
    EXPECT_EQ(a->supportedInterfaceOrientations(), 24u);
}

TEST_F(InterfaceTest, ANavigationStackHeldByAScreenHearsItsAppearanceAndPassesItToItsTop)
{
    // The catalogue's layout: a screen holding a master and a detail stack
    // side by side, telling both when it appears and disappears.
    std::vector<std::string> log;
    // Container that adds both stacks' views to its own and forwards each of its four appearance
    // calls to master, then detail.
    struct Holder : UIViewController {
        std::shared_ptr<UINavigationController> master, detail;
        void viewDidLoad() override
        {
            view()->addSubview(master->view());
            view()->addSubview(detail->view());
        }
        void viewWillAppear(bool animated) override
        {
            master->viewWillAppear(animated);
            detail->viewWillAppear(animated);
        }
        void viewDidAppear(bool animated) override
        {
            master->viewDidAppear(animated);
            detail->viewDidAppear(animated);
        }
        void viewWillDisappear(bool animated) override
        {
            master->viewWillDisappear(animated);
            detail->viewWillDisappear(animated);
        }
        void viewDidDisappear(bool animated) override
        {
            master->viewDidDisappear(animated);
            detail->viewDidDisappear(animated);
        }
    };
    auto holder = std::make_shared<Holder>();
    holder->master = UINavigationController::withRootViewController(std::make_shared<LifeLog>(&log, "list"));
    holder->detail = UINavigationController::withRootViewController(std::make_shared<LifeLog>(&log, "page"));
    // Setting the holder as root loads both stacks' roots, then forwards will-appear and
    // did-appear, master first each time.
    window->setRootViewController(holder);
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "list load", "page load", "list will appear", "page will appear", "list did appear", "page did appear" }));

    // The stack is taken as shown: a later push runs the whole life cycle.
    log.clear();
    // Having been told it appeared, the detail stack runs a full non-animated push by itself.
    holder->detail->pushViewControllerAnimated(std::make_shared<LifeLog>(&log, "item"), false);
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "item load", "page will disappear", "item will appear", "page did disappear", "item did appear" }));

    // Told twice (by the holder and again by a window) it passes each call on once.
    log.clear();
    // detail already counts as shown, so these repeated calls reach no child.
    holder->detail->beginAppearanceTransition(true, false);
    holder->detail->viewDidAppear(false);
    EXPECT_TRUE(log.empty());

    log.clear();
    // Replacing the root sends disappearance through the holder to each stack's top: list and
    // item, not page.
    window->setRootViewController(std::make_shared<UIViewController>());
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "list will disappear", "item will disappear", "list did disappear", "item did disappear" }));

    // A later visit is told again, as every one after it.
    for (int visit = 0; visit < 2; ++visit) {
        log.clear();
        window->setRootViewController(holder);
        EXPECT_EQ(log,
            (std::vector<std::string> {
                "list will appear", "item will appear", "list did appear", "item did appear" }));
        log.clear();
        window->setRootViewController(std::make_shared<UIViewController>());
        EXPECT_EQ(log,
            (std::vector<std::string> {
                "list will disappear", "item will disappear", "list did disappear", "item did disappear" }));
    }
}

TEST_F(InterfaceTest, AFullScreenPresentationFromInsideContainersIsMadeByTheTabBarController)
{
    std::vector<std::string> log;
    // Tab controller that logs each appearance call before passing it to the base.
    struct LoggedTabs : UITabBarController {
        std::vector<std::string>* log = nullptr;
        void viewWillAppear(bool a) override
        {
            log->push_back("tabs will appear");
            UITabBarController::viewWillAppear(a);
        }
        void viewDidAppear(bool a) override
        {
            log->push_back("tabs did appear");
            UITabBarController::viewDidAppear(a);
        }
        void viewWillDisappear(bool a) override
        {
            log->push_back("tabs will disappear");
            UITabBarController::viewWillDisappear(a);
        }
        void viewDidDisappear(bool a) override
        {
            log->push_back("tabs did disappear");
            UITabBarController::viewDidDisappear(a);
        }
    };
    auto tabs = std::make_shared<LoggedTabs>();
    tabs->log = &log;
    auto screen = std::make_shared<LifeLog>(&log, "screen");
    auto nav = UINavigationController::withRootViewController(screen);
    tabs->setViewControllers({ nav });
    window->setRootViewController(tabs);
    auto modal = std::make_shared<LifeLog>(&log, "modal");
    log.clear();

    // screen sits in a stack inside the tabs, yet the tabs controller presents the modal, so both
    // tabs and screen disappear around the modal's appearance.
    screen->presentViewControllerAnimatedCompletion(modal, false, nullptr);
    EXPECT_EQ(log,
        (std::vector<std::string> { "modal load", "tabs will disappear", "screen will disappear", "modal will appear",
            "modal did appear", "tabs did disappear", "screen did disappear" }));
    // The presenter is the tabs controller, while screen and tabs both report the modal as
    // presented.
    EXPECT_EQ(modal->presentingViewController(), tabs);
    EXPECT_EQ(screen->presentedViewController(), modal);
    EXPECT_EQ(tabs->presentedViewController(), modal);

    log.clear();
    // Dismissing through screen reverses the calls: the modal's "will disappear" first, then both
    // "will appear", then the "did" calls.
    screen->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(log,
        (std::vector<std::string> { "modal will disappear", "tabs will appear", "screen will appear",
            "modal did disappear", "tabs did appear", "screen did appear" }));
    // After dismissal the tabs present nothing.
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
}

TEST_F(InterfaceTest, TabsLoadTheNewScreenBeforeTheSwitchAndKeepItAboveTheBar)
{
    std::vector<std::string> log;
    auto a = std::make_shared<LifeLog>(&log, "a");
    auto b = std::make_shared<LifeLog>(&log, "b");
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({ a, b });
    window->setRootViewController(tabs);
    // The tabs view sits 20 points down and fills the remaining 748 of a 768-point-high screen;
    // the selected view is that height less the tab bar's.
    EXPECT_EQ(tabs->view()->frame(), CGRectMake(0, 20, 1024, 748));
    EXPECT_EQ(a->view()->frame(), CGRectMake(0, 0, 1024, 748 - UITabBar::kHeight));
    log.clear();
    // Selecting b loads it before any disappearance call, then runs the will/did pairs.
    tabs->setSelectedIndex(1);
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "b load", "a will disappear", "b will appear", "a did disappear", "b did appear" }));
    log.clear();
    // b is already loaded, so switching back has no load.
    tabs->setSelectedIndex(0);
    EXPECT_EQ(
        log, (std::vector<std::string> { "b will disappear", "a will appear", "b did disappear", "a did appear" }));

    // Screens hide the bar by moving it below the screen: the tab's view then reaches down to it.
    struct Case {
        std::function<void(UITabBar&)> hide;
        CGRect content;
    } cases[] = {
        { [](UITabBar& bar) { bar.setFrame(CGRectMake(0, 768, 1024, 0)); }, CGRectMake(0, 0, 1024, 768) },
        { [](UITabBar& bar) { bar.setHidden(true); }, CGRectMake(0, 0, 1024, 748) },
    };
    // Moving the bar to y 768 with height 0 lets the view reach down to 768; only hiding it keeps
    // the 748 height.
    for (auto& c : cases) {
        auto other = std::make_shared<UITabBarController>();
        auto screen = std::make_shared<UIViewController>();
        other->setViewControllers({ std::make_shared<UIViewController>(), screen });
        window->setRootViewController(other);
        // The bar is changed before the switch, so the new tab's view is sized against it.
        c.hide(*other->tabBar());
        other->setSelectedIndex(1);
        EXPECT_EQ(screen->view()->frame(), c.content);
    }
}

TEST_F(InterfaceTest, FormSheetPresentsCentredAndCompletesAfterDismissal)
{
    std::vector<std::string> log;
    auto root = std::make_shared<LifeLog>(&log, "root");
    window->setRootViewController(root);
    auto sheet = std::make_shared<LifeLog>(&log, "sheet");
    // A form sheet leaves its presenter on screen.
    sheet->setModalPresentationStyle(UIModalPresentationFormSheet);
    bool presented = false, dismissed = false;
    log.clear();
    // Animated, so the completion waits for the transition time.
    root->presentViewControllerAnimatedCompletion(sheet, true, [&] { presented = true; });
    EXPECT_FALSE(presented);
    advanceClock(UIViewController::kTransitionDuration);
    EXPECT_TRUE(presented);
    // The presenter stays on screen under a sheet.
    EXPECT_EQ(log, (std::vector<std::string> { "sheet load", "sheet will appear", "sheet did appear" }));
    // The sheet's container is 540x620 and centred: (1024-540)/2 = 242 and (768-620)/2 = 74.
    EXPECT_EQ(sheet->view()->superview()->frame(), CGRectMake(242, 74, 540, 620));
    EXPECT_EQ(root->presentedViewController(), sheet);
    sheet->dismissViewControllerAnimatedCompletion(true, [&] { dismissed = true; });
    // The presented link clears when dismissal starts, while the completion waits for the
    // animation.
    EXPECT_EQ(root->presentedViewController(), nullptr);
    advanceClock(UIViewController::kTransitionDuration);
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(log.back(), "sheet did disappear");
}

// Delegate logging each alert callback with its button index, so tests compare whole sequences.
struct AlertLog : UIAlertViewDelegate {
    std::vector<std::string> calls;
    void alertViewClickedButtonAtIndex(UIAlertView&, long i) override
    {
        calls.push_back("clicked " + std::to_string(i));
    }
    void willPresentAlertView(UIAlertView&) override { calls.push_back("will present"); }
    void didPresentAlertView(UIAlertView&) override { calls.push_back("did present"); }
    void alertViewWillDismissWithButtonIndex(UIAlertView&, long i) override
    {
        calls.push_back("will dismiss " + std::to_string(i));
    }
    void alertViewDidDismissWithButtonIndex(UIAlertView&, long i) override
    {
        calls.push_back("did dismiss " + std::to_string(i));
    }
};

TEST_F(InterfaceTest, AlertKeepsAUsersClickApartFromADismissalByCode)
{
    auto log = std::make_shared<AlertLog>();
    // Cancel takes index 0 and the other titles follow from 1: OK is 1, Later is 2.
    auto alert
        = std::make_shared<UIAlertView>("Title", "Message", log, "Cancel", std::vector<std::string> { "OK", "Later" });
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    alert->show();
    UIDriver driver(window);
    driver.advance(UIAlertView::kTransitionDuration);
    // A user's tap on Later gives "clicked 2" before the dismissal pair.
    ASSERT_TRUE(driver.tapAlertButton("Later"));
    driver.advance(UIAlertView::kTransitionDuration);
    EXPECT_EQ(log->calls,
        (std::vector<std::string> { "will present", "did present", "clicked 2", "will dismiss 2", "did dismiss 2" }));
    EXPECT_EQ(driver.visibleAlert(), nullptr);

    log->calls.clear();
    // An alert with an empty title and only an OK button.
    auto second = std::make_shared<UIAlertView>("", "Note", log, "OK");
    second->show();
    // The message is the alert's second label.
    auto label = std::dynamic_pointer_cast<UILabel>(second->subviews()[1]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Note");
    // A dismissal by code gives no "clicked" call; the clock was not advanced after show, so "did
    // present" never came.
    second->dismissWithClickedButtonIndexAnimated(0, false);
    EXPECT_EQ(log->calls, (std::vector<std::string> { "will present", "will dismiss 0", "did dismiss 0" }));
}

// Two buttons share a row only while both titles fit their half; a longer
// one is not cut: the two stand stacked across the alert, cancel below.
TEST_F(InterfaceTest, AlertStacksTwoButtonsWhoseTitlesDoNotFitSideBySide)
{
    // other is the second button's title; sideBySide says whether it should fit beside Cancel.
    struct Case {
        const char* other;
        bool sideBySide;
    } cases[] = { { "OK", true }, { "Content Management", false } };
    for (const auto& c : cases) {
        auto alert = std::make_shared<UIAlertView>(
            "Title", "Message", std::weak_ptr<UIAlertViewDelegate> {}, "Cancel", std::vector<std::string> { c.other });
        alert->show();
        auto cancel = alert->buttonAtIndex(0);
        auto other = alert->buttonAtIndex(1);
        ASSERT_TRUE(cancel && other) << c.other;
        for (const auto& button : { cancel, other }) {
            // The title's room inside the button's content rect must be at least the title's drawn
            // width, else the title would be cut.
            CGRect room = button->titleRectForContentRect(button->contentRectForBounds(button->bounds()));
            EXPECT_GE(room.size.width, sizeWithFont(button->currentTitle(), button->titleLabel()->font()).width)
                << button->currentTitle() << " is cut";
        }
        // Side by side means the same row with cancel on the left; stacked means the same column
        // with cancel lower and still inside the alert.
        if (c.sideBySide) {
            EXPECT_EQ(cancel->frame().origin.y, other->frame().origin.y) << c.other;
            EXPECT_LT(cancel->frame().origin.x, other->frame().origin.x) << c.other;
        } else {
            EXPECT_EQ(cancel->frame().origin.x, other->frame().origin.x) << c.other;
            EXPECT_GT(cancel->frame().origin.y, other->frame().origin.y) << c.other;
            EXPECT_LE(CGRectGetMaxY(cancel->frame()), alert->bounds().size.height) << c.other;
        }
        // Dismissed by code so the next case starts with no alert up.
        alert->dismissWithClickedButtonIndexAnimated(0, false);
    }
}

TEST_F(InterfaceTest, AlertDimsTheScreenBehindItAndHoldsItsTouches)
{
    window->setBackgroundColor(UIColor::whiteColor());
    int ups = 0;
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(20, 20, 100, 40));
    button->addTarget(UIControlEventTouchUpInside, [&](UIControl&, UIEvent*) { ++ups; });
    window->addSubview(button);
    // Red channel of the rendered window's pixel at 50,700, away from the alert; 0 if rendering
    // gives no image.
    auto corner = [&] {
        auto picture = UIViewRenderToImage(*window);
        return picture ? picture->CGImage()->pixelAt(50, 700).red : 0;
    };
    // White background, so full red.
    EXPECT_EQ(corner(), 255);

    auto alert = std::make_shared<UIAlertView>("Title", "Message", std::weak_ptr<UIAlertViewDelegate> {}, "OK");
    alert->show();
    UIDriver driver(window);
    driver.advance(UIAlertView::kTransitionDuration);
    // Dimmed behind the shown alert, so below 200.
    EXPECT_LT(corner(), 200);
    // The tap does not reach the button under the dimming.
    driver.tap(button);
    EXPECT_EQ(ups, 0);

    ASSERT_TRUE(driver.tapAlertButton("OK"));
    driver.advance(UIAlertView::kTransitionDuration);
    // After dismissal and its transition the corner is white again and the button takes taps.
    EXPECT_EQ(corner(), 255);
    driver.tap(button);
    EXPECT_EQ(ups, 1);
}

// Return and Escape on a shown alert, whatever has the keys behind it: the
// default button, the escape button, never the button that deletes, and
// nothing reaches the field below.
TEST_F(InterfaceTest, ReturnPressesTheDefaultButtonAndEscapeOnlyAChoiceThatKeepsWork)
{
    // Field delegate that counts returns; it always answers true.
    struct Returns : UITextFieldDelegate {
        int returns = 0;
        bool textFieldShouldReturn(UITextField&) override { return ++returns > 0; }
    };
    auto field = std::make_shared<UITextField>(CGRectMake(20, 20, 200, 30));
    auto returns = std::make_shared<Returns>();
    field->setDelegate(returns);
    window->addSubview(field);
    UIDriver driver(window);
    // kNoButton gives a role to no button.
    const long none = UIAlertView::kNoButton;
    // Per case: titles, role indices to set (-2 leaves the alert's own), which key, and the index
    // expected clicked, or nothing when the alert must stay up.
    const struct {
        const char* name;
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        long setDefault, setEscape, setDestructive;  // -2: left as the alert has it
        bool escape;  // the key: Escape, else Return
        std::optional<long> clicked;  // nothing: the alert stays up
    } cases[] = {
        { "Return: the other button", "Cancel", { "Synchronize" }, -2, -2, -2, false, 1 },
        { "Return: the first of two others", "Cancel", { "OK", "Later" }, -2, -2, -2, false, 1 },
        { "Return: a lone OK", "OK", {}, -2, -2, -2, false, 0 },
        { "Escape: the cancel button", "Cancel", { "Delete" }, -2, -2, -2, true, 0 },
        { "Escape: a lone OK", "OK", {}, -2, -2, -2, true, 0 },
        { "Escape where the cancel drops work", "Don't Save", { "Save" }, -2, none, -2, true, std::nullopt },
        { "Return there still saves", "Don't Save", { "Save" }, -2, none, -2, false, 1 },
        { "Escape where the cancel slot holds the action", "Replace", { "Cancel" }, 0, 1, -2, true, 1 },
        { "Return there takes the action", "Replace", { "Cancel" }, 0, 1, -2, false, 0 },
        { "Escape on a box without buttons", std::nullopt, {}, -2, -2, -2, true, std::nullopt },
        { "Return on a box without buttons", std::nullopt, {}, -2, -2, -2, false, std::nullopt },
        // A confirmation that deletes: no key deletes, Return does as Escape does.
        { "Return where the other button deletes", "Cancel", { "Delete" }, -2, -2, 1, false, 0 },
        { "Escape there", "Cancel", { "Delete" }, -2, -2, 1, true, 0 },
        { "Return where deleting is set the default", "Cancel", { "Delete" }, 1, -2, 1, false, 0 },
        { "Return where Escape does nothing either", "Cancel", { "Delete" }, -2, none, 1, false, std::nullopt },
        { "Escape set to the deleting button", "Cancel", { "Delete" }, -2, 1, 1, true, std::nullopt },
        { "Return where deleting sits first", "Delete", { "Keep" }, 0, 1, 0, false, 1 },
    };
    for (const auto& c : cases) {
        // The field takes the keys each round, so a key getting past the alert would reach its
        // delegate.
        ASSERT_TRUE(field->becomeFirstResponder()) << c.name;
        auto log = std::make_shared<AlertLog>();
        auto alert = std::make_shared<UIAlertView>("Title", "Message", log, c.cancel, c.others);
        // Only roles a case names are set; the rest keep what the alert derives from its titles.
        if (c.setDefault != -2)
            alert->setDefaultButtonIndex(c.setDefault);
        if (c.setEscape != -2)
            alert->setEscapeButtonIndex(c.setEscape);
        if (c.setDestructive != -2)
            alert->setDestructiveButtonIndex(c.setDestructive);
        alert->show();
        driver.advance(UIAlertView::kTransitionDuration);
        // Drops the show callbacks, leaving only what the key caused.
        log->calls.clear();
        if (c.escape)
            driver.pressEscape();
        else
            driver.pressReturn();
        driver.advance(UIAlertView::kTransitionDuration);
        // E.g. "Escape set to the deleting button" sets escape and destructive both to 1, so
        // Escape clicks nothing and the alert stays up.
        if (c.clicked) {
            EXPECT_FALSE(alert->isVisible()) << c.name;
            const std::string i = std::to_string(*c.clicked);
            EXPECT_EQ(
                log->calls, (std::vector<std::string> { "clicked " + i, "will dismiss " + i, "did dismiss " + i }))
                << c.name;
        } else {
            EXPECT_TRUE(alert->isVisible()) << c.name;
            EXPECT_TRUE(log->calls.empty()) << c.name;
            // Tab moves nothing behind it either.
            driver.pressTab();
            EXPECT_TRUE(field->isFirstResponder()) << c.name;
            // Dismissed by code so the next case starts clean.
            alert->dismissWithClickedButtonIndexAnimated(0, false);
        }
        EXPECT_EQ(returns->returns, 0) << c.name << ": the key went past the alert to the field";
    }
    // With no alert up, Return is the field's own.
    driver.pressReturn();
    // Exactly one return, so none of the earlier keys reached the field.
    EXPECT_EQ(returns->returns, 1);
    field->resignFirstResponder();
}

TEST_F(InterfaceTest, AViewsLayerRendersTheViewAndATiledViewDrawsItsTiles)
{
    // A view whose layer is tiled: its delegate paints each tile it is asked for.
    struct Painter : CALayerDelegate {
        // Clip box of each draw call, i.e. the tile asked for.
        std::vector<CGRect> tiles;
        void drawLayerInContext(CALayer&, const CGContextRef& c) override
        {
            // The context is clipped to one tile per call, so its bounding box is that tile.
            tiles.push_back(CGContextGetClipBoundingBox(c));
            CGContextSetRGBFillColor(c, 0, 0, 1, 1);
            CGContextFillRect(c, CGContextGetClipBoundingBox(c));
        }
    };
    auto tiled = CATiledLayer::layer();
    tiled->tileSize = CGSizeMake(256, 256);
    // A 2000x2000 view backed by the tiled layer passed in at construction.
    auto page = std::make_shared<UIView>(CGRectMake(0, 0, 2000, 2000), tiled);
    auto painter = std::make_shared<Painter>();
    tiled->setDelegate(painter);
    auto holder = std::make_shared<UIView>(CGRectMake(0, 0, 300, 200));
    // Clipping to 300x200 means only tiles meeting that area are drawn: with 256-point tiles, x
    // 0-256 and 256-512 in the first row.
    holder->setClipsToBounds(true);
    holder->addSubview(page);
    auto picture = UIViewRenderToImage(*holder);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(painter->tiles, (std::vector<CGRect> { CGRectMake(0, 0, 256, 256), CGRectMake(256, 0, 256, 256) }));
    // 280,150 lies in the second tile, which the painter filled blue.
    EXPECT_EQ(picture->CGImage()->pixelAt(280, 150), (CGPixel { 0, 0, 255, 255 }));

    // Rendering a view's layer draws the view with its subviews.
    auto box = std::make_shared<UIView>(CGRectMake(0, 0, 20, 20));
    box->setBackgroundColor(UIColor::whiteColor());
    auto mark = std::make_shared<UIView>(CGRectMake(10, 10, 10, 10));
    mark->setBackgroundColor(UIColor::colorWithRedGreenBlueAlpha(1, 0, 0, 1));
    box->addSubview(mark);
    // Opaque 20x20 context at scale 1, so pixels match points.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(20, 20), true, 1);
    box->layer()->renderInContext(UIGraphicsGetCurrentContext());
    auto shot = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_NE(shot, nullptr);
    // 15,15 lies in the red mark spanning 10-20; 5,5 lies only in the white box.
    EXPECT_EQ(shot->CGImage()->pixelAt(15, 15), (CGPixel { 255, 0, 0, 255 }));
    EXPECT_EQ(shot->CGImage()->pixelAt(5, 5), (CGPixel { 255, 255, 255, 255 }));
}

TEST_F(InterfaceTest, TapsDoubleTapsAndButtonsThroughTheWindow)
{
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 300, 300));
    window->addSubview(view);
    int singles = 0, doubles = 0, ups = 0;
    auto single = std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer&) { ++singles; });
    auto twice = std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer&) { ++doubles; });
    twice->numberOfTapsRequired = 2;
    // single waits for twice to fail, so a lone tap counts only after twice gives up.
    single->requireGestureRecognizerToFail(twice);
    view->addGestureRecognizer(single);
    view->addGestureRecognizer(twice);
    UIDriver driver(window);
    // A double tap fires twice, and since twice succeeded, single never fires.
    driver.doubleTapAt(CGPointMake(50, 50));
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(singles, 0);
    driver.tapAt(CGPointMake(50, 50));
    // Half a second with no second tap lets twice fail, and single fires.
    driver.advance(0.5);
    EXPECT_EQ(singles, 1);

    auto button = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    button->setFrame(CGRectMake(400, 400, 100, 40));
    button->addTarget(UIControlEventTouchUpInside, [&](UIControl&, UIEvent*) { ++ups; });
    window->addSubview(button);
    driver.tap(button);
    // A disabled button gets no touch-up, so only the first tap counted.
    button->setEnabled(false);
    driver.tap(button);
    EXPECT_EQ(ups, 1);
}

// Scroll delegate logging drag and deceleration callbacks; it notes whether any scroll report came
// during a drag and moves the proposed resting offset to y 100.
struct ScrollLog : UIScrollViewDelegate {
    std::vector<std::string> calls;
    bool sawDragging = false;
    void scrollViewWillBeginDragging(UIScrollView&) override { calls.push_back("begin"); }
    void scrollViewDidScroll(UIScrollView& s) override { sawDragging |= s.isDragging(); }
    void scrollViewWillEndDraggingWithVelocityTargetContentOffset(UIScrollView&, CGPoint, CGPoint* target) override
    {
        calls.push_back("will end");
        // Overrides where the scroll comes to rest.
        target->y = 100;
    }
    void scrollViewDidEndDraggingWillDecelerate(UIScrollView&, bool d) override
    {
        calls.push_back(d ? "end decelerate" : "end");
    }
    void scrollViewDidEndDecelerating(UIScrollView&) override { calls.push_back("stopped"); }
};

TEST_F(InterfaceTest, DraggingAScrollViewCancelsTheContentTouchAndHonoursTheTarget)
{
    auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 400, 400));
    scroll->setContentSize(CGSizeMake(400, 2000));
    auto log = std::make_shared<ScrollLog>();
    scroll->setDelegate(log);
    // A button filling the visible area, so the drag starts on a control.
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 400, 400));
    int cancels = 0;
    button->addTarget(UIControlEventTouchCancel, [&](UIControl&, UIEvent*) { ++cancels; });
    scroll->addSubview(button);
    window->addSubview(scroll);
    UIDriver driver(window);
    // A 200-point upward drag: the scroll view takes the touch from the button, which gets one
    // cancel.
    driver.dragFrom(CGPointMake(200, 300), CGPointMake(200, 100));
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(log->sawDragging);
    // The drag covered 200 points, but the delegate set the resting place to 100.
    EXPECT_EQ(scroll->contentOffset().y, 100);
    // Waiting out the deceleration time completes the callback sequence.
    driver.advance(UIScrollView::kDecelerationDuration);
    EXPECT_EQ(log->calls, (std::vector<std::string> { "begin", "will end", "end decelerate", "stopped" }));
    // Past the top it bounces by half the distance while dragging.
    driver.dragFrom(CGPointMake(200, 100), CGPointMake(200, 300), 4, 0.2);
    // Once the finger lifts, the scroll view no longer reports dragging.
    EXPECT_FALSE(scroll->isDragging());
}

TEST(MailMessageTest, MessagesAreRfc5322WithAttachmentsAndNoHeaderInjection)
{
    MailMessage m;
    m.toRecipients = { "buyer@harbour.test" };
    m.bccRecipients = { "archive@corvelle.test" };
    // The subject carries CR LF followed by text shaped like a header.
    m.subject = "[Order]\r\nBcc: victim@example.com";
    m.body = "See attached.";
    m.attachments.push_back({ Data { '%', 'P', 'D', 'F' }, "application/pdf", "Order.pdf" });
    // render takes the sender address, and the From line comes first.
    std::string s = m.render("sales01@corvelle.test");
    EXPECT_EQ(s.find("From: sales01@corvelle.test\r\n"), 0u);
    EXPECT_NE(s.find("To: buyer@harbour.test\r\n"), std::string::npos);
    // The CR LF became two spaces, keeping the whole subject on one header line.
    EXPECT_NE(s.find("Subject: [Order]  Bcc: victim@example.com\r\n"), std::string::npos);
    // Neither the caller's subject nor the blind copies become a header line.
    EXPECT_EQ(s.find("\r\nBcc:"), std::string::npos);
    // Blind-copy addresses appear nowhere in the text.
    EXPECT_EQ(s.find("archive@corvelle.test"), std::string::npos);
    EXPECT_NE(s.find("Content-Type: application/pdf; name=\"Order.pdf\""), std::string::npos);
    // The attachment's four bytes appear base64-encoded.
    EXPECT_NE(s.find("JVBERg=="), std::string::npos);
    // Some line ends with an angle-bracketed value at the sender's domain.
    EXPECT_NE(s.find("@corvelle.test>\r\n"), std::string::npos);
}

// Callers name an attachment's type loosely; the message carries the MIME
// type of the file, and a name nobody knows goes as plain bytes.
TEST(MailMessageTest, LooseAttachmentTypesBecomeTheFilesMimeType)
{
    // given is the type the caller passed; sent is the Content-Type expected.
    struct Case {
        std::string given, fileName, sent;
    };
    const Case cases[] = {
        { "pdf", "Order.pdf", "application/pdf" },
        { "ppt", "Price list.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" },
        { "ppt", "Deck.ppt", "application/vnd.ms-powerpoint" },
        { "application/pdf", "Brochure.pdf", "application/pdf" },
        { "ppt", "notes.unknownext", "application/octet-stream" },
    };
    for (const auto& c : cases) {
        MailMessage m;
        // The sent type follows the file name's extension, not given: "ppt" on an .xlsx file gives
        // the spreadsheet type, and an unknown extension gives octet-stream.
        m.attachments.push_back({ Data { 1, 2, 3 }, c.given, c.fileName });
        std::string s = m.render("sales01@corvelle.test");
        EXPECT_NE(s.find("Content-Type: " + c.sent + "; name="), std::string::npos) << c.fileName;
    }
}

}  // namespace
