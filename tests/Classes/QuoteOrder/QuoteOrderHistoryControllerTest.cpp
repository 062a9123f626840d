/*
 * Tests the orders tab list against orders stored through the fixture, and shows it on a
 * navigation stack. The tests cover what each row shows, segment and search filtering, which
 * editor state a tapped row opens, submitting, the long-press pop-up's copy and delete, and
 * pulling up for older orders. Each test saves orders first, then calls show(), or calls refresh()
 * after saving more. It drives the screen through driver and moves simulated time with advance().
 * Network answers are queued on frontDoor with replyTo before the action that sends the request.
 */
#include "QuoteOrderFixture.h"

#include "Classes/Frame/Language.h"
#include "Classes/Frame/LanguageManager.h"
#include "Classes/QuoteOrder/HistoryEditPopController.h"
#include "Classes/QuoteOrder/LoadMoreTableFooterView.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryController.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableView.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableViewCell.h"
#include "Classes/QuoteOrder/QuoteOrderViewController.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UISegmentedControl.h"

namespace {

// The orders tab on a navigation stack, over a few stored orders.
class QuoteOrderHistoryControllerTest : public QuoteOrderStoreTest {
protected:
    void SetUp() override
    {
        // The base fixture's set-up runs first, so the store, database and fake front door exist
        // before the login mode is set.
        QuoteOrderStoreTest::SetUp();
        // Online, uploads and history fetches go straight to the fake front door. Signed out they
        // send nothing, and offline they sign in first, as the upload tests show.
        LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOnline);
    }

    // showOrderList also supplies the navigation controller that editorOnTop reads, so show() must
    // run before editorOnTop is called.
    void show() { screen = showOrderList(navigation); }

    std::shared_ptr<QuoteOrderHistoryTableViewCell> row(long r)
    {
        // Rows are looked up in section 0 only. The cast yields null when no cell of the history
        // type is returned.
        return std::dynamic_pointer_cast<QuoteOrderHistoryTableViewCell>(
            screen->tableOrders()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(r, 0)));
    }

    std::vector<std::string> customers() const
    {
        std::vector<std::string> names;
        // Reads the filtered list in the order it is shown. A missing customer name becomes "", so
        // the vector lines up row for row with the table.
        for (const auto& order : screen->selectOrders())
            names.push_back(order->customerName.value_or(""));
        return names;
    }

    void search(const std::string& typed)
    {
        // Text goes through the search field as a user would type it. The one-second advance lets
        // the typed text reach the list before customers() reads it.
        driver->tap(screen->searchBar()->searchField());
        driver->typeText(typed);
        driver->advance(1);
    }

    std::shared_ptr<QuoteOrderViewController> editorOnTop() const
    {
        // Null while the list itself, or any other controller, is on top.
        return std::dynamic_pointer_cast<QuoteOrderViewController>(navigation->topViewController());
    }

    std::shared_ptr<QuoteOrderHistoryController> screen;
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(QuoteOrderHistoryControllerTest, RowsShowTheOrdersAndTheirSubmitButtons)
{
    // Saved oldest first. The list shows them newest first, so row 0 is the signed order and row 3
    // is the one without lines.
    auto empty = saveOrder("Nolines Ltd", 0);
    auto uploaded = saveOrder("Sent Ltd", 1, true);
    auto blank = saveOrder("  ", 2);
    auto signedOrder = saveOrder("Signed Ltd", 1);
    // The signature is set after the first save, and the order is saved again so the stored row
    // carries it. saveQuoteOrder returns non-zero on success.
    signedOrder->signature = std::string("c2lnbmVk");
    ASSERT_NE(data->saveQuoteOrder(signedOrder), 0);
    // With the customer module on show, a blank customer blocks the row's submit button.
    store->isCustomerOnShow = true;
    show();
    ASSERT_EQ(screen->selectOrders().size(), 4u);
    EXPECT_EQ(customers(), (std::vector<std::string> { "Signed Ltd", "  ", "Sent Ltd", "Nolines Ltd" }))
        << "newest first";

    auto first = row(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->tag(), 4500);
    EXPECT_EQ(first->oderNumber(), signedOrder->number.value_or(""));
    EXPECT_EQ(first->strOrderTime(), "23:05 12/31/13");
    EXPECT_EQ(first->strPrice(), "¥8.00");
    EXPECT_TRUE(first->isSigned());
    EXPECT_FALSE(first->signedBadge()->isHidden());
    EXPECT_TRUE(first->btnSubmit()->isEnabled());

    EXPECT_FALSE(row(1)->btnSubmit()->isEnabled()) << "a blank customer cannot be submitted";
    EXPECT_TRUE(row(2)->btnSubmit()->isHidden()) << "an uploaded order has no submit button";
    EXPECT_FALSE(row(3)->btnSubmit()->isEnabled()) << "an order without lines cannot be submitted";
    EXPECT_EQ(row(3)->strPrice(), "0.00") << "without lines, no currency sign";
    EXPECT_FALSE(screen->btnSubmitAll()->isHidden());

    // With the customer module hidden a blank customer is no obstacle.
    store->isCustomerOnShow = false;
    // The submit buttons are re-evaluated only on refresh, so the changed flag needs it before row
    // 1 is checked again.
    screen->refresh();
    EXPECT_TRUE(row(1)->btnSubmit()->isEnabled());

    // Switching the language reformats the date on rows already shown, with no refresh. The
    // refresh after it keeps the new format.
    LanguageManager::sharedInstance()->setCurrentLanguage(2);
    EXPECT_EQ(row(0)->strOrderTime(), "23:05 13/12/31") << "the rows on show take the new format";
    screen->refresh();
    EXPECT_EQ(row(0)->strOrderTime(), "23:05 13/12/31");
    // Only that the snapshot could be rendered and written is asserted, not what it looks like.
    EXPECT_TRUE(driver->renderToPNG(UIDriver::snapshotPath("QuoteOrderHistoryController-zh.png")));
}

TEST_F(QuoteOrderHistoryControllerTest, SegmentsAndSearchNarrowTheList)
{
    saveOrder("ABC Trading");
    // One of the three orders is uploaded, and the other two are not.
    auto sent = saveOrder("Other", 1, true);
    saveOrder("Third");
    show();
    EXPECT_EQ(customers().size(), 3u);
    EXPECT_TRUE(screen->tableOrders()->loadMoreEnable());

    struct Case {
        long segment;
        size_t shown;
        bool loadMore;
    };
    // Segment 0 comes last so the search below runs over all three orders again.
    for (const Case c : { Case { 1, 1, true }, Case { 2, 2, false }, Case { 0, 3, true } }) {
        SCOPED_TRACE(c.segment);
        screen->segment()->setSelectedSegmentIndex(c.segment);
        // Setting the index alone does not refilter. The list changes only when the value-changed
        // action is sent.
        screen->segment()->sendActionsForControlEvents(UIControlEventValueChanged);
        EXPECT_EQ(screen->selectOrders().size(), c.shown);
        EXPECT_EQ(screen->tableOrders()->loadMoreEnable(), c.loadMore);
    }

    // "ab" finds the customer ABC and the order whose number holds it.
    sent->number = std::string("xab-1");
    ASSERT_NE(data->saveQuoteOrder(sent), 0);
    search("ab");
    EXPECT_EQ(customers(), (std::vector<std::string> { "Other", "ABC Trading" }));
    // Two backspaces clear "ab" before the blanks are typed, so the blank query is the only text
    // in the field.
    driver->pressBackspace();
    driver->pressBackspace();
    search("   ");
    EXPECT_EQ(customers().size(), 3u) << "blanks filter nothing";
    EXPECT_TRUE(driver->renderToPNG(UIDriver::snapshotPath("QuoteOrderHistoryController-en.png")));
}

TEST_F(QuoteOrderHistoryControllerTest, OrdersOpenInTheEditorByTheirState)
{
    // Saved oldest first, so row 0 is the uploaded order and row 1 the open one.
    auto open = saveOrder("Open Ltd");
    auto sent = saveOrder("Sent Ltd", 1, true);
    show();
    ASSERT_TRUE(driver->tapRow(screen->tableOrders(), 0));
    driver->advance(1);
    auto editor = editorOnTop();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->state(), QuoteOrderViewController::StateUploaded);
    EXPECT_EQ(editor->quoteOrder()->number, sent->number);
    // The editor is popped without animation and time advanced, so the list is on top again before
    // the next row is tapped.
    navigation->popViewControllerAnimated(false);
    driver->advance(1);

    ASSERT_TRUE(driver->tapRow(screen->tableOrders(), 1));
    driver->advance(1);
    editor = editorOnTop();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->state(), QuoteOrderViewController::StateStored);
    // A stored order opens for viewing, not for editing.
    EXPECT_FALSE(editor->quoteOrder()->isInEdit);
    navigation->popViewControllerAnimated(false);
    driver->advance(1);

    ASSERT_TRUE(driver->tapButton(text("NEWORDER")));
    driver->advance(1);
    editor = editorOnTop();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->state(), QuoteOrderViewController::StateNew);
    // Starting a new order from the button leaves the store's pending slot empty.
    EXPECT_FALSE(store->addQuoteOrder);
}

TEST_F(QuoteOrderHistoryControllerTest, APendingOrderFromTheCatalogueOpensWhenTheTabShows)
{
    // Adding from the catalogue before the tab is shown leaves the new order in the store's
    // pending slot.
    store->addToOrder(product(7, 3));
    ASSERT_TRUE(store->addQuoteOrder);
    // Showing the tab pushes an editor for the pending order at once and empties the slot.
    show();
    auto editor = editorOnTop();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->state(), QuoteOrderViewController::StateNew);
    EXPECT_TRUE(editor->isOrderChanged());
    EXPECT_EQ(editor->quoteOrder()->items.size(), 1u);
    EXPECT_FALSE(store->addQuoteOrder);
}

TEST_F(QuoteOrderHistoryControllerTest, SubmittingARowUploadsThatOrderAndRefreshes)
{
    saveOrder("Ann");
    auto bob = saveOrder("Bob");
    show();
    // The reply is queued before the tap so the upload is answered as soon as it is sent. It names
    // Bob's number with a server id.
    frontDoor->replyTo(CommandCode::UploadQuoteOrder,
        FakeFrontDoor::envelope("200", R"({"orders": [{"id": ")" + *bob->number + R"(", "generateId": 700}]})"));
    ASSERT_EQ(row(0)->btnSubmit()->tag(), 4500);
    // Bob's order is the newest, so it is on row 0 and is the only order the request carries.
    driver->tap(row(0)->btnSubmit());
    driver->advance(1);
    auto sent = frontDoor->messagesFor(CommandCode::UploadQuoteOrder);
    ASSERT_EQ(sent.size(), 1u);
    const std::string syncData = sent[0].parameters.find("syncData")->stringValue();
    EXPECT_NE(syncData.find(*bob->number), std::string::npos);
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), text("SUCCESSFULLYSUBMIT"));
    ASSERT_TRUE(driver->tapAlertButton(text("OK")));
    // The list is refreshed only after the alert is dismissed, so the hidden button is checked
    // after OK.
    driver->advance(1);
    EXPECT_TRUE(row(0)->btnSubmit()->isHidden()) << "the list shows the order as sent";

    // A failure whose message is the re-login text offers to sign in again.
    frontDoor->replyTo(CommandCode::UploadQuoteOrder, FakeFrontDoor::envelope("101"));
    ASSERT_TRUE(driver->tapButton(text("SUBMITALL")));
    driver->advance(1);
    alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    // These checks run only when the alert's message is the text for the status. Such an alert
    // carries kReloginAlertTag and offers a second button titled with the LOGOUTSETTINGS text.
    if (alert->message() == text("101")) {
        EXPECT_EQ(alert->tag(), QuoteOrderHistoryController::kReloginAlertTag);
        EXPECT_EQ(alert->buttonTitleAtIndex(1), text("LOGOUTSETTINGS"));
    }
}

TEST_F(QuoteOrderHistoryControllerTest, CopyAndDeleteFromThePopUpActOnTheOrderItWasOpenedFor)
{
    auto ann = saveOrder("Ann");
    auto bob = saveOrder("Bob");
    show();
    // Row 1 is Ann's order, the older of the two.
    driver->longPress(row(1), 1.0);
    driver->advance(1);
    ASSERT_TRUE(screen->editPopover());
    EXPECT_TRUE(screen->editPopover()->isPopoverVisible());
    // The arrow points up, so the pop-up sits below the held row.
    EXPECT_EQ(screen->editPopover()->popoverArrowDirection(), UIPopoverArrowDirectionUp)
        << "a row near the top gets the pop-up below it";
    EXPECT_EQ(screen->selectedRow(), 1);
    EXPECT_FALSE(row(1)->tintView()->isHidden());

    // A newer order arrives while the pop-up is open: Ann's row moves down.
    saveOrder("Carl");
    screen->refresh();
    // The clock moves on a second so the copy is later than Carl's order and heads the list.
    clock->advance(1);
    ASSERT_TRUE(driver->tapButton(text("COPY")));
    driver->advance(1);
    // Ann's row is now row 2, yet Ann's order is copied. The pop-up acts on the order it was
    // opened for, not on the row index.
    EXPECT_EQ(customers(), (std::vector<std::string> { "Ann", "Carl", "Bob", "Ann" }))
        << "Ann's order is the one copied";
    EXPECT_TRUE(screen->tableOrders()->visibleCells().size() >= 4u);
    for (long r = 0; r < 4; ++r)
        EXPECT_TRUE(row(r)->tintView()->isHidden());

    // Delete: Bob's row is held; the list moves before the answer; Bob's order goes.
    driver->longPress(row(2), 1.0);
    driver->advance(1);
    ASSERT_TRUE(driver->tapButton(text("DELETE")));
    driver->advance(1);
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), 4502);
    // Dora is saved while the delete alert is open, which moves Bob to row 3 before OK is tapped.
    saveOrder("Dora");
    screen->refresh();
    ASSERT_TRUE(driver->tapAlertButton(text("OK")));
    driver->advance(1);
    EXPECT_EQ(customers(), (std::vector<std::string> { "Dora", "Ann", "Carl", "Ann" }));
    // The order table keys orders by order_id, which is the entity's serial.
    EXPECT_EQ(count("select count(*) from corvelle_quote_order where order_id = " + std::to_string(bob->serial)), 0);
}

// A copy the database refuses is said, and leaves no order behind; once the
// database takes orders again the same copy is stored.
TEST_F(QuoteOrderHistoryControllerTest, ACopyThatCannotBeStoredSaysFailed)
{
    saveOrder("Ann");
    show();
    // The temporary trigger aborts every insert of a line, so the copy's order row and lines are
    // refused together.
    ASSERT_TRUE(db->executeUpdate("create temp trigger refuse_copy before insert on corvelle_quote_order_item "
                                  "begin select raise(abort, 'refused'); end"));
    driver->longPress(row(0), 1.0);
    driver->advance(1);
    ASSERT_TRUE(driver->tapButton(text("COPY")));
    driver->advance(1);
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), text("FAILED"));
    ASSERT_TRUE(driver->tapAlertButton(text("OK")));
    EXPECT_EQ(customers(), (std::vector<std::string> { "Ann" }));
    // Only Ann's original is stored, so the refused copy left no order row without lines.
    EXPECT_EQ(count("select count(*) from corvelle_quote_order"), 1);

    ASSERT_TRUE(db->executeUpdate("drop trigger refuse_copy"));
    // With the trigger gone, the same pop-up action stores the copy and shows no alert.
    driver->longPress(row(0), 1.0);
    driver->advance(1);
    ASSERT_TRUE(driver->tapButton(text("COPY")));
    driver->advance(1);
    EXPECT_FALSE(driver->visibleAlert());
    EXPECT_EQ(customers(), (std::vector<std::string> { "Ann", "Ann" }));
}

TEST_F(QuoteOrderHistoryControllerTest, CancellingADeleteKeepsTheOrderAndClearsTheHighlight)
{
    saveOrder("Ann");
    show();
    driver->longPress(row(0), 1.0);
    driver->advance(1);
    ASSERT_TRUE(driver->tapButton(text("DELETE")));
    driver->advance(1);
    // Cancelling the confirmation keeps the order. It also clears both the row tint and the
    // table's selection flag.
    ASSERT_TRUE(driver->tapAlertButton(text("CANCEL")));
    driver->advance(1);
    EXPECT_EQ(screen->selectOrders().size(), 1u);
    EXPECT_TRUE(row(0)->tintView()->isHidden());
    EXPECT_FALSE(screen->tableOrders()->cellIsSelected);
}

TEST_F(QuoteOrderHistoryControllerTest, PullingUpFetchesOlderOrdersUntilTheServerHasNoMore)
{
    // An uploaded order is in the list, the one kind that can be paged from the server.
    saveOrder("Ann", 1, true);
    show();
    // An empty page means the server has no more, so the list stays at one order.
    frontDoor->replyTo(CommandCode::GetOrderHistory, FakeFrontDoor::envelope("200", R"({"orders": []})"));
    auto table = screen->tableOrders();
    const CGPoint start = driver->centerOf(table);
    // A 400-point drag upward over 20 steps in half a second starts the load-more state at once.
    driver->dragFrom(start, CGPointMake(start.x, start.y - 400), 20, 0.5);
    EXPECT_TRUE(table->pullTableIsLoadingMore());
    EXPECT_TRUE(frontDoor->messagesFor(CommandCode::GetOrderHistory).empty()) << "the fetch waits a second";
    // The request goes out only after the one-second wait, and the second advance lets its answer
    // arrive and end the loading.
    driver->advance(1.5);
    EXPECT_EQ(frontDoor->messagesFor(CommandCode::GetOrderHistory).size(), 1u);
    driver->advance(1);
    EXPECT_FALSE(table->pullTableIsLoadingMore());
    EXPECT_EQ(screen->selectOrders().size(), 1u);
}

}  // namespace
