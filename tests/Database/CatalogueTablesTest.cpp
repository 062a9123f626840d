/*
 * Tests the catalogue data access object that dam() returns, against six products saved in SetUp
 * before each test. Each test saves more rows through the same object's save methods, for
 * categories, attributes, tags, related items, prices, images, icons, favourites and library
 * files. It then compares the object's reads with expected ids, names or texts. Several tests
 * cross-check a read of a whole list against the single-record read for each id, or against an
 * order rebuilt in the test. The helpers product, tag and make build entities, and ids turns a
 * product list into its ids in order.
 */
#include "DatabaseFixture.h"

#include "Database/Formats.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace {

// Builds a product entity. A null SKU or tags pointer leaves that field empty, and publish
// defaults to 1.
std::shared_ptr<corvelle_product_Entity> product(
    int id, const char* sku, const char* name, int publish = 1, const char* tags = nullptr)
{
    auto p = std::make_shared<corvelle_product_Entity>();
    p->product_id = id;
    p->product_sku = sku ? std::optional<std::string>(sku) : std::nullopt;
    p->product_name = name;
    p->product_publish = publish;
    p->product_tags = tags ? std::optional<std::string>(tags) : std::nullopt;
    return p;
}

// Aggregate-initialises T from the arguments in member order. Each call must pass the values in
// the entity's field order, as in make<X>(category, product) for a category link.
template <typename T, typename... Args> std::shared_ptr<T> make(Args... args)
{
    return std::make_shared<T>(T { args... });
}

std::shared_ptr<corvelle_tag_entity> tag(int id, const char* name)
{
    auto t = std::make_shared<corvelle_tag_entity>();
    t->tag_id = id;
    t->tag_name = name;
    return t;
}

class CatalogueTables : public DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        // Product 4 has publish 0 and product 5 publish -1; the published reads leave both out.
        // Product 1 has tags with empty pieces. Product 3's SKU "Acme_3" is the placeholder that
        // record reads return blank.
        ASSERT_TRUE(dam()->saveToDatabaseProduct(EntityList<corvelle_product_Entity> {
            product(1, "A", "beta", 1, "red,,blue,"),
            product(2, "B", "Alpha"),
            product(3, "Acme_3", "gamma"),
            product(4, "D", "hidden", 0),
            product(5, "E", "gone", -1),
            product(6, "F", "no tags"),
        }));
    }
    std::vector<int> ids(const EntityList<corvelle_product_Entity>& products)
    {
        std::vector<int> out;
        for (const auto& p : products)
            out.push_back(p->product_id);
        return out;
    }
};

TEST_F(CatalogueTables, ProductReadsAndThePlaceholderSku)
{
    auto m = dam();
    // By id, product 3's placeholder SKU reads back blank. The SKU lookup finds it and returns it
    // as stored.
    EXPECT_EQ(m->getProductByProductId(3)->product_sku, "");
    EXPECT_EQ(m->getProductByProductSKU(std::string("Acme_3"))->product_sku, "Acme_3");
    // The unpublished product 4 is not found by the plain read, but the product model's
    // all-product read still returns it.
    EXPECT_EQ(m->getProductByProductId(4), nullptr);
    EXPECT_EQ(m->productmodel()->getAllProductByProductId(4)->product_id, 4);
    EXPECT_EQ(ids(m->getAllProducts()).size(), 4u);

    struct Case {
        int productId;
        std::vector<std::string> tags;
    };
    // Tags split on commas and keep the empty pieces, so "red,,blue," gives red, "", blue and "".
    // Products 4 and 6 both have no tags, yet the unpublished 4 reads one empty tag and the
    // published 6 reads none.
    for (const auto& c : { Case { 1, { "red", "", "blue", "" } }, Case { 4, { "" } }, Case { 6, {} } })
        EXPECT_EQ(m->getAllTagsByProductID(c.productId), c.tags) << c.productId;
}

TEST_F(CatalogueTables, SearchBindsItsTextAndKeepsContainsMeaning)
{
    auto m = dam();
    struct Case {
        std::string text;
        std::vector<int> found;
    };
    const Case cases[] = {
        { "a", { 2, 1, 3, 6 } },  // by name: Alpha, beta, gamma, no tags
        { "BLU", { 1 } },
        { "' or 1=1 --", {} },
        { "x' union select * from corvelle_product --", {} },
        { "", { 2, 1, 3, 6 } },
        // Typed "%", "_" and "\\" are characters to find, not patterns.
        { "%", {} },
        { "a_p", {} },  // not "Alpha"
        { "a%", {} },
        { "\\", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(m->getProductsBySearchString(c.text)), c.found) << c.text;
}

TEST_F(CatalogueTables, CategoryLinksAndUncategorisedProducts)
{
    auto m = dam();
    using X = corvelle_product_category_xref_Entity;
    // Links are made as (category, product). The second save leaves product 1 in categories 1 and
    // 2 only, while product 2's category-0 link still answers the -1 query.
    ASSERT_TRUE(m->saveToDatabasePxrefC(EntityList<X> { make<X>(9, 1), make<X>(0, 2) }));
    ASSERT_TRUE(m->saveToDatabasePxrefC(EntityList<X> { make<X>(1, 1), make<X>(2, 1) }));
    EXPECT_EQ(m->getCategoryIDsByProductid(1), (std::vector<std::string> { "1", "2" }));
    EXPECT_EQ(ids(m->getProductsByCategory_id(-1)), (std::vector<int> { 2 }));
    // Category 0 read directly returns nothing; the uncategorised products come from -1.
    EXPECT_TRUE(m->getProductsByCategory_id(0).empty());
    EXPECT_EQ(ids(m->getProductsByCategory_id(2)), (std::vector<int> { 1 }));
}

// What the list screens read instead of whole records: the ids of the same
// products in the same order, counts per category, and records or one column
// for a list of ids, in the list's order.
TEST_F(CatalogueTables, ListScreensReadIdsCountsAndRowsByIdAsTheRecordQueriesDo)
{
    auto m = dam();
    using X = corvelle_product_category_xref_Entity;
    // Category 9 holds 1, 3 and the unpublished 4; 2 and 6 have none (category 0).
    ASSERT_TRUE(m->saveToDatabasePxrefC(
        EntityList<X> { make<X>(9, 1), make<X>(9, 3), make<X>(9, 4), make<X>(0, 2), make<X>(0, 6) }));
    EXPECT_EQ(m->getAllProductIds(), ids(m->getAllProducts()));
    // Category 5 has no links, so its check compares two empty lists.
    for (int category : { 9, -1, 0, 5 })
        EXPECT_EQ(m->getProductIdsByCategory_id(category), ids(m->getProductsByCategory_id(category))) << category;
    const auto counts = m->getProductCountsByCategory();
    // The unpublished product 4 is not counted, so category 9 counts 2, and category 0 counts
    // products 2 and 6.
    EXPECT_EQ(counts, (std::unordered_map<int, int> { { 9, 2 }, { 0, 2 } }));

    // Any publish state, the list's order and repeats kept, null for no row.
    const auto rows = m->getProductsByProductIds({ 3, 4, 99, 1, 3 });
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0]->product_name, "gamma");
    EXPECT_EQ(rows[1]->product_name, "hidden");
    EXPECT_EQ(rows[2], nullptr);
    EXPECT_EQ(rows[3]->product_name, "beta");
    EXPECT_EQ(rows[4]->product_id, 3);
    EXPECT_TRUE(m->getProductsByProductIds({}).empty());

    // A few ids are looked up, most of the table is read through: the same texts either way.
    using Texts = std::vector<std::optional<std::string>>;
    struct Case {
        std::vector<int> ids;
        std::string column;
        Texts texts;
    };
    const Case cases[] = {
        { { 6 }, "product_name", { "no tags" } },
        { { 2, 99 }, "product_sku", { "B", std::nullopt } },
        { { 6, 5, 4, 3, 2, 1 }, "product_name", { "no tags", "gone", "hidden", "gamma", "Alpha", "beta" } },
        // "Acme_3" is the client's placeholder SKU for product 3, which records read as blank.
        { { 3, 1, 2, 3 }, "product_sku", { "", "A", "B", "" } },
        { { 1, 2 }, "product_s_desc; drop table corvelle_product", { std::nullopt, std::nullopt } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(m->getProductTextsByProductIds(c.ids, c.column), c.texts) << c.column << " of " << c.ids.size();
    EXPECT_EQ(m->getAllProductIds().size(), 4u);
}

// The catalogue's name order read in one query must be the order a stable
// byte-wise sort of the names gives: absent and blank names first, ties by id,
// upper case before lower, a prefix before its longer names, bytes above 127
// (accented letters) last, a name stored as a blob sorted by its bytes.
TEST_F(CatalogueTables, TheAllProductsNameOrderIsTheStableSortOfTheNames)
{
    auto m = dam();
    auto unnamed = product(7, "G", "");
    // Product 7's name is absent rather than blank, so it sorts level with product 8's empty name.
    unnamed->product_name = std::nullopt;
    ASSERT_TRUE(m->saveToDatabaseProduct(EntityList<corvelle_product_Entity> {
        unnamed,
        product(8, "H", ""),
        product(9, "I", "beta"),
        product(10, "J",
            "\xc3\x89"
            "b\xc3\xa8ne"),
        product(11, "K", "bet"),
        product(12, "L", "x"),
    }));
    // Written with raw SQL after the save so that the column holds a blob rather than the text the
    // entity save stores.
    ASSERT_TRUE(db()->executeUpdate("update corvelle_product set product_name = x'626574' where product_id = 12"));

    const auto byName = m->getAllProductIdsByName();
    // Products 1 and 9 are both named "beta" and keep id order, and "bet" comes before them as
    // their prefix.
    EXPECT_EQ(byName, (std::vector<int> { 7, 8, 2, 11, 12, 1, 9, 3, 6, 10 }));

    auto ids = m->getAllProductIds();
    // Every product, including the unpublished ones, goes into the rebuilt order.
    const auto names = m->getProductTextsByProductIds(ids, "product_name");
    std::vector<size_t> order(ids.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts positions instead of ids, so equal names keep the order getAllProductIds gave.
    // value_or("") makes an absent name equal to a blank one. std::string compares characters as
    // unsigned bytes, so bytes above 127 sort after all ASCII.
    std::stable_sort(
        order.begin(), order.end(), [&](size_t a, size_t b) { return names[a].value_or("") < names[b].value_or(""); });
    std::vector<int> sorted;
    for (size_t i : order)
        sorted.push_back(ids[i]);
    EXPECT_EQ(byName, sorted);
}

TEST_F(CatalogueTables, SavingAProductClearsItsAttributes)
{
    auto m = dam();
    using A = corvelle_product_attribute_Entity;
    using F = corvelle_fields_product_attribute_Entity;
    // Field 7 is the attribute definition named "Colour" that the cell read joins to.
    ASSERT_TRUE(m->saveToDatabaseFieldsProductAttribute(
        EntityList<F> { make<F>(7, std::string("Colour"), std::nullopt, std::nullopt, 1, 1) }));
    ASSERT_TRUE(m->saveToDatabaseProductAttribute(
        EntityList<A> { make<A>(1, 1, 7, std::string("Red|Blue"), std::string("Red")) }));
    // The fourth value of an attribute row is its selection list and the fifth its chosen value,
    // as the joined text shows.
    EXPECT_EQ(
        scalar("select attribute_value || '/' || selection_list from corvelle_product_attribute"), "Red/Red|Blue");
    auto cells = m->getProductAttributeByProductId(1);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0]->fieldName, "Colour");
    EXPECT_EQ(cells[0]->attributeList, "Red|Blue");
    // Saving product 1 again removes its attribute rows, so a product re-sync also drops
    // attributes saved before it.
    ASSERT_TRUE(m->saveToDatabaseProduct(EntityList<corvelle_product_Entity> { product(1, "A", "beta") }));
    EXPECT_TRUE(m->getProductAttributeByProductId(1).empty());
    // A missing list is refused rather than treated as empty.
    EXPECT_FALSE(m->saveToDatabaseProduct(std::nullopt));
}

TEST_F(CatalogueTables, TagsGroupTheirPublishedProducts)
{
    auto m = dam();
    using T = corvelle_tag_entity;
    using L = corvelle_product_related_tag_Entity;
    ASSERT_TRUE(m->saveToDatabaseProductTag(EntityList<T> { tag(1, "red"), tag(2, "lonely") }));
    // Links are (product, tag). Tag 1 links products 1, 2 and the unpublished 4.
    ASSERT_TRUE(m->saveToDatabaseProductRelatedTag(EntityList<L> { make<L>(1, 1), make<L>(2, 1), make<L>(4, 1) }));
    auto tags = m->getAllProductTags();
    ASSERT_EQ(tags.size(), 2u);
    // The tag's product list leaves out the unpublished 4, yet the read by product id still finds
    // its tag.
    EXPECT_EQ(tags[0]->products, (std::vector<int> { 1, 2 }));
    EXPECT_TRUE(tags[1]->products.empty());
    EXPECT_EQ(m->getTagsByProductID(4).size(), 1u);
    // Saving an empty tag list clears every tag.
    ASSERT_TRUE(m->saveToDatabaseProductTag(EntityList<T> {}));
    EXPECT_TRUE(m->getAllProductTags().empty());
}

TEST_F(CatalogueTables, RelatedProductsAreBoundAsAList)
{
    auto m = dam();
    using R = corvelle_product_related_Entity;
    ASSERT_TRUE(m->saveToDatabaseProductrelated(EntityList<R> {
        make<R>(1, std::string("A,B,D")), make<R>(2, std::string("A")), make<R>(6, std::string("x') or ('1'='1")) }));
    auto related = m->getrelatedProductIDsByProductid(1);
    ASSERT_TRUE(related);
    // "A,B,D" gives products 2 and 1; D belongs to the unpublished product 4 and is left out.
    EXPECT_EQ(ids(*related), (std::vector<int> { 2, 1 }));
    EXPECT_FALSE(m->getrelatedProductIDsByProductid(2));
    EXPECT_FALSE(m->getrelatedProductIDsByProductid(9));
    ASSERT_TRUE(m->getrelatedProductIDsByProductid(6));
    // The quoted text matches no SKU, so the result is an empty list, not a null.
    EXPECT_TRUE(m->getrelatedProductIDsByProductid(6)->empty());
}

TEST_F(CatalogueTables, DiscountIsInForceOnlyBetweenItsDates)
{
    // The manual clock pins the current time, so the windows below, some only one second wide, are
    // judged against a known now.
    auto clock = ManualClock::install(1'800'000'000.0);
    const double now = 1'800'000'000.0;
    struct Case {
        double price;
        std::optional<double> start;
        std::optional<double> end;
        bool inForce;
    };
    const Case cases[] = {
        { 10, now - 3600, now + 3600, true },
        { 10, now - 3600, now - 1, false },
        { 10, now + 1, now + 3600, false },
        { 10, std::nullopt, std::nullopt, false },
        { -1, now - 3600, now + 3600, false },
    };
    auto m = dam();
    for (const auto& c : cases) {
        auto p = std::make_shared<corvelle_product_price_Entity>();
        // Every case saves price id 1 for product 1, so each read sees only the case just saved.
        p->price_id = 1;
        p->product_id = 1;
        p->price = c.price;
        p->discount_price = 8;
        p->currency = "USD";
        if (c.start)
            p->discount_start_date = Date { *c.start };
        if (c.end)
            p->discount_end_date = Date { *c.end };
        ASSERT_TRUE(m->saveToDatabasePrice(EntityList<corvelle_product_price_Entity> { p }));
        auto read = m->getPriceEntityByProductId(1);
        EXPECT_EQ(read->discount_flag, c.inForce) << c.price;
        // With a negative price, the discount text is blank even though a discount price is set.
        EXPECT_EQ(read->strDiscountPrice(), c.price < 0 ? "" : "$8.00");
    }
    // A product with no price row reads as an empty record, not a null: no discount and no
    // currency.
    auto none = m->getPriceEntityByProductId(99);
    EXPECT_FALSE(none->discount_flag);
    EXPECT_FALSE(none->currency);
}

// The prices of a whole list in one read give each product the record its
// own read gives: of several rows the one with the highest id, a discount in
// force only inside its dates, and an empty record without any row.
TEST_F(CatalogueTables, PricesOfAListReadAsEachProductsOwnRead)
{
    // Uses the real clock. The 60-second windows around now keep the in-force cases stable while
    // the test runs.
    const double now = Formats::currentTimeInterval();
    auto price = [&](int priceId, int productId, double amount, double start, double end, const char* currency) {
        auto p = std::make_shared<corvelle_product_price_Entity>();
        p->price_id = priceId;
        p->product_id = productId;
        p->price = amount;
        p->discount_price = amount / 2;
        p->currency = currency;
        p->discount_start_date = Date { start };
        p->discount_end_date = Date { end };
        // The tier text carries the price id, so the comparison below also shows which row was
        // picked.
        p->tier_quantity_price = std::string("10:") + std::to_string(priceId);
        return p;
    };
    auto m = dam();
    // Product 2's rows are saved highest id first, so neither the order of
    // saving nor of reading can pass for "the last row". Twenty more products
    // make the table big enough that a short list is looked up by its ids and
    // a list of most of the table is read by going through the table.
    EntityList<corvelle_product_price_Entity> rows {
        price(1, 1, 10, now - 60, now + 60, "USD"),
        price(9, 2, 30, now - 60, now - 1, "EUR"),
        price(4, 2, 20, now - 60, now + 60, "CNY"),
        price(7, 3, -1, now - 60, now + 60, "USD"),
    };
    std::vector<int> most { 3, 1, 2, 99, 1 };
    for (int product = 100; product < 120; ++product) {
        rows.push_back(price(product, product, product, now - 60, now + 60, "USD"));
        most.push_back(product);
    }
    ASSERT_TRUE(m->saveToDatabasePrice(rows));
    std::vector<int> few { 3, 1, 2, 99, 1 };
    for (const auto* ids : { &few, &most }) {
        SCOPED_TRACE(ids->size());
        auto all = m->getPriceEntitiesByProductIds(*ids);
        // The result maps each distinct id to a record. The list of five holds 3, 1, 2, 99, 1:
        // four distinct ids, one of them 99 with no row, giving 4 entries. The longer list of 25
        // gives 24.
        EXPECT_EQ(all.size(), ids->size() - 1);
        for (int id : *ids) {
            SCOPED_TRACE(id);
            auto own = m->getPriceEntityByProductId(id);
            ASSERT_TRUE(all[id]);
            const auto& listed = *all[id];
            EXPECT_EQ(listed.price_id, own->price_id);
            EXPECT_EQ(listed.product_id, own->product_id);
            EXPECT_EQ(listed.price, own->price);
            EXPECT_EQ(listed.discount_price, own->discount_price);
            EXPECT_EQ(listed.currency, own->currency);
            EXPECT_EQ(listed.tier_quantity_price, own->tier_quantity_price);
            EXPECT_EQ(listed.discount_flag, own->discount_flag);
            EXPECT_EQ(listed.strPrice(), own->strPrice());
        }
        // Product 2's rows were saved with id 9 before id 4, yet id 9 is picked.
        EXPECT_EQ(all[2]->price_id, 9);
        EXPECT_FALSE(all[2]->discount_flag) << "the standing row's discount has ended";
        EXPECT_TRUE(all[1]->discount_flag);
        EXPECT_FALSE(all[99]->currency);
    }
    // An empty list of ids gives an empty result.
    EXPECT_TRUE(m->getPriceEntitiesByProductIds({}).empty());
}

TEST_F(CatalogueTables, CategoryTreeReadsAndCyclesEnd)
{
    auto m = dam();
    auto category = [](int id, const char* name, int parent, int publish = 1) {
        auto c = std::make_shared<corvelle_category_Entity>();
        c->category_id = id;
        c->category_name = name;
        c->category_parent_id = parent;
        c->category_publish = publish;
        return c;
    };
    // Products of a category sort by name. Here "apparel" comes before "Bikes", which a byte-wise
    // sort would reverse.
    ASSERT_TRUE(m->saveToDatabaseCategory(EntityList<corvelle_category_Entity> { category(1, "Bikes", 0),
        category(2, "apparel", 0), category(3, "hidden", 1, 0), category(4, "Road", 1),
        // A cycle from the server: 10 -> 11 -> 10, and 12 its own parent.
        category(10, "Loop A", 11), category(11, "Loop B", 10), category(12, "Self", 12),
        category(13, "Under loop", 10) }));
    auto names = [](const EntityList<corvelle_category_Entity>& list) {
        std::vector<std::string> out;
        for (const auto& c : list)
            out.push_back(c->category_name.value_or(""));
        return out;
    };
    EXPECT_EQ(names(m->getCategoryWithParentCategoryid(0)),
        (std::vector<std::string> { "apparel", "Bikes", "Loop A", "Loop B", "Self" }));
    // The unpublished category 3 is not listed among category 1's children.
    EXPECT_EQ(names(m->getCategoryWithParentCategoryid(1)), (std::vector<std::string> { "Road" }));
    // The unpublished category 3 still reports its parent.
    EXPECT_EQ(m->getParentCategoryId(3), 1);
    // Reading the unpublished category by id gives a record with id 0, not a null.
    EXPECT_EQ(m->getCategoryWithCategoryid(3)->category_id, 0);

    // Every walk up and down ends.
    for (int start : { 10, 11, 12, 13, 4 }) {
        int id = start;
        int steps = 0;
        // Climbs parents until it reaches 0. The 50-step cap stops the loop if a cycle were
        // followed, and fewer than 50 steps means the walk ended.
        while (id != 0 && steps < 50) {
            id = m->getParentCategoryId(id);
            ++steps;
        }
        EXPECT_LT(steps, 50) << start;
    }
    std::function<int(int, int)> walkDown = [&](int id, int depth) {
        // Stops descending past depth 50, so a cycle read from the root would show as a depth
        // above the limit rather than endless recursion.
        if (depth > 50)
            return depth;
        int deepest = depth;
        for (const auto& child : m->getCategoryWithParentCategoryid(id))
            deepest = std::max(deepest, walkDown(child->category_id, depth + 1));
        return deepest;
    };
    EXPECT_LT(walkDown(0, 0), 50);
    // Category 10, though read as top level, still lists the category hanging below it.
    EXPECT_EQ(names(m->getCategoryWithParentCategoryid(10)), (std::vector<std::string> { "Under loop" }));
    // A category on a loop reads as top level; one hanging below a loop keeps its parent.
    for (auto [id, parent] :
        std::vector<std::pair<int, int>> { { 4, 1 }, { 1, 0 }, { 10, 0 }, { 11, 0 }, { 12, 0 }, { 13, 10 }, { 99, 0 } })
        EXPECT_EQ(m->getParentCategoryId(id), parent) << id;
}

TEST_F(CatalogueTables, LibraryCategoryParentsEndOnLoops)
{
    auto m = dam();
    auto category = [](int id, int parent) {
        auto c = std::make_shared<corvelle_library_category_Entity>();
        c->categoryID = id;
        c->name = "C" + std::to_string(id);
        // Every category is published except 3.
        c->published = id != 3;
        c->parent_id = parent;
        return c;
    };
    ASSERT_TRUE(m->saveToDatabaseLibraryCategory(EntityList<corvelle_library_category_Entity> { category(1, 0),
        category(2, 1), category(3, 2), category(10, 11), category(11, 10), category(12, 12), category(13, 10) }));
    // An unpublished category still links its children upwards.
    for (auto [id, parent] : std::vector<std::pair<int, int>> {
             { 1, 0 }, { 2, 1 }, { 3, 2 }, { 10, 0 }, { 11, 0 }, { 12, 0 }, { 13, 10 }, { 99, 0 } })
        EXPECT_EQ(m->getLibParentCategoryIDByCategoryID(id), parent) << id;
}

TEST_F(CatalogueTables, ImagesAndTheTopBarIcon)
{
    auto m = dam();
    // Images are given as (id, key, default flag, publish flag, thumb); every image uses the same
    // full address.
    auto image = [](int id, int key, int isDefault, int publish, const char* thumb) {
        auto i = std::make_shared<corvelle_image_Entity>();
        i->image_id = id;
        i->key_id = key;
        i->image_isdault = isDefault;
        i->image_publis = publish;
        i->image_thumb_address = thumb ? std::optional<std::string>(thumb) : std::nullopt;
        i->image_full_address = "full.png";
        return i;
    };
    ASSERT_TRUE(m->saveToDatabaseImage(EntityList<corvelle_image_Entity> {
        image(1, 1, 0, 1, "a.png"), image(2, 1, 0, 1, nullptr), image(3, 2, 1, 0, "c.png") }));
    // Saving image 1 again updates it in place and keeps images 2 and 3.
    ASSERT_TRUE(m->saveToDatabaseImage(EntityList<corvelle_image_Entity> { image(1, 1, 0, 1, "a2.png") }));
    // Key 1 has no default image, so the single-image read returns null. Key 2's default image is
    // unpublished and also reads null.
    EXPECT_EQ(m->getImageByKeyId(1), nullptr);
    EXPECT_EQ(m->getManyImageByKeyId(1).size(), 2u);
    EXPECT_EQ(m->getImageByKeyId(2), nullptr);
    auto published = m->getPublishImages(true);
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[0]["imageThumb"].stringValue(), "a2.png");
    // Image 2 has no thumb, so its dictionary has no "imageThumb" entry at all rather than an
    // empty one.
    EXPECT_FALSE(published[1].contains("imageThumb"));

    auto icon = std::make_shared<corvelle_icon_Entity>();
    icon->_id = 1;
    icon->title = "top bar";
    icon->name = "topbar.png";
    icon->publish = 1;
    ASSERT_TRUE(m->saveToDatabaseIcon(EntityList<corvelle_icon_Entity> { icon }));
    EXPECT_EQ(m->getFullImagePathByTitle(std::string("top bar")), "topbar.png");
    // An empty title finds no icon.
    EXPECT_EQ(m->getFullImagePathByTitle(std::string("")), std::nullopt);
    EXPECT_EQ(m->getAllIconAddress(), (std::vector<std::string> { "topbar.png" }));
}

TEST_F(CatalogueTables, FavouritesAndCompareHoldAProductOnce)
{
    auto m = dam();
    EXPECT_TRUE(m->saveToDatabaseFavoriteSkuName(3, std::string("Acme_3"), std::string("gamma")));
    // Marking the same product a second time is refused.
    EXPECT_FALSE(m->saveToDatabaseFavoriteSkuName(3, std::string("Acme_3"), std::string("gamma")));
    EXPECT_TRUE(m->saveToDatabaseFavoriteSkuName(5, std::string("E"), std::string("gone")));
    EXPECT_TRUE(m->saveToDatabaseFavoriteSkuName(77, std::string("M"), std::string("missing")));
    auto favorites = m->getFavorites();
    // Products 5 (publish -1) and 77 (no product row) are saved but not listed. The one favourite
    // shows product 3's placeholder SKU as blank.
    ASSERT_EQ(favorites.size(), 1u);
    EXPECT_EQ(favorites[0]->product_sku, "");
    // Read by its id, the favourite returns the SKU it was saved with.
    EXPECT_EQ(m->getFavoriteByFavoriteId(3)->product_sku, "Acme_3");

    for (int id : { 3, 5, 77 })
        EXPECT_TRUE(m->saveToDatabaseCompareSkuName(id, std::string("s"), std::string("n")));
    EXPECT_FALSE(m->saveToDatabaseCompareSkuName(3, std::string("s"), std::string("n")));
    std::vector<int> compared;
    for (const auto& c : m->getCompares())
        compared.push_back(c->product_id);
    // The compare list keeps product 77, which has no product row, but drops product 5.
    EXPECT_EQ(compared, (std::vector<int> { 3, 77 }));
    m->deleteSingleCompareByCompareId(1000);
    m->deleteSingleFavoriteByFavoriteId(3);
    EXPECT_EQ(m->getFavoriteByFavoriteId(3), nullptr);
}

TEST_F(CatalogueTables, LibraryFilesSearchOnlyKnownOrderingsAndRelatedFiles)
{
    auto m = dam();
    // Files are given as (id, title, category, published), and the file name is the title plus
    // ".pdf".
    auto file = [](int id, const char* title, int category, int published) {
        auto f = std::make_shared<corvelle_library_files_Entity>();
        f->file_id = id;
        f->title = title;
        f->file_name = std::string(title) + ".pdf";
        f->category = category;
        f->published = published;
        return f;
    };
    ASSERT_TRUE(m->saveToDatabaseLibraryFiles(EntityList<corvelle_library_files_Entity> {
        file(1, "beta", 0, 1), file(2, "Alpha", 5, 1), file(3, "gamma's", 5, 0) }));
    auto category = std::make_shared<corvelle_library_category_Entity>();
    category->categoryID = 5;
    category->name = "Docs";
    category->published = 0;
    ASSERT_TRUE(m->saveToDatabaseLibraryCategory(EntityList<corvelle_library_category_Entity> { category }));
    // Only the two published files are searched. File 3's apostrophe is never reached, so the
    // single-quote search below finds nothing.
    EXPECT_EQ(m->getLibFilesBysearchNameOrderBy(std::string(""), std::string("title")).size(), 2u);
    EXPECT_EQ(m->getLibFilesBysearchNameOrderBy(std::string("'"), std::string("title")).size(), 0u);
    EXPECT_EQ(m->getLibFilesBysearchNameOrderBy(std::string("%"), std::string("title")).size(), 0u);
    // If "_" counted as any one character, "_eta" would match "beta". It finds nothing.
    EXPECT_EQ(m->getLibFilesBysearchNameOrderBy(std::string("_eta"), std::string("title")).size(), 0u);
    // An ordering text with a second statement returns no files rather than running it.
    EXPECT_TRUE(
        m->getLibFilesBysearchNameOrderBy(std::string(""), std::string("title; drop table corvelle_library_files"))
            .empty());
    EXPECT_EQ(m->getAllLibFiles().size(), 2u);
    // Category 5 is unpublished, and this read returns nothing for it though file 2 in it is
    // published; the catalogue-id read below still finds file 2.
    EXPECT_TRUE(m->getLibraryFilesByCategory_id(5).empty());
    EXPECT_EQ(m->getLibFilesBycatalogId(5).size(), 1u);
    EXPECT_EQ(m->getTitleByFileName(std::string("beta.pdf")), "beta");

    using L = corvelle_product_related_files_Entity;
    // Links are (product, SKU, file id).
    ASSERT_TRUE(m->saveToDatabaseProductRelatedFile(
        EntityList<L> { make<L>(1, std::string("A"), 1), make<L>(1, std::string("A"), 2) }));
    // An empty list of links is refused.
    EXPECT_FALSE(m->saveToDatabaseProductRelatedFile(EntityList<L> {}));
    EXPECT_EQ(m->getProductRelatedFilesByProductId(1).size(), 2u);
}

TEST_F(CatalogueTables, LibraryFavouritesHoldAFileOnce)
{
    auto m = dam();
    EXPECT_EQ(m->getLibraryFavoriteByFavoriteId(4), nullptr) << "nothing before any file was marked";
    // Deleting a favourite that does not exist is done before any file is marked.
    m->deleteLibraryFavoriteByFavoriteId(4);
    ASSERT_TRUE(m->saveToDatabaseLibraryFavoriteName(4, std::string("a.pdf")));
    // The second save for the same id replaces the first, leaving one row with the later file
    // name.
    ASSERT_TRUE(m->saveToDatabaseLibraryFavoriteName(4, std::string("b.pdf")));
    auto favourite = m->getLibraryFavoriteByFavoriteId(4);
    ASSERT_NE(favourite, nullptr);
    EXPECT_EQ(favourite->file_name, "b.pdf");
    EXPECT_EQ(scalar("select count(*) from corvelle_library_favorite"), "1");
    m->deleteLibraryFavoriteByFavoriteId(4);
    EXPECT_EQ(m->getLibraryFavoriteByFavoriteId(4), nullptr);
}

}  // namespace

// A product's documents are the published library files linked to its SKU,
// by title; another product's links and unpublished files stay out.
TEST_F(CatalogueTables, RelatedFilesAreTheProductsPublishedDocumentsByTitle)
{
    auto m = dam();
    auto file = [](int id, const char* title, int published) {
        auto f = std::make_shared<corvelle_library_files_Entity>();
        f->file_id = id;
        f->title = title;
        f->file_name = std::string(title) + ".pdf";
        f->published = published;
        return f;
    };
    // Files are (id, title, published). File 3 is unpublished and file 4 belongs only to product
    // 2.
    ASSERT_TRUE(m->saveToDatabaseLibraryFiles(EntityList<corvelle_library_files_Entity> {
        file(1, "beta", 1), file(2, "Alpha", 1), file(3, "gamma", 0), file(4, "delta", 1) }));
    using L = corvelle_product_related_files_Entity;
    ASSERT_TRUE(m->saveToDatabaseProductRelatedFile(EntityList<L> { make<L>(1, std::string("A"), 1),
        make<L>(1, std::string("A"), 2), make<L>(1, std::string("A"), 3), make<L>(2, std::string("B"), 4) }));
    auto read = [&](int productId) {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& f : m->getProductRelatedFilesByProductId(productId))
            out.emplace_back(f->file_id, f->file_name.value_or(""));
        return out;
    };
    using Files = std::vector<std::pair<int, std::string>>;
    // Product 1's link to the unpublished file 3 is dropped, and the rest come in title order:
    // "Alpha" before "beta".
    EXPECT_EQ(read(1), (Files { { 2, "Alpha.pdf" }, { 1, "beta.pdf" } }));
    EXPECT_EQ(read(2), (Files { { 4, "delta.pdf" } }));
    // A product with no links reads an empty list.
    EXPECT_EQ(read(3), Files {});
    // A new list of links replaces the old one whole.
    ASSERT_TRUE(m->saveToDatabaseProductRelatedFile(EntityList<L> { make<L>(2, std::string("B"), 1) }));
    // The new list holds only product 2's link, and product 1's earlier links are gone with the
    // rest.
    EXPECT_EQ(read(1), Files {});
    EXPECT_EQ(read(2), (Files { { 1, "beta.pdf" } }));
}
