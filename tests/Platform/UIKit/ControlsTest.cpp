/*
 * Exercises UIKit controls through a window fixture whose driver taps, types and advances time. It
 * covers text fields, search bars and text views with their delegates and the keyboard's
 * notifications, as well as value controls, buttons, segmented controls, image views, toolbars and
 * animated indicators. Delegates here are logging doubles that append each call to a vector, so a
 * test can compare the whole call order at once. Pictures come from UIViewRenderToImage and are
 * compared pixel by pixel, at chosen points or by counting differing pixels in a box. The fixture
 * resets the keyboard around each test and records keyboard notifications as a short name plus the
 * end frame.
 */
#include "WindowFixture.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIPageControl.h"
#include "Platform/UIKit/UIProgressView.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UISegmentedControl.h"
#include "Platform/UIKit/UISlider.h"
#include "Platform/UIKit/UISwitch.h"
#include "Platform/UIKit/UITextView.h"
#include "Platform/UIKit/UIToolbar.h"
#include "Platform/UIKit/UIViewContrastCheck.h"
#include "Platform/UIKit/UIViewRendering.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Text-field delegate double: each call is appended to calls in order, and the answers to begin,
// end and change come from allowBegin, allowEnd and refuse, which tests set between actions.
class FieldLog : public UITextFieldDelegate {
public:
    std::vector<std::string> calls;
    bool allowBegin = true;
    bool allowEnd = true;
    std::string refuse;  // a replacement refused
    bool textFieldShouldBeginEditing(UITextField&) override
    {
        calls.push_back("shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(UITextField&) override { calls.push_back("didBegin"); }
    bool textFieldShouldEndEditing(UITextField&) override
    {
        calls.push_back("shouldEnd");
        return allowEnd;
    }
    void textFieldDidEndEditing(UITextField&) override { calls.push_back("didEnd"); }
    bool textFieldShouldChangeCharactersInRangeReplacementString(
        UITextField& f, NSRange r, const std::string& s) override
    {
        // A change line holds the character range and the replacement; for example, typing é after
        // ab logs change 2,0 'é'.
        calls.push_back("change " + std::to_string(r.location) + "," + std::to_string(r.length) + " '" + s + "'");
        // A replacement is turned down only when it equals refuse in full.
        return s != refuse;
    }
    bool textFieldShouldClear(UITextField&) override
    {
        calls.push_back("shouldClear");
        return true;
    }
    bool textFieldShouldReturn(UITextField& f) override
    {
        calls.push_back("shouldReturn");
        // Resigning here is what makes return end editing, so shouldEnd and didEnd follow
        // shouldReturn in the log.
        f.resignFirstResponder();
        return true;
    }
};

class ControlsTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The keyboard is global state; resetting it here and again in TearDown keeps one test's
        // keyboard out of the next.
        UIKeyboard::reset();
        for (auto& name : { UIKeyboardWillShowNotification, UIKeyboardDidShowNotification,
                 UIKeyboardWillHideNotification, UIKeyboardDidHideNotification })
            NSNotificationCenter::defaultCenter().addObserver(this, name, [this](const NSNotification& n) {
                // substr(10) drops the UIKeyboard prefix, so an entry reads like
                // WillShowNotification {{0, 416}, {1024, 352}}. Since 416 + 352 = 768, the
                // keyboard's bottom rests on the screen's bottom; hidden, it starts at y 768, just
                // below.
                keyboard.push_back(n.name.substr(10) + " " + n.userInfo[UIKeyboardFrameEndUserInfoKey].stringValue());
            });
    }
    void TearDown() override
    {
        // The observer is removed before the window's teardown, so notifications posted during
        // that teardown no longer reach keyboard through the captured this.
        NSNotificationCenter::defaultCenter().removeObserver(this);
        WindowTest::TearDown();
        UIKeyboard::reset();
    }
    std::vector<std::string> keyboard;
};

TEST_F(ControlsTest, TextFieldEditsThroughItsDelegateAndMovesTheKeyboard)
{
    auto log = std::make_shared<FieldLog>();
    auto field = std::make_shared<UITextField>(CGRectMake(100, 100, 200, 31));
    auto other = std::make_shared<UITextField>(CGRectMake(100, 200, 200, 31));
    field->setDelegate(log);
    field->setClearButtonMode(UITextFieldViewModeWhileEditing);
    std::vector<std::string> events;
    // Every event except touch events is recorded as the field's text at that moment, which shows
    // when each editing event fires.
    field->addTarget(UIControlEventAllEvents & ~UIControlEventAllTouchEvents,
        [&events](UIControl& c, UIEvent*) { events.push_back(static_cast<UITextField&>(c).text()); });
    window->addSubview(field);
    window->addSubview(other);

    log->allowBegin = false;
    // The refused tap still logs one shouldBegin, the first of the two in the expected calls.
    driver->tap(field);
    EXPECT_FALSE(field->isEditing());
    EXPECT_TRUE(keyboard.empty());

    log->allowBegin = true;
    log->refuse = "x";
    driver->tap(field);
    ASSERT_TRUE(field->isFirstResponder());
    driver->typeText("ab");
    // typeText sends its whole string as one change, so ab is a single change 0,0; x is refused
    // and leaves the text as ab.
    driver->typeText("x");
    driver->typeText("é");
    // Backspace replaces the last character, range 2,1 in characters, even though é takes two
    // bytes in UTF-8.
    driver->pressBackspace();
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(log->calls,
        (std::vector<std::string> { "shouldBegin", "shouldBegin", "didBegin", "change 0,0 'ab'", "change 2,0 'x'",
            "change 2,0 'é'", "change 2,1 ''" }));
    // After one animation duration, both will-show and did-show have been posted.
    driver->advance(UIKeyboard::kAnimationDuration);
    ASSERT_EQ(keyboard.size(), 2u);
    EXPECT_EQ(keyboard[0], "WillShowNotification {{0, 416}, {1024, 352}}");

    // The clear button asks first; a hand-over to another field keeps the keyboard up.
    log->calls.clear();
    // The tap lands mid-way across the clear button, 15 points down the 31-point field, converted
    // out of the field's own coordinates for tapAt.
    driver->tapAt(field->convertPointToView(
        CGPointMake(CGRectGetMidX(field->clearButtonRectForBounds(field->bounds())), 15), nullptr));
    EXPECT_EQ(field->text(), "");
    driver->tap(other);
    EXPECT_EQ(log->calls, (std::vector<std::string> { "shouldClear", "shouldEnd", "didEnd" }));
    // Handing editing to other posts no hide or show, so the count stays at 2.
    EXPECT_EQ(keyboard.size(), 2u);
    EXPECT_TRUE(other->isEditing());

    // Return asks the delegate, which resigns: the keyboard goes.
    log->calls.clear();
    driver->tap(field);
    driver->typeText("q\n");
    EXPECT_EQ(log->calls,
        (std::vector<std::string> {
            "shouldBegin", "didBegin", "change 0,0 'q'", "shouldReturn", "shouldEnd", "didEnd" }));
    // The keyboard counts as hidden at once; did-hide waits for the animation.
    EXPECT_FALSE(UIKeyboard::isVisible());
    driver->advance(UIKeyboard::kAnimationDuration);
    ASSERT_EQ(keyboard.size(), 4u);
    EXPECT_EQ(keyboard[3], "DidHideNotification {{0, 768}, {1024, 352}}");
    // Editing events: begin, changed x2 (ab, é), deleted, cleared, end, begin, changed, end-on-exit, end.
    EXPECT_EQ(events, (std::vector<std::string> { "", "ab", "abé", "ab", "", "", "", "q", "q", "q" }));

    // A delegate that refuses to end keeps the field editing.
    driver->tap(field);
    log->allowEnd = false;
    // With allowEnd false, shouldEnd answers no, and resignFirstResponder reports the refusal by
    // returning false.
    EXPECT_FALSE(field->resignFirstResponder());
    EXPECT_TRUE(field->isEditing());
    // allowEnd goes back to true so the field can be resigned later. The targets capture events by
    // reference, so they are removed before events goes out of scope.
    log->allowEnd = true;
    field->removeAllTargets();
}

TEST_F(ControlsTest, KeyboardShowsAfterTheFieldBeganEditingAndSaysDidShowWhenItsAnimationEnds)
{
    // A delegate that notes did-begin and reads the note when the keyboard has shown.
    struct Flagging : FieldLog {
        // Set by did-begin and read by the did-show observer, which shows that editing began
        // before the keyboard reported itself shown.
        bool editingAddress = false;
        void textFieldDidBeginEditing(UITextField& f) override
        {
            FieldLog::textFieldDidBeginEditing(f);
            editingAddress = true;
        }
    };
    auto log = std::make_shared<Flagging>();
    std::vector<std::string> flagAtShow;
    // log.get() serves as the observer token, so both blocks are removed together at the end,
    // before the locals they capture by reference go away.
    NSNotificationCenter::defaultCenter().addObserver(log.get(), UIKeyboardDidShowNotification,
        [&](const NSNotification&) { flagAtShow.push_back(log->editingAddress ? "set" : "unset"); });
    NSNotificationCenter::defaultCenter().addObserver(
        log.get(), UIKeyboardWillShowNotification, [&](const NSNotification&) { log->calls.push_back("willShow"); });
    auto field = std::make_shared<UITextField>(CGRectMake(100, 100, 200, 31));
    field->setDelegate(log);
    window->addSubview(field);

    driver->tap(field);
    // Will-show is posted after didBegin, inside the tap itself.
    EXPECT_EQ(log->calls, (std::vector<std::string> { "shouldBegin", "didBegin", "willShow" }));
    EXPECT_EQ(keyboard, (std::vector<std::string> { "WillShowNotification {{0, 416}, {1024, 352}}" }));
    // The two halves add up to one full animation duration.
    driver->advance(UIKeyboard::kAnimationDuration / 2);
    EXPECT_EQ(keyboard.size(), 1u) << "did-show waits for the keyboard's animation";
    driver->advance(UIKeyboard::kAnimationDuration / 2);
    EXPECT_EQ(flagAtShow, (std::vector<std::string> { "set" }));
    ASSERT_EQ(keyboard.size(), 2u);
    EXPECT_EQ(keyboard[1], "DidShowNotification {{0, 416}, {1024, 352}}");

    // Hiding: did-end first, will-hide at once, did-hide after the animation.
    field->resignFirstResponder();
    EXPECT_EQ(log->calls.back(), "didEnd");
    EXPECT_EQ(keyboard.size(), 3u);
    driver->advance(UIKeyboard::kAnimationDuration);
    EXPECT_EQ(keyboard.back(), "DidHideNotification {{0, 768}, {1024, 352}}");

    // Shown and hidden again before the animation ends: every will still has its did, in order.
    keyboard.clear();
    // Becoming and resigning back to back, with no time between, starts the show and the hide
    // inside one animation period.
    field->becomeFirstResponder();
    field->resignFirstResponder();
    driver->advance(UIKeyboard::kAnimationDuration);
    EXPECT_EQ(keyboard,
        (std::vector<std::string> { "WillShowNotification {{0, 416}, {1024, 352}}",
            "DidShowNotification {{0, 416}, {1024, 352}}", "WillHideNotification {{0, 768}, {1024, 352}}",
            "DidHideNotification {{0, 768}, {1024, 352}}" }));
    NSNotificationCenter::defaultCenter().removeObserver(log.get());
}

TEST_F(ControlsTest, AFieldLimitedToTenCharactersTakesTenChineseCharacters)
{
    // The usual limit: refuse a change that would make the text longer than ten.
    struct Limit : UITextFieldDelegate {
        std::vector<std::string> ranges;
        bool textFieldShouldChangeCharactersInRangeReplacementString(
            UITextField& f, NSRange r, const std::string& s) override
        {
            ranges.push_back(std::to_string(r.location) + "," + std::to_string(r.length));
            // Lengths are counted in NSString characters, not bytes, so each Chinese character
            // counts as one. With ten in place, typing 道 gives 10 - 0 + 1 = 11 and is refused;
            // backspace gives 10 - 1 + 0 = 9 and is allowed.
            return NSString::length(f.text()) - r.length + NSString::length(s) <= 10;
        }
    };
    auto limit = std::make_shared<Limit>();
    auto field = std::make_shared<UITextField>(CGRectMake(100, 100, 200, 31));
    field->setDelegate(limit);
    window->addSubview(field);
    driver->tap(field);
    // Eleven characters are typed one at a time; only the first ten are taken.
    for (const char* c : { "上", "海", "市", "浦", "东", "新", "区", "世", "纪", "大", "道" })
        driver->typeText(c);
    EXPECT_EQ(field->text(), "上海市浦东新区世纪大");
    EXPECT_EQ(NSString::length(field->text()), 10u);
    EXPECT_EQ(limit->ranges.back(), "10,0");
    driver->pressBackspace();
    EXPECT_EQ(limit->ranges.back(), "9,1");
    EXPECT_EQ(field->text(), "上海市浦东新区世纪");

    // byteRangeOfCharacterRange maps a character range onto UTF-8 bytes. In 上海ab, characters 1 and
    // 2 are 海a; they start at byte 3, because 上 takes three bytes, and span 3 + 1 = 4 bytes.
    struct Case {
        const char* text;
        NSRange characters;
        NSRange bytes;
    } cases[] = {
        { "abc", NSMakeRange(1, 1), NSMakeRange(1, 1) },
        { "上海ab", NSMakeRange(1, 2), NSMakeRange(3, 4) },
        { "上海", NSMakeRange(1, 99), NSMakeRange(3, 3) },
        { "a😀b", NSMakeRange(1, 2), NSMakeRange(1, 4) },  // a character outside the BMP counts two
        { "ab", NSMakeRange(5, 1), NSMakeRange(2, 0) },
    };
    // A range running past the end is cut at the end (上海 with length 99 gives bytes 3,3). A range
    // starting past the end gives an empty range at the end (2,0).
    for (const auto& c : cases)
        EXPECT_EQ(NSString::byteRangeOfCharacterRange(c.text, c.characters), c.bytes) << c.text;
    // 1 + 2 + 1: the emoji counts as two characters, the others as one each.
    EXPECT_EQ(NSString::length("a😀上"), 4u);
}

TEST_F(ControlsTest, ReturnInAFieldWithAnEndOnExitTargetResignsIt)
{
    struct Case {
        bool target;
        bool editingAfter;
    } cases[] = { { true, false }, { false, true } };
    // Each case builds and taps its own field, then resigns and removes it, so the next case
    // starts with no field editing.
    for (const auto& c : cases) {
        auto field = std::make_shared<UITextField>(CGRectMake(100, 100, 200, 31));
        int exits = 0;
        if (c.target)
            field->addTarget(UIControlEventEditingDidEndOnExit, [&exits](UIControl&, UIEvent*) { ++exits; });
        window->addSubview(field);
        driver->tap(field);
        driver->typeText("ok\n");
        EXPECT_EQ(field->isEditing(), c.editingAfter) << c.target;
        EXPECT_EQ(exits, c.target ? 1 : 0);
        field->resignFirstResponder();
        field->removeFromSuperview();
    }
}

// Search-bar delegate double that logs calls in order; the search key resigns the bar, which
// yields the end line.
class SearchLog : public UISearchBarDelegate {
public:
    std::vector<std::string> calls;
    void searchBarTextDidBeginEditing(UISearchBar&) override { calls.push_back("begin"); }
    void searchBarTextDidEndEditing(UISearchBar&) override { calls.push_back("end"); }
    void searchBarTextDidChange(UISearchBar&, const std::string& t) override { calls.push_back("text " + t); }
    void searchBarSearchButtonClicked(UISearchBar& bar) override
    {
        calls.push_back("search");
        bar.resignFirstResponder();
    }
};

TEST_F(ControlsTest, SearchBarReportsEachChangeAndTheSearchKey)
{
    auto log = std::make_shared<SearchLog>();
    auto bar = std::make_shared<UISearchBar>(CGRectMake(0, 0, 300, 44));
    bar->setDelegate(log);
    bar->setPlaceholder("Search");
    window->addSubview(bar);
    driver->tap(bar);
    driver->typeText("ab");
    // Each typeText or backspace reports the whole text after the change: ab, then abc, then ab.
    driver->typeText("c");
    driver->pressBackspace();
    driver->pressReturn();
    EXPECT_EQ(bar->text(), "ab");
    EXPECT_EQ(log->calls, (std::vector<std::string> { "begin", "text ab", "text abc", "text ab", "search", "end" }));
}

// An off switch on a light panel still shows where it is and where its knob is.
TEST_F(ControlsTest, AnOffSwitchIsSeenOnALightPanel)
{
    auto panel = std::make_shared<UIView>(CGRectMake(0, 0, 120, 60));
    panel->setBackgroundColor(UIColor::colorWithWhiteAlpha(0.9f, 1));
    // Given a zero size; the columns sampled below assume the switch runs from x 20 to 98.
    auto sw = std::make_shared<UISwitch>(CGRectMake(20, 15, 0, 0));
    panel->addSubview(sw);
    for (bool on : { false, true }) {
        sw->setOn(on);
        auto picture = UIViewRenderToImage(*panel);
        ASSERT_TRUE(picture);
        const auto& pixels = *picture->CGImage();
        // Contrast ratio of two pixels, with each 0-255 channel scaled to 0-1 for
        // UIColorContrastRatio.
        auto contrast = [&pixels](size_t x1, size_t y1, size_t x2, size_t y2) {
            const CGPixel p = pixels.pixelAt(x1, y1), q = pixels.pixelAt(x2, y2);
            return UIColorContrastRatio(
                p.red / 255.0, p.green / 255.0, p.blue / 255.0, q.red / 255.0, q.green / 255.0, q.blue / 255.0);
        };
        // The switch's left and right edges against the panel beside them.
        EXPECT_GT(contrast(20, 28, 10, 28), 1.5) << on;
        // Column 98 is the switch's right edge; column 110 is panel beyond it.
        EXPECT_GT(contrast(98, 28, 110, 28), 1.5) << on;
        // The knob (25 high, 1 in from the ends) against the track beside it:
        // off, by its grey edge on the pale track; on, white on the colour.
        const size_t knob = on ? 20 + 79 - 25 - 1 + 3 : 20 + 1 + 25 - 1;
        const size_t track = on ? 20 + 79 - 25 - 1 - 4 : knob + 4;
        EXPECT_GT(contrast(knob, 28, track, 28), 1.5) << on;
    }
}

TEST_F(ControlsTest, ValueControlsChangeOnTapsAndNotByCode)
{
    auto sw = std::make_shared<UISwitch>(CGRectMake(10, 10, 5, 5));
    auto seg = std::make_shared<UISegmentedControl>(std::vector<std::string> { "A", "B", "C" });
    seg->setFrame(CGRectMake(10, 100, 300, 40));
    auto slider = std::make_shared<UISlider>(CGRectMake(10, 200, 223, 23));
    slider->setMaximumValue(10);
    auto pages = std::make_shared<UIPageControl>(CGRectMake(10, 300, 200, 36));
    pages->setNumberOfPages(5);
    pages->setCurrentPage(2);
    int changes = 0;
    for (std::shared_ptr<UIControl> c : std::initializer_list<std::shared_ptr<UIControl>> { sw, seg, slider, pages }) {
        window->addSubview(c);
        c->addTarget(UIControlEventValueChanged, [&](UIControl&, UIEvent*) { ++changes; });
    }
    // Whatever frame size it is given (5 x 5 here), the switch takes its own fixed size.
    EXPECT_EQ(sw->frame().size, CGSizeMake(UISwitch::kWidth, UISwitch::kHeight));

    // Values set by code are not reported, so changes is still 0; the slider clamps 20 to its
    // maximum of 10.
    sw->setOn(true);
    seg->setSelectedSegmentIndex(0);
    slider->setValue(20);
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(changes, 0);

    // Taps in order, each with the running count of changes expected after it. The segments split
    // 300 points three ways, so x 250 and 260 both fall in segment 2 (210 to 310), and the second
    // tap, choosing what is already chosen, adds no change. The slider point is 100 past 11.5 in;
    // 223 - 2 × 11.5 = 200 points are track, so 100 / 200 of 10 gives 5. On the page control (x 10
    // to 210), x 190 moves from page 2 to 3 and x 20 moves back to 2.
    struct Case {
        CGPoint tap;
        std::function<bool()> holds;
        int changes;
    } cases[] = {
        { CGPointMake(40, 20), [&] { return !sw->isOn(); }, 1 },
        { CGPointMake(250, 120), [&] { return seg->selectedSegmentIndex() == 2; }, 2 },
        { CGPointMake(260, 120), [&] { return seg->selectedSegmentIndex() == 2; }, 2 },
        { CGPointMake(10 + 11.5f + 100, 211), [&] { return slider->value() == 5; }, 3 },
        { CGPointMake(190, 318), [&] { return pages->currentPage() == 3; }, 4 },
        { CGPointMake(20, 318), [&] { return pages->currentPage() == 2; }, 5 },
    };
    for (auto& k : cases) {
        driver->tapAt(k.tap);
        EXPECT_TRUE(k.holds()) << k.tap.x << "," << k.tap.y;
        EXPECT_EQ(changes, k.changes) << k.tap.x << "," << k.tap.y;
    }
}

// A segmented switch takes a picture under its segments, as a bar's buttons
// do: the chosen segment shows it veiled by the tint, or its own picture.
TEST_F(ControlsTest, SegmentsStandOnTheirBackgroundPictures)
{
    // Makes an opaque 10 x 10 picture of one colour, drawn at scale 1.
    auto picture = [](CGFloat red, CGFloat green, CGFloat blue) {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(10, 10), true, 1);
        UIColor::colorWithRedGreenBlueAlpha(red, green, blue, 1)->setFill();
        CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 10, 10));
        auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        return image;
    };
    auto seg = std::make_shared<UISegmentedControl>(std::vector<std::string> { "", "" });
    seg->setFrame(CGRectMake(0, 0, 100, 30));
    seg->setSelectedSegmentIndex(0);
    // Samples row 15 of a fresh rendering; with two segments across 100 points, x 25 lies in the
    // selected segment 0 and x 75 in segment 1.
    auto drawn = [&](size_t x) { return UIViewRenderToImage(*seg)->CGImage()->pixelAt(x, 15); };
    const CGPixel red { 255, 0, 0, 255 }, blue { 0, 0, 255, 255 }, white { 255, 255, 255, 255 };
    EXPECT_EQ(drawn(75), white);

    auto normal = picture(1, 0, 0);
    seg->setBackgroundImageForStateBarMetrics(normal, UIControlStateNormal, UIBarMetricsDefault);
    EXPECT_EQ(seg->backgroundImageForStateBarMetrics(UIControlStateNormal, UIBarMetricsDefault), normal);
    // A picture is kept per state and bar metrics, so one set for default metrics is not returned
    // for landscape-phone.
    EXPECT_FALSE(seg->backgroundImageForStateBarMetrics(UIControlStateNormal, UIBarMetricsLandscapePhone));
    EXPECT_EQ(drawn(75), red);
    // The selected segment has no picture of its own yet, so it shows the normal one under the
    // tint's veil: not pure red, but still redder than green.
    const CGPixel chosen = drawn(25);
    EXPECT_NE(chosen, red);
    EXPECT_GT(chosen.red, chosen.green) << "the picture shows through the veil";

    seg->setBackgroundImageForStateBarMetrics(picture(0, 0, 1), UIControlStateSelected, UIBarMetricsDefault);
    EXPECT_EQ(drawn(25), blue);
    EXPECT_EQ(drawn(75), red);

    // Clearing the normal picture with nullptr brings back the plain white look.
    seg->setBackgroundImageForStateBarMetrics(nullptr, UIControlStateNormal, UIBarMetricsDefault);
    EXPECT_EQ(drawn(75), white);
}

TEST_F(ControlsTest, IndicatorsProgressAndToolbars)
{
    // The spinner stays hidden until it animates and hides again when it stops.
    UIActivityIndicatorView spinner(UIActivityIndicatorViewStyleGray);
    EXPECT_TRUE(spinner.isHidden());
    spinner.startAnimating();
    EXPECT_TRUE(spinner.isAnimating() && !spinner.isHidden());
    spinner.stopAnimating();
    EXPECT_TRUE(spinner.isHidden());

    UIProgressView progress;
    // Progress is kept within 0 to 1, and NaN becomes 0.
    for (auto [in, out] : std::vector<std::pair<float, float>> {
             { 0.5f, 0.5f }, { 1.5f, 1.0f }, { -1.0f, 0.0f }, { std::nanf(""), 0.0f } }) {
        progress.setProgress(in);
        EXPECT_EQ(progress.progress(), out);
    }
    // A frame of another height keeps the style's own.
    for (auto [style, height] : std::vector<std::pair<UIProgressViewStyle, CGFloat>> {
             { UIProgressViewStyleDefault, 9 }, { UIProgressViewStyleBar, 11 } }) {
        UIProgressView sized(style);
        // The frame asks for a height of 30, but the style's own height wins, 9 for default and 11
        // for bar; the origin and width are kept.
        sized.setFrame(CGRectMake(20, 30, 800, 30));
        EXPECT_TRUE(CGRectEqualToRect(sized.frame(), CGRectMake(20, 30, 800, height))) << height;
    }

    auto bar = std::make_shared<UIToolbar>(CGRectMake(0, 700, 1024, 44));
    int done = 0;
    auto left = std::make_shared<UIBarButtonItem>("Left", UIBarButtonItemStyleBordered, [](UIBarButtonItem&) {});
    left->width = 80;
    auto space = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemFlexibleSpace, nullptr);
    auto right = std::make_shared<UIBarButtonItem>("Done", UIBarButtonItemStyleDone, [&](UIBarButtonItem&) { ++done; });
    right->width = 60;
    bar->setItems({ left, space, right });
    window->addSubview(bar);
    // Items are laid out with 10 points at each end and centred in the 44-point bar: (44 - 30) / 2
    // = 7 down and 30 high. The flexible space pushes Done to 1024 - 10 - 60 = 954.
    EXPECT_EQ(bar->itemFrame(0), CGRectMake(10, 7, 80, 30));
    EXPECT_EQ(bar->itemFrame(2), CGRectMake(1024 - 70, 7, 60, 30));
    // x 984 and y 720 fall inside Done's frame, 954 to 1014 across and 707 to 737 down.
    driver->tapAt(CGPointMake(1024 - 40, 720));
    EXPECT_EQ(done, 1);
    // A disabled item ignores the tap, so done stays at 1.
    right->enabled = false;
    driver->tapAt(CGPointMake(1024 - 40, 720));
    EXPECT_EQ(done, 1);
}

TEST_F(ControlsTest, ImageViewPlacesItsImageByContentMode)
{
    // Only the image's 40 x 20 size matters here; the context is never drawn into.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(40, 20), false, 1);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_NE(image, nullptr);
    UIImageView view(CGRectMake(0, 0, 100, 100));
    view.setImage(image);
    // For a 40 x 20 image in 100 x 100: aspect fit scales by min(100/40, 100/20) = 2.5 to 100 x
    // 50, centred at y 25. Aspect fill scales by the max, 5, to 200 x 100 at x -50. Center puts it
    // at ((100 - 40)/2, (100 - 20)/2) = (30, 40).
    struct Case {
        UIViewContentMode mode;
        CGRect rect;
    } cases[] = {
        { UIViewContentModeScaleToFill, CGRectMake(0, 0, 100, 100) },
        { UIViewContentModeScaleAspectFit, CGRectMake(0, 25, 100, 50) },
        { UIViewContentModeScaleAspectFill, CGRectMake(-50, 0, 200, 100) },
        { UIViewContentModeCenter, CGRectMake(30, 40, 40, 20) },
        { UIViewContentModeBottomRight, CGRectMake(60, 80, 40, 20) },
        { UIViewContentModeTopLeft, CGRectMake(0, 0, 40, 20) },
    };
    for (auto& k : cases) {
        view.setContentMode(k.mode);
        EXPECT_EQ(view.imageRect(), k.rect) << k.mode;
    }
}

// A 40 x 20 red image.
std::shared_ptr<UIImage> redImage()
{
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(40, 20), false, 1);
    CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), 1, 0, 0, 1);
    CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 40, 20));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

TEST_F(ControlsTest, ButtonImageInsetsMoveItsAreaAndKeepTheImageAspect)
{
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 100, 60));
    button->setImageForState(redImage(), UIControlStateNormal);
    struct Case {
        UIEdgeInsets insets;
        UIControlContentHorizontalAlignment align;
        CGRect image;
    } cases[] = {
        { UIEdgeInsetsZero, UIControlContentHorizontalAlignmentCenter, CGRectMake(30, 20, 40, 20) },
        // Room to spare: the image keeps its size.
        { UIEdgeInsetsMake(10, 10, 10, 10), UIControlContentHorizontalAlignmentCenter, CGRectMake(30, 20, 40, 20) },
        // Opposite insets move it.
        { UIEdgeInsetsMake(0, 20, 0, -20), UIControlContentHorizontalAlignmentCenter, CGRectMake(50, 20, 40, 20) },
        { UIEdgeInsetsMake(0, 10, 0, 0), UIControlContentHorizontalAlignmentLeft, CGRectMake(10, 20, 40, 20) },
        // An area of 30 x 10 takes the image at half size, not squeezed into 30 x 10.
        { UIEdgeInsetsMake(25, 35, 25, 35), UIControlContentHorizontalAlignmentCenter, CGRectMake(40, 25, 20, 10) },
    };
    // The last case's insets (25, 35, 25, 35) stay in place, and the drawing check below relies on
    // them. Its area is 100 - 70 = 30 by 60 - 50 = 10; the image scales by min(30/40, 10/20) = 0.5
    // to 20 x 10, centred at x 35 + (30 - 20)/2 = 40.
    for (auto& k : cases) {
        button->imageEdgeInsets = k.insets;
        button->setContentHorizontalAlignment(k.align);
        EXPECT_EQ(button->imageRectForContentRect(button->contentRectForBounds(button->bounds())), k.image)
            << k.insets.top << " " << k.insets.left << " " << k.insets.bottom << " " << k.insets.right;
    }

    // Drawn where laid out: red in the half-size image only.
    button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentCenter);
    button->setBackgroundColor(UIColor::clearColor());
    auto picture = UIViewRenderToImage(*button);
    ASSERT_NE(picture, nullptr);
    auto& pixels = *picture->CGImage();
    const CGPixel red { 255, 0, 0, 255 };
    // (41, 26) and (58, 33) lie inside the image at 40..60 by 25..35; (37, 30) is to its left and
    // (50, 37) below it.
    EXPECT_EQ(pixels.pixelAt(41, 26), red);
    EXPECT_EQ(pixels.pixelAt(58, 33), red);
    EXPECT_NE(pixels.pixelAt(37, 30), red);
    EXPECT_NE(pixels.pixelAt(50, 37), red);
}

TEST_F(ControlsTest, ButtonTitleInsetsMoveTheTitleWithoutNarrowingIt)
{
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 200, 40));
    button->setTitleForState("Sort", UIControlStateNormal);
    CGRect content = button->contentRectForBounds(button->bounds());
    CGRect plain = button->titleRectForContentRect(content);
    ASSERT_GT(plain.size.width, 0);
    button->titleEdgeInsets = UIEdgeInsetsMake(0, 5, 0, 35);
    CGRect moved = button->titleRectForContentRect(content);
    EXPECT_EQ(moved.size, plain.size);
    // Insets of 5 on the left and 35 on the right move the title by (5 - 35) / 2 = -15 and keep
    // its size.
    EXPECT_EQ(moved.origin.x, plain.origin.x - 15);
}

// The pixels of `rect` that differ between two pictures.
size_t differingPixels(const UIImage& a, const UIImage& b, CGRect rect)
{
    size_t n = 0;
    // The rect's edges are truncated to whole pixels, and pixels are compared by exact equality.
    for (auto y = static_cast<size_t>(rect.origin.y); y < static_cast<size_t>(CGRectGetMaxY(rect)); ++y)
        for (auto x = static_cast<size_t>(rect.origin.x); x < static_cast<size_t>(CGRectGetMaxX(rect)); ++x)
            n += !(a.CGImage()->pixelAt(x, y) == b.CGImage()->pixelAt(x, y));
    return n;
}

// Whether a timer of the main loop is due within `seconds`.
bool timerDueWithin(double seconds)
{
    double next = 0;
    // False when nextTimerDate reports no timer for the default mode; otherwise the next fire date
    // is compared with Clock::now() plus seconds.
    return NSRunLoop::mainRunLoop()->nextTimerDate(NSDefaultRunLoopMode, next) && next <= Clock::now() + seconds;
}

TEST_F(ControlsTest, AnAnimatingSpinnerTurnsAndAStoppedOrHiddenOneCostsNothing)
{
    // A stage of the window: pictures of it leave the status bar (and its minute) out.
    auto stage = std::make_shared<UIView>(CGRectMake(0, 100, 400, 300));
    stage->setBackgroundColor(UIColor::whiteColor());
    window->addSubview(stage);
    auto panel = std::make_shared<UIView>(CGRectMake(100, 100, 120, 120));
    panel->setBackgroundColor(UIColor::darkGrayColor());
    stage->addSubview(panel);
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhiteLarge);
    spinner->setCenter(CGPointMake(60, 60));
    panel->addSubview(spinner);
    // The spinner's bounds in the stage's coordinates, so the box can be looked up in the stage's
    // pictures.
    const CGRect box = spinner->convertRectToView(spinner->bounds(), stage.get());
    auto picture = [&] { return UIViewRenderToImage(*stage); };

    // blank shows the panel without a visible spinner, since the spinner is hidden until it
    // animates.
    auto blank = picture();
    spinner->startAnimating();
    auto shown = picture();
    EXPECT_GT(differingPixels(*blank, *shown, box), 20u);
    // A moment later, on the run loop alone, it has turned and asked to be drawn again.
    const auto generation = CALayer::displayGeneration();
    driver->advance(0.25);
    EXPECT_NE(CALayer::displayGeneration(), generation);
    auto turned = picture();
    EXPECT_GT(differingPixels(*shown, *turned, box), 20u);
    // A whole turn on it looks as it did.
    driver->advance(UIActivityIndicatorView::kSecondsPerTurn);
    EXPECT_EQ(differingPixels(*turned, *picture(), box), 0u);

    const struct {
        const char* name;
        std::function<void()> put;  // from animating and shown
        std::optional<bool> spinnerSeen;  // on its panel; nothing: the panel is gone
    } still[] = {
        { "stopped, left showing",
            [&] {
                spinner->setHidesWhenStopped(false);
                spinner->stopAnimating();
            },
            true },
        { "stopped", [&] { spinner->stopAnimating(); }, false },
        { "hidden", [&] { spinner->setHidden(true); }, false },
        { "in a hidden panel", [&] { panel->setHidden(true); }, std::nullopt },
        { "off the window", [&] { panel->removeFromSuperview(); }, std::nullopt },
    };
    // Each case starts from the same state: the panel on the stage and shown, the spinner shown,
    // hiding when stopped and animating. One picture is taken before the change is applied.
    for (const auto& c : still) {
        SCOPED_TRACE(c.name);
        spinner->setHidesWhenStopped(true);
        spinner->setHidden(false);
        panel->setHidden(false);
        stage->addSubview(panel);
        spinner->startAnimating();
        picture();
        c.put();
        auto before = picture();
        // Whatever was pending goes by; then nothing is drawn again and nothing waits.
        driver->advance(0.25);
        // quiet is read after those 0.25 seconds, so only redraws asked for later would change it.
        const auto quiet = CALayer::displayGeneration();
        driver->advance(2);
        EXPECT_EQ(CALayer::displayGeneration(), quiet);
        // No main-loop timer is due within the next 10 seconds, so the stopped or unseen spinner
        // keeps none running.
        EXPECT_FALSE(timerDueWithin(10));
        // What the stage shows stands still.
        auto after = picture();
        EXPECT_EQ(differingPixels(*before, *after, box), 0u);
        // Skipped when the panel is hidden or gone: blank shows the dark panel, so the box would
        // differ from it for reasons other than the spinner.
        if (c.spinnerSeen) {
            EXPECT_EQ(differingPixels(*blank, *after, box) > 0, *c.spinnerSeen);
        }
    }

    // Shown again, it turns again.
    stage->addSubview(panel);
    spinner->startAnimating();
    auto again = picture();
    driver->advance(0.25);
    EXPECT_GT(differingPixels(*again, *picture(), box), 20u);
    spinner->stopAnimating();
}

TEST_F(ControlsTest, TheStatusBarNetworkIndicatorTurnsWhileItIsOn)
{
    auto app = UIApplication::sharedApplication();
    // The indicator's area within the window's status bar, where the pictures are compared.
    const CGRect box = UIWindow::networkActivityIndicatorFrame();
    auto off = UIViewRenderToImage(*window);
    app->setNetworkActivityIndicatorVisible(true);
    auto on = UIViewRenderToImage(*window);
    EXPECT_GT(differingPixels(*off, *on, box), 20u);
    driver->advance(0.25);
    auto turned = UIViewRenderToImage(*window);
    EXPECT_GT(differingPixels(*on, *turned, box), 20u);

    app->setNetworkActivityIndicatorVisible(false);
    auto offAgain = UIViewRenderToImage(*window);
    // Turned off, the box looks exactly as it did before it was turned on.
    EXPECT_EQ(differingPixels(*off, *offAgain, box), 0u);
    // Off, it asks for no drawing (the status bar's minute is a minute away).
    const auto quiet = CALayer::displayGeneration();
    driver->advance(2);
    EXPECT_EQ(CALayer::displayGeneration(), quiet);
    EXPECT_FALSE(timerDueWithin(10));
}

// A 40 x 20 picture of one colour.
std::shared_ptr<UIImage> plainImage(CGFloat r, CGFloat g, CGFloat b)
{
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(40, 20), false, 1);
    CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), r, g, b, 1);
    CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 40, 20));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// Sum of the three channels, from 0 to 765; a gap of 60 is the test's threshold for lighter.
int lightness(const CGPixel& p) { return p.red + p.green + p.blue; }

TEST_F(ControlsTest, ADisabledButtonLooksUnavailable)
{
    // A skinned button: a dark blue background picture, a red image at its left, a white title.
    const auto skinned = [] {
        auto b = std::make_shared<UIButton>(CGRectMake(0, 0, 200, 40));
        b->setBackgroundColor(UIColor::clearColor());
        b->setBackgroundImageForState(plainImage(0.1f, 0.2f, 0.5f), UIControlStateNormal);
        b->setImageForState(plainImage(0.8f, 0, 0), UIControlStateNormal);
        b->setTitleForState("Submit", UIControlStateNormal);
        b->setTitleColorForState(UIColor::whiteColor(), UIControlStateNormal);
        b->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
        b->imageEdgeInsets = UIEdgeInsetsMake(0, 4, 0, 0);
        return b;
    };
    auto button = skinned();
    // (190, 5) falls on the background picture alone; (14, 20) falls on the red image, which its
    // inset starts 4 points in.
    const CGPoint background = CGPointMake(190, 5), image = CGPointMake(14, 20);
    const CGRect title = button->titleRectForContentRect(button->contentRectForBounds(button->bounds()));
    ASSERT_GT(title.size.width, 20);
    auto enabled = UIViewRenderToImage(*button);
    const auto at = [](const std::shared_ptr<UIImage>& picture, CGPoint p) {
        return picture->CGImage()->pixelAt(static_cast<size_t>(p.x), static_cast<size_t>(p.y));
    };

    const struct {
        const char* name;
        bool adjusts;
        std::shared_ptr<UIColor> disabledTitle;
        bool picturesLighter, titleChanges;
    } cases[] = {
        { "the platform's look", true, nullptr, true, true },
        { "its own disabled colour", true, UIColor::lightGrayColor(), true, true },
        { "pictures kept", false, nullptr, false, true },
        // The customers' "LOCAL" badge: disabled, drawn as it is.
        { "drawn as enabled", false, UIColor::whiteColor(), false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = skinned();
        if (c.disabledTitle)
            b->setTitleColorForState(c.disabledTitle, UIControlStateDisabled);
        // adjustsImageWhenDisabled decides whether the pictures are drawn lighter. Per the table,
        // the title stays unchanged only when nothing is adjusted and the disabled title colour is
        // the same white.
        b->adjustsImageWhenDisabled = c.adjusts;
        b->setEnabled(false);
        auto disabled = UIViewRenderToImage(*b);
        for (CGPoint p : { background, image }) {
            if (c.picturesLighter)
                EXPECT_GT(lightness(at(disabled, p)), lightness(at(enabled, p)) + 60) << p.x;
            else
                EXPECT_EQ(at(disabled, p), at(enabled, p)) << p.x;
        }
        // More than 20 changed pixels in the title box count as a changed title.
        EXPECT_EQ(differingPixels(*enabled, *disabled, title) > 20, c.titleChanges);
        // Enabled again, it looks as it did.
        b->setEnabled(true);
        // Over the whole bounds, not one pixel may differ from the enabled picture.
        EXPECT_EQ(differingPixels(*enabled, *UIViewRenderToImage(*b), b->bounds()), 0u);
    }
}

// Text-view delegate double: logs begin and each change with the full text.
class NoteLog : public UITextViewDelegate {
public:
    std::vector<std::string> calls;
    void textViewDidBeginEditing(UITextView&) override { calls.push_back("begin"); }
    void textViewDidChange(UITextView& v) override { calls.push_back("changed " + v.text()); }
};

TEST_F(ControlsTest, TextViewsEditUnlessReadOnly)
{
    auto log = std::make_shared<NoteLog>();
    auto note = std::make_shared<UITextView>(CGRectMake(0, 0, 300, 100));
    note->setDelegate(log);
    window->addSubview(note);
    note->setEditable(false);
    driver->tap(note);
    EXPECT_FALSE(note->isEditing());
    note->setEditable(true);
    driver->tap(note);
    // The newline is inserted as text, in one change that includes it, not taken as return.
    driver->typeText("line\n");
    EXPECT_EQ(log->calls, (std::vector<std::string> { "begin", "changed line\n" }));
    // The content height exceeds the top and bottom insets alone, so the typed lines add height.
    EXPECT_GT(note->contentSize().height, 2 * UITextView::kInset);
}

}  // namespace
