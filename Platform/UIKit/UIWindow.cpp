/*
 * Routes input from the host to views and draws a status bar over the window's content. Each
 * finger's touch is hit-tested when it begins and kept in m_tracked, together with the gesture
 * recognisers and scroll views on the path from the hit view up. Later phases go first to those
 * recognisers, then to a scroll view that took the drag, then to the view, unless a recogniser or
 * scroll view has cancelled the view's touch. Text and backspace go to the first responder, while
 * return, escape and tab are offered to views from the front, and tab then moves focus among
 * visible text inputs in reading order. Every window constructed is listed in a file-wide registry
 * until destroyed, one of them at a time is the key window, and drawing the bar schedules one-shot
 * timers that redraw it.
 */
#include "Platform/UIKit/UIWindow.h"
#include "Platform/Foundation/MainThreadCheck.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NSDateFormatter.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/NSThread.h"
#include "Platform/Foundation/NSTimer.h"
#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIViewController.h"

#include <algorithm>
#include <cmath>

namespace {
// Raw pointers to every window alive, in construction order; allWindows turns them into
// shared_ptrs.
std::vector<UIWindow*> s_windowPointers;
// Held weakly, so the key window does not keep a closed window alive; keyWindow() returns null
// once it is gone.
std::weak_ptr<UIWindow> s_keyWindow;
}

CGPoint UITouch::locationInView(const UIView* view) const
{
    // A null view gives the stored location unconverted; otherwise it is converted into the view's
    // space.
    return view ? view->convertPointFromView(m_location, nullptr) : m_location;
}

CGPoint UITouch::previousLocationInView(const UIView* view) const
{
    return view ? view->convertPointFromView(m_previous, nullptr) : m_previous;
}

UITouchSet UIEvent::touchesForView(const UIView* view) const
{
    UITouchSet out;
    // A touch with no view is never included.
    for (auto& t : m_touches)
        if (auto v = t->view(); v && v->isDescendantOfView(view))
            out.push_back(t);
    return out;
}

UIWindow::UIWindow(CGRect frame)
    : UIView(frame)
{
    s_windowPointers.push_back(this);
}

UIWindow::~UIWindow()
{
    if (m_minuteTimer)
        m_minuteTimer->invalidate();
    if (m_networkSpokeTimer)
        m_networkSpokeTimer->invalidate();
    s_windowPointers.erase(std::remove(s_windowPointers.begin(), s_windowPointers.end(), this), s_windowPointers.end());
}

// A window is its own window; const_cast is needed only because protect is not const.
std::shared_ptr<UIWindow> UIWindow::window() const { return const_cast<UIWindow*>(this)->protect<UIWindow>(); }

std::vector<std::shared_ptr<UIWindow>> UIWindow::allWindows()
{
    std::vector<std::shared_ptr<UIWindow>> out;
    for (auto* w : s_windowPointers)
        if (auto s = std::static_pointer_cast<UIWindow>(w->weak_from_this().lock()))
            out.push_back(s);
    return out;
}

void UIWindow::setRootViewController(const std::shared_ptr<UIViewController>& controller)
{
    // Setting the same controller again does nothing, so no appearance callbacks repeat.
    if (controller == m_rootViewController)
        return;
    auto old = m_rootViewController;
    if (old) {
        old->beginAppearanceTransition(false, false);
        // A controller whose view was never loaded gets the appearance calls without its view
        // being loaded here.
        if (old->isViewLoaded())
            old->view()->removeFromSuperview();
        old->endAppearanceTransition();
    }
    m_rootViewController = controller;
    if (controller) {
        auto view = controller->view();
        // The root view starts below the status bar, unless it asks for the whole screen.
        CGRect frame = bounds();
        if (!controller->wantsFullScreenLayout()) {
            // With a 20-point status bar on a 320 by 480 window, the root view's frame becomes (0,
            // 20, 320, 460).
            CGFloat status = UIApplication::sharedApplication()->statusBarFrame().size.height;
            frame.origin.y += status;
            frame.size.height -= status;
        }
        view->setFrame(frame);
        // Flexible width and height keep the root view filling the window as the window is
        // resized.
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        controller->beginAppearanceTransition(true, false);
        // Index 0 puts the root view behind every other subview of the window.
        insertSubviewAtIndex(view, 0);
        controller->endAppearanceTransition();
    }
}

void UIWindow::makeKeyAndVisible()
{
    makeKeyWindow();
    setHidden(false);
}

void UIWindow::makeKeyWindow() { s_keyWindow = protect<UIWindow>(); }

bool UIWindow::isKeyWindow() const { return s_keyWindow.lock().get() == this; }

std::shared_ptr<UIWindow> UIWindow::keyWindow() { return s_keyWindow.lock(); }

std::shared_ptr<UIResponder> UIWindow::nextResponder() const { return UIApplication::sharedApplication(); }

void UIWindow::drawOverSubviews(CGRect)
{
    auto c = UIGraphicsGetCurrentContext();
    CGRect status = UIApplication::sharedApplication()->statusBarFrame();
    // Without a context or with an empty bar, nothing is drawn and no timer is scheduled either.
    if (!c || CGRectIsEmpty(status))
        return;
    UIColor::blackColor()->setFill();
    CGContextFillRect(c, status);
    UIColor::whiteColor()->setFill();
    auto font = UIFont::boldSystemFontOfSize(12);
    CGFloat h = font->lineHeight();
    // The text is inset 8 points on each side and centred vertically; with a 20-point bar and a
    // 15-point line, its box starts at y = 2.5.
    CGRect text = CGRectMake(8, (status.size.height - h) / 2, status.size.width - 16, h);
    drawInRectWithFontLineBreakModeAlignment(statusBarText(), text, font, UILineBreakModeClip, UITextAlignmentCenter);
    const bool networkActivity = UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible();
    if (networkActivity)
        drawNetworkActivityIndicator(c);
    // A window not held by a shared_ptr (drawn once, for a picture) needs no redraw.
    std::weak_ptr<UIWindow> weak = std::static_pointer_cast<UIWindow>(weak_from_this().lock());
    // The network spinner turns while it shows: drawn again when its next spoke
    // leads, and not at all once it is off (the timer then finds nothing to do).
    if (networkActivity && !m_networkSpokeTimer && !weak.expired() && NSThread::isMainThread()) {
        // The extra microsecond makes the timer fire just after the next spoke leads, so the
        // redraw shows the new spoke. It is added to the common modes, so it also fires while the
        // run loop tracks a drag.
        m_networkSpokeTimer = NSTimer::timerWithTimeInterval(
            UIActivityIndicatorView::secondsToNextSpoke(Clock::now()) + 1e-6, false, [weak](NSTimer&) {
                // The timer is cleared before the redraw, so the next draw can schedule the
                // following one.
                if (auto self = weak.lock()) {
                    self->m_networkSpokeTimer.reset();
                    if (UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible())
                        self->setNeedsDisplay();
                }
            });
        NSRunLoop::mainRunLoop()->addTimer(m_networkSpokeTimer, NSRunLoopCommonModes);
    } else if (!networkActivity && m_networkSpokeTimer) {
        // Once the spinner is off, a pending redraw is cancelled.
        m_networkSpokeTimer->invalidate();
        m_networkSpokeTimer.reset();
    }
    if (!m_minuteTimer && !weak.expired()) {
        const double now = Clock::wallNow().secondsSince1970;
        // At 125.4 seconds, fmod gives 5.4 and the timer fires in 54.6 seconds, on the minute when
        // the HH:mm text changes; exactly on a minute it waits a full 60.
        const double toNextMinute = 60 - std::fmod(now, 60.0);
        m_minuteTimer = NSTimer::scheduledTimerWithTimeInterval(toNextMinute, false, [weak](NSTimer&) {
            if (auto self = weak.lock()) {
                self->m_minuteTimer.reset();
                self->setNeedsDisplay();
            }
        });
    }
}

void UIWindow::drawNetworkActivityIndicator(const CGContextRef& c)
{
    // White on the bar's black, turning as the spinners of the screens do.
    const CGRect box = networkActivityIndicatorFrame();
    const CGFloat r = box.size.width / 2;
    UIActivityIndicatorView::drawSpokes(c, CGPointMake(CGRectGetMidX(box), CGRectGetMidY(box)), r * 0.45f, r, 2,
        UIColor::whiteColor(), 0.3f, UIActivityIndicatorView::leadingSpokeAt(Clock::now()));
}

std::string UIWindow::statusBarText() { return NSDateFormatter("HH:mm").stringFromDate(Clock::wallNow()); }

void UIWindow::deliver(Tracked& t, UITouchPhase phase, UIEvent& event)
{
    // A view whose touch was cancelled, or a touch that hit no view, gets nothing more, not even
    // the end.
    if (t.viewCancelled || !t.view)
        return;
    UITouchSet set { t.touch };
    switch (phase) {
    case UITouchPhaseBegan:
        t.view->touchesBeganWithEvent(set, &event);
        break;
    case UITouchPhaseMoved:
    // A stationary phase reaches the view as a move.
    case UITouchPhaseStationary:
        t.view->touchesMovedWithEvent(set, &event);
        break;
    case UITouchPhaseEnded:
        t.view->touchesEndedWithEvent(set, &event);
        break;
    case UITouchPhaseCancelled:
        t.view->touchesCancelledWithEvent(set, &event);
        break;
    }
}

void UIWindow::settleRecognizers(Tracked& t, UIEvent& event)
{
    // The first recogniser that recognises makes the others fail (unless they
    // may run together) and, when it says so, takes the touch from the view.
    std::shared_ptr<UIGestureRecognizer> winner;
    // Recognisers are in collection order, those of the hit view first and then those of each
    // superview, so the closest view's recogniser wins a tie.
    for (auto& r : t.recognizers) {
        auto s = r->state();
        if (s == UIGestureRecognizerStateBegan || s == UIGestureRecognizerStateChanged
            || s == UIGestureRecognizerStateEnded) {
            winner = r;
            break;
        }
    }
    if (!winner)
        return;
    for (auto& r : t.recognizers) {
        // Only recognisers still undecided are made to fail; those already failed, ended or
        // running are left alone.
        if (r == winner || r->state() != UIGestureRecognizerStatePossible)
            continue;
        auto d1 = winner->delegate();
        auto d2 = r->delegate();
        // Either recogniser's delegate can allow the two to run together.
        bool together = (d1 && d1->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(*winner, *r))
            || (d2 && d2->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(*r, *winner));
        if (!together)
            r->touchesCancelledWithEvent({ t.touch }, &event);
    }
    // The view is sent a cancel once, and the flag makes deliver drop every later phase.
    if (winner->cancelsTouchesInView() && !t.viewCancelled) {
        deliver(t, UITouchPhaseCancelled, event);
        t.viewCancelled = true;
    }
}

void UIWindow::handleTouch(int finger, UITouchPhase phase, CGPoint point)
{
    FOUNDATION_CHECK_MAIN_THREAD();
    // Keeps the window alive while views and recognisers it calls may release it.
    auto keep = shared_from_this();
    double now = Clock::now();
    UIEvent event;
    event.setTimestamp(now);

    if (phase == UITouchPhaseBegan) {
        // A new touch for a finger still tracked first cancels the old one; the recursive call
        // takes the cancel path, which erases it.
        if (m_tracked.count(finger))
            handleTouch(finger, UITouchPhaseCancelled, point);
        Tracked t;
        t.touch = std::make_shared<UITouch>();
        t.touch->setWindow(protect<UIWindow>());
        t.touch->moveTo(point);
        t.touch->moveTo(point);
        t.touch->setTimestamp(now);
        t.touch->setPhase(UITouchPhaseBegan);
        // A touch beginning within kMultipleTapInterval seconds and kMultipleTapDistance points of
        // the last tap continues its count, so a third quick tap in place gets 3.
        bool again = now - m_lastTapTime <= kMultipleTapInterval
            && std::hypot(point.x - m_lastTapPoint.x, point.y - m_lastTapPoint.y) <= kMultipleTapDistance;
        t.touch->setTapCount(again ? m_lastTapCount + 1 : 1);
        t.start = point;
        t.view = hitTestWithEvent(point, &event);
        t.touch->setView(t.view);
        // Scroll views are collected innermost first, so the nearest one that accepts a drag gets
        // it.
        for (auto v = t.view; v; v = v->superview()) {
            for (auto& r : v->gestureRecognizers()) {
                if (!r->isEnabled())
                    continue;
                // A delegate can refuse the touch, and that recogniser then never sees it.
                if (auto d = r->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*r, *t.touch))
                    continue;
                t.recognizers.push_back(r);
                t.touch->mutableRecognizers().push_back(r);
            }
            if (auto sv = std::dynamic_pointer_cast<UIScrollView>(v))
                t.scrollViews.push_back(sv);
        }
        // The touch is stored before the recognisers are called, so the event's touch list
        // includes it.
        auto& tracked = m_tracked[finger] = std::move(t);
        std::vector<std::shared_ptr<UITouch>> all;
        for (auto& [f, other] : m_tracked)
            all.push_back(other.touch);
        event.setTouches(all);
        for (auto& r : tracked.recognizers)
            r->touchesBeganWithEvent({ tracked.touch }, &event);
        // Settling happens before the view's began; a recogniser that wins at once and cancels
        // touches gives the view a cancel and no began.
        settleRecognizers(tracked, event);
        deliver(tracked, UITouchPhaseBegan, event);
        return;
    }

    auto it = m_tracked.find(finger);
    // A phase for a finger not being tracked, such as a move after a cancel, is ignored.
    if (it == m_tracked.end())
        return;
    Tracked& t = it->second;
    t.touch->moveTo(point);
    t.touch->setTimestamp(now);
    t.touch->setPhase(phase);
    std::vector<std::shared_ptr<UITouch>> all;
    for (auto& [f, other] : m_tracked)
        all.push_back(other.touch);
    event.setTouches(all);

    if (phase == UITouchPhaseMoved) {
        for (auto& r : t.recognizers)
            r->touchesMovedWithEvent({ t.touch }, &event);
        settleRecognizers(t, event);
        // A drag is sought only while one finger is down and only until one scroll view takes it;
        // the translation is measured from where the touch began.
        if (!t.dragging && m_tracked.size() == 1) {
            CGPoint delta { point.x - t.start.x, point.y - t.start.y };
            for (auto& sv : t.scrollViews) {
                if (sv->canBeginDragWithTranslation(delta)) {
                    t.dragging = sv;
                    break;
                }
            }
            if (t.dragging) {
                // A scroll view that may cancel content touches takes the touch from the view for
                // the rest of the gesture.
                if (t.dragging->canCancelContentTouches() && !t.viewCancelled) {
                    deliver(t, UITouchPhaseCancelled, event);
                    t.viewCancelled = true;
                }
                // The drag starts from where the finger crossed the threshold.
                t.dragging->beginDragAt(t.start);
            }
        }
        if (t.dragging)
            t.dragging->dragTo(point);
        deliver(t, UITouchPhaseMoved, event);
        return;
    }

    // Every phase other than began and moved reaches here; only an end counts as an end, and every
    // other phase is handled as a cancel.
    bool ended = phase == UITouchPhaseEnded;
    for (auto& r : t.recognizers) {
        if (ended)
            r->touchesEndedWithEvent({ t.touch }, &event);
        else
            r->touchesCancelledWithEvent({ t.touch }, &event);
    }
    settleRecognizers(t, event);
    if (t.dragging)
        t.dragging->endDragAt(point);
    deliver(t, ended ? UITouchPhaseEnded : UITouchPhaseCancelled, event);
    // Only a touch that ended without dragging counts as the last tap for the next tap's count.
    if (ended && !t.dragging) {
        m_lastTapTime = now;
        m_lastTapPoint = point;
        m_lastTapCount = t.touch->tapCount();
    }
    // Copied because erasing the entry destroys t.
    auto recognizers = t.recognizers;
    m_tracked.erase(it);
    // Recognisers are reset only when the last finger lifts, and only those that are ended,
    // cancelled or failed, so a gesture on several fingers keeps its state until all are up.
    if (m_tracked.empty()) {
        for (auto& r : recognizers) {
            auto s = r->state();
            if (s == UIGestureRecognizerStateEnded || s == UIGestureRecognizerStateCancelled
                || s == UIGestureRecognizerStateFailed)
                r->reset();
        }
    }
}

void UIWindow::handleText(const std::string& text)
{
    FOUNDATION_CHECK_MAIN_THREAD();
    auto r = UIResponder::currentFirstResponder();
    // Text is dropped when there is no first responder or it takes no text input.
    if (r && r->acceptsTextInput())
        r->insertText(text);
}

void UIWindow::handleBackspace()
{
    auto r = UIResponder::currentFirstResponder();
    if (r && r->acceptsTextInput())
        r->deleteBackward();
}

namespace {

// Offers a key to the views on screen from the front (the last drawn
// first); a hidden view and what it holds are passed over.
bool offerFromTheFront(UIView& view, bool (UIResponder::*answer)())
{
    // A hidden view is passed over together with everything it holds.
    if (view.isHidden())
        return false;
    auto subviews = view.subviews();
    // Subviews are tried last-drawn first, each before its superview, and the first that takes the
    // key stops the search.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (offerFromTheFront(**it, answer))
            return true;
    return (view.*answer)();
}

// An alpha of 0.01 or less counts as not shown.
bool isShownAndTouchable(const UIView& v) { return !v.isHidden() && v.alpha() > 0.01f && v.isUserInteractionEnabled(); }

void collectTextInputs(const std::shared_ptr<UIView>& view, std::vector<std::shared_ptr<UIView>>& out)
{
    if (!isShownAndTouchable(*view))
        return;
    // A view taking text input is collected, and its own subviews are not searched.
    if (view->acceptsTextInput() && view->canBecomeFirstResponder()) {
        out.push_back(view);
        return;
    }
    for (auto& sub : view->subviews())
        collectTextInputs(sub, out);
}

// The text inputs a person sees on the window, in reading order: rows from
// the top, left to right within a row. One covered by something in front
// (an alert's dimming, another screen) is not among them.
std::vector<std::shared_ptr<UIView>> textInputsInReadingOrder(UIWindow& window)
{
    std::vector<std::shared_ptr<UIView>> all;
    collectTextInputs(window.protect<UIView>(), all);
    struct Placed {
        std::shared_ptr<UIView> view;
        CGRect frame;
    };
    std::vector<Placed> placed;
    CGRect visible = window.bounds();
    for (auto& v : all) {
        CGRect f = v->convertRectToView(v->bounds(), &window);
        // The input's centre is tested; one whose centre lies outside the window is left out.
        CGPoint probe = CGPointMake(CGRectGetMidX(f), CGRectGetMidY(f));
        if (!CGRectContainsPoint(visible, probe))
            continue;
        auto hit = window.hitTestWithEvent(probe, nullptr);
        bool reachable = false;
        // The input is reachable when the hit view at its centre is the input itself or one of its
        // subviews.
        for (auto h = hit; h && !reachable; h = h->superview())
            reachable = h == v;
        if (reachable)
            placed.push_back({ v, f });
    }
    // A stable sort keeps the collection order for inputs with equal tops.
    std::stable_sort(placed.begin(), placed.end(),
        [](const Placed& a, const Placed& b) { return a.frame.origin.y < b.frame.origin.y; });
    // Inputs whose tops lie within a few points of a row's first make one row.
    const CGFloat rowSlack = 8;
    for (size_t row = 0; row < placed.size();) {
        size_t end = row + 1;
        // Rows are measured from the row's first input: tops at 0, 6 and 12 put the first two in
        // one row, and 12 starts the next because 12 - 0 > 8.
        while (end < placed.size() && placed[end].frame.origin.y - placed[row].frame.origin.y <= rowSlack)
            ++end;
        std::stable_sort(placed.begin() + static_cast<long>(row), placed.begin() + static_cast<long>(end),
            [](const Placed& a, const Placed& b) { return a.frame.origin.x < b.frame.origin.x; });
        row = end;
    }
    std::vector<std::shared_ptr<UIView>> out;
    for (auto& p : placed)
        out.push_back(p.view);
    return out;
}

void moveFocus(UIWindow& window, bool backward)
{
    auto inputs = textInputsInReadingOrder(window);
    if (inputs.empty())
        return;
    auto current = UIResponder::currentFirstResponder();
    long n = static_cast<long>(inputs.size());
    long at = -1;
    for (long i = 0; i < n; ++i)
        if (inputs[static_cast<size_t>(i)] == current)
            at = i;
    // The next input that lets itself be focused; one whose delegate refuses is passed over.
    for (long step = 1; step <= n; ++step) {
        // With no input focused, a forward step starts at the first input and a backward one at
        // the last. With three inputs and the first focused, a backward step gives ((0 - 1) % 3 +
        // 3) % 3 = 2, the last.
        long i = at < 0 ? (backward ? n - step : step - 1) : ((at + (backward ? -step : step)) % n + n) % n;
        auto& candidate = inputs[static_cast<size_t>(i)];
        // Reaching the focused input again leaves focus where it is; an input that will not become
        // first responder is passed over.
        if (candidate == current || candidate->becomeFirstResponder())
            return;
    }
}

}  // namespace

void UIWindow::handleReturnKey()
{
    FOUNDATION_CHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    // When no view takes return as its default key, it is typed as a newline into the first
    // responder.
    if (!offerFromTheFront(*this, &UIResponder::handleDefaultKey))
        handleText("\n");
}

void UIWindow::handleEscape()
{
    FOUNDATION_CHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    offerFromTheFront(*this, &UIResponder::handleEscapeKey);
}

void UIWindow::handleTab(bool backward)
{
    FOUNDATION_CHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    // Focus moves whether or not a view takes the tab key.
    offerFromTheFront(*this, &UIResponder::handleTabKey);
    moveFocus(*this, backward);
}
