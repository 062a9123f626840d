// An order written but not saved, at a desk: a line from the catalogue, its
// note and a new customer's name typed with real X input; or only a line the
// catalogue added, no editor ever opened on it. Signing out from the
// settings, or the desktop closing the window, asks what leaving the editor
// asks ("The order has changed. Save the changes?"): Save stores the order (a
// save that fails says so and goes no further), Don't Save drops it as the
// person chose, and Escape (or a touch beside the question) keeps the person
// where they were, the order with them.

#include "AppDesk.h"

#include "support/ChosenTab.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Classes/QuoteOrder/QuoteOrderViewController.h"
#include "Platform/UIKit/UITextField.h"

#include <tuple>

namespace {

const std::string kNote = "Leave it at the back door";
const std::string kCustomer = "Harbour Traders";

enum class Answer { Save, SaveFails, DontSave, Escape };

struct Case {
    const char* name;
    Answer answer;
    bool goesOn;  // signed out, or the window closed
    bool stored;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Where the order was begun: typed into in its editor, or only added to from the catalogue.
enum class Begun { InTheEditor, FromTheCatalogue };

const Case kCases[] = {
    { "Save", Answer::Save, true, true },
    { "DontSave", Answer::DontSave, true, false },
    { "Escape", Answer::Escape, false, false },
    { "SaveThatFails", Answer::SaveFails, false, false },
};

class UnsavedOrderDesktopTest : public AppDeskTest, public ::testing::WithParamInterface<std::tuple<Begun, Case>> {
protected:
    void TearDown() override
    {
        desk.reset();
        editor.reset();
        AppDeskTest::TearDown();
    }

    bool inTheEditor() const { return std::get<Begun>(GetParam()) == Begun::InTheEditor; }

    // A line added in the catalogue opens its new order on the order tab; the
    // note and the customer's name are typed there, and the name is still
    // being typed when the person turns away. Or the order tab is never opened.
    void writeOrder()
    {
        store->addToOrder(product(7, 2));
        if (!inTheEditor()) {
            showMain(UITabBarControllerExt::TabHome);
            appDriver->advance(1);
            desk = std::make_unique<Desk>(app->window());
            ASSERT_TRUE(desk->desktop);
            return;
        }
        showMain(UITabBarControllerExt::TabQuoteOrder);
        appDriver->advance(1);
        editor = topOfChosenTab<QuoteOrderViewController>(*app);
        ASSERT_TRUE(editor);
        desk = std::make_unique<Desk>(app->window());
        ASSERT_TRUE(desk->desktop);
        desk->clickAt(appDriver->centerOf(editor->txtNote()));
        ASSERT_TRUE(desk->waitFor([&] { return editor->txtNote()->isFirstResponder(); }));
        desk->type(kNote);
        ASSERT_TRUE(desk->waitFor([&] { return editor->txtNote()->text() == kNote; }));
        desk->clickAt(appDriver->centerOf(editor->txtCustomerName()));
        ASSERT_TRUE(desk->waitFor([&] { return editor->txtCustomerName()->isFirstResponder(); }));
        desk->type(kCustomer);
        ASSERT_TRUE(desk->waitFor([&] { return editor->txtCustomerName()->text() == kCustomer; }));
    }

    // The visible alerts saying `message`, wherever they sit in the window.
    size_t alertsSaying(const std::string& message) const
    {
        std::function<size_t(const UIView&)> count = [&](const UIView& view) {
            size_t n = 0;
            for (const auto& sub : view.subviews()) {
                if (auto alert = std::dynamic_pointer_cast<UIAlertView>(sub))
                    n += alert->isVisible() && alert->message() == message;
                n += count(*sub);
            }
            return n;
        };
        return count(*app->window());
    }

    // Answers "The order has changed. Save the changes?" as `answer` says (a
    // save that fails then says "FAILED").
    void answer(Answer answer)
    {
        const std::string question = text("SAVECHANGES");
        ASSERT_TRUE(desk->waitFor([&] { return alertSaying(question) != nullptr; }));
        appDriver->advance(0.5);
        switch (answer) {
        case Answer::SaveFails:
            // The disk takes no more orders.
            ASSERT_TRUE(db->executeUpdate("create trigger disk_full before insert on corvelle_quote_order "
                                          "begin select raise(abort, 'disk full'); end"));
            [[fallthrough]];
        case Answer::Save:
            clickAlertButton(question, 1);
            // A new customer's name: the customer is added too.
            if (inTheEditor())
                clickAlertButton(text("SAVENEWCUSTOMER"), 1);
            if (answer == Answer::SaveFails) {
                ASSERT_TRUE(desk->waitFor([&] { return alertSaying(text("FAILED")) != nullptr; }));
                appDriver->advance(0.5);
            }
            break;
        case Answer::DontSave:
            clickAlertButton(question, 0);
            break;
        case Answer::Escape:
            desk->keys({ "Escape" });
            ASSERT_TRUE(desk->waitFor([&] { return alertSaying(question) == nullptr; }));
            appDriver->advance(0.5);
            break;
        }
    }

    // The orders stored for the client, as the order list reads them.
    EntityList<QuoteOrderEntity> storedOrders()
    {
        if (app->rootIsWelcomeScreen())
            signIn("Acme", "sales01");
        return QuoteOrderStore::sharedQuoteOrderStore()->fetchQuoteOrdersCondition(2, std::nullopt);
    }

    void expectStoredAsTyped()
    {
        auto orders = storedOrders();
        ASSERT_EQ(orders.size(), 1u);
        if (inTheEditor()) {
            EXPECT_EQ(orders[0]->customerNote(), kNote);
            EXPECT_EQ(orders[0]->customerName, kCustomer);
        }
        ASSERT_EQ(orders[0]->items.size(), 1u);
        EXPECT_EQ(orders[0]->items[0]->quantity, 2);
        EXPECT_FALSE(orders[0]->uploaded);
    }

    // Still at the order, as typed, and the disk takes orders again.
    void expectStillWithTheOrder()
    {
        if (inTheEditor()) {
            EXPECT_TRUE(editor->hasUnsavedWork());
            EXPECT_EQ(editor->txtNote()->text(), kNote);
            EXPECT_EQ(editor->txtCustomerName()->text(), kCustomer);
        } else {
            // Still waiting for the order tab to open it.
            ASSERT_TRUE(store->addQuoteOrder);
            ASSERT_EQ(store->addQuoteOrder->items.size(), 1u);
            EXPECT_EQ(store->addQuoteOrder->items[0]->quantity, 2);
        }
        EXPECT_TRUE(db->executeUpdate("drop trigger if exists disk_full"));
    }

    // After the answer: signed out or closed (`wentOn`) as the answer says,
    // else still with the order; stored only when saved.
    void expectOutcome(const Case& c, bool wentOn)
    {
        EXPECT_EQ(wentOn, c.goesOn);
        if (!c.goesOn)
            expectStillWithTheOrder();
        if (c.stored)
            expectStoredAsTyped();
        else
            EXPECT_TRUE(storedOrders().empty());
    }

    std::shared_ptr<QuoteOrderViewController> editor;
};

TEST_P(UnsavedOrderDesktopTest, SigningOutAsksAboutTheOrderFirst)
{
    const Case& c = std::get<Case>(GetParam());
    writeOrder();
    signOutFromSettings();
    answer(c.answer);
    if (HasFatalFailure())
        return;
    expectOutcome(c, app->rootIsWelcomeScreen());
}

TEST_P(UnsavedOrderDesktopTest, ClosingTheWindowAsksAboutTheOrderFirst)
{
    const Case& c = std::get<Case>(GetParam());
    writeOrder();
    closeWindowFromDesktop();
    ASSERT_TRUE(desk->waitFor([&] { return alertSaying(text("SAVECHANGES")) != nullptr; }));
    EXPECT_FALSE(UIApplication::sharedApplication()->hasTerminated());
    // The close pressed again while the question is up asks no second time.
    closeWindowFromDesktop();
    desk->desktop->processEventsAfterRoundTrip();
    drainMainRunLoop();
    EXPECT_EQ(alertsSaying(text("SAVECHANGES")), 1u);
    answer(c.answer);
    if (HasFatalFailure())
        return;
    expectOutcome(c, UIApplication::sharedApplication()->hasTerminated());
}

INSTANTIATE_TEST_SUITE_P(Answers, UnsavedOrderDesktopTest,
    ::testing::Combine(::testing::Values(Begun::InTheEditor, Begun::FromTheCatalogue), ::testing::ValuesIn(kCases)),
    [](const ::testing::TestParamInfo<std::tuple<Begun, Case>>& row) {
        return std::string(std::get<Begun>(row.param) == Begun::InTheEditor ? "InTheEditor" : "FromTheCatalogue")
            + std::get<Case>(row.param).name;
    });

}  // namespace
