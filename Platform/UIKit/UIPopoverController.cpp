/*
 * Shows a view controller's view in a bordered box beside an anchor rectangle, with a drawn arrow,
 * over a clear shield that covers the window. Presenting creates the shield and box on first use
 * and converts the anchor to window coordinates. It then has place() pick a side, size the box and
 * aim the arrow, adds both views to the window and puts the content in once. The shield turns
 * touches outside the box, Escape and Tab into userTouchedOutside, which asks the delegate before
 * takeDown; a dismissal by code goes straight to takeDown. The controller must be owned by a
 * shared_ptr, because presenting and dismissing call shared_from_this.
 */
#include "Platform/UIKit/UIPopoverController.h"

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIWindow.h"

#include <algorithm>
#include <cmath>

namespace {

// Searches the view tree depth first for a visible view that accepts text and can become first
// responder; a hidden view hides its whole subtree, so nothing beneath it counts.
bool holdsTextInput(const UIView& view)
{
    if (view.isHidden())
        return false;
    if (view.acceptsTextInput() && view.canBecomeFirstResponder())
        return true;
    for (const auto& sub : view.subviews())
        if (holdsTextInput(*sub))
            return true;
    return false;
}

// The clear layer over the window: it answers touches outside the box.
class PopoverShield : public UIView {
public:
    // Holds its controller weakly, so the shield in the window does not keep the controller alive;
    // each handler locks it and does nothing once it is gone.
    PopoverShield(CGRect frame, std::weak_ptr<UIPopoverController> owner)
        : UIView(frame)
        , m_owner(std::move(owner))
    {
        setBackgroundColor(UIColor::clearColor());
    }
    bool pointInsideWithEvent(CGPoint point, UIEvent* event) override
    {
        auto owner = m_owner.lock();
        // A point outside the shield's bounds misses, and so does a point over any pass-through
        // view that is in a window, so such a touch is not taken by the shield and does not close
        // the pop-over.
        if (!owner || !UIView::pointInsideWithEvent(point, event))
            return false;
        for (auto& v : owner->passthroughViews)
            if (v && v->window() && CGRectContainsPoint(v->bounds(), v->convertPointFromView(point, this)))
                return false;
        return true;
    }
    // Closing happens as the touch begins; moved, ended and cancelled are overridden with empty
    // bodies, so the shield does nothing more for the same touch.
    void touchesBeganWithEvent(const UITouchSet&, UIEvent*) override
    {
        if (auto owner = m_owner.lock())
            owner->userTouchedOutside();
    }
    // Escape closes the pop-over as a touch outside would.
    bool handleEscapeKey() override
    {
        auto owner = m_owner.lock();
        // Returns false when nothing is shown, reporting the key as not handled.
        if (!owner || !owner->isPopoverVisible())
            return false;
        owner->userTouchedOutside();
        return true;
    }
    // Tab moves among the pop-over's own inputs; a pop-over without any (a
    // list of choices) closes as for Escape, so that the focus moves on from
    // the field it belongs to.
    bool handleTabKey() override
    {
        auto owner = m_owner.lock();
        if (!owner || !owner->isPopoverVisible())
            return false;
        auto content = owner->contentViewController();
        // An unloaded content view counts as holding no input, so Tab closes the pop-over; when
        // input is present, Tab is still claimed by returning true and the pop-over stays.
        if (!content || !content->isViewLoaded() || !holdsTextInput(*content->view()))
            owner->userTouchedOutside();
        return true;
    }
    void touchesMovedWithEvent(const UITouchSet&, UIEvent*) override { }
    void touchesEndedWithEvent(const UITouchSet&, UIEvent*) override { }
    void touchesCancelledWithEvent(const UITouchSet&, UIEvent*) override { }

    // The arrow lies on the shield, just outside the box, pointing from `base` to `tip`.
    void setArrow(CGPoint tip, CGPoint base)
    {
        m_tip = tip;
        m_base = base;
        setNeedsDisplay();
    }
    bool drawsContent() const override { return true; }
    void drawRect(CGRect) override
    {
        auto c = UIGraphicsGetCurrentContext();
        if (!c)
            return;
        // The arrow's length is the larger offset, since place() sets tip and base apart along one
        // axis only; e.g. tip (100,87) and base (100,100) give length 13.
        CGFloat dx = m_tip.x - m_base.x, dy = m_tip.y - m_base.y;
        CGFloat length = std::max(std::abs(dx), std::abs(dy));
        // A zero-length arrow, as before any setArrow call, draws nothing.
        if (length <= 0)
            return;
        // Half the base across the arrow's direction, a little wider than it is long.
        CGFloat half = length * 1.4f;
        // (-dy, dx) scaled is perpendicular to the arrow; with the example, half is 13 × 1.4 =
        // 18.2, px = 13/13 × 18.2 = 18.2 and py = 0, so the base corners sit at x 81.8 and 118.2.
        CGFloat px = -dy / length * half, py = dx / length * half;
        UIColor::colorWithWhiteAlpha(0.12f, 1)->setFill();
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, m_tip.x, m_tip.y);
        CGContextAddLineToPoint(c, m_base.x + px, m_base.y + py);
        CGContextAddLineToPoint(c, m_base.x - px, m_base.y - py);
        CGContextClosePath(c);
        CGContextFillPath(c);
    }

private:
    std::weak_ptr<UIPopoverController> m_owner;
    CGPoint m_tip {};
    CGPoint m_base {};
};

}  // namespace

// Without content the size falls back to 320 by 1100; presenting still refuses to show anything
// without content.
UIPopoverController::UIPopoverController(std::shared_ptr<UIViewController> content)
    : m_content(std::move(content))
    , m_size(m_content ? m_content->contentSizeForViewInPopover() : CGSizeMake(320, 1100))
{
}

UIPopoverController::~UIPopoverController()
{
    // Going away while shown takes the box down with it rather than leaving it in the window.
    if (m_shield)
        m_shield->removeFromSuperview();
    if (m_box)
        m_box->removeFromSuperview();
}

void UIPopoverController::setContentViewControllerAnimated(std::shared_ptr<UIViewController> content, bool)
{
    // While shown, the old controller gets a disappearance and the new one an appearance, each
    // bracketed by begin and end; while hidden, the new controller is only stored and is put in
    // the box at the next present.
    if (m_visible && m_content) {
        m_content->beginAppearanceTransition(false, false);
        m_content->view()->removeFromSuperview();
        m_content->endAppearanceTransition();
    }
    m_content = std::move(content);
    if (m_visible && m_content && m_box) {
        m_content->beginAppearanceTransition(true, false);
        m_content->view()->setFrame(m_box->bounds());
        m_box->addSubview(m_content->view());
        m_content->endAppearanceTransition();
    }
}

void UIPopoverController::setPopoverContentSizeAnimated(CGSize size, bool)
{
    // The size is stored even when nothing is shown; a shown box keeps its origin and changes size
    // from its top-left, without re-placing it or moving the arrow.
    m_size = size;
    if (m_box) {
        CGRect f = m_box->frame();
        m_box->setFrame(CGRectMake(f.origin.x, f.origin.y, size.width, size.height));
        // An unloaded content view is left alone rather than sized.
        if (m_content && m_content->isViewLoaded())
            m_content->view()->setFrame(m_box->bounds());
    }
}

// Gives the zero rectangle whenever hidden, even though the box view survives a dismissal.
CGRect UIPopoverController::popoverFrame() const { return m_box && m_visible ? m_box->frame() : CGRectZero; }

// The anchor is in window coordinates; the content size is capped first to the screen less both
// margins, so every clamp below has a low end no greater than its high end.
void UIPopoverController::place(CGRect a, unsigned arrows)
{
    CGRect w = UIScreen::mainScreen().bounds();
    CGSize s = m_size;
    s.width = std::min(s.width, w.size.width - 2 * kMargin);
    s.height = std::min(s.height, w.size.height - 2 * kMargin);
    auto clampX = [&](CGFloat x) { return std::clamp(x, kMargin, w.size.width - kMargin - s.width); };
    auto clampY = [&](CGFloat y) { return std::clamp(y, kMargin, w.size.height - kMargin - s.height); };
    // One candidate per side in fixed order: below, above, right, left. fits asks whether the
    // whole box plus arrow clears the far margin, and each frame centres the box on the anchor
    // along the other axis; e.g. anchor (500,700,20,20), box 300x200, screen 768 high: below needs
    // 720+13+200=933 > 758, so above wins at y 487.
    struct Option {
        UIPopoverArrowDirection arrow;
        bool fits;
        CGRect frame;
    } options[] = {
        { UIPopoverArrowDirectionUp, CGRectGetMaxY(a) + kArrowHeight + s.height <= w.size.height - kMargin,
            CGRectMake(clampX(CGRectGetMidX(a) - s.width / 2), CGRectGetMaxY(a) + kArrowHeight, s.width, s.height) },
        { UIPopoverArrowDirectionDown, a.origin.y - kArrowHeight - s.height >= kMargin,
            CGRectMake(
                clampX(CGRectGetMidX(a) - s.width / 2), a.origin.y - kArrowHeight - s.height, s.width, s.height) },
        { UIPopoverArrowDirectionLeft, CGRectGetMaxX(a) + kArrowHeight + s.width <= w.size.width - kMargin,
            CGRectMake(CGRectGetMaxX(a) + kArrowHeight, clampY(CGRectGetMidY(a) - s.height / 2), s.width, s.height) },
        { UIPopoverArrowDirectionRight, a.origin.x - kArrowHeight - s.width >= kMargin,
            CGRectMake(
                a.origin.x - kArrowHeight - s.width, clampY(CGRectGetMidY(a) - s.height / 2), s.width, s.height) },
    };
    // The room on each side, between the arrow off the anchor and the screen's margin.
    auto room = [&](UIPopoverArrowDirection arrow) -> CGFloat {
        // Room for the box alone, with the arrow and the far margin already taken off; it is
        // negative when the anchor itself lies past the margin.
        switch (arrow) {
        case UIPopoverArrowDirectionUp:
            return w.size.height - kMargin - (CGRectGetMaxY(a) + kArrowHeight);
        case UIPopoverArrowDirectionDown:
            return a.origin.y - kArrowHeight - kMargin;
        case UIPopoverArrowDirectionLeft:
            return w.size.width - kMargin - (CGRectGetMaxX(a) + kArrowHeight);
        case UIPopoverArrowDirectionRight:
            return a.origin.x - kArrowHeight - kMargin;
        default:
            return 0;
        }
    };
    const Option* chosen = nullptr;
    // The first permitted side in order that fits wins; each option tests its own bit of arrows,
    // so other bits never select a side.
    for (auto& o : options)
        if ((arrows & o.arrow) && o.fits) {
            chosen = &o;
            break;
        }
    bool shorten = false;
    if (!chosen) {
        // Nowhere it fits: the permitted side with the most room, the content
        // shortened to that room, never laid over the rectangle it points at.
        for (auto& o : options)
            if ((arrows & o.arrow) && (!chosen || room(o.arrow) > room(chosen->arrow)))
                chosen = &o;
        // Ties keep the earlier side, because only strictly more room replaces the choice;
        // shortening applies only when some side was permitted.
        shorten = chosen != nullptr;
    }
    // With no permitted side at all (arrows 0), the box goes below at full size and only the
    // clamps keep it in place.
    if (!chosen)
        chosen = &options[0];
    m_arrow = chosen->arrow;
    CGRect f = chosen->frame;
    if (shorten) {
        // Negative room becomes zero; e.g. Down with anchor top 300 and a 400-high box: room is
        // 300-13-10 = 277, so the box becomes 277 high and its origin moves to 300-13-277 = 10,
        // its bottom still meeting the arrow.
        CGFloat r = std::max<CGFloat>(0, room(m_arrow));
        if (m_arrow == UIPopoverArrowDirectionUp || m_arrow == UIPopoverArrowDirectionDown) {
            f.size.height = std::min(f.size.height, r);
            if (m_arrow == UIPopoverArrowDirectionDown)
                f.origin.y = a.origin.y - kArrowHeight - f.size.height;
            // Only the cross axis is clamped, since clamping the shortened axis could push the box
            // over the anchor.
            f.origin.x = clampX(f.origin.x);
        } else {
            f.size.width = std::min(f.size.width, r);
            if (m_arrow == UIPopoverArrowDirectionRight)
                f.origin.x = a.origin.x - kArrowHeight - f.size.width;
            f.origin.y = clampY(f.origin.y);
        }
    } else {
        // A fitting box is clamped on both axes to stay inside the margins.
        f.origin.x = clampX(f.origin.x);
        f.origin.y = clampY(f.origin.y);
    }
    // m_box must exist here; place is called only from presenting, after the box has been created.
    m_box->setFrame(f);
    // The arrow points at the anchor's middle, kept clear of the box's rounded corners.
    CGFloat inset = kArrowHeight * 2;
    // The max keeps the range from reversing when the box is narrower than twice the inset; e.g.
    // with box x 360..660 (inset 26), anchor midX 510 gives along 510, while anchor midX 900 gives
    // 634.
    CGFloat along
        = std::clamp(CGRectGetMidX(a), f.origin.x + inset, std::max(f.origin.x + inset, CGRectGetMaxX(f) - inset));
    CGFloat across
        = std::clamp(CGRectGetMidY(a), f.origin.y + inset, std::max(f.origin.y + inset, CGRectGetMaxY(f) - inset));
    CGPoint base, tip;
    // The base lies on the box edge facing the anchor and the tip 13 points further out; Up falls
    // to the default, with the base on the box's top edge.
    switch (m_arrow) {
    case UIPopoverArrowDirectionDown:
        base = CGPointMake(along, CGRectGetMaxY(f));
        tip = CGPointMake(along, base.y + kArrowHeight);
        break;
    case UIPopoverArrowDirectionLeft:
        base = CGPointMake(f.origin.x, across);
        tip = CGPointMake(base.x - kArrowHeight, across);
        break;
    case UIPopoverArrowDirectionRight:
        base = CGPointMake(CGRectGetMaxX(f), across);
        tip = CGPointMake(base.x + kArrowHeight, across);
        break;
    default:
        base = CGPointMake(along, f.origin.y);
        tip = CGPointMake(along, base.y - kArrowHeight);
        break;
    }
    // The shield is only ever created as a PopoverShield during presenting, before place runs,
    // which is what the static cast relies on.
    if (m_shield)
        std::static_pointer_cast<PopoverShield>(m_shield)->setArrow(tip, base);
}

void UIPopoverController::presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
    CGRect rect, const std::shared_ptr<UIView>& view, unsigned arrowDirections, bool animated)
{
    // Uses the view's window, or the key window when the view is null or outside any window; with
    // no window or no content it returns silently.
    auto window = view ? view->window() : nullptr;
    if (!window)
        window = UIWindow::keyWindow();
    if (!window || !m_content)
        return;
    // keep holds the controller alive through the call; shared_from_this needs the controller to
    // be owned by a shared_ptr already.
    auto keep = shared_from_this();
    // A null view means the rectangle is already in window coordinates.
    CGRect anchor = view ? view->convertRectToView(rect, nullptr) : rect;
    bool wasVisible = m_visible;
    // Shield and box are made once, the shield sized to the window at that first presentation, and
    // are reused afterwards.
    if (!m_shield)
        m_shield = std::make_shared<PopoverShield>(window->bounds(), weak_from_this());
    if (!m_box) {
        m_box = std::make_shared<UIView>(CGRectZero);
        m_box->setBackgroundColor(UIColor::whiteColor());
        m_box->layer()->setCornerRadius(8);
        m_box->layer()->setBorderWidth(6);
        m_box->layer()->setBorderColor(CGColorCreateGenericGray(0.12f, 1));
        m_box->setClipsToBounds(true);
    }
    place(anchor, arrowDirections);
    // The box is added after the shield, so it lies above it and touches inside the box reach the
    // content.
    window->addSubview(m_shield);
    window->addSubview(m_box);
    m_visible = true;
    // Content is put in only on the first presentation; presenting again while visible just moves
    // the box and the arrow.
    if (!wasVisible) {
        auto content = m_content->view();
        content->setFrame(m_box->bounds());
        content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        m_content->beginAppearanceTransition(true, animated);
        m_box->addSubview(content);
        m_content->endAppearanceTransition();
    }
}

void UIPopoverController::presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(
    const std::shared_ptr<UIBarButtonItem>& item, unsigned arrowDirections, bool animated)
{
    // Without a bar view, the zero rectangle is passed with a null view, so the pop-over points at
    // the key window's top-left corner.
    auto bar = item ? item->shownInView() : nullptr;
    presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
        bar ? item->shownFrame() : CGRectZero, bar, arrowDirections, animated);
}

// A second call finds m_visible false and does nothing; the flag drops before the appearance calls
// run.
void UIPopoverController::takeDown(bool animated)
{
    if (!m_visible)
        return;
    auto keep = shared_from_this();
    m_visible = false;
    m_arrow = UIPopoverArrowDirectionUnknown;
    if (m_content) {
        m_content->beginAppearanceTransition(false, animated);
        if (m_content->isViewLoaded())
            m_content->view()->removeFromSuperview();
        m_content->endAppearanceTransition();
    }
    // Shield and box are only removed from the window and are kept for the next present.
    m_shield->removeFromSuperview();
    m_box->removeFromSuperview();
}

// A dismissal by code skips the delegate entirely.
void UIPopoverController::dismissPopoverAnimated(bool animated) { takeDown(animated); }

// A false from the should-dismiss call leaves the pop-over up; the did-dismiss call comes after
// takeDown, with keep holding the controller alive in case the delegate drops its last reference.
void UIPopoverController::userTouchedOutside()
{
    if (!m_visible)
        return;
    auto keep = shared_from_this();
    auto d = delegate();
    if (d && !d->popoverControllerShouldDismissPopover(*this))
        return;
    takeDown(true);
    if (d)
        d->popoverControllerDidDismissPopover(*this);
}
