/*
 * A one-line text field built on UITextInput over UIControl: it places optional left and right
 * views, a clear button and the text rectangle inside its bounds, and draws the border, the text
 * or placeholder, the caret or selection, and the clear button itself. Gaining and losing focus go
 * through the responder calls, where the delegate may refuse either, and the did-become and
 * did-resign hooks set m_editing, which gates every editing entry point. Each text change through
 * replace can be vetoed by the delegate and is then announced by an editing-changed action and a
 * text-did-change notification; clearing with the button announces the same way.
 */
#include "Platform/UIKit/UITextField.h"

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIKeyboard.h"

#include <algorithm>

size_t lastCharacterLength(const std::string& text)
{
    if (text.empty())
        return 0;
    size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        --i;
    return text.size() - i;
}

UITextField::UITextField(CGRect frame)
    : UITextInput(frame, false)
{
    // drawRect still centres the line vertically under top alignment, unless the border style is
    // none.
    setContentVerticalAlignment(UIControlContentVerticalAlignmentTop);
}

void UITextField::setLeftView(std::shared_ptr<UIView> view)
{
    // The old view is taken out of the hierarchy first, so it does not stay on as a stray subview.
    if (m_leftView)
        m_leftView->removeFromSuperview();
    m_leftView = std::move(view);
    // Layout is run right away, so the new view is placed and added now rather than at the next
    // layout pass.
    setNeedsLayout();
    layoutSubviews();
}

void UITextField::setRightView(std::shared_ptr<UIView> view)
{
    if (m_rightView)
        m_rightView->removeFromSuperview();
    m_rightView = std::move(view);
    setNeedsLayout();
    // Same as for the left view: the new view is placed and added at once.
    layoutSubviews();
}

bool UITextField::viewShows(UITextFieldViewMode mode) const
{
    switch (mode) {
    case UITextFieldViewModeNever:
        return false;
    case UITextFieldViewModeWhileEditing:
        return m_editing;
    case UITextFieldViewModeUnlessEditing:
        return !m_editing;
    case UITextFieldViewModeAlways:
        return true;
    }
    return false;
}

// The clear button needs both some text and a mode that shows it at this moment.
bool UITextField::showsClearButton() const { return !m_text.empty() && viewShows(m_clearButtonMode); }

CGRect UITextField::clearButtonRectForBounds(CGRect b) const
{
    // The button sits 6 points left of the right view when that view shows, centred vertically. In
    // a 200-wide field with a 30-wide right view, right is 170, and the button ends at 164.
    CGFloat right = b.size.width - (m_rightView && viewShows(m_rightViewMode) ? m_rightView->frame().size.width : 0);
    return CGRectMake(
        right - kClearButtonSize - 6, (b.size.height - kClearButtonSize) / 2, kClearButtonSize, kClearButtonSize);
}

CGRect UITextField::textRectForBounds(CGRect b) const
{
    // Any border style but none insets the text 7 points on each side.
    CGFloat inset = m_borderStyle == UITextBorderStyleNone ? 0 : 7;
    CGFloat left = inset, right = b.size.width - inset;
    if (m_leftView && viewShows(m_leftViewMode))
        left = std::max(left, CGRectGetMaxX(m_leftView->frame()));
    if (m_rightView && viewShows(m_rightViewMode))
        right = std::min(right, m_rightView->frame().origin.x);
    if (showsClearButton())
        right = std::min(right, clearButtonRectForBounds(b).origin.x);
    // The width is floored at 0 when the side views and the clear button overlap.
    return CGRectMake(left, 0, std::max<CGFloat>(0, right - left), b.size.height);
}

void UITextField::layoutSubviews()
{
    CGRect b = bounds();
    if (m_leftView) {
        if (viewShows(m_leftViewMode)) {
            CGSize s = m_leftView->frame().size;
            m_leftView->setFrame(CGRectMake(0, (b.size.height - s.height) / 2, s.width, s.height));
            // The view is added only if it is not already a subview, so repeated layouts do not
            // re-add it.
            if (m_leftView->superview().get() != this)
                addSubview(m_leftView);
        } else {
            m_leftView->removeFromSuperview();
        }
    }
    if (m_rightView) {
        if (viewShows(m_rightViewMode)) {
            CGSize s = m_rightView->frame().size;
            m_rightView->setFrame(
                CGRectMake(b.size.width - s.width, (b.size.height - s.height) / 2, s.width, s.height));
            if (m_rightView->superview().get() != this)
                addSubview(m_rightView);
        } else {
            m_rightView->removeFromSuperview();
        }
    }
}

void UITextField::didTapAt(CGPoint point, UIEvent*)
{
    // The strong reference keeps the field alive through delegate and action callbacks that may
    // release it.
    auto keep = shared_from_this();
    if (m_editing && showsClearButton()
        && CGRectContainsPoint(CGRectInset(clearButtonRectForBounds(bounds()), -6, -6), point)) {
        auto d = delegate();
        // With no delegate the text is cleared. Clearing writes m_text directly rather than
        // through replace, so only textFieldShouldClear is asked.
        if (!d || d->textFieldShouldClear(*this)) {
            m_text.clear();
            m_caret.moveTo(0, false);
            setNeedsDisplay();
            sendActionsForControlEvents(UIControlEventEditingChanged);
            NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification);
        }
        return;
    }
    // Any other tap tries to start editing.
    becomeFirstResponder();
}

bool UITextField::becomeFirstResponder()
{
    // A field that is already first responder answers true without asking the delegate again.
    if (isFirstResponder())
        return true;
    auto d = delegate();
    if (!canBecomeFirstResponder() || (d && !d->textFieldShouldBeginEditing(*this)))
        return false;
    return UIControl::becomeFirstResponder();
}

bool UITextField::canResignFirstResponder() const
{
    auto d = delegate();
    // The const_cast is needed because the delegate method takes a non-const field.
    auto self = const_cast<UITextField*>(this);
    return !d || d->textFieldShouldEndEditing(*self);
}

void UITextField::didBecomeFirstResponder()
{
    auto keep = shared_from_this();
    // The flag is set before the delegate and the listeners are told, so they see isEditing true.
    m_editing = true;
    if (m_clearsOnBegin)
        m_text.clear();
    // Typing goes on at the end of what is there.
    m_caret.moveTo(m_text.size(), false);
    setNeedsDisplay();
    setNeedsLayout();
    if (auto d = delegate())
        d->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidBeginEditingNotification);
    UIKeyboard::textInputDidBeginEditing();
}

void UITextField::didResignFirstResponder()
{
    auto keep = shared_from_this();
    // The flag is cleared before textFieldDidEndEditing, so the delegate sees the field as no
    // longer editing.
    m_editing = false;
    setNeedsDisplay();
    setNeedsLayout();
    if (auto d = delegate())
        d->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidEndEditingNotification);
    UIKeyboard::textInputDidEndEditing();
}

void UITextField::replace(NSRange range, const std::string& replacement)
{
    auto keep = shared_from_this();
    // The delegate is offered the range in characters; the text changes by bytes.
    NSRange bytes = NSString::byteRangeOfCharacterRange(m_text, range);
    // The character range is recounted from the byte range, so the delegate is offered exactly
    // what will be replaced.
    range.location = NSString::length(std::string_view(m_text).substr(0, bytes.location));
    range.length = NSString::length(std::string_view(m_text).substr(bytes.location, bytes.length));
    if (auto d = delegate();
        d && !d->textFieldShouldChangeCharactersInRangeReplacementString(*this, range, replacement))
        return;
    m_text.replace(bytes.location, bytes.length, replacement);
    // The caret lands after the inserted bytes: replacing at byte 3 with "xy" puts it at 5 with
    // nothing selected.
    m_caret.moveTo(bytes.location + replacement.size(), false);
    m_caret.clampTo(m_text);
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification);
}

void UITextField::insertText(const std::string& text)
{
    if (!m_editing)
        return;
    auto keep = shared_from_this();
    // Text goes in at the end; a line end is the return key.
    size_t start = 0;
    // `<=` lets a piece after the last newline be handled. Text ending in a newline gives a final
    // empty piece, which just breaks.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string piece = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!piece.empty())
            replaceSelection(piece);
        if (nl == std::string::npos)
            break;
        auto d = delegate();
        // With no delegate, a return always sends the end-on-exit action.
        if (!d || d->textFieldShouldReturn(*this)) {
            sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
            // A field someone listens to for end-on-exit gives up the keyboard on return.
            if (m_editing && (allControlEvents() & UIControlEventEditingDidEndOnExit))
                resignFirstResponder();
        }
        // If the return ended editing, the rest of the text is dropped. For "ab\ncd", "cd" goes in
        // only when the field is still editing.
        if (!m_editing)
            break;
        start = nl + 1;
    }
}

std::string UITextField::selectedText() const
{
    // A password is not given away through the clipboard.
    return m_secure ? std::string() : UITextInput::selectedText();
}

void UITextField::paste(const std::string& text)
{
    if (!m_editing)
        return;
    // One line: pasted line ends become spaces rather than returns.
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        // A CR followed by LF becomes one space, and a lone CR or LF becomes a space each:
        // "a\r\nb" gives "a b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        line += text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
    }
    // Pasting nothing still deletes a selection, but with no selection it does nothing.
    if (!line.empty() || m_caret.hasSelection())
        replaceSelection(line);
}

void UITextField::drawRect(CGRect)
{
    auto c = UIGraphicsGetCurrentContext();
    if (!c)
        return;
    CGRect b = bounds();
    // A background image replaces every border drawing.
    if (m_background) {
        m_background->drawInRect(b);
    } else if (m_borderStyle == UITextBorderStyleRoundedRect) {
        UIColor::whiteColor()->setFill();
        CGContextFillRect(c, CGRectInset(b, 1, 1));
        UIColor::colorWithWhiteAlpha(0.6f, 1)->setStroke();
        CGContextSetLineWidth(c, 1);
        CGContextStrokeRect(c, CGRectInset(b, 0.5f, 0.5f));
    } else if (m_borderStyle == UITextBorderStyleLine || m_borderStyle == UITextBorderStyleBezel) {
        UIColor::blackColor()->setStroke();
        CGContextSetLineWidth(c, 1);
        CGContextStrokeRect(c, CGRectInset(b, 0.5f, 0.5f));
    }
    CGRect r = textRectForBounds(b);
    bool placeholder = m_text.empty();
    std::string shown = placeholder ? m_placeholder : m_text;
    if (m_secure && !placeholder) {
        size_t count = 0;
        // A secure field shows one asterisk per character, counted by lead bytes.
        for (char ch : m_text)
            count += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
        shown.assign(count, '*');
    }
    UIFontRef font = m_font;
    // The font shrinks one point at a time until the text fits the rectangle or the minimum size
    // is reached.
    if (m_adjusts && m_minimumFontSize > 0) {
        CGFloat size = font->pointSize();
        while (size > m_minimumFontSize && sizeWithFont(shown, font).width > r.size.width)
            font = font->fontWithSize(--size);
    }
    CGFloat h = font->lineHeight();
    // Centre and bottom alignments are honoured as set. Otherwise the line sits at 0 without a
    // border and is centred with one.
    CGFloat y = contentVerticalAlignment() == UIControlContentVerticalAlignmentCenter ? (r.size.height - h) / 2
        : contentVerticalAlignment() == UIControlContentVerticalAlignmentBottom       ? r.size.height - h
        : m_borderStyle == UITextBorderStyleNone                                      ? 0
                                                                                      : (r.size.height - h) / 2;
    (placeholder          ? UIColor::colorWithWhiteAlpha(0.7f, 1)
            : m_textColor ? m_textColor
                          : UIColor::blackColor())
        ->setFill();
    drawInRectWithFontLineBreakModeAlignment(
        shown, CGRectMake(r.origin.x, y, r.size.width, h), font, UILineBreakModeClip, m_alignment);
    if (m_editing) {
        // The caret, or the selection, where the text is; never outside the text's rectangle.
        auto shownOffset = [&](size_t bytes) -> size_t {
            // The placeholder gives no text offset, so the caret sits at the text's starting x.
            if (placeholder)
                return 0;
            bytes = std::min(bytes, m_text.size());
            // In a secure field a byte offset becomes a count of characters, because each asterisk
            // is one byte of the shown string.
            if (!m_secure)
                return bytes;
            size_t count = 0;
            for (size_t i = 0; i < bytes; ++i)
                count += (static_cast<unsigned char>(m_text[i]) & 0xC0) != 0x80;
            return count;
        };
        CGFloat full = placeholder ? 0 : sizeWithFont(shown, font).width;
        // x0 is the left edge of the drawn text: the rectangle's edge for left alignment, the end
        // minus the text width for right, and centred otherwise.
        CGFloat x0 = m_alignment == UITextAlignmentLeft ? r.origin.x
            : m_alignment == UITextAlignmentRight       ? CGRectGetMaxX(r) - full
                                                        : CGRectGetMidX(r) - full / 2;
        auto xAt = [&](size_t bytes) {
            CGFloat w = sizeWithFont(std::string_view(shown).substr(0, shownOffset(bytes)), font).width;
            // Clamping keeps the caret and the selection inside the text rectangle even when
            // clipped text is wider.
            return std::clamp(x0 + w, r.origin.x, CGRectGetMaxX(r));
        };
        // A selection is drawn as a band between the x of its start and of its end, but never over
        // the placeholder.
        if (m_caret.hasSelection() && !placeholder) {
            CGFloat from = xAt(m_caret.start()), to = xAt(m_caret.end());
            UITextCaret::selectionColor()->setFill();
            CGContextFillRect(c, CGRectMake(from, y, to - from, h));
        } else {
            UITextCaret::caretColor()->setFill();
            // Without a selection, a kWidth-wide bar the height of the line is drawn at the caret.
            CGContextFillRect(c, CGRectMake(xAt(m_caret.caret()), y, UITextCaret::kWidth, h));
        }
    }
    if (showsClearButton()) {
        UIColor::colorWithWhiteAlpha(0.7f, 1)->setFill();
        // The clear button is drawn as a filled grey circle in its rectangle.
        CGContextFillEllipseInRect(c, clearButtonRectForBounds(b));
    }
}
