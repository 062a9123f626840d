/*
 * Exercises the data layer's order, order-line, customer, configuration and login tables through
 * DataAccessManager and ConfigManager. Each test starts from the fixture's fresh home, signed in
 * as account sales01. Orders are built in memory with the small helpers below, saved, and then
 * read back in two ways: through the manager's own fetch calls, and through raw SQL via scalar.
 * Each check can therefore compare what the manager answers with what the file actually holds.
 * Several tests install temporary SQLite triggers that raise an abort to force a write to fail,
 * then check that nothing partial was committed and no transaction was left open.
 */
#include "DatabaseFixture.h"

#include "ClockFixture.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

using OrderTables = DatabaseFixture;
using CustomerTables = DatabaseFixture;
using ConfigurationAndSignIns = DatabaseFixture;

// Builds an unsaved order line. price is the list price and finalPrice the charged one, so each
// test can tell which of the two a total or a stored column is built from. Serial and order id
// stay at their defaults, so saving the line treats it as new.
std::shared_ptr<QuoteOrderItemEntity> line(double price, double finalPrice, int quantity = 1)
{
    auto item = std::make_shared<QuoteOrderItemEntity>();
    item->price = price;
    item->finalPrice = finalPrice;
    item->quantity = quantity;
    return item;
}

// Builds an unsaved order for the given customer name, holding the given lines. Its number and
// creation date are whatever a fresh QuoteOrderEntity sets; the twenty-four-hour test shows these
// come from the signed-in account and the clock.
std::shared_ptr<QuoteOrderEntity> order(
    const char* customer, std::vector<std::shared_ptr<QuoteOrderItemEntity>> items = {})
{
    auto o = std::make_shared<QuoteOrderEntity>();
    o->customerName = customer;
    o->items = std::move(items);
    return o;
}

// Answers the serials of an order's stored lines, in the order the manager reads them. A missing
// result becomes an empty list, so an order with no lines and an id no order holds both give {}.
std::vector<int> lineIds(DataAccessManager& m, int orderId)
{
    std::vector<int> ids;
    for (const auto& item : m.fetchQuoteOrderItemsWithQuoteOrder(orderId).value_or(EntityList<QuoteOrderItemEntity> {}))
        ids.push_back(item->serial);
    return ids;
}

TEST_F(OrderTables, NewOrdersAndLinesTakeLocalIds)
{
    auto m = dam();
    auto first = order("Ann", { line(10, 8), line(5, 5) });
    // The first new order in an empty table takes -1, and local ids count down from there: -1,
    // then -2, then -3. Its two lines are numbered the same way, -1 and -2.
    EXPECT_EQ(m->saveQuoteOrder(first), -1);
    EXPECT_EQ(lineIds(*m, -1), (std::vector<int> { -1, -2 })) << "read in the order they were entered";
    EXPECT_EQ(m->saveQuoteOrder(order("Bob")), -2);
    // Saving an order that already carries an id updates that row instead of allocating the next
    // local id.
    EXPECT_EQ(m->saveQuoteOrder(first), -1) << "a re-saved order keeps its id";
    // A null order is not stored and answers 0, the same value a refused save answers.
    EXPECT_EQ(m->saveQuoteOrder(nullptr), 0);

    auto vendor = std::make_shared<VendorEntity>();
    vendor->serial = 7;
    auto sold = order("Cy", { line(1, 1), line(2, 2) });
    sold->vendor = vendor;
    sold->items[0]->vendor = vendor;
    ASSERT_EQ(m->saveQuoteOrder(sold), -3);
    // Orders without a vendor store vendor_id 0; only order -3 carries vendor 7. Read by
    // descending id, the orders come as -1, -2, -3, so the list is 0,0,7.
    EXPECT_EQ(
        scalar(
            "select group_concat(vendor_id) from (select vendor_id from corvelle_quote_order order by order_id desc)"),
        "0,0,7");
    // Only the first line of order -3 was given the vendor, and its second line stores 0. Sorted,
    // that gives 0,7, so a line's vendor is stored per line and is not copied from its order.
    EXPECT_EQ(scalar("select group_concat(vendor_id) from (select vendor_id from corvelle_quote_order_item where "
                     "order_id = -3 order by vendor_id)"),
        "0,7");
}

TEST_F(OrderTables, ANewLineOfAStoredOrderJoinsThatOrderWithAFreshId)
{
    auto m = dam();
    auto a = order("Ann", { line(1, 1) });
    auto b = order("Bob", { line(2, 2) });
    ASSERT_EQ(m->saveQuoteOrder(a), -1);
    ASSERT_EQ(m->saveQuoteOrder(b), -2);
    // Order -1 is edited: a new line, saved the way the store saves.
    a->items.push_back(line(3, 3));
    // This follows the store's way of saving an edited order: remove every stored line of the
    // order, then save the whole order again, so old and new lines are inserted afresh.
    ASSERT_TRUE(m->removeQuoteOrderItemsByQuoteOrderID(a->serial));
    ASSERT_EQ(m->saveQuoteOrder(a), -1);
    // Order -1 now holds its first line and the new one. Order -2's single line is untouched by
    // -1's removal and re-save.
    EXPECT_EQ(lineIds(*m, -1).size(), 2u);
    EXPECT_EQ(lineIds(*m, -2).size(), 1u);

    // A line numbered within its own order must not replace another order's line.
    auto stray = line(4, 4);
    stray->orderID = -2;
    // The stray line borrows a serial already used by a line of order -1 but names order -2. The
    // save must add it to -2 rather than overwrite -1's line, which is why -1 keeps 2 lines while
    // -2 grows to 2.
    stray->serial = lineIds(*m, -1).front();
    ASSERT_TRUE(m->saveQuoteOrderItem(stray));
    EXPECT_EQ(lineIds(*m, -1).size(), 2u);
    EXPECT_EQ(lineIds(*m, -2).size(), 2u);
    auto kept = line(5, 5);
    kept->orderID = -2;
    // A line saved with no serial of its own is added to the order it names.
    ASSERT_TRUE(m->saveQuoteOrderItem(kept));
    // The save leaves the line pointing at the order it was given.
    EXPECT_EQ(kept->orderID, -2);
}

TEST_F(OrderTables, OrdersSortByDateAcrossYears)
{
    auto m = dam();
    struct Case {
        const char* cdate;
        const char* customer;
    };
    // Dates are stored as MM/dd/yyyy text, where plain string order would put 01/02/2014 before
    // 12/31/2013. Expecting new, old, oldest shows the list sorts by the real date, newest first.
    for (const auto& c : { Case { "12/31/2013 10:00:00", "old" }, Case { "01/02/2014 09:00:00", "new" },
             Case { "06/15/2013 08:00:00", "oldest" } }) {
        auto o = order(c.customer);
        o->cdate = c.cdate;
        // Marked submitted and numbered with the account prefix, so the earliest, latest and
        // duration statistics below count them.
        o->uploaded = true;
        o->number = std::string("sales01_") + c.customer;
        ASSERT_NE(m->saveQuoteOrder(o), 0);
    }
    std::vector<std::string> names;
    for (const auto& o : m->fetchQuoteOrdersCondition(0, std::nullopt))
        names.push_back(o->customerName.value_or(""));
    EXPECT_EQ(names, (std::vector<std::string> { "new", "old", "oldest" }));
    EXPECT_EQ(m->retriveEarliestSubmittedOrderTime(), "06/15/2013 08:00:00");
    EXPECT_EQ(m->quoteOrderModel()->retriveLatestSubmittedOrderTime(), "01/02/2014 09:00:00");
    // 06/15/2013 is day 166 of 2013 and 01/02/2014 is day 367 counted from the start of 2013, a
    // span of 201 days. The one hour between 08:00 and 09:00 is added on top.
    EXPECT_EQ(m->timeDurationOfAllSubmittedOrder(), 201 * 86400 + 3600);
}

TEST_F(OrderTables, StatisticsMatchTheAccountExactly)
{
    // Signing in as a_b gives an account containing an underscore, which a SQL LIKE pattern would
    // treat as a one-character wildcard.
    signIn("Acme", "a_b");
    auto m = dam();
    // Only the first number is the account followed by its separator. axb_ would count if the
    // underscore acted as a wildcard, a_b2_ if the separator were not required, and A_B_ if case
    // were ignored. Exactly one order must count.
    for (const char* number : { "a_b_140101000000", "axb_140101000000", "a_b2_140101000000", "A_B_140101000000" }) {
        auto o = order("x");
        o->number = number;
        o->uploaded = true;
        ASSERT_NE(m->saveQuoteOrder(o), 0);
    }
    EXPECT_EQ(m->numberOfAllSubmittedOrder(), 1);
}

TEST_F(OrderTables, SearchAndSubmission)
{
    auto m = dam();
    auto named = order("Ann's Shop", { line(10, 8, 2) });
    named->number = "sales01_1";
    // -5 is a local customer id. It lets the submission be checked for how it sends a local id,
    // and the customer update at the end rewrite it.
    named->customerId = -5;
    named->shipping = 0.1;
    named->discountRat = 92.5;
    ASSERT_NE(m->saveQuoteOrder(named), 0);
    // A customer name made only of spaces counts as unnamed wherever customers are shown.
    auto unnamed = order("  ");
    unnamed->number = "other_2";
    ASSERT_NE(m->saveQuoteOrder(unnamed), 0);
    // Type 2 lists orders not yet submitted. The search matches the customer name without regard
    // to case, and the quote in ANN'S is matched as text.
    EXPECT_EQ(m->fetchQuoteOrdersCondition(2, std::string("ANN'S")).size(), 1u);
    // The search also matches the order number, again without regard to case; a trailing part of
    // the number also finds it.
    EXPECT_EQ(m->fetchQuoteOrdersCondition(2, std::string("SALES01")).size(), 1u);
    EXPECT_EQ(m->fetchQuoteOrdersCondition(2, std::string("01_1")).size(), 1u);
    // Underscore and percent are matched literally. S_LES finds nothing where a LIKE wildcard
    // would match SALES, and % matches no order at all.
    EXPECT_EQ(m->fetchQuoteOrdersCondition(2, std::string("S_LES")).size(), 0u);
    EXPECT_EQ(m->fetchQuoteOrdersCondition(2, std::string("%")).size(), 0u);
    // A search of only spaces acts as no search at all and lists both unsubmitted orders.
    EXPECT_EQ(m->fetchQuoteOrdersCondition(2, std::string("  ")).size(), 2u);
    // Type 1 lists submitted orders, and none has been submitted yet.
    EXPECT_EQ(m->fetchQuoteOrdersCondition(1, std::nullopt).size(), 0u);

    // The third flag shows customers. With it on, only orders with a named customer go into the
    // submission, so the blank-named order is left out and one order is sent.
    ConfigManager::sharedInstance()->setModelDescArray(std::vector<std::string> { "1", "1", "1" });
    Value submission = m->fetchUnsubmittedQuoteOrdersDic(0);
    ASSERT_EQ(submission["order"].count(), 1u);
    const Value& sent = submission["order"][size_t { 0 }];
    // The order's local customer id -5 is sent as 0.
    EXPECT_EQ(sent["customer_id"].intValue(), 0);
    EXPECT_EQ(sent["order_item"]["order_items"].count(), 1u);
    auto json = m->fetchQuoteOrdersDicString(0);
    ASSERT_TRUE(json);
    // rfind from position 0 checks that the JSON text begins with the order array.
    EXPECT_EQ(json->rfind("{\"order\":[{", 0), 0u);
    EXPECT_NE(json->find("\"uploaded\":false"), std::string::npos);
    EXPECT_NE(json->find("\"customer_name\":\"Ann's Shop\""), std::string::npos);
    // Single-precision fields keep their short form; doubles and integers their own.
    for (const char* field : { "\"order_shipping\":0.1,", "\"discount_rats\":92.5,", "\"customer_id\":0," })
        EXPECT_NE(json->find(field), std::string::npos) << field;

    // With customers shown, marking all orders marks only the named one. The blank-named order
    // stays unsubmitted, which is why type 2 still lists one order.
    ASSERT_EQ(m->setQuoteOrdersToUploaded(0), SaveResult::Kind::Saved);
    EXPECT_EQ(m->fetchQuoteOrdersCondition(2, std::nullopt).size(), 1u);

    auto customer = std::make_shared<corvelle_customer_Entity>();
    customer->pid = -5;
    customer->customer_id = 812;
    // The customer row maps local pid -5 to server id 812, and the order that pointed at -5 is
    // rewritten to point at 812.
    ASSERT_TRUE(m->updateOrderTable(EntityList<corvelle_customer_Entity> { customer }));
    EXPECT_EQ(scalar("select count(*) from corvelle_quote_order where customer_id = 812"), "1");
}

// Marking orders submitted is storing an upload's answer: the same orders
// are marked as the upload sent, whole or not at all, and the result says so.
TEST_F(OrderTables, MarkingOrdersSubmittedStoresAnUploadsAnswer)
{
    // Local ids of the four orders fill saves, recorded as the saves answer them rather than
    // assumed.
    struct Orders {
        int ann, unnumbered, twin, blank;
    };
    // Ann and her twin share a number (made in the same second); one order
    // has no number; one has a blank customer name.
    auto fill = [this]() {
        // Clears the order table before each case, so every case starts from the same four
        // unsubmitted orders with no lines.
        auto m = dam();
        EXPECT_TRUE(db()->executeUpdate("delete from corvelle_quote_order"));
        auto save = [&](const char* customer, const char* number) {
            auto o = order(customer);
            o->number = number;
            return m->saveQuoteOrder(o);
        };
        // A braced initializer evaluates left to right, so the orders are saved as Ann, Bob, twin,
        // blank, and each id lands in its matching field.
        return Orders { save("Ann", "sales01_1"), save("Bob", ""), save("Ann's twin", "sales01_1"),
            save(" ", "sales01_4") };
    };
    // Each case holds whether customers are shown, the marking call, its expected result, and the
    // ids that must end with uploaded = 1.
    struct Case {
        const char* name;
        bool customersShown;
        std::function<SaveResult(DataAccessManager&, const Orders&)> mark;
        SaveResult::Kind result;
        std::function<std::vector<int>(const Orders&)> marked;
    };
    using Kind = SaveResult::Kind;
    const Case cases[] = {
        { "one order", false, [](auto& m, auto& o) { return m.setQuoteOrdersToUploaded(o.ann); }, Kind::Saved,
            [](auto& o) { return std::vector { o.ann }; } },
        { "an order without a number", false, [](auto& m, auto& o) { return m.setQuoteOrdersToUploaded(o.unnumbered); },
            Kind::Saved, [](auto& o) { return std::vector { o.unnumbered }; } },
        { "all, customers hidden", false, [](auto& m, auto&) { return m.setQuoteOrdersToUploaded(0); }, Kind::Saved,
            [](auto& o) {
                // With customers hidden, the blank-named order is marked along with the others.
                return std::vector { o.ann, o.unnumbered, o.twin, o.blank };
            } },
        { "all, customers shown: the named ones", true, [](auto& m, auto&) { return m.setQuoteOrdersToUploaded(0); },
            Kind::Saved,
            [](auto& o) {
                // With customers shown, the blank-named order is skipped, as the submission skips
                // it.
                return std::vector { o.ann, o.unnumbered, o.twin };
            } },
        { "an unknown order", false, [](auto& m, auto&) { return m.setQuoteOrdersToUploaded(999); },
            Kind::NothingToSave, [](auto&) { return std::vector<int> {}; } },
        { "by number", false,
            [](auto& m, auto&) { return m.setQuoteOrdersUploadedWithOrderNumber(std::string("sales01_1")); },
            Kind::Saved,
            [](auto& o) {
                // Marking by number marks every order carrying that number, so both Ann and her
                // twin.
                return std::vector { o.ann, o.twin };
            } },
        { "by an empty number", false,
            [](auto& m, auto&) { return m.setQuoteOrdersUploadedWithOrderNumber(std::string()); }, Kind::NothingToSave,
            [](auto&) { return std::vector<int> {}; } },
        { "by no number", false, [](auto& m, auto&) { return m.setQuoteOrdersUploadedWithOrderNumber(std::nullopt); },
            Kind::NothingToSave, [](auto&) { return std::vector<int> {}; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Orders o = fill();
        // The third flag is set for each case and left as the last case set it. The last case here
        // has customers hidden.
        ConfigManager::sharedInstance()->setModelDescArray(
            std::vector<std::string> { "1", "1", c.customersShown ? "1" : "0" });
        EXPECT_EQ(c.mark(*dam(), o), c.result);
        auto expected = c.marked(o);
        // Sorted ascending and comma-joined, the expected ids match group_concat over order_id
        // ascending. For instance, ids -1 and -3 give "-3,-1".
        std::sort(expected.begin(), expected.end());
        std::string want;
        for (int id : expected)
            want += (want.empty() ? "" : ",") + std::to_string(id);
        // coalesce turns the NULL that group_concat gives for no rows into an empty string,
        // matching the empty want of the NothingToSave cases.
        EXPECT_EQ(scalar("select coalesce(group_concat(order_id), '') from (select order_id from "
                         "corvelle_quote_order where uploaded = 1 order by order_id)"),
            want);
    }

    // A refused write marks none of them.
    const Orders o = fill();
    // The trigger aborts the update only for the blank-named order. Customers were left hidden, so
    // marking all reaches that order. The whole call must then fail, and the updates to the orders
    // before it must be undone too.
    ASSERT_TRUE(db()->executeUpdate("create temp trigger refuse_mark before update of uploaded on "
                                    "corvelle_quote_order when old.order_id = "
        + std::to_string(o.blank) + " begin select raise(abort, 'disk full'); end"));
    EXPECT_EQ(dam()->setQuoteOrdersToUploaded(0), Kind::Failed);
    EXPECT_EQ(scalar("select count(*) from corvelle_quote_order where uploaded = 1"), "0");
    ASSERT_TRUE(db()->executeUpdate("drop trigger refuse_mark"));
}

// The server's id for a local id goes through the answer's numbers: an order
// moves when its number finds it, and never moves another in its place.
TEST_F(OrderTables, AServerIdForALocalIdMovesThatOrderAlone)
{
    auto m = dam();
    auto save = [&](const char* number) {
        auto o = order("Ann", { line(1, 1) });
        o->number = number;
        return m->saveQuoteOrder(o);
    };
    // own and the twins carry numbers, while unnumbered has an empty one. The twins share theirs.
    const int own = save("sales01_1");
    const int unnumbered = save("");
    const int twin = save("sales01_2");
    const int otherTwin = save("sales01_2");
    // Moving an order to its server id carries its line along, so the line is found under 812.
    EXPECT_EQ(m->updateOrderIDWithCmsOrderID(own, 812), SaveResult::Kind::Saved);
    EXPECT_EQ(lineIds(*m, 812).size(), 1u);
    // An order with an empty number is still moved by its id.
    EXPECT_EQ(m->updateOrderIDWithCmsOrderID(unnumbered, 813), SaveResult::Kind::Saved);
    EXPECT_EQ(lineIds(*m, 813).size(), 1u);
    // An id that no order holds answers NothingToSave rather than Failed.
    EXPECT_EQ(m->updateOrderIDWithCmsOrderID(-999, 814), SaveResult::Kind::NothingToSave);

    // Of two orders sharing a number, the number finds one; the other cannot
    // be named by it.
    const int found = m->getLocalOrderIdWithOrderNumber(std::string("sales01_2"));
    // Either twin may be the one found; the test only needs to know which one.
    ASSERT_TRUE(found == twin || found == otherTwin);
    const int hidden = found == twin ? otherTwin : twin;
    // The twin that the number does not find is refused with Failed, and keeps both its id and its
    // line.
    EXPECT_EQ(m->updateOrderIDWithCmsOrderID(hidden, 900), SaveResult::Kind::Failed);
    EXPECT_EQ(lineIds(*m, hidden).size(), 1u);
    EXPECT_EQ(lineIds(*m, found).size(), 1u);
    EXPECT_EQ(m->updateOrderIDWithCmsOrderID(found, 901), SaveResult::Kind::Saved);
    EXPECT_EQ(lineIds(*m, 901).size(), 1u);
    // Moving the found twin leaves the hidden twin and its line where they were.
    EXPECT_EQ(lineIds(*m, hidden).size(), 1u);
}

TEST_F(OrderTables, HistoryReplacesTheLocalOrderAndItsLines)
{
    auto m = dam();
    auto local = order("Ann", { line(1, 1), line(2, 2) });
    local->number = "sales01_9";
    ASSERT_EQ(m->saveQuoteOrder(local), -1);
    // Only a copy the server has taken is history's to replace.
    ASSERT_EQ(m->setQuoteOrdersUploadedWithOrderNumber(std::string("sales01_9")), SaveResult::Kind::Saved);
    // The number finds order -1, answers its old id -1, and moves the order to 1100.
    ASSERT_EQ(m->updateOrderIDWithOrderNumberNewOrderID(std::string("sales01_9"), 1100), -1);
    // orderItemList is empty, so the history order brings no lines of its own. Its discountRate
    // arrives as text.
    Value history = Value::dictionary({ { "order_id", Value(1200) }, { "order_number", Value("sales01_9") },
        { "customer_name", Value("Ann") }, { "discountRate", Value("90") }, { "orderItemList", Value::array() } });
    ASSERT_TRUE(m->updateLocalHistoryOrderFromServer(history));
    ASSERT_TRUE(m->updateLocalHistoryOrderItemFromServer(
        Value::dictionary({ { "order_id", Value(1200) }, { "order_item_id", Value(1) } })));
    // Replacing the order also removed the two lines that 1100 held.
    EXPECT_TRUE(lineIds(*m, 1100).empty());
    // The single server line is stored under a local line id, -1.
    EXPECT_EQ(lineIds(*m, 1200), (std::vector<int> { -1 }));
    EXPECT_EQ(
        scalar("select uploaded || ',' || discount_rat from corvelle_quote_order where order_id = 1200"), "1,90.0");
    // A value that is not a dictionary is refused, and so is one whose order_id is not a number.
    EXPECT_FALSE(m->updateLocalHistoryOrderFromServer(Value("not a dictionary")));
    EXPECT_FALSE(m->updateLocalHistoryOrderFromServer(Value::dictionary({ { "order_id", Value::array() } })));

    // The number now finds the history copy, so its id 1200 is answered and the order moved to
    // 1300 with its line.
    EXPECT_EQ(m->updateOrderIDWithOrderNumberNewOrderID(std::string("sales01_9"), 1300), 1200);
    EXPECT_EQ(lineIds(*m, 1300).size(), 1u);
}

// History writes only server orders over server copies: the device's own
// orders, not yet taken, keep every edit.
TEST_F(OrderTables, HistoryLeavesTheDevicesOwnOrdersAlone)
{
    auto m = dam();
    auto unsent = order("Ann", { line(1, 1), line(2, 2) });
    unsent->number = "sales01_9";
    ASSERT_EQ(m->saveQuoteOrder(unsent), -1);
    // Written directly, this row has a positive id but is unsubmitted: an order the device holds
    // that the server has not taken.
    ASSERT_TRUE(db()->executeUpdate("insert into corvelle_quote_order (order_id, order_number, customer_name, "
                                    "uploaded) values (1400, 'sales01_7', 'Cy', 0)"));
    // Text snapshots of both tables, compared after the refused writes to show that no row
    // changed.
    const std::string before = scalar("select group_concat(order_id || ':' || order_number || ':' || customer_name || "
                                      "':' || uploaded, ',') from corvelle_quote_order");
    const std::string linesBefore
        = scalar("select group_concat(order_item_id || ':' || order_id, ',') from corvelle_quote_order_item");

    struct Case {
        const char* name;
        Value id;
        const char* number;
    };
    // Every history order here must be refused. Its number or id points at an unsubmitted order,
    // or its id is local, zero, negative text, not a number, or absent.
    const Case orders[] = {
        { "number of an order not yet taken", Value(1200), "sales01_9" },
        { "id of a row not yet taken", Value(1400), "sales01_new" },
        { "a local id", Value(-1), "sales01_other" },
        { "id 0", Value(0), "sales01_other" },
        { "id as a negative text", Value("-2"), "sales01_other" },
        { "id not a number", Value("12a"), "sales01_other" },
        { "no id", Value(), "sales01_other" },
    };
    for (const auto& c : orders) {
        SCOPED_TRACE(c.name);
        Value history
            = Value::dictionary({ { "order_number", Value(c.number) }, { "customer_name", Value("Server") } });
        // An absent id is made by leaving the key out rather than storing a null.
        if (!c.id.isNull())
            history.set("order_id", c.id);
        EXPECT_FALSE(m->updateLocalHistoryOrderFromServer(history));
    }
    // Lines are refused for local or zero order ids, for 1200 (whose order was refused above), for
    // the unsubmitted 1400, and for an id that is not a number.
    for (const Value& lineOrder : { Value(-1), Value(0), Value(1200), Value(1400), Value("x") }) {
        EXPECT_FALSE(m->updateLocalHistoryOrderItemFromServer(
            Value::dictionary({ { "order_id", lineOrder }, { "product_id", Value(9) } })));
    }
    EXPECT_EQ(scalar("select group_concat(order_id || ':' || order_number || ':' || customer_name || ':' || uploaded, "
                     "',') from corvelle_quote_order"),
        before);
    EXPECT_EQ(scalar("select group_concat(order_item_id || ':' || order_id, ',') from corvelle_quote_order_item"),
        linesBefore);

    // A server order of its own, with its id as a text, is stored with its line.
    ASSERT_TRUE(m->updateLocalHistoryOrderFromServer(
        Value::dictionary({ { "order_id", Value("1500") }, { "order_number", Value("sales01_5") } })));
    ASSERT_TRUE(m->updateLocalHistoryOrderItemFromServer(
        Value::dictionary({ { "order_id", Value(1500) }, { "product_id", Value(9) } })));
    EXPECT_EQ(scalar("select uploaded from corvelle_quote_order where order_id = 1500"), "1");
    EXPECT_EQ(lineIds(*m, 1500).size(), 1u);
}

// An order the server has taken is final on the device: whatever id it holds
// (the server's, the server's turned negative by an upgrade, or the local one
// when the server's id never came back), the history copy replaces it and
// its lines.
TEST_F(OrderTables, HistoryReplacesEveryOrderTheServerHasTaken)
{
    // storedId is where the upload's answer, followed by any upgrade, leaves the order before
    // history arrives.
    struct Case {
        const char* name;
        int serverIdBack;  // 0: the upload's answer named no id
        bool upgraded;
        int storedId;
    };
    const Case cases[] = {
        { "server id", 1200, false, 1200 },
        { "server id turned negative by an upgrade", 1200, true, -1200 },
        { "no id back", 0, false, -1 },
        { "no id back, then an upgrade", 0, true, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = dam();
        // Both tables are cleared for each case, so the new order is always -1 with lines -1 and
        // -2.
        ASSERT_TRUE(db()->executeUpdate("delete from corvelle_quote_order"));
        ASSERT_TRUE(db()->executeUpdate("delete from corvelle_quote_order_item"));
        auto sent = order("Ann", { line(1, 1), line(2, 2) });
        sent->number = "sales01_9";
        ASSERT_EQ(m->saveQuoteOrder(sent), -1);
        std::vector<std::pair<std::string, int>> ids;
        if (c.serverIdBack != 0)
            ids.emplace_back("sales01_9", c.serverIdBack);
        // The answer marks the listed numbers submitted and moves each order that was given an id
        // to that id. With no ids, the order keeps -1.
        ASSERT_EQ(m->storeUploadAnswer({ "sales01_9" }, ids), SaveResult::Kind::Saved);
        // As the cases show, the upgrade turns server id 1200 into -1200, while a local -1 stays
        // -1.
        if (c.upgraded)
            m->updateVersion();
        ASSERT_EQ(
            scalar("select order_id || ':' || uploaded from corvelle_quote_order"), std::to_string(c.storedId) + ":1");
        ASSERT_EQ(lineIds(*m, c.storedId).size(), 2u);

        const Value history = Value::dictionary({ { "order_id", Value(1300) }, { "order_number", Value("sales01_9") },
            { "customer_name", Value("Ann") }, { "order_status", Value(3) } });
        const Value serverLine = Value::dictionary({ { "order_id", Value(1300) }, { "product_quantity", Value(5) } });
        // The history copy 1300 replaces the stored order, whichever of the ids it held, bringing
        // its status and its single line.
        ASSERT_EQ(m->saveOrderHistory({ history }, { serverLine }), SaveResult::Kind::Saved);
        EXPECT_EQ(scalar("select group_concat(order_id || ':' || order_status || ':' || uploaded) from "
                         "corvelle_quote_order"),
            "1300:3:1");
        EXPECT_TRUE(lineIds(*m, c.storedId).empty()) << "the old copy's lines go with it";
        // Only the server's line remains in the whole line table.
        EXPECT_EQ(scalar("select group_concat(product_quantity) from corvelle_quote_order_item"), "5");
        EXPECT_EQ(lineIds(*m, 1300).size(), 1u);
    }
}

TEST_F(OrderTables, SignatureIsBound)
{
    auto m = dam();
    ASSERT_EQ(m->saveQuoteOrder(order("Ann")), -1);
    // The signature holds a quote and padding. Reading it back unchanged shows the value is bound
    // as a parameter and not spliced into the SQL text.
    ASSERT_TRUE(m->updateOrderSignatureWithOrderId(std::string("ab'c=="), -1));
    EXPECT_EQ(scalar("select signature from corvelle_quote_order"), "ab'c==");
}

// Values whose cents a truncation would lose: 0.29 x 3 is 0.8699..., 1.15 x 7 is 8.0499...
TEST_F(OrderTables, CentsSurviveASaveAndARead)
{
    auto m = dam();
    // The lines come to 0.29 x 3 = 0.87 and 1.15 x 7 = 8.05, a total of 8.92. Truncating 0.8699...
    // or 8.0499... to cents would give 0.86 and 8.04 instead.
    auto saved = order("Ann", { line(0.29, 0.29, 3), line(1.15, 1.15, 7) });
    saved->tax = 0.29;
    ASSERT_EQ(m->saveQuoteOrder(saved), -1);
    // printf to two places reads the stored real as cents, so only rounding, not truncation, gives
    // 8.92.
    EXPECT_EQ(scalar("select printf('%.2f', order_total) from corvelle_quote_order where order_id = -1"), "8.92");
    EXPECT_EQ(scalar("select printf('%.2f', order_tax) from corvelle_quote_order where order_id = -1"), "0.29");

    auto orders = m->fetchQuoteOrdersCondition(0, std::nullopt);
    ASSERT_EQ(orders.size(), 1u);
    auto items = m->fetchQuoteOrderItemsWithQuoteOrder(-1).value_or(EntityList<QuoteOrderItemEntity> {});
    ASSERT_EQ(items.size(), 2u);
    std::vector<std::string> subtotals;
    for (const auto& item : items)
        subtotals.push_back(item->strSubtotal());
    std::sort(subtotals.begin(), subtotals.end());
    ASSERT_EQ(subtotals.size(), 2u);
    auto endsWith = [](const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    // Only the end of each subtotal text is checked, so whatever currency prefix the format adds
    // does not matter.
    EXPECT_TRUE(endsWith(subtotals[0], "0.87")) << subtotals[0];
    EXPECT_TRUE(endsWith(subtotals[1], "8.05")) << subtotals[1];
    // Attaching the read lines lets the order's price be summed from the lines as they were read
    // back.
    orders[0]->items = items;
    EXPECT_EQ(orders[0]->strPrice(), "8.92");
    EXPECT_NEAR(orders[0]->tax, 0.29, 0.001);
}

// A line's money is its charged unit price times its quantity, shown to the
// cent; a line without a price shows "-" and counts in no total. The order's
// totals are the sums of its lines' subtotals, stored as they are summed.
TEST_F(OrderTables, LineSubtotalsAndTheTotalsSummedFromThem)
{
    struct Case {
        double price;
        double finalPrice;
        int quantity;
        double subtotal;
        const char* shown;
    };
    // 0.1 x 3 stays the binary 0.30000000000000004 yet shows as $0.30. 1.005 x 1000 shows
    // thousands separators. Quantity 0 gives $0.00. A price of -1 marks a line without a price.
    const Case cases[] = {
        { 10, 8, 3, 24, "$24.00" },
        { 0.1, 0.1, 3, 0.30000000000000004, "$0.30" },
        { 19.99, 19.99, 3, 59.97, "$59.97" },
        { 1.005, 1.005, 1000, 1005, "$1,005.00" },
        { 0.29, 0.29, 3, 0.87, "$0.87" },
        { 1234.56, 1000.01, 1000, 1000010, "$1,000,010.00" },
        { 12.5, 10, 0, 0, "$0.00" },
        { -1, -1, 2, -2, "-" },
    };
    auto saved = order("Ann");
    saved->currency = "USD";
    double total = 0;
    double originalTotal = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.finalPrice << " x " << c.quantity);
        auto item = line(c.price, c.finalPrice, c.quantity);
        item->currency = "USD";
        // The static lineSubtotal and the line's own subtotal must agree on the charged price
        // times the quantity.
        EXPECT_DOUBLE_EQ(QuoteOrderItemEntity::lineSubtotal(c.finalPrice, c.quantity), c.subtotal);
        EXPECT_DOUBLE_EQ(item->subtotal(), c.subtotal);
        EXPECT_EQ(item->strSubtotal(), c.shown);
        // A line with a negative price counts in neither total.
        if (c.finalPrice >= 0)
            total += c.subtotal;
        if (c.price >= 0)
            originalTotal += QuoteOrderItemEntity::lineSubtotal(c.price, c.quantity);
        saved->items.push_back(item);
    }
    EXPECT_DOUBLE_EQ(saved->total(), total);
    // originalTotal sums list prices. For the 1234.56 line it adds 1,234,560, where total adds
    // 1000.01 x 1000 = 1,000,010.
    EXPECT_DOUBLE_EQ(saved->originalTotal(), originalTotal);

    auto m = dam();
    ASSERT_EQ(m->saveQuoteOrder(saved), -1);
    // order_total stores the charged total and order_subtotal the list-price total; both are
    // compared at two decimals.
    EXPECT_EQ(scalar("select printf('%.2f', order_total) from corvelle_quote_order"), stringWithFormat("%.2f", total));
    EXPECT_EQ(scalar("select printf('%.2f', order_subtotal) from corvelle_quote_order"),
        stringWithFormat("%.2f", originalTotal));
    // The stored line subtotals, leaving out the unpriced line's -2, add up to the stored order
    // total.
    EXPECT_EQ(scalar("select printf('%.2f', sum(order_item_subtotal)) from corvelle_quote_order_item where "
                     "order_item_subtotal >= 0"),
        stringWithFormat("%.2f", total));
}

// The list reads every order's lines and their products together; each
// order must come out as its own read of its lines gives it: the same lines
// in the same order, each with a product record carrying the line's choices,
// and no product for a line whose product is gone.
TEST_F(OrderTables, TheListGivesEachOrderTheLinesItsOwnReadGives)
{
    auto m = dam();
    // Product 2 is unpublished, and its stored SKU is the client name, an underscore and its id.
    // Product 42 never gets a row.
    ASSERT_TRUE(db()->executeUpdate(
        "insert into corvelle_product (product_id, product_sku, product_name, product_publish) values "
        "(1, 'CH-1', 'Chair', 1), (2, 'Acme_2', 'Table', 0)"));
    // Gives a line a bare product record holding only its id, along with the line's attributes. A
    // null argument leaves the attributes unset.
    auto withProduct = [](std::shared_ptr<QuoteOrderItemEntity> item, int productId, const char* attributes) {
        item->product = std::make_shared<corvelle_product_Entity>();
        item->product->product_id = productId;
        item->attributes = attributes ? std::optional<std::string>(attributes) : std::nullopt;
        return item;
    };
    auto ann = order("Ann",
        { withProduct(line(10, 8), 1, "colour:red"), withProduct(line(5, 5), 2, nullptr),
            withProduct(line(3, 3), 1, "colour:blue") });
    auto bob = order("Bob's", { withProduct(line(7, 7), 42, nullptr) });
    auto cy = order("Cy");
    for (const auto& o : { ann, bob, cy })
        ASSERT_NE(m->saveQuoteOrder(o), 0);
    // A line saved later joins an order listed earlier.
    ann->items.push_back(withProduct(line(1, 1), 2, "size:L"));
    // Re-saving Ann keeps Ann's id and adds the fourth line after Bob's and Cy's orders were
    // stored.
    ASSERT_NE(m->saveQuoteOrder(ann), 0);
    // Bob becomes the only submitted order, so type 1 lists Bob's and type 2 lists Ann and Cy.
    ASSERT_EQ(m->setQuoteOrdersToUploaded(bob->serial), SaveResult::Kind::Saved);

    struct Case {
        int type;
        std::optional<std::string> search;
        std::vector<std::string> customers;
    };
    // The bob' search checks a quote inside the search text, and AN under type 2 finds only Ann.
    const Case cases[] = {
        { 0, std::nullopt, { "Ann", "Bob's", "Cy" } },
        { 1, std::nullopt, { "Bob's" } },
        { 2, std::nullopt, { "Ann", "Cy" } },
        { 0, std::string("bob'"), { "Bob's" } },
        { 2, std::string("AN"), { "Ann" } },
        { 0, std::string("nobody"), {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.search.value_or("(no search)"));
        auto listed = m->fetchQuoteOrdersCondition(c.type, c.search);
        std::vector<std::string> customers;
        for (const auto& o : listed)
            customers.push_back(o->customerName.value_or(""));
        std::sort(customers.begin(), customers.end());
        EXPECT_EQ(customers, c.customers);
        // Each listed order is compared line by line with a separate read of the same order's
        // lines, product fields included.
        for (const auto& o : listed) {
            SCOPED_TRACE(o->customerName.value_or(""));
            auto own = m->fetchQuoteOrderItemsWithQuoteOrder(o->serial).value_or(EntityList<QuoteOrderItemEntity> {});
            ASSERT_EQ(o->items.size(), own.size());
            for (size_t i = 0; i < own.size(); ++i) {
                const auto& got = *o->items[i];
                EXPECT_EQ(got.serial, own[i]->serial);
                EXPECT_EQ(got.orderID, o->serial);
                EXPECT_EQ(got.price, own[i]->price);
                EXPECT_EQ(got.attributes, own[i]->attributes);
                ASSERT_EQ(static_cast<bool>(got.product), static_cast<bool>(own[i]->product));
                if (!got.product)
                    continue;
                EXPECT_EQ(got.product->product_id, own[i]->product->product_id);
                EXPECT_EQ(got.product->product_sku, own[i]->product->product_sku);
                EXPECT_EQ(got.product->product_name, own[i]->product->product_name);
                // A listed line's product record carries that line's attributes, not another
                // line's.
                EXPECT_EQ(got.product->attributes, got.attributes);
            }
        }
    }
    auto all = m->fetchQuoteOrdersCondition(0, std::nullopt);
    auto listedAnn = std::find_if(all.begin(), all.end(), [](const auto& o) { return o->customerName == "Ann"; });
    ASSERT_NE(listedAnn, all.end());
    ASSERT_EQ((*listedAnn)->items.size(), 4u);
    auto linePriced = [&](double price) {
        for (const auto& item : (*listedAnn)->items)
            if (item->price == price)
                return item;
        return std::shared_ptr<QuoteOrderItemEntity>();
    };
    // Two lines of one product hold two records: a choice made on one stays off the other.
    ASSERT_TRUE(linePriced(10) && linePriced(3) && linePriced(5));
    ASSERT_TRUE(linePriced(10)->product && linePriced(3)->product && linePriced(5)->product);
    // The lines priced 10 and 3 share product 1 but differ in colour, so they must hold different
    // product records.
    EXPECT_NE(linePriced(10)->product, linePriced(3)->product);
    EXPECT_EQ(linePriced(10)->product->attributes, std::optional<std::string>("colour:red"));
    EXPECT_EQ(linePriced(3)->product->attributes, std::optional<std::string>("colour:blue"));
    // Product 2's stored SKU, Acme_2, comes back blank.
    EXPECT_EQ(linePriced(5)->product->product_sku, std::optional<std::string>(""))
        << "a placeholder SKU reads as blank";
    // The list's read transaction is closed by the time the list returns.
    EXPECT_FALSE(db()->hasOpenTransaction());
}

// Lines of one product with the same choices share one product record, in
// one order or across orders; other choices, or none (NULL as the server's
// history may leave it, "" as the device saves it), get records of their
// own, each carrying its choices.
TEST_F(OrderTables, TheListsLinesShareOneProductRecordPerProductAndChoices)
{
    auto m = dam();
    ASSERT_TRUE(db()->executeUpdate(
        "insert into corvelle_product (product_id, product_sku, product_name, product_publish) values "
        "(1, 'CH-1', 'Chair', 1), (2, 'TB-2', 'Table', 1)"));
    struct Line {
        const char* customer;
        int product;
        std::optional<std::string> attributes;
    };
    // Ann's two red chairs share one record, and Bob's red chair shares it across orders. Blue, ""
    // and NULL each get a record of their own, and the two NULL chairs share theirs. The red table
    // is another product, and product 42 has no row.
    const Line lines[] = {
        { "Ann", 1, "colour:red" },
        { "Ann", 1, "colour:red" },
        { "Bob", 1, "colour:red" },
        { "Ann", 1, "colour:blue" },
        { "Bob", 1, "" },
        { "Ann", 1, std::nullopt },
        { "Bob", 1, std::nullopt },
        { "Bob", 2, "colour:red" },
        { "Ann", 2, "" },
        { "Bob", 42, "colour:red" },
    };
    auto ann = order("Ann");
    auto bob = order("Bob");
    for (size_t i = 0; i < std::size(lines); ++i) {
        // The price tells the lines apart.
        auto item = line(static_cast<double>(i + 1), static_cast<double>(i + 1));
        item->product = std::make_shared<corvelle_product_Entity>();
        item->product->product_id = lines[i].product;
        item->attributes = lines[i].attributes;
        (std::string(lines[i].customer) == "Ann" ? ann : bob)->items.push_back(item);
    }
    ASSERT_NE(m->saveQuoteOrder(ann), 0);
    ASSERT_NE(m->saveQuoteOrder(bob), 0);
    // The device saves unset attributes as "", so the rows meant to hold NULL are rewritten
    // through SQL. Each is found by its distinct price, bound as a parameter.
    for (size_t i = 0; i < std::size(lines); ++i) {
        if (!lines[i].attributes) {
            ASSERT_TRUE(db()->executeUpdate(
                "update corvelle_quote_order_item set product_attribute = NULL where product_item_price = ?",
                static_cast<double>(i + 1)));
        }
    }

    std::vector<std::shared_ptr<QuoteOrderItemEntity>> read(std::size(lines));
    for (const auto& o : m->fetchQuoteOrdersCondition(0, std::nullopt))
        for (const auto& item : o->items)
            read.at(static_cast<size_t>(item->price) - 1) = item;
    for (size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(read[i]);
        EXPECT_EQ(read[i]->attributes, lines[i].attributes);
        if (lines[i].product == 42) {
            EXPECT_FALSE(read[i]->product) << "its product is gone";
            continue;
        }
        ASSERT_TRUE(read[i]->product);
        EXPECT_EQ(read[i]->product->product_id, lines[i].product);
        EXPECT_EQ(read[i]->product->product_sku, lines[i].product == 1 ? "CH-1" : "TB-2");
        EXPECT_EQ(read[i]->product->attributes, lines[i].attributes);
        for (size_t j = 0; j < i; ++j) {
            SCOPED_TRACE(j);
            // Two lines must share a product record exactly when they name the same product and
            // the same attributes, and pointer equality tells sharing apart from equal copies. For
            // example, cases 0 and 2 (a red chair for Ann and for Bob) share, while case 4 ("")
            // and case 5 (NULL) do not.
            const bool same = lines[i].product == lines[j].product && lines[i].attributes == lines[j].attributes;
            EXPECT_EQ(read[i]->product == read[j]->product, same);
        }
    }
}

// A line taken from the list outlives the list and its order: a screen may
// keep one line after the list is read again. Each line is a record of its
// own: a change to one leaves its order's other lines alone.
TEST_F(OrderTables, AListedLineOutlivesItsListAndStandsAlone)
{
    auto m = dam();
    ASSERT_NE(m->saveQuoteOrder(order("Ann", { line(1, 1), line(2, 2, 3), line(3, 3) })), 0);
    ASSERT_NE(m->saveQuoteOrder(order("Bob", { line(7, 6) })), 0);
    std::shared_ptr<QuoteOrderItemEntity> kept;
    // A weak pointer watches a sibling line without keeping it alive.
    std::weak_ptr<QuoteOrderItemEntity> sibling;
    {
        auto listed = m->fetchQuoteOrdersCondition(0, std::nullopt);
        for (const auto& o : listed) {
            if (o->customerName != "Ann")
                continue;
            ASSERT_EQ(o->items.size(), 3u);
            kept = o->items[1];
            sibling = o->items[0];
            // Changing the first line must leave the third line's quantity and SKU as they were
            // stored.
            o->items[0]->quantity = 9;
            o->items[0]->sku = std::string("changed on one line only");
            EXPECT_EQ(o->items[2]->quantity, 1);
            EXPECT_EQ(o->items[2]->sku, std::optional<std::string>(""));
        }
    }
    // The list and its orders have gone out of scope, yet kept still holds the middle line with
    // its stored values.
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->price, 2);
    EXPECT_EQ(kept->quantity, 3);
    EXPECT_EQ(kept->sku, std::optional<std::string>(""));
    kept->attributes = std::string("colour:red");
    EXPECT_EQ(kept->attributes, std::optional<std::string>("colour:red"));
    kept.reset();
    // Dropping the last strong pointer frees the sibling as well, so the kept line did not keep
    // its siblings alive.
    EXPECT_TRUE(sibling.expired()) << "the list's lines are kept after the last is let go";
}

// The file keeps a write-ahead log: a list read holds one state of the
// orders from its first statement to its last, while another connection
// writes (and is not kept waiting by the reader); the write shows afterwards.
TEST_F(OrderTables, AListReadHoldsOneStateWhileAnotherConnectionWrites)
{
    auto m = dam();
    EXPECT_EQ(scalar("PRAGMA journal_mode"), "wal");
    ASSERT_NE(m->saveQuoteOrder(order("Ann", { line(1, 1) })), 0);
    // A second connection to the same file, opened read-write, acting as the other writer.
    SQLDatabase writer(DataAccessManager::dataFilePath());
    ASSERT_TRUE(writer.openWithFlags(SQLITE_OPEN_READWRITE));
    // A busy file answers false after a few tries rather than waiting for ever.
    writer.setBusyRetryTimeout(3);
    long before = -1;
    long during = -1;
    bool wrote = false;
    // Both counts run inside one read transaction, and the writer inserts an order and its line
    // between them.
    db()->readInOneTransaction([&](SQLDatabase& connection) {
        before = connection.longForQuery("select count(*) from corvelle_quote_order");
        wrote = writer.executeUpdate(
                    "insert into corvelle_quote_order (order_id, customer_name, uploaded) values (-50, 'Zed', 0)")
            && writer.executeUpdate("insert into corvelle_quote_order_item (order_item_id, order_id, "
                                    "product_item_price) values (-50, -50, 9)");
        during = connection.longForQuery("select count(*) from corvelle_quote_order");
    });
    EXPECT_TRUE(wrote) << "the reader kept the writer out";
    // Before the write, the table holds only the one order saved above.
    EXPECT_EQ(before, 1);
    EXPECT_EQ(during, before) << "the read saw two states of the file";
    EXPECT_FALSE(db()->hasOpenTransaction());
    // Once the transaction has ended, the list sees Zed's order and its line too, so each of the
    // two orders has one line.
    auto listed = m->fetchQuoteOrdersCondition(0, std::nullopt);
    ASSERT_EQ(listed.size(), 2u);
    for (const auto& o : listed)
        EXPECT_EQ(o->items.size(), 1u) << o->customerName.value_or("");
    writer.close();
    // Inside a caller's transaction the reads join it and leave it open.
    ASSERT_TRUE(db()->beginTransaction());
    // When nested in the caller's transaction, the read neither commits nor rolls it back.
    db()->readInOneTransaction(
        [](SQLDatabase& connection) { connection.longForQuery("select count(*) from corvelle_quote_order"); });
    EXPECT_TRUE(db()->hasOpenTransaction());
    ASSERT_TRUE(db()->commit());
}

// An afternoon time tells a 24-hour clock from a 12-hour one.
TEST_F(OrderTables, ANewOrderIsStampedOnTheTwentyFourHourClock)
{
    // The current TZ is saved so it can be restored after the test.
    const char* oldTZ = std::getenv("TZ");
    std::string saved = oldTZ ? oldTZ : "";
    // With TZ set to UTC, local time equals the fixed UTC time, so the expected text does not
    // depend on the machine.
    setenv("TZ", "UTC", 1);
    {
        // 1,800,000,000 s is 2027-01-15 08:00:00 UTC; adding 7 h 4 min 5 s gives 15:04:05.
        ScopedManualClock clock(1'800'000'000.0 + 7 * 3600 + 4 * 60 + 5);  // 2027-01-15 15:04:05 UTC
        QuoteOrderEntity fresh;
        // The number is the account, an underscore, then yyMMddHHmmss: 27 01 15 15 04 05.
        EXPECT_EQ(fresh.number, "sales01_270115150405");
        EXPECT_EQ(fresh.cdate.value_or(""), "01/15/2027 15:04:05");
        // mdateShow puts HH:mm before MM/dd/yy.
        EXPECT_EQ(fresh.mdateShow(), "15:04 01/15/27");
    }
    // Restores TZ as it was, or unsets it if it was not set.
    if (oldTZ)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
}

// Saves that succeed and saves that fail both end with no transaction open:
// checked through the connection's own state and through a second connection,
// which sees only what was committed.
TEST_F(OrderTables, OrderSavesLeaveNoTransactionOpen)
{
    auto m = dam();
    auto committed = [&](const std::string& sql) {
        // Each call opens its own read-only connection, which sees only committed rows.
        SQLDatabase reader(DataAccessManager::dataFilePath());
        EXPECT_TRUE(reader.openWithFlags(SQLITE_OPEN_READONLY));
        return reader.longForQuery(sql);
    };
    auto noneOpen = [&](const char* step) {
        EXPECT_FALSE(db()->hasOpenTransaction()) << step;
        // sqlite3_get_autocommit answers nonzero when the connection is in autocommit mode, that
        // is, when no transaction is open.
        EXPECT_NE(sqlite3_get_autocommit(db()->sqliteHandle()), 0) << step;
    };
    ASSERT_EQ(m->saveQuoteOrder(order("Ann", { line(1, 1), line(2, 2) })), -1);
    noneOpen("a saved order");
    EXPECT_EQ(committed("select count(*) from corvelle_quote_order_item where order_id = -1"), 2);

    // The trigger refuses any line priced 3.
    ASSERT_TRUE(db()->executeUpdate(
        "create temp trigger refuse before insert on corvelle_quote_order_item when new.product_item_price = 3 "
        "begin select raise(abort, 'no'); end"));
    // A refused line: neither the order nor its other lines are kept, and the
    // order comes back with the ids it came with.
    auto bob = order("Bob", { line(4, 4), line(3, 3) });
    // Bob's second line is refused, so the save answers 0.
    EXPECT_EQ(m->saveQuoteOrder(bob), 0);
    noneOpen("a refused line");
    EXPECT_EQ(committed("select count(*) from corvelle_quote_order where customer_name = 'Bob'"), 0);
    EXPECT_EQ(committed("select count(*) from corvelle_quote_order_item where product_item_price = 4"), 0);
    // The refused save puts back the ids the order and its lines came with, all 0, including the
    // line's order id.
    EXPECT_EQ(bob->serial, 0);
    EXPECT_EQ(bob->items[0]->serial, 0);
    EXPECT_EQ(bob->items[0]->orderID, 0);
    // Inside a caller's transaction the failed order is undone alone; the
    // caller's own work and transaction stay.
    ASSERT_TRUE(db()->beginTransaction());
    ASSERT_TRUE(db()->executeUpdate("update corvelle_quote_order set customer_name = 'Ann B' where order_id = -1"));
    // The second Bob save fails in the same way, but only its own work is undone.
    EXPECT_EQ(m->saveQuoteOrder(order("Bob", { line(4, 4), line(3, 3) })), 0);
    EXPECT_TRUE(db()->hasOpenTransaction());
    // This read uses the same connection, inside the transaction that is still open.
    EXPECT_EQ(db()->longForQuery("select count(*) from corvelle_quote_order where customer_name = 'Bob'"), 0);
    ASSERT_TRUE(db()->commit());
    // The caller's rename survives the failed nested save and is committed.
    EXPECT_EQ(committed("select count(*) from corvelle_quote_order where customer_name = 'Ann B'"), 1);
    // Every stored line belongs to -1 or -2, so no line of either refused Bob order remains.
    EXPECT_EQ(committed("select count(*) from corvelle_quote_order_item"),
        m->fetchQuoteOrderItemsWithQuoteOrder(-1)->size()
            + m->fetchQuoteOrderItemsWithQuoteOrder(-2).value_or(EntityList<QuoteOrderItemEntity> {}).size());

    Value history = Value::dictionary({ { "order_id", Value(1200) }, { "order_number", Value("sales01_9") },
        { "customer_name", Value("Ann") }, { "orderItemList", Value::array() } });
    ASSERT_TRUE(m->updateLocalHistoryOrderFromServer(history));
    noneOpen("a history order");
    EXPECT_EQ(committed("select count(*) from corvelle_quote_order where order_id = 1200"), 1);
    EXPECT_FALSE(m->updateLocalHistoryOrderFromServer(Value::dictionary({ { "order_id", Value::array() } })));
    noneOpen("a refused history order");
}

TEST_F(CustomerTables, LocalIdsAndTheCustomerList)
{
    auto m = dam();
    auto customer = [](int id, const char* name, int publish) {
        auto c = std::make_shared<corvelle_customer_Entity>();
        c->customer_id = id;
        c->customer_name = name;
        c->customer_publish = publish;
        return c;
    };
    // With no local customers yet, the last local id is 0.
    EXPECT_EQ(m->getLastLocalCustomerId(), 0);
    ASSERT_TRUE(m->saveToDatabaseCustomer(EntityList<corvelle_customer_Entity> {
        customer(-1, "Ann", 1), customer(-5, "Old", 0), customer(7, "Bo \"B\"", 1) }));
    // The lowest local id, -5, is answered even though that customer is unpublished.
    EXPECT_EQ(m->getLastLocalCustomerId(), -5) << "an unpublished local customer still holds its id";
    ASSERT_TRUE(m->updateCustomerTableHiddenWithCustomerIdWithHidden(7, 1));
    // Hiding 7 leaves only Ann among the shown customers, since Old is unpublished.
    EXPECT_EQ(m->getAllCustomers(false).size(), 1u);
    // Including hidden customers gives Ann and Bo, while Old stays out. The result is indexed by
    // customer id.
    auto all = m->getAllCustomers(true);
    ASSERT_EQ(all.size(), 2u);
    // With no customer fields defined, a customer carries a single attribute with an empty field
    // name.
    EXPECT_EQ(all[7].attribute.size(), 1u);
    EXPECT_EQ(all[7].attribute[0]->fieldName, "");
    EXPECT_EQ(m->customerModel()->getCustomerByCustomerName(std::string("Bo \"B\""))->customer_id, 7);
    // Lookup by name is exact, so the same name in another case finds nothing.
    EXPECT_EQ(m->customerModel()->getCustomerByCustomerName(std::string("bo \"b\"")), nullptr);
    ASSERT_TRUE(m->saveToDatabaseCustomer(EntityList<corvelle_customer_Entity> { customer(7, "Bo", 1) }));
    EXPECT_EQ(m->getAllCustomers(false).size(), 2u) << "saving a hidden customer shows it again";

    auto address = std::make_shared<corvelle_customer_address_Entity>();
    address->indexId = -1;
    address->pID = -1;
    address->customerId = -1;
    // An empty address list is refused, while an empty contact list is accepted.
    EXPECT_FALSE(m->saveToDatabaseCustomerAddress(EntityList<corvelle_customer_address_Entity> {}));
    EXPECT_TRUE(m->saveToDatabaseCustomerContact(EntityList<corvelle_customer_contact_entity> {}));
    ASSERT_TRUE(m->saveToDatabaseCustomerAddress(EntityList<corvelle_customer_address_Entity> { address }));
    ASSERT_TRUE(m->updateAddressToDefaultIndexId(-1, -1));
    // The customer update maps local pid -1 to server id 900.
    ASSERT_TRUE(m->updateCustomerTable(EntityList<corvelle_customer_Entity> { [] {
        auto c = std::make_shared<corvelle_customer_Entity>();
        c->pid = -1;
        c->customer_id = 900;
        return c;
    }() }));
    address->indexId = 55;
    address->customerId = 900;
    // The address is moved to server index 55 and customer 900, and stays the default it was made.
    ASSERT_TRUE(m->updateCustomerAddressTable(EntityList<corvelle_customer_address_Entity> { address }));
    auto addresses = m->getCustomerAddress(900);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0]->indexId, 55);
    EXPECT_TRUE(addresses[0]->isDefault);
}

TEST_F(CustomerTables, AFailedFieldSaveKeepsTheOldFields)
{
    auto m = dam();
    auto field = [](int id, const char* name) {
        auto f = std::make_shared<corvelle_fields_customer_attribute_Entity>();
        f->field_id = id;
        f->field_name = name;
        f->published = 1;
        return f;
    };
    ASSERT_TRUE(m->saveToDatabaseFieldsCustomerAttribute(
        EntityList<corvelle_fields_customer_attribute_Entity> { field(1, "Phone") }));
    // An empty field list is refused, and the stored Phone field stays.
    EXPECT_FALSE(m->saveToDatabaseFieldsCustomerAttribute(EntityList<corvelle_fields_customer_attribute_Entity> {}));
    // A field the database refuses, after the delete: the delete is undone too.
    ASSERT_TRUE(db()->executeUpdate(
        "create temp trigger refuse before insert on corvelle_fields_customer_attribute when new.field_id = 3 "
        "begin select raise(abort, 'no'); end"));
    // City is inserted after the old fields are deleted, and then Zip is refused. The delete and
    // the City insert are rolled back together.
    EXPECT_FALSE(m->saveToDatabaseFieldsCustomerAttribute(
        EntityList<corvelle_fields_customer_attribute_Entity> { field(2, "City"), field(3, "Zip") }));
    EXPECT_FALSE(db()->hasOpenTransaction());
    auto fields = m->getAllAttributes();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]->fieldName, "Phone");
}

TEST_F(ConfigurationAndSignIns, ModuleSwitchesAndSettings)
{
    auto config = ConfigManager::sharedInstance();
    auto row = [](const char* type, const char* desc) {
        auto r = std::make_shared<ConfigEntity>();
        r->clientid = "Acme";
        r->configType = type;
        r->desc = desc ? std::optional<std::string>(desc) : std::nullopt;
        return r;
    };
    // The first sync stores one row for each of the three config types.
    EXPECT_TRUE(config->syncConfigData(EntityList<ConfigEntity> {
        row("configuration", "1,1,0,1,1"), row("modify_price", "256"), row("order_method", "3") }));
    // A second sync with one row replaces that type's row, so the count stays 3.
    EXPECT_TRUE(config->syncConfigData(EntityList<ConfigEntity> { row("configuration", "1,1,0,1,1") }));
    EXPECT_EQ(scalar("select count(*) from Corvelle_component_config"), "3");
    struct Case {
        int position;
        bool shown;
    };
    // Positions 0, 2 and 4 read the stored flags 1, 0 and 1; positions 5 to 7 lie beyond the five
    // stored flags.
    for (const auto& c : { Case { 0, true }, Case { 2, false }, Case { 4, true }, Case { 5, false }, Case { 6, false },
             Case { 7, true } })
        EXPECT_EQ(config->isOnShow(c.position), c.shown) << c.position;
    EXPECT_EQ(config->orderMethodType(), 3);

    struct PriceCase {
        const char* desc;
        bool modifiable;
    };
    // Any nonzero number allows price changes, while 0, blanks and empty text do not.
    for (const auto& c : { PriceCase { "256", true }, PriceCase { "1", true }, PriceCase { "0", false },
             PriceCase { "  ", false }, PriceCase { "", false } }) {
        ASSERT_TRUE(config->syncConfigData(EntityList<ConfigEntity> { row("modify_price", c.desc) }));
        EXPECT_EQ(config->couldModifyPrice(), c.modifiable) << c.desc;
    }
    EXPECT_TRUE(config->isShowAllCustomer());
    config->setIsShowAllCustomer(false);
    EXPECT_FALSE(config->isShowAllCustomer());

    // A row the database refuses: the save says so, and nothing of it is kept.
    ASSERT_TRUE(db()->executeUpdate(
        "create temp trigger refuse before insert on Corvelle_component_config when new.cfg_type = 'order_method' "
        "begin select raise(abort, 'no'); end"));
    // modify_price 1 is written before order_method is refused, and both are undone.
    // couldModifyPrice stays false from the empty value above, and the order method stays 3.
    EXPECT_FALSE(
        config->syncConfigData(EntityList<ConfigEntity> { row("modify_price", "1"), row("order_method", "2") }));
    EXPECT_FALSE(config->couldModifyPrice());
    EXPECT_EQ(config->orderMethodType(), 3);
    // No list at all is refused.
    EXPECT_FALSE(config->syncConfigData(std::nullopt));
}

TEST_F(ConfigurationAndSignIns, OfflineCheckAnswersTheFirstFailingStatus)
{
    auto m = dam();
    auto info = [](const char* client, const char* device, const char* user, const char* password) {
        auto i = std::make_shared<LoginInfo>();
        i->clientId = client;
        i->deviceId = device;
        i->accountId = user;
        i->passWord = password;
        return i;
    };
    ASSERT_TRUE(m->saveUserInfo(info("Acme", "dev1", "Sales01", "pw")));
    // Saving the same client, device and account again replaces the password rather than adding a
    // row: one row, holding pw2.
    ASSERT_TRUE(m->saveUserInfo(info("Acme", "dev1", "Sales01", "pw2")));
    EXPECT_EQ(scalar("select count(*) || password from corvelle_login_user"), "1pw2");
    struct Case {
        std::shared_ptr<LoginInfo> typed;
        const char* status;
    };
    // The client check ignores case, so ACME and acme pass it, while any other client, one holding
    // quotes included, answers 210. A different or blank device answers 201, an unknown account
    // 202, a wrong password 206. The account typed as sales01 passes the 202 check yet answers
    // 206, and only the exact stored values answer 200.
    const Case cases[] = {
        { info("Other", "dev1", "Sales01", "pw2"), "210" },
        { info("ACME", "dev2", "Sales01", "pw2"), "201" },
        { info("acme", " ", "Sales01", "pw2"), "201" },
        { info("acme", "dev1", "nobody", "pw2"), "202" },
        { info("acme", "dev1", "Sales01", "wrong"), "206" },
        { info("acme", "dev1", "sales01", "pw2"), "206" },
        { info("acme", "dev1", "Sales01", "pw2"), "200" },
        { info("x' or '1'='1", "dev1", "Sales01", "pw2"), "210" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(m->checkLocalUserInfo(c.typed), c.status)
            << c.typed->clientId.value_or("") << "/" << c.typed->deviceId.value_or("");
    // Fetching the user ignores the account's case, and an all-blank account finds nobody.
    EXPECT_EQ(m->getUserInfo(std::string("SALES01"))->passWord, "pw2");
    EXPECT_EQ(m->getUserInfo(std::string("  ")), nullptr);
}

}  // namespace
