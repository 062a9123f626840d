/*
 * Scrolls and zooms content by moving the view's bounds origin, which serves as the content
 * offset, kept between limits set by the content size and inset. A drag runs beginDragAt, dragTo
 * and endDragAt into releaseDrag, which projects a flick or snaps to a page, lets the delegate
 * change the target, jumps there, and if it moved keeps m_decelerating set until a timer calls
 * finishDeceleration. The wheel either moves the offset directly or, with paging, acts as a
 * one-page flick through the same releaseDrag. One timer is shared by the animation and
 * deceleration notices, each new one invalidating the last. Zooming scales the delegate's view and
 * makes its frame the content size.
 */
#include "Platform/UIKit/UIScrollView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/NSTimer.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIGestureRecognizer.h"

#include <algorithm>
#include <cmath>

UIScrollView::UIScrollView(CGRect frame)
    : UIView(frame)
{
    // Content scrolled out of the bounds is not drawn.
    setClipsToBounds(true);
}

UIScrollView::~UIScrollView()
{
    if (m_timer)
        m_timer->invalidate();
    // Leaves the application's event-tracking mode if the view goes away mid-drag.
    setTracking(false);
}

void UIScrollView::setTracking(bool on)
{
    // The main loop runs in the tracking mode while the finger is down.
    if (on == m_tracking)
        return;
    // The guard keeps begin and end calls paired: setting the same state twice does nothing.
    m_tracking = on;
    if (on)
        UIApplication::beginEventTracking();
    else
        UIApplication::endEventTracking();
}

void UIScrollView::didMoveToWindow()
{
    // The pinch recognizer is made once, the first time the view is in a window; the weak capture
    // keeps the recognizer from keeping the view alive.
    if (!m_pinch && window()) {
        auto weak = weakSelf<UIScrollView>();
        m_pinch = std::make_shared<UIPinchGestureRecognizer>([weak](UIGestureRecognizer&) {
            if (auto self = weak.lock())
                self->handlePinch();
        });
        addGestureRecognizer(m_pinch);
    }
}

void UIScrollView::setContentSize(CGSize size) { m_contentSize = size; }

void UIScrollView::tellDidScroll()
{
    if (auto d = delegate())
        d->scrollViewDidScroll(*this);
}

void UIScrollView::setContentOffset(CGPoint offset)
{
    CGRect b = bounds();
    // An unchanged offset is not reported as a scroll.
    if (b.origin == offset)
        return;
    b.origin = offset;
    UIView::setBounds(b);
    setNeedsLayout();
    tellDidScroll();
}

void UIScrollView::setContentOffsetAnimated(CGPoint offset, bool animated)
{
    // Compared before setting, since afterwards the offsets are equal.
    bool moved = !(offset == contentOffset());
    // The offset changes at once; animated only delays scrollViewDidEndScrollingAnimation by
    // kScrollAnimationDuration, and nothing is sent when the offset did not change.
    setContentOffset(offset);
    if (!animated || !moved)
        return;
    if (m_timer)
        m_timer->invalidate();
    auto weak = weakSelf<UIScrollView>();
    m_timer = NSTimer::timerWithTimeInterval(kScrollAnimationDuration, false, [weak](NSTimer&) {
        if (auto self = weak.lock())
            if (auto d = self->delegate())
                d->scrollViewDidEndScrollingAnimation(*self);
    });
    // Common modes let the timer fire while the loop is in event tracking too.
    NSRunLoop::currentRunLoop()->addTimer(m_timer, NSRunLoopCommonModes);
}

void UIScrollView::setContentInset(UIEdgeInsets inset)
{
    // The offset stays where it is (and no scroll is reported): a drag being
    // released comes to rest inside the new inset instead.
    m_contentInset = inset;
}

// E.g. a top inset of 50 lets the offset reach y = -50, showing 50 points above the content.
CGPoint UIScrollView::minimumContentOffset() const { return { -m_contentInset.left, -m_contentInset.top }; }

CGPoint UIScrollView::maximumContentOffset() const
{
    CGPoint min = minimumContentOffset();
    CGSize b = bounds().size;
    // Content end plus inset, less the view size, never below the minimum; e.g. content 1000 high
    // in a 400 view gives 600, content 300 high gives the minimum.
    return { std::max(min.x, m_contentSize.width + m_contentInset.right - b.width),
        std::max(min.y, m_contentSize.height + m_contentInset.bottom - b.height) };
}

CGPoint UIScrollView::clampOffset(CGPoint o) const
{
    CGPoint min = minimumContentOffset(), max = maximumContentOffset();
    return { std::clamp(o.x, min.x, max.x), std::clamp(o.y, min.y, max.y) };
}

void UIScrollView::scrollRectToVisibleAnimated(CGRect rect, bool animated)
{
    CGRect b = bounds();
    CGPoint o = b.origin;
    // Per axis the far edge is brought in first and then the near edge, so a rect larger than the
    // view shows its start; e.g. bounds y 0–400, rect y 500 height 600: 700, then 500.
    if (CGRectGetMaxX(rect) > CGRectGetMaxX(b))
        o.x = CGRectGetMaxX(rect) - b.size.width;
    if (rect.origin.x < o.x)
        o.x = rect.origin.x;
    if (CGRectGetMaxY(rect) > CGRectGetMaxY(b))
        o.y = CGRectGetMaxY(rect) - b.size.height;
    if (rect.origin.y < o.y)
        o.y = rect.origin.y;
    setContentOffsetAnimated(clampOffset(o), animated);
}

void UIScrollView::scrollToTop()
{
    // The delegate can refuse; when it agrees it is told of the scroll to top at once, since the
    // offset is already set.
    if (!m_scrollsToTop)
        return;
    auto d = delegate();
    if (d && !d->scrollViewShouldScrollToTop(*this))
        return;
    // Only y moves, to the minimum, so a top inset stays in view.
    setContentOffsetAnimated({ contentOffset().x, minimumContentOffset().y }, true);
    if (d)
        d->scrollViewDidScrollToTop(*this);
}

bool UIScrollView::canBeginDragWithTranslation(CGPoint t) const
{
    if (!m_scrollEnabled || m_zooming)
        return false;
    CGSize b = bounds().size;
    // An axis can be dragged when content plus insets exceed the view, or when bouncing is forced;
    // a drag starts only past 10 points of movement on such an axis.
    bool canH = m_contentSize.width + m_contentInset.left + m_contentInset.right > b.width || m_alwaysBounceHorizontal;
    bool canV = m_contentSize.height + m_contentInset.top + m_contentInset.bottom > b.height || m_alwaysBounceVertical;
    const CGFloat threshold = 10;
    return (canH && std::fabs(t.x) > threshold) || (canV && std::fabs(t.y) > threshold);
}

void UIScrollView::beginDragAt(CGPoint windowPoint)
{
    // Keeps the view alive through the delegate calls.
    auto keep = shared_from_this();
    if (m_timer)
        m_timer->invalidate();
    // A settling flick is cut off: its timer stops and m_decelerating is cleared, so no
    // scrollViewDidEndDecelerating is sent for it.
    m_decelerating = false;
    m_dragging = true;
    setTracking(true);
    m_dragStartPoint = windowPoint;
    m_dragStartOffset = contentOffset();
    m_lastPoint = windowPoint;
    m_lastTime = Clock::now();
    m_velocity = {};
    if (auto d = delegate())
        d->scrollViewWillBeginDragging(*this);
}

void UIScrollView::dragTo(CGPoint windowPoint)
{
    if (!m_dragging)
        return;
    auto keep = shared_from_this();
    CGSize b = bounds().size;
    bool canH = m_contentSize.width + m_contentInset.left + m_contentInset.right > b.width || m_alwaysBounceHorizontal;
    bool canV = m_contentSize.height + m_contentInset.top + m_contentInset.bottom > b.height || m_alwaysBounceVertical;
    // From the start offset and the total finger movement, not step by step; e.g. a finger moved
    // 30 right gives an x offset 30 lower.
    CGPoint o = m_dragStartOffset;
    if (canH)
        o.x -= windowPoint.x - m_dragStartPoint.x;
    if (canV)
        o.y -= windowPoint.y - m_dragStartPoint.y;
    CGPoint min = minimumContentOffset(), max = maximumContentOffset();
    // Past an end with bouncing, half the overshoot shows: lo 0 and v -40 give -20; without
    // bouncing the offset stops at the end.
    auto band = [this](CGFloat v, CGFloat lo, CGFloat hi) {
        if (v < lo)
            return m_bounces ? lo - (lo - v) / 2 : lo;
        if (v > hi)
            return m_bounces ? hi + (v - hi) / 2 : hi;
        return v;
    };
    o.x = band(o.x, min.x, max.x);
    o.y = band(o.y, min.y, max.y);
    double now = Clock::now();
    // Velocity is in points per millisecond over the last move only, signed as the offset moves; a
    // zero interval keeps the previous value.
    double dtMs = (now - m_lastTime) * 1000;
    if (dtMs > 0)
        m_velocity = { static_cast<CGFloat>(-(windowPoint.x - m_lastPoint.x) / dtMs),
            static_cast<CGFloat>(-(windowPoint.y - m_lastPoint.y) / dtMs) };
    m_lastPoint = windowPoint;
    m_lastTime = now;
    setContentOffset(o);
}

void UIScrollView::endDragAt(CGPoint windowPoint)
{
    if (!m_dragging)
        return;
    auto keep = shared_from_this();
    setTracking(false);
    releaseDrag();
}

void UIScrollView::releaseDrag()
{
    CGPoint o = contentOffset();
    CGPoint target;
    CGPoint projected = o;
    if (m_pagingEnabled) {
        CGSize page = bounds().size;
        auto snap = [](CGFloat offset, CGFloat start, CGFloat pageSize, CGFloat velocity) -> CGFloat {
            if (pageSize <= 0)
                return offset;
            // A flick faster than 0.3 moves one page from where the drag began, else the nearest
            // page to the current offset; e.g. page 320, start 640, velocity 0.5 gives 960; offset
            // 790 at rest gives 640.
            CGFloat startPage = std::round(start / pageSize);
            CGFloat p;
            if (velocity > 0.3f)
                p = startPage + 1;
            else if (velocity < -0.3f)
                p = startPage - 1;
            else
                p = std::round(offset / pageSize);
            return p * pageSize;
        };
        projected = { snap(o.x, m_dragStartOffset.x, page.width, m_velocity.x),
            snap(o.y, m_dragStartOffset.y, page.height, m_velocity.y) };
        target = clampOffset(projected);
    } else {
        // The flick travels velocity × r/(1−r); e.g. rate 0.998 gives 499, so velocity 1 goes 499
        // points further.
        CGFloat k = m_decelerationRate / (1 - m_decelerationRate);
        projected = { o.x + m_velocity.x * k, o.y + m_velocity.y * k };
        target = clampOffset(projected);
    }
    // Remembers the computed target so a change by the delegate can be told apart afterwards.
    CGPoint proposed = target;
    if (auto d = delegate())
        d->scrollViewWillEndDraggingWithVelocityTargetContentOffset(*this, m_velocity, &target);
    // Decelerating means the target differs from the current offset.
    bool decelerate = !(target == o);
    m_dragging = false;
    if (auto d = delegate())
        d->scrollViewDidEndDraggingWillDecelerate(*this, decelerate);
    // The resting point is settled only now, so that an inset set by the
    // delegate on release (a pull-to-refresh header) is where it comes to rest.
    // A target the delegate chose is kept, within the bounds as they are now.
    target = target == proposed ? clampOffset(projected) : clampOffset(target);
    // Even with no deceleration the offset is set, since re-clamping against a new inset may have
    // moved the target.
    if (!decelerate) {
        setContentOffset(target);
        return;
    }
    m_decelerating = true;
    if (auto d = delegate())
        d->scrollViewWillBeginDecelerating(*this);
    // The content jumps to the target now; the timer only marks the end of deceleration after
    // kDecelerationDuration.
    setContentOffset(target);
    if (m_timer)
        m_timer->invalidate();
    auto weak = weakSelf<UIScrollView>();
    m_timer = NSTimer::timerWithTimeInterval(kDecelerationDuration, false, [weak](NSTimer&) {
        if (auto self = weak.lock())
            self->finishDeceleration();
    });
    NSRunLoop::currentRunLoop()->addTimer(m_timer, NSRunLoopCommonModes);
}

bool UIScrollView::canScrollByWheel(CGPoint delta) const
{
    if (!m_scrollEnabled || m_zooming || m_dragging)
        return false;
    CGPoint min = minimumContentOffset(), max = maximumContentOffset();
    // An offset the content shrank under (a table reloaded shorter) is past
    // the ends even where the content fits: the wheel brings it back, as a drag does.
    CGPoint o = contentOffset(), kept = clampOffset(o);
    // An axis counts only if it has room to scroll or its offset lies outside the limits; a drag
    // in progress blocks the wheel.
    return (delta.x != 0 && (max.x > min.x || kept.x != o.x)) || (delta.y != 0 && (max.y > min.y || kept.y != o.y));
}

void UIScrollView::scrollByWheel(CGPoint delta)
{
    if (!canScrollByWheel(delta))
        return;
    auto keep = shared_from_this();
    CGPoint min = minimumContentOffset(), max = maximumContentOffset();
    // An axis with no room gets no delta, yet clampOffset below still pulls a stray offset on it
    // back inside.
    if (max.x <= min.x)
        delta.x = 0;
    if (max.y <= min.y)
        delta.y = 0;
    if (!m_pagingEnabled) {
        // A flick still settling is overtaken by the wheel, and told as ended.
        if (m_decelerating) {
            if (m_timer)
                m_timer->invalidate();
            finishDeceleration();
        }
        CGPoint o = contentOffset();
        setContentOffset(clampOffset({ o.x + delta.x, o.y + delta.y }));
        return;
    }
    // A page a step: a short flick the delegate hears of as one, so what
    // follows pages (a page control, a page counter) follows the wheel too.
    // The turn before, still settling, is told as ended first.
    if (m_timer)
        m_timer->invalidate();
    if (m_decelerating)
        finishDeceleration();
    // Acts as a drag: m_dragging set, start offset the current one, velocity ±1, which passes the
    // 0.3 threshold so snap moves exactly one page; an axis with no delta rounds to its nearest
    // page.
    m_dragging = true;
    m_dragStartOffset = contentOffset();
    auto sign = [](CGFloat v) -> CGFloat { return v > 0 ? 1 : v < 0 ? -1 : 0; };
    m_velocity = { sign(delta.x), sign(delta.y) };
    if (auto d = delegate())
        d->scrollViewWillBeginDragging(*this);
    releaseDrag();
}

void UIScrollView::finishDeceleration()
{
    // Only one scrollViewDidEndDecelerating is sent per flick, however many paths reach here.
    if (!m_decelerating)
        return;
    m_decelerating = false;
    if (auto d = delegate())
        d->scrollViewDidEndDecelerating(*this);
}

void UIScrollView::applyZoom(CGFloat scale, CGPoint anchorInContent, bool keepAnchor)
{
    auto d = delegate();
    auto view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    if (!view)
        return;
    CGFloat old = m_zoomScale;
    m_zoomScale = scale;
    // After scaling, the frame is put back at the origin and its scaled size becomes the content
    // size.
    view->setTransform(CGAffineTransformMakeScale(scale, scale));
    CGRect f = view->frame();
    view->setFrame(CGRectMake(0, 0, f.size.width, f.size.height));
    setContentSize(view->frame().size);
    if (keepAnchor && old > 0) {
        // The content point under the anchor stays where it is on screen.
        CGPoint o = contentOffset();
        // The content point under the anchor scales by the ratio and the offset follows it; e.g.
        // scale 1 to 2, anchor (100, 50) goes to (200, 100), offset +100, +50.
        CGFloat ratio = scale / old;
        CGPoint newAnchor { anchorInContent.x * ratio, anchorInContent.y * ratio };
        o.x += newAnchor.x - anchorInContent.x;
        o.y += newAnchor.y - anchorInContent.y;
        setContentOffset(clampOffset(o));
    }
    d->scrollViewDidZoom(*this);
}

void UIScrollView::setZoomScaleAnimated(CGFloat scale, bool animated)
{
    // The upper bound is raised to the minimum so std::clamp always gets lo ≤ hi.
    scale = std::clamp(scale, m_minZoom, std::max(m_minZoom, m_maxZoom));
    CGRect b = bounds();
    // The bounds midpoint is the content point at the centre of the view, which stays put.
    applyZoom(scale, { CGRectGetMidX(b), CGRectGetMidY(b) }, true);
}

void UIScrollView::zoomToRectAnimated(CGRect rect, bool animated)
{
    CGSize b = bounds().size;
    if (rect.size.width <= 0 || rect.size.height <= 0)
        return;
    // The smaller ratio fits the whole rect; e.g. view 320×480, rect 160×160 gives min(2, 3) = 2.
    CGFloat scale = std::min(b.width / rect.size.width, b.height / rect.size.height);
    scale = std::clamp(scale, m_minZoom, std::max(m_minZoom, m_maxZoom));
    applyZoom(scale, {}, false);
    // The rect's origin is in unzoomed content coordinates, so it is scaled to reach the new
    // offset.
    setContentOffsetAnimated(clampOffset({ rect.origin.x * scale, rect.origin.y * scale }), animated);
    if (auto d = delegate()) {
        auto view = d->viewForZoomingInScrollView(*this);
        d->scrollViewDidEndZoomingWithViewAtScale(*this, view.get(), m_zoomScale);
    }
}

void UIScrollView::handlePinch()
{
    auto d = delegate();
    auto view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    // With no zoom range, a pinch does nothing.
    if (!m_pinch || !view || m_maxZoom <= m_minZoom)
        return;
    auto state = m_pinch->state();
    CGPoint anchor = m_pinch->locationInView(this);
    if (state == UIGestureRecognizerStateBegan) {
        m_zooming = true;
        // The recognizer's scale is relative to the pinch start, so it multiplies the scale held
        // then.
        m_pinchStartScale = m_zoomScale;
        d->scrollViewWillBeginZoomingWithView(*this, view.get());
    }
    if (state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateChanged) {
        // With bouncesZoom a pinch may go to half the minimum or 1.5 times the maximum; on release
        // the scale returns inside the range.
        CGFloat lo = m_bouncesZoom ? m_minZoom * 0.5f : m_minZoom;
        CGFloat hi = m_bouncesZoom ? m_maxZoom * 1.5f : m_maxZoom;
        applyZoom(std::clamp(m_pinchStartScale * m_pinch->scale(), lo, hi), anchor, true);
    } else if (state == UIGestureRecognizerStateEnded || state == UIGestureRecognizerStateCancelled) {
        m_zooming = false;
        applyZoom(std::clamp(m_zoomScale, m_minZoom, m_maxZoom), anchor, true);
        d->scrollViewDidEndZoomingWithViewAtScale(*this, view.get(), m_zoomScale);
    }
}
