#include "Platform/UIKit/UIActivityIndicatorView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/NSThread.h"
#include "Platform/Foundation/NSTimer.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"

#include <cmath>

namespace {

// Spokes a second: time multiplied, not divided, so that a clock on a whole
// step reads as that step.
constexpr double kSpokesPerSecond = UIActivityIndicatorView::kSpokes / UIActivityIndicatorView::kSecondsPerTurn;

}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(CGRectZero)
    , m_style(style)
{
    setActivityIndicatorViewStyle(style);
    setHidden(true);
    setUserInteractionEnabled(false);
}

UIActivityIndicatorView::~UIActivityIndicatorView() { cancelNextSpoke(); }

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle s)
{
    m_style = s;
    CGFloat size = s == UIActivityIndicatorViewStyleWhiteLarge ? 37 : 20;
    CGPoint c = center();
    setBounds(CGRectMake(0, 0, size, size));
    setCenter(c);
    setNeedsDisplay();
}

void UIActivityIndicatorView::startAnimating()
{
    m_animating = true;
    setHidden(false);
    setNeedsDisplay();
}

void UIActivityIndicatorView::stopAnimating()
{
    m_animating = false;
    cancelNextSpoke();
    if (m_hidesWhenStopped)
        setHidden(true);
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool on)
{
    m_hidesWhenStopped = on;
    setHidden(on && !m_animating);
}

void UIActivityIndicatorView::setHidden(bool hidden)
{
    if (hidden)
        cancelNextSpoke();
    UIView::setHidden(hidden);
}

void UIActivityIndicatorView::didMoveToWindow()
{
    UIView::didMoveToWindow();
    if (!window())
        cancelNextSpoke();
}

int UIActivityIndicatorView::leadingSpokeAt(double now)
{
    return static_cast<int>(std::fmod(std::floor(now * kSpokesPerSecond), kSpokes));
}

double UIActivityIndicatorView::secondsToNextSpoke(double now)
{
    return (std::floor(now * kSpokesPerSecond) + 1) / kSpokesPerSecond - now;
}

void UIActivityIndicatorView::scheduleNextSpoke()
{
    // Only the main loop draws the screen; a picture taken elsewhere asks for no redraw.
    if (m_nextSpoke || !NSThread::isMainThread())
        return;
    // One not held by a shared_ptr (drawn once, for a picture) is not drawn again.
    auto held = weak_from_this().lock();
    if (!held)
        return;
    std::weak_ptr<UIActivityIndicatorView> weak = std::static_pointer_cast<UIActivityIndicatorView>(held);
    // A hair past the step, so that the redraw finds the next spoke leading.
    m_nextSpoke = NSTimer::timerWithTimeInterval(secondsToNextSpoke(Clock::now()) + 1e-6, false, [weak](NSTimer&) {
        if (auto self = weak.lock()) {
            self->m_nextSpoke.reset();
            // Hidden with its screen since it was drawn: nothing to draw again.
            if (self->m_animating && self->isShownInWindow())
                self->setNeedsDisplay();
        }
    });
    // Turning on while a list is dragged, too.
    NSRunLoop::mainRunLoop()->addTimer(m_nextSpoke, NSRunLoopCommonModes);
}

bool UIActivityIndicatorView::isShownInWindow() const
{
    if (!window() || isHidden() || alpha() <= 0.01f)
        return false;
    for (auto v = superview(); v; v = v->superview())
        if (v->isHidden() || v->alpha() <= 0.01f)
            return false;
    return true;
}

void UIActivityIndicatorView::cancelNextSpoke()
{
    if (m_nextSpoke) {
        m_nextSpoke->invalidate();
        m_nextSpoke.reset();
    }
}

void UIActivityIndicatorView::drawSpokes(const CGContextRef& c, CGPoint centre, CGFloat inner, CGFloat outer,
    CGFloat lineWidth, const std::shared_ptr<UIColor>& color, CGFloat faintest, int leading)
{
    CGContextSetLineWidth(c, lineWidth);
    // Spoke i stands i + 1 places behind the leading one, the nearest the brightest.
    for (int i = 0; i < kSpokes; ++i) {
        const int place = ((leading - (kSpokes - 1 - i)) % kSpokes + kSpokes) % kSpokes;
        const double a = place * 2 * 3.14159265358979323846 / kSpokes;
        const auto dx = static_cast<CGFloat>(std::cos(a)), dy = static_cast<CGFloat>(std::sin(a));
        color->colorWithAlphaComponent(faintest + (1 - faintest) * static_cast<CGFloat>(i) / (kSpokes - 1))
            ->setStroke();
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, centre.x + dx * inner, centre.y + dy * inner);
        CGContextAddLineToPoint(c, centre.x + dx * outer, centre.y + dy * outer);
        CGContextStrokePath(c);
    }
}

void UIActivityIndicatorView::drawRect(CGRect)
{
    auto c = UIGraphicsGetCurrentContext();
    if (!c)
        return;
    CGRect b = bounds();
    CGFloat r = b.size.width / 2;
    auto base = color                                 ? color
        : m_style == UIActivityIndicatorViewStyleGray ? UIColor::grayColor()
                                                      : UIColor::whiteColor();
    const double now = Clock::now();
    // A stopped spinner left showing stands still.
    drawSpokes(c, CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), r * 0.45f, r * 0.9f, r / 5, base, 0.25f,
        m_animating ? leadingSpokeAt(now) : kSpokes - 1);
    if (m_animating && window())
        scheduleNextSpoke();
}
