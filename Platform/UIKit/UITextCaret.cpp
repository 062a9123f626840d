/*
 * Moves a caret over UTF-8 text by byte offsets, stepping by character boundaries that it finds by
 * skipping continuation bytes, and implements the text-input template that routes typing, deleting
 * and moving keys through that caret. Edits go through replaceSelection, which clamps the caret,
 * turns its byte range into a character range and hands it to the subclass's replace. Moving keys
 * go through applyMove and then caretDidMove, which asks for a redraw. The template is
 * instantiated here for UIControl and UIScrollView.
 */
#include "Platform/UIKit/UITextCaret.h"

#include "Platform/Foundation/NSString.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIScrollView.h"

#include <algorithm>

namespace {

// A UTF-8 continuation byte has the bit pattern 10xxxxxx, so masking the top two bits must give
// 0x80.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t lineStart(const std::string& text, size_t at)
{
    // The search starts at at-1 so that a newline exactly at `at` ends the line before. In
    // "ab\ncd", at=3 finds the newline at 2 and gives 3, while at=2 finds none and gives 0.
    size_t nl = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    return nl == std::string::npos ? 0 : nl + 1;
}

size_t lineEnd(const std::string& text, size_t at)
{
    // The result is the offset of the newline itself, or the text's size on the last line.
    size_t nl = text.find('\n', at);
    return nl == std::string::npos ? text.size() : nl;
}

// The offset `characters` characters into the line starting at `start`, or its end.
size_t intoLine(const std::string& text, size_t start, size_t characters)
{
    size_t end = lineEnd(text, start), at = start;
    // The loop stops at the line's end, so a column wider than the line lands there. Column 5 into
    // a line "ab" gives the offset just after 'b'.
    for (size_t i = 0; i < characters && at < end; ++i)
        at = nextCharacterBoundary(text, at);
    return at;
}

// Letters and digits make words; every character outside ASCII counts as a
// letter, so accented and other scripts' words hold together.
bool isWordByte(char c)
{
    auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_';
}

// The end of the word at or after `at` (past what lies between words first).
size_t nextWordEnd(const std::string& text, size_t at)
{
    // A run of non-word bytes is skipped first, so from a space the move reaches the end of the
    // next word.
    while (at < text.size() && !isWordByte(text[at]))
        at = nextCharacterBoundary(text, at);
    while (at < text.size() && isWordByte(text[at]))
        at = nextCharacterBoundary(text, at);
    return at;
}

// The start of the word before `at` (back over what lies between words first).
size_t previousWordStart(const std::string& text, size_t at)
{
    // The character tested is always the one just before `at`, because this scans leftwards.
    while (at > 0 && !isWordByte(text[previousCharacterBoundary(text, at)]))
        at = previousCharacterBoundary(text, at);
    while (at > 0 && isWordByte(text[previousCharacterBoundary(text, at)]))
        at = previousCharacterBoundary(text, at);
    return at;
}

size_t charactersBetween(const std::string& text, size_t from, size_t to)
{
    size_t n = 0;
    // Only lead bytes are counted, so a two-byte character adds 1.
    for (size_t i = from; i < to; ++i)
        n += !isContinuation(text[i]);
    return n;
}

}  // namespace

std::shared_ptr<UIColor> UITextCaret::caretColor()
{
    // The selection uses the same colour at 0.3 alpha, so text shows through the band.
    return UIColor::colorWithRedGreenBlueAlpha(0.26f, 0.42f, 0.95f, 1);
}

std::shared_ptr<UIColor> UITextCaret::selectionColor()
{
    return UIColor::colorWithRedGreenBlueAlpha(0.26f, 0.42f, 0.95f, 0.3f);
}

size_t previousCharacterBoundary(const std::string& text, size_t at)
{
    // An offset past the end is first clamped, so stepping back from it lands on the last
    // character.
    at = std::min(at, text.size());
    if (at == 0)
        return 0;
    --at;
    // The scan stops at 0 even when byte 0 is itself a continuation byte.
    while (at > 0 && isContinuation(text[at]))
        --at;
    return at;
}

size_t nextCharacterBoundary(const std::string& text, size_t at)
{
    // At or past the end, the result stays at the text's size.
    if (at >= text.size())
        return text.size();
    ++at;
    while (at < text.size() && isContinuation(text[at]))
        ++at;
    return at;
}

NSRange characterRangeOfBytes(const std::string& text, size_t from, size_t to)
{
    std::string_view view(text);
    // The location is the count of characters before `from`; the length is the count between
    // `from` and `to`.
    return NSMakeRange(NSString::length(view.substr(0, from)), NSString::length(view.substr(from, to - from)));
}

void UITextCaret::clampTo(const std::string& text)
{
    // Back onto a boundary, should the text have changed beneath.
    auto fit = [&text](size_t at) {
        at = std::min(at, text.size());
        // An offset equal to the size is left alone, because the end of the text is a valid place
        // for the caret.
        while (at > 0 && at < text.size() && isContinuation(text[at]))
            --at;
        return at;
    };
    // Both ends are fitted, so start() and end() stay inside the text.
    m_caret = fit(m_caret);
    m_anchor = fit(m_anchor);
}

bool UITextCaret::applyMove(const std::string& text, UITextEditingKey key, bool extend, bool multiline)
{
    switch (key) {
    case UITextEditingKey::Left:
        // Without Shift, a selection collapses to its start rather than moving.
        moveTo(!extend && hasSelection() ? start() : previousCharacterBoundary(text, m_caret), extend);
        return true;
    case UITextEditingKey::Right:
        // As with Left, when there is no Shift the selection collapses to its end.
        moveTo(!extend && hasSelection() ? end() : nextCharacterBoundary(text, m_caret), extend);
        return true;
    case UITextEditingKey::WordLeft:
        moveTo(previousWordStart(text, m_caret), extend);
        return true;
    case UITextEditingKey::WordRight:
        moveTo(nextWordEnd(text, m_caret), extend);
        return true;
    case UITextEditingKey::Up:
    case UITextEditingKey::Down: {
        bool up = key == UITextEditingKey::Up;
        // A single line has nowhere to go vertically, so Up jumps to 0 and Down jumps to the end.
        if (!multiline) {
            moveTo(up ? 0 : text.size(), extend);
            return true;
        }
        size_t start = lineStart(text, m_caret);
        // The column is counted in characters rather than bytes, so it carries over to lines with
        // different byte widths.
        size_t column = charactersBetween(text, start, m_caret);
        // start-1 is the previous line's newline, so lineStart of that offset is the previous
        // line's start. On the first line, Up goes to 0.
        if (up)
            moveTo(start == 0 ? 0 : intoLine(text, lineStart(text, start - 1), column), extend);
        else {
            size_t end = lineEnd(text, m_caret);
            // end+1 is the start of the next line; on the last line, Down goes to the end.
            moveTo(end == text.size() ? end : intoLine(text, end + 1, column), extend);
        }
        return true;
    }
    case UITextEditingKey::LineStart:
        moveTo(multiline ? lineStart(text, m_caret) : 0, extend);
        return true;
    case UITextEditingKey::LineEnd:
        moveTo(multiline ? lineEnd(text, m_caret) : text.size(), extend);
        return true;
    case UITextEditingKey::SelectAll:
        // The anchor goes to 0 and the caret to the end, whatever the selection was before.
        select(0, text.size());
        return true;
    case UITextEditingKey::DeleteForward:
        // Forward delete is not a move, so handleEditingKey deals with it before calling this.
        return false;
    }
    return false;
}

bool UITextCaret::selectForDeletion(const std::string& text, bool forward)
{
    clampTo(text);
    if (!hasSelection()) {
        // A forward delete at the end, or a backward delete at 0, selects nothing, so the result
        // is false and nothing is removed.
        if (forward && m_caret < text.size())
            moveTo(nextCharacterBoundary(text, m_caret), true);
        else if (!forward && m_caret > 0)
            moveTo(previousCharacterBoundary(text, m_caret), true);
    }
    return hasSelection();
}

std::string UITextCaret::selectedPart(const std::string& text) const
{
    // A selection that reaches past the text yields an empty string.
    if (!hasSelection() || end() > text.size())
        return {};
    return text.substr(start(), end() - start());
}

template <class Base>
UITextInput<Base>::UITextInput(CGRect frame, bool multiline)
    : Base(frame)
    , m_font(UIFont::systemFontOfSize(12))
    , m_textColor(UIColor::blackColor())
    , m_multiline(multiline)
{
}

template <class Base> void UITextInput<Base>::setText(const std::string& text)
{
    m_text = text;
    // Setting the text collapses any selection and puts the caret at the end.
    m_caret.moveTo(m_text.size(), false);
    textLayoutDidChange();
}

template <class Base> void UITextInput<Base>::setFont(UIFontRef font)
{
    // A null font falls back to the 12-point system font.
    m_font = font ? std::move(font) : UIFont::systemFontOfSize(12);
    textLayoutDidChange();
}

template <class Base> void UITextInput<Base>::setTextColor(std::shared_ptr<UIColor> color)
{
    m_textColor = std::move(color);
    this->setNeedsDisplay();
}

template <class Base> void UITextInput<Base>::setTextAlignment(UITextAlignment alignment)
{
    m_alignment = alignment;
    textLayoutDidChange();
}

template <class Base> void UITextInput<Base>::textLayoutDidChange() { this->setNeedsDisplay(); }

template <class Base> void UITextInput<Base>::caretDidMove() { this->setNeedsDisplay(); }

template <class Base> void UITextInput<Base>::replaceSelection(const std::string& replacement)
{
    m_caret.clampTo(m_text);
    // The selection is clamped first, so the byte range handed on lies on the current text's
    // boundaries.
    replace(characterRangeOfBytes(m_text, m_caret.start(), m_caret.end()), replacement);
}

template <class Base> void UITextInput<Base>::insertText(const std::string& text)
{
    // Empty text is ignored, so it never deletes a selection.
    if (m_editing && !text.empty())
        replaceSelection(text);
}

template <class Base> void UITextInput<Base>::deleteBackward()
{
    // With the caret at 0 and nothing selected, nothing is deleted.
    if (m_editing && m_caret.selectForDeletion(m_text, false))
        replaceSelection("");
}

template <class Base> void UITextInput<Base>::handleEditingKey(UITextEditingKey key, bool extendSelection)
{
    if (!m_editing)
        return;
    // Forward delete returns before the clamp below because selectForDeletion clamps for itself.
    if (key == UITextEditingKey::DeleteForward) {
        if (m_caret.selectForDeletion(m_text, true))
            replaceSelection("");
        return;
    }
    m_caret.clampTo(m_text);
    // Only keys that really move the caret cause a redraw.
    if (m_caret.applyMove(m_text, key, extendSelection, m_multiline))
        caretDidMove();
}

template <class Base> std::string UITextInput<Base>::selectedText() const
{
    // Outside editing, nothing is reported as selected.
    return m_editing ? m_caret.selectedPart(m_text) : std::string();
}

// The member definitions live in this file, so only these two bases can be used.
template class UITextInput<UIControl>;
template class UITextInput<UIScrollView>;
