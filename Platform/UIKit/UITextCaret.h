#pragma once

// Where typing goes in a text input: a caret and the anchor a selection
// reaches back to, both as byte offsets into the UTF-8 text, always on a
// character's boundary. Typing replaces the selection; with none it goes in
// at the caret.

#include "Platform/CoreGraphics/CGGeometry.h"
#include "Platform/Foundation/NSRange.h"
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
