/*
 * Drives text fields and text views through scripted keystrokes, typing, deletions and pastes,
 * then checks the resulting text, the selection and the change last offered to the delegate.
 * Offers records each proposed change and refuses any that would push the text past its limit.
 * Step values are replayed in order by run against any UIResponder. The other tests cover secure
 * entry, caret movement by lines, scrolling to keep the caret visible, and keyboard notices when a
 * hardware keyboard is attached.
 */
#include "WindowFixture.h"

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UITextView.h"

#include <gtest/gtest.h>

namespace {

using Key = UITextEditingKey;

// Every change a field is offered, and a refusal of any that would make it longer than `limit`.
struct Offers : UITextFieldDelegate, UITextViewDelegate {
    // Filled before the verdict is returned, so refused changes are recorded too, as the
    // refused-paste case checks.
    std::vector<std::pair<NSRange, std::string>> seen;
    size_t limit = 100;
    bool offer(const std::string& text, NSRange range, const std::string& replacement)
    {
        seen.push_back({ range, replacement });
        // The length after the change, counted in characters: current length, minus the replaced
        // range, plus the replacement. Selecting all of "café" and pasting 101 'x' gives 4 - 4 +
        // 101 = 101, which is over 100 and so refused.
        return NSString::length(text) - range.length + NSString::length(replacement) <= limit;
    }
    bool textFieldShouldChangeCharactersInRangeReplacementString(
        UITextField& f, NSRange range, const std::string& replacement) override
    {
        return offer(f.text(), range, replacement);
    }
    bool textViewShouldChangeTextInRangeReplacementText(
        UITextView& v, NSRange range, const std::string& replacement) override
    {
        return offer(v.text(), range, replacement);
    }
};

using TextEditingTest = WindowTest;

// One step of a person at the keys: a move (Shift held or not), typing, a
// deletion or a paste.
struct Step {
    // Only Move uses key and shift, and only Type and Paste use text; the factory functions below
    // leave the unused fields at their defaults.
    enum { Move, Type, Back, Paste } kind;
    Key key = Key::Left;
    bool shift = false;
    std::string text = {};
};
Step move(Key k, bool shift = false) { return { Step::Move, k, shift }; }
Step type(std::string t) { return { Step::Type, Key::Left, false, std::move(t) }; }
Step back() { return { Step::Back }; }
Step paste(std::string t) { return { Step::Paste, Key::Left, false, std::move(t) }; }

// Each kind maps to one responder entry point, and the steps run strictly in order, because
// selections built by earlier moves decide what later edits replace.
void run(UIResponder& input, const std::vector<Step>& steps)
{
    for (const auto& s : steps) {
        switch (s.kind) {
        case Step::Move:
            input.handleEditingKey(s.key, s.shift);
            break;
        case Step::Type:
            input.insertText(s.text);
            break;
        case Step::Back:
            input.deleteBackward();
            break;
        case Step::Paste:
            input.paste(s.text);
            break;
        }
    }
}

TEST_F(TextEditingTest, FieldKeysMoveSelectAndReplaceThroughTheDelegate)
{
    // "é" is two bytes but one character, "€" and "日" three bytes and one
    // character: ranges are offered in characters. Ctrl with the arrows moves by words.
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::string text;
        NSRange selection;
        std::pair<NSRange, std::string> lastOffer;
        // Used when a case gives no starting text.
        std::string start = "café";
    } cases[] = {
        { "typing at the caret", { move(Key::Left), move(Key::Left), type("X") }, "caXfé", { 3, 0 },
            { { 2, 0 }, "X" } },
        { "select all, then typing replaces", { move(Key::SelectAll), type("new") }, "new", { 3, 0 },
            { { 0, 4 }, "new" } },
        { "shift-selection removed by backspace",
            { move(Key::LineStart), move(Key::Right), move(Key::Right, true), move(Key::Right, true), back() }, "cé",
            { 1, 0 }, { { 1, 2 }, "" } },
        { "delete forward at the caret", { move(Key::Up), move(Key::DeleteForward) }, "afé", { 0, 0 },
            { { 0, 1 }, "" } },
        { "a selection collapses to its end on Right",
            { move(Key::Left, true), move(Key::Left, true), move(Key::Right), type("!") }, "café!", { 5, 0 },
            { { 4, 0 }, "!" } },
        { "backspace takes a whole character", { back() }, "caf", { 3, 0 }, { { 3, 1 }, "" } },
        { "a paste is one line", { move(Key::LineEnd), paste("a\r\nb\nc") }, "caféa b c", { 9, 0 },
            { { 4, 0 }, "a b c" } },
        { "a refused paste leaves all as it was", { move(Key::SelectAll), paste(std::string(101, 'x')) }, "café",
            { 0, 4 }, { { 0, 4 }, std::string(101, 'x') } },
        { "right steps over a three-byte character", { move(Key::LineStart), move(Key::Right), type("X") }, "€X5",
            { 2, 0 }, { { 1, 0 }, "X" }, "€5" },
        { "left steps back over one", { move(Key::Left), type("X") }, "5X€", { 2, 0 }, { { 1, 0 }, "X" }, "5€" },
        { "shift-right selects one whole",
            { move(Key::LineStart), move(Key::Right), move(Key::Right, true), move(Key::Right, true), back() }, "a",
            { 1, 0 }, { { 1, 2 }, "" }, "a€日" },
        { "ctrl-right to the end of each word",
            { move(Key::LineStart), move(Key::WordRight), move(Key::WordRight), type("!") }, "café au! lait", { 8, 0 },
            { { 7, 0 }, "!" }, "café au lait" },
        { "ctrl-shift-left selects the word before", { move(Key::WordLeft, true), back() }, "café au ", { 8, 0 },
            { { 8, 4 }, "" }, "café au lait" },
        { "ctrl-left over a word of three-byte letters and the punctuation before it",
            { move(Key::WordLeft), type("["), move(Key::WordLeft), move(Key::WordLeft), type("(") }, "(x, [日本語",
            { 1, 0 }, { { 0, 0 }, "(" }, "x, 日本語" },
        { "ctrl-right at the end stays", { move(Key::WordRight), move(Key::WordRight, true), type("s") }, "cafés",
            { 5, 0 }, { { 4, 0 }, "s" } },
    };
    // Every case gets a fresh field and delegate, so seen.back() can only come from that case's
    // own steps.
    for (const auto& c : cases) {
        auto field = std::make_shared<UITextField>(CGRectMake(10, 10, 200, 30));
        auto offers = std::make_shared<Offers>();
        field->setDelegate(offers);
        field->setText(c.start);
        window->addSubview(field);
        ASSERT_TRUE(field->becomeFirstResponder());
        run(*field, c.steps);
        EXPECT_EQ(field->text(), c.text) << c.name;
        EXPECT_EQ(field->selectedRange(), c.selection) << c.name;
        ASSERT_FALSE(offers->seen.empty()) << c.name;
        EXPECT_EQ(offers->seen.back(), c.lastOffer) << c.name;
        // Detaches the field before the next case, so that case's field is the only one in the
        // window taking focus.
        field->resignFirstResponder();
        field->removeFromSuperview();
    }
}

TEST_F(TextEditingTest, APasswordIsNeverCopiedAndTextViewsMoveByLines)
{
    auto password = std::make_shared<UITextField>(CGRectMake(10, 10, 200, 30));
    password->setSecureTextEntry(true);
    password->setText("secret");
    window->addSubview(password);
    ASSERT_TRUE(password->becomeFirstResponder());
    password->handleEditingKey(Key::SelectAll, false);
    // Select-all still covers all six characters, but selectedText returns nothing for secure
    // entry.
    EXPECT_EQ(password->selectedRange(), NSMakeRange(0, 6));
    EXPECT_EQ(password->selectedText(), "");

    auto notes = std::make_shared<UITextView>(CGRectMake(10, 60, 300, 200));
    // The test's own shared_ptr keeps the delegate alive, since only a weak_ptr is handed to the
    // view.
    auto offers = std::make_shared<Offers>();
    notes->setDelegate(std::weak_ptr<UITextViewDelegate>(offers));
    notes->setText("first line\nsé\nthird");
    window->addSubview(notes);
    ASSERT_TRUE(notes->becomeFirstResponder());
    // From the end of "third": up to the end of the shorter "sé", then up to that column.
    run(*notes, { move(Key::Up), move(Key::Up) });
    // The caret starts at the end of "third", column 5. The first Up clamps it to the end of "sé",
    // column 2, and the second Up keeps column 2 in "first line", which is offset 2.
    EXPECT_EQ(notes->selectedRange(), NSMakeRange(2, 0));
    run(*notes, { move(Key::LineEnd, true) });
    EXPECT_EQ(notes->selectedText(), "rst line");
    // "first line\n" is 11 characters, so LineStart on the second line is offset 11. Shift-Down to
    // the start of "third" selects (11,3), "sé\n", and backspace removes it.
    run(*notes, { move(Key::Down), move(Key::LineStart), move(Key::Down, true), back() });
    EXPECT_EQ(notes->text(), "first line\nthird");
    EXPECT_EQ(offers->seen.back(), (std::pair<NSRange, std::string> { { 11, 3 }, "" }));
    EXPECT_EQ(notes->selectedRange(), NSMakeRange(11, 0));
}

TEST_F(TextEditingTest, ATextViewKeepsItsCaretInSight)
{
    auto notes = std::make_shared<UITextView>(CGRectMake(10, 10, 200, 60));
    window->addSubview(notes);
    ASSERT_TRUE(notes->becomeFirstResponder());
    auto seen = [&] {
        CGRect b = notes->bounds();
        CGRect caret = notes->caretRect();
        return caret.origin.y >= b.origin.y && CGRectGetMaxY(caret) <= CGRectGetMaxY(b);
    };
    // Typing past the bottom, by line ends and by a line long enough to wrap.
    for (int i = 0; i < 6; ++i)
        notes->insertText("line\n");
    // Long enough to wrap, so the caret ends on a wrapped row below the view's bottom edge.
    notes->insertText("a long last line that wraps within the view's width");
    EXPECT_GT(notes->contentOffset().y, 0);
    EXPECT_TRUE(seen());
    // Text comes before the caret on its row, so the caret sits right of the left inset.
    EXPECT_GT(notes->caretRect().origin.x, UITextView::kInset);
    // Back to the top by keys, then to the end by keys.
    run(*notes, std::vector<Step>(7, move(Key::Up)));
    EXPECT_EQ(notes->selectedRange(), NSMakeRange(0, 0));
    // Reaching offset 0 scrolls the content back to the top.
    EXPECT_EQ(notes->contentOffset().y, 0);
    EXPECT_TRUE(seen());
    run(*notes, std::vector<Step>(7, move(Key::Down)));
    EXPECT_TRUE(seen());
    // A line end typed at the end puts the caret on the new empty line, at its left.
    CGRect before = notes->caretRect();
    notes->insertText("\n");
    EXPECT_EQ(notes->caretRect().origin.x, UITextView::kInset);
    EXPECT_GT(notes->caretRect().origin.y, before.origin.y);
    EXPECT_TRUE(seen());
}

TEST_F(TextEditingTest, WithAHardwareKeyboardFocusPostsNoKeyboardNotice)
{
    // Clears keyboard state such as the hardware flag, so this test neither sees nor leaves
    // another test's settings; it is reset again at the end.
    UIKeyboard::reset();
    std::vector<std::string> notices;
    // Has no members; its address only identifies these observations for removeObserver.
    struct Observer {
    } observer;
    for (auto& name : { UIKeyboardWillShowNotification, UIKeyboardWillHideNotification,
             UIKeyboardWillChangeFrameNotification, UIKeyboardDidShowNotification })
        NSNotificationCenter::defaultCenter().addObserver(
            &observer, name, [&notices](const NSNotification& n) { notices.push_back(n.name); });
    auto field = std::make_shared<UITextField>(CGRectMake(10, 10, 200, 30));
    window->addSubview(field);
    UIKeyboard::setHardwareKeyboardAttached(true);
    ASSERT_TRUE(field->becomeFirstResponder());
    // Lets the driver advance, so any notices that would follow focus or its loss have had time to
    // arrive before the checks.
    driver->advance(1);
    field->resignFirstResponder();
    driver->advance(1);
    EXPECT_FALSE(UIKeyboard::isVisible());
    EXPECT_TRUE(notices.empty());

    // A keyboard up when one is plugged in goes away, told as it would be.
    UIKeyboard::setHardwareKeyboardAttached(false);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(UIKeyboard::isVisible());
    driver->advance(1);
    // Clears what showing the software keyboard posted, so only the notices caused by attaching a
    // keyboard remain.
    notices.clear();
    UIKeyboard::setHardwareKeyboardAttached(true);
    driver->advance(1);
    EXPECT_FALSE(UIKeyboard::isVisible());
    EXPECT_EQ(
        notices, (std::vector<std::string> { UIKeyboardWillChangeFrameNotification, UIKeyboardWillHideNotification }));
    field->resignFirstResponder();
    UIKeyboard::reset();
    // Required because the handlers hold a reference to the local notices vector, which is gone
    // once the test returns.
    NSNotificationCenter::defaultCenter().removeObserver(&observer);
}

}  // namespace
