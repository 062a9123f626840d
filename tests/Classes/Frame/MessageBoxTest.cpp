/*
 * Tests the shared MessageBox and FreeDismissAlertView through a ScreenTest driver that settles
 * pending work, advances a simulated clock and taps or presses keys. BoxListener and AlertLog turn
 * each delegate callback into a string, so a test compares the exact sequence of calls. One
 * counter hands out tags to plain boxes, notes and wait boxes alike. The tests that check numbers
 * expect their first tag to be 1, so numbering starts over for each test.
 */
#include "Classes/Frame/MessageBox.h"
#include "Classes/Frame/childMsgBox.h"
#include "Platform/UIKit/UILabel.h"
#include "support/ScreenTest.h"

#include <thread>

namespace {

// Records the box callbacks as text, such as "clicked 1 0" or "presented 1", keyed by the box's
// tag.
class BoxListener : public MessageBoxDelegate {
public:
    void msgBoxClickedButtonAtIndex(int tag, int index) override
    {
        calls.push_back("clicked " + std::to_string(tag) + " " + std::to_string(index));
    }
    void didPresentMsgBox(int tag) override { calls.push_back("presented " + std::to_string(tag)); }
    // Only the tag is logged, so the dismissal index never shows in an expectation.
    void msgBoxDidDismissWithButtonIndex(int tag, int index) override
    {
        calls.push_back("dismissed " + std::to_string(tag));
    }
    std::vector<std::string> calls;
};

class MessageBoxTest : public ScreenTest {
protected:
    std::shared_ptr<MessageBox> box() { return MessageBox::sharedInstance(); }
    // Returns the tag given to the new box, with "OK" as its only button. With no delegate,
    // nothing is told of clicks or dismissal.
    int show(int type, std::shared_ptr<MessageBoxDelegate> delegate = nullptr)
    {
        return box()->showMessageBoxWithTitleMessageDelegateCancelButtonTitleMsgBoxType(
            "Title", "Message", delegate, std::string("OK"), type);
    }
    // True only when the tag is still in the table, has an alert view, and that view is visible.
    // Any missing link gives false.
    bool onScreen(int tag)
    {
        auto b = box()->boxWithTag(tag);
        return b && b->av() && b->av()->isVisible();
    }
};

TEST_F(MessageBoxTest, TagsCountFromOneWhateverTheKindAndABadKindMakesNoBox)
{
    EXPECT_EQ(show(0), 1);
    EXPECT_EQ(show(1), 2);
    // Kind 7 still takes tag 3 but leaves nothing in the table. The next wait box therefore gets
    // 4, not 3.
    EXPECT_EQ(show(7), 3);
    EXPECT_EQ(box()->boxWithTag(3), nullptr);
    box()->BeginBlockWait("Loading", 10);
    EXPECT_EQ(box()->waitMsgBoxtag(), 4);
}

TEST_F(MessageBoxTest, PlainAlertIsShownOnTheNextTurnAndItsButtonIsRelayedByTag)
{
    auto listener = std::make_shared<BoxListener>();
    const int tag = show(0, listener);
    // Showing is deferred: nothing is visible until the driver settles.
    EXPECT_EQ(driver->visibleAlert(), nullptr);
    driver->settle();
    ASSERT_NE(driver->visibleAlert(), nullptr);
    EXPECT_EQ(driver->visibleAlert()->title(), "Title");
    // The half-second steps let presentation and dismissal run on the clock before the tap and
    // before the log is read.
    driver->advance(0.5);
    ASSERT_TRUE(driver->tapAlertButton("OK"));
    driver->advance(0.5);
    // After the click the box is gone from the table, so its dismissal reaches no one.
    EXPECT_EQ(listener->calls, (std::vector<std::string> { "presented 1", "clicked 1 0" }));
    EXPECT_EQ(box()->boxWithTag(tag), nullptr);
}

TEST_F(MessageBoxTest, NotesAndWaitBoxesCloseOnTheirClock)
{
    struct Case {
        const char* what;
        double timeout;
        // Seconds until the box leaves the table. Zero means it goes as soon as the driver
        // settles.
        double closesAfter;
    };
    // Time-outs are cut to whole seconds; a negative one closes at the next turn.
    const Case cases[]
        = { { "note", -1, 2.0 }, { "wait 10", 10, 10.0 }, { "wait 2.7", 2.7, 2.0 }, { "wait -3", -3, 0.0 } };
    for (const Case& c : cases) {
        int tag;
        if (std::string(c.what) == "note")
            tag = show(1);
        else {
            box()->BeginBlockWait("Please wait", c.timeout);
            tag = box()->waitMsgBoxtag();
        }
        // The box must still be on screen 0.01 s before its deadline and gone right at it. For
        // "wait 10" that means visible at 9.99 and gone at 10.
        if (c.closesAfter > 0) {
            driver->advance(c.closesAfter - 0.01);
            EXPECT_TRUE(onScreen(tag)) << c.what;
            driver->advance(0.01);
        } else {
            driver->settle();
        }
        EXPECT_EQ(box()->boxWithTag(tag), nullptr) << c.what;
        // The extra second lets the alert's own dismissal finish, so no case starts with the last
        // one's alert still up.
        driver->advance(1);
        EXPECT_EQ(driver->visibleAlert(), nullptr) << c.what;
    }
}

TEST_F(MessageBoxTest, OneWaitBoxAtATimeItsTextChangesAndEndingItClearsTheTag)
{
    // With no wait box, changing the text or ending it does nothing and the wait tag stays 0.
    box()->ChangeWaitMessage("nothing to change");
    box()->EndBlockWait();
    EXPECT_EQ(box()->waitMsgBoxtag(), 0);

    box()->BeginBlockWait("Signing in", 60);
    const int first = box()->waitMsgBoxtag();
    // A second wait box replaces the first: it gets a new tag and the first tag leaves the table.
    box()->BeginBlockWait("Loading configuration", 60);
    const int second = box()->waitMsgBoxtag();
    EXPECT_NE(first, second);
    EXPECT_EQ(box()->boxWithTag(first), nullptr);
    // Settle first, so the label holding the text exists before it is changed.
    driver->settle();
    box()->ChangeWaitMessage("Almost there");
    EXPECT_NE(driver->findLabel("Almost there"), nullptr);
    EXPECT_EQ(driver->findLabel("Loading configuration"), nullptr);

    box()->EndBlockWait();
    EXPECT_EQ(box()->waitMsgBoxtag(), 0);
    driver->advance(1);
    EXPECT_EQ(driver->visibleAlert(), nullptr);
}

TEST_F(MessageBoxTest, ATimedOutWaitBoxKeepsItsTagUntilTheNextEnd)
{
    box()->BeginBlockWait("Uploading", 10);
    const int tag = box()->waitMsgBoxtag();
    // BlockWaitEnd closes the box after 3 seconds but leaves waitMsgBoxtag set. Only EndBlockWait
    // clears it.
    box()->BlockWaitEnd(3);
    driver->advance(3);
    EXPECT_EQ(box()->boxWithTag(tag), nullptr);
    EXPECT_EQ(box()->waitMsgBoxtag(), tag);
    box()->EndBlockWait();
    EXPECT_EQ(box()->waitMsgBoxtag(), 0);
}

TEST_F(MessageBoxTest, ABoxAskedForFromAnotherThreadIsMadeOnTheMainThread)
{
    int tag = 0;
    // The tag comes back at once, even from a worker thread. The alert only appears after the
    // driver settles.
    std::thread([&] { tag = show(0); }).join();
    EXPECT_EQ(tag, 1);
    driver->settle();
    ASSERT_NE(driver->visibleAlert(), nullptr);
    // dismissAllMsgBox empties the tag table.
    box()->dismissAllMsgBox();
    EXPECT_EQ(box()->boxWithTag(tag), nullptr);
}

}  // namespace

#include "Classes/Frame/FreeDismissAlertView.h"

namespace {

// Records clicks and dismissals with their button index. The cancel button is index 0.
class AlertLog : public UIAlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(UIAlertView&, long index) override
    {
        calls.push_back("clicked " + std::to_string(index));
    }
    void alertViewDidDismissWithButtonIndex(UIAlertView&, long index) override
    {
        calls.push_back("dismissed " + std::to_string(index));
    }
    std::vector<std::string> calls;
};

// Escape leaves the question unanswered, as a touch outside does: "No" here
// drops the order, and a key meaning "never mind" must not.
TEST_F(MessageBoxTest, FreeDismissAlertTakesItsButtonsAndATouchOutsideOrEscapeDismissesIt)
{
    // A root controller gives the final hit test a view to find once the alert's cover is gone.
    showRoot(std::make_shared<UIViewController>());
    enum Answer { Button, Outside, Escape, Return };
    struct Case {
        Answer answer;
        std::vector<std::string> expected;
    };
    // "No" is the cancel button (index 0) and "Yes" is index 1. Return acts as a tap on "Yes". A
    // touch outside and Escape both dismiss with 0 and report no click.
    for (const Case& c : { Case { Button, { "clicked 1", "dismissed 1" } }, Case { Outside, { "dismissed 0" } },
             Case { Escape, { "dismissed 0" } }, Case { Return, { "clicked 1", "dismissed 1" } } }) {
        auto log = std::make_shared<AlertLog>();
        auto alert = std::make_shared<FreeDismissAlertView>(
            "Save the order?", "", log, std::string("No"), std::vector<std::string> { "Yes" });
        alert->show();
        driver->advance(0.5);
        // A touch at (20, 20) stands for a touch outside the alert.
        if (c.answer == Outside)
            driver->tapAt(CGPointMake(20, 20));
        else if (c.answer == Escape)
            driver->pressEscape();
        else if (c.answer == Return)
            driver->pressReturn();
        else
            ASSERT_TRUE(driver->tapAlertButton("Yes"));
        driver->advance(0.5);
        EXPECT_EQ(log->calls, c.expected) << c.answer;
        EXPECT_EQ(driver->visibleAlert(), nullptr);
        // The cover went with the alert: the screen takes touches again.
        EXPECT_EQ(window->hitTestWithEvent(CGPointMake(20, 20), nullptr), window->rootViewController()->view());
    }
}

}  // namespace
