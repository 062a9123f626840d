// A notes view on the desktop, typed into as a person does: real X input
// sent by xdotool to the window on the tests' private display, and what the
// window shows read back from the display: the caret where the typing goes,
// the highlight behind what is selected.

#include "Desk.h"

#include "support/ScreenTest.h"
#include "support/VirtualDisplay.h"

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UITextView.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class DesktopTextViewTest : public DeskTest<ScreenTest> { };

// How many pixels of `rect` in the picture are within a small distance of `colour`.
size_t pixelsNear(const UIImage& picture, CGRect rect, CGPixel colour)
{
    const CGImage& image = *picture.CGImage();
    size_t n = 0;
    for (auto y = static_cast<size_t>(rect.origin.y); y < static_cast<size_t>(CGRectGetMaxY(rect)); ++y)
        for (auto x = static_cast<size_t>(rect.origin.x); x < static_cast<size_t>(CGRectGetMaxX(rect)); ++x) {
            CGPixel p = image.pixelAt(x, y);
            n += std::abs(p.red - colour.red) + std::abs(p.green - colour.green) + std::abs(p.blue - colour.blue) < 24;
        }
    return n;
}

// The caret's blue, and the selection's tint of it over the view's white.
constexpr CGPixel kCaret { 66, 107, 242, 255 };
constexpr CGPixel kTint { 198, 211, 251, 255 };

TEST_F(DesktopTextViewTest, TypingShowsTheCaretWhereTheTextEndsAndSelectionsAreHighlighted)
{
    auto root = std::make_shared<UIViewController>();
    auto notes = std::make_shared<UITextView>(CGRectMake(100, 100, 400, 120));
    notes->setFont(UIFont::systemFontOfSize(18));
    root->view()->addSubview(notes);
    showRoot(root);
    desk = std::make_unique<Desk>(window);
    ASSERT_TRUE(desk->desktop);
    desk->clickAt(CGPointMake(300, 160));
    ASSERT_TRUE(desk->waitFor([&] { return notes->isFirstResponder(); }));

    // Six lines do not fit in the view's height: it scrolls to keep the caret in sight.
    const std::string lines[] = { "first line", "second line", "third line", "fourth", "fifth line", "last" };
    std::string expected;
    for (const auto& line : lines) {
        if (!expected.empty()) {
            desk->keys({ "Return" });
            expected += "\n";
        }
        desk->type(line);
        expected += line;
    }
    ASSERT_TRUE(desk->waitFor([&] { return notes->text() == expected; })) << notes->text();
    EXPECT_GT(notes->contentOffset().y, 0);
    const CGRect view = notes->convertRectToView(notes->bounds(), nullptr);
    auto caretOnScreen = [&] { return notes->convertRectToView(notes->caretRect(), nullptr); };
    CGRect caret = caretOnScreen();
    ASSERT_TRUE(CGRectContainsRect(view, caret));

    // The caret stands just after "last", in the view's lowest line.
    auto typed = desk->screenshot();
    EXPECT_GE(pixelsNear(*typed, CGRectInset(caret, -1, 0), kCaret), static_cast<size_t>(caret.size.height));
    EXPECT_EQ(pixelsNear(*typed, view, kTint), 0u);

    // Shift+Up selects back to the same place a line up: the highlight runs
    // from there to the far side and over "last" on the line below; no caret.
    desk->keys({ "shift+Up" });
    ASSERT_TRUE(desk->waitFor([&] { return notes->selectedRange().length == 11; })) << notes->selectedRange().length;
    CGRect anchor = caretOnScreen();
    auto selected = desk->screenshot();
    CGRect restOfLine = CGRectMake(CGRectGetMaxX(anchor), anchor.origin.y,
        CGRectGetMaxX(view) - UITextView::kInset - CGRectGetMaxX(anchor), anchor.size.height);
    CGRect lineBefore = CGRectMake(view.origin.x + UITextView::kInset, anchor.origin.y,
        anchor.origin.x - view.origin.x - UITextView::kInset, anchor.size.height);
    CGRect lastLine = CGRectMake(view.origin.x + UITextView::kInset, CGRectGetMaxY(anchor),
        caret.origin.x - view.origin.x - UITextView::kInset, caret.size.height);
    auto area = [](CGRect r) { return static_cast<size_t>(r.size.width * r.size.height); };
    EXPECT_GT(pixelsNear(*selected, restOfLine, kTint), area(restOfLine) / 2);
    EXPECT_GT(pixelsNear(*selected, lastLine, kTint), area(lastLine) / 3);
    EXPECT_EQ(pixelsNear(*selected, lineBefore, kTint), 0u);
    EXPECT_EQ(pixelsNear(*selected, view, kCaret), 0u);

    // Ctrl+A selects all: every line in sight is highlighted, each behind its letters.
    desk->keys({ "ctrl+a" });
    ASSERT_TRUE(desk->waitFor([&] { return notes->selectedRange().length == NSString::length(expected); }));
    auto all = desk->screenshot();
    CGRect inside = CGRectInset(view, UITextView::kInset, UITextView::kInset);
    EXPECT_GT(pixelsNear(*all, inside, kTint), area(inside) / 2);
    EXPECT_EQ(pixelsNear(*all, view, kCaret), 0u);
}

}  // namespace
