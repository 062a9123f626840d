#pragma once

// A scrolling block of wrapped text, editable or read only. Editing follows
// the text field's rules: the delegate may refuse to begin or end and is
// offered each change (a UTF-8 range and its replacement); a return inserts
// a line end. The content height is the measured height of the text. A
// hardware keyboard's editing keys move the caret (up and down by lines of
// the text) and select; typing, deleting and pasting replace the selection.
// While editing, the caret or the selection is drawn where the wrapped lines
// put it, and the view scrolls to keep the caret in sight.

#include "Platform/Foundation/NSRange.h"
#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UITextCaret.h"
#include "Platform/UIKit/UIScrollView.h"

class UITextView;
class UIColor;

inline const std::string UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";

class UITextViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(UITextView&) { return true; }
    virtual void textViewDidBeginEditing(UITextView&) { }
    virtual bool textViewShouldEndEditing(UITextView&) { return true; }
    virtual void textViewDidEndEditing(UITextView&) { }
    virtual bool textViewShouldChangeTextInRangeReplacementText(UITextView&, NSRange, const std::string&)
    {
        return true;
    }
    virtual void textViewDidChange(UITextView&) { }
};

class UITextView : public UITextInput<UIScrollView> {
public:
    static constexpr CGFloat kInset = 8;

    explicit UITextView(CGRect frame = CGRectZero);

    bool isEditable() const { return m_editable; }
    void setEditable(bool on);

    std::shared_ptr<UITextViewDelegate> delegate() const { return m_textDelegate.lock(); }
    void setDelegate(std::weak_ptr<UITextViewDelegate> d);

    bool canBecomeFirstResponder() const override { return m_editable; }
    bool becomeFirstResponder() override;
    bool canResignFirstResponder() const override;
    bool acceptsTextInput() const override { return m_editable; }

    void setFrame(CGRect frame) override;
    void touchesEndedWithEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesBeganWithEvent(const UITouchSet&, UIEvent*) override { }
    void touchesMovedWithEvent(const UITouchSet&, UIEvent*) override { }
    void touchesCancelledWithEvent(const UITouchSet&, UIEvent*) override { }
    void drawRect(CGRect rect) override;
    bool drawsContent() const override { return true; }
    // Where the caret stands, in content coordinates (as wide as it is drawn).
    CGRect caretRect() const;

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;
    void replace(NSRange range, const std::string& replacement) override;
    void textLayoutDidChange() override;
    void caretDidMove() override;

private:
    void updateContentSize();
    // The text laid out as it is drawn, with the inset's top left at 0,0.
    std::unique_ptr<TextLayout> layout() const;
    // The caret's rectangle in content coordinates, in the text laid out as `text`.
    CGRect caretRectIn(const TextLayout& text) const;
    // Scrolls so that the caret's line is seen, after typing or a move.
    void scrollCaretToVisible();

    bool m_editable = true;
    std::weak_ptr<UITextViewDelegate> m_textDelegate;
};
