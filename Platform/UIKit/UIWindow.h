#pragma once

// The application's window: the root of the view tree and the place where
// touches and keys enter. Real touches (the desktop window's mouse) and the
// test driver's touches take the same road: `handleTouch` hit-tests a new
// finger, feeds the gesture recognisers of the hit view and its ancestors,
// delivers the touch to the hit view, and hands a moving finger over to a
// scroll view once it drags one. Keys go to the first responder, but for
// those a layer over the screen (an alert, a pop-over) answers first.

#include "Platform/UIKit/UIView.h"

#include <map>

class NSTimer;
class UIViewController;
class UIScrollView;

class UIWindow : public UIView {
public:
    explicit UIWindow(CGRect frame = CGRectZero);
    ~UIWindow() override;

    std::shared_ptr<UIWindow> window() const override;

    std::shared_ptr<UIViewController> rootViewController() const { return m_rootViewController; }
    void setRootViewController(const std::shared_ptr<UIViewController>& controller);
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    static std::shared_ptr<UIWindow> keyWindow();
    // Windows alive, oldest first.
    static std::vector<std::shared_ptr<UIWindow>> allWindows();

    std::shared_ptr<UIResponder> nextResponder() const override;

    // The status bar is drawn along the window's top while it shows, over
    // the screens (one laid out on the whole screen lies under it), so a
    // picture of the window looks as the screen would. It shows the time of
    // day, and the window is drawn again when the minute turns; while the
    // application's network activity indicator is on, a spinner at its left,
    // turning.
    void drawOverSubviews(CGRect rect) override;
    // The status bar's text: the time as HH:mm in the device's zone.
    static std::string statusBarText();
    // Where the network activity spinner is drawn, in the status bar.
    static CGRect networkActivityIndicatorFrame() { return CGRectMake(8, 3, 14, 14); }
    bool drawsContent() const override { return true; }

    // Touch input, in window coordinates. `finger` tells simultaneous touches apart.
    void handleTouch(int finger, UITouchPhase phase, CGPoint point);
    // Key input into the first responder: text, a backspace.
    void handleText(const std::string& text);
    void handleBackspace();
    // Return: a shown alert's default button, else a line end typed into the first responder.
    void handleReturnKey();
    // Escape: what is on screen closes from the front as its cancel would.
    void handleEscape();
    // Tab (backward: Shift+Tab): the focus to the next text input on screen
    // in reading order, once a pop-over without inputs has closed.
    void handleTab(bool backward);

    // The longest pause and distance between taps that count as one multiple tap.
    static constexpr double kMultipleTapInterval = 0.35;
    static constexpr CGFloat kMultipleTapDistance = 30;

private:
    struct Tracked {
        std::shared_ptr<UITouch> touch;
        std::shared_ptr<UIView> view;
        std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
        std::vector<std::shared_ptr<UIScrollView>> scrollViews;  // nearest first
        std::shared_ptr<UIScrollView> dragging;
        bool viewCancelled = false;
        CGPoint start {};
    };
    void deliver(Tracked& t, UITouchPhase phase, UIEvent& event);
    void settleRecognizers(Tracked& t, UIEvent& event);
    static void drawNetworkActivityIndicator(const CGContextRef& context);

    std::shared_ptr<UIViewController> m_rootViewController;
    std::map<int, Tracked> m_tracked;
    double m_lastTapTime = -1e9;
    CGPoint m_lastTapPoint {};
    unsigned long m_lastTapCount = 0;
    // Set while the redraw at the next minute is waiting.
    std::shared_ptr<NSTimer> m_minuteTimer;
    // Set while the network spinner's redraw at its next spoke is waiting.
    std::shared_ptr<NSTimer> m_networkSpokeTimer;
};
