// Every synchronised record goes from the server's object to a record, to its
// row and back to a record unchanged: the decoders, the saves and the table
// readers share one column table per record, and these cases hold the edges
// of each kind (absent and empty texts, unicode, numbers sent as text, the
// ends of the integers, reals that do not round to float).

#include "Network/Protocol/SessionDatabaseFixture.h"

#include "Database/RecordRows.h"
#include "JSON/QDJSON.h"
#include "Network/Protocol/SyncCommands.h"
#include "Platform/Foundation/Format.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <type_traits>

namespace {

// The reply as the transport hands it to the command's decoder.
template <typename Command, typename Reply> std::shared_ptr<Reply> decode(std::string_view content)
{
    // Wraps the content in the envelope the decoders read, with a results array whose first status
    // is "200"; e.g. content [] becomes {"results":[{"status":"200"}],"content":[]}.
    const std::string text
        = std::string("{\"results\":[{\"status\":\"200\"}],\"content\":") + std::string(content) + "}";
    auto value = JSONValue(text);
    // A non-fatal check that prints the whole text, so a malformed constant shows what was parsed;
    // the decoder still runs after a failed parse.
    EXPECT_TRUE(value) << text;
    Command command;
    // dynamic_pointer_cast gives null when RequestDecode returns another reply type or null, and
    // the callers' ASSERT_TRUE stops the test on that.
    auto reply = std::dynamic_pointer_cast<Reply>(command.RequestDecode(value));
    EXPECT_TRUE(reply);
    // Checks for null before reading status, so a wrong reply type fails this check instead of
    // being dereferenced.
    EXPECT_EQ(reply ? reply->status : std::string(), "200");
    return reply;
}

// Each column's member equal in both records, named by its column.
template <typename Record> void expectSameColumns(const Record& sent, const Record& read, const std::string& where)
{
    // forEach calls the lambda once per column descriptor of the record's table; c.member is a
    // pointer to member, so one descriptor reads the same field from both records. Stored columns
    // are named by their column name, the others by the server's key.
    RecordColumns::forEach<Record>([&](const auto& c) {
        EXPECT_EQ(sent.*c.member, read.*c.member)
            << where << ": column " << (c.isStored() ? c.name : c.key) << " of " << RecordColumns::Table<Record>::name;
    });
}

// A record's columns as text, one "name=value" a column: absent values as
// NULL, texts quoted, reals and dates to the last digit.
template <typename Record> std::string describe(const Record& record)
{
    std::string text;
    RecordColumns::forEach<Record>([&](const auto& c) {
        const auto& value = record.*c.member;
        using Member = std::remove_cvref_t<decltype(value)>;
        text += std::string(c.isStored() ? c.name : c.key) + "=";
        // Texts are quoted, so an empty text ('') differs from an absent one (NULL). Reals and
        // dates use %.17g, which prints enough digits to tell any two doubles apart, e.g. 19.99 as
        // 19.989999999999998; dates print their secondsSince1970 that way, and the remaining
        // members go through std::to_string.
        if constexpr (std::is_same_v<Member, std::optional<std::string>>)
            text += value ? "'" + *value + "'" : "NULL";
        else if constexpr (std::is_same_v<Member, std::optional<Date>>)
            text += value ? stringWithFormat("%.17g", value->secondsSince1970) : "NULL";
        else if constexpr (std::is_same_v<Member, double>)
            text += stringWithFormat("%.17g", value);
        else
            text += std::to_string(value);
        // Every entry, the last included, ends in a space, which is why the expected descriptions
        // in EachMemberComesFromItsOwnKey get one appended.
        text += " ";
    });
    return text;
}

// Describes each record of a list, accepting plain records or shared pointers to them, so decoded
// tables and rows read back can be compared as the same kind of value.
template <typename Record, typename List> std::vector<std::string> described(const List& records)
{
    std::vector<std::string> texts;
    for (const auto& record : records) {
        // The row readers hand back shared pointers while decoded tables hold records by value, so
        // the pointer is dereferenced first.
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(record)>, std::shared_ptr<Record>>)
            texts.push_back(describe(*record));
        else
            texts.push_back(describe(record));
    }
    // Sorting makes the comparison independent of the order the SELECT returns rows in; duplicate
    // rows still count, since nothing is removed.
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The stored rows of the record's table, read back, are the records sent.
template <typename Record> void expectRoundTrip(SQLDatabase& db, const std::vector<Record>& sent)
{
    // select * reads every column the table stores, and readRows fills one record per row from it,
    // so a column saved under one name and read under another shows up as a differing value.
    auto rows = RecordColumns::readRows<Record>(
        db.executeQuery("select * from " + std::string(RecordColumns::Table<Record>::name)));
    // The table name on failure tells which of the several round trips in a test broke.
    EXPECT_EQ(described<Record>(rows), described<Record>(sent)) << RecordColumns::Table<Record>::name;
}

// Three products: every value plain; every text empty, numbers at their ends,
// numbers sent as texts and texts sent as numbers, unicode, small and large
// reals; every key missing.
constexpr std::string_view kProducts = R"([
 [
  {"productID": 11, "productSKU": "SKU-11", "productName": "Chair", "productShortDesc": "short", "productDesc": "long",
   "publish": 1, "productOrdering": 3, "productStock": 40, "productSale": 2, "productBuy": 5, "productTag": "red,blue",
   "priceID": 101, "vendor_group_id_list": "1,2", "vendor_state_id_list": "3", "vendor_id_list": "4", "customer_id_list": "5,6",
   "price": 19.99, "currency": "EUR", "discountPrice": 17.5, "discountIdentifier": "SPRING", "discountStartDate": 1700000000,
   "discountEndDate": 1800000000.5, "discountPublish": 1, "tierStartDate": 1600000000, "tierEndDate": 1900000000,
   "tierQuantityPrice": "10:18,20:16", "tierPublish": 1, "discount_percentage": 87.5, "relatedSKUList": "SKU-12,SKU-13",
   "attributes": [{"attributeId": 501, "attributeFieldsId": 7, "attributeValue": "oak,beech", "defaultValue": "oak"}],
   "productParentList": [3, 4],
   "images": [{"imageID": 901, "keyID": 11, "keyType": "product", "thumbAddress": "t/11.jpg", "fullAddress": "f/11.jpg",
               "isDefault": 1, "imageShortDesc": "front", "imageDesc": "the front", "imagePublish": 1, "imageOrdering": 2}]},
  {"productID": 2147483647, "productSKU": 12345, "productName": "Tasse à café — 咖啡杯 ☕", "productShortDesc": "", "productDesc": "",
   "publish": "1", "productOrdering": -2147483648, "productStock": "42", "productSale": 0, "productBuy": -1, "productTag": "",
   "priceID": 102, "vendor_group_id_list": "", "vendor_state_id_list": "", "vendor_id_list": "", "customer_id_list": "",
   "price": 0.1, "currency": "", "discountPrice": 1e-7, "discountIdentifier": "", "discountStartDate": 0,
   "discountEndDate": 0, "discountPublish": 0, "tierStartDate": -86400, "tierEndDate": 4102444800,
   "tierQuantityPrice": "", "tierPublish": 0, "discount_percentage": 100, "relatedSKUList": "",
   "attributes": [{"attributeId": -3, "attributeFieldsId": 0, "attributeValue": "", "defaultValue": ""}],
   "productParentList": [],
   "images": [{"imageID": 902, "keyID": 2147483647, "keyType": "", "thumbAddress": "", "fullAddress": "",
               "isDefault": 0, "imageShortDesc": "", "imageDesc": "", "imagePublish": 0, "imageOrdering": 0}]},
  {"productID": 13, "attributes": [{}], "images": [{}]}
 ],
 [{"categoryID": 3, "categoryName": "Seating", "categoryCode": "S", "categoryType": "room", "categoryPublish": 1,
   "categoryOrdering": 1, "categoryParentID": 0},
  {"categoryID": 4, "categoryName": "", "categoryCode": "", "categoryType": "", "categoryPublish": 0,
   "categoryOrdering": -1, "categoryParentID": 3},
  {"categoryID": 5}],
 [{"attributeFieldsId": 7, "attributeName": "Wood", "description": "the wood", "attributeValue": "oak,beech,ash",
   "display": 1, "published": 1},
  {"attributeFieldsId": 8, "attributeName": "", "description": "", "attributeValue": "", "display": 0, "published": 0},
  {"attributeFieldsId": 9}],
 [{"productId": 11, "productSku": "SKU-11", "fileId": 31}, {"productId": 12, "productSku": "", "fileId": 32}, {"fileId": 33}],
 [{"id": 1, "tagName": "red"}, {"id": 2, "tagName": "Größe ✓"}, {"id": 3, "tagName": ""}],
 [{"tagId": 1, "productId": 11}, {"tagId": 2, "productId": 2147483647}]
])";

// Customers with their attributes, attribute fields, addresses and contacts, each list in the same
// three shapes as the products: all values, empty or edge values (a negative customer id, a
// discount sent as text, a zip code sent as a number), and little more than the ids.
constexpr std::string_view kCustomers = R"([
 [{"customerId": 21, "customerInfoId": "C-21", "customerName": "Müller & Söhne", "customerPublish": 1, "customerOrdering": 2,
   "customerDiscount": 0.1, "attributes": [{"attributeId": 601, "attributeFieldsId": 17, "attributeValue": "VIP"}]},
  {"customerId": -5, "customerInfoId": "", "customerName": "", "customerPublish": 0, "customerOrdering": 0,
   "customerDiscount": "12.345", "attributes": [{"attributeId": 602, "attributeFieldsId": 18, "attributeValue": ""}]},
  {"customerId": 23, "attributes": [{}]}],
 [{"attributeFieldsId": 17, "attributeName": "Level", "description": "level", "data_type": "text",
   "selection_list": "VIP,Normal", "display": 1, "published": 1},
  {"attributeFieldsId": 18, "attributeName": "", "description": "", "data_type": "", "selection_list": "", "display": 0,
   "published": 0},
  {"attributeFieldsId": 19}],
 [{"id": 41, "customer_id": 21, "address": "Hauptstraße 1", "city": "Köln", "state": "NRW", "zip_code": "50667"},
  {"id": 42, "customer_id": 21, "address": "", "city": "", "state": "", "zip_code": 12345},
  {"id": 43, "customer_id": 23}],
 [{"contactId": 51, "customerId": 21, "firstName": "Ana", "lastName": "Núñez", "jobTitle": "Buyer", "workPhone": "+49 1",
   "mobilePhone": "+49 2", "email": "ana@example.com", "im": "ana", "note": "日本語のメモ"},
  {"contactId": 52, "customerId": 21, "firstName": "", "lastName": "", "jobTitle": "", "workPhone": "", "mobilePhone": "",
   "email": "", "im": "", "note": ""},
  {"contactId": 53, "customerId": 23}]
])";

// Library files and library categories in the same three shapes; the files' date and info are sent
// as texts.
constexpr std::string_view kLibrary = R"([
 [{"id": 61, "title": "Catalogue 2026", "fileName": "cat.pdf", "category": 71, "type": "pdf", "date": "2026-01-02",
   "description": "the catalogue", "ordering": 1, "publish": 1, "coverImage": "cat.jpg", "info": "Intro,01:30"},
  {"id": 62, "title": "", "fileName": "", "category": 0, "type": "", "date": "", "description": "", "ordering": -7,
   "publish": 0, "coverImage": "", "info": ""},
  {"id": 63}],
 [{"cateID": 71, "cateName": "Brochures ✓", "cateOrdering": 1, "catePublished": 1, "parentId": 0},
  {"cateID": 72, "cateName": "", "cateOrdering": 0, "catePublished": 0, "parentId": 71},
  {"cateID": 73}]
])";

// Unlike the other replies, the icon content is a single array of icon objects rather than an
// array of tables.
constexpr std::string_view kIcons = R"([
 {"iconID": 81, "iconTitle": "Logo", "iconName": "logo.png", "iconWidth": 120, "iconHeight": 40, "iconDesc": "top bar",
  "iconCategory": "bar", "iconPublish": 1},
 {"iconID": 82, "iconTitle": "", "iconName": "", "iconWidth": 0, "iconHeight": 0, "iconDesc": "", "iconCategory": "",
  "iconPublish": 0},
 {"iconID": 83}
])";

// An empty subclass, so the tests below are grouped under the name RecordRoundTrip.
class RecordRoundTrip : public SessionDatabaseFixture { };

TEST_F(RecordRoundTrip, ProductTablesComeBackAsTheServerSentThem)
{
    // One decoded reply feeds all eleven product-side tables, and every later round trip compares
    // against these same decoded vectors.
    auto reply = decode<RequestSyncAllTable, SyncAllTableRst>(kProducts);
    ASSERT_TRUE(reply);
    // Each save gets the decoded vector through listOf and must report success before anything is
    // read back; ASSERT stops the test at the first failed save.
    auto m = dam();
    ASSERT_TRUE(m->saveToDatabaseProduct(listOf(reply->productTable)));
    ASSERT_TRUE(m->saveToDatabaseProductAttribute(listOf(reply->productAttributeTable)));
    ASSERT_TRUE(m->saveToDatabaseFieldsProductAttribute(listOf(reply->fieldsAttributeTable)));
    ASSERT_TRUE(m->saveToDatabasePxrefC(listOf(reply->productCategoryXrefTable)));
    ASSERT_TRUE(m->saveToDatabasePrice(listOf(reply->productPriceTable)));
    ASSERT_TRUE(m->saveToDatabaseProductrelated(listOf(reply->productRelatedTable)));
    ASSERT_TRUE(m->saveToDatabaseImage(listOf(reply->imagesTable)));
    ASSERT_TRUE(m->saveToDatabaseCategory(listOf(reply->categoryTable)));
    ASSERT_TRUE(m->saveToDatabaseProductRelatedFile(listOf(reply->productRelatedFilesTable)));
    ASSERT_TRUE(m->saveToDatabaseProductTag(listOf(reply->productTagTable)));
    ASSERT_TRUE(m->saveToDatabaseProductRelatedTag(listOf(reply->productRelateTagTable)));

    // The connection reads the tables directly, apart from the access object's own readers used
    // further down.
    auto& connection = *db();
    // Every table is read back whole and compared with what was decoded, including the rows of the
    // empty-valued and id-only objects.
    expectRoundTrip(connection, reply->productTable);
    expectRoundTrip(connection, reply->productAttributeTable);
    expectRoundTrip(connection, reply->fieldsAttributeTable);
    expectRoundTrip(connection, reply->productCategoryXrefTable);
    expectRoundTrip(connection, reply->productPriceTable);
    expectRoundTrip(connection, reply->productRelatedTable);
    expectRoundTrip(connection, reply->imagesTable);
    expectRoundTrip(connection, reply->categoryTable);
    expectRoundTrip(connection, reply->productRelatedFilesTable);
    expectRoundTrip(connection, reply->productTagTable);
    expectRoundTrip(connection, reply->productRelateTagTable);

    // The screens' own readers give the same records.
    for (const auto& sent : reply->productTable) {
        // The product model's reader by id must agree column by column with the decoded record,
        // for the id-only product 13 as well, whose texts stay absent.
        auto read = m->productmodel()->getAllProductByProductId(sent.product_id);
        ASSERT_TRUE(read) << sent.product_id;
        expectSameColumns(sent, *read, "product " + std::to_string(sent.product_id));
    }
    for (const auto& sent : reply->productPriceTable) {
        // One price is decoded from each product object, so each lookup uses that product's id;
        // the values compared include the doubles 0.1 and 1e-7 and the half second of the first
        // price's end date.
        auto read = m->getPriceEntityByProductId(sent.product_id);
        expectSameColumns(sent, *read, "price of " + std::to_string(sent.product_id));
    }
    // Key id 11 matches only the first product's image; the second is keyed 2147483647 and the
    // third sends no key id.
    auto images = m->getManyImageByKeyId(11);
    ASSERT_EQ(images.size(), 1u);
    expectSameColumns(reply->imagesTable[0], *images[0], "image 901");
}

TEST_F(RecordRoundTrip, CustomerTablesComeBackAsTheServerSentThem)
{
    // The customer reply goes through the same decode, save and read-back steps as the products.
    auto reply = decode<RequestSyncCustomerTable, SyncCustomerTableRst>(kCustomers);
    ASSERT_TRUE(reply);
    auto m = dam();
    ASSERT_TRUE(m->saveToDatabaseCustomer(listOf(reply->customerTable)));
    ASSERT_TRUE(m->saveToDatabaseCustomerAttribute(listOf(reply->customerAttributeTable)));
    ASSERT_TRUE(m->saveToDatabaseFieldsCustomerAttribute(listOf(reply->fieldsAttributeTable)));
    ASSERT_TRUE(m->saveToDatabaseCustomerAddress(listOf(reply->customerAddressTable)));
    ASSERT_TRUE(m->saveToDatabaseCustomerContact(listOf(reply->customerContactTable)));

    auto& connection = *db();
    expectRoundTrip(connection, reply->customerTable);
    expectRoundTrip(connection, reply->customerAttributeTable);
    expectRoundTrip(connection, reply->fieldsAttributeTable);
    expectRoundTrip(connection, reply->customerAddressTable);
    expectRoundTrip(connection, reply->customerContactTable);

    // One attribute a customer, in the customers' order.
    ASSERT_EQ(reply->customerAttributeTable.size(), reply->customerTable.size());
    for (size_t i = 0; i < reply->customerTable.size(); ++i) {
        const auto& sent = reply->customerTable[i];
        const std::string where = "customer " + std::to_string(sent.customer_id);
        // Looked up by the decoded id, including -5 for the edge customer.
        expectSameColumns(sent, *m->customerModel()->getCustomerByCustomerId(sent.customer_id), where);
        auto attributes = m->getCustomerAttributes(sent.customer_id);
        ASSERT_EQ(attributes.size(), 1u) << where;
        expectSameColumns(reply->customerAttributeTable[i], *attributes[0], where);
    }
    // Addresses 41 and 42 are the two of customer 21, and the reader must return them in that
    // order; address 43 belongs to customer 23.
    auto addresses = m->getCustomerAddress(21);
    ASSERT_EQ(addresses.size(), 2u);
    expectSameColumns(reply->customerAddressTable[0], *addresses[0], "address 41");
    expectSameColumns(reply->customerAddressTable[1], *addresses[1], "address 42");
    // Contact 53 is customer 23's only contact and was sent with no texts, so its texts must
    // round-trip as the decoder filled them.
    auto contacts = m->customerModel()->getCustomerContact(23);
    ASSERT_EQ(contacts.size(), 1u);
    expectSameColumns(reply->customerContactTable[2], *contacts[0], "contact 53");
}

TEST_F(RecordRoundTrip, LibraryAndIconTablesComeBackAsTheServerSentThem)
{
    // The library and icon replies decode separately, each through its own command and reply type.
    auto files = decode<RequestSyncFileTable, SyncFileTableRst>(kLibrary);
    auto icons = decode<RequestSyncIconTable, SyncIconTableRst>(kIcons);
    ASSERT_TRUE(files && icons);
    auto m = dam();
    ASSERT_TRUE(m->saveToDatabaseLibraryFiles(listOf(files->libFileTable)));
    ASSERT_TRUE(m->saveToDatabaseLibraryCategory(listOf(files->libCategoryTable)));
    ASSERT_TRUE(m->saveToDatabaseIcon(listOf(icons->iconTable)));

    auto& connection = *db();
    expectRoundTrip(connection, files->libFileTable);
    expectRoundTrip(connection, files->libCategoryTable);
    expectRoundTrip(connection, icons->iconTable);
    // Each icon, the id-only 83 included, must read back equal through the by-id reader.
    for (const auto& sent : icons->iconTable)
        expectSameColumns(sent, *m->getIconByIconId(sent._id), "icon " + std::to_string(sent._id));
    // Category 71 is the fully valued one; 72 and 73 are checked only by the table round trip
    // above.
    expectSameColumns(files->libCategoryTable[0], *m->getLibraryCategoryByCategoryid(71), "library category 71");
}

// What the decoders make of the edges, seen in the records and in the stored
// values: the table is only right if these are.
TEST_F(RecordRoundTrip, EdgesOfEachKindAreKeptAsBefore)
{
    // Both replies decode from the same constants as the tests above.
    auto products = decode<RequestSyncAllTable, SyncAllTableRst>(kProducts);
    auto customers = decode<RequestSyncCustomerTable, SyncCustomerTableRst>(kCustomers);
    ASSERT_TRUE(products && customers);
    ASSERT_EQ(products->productTable.size(), 3u);

    // plain, edges and missing are the three product shapes, in the order sent.
    const auto& plain = products->productTable[0];
    const auto& edges = products->productTable[1];
    const auto& missing = products->productTable[2];
    // 12345 sent as a number becomes the text "12345", and "42" and "1" sent as texts become
    // integers; 2147483647 and the int minimum keep their values.
    EXPECT_EQ(edges.product_sku, "12345");
    EXPECT_EQ(edges.product_name, "Tasse à café — 咖啡杯 ☕");
    // An empty text decodes as an empty text, not as absent.
    EXPECT_EQ(edges.product_s_desc, "");
    EXPECT_EQ(edges.product_stock, 42);
    EXPECT_EQ(edges.product_publish, 1);
    EXPECT_EQ(edges.product_id, 2147483647);
    EXPECT_EQ(edges.product_ordering, std::numeric_limits<int>::min());
    EXPECT_EQ(plain.product_l_desc, "long");
    // A key the object lacks leaves a text absent but an integer at 0.
    EXPECT_EQ(missing.product_sku, std::nullopt);
    EXPECT_EQ(missing.product_name, std::nullopt);
    EXPECT_EQ(missing.product_stock, 0);
    // product_c_date is absent even where every key is sent; the stored-value checks below show it
    // NULL for product 11 too.
    EXPECT_EQ(missing.product_c_date, std::nullopt);

    // The attribute's sent value and default lie in each other's columns.
    ASSERT_EQ(products->productAttributeTable.size(), 3u);
    // The members follow the server's keys: attribute_value holds the sent attributeValue and
    // default_value the sent defaultValue. The stored attribute_value column takes default_value
    // and selection_list takes attribute_value, as the queries below and the description in
    // EachMemberComesFromItsOwnKey show.
    EXPECT_EQ(products->productAttributeTable[0].attribute_value, "oak,beech");
    EXPECT_EQ(products->productAttributeTable[0].default_value, "oak");
    // The third product's attribute is an empty object yet carries product id 13, the id of the
    // product it was sent in.
    EXPECT_EQ(products->productAttributeTable[2].product_id, 13);
    // Prices keep the full double; the customer's discount is single precision.
    EXPECT_EQ(products->productPriceTable[1].price, 0.1);
    EXPECT_EQ(products->productPriceTable[1].discount_price, 1e-7);
    // The .5 of the sent end date survives in the date's seconds.
    EXPECT_EQ(products->productPriceTable[0].discount_end_date, Date { 1800000000.5 });
    // The third product sends no discountStartDate and still decodes to time 0, the same as the
    // second product's explicit 0.
    EXPECT_EQ(products->productPriceTable[2].discount_start_date, Date { 0 });
    // The customer discount passes through float: 0.1 becomes 0.10000000149011612, and "12.345"
    // sent as text is parsed and narrowed the same way.
    EXPECT_EQ(customers->customerTable[0].discount, static_cast<double>(0.1f));
    EXPECT_EQ(customers->customerTable[1].discount, static_cast<double>(12.345f));
    // As with products, the id-only customer's empty attribute gets the enclosing customer's id,
    // 23.
    EXPECT_EQ(customers->customerAttributeTable[2].customer_id, 23);
    // The sync's contacts read missing texts as empty; the address keeps them absent.
    EXPECT_EQ(customers->customerContactTable[2].first_name, "");
    EXPECT_EQ(customers->customerAddressTable[2].customerCity, std::nullopt);
    // The zip code sent as the number 12345 decodes as text.
    EXPECT_EQ(customers->customerAddressTable[1].customerZipCode, "12345");

    auto m = dam();
    // Only the products, their attributes and the customers are saved; the queries below read
    // these three tables.
    ASSERT_TRUE(m->saveToDatabaseProduct(listOf(products->productTable)));
    ASSERT_TRUE(m->saveToDatabaseProductAttribute(listOf(products->productAttributeTable)));
    ASSERT_TRUE(m->saveToDatabaseCustomer(listOf(customers->customerTable)));
    // Pairs an SQL query with the text its single value must read as through scalar.
    struct Stored {
        const char* sql;
        const char* value;
    };
    // typeof reveals the stored type rather than how it reads back: the edge product's empty short
    // description stays text, while product 13's absent one and product 11's unsent creation date
    // are NULL. The customer's hidden column, which the server does not send, is stored as integer
    // 0, and discount compares unequal to the double 0.1 because the float-rounded value was
    // stored.
    for (const auto& c : {
             Stored { "select typeof(product_s_desc) from corvelle_product where product_id = 2147483647", "text" },
             Stored { "select product_s_desc from corvelle_product where product_id = 2147483647", "" },
             Stored { "select typeof(product_s_desc) from corvelle_product where product_id = 13", "null" },
             Stored { "select typeof(product_c_date) from corvelle_product where product_id = 11", "null" },
             Stored {
                 "select product_name from corvelle_product where product_id = 2147483647", "Tasse à café — 咖啡杯 ☕" },
             Stored { "select attribute_value from corvelle_product_attribute where attribute_id = 501", "oak" },
             Stored { "select selection_list from corvelle_product_attribute where attribute_id = 501", "oak,beech" },
             Stored {
                 "select typeof(hidden) || ':' || hidden from corvelle_customer where customer_id = 21", "integer:0" },
             Stored { "select discount = cast(0.1 as real) from corvelle_customer where customer_id = 21", "0" },
         })
        EXPECT_EQ(scalar(c.sql), c.value) << c.sql;
}

// The saves write the same columns under the same names as they always have:
// the stored files and their older readers rely on them.
TEST_F(RecordRoundTrip, SavesWriteTheColumnsTheyAlwaysWrote)
{
    // Pairs the generated statement with the table and column list it must name.
    struct Case {
        std::string_view statement;
        const char* columns;
    };
    using RecordColumns::insertStatement;
    // Adjacent string literals join, so a name broken across two literals, such as selection_ and
    // list, is a single column name.
    for (const auto& c :
        {
            Case { insertStatement<corvelle_product_Entity>(),
                "corvelle_product(product_id,product_sku,product_name,product_s_desc,product_l_desc,product_publish,"
                "product_ordering,product_stock,product_sale,product_buy,product_tags)" },
            Case { insertStatement<corvelle_product_attribute_Entity>(),
                "corvelle_product_attribute(attribute_id,product_id,attribute_fields_id,attribute_value,selection_"
                "list)" },
            Case { insertStatement<corvelle_fields_product_attribute_Entity>(),
                "corvelle_fields_product_attribute(field_id,field_name,description,selection_list,display,published)" },
            Case { insertStatement<corvelle_product_category_xref_Entity>(),
                "corvelle_product_category_xref(category_id,product_id)" },
            Case { insertStatement<corvelle_product_price_Entity>(),
                "corvelle_product_price(price_id,product_id,vendor_group_id_list,vendor_state_id_list,vendor_id_list,"
                "customer_id_list,price,currency,discount_price,discount_identifier,discount_start_date,discount_end_"
                "date,"
                "discount_publish,tier_start_date,tier_end_date,tier_quantity_price,tier_publish,discount_rat)" },
            Case { insertStatement<corvelle_product_related_Entity>(),
                "corvelle_product_related(product_id,related_product_sku)" },
            Case { insertStatement<corvelle_image_Entity>(),
                "corvelle_image(image_id,key_id,key_type,image_thumb_address,image_full_address,image_isdault,image_s_"
                "desc,"
                "image_l_desc,image_publis,image_ordering)" },
            Case { insertStatement<corvelle_category_Entity>(),
                "corvelle_category(category_id,category_name,category_code,category_type,category_publish,"
                "category_ordering,category_parent_id)" },
            Case { insertStatement<corvelle_product_related_files_Entity>(),
                "corvelle_product_related_file(file_id,product_sku,product_id)" },
            Case { insertStatement<corvelle_tag_entity>(), "corvelle_product_tag(tag_id,tag_name)" },
            Case { insertStatement<corvelle_product_related_tag_Entity>(),
                "corvelle_product_related_tag(tag_id,product_id)" },
            Case { insertStatement<corvelle_icon_Entity>(),
                "corvelle_icon(id,title,name,width,height,description,category,publish)" },
            Case { insertStatement<corvelle_library_files_Entity>(),
                "corvelle_library_files(id,title,file_name,category,type,date,description,ordering,published,cover_"
                "image,"
                "info,isNew)" },
            Case { insertStatement<corvelle_library_category_Entity>(),
                "corvelle_library_category(id,name,ordering,published,parent_id)" },
            Case { insertStatement<corvelle_customer_Entity>(),
                "corvelle_customer(customer_id,customer_info_id,customer_name,customer_publish,customer_ordering,"
                "discount)" },
            Case { insertStatement<corvelle_customer_attribute_Entity>(),
                "corvelle_customer_attribute(attribute_id,customer_id,attribute_fields_id,attribute_value)" },
            Case { insertStatement<corvelle_fields_customer_attribute_Entity>(),
                "corvelle_fields_customer_attribute(field_id,field_name,description,data_type,selection_list,display,"
                "published)" },
            Case { insertStatement<corvelle_customer_address_Entity>(),
                "corvelle_customer_address(id,customer_id,address,city,state,zip_code,isDefault)" },
            Case { insertStatement<corvelle_customer_contact_entity>(),
                "corvelle_customer_contact(contact_id,customer_id,first_name,last_name,job_title,work_phone,mobile_"
                "phone,"
                "email,im,note,isDefault)" },
            Case { insertStatement<QuoteOrderEntity>(),
                "corvelle_quote_order(order_id,customer_id,customer_info_id,customer_name,vendor_id,order_number,"
                "order_total,order_subtotal,order_tax,order_tax_details,order_shipping,order_shipping_tax,coupon_"
                "discount,coupon_code,order_discount,order_currency,order_status,cdate,mdate,ship_method,customer_"
                "note,ip_address,uploaded,discount_rat,signature,address,city,state,zip_code,phone,bankAccount)" },
            Case { insertStatement<QuoteOrderItemEntity>(),
                "corvelle_quote_order_item(order_item_id,order_id,customer_info_id,vendor_id,product_id,order_item_"
                "sku,order_item_name,product_quantity,product_item_price,product_final_price,order_item_currency,"
                "order_item_subtotal,order_status,cdate,mdate,product_attribute,discount_rat)" },
        }) {
        // The expected statement is built from the list, with one ? per column counted as commas
        // plus one; e.g. corvelle_product_category_xref(category_id,product_id) has one comma and
        // expects VALUES(?,?).
        const std::string columns = c.columns;
        const size_t count = static_cast<size_t>(std::count(columns.begin(), columns.end(), ',')) + 1;
        std::string marks = "?";
        for (size_t i = 1; i < count; ++i)
            marks += ",?";
        // INSERT or REPLACE makes a row whose key already exists replace the stored one, which the
        // sync saves here depend on when a table is sent again.
        EXPECT_EQ(c.statement, "INSERT or REPLACE INTO " + columns + " VALUES(" + marks + ");");
    }
}

// A row read back where the stored file holds what an older save or another
// writer left: NULL dates of a price read as time 0 (the price screen compares
// them), and a column the statement does not select reads as NULL would.
TEST_F(RecordRoundTrip, RowsOfOlderShapesReadAsBefore)
{
    auto m = dam();
    // Only four columns are written, so every other column of the row is NULL, and
    // discount_start_date is NULL explicitly.
    ASSERT_TRUE(db()->executeUpdate(
        "INSERT INTO corvelle_product_price(price_id,product_id,price,discount_start_date) VALUES(7,70,5.5,NULL)"));
    // The price reader turns the NULL discount start date and the unwritten tier end date into
    // time 0, while the NULL currency stays absent.
    auto price = m->getPriceEntityByProductId(70);
    EXPECT_EQ(price->price, 5.5);
    EXPECT_EQ(price->discount_start_date, Date { 0 });
    EXPECT_EQ(price->tier_end_date, Date { 0 });
    EXPECT_EQ(price->currency, std::nullopt);

    // A query selecting only id and title is read into a record whose ordering was set to 5
    // beforehand. Ordering comes back 0 and file_name absent, so readRow resets the members whose
    // columns are missing rather than keeping the old values.
    auto rs = db()->executeQuery("select 9 as id, 'x' as title");
    ASSERT_TRUE(rs && rs->next());
    corvelle_library_files_Entity file;
    file.ordering = 5;
    RecordColumns::readRow(*rs, file);
    // The result set is closed once its one row is read.
    rs->close();
    EXPECT_EQ(file.file_id, 9);
    EXPECT_EQ(file.title, "x");
    EXPECT_EQ(file.ordering, 0);
    EXPECT_EQ(file.file_name, std::nullopt);
}

// A read of many rows finds each column's place once; every row still reads
// as a read of that row alone does: columns in any order and any case, the
// ones a statement lacks as NULL, and rows whose values change type.
TEST_F(RecordRoundTrip, ManyRowsReadAsEachRowReadAlone)
{
    // Called only for its effect; the returned object is not kept.
    dam();
    // The first statement names columns in other cases (ID, Title) and has values that change type
    // from row to row (title text, NULL, then 4.5; ordering 3, 'abc', NULL). The second puts
    // file_name before id, and the third has another table's columns and no rows.
    const char* statements[] = {
        "select 9 as ID, 'x' as Title, 3 as ordering union all select 10, NULL, 'abc' union all select -1, 4.5, NULL",
        "select 'late' as file_name, 7 as id",
        "select * from corvelle_product_price where 0",
    };
    for (const char* sql : statements) {
        // Prints the statement with any failure inside the loop.
        SCOPED_TRACE(sql);
        // readRows over the whole result, compared below with a second run of the same statement
        // read one row at a time.
        auto many = RecordColumns::readRows<corvelle_library_files_Entity>(db()->executeQuery(sql));
        std::vector<corvelle_library_files_Entity> alone;
        auto rs = db()->executeQuery(sql);
        ASSERT_TRUE(rs);
        while (rs->next()) {
            corvelle_library_files_Entity file;
            // Preset to 5, so the single-row read must itself reset ordering when the statement
            // lacks that column.
            file.ordering = 5;
            RecordColumns::readRow(*rs, file);
            alone.push_back(file);
        }
        // Both ways must see the same number of rows, which is zero for the third statement.
        ASSERT_EQ(many.size(), alone.size());
        for (size_t i = 0; i < many.size(); ++i)
            expectSameColumns(alone[i], *many[i], "row " + std::to_string(i));
    }
    // Column names match regardless of case: ID fills file_id and Title fills title, and the
    // second row's NULL title reads as absent.
    auto rows = RecordColumns::readRows<corvelle_library_files_Entity>(
        db()->executeQuery("select 9 as ID, 'x' as Title union all select 10, NULL"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->file_id, 9);
    EXPECT_EQ(rows[0]->title, "x");
    EXPECT_EQ(rows[1]->file_id, 10);
    EXPECT_EQ(rows[1]->title, std::nullopt);
    EXPECT_EQ(rows[1]->file_name, std::nullopt);
}

// Each member is filled from its own key of the server's object: the first
// record of each table, whose values all differ, spelled out.
TEST_F(RecordRoundTrip, EachMemberComesFromItsOwnKey)
{
    // Each table's first record has all values present and distinct, so a member filled from the
    // wrong key would show a wrong value.
    auto p = decode<RequestSyncAllTable, SyncAllTableRst>(kProducts);
    auto c = decode<RequestSyncCustomerTable, SyncCustomerTableRst>(kCustomers);
    auto f = decode<RequestSyncFileTable, SyncFileTableRst>(kLibrary);
    auto i = decode<RequestSyncIconTable, SyncIconTableRst>(kIcons);
    // All four replies must decode before any description is compared.
    ASSERT_TRUE(p && c && f && i);
    struct Case {
        std::string decoded;
        std::string expected;
    };
    // Each text lists columns in the table's order, under the stored name where stored. Members
    // the server does not send show their defaults, such as NULL for product_c_date and 0 for
    // hidden, isDefault and isNew. Reals show every digit: 19.99 as 19.989999999999998 and the
    // float-rounded discount 0.1 as 0.10000000149011612.
    for (const auto& each : {
             Case { describe(p->productTable[0]),
                 "product_id=11 product_sku='SKU-11' product_name='Chair' product_s_desc='short' "
                 "product_l_desc='long' product_publish=1 product_ordering=3 product_stock=40 "
                 "product_sale=2 product_buy=5 product_c_date=NULL product_m_date=NULL "
                 "product_tags='red,blue'" },
             Case { describe(p->productAttributeTable[0]),
                 "attribute_id=501 product_id=11 attribute_fields_id=7 attribute_value='oak' "
                 "selection_list='oak,beech'" },
             Case { describe(p->fieldsAttributeTable[0]),
                 "field_id=7 field_name='Wood' description='the wood' selection_list='oak,beech,ash' "
                 "display=1 published=1" },
             Case { describe(p->productCategoryXrefTable[0]), "category_id=3 product_id=11" },
             Case { describe(p->productPriceTable[0]),
                 "price_id=101 product_id=11 vendor_group_id_list='1,2' vendor_state_id_list='3' "
                 "vendor_id_list='4' customer_id_list='5,6' price=19.989999999999998 currency='EUR' "
                 "discount_price=17.5 discount_identifier='SPRING' discount_start_date=1700000000 "
                 "discount_end_date=1800000000.5 discount_publish=1 tier_start_date=1600000000 "
                 "tier_end_date=1900000000 tier_quantity_price='10:18,20:16' tier_publish=1 "
                 "discount_rat=87.5" },
             Case { describe(p->productRelatedTable[0]), "product_id=11 related_product_sku='SKU-12,SKU-13'" },
             Case { describe(p->imagesTable[0]),
                 "image_id=901 key_id=11 key_type='product' image_thumb_address='t/11.jpg' "
                 "image_full_address='f/11.jpg' image_isdault=1 image_s_desc='front' image_l_desc='the "
                 "front' image_publis=1 image_ordering=2" },
             Case { describe(p->categoryTable[0]),
                 "category_id=3 category_name='Seating' category_code='S' category_type='room' "
                 "category_publish=1 category_ordering=1 category_parent_id=0" },
             Case { describe(p->productRelatedFilesTable[0]), "file_id=31 product_sku='SKU-11' product_id=11" },
             Case { describe(p->productTagTable[0]), "tag_id=1 tag_name='red'" },
             Case { describe(p->productRelateTagTable[0]), "tag_id=1 product_id=11" },
             Case { describe(c->customerTable[0]),
                 "customer_id=21 customer_info_id='C-21' customer_name='Müller & Söhne' customer_publish=1 "
                 "customer_ordering=2 discount=0.10000000149011612 hidden=0" },
             Case { describe(c->customerAttributeTable[0]),
                 "attribute_id=601 customer_id=21 attribute_fields_id=17 attribute_value='VIP'" },
             Case { describe(c->fieldsAttributeTable[0]),
                 "field_id=17 field_name='Level' description='level' data_type='text' "
                 "selection_list='VIP,Normal' display=1 published=1" },
             Case { describe(c->customerAddressTable[0]),
                 "id=41 customer_id=21 address='Hauptstraße 1' city='Köln' state='NRW' zip_code='50667' "
                 "isDefault=0" },
             Case { describe(c->customerContactTable[0]),
                 "contact_id=51 customer_id=21 first_name='Ana' last_name='Núñez' job_title='Buyer' "
                 "work_phone='+49 1' mobile_phone='+49 2' email='ana@example.com' im='ana' note='日本語のメモ' "
                 "isDefault=0" },
             Case { describe(f->libFileTable[0]),
                 "id=61 title='Catalogue 2026' file_name='cat.pdf' category=71 type='pdf' "
                 "date='2026-01-02' description='the catalogue' ordering=1 published=1 "
                 "cover_image='cat.jpg' info='Intro,01:30' isNew=0" },
             Case { describe(f->libCategoryTable[0]), "id=71 name='Brochures ✓' ordering=1 published=1 parent_id=0" },
             Case { describe(i->iconTable[0]),
                 "id=81 title='Logo' name='logo.png' width=120 height=40 description='top bar' "
                 "category='bar' publish=1" },
         })
        EXPECT_EQ(each.decoded, each.expected + " ");
}

// The small tables keep the statements they always had (a favourite or a
// comparison of the same product twice is refused, not replaced) and give
// back what they stored.
TEST_F(RecordRoundTrip, SmallTablesSaveAsBeforeAndComeBack)
{
    using RecordColumns::insertStatement;
    // Pairs the generated statement with the full text it must equal.
    struct Case {
        std::string_view statement;
        const char* expected;
    };
    // The five statements differ in form: favorite and compare use plain INSERT, while config,
    // library favorite and the update record use INSERT or REPLACE; the config's list leaves out
    // the table's id column.
    for (const auto& c : {
             Case { insertStatement<ConfigEntity>(),
                 "INSERT or REPLACE INTO Corvelle_component_config(client_id,cfg_type,desc,update_date) "
                 "VALUES(?,?,?,?);" },
             Case { insertStatement<corvelle_favorite_Entity>(),
                 "INSERT INTO corvelle_favorite(product_id,product_sku,product_name) VALUES(?,?,?);" },
             Case { insertStatement<corvelle_compare_Entity>(),
                 "INSERT INTO corvelle_compare(product_id,product_sku,product_name) VALUES(?,?,?);" },
             Case { insertStatement<corvelle_library_favorite_Entity>(),
                 "INSERT or REPLACE INTO corvelle_library_favorite(id,file_name) VALUES(?,?);" },
             Case { insertStatement<corvelle_library_files_update_Entity>(),
                 "INSERT or REPLACE INTO corvelle_update(fileId,old_file_name,old_file_type) VALUES(?,?,?);" },
         })
        EXPECT_EQ(c.statement, c.expected);

    // A product with the largest int id is saved before its favorite and comparison are stored.
    auto m = dam();
    auto product = std::make_shared<corvelle_product_Entity>();
    product->product_id = 2147483647;
    product->product_publish = 1;
    ASSERT_TRUE(m->saveToDatabaseProduct(EntityList<corvelle_product_Entity> { product }));

    // The favorite keeps a unicode SKU and an absent name.
    ASSERT_TRUE(m->saveToDatabaseFavoriteSkuName(2147483647, std::string("SKU ✓"), std::nullopt));
    // A second favorite of the same id fails instead of replacing, so the first SKU and absent
    // name remain and the list still holds one row.
    EXPECT_FALSE(m->saveToDatabaseFavoriteSkuName(2147483647, std::string("other"), std::string("other")));
    auto favorite = m->getFavoriteByFavoriteId(2147483647);
    ASSERT_TRUE(favorite);
    EXPECT_EQ(favorite->product_sku, "SKU ✓");
    EXPECT_EQ(favorite->product_name, std::nullopt);
    ASSERT_EQ(m->getFavorites().size(), 1u);
    EXPECT_EQ(m->getFavorites()[0]->product_sku, "SKU ✓");

    // An empty SKU is stored and read back as an empty text, not as absent.
    ASSERT_TRUE(m->saveToDatabaseCompareSkuName(2147483647, std::string(""), std::string("Größe")));
    // As with favorites, a second comparison for the same id is refused and the first row stays.
    EXPECT_FALSE(m->saveToDatabaseCompareSkuName(2147483647, std::string("other"), std::nullopt));
    auto compare = m->getCompareByCompareId(2147483647);
    ASSERT_TRUE(compare);
    EXPECT_EQ(compare->product_sku, "");
    EXPECT_EQ(compare->product_name, "Größe");
    ASSERT_EQ(m->getCompares().size(), 1u);
    EXPECT_EQ(m->getCompares()[0]->product_name, "Größe");

    // The library favorite uses INSERT or REPLACE, so the second save for id -7 succeeds and its
    // name replaces the first.
    ASSERT_TRUE(m->saveToDatabaseLibraryFavoriteName(-7, std::string("файл.pdf")));
    ASSERT_TRUE(m->saveToDatabaseLibraryFavoriteName(-7, std::string("again.pdf")));
    auto file = m->getLibraryFavoriteByFavoriteId(-7);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->file_id, -7);
    EXPECT_EQ(file->file_name, "again.pdf");

    // oldFileType is left unset and must read back absent.
    auto update = std::make_shared<corvelle_library_files_update_Entity>();
    update->fileID = 61;
    update->oldFileName = "cat ✓.pdf";
    ASSERT_TRUE(m->saveToDatabaseLibraryUpdate(update));
    auto read = m->getLibFileUpdateByFileID(61);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fileID, 61);
    EXPECT_EQ(read->oldFileName, "cat ✓.pdf");
    EXPECT_EQ(read->oldFileType, std::nullopt);

    // _id is not set here; the row's id is assigned by the table, and queryConfig must return that
    // same id, as scalar reads it below.
    auto config = std::make_shared<ConfigEntity>();
    config->clientid = "Acme";
    config->configType = "date_format";
    config->desc = "";
    ASSERT_TRUE(m->syncConfigData(EntityList<ConfigEntity> { config }));
    // Looked up by the config type alone.
    auto stored = m->queryConfig(std::string("date_format"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->_id, scalar("select id from Corvelle_component_config where cfg_type = 'date_format'"));
    EXPECT_EQ(stored->clientid, "Acme");
    EXPECT_EQ(stored->configType, "date_format");
    // An empty desc stays empty, and the unset update_date reads back absent.
    EXPECT_EQ(stored->desc, "");
    EXPECT_EQ(stored->update_date, std::nullopt);
}

// The customer upload's reply names each record's ids under keys of its own:
// each member from its own key, the address's missing texts as empty, the
// other missing texts absent.
TEST_F(RecordRoundTrip, TheCustomerUploadReplyReadsItsOwnKeys)
{
    // The upload reply's content is an object of four named arrays rather than an array of tables;
    // preId fills pid or pID in each record.
    auto reply = decode<RequestUploadCustomer, SubmitCustomerRst>(
        R"({"corvelle_customer":[{"customerId":40,"preId":-1,"customerName":"not read"}],)"
        R"("corvelle_customer_address":[{"preId":-2,"customerId":41,"id":7,"address":"Hauptstraße 1","city":"Köln",)"
        R"("state":"NRW","zip_code":50667},{"preId":"-3"}],)"
        R"("corvelle_customer_attribute":[{"preId":-4,"attributeId":42,"customerId":43,"attributeFieldsId":44,)"
        R"("attributeValue":"VIP"},{}],)"
        R"("corvelle_customer_contact":[{"preId":-5,"customerId":45,"contactId":46,"firstName":"Ana",)"
        R"("lastName":"Núñez","note":""},{"preId":-6}]})");
    ASSERT_TRUE(reply);
    // Only customerId and preId are read from a customer; the name sent comes back absent.
    ASSERT_EQ(reply->customerArry.size(), 1u);
    EXPECT_EQ(reply->customerArry[0].customer_id, 40);
    EXPECT_EQ(reply->customerArry[0].pid, -1);
    EXPECT_EQ(reply->customerArry[0].customer_name, std::nullopt);

    ASSERT_EQ(reply->customerAddress.size(), 2u);
    const auto& address = reply->customerAddress[0];
    EXPECT_EQ(address.pID, -2);
    EXPECT_EQ(address.customerId, 41);
    EXPECT_EQ(address.indexId, 7);
    EXPECT_EQ(address.customerAddress, "Hauptstraße 1");
    EXPECT_EQ(address.customerCity, "Köln");
    EXPECT_EQ(address.customerState, "NRW");
    EXPECT_EQ(address.customerZipCode, "50667");
    // preId sent as the text "-3" reads as the integer -3, and this address's missing texts read
    // as empty, unlike the sync's addresses, which keep them absent.
    EXPECT_EQ(reply->customerAddress[1].pID, -3);
    EXPECT_EQ(reply->customerAddress[1].customerCity, "");

    ASSERT_EQ(reply->customerAttributes.size(), 2u);
    const auto& attribute = reply->customerAttributes[0];
    EXPECT_EQ(attribute.pID, -4);
    EXPECT_EQ(attribute.attribute_id, 42);
    EXPECT_EQ(attribute.customer_id, 43);
    EXPECT_EQ(attribute.attribute_fields_id, 44);
    EXPECT_EQ(attribute.attribute_value, "VIP");
    // An empty attribute object leaves attribute_value absent.
    EXPECT_EQ(reply->customerAttributes[1].attribute_value, std::nullopt);

    ASSERT_EQ(reply->customerContacts.size(), 2u);
    const auto& contact = reply->customerContacts[0];
    EXPECT_EQ(contact.pID, -5);
    EXPECT_EQ(contact.customerID, 45);
    EXPECT_EQ(contact.contactID, 46);
    EXPECT_EQ(contact.first_name, "Ana");
    EXPECT_EQ(contact.last_name, "Núñez");
    // A sent empty note stays empty and an unsent email stays absent; the second contact's first
    // name is absent too, unlike the sync's contacts, which read missing texts as empty.
    EXPECT_EQ(contact.note, "");
    EXPECT_EQ(contact.email, std::nullopt);
    EXPECT_EQ(reply->customerContacts[1].pID, -6);
    EXPECT_EQ(reply->customerContacts[1].first_name, std::nullopt);
}

}  // namespace
