#pragma once

// The window of a desktop test, put on the tests' private display, and another
// program's hands on it (xdotool), as a person's at a desk would be.

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/UIKit/UIDesktopWindow.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIWindow.h"
#include "support/RunLoopPump.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The pixels of `rect` that differ between two pictures of the window.
inline size_t differingPixels(const UIImage& a, const UIImage& b, CGRect rect)
{
    const CGImage& p = *a.CGImage();
    const CGImage& q = *b.CGImage();
    size_t n = 0;
    for (size_t y = static_cast<size_t>(rect.origin.y); y < static_cast<size_t>(CGRectGetMaxY(rect)); ++y)
        for (size_t x = static_cast<size_t>(rect.origin.x); x < static_cast<size_t>(CGRectGetMaxX(rect)); ++x) {
            CGPixel u = p.pixelAt(x, y), v = q.pixelAt(x, y);
            n += u.red != v.red || u.green != v.green || u.blue != v.blue;
        }
    return n;
}

// The window of a test put on the display, and the other program's hands on it.
class Desk {
public:
    explicit Desk(const std::shared_ptr<UIWindow>& window)
        : desktop(UIDesktopWindow::open(window))
        , m_window(window)
    {
        if (desktop)
            focus();
    }

    // xdotool with `args`, its pointer moves relative to the window.
    void xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), "xdotool");
        std::string out;
        EXPECT_TRUE(runOnVirtualDisplay(args, &out)) << "xdotool failed: " << out;
    }
    void focus() { xdotool({ "windowfocus", "--sync", id() }); }
    void clickAt(CGPoint p, const std::string& button = "1", int times = 1)
    {
        xdotool({ "mousemove", "--window", id(), std::to_string(static_cast<int>(p.x)),
            std::to_string(static_cast<int>(p.y)), "click", "--repeat", std::to_string(times), "--delay", "1",
            button });
    }
    void keys(std::vector<std::string> names)
    {
        names.insert(names.begin(), "key");
        xdotool(names);
    }
    void type(const std::string& text) { xdotool({ "type", "--", text }); }

    // Handles what the display sent until `condition` holds (a round trip to
    // the server each turn, so nothing sent before is missed). Another
    // program's part (a paste's owner answering) takes what time a loaded
    // machine gives it, so the bound is a generous one in time, not a count
    // of turns a fast machine runs through before that program is scheduled.
    bool waitFor(const std::function<bool()>& condition, double seconds = 30)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            desktop->processEventsAfterRoundTrip();
            drainMainRunLoop();
            if (condition())
                return true;
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // What the display shows of the window now (the view tree drawn into it first).
    std::shared_ptr<UIImage> screenshot()
    {
        desktop->redraw();
        return desktop->captureFromServer();
    }

    std::string id() const { return std::to_string(desktop->windowId()); }

    std::unique_ptr<UIDesktopWindow> desktop;

private:
    std::shared_ptr<UIWindow> m_window;
};

// A test on `Fixture` that needs the display and xdotool (skipped, saying
// why, without them) and whose desk goes before the fixture's window.
template <typename Fixture> class DeskTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        REQUIRE_DISPLAY_TOOLS("xdotool");
    }
    void TearDown() override
    {
        desk.reset();
        Fixture::TearDown();
    }
    std::unique_ptr<Desk> desk;
};
