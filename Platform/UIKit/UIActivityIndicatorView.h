#pragma once

// A spinner: animating or stopped; hidden while stopped when it hides then.
//
// While animating it turns about once a second, a spoke at a time, by the
// process clock: each time it is drawn it asks the main run loop to draw it
// again when the next spoke leads. A spinner that is not drawn (stopped,
// hidden, inside a hidden view, off the window) asks for nothing, so it costs
// no work until it shows again.

#include "Platform/UIKit/UIView.h"

class NSTimer;

enum UIActivityIndicatorViewStyle {
    UIActivityIndicatorViewStyleWhiteLarge,
    UIActivityIndicatorViewStyleWhite,
    UIActivityIndicatorViewStyleGray,
};

class UIActivityIndicatorView : public UIView {
public:
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyleWhite);
    ~UIActivityIndicatorView() override;

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return m_style; }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle s);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool on);
    std::shared_ptr<UIColor> color;

    void setHidden(bool hidden) override;
    void didMoveToWindow() override;
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }

    // The look and pace every spinner shares (the status bar draws one too):
    // twelve spokes fading round the wheel behind the one that leads.
    static constexpr int kSpokes = 12;
    static constexpr double kSecondsPerTurn = 1.0;
    // The spoke that leads at clock time `now`, and the time until the next one does.
    static int leadingSpokeAt(double now);
    static double secondsToNextSpoke(double now);
    // Spokes from `inner` to `outer` points around `centre`, the leading one
    // in `color`, the others fading to `faintest` of its alpha.
    static void drawSpokes(const CGContextRef& context, CGPoint centre, CGFloat inner, CGFloat outer, CGFloat lineWidth,
        const std::shared_ptr<UIColor>& color, CGFloat faintest, int leading);

private:
    void scheduleNextSpoke();
    void cancelNextSpoke();
    bool isShownInWindow() const;

    UIActivityIndicatorViewStyle m_style;
    bool m_animating = false;
    bool m_hidesWhenStopped = true;
    // The redraw asked for at the next spoke, while one is pending.
    std::shared_ptr<NSTimer> m_nextSpoke;
};
