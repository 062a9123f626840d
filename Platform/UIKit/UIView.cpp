/*
 * Implements the view tree on top of CALayer. Geometry setters write through to the view's layer,
 * and the subview list runs from back to front. Moving a view between parents notifies it and its
 * subtree before and after the move. Layout is deferred: setNeedsLayout marks a view and queues
 * one pass on the main run loop, which lays out every window's tree from the top down. Animations
 * are recorded here, not interpolated: a block pushes an AnimationState, setters called inside it
 * note the view and property changed, and committing moves it to s_running with a timer that ends
 * it after its total time.
 */
#include "Platform/UIKit/UIView.h"
#include "Platform/Foundation/MainThreadCheck.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/NSTimer.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIViewRendering.h"
#include "Platform/UIKit/UIWindow.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

// One animation from its begin to its end; record is what runningAnimations reports.
struct AnimationState {
    UIViewAnimationRecord record;
    std::function<void(bool)> completion;
    std::function<void(const std::string&, void*)> willStart;
    std::function<void(const std::string&, bool, void*)> didStop;
    std::weak_ptr<void> delegate;
    // Set once a delegate is given, so an expired delegate can be told apart from none. The
    // willStart and didStop callbacks are skipped once a given delegate has expired.
    bool hasDelegate = false;
    void* context = nullptr;
    // The views and the properties of them this animation changes.
    struct Change {
        std::weak_ptr<UIView> view;
        unsigned property;
    };
    std::vector<Change> views;
    std::shared_ptr<NSTimer> timer;
    // Lets finishAnimation act only once, whether the timer fires or a later animation takes over.
    bool done = false;
};

// Blocks still being built, innermost last; setters called inside a block apply to the last one.
std::vector<std::shared_ptr<AnimationState>> s_building;
// Committed animations that have not finished; finishAnimation removes them.
std::vector<std::shared_ptr<AnimationState>> s_running;
bool s_animationsEnabled = true;
// Keeps at most one layout pass queued at a time.
bool s_layoutPassScheduled = false;

void finishAnimation(const std::shared_ptr<AnimationState>& a, bool finished)
{
    if (a->done)
        return;
    a->done = true;
    if (a->timer)
        a->timer->invalidate();
    // Removed before the callbacks run, so runningAnimations no longer lists it and a callback
    // that starts a new animation is not ended by this one. Completion runs even when didStop is
    // skipped.
    s_running.erase(std::remove(s_running.begin(), s_running.end(), a), s_running.end());
    bool delegateAlive = !a->hasDelegate || !a->delegate.expired();
    if (a->didStop && delegateAlive)
        a->didStop(a->record.name, finished, a->context);
    if (a->completion)
        a->completion(finished);
}

void commitAnimation(std::shared_ptr<AnimationState> a)
{
    a->record.startTime = Clock::now();
    // A repeating animation gets no timer. It stays running until a later animation takes over one
    // of its properties or its view's layer removes all animations.
    bool forever = a->record.repeatCount == HUGE_VALF_REPEAT || std::isinf(a->record.repeatCount)
        || (a->record.options & UIViewAnimationOptionRepeat);
    double pass = a->record.duration * (a->record.autoreverses ? 2 : 1);
    // A repeat count below 1 still counts as one pass. For example, duration 0.3 with autoreverse,
    // delay 0.1 and count 2 gives a pass of 0.6 and a total of 0.1 + 1.2 = 1.3 seconds.
    double total = a->record.delay + pass * std::max(1.0f, a->record.repeatCount);
    // With animations disabled, the animation still runs its callbacks, but its timer has a zero
    // interval.
    if (!s_animationsEnabled) {
        total = 0;
        forever = false;
    }
    // Taking over a property another animation is changing ends that one, unfinished.
    auto running = s_running;
    for (auto& other : running) {
        bool overlaps = std::any_of(other->views.begin(), other->views.end(), [&](const AnimationState::Change& c) {
            auto view = c.view.lock();
            return view && std::any_of(a->views.begin(), a->views.end(), [&](const AnimationState::Change& mine) {
                // Two changes overlap when they are on the same live view and their property bits
                // share at least one bit.
                return mine.view.lock() == view && (mine.property & c.property);
            });
        });
        if (overlaps)
            finishAnimation(other, false);
    }
    s_running.push_back(a);
    bool delegateAlive = !a->hasDelegate || !a->delegate.expired();
    if (a->willStart && delegateAlive)
        a->willStart(a->record.name, a->context);
    if (forever)
        return;
    // The timer holds the state only weakly; s_running owns it until it finishes.
    std::weak_ptr<AnimationState> weak = a;
    a->timer = NSTimer::timerWithTimeInterval(std::max(0.0, total), false, [weak](NSTimer&) {
        if (auto s = weak.lock())
            finishAnimation(s, true);
    });
    NSRunLoop::currentRunLoop()->addTimer(a->timer, NSRunLoopCommonModes);
}

AnimationState* building() { return s_building.empty() ? nullptr : s_building.back().get(); }

// Sets one setting of the animation block being built; outside a block there is none to set.
template <typename T> void setBuilding(T UIViewAnimationRecord::*setting, std::type_identity_t<T> value)
{
    if (auto* a = building())
        a->record.*setting = value;
}

UIViewAnimationCurve curveOfOptions(unsigned options)
{
    // The curve is held in bits 16 to 19 of the options; for example, options 0x20000 give curve
    // 2.
    return static_cast<UIViewAnimationCurve>((options >> 16) & 0xF);
}

void scheduleLayoutPass()
{
    if (s_layoutPassScheduled)
        return;
    s_layoutPassScheduled = true;
    NSRunLoop::mainRunLoop()->performBlock([] {
        // The flag is cleared before laying out, so setNeedsLayout called during the pass queues
        // another pass.
        s_layoutPassScheduled = false;
        for (auto& w : UIWindow::allWindows())
            w->layoutIfNeeded();
    });
}

}  // namespace

UIView::UIView(CGRect frame)
    : UIView(frame, CALayer::layer())
{
}

UIView::UIView(CGRect frame, std::shared_ptr<CALayer> layer)
    : m_layer(layer ? std::move(layer) : CALayer::layer())
{
    m_layer->setFrame(frame);
    m_layer->setBounds(CGRectMake(0, 0, frame.size.width, frame.size.height));
    // When the layer drops all its animations, this view's recorded animations end too, reported
    // as unfinished.
    m_layer->setRemoveAllAnimationsObserver([this] { endAnimationsOnThisView(); });
    // Rendering the view's layer draws the view with its subviews.
    m_layer->setViewRenderer([this](const CGContextRef& context) { UIViewRenderTree(*this, context); });
}

UIView::~UIView()
{
    // The layer's callbacks capture this view by raw pointer, so they are cleared before the view
    // goes. Subviews keep only a raw pointer to their parent, so those pointers are nulled as
    // well.
    m_layer->setRemoveAllAnimationsObserver(nullptr);
    m_layer->setViewRenderer(nullptr);
    for (auto& sub : m_subviews)
        sub->m_superview = nullptr;
}

std::shared_ptr<UIView> UIView::superview() const
{
    // m_superview is a raw pointer, so the result is null when the superview isn't held by a
    // shared_ptr.
    return m_superview ? std::static_pointer_cast<UIView>(m_superview->weak_from_this().lock()) : nullptr;
}

CGRect UIView::frame() const { return m_layer->frame(); }

void UIView::setFrame(CGRect frame)
{
    // The new bounds are read from the layer after the frame is applied. Only a size change
    // resizes subviews and marks the view for layout; a pure move does neither.
    CGSize old = m_layer->bounds().size;
    m_layer->setFrame(frame);
    noteAnimatedChange(AnimatedPosition | AnimatedBounds);
    if (!(m_layer->bounds().size == old)) {
        resizeSubviewsWithOldSize(old);
        setNeedsLayout();
    }
}

CGRect UIView::bounds() const { return m_layer->bounds(); }

void UIView::setBounds(CGRect bounds)
{
    CGSize old = m_layer->bounds().size;
    m_layer->setBounds(bounds);
    noteAnimatedChange(AnimatedBounds);
    if (!(bounds.size == old)) {
        resizeSubviewsWithOldSize(old);
        setNeedsLayout();
    }
}

CGPoint UIView::center() const { return m_layer->position(); }

void UIView::setCenter(CGPoint center)
{
    m_layer->setPosition(center);
    noteAnimatedChange(AnimatedPosition);
}

CGAffineTransform UIView::transform() const { return m_layer->affineTransform(); }

void UIView::setTransform(CGAffineTransform transform)
{
    m_layer->setAffineTransform(transform);
    noteAnimatedChange(AnimatedTransform);
}

void UIView::setAlpha(CGFloat alpha)
{
    m_layer->setOpacity(alpha);
    noteAnimatedChange(AnimatedAlpha);
}

void UIView::setHidden(bool hidden)
{
    // Hiding a view first makes any first responder in its subtree resign; showing it does nothing
    // extra.
    if (hidden && !m_layer->isHidden()) {
        auto first = UIResponder::currentFirstResponder();
        if (auto v = std::dynamic_pointer_cast<UIView>(first); v && v->isDescendantOfView(this))
            v->resignFirstResponder();
    }
    m_layer->setHidden(hidden);
}

void UIView::setBackgroundColor(std::shared_ptr<UIColor> color)
{
    m_backgroundColor = std::move(color);
    noteAnimatedChange(AnimatedBackgroundColor);
    setNeedsDisplay();
}

std::shared_ptr<UIView> UIView::viewWithTag(long tag)
{
    // Searches depth first, the view before its subviews, and returns the first match.
    if (m_tag == tag)
        return sharedView();
    for (auto& sub : m_subviews)
        if (auto found = sub->viewWithTag(tag))
            return found;
    return nullptr;
}

std::shared_ptr<UIWindow> UIView::window() const
{
    // The search starts at the superview, so a view is never returned as its own window.
    const UIView* v = this;
    while (auto s = v->superview()) {
        if (auto w = std::dynamic_pointer_cast<UIWindow>(s))
            return w;
        v = s.get();
    }
    return nullptr;
}

bool UIView::isSubview(const UIView* v) const { return indexOfSubview(v) >= 0; }

long UIView::indexOfSubview(const UIView* v) const
{
    for (size_t i = 0; i < m_subviews.size(); ++i)
        if (m_subviews[i].get() == v)
            return static_cast<long>(i);
    return -1;
}

void UIView::notifyWindowChange(UIWindow* oldWindow, UIWindow* newWindow, bool before)
{
    // No callbacks are sent when the window doesn't change. Subviews are walked over a copy
    // because the callbacks may change the list.
    if (oldWindow == newWindow)
        return;
    if (before)
        willMoveToWindow(newWindow);
    else
        didMoveToWindow();
    auto subs = m_subviews;
    for (auto& sub : subs)
        sub->notifyWindowChange(oldWindow, newWindow, before);
}

void UIView::insertSubviewAtIndex(const std::shared_ptr<UIView>& view, long index)
{
    FOUNDATION_CHECK_MAIN_THREAD();
    // A null view, the view itself, or one of its ancestors is ignored, since adding it would make
    // a cycle.
    if (!view || view.get() == this || isDescendantOfView(view.get()))
        return;
    auto keep = view;
    auto oldSuper = keep->superview();
    // Reordering within the same parent sends no move or window callbacks.
    if (oldSuper.get() == this) {
        long at = indexOfSubview(keep.get());
        m_subviews.erase(m_subviews.begin() + at);
        // The index is clamped: -3 becomes 0, and 99 with two other subviews becomes 2.
        index = std::clamp(index, 0L, static_cast<long>(m_subviews.size()));
        m_subviews.insert(m_subviews.begin() + index, keep);
        CALayer::noteDisplayChanged();
        return;
    }
    auto oldWindow = keep->window();
    auto newWindow = window();
    // A view may be built from its constructor, before anything owns it: only a window needs itself here.
    if (auto* w = dynamic_cast<UIWindow*>(this))
        newWindow = w->protect<UIWindow>();
    // The will-callbacks run while the view is still in its old parent, and the did-callbacks run
    // after it is attached here.
    keep->willMoveToSuperview(this);
    keep->notifyWindowChange(oldWindow.get(), newWindow.get(), true);
    if (oldSuper) {
        oldSuper->willRemoveSubview(keep.get());
        auto& list = oldSuper->m_subviews;
        list.erase(list.begin() + oldSuper->indexOfSubview(keep.get()));
    }
    index = std::clamp(index, 0L, static_cast<long>(m_subviews.size()));
    m_subviews.insert(m_subviews.begin() + index, keep);
    keep->m_superview = this;
    keep->didMoveToSuperview();
    keep->notifyWindowChange(oldWindow.get(), newWindow.get(), false);
    didAddSubview(keep.get());
    keep->setNeedsLayout();
    // The receiver is laid out again on the next pass, unless this is its own layout adding the view.
    if (!m_inLayout)
        setNeedsLayout();
}

void UIView::addSubview(const std::shared_ptr<UIView>& view)
{
    // A view that is already a subview is only brought to the front.
    if (view && view->superview().get() == this) {
        bringSubviewToFront(view);
        return;
    }
    insertSubviewAtIndex(view, static_cast<long>(m_subviews.size()));
}

void UIView::insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling)
{
    long at = sibling ? indexOfSubview(sibling.get()) : -1;
    if (at < 0) {
        addSubview(view);
        return;
    }
    // Removing the view from in front of the sibling shifts the sibling down one. With [v, s, t],
    // placing v above s makes at 0; insertion at 1 then yields [s, v, t].
    if (view && view->superview().get() == this && indexOfSubview(view.get()) < at)
        --at;
    insertSubviewAtIndex(view, at + 1);
}

void UIView::insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling)
{
    // A null or missing sibling falls back to adding the view at the front.
    long at = sibling ? indexOfSubview(sibling.get()) : -1;
    if (at < 0) {
        addSubview(view);
        return;
    }
    if (view && view->superview().get() == this && indexOfSubview(view.get()) < at)
        --at;
    insertSubviewAtIndex(view, at);
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view)
{
    // Only existing subviews are moved, and no callbacks are sent.
    long at = view ? indexOfSubview(view.get()) : -1;
    if (at < 0)
        return;
    auto keep = m_subviews[static_cast<size_t>(at)];
    m_subviews.erase(m_subviews.begin() + at);
    m_subviews.push_back(keep);
    CALayer::noteDisplayChanged();
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view)
{
    long at = view ? indexOfSubview(view.get()) : -1;
    if (at < 0)
        return;
    auto keep = m_subviews[static_cast<size_t>(at)];
    m_subviews.erase(m_subviews.begin() + at);
    m_subviews.insert(m_subviews.begin(), keep);
    CALayer::noteDisplayChanged();
}

void UIView::exchangeSubviewAtIndexWithSubviewAtIndex(long a, long b)
{
    long n = static_cast<long>(m_subviews.size());
    // Indices outside the list are ignored.
    if (a < 0 || b < 0 || a >= n || b >= n)
        return;
    std::swap(m_subviews[static_cast<size_t>(a)], m_subviews[static_cast<size_t>(b)]);
    CALayer::noteDisplayChanged();
}

void UIView::removeFromSuperview()
{
    auto super = superview();
    if (!super)
        return;
    // Keeps the view alive after its parent's list, possibly its last owner, lets go of it.
    auto keep = sharedView();
    auto oldWindow = window();
    // A first responder inside the removed subtree resigns before any callbacks run.
    if (auto first = std::dynamic_pointer_cast<UIView>(UIResponder::currentFirstResponder());
        first && first->isDescendantOfView(this))
        first->resignFirstResponder();
    willMoveToSuperview(nullptr);
    notifyWindowChange(oldWindow.get(), nullptr, true);
    super->willRemoveSubview(this);
    auto& list = super->m_subviews;
    long at = super->indexOfSubview(this);
    if (at >= 0)
        list.erase(list.begin() + at);
    m_superview = nullptr;
    CALayer::noteDisplayChanged();
    didMoveToSuperview();
    notifyWindowChange(oldWindow.get(), nullptr, false);
}

bool UIView::isDescendantOfView(const UIView* view) const
{
    if (!view)
        return false;
    // Walks the raw parent pointers; a view counts as its own descendant.
    for (const UIView* v = this; v;) {
        if (v == view)
            return true;
        v = v->m_superview;
    }
    return false;
}

void UIView::setNeedsLayout()
{
    m_needsLayout = true;
    CALayer::noteDisplayChanged();
    scheduleLayoutPass();
}

void UIView::layoutIfNeeded()
{
    // Held so a layoutSubviews that removes this view can't destroy it mid-pass.
    auto keep = sharedView();
    if (m_needsLayout) {
        m_needsLayout = false;
        // m_inLayout stops subviews added by layoutSubviews from marking this view again.
        m_inLayout = true;
        layoutSubviews();
        m_inLayout = false;
    }
    // Subviews are visited even when this view needed no layout, since they may be marked
    // themselves.
    auto subs = m_subviews;
    for (auto& sub : subs)
        sub->layoutIfNeeded();
}

void UIView::sizeToFit()
{
    // Keeps the origin and takes the size sizeThatFits gives for the current size.
    CGSize size = sizeThatFits(bounds().size);
    CGRect f = frame();
    f.size = size;
    setFrame(f);
}

void UIView::setNeedsDisplay() { m_layer->setNeedsDisplay(); }

void UIView::resizeSubviewsWithOldSize(CGSize oldSize)
{
    if (!m_autoresizesSubviews)
        return;
    CGSize newSize = bounds().size;
    CGFloat dw = newSize.width - oldSize.width;
    CGFloat dh = newSize.height - oldSize.height;
    if (dw == 0 && dh == 0)
        return;
    // Each axis shares its change among its flexible parts in proportion to their sizes.
    auto share = [](CGFloat delta, bool flexA, CGFloat a, bool flexB, CGFloat b, bool flexC, CGFloat c, CGFloat& outA,
                     CGFloat& outB) {
        outA = outB = 0;
        int count = flexA + flexB + flexC;
        // With no flexible part on an axis, the frame keeps its place and size on that axis.
        if (count == 0 || delta == 0)
            return;
        CGFloat sum = (flexA ? a : 0) + (flexB ? b : 0) + (flexC ? c : 0);
        if (sum > 0) {
            outA = flexA ? delta * a / sum : 0;
            outB = flexB ? delta * b / sum : 0;
        } else {
            outA = flexA ? delta / count : 0;
            outB = flexB ? delta / count : 0;
        }
    };
    auto subs = m_subviews;
    for (auto& sub : subs) {
        unsigned m = sub->autoresizingMask();
        if (m == UIViewAutoresizingNone)
            continue;
        CGRect f = sub->frame();
        CGFloat left = f.origin.x, width = f.size.width, right = oldSize.width - CGRectGetMaxX(f);
        CGFloat top = f.origin.y, height = f.size.height, bottom = oldSize.height - CGRectGetMaxY(f);
        CGFloat dLeft, dWidth, dTop, dHeight;
        share(dw, m & UIViewAutoresizingFlexibleLeftMargin, left, m & UIViewAutoresizingFlexibleWidth, width,
            m & UIViewAutoresizingFlexibleRightMargin, right, dLeft, dWidth);
        share(dh, m & UIViewAutoresizingFlexibleTopMargin, top, m & UIViewAutoresizingFlexibleHeight, height,
            m & UIViewAutoresizingFlexibleBottomMargin, bottom, dTop, dHeight);
        // Applied through setFrame, so a resized subview resizes its own subviews in turn.
        sub->setFrame(CGRectMake(left + dLeft, top + dTop, width + dWidth, height + dHeight));
    }
}

std::shared_ptr<UIView> UIView::hitTestWithEvent(CGPoint point, UIEvent* event)
{
    // An alpha below 0.01 counts as invisible for touches.
    if (isHidden() || !m_userInteractionEnabled || alpha() < 0.01f)
        return nullptr;
    // A view being animated takes no touches unless its animation allows them.
    if (!s_running.empty() && isInAnimationWithoutInteraction())
        return nullptr;
    if (!pointInsideWithEvent(point, event))
        return nullptr;
    auto subs = m_subviews;
    // The front-most subview, last in the list, is tried first, with the point in its own
    // coordinates.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        CGPoint p = (*it)->convertPointFromView(point, this);
        if (auto hit = (*it)->hitTestWithEvent(p, event))
            return hit;
    }
    return sharedView();
}

bool UIView::pointInsideWithEvent(CGPoint point, UIEvent*) { return CGRectContainsPoint(bounds(), point); }

namespace {

CGPoint toSuperview(const UIView& v, CGPoint p)
{
    CGRect b = v.bounds();
    CGPoint anchor = v.layer()->anchorPoint();
    // The bounds point is taken relative to the anchor point, then transformed, then placed around
    // the center, which is the layer's position. With bounds 100 by 50, anchor 0.5, 0.5 and center
    // (200, 100), point (0, 0) maps to (150, 75).
    CGPoint q { p.x - b.origin.x - b.size.width * anchor.x, p.y - b.origin.y - b.size.height * anchor.y };
    CGAffineTransform t = v.transform();
    if (!CGAffineTransformIsIdentity(t))
        q = CGPointApplyAffineTransform(q, t);
    CGPoint c = v.center();
    return { c.x + q.x, c.y + q.y };
}

CGPoint fromSuperview(const UIView& v, CGPoint p)
{
    CGPoint c = v.center();
    CGPoint q { p.x - c.x, p.y - c.y };
    CGAffineTransform t = v.transform();
    // Undoes toSuperview in reverse order, using the inverted transform.
    if (!CGAffineTransformIsIdentity(t))
        q = CGPointApplyAffineTransform(q, CGAffineTransformInvert(t));
    CGRect b = v.bounds();
    CGPoint anchor = v.layer()->anchorPoint();
    return { q.x + b.origin.x + b.size.width * anchor.x, q.y + b.origin.y + b.size.height * anchor.y };
}

// The chain from `v` up to its root, `v` first. A window is the root of its
// tree: its own coordinates are the screen's.
std::vector<const UIView*> chainToRoot(const UIView* v)
{
    std::vector<const UIView*> chain;
    while (v) {
        chain.push_back(v);
        if (dynamic_cast<const UIWindow*>(v))
            break;
        auto s = v->superview();
        v = s.get();
    }
    return chain;
}

CGPoint toRoot(const UIView* v, CGPoint p)
{
    auto chain = chainToRoot(v);
    for (const UIView* c : chain) {
        // The conversion stops at a window, whose coordinates are the screen's; a detached root
        // adds no step.
        if (dynamic_cast<const UIWindow*>(c))
            break;
        if (!c->superview())
            break;
        p = toSuperview(*c, p);
    }
    return p;
}

CGPoint fromRoot(const UIView* v, CGPoint p)
{
    auto chain = chainToRoot(v);
    // Steps run from the root down to the view, the reverse of toRoot.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const UIView* c = *it;
        if (dynamic_cast<const UIWindow*>(c) || !c->superview())
            continue;
        p = fromSuperview(*c, p);
    }
    return p;
}

}  // namespace

CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const
{
    if (view == this)
        return point;
    // Direct parent and child use one step; otherwise the point goes through the root. A null view
    // means root coordinates.
    if (view && view->superview().get() == this)
        return fromSuperview(*view, point);
    if (view && superview().get() == view)
        return toSuperview(*this, point);
    CGPoint root = toRoot(this, point);
    return view ? fromRoot(view, root) : root;
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const
{
    if (view == this)
        return point;
    if (view && view == superview().get())
        return fromSuperview(*this, point);
    if (view && view->superview().get() == this)
        return toSuperview(*view, point);
    // A null view means the point is already in root coordinates.
    CGPoint root = view ? toRoot(view, point) : point;
    return fromRoot(this, root);
}

CGRect UIView::convertRectToView(CGRect rect, const UIView* view) const
{
    // All four corners are converted and bounded, so a rotated rectangle yields its enclosing box.
    CGPoint a = convertPointToView(rect.origin, view);
    CGPoint b = convertPointToView({ CGRectGetMaxX(rect), CGRectGetMaxY(rect) }, view);
    CGPoint c = convertPointToView({ CGRectGetMaxX(rect), rect.origin.y }, view);
    CGPoint d = convertPointToView({ rect.origin.x, CGRectGetMaxY(rect) }, view);
    CGFloat x0 = std::min({ a.x, b.x, c.x, d.x }), x1 = std::max({ a.x, b.x, c.x, d.x });
    CGFloat y0 = std::min({ a.y, b.y, c.y, d.y }), y1 = std::max({ a.y, b.y, c.y, d.y });
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

CGRect UIView::convertRectFromView(CGRect rect, const UIView* view) const
{
    CGPoint a = convertPointFromView(rect.origin, view);
    CGPoint b = convertPointFromView({ CGRectGetMaxX(rect), CGRectGetMaxY(rect) }, view);
    CGPoint c = convertPointFromView({ CGRectGetMaxX(rect), rect.origin.y }, view);
    CGPoint d = convertPointFromView({ rect.origin.x, CGRectGetMaxY(rect) }, view);
    CGFloat x0 = std::min({ a.x, b.x, c.x, d.x }), x1 = std::max({ a.x, b.x, c.x, d.x });
    CGFloat y0 = std::min({ a.y, b.y, c.y, d.y }), y1 = std::max({ a.y, b.y, c.y, d.y });
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer)
{
    if (!recognizer)
        return;
    // A recognizer belongs to one view, so it is taken from its old view first and never listed
    // twice.
    if (auto old = recognizer->view(); old && old.get() != this)
        old->removeGestureRecognizer(recognizer);
    if (std::find(m_recognizers.begin(), m_recognizers.end(), recognizer) == m_recognizers.end())
        m_recognizers.push_back(recognizer);
    recognizer->setViewInternal(sharedView());
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer)
{
    auto it = std::find(m_recognizers.begin(), m_recognizers.end(), recognizer);
    if (it == m_recognizers.end())
        return;
    m_recognizers.erase(it);
    recognizer->setViewInternal(nullptr);
}

bool UIView::endEditing(bool force)
{
    auto first = UIResponder::currentFirstResponder();
    auto v = std::dynamic_pointer_cast<UIView>(first);
    // Returns true when no first responder lies in this subtree.
    if (!v || !v->isDescendantOfView(this))
        return true;
    if (v->resignFirstResponder())
        return true;
    if (!force)
        return false;
    // Forced: drop the status even when the responder refuses.
    return v->UIResponder::resignFirstResponder();
}

std::shared_ptr<UIResponder> UIView::nextResponder() const
{
    // A view controller, if set, comes before the superview in the responder chain.
    if (auto c = m_viewController.lock())
        return c;
    return superview();
}

void UIView::noteAnimatedChange(unsigned properties)
{
    // Does nothing outside a block being built.
    if (auto* a = building())
        a->views.push_back({ std::static_pointer_cast<UIView>(weak_from_this().lock()), properties });
}

bool UIView::isInAnimationWithoutInteraction() const
{
    for (auto& a : s_running) {
        // Ended animations and those that allow user interaction don't block touches.
        if (a->done || (a->record.options & UIViewAnimationOptionAllowUserInteraction))
            continue;
        for (auto& change : a->views)
            if (change.view.lock().get() == this)
                return true;
    }
    return false;
}

void UIView::endAnimationsOnThisView()
{
    auto running = s_running;
    for (auto& a : running) {
        bool mine = std::any_of(
            a->views.begin(), a->views.end(), [this](auto& change) { return change.view.lock().get() == this; });
        if (mine)
            finishAnimation(a, false);
    }
}

void UIView::animateWithDuration(
    double duration, std::function<void()> animations, std::function<void(bool)> completion)
{
    animateWithDurationDelayOptionsAnimationsCompletion(duration, 0, 0, std::move(animations), std::move(completion));
}

// The state is pushed only while the animations closure runs, so the setters it calls are
// recorded; setters called afterwards are not.
void UIView::animateWithDurationDelayOptionsAnimationsCompletion(double duration, double delay, unsigned options,
    std::function<void()> animations, std::function<void(bool)> completion)
{
    auto a = std::make_shared<AnimationState>();
    a->record.duration = duration;
    a->record.delay = delay;
    a->record.options = options;
    a->record.curve = curveOfOptions(options);
    a->record.autoreverses = options & UIViewAnimationOptionAutoreverse;
    a->record.beginsFromCurrentState = options & UIViewAnimationOptionBeginFromCurrentState;
    a->completion = std::move(completion);
    s_building.push_back(a);
    if (animations)
        animations();
    s_building.pop_back();
    commitAnimation(a);
}

void UIView::transitionWithViewDurationOptionsAnimationsCompletion(const std::shared_ptr<UIView>& view, double duration,
    unsigned options, std::function<void()> animations, std::function<void(bool)> completion)
{
    animateWithDurationDelayOptionsAnimationsCompletion(
        duration, 0, options,
        [&] {
            // Marks the view's contents as changed, so a later animation on them ends this one.
            if (view)
                view->noteAnimatedChange(AnimatedContents);
            if (animations)
                animations();
        },
        std::move(completion));
}

// Opens a block without committing it; commitAnimations commits it, and the setters below
// configure it in between.
void UIView::beginAnimationsContext(const std::string& animationID, void* context)
{
    auto a = std::make_shared<AnimationState>();
    a->record.name = animationID;
    a->context = context;
    s_building.push_back(a);
}

void UIView::commitAnimations()
{
    // Commits the innermost block and does nothing when none is open.
    if (s_building.empty())
        return;
    auto a = s_building.back();
    s_building.pop_back();
    commitAnimation(a);
}

// Each of these setters does nothing outside a block being built.
void UIView::setAnimationDuration(double duration) { setBuilding(&UIViewAnimationRecord::duration, duration); }

void UIView::setAnimationDelay(double delay) { setBuilding(&UIViewAnimationRecord::delay, delay); }

void UIView::setAnimationCurve(UIViewAnimationCurve curve) { setBuilding(&UIViewAnimationRecord::curve, curve); }

void UIView::setAnimationRepeatCount(float count) { setBuilding(&UIViewAnimationRecord::repeatCount, count); }

void UIView::setAnimationRepeatAutoreverses(bool autoreverses)
{
    setBuilding(&UIViewAnimationRecord::autoreverses, autoreverses);
}

void UIView::setAnimationBeginsFromCurrentState(bool fromCurrent)
{
    setBuilding(&UIViewAnimationRecord::beginsFromCurrentState, fromCurrent);
}

void UIView::setAnimationDelegate(std::weak_ptr<void> delegate)
{
    if (auto* a = building()) {
        a->delegate = std::move(delegate);
        a->hasDelegate = true;
    }
}

void UIView::setAnimationWillStartSelector(std::function<void(const std::string&, void*)> selector)
{
    if (auto* a = building())
        a->willStart = std::move(selector);
}

void UIView::setAnimationDidStopSelector(std::function<void(const std::string&, bool, void*)> selector)
{
    if (auto* a = building())
        a->didStop = std::move(selector);
}

void UIView::setAnimationsEnabled(bool enabled) { s_animationsEnabled = enabled; }

bool UIView::areAnimationsEnabled() { return s_animationsEnabled; }

void UIView::performWithoutAnimation(const std::function<void()>& actions)
{
    // Restores the earlier setting, not true, so nested calls keep an outer disable.
    bool was = s_animationsEnabled;
    s_animationsEnabled = false;
    if (actions)
        actions();
    s_animationsEnabled = was;
}

std::vector<UIViewAnimationRecord> UIView::runningAnimations()
{
    // Returns copies of the records of animations still running.
    std::vector<UIViewAnimationRecord> out;
    for (auto& a : s_running)
        out.push_back(a->record);
    return out;
}
