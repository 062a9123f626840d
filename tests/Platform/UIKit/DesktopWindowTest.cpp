/*
 * Checks that a UIDesktopWindow shows a UIKit window on an X11 display and drives it from that
 * display's events. The fixture opens a second connection, probe, which acts as another client: it
 * sends clicks and a window-manager close request to the desktop window. The tests compare the
 * server's capture with an offscreen render of the view tree, count frames drawn while the desktop
 * is attached to the main run loop, run UIApplicationMain until its window is closed, and check
 * that opening fails without a display. Everything is compiled only where the Xlib header is
 * available.
 */
#include "WindowFixture.h"
#include "support/VirtualDisplay.h"

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIDesktopWindow.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITabBarController.h"
#include "Platform/UIKit/UITableViewController.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UITextView.h"
#include "Platform/UIKit/UIViewRendering.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>

namespace {

// The test process's private display (shared support), for the life of the test.
class DesktopWindowTest : public WindowTest {
protected:
    // Base setup runs first, then the display requirement. The probe connection is opened on the
    // same DISPLAY the desktop window will use, and the test stops here if the server does not
    // answer.
    void SetUp() override
    {
        WindowTest::SetUp();
        REQUIRE_WEB_ENGINE_DISPLAY();
        display = std::getenv("DISPLAY");
        probe = XOpenDisplay(display.c_str());
        ASSERT_NE(probe, nullptr) << "the display " << display << " does not answer";
    }
    void TearDown() override
    {
        // The desktop window is released before the probe connection closes and before the base
        // fixture tears down.
        desktop.reset();
        if (probe)
            XCloseDisplay(probe);
        WindowTest::TearDown();
    }
    std::string display;
    // Independent X client used to send events to the desktop window; it is closed in TearDown
    // only if it was opened.
    Display* probe = nullptr;
    std::unique_ptr<UIDesktopWindow> desktop;
};

// A few rows to fill the first tab.
struct Rows : UITableViewDataSource {
    // Every section reports 40 rows. Cells are reused by the "Cell" identifier and created only
    // when none can be dequeued; row 3 reads "Customer 3".
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return 40; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView& t, const NSIndexPath& p) override
    {
        auto cell = t.dequeueReusableCellWithIdentifier("Cell");
        if (!cell)
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Cell");
        cell->textLabel()->setText("Customer " + std::to_string(p.row()));
        return cell;
    }
};

// Builds a tab controller with two tabs: a navigation controller wrapping the customer list, and a
// green "Library" view holding a red button at 400,300 sized 200 by 80. The tree is settled before
// the desktop window opens.
TEST_F(DesktopWindowTest, ShowsTheCompositionAndAnswersClicks)
{
    auto rows = std::make_shared<Rows>();
    auto list = std::make_shared<UITableViewController>(UITableViewStylePlain);
    list->setTitle("Customers");
    list->tableView()->setDataSource(rows);
    auto other = std::make_shared<UIViewController>();
    other->setTitle("Library");
    other->view()->setBackgroundColor(UIColor::colorWithRedGreenBlueAlpha(0.1f, 0.5f, 0.3f, 1));
    auto button = std::make_shared<UIButton>(CGRectMake(400, 300, 200, 80));
    button->setBackgroundColor(UIColor::colorWithRedGreenBlueAlpha(0.9f, 0.2f, 0.1f, 1));
    button->setTitleForState("Press", UIControlStateNormal);
    other->view()->addSubview(button);
    int taps = 0;
    button->addTarget(UIControlEventTouchUpInside, [&taps](UIControl&, UIEvent*) { ++taps; });
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({ UINavigationController::withRootViewController(list), other });
    window->setRootViewController(tabs);
    driver->settle();

    desktop = UIDesktopWindow::open(window, display);
    ASSERT_NE(desktop, nullptr);
    // What the server shows is what the view tree renders.
    auto showsTheTree = [&] {
        // Pending events are handled and a redraw is forced first, so the capture reflects the
        // current tree.
        desktop->processEvents();
        desktop->redraw();
        auto shown = desktop->captureFromServer();
        auto rendered = UIViewRenderToImage(*window);
        if (!shown || !rendered)
            return false;
        auto& a = *shown->CGImage();
        auto& b = *rendered->CGImage();
        // The capture must be exactly 1024 by 768. Then every seventh pixel in each direction is
        // compared on red, green and blue only, with alpha ignored: 147 columns times 110 rows
        // gives 16170 samples.
        if (a.width() != 1024u || a.height() != 768u)
            return false;
        for (size_t y = 0; y < 768; y += 7)
            for (size_t x = 0; x < 1024; x += 7) {
                CGPixel p = a.pixelAt(x, y), q = b.pixelAt(x, y);
                if (p.red != q.red || p.green != q.green || p.blue != q.blue)
                    return false;
            }
        return true;
    };
    EXPECT_TRUE(showsTheTree());
    // Saves the server's picture as a snapshot; this is skipped when PNG encoding yields nothing.
    if (auto png = UIImagePNGRepresentation(desktop->captureFromServer())) {
        std::ofstream out(UIDriver::snapshotPath("desktop-window.png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }

    // Another client clicks through the server: first on the second tab, then on its button.
    auto clickAt = [&](CGPoint point, const std::function<bool()>& done) {
        // A press and then a release of button 1 are sent straight to the desktop window at
        // window-relative coordinates, each with the event mask matching its type.
        for (int type : { ButtonPress, ButtonRelease }) {
            XEvent e {};
            e.xbutton.type = type;
            e.xbutton.display = probe;
            e.xbutton.window = desktop->windowId();
            e.xbutton.x = static_cast<int>(point.x);
            e.xbutton.y = static_cast<int>(point.y);
            e.xbutton.button = Button1;
            e.xbutton.same_screen = True;
            XSendEvent(probe, desktop->windowId(), True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
        }
        // Flushing pushes both events to the server before polling starts.
        XFlush(probe);
        // Polls at most 100 times, handling events and sleeping 20 ms while the condition is
        // unmet, which gives a bound of about two seconds. The lambda itself never fails; the
        // expectations after each call do.
        for (int i = 0; i < 100 && !done(); ++i) {
            desktop->processEvents();
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    // The frame of tab item 1 is converted to window coordinates, because the click coordinates
    // are relative to the desktop window.
    CGRect item = tabs->tabBar()->convertRectToView(tabs->tabBar()->itemFrame(1), nullptr);
    clickAt(CGPointMake(CGRectGetMidX(item), CGRectGetMidY(item)), [&] { return tabs->selectedIndex() == 1; });
    EXPECT_EQ(tabs->selectedIndex(), 1);
    // Settling after the tab switch lays out the Library view before the picture is compared
    // again.
    driver->settle();
    EXPECT_TRUE(showsTheTree());
    clickAt(driver->centerOf(button), [&] { return taps > 0; });
    EXPECT_EQ(taps, 1);
    // The target lambda captures the local taps by reference, so it is removed before taps goes
    // out of scope.
    button->removeAllTargets();
}

TEST_F(DesktopWindowTest, RedrawsOnlyWhenTheTreeChanged)
{
    // All views are added directly to the window, so their frames are also window coordinates,
    // which shown relies on.
    auto box = std::make_shared<UIView>(CGRectMake(100, 100, 200, 200));
    window->addSubview(box);
    // Text in each of the views that draw it, for changes of its colour.
    auto label = std::make_shared<UILabel>(CGRectMake(400, 100, 200, 40));
    label->setText("Total 120.00");
    auto chosen = std::make_shared<UILabel>(CGRectMake(400, 160, 200, 40));
    chosen->setText("Harbour Lights");
    chosen->setHighlighted(true);
    auto field = std::make_shared<UITextField>(CGRectMake(400, 220, 200, 40));
    field->setText("Acme Trading");
    auto notes = std::make_shared<UITextView>(CGRectMake(400, 280, 200, 60));
    notes->setText("Deliver on Monday");
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(400, 360, 200, 40));
    button->setTitleForState("Submit", UIControlStateNormal);
    for (auto v : std::vector<std::shared_ptr<UIView>> { label, chosen, field, notes, button })
        window->addSubview(v);
    driver->settle();
    desktop = UIDesktopWindow::open(window, display);
    ASSERT_NE(desktop, nullptr);
    // Once attached, driver->advance runs the main run loop, which drives the redraws. The first
    // 0.1 s must draw at least one frame, and the following idle second must draw none.
    desktop->attachToMainRunLoop();
    driver->advance(0.1);
    unsigned long first = desktop->framesDrawn();
    EXPECT_GE(first, 1u);
    driver->advance(1.0);
    EXPECT_EQ(desktop->framesDrawn(), first);

    // A property, a display request, a layout request and a new subview each
    // bring one new picture; a change of a text's colour shows on the display.
    auto red = UIColor::colorWithRedGreenBlueAlpha(0.9f, 0.1f, 0.1f, 1);
    // Each change must bring exactly one new frame within 0.5 s. Entries that name a view in shows
    // must also change the pixels inside that view's frame.
    const struct {
        const char* name;
        std::function<void()> change;
        std::shared_ptr<UIView> shows = nullptr;
    } changes[] = {
        { "background", [&] { box->setBackgroundColor(UIColor::colorWithRedGreenBlueAlpha(0.2f, 0.4f, 0.9f, 1)); },
            box },
        { "display request", [&] { box->setNeedsDisplay(); } },
        { "layout request", [&] { box->setNeedsLayout(); } },
        { "subview", [&] { box->addSubview(std::make_shared<UIView>(CGRectMake(0, 0, 10, 10))); } },
        { "border", [&] { box->layer()->setBorderWidth(3); } },
        { "label's text colour", [&] { label->setTextColor(red); }, label },
        { "highlighted label's text colour", [&] { chosen->setHighlightedTextColor(red); }, chosen },
        { "field's text colour", [&] { field->setTextColor(red); }, field },
        { "text view's text colour", [&] { notes->setTextColor(red); }, notes },
        { "button's title colour", [&] { button->setTitleColorForState(red, UIControlStateNormal); }, button },
    };
    // Reads the server's pixels inside the view's frame, packed as 0xRRGGBB. The label at 400,100
    // sized 200 by 40 yields 8000 values, row by row.
    auto shown = [&](const std::shared_ptr<UIView>& v) {
        auto picture = desktop->captureFromServer();
        std::vector<uint32_t> pixels;
        CGRect f = v->frame();
        for (size_t y = static_cast<size_t>(f.origin.y); y < static_cast<size_t>(CGRectGetMaxY(f)); ++y)
            for (size_t x = static_cast<size_t>(f.origin.x); x < static_cast<size_t>(CGRectGetMaxX(f)); ++x) {
                CGPixel p = picture->CGImage()->pixelAt(x, y);
                pixels.push_back(uint32_t(p.red) << 16 | uint32_t(p.green) << 8 | p.blue);
            }
        return pixels;
    };
    for (const auto& c : changes) {
        unsigned long before = desktop->framesDrawn();
        // The "before" picture is captured only for entries that check their view.
        auto was = c.shows ? shown(c.shows) : std::vector<uint32_t> {};
        c.change();
        driver->advance(0.5);
        EXPECT_EQ(desktop->framesDrawn(), before + 1) << c.name;
        if (c.shows) {
            EXPECT_NE(shown(c.shows), was) << c.name << " does not show";
        }
    }
    // The desktop window is released inside the test body, while the views it shows are still
    // alive.
    desktop.reset();
}

// The application's main shows the key window on the display and ends when a
// person closes that window.
TEST_F(DesktopWindowTest, MainShowsTheWindowAndClosingItTerminates)
{
    // On launch it creates a window the size of the main screen and makes it key and visible.
    // terminated records that the application delivered willTerminate.
    struct Delegate : UIApplicationDelegate {
        std::shared_ptr<UIWindow> shown;
        bool terminated = false;
        bool applicationDidFinishLaunchingWithOptions(UIApplication&, const Value&) override
        {
            shown = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
            shown->makeKeyAndVisible();
            return true;
        }
        void applicationWillTerminate(UIApplication&) override { terminated = true; }
    };
    auto delegate = std::make_shared<Delegate>();
    // Another client waits for the window to appear and asks the window manager's way to close it.
    bool found = false;
    // Polls the root window's children up to 200 times, 20 ms apart (about four seconds), for the
    // expected window title. It then sends a WM_PROTOCOLS client message carrying
    // WM_DELETE_WINDOW, the close request a window manager sends.
    std::thread closer([&] {
        ::Window root = DefaultRootWindow(probe);
        for (int i = 0; i < 200 && !found; ++i) {
            ::Window parent = 0, unused = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree(probe, root, &unused, &parent, &children, &count)) {
                for (unsigned k = 0; k < count && !found; ++k) {
                    char* name = nullptr;
                    if (XFetchName(probe, children[k], &name) && name) {
                        if (std::string(name) == "Corvelle") {
                            XEvent e {};
                            e.xclient.type = ClientMessage;
                            e.xclient.window = children[k];
                            e.xclient.message_type = XInternAtom(probe, "WM_PROTOCOLS", False);
                            e.xclient.format = 32;
                            e.xclient.data.l[0] = static_cast<long>(XInternAtom(probe, "WM_DELETE_WINDOW", False));
                            XSendEvent(probe, children[k], False, NoEventMask, &e);
                            XFlush(probe);
                            found = true;
                        }
                        // Each fetched name is freed whether or not it matched.
                        XFree(name);
                    }
                }
                // The child list is freed only when the server returned one.
                if (children)
                    XFree(children);
            }
            if (!found)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // If the window never appears, termination is queued on the main run loop so
        // UIApplicationMain still returns. The test then fails on found instead of hanging.
        if (!found)
            NSRunLoop::mainRunLoop()->performBlock([] { UIApplication::sharedApplication()->terminate(); });
    });
    // Runs the application on this thread until it terminates, with no arguments.
    int status = UIApplicationMain(0, nullptr, delegate);
    // The closer thread is joined before its result is checked.
    closer.join();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(found);
    EXPECT_TRUE(delegate->terminated);
}

// Needs no fixture or display: opening on an unreachable display name must return null.
TEST(DesktopWindow, WithoutADisplayNothingOpens)
{
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 1024, 768));
    EXPECT_EQ(UIDesktopWindow::open(window, ":not-a-display"), nullptr);
}

}  // namespace
#endif
