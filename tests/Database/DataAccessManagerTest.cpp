/*
 * Checks how the data access manager opens, guards and upgrades each client's SQLite file, through
 * a fixture that supplies a home directory, the manager (dam), its open database (db),
 * single-value queries (scalar), sign-in switching (signIn) and captured log lines (logged,
 * logLines). Signing in releases the open database, so each case that damages or rewrites the file
 * on disk does so after signIn and before the next dam(), which opens it again. A failed open
 * shows as an empty model list and an "Open database error!" log line. The manager then answers
 * every call with a failure value instead of touching the database.
 */
#include "DatabaseFixture.h"

#include "Platform/Foundation/NSFileManager.h"

#include <sqlite3.h>

#include <fstream>

namespace {

using DataAccess = DatabaseFixture;

// A first open copies the bundled template into the client's directory, and a successful open
// builds all 17 models; the later failure cases use an empty model list as their sign of a failed
// open.
TEST_F(DataAccess, FirstOpenCopiesTheTemplateAndMakesEveryModel)
{
    // The client id "Acme" becomes the lower-cased directory "acme", as "Other" becomes "other"
    // further down.
    const std::string path = home + "/Documents/acme/corvelle_lite.sqlite";
    EXPECT_EQ(DataAccessManager::dataFilePath(), path);
    auto manager = dam();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(manager->dataModelList().size(), 17u);
    EXPECT_EQ(db()->databasePath(), path);
    EXPECT_TRUE(db()->shouldCacheStatements());
    EXPECT_TRUE(manager->getAllProducts().empty());
}

TEST_F(DataAccess, SigningInAsAnotherClientOpensThatClientsFile)
{
    auto info = std::make_shared<LoginInfo>();
    info->accountId = "sales01";
    info->passWord = "pw";
    info->clientId = "Acme";
    info->deviceId = "dev";
    ASSERT_TRUE(dam()->saveUserInfo(info));
    // Switching client releases the current database, so db() stays null until the next dam()
    // opens the other client's file.
    signIn("Other", "sales02");
    EXPECT_EQ(db(), nullptr);
    dam();
    EXPECT_EQ(db()->databasePath(), home + "/Documents/other/corvelle_lite.sqlite");
    // The user was saved in Acme's file, so it is not found in Other's separate file.
    EXPECT_EQ(dam()->getUserInfo(std::string("sales01")), nullptr);
}

TEST_F(DataAccess, AFailedTemplateCopyLeavesNoDatabaseAndTheNextOpenCopiesAgain)
{
    // With the bundle directory pointing nowhere the template copy fails, and the open must leave
    // no partial file behind.
    AppEnvironment::setBundleDirectory(home + "/no-bundle");
    auto broken = dam();
    EXPECT_TRUE(broken->dataModelList().empty());
    EXPECT_FALSE(std::filesystem::exists(DataAccessManager::dataFilePath()));
    EXPECT_TRUE(logged("Open database error!"));
    // Every forwarder answers its failure value without touching a database.
    EXPECT_TRUE(broken->getAllProducts().empty());
    EXPECT_FALSE(broken->saveToDatabaseProduct(EntityList<corvelle_product_Entity> {}));
    // Zero is the failure answer here; a new local order saved on a working database gets -1, as
    // the upgrade case below shows.
    EXPECT_EQ(broken->saveQuoteOrder(std::make_shared<QuoteOrderEntity>()), 0);
    EXPECT_EQ(broken->checkLocalUserInfo(std::make_shared<LoginInfo>()), std::nullopt);
    EXPECT_EQ(broken->updateOrderIDWithOrderNumberNewOrderID(std::string("x"), 5), 0);
    EXPECT_EQ(broken->beginTransaction(), nullptr);
    // There is no result to check; the call must simply return without reaching a database.
    broken->updateVersion();

    // Restoring the bundle and signing in again lets the next open retry the copy, because no file
    // was left to block it.
    AppEnvironment::setBundleDirectory(CORVELLE_BUNDLE_DIR);
    signIn("Acme", "sales01");
    EXPECT_EQ(dam()->dataModelList().size(), 17u);
    EXPECT_TRUE(std::filesystem::exists(DataAccessManager::dataFilePath()));
}

TEST_F(DataAccess, ADamagedDatabaseTakesTheFailedOpenPathAndStaysOnDisk)
{
    const std::string path = home + "/Documents/acme/corvelle_lite.sqlite";
    // A sound copy of the template to cut short below.
    dam();
    std::string whole;
    {
        std::ifstream in(path, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The file must span more than two 4096-byte pages, so that "cut in half" still leaves more
    // than the header and differs from "header only".
    ASSERT_GT(whole.size(), 8192u);

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        { "garbage", std::string(4096, 'x') },
        { "text", "this is not a database, just some text that is long enough" },
        { "cut in half", whole.substr(0, whole.size() / 2) },
        { "header only", whole.substr(0, 100) },
        { "empty", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signIn("Acme", "sales01");
        logLines.clear();
        // The file is rewritten while no manager holds it, so the next dam() meets only the
        // damaged bytes.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        auto manager = dam();
        EXPECT_TRUE(manager->dataModelList().empty());
        EXPECT_TRUE(logged("The database " + path + " cannot be read"));
        EXPECT_TRUE(logged("Open database error!"));
        // After a refused file the database object remains, but its SQLite handle is closed rather
        // than left open on the damaged file.
        EXPECT_EQ(db()->sqliteHandle(), nullptr) << "the damaged file is not left open";
        EXPECT_EQ(manager->checkLocalUserInfo(std::make_shared<LoginInfo>()), std::nullopt);
        EXPECT_FALSE(manager->saveToDatabaseCategory(EntityList<corvelle_category_Entity> {}));
        manager->updateVersion();
        // The user's file is never deleted nor changed.
        std::ifstream in(path, std::ios::binary);
        // Byte-for-byte equality shows the failed open neither repaired nor truncated the file.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes);
    }
}

// Orders a writer committed and never checkpointed (the process died) live in
// the write-ahead log: the file is sound with its log and is opened, while a
// file cut short is still refused when a log beside it does not hold what
// was cut away.
TEST_F(DataAccess, PagesInTheWriteAheadLogCountButDoNotHideACutFile)
{
    const std::string path = home + "/Documents/acme/corvelle_lite.sqlite";
    // Signing in right after the first open releases the file, so a separate raw connection can
    // write to it.
    dam();
    signIn("Acme", "sales01");
    {
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
        // Closed as a crash would leave it: the log kept and not folded in.
        int persist = 1;
        // Without a checkpoint on close the committed pages stay only in the log, and the
        // persisted log file is kept after close; together they leave the state a crash would.
        ASSERT_EQ(sqlite3_db_config(writer, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_file_control(writer, "main", SQLITE_FCNTL_PERSIST_WAL, &persist), SQLITE_OK);
        // Twelve orders with 3000-byte notes give the log more than 36000 bytes, which is the size
        // the assertion below demands, and their negative ids mark them as local orders.
        const std::string note(3000, 'n');
        std::string sql = "begin;";
        for (int i = 1; i <= 12; ++i)
            sql += "insert into corvelle_quote_order (order_id, order_number, customer_note) values (-"
                + std::to_string(i) + ", 'sales01_" + std::to_string(i) + "', '" + note + "');";
        sql += "commit;";
        ASSERT_EQ(sqlite3_exec(writer, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_close(writer), SQLITE_OK);
    }
    auto read = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string file = read(path);
    const std::string log = read(path + "-wal");
    ASSERT_GT(log.size(), 12u * 3000u) << "the orders are in the log";

    struct Case {
        const char* name;
        std::string file;
        bool opens;
    };
    for (const Case& c :
        { Case { "file and its log", file, true }, Case { "file cut short", file.substr(0, 4096), false } }) {
        SCOPED_TRACE(c.name);
        signIn("Acme", "sales01");
        // Removing the shared-memory index makes the open rebuild it from the log rather than
        // trust a stale one.
        std::filesystem::remove(path + "-shm");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.file;
        // The same saved log is written back for each case, so both cases start from identical log
        // contents.
        std::ofstream(path + "-wal", std::ios::binary | std::ios::trunc) << log;
        logLines.clear();
        auto manager = dam();
        EXPECT_EQ(manager->isOpen(), c.opens);
        EXPECT_EQ(logged("Open database error!"), !c.opens);
        // All twelve orders are read back from log pages when the file opens; a refused file
        // answers with no orders.
        EXPECT_EQ(manager->fetchQuoteOrdersCondition(0, std::nullopt).size(), c.opens ? 12u : 0u);
    }
}

TEST_F(DataAccess, TheDatabaseAndTheDefaultsAreTheOwnersAlone)
{
    namespace fs = std::filesystem;
    ASSERT_EQ(dam()->dataModelList().size(), 17u);
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObjectForKey(Value("secret"), "password");
    ASSERT_TRUE(defaults->synchronize());
    // Any group or other bit counts as exposure; only the owner bits may be set on the file and on
    // each defaults file.
    const fs::perms others = fs::perms::group_all | fs::perms::others_all;
    EXPECT_EQ(fs::status(DataAccessManager::dataFilePath()).permissions() & others, fs::perms::none);
    EXPECT_EQ(fs::status(home + "/Library/Preferences").permissions() & fs::perms::owner_all, fs::perms::owner_all);
    bool sawDefaults = false;
    for (const auto& entry : fs::directory_iterator(home + "/Library/Preferences")) {
        sawDefaults = true;
        EXPECT_EQ(entry.status().permissions() & others, fs::perms::none) << entry.path();
    }
    EXPECT_TRUE(sawDefaults);

    // A database made before keeps working and is closed to others at the next open.
    signIn("Acme", "sales01");
    // Adding read bits for group and others mimics a file made before the owner-only mode; the
    // next open must strip them.
    fs::permissions(
        DataAccessManager::dataFilePath(), fs::perms::others_read | fs::perms::group_read, fs::perm_options::add);
    ASSERT_EQ(dam()->dataModelList().size(), 17u);
    EXPECT_EQ(fs::status(DataAccessManager::dataFilePath()).permissions() & others, fs::perms::none);
}

TEST_F(DataAccess, UpgradingTheTemplateTwiceKeepsSchemaAndData)
{
    auto manager = dam();
    auto price = std::make_shared<corvelle_product_price_Entity>();
    price->price_id = 1;
    price->product_id = 1;
    price->price = 10;
    price->discontRat = 85;
    ASSERT_TRUE(manager->saveToDatabasePrice(EntityList<corvelle_product_price_Entity> { price }));
    auto order = std::make_shared<QuoteOrderEntity>();
    auto line = std::make_shared<QuoteOrderItemEntity>();
    line->price = 100;
    line->finalPrice = 80;
    // The line's discount rate is set apart from its prices, so the upgrade can be checked to
    // carry 80 into the rebuilt item table.
    line->setDiscontRat(80);
    order->items.push_back(line);
    ASSERT_EQ(manager->saveQuoteOrder(order), -1);

    // Running the upgrade twice checks that it is idempotent: the rebuilt tables keep their rows,
    // columns and indexes, and no column is added a second time.
    manager->updateVersion();
    manager->updateVersion();
    // The rate survives both rebuilds and reads back as a real value, "85.0" rather than "85".
    EXPECT_EQ(scalar("select discount_rat from corvelle_product_price"), "85.0");
    EXPECT_EQ(scalar("select discount_rat from corvelle_quote_order_item"), "80.0");
    // A table rebuild works through a temp_ copy, and none may be left once the upgrade succeeds.
    EXPECT_EQ(scalar("select count(*) from sqlite_master where name like 'temp_%'"), "0");
    EXPECT_EQ(scalar("select count(*) from pragma_table_info('corvelle_product_price')"), "18");
    EXPECT_EQ(scalar("select count(*) from pragma_table_info('corvelle_quote_order')"), "31");
    EXPECT_EQ(scalar("select count(*) from sqlite_master where type = 'index' and name in "
                     "('corvelle_product_price_product_index', "
                     "'corvelle_quote_order_item_order_index')"),
        "2")
        << "the rebuilt tables keep their lookup indexes";
    EXPECT_FALSE(logged("DB Error")) << "a column already there is not added again";
}

TEST_F(DataAccess, UpgradingAFreshDatabaseLogsNoError)
{
    // As a first sign-in does: the template copied, then brought up to date.
    dam()->updateVersion();
    // Every error or query-failure line is gathered into one string, so a failing check prints all
    // of them at once.
    std::string errors;
    for (const auto& line : logLines)
        if (line.find("DB Error") != std::string::npos || line.find("DB Query") != std::string::npos)
            errors += line + "\n";
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(db()->columnExistsColumnName("corvelle_quote_order", "bankAccount"));
    EXPECT_EQ(scalar("select count(*) from sqlite_master where type = 'view' and name = 'customerView'"), "1");
}

TEST_F(DataAccess, AFailedTableRebuildRollsBackInsteadOfDroppingTheTable)
{
    auto manager = dam();
    auto price = std::make_shared<corvelle_product_price_Entity>();
    price->price_id = 3;
    price->price = 12;
    ASSERT_TRUE(manager->saveToDatabasePrice(EntityList<corvelle_product_price_Entity> { price }));
    // A table left under the temporary name by an earlier attempt.
    ASSERT_TRUE(db()->executeUpdate("create table temp_corvelle_product_price (x)"));
    EXPECT_FALSE(manager->pricemodel()->alterProductPriceTable());
    // The failed rebuild must end its transaction by rolling back, so the original table and its
    // price of 12 survive.
    EXPECT_FALSE(db()->inTransaction());
    EXPECT_EQ(manager->getPriceEntityByProductId(0)->price, 12);
}

TEST_F(DataAccess, UpgradeBringsAnOldSchemaUpToDate)
{
    // An early client database: no rate, signature or snapshot columns, server order ids.
    std::filesystem::create_directories(home + "/Documents/acme");
    {
        // The old schema is written straight through SQLDatabase before the first dam(), so the
        // manager opens this file rather than a template copy.
        SQLDatabase old(home + "/Documents/acme/corvelle_lite.sqlite");
        ASSERT_TRUE(old.open());
        for (const char* sql : { "create table corvelle_product_price (price_id integer primary key, product_id "
                                 "integer, vendor_group_id_list, vendor_state_id_list, vendor_id_list, "
                                 "customer_id_list, price double, currency, discount_price double, "
                                 "discount_identifier, discount_start_date, discount_end_date, discount_publish, "
                                 "tier_start_date, tier_end_date, tier_quantity_price, tier_publish)",
                 "insert into corvelle_product_price (price_id, product_id, price) values (1, 1, 9.5)",
                 "create table corvelle_quote_order (order_id integer primary key, customer_id, customer_info_id, "
                 "customer_name, vendor_id, order_number, order_total, "
                 "order_subtotal, order_tax, order_tax_details, order_shipping, order_shipping_tax, coupon_discount, "
                 "coupon_code, order_discount, order_currency, "
                 "order_status, cdate, mdate, ship_method, customer_note, ip_address, uploaded)",
                 "insert into corvelle_quote_order (order_id, customer_id, order_number, uploaded) values (1200, 0, "
                 "'sales01_1', 1)",
                 "create table corvelle_quote_order_item (order_item_id integer primary key, order_id, "
                 "customer_info_id, vendor_id, product_id, order_item_sku, "
                 "order_item_name, product_quantity, product_item_price, product_final_price, order_item_currency, "
                 "order_item_subtotal, order_status, cdate, mdate, "
                 "product_attribute)",
                 "insert into corvelle_quote_order_item (order_item_id, order_id) values (7, 1200)",
                 "create table corvelle_customer (customer_id integer primary key, customer_info_id, customer_name, "
                 "customer_publish, customer_ordering, discount)",
                 "create table corvelle_customer_attribute (attribute_id integer primary key, customer_id, "
                 "attribute_fields_id, attribute_value)",
                 "create table corvelle_fields_customer_attribute (field_id integer primary key, field_name, "
                 "description, data_type, selection_list, display, published)",
                 "create table corvelle_update (fileId integer primary key)",
                 "create table corvelle_library_category (id integer primary key, name, ordering, published)",
                 "create table corvelle_library_files (id integer primary key, title, file_name, category, type, date, "
                 "description, ordering, published, "
                 "cover_image, info)" })
            ASSERT_TRUE(old.executeUpdate(sql)) << sql;
    }
    auto manager = dam();
    manager->updateVersion();
    EXPECT_EQ(scalar("select price from corvelle_product_price"), "9.5");
    EXPECT_TRUE(db()->columnExistsColumnName("corvelle_product_price", "discount_rat"));
    EXPECT_TRUE(db()->columnExistsColumnName("corvelle_quote_order", "bankAccount"));
    EXPECT_TRUE(db()->columnExistsColumnName("corvelle_customer", "hidden"));
    EXPECT_TRUE(db()->columnExistsColumnName("corvelle_library_files", "isNew"));
    EXPECT_TRUE(db()->columnExistsColumnName("corvelle_update", "old_file_type"));
    EXPECT_TRUE(db()->tableExists("corvelle_login_user"));
    EXPECT_TRUE(db()->tableExists("corvelle_customer_contact"));
    // The upgrade negates server order ids: order 1200 becomes -1200, and its item 7 becomes -7
    // while pointing at -1200.
    EXPECT_EQ(scalar("select order_id from corvelle_quote_order"), "-1200");
    EXPECT_EQ(scalar("select order_id || ',' || order_item_id from corvelle_quote_order_item"), "-1200,-7");
}

TEST_F(DataAccess, UpgradeRefreshesOrdersFromTheirCustomersAndKeepsWhatGoneCustomersLeft)
{
    dam();
    for (const char* sql :
        { "insert into corvelle_customer (customer_id, customer_name, customer_publish) values (5, 'Ann Ltd', 1)",
            "insert into corvelle_fields_customer_attribute (field_id, field_name, published, display) values (1, "
            "'City', 1, 1)",
            "insert into corvelle_customer_attribute (attribute_id, customer_id, attribute_fields_id, attribute_value) "
            "values (1, 5, 1, 'Lyon')",
            "insert into corvelle_quote_order (order_id, customer_id, customer_name, city, address) values (-1, 5, "
            "'Ann', 'Paris', '1 Rue Haute')",
            "insert into corvelle_quote_order (order_id, customer_id, customer_name, city) values (-2, 6, 'Gone', "
            "'Oslo')",
            "insert into corvelle_quote_order (order_id, customer_id, customer_name, city) values (-3, 5, 'Ann', '')",
            "insert into corvelle_quote_order (order_id, customer_id, customer_name) values (-4, 5, 'Ann')" })
        ASSERT_TRUE(db()->executeUpdate(sql)) << sql;
    dam()->updateVersion();
    dam()->updateVersion();
    // Order -1 takes the customer's current name "Ann Ltd" but keeps its own city and address.
    EXPECT_EQ(
        scalar("select customer_name || ',' || city || ',' || address from corvelle_quote_order where order_id = -1"),
        "Ann Ltd,Paris,1 Rue Haute")
        << "an order's own address is never replaced by the customer's, nor by an empty one";
    // Customer 6 does not exist, so order -2 keeps the name and city it already had.
    EXPECT_EQ(scalar("select customer_name || ',' || city from corvelle_quote_order where order_id = -2"), "Gone,Oslo")
        << "an order keeps the name and address of a customer that no longer exists";
    // An empty city on order -3 and a missing one on order -4 are both filled with "Lyon" from
    // customer 5's City attribute.
    EXPECT_EQ(scalar("select city from corvelle_quote_order where order_id = -3"), "Lyon")
        << "what the order lacks comes from its customer";
    EXPECT_EQ(scalar("select city from corvelle_quote_order where order_id = -4"), "Lyon");
    // The customer has no phone attribute, so the phone stays null instead of becoming an empty
    // string.
    EXPECT_EQ(scalar("select coalesce(phone, 'none') from corvelle_quote_order where order_id = -4"), "none");
}

// A transaction held across calls: what is written through the data layer
// while it is open stands only if it is committed.
TEST_F(DataAccess, ATransactionHandleKeepsOrUndoesEverythingWrittenInIt)
{
    struct Case {
        const char* name;
        bool commit;
        const char* ordersAfter;
    };
    const Case cases[] = { { "committed", true, "1" }, { "let go", false, "0" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = dam();
        ASSERT_TRUE(db()->executeUpdate("delete from corvelle_quote_order"));
        // The handle keeps the transaction open across the later calls, and every write made
        // through the manager meanwhile joins it.
        auto transaction = m->beginTransaction();
        ASSERT_NE(transaction, nullptr);
        EXPECT_TRUE(transaction->isOpen());
        // A second begin is refused while one is open, so a nested one cannot be undone alone.
        EXPECT_EQ(dam()->beginTransaction(), nullptr) << "one inside another could not be undone alone";
        ASSERT_NE(dam()->saveQuoteOrder(std::make_shared<QuoteOrderEntity>()), 0);
        if (c.commit) {
            EXPECT_TRUE(transaction->commit());
        }
        // Releasing the handle ends the transaction: after a commit the order stays, and without
        // one it is rolled back, leaving zero orders.
        transaction.reset();
        EXPECT_FALSE(db()->inTransaction());
        EXPECT_EQ(scalar("select count(*) from corvelle_quote_order"), c.ordersAfter);
    }

    // SQLite ends a transaction itself after disk full or an I/O error; the
    // handle then says so rather than let later writes commit one by one.
    auto transaction = dam()->beginTransaction();
    ASSERT_NE(transaction, nullptr);
    // A raw rollback behind the handle stands in for SQLite ending the transaction itself, after
    // which the handle reports it closed and refuses to commit.
    ASSERT_EQ(sqlite3_exec(db()->sqliteHandle(), "rollback", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(transaction->isOpen());
    EXPECT_FALSE(transaction->commit());
}

TEST_F(DataAccess, UpdatingAnUnknownOrderNumberChangesNothing)
{
    // Zero means no order carried that order number, so no row was changed.
    EXPECT_EQ(dam()->updateOrderIDWithOrderNumberNewOrderID(std::string("nobody_1"), 812), 0);
}

}  // namespace
