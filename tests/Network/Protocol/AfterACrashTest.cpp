// A device whose last run died while it wrote: what it wrote is in the
// database's write-ahead log alone, and the next start must take it as the
// sound data it is. A database that truly cannot be opened stops the sign-in
// with its reason, online and offline, and is left on disk as it was.

#include "SessionRoad.h"

#include "Classes/OrderStore/QuoteOrderStore.h"
#include "Classes/OrderStore/QuoteOrderStoreDelegate.h"
#include "Database/DataAccessManager.h"
#include "Database/SQLiteLayer/SQLDatabase.h"
#include "support/ChildProcess.h"
#include "support/ClockFixture.h"

#include <filesystem>

namespace {

// Writes argv[2] orders of two lines each (with notes long enough to need
// new pages) in one transaction of a connection it never closes, prints the
// journal mode, and is killed.
constexpr const char* kCrashingWriter = R"py(
import os, signal, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
mode = db.execute("pragma journal_mode").fetchone()[0]
for i in range(1, int(sys.argv[2]) + 1):
    db.execute("insert into corvelle_quote_order (order_id, order_number, customer_name, order_currency, uploaded, "
               "customer_note) values (?, ?, ?, 'CNY', 0, ?)", (-i, "sales1_crash%d" % i, "Customer %d" % i, "n" * 3000))
    for k in (1, 2):
        db.execute("insert into corvelle_quote_order_item (order_item_id, order_id, product_quantity, "
                   "product_item_price, product_final_price) values (?, ?, ?, 10, 8)", (-(2 * i + k), -i, k))
db.commit()
print(mode, flush=True)
os.kill(os.getpid(), signal.SIGKILL)
)py";

constexpr int kOrders = 12;

class AfterACrash : public SessionRoad {
protected:
    void TearDown() override
    {
        QuoteOrderStore::freeInstance();
        SessionRoad::TearDown();
    }
};

TEST_F(AfterACrash, OrdersLeftInTheLogAreShownAndUploaded)
{
    ScopedManualClock clock;
    ASSERT_TRUE(signIn());
    const std::string path = DataAccessManager::dataFilePath();
    freeSession();
    {
        ChildProcess writer({ "/usr/bin/python3", "-c", kCrashingWriter, path, std::to_string(kOrders) });
        ASSERT_TRUE(writer.started());
        std::string mode;
        ASSERT_TRUE(writer.readLine(mode, 60));
        ASSERT_EQ(mode, "wal");
        std::string more;
        ASSERT_FALSE(writer.readLine(more, 60)) << "the writer dies without closing";
    }
    std::error_code ec;
    ASSERT_GT(std::filesystem::file_size(path + "-wal", ec), 0u) << "the orders are in the log alone";

    loginDelegate->events.clear();
    ASSERT_TRUE(signIn());
    auto store = QuoteOrderStore::sharedQuoteOrderStore();
    const auto shown = store->fetchQuoteOrdersCondition(2, std::nullopt);
    ASSERT_EQ(shown.size(), static_cast<size_t>(kOrders));
    for (const auto& order : shown) {
        SCOPED_TRACE(order->number.value_or("<none>"));
        EXPECT_EQ(order->items.size(), 2u);
    }

    auto recorder = std::make_shared<UploadRecorder>();
    store->setDelegate(recorder);
    server.clearReceived();
    store->startUploadQuoteOrder(0);
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return !recorder->uploads.empty(); }, 60));
    EXPECT_EQ(recorder->uploads, std::vector<std::string> { "200" });
    ASSERT_EQ(server.takenOrders().size(), static_cast<size_t>(kOrders));
    auto db = SQLDatabase::sharedDataBase();
    for (int i = 1; i <= kOrders; ++i) {
        const std::string number = "sales1_crash" + std::to_string(i);
        SCOPED_TRACE(number);
        ASSERT_EQ(server.takenOrders().count(number), 1u);
        const int serverId = server.takenOrders().at(number);
        EXPECT_EQ(db->intForQuery("select uploaded from corvelle_quote_order where order_id = ?", serverId), 1);
        EXPECT_EQ(db->intForQuery("select count(*) from corvelle_quote_order_item where order_id = ?", serverId), 2);
    }
}

TEST_F(AfterACrash, ADatabaseThatCannotBeOpenedStopsTheSignInWithItsReason)
{
    ScopedManualClock clock;
    language["DATABASEOPENERROR"] = "The data could not be opened";
    ASSERT_TRUE(signIn());
    const std::string path = DataAccessManager::dataFilePath();
    freeSession();
    // Cut to half, with no log: the header still counts every page.
    const auto whole = std::filesystem::file_size(path);
    std::filesystem::resize_file(path, whole / 2);

    struct Case {
        const char* name;
        bool serverUp;
    };
    for (const Case c : { Case { "online", true }, Case { "offline", false } }) {
        SCOPED_TRACE(c.name);
        if (!c.serverUp)
            server.stop();
        freeSession();
        loginDelegate->events.clear();
        EXPECT_FALSE(signIn());
        EXPECT_TRUE(loginDelegate->has("error:The data could not be opened"));
        EXPECT_FALSE(loginDelegate->has("success"));
        EXPECT_EQ(LoginMode::sharedInstance()->loginType(), LoginMode::kLoginTypeNone);
    }
    EXPECT_EQ(std::filesystem::file_size(path), whole / 2) << "left on disk as it was";
}

}  // namespace
