#include "Platform/CoreGraphics/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const TextFont font = TextFont::systemFont(12);

CGFloat widthOf(const std::string& text) { return TextLayout(text, font, {}).size().width; }

CGFloat lineHeight() { return TextLayout("A", font, {}).size().height; }

TextLayout::Options wrappedTo(CGFloat width)
{
    TextLayout::Options o;
    o.maxWidth = width;
    return o;
}

}  // namespace

TEST(TextLayoutCaret, StandsWhereTheTextAtItsIndexIsDrawn)
{
    // "alpha beta" wraps after "alpha " at this width; "gamma" follows a line end.
    const CGFloat narrow = widthOf("alpha be");
    struct Case {
        const char* name;
        std::string text;
        CGFloat maxWidth;
        size_t index;
        CGFloat x;
        int line;
    };
    const std::vector<Case> cases = {
        { "empty text", "", 0, 0, 0, 0 },
        { "start", "alpha", 0, 0, 0, 0 },
        { "inside a line", "alpha", 0, 2, widthOf("al"), 0 },
        { "end of a line before its line end", "alpha\ngamma", 0, 5, widthOf("alpha"), 0 },
        { "start of the line after a line end", "alpha\ngamma", 0, 6, 0, 1 },
        { "end of the text", "alpha\ngamma", 0, 11, widthOf("gamma"), 1 },
        { "empty last line after a line end", "alpha\n", 0, 6, 0, 1 },
        { "empty line between two", "a\n\nb", 0, 2, 0, 1 },
        { "start of a wrapped line", "alpha beta", narrow, 6, 0, 1 },
        { "end of a wrapped line", "alpha beta", narrow, 10, widthOf("beta"), 1 },
        { "past the text", "alpha", 0, 99, widthOf("alpha"), 0 },
        { "inside a character goes back to its start", "\xE4\xB8\xAD\xE6\x96\x87", 0, 4, widthOf("\xE4\xB8\xAD"), 0 },
        { "after a wide character", "\xE4\xB8\xAD\xE6\x96\x87", 0, 3, widthOf("\xE4\xB8\xAD"), 0 },
        // A right-to-left word runs from the right: its start is its right edge.
        { "right-to-left start", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 0, 0, widthOf("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"),
            0 },
        { "right-to-left end", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", 0, 8, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextLayout layout(c.text, font, wrappedTo(c.maxWidth));
        CGRect caret = layout.caretRect(c.index);
        EXPECT_NEAR(caret.origin.x, c.x, 0.01);
        // A line with glyphs from a fallback face is taller; these lines are alike.
        CGFloat lh = layout.size().height / CGFloat(layout.lineCount());
        EXPECT_NEAR(caret.origin.y, c.line * lh, 0.01);
        EXPECT_NEAR(caret.size.height, lh, 0.01);
        EXPECT_EQ(caret.size.width, 0);
    }
    // The wide character really is wider than a Latin letter: the caret moved past a CJK glyph.
    EXPECT_GT(widthOf("\xE4\xB8\xAD"), widthOf("a") * 1.5);
}

TEST(TextLayoutCaret, SelectionCoversEachLineItTouches)
{
    const CGFloat h = lineHeight();
    const CGFloat box = 200;
    // A highlight's sides: where the caret at a byte index stands, or the box's far side.
    constexpr long farSide = -1;
    struct Rect {
        long left, right;
        int line;
    };
    struct Case {
        const char* name;
        std::string text;
        CGFloat maxWidth;
        size_t from, to;
        std::vector<Rect> rects;
    };
    const CGFloat narrow = widthOf("alpha be");
    const std::vector<Case> cases = {
        { "nothing selected", "alpha", box, 2, 2, {} },
        { "inside one line", "alpha", box, 1, 3, { { 1, 3, 0 } } },
        // Past a line's end the highlight reaches the far side; the last line stops at the range's end.
        { "across line ends", "ab\ncd\nef", box, 1, 7, { { 1, farSide, 0 }, { 3, farSide, 1 }, { 6, 7, 2 } } },
        { "an empty line inside", "a\n\nb", box, 0, 4, { { 0, farSide, 0 }, { 2, farSide, 1 }, { 3, 4, 2 } } },
        { "across a wrap", "alpha beta", narrow, 2, 8, { { 2, farSide, 0 }, { 6, 8, 1 } } },
        { "up to a line end stays on its line", "ab\ncd", box, 0, 2, { { 0, 2, 0 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextLayout layout(c.text, font, wrappedTo(c.maxWidth));
        auto x = [&](long side) { return side == farSide ? c.maxWidth : layout.caretRect(size_t(side)).origin.x; };
        auto rects = layout.selectionRects(c.from, c.to);
        ASSERT_EQ(rects.size(), c.rects.size());
        for (size_t i = 0; i < rects.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(rects[i].origin.x, x(c.rects[i].left), 0.01);
            EXPECT_NEAR(CGRectGetMaxX(rects[i]), x(c.rects[i].right), 0.01);
            EXPECT_NEAR(rects[i].origin.y, c.rects[i].line * h, 0.01);
            EXPECT_NEAR(rects[i].size.height, h, 0.01);
        }
    }
}

TEST(TextLayoutCaret, SelectionOfMixedDirectionsCoversEachRun)
{
    // "ab" then a right-to-left word: selecting from inside "ab" into the word
    // highlights two separate stretches, and together they are the selected width.
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    const std::string text = "ab " + hebrew;
    TextLayout layout(text, font, {});
    size_t firstTwo = 3 + 4;  // "ab ", then two Hebrew letters
    auto rects = layout.selectionRects(1, firstTwo);
    ASSERT_EQ(rects.size(), 2u);
    CGFloat total = rects[0].size.width + rects[1].size.width;
    EXPECT_NEAR(total, widthOf("b ") + widthOf(hebrew.substr(0, 4)), 0.5);
    EXPECT_GT(rects[1].origin.x, CGRectGetMaxX(rects[0]));
}
