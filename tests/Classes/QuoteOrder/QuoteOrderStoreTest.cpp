/*
 * Tests the quote order store, which keeps the order being built as curQuoteOrder. A catalogue add
 * that starts an order also leaves it in the pending slot addQuoteOrder. The tests cover how adds
 * merge and price lines, when the delegate is asked to close the shown editor, and saving, copying
 * and removing through the database. Failed saves are forced with SQL triggers that abort inserts.
 * The tests then check that nothing was half stored and that the order stays current. The last
 * tests cover the customer id remap, the order tab's badge and dropping the shared store.
 */
#include "QuoteOrderFixture.h"

#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Platform/UIKit/UILabel.h"

namespace {

TEST_F(QuoteOrderStoreTest, LinesMergeByProductAndAttributesAndABlankLineTakesAnyAttributes)
{
    // The line with blank attributes merges with a later add of the same product, whatever that
    // add's attributes.
    store->addToOrder(product(7, 2, "  "));
    store->addToOrder(product(7, 3, "Size:L"));
    ASSERT_EQ(store->getCurrentQuoteOrderItemsCount(), 1u);
    EXPECT_EQ(quantities(), (std::vector<int> { 5 }));
    EXPECT_EQ(store->curQuoteOrder->items[0]->attributes, "  ") << "the blank line keeps its own attributes";

    store->removeCurrentQuoteOrder();
    // A fresh order, so lines merge only by product and equal attributes: 1 + 4 for Size:L, 2 for
    // Size:M and 1 for product 8.
    store->addToOrder(product(7, 1, "Size:L"));
    store->addToOrder(product(7, 2, "Size:M"));
    store->addToOrder(product(7, 4, "Size:L"));
    store->addToOrder(product(8, 1));
    EXPECT_EQ(quantities(), (std::vector<int> { 5, 2, 1 }));

    auto asked = product(7, 0);
    asked->itemNumberInOrder = 99;
    store->getItemNumberInOrder(*asked);
    // 7 is 5 from Size:L plus 2 from Size:M, so the count adds every line of the product whatever
    // its attributes.
    EXPECT_EQ(asked->itemNumberInOrder, 7u);
    auto absent = product(42, 0);
    absent->itemNumberInOrder = 3;
    store->getItemNumberInOrder(*absent);
    // A product with no line overwrites any earlier value with 0.
    EXPECT_EQ(absent->itemNumberInOrder, 0u);
}

TEST_F(QuoteOrderStoreTest, ANewLineIsPricedFromThePriceRowAndEveryAddDropsTheOrderDiscount)
{
    store->addToOrder(product(7, 3, "Size:L"));
    auto order = store->curQuoteOrder;
    auto line = order->items.at(0);
    EXPECT_EQ(line->price, 10);
    EXPECT_EQ(line->finalPrice, 8) << "the discount price applies while its dates hold";
    // 24 is the discount price 8 times the quantity 3.
    EXPECT_EQ(line->subtotal(), 24);
    EXPECT_EQ(line->currency, "CNY");
    EXPECT_EQ(order->currency, "CNY");
    EXPECT_EQ(line->sku, "SKU-7");
    EXPECT_EQ(line->name, "Product 7");
    EXPECT_EQ(line->attributes, "Size:L");
    ASSERT_TRUE(line->cdate);
    EXPECT_EQ(line->cdate, line->mdate);
    // A line takes its order's id, which is 0 until the order is stored.
    EXPECT_EQ(line->orderID, 0) << "an order never stored has no id to give";

    order->setDiscount(10);
    order->discountRat = 50;
    // Any add, even one that merges, drops the order discount. The rate goes back to 100 and
    // discount() equals total().
    store->addToOrder(product(7, 1, "Size:L"));
    EXPECT_DOUBLE_EQ(order->discountRat, 100);
    EXPECT_DOUBLE_EQ(order->discount(), order->total());

    // An expired discount gives the list price; a product without a price row
    // is free and leaves the order without a currency.
    store->addToOrder(product(8, 2));
    EXPECT_EQ(order->items.at(1)->finalPrice, 20);
    store->addToOrder(product(9, 1));
    EXPECT_EQ(order->items.at(2)->price, 0);
    EXPECT_FALSE(order->items.at(2)->currency);
    EXPECT_FALSE(order->currency);
}

TEST_F(QuoteOrderStoreTest, CurrencyCheckComparesEveryLineWithTheProductsPrice)
{
    // With no current order, or with no lines, no currency can differ, so both checks are false.
    EXPECT_FALSE(store->diffItemCYExist(*product(8, 1))) << "no current order";
    store->curQuoteOrder = store->createNewQuoteOrder();
    EXPECT_FALSE(store->diffItemCYExist(*product(8, 1))) << "no lines";
    store->addToOrder(product(7, 1));
    EXPECT_TRUE(store->diffItemCYExist(*product(8, 1)));
    EXPECT_FALSE(store->diffItemCYExist(*product(7, 1)));
    store->curQuoteOrder->items[0]->currency.reset();
    // The line's currency is cleared directly, without going through the store.
    EXPECT_TRUE(store->diffItemCYExist(*product(7, 1))) << "a line without a currency differs";
}

TEST_F(QuoteOrderStoreTest, TheFirstAddClosesTheShownOrderBeforeMakingTheNewOne)
{
    // RecordingDelegate counts the close requests and notes whether an order was current when each
    // came.
    auto delegate = std::make_shared<RecordingDelegate>();
    store->setDelegate(delegate);
    store->addToOrder(product(7, 1));
    EXPECT_EQ(delegate->pops, 1);
    // The close comes before the new order exists, since no order was current at the close.
    EXPECT_FALSE(delegate->hadCurrentOrderAtPop);
    EXPECT_EQ(store->curQuoteOrder, store->addQuoteOrder) << "the new order is in the slot and current";
    EXPECT_TRUE(store->curQuoteOrder->isInEdit);
    store->addToOrder(product(8, 1));
    EXPECT_EQ(delegate->pops, 1);

    // Two calls return the same object while an order is current.
    EXPECT_EQ(store->createNewQuoteOrder(), store->createNewQuoteOrder());
    // Dropping the order while it is in the slot empties the slot and closes nothing.
    store->removeCurrentQuoteOrder();
    EXPECT_FALSE(store->curQuoteOrder);
    EXPECT_FALSE(store->addQuoteOrder);
    EXPECT_EQ(delegate->pops, 1);
    // An order an editor took (the slot is empty) closes that editor.
    store->curQuoteOrder = std::make_shared<QuoteOrderEntity>();
    store->removeCurrentQuoteOrder();
    EXPECT_EQ(delegate->pops, 2);
    EXPECT_EQ(store->getCurrentQuoteOrderItemsCount(), 0u);
}

TEST_F(QuoteOrderStoreTest, SavingStoresTheOrderAndANewLineOfAStoredOrderGetsAnIdOfItsOwn)
{
    // Two products give an order with two lines before the save.
    store->addToOrder(product(7, 1));
    store->addToOrder(product(8, 2));
    auto first = store->curQuoteOrder;
    ASSERT_TRUE(store->saveCurrentQuoteOrder());
    // A successful save clears both the current order and the pending slot.
    EXPECT_FALSE(store->curQuoteOrder);
    EXPECT_FALSE(store->addQuoteOrder);
    EXPECT_EQ(first->items.size(), 2u) << "an editor still showing the order keeps its lines";
    store->addToOrder(product(8, 1));
    ASSERT_TRUE(store->saveCurrentQuoteOrder());

    // The first order is edited again and given a line.
    store->curQuoteOrder = first;
    store->addToOrder(product(9, 5));
    // A line added to a stored order takes that order's serial as its order id at once.
    EXPECT_EQ(first->items.back()->orderID, first->serial);
    ASSERT_TRUE(store->saveCurrentQuoteOrder());
    EXPECT_EQ(count("select count(*) from corvelle_quote_order"), 2);
    EXPECT_EQ(
        count("select count(*) from corvelle_quote_order_item where order_id = " + std::to_string(first->serial)), 3);
    EXPECT_EQ(count("select count(*) from corvelle_quote_order_item"), 4) << "no other order lost a line";
    // Four distinct line ids show that the new line did not reuse the id of a line stored earlier.
    EXPECT_EQ(count("select count(distinct order_item_id) from corvelle_quote_order_item"), 4);
}

TEST_F(QuoteOrderStoreTest, AFailedSaveStoresNothingAndKeepsTheOrderCurrent)
{
    store->addToOrder(product(7, 1));
    store->addToOrder(product(8, 2));
    auto order = store->curQuoteOrder;
    ASSERT_TRUE(store->saveCurrentQuoteOrder());
    const int serial = order->serial;

    // The database refuses a line after the order row and the old lines changed.
    ASSERT_TRUE(db->executeUpdate(
        "create trigger refuse before insert on corvelle_quote_order_item when new.product_quantity = 13 "
        "begin select raise(abort, 'refused'); end"));
    store->curQuoteOrder = order;
    // Changing the stored line's quantity to 4 lets the rollback be checked. Had it been kept, the
    // lowest stored quantity would be 2 instead of 1.
    order->items[0]->quantity = 4;
    store->addToOrder(product(9, 13));
    const int newLineSerial = order->items.back()->serial;
    EXPECT_FALSE(store->saveCurrentQuoteOrder());
    EXPECT_EQ(store->curQuoteOrder, order);
    EXPECT_EQ(order->items.size(), 3u);
    EXPECT_EQ(order->serial, serial);
    // The refused save leaves the serials held in memory as they were, so a retry starts from the
    // same state.
    EXPECT_EQ(order->items.back()->serial, newLineSerial);
    EXPECT_EQ(count("select count(*) from corvelle_quote_order_item"), 2) << "the stored lines survive";
    EXPECT_EQ(count("select min(product_quantity) from corvelle_quote_order_item"), 1)
        << "and keep their stored quantities";

    // A new order that cannot be stored leaves no order row and no id behind.
    store->removeCurrentQuoteOrder();
    store->addToOrder(product(7, 13));
    auto fresh = store->curQuoteOrder;
    EXPECT_FALSE(store->saveCurrentQuoteOrder());
    // A new order whose save failed keeps serial 0 and so is still treated as never stored.
    EXPECT_EQ(fresh->serial, 0);
    EXPECT_EQ(count("select count(*) from corvelle_quote_order"), 1);
    EXPECT_EQ(store->curQuoteOrder, fresh);

    // Nothing was left half done: once the database takes lines again, the same order stores.
    ASSERT_TRUE(db->executeUpdate("drop trigger refuse"));
    // The retry stores the order kept current after the failure, with nothing added.
    EXPECT_TRUE(store->saveCurrentQuoteOrder());
    EXPECT_EQ(count("select count(*) from corvelle_quote_order"), 2);
}

TEST_F(QuoteOrderStoreTest, ACustomersServerIdReachesStoredAndOpenOrdersAndTheScreen)
{
    auto stored = std::make_shared<QuoteOrderEntity>();
    // The stored order has customer id -3, the same value given to the open order below.
    stored->customerId = -3;
    ASSERT_NE(data->saveQuoteOrder(stored), 0);
    auto delegate = std::make_shared<RecordingDelegate>();
    store->setDelegate(delegate);
    store->addToOrder(product(7, 1));
    store->curQuoteOrder->customerId = -3;

    auto accepted = std::make_shared<corvelle_customer_Entity>();
    accepted->pid = -3;
    accepted->customer_id = 120;
    auto other = std::make_shared<corvelle_customer_Entity>();
    other->pid = -4;
    other->customer_id = 121;
    // The list maps each customer's pid to its server customer_id: -3 becomes 120 and -4 becomes
    // 121.
    ASSERT_TRUE(store->updateOrderTable({ accepted, other }));

    EXPECT_EQ(store->curQuoteOrder->customerId, 120);
    EXPECT_EQ(store->addQuoteOrder->customerId, 120);
    EXPECT_EQ(count("select customer_id from corvelle_quote_order"), 120);
    // The delegate hears every pair in the order given, including -4, which no order used.
    EXPECT_EQ(delegate->customerIds, (std::vector<std::pair<int, int>> { { -3, 120 }, { -4, 121 } }));
}

TEST_F(QuoteOrderStoreTest, CopyingStoresANewOrderWithTheSameLines)
{
    store->addToOrder(product(7, 2));
    store->addToOrder(product(8, 1));
    auto order = store->curQuoteOrder;
    ASSERT_TRUE(store->saveCurrentQuoteOrder());
    // The copy is stored at once as its own order with its own serial and copies of both lines,
    // giving four line rows.
    ASSERT_TRUE(store->copyQuoteOrderEntity(order));
    auto orders = store->fetchQuoteOrdersCondition(0, std::nullopt);
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_NE(orders[0]->serial, orders[1]->serial);
    EXPECT_EQ(count("select count(*) from corvelle_quote_order_item"), 4);
    EXPECT_TRUE(store->removeQuoteOrder(order->serial));
    EXPECT_EQ(store->fetchQuoteOrdersCondition(0, std::nullopt).size(), 1u);
    // Nothing to copy counts as false, the same as a failure.
    EXPECT_FALSE(store->copyQuoteOrderEntity(nullptr));
}

TEST_F(QuoteOrderStoreTest, ANewLineSetsTheOrderTabsBadgeAndAMergeLeavesIt)
{
    // The main screen must be up for the tab bar's badge to exist.
    showMain();
    auto badge = [&] { return app->tabBarController()->quoteOrderBtn()->badgeLabel()->text(); };
    store->addToOrder(product(7, 1));
    EXPECT_EQ(badge(), "1");
    store->addToOrder(product(8, 1));
    // The badge is set to 9 by hand so the merge below can be seen to leave it alone.
    app->tabBarController()->setBadgeValueTabBarItemTagAnimated(
        std::string("9"), UITabBarControllerExt::TabQuoteOrder, false);
    store->addToOrder(product(8, 1));
    EXPECT_EQ(badge(), "9");
    store->addToOrder(product(9, 1));
    // A new line sets the badge to the number of lines: product 7, 8 and 9 make 3.
    EXPECT_EQ(badge(), "3");
    // Clearing the root controller ends this test's main screen.
    app->window()->setRootViewController(nullptr);
}

TEST_F(QuoteOrderStoreTest, LogoutDropsTheStore)
{
    store->addToOrder(product(7, 1));
    // freeInstance drops the shared store, and the next sharedQuoteOrderStore call builds a new
    // one with no current order.
    QuoteOrderStore::freeInstance();
    auto next = QuoteOrderStore::sharedQuoteOrderStore();
    EXPECT_NE(next, store);
    EXPECT_FALSE(next->curQuoteOrder);
}

}  // namespace

namespace {

// Without an order there is nothing to save, which the screens do not call a
// failure; a refused order is a failure.
TEST_F(QuoteOrderStoreTest, NothingToSaveIsToldFromAFailedSave)
{
    ASSERT_FALSE(store->curQuoteOrder);
    // Nothing to save is false as a bool, like a failure, but nothingToSave() tells it apart from
    // failed().
    EXPECT_TRUE(store->saveCurrentQuoteOrder().nothingToSave());
    EXPECT_TRUE(store->copyQuoteOrderEntity(nullptr).nothingToSave());

    store->addToOrder(product(7, 2));
    auto order = store->curQuoteOrder;
    // The trigger refuses the order row itself, so both save and copy fail before any line is
    // written.
    ASSERT_TRUE(db->executeUpdate("create temp trigger refuse before insert on corvelle_quote_order "
                                  "begin select raise(abort, 'refused'); end"));
    EXPECT_TRUE(store->saveCurrentQuoteOrder().failed());
    EXPECT_TRUE(store->copyQuoteOrderEntity(order).failed());
    EXPECT_EQ(store->curQuoteOrder, order);
    EXPECT_EQ(count("select count(*) from corvelle_quote_order"), 0);

    ASSERT_TRUE(db->executeUpdate("drop trigger refuse"));
    // Once the trigger is dropped, a save of the order still current is reported as Saved.
    EXPECT_EQ(store->saveCurrentQuoteOrder().kind(), SaveResult::Kind::Saved);
    EXPECT_EQ(count("select count(*) from corvelle_quote_order"), 1);
}

}  // namespace
