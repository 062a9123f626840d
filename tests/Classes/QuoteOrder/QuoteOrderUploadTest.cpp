/*
 * Tests how the store sends orders to the server and how it takes in order history through the
 * fake front door. The tests check which orders a request carries. They check how an answer marks
 * orders uploaded and moves them and their lines to the server's id in one transaction, and how
 * refusals, failures and lost replies leave the data and are reported. They also cover signing in
 * again when offline, the locked-user path and when a history page is asked for. The fixture
 * starts online with a RecordingDelegate that keeps each upload and history report as a (status,
 * message) pair. driver->settle() lets queued replies be delivered before the checks.
 */
#include "QuoteOrderFixture.h"

#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Network/Protocol/ProtocolServices.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NSDateFormatter.h"
#include "support/FakeFrontDoor.h"

namespace {

class QuoteOrderUploadTest : public QuoteOrderStoreTest {
protected:
    void SetUp() override
    {
        QuoteOrderStoreTest::SetUp();
        // Online by default. Individual tests switch to offline or signed out to reach the sign-in
        // paths.
        LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOnline);
        delegate = std::make_shared<RecordingDelegate>();
        store->setDelegate(delegate);
    }

    // A stored, unsubmitted order of a named customer with one line. Order
    // numbers count seconds, so each order is made a second after the last.
    std::shared_ptr<QuoteOrderEntity> storedOrder(const std::string& customer)
    {
        clock->advance(1);
        store->addToOrder(product(7, 1));
        // The order is taken before the save, since a successful save clears curQuoteOrder.
        auto order = store->curQuoteOrder;
        order->customerName = customer;
        EXPECT_TRUE(store->saveCurrentQuoteOrder());
        return order;
    }

    bool uploaded(const std::shared_ptr<QuoteOrderEntity>& order)
    {
        // Reads the uploaded column of the order with this number, and is true only when that
        // column is 1.
        return count("select uploaded from corvelle_quote_order where order_number = '" + *order->number + "'") == 1;
    }

    static std::string syncData(const FakeFrontDoor::Message& message)
    {
        // Gives an empty string when the parameter is absent, so the find() checks fail instead of
        // dereferencing null.
        const Value* data = message.parameters.find("syncData");
        return data ? data->stringValue() : std::string();
    }

    std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(QuoteOrderUploadTest, AnAcceptedOrderIsMarkedAndTakesTheServersIdWhileBadEntriesAreSkipped)
{
    auto sent = storedOrder("Ann");
    auto other = storedOrder("Bob");
    // Only the first entry applies. It has a string id naming an order and a positive numeric
    // generateId. The others have a numeric id, no generateId, a generateId of 0, a generateId
    // given as a string, or are not an object at all, and are skipped.
    frontDoor->replyTo(CommandCode::UploadQuoteOrder, FakeFrontDoor::envelope("200", R"({"orders": [
        {"id": ")" + *sent->number + R"(", "generateId": 812},
        {"id": 7, "generateId": 813},
        {"id": ")" + *other->number + R"("},
        {"id": ")" + *other->number + R"(", "generateId": 0},
        {"id": ")" + *other->number + R"(", "generateId": "-3"},
        "stray"]})"));
    // Passing a serial sends that order alone.
    store->startUploadQuoteOrder(sent->serial);
    driver->settle();

    auto messages = frontDoor->messagesFor(CommandCode::UploadQuoteOrder);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(syncData(messages[0]).find(*sent->number), std::string::npos);
    EXPECT_EQ(syncData(messages[0]).find(*other->number), std::string::npos) << "only the order submitted is sent";
    EXPECT_TRUE(uploaded(sent));
    EXPECT_FALSE(uploaded(other));
    EXPECT_EQ(count("select order_id from corvelle_quote_order where order_number = '" + *sent->number + "'"), 812);
    EXPECT_EQ(count("select order_id from corvelle_quote_order where order_number = '" + *other->number + "'"),
        other->serial);
    ASSERT_EQ(delegate->uploads.size(), 1u);
    EXPECT_EQ(delegate->uploads[0].first, "200");
    // -1 means no upload is under way, as the out-of-order test below shows.
    EXPECT_EQ(store->currentQuoteOrderId_, -1);
}

// The answer moves the order and its lines to the server's id and marks it
// sent in one go: refused between the order and its lines, none of it is
// stored, the salesperson is not told the order went, and the next upload
// stores it whole.
TEST_F(QuoteOrderUploadTest, AnAnswerRefusedPartWayLeavesTheOrderUnsentWithItsLines)
{
    auto order = storedOrder("Ann");
    const int localId = order->serial;
    const std::string answer = R"({"orders": [{"id": ")" + *order->number + R"(", "generateId": 812}]})";
    auto where = [&](const std::string& what) {
        return count("select " + what + " from corvelle_quote_order where order_number = '" + *order->number + "'");
    };
    auto linesOf = [&](int id) {
        return count("select count(*) from corvelle_quote_order_item where order_id = " + std::to_string(id));
    };
    ASSERT_EQ(linesOf(localId), 1);
    // The trigger aborts when the lines' order_id is moved, so the order row has already been
    // changed in the same transaction when the abort comes.
    ASSERT_TRUE(db->executeUpdate("create temp trigger refuse_lines before update of order_id on "
                                  "corvelle_quote_order_item begin select raise(abort, 'disk full'); end"));
    frontDoor->replyTo(CommandCode::UploadQuoteOrder, FakeFrontDoor::envelope("200", answer));
    store->startUploadQuoteOrder(localId);
    driver->settle();
    // The whole answer is rolled back. The order keeps its local id and stays unsent, and its line
    // stays under the local id.
    EXPECT_EQ(where("order_id"), localId);
    EXPECT_EQ(where("uploaded"), 0);
    EXPECT_EQ(linesOf(localId), 1);
    EXPECT_EQ(linesOf(812), 0);
    ASSERT_EQ(delegate->uploads.size(), 1u);
    // Reported with kNotStored and the FAILED text instead of the server's 200, so the screen does
    // not say the order went.
    EXPECT_EQ(delegate->uploads[0].first, QuoteOrderStore::kNotStored);
    EXPECT_EQ(delegate->uploads[0].second, text("FAILED"));

    ASSERT_TRUE(db->executeUpdate("drop trigger refuse_lines"));
    // The reply queued once answers the retry too, which now stores the id, the mark and the lines
    // together.
    store->startUploadQuoteOrder(localId);
    driver->settle();
    EXPECT_EQ(where("order_id"), 812);
    EXPECT_EQ(where("uploaded"), 1);
    EXPECT_EQ(linesOf(812), 1);
    EXPECT_EQ(linesOf(localId), 0);
    ASSERT_EQ(delegate->uploads.size(), 2u);
    EXPECT_EQ(delegate->uploads[1].first, "200");
}

// A history page is stored whole: a line refused takes back its order and
// the copy it replaced comes back, and the page is not reported as loaded.
TEST_F(QuoteOrderUploadTest, AHistoryPageRefusedPartWayKeepsTheCopiesItWouldReplace)
{
    // An older copy of sales01_old with server id 400 and one line of quantity 3, which the page
    // would replace.
    ASSERT_TRUE(db->executeUpdate("insert into corvelle_quote_order (order_id, order_number, customer_name, uploaded) "
                                  "values (400, 'sales01_old', 'Before', 1)"));
    ASSERT_TRUE(db->executeUpdate(
        "insert into corvelle_quote_order_item (order_item_id, order_id, product_quantity) values (-1, 400, 3)"));
    // The trigger aborts every line insert, so the page's first line fails after its order rows
    // are written.
    ASSERT_TRUE(db->executeUpdate("create temp trigger refuse_lines before insert on corvelle_quote_order_item "
                                  "begin select raise(abort, 'disk full'); end"));
    frontDoor->replyTo(CommandCode::GetOrderHistory, FakeFrontDoor::envelope("200", R"({
        "orders": [{"order_id": 501, "order_number": "sales01_old", "customer_name": "After"},
                   {"order_id": 502, "order_number": "sales01_new", "customer_name": "New"}],
        "items": [{"order_id": 501, "product_id": 7, "product_quantity": 2},
                  {"order_id": 502, "product_id": 7, "product_quantity": 1}]})"));
    store->getLastTenOrderHistory();
    driver->settle();
    // Neither 501 nor 502 is kept, and the removed copy 400 is back with its old customer.
    EXPECT_EQ(db->stringForQuery("select group_concat(order_id || ':' || customer_name) from corvelle_quote_order"),
        std::optional<std::string>("400:Before"))
        << "only the old copy, as it was";
    EXPECT_EQ(count("select product_quantity from corvelle_quote_order_item where order_id = 400"), 3);
    ASSERT_EQ(delegate->histories.size(), 1u);
    // A page rolled back is reported as kNotStored, not as loaded.
    EXPECT_EQ(delegate->histories[0].first, QuoteOrderStore::kNotStored);
}

TEST_F(QuoteOrderUploadTest, OrdersMadeWithinOneSecondKeepNumbersOfTheirOwn)
{
    // Two orders and a copy of the first, all stored within one second.
    store->addToOrder(product(7, 1));
    auto first = store->curQuoteOrder;
    ASSERT_TRUE(store->saveCurrentQuoteOrder());
    store->addToOrder(product(7, 2));
    auto second = store->curQuoteOrder;
    ASSERT_TRUE(store->saveCurrentQuoteOrder());
    // The copy is the third order stored within the same second.
    ASSERT_TRUE(store->copyQuoteOrderEntity(first));

    // Each takes the next free second, in the numbers' own format.
    const NSDateFormatter stamp("yyMMddHHmmss");
    // The clock stands still while the three saves run, so now is the first order's second. The
    // others take now + 1 and now + 2.
    const Date now = Clock::wallNow();
    EXPECT_EQ(*first->number, "sales01_" + stamp.stringFromDate(now));
    EXPECT_EQ(*second->number, "sales01_" + stamp.stringFromDate(Date { now.secondsSince1970 + 1 }));
    EXPECT_EQ(count("select count(*) from corvelle_quote_order where order_number = 'sales01_"
                  + stamp.stringFromDate(Date { now.secondsSince1970 + 2 }) + "'"),
        1);
    EXPECT_EQ(count("select count(distinct order_number) from corvelle_quote_order"), 3);

    // The server's id for the second order reaches the second order alone.
    frontDoor->replyTo(CommandCode::UploadQuoteOrder,
        FakeFrontDoor::envelope("200", R"({"orders": [{"id": ")" + *second->number + R"(", "generateId": 812}]})"));
    // 0 asks for every unsubmitted order, so the request carries all three, and the answer names
    // only the second.
    store->startUploadQuoteOrder(0);
    driver->settle();
    EXPECT_EQ(count("select order_id from corvelle_quote_order where order_number = '" + *second->number + "'"), 812);
    EXPECT_EQ(count("select order_id from corvelle_quote_order where order_number = '" + *first->number + "'"),
        first->serial);
}

TEST_F(QuoteOrderUploadTest, EachReplyMarksOnlyTheOrdersItsOwnRequestCarried)
{
    auto early = storedOrder("Ann");
    // Sent before late and third exist, so this request carries early alone.
    store->startUploadQuoteOrder(0);  // every unsubmitted order: just "early"
    auto late = storedOrder("Bob");
    auto third = storedOrder("Cy");
    // The second request carries third alone.
    store->startUploadQuoteOrder(third->serial);
    driver->settle();
    auto tags = frontDoor->waiting();
    ASSERT_EQ(tags.size(), 2u);

    // The second request is answered first; it must not take the first's place.
    frontDoor->answer(tags[1], FakeFrontDoor::envelope("200", R"({"orders": []})"));
    driver->settle();
    EXPECT_TRUE(uploaded(third));
    EXPECT_FALSE(uploaded(early));
    EXPECT_FALSE(uploaded(late));
    // The first request is still open, so the store still shows an upload under way.
    EXPECT_NE(store->currentQuoteOrderId_, -1) << "an upload is still under way";

    frontDoor->answer(tags[0], FakeFrontDoor::envelope("200", R"({"orders": []})"));
    driver->settle();
    EXPECT_TRUE(uploaded(early));
    // late was saved after both requests left, so neither reply marks it.
    EXPECT_FALSE(uploaded(late)) << "saved after the request left";
    EXPECT_EQ(delegate->uploads.size(), 2u);
    EXPECT_EQ(store->currentQuoteOrderId_, -1);
}

TEST_F(QuoteOrderUploadTest, AFailedOrLostUploadChangesNothingAndIsReported)
{
    auto order = storedOrder("Ann");
    store->startUploadQuoteOrder(order->serial);
    driver->settle();
    ASSERT_EQ(frontDoor->waiting().size(), 1u);
    // The request is failed with no reply at all. The store reports status 999, and the order
    // keeps its local id and stays unsent.
    frontDoor->fail(frontDoor->waiting()[0]);
    driver->settle();
    EXPECT_FALSE(uploaded(order));
    ASSERT_EQ(delegate->uploads.size(), 1u);
    EXPECT_EQ(delegate->uploads[0].first, "999");
    EXPECT_EQ(count("select order_id from corvelle_quote_order"), order->serial);

    // Signed out: nothing is sent and nobody is told.
    LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeNone);
    store->startUploadQuoteOrder(order->serial);
    store->getLastTenOrderHistory();
    driver->settle();
    EXPECT_EQ(frontDoor->messages().size(), 1u);
    EXPECT_EQ(delegate->uploads.size(), 1u);
    EXPECT_TRUE(delegate->histories.empty());
}

TEST_F(QuoteOrderUploadTest, OfflineTheStoreSignsInAgainThenUploadsJustThatOrder)
{
    auto other = storedOrder("Ann");
    auto order = storedOrder("Bob");
    LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOffline);
    // The sign-in reply carries a new session. Once it succeeds the store goes online and then
    // sends the upload.
    frontDoor->replyTo(CommandCode::Login,
        FakeFrontDoor::envelope("200", R"({"sessionId": "S-NEW", "vendor": {"clientId": "Acme"}})"));
    frontDoor->replyTo(CommandCode::UploadQuoteOrder, FakeFrontDoor::envelope("200", R"({"orders": []})"));
    store->startUploadQuoteOrder(order->serial);
    driver->settle();
    EXPECT_EQ(frontDoor->messagesFor(CommandCode::Login).size(), 1u);
    ASSERT_EQ(frontDoor->messagesFor(CommandCode::UploadQuoteOrder).size(), 1u);
    EXPECT_EQ(LoginMode::sharedInstance()->loginType(), LoginMode::kLoginTypeOnline);
    EXPECT_TRUE(uploaded(order));
    // Only the order asked for is carried, even though the re-sign-in came first.
    EXPECT_FALSE(uploaded(other));
    EXPECT_EQ(delegate->uploads.size(), 1u);
}

TEST_F(QuoteOrderUploadTest, AFailedReSignInIsReportedAndDecidesTheSession)
{
    struct Case {
        const char* status;
        int loginType;
    };
    // A failed sign-in with status 999 leaves the mode offline, and one with status 101 signs out.
    // Both are reported with that status.
    for (const Case c : { Case { "999", LoginMode::kLoginTypeOffline }, Case { "101", LoginMode::kLoginTypeNone } }) {
        SCOPED_TRACE(c.status);
        delegate->uploads.clear();
        delegate->histories.clear();
        // Each case starts offline again, since the first sign-in in a case may change the mode.
        LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOffline);
        frontDoor->replyTo(CommandCode::Login, FakeFrontDoor::envelope(c.status));
        store->startUploadQuoteOrder(0);
        driver->settle();
        ASSERT_EQ(delegate->uploads.size(), 1u);
        EXPECT_EQ(delegate->uploads[0].first, c.status);
        EXPECT_EQ(LoginMode::sharedInstance()->loginType(), c.loginType);

        LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOffline);
        store->getLastTenOrderHistory();
        driver->settle();
        ASSERT_EQ(delegate->histories.size(), 1u);
        EXPECT_EQ(delegate->histories[0].first, c.status);
    }
    // A failed sign-in never goes on to send an upload or a history request.
    EXPECT_TRUE(frontDoor->messagesFor(CommandCode::UploadQuoteOrder).empty());
    EXPECT_TRUE(frontDoor->messagesFor(CommandCode::GetOrderHistory).empty());
}

// Submitted orders of the signed-in account, one a day back from a fixed date.
void seedHistory(DataAccessManager& data, int orders, int days)
{
    // The newest order is at a fixed time, so the span between orders does not depend on the wall
    // clock.
    const double last = 1.8e9;
    for (int i = 0; i < orders; ++i) {
        auto order = std::make_shared<QuoteOrderEntity>();
        order->number = "sales01_h" + std::to_string(i);
        order->uploaded = true;
        // Spaced evenly from last back to exactly days days earlier. For example, i = orders - 1
        // gives last - 86400 × days. A single order sits at last, which also avoids dividing by
        // zero.
        const double at = orders == 1 ? last : last - 86400.0 * days * i / (orders - 1);
        order->cdate = NSDateFormatter("MM/dd/yyyy HH:mm:ss").stringFromDate(Date { at });
        order->mdate = order->cdate;
        // Each order is saved as uploaded under a sales01_h number, the kind of order the history
        // check counts.
        ASSERT_NE(data.saveQuoteOrder(order), 0);
    }
}

TEST_F(QuoteOrderUploadTest, HistoryStopsOnlyWhenSixtyOrdersSpanMoreThanHalfAYear)
{
    struct Case {
        int orders;
        int days;
        bool fetches;
    };
    for (const Case c :
        { Case { 60, 181, false }, Case { 60, 179, true }, Case { 59, 365, true }, Case { 100, 30, true } }) {
        SCOPED_TRACE(std::to_string(c.orders) + " orders over " + std::to_string(c.days) + " days");
        // Each case starts from an empty order table. before counts earlier requests so that only
        // this case's fetch is counted.
        ASSERT_TRUE(db->executeUpdate("delete from corvelle_quote_order"));
        delegate->histories.clear();
        const size_t before = frontDoor->messagesFor(CommandCode::GetOrderHistory).size();
        seedHistory(*data, c.orders, c.days);
        store->getLastTenOrderHistory();
        driver->settle();
        EXPECT_EQ(frontDoor->messagesFor(CommandCode::GetOrderHistory).size() - before, c.fetches ? 1u : 0u);
        if (!c.fetches) {
            ASSERT_EQ(delegate->histories.size(), 1u);
            EXPECT_EQ(
                delegate->histories[0], std::make_pair(std::optional<std::string>(), std::optional<std::string>()));
        } else {
            const Value sent = frontDoor->messagesFor(CommandCode::GetOrderHistory).back().parameters;
            ASSERT_TRUE(sent.find("numberOfOrder"));
            // The page size is sent as the string "10".
            EXPECT_EQ(sent.find("numberOfOrder")->stringValue(), "10");
        }
    }
}

TEST_F(QuoteOrderUploadTest, AnEmptyHistoryPageEndsTheHistoryAndTheFirstPageHasNoBaseTime)
{
    frontDoor->replyTo(CommandCode::GetOrderHistory, FakeFrontDoor::envelope("200", R"({"orders": [], "items": []})"));
    store->getLastTenOrderHistory();
    driver->settle();
    ASSERT_EQ(frontDoor->messagesFor(CommandCode::GetOrderHistory).size(), 1u);
    const Value* base = frontDoor->messagesFor(CommandCode::GetOrderHistory)[0].parameters.find("baseTime");
    ASSERT_TRUE(base);
    // The first page sends baseTime, and it is empty.
    EXPECT_EQ(base->stringValue(), "");
    ASSERT_EQ(delegate->histories.size(), 1u);
    EXPECT_EQ(delegate->histories[0].first, "200");
    // An empty page is reported as 200 with the reachEnd message, which ends further fetching.
    EXPECT_EQ(delegate->histories[0].second, "reachEnd");
}

TEST_F(QuoteOrderUploadTest, AHistoryPageReplacesLocalCopiesAndIsReported)
{
    ASSERT_TRUE(data->saveQuoteOrder([] {
        auto stale = std::make_shared<QuoteOrderEntity>();
        stale->number = std::string("sales01_old");
        stale->customerName = std::string("Before");
        return stale;
    }()));
    // Taken by the server earlier, so history's copy is the newer one.
    ASSERT_EQ(data->setQuoteOrdersUploadedWithOrderNumber(std::string("sales01_old")), SaveResult::Kind::Saved);
    ASSERT_NE(data->updateOrderIDWithOrderNumberNewOrderID(std::string("sales01_old"), 400), 0);
    frontDoor->replyTo(CommandCode::GetOrderHistory, FakeFrontDoor::envelope("200", R"({
        "orders": [{"order_id": 501, "order_number": "sales01_old", "customer_name": "After", "currency": "CNY"}],
        "items": [{"order_id": 501, "product_id": 7, "product_quantity": 2}]})"));
    store->getLastTenOrderHistory();
    driver->settle();
    EXPECT_EQ(count("select count(*) from corvelle_quote_order where order_number = 'sales01_old'"), 1);
    // The copy is matched by order number, so the page's row with id 501 replaces it instead of
    // being added beside it.
    EXPECT_EQ(count("select order_id from corvelle_quote_order where customer_name = 'After'"), 501);
    EXPECT_EQ(count("select uploaded from corvelle_quote_order where order_id = 501"), 1);
    EXPECT_EQ(count("select count(*) from corvelle_quote_order_item where order_id = 501"), 1);
    ASSERT_EQ(delegate->histories.size(), 1u);
    EXPECT_EQ(delegate->histories[0].first, "200");
    // A page that had orders is reported as 200 with a message other than reachEnd.
    EXPECT_NE(delegate->histories[0].second, "reachEnd");
}

TEST_F(QuoteOrderUploadTest, ALockedUserGoesToTheLockedUserLogoutAndTheScreenIsNotTold)
{
    std::vector<std::string> locked;
    auto& services = ProtocolServices::services();
    // The hook is swapped for a recorder and put back after settle and before the expectations, so
    // later tests get the hook they had.
    auto saved = services.logoutWithLockedUser;
    services.logoutWithLockedUser
        = [&](const std::string& status, const std::optional<std::string>&) { locked.push_back(status); };
    auto order = storedOrder("Ann");
    frontDoor->replyTo(CommandCode::UploadQuoteOrder, FakeFrontDoor::envelope("207"));
    store->startUploadQuoteOrder(order->serial);
    driver->settle();
    services.logoutWithLockedUser = saved;
    EXPECT_EQ(locked, (std::vector<std::string> { "207" }));
    // On the locked-user status the hook is called with it, the delegate hears nothing and the
    // order stays unsent.
    EXPECT_TRUE(delegate->uploads.empty());
    EXPECT_FALSE(uploaded(order));
}

}  // namespace
