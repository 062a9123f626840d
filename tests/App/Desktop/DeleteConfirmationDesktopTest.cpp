// A person at a desk leans on Return to move on. On the questions that
// delete (an order from the list, a line from the editor, a sign-in shortcut)
// the real Return key from the display deletes nothing: it answers as Escape
// does, and the order, the line or the shortcut stays. Only a click on the
// delete answer deletes.

#include "OrderEditorDesk.h"

#include "Classes/Login/LoginScreenFixture.h"

#include "Classes/Frame/Language.h"
#include "Classes/Frame/RKTextField.h"
#include "Classes/Login/LoginItem.h"
#include "Classes/Login/LoginItemList.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryController.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableView.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableViewCell.h"
#include "Classes/QuoteOrder/QuoteOrderItemsTableViewCell.h"
#include "Platform/Foundation/Format.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UITextField.h"

#include <gtest/gtest.h>

namespace {

class DeleteOrderDesktopTest : public OrderEditorDeskTest {
protected:
    void SetUp() override
    {
        OrderEditorDeskTest::SetUp();
        // Every key and click below goes through xdotool, so without it the test is skipped,
        // saying why, instead of failing.
        REQUIRE_DISPLAY_TOOLS("xdotool");
    }
};

TEST_F(DeleteOrderDesktopTest, ReturnOnTheLineQuestionKeepsTheLine)
{
    // A new order with a single line of quantity 2, the quantity the last check expects to find
    // unchanged.
    showNewOrder({ { 7, 2 } }, false);
    auto line = std::dynamic_pointer_cast<QuoteOrderItemsTableViewCell>(
        editor->tableItems()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
    ASSERT_TRUE(line);
    // A quantity of 0 asks whether to delete the line.
    auto quantity = line->quantityTextField();
    desk->clickAt(driver->centerOf(quantity));
    ASSERT_TRUE(desk->waitFor([&] { return quantity->isFirstResponder(); }));
    // Ctrl+A selects the old quantity so the typed 0 replaces it; typed after the 2 it would make
    // 20 and no question would come.
    desk->keys({ "ctrl+a" });
    desk->type("0");
    // Return in the field commits the 0, and the 0 is what raises the delete question.
    desk->keys({ "Return" });
    ASSERT_TRUE(desk->waitFor([&] { return driver->visibleAlert() != nullptr; }));
    EXPECT_EQ(driver->visibleAlert()->message(), text("DELETE_PRODUCT_FROM_ORDER"));
    // Gives the alert time to finish showing before the key under test is sent.
    driver->advance(0.5);

    // The Return under test; after it the line must still be there with its quantity of 2.
    desk->keys({ "Return" });
    ASSERT_TRUE(desk->waitFor([&] { return !driver->visibleAlert(); }));
    driver->advance(1);
    // An ASSERT, so items[0] below is only read when the line is there.
    ASSERT_EQ(editor->quoteOrder()->items.size(), 1u);
    EXPECT_EQ(editor->tableItems()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(editor->quoteOrder()->items[0]->quantity, 2);
}

TEST_F(DeleteOrderDesktopTest, ReturnOnTheOrderQuestionKeepsTheOrder)
{
    saveOrder("Ann", 0);
    LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOnline);
    auto list = showOrderList(navigation);
    // The desk opens on the fixture's window once the list is in it, so that ids and centres refer
    // to the shown list.
    desk = std::make_unique<Desk>(window);
    ASSERT_TRUE(desk->desktop);
    auto row = list->tableOrders()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0));
    ASSERT_TRUE(row);
    // Holding the first row for one second brings up its delete button, which is then found by its
    // localized title.
    driver->longPress(row, 1.0);
    driver->advance(1);
    auto remove = driver->findButton(text("DELETE"));
    ASSERT_TRUE(remove);
    desk->clickAt(driver->centerOf(remove));
    ASSERT_TRUE(desk->waitFor([&] { return driver->visibleAlert() != nullptr; }));
    EXPECT_EQ(driver->visibleAlert()->message(), text("AREYOUSUREDELETEORDER"));
    driver->advance(0.5);

    desk->keys({ "Return" });
    ASSERT_TRUE(desk->waitFor([&] { return !driver->visibleAlert(); }));
    driver->advance(1);
    // Both the list in memory and the stored table must still hold the one order.
    EXPECT_EQ(list->selectOrders().size(), 1u);
    EXPECT_EQ(count("select count(*) from corvelle_quote_order"), 1);
}

class DeleteShortcutDesktopTest : public DeskTest<LoginScreenFixture> { };

TEST_F(DeleteShortcutDesktopTest, ReturnOnTheShortcutQuestionKeepsTheShortcut)
{
    demoSwitches(false, false);
    // One saved sign-in for client ACME with its shortcut on; the client's name appears in the
    // question's title.
    saveSignIns({ entry("sales1", "secret", "ACME", "YES") });
    show();
    desk = std::make_unique<Desk>(window);
    ASSERT_TRUE(desk->desktop);
    auto strip = form()->loginItemList();
    ASSERT_EQ(strip->itemList().size(), 1u);
    // A long press on the shortcut shows its delete button, which must be on screen before it is
    // clicked.
    driver->longPress(strip->itemList()[0]);
    auto remove = strip->itemList()[0]->btnDelete();
    ASSERT_TRUE(driver->isShown(remove));
    desk->clickAt(driver->centerOf(remove));
    ASSERT_TRUE(desk->waitFor([&] { return driver->visibleAlert() != nullptr; }));
    // The title is the localized shortcut question with the client's name put into it.
    EXPECT_EQ(driver->visibleAlert()->title(), stringWithFormat(text("DELETESHORTCUT"), std::string("ACME")));
    driver->advance(0.5);

    desk->keys({ "Return" });
    ASSERT_TRUE(desk->waitFor([&] { return !driver->visibleAlert(); }));
    driver->advance(1);
    EXPECT_EQ(strip->itemList().size(), 1u);
    ASSERT_EQ(savedSignIns().size(), 1u);
    // Both the strip and the saved entry still show the shortcut, and the entry still has it
    // switched on.
    EXPECT_EQ(savedSignIns()[0]["INPUT_USESHORTCUT"].stringValue(), "YES");
}

}  // namespace
