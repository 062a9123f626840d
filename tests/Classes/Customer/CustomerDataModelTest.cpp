// The customer cache: loading, both searches, default addresses, local saving,
// the upload document and the server's reply (through the front door).

#include "CustomerFixture.h"

#include "Database/ConfigManager.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/MessageBox.h"
#include "Database/SharedNames.h"
#include "Network/Protocol/ProtocolServices.h"
#include "JSON/QDJsonParser.h"
#include "Network/Protocol/SessionServices.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIAlertView.h"

#include <algorithm>

using namespace CustomerSeed;

namespace {

// Maps each person to its pid for compact comparisons; a person without a pid shows up as 0 in the
// expected lists.
std::vector<int> ids(const std::vector<std::shared_ptr<PersonInfo>>& persons)
{
    std::vector<int> out;
    for (const auto& p : persons)
        out.push_back(p->pid.value_or(0));
    return out;
}

// Joins first and last name with one space, so a contact with no last name reads with a trailing
// space, as in "Bob ".
std::vector<std::string> names(const std::vector<std::shared_ptr<ContactMode>>& contacts)
{
    std::vector<std::string> out;
    for (const auto& c : contacts)
        out.push_back(c->fristName + " " + c->lastName);
    return out;
}

// Every test starts from a fresh customer cache (see CustomerFixture), so each test seeds the
// database itself before it reads the model.
class CustomerDataModelTest : public CustomerFixture {
protected:
    // Three server customers and one local one, with attributes, addresses and contacts.
    void seedCustomers()
    {
        // Attribute field ids used below: 1 holds the phone, 3 the Active flag, 4 the street and 6
        // the state or city text. These ids follow the order the save test reads back.
        customer(10, "Acme Tools");
        attribute(100, 10, 1, "555-0100");
        attribute(101, 10, 3, "YES");
        attribute(102, 10, 4, "1 Main St");
        attribute(103, 10, 6, "New York");
        address(1000, 10, "9 Side Rd", "Albany", "NY", "12207", true);
        contact(500, 10, "Ann", "Lee", "ann@acme.test");
        contact(501, 10, "Bob", "", "bob@acme.test");

        // The mixed Chinese and Latin name lets the search cases test each script on its own.
        customer(20, "北京贸易 Trading");
        attribute(200, 20, 6, "Beijing");
        address(2000, 20, "Chaoyang 100%", "Beijing", "BJ", "100000");
        address(2001, 20, "Chaoyang \"East\"", "Beijing", "BJ", "100001");
        contact(502, 20, "Wei", "Zhang");

        // The third argument marks the customer hidden, which the show-all setting then decides
        // about.
        customer(30, "Hidden Co", true);
        contact(503, 30, "Ann", "Hidden");

        // Negative ids are local customers that the server has not numbered yet.
        customer(-1, "Local Shop");
        attribute(-1, -1, 3, "NO");
        contact(-1, -1, "Lena", "Local");
    }
};

TEST_F(CustomerDataModelTest, LoadsOneSummaryPerRowAndLeavesHiddenOutWhenAsked)
{
    seedCustomers();
    // Summaries come back sorted by id, so the local -1 comes first. Hidden customer 30 is still
    // listed while show-all is on.
    EXPECT_EQ(ids(model()->allSearchPersonList()), (std::vector<int> { -1, 10, 20, 30 }));
    auto acme = model()->allSearchPersonList()[1];
    EXPECT_EQ(acme->name, "Acme Tools");
    // Each summary carries its contacts, addresses and attributes as shared lists, not as copies
    // made later.
    ASSERT_TRUE(acme->contact && acme->address && acme->attribute);
    EXPECT_EQ(acme->contact->size(), 2u);
    EXPECT_EQ(acme->attribute->size(), 4u);
    EXPECT_TRUE(model()->allSearchPersonList()[3]->hidden);
    // Seven is the number of attribute fields that the fixture defines, not the six seeded
    // attribute values.
    EXPECT_EQ(model()->allAttributes().size(), 7u);

    // Turning show-all off only takes effect after a reload, and from then on both searches skip
    // customer 30 too.
    ConfigManager::sharedInstance()->setIsShowAllCustomer(false);
    model()->reloadCustomerData();
    EXPECT_EQ(ids(model()->allSearchPersonList()), (std::vector<int> { -1, 10, 20 }));
    EXPECT_TRUE(model()->customerSearch("Hidden").empty());
    EXPECT_TRUE(names(model()->customerSearchByContact("Hidden")).empty());

    // The hide switch changes the cached row only.
    model()->updateCustomerInfoDicWithHidden(10, 1);
    // The dictionary entry is updated, but the summary already handed out keeps its old flag.
    EXPECT_TRUE(model()->customerInfoDic().at(10).hidden);
    EXPECT_FALSE(model()->allSearchPersonList()[1]->hidden);
    // With false, hidden customers are left out of the map. With true they are kept.
    EXPECT_EQ(model()->getNoHiddenCustomerData(false).count(10), 0u);
    model()->updateCustomerInfoDicWithHidden(99, 1);  // not cached: nothing happens
    EXPECT_EQ(model()->getNoHiddenCustomerData(true).count(10), 1u);
}

// Matching ignores case and looks at the name, attribute values, address fields and contact
// fields. Blank or nil text matches nothing.
TEST_F(CustomerDataModelTest, SearchByCustomerMatchesAnyFieldOnceIgnoringCase)
{
    seedCustomers();
    // The text is optional so that a nil search can sit in the same table as the other cases.
    struct Case {
        std::optional<std::string> text;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { std::nullopt, {} },
        { "   ", {} },
        { "", {} },
        { "acme", { 10 } },  // name, any case
        { "555-01", { 10 } },  // attribute value
        { "albany", { 10 } },  // address city
        { "BOB@", { 10 } },  // contact e-mail
        { "trading", { 20 } },  // Latin part of a mixed name
        { "北京", { 20 } },  // Chinese part
        { "100%", { 20 } },  // "%" is only a character
        { "\"East\"", { 20 } },  // quotes too
        { "'", {} },
        { "lena", { -1 } },
        { "an", { 10, 20, 30 } },  // each customer once although several fields match
        { "zzz", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(model()->customerSearch(c.text)), c.expected) << c.text.value_or("<nil>");
}

// Results are contacts, not customers. A contact matches by first name, last name, the two joined
// in either order with or without a space, or through any field of its customer.
TEST_F(CustomerDataModelTest, SearchByContactFindsFullNamesInEitherOrderAndEachContactOnce)
{
    seedCustomers();
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "Ann Lee", { "Ann Lee" } },
        { "AnnLee", { "Ann Lee" } },
        { "lee ann", { "Ann Lee" } },
        { "bob", { "Bob " } },
        { "Bob ", {} },  // the text is searched untrimmed
        { "Bob Acme", {} },  // Bob has no last name: no full-name test
        { "acme tools", { "Ann Lee", "Bob " } },  // the customer's name gives all its contacts
        { "Chaoyang", { "Wei Zhang" } },  // both addresses match: the contact still comes once
        { "12207", { "Ann Lee", "Bob " } },
        { "  ", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(model()->customerSearchByContact(c.text)), c.expected) << c.text;
    // Each hit keeps a pointer to its owning customer, so callers can go from the contact back to
    // customer 20.
    auto hits = model()->customerSearchByContact("Wei");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->personInfo->pid, 20);
}

// Customer 10 has a default address. Its four address keys come from that address, and Phone and
// Active come from attributes 1 and 3.
TEST_F(CustomerDataModelTest, DefaultAddressComesFromTheDefaultAddressElseTheAttributes)
{
    seedCustomers();
    using Dictionary = std::map<std::string, std::string>;
    EXPECT_EQ(model()->getDefaultAddressByCustomer(10),
        (Dictionary { { "Address", "9 Side Rd" }, { "City", "Albany" }, { "State/Province/Region", "NY" },
            { "Zip Code", "12207" }, { "Phone", "555-0100" }, { "Active", "YES" } }));
    // No default address: the attributes give the address keys that they hold.
    EXPECT_EQ(model()->getDefaultAddressByCustomer(20), (Dictionary { { "State/Province/Region", "Beijing" } }));
    // An id that is not cached gives an empty map rather than an error.
    EXPECT_TRUE(model()->getDefaultAddressByCustomer(77).empty());
}

// Each save takes the next free negative customer id and writes seven attribute rows, one per
// field. Customer -1 gets attribute ids -1 to -7, and customer -2 gets -8 to -14.
TEST_F(CustomerDataModelTest, SavedLocalCustomersTakeTheNextLocalIds)
{
    const int first
        = model()->saveCustomerWithNameStreetCityStateZipCode("First", "1 Road", std::nullopt, "CA", "90001");
    const int second = model()->saveCustomerWithNameStreetCityStateZipCode(
        "Second", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -2);
    EXPECT_EQ(count("select min(attribute_id) from corvelle_customer_attribute where customer_id = -1"), -7);
    EXPECT_EQ(count("select max(attribute_id) from corvelle_customer_attribute where customer_id = -2"), -8);
    EXPECT_EQ(count("select min(attribute_id) from corvelle_customer_attribute where customer_id = -2"), -14);
    // Sorting by attribute_id descending lists -1 first, which shows the field order. Phone is
    // empty, Active defaults to YES, street goes to 4, a nil city becomes empty, the state goes to
    // 6 and the zip to 7.
    EXPECT_EQ(db()->stringForQuery(
                  "select group_concat(attribute_fields_id || '=' || attribute_value, ',') from "
                  "(select * from corvelle_customer_attribute where customer_id = -1 order by attribute_id desc)"),
        "1=,2=,3=YES,4=1 Road,5=,6=CA,7=90001");
    // A save writes the street only as attributes and creates no address row.
    EXPECT_EQ(count("select count(*) from corvelle_customer_address"), 0);
    // The cache was reloaded: the quote-order editor finds the new customer at once.
    EXPECT_EQ(ids(model()->customerSearch("second")), std::vector<int> { -2 });
    // With no address rows, the default address of -1 is built from its attributes, so "Address"
    // is the saved street.
    EXPECT_EQ(model()->getDefaultAddressByCustomer(-1).at("Address"), "1 Road");
}

TEST_F(CustomerDataModelTest, VeryLongAndMixedNamesAreStoredAndFoundWhole)
{
    // The 2000 turns alternate "Trade " and "贸易". Index 1999 is odd, so the name ends "...Trade
    // 贸易END", 8000 characters before the suffix.
    std::string longName;
    for (int i = 0; i < 2000; ++i)
        longName += i % 2 ? "贸易" : "Trade ";
    const int id = model()->saveCustomerWithNameStreetCityStateZipCode(longName + "END", "", "", "", "");
    ASSERT_EQ(id, -1);
    EXPECT_EQ(
        db()->stringForQuery("select customer_name from corvelle_customer where customer_id = -1"), longName + "END");
    // Every "Trade" is followed by a space, so "易tradeEND" never occurs, while "易trade 贸" spans
    // one repeat and "贸易END" is the real ending.
    EXPECT_EQ(ids(model()->customerSearch("易tradeEND")), std::vector<int> {});
    EXPECT_EQ(ids(model()->customerSearch("易trade 贸")), std::vector<int> { -1 });
    EXPECT_EQ(ids(model()->customerSearch("贸易END")), std::vector<int> { -1 });
}

TEST_F(CustomerDataModelTest, SavingWithoutAPhoneFieldStoresFieldIdZero)
{
    // With the Phone field gone, the first attribute row (id -1) is still written but carries
    // field id 0.
    ASSERT_TRUE(db()->executeUpdate("DELETE FROM corvelle_fields_customer_attribute WHERE field_name = 'Phone'"));
    const int id = model()->saveCustomerWithNameStreetCityStateZipCode("No Phone", "", "", "", "");
    EXPECT_EQ(
        count("select attribute_fields_id from corvelle_customer_attribute where attribute_id = -1 and customer_id = "
            + std::to_string(id)),
        0);
}

// Each pass makes one of the two tables refuse inserts and roll back. The customer row and its
// attributes must vanish together, and the cache must not show the customer.
TEST_F(CustomerDataModelTest, AFailedSaveAnswersZeroAndLeavesNothingBehind)
{
    for (const char* table : { "corvelle_customer", "corvelle_customer_attribute" }) {
        SCOPED_TRACE(table);
        const std::string trigger = std::string("fail_") + table;
        ASSERT_TRUE(db()->executeUpdate("CREATE TRIGGER " + trigger + " BEFORE INSERT ON " + table
            + " BEGIN SELECT RAISE(ROLLBACK, 'disk full'); END"));
        EXPECT_EQ(model()->saveCustomerWithNameStreetCityStateZipCode("Doomed", "1 Road", "", "", ""), 0);
        EXPECT_EQ(count("select count(*) from corvelle_customer"), 0);
        EXPECT_EQ(count("select count(*) from corvelle_customer_attribute"), 0);
        EXPECT_TRUE(model()->customerSearch("Doomed").empty());
        ASSERT_TRUE(db()->executeUpdate("DROP TRIGGER " + trigger));
    }
    // After both failures the next save still gets -1, so no id was used up.
    EXPECT_EQ(model()->saveCustomerWithNameStreetCityStateZipCode("Fine", "", "", "", ""), -1);
}

// copy() shares the attribute, address and contact lists by pointer, so edits to list items show
// through both. The hidden flag belongs to each object on its own.
TEST_F(CustomerDataModelTest, PersonInfoCopiesShareListsButNotFlags)
{
    seedCustomers();
    auto original = model()->allSearchPersonList()[1];
    auto copy = original->copy();
    EXPECT_EQ(copy->pid, original->pid);
    EXPECT_EQ(copy->name, original->name);
    EXPECT_EQ(copy->attribute, original->attribute);
    EXPECT_EQ(copy->address, original->address);
    EXPECT_EQ(copy->contact, original->contact);
    copy->hidden = true;
    EXPECT_FALSE(original->hidden);
    original->hidden = true;
    copy->hidden = false;
    EXPECT_TRUE(original->hidden);
    (*copy->attribute)[0]->attributeValue = "changed";
    EXPECT_EQ((*original->attribute)[0]->attributeValue, "changed");
}

// ---- Upload ----

class CustomerUploadTest : public CustomerDataModelTest {
protected:
    // Records every upload-result notification object, counts login-page requests and collects
    // locked-user statuses, so the tests can check which reply path ran.
    void SetUp() override
    {
        CustomerDataModelTest::SetUp();
        observer = NSNotificationCenter::defaultCenter().addObserver(
            this, kUploadCustomerRespondNotification, [this](const NSNotification& n) { posted.push_back(n.object); });
        SessionServices::services().showLoginPage = [this] { ++loggedOut; };
        ProtocolServices::services().logoutWithLockedUser =
            [this](const std::string& status, const std::optional<std::string>&) { lockedStatuses.push_back(status); };
    }
    void TearDown() override
    {
        // Removing the observer and resetting the session hooks keeps these lambdas, which capture
        // this, from outliving the test.
        NSNotificationCenter::defaultCenter().removeObserver(this);
        SessionServices::services() = SessionServices::Services();
        CustomerDataModelTest::TearDown();
    }

    // The submission told its listeners it failed, and an alert is on screen.
    std::shared_ptr<UIAlertView> failedWithAlert()
    {
        // Expects exactly one notification. Returns null when the count is wrong, so the caller's
        // ASSERT stops the test instead of indexing out of range.
        EXPECT_EQ(posted.size(), 1u);
        if (posted.size() != 1)
            return nullptr;
        EXPECT_FALSE(posted[0].boolValue());
        return driver->visibleAlert();
    }

    // Parses the syncData parameter of the last UploadCustomer message sent. It gives an empty
    // Value when nothing was sent or the JSON does not parse.
    Value lastUpload()
    {
        auto sent = frontDoor->messagesFor(CommandCode::UploadCustomer);
        if (sent.empty())
            return Value();
        QDJsonParser parser;
        return parser.objectWithString(sent.back().parameters["syncData"].stringValue()).value_or(Value());
    }

    void storeOrder(int orderId, int customerId)
    {
        // The order number is built from the signed-in account and the order id, for example
        // "sales01_-7".
        ASSERT_TRUE(db()->executeUpdate(
            "INSERT INTO corvelle_quote_order(order_id,customer_id,customer_name,order_number) VALUES(?,?,'x',?)",
            orderId, customerId, "sales01_" + std::to_string(orderId)));
    }

    NSNotificationCenter::ObserverToken observer {};
    std::vector<Value> posted;
    int loggedOut = 0;
    std::vector<std::string> lockedStatuses;
};

TEST_F(CustomerUploadTest, TheUploadDocumentCarriesTheCustomerWithItsRows)
{
    seedCustomers();
    // Adds a default address and a phone for local customer -1. The reload that follows makes the
    // cache include them before the submit.
    address(-4, -1, "2 Local Way", "", "TX", "", true);
    attribute(-2, -1, 1, "555-0199");
    model()->reloadCustomerData();
    model()->submitCustomer(-1);
    const Value doc = lastUpload();
    ASSERT_TRUE(doc.isDictionary());
    ASSERT_EQ(doc["corvelle_customer"].count(), 1u);
    const Value& c = doc["corvelle_customer"][size_t(0)];
    EXPECT_EQ(c["customer_id"].intValue(), -1);
    EXPECT_EQ(c["customer_name"].stringValue(), "Local Shop");
    // A local customer has no server info id, so the field is sent as an empty string.
    EXPECT_EQ(c["customer_info_id"].stringValue(), "");
    EXPECT_EQ(c["customer_publish"].intValue(), 1);
    ASSERT_EQ(doc["corvelle_customer_address"].count(), 1u);
    EXPECT_EQ(doc["corvelle_customer_address"][size_t(0)]["id"].intValue(), -4);
    EXPECT_EQ(doc["corvelle_customer_address"][size_t(0)]["city"].stringValue(), "");
    // The default flag of an address is not part of the upload.
    EXPECT_FALSE(doc["corvelle_customer_address"][size_t(0)].contains("isDefault"));
    ASSERT_EQ(doc["corvelle_customer_attribute"].count(), 2u);
    for (const Value& a : doc["corvelle_customer_attribute"].arrayValue()) {
        if (a["attribute_fields_id"].intValue() == 3) {
            EXPECT_TRUE(a["attribute_value"].isInteger());  // "Active" "NO" goes as the number 0
            EXPECT_EQ(a["attribute_value"].intValue(), 0);
        } else {
            EXPECT_EQ(a["attribute_value"].stringValue(), "555-0199");
        }
    }
    ASSERT_EQ(doc["corvelle_customer_contact"].count(), 1u);
    EXPECT_EQ(doc["corvelle_customer_contact"][size_t(0)]["first_name"].stringValue(), "Lena");
    EXPECT_EQ(doc["corvelle_customer_contact"][size_t(0)]["note"].stringValue(), "");

    // An active customer sends 1.
    attribute(-3, -1, 3, "YES");
    ASSERT_TRUE(db()->executeUpdate("DELETE FROM corvelle_customer_attribute WHERE attribute_id = -1"));
    model()->submitCustomer(-1);
    const Value again = lastUpload();
    for (const Value& a : again["corvelle_customer_attribute"].arrayValue()) {
        if (a["attribute_fields_id"].intValue() == 3) {
            EXPECT_EQ(a["attribute_value"].intValue(), 1);
        }
    }
}

// Only local customers that a stored quote order points to are sent. With no orders, all four
// table arrays are still present, just empty.
TEST_F(CustomerUploadTest, SubmitAllSendsOnlyLocalCustomersThatOrdersUse)
{
    seedCustomers();
    model()->submitAllLocalCustomer();
    Value doc = lastUpload();
    for (const char* table : { "corvelle_customer", "corvelle_customer_address", "corvelle_customer_attribute",
             "corvelle_customer_contact" }) {
        EXPECT_TRUE(doc[table].isArray()) << table;
        EXPECT_EQ(doc[table].count(), 0u) << table;
    }
    storeOrder(-1, -1);
    // This order points to server customer 10, which is not local, so it adds nothing to the
    // upload.
    storeOrder(-2, 10);
    model()->submitAllLocalCustomer();
    doc = lastUpload();
    ASSERT_EQ(doc["corvelle_customer"].count(), 1u);
    EXPECT_EQ(doc["corvelle_customer"][size_t(0)]["customer_id"].intValue(), -1);
}

TEST_F(CustomerUploadTest, ASuccessfulReplyRenumbersTheSentCustomerItsRowsAndItsOrders)
{
    seedCustomers();
    customer(-2, "Other Local");
    contact(-2, -2, "Olga", "Other");
    address(-4, -1, "2 Local Way", "", "TX", "");
    storeOrder(-7, -1);
    storeOrder(-8, -2);
    // Reloading makes the cache see customer -2 and address -4 before the upload is built.
    model()->reloadCustomerData();
    // The server also maps ids this upload never sent (customer -2, contact -2):
    // those rows stay as they are.
    frontDoor->replyTo(CommandCode::UploadCustomer, FakeFrontDoor::envelope("200", R"({
        "corvelle_customer": [{"preId": -1, "customerId": 120}, {"preId": -2, "customerId": 121}],
        "corvelle_customer_address": [{"preId": -4, "id": 940, "customerId": 120}],
        "corvelle_customer_attribute": [{"preId": -1, "attributeId": 930, "customerId": 120}],
        "corvelle_customer_contact": [{"preId": -1, "contactId": 950, "customerId": 120},
                                      {"preId": -2, "contactId": 951, "customerId": 121}]})"));
    // Opens a blocking wait under the tag that the upload reply closes. A tag of 0 after settle
    // shows the reply handling ended the wait.
    MessageBox::sharedInstance()->BeginBlockWait("UPLOADCUSTOMER", 300);
    model()->submitCustomer(-1);
    driver->settle();

    EXPECT_EQ(MessageBox::sharedInstance()->waitMsgBoxtag(), 0);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(posted[0].boolValue());
    EXPECT_EQ(count("select count(*) from corvelle_customer where customer_id = 120"), 1);
    // Each mapped row gets both its new id and the new customer id 120. The stored order is moved
    // to 120 as well.
    EXPECT_EQ(count("select customer_id from corvelle_customer_address where id = 940"), 120);
    EXPECT_EQ(count("select customer_id from corvelle_customer_attribute where attribute_id = 930"), 120);
    EXPECT_EQ(count("select customer_id from corvelle_customer_contact where contact_id = 950"), 120);
    EXPECT_EQ(count("select customer_id from corvelle_quote_order where order_id = -7"), 120);
    // What was not sent keeps its local ids.
    EXPECT_EQ(count("select count(*) from corvelle_customer where customer_id = -2"), 1);
    EXPECT_EQ(count("select customer_id from corvelle_customer_contact where contact_id = -2"), -2);
    EXPECT_EQ(count("select customer_id from corvelle_quote_order where order_id = -8"), -2);
    // The cache was reloaded.
    EXPECT_EQ(ids(model()->customerSearch("Local Shop")), std::vector<int> { 120 });
}

// A "200" the device cannot apply (the contacts refuse their new ids) moves
// no row and no order, and is not reported as an upload done.
TEST_F(CustomerUploadTest, AReplyThatCannotBeAppliedMovesNothingAndSaysFailed)
{
    // Only the contact update is refused, yet the customer, its attribute and its order keep their
    // local ids. The renumbering is applied all or nothing.
    seedCustomers();
    storeOrder(-7, -1);
    ASSERT_TRUE(db()->executeUpdate("create temp trigger refuse_renumber before update on corvelle_customer_contact "
                                    "begin select raise(abort, 'refused'); end"));
    frontDoor->replyTo(CommandCode::UploadCustomer, FakeFrontDoor::envelope("200", R"({
        "corvelle_customer": [{"preId": -1, "customerId": 120}],
        "corvelle_customer_address": [],
        "corvelle_customer_attribute": [{"preId": -1, "attributeId": 930, "customerId": 120}],
        "corvelle_customer_contact": [{"preId": -1, "contactId": 950, "customerId": 120}]})"));
    model()->submitCustomer(-1);
    driver->settle();

    auto alert = failedWithAlert();
    ASSERT_TRUE(alert);
    // The alert message is the localized FAILED text, and tapping OK dismisses it.
    EXPECT_EQ(alert->message(), Language::stringOrKey("FAILED"));
    ASSERT_TRUE(driver->tapAlertButton(Language::stringOrKey("OK")));
    EXPECT_EQ(count("select count(*) from corvelle_customer where customer_id = 120"), 0);
    EXPECT_EQ(count("select count(*) from corvelle_customer where customer_id = -1"), 1);
    EXPECT_EQ(count("select customer_id from corvelle_customer_attribute where attribute_id = -1"), -1);
    EXPECT_EQ(count("select customer_id from corvelle_quote_order where order_id = -7"), -1);
}

// Each failure status posts one false notification and shows a notification alert. Only "101" adds
// a button that leads to logout.
TEST_F(CustomerUploadTest, FailedRepliesAlertAndKeepTheCustomersLocal)
{
    seedCustomers();
    struct Case {
        std::string status;
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        { "101", { Language::stringOrKey("CANCEL"), Language::stringOrKey("LOGOUTSETTINGS") } },
        { "500", { Language::stringOrKey("OK") } },
        { "999", { Language::stringOrKey("OK") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Clears the previous pass's notification so that failedWithAlert checks just this reply.
        posted.clear();
        frontDoor->replyTo(CommandCode::UploadCustomer, FakeFrontDoor::envelope(c.status));
        model()->submitCustomer(-1);
        driver->settle();
        auto alert = failedWithAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), Language::stringOrKey("NOTIFICATION"));
        std::vector<std::string> buttons;
        for (long i = 0; i < alert->numberOfButtons(); ++i)
            buttons.push_back(alert->buttonTitleAtIndex(i));
        EXPECT_EQ(buttons, c.buttons);
        // Taps the last button: LOGOUTSETTINGS for "101" and OK for the others. advance(1) lets
        // any delayed action run before the row is checked.
        ASSERT_TRUE(driver->tapAlertButton(c.buttons.back()));
        driver->advance(1);
        EXPECT_EQ(count("select count(*) from corvelle_customer where customer_id = -1"), 1);
    }
    EXPECT_EQ(loggedOut, 1);  // only LOGOUTSETTINGS of "101" logs out
}

// Both statuses are handed to logoutWithLockedUser with the status text. No result notification is
// posted and no alert is shown, yet the blocking wait is still released.
TEST_F(CustomerUploadTest, LockedAndBlockedRepliesTakeTheLockedUserPath)
{
    seedCustomers();
    for (const char* status : { "207", "11411" }) {
        frontDoor->replyTo(CommandCode::UploadCustomer, FakeFrontDoor::envelope(status));
        MessageBox::sharedInstance()->BeginBlockWait("UPLOADCUSTOMER", 300);
        model()->submitCustomer(-1);
        driver->settle();
        EXPECT_EQ(MessageBox::sharedInstance()->waitMsgBoxtag(), 0);
    }
    EXPECT_EQ(lockedStatuses, (std::vector<std::string> { "207", "11411" }));
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(driver->visibleAlert());
    EXPECT_EQ(count("select count(*) from corvelle_customer where customer_id = -1"), 1);
}

}  // namespace
