#pragma once

// Where typing goes in a text input: a caret and the anchor a selection
// reaches back to, both as byte offsets into the UTF-8 text, always on a
// character's boundary. Typing replaces the selection; with none it goes in
// at the caret.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Foundation/NSRange.h"
#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UIResponder.h"

#include <cstddef>
#include <memory>
#include <string>

class UIColor;

class UITextCaret {
public:
    // How a caret and a selection look in every text input.
    static constexpr CGFloat kWidth = 2;
    static std::shared_ptr<UIColor> caretColor();
    static std::shared_ptr<UIColor> selectionColor();

    size_t caret() const { return m_caret; }
    size_t anchor() const { return m_anchor; }
    size_t start() const { return m_caret < m_anchor ? m_caret : m_anchor; }
    size_t end() const { return m_caret < m_anchor ? m_anchor : m_caret; }
    bool hasSelection() const { return m_caret != m_anchor; }

    // Moves the caret; the anchor stays when extending the selection.
    void moveTo(size_t at, bool extend)
    {
        m_caret = at;
        if (!extend)
            m_anchor = at;
    }
    void select(size_t from, size_t to)
    {
        m_anchor = from;
        m_caret = to;
    }
    // Kept inside the text after it changed under the caret.
    void clampTo(const std::string& text);

    // Applies a moving key to `text` (one line unless `multiline`); false for
    // keys that are not moves.
    bool applyMove(const std::string& text, UITextEditingKey key, bool extend, bool multiline);
    // Clamps to `text` and, with nothing selected, selects the character a
    // delete key removes (the one before the caret, or after it when
    // `forward`); true when there is then a selection to remove.
    bool selectForDeletion(const std::string& text, bool forward);
    // The selected part of `text`, or nothing.
    std::string selectedPart(const std::string& text) const;

private:
    size_t m_caret = 0;
    size_t m_anchor = 0;
};

// The byte offset of the character boundary before or after `at` in UTF-8 `text`.
size_t previousCharacterBoundary(const std::string& text, size_t at);
size_t nextCharacterBoundary(const std::string& text, size_t at);
// The byte range [from, to) of `text` as the platform counts characters.
NSRange characterRangeOfBytes(const std::string& text, size_t from, size_t to);

// What a text field and a text view share: the text and its look, the caret,
// and the keys that move it, select and delete. A change of the text goes
// through the input's own replace, which offers it to its delegate; made
// for UIControl (one line) and UIScrollView (many).
template <class Base> class UITextInput : public Base {
public:
    UITextInput(CGRect frame, bool multiline);

    const std::string& text() const { return m_text; }
    void setText(const std::string& text);
    UIFontRef font() const { return m_font; }
    void setFont(UIFontRef font);
    std::shared_ptr<UIColor> textColor() const { return m_textColor; }
    void setTextColor(std::shared_ptr<UIColor> color);
    UITextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(UITextAlignment alignment);
    bool isEditing() const { return m_editing; }

    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void handleEditingKey(UITextEditingKey key, bool extendSelection) override;
    std::string selectedText() const override;
    // The selection as the platform counts characters (a caret is an empty range).
    NSRange selectedRange() const { return characterRangeOfBytes(m_text, m_caret.start(), m_caret.end()); }

protected:
    // Offers a replacement of a range of characters to the delegate and applies it when allowed.
    virtual void replace(NSRange range, const std::string& replacement) = 0;
    void replaceSelection(const std::string& replacement);
    // After the text, its font or its place changed, and after the caret moved.
    virtual void textLayoutDidChange();
    virtual void caretDidMove();

    std::string m_text;
    UIFontRef m_font;
    std::shared_ptr<UIColor> m_textColor;
    UITextAlignment m_alignment = UITextAlignmentLeft;
    bool m_editing = false;
    UITextCaret m_caret;

private:
    const bool m_multiline;
};
