#include "DatabaseFixture.h"

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The reads of an order's lines give them in the order they were entered
// without sorting them: an order list of thousands of orders sorted every
// order's lines apart, and took twice as long to read them.
class OrderLinesRead : public DatabaseFixture {
protected:
    // A statement the database ran, with the sorts it made.
    struct Ran {
        std::string sql;
        int sorts;
    };

    void TearDown() override
    {
        stopWatching();
        DatabaseFixture::TearDown();
    }

    // Every statement run on the client database from here on, as each ends.
    void watchStatements()
    {
        ran.clear();
        sqlite3_trace_v2(
            db()->sqliteHandle(), SQLITE_TRACE_PROFILE,
            [](unsigned, void* context, void* statement, void*) {
                auto* stmt = static_cast<sqlite3_stmt*>(statement);
                const char* sql = sqlite3_sql(stmt);
                static_cast<std::vector<Ran>*>(context)->push_back(
                    { sql ? sql : "", sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_SORT, 1) });
                return 0;
            },
            &ran);
    }

    void stopWatching()
    {
        if (auto database = SQLDatabase::sharedDataBase(); database && database->sqliteHandle())
            sqlite3_trace_v2(database->sqliteHandle(), 0, nullptr, nullptr);
    }

    // How SQLite runs a statement, its parameters left unbound.
    std::string plan(const std::string& sql)
    {
        std::string text;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db()->sqliteHandle(), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &stmt, nullptr)
            != SQLITE_OK) {
            ADD_FAILURE() << "no plan for " << sql << ": " << sqlite3_errmsg(db()->sqliteHandle());
            return "";
        }
        while (sqlite3_step(stmt) == SQLITE_ROW)
            text += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3))) + "\n";
        sqlite3_finalize(stmt);
        return text;
    }

    // The statements that read lines in order since watchStatements: each
    // must have walked an index in the order it asks for.
    void expectLinesReadWithoutSorting()
    {
        stopWatching();
        int lineReads = 0;
        for (const auto& statement : ran) {
            if (statement.sql.find("FROM corvelle_quote_order_item") == std::string::npos
                || statement.sql.find("ORDER BY") == std::string::npos)
                continue;
            ++lineReads;
            const std::string how = plan(statement.sql);
            EXPECT_EQ(statement.sorts, 0) << statement.sql << "\n" << how;
            EXPECT_EQ(how.find("TEMP B-TREE"), std::string::npos) << statement.sql << "\n" << how;
        }
        EXPECT_GT(lineReads, 0) << "the lines were read";
    }

    std::vector<Ran> ran;
};

// An order of lines with these skus, entered in this order, made on the given day.
std::shared_ptr<QuoteOrderEntity> orderOf(
    const char* customer, std::initializer_list<const char*> skus, const char* cdate = "01/02/2026 10:00:00")
{
    auto order = std::make_shared<QuoteOrderEntity>();
    order->customerName = customer;
    order->cdate = std::string(cdate);
    for (const char* sku : skus) {
        auto item = std::make_shared<QuoteOrderItemEntity>();
        item->sku = std::string(sku);
        item->quantity = 1;
        order->items.push_back(item);
    }
    return order;
}

std::string skus(const EntityList<QuoteOrderItemEntity>& items)
{
    std::string text;
    for (const auto& item : items)
        text += (text.empty() ? "" : ",") + item->sku.value_or("");
    return text;
}

// A database made from the template, and one the previous version made (its
// lines indexed by order alone) brought up to date as a new version does at
// sign-in. In each, two orders made on the device, the first opened again
// and given a line, and every read of their lines: the list (all, a segment,
// a search), the order's own, and the upload's.
TEST_F(OrderLinesRead, EveryReadOfAnOrdersLinesTakesThemInTheOrderEnteredWithoutSorting)
{
    for (bool previousVersion : { false, true }) {
        SCOPED_TRACE(previousVersion ? "made by the previous version, upgraded" : "made from the template");
        signIn(previousVersion ? "Older" : "Acme", "sales01");
        auto m = dam();
        if (previousVersion) {
            std::vector<std::string> names;
            auto indexes = db()->executeQuery(
                "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'corvelle_quote_order_item'");
            while (indexes && indexes->next())
                names.push_back(indexes->stringForColumn("name").value_or(""));
            for (const auto& name : names)
                ASSERT_TRUE(db()->executeUpdate("DROP INDEX \"" + name + "\""));
            ASSERT_TRUE(db()->executeUpdate(
                "CREATE INDEX corvelle_quote_order_item_order_index ON corvelle_quote_order_item (order_id)"));
        }
        auto first = orderOf("Ann", { "00004", "00010" });
        ASSERT_NE(m->saveQuoteOrder(first), 0);
        ASSERT_NE(m->saveQuoteOrder(orderOf("Bob", { "00002", "00001" }, "01/01/2026 10:00:00")), 0);
        first->items.push_back(orderOf("", { "00007" })->items.front());
        ASSERT_TRUE(m->replaceQuoteOrder(first));
        if (previousVersion)
            m->updateVersion();

        const auto listed = [&](int type, std::optional<std::string> search) {
            std::string text;
            for (const auto& order : m->fetchQuoteOrdersCondition(type, search))
                text += (text.empty() ? "" : " ") + std::string(order->customerName.value_or("")) + ":"
                    + skus(order->items);
            return text;
        };
        struct Read {
            const char* name;
            std::function<std::string()> lines;
            std::string expected;
        };
        const Read reads[] = {
            { "the list", [&] { return listed(0, std::nullopt); }, "Ann:00004,00010,00007 Bob:00002,00001" },
            { "the unsent segment", [&] { return listed(2, std::nullopt); }, "Ann:00004,00010,00007 Bob:00002,00001" },
            { "a search", [&] { return listed(0, std::string("ann")); }, "Ann:00004,00010,00007" },
            { "the order's own",
                [&] {
                    return skus(m->fetchQuoteOrderItemsWithQuoteOrder(first->serial)
                                    .value_or(EntityList<QuoteOrderItemEntity> {}));
                },
                "00004,00010,00007" },
            { "the upload's",
                [&] {
                    std::string text;
                    const Value unsent = m->fetchUnsubmittedQuoteOrdersDic(first->serial);
                    for (const Value& order : unsent["order"].arrayValue())
                        for (const Value& item : order["order_item"]["order_items"].arrayValue())
                            text += (text.empty() ? "" : ",") + item["order_item_sku"].stringValue();
                    return text;
                },
                "00004,00010,00007" },
        };
        for (const auto& read : reads) {
            SCOPED_TRACE(read.name);
            watchStatements();
            EXPECT_EQ(read.lines(), read.expected);
            expectLinesReadWithoutSorting();
        }
    }
}

}  // namespace
