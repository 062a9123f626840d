/*
 * Drives the data access manager's customer, order, renumbering and default saves through a
 * fixture that builds local customer records and snapshots every customer table as one string. The
 * refusals come from temporary triggers that abort an insert, update or delete, or from a page cap
 * on the database file. Each test stores something, snapshots it, makes one step fail, retries,
 * and then checks through a separate read-only connection. Each refusal is dropped again before
 * the next case, so only one table refuses at a time.
 */
#include "DatabaseFixture.h"

#include <sqlite3.h>

// Saves that write several tables are one batch each: these fixtures make the
// database refuse one table part of the way through (a trigger, a file that
// may not grow) and look through a second connection, which sees only what
// was committed, that nothing of the save is there and nothing before it is
// gone; and they tell "nothing to save" from a failure.

namespace {

// The fixture adds record builders, the refuse and allow trigger pair, and readers that see only
// committed data.
class WholeSaves : public DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        // dam() is called once after the base setup, before any test body runs.
        dam();
    }

    // Counts through a connection of its own.
    long committed(const std::string& sql)
    {
        // A second connection on the same file cannot see writes the main connection has not
        // committed, so a save that failed but left its transaction open still reads as empty
        // here.
        SQLDatabase reader(DataAccessManager::dataFilePath());
        EXPECT_TRUE(reader.openWithFlags(SQLITE_OPEN_READONLY));
        // Each call opens and closes its own reader, so no result carries over between checks.
        return reader.longForQuery(sql);
    }
    // The same, for an answer that is a text.
    std::string committedText(const std::string& sql)
    {
        SQLDatabase reader(DataAccessManager::dataFilePath());
        EXPECT_TRUE(reader.openWithFlags(SQLITE_OPEN_READONLY));
        // A NULL answer comes back as "<null>", so a missing value cannot pass for an empty text.
        return reader.stringForQuery(sql).value_or("<null>");
    }

    void refuseInsertsInto(const std::string& table)
    {
        // The trigger raises an abort before every insert into the table, which fails the
        // statement under way. It is temporary, so it exists only on this connection, and its name
        // is built from the table so that allowInsertsInto can drop exactly it.
        ASSERT_TRUE(db()->executeUpdate("create temp trigger refuse_" + table + " before insert on " + table
            + " begin select raise(abort, 'refused'); end"));
    }
    void allowInsertsInto(const std::string& table)
    {
        // Every refuseInsertsInto must be matched by this call before the same table is refused
        // again, or the second create fails on the name that is already taken.
        ASSERT_TRUE(db()->executeUpdate("drop trigger refuse_" + table));
    }

    // Builds a published customer. A negative id marks a local customer, as storedShop uses.
    static std::shared_ptr<corvelle_customer_Entity> customer(int id, const char* name)
    {
        auto c = std::make_shared<corvelle_customer_Entity>();
        c->customer_id = id;
        c->customer_name = name;
        c->customer_publish = 1;
        return c;
    }
    // The indexId given here is the id the caller proposes. The saves below show it being replaced
    // by the next free local id.
    static std::shared_ptr<corvelle_customer_address_Entity> address(int id, int customerId, const char* street)
    {
        auto a = std::make_shared<corvelle_customer_address_Entity>();
        a->indexId = id;
        a->customerId = customerId;
        a->customerAddress = street;
        return a;
    }
    static std::shared_ptr<corvelle_customer_attribute_Entity> attribute(int id, int customerId, const char* value)
    {
        auto a = std::make_shared<corvelle_customer_attribute_Entity>();
        a->attribute_id = id;
        a->customer_id = customerId;
        a->attribute_fields_id = 1;
        a->attribute_value = value;
        return a;
    }
    // The last name is fixed because only ids and first names appear in the snapshots.
    static std::shared_ptr<corvelle_customer_contact_entity> contact(int id, int customerId, const char* first)
    {
        auto c = std::make_shared<corvelle_customer_contact_entity>();
        c->contactID = id;
        c->customerID = customerId;
        c->first_name = first;
        c->last_name = "Lee";
        return c;
    }

    // A local customer with one row in each child table and the hidden mark.
    static LocalCustomerRecords storedShop(int id = -1, const char* name = "Shop")
    {
        // Every child row proposes id -1 and points at the customer's id, so the same builder
        // serves both a first save and an edit.
        LocalCustomerRecords records;
        records.customer = customer(id, name);
        records.addresses = { address(-1, id, "1 Old Rd") };
        records.attributes = { attribute(-1, id, "555-0001") };
        records.contacts = { contact(-1, id, "Ann") };
        records.hidden = true;
        return records;
    }

    std::string shopRows()
    {
        // Reads through the main connection, so it also shows uncommitted rows. Under SQLite's
        // rules a NULL in any part of the || chain makes the whole text NULL, for example when a
        // table is left empty.
        return scalar("select (select group_concat(customer_name || '/' || hidden) from corvelle_customer) || ' | ' || "
                      "(select group_concat(id || ':' || address) from corvelle_customer_address) || ' | ' || "
                      "(select group_concat(attribute_id || ':' || attribute_value) from corvelle_customer_attribute) "
                      "|| ' | ' || (select group_concat(contact_id || ':' || first_name) from "
                      "corvelle_customer_contact)");
    }
};

TEST_F(WholeSaves, ALocalCustomerIsStoredWithItsRowsUnderTheNextLocalIds)
{
    auto m = dam();
    ASSERT_TRUE(m->saveLocalCustomer(storedShop()));
    // hidden = true is stored as 1, and each child row keeps id -1 because no local id was in use
    // yet.
    EXPECT_EQ(shopRows(), "Shop/1 | -1:1 Old Rd | -1:555-0001 | -1:Ann");

    // Another customer's rows take the places below those ids.
    LocalCustomerRecords other;
    // The second customer proposes ids -1 and -2 for its addresses, but -1 is already taken by the
    // shop.
    other.customer = customer(-2, "Other");
    other.addresses = { address(-1, -2, "2 Road"), address(-2, -2, "3 Road") };
    other.contacts = { contact(-1, -2, "Bo") };
    EXPECT_EQ(m->saveLocalCustomer(other), SaveResult::Kind::Saved);
    // New local ids run below the lowest id already in the table, so -1 and -2 are stored as -2
    // and -3.
    EXPECT_EQ(scalar("select group_concat(id, ',') from (select id from corvelle_customer_address where customer_id = "
                     "-2 order by id desc)"),
        "-2,-3");
    // The shop's contact holds -1, so this customer's single contact is stored as -2.
    EXPECT_EQ(scalar("select contact_id from corvelle_customer_contact where customer_id = -2"), "-2");
    // Leaving out hidden stores 0.
    EXPECT_EQ(scalar("select hidden from corvelle_customer where customer_id = -2"), "0");

    // An edit replaces the rows and numbers them as if the old ones had never been.
    LocalCustomerRecords edit = storedShop();
    edit.customer->customer_name = "Shop Ltd";
    // The edit now carries two contacts, Ann and Cy.
    edit.contacts.push_back(contact(-2, -1, "Cy"));
    ASSERT_TRUE(m->saveLocalCustomer(edit));
    // The shop's old contact -1 is removed, but the other customer still holds -2. Numbering
    // therefore starts below -2, giving Ann -3 and Cy -4.
    EXPECT_EQ(scalar("select group_concat(contact_id || ':' || first_name, ',') from (select * from "
                     "corvelle_customer_contact where customer_id = -1 order by contact_id desc)"),
        "-3:Ann,-4:Cy");
    // Only one address remains, so the edit replaced the old row rather than adding to it.
    EXPECT_EQ(scalar("select count(*) from corvelle_customer_address where customer_id = -1"), "1");
    EXPECT_EQ(
        scalar("select customer_name || '/' || hidden from corvelle_customer where customer_id = -1"), "Shop Ltd/1");
}

TEST_F(WholeSaves, ALocalCustomerThatFailsPartWayLeavesTheTablesAsTheyWere)
{
    auto m = dam();
    ASSERT_TRUE(m->saveLocalCustomer(storedShop()));
    const std::string before = shopRows();
    // Each pass refuses a different table. A single failure anywhere must undo the writes to every
    // other table.
    for (const char* table : { "corvelle_customer", "corvelle_customer_address", "corvelle_customer_attribute",
             "corvelle_customer_contact" }) {
        SCOPED_TRACE(table);
        refuseInsertsInto(table);
        LocalCustomerRecords edit = storedShop();
        edit.customer->customer_name = "Changed";
        // The extra address means the edit writes more than one row into the address table.
        edit.addresses.push_back(address(-2, -1, "2 New Rd"));
        const SaveResult result = m->saveLocalCustomer(edit);
        EXPECT_TRUE(result.failed());
        EXPECT_FALSE(result);
        EXPECT_EQ(shopRows(), before);
        // The committed count shows that the old contact's removal was rolled back too, not just
        // held back in an open transaction.
        EXPECT_EQ(committed("select count(*) from corvelle_customer_contact"), 1);
        // A failed save must not leave its transaction open on the main connection, or later
        // statements would join it.
        EXPECT_FALSE(db()->hasOpenTransaction());

        // And a new customer that fails leaves no row at all.
        EXPECT_TRUE(m->saveLocalCustomer(storedShop(-2, "Doomed")).failed());
        EXPECT_EQ(committed("select count(*) from corvelle_customer where customer_id = -2"), 0);
        // Dropping the refusal here keeps the next pass down to a single refusing table.
        allowInsertsInto(table);
    }

    // The hidden mark is the last write: a refused mark undoes the rest too.
    ASSERT_TRUE(db()->executeUpdate("create temp trigger refuse_hidden before update of hidden on corvelle_customer "
                                    "begin select raise(abort, 'refused'); end"));
    LocalCustomerRecords edit = storedShop();
    edit.customer->customer_name = "Changed";
    EXPECT_TRUE(m->saveLocalCustomer(edit).failed());
    EXPECT_EQ(shopRows(), before);
}

TEST_F(WholeSaves, ALocalCustomerOnAFileThatCannotGrowIsNotHalfStored)
{
    auto m = dam();
    ASSERT_TRUE(m->saveLocalCustomer(storedShop()));
    const std::string before = shopRows();
    // The cap allows only two pages beyond the current size, and the 3000 long contacts need far
    // more than that.
    const long pages = db()->longForQuery("PRAGMA page_count");
    ASSERT_GT(db()->longForQuery(stringWithFormat("PRAGMA max_page_count = %ld", pages + 2)), 0);
    LocalCustomerRecords big = storedShop();
    for (int i = 2; i < 3000; ++i)
        big.contacts.push_back(contact(-i, -1, "A long enough first name to fill the pages quickly"));
    // The save fails when the file would have to grow past the cap. The rows written up to that
    // point must go with the rest.
    EXPECT_TRUE(m->saveLocalCustomer(big).failed());
    EXPECT_FALSE(db()->hasOpenTransaction());
    // The cap is raised again before the snapshot, so the reads below do not depend on the file's
    // size.
    db()->longForQuery("PRAGMA max_page_count = 1073741823");
    EXPECT_EQ(shopRows(), before);
    EXPECT_EQ(committed("select count(*) from corvelle_customer_contact"), 1);
}

TEST_F(WholeSaves, NothingToSaveIsToldFromAFailure)
{
    auto m = dam();
    struct Case {
        const char* name;
        SaveResult result;
        SaveResult::Kind expected;
    };
    // A braced list is evaluated in order, so the three empty saves run before the one real save.
    const Case cases[] = {
        { "a customer save without a customer", m->saveLocalCustomer(LocalCustomerRecords {}),
            SaveResult::Kind::NothingToSave },
        { "synced customer tables without rows",
            m->saveSyncedCustomerTables({ EntityList<corvelle_customer_Entity> {}, std::nullopt, std::nullopt,
                EntityList<corvelle_customer_address_Entity> {}, std::nullopt }),
            SaveResult::Kind::NothingToSave },
        { "a renumbering without rows",
            m->renumberUploadedCustomers(
                EntityList<corvelle_customer_Entity> {}, std::nullopt, std::nullopt, std::nullopt),
            SaveResult::Kind::NothingToSave },
        { "a customer save", m->saveLocalCustomer(storedShop()), SaveResult::Kind::Saved },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.kind(), c.expected);
        // A SaveResult reads as true only for Saved and reports failed() only for Failed, so
        // NothingToSave is neither.
        EXPECT_EQ(static_cast<bool>(c.result), c.expected == SaveResult::Kind::Saved);
        EXPECT_EQ(c.result.failed(), c.expected == SaveResult::Kind::Failed);
    }
    // Only the real save added a customer. The empty ones wrote nothing.
    EXPECT_EQ(committed("select count(*) from corvelle_customer"), 1);

    // Without a database every save fails, none has "nothing to save".
    signIn("Acme", "sales01");
    // A database opened with no path sits behind the CustomerModel built next.
    auto empty = SQLDatabase::databaseWithPath(std::nullopt);
    ASSERT_TRUE(empty->open());
    CustomerModel model;
    // With no usable database, even a full record set must report a failure rather than "nothing
    // to save".
    EXPECT_TRUE(model.saveLocalCustomer(storedShop()).failed());
    SyncedCustomerTables one;
    one.customers = EntityList<corvelle_customer_Entity> { customer(3, "C") };
    EXPECT_TRUE(model.saveSyncedCustomerTables(one).failed());
}

TEST_F(WholeSaves, SyncedCustomerTablesAreStoredAllOrNoneAndNameTheTableThatFailed)
{
    auto m = dam();
    ASSERT_TRUE(m->saveLocalCustomer(storedShop()));
    const std::string before = shopRows();
    auto field = std::make_shared<corvelle_fields_customer_attribute_Entity>();
    field->field_id = 1;
    field->field_name = "Phone";
    field->published = 1;
    // A fresh set of tables is built for each call. It holds the server's copy of customer -1,
    // which replaces the local shop, and customer 8 with one row in every child table.
    auto tables = [&] {
        // The server's copy of the shop, and a second customer.
        SyncedCustomerTables t;
        t.customers = EntityList<corvelle_customer_Entity> { customer(-1, "Shop (server)"), customer(8, "Eight") };
        t.attributes = EntityList<corvelle_customer_attribute_Entity> { attribute(80, 8, "555-0008") };
        t.attributeFields = EntityList<corvelle_fields_customer_attribute_Entity> { field };
        t.addresses = EntityList<corvelle_customer_address_Entity> { address(81, 8, "8 Road") };
        t.contacts = EntityList<corvelle_customer_contact_entity> { contact(82, 8, "Eve") };
        return t;
    };
    using Table = SyncedCustomerTables::Table;
    const struct {
        const char* table;
        Table named;
    } cases[] = {
        { "corvelle_customer", Table::Customers },
        { "corvelle_customer_attribute", Table::Attributes },
        { "corvelle_fields_customer_attribute", Table::AttributeFields },
        { "corvelle_customer_address", Table::Addresses },
        { "corvelle_customer_contact", Table::Contacts },
    };
    const long fieldsBefore = committed("select count(*) from corvelle_fields_customer_attribute");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        refuseInsertsInto(c.table);
        // The save writes into this out parameter the table whose save was refused.
        Table failed = Table::Customers;
        EXPECT_TRUE(m->saveSyncedCustomerTables(tables(), &failed).failed());
        EXPECT_EQ(failed, c.named);
        // The shop keeps the rows the customer table's save would have cleared.
        EXPECT_EQ(shopRows(), before);
        // Customer 8 comes before the refused table in some passes and after it in others, and it
        // must be absent every time.
        EXPECT_EQ(committed("select count(*) from corvelle_customer where customer_id = 8"), 0);
        // The attribute field table is also part of the batch, so its count must not change.
        EXPECT_EQ(committed("select count(*) from corvelle_fields_customer_attribute"), fieldsBefore);
        allowInsertsInto(c.table);
    }
    // With nothing refused, the server's two customers are the whole customer table.
    EXPECT_TRUE(m->saveSyncedCustomerTables(tables()));
    EXPECT_EQ(committed("select count(*) from corvelle_customer"), 2);
    EXPECT_EQ(committed("select count(*) from corvelle_customer_contact where customer_id = 8"), 1);
    EXPECT_EQ(committed("select count(*) from corvelle_customer_contact where customer_id = -1"), 0)
        << "the server's customer replaces the local rows of its id";
}

TEST_F(WholeSaves, AnUploadsRenumberingMovesEveryRowOrNone)
{
    auto m = dam();
    ASSERT_TRUE(m->saveLocalCustomer(storedShop()));
    // The pid and pID fields carry the local id -1 that each uploaded row had, and the new ids 120
    // to 123 are to take its place.
    auto accepted = customer(120, "Shop");
    accepted->pid = -1;
    auto movedAddress = address(121, 120, "1 Old Rd");
    movedAddress->pID = -1;
    auto movedAttribute = attribute(122, 120, "555-0001");
    movedAttribute->pID = -1;
    auto movedContact = contact(123, 120, "Ann");
    movedContact->pID = -1;
    auto renumber = [&] {
        return m->renumberUploadedCustomers(EntityList<corvelle_customer_Entity> { accepted },
            EntityList<corvelle_customer_address_Entity> { movedAddress },
            EntityList<corvelle_customer_attribute_Entity> { movedAttribute },
            EntityList<corvelle_customer_contact_entity> { movedContact });
    };
    const std::string before = shopRows();
    // The contact renumbering is refused, and it must take the customer, address and attribute
    // moves down with it.
    ASSERT_TRUE(db()->executeUpdate("create temp trigger refuse_renumber before update on corvelle_customer_contact "
                                    "begin select raise(abort, 'refused'); end"));
    EXPECT_TRUE(renumber().failed());
    EXPECT_EQ(shopRows(), before);
    // No row may already carry the server's id 120 after the refusal.
    EXPECT_EQ(committed("select count(*) from corvelle_customer where customer_id = 120"), 0);
    ASSERT_TRUE(db()->executeUpdate("drop trigger refuse_renumber"));

    EXPECT_TRUE(renumber());
    // After a successful renumbering the snapshot shows the new ids, while names, values and the
    // hidden mark stay as stored.
    EXPECT_EQ(shopRows(), "Shop/1 | 121:1 Old Rd | 122:555-0001 | 123:Ann");
    EXPECT_EQ(committed("select count(*) from corvelle_customer_contact where customer_id = 120"), 1);
}

// Deleting a customer or an order takes every table's rows or none.
TEST_F(WholeSaves, ADeleteRefusedPartWayTakesNothingAway)
{
    auto m = dam();
    ASSERT_TRUE(m->saveLocalCustomer(storedShop()));
    const std::string before = shopRows();
    // The contact table refuses deletes, so removing customer -1 must leave the customer and its
    // other rows in place.
    ASSERT_TRUE(db()->executeUpdate("create temp trigger refuse_delete before delete on corvelle_customer_contact "
                                    "begin select raise(abort, 'refused'); end"));
    EXPECT_FALSE(m->deleteCustomerTableWithID(-1));
    EXPECT_EQ(shopRows(), before);
    ASSERT_TRUE(db()->executeUpdate("drop trigger refuse_delete"));
    EXPECT_TRUE(m->deleteCustomerTableWithID(-1));
    // After the retry no address is left, so the delete reached every child table.
    EXPECT_EQ(committed("select count(*) from corvelle_customer_address"), 0);

    auto order = std::make_shared<QuoteOrderEntity>();
    auto line = std::make_shared<QuoteOrderItemEntity>();
    line->quantity = 1;
    order->items.push_back(line);
    // The order is saved with one item, so removing it has to delete from both the order table and
    // the item table.
    const int orderId = m->saveQuoteOrder(order);
    ASSERT_NE(orderId, 0);
    ASSERT_TRUE(db()->executeUpdate("create temp trigger refuse_delete before delete on corvelle_quote_order_item "
                                    "begin select raise(abort, 'refused'); end"));
    // A refused item delete must keep the order row as well.
    EXPECT_FALSE(m->removeQuoteOrder(orderId));
    EXPECT_EQ(committed("select count(*) from corvelle_quote_order"), 1);
    EXPECT_EQ(committed("select count(*) from corvelle_quote_order_item"), 1);
    ASSERT_TRUE(db()->executeUpdate("drop trigger refuse_delete"));
    EXPECT_TRUE(m->removeQuoteOrder(orderId));
    EXPECT_EQ(committed("select count(*) from corvelle_quote_order")
            + committed("select count(*) from "
                        "corvelle_quote_order_item"),
        0);
}

// A server copy the history replaces goes only when its replacement is stored.
TEST_F(WholeSaves, AHistoryOrderThatCannotBeStoredKeepsTheCopyItWouldReplace)
{
    auto m = dam();
    // Order 1500 is inserted directly as an uploaded server copy, with one item.
    ASSERT_TRUE(
        db()->executeUpdate("insert into corvelle_quote_order (order_id, order_number, customer_name, uploaded) "
                            "values (1500, 'sales01_5', 'Old', 1)"));
    ASSERT_TRUE(db()->executeUpdate(
        "insert into corvelle_quote_order_item (order_item_id, order_id, product_quantity) values (-1, 1500, 2)"));
    // The history entry has the same order id and number but a new customer name.
    const Value history = Value::dictionary(
        { { "order_id", Value(1500) }, { "order_number", Value("sales01_5") }, { "customer_name", Value("New") } });
    refuseInsertsInto("corvelle_quote_order");
    // The replacement insert is refused, so the old copy and its item must both survive. The old
    // copy is removed only once the new one is stored.
    EXPECT_FALSE(m->updateLocalHistoryOrderFromServer(history));
    EXPECT_EQ(committed("select count(*) from corvelle_quote_order where customer_name = 'Old'"), 1);
    EXPECT_EQ(committed("select count(*) from corvelle_quote_order_item where order_id = 1500"), 1);
    allowInsertsInto("corvelle_quote_order");
    EXPECT_TRUE(m->updateLocalHistoryOrderFromServer(history));
    EXPECT_EQ(scalar("select customer_name from corvelle_quote_order where order_id = 1500"), "New");
}

// Choosing a default clears the old one and sets the new one together: a set
// that is refused leaves the default the customer had.
TEST_F(WholeSaves, ADefaultRefusedPartWayKeepsTheOldOne)
{
    auto m = dam();
    LocalCustomerRecords shop = storedShop();
    shop.addresses.push_back(address(-2, -1, "2 New Rd"));
    shop.contacts.push_back(contact(-2, -1, "Bo"));
    ASSERT_TRUE(m->saveLocalCustomer(shop));
    struct Case {
        const char* table;
        const char* key;
    };
    for (const Case c :
        { Case { "corvelle_customer_address", "id" }, Case { "corvelle_customer_contact", "contact_id" } }) {
        SCOPED_TRACE(c.table);
        // Dispatches by key name to the address or contact default setter, always for customer -1.
        auto choose = [&](int id) {
            return std::string(c.key) == "id" ? m->updateAddressToDefaultIndexId(-1, id)
                                              : m->updateContactToDefaultContact(-1, id);
        };
        // Every default, as a list: two defaults must not read as the first.
        const std::string defaults = std::string("select group_concat(") + c.key + ") from (select " + c.key + " from "
            + c.table + " where isDefault = 1 order by " + c.key + ")";
        // Sets the starting default on row -1, so every later check has a known old default.
        ASSERT_TRUE(choose(-1));
        ASSERT_EQ(committedText(defaults), "-1");
        // The trigger aborts only when a row is being set to 1. Clearing the old default therefore
        // runs first, and that clearing must be rolled back when the set is refused.
        ASSERT_TRUE(db()->executeUpdate(std::string("create temp trigger refuse_default before update of isDefault on ")
            + c.table + " when new.isDefault = 1 begin select raise(abort, 'refused'); end"));
        EXPECT_EQ(choose(-2), SaveResult::Kind::Failed);
        // If the rollback left the clearing in place, this would read "<null>". If it left both
        // rows set, it would read "-1,-2".
        EXPECT_EQ(committedText(defaults), "-1") << "the old default is kept";
        ASSERT_TRUE(db()->executeUpdate("drop trigger refuse_default"));
        // Choosing -2 with no trigger clears -1, so exactly one default remains.
        EXPECT_EQ(choose(-2), SaveResult::Kind::Saved);
        EXPECT_EQ(committedText(defaults), "-2");
        EXPECT_EQ(choose(-1), SaveResult::Kind::Saved);
        EXPECT_EQ(committedText(defaults), "-1") << "choosing again moves the one default";
    }
}

}  // namespace
