// Quote orders travelling to and from the fake company server through the
// real store, front door, transport and engine: the upload after an offline
// sign-in, an upload whose answer is lost, and order history meeting orders
// the device has not yet sent.

#include "SessionRoad.h"

#include "Classes/OrderStore/QuoteOrderStore.h"
#include "Classes/OrderStore/QuoteOrderStoreDelegate.h"
#include "Database/DataAccessManager.h"
#include "Database/SQLiteLayer/SQLDatabase.h"
#include "JSON/QDJsonParser.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NSLog.h"
#include "support/ClockFixture.h"

#include <algorithm>
#include <functional>
#include <mutex>

namespace {

class OrderUploadRoad : public SessionRoad {
protected:
    void SetUp() override
    {
        SessionRoad::SetUp();
        ASSERT_TRUE(signIn());
        store = QuoteOrderStore::sharedQuoteOrderStore();
        store->setDelegate(recorder);
    }

    void TearDown() override
    {
        store.reset();
        QuoteOrderStore::freeInstance();
        SessionRoad::TearDown();
    }

    // An order made on the device, not yet sent, with one line (or more).
    int storedOrder(const std::string& number, const std::string& customer, int lineCount = 1)
    {
        auto order = std::make_shared<QuoteOrderEntity>();
        order->number = number;
        order->customerName = customer;
        for (int i = 0; i < lineCount; ++i) {
            auto line = std::make_shared<QuoteOrderItemEntity>();
            line->price = 10;
            line->finalPrice = 8;
            line->quantity = 2;
            order->items.push_back(line);
        }
        return DataAccessManager::sharedDataModel()->saveQuoteOrder(order);
    }

    // The stored order with that id as the order list reads it, to open it again.
    std::shared_ptr<QuoteOrderEntity> listed(int orderId)
    {
        for (const auto& order : store->fetchQuoteOrdersCondition(0, std::nullopt)) {
            if (order->serial == orderId)
                return order;
        }
        return nullptr;
    }

    // The orders the last upload carried, each as "number:customer:skus".
    std::vector<std::string> lastUpload()
    {
        const auto uploads = server.receivedFor(FakeCompanyServer::kUpload);
        if (uploads.empty())
            return {};
        const auto data = QDJsonParser().objectWithString(uploads.back().parameters["syncData"].stringValue());
        std::vector<std::string> orders;
        for (const Value& order : data ? (*data)["order"].arrayValue() : ValueArray()) {
            std::string skus;
            const ValueArray& items = order["order_item"]["order_items"].arrayValue();
            for (size_t i = 0; i < items.size(); ++i)
                skus += (i == 0 ? "" : ",") + items[i]["order_item_sku"].stringValue();
            orders.push_back(
                order["order_number"].stringValue() + ":" + order["customer_name"].stringValue() + ":" + skus);
        }
        return orders;
    }

    std::string row(const std::string& number)
    {
        return SQLDatabase::sharedDataBase()
            ->stringForQuery("select order_id || ':' || customer_name || ':' || uploaded from corvelle_quote_order "
                             "where order_number = ?",
                number)
            .value_or("<none>");
    }

    int lines(int orderId)
    {
        return SQLDatabase::sharedDataBase()->intForQuery(
            "select count(*) from corvelle_quote_order_item where order_id = ?", orderId);
    }

    bool waitForUploads(size_t count)
    {
        return pumpMainRunLoopUntil([&] { return recorder->uploads.size() >= count; }, 60);
    }

    // Asks for a page of history and waits until the store has told it.
    bool fetchHistory()
    {
        const size_t told = recorder->histories.size();
        store->getLastTenOrderHistory();
        return pumpMainRunLoopUntil([&] { return recorder->histories.size() > told; }, 30)
            && recorder->histories.back() == "200";
    }

    // Every stored order as "id:number:customer:uploaded:lines", by id.
    std::vector<std::string> storedOrders()
    {
        std::vector<std::string> rows;
        auto rs = SQLDatabase::sharedDataBase()->executeQuery(
            "select o.order_id || ':' || coalesce(o.order_number, '<null>') || ':' || o.customer_name || ':' || "
            "o.uploaded || ':' || (select count(*) from corvelle_quote_order_item i where i.order_id = o.order_id) "
            "as row from corvelle_quote_order o order by o.order_id");
        while (rs && rs->next())
            rows.push_back(rs->stringForColumn("row").value_or(""));
        return rows;
    }

    // The skus of the order's lines as the order list, the order's own read
    // and (for an order not yet sent) its upload give them.
    std::vector<std::string> lineSkus(int orderId)
    {
        std::vector<std::string> found;
        auto data = DataAccessManager::sharedDataModel();
        auto skus = [](const EntityList<QuoteOrderItemEntity>& items) {
            std::string text;
            for (const auto& item : items)
                text += (text.empty() ? "" : ",") + item->sku.value_or("");
            return text;
        };
        for (const auto& order : store->fetchQuoteOrdersCondition(0, std::nullopt)) {
            if (order->serial == orderId)
                found.push_back("list " + skus(order->items));
        }
        found.push_back("own "
            + skus(data->fetchQuoteOrderItemsWithQuoteOrder(orderId).value_or(EntityList<QuoteOrderItemEntity> {})));
        const Value unsent = data->fetchUnsubmittedQuoteOrdersDic(orderId);
        for (const Value& order : unsent["order"].arrayValue()) {
            std::string text;
            for (const Value& item : order["order_item"]["order_items"].arrayValue())
                text += (text.empty() ? "" : ",") + item["order_item_sku"].stringValue();
            found.push_back("upload " + text);
        }
        return found;
    }

    std::shared_ptr<QuoteOrderStore> store;
    std::shared_ptr<UploadRecorder> recorder = std::make_shared<UploadRecorder>();
};

// After an offline sign-in the store signs in again before it uploads; the
// upload and every later command carry the session that sign-in got, and a
// blank client id in its reply leaves the one typed at sign-in.
TEST_F(OrderUploadRoad, TheReSignInBeforeAnUploadKeepsItsSessionAndTheTypedClient)
{
    ScopedManualClock clock;
    auto session = LoginMode::sharedInstance();
    const int first = storedOrder("sales1_1", "Ann");
    const int second = storedOrder("sales1_2", "Bob");

    struct Case {
        const char* name;
        bool blankClientInReply;
        int order;
        const char* number;
        const char* customer;
        int vendor;
    };
    for (const Case c : { Case { "a reply with a blank client id", true, first, "sales1_1", "Ann", 9 },
             Case { "the server's own reply", false, second, "sales1_2", "Bob", 7 } }) {
        SCOPED_TRACE(c.name);
        std::string expectedSession;
        if (c.blankClientInReply) {
            Value content = server.content(FakeCompanyServer::kLogin);
            content.set("sessionId", Value("S-reply"));
            Value vendor = content["vendor"];
            vendor.set("clientId", Value(""));
            vendor.set("vendor_id", Value("9"));
            content.set("vendor", vendor);
            server.setRequireSession(false);
            server.setRawReply(FakeCompanyServer::kLogin, FakeCompanyServer::replyText(content, "200"));
            expectedSession = "S-reply";
        } else {
            server.setRawReply(FakeCompanyServer::kLogin, std::nullopt);
            server.setRequireSession(true);
        }
        server.clearReceived();
        session->setLoginType(LoginMode::kLoginTypeOffline);
        session->setSessionId(std::string("stale"));
        const size_t told = recorder->uploads.size();
        store->startUploadQuoteOrder(c.order);
        ASSERT_TRUE(waitForUploads(told + 1));
        if (expectedSession.empty())
            expectedSession = server.lastSessionId();

        EXPECT_EQ(recorder->uploads.back(), "200");
        EXPECT_EQ(commands(), (std::vector<std::string> { "login", "upload" }));
        auto uploads = server.receivedFor(FakeCompanyServer::kUpload);
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].sessionId, expectedSession);
        EXPECT_EQ(session->sessionId(), expectedSession);
        EXPECT_EQ(session->vendorId(), c.vendor);
        EXPECT_EQ(session->clientID(), std::optional<std::string>("ACME"));
        EXPECT_EQ(session->loginType(), LoginMode::kLoginTypeOnline);
        ASSERT_EQ(server.takenOrders().count(c.number), 1u);
        EXPECT_EQ(row(c.number), std::to_string(server.takenOrders().at(c.number)) + ":" + c.customer + ":1");
    }

    // The session stays good for what follows: the next upload goes at once.
    const int third = storedOrder("sales1_3", "Cy");
    server.clearReceived();
    store->startUploadQuoteOrder(third);
    ASSERT_TRUE(waitForUploads(3));
    EXPECT_EQ(recorder->uploads.back(), "200");
    EXPECT_EQ(commands(), std::vector<std::string> { "upload" });
}

// An upload whose answer is lost reaches the server once from the engine and
// once more from the transport's resend, never more; the server keeps one
// order per number and answers a repeat with the id it gave first, so the
// order ends up sent, with that id, whichever attempt is answered.
TEST_F(OrderUploadRoad, AnUploadWhoseAnswerIsLostIsTakenOnceAndEndsUpSent)
{
    ScopedManualClock clock;
    const int id = storedOrder("sales1_1", "Ann");
    server.clearReceived();

    // Every answer lost: two arrivals for one tap, the order stays unsent.
    server.setFault(FakeCompanyServer::kUpload, FakeCompanyServer::Fault::Drop);
    store->startUploadQuoteOrder(id);
    ASSERT_TRUE(waitForUploads(1));
    EXPECT_EQ(recorder->uploads, std::vector<std::string> { "999" });
    EXPECT_EQ(server.receivedFor(FakeCompanyServer::kUpload).size(), 2u);
    ASSERT_EQ(server.takenOrders().size(), 1u);
    const int serverId = server.takenOrders().at("sales1_1");
    EXPECT_EQ(row("sales1_1"), std::to_string(id) + ":Ann:0");

    // The next tap sends it again and the server's answer names the first id.
    server.setFault(FakeCompanyServer::kUpload, FakeCompanyServer::Fault::None);
    store->startUploadQuoteOrder(id);
    ASSERT_TRUE(waitForUploads(2));
    EXPECT_EQ(recorder->uploads.back(), "200");
    EXPECT_EQ(server.receivedFor(FakeCompanyServer::kUpload).size(), 3u);
    EXPECT_EQ(server.takenOrders().size(), 1u);
    EXPECT_EQ(row("sales1_1"), std::to_string(serverId) + ":Ann:1");
    EXPECT_EQ(lines(serverId), 1);

    // One answer lost: the transport's resend, three seconds on, is answered.
    const int other = storedOrder("sales1_2", "Bob");
    server.clearReceived();
    server.setFaultFor(FakeCompanyServer::kUpload, FakeCompanyServer::Fault::Drop, 1);
    const double start = Clock::now();
    store->startUploadQuoteOrder(other);
    ASSERT_TRUE(waitForUploads(3));
    EXPECT_EQ(recorder->uploads.back(), "200");
    EXPECT_GE(Clock::now() - start, 3.0) << "the resend is the transport's, not the engine's";
    EXPECT_EQ(server.receivedFor(FakeCompanyServer::kUpload).size(), 2u);
    EXPECT_EQ(server.takenOrders().size(), 2u);
    EXPECT_EQ(row("sales1_2"), std::to_string(server.takenOrders().at("sales1_2")) + ":Bob:1");
}

// History stores the server's orders but never replaces an order the device
// has not sent, whether the server's copy names its number or its id, and
// takes no order (or line) with an id that is not a server id.
TEST_F(OrderUploadRoad, HistoryLeavesOrdersNotYetSentAsTheyAre)
{
    ScopedManualClock clock;
    const int unsent = storedOrder("sales1_1", "Ann");
    ASSERT_LT(unsent, 0);
    auto order = [](int id, const char* number, const char* customer) {
        return Value::dictionary({ { "order_id", Value(id) }, { "order_number", Value(number) },
            { "customer_name", Value(customer) }, { "cdate", Value("01/02/2026 10:00:00") } });
    };
    auto line = [](int orderId) {
        return Value::dictionary({ { "order_id", Value(orderId) }, { "product_quantity", Value(5) } });
    };
    server.setContent(FakeCompanyServer::kOrderHistory,
        Value::dictionary(
            { { "orders",
                  Value::array({ order(9001, "sales1_1", "Server copy"), order(unsent, "sales1_x", "Local id"),
                      order(0, "sales1_y", "Zero id"), order(9002, "sales1_9", "Server order") }) },
                { "items", Value::array({ line(9001), line(unsent), line(0), line(9002) }) } }));
    store->getLastTenOrderHistory();
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return !recorder->histories.empty(); }, 30));
    EXPECT_EQ(recorder->histories, std::vector<std::string> { "200" });

    EXPECT_EQ(row("sales1_1"), std::to_string(unsent) + ":Ann:0");
    EXPECT_EQ(lines(unsent), 1);
    EXPECT_EQ(row("sales1_x"), "<none>");
    EXPECT_EQ(row("sales1_y"), "<none>");
    EXPECT_EQ(lines(9001), 0);
    EXPECT_EQ(lines(0), 0);
    EXPECT_EQ(row("sales1_9"), "9002:Server order:1");
    EXPECT_EQ(lines(9002), 1);

    // Once sent, the order is the server's and history may refresh it.
    store->startUploadQuoteOrder(unsent);
    ASSERT_TRUE(waitForUploads(1));
    const int serverId = server.takenOrders().at("sales1_1");
    server.setContent(FakeCompanyServer::kOrderHistory,
        Value::dictionary({ { "orders", Value::array({ order(serverId, "sales1_1", "Server copy") }) },
            { "items", Value::array({ line(serverId) }) } }));
    store->getLastTenOrderHistory();
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return recorder->histories.size() == 2; }, 30));
    EXPECT_EQ(row("sales1_1"), std::to_string(serverId) + ":Server copy:1");
    EXPECT_EQ(lines(serverId), 1);
}

// An upgrade turns the ids the server gave negative; the orders sent before
// it are still the server's, and its history copy, lines and all, replaces them.
TEST_F(OrderUploadRoad, HistoryRefreshesAnOrderSentBeforeAnUpgrade)
{
    ScopedManualClock clock;
    const int local = storedOrder("sales1_1", "Ann");
    store->startUploadQuoteOrder(local);
    ASSERT_TRUE(waitForUploads(1));
    ASSERT_EQ(recorder->uploads.back(), "200");
    const int serverId = server.takenOrders().at("sales1_1");
    ASSERT_GT(serverId, 0);

    DataAccessManager::sharedDataModel()->updateVersion();
    ASSERT_EQ(row("sales1_1"), std::to_string(-serverId) + ":Ann:1");
    ASSERT_EQ(lines(-serverId), 1);

    // The server changed the order's status and its lines since.
    auto line = [&](int quantity) {
        return Value::dictionary({ { "order_id", Value(serverId) }, { "product_quantity", Value(quantity) } });
    };
    server.setContent(FakeCompanyServer::kOrderHistory,
        Value::dictionary({ { "orders",
                                Value::array({ Value::dictionary({ { "order_id", Value(serverId) },
                                    { "order_number", Value("sales1_1") }, { "customer_name", Value("Ann") },
                                    { "order_status", Value(3) }, { "cdate", Value("01/02/2026 10:00:00") } }) }) },
            { "items", Value::array({ line(5), line(7) }) } }));
    store->getLastTenOrderHistory();
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return !recorder->histories.empty(); }, 30));
    EXPECT_EQ(recorder->histories, std::vector<std::string> { "200" });

    EXPECT_EQ(row("sales1_1"), std::to_string(serverId) + ":Ann:1");
    EXPECT_EQ(SQLDatabase::sharedDataBase()->intForQuery(
                  "select order_status from corvelle_quote_order where order_number = 'sales1_1'"),
        3);
    EXPECT_EQ(lines(-serverId), 0) << "the old copy's lines go with it";
    EXPECT_EQ(SQLDatabase::sharedDataBase()
                  ->stringForQuery("select group_concat(product_quantity) from (select product_quantity from "
                                   "corvelle_quote_order_item where order_id = ? order by product_quantity)",
                      serverId)
                  .value_or("<none>"),
        "5,7");
}

}  // namespace

// An order stored without a number (a device's older store holds such
// orders) is marked sent by its id once the server took it, and is not
// sent again with the next upload.
TEST_F(OrderUploadRoad, AnOrderWithoutANumberIsMarkedSentOnceTaken)
{
    const int id = storedOrder("", "Ann");
    const auto uploaded = [&] {
        return SQLDatabase::sharedDataBase()->intForQuery(
            "select uploaded from corvelle_quote_order where order_id = ?", id);
    };
    server.clearReceived();
    store->startUploadQuoteOrder(0);
    ASSERT_TRUE(waitForUploads(1));
    EXPECT_EQ(recorder->uploads.back(), "200");
    EXPECT_EQ(server.receivedFor(FakeCompanyServer::kUpload).size(), 1u);
    EXPECT_EQ(uploaded(), 1);
    EXPECT_EQ(DataAccessManager::sharedDataModel()->fetchUnsubmittedQuoteOrdersDic(0)["order"].arrayValue().size(), 0u);
}

namespace {

// Orders stored without a number, sent and marked by their ids, and a history
// page whose orders have an empty number: an empty number names no order, so
// the page's orders are added beside the device's, page after page.
TEST_F(OrderUploadRoad, HistoryOrdersWithAnEmptyNumberReplaceNoOtherOrder)
{
    ScopedManualClock clock;
    const int ann = storedOrder("", "Ann");
    const int bob = storedOrder("", "Bob");
    store->startUploadQuoteOrder(0);
    ASSERT_TRUE(waitForUploads(1));
    ASSERT_EQ(recorder->uploads.back(), "200");

    auto order = [](int id, const char* customer) {
        return Value::dictionary({ { "order_id", Value(id) }, { "order_number", Value("") },
            { "customer_name", Value(customer) }, { "cdate", Value("01/02/2026 10:00:00") } });
    };
    auto line = [](int orderId) { return Value::dictionary({ { "order_id", Value(orderId) } }); };
    server.setContent(FakeCompanyServer::kOrderHistory,
        Value::dictionary({ { "orders", Value::array({ order(9001, "Cy"), order(9002, "Di") }) },
            { "items", Value::array({ line(9001), line(9002) }) } }));
    const std::vector<std::string> expected { std::to_string(bob) + "::Bob:1:1", std::to_string(ann) + "::Ann:1:1",
        "9001::Cy:1:1", "9002::Di:1:1" };
    for (const char* page : { "first page", "the same page again" }) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(fetchHistory());
        EXPECT_EQ(storedOrders(), expected);
    }
}

// A history copy of an order the device holds under the server's id replaces
// it with its lines, whatever the copy's number: one sent as a JSON number is
// read as its text, and a missing or empty one leaves the device's number.
// Fetched again, or copied with the list's COPY, the order keeps the page's lines.
TEST_F(OrderUploadRoad, AnOrderFetchedAgainKeepsThePagesLinesAndANumber)
{
    ScopedManualClock clock;
    struct Case {
        const char* name;
        const char* number;
        std::optional<Value> sent;
        const char* stored;
    };
    const Case cases[] = {
        { "a number sent as a number", "sales1_1", Value(7001), "7001" },
        { "no number", "sales1_2", std::nullopt, "sales1_2" },
        { "an empty number", "sales1_3", Value(""), "sales1_3" },
        { "a null number", "sales1_4", Value(), "sales1_4" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int local = storedOrder(c.number, "Ann");
        const size_t told = recorder->uploads.size();
        store->startUploadQuoteOrder(local);
        ASSERT_TRUE(waitForUploads(told + 1));
        ASSERT_EQ(recorder->uploads.back(), "200");
        const int serverId = server.takenOrders().at(c.number);
        ASSERT_EQ(lines(serverId), 1);

        auto page = [&](const std::optional<Value>& number) {
            Value order = Value::dictionary({ { "order_id", Value(serverId) }, { "customer_name", Value("Ann") },
                { "cdate", Value("01/02/2026 10:00:00") } });
            if (number)
                order.set("order_number", *number);
            auto line = [&](const char* sku) {
                return Value::dictionary({ { "order_id", Value(serverId) }, { "order_item_sku", Value(sku) } });
            };
            server.setContent(FakeCompanyServer::kOrderHistory,
                Value::dictionary(
                    { { "orders", Value::array({ order }) }, { "items", Value::array({ line("A"), line("B") }) } }));
        };
        auto number = [&] {
            return SQLDatabase::sharedDataBase()
                ->stringForQuery("select order_number from corvelle_quote_order where order_id = ?", serverId)
                .value_or("<none>");
        };
        page(c.sent);
        for (int fetch = 1; fetch <= 2; ++fetch) {
            SCOPED_TRACE(fetch);
            ASSERT_TRUE(fetchHistory());
            EXPECT_EQ(lines(serverId), 2);
            EXPECT_EQ(number(), c.stored);
        }
        // A later page with the order's own number puts it back as it was.
        page(Value(c.number));
        ASSERT_TRUE(fetchHistory());
        EXPECT_EQ(lines(serverId), 2);
        EXPECT_EQ(number(), c.number);

        std::shared_ptr<QuoteOrderEntity> fetched;
        for (const auto& listed : store->fetchQuoteOrdersCondition(1, std::nullopt)) {
            if (listed->serial == serverId)
                fetched = listed;
        }
        ASSERT_TRUE(fetched);
        const int copies = SQLDatabase::sharedDataBase()->intForQuery("select min(order_id) from corvelle_quote_order");
        ASSERT_TRUE(store->copyQuoteOrderEntity(fetched));
        const int copy = SQLDatabase::sharedDataBase()->intForQuery("select min(order_id) from corvelle_quote_order");
        ASSERT_LT(copy, copies);
        EXPECT_EQ(lines(copy), 2);
        ASSERT_TRUE(store->removeQuoteOrder(copy));
    }
}

// An upload's answer marks and renumbers only what its own request carried:
// not the new order that took the id of an unnumbered order deleted while the
// answer was on its way, nor an unsent order whose number the answer names.
TEST_F(OrderUploadRoad, AnUploadsAnswerTouchesOnlyTheOrdersItsRequestCarried)
{
    ScopedManualClock clock;
    const int unnumbered = storedOrder("", "Ann");
    store->startUploadQuoteOrder(unnumbered);
    // The answer reaches the store only through the main run loop: the order
    // goes and a new one is saved before it comes.
    ASSERT_TRUE(store->removeQuoteOrder(unnumbered));
    clock->advance(1);
    const int fresh = storedOrder("sales1_1", "Bob");
    ASSERT_EQ(fresh, unnumbered) << "the new order takes the freed id";
    ASSERT_TRUE(waitForUploads(1));
    EXPECT_EQ(recorder->uploads.back(), "200");
    EXPECT_EQ(row("sales1_1"), std::to_string(fresh) + ":Bob:0");
    EXPECT_EQ(server.takenOrders().count("sales1_1"), 0u);

    // The answer names the unsent order beside the one sent.
    const int other = storedOrder("sales1_2", "Cy");
    Value content = server.content(FakeCompanyServer::kUpload);
    content.set(
        "orders", Value::array({ Value::dictionary({ { "id", Value("sales1_2") }, { "generateId", Value(4242) } }) }));
    server.setContent(FakeCompanyServer::kUpload, content);
    store->startUploadQuoteOrder(fresh);
    ASSERT_TRUE(waitForUploads(2));
    EXPECT_EQ(recorder->uploads.back(), "200");
    const int serverId = server.takenOrders().at("sales1_1");
    EXPECT_EQ(row("sales1_1"), std::to_string(serverId) + ":Bob:1");
    EXPECT_EQ(row("sales1_2"), std::to_string(other) + ":Cy:0");
    EXPECT_EQ(lines(other), 1);
    EXPECT_EQ(lines(4242), 0);
}

// An answer that comes after the order sent was saved again marks it sent only
// while it still reads as its request carried it. An order given a line
// meanwhile, or one whose line now sells another product at the same price
// (so only its lines tell), or a new order saved under the number of the one
// sent, deleted meanwhile, keeps its own id and stays unsent, and the next
// submit sends it as it is now.
TEST_F(OrderUploadRoad, AnAnswerMarksSentOnlyAnOrderUnchangedSinceItsRequest)
{
    ScopedManualClock clock;
    auto product = [] {
        auto p = std::make_shared<corvelle_product_Entity>();
        p->product_id = 7;
        p->product_sku = "00007";
        p->count = 1;
        return p;
    };
    // The order's own fields as the upload reads them, without its lines.
    auto ownFields = [](int id) {
        Value order = DataAccessManager::sharedDataModel()->fetchUnsubmittedQuoteOrdersDic(id)["order"][size_t(0)];
        order.remove("order_item");
        return order.description();
    };
    struct Case {
        const char* name;
        const char* number;
        // What the salesperson does while the answer is on its way; the id of
        // the order then stored under the number.
        std::function<int(int sent)> meanwhile;
        // The order under the number when the answer has come: sent, or as
        // the next submit carries it.
        bool sent;
        const char* carried;
        const char* customer;
        int lines;
    };
    const Case cases[] = {
        { "opened and saved as it was", "sales1_1",
            [&](int sent) {
                store->curQuoteOrder = listed(sent);
                EXPECT_TRUE(store->saveCurrentQuoteOrder());
                return sent;
            },
            true, "", "Ann", 1 },
        { "a line added and saved", "sales1_2",
            [&](int sent) {
                store->curQuoteOrder = listed(sent);
                EXPECT_TRUE(store->addToOrder(product()));
                EXPECT_TRUE(store->saveCurrentQuoteOrder());
                return sent;
            },
            false, "sales1_2:Ann:,00007", "Ann", 2 },
        { "deleted, and a new order saved under its number", "sales1_3",
            [&](int sent) {
                EXPECT_TRUE(store->removeQuoteOrder(sent));
                auto fresh = std::make_shared<QuoteOrderEntity>();
                fresh->number = "sales1_3";
                fresh->customerName = "Bob";
                EXPECT_TRUE(store->replaceStoredQuoteOrder(fresh));
                return fresh->serial;
            },
            false, "sales1_3:Bob:", "Bob", 0 },
        { "a line's product swapped for another at the same price", "sales1_4",
            [&](int sent) {
                const std::string before = ownFields(sent);
                store->curQuoteOrder = listed(sent);
                if (!store->curQuoteOrder || store->curQuoteOrder->items.size() != 1) {
                    ADD_FAILURE() << "the order sent is listed with its one line";
                    return sent;
                }
                // Same price and quantity: the totals, discount and currency stay.
                auto& line = store->curQuoteOrder->items[0];
                line->product = product();
                line->sku = line->product->product_sku;
                EXPECT_TRUE(store->saveCurrentQuoteOrder());
                EXPECT_EQ(ownFields(sent), before) << "only the line changed";
                return sent;
            },
            false, "sales1_4:Ann:00007", "Ann", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int sent = storedOrder(c.number, "Ann");
        const size_t told = recorder->uploads.size();
        const size_t answered = server.received().size();
        store->startUploadQuoteOrder(sent);
        // The server has taken the order and answered; the answer reaches
        // the store only through the main run loop, after the change.
        ASSERT_TRUE(server.waitForRequests(answered + 1, 30));
        ASSERT_EQ(server.takenOrders().count(c.number), 1u);
        const int serverId = server.takenOrders().at(c.number);
        const int now = c.meanwhile(sent);
        ASSERT_TRUE(waitForUploads(told + 1));
        EXPECT_EQ(recorder->uploads.back(), "200");

        if (c.sent) {
            EXPECT_EQ(row(c.number), std::to_string(serverId) + ":" + c.customer + ":1");
            EXPECT_EQ(lines(serverId), c.lines);
            continue;
        }
        EXPECT_EQ(row(c.number), std::to_string(now) + ":" + c.customer + ":0");
        EXPECT_EQ(lines(now), c.lines);
        EXPECT_EQ(lines(serverId), 0);

        store->startUploadQuoteOrder(now);
        ASSERT_TRUE(waitForUploads(told + 2));
        EXPECT_EQ(recorder->uploads.back(), "200");
        EXPECT_EQ(lastUpload(), std::vector<std::string> { c.carried });
        EXPECT_EQ(row(c.number), std::to_string(serverId) + ":" + c.customer + ":1");
        EXPECT_EQ(lines(serverId), c.lines);
    }
}

// A new order that takes the id of an unnumbered order deleted while the
// answer was on its way may have no number either, and read as the one sent
// but for when it was made: the answer leaves it unsent.
TEST_F(OrderUploadRoad, AnAnswerLeavesTheUnnumberedOrderThatTookTheSentOnesId)
{
    ScopedManualClock clock;
    const int sent = storedOrder("", "Ann");
    store->startUploadQuoteOrder(sent);
    ASSERT_TRUE(store->removeQuoteOrder(sent));
    clock->advance(1);
    const int fresh = storedOrder("", "Ann");
    ASSERT_EQ(fresh, sent) << "the new order takes the freed id";
    ASSERT_TRUE(waitForUploads(1));
    EXPECT_EQ(recorder->uploads.back(), "200");
    EXPECT_EQ(storedOrders(), std::vector<std::string> { std::to_string(fresh) + "::Ann:0:1" });

    store->startUploadQuoteOrder(0);
    ASSERT_TRUE(waitForUploads(2));
    EXPECT_EQ(lastUpload(), std::vector<std::string> { ":Ann:" });
    EXPECT_EQ(storedOrders(), std::vector<std::string> { std::to_string(fresh) + "::Ann:1:1" });
}

// A history copy the device refuses brings none of its lines, and one whose
// number and id name two different orders of the device leaves both, and the
// log says so: a copy carrying a sent order's id and the number of an order
// not yet sent, or of another sent order.
TEST_F(OrderUploadRoad, AHistoryCopyThePageDoesNotStoreLeavesTheOrdersItNamesAsTheyAre)
{
    ScopedManualClock clock;
    const int first = storedOrder("sales1_1", "Ann", 2);
    clock->advance(1);
    storedOrder("sales1_2", "Bob");
    store->startUploadQuoteOrder(0);
    ASSERT_TRUE(waitForUploads(1));
    ASSERT_EQ(recorder->uploads.back(), "200");
    const int sentId = server.takenOrders().at("sales1_1");
    ASSERT_NE(sentId, first);
    storedOrder("sales1_3", "Cy");
    const std::vector<std::string> before = storedOrders();
    ASSERT_EQ(lines(sentId), 2);

    struct Case {
        const char* name;
        const char* number;
        const char* logged;
    };
    const Case cases[] = {
        { "the number of an order not yet sent", "sales1_3", "kept as it is on the device" },
        { "the number of another sent order", "sales1_2", "both kept" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = [&](const char* sku) {
            return Value::dictionary({ { "order_id", Value(sentId) }, { "order_item_sku", Value(sku) } });
        };
        server.setContent(FakeCompanyServer::kOrderHistory,
            Value::dictionary({ { "orders",
                                    Value::array({ Value::dictionary({ { "order_id", Value(sentId) },
                                        { "order_number", Value(c.number) }, { "customer_name", Value("Server") },
                                        { "cdate", Value("01/02/2026 10:00:00") } }) }) },
                { "items", Value::array({ line("A"), line("B"), line("C") }) } }));
        std::mutex lock;
        std::vector<std::string> logged;
        NSLogSetCapture([&](const std::string& text) {
            std::lock_guard hold(lock);
            logged.push_back(text);
        });
        const bool fetched = fetchHistory();
        NSLogSetCapture(nullptr);
        ASSERT_TRUE(fetched);

        EXPECT_EQ(storedOrders(), before);
        auto sentOrder = listed(sentId);
        ASSERT_TRUE(sentOrder);
        EXPECT_EQ(sentOrder->items.size(), 2u);
        EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&](const std::string& text) {
            return text.find(c.logged) != std::string::npos && text.find(std::to_string(sentId)) != std::string::npos;
        })) << "the log says which copy was kept out";
    }
}

// Lines come back in the order they were entered, whether the order was made
// on the device (and a line added when it was opened again), came from the
// server's history, or was kept by an older store and upgraded since.
TEST_F(OrderUploadRoad, LinesComeBackInTheOrderTheyWereEntered)
{
    ScopedManualClock clock;
    auto db = SQLDatabase::sharedDataBase();
    auto product = [](const char* sku) {
        auto p = std::make_shared<corvelle_product_Entity>();
        p->product_id = std::stoi(sku);
        p->product_sku = sku;
        p->count = 1;
        return p;
    };

    // Made on the device.
    store->addToOrder(product("00004"));
    store->addToOrder(product("00010"));
    auto made = store->curQuoteOrder;
    made->customerName = "Ann";
    ASSERT_TRUE(store->saveCurrentQuoteOrder());
    EXPECT_EQ(lineSkus(made->serial),
        (std::vector<std::string> { "list 00004,00010", "own 00004,00010", "upload 00004,00010" }));
    for (const auto& listed : store->fetchQuoteOrdersCondition(0, std::nullopt)) {
        if (listed->serial == made->serial)
            store->curQuoteOrder = listed;
    }
    ASSERT_TRUE(store->curQuoteOrder);
    store->addToOrder(product("00007"));
    ASSERT_TRUE(store->saveCurrentQuoteOrder());
    EXPECT_EQ(lineSkus(made->serial),
        (std::vector<std::string> { "list 00004,00010,00007", "own 00004,00010,00007", "upload 00004,00010,00007" }));

    // From the server's history.
    auto line = [](const char* sku) {
        return Value::dictionary({ { "order_id", Value(9100) }, { "order_item_sku", Value(sku) } });
    };
    server.setContent(FakeCompanyServer::kOrderHistory,
        Value::dictionary(
            { { "orders",
                  Value::array({ Value::dictionary({ { "order_id", Value(9100) }, { "order_number", Value("sales1_9") },
                      { "customer_name", Value("Ann") }, { "cdate", Value("01/02/2026 10:00:00") } }) }) },
                { "items", Value::array({ line("00004"), line("00010"), line("00007") }) } }));
    ASSERT_TRUE(fetchHistory());
    EXPECT_EQ(lineSkus(9100), (std::vector<std::string> { "list 00004,00010,00007", "own 00004,00010,00007" }));

    // Kept by an older store, whose lines had ids counting up from 1.
    ASSERT_TRUE(db->executeUpdate("insert into corvelle_quote_order (order_id, order_number, customer_name, uploaded, "
                                  "cdate) values (300, 'sales1_old', 'Bob', 0, '01/01/2020 10:00:00')"));
    for (const auto& [id, sku] : { std::pair { 1001, "00004" }, std::pair { 1002, "00010" } }) {
        ASSERT_TRUE(db->executeUpdate(
            "insert into corvelle_quote_order_item (order_item_id, order_id, order_item_sku) values (?, 300, ?)", id,
            sku));
    }
    DataAccessManager::sharedDataModel()->updateVersion();
    ASSERT_EQ(row("sales1_old"), "-300:Bob:0");
    EXPECT_EQ(
        lineSkus(-300), (std::vector<std::string> { "list 00004,00010", "own 00004,00010", "upload 00004,00010" }));
}

}  // namespace
