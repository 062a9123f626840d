/*
 * Implements the text view's editing on top of the shared text input and scroll view. Typed,
 * deleted and pasted text arrives through replace, which maps the character range to bytes, asks
 * the delegate, edits the text and moves the caret. The content size is recomputed from the
 * measured wrapped text whenever the text, layout or frame changes. Drawing lays the text out
 * again in a TextLayout sized from that content, so the caret and selection fall on the lines the
 * text is drawn on. Becoming and resigning first responder toggle m_editing, which gates caret
 * drawing and scrolling, and tell the delegate and the keyboard.
 */
#include "Platform/UIKit/UITextView.h"

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UITextField.h"

#include <algorithm>

UITextView::UITextView(CGRect frame)
    : UITextInput(frame, true)
{
    setBackgroundColor(UIColor::whiteColor());
}

// The content height follows the text's new measured height, and the text is drawn again.
void UITextView::textLayoutDidChange()
{
    updateContentSize();
    setNeedsDisplay();
}

// Redraws so the caret appears at its new place; the scroll does nothing unless the view is
// editing.
void UITextView::caretDidMove()
{
    setNeedsDisplay();
    scrollCaretToVisible();
}

void UITextView::setEditable(bool on)
{
    m_editable = on;
    // A view that is no longer editable gives up first responder, so keys stop reaching it.
    if (!on)
        resignFirstResponder();
}

// The same object also serves as the scroll view's delegate, so scroll callbacks reach it; an
// expired delegate clears the scroll delegate as well.
void UITextView::setDelegate(std::weak_ptr<UITextViewDelegate> d)
{
    m_textDelegate = d;
    if (auto s = d.lock())
        UIScrollView::setDelegate(
            std::weak_ptr<UIScrollViewDelegate>(std::static_pointer_cast<UIScrollViewDelegate>(s)));
    else
        UIScrollView::setDelegate({});
}

void UITextView::setFrame(CGRect frame)
{
    UIScrollView::setFrame(frame);
    updateContentSize();
}

// The text wraps in the bounds' width less the inset on each side, and the huge height bound lets
// the whole text be measured. For example, a view 200 wide measures its text in 184; text 60 tall
// gives content 200 by 76. Only vertical scrolling results, because the content is as wide as the
// bounds.
void UITextView::updateContentSize()
{
    CGFloat w = std::max<CGFloat>(0, bounds().size.width - 2 * kInset);
    CGSize s = sizeWithFontConstrainedToSizeLineBreakMode(m_text, m_font, CGSizeMake(w, 1e7f), UILineBreakModeWordWrap);
    setContentSize(CGSizeMake(bounds().size.width, s.height + 2 * kInset));
}

// An editing view succeeds again without asking the delegate; otherwise the view must be editable
// and any delegate must agree.
bool UITextView::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    auto d = delegate();
    if (!canBecomeFirstResponder() || (d && !d->textViewShouldBeginEditing(*this)))
        return false;
    return UIScrollView::becomeFirstResponder();
}

bool UITextView::canResignFirstResponder() const
{
    auto d = delegate();
    // The cast is needed only because the delegate takes a non-const view.
    return !d || d->textViewShouldEndEditing(*const_cast<UITextView*>(this));
}

void UITextView::didBecomeFirstResponder()
{
    // Holds the view so callbacks that drop its last owner can't destroy it mid-call; editing
    // always starts with the caret at the text's end.
    auto keep = shared_from_this();
    m_editing = true;
    m_caret.moveTo(m_text.size(), false);
    setNeedsDisplay();
    scrollCaretToVisible();
    if (auto d = delegate())
        d->textViewDidBeginEditing(*this);
    UIKeyboard::textInputDidBeginEditing();
}

void UITextView::didResignFirstResponder()
{
    auto keep = shared_from_this();
    m_editing = false;
    setNeedsDisplay();
    if (auto d = delegate())
        d->textViewDidEndEditing(*this);
    UIKeyboard::textInputDidEndEditing();
}

void UITextView::touchesEndedWithEvent(const UITouchSet&, UIEvent*)
{
    if (m_editable)
        becomeFirstResponder();
}

void UITextView::replace(NSRange range, const std::string& replacement)
{
    // The range is mapped to bytes and back, so the delegate sees character counts that cover
    // exactly the bytes replaced. For "héllo", characters {1,1} are the two bytes of é, bytes
    // {1,2}. A refusal leaves both the text and the caret unchanged; on success the caret sits
    // just after the inserted bytes.
    auto keep = shared_from_this();
    // The delegate is offered the range in characters; the text changes by bytes.
    NSRange bytes = NSString::byteRangeOfCharacterRange(m_text, range);
    range.location = NSString::length(std::string_view(m_text).substr(0, bytes.location));
    range.length = NSString::length(std::string_view(m_text).substr(bytes.location, bytes.length));
    auto d = delegate();
    if (d && !d->textViewShouldChangeTextInRangeReplacementText(*this, range, replacement))
        return;
    m_text.replace(bytes.location, bytes.length, replacement);
    m_caret.moveTo(bytes.location + replacement.size(), false);
    m_caret.clampTo(m_text);
    updateContentSize();
    setNeedsDisplay();
    scrollCaretToVisible();
    if (d)
        d->textViewDidChange(*this);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextViewTextDidChangeNotification);
}

std::unique_ptr<TextLayout> UITextView::layout() const
{
    CGSize c = contentSize();
    TextLayout::Options o;
    // As the text is measured and drawn in a rectangle: wrapped by words, as tall as the content.
    o.maxWidth = std::max<CGFloat>(1, c.width - 2 * kInset);
    // The floor of 1 keeps the layout's bounds positive when the content is no bigger than the
    // insets.
    o.maxHeight = std::max<CGFloat>(1, c.height - 2 * kInset);
    o.lineBreak = textLineBreak(UILineBreakModeWordWrap);
    o.alignment = ::textAlignment(m_alignment);
    return std::make_unique<TextLayout>(m_text, m_font->textFont(), o);
}

CGRect UITextView::caretRect() const { return caretRectIn(*layout()); }

CGRect UITextView::caretRectIn(const TextLayout& text) const
{
    // The caret is capped at the text's byte length, then shifted by the inset into content
    // coordinates and narrowed to the drawn caret width.
    CGRect r = text.caretRect(std::min(m_caret.caret(), m_text.size()));
    return CGRectMake(r.origin.x + kInset, r.origin.y + kInset, UITextCaret::kWidth, r.size.height);
}

void UITextView::scrollCaretToVisible()
{
    if (!m_editing)
        return;
    // The inset around the caret's line is seen too, as it is around the text.
    scrollRectToVisibleAnimated(CGRectInset(caretRect(), 0, -kInset), false);
}

void UITextView::drawRect(CGRect)
{
    auto c = UIGraphicsGetCurrentContext();
    if (!c)
        return;
    auto text = layout();
    // The selection is filled before the text and the caret after it; the caret is not drawn while
    // there is a selection.
    if (m_editing && m_caret.hasSelection()) {
        // Behind the text, so the selected letters stay as they are.
        UITextCaret::selectionColor()->setFill();
        for (CGRect r : text->selectionRects(m_caret.start(), m_caret.end()))
            CGContextFillRect(c, CGRectOffset(r, kInset, kInset));
    }
    (m_textColor ? m_textColor : UIColor::blackColor())->setFill();
    text->draw(c, CGPointMake(kInset, kInset));
    if (m_editing && !m_caret.hasSelection()) {
        UITextCaret::caretColor()->setFill();
        CGContextFillRect(c, caretRectIn(*text));
    }
}
