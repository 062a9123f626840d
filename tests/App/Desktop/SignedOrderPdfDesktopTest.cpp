// An order's PDF left open on the order tab, at a desk, by clicks and the
// desktop's close. A sign-out or the window's close asks about the order's
// changes over the PDF as over the editor, a signature drawn and not saved
// among them: Don't Save drops them and goes on, Save stores them and goes
// on, Escape stays.

#include "SignedOrderDesk.h"

#include "Platform/Foundation/BlankText.h"
#include "Platform/UIKit/UIApplication.h"

#include <vector>

namespace {

class SignedOrderPdfDesktopTest : public SignedOrderDeskTest { };

enum class Answer { Save, DontSave, Escape };

struct LeaveCase {
    const char* name;
    bool signOut;  // else the desktop's close
    bool signedFirst;
    Answer answer;
    // Edit and a customer picked, else only signed: a stored order with a customer, not in edit.
    bool edited = true;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeavingOverThePdfTest : public SignedOrderPdfDesktopTest, public ::testing::WithParamInterface<LeaveCase> { };

// The order kept without a customer is given one and its PDF opened, signed
// or not; or a stored order with a customer is opened, not edited, and its
// PDF signed. Then the person signs out or closes the window.
TEST_P(LeavingOverThePdfTest, TheAnswerIsObeyedOverThePdf)
{
    const LeaveCase& c = GetParam();
    auto list = showKeptOrderInTheList(!c.edited);
    ASSERT_TRUE(list);
    auto editor = openFromTheList(list);
    ASSERT_TRUE(editor);
    if (c.edited)
        editAndPickTheCustomer(*editor);
    if (HasFatalFailure())
        return;
    auto pdf = openThePdf(*editor);
    ASSERT_TRUE(pdf);
    if (c.signedFirst) {
        sign(*pdf);
        if (HasFatalFailure())
            return;
    }
    const auto drawn = editor->quoteOrder()->signature;
    ASSERT_EQ(isBlank(drawn), !c.signedFirst);

    if (c.signOut)
        signOutFromSettings();
    else
        closeWindowFromDesktop();
    if (HasFatalFailure())
        return;
    const std::string question = text("SAVECHANGES");
    switch (c.answer) {
    case Answer::Save:
        clickAlertButton(question, 1);
        break;
    case Answer::DontSave:
        clickAlertButton(question, 0);
        break;
    case Answer::Escape:
        ASSERT_TRUE(desk->waitFor([&] { return alertSaying(question) != nullptr; }));
        appDriver->advance(0.5);
        desk->keys({ "Escape" });
        ASSERT_TRUE(desk->waitFor([&] { return alertSaying(question) == nullptr; }));
        break;
    }
    if (HasFatalFailure())
        return;
    auto wentOn
        = [&] { return c.signOut ? app->rootIsWelcomeScreen() : UIApplication::sharedApplication()->hasTerminated(); };
    if (c.answer == Answer::Escape) {
        // Where the person was, with the change and the signature drawn, and
        // asked again at the next try.
        appDriver->advance(1);
        EXPECT_FALSE(wentOn());
        EXPECT_EQ(top<QuoteOrderPDFViewController>(), pdf);
        EXPECT_TRUE(editor->hasUnsavedWork());
        EXPECT_EQ(editor->quoteOrder()->customerName, kCustomer);
        EXPECT_EQ(editor->quoteOrder()->signature, drawn);
    } else {
        ASSERT_TRUE(desk->waitFor(wentOn));
        appDriver->advance(1);
        if (c.answer == Answer::DontSave) {
            EXPECT_FALSE(editor->hasUnsavedWork()) << "a later stop would store what was dropped";
        }
    }

    // Stored with the change (and its signature) only when saved.
    auto stored = storedOrders();
    ASSERT_EQ(stored.size(), 1u);
    const bool saved = c.answer == Answer::Save;
    EXPECT_EQ(stored[0]->customerName.value_or(""), saved || !c.edited ? kCustomer : "");
    EXPECT_EQ(stored[0]->signature.value_or(""), saved ? drawn.value_or("") : "");
    ASSERT_EQ(stored[0]->items.size(), 1u);
    EXPECT_EQ(stored[0]->items[0]->quantity, 2);
    EXPECT_FALSE(stored[0]->uploaded);
}

std::vector<LeaveCase> leaveCases()
{
    static const char* const names[2][2][3] = {
        { { "CloseUnsignedSave", "CloseUnsignedDontSave", "CloseUnsignedEscape" },
            { "CloseSignedSave", "CloseSignedDontSave", "CloseSignedEscape" } },
        { { "SignOutUnsignedSave", "SignOutUnsignedDontSave", "SignOutUnsignedEscape" },
            { "SignOutSignedSave", "SignOutSignedDontSave", "SignOutSignedEscape" } },
    };
    std::vector<LeaveCase> cases;
    for (int signOut : { 0, 1 })
        for (int signedFirst : { 0, 1 })
            for (int answer : { 0, 1, 2 })
                cases.push_back({ names[signOut][signedFirst][answer], signOut == 1, signedFirst == 1,
                    static_cast<Answer>(answer) });
    // Only signed: the drawn signature is the change asked about.
    cases.push_back({ "CloseSignedOnlySave", false, true, Answer::Save, false });
    cases.push_back({ "CloseSignedOnlyDontSave", false, true, Answer::DontSave, false });
    cases.push_back({ "SignOutSignedOnlyEscape", true, true, Answer::Escape, false });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Answers, LeavingOverThePdfTest, ::testing::ValuesIn(leaveCases()),
    [](const ::testing::TestParamInfo<LeaveCase>& row) { return std::string(row.param.name); });

}  // namespace
