/*
 * Tests UIPopoverController placement, dismissal and Tab handling, and UIActionSheet button
 * indices, inside WindowTest's window, with its driver tapping and pressing keys. PopoverLog turns
 * each delegate call into a string, and Content logs its appearance calls. Each test then checks
 * what was called, and in what order, against a literal list.
 */
#include "WindowFixture.h"

#include "Platform/UIKit/UIActionSheet.h"
#include "Platform/UIKit/UIPopoverController.h"
#include "Platform/UIKit/UITextField.h"

#include <gtest/gtest.h>

namespace {

// Serves as the delegate for both popovers and action sheets, and records the index each sheet
// passes.
class PopoverLog : public UIPopoverControllerDelegate, public UIActionSheetDelegate {
public:
    std::vector<std::string> calls;
    // This is the answer returned to popoverControllerShouldDismissPopover; tests set it false to
    // see a refused dismissal keep the popover shown.
    bool allowDismiss = true;
    bool popoverControllerShouldDismissPopover(UIPopoverController&) override
    {
        calls.push_back("should");
        return allowDismiss;
    }
    void popoverControllerDidDismissPopover(UIPopoverController&) override { calls.push_back("did"); }
    void actionSheetClickedButtonAtIndex(UIActionSheet&, long i) override
    {
        calls.push_back("click " + std::to_string(i));
    }
    void actionSheetDidDismissWithButtonIndex(UIActionSheet&, long i) override
    {
        calls.push_back("dismissed " + std::to_string(i));
    }
};

// Logs only willAppear and didDisappear, so each show-and-dismiss adds exactly two entries.
class Content : public UIViewController {
public:
    std::vector<std::string> calls;
    void viewWillAppear(bool) override { calls.push_back("willAppear"); }
    void viewDidDisappear(bool) override { calls.push_back("didDisappear"); }
};

using PopoverTest = WindowTest;

TEST_F(PopoverTest, PlacesTheBoxByTheArrowsThatFit)
{
    auto content = std::make_shared<Content>();
    auto popover = std::make_shared<UIPopoverController>(content);
    popover->setPopoverContentSize(CGSizeMake(263, 200));
    auto anchor = std::make_shared<UIView>(CGRectMake(0, 0, 1024, 768));
    window->addSubview(anchor);
    // Worked placement for a 263 x 200 box. Above or below the rect, the box centres on its mid x
    // (450 - 131.5) and sits 13 points past it (140 + 13 = 153, or 600 - 13 - 200 = 387). Beside
    // the rect, it centres on mid y (320 - 100 = 220). For the rect at x 0, centring would put the
    // box off screen, so it is pushed in to the 10-point margin.
    struct Case {
        CGRect rect;
        unsigned arrows;
        UIPopoverArrowDirection arrow;
        CGRect frame;
    } cases[] = {
        { CGRectMake(400, 100, 100, 40), UIPopoverArrowDirectionAny, UIPopoverArrowDirectionUp,
            CGRectMake(450 - 131.5f, 153, 263, 200) },
        { CGRectMake(400, 600, 100, 40), UIPopoverArrowDirectionAny, UIPopoverArrowDirectionDown,
            CGRectMake(450 - 131.5f, 600 - 13 - 200, 263, 200) },
        { CGRectMake(0, 100, 20, 40), UIPopoverArrowDirectionAny, UIPopoverArrowDirectionUp,
            CGRectMake(10, 153, 263, 200) },
        { CGRectMake(100, 300, 40, 40), UIPopoverArrowDirectionLeft | UIPopoverArrowDirectionRight,
            UIPopoverArrowDirectionLeft, CGRectMake(153, 220, 263, 200) },
        { CGRectMake(900, 300, 40, 40), UIPopoverArrowDirectionLeft | UIPopoverArrowDirectionRight,
            UIPopoverArrowDirectionRight, CGRectMake(900 - 13 - 263, 220, 263, 200) },
        // Allowed only below an anchor near the bottom: shortened to the room
        // between the anchor and the margin, never laid over the anchor.
        { CGRectMake(400, 600, 100, 40), UIPopoverArrowDirectionUp, UIPopoverArrowDirectionUp,
            CGRectMake(450 - 131.5f, 653, 263, 768 - 10 - 653) },
        { CGRectMake(400, 100, 100, 40), UIPopoverArrowDirectionDown, UIPopoverArrowDirectionDown,
            CGRectMake(450 - 131.5f, 10, 263, 100 - 13 - 10) },
        { CGRectMake(900, 300, 40, 40), UIPopoverArrowDirectionLeft, UIPopoverArrowDirectionLeft,
            CGRectMake(953, 220, 1024 - 10 - 953, 200) },
    };
    for (auto& k : cases) {
        // Each case is presented animated but dismissed without animation before the next, so
        // every case starts with no popover shown.
        popover->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(k.rect, anchor, k.arrows, true);
        EXPECT_EQ(popover->popoverArrowDirection(), k.arrow) << k.rect.origin.x << "," << k.rect.origin.y;
        EXPECT_EQ(popover->popoverFrame(), k.frame) << k.rect.origin.x << "," << k.rect.origin.y;
        popover->dismissPopoverAnimated(false);
    }
    // Eight cases, each adding willAppear and didDisappear, give 16 entries.
    EXPECT_EQ(content->calls.size(), 2 * std::size(cases));
}

TEST_F(PopoverTest, OnlyATouchOutsideTellsTheDelegate)
{
    auto log = std::make_shared<PopoverLog>();
    auto content = std::make_shared<Content>();
    auto popover = std::make_shared<UIPopoverController>(content);
    popover->setDelegate(log);
    popover->setPopoverContentSize(CGSizeMake(400, 250));
    // A 400 x 250 box shown from (100, 100, 50, 50) is held between x 10 and 410, so it cannot
    // cover this button at (900, 700).
    auto passthrough = std::make_shared<UIButton>(CGRectMake(900, 700, 100, 50));
    int passes = 0;
    passthrough->addTarget(UIControlEventTouchUpInside, [&passes](UIControl&, UIEvent*) { ++passes; });
    window->addSubview(passthrough);
    // A touch on a passthrough view goes to that view; it neither dismisses the popover nor asks
    // the delegate.
    popover->passthroughViews = { passthrough };

    auto show = [&] {
        popover->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
            CGRectMake(100, 100, 50, 50), window, UIPopoverArrowDirectionAny, true);
    };
    show();
    driver->tap(content->view());  // inside: nothing
    driver->tap(passthrough);
    EXPECT_EQ(passes, 1);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_TRUE(log->calls.empty());

    log->allowDismiss = false;
    // (800, 100) is outside both the popover and the passthrough button, so the delegate is asked;
    // here it refuses and the popover stays.
    driver->tapAt(CGPointMake(800, 100));
    EXPECT_TRUE(popover->isPopoverVisible());
    log->allowDismiss = true;
    driver->tapAt(CGPointMake(800, 100));
    EXPECT_FALSE(popover->isPopoverVisible());
    // Two asks, one per outside touch, then one did-dismiss for the accepted touch.
    EXPECT_EQ(log->calls, (std::vector<std::string> { "should", "should", "did" }));
    EXPECT_EQ(content->calls, (std::vector<std::string> { "willAppear", "didDisappear" }));

    log->calls.clear();
    show();
    // Dismissal by code neither asks nor tells the delegate, yet it still takes the content's view
    // out of the window.
    popover->dismissPopoverAnimated(true);
    EXPECT_TRUE(log->calls.empty());
    EXPECT_EQ(content->view()->window(), nullptr);
    // Drops the handler, which refers to the local `passes`, from a button the window still holds.
    passthrough->removeAllTargets();
}

// A field whose list of choices opens in a pop-over under it, as the
// order's customer field does: Tab closes the list and moves on; a pop-over
// with fields of its own keeps Tab among them.
TEST_F(PopoverTest, TabClosesAPopoverWithoutInputsAndMovesOn)
{
    auto name = std::make_shared<UITextField>(CGRectMake(100, 100, 300, 30));
    auto next = std::make_shared<UITextField>(CGRectMake(100, 400, 300, 30));
    window->addSubview(name);
    window->addSubview(next);
    auto log = std::make_shared<PopoverLog>();
    auto choices = std::make_shared<Content>();
    auto list = std::make_shared<UIPopoverController>(choices);
    list->setDelegate(log);
    list->setPopoverContentSize(CGSizeMake(263, 200));
    // The field is focused before the list opens, so Tab starts from it.
    driver->tap(name);
    ASSERT_TRUE(name->isFirstResponder());
    list->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
        name->frame(), window, UIPopoverArrowDirectionAny, true);

    // A delegate that keeps it open keeps the focus where it is.
    log->allowDismiss = false;
    driver->pressTab();
    EXPECT_TRUE(list->isPopoverVisible());
    EXPECT_TRUE(name->isFirstResponder());
    log->allowDismiss = true;
    // With dismissal allowed, one Tab both closes the list and moves focus to the next field in
    // the window.
    driver->pressTab();
    EXPECT_FALSE(list->isPopoverVisible());
    EXPECT_TRUE(next->isFirstResponder());
    EXPECT_EQ(log->calls, (std::vector<std::string> { "should", "should", "did" }));

    // A form in a pop-over: Tab walks its two fields and the pop-over stays.
    auto form = std::make_shared<Content>();
    auto street = std::make_shared<UITextField>(CGRectMake(10, 10, 200, 30));
    auto city = std::make_shared<UITextField>(CGRectMake(10, 50, 200, 30));
    form->view()->addSubview(street);
    form->view()->addSubview(city);
    auto editor = std::make_shared<UIPopoverController>(form);
    editor->setPopoverContentSize(CGSizeMake(300, 100));
    editor->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
        name->frame(), window, UIPopoverArrowDirectionAny, true);
    // Three Tabs over two fields: the third wraps back to street instead of leaving the popover.
    const std::vector<std::shared_ptr<UITextField>> walk { street, city, street };
    for (const auto& field : walk) {
        driver->pressTab();
        EXPECT_TRUE(editor->isPopoverVisible());
        EXPECT_TRUE(field->isFirstResponder());
    }
    driver->pressEscape();
    EXPECT_FALSE(editor->isPopoverVisible());
    // Focus is resigned so that no field stays first responder after the test.
    if (auto r = UIResponder::currentFirstResponder())
        r->resignFirstResponder();
}

TEST_F(PopoverTest, ActionSheetIndicesAndOutsideTouch)
{
    auto log = std::make_shared<PopoverLog>();
    // The sheet has no title, the log as its delegate, no cancel or destructive button, and three
    // other titles. With no cancel button the cancel index is -1, and the other buttons start at
    // 0.
    auto sheet = std::make_shared<UIActionSheet>(
        std::nullopt, log, std::nullopt, std::nullopt, std::vector<std::string> { "EMAIL", "PRINT", "OPENINOTHERAPP" });
    EXPECT_EQ(sheet->cancelButtonIndex(), -1);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 0);
    // The destructive button comes first (0), the other titles next ("A" at 1), and cancel last
    // (2).
    auto withCancel = UIActionSheet("t", {}, std::string("Cancel"), std::string("Delete"), { "A" });
    EXPECT_EQ(withCancel.destructiveButtonIndex(), 0);
    EXPECT_EQ(withCancel.buttonTitleAtIndex(1), "A");
    EXPECT_EQ(withCancel.cancelButtonIndex(), 2);

    sheet->showFromRectInViewAnimated(CGRectMake(900, 10, 40, 30), window, true);
    ASSERT_TRUE(sheet->isVisible());
    // A button tap reports its index twice: first as a click, then as the dismissal index.
    driver->tap(sheet->buttonAtIndex(1));
    EXPECT_EQ(log->calls, (std::vector<std::string> { "click 1", "dismissed 1" }));
    EXPECT_FALSE(sheet->isVisible());

    log->calls.clear();
    sheet->showFromRectInViewAnimated(CGRectMake(900, 10, 40, 30), window, true);
    // A touch outside reports index -1 both as a click and as the dismissal, even though this
    // sheet has no cancel button.
    driver->tapAt(CGPointMake(100, 600));
    EXPECT_EQ(log->calls, (std::vector<std::string> { "click -1", "dismissed -1" }));

    log->calls.clear();
    sheet->showFromRectInViewAnimated(CGRectMake(900, 10, 40, 30), window, true);
    // Dismissal by code reports only the dismissal, with no click.
    sheet->dismissWithClickedButtonIndexAnimated(-1, true);
    EXPECT_EQ(log->calls, (std::vector<std::string> { "dismissed -1" }));
}

}  // namespace
