/*
 * An alert box: a title, a message and buttons, centred over a dimming view in a window. Titles
 * are kept in m_buttonTitles; rebuild turns them into labels and buttons only while the alert is
 * visible, and layoutSubviews sizes the box to its contents. show, a click or
 * dismissWithClickedButtonIndexAnimated drive the delegate's present, click and dismiss calls,
 * some after kTransitionDuration on a timer. The Escape and default key handlers pick a button
 * index and avoid the destructive one.
 */
#include "Platform/UIKit/UIAlertView.h"

#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/NSTimer.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIWindow.h"

#include <algorithm>

namespace {

// A one-shot timer in the common modes, so the call also fires while the run loop tracks input.
void afterDelay(double seconds, std::function<void()> fn)
{
    auto timer = NSTimer::timerWithTimeInterval(seconds, false, [fn = std::move(fn)](NSTimer&) { fn(); });
    NSRunLoop::currentRunLoop()->addTimer(timer, NSRunLoopCommonModes);
}

}  // namespace

UIAlertView::UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : UIView(CGRectMake(0, 0, kWidth, 120))
    , m_title(std::move(title))
    , m_message(std::move(message))
    , m_delegate(std::move(delegate))
{
    // The cancel title, when given, is always button 0; the others follow in order.
    if (cancelButtonTitle) {
        m_buttonTitles.push_back(*cancelButtonTitle);
        m_cancelIndex = 0;
    }
    for (auto& t : otherButtonTitles)
        m_buttonTitles.push_back(t);
    setBackgroundColor(UIColor::colorWithRedGreenBlueAlpha(0.1f, 0.17f, 0.35f, 0.95f));
    layer()->setCornerRadius(10);
    layer()->setBorderWidth(2);
    layer()->setBorderColor(CGColorCreateGenericGray(1, 0.8f));
    m_titleLabel = std::make_shared<UILabel>();
    m_messageLabel = std::make_shared<UILabel>();
    for (auto& l : { m_titleLabel, m_messageLabel }) {
        l->setBackgroundColor(UIColor::clearColor());
        l->setTextColor(UIColor::whiteColor());
        l->setTextAlignment(UITextAlignmentCenter);
        l->setNumberOfLines(0);
        l->setLineBreakMode(UILineBreakModeWordWrap);
    }
    m_titleLabel->setFont(UIFont::boldSystemFontOfSize(18));
    m_messageLabel->setFont(UIFont::systemFontOfSize(16));
}

// The setters only store while the alert is hidden; show's rebuild applies them.
void UIAlertView::setTitle(const std::string& t)
{
    m_title = t;
    rebuild();
}

void UIAlertView::setMessage(const std::string& m)
{
    m_message = m;
    rebuild();
}

long UIAlertView::addButtonWithTitle(const std::string& title)
{
    m_buttonTitles.push_back(title);
    rebuild();
    // With a cancel button and two others, the new button is index 3.
    return static_cast<long>(m_buttonTitles.size()) - 1;
}

std::string UIAlertView::buttonTitleAtIndex(long index) const
{
    if (index < 0 || index >= numberOfButtons())
        return {};
    return m_buttonTitles[static_cast<size_t>(index)];
}

long UIAlertView::firstOtherButtonIndex() const
{
    // Skips index 0 when it is the cancel button. With only a cancel button, first is 1, which is
    // not below the count of 1, so -1.
    long first = m_cancelIndex == 0 ? 1 : 0;
    return first < numberOfButtons() ? first : -1;
}

std::shared_ptr<UIButton> UIAlertView::buttonAtIndex(long index) const
{
    if (index < 0 || index >= static_cast<long>(m_buttons.size()))
        return nullptr;
    return m_buttons[static_cast<size_t>(index)];
}

void UIAlertView::rebuild()
{
    // Views are built only once visible, which is why show sets m_visible before calling rebuild.
    if (!m_visible)
        return;
    // The labels and buttons are the alert's first subviews, in this order;
    // subviews a caller added stay above them.
    m_titleLabel->setText(m_title);
    m_messageLabel->setText(m_message);
    if (!m_titleLabel->superview())
        insertSubviewAtIndex(m_titleLabel, 0);
    if (!m_messageLabel->superview())
        insertSubviewAtIndex(m_messageLabel, 1);
    // Buttons are recreated each time, so every action captures its current index.
    for (auto& b : m_buttons)
        b->removeFromSuperview();
    m_buttons.clear();
    auto weak = weakSelf<UIAlertView>();
    for (long i = 0; i < numberOfButtons(); ++i) {
        auto b = UIButton::buttonWithType(UIButtonTypeRoundedRect);
        b->setTitleForState(m_buttonTitles[static_cast<size_t>(i)], UIControlStateNormal);
        // A weak capture keeps the button's action from holding the alert alive.
        b->addTarget(UIControlEventTouchUpInside, [weak, i](UIControl&, UIEvent*) {
            if (auto self = weak.lock())
                self->userClickedButtonAtIndex(i);
        });
        insertSubviewAtIndex(b, 2 + i);
        m_buttons.push_back(b);
    }
    layoutSubviews();
}

void UIAlertView::layoutSubviews()
{
    const CGFloat inner = kWidth - 24;
    CGFloat y = 16;
    // An empty title or message gets zero height and no gap after it.
    CGSize t = m_title.empty() ? CGSizeZero : m_titleLabel->sizeThatFits(CGSizeMake(inner, 1e6f));
    m_titleLabel->setFrame(CGRectMake(12, y, inner, t.height));
    y += t.height + (m_title.empty() ? 0 : 6);
    CGSize m = m_message.empty() ? CGSizeZero : m_messageLabel->sizeThatFits(CGSizeMake(inner, 1e6f));
    m_messageLabel->setFrame(CGRectMake(12, y, inner, m.height));
    y += m.height + 10;
    long n = static_cast<long>(m_buttons.size());
    const CGFloat half = (inner - 8) / 2;
    // Two buttons share a row, cancel on the left, when both titles fit their
    // half; a longer title takes the whole width, the two stacked.
    const bool shareARow = n == 2 && std::all_of(m_buttons.begin(), m_buttons.end(), [half](const auto& b) {
        CGRect room = b->contentRectForBounds(CGRectMake(0, 0, half, 43));
        return sizeWithFont(b->currentTitle(), b->titleLabel()->font()).width <= room.size.width;
    });
    if (shareARow) {
        m_buttons[0]->setFrame(CGRectMake(12, y, half, 43));
        m_buttons[1]->setFrame(CGRectMake(12 + half + 8, y, half, 43));
        y += 43 + 8;
    } else {
        for (long i = 0; i < n; ++i) {
            // Stacked, with the cancel button last.
            long slot = (i == m_cancelIndex) ? n - 1 : (m_cancelIndex >= 0 && i > m_cancelIndex ? i - 1 : i);
            m_buttons[static_cast<size_t>(i)]->setFrame(CGRectMake(12, y + slot * 51, inner, 43));
        }
        y += n * 51;
    }
    // Never shorter than 100 points.
    CGFloat h = std::max<CGFloat>(y + 8, 100);
    CGRect b = bounds();
    // A change of height recentres the alert in its superview.
    if (b.size.height != h) {
        b.size.height = h;
        UIView::setBounds(b);
        if (auto s = superview())
            setCenter(CGPointMake(s->bounds().size.width / 2, s->bounds().size.height / 2));
    }
}

void UIAlertView::show()
{
    if (m_visible)
        return;
    auto window = UIWindow::keyWindow();
    if (!window) {
        auto all = UIWindow::allWindows();
        // Without a key window, the first window is used.
        if (!all.empty())
            window = all.front();
    }
    auto self = protect<UIAlertView>();
    if (auto d = delegate())
        d->willPresentAlertView(*this);
    m_visible = true;
    rebuild();
    // With no window at all, the alert is marked visible and calls the delegate but shows nothing.
    if (window) {
        m_dimming = std::make_shared<UIView>(window->bounds());
        m_dimming->setBackgroundColor(UIColor::colorWithWhiteAlpha(0, 0.4f));
        window->addSubview(m_dimming);
        window->addSubview(self);
        layoutSubviews();
        setCenter(CGPointMake(window->bounds().size.width / 2, window->bounds().size.height / 2));
    }
    std::weak_ptr<UIAlertView> weak = self;
    // didPresent is sent only if the alert is still visible when the delay ends.
    afterDelay(kTransitionDuration, [weak] {
        if (auto s = weak.lock(); s && s->m_visible)
            if (auto d = s->delegate())
                d->didPresentAlertView(*s);
    });
}

void UIAlertView::finishDismiss(long index, bool animated)
{
    auto self = protect<UIAlertView>();
    // willDismiss is sent before the views are removed.
    if (auto d = delegate())
        d->alertViewWillDismissWithButtonIndex(*this, index);
    m_visible = false;
    removeFromSuperview();
    if (m_dimming) {
        m_dimming->removeFromSuperview();
        m_dimming.reset();
    }
    // tell keeps a strong reference, so an alert no one else holds still reports didDismiss.
    auto tell = [self, index] {
        if (auto d = self->delegate())
            d->alertViewDidDismissWithButtonIndex(*self, index);
    };
    if (animated)
        afterDelay(kTransitionDuration, tell);
    else
        tell();
}

void UIAlertView::dismissWithClickedButtonIndexAnimated(long index, bool animated)
{
    if (!m_visible)
        return;
    finishDismiss(index, animated);
}

void UIAlertView::userClickedButtonAtIndex(long index)
{
    if (!m_visible)
        return;
    auto self = shared_from_this();
    if (auto d = delegate())
        d->alertViewClickedButtonAtIndex(*this, index);
    // The delegate may already have dismissed the alert from its click callback; this keeps it
    // from being dismissed twice.
    if (m_visible)
        finishDismiss(index, true);
}

long UIAlertView::defaultButtonIndex() const
{
    long other = firstOtherButtonIndex();
    // An explicit default, else the first other button, else cancel; a destructive choice yields
    // the escape button instead. With cancel 0 and a destructive button 1, it gives 0.
    long chosen = m_defaultIndex ? *m_defaultIndex : other >= 0 ? other : m_cancelIndex;
    return chosen >= 0 && chosen == m_destructiveIndex ? escapeButtonIndex() : chosen;
}

long UIAlertView::escapeButtonIndex() const
{
    // An explicit escape button, else cancel; the destructive button is never chosen, which gives
    // kNoButton.
    long chosen = m_escapeIndex.value_or(m_cancelIndex);
    return chosen >= 0 && chosen == m_destructiveIndex ? kNoButton : chosen;
}

bool UIAlertView::handleEscapeKey()
{
    if (!m_visible)
        return false;
    // While visible, the key counts as handled even when no button matches.
    if (long i = escapeButtonIndex(); i >= 0 && i < numberOfButtons())
        userClickedButtonAtIndex(i);
    return true;
}

bool UIAlertView::handleDefaultKey()
{
    if (!m_visible)
        return false;
    if (long i = defaultButtonIndex(); i >= 0 && i < numberOfButtons())
        userClickedButtonAtIndex(i);
    return true;
}
