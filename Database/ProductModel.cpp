/*
 * Reads and writes the product catalogue in SQLite: published products, product ids for list
 * screens, per-category counts, attribute cells, and tags with the products linked to them. Reads
 * go through database() and return empty or null when it is missing. They turn result sets into
 * entities through readProducts or the local groupTags. Lookups by a list of ids use a Places
 * index, so rows that arrive in table order land at the caller's positions. Saves run in one
 * transaction or batch, and the tag saves clear their table first. moveDataForUpdate fills the tag
 * tables from each product's comma-separated tags text, so those tables have to exist before it
 * runs.
 */
#include "Database/ProductModel.h"

#include "Database/ModelSupport.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSString.h"

#include <algorithm>

using namespace ModelSupport;

namespace {

constexpr const char* kTagTableSQL = "create table if not exists corvelle_product_tag(tag_id INTEGER PRIMARY KEY "
                                     "AUTOINCREMENT,tag_name VARCHAR(64) NOT NULL UNIQUE)";
constexpr const char* kRelatedTagTableSQL
    = "create table if not exists corvelle_product_related_tag(id INTEGER PRIMARY KEY AUTOINCREMENT NOT "
      "NULL,product_id INTEGER NOT NULL,tag_id INTEGER NOT NULL)";

// Folds rows ordered by tag_id into one tag per run of equal tag_id, adding each row's product_id
// to that tag. Rows of one tag must be adjacent, or the tag appears twice. With skipZeroProduct a
// product_id of 0 is dropped. For example, the rows (3,a,0), (5,b,7), (5,b,9) give tag a with no
// products and tag b with [7,9].
EntityList<corvelle_tag_entity> groupTags(const std::shared_ptr<SQLResultSet>& rs, bool skipZeroProduct)
{
    EntityList<corvelle_tag_entity> tags;
    if (!rs)
        return tags;
    while (rs->next()) {
        const int tagId = rs->intForColumn("tag_id");
        if (tags.empty() || tags.back()->tag_id != tagId) {
            auto tag = std::make_shared<corvelle_tag_entity>();
            tag->tag_id = tagId;
            // A NULL tag name is read as an empty text.
            tag->tag_name = rs->stringForColumn("tag_name").value_or(std::string());
            tags.push_back(std::move(tag));
        }
        const int productId = rs->intForColumn("product_id");
        if (!skipZeroProduct || productId != 0)
            tags.back()->products.push_back(productId);
    }
    return tags;
}

// Reads every row and keeps the last one, which is the only one for the "limit 0,1" queries below.
// No row gives nullptr. blankPlaceholder is passed through to readProducts unchanged.
std::shared_ptr<corvelle_product_Entity> lastProduct(
    const std::shared_ptr<SQLResultSet>& rs, bool blankPlaceholder = true)
{
    auto products = readProducts(rs, blankPlaceholder);
    return products.empty() ? nullptr : products.back();
}

}  // namespace

// ---- ProductModel ----

EntityList<corvelle_product_Entity> ProductModel::getAllProducts()
{
    auto db = database();
    return db ? readProducts(db->executeQuery("select * from corvelle_product where product_publish = 1"))
              : EntityList<corvelle_product_Entity> {};
}

EntityList<corvelle_product_Entity> ProductModel::getProductsByCategory_id(int categoryId)
{
    auto db = database();
    if (!db)
        return {};
    // A change to either filter has to be made in getProductIdsByCategory_id too, because list
    // screens use those ids in place of these records.
    if (categoryId == -1)
        return readProducts(db->executeQuery("select * from corvelle_product p,corvelle_product_category_xref x where "
                                             "p.product_id = x.product_id and p.product_publish = 1 "
                                             "and x.category_id = 0"));
    return readProducts(db->executeQuery("select * from corvelle_product p,corvelle_product_category_xref x where "
                                         "p.product_id = x.product_id and p.product_publish = 1 "
                                         "and x.category_id = ?  and x.category_id <>0",
        categoryId));
}

std::shared_ptr<corvelle_product_Entity> ProductModel::getProductByProductId(int productId)
{
    auto db = database();
    // "limit 0,1" keeps at most one row. An unpublished or unknown id gives nullptr.
    return db ? lastProduct(db->executeQuery(
               "select * from corvelle_product where product_publish = 1 and product_id = ? limit 0,1", productId))
              : nullptr;
}

std::vector<int> ProductModel::getAllProductIds()
{
    std::vector<int> ids;
    auto db = database();
    // Uses the same filter as getAllProducts, so the ids match its records.
    auto rs = db ? db->executeQuery("select product_id from corvelle_product where product_publish = 1") : nullptr;
    while (rs && rs->next())
        ids.push_back(rs->intForColumnIndex(0));
    return ids;
}

std::vector<int> ProductModel::getAllProductIdsByName()
{
    std::vector<int> ids;
    auto db = database();
    // Ties keep the id order the unsorted read gives; the cast makes a name
    // stored as a blob sort among the texts, as its bytes do once read.
    auto rs = db ? db->executeQuery("select product_id from corvelle_product where product_publish = 1 "
                                    "order by ifnull(cast(product_name as text), ''), product_id")
                 : nullptr;
    while (rs && rs->next())
        ids.push_back(rs->intForColumnIndex(0));
    return ids;
}

std::vector<int> ProductModel::getProductIdsByCategory_id(int categoryId)
{
    std::vector<int> ids;
    auto db = database();
    if (!db)
        return ids;
    // Uses the same two branches as getProductsByCategory_id but selects only p.product_id.
    auto rs = categoryId == -1
        ? db->executeQuery("select p.product_id from corvelle_product p,corvelle_product_category_xref x where "
                           "p.product_id = x.product_id and p.product_publish = 1 and x.category_id = 0")
        : db->executeQuery("select p.product_id from corvelle_product p,corvelle_product_category_xref x where "
                           "p.product_id = x.product_id and p.product_publish = 1 "
                           "and x.category_id = ?  and x.category_id <>0",
            categoryId);
    while (rs && rs->next())
        ids.push_back(rs->intForColumnIndex(0));
    return ids;
}

std::unordered_map<int, int> ProductModel::getProductCountsByCategory()
{
    std::unordered_map<int, int> counts;
    auto db = database();
    // Counts come from xref rows, so a product linked twice to one category is counted twice.
    // Category 0 holds the uncategorised products. A category with no published product is absent
    // from the map rather than mapped to 0.
    auto rs = db ? db->executeQuery("select x.category_id, count(*) from corvelle_product_category_xref x, "
                                    "corvelle_product p where p.product_id = x.product_id and p.product_publish = 1 "
                                    "group by x.category_id")
                 : nullptr;
    while (rs && rs->next())
        counts[rs->intForColumnIndex(0)] = rs->intForColumnIndex(1);
    return counts;
}

namespace {

// Builds the JSON array text that json_each takes. The size check puts a comma before every id
// after the first, so {4,17} gives "[4,17]" and an empty list gives "[]". Duplicate ids are kept.
std::string jsonIds(const std::vector<int>& productIds)
{
    std::string ids = "[";
    for (int id : productIds) {
        if (ids.size() > 1)
            ids += ',';
        ids += std::to_string(id);
    }
    ids += ']';
    return ids;
}

// Each id of a list beside its place in it, sorted by id, so that a row read
// finds its places by a binary search, with no allocation per id.
class Places {
public:
    // Pairs each id with its index and sorts the pairs, ordering first by id and then by index.
    explicit Places(const std::vector<int>& productIds)
    {
        m_sorted.reserve(productIds.size());
        for (size_t i = 0; i < productIds.size(); ++i)
            m_sorted.emplace_back(productIds[i], i);
        std::sort(m_sorted.begin(), m_sorted.end());
    }
    template <typename Visit> void forEachPlaceOf(int id, Visit&& visit) const
    {
        // Searching for (id, 0) lands on the first pair of that id, because 0 is the smallest
        // index. The loop then visits every index of that id in ascending order. For example, ids
        // {9,4,9} sort to (4,1), (9,0), (9,2), so id 9 visits index 0 and then index 2.
        auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), std::pair<int, size_t>(id, 0));
        for (; it != m_sorted.end() && it->first == id; ++it)
            visit(it->second);
    }

private:
    std::vector<std::pair<int, size_t>> m_sorted;
};

}  // namespace

EntityList<corvelle_product_Entity> ProductModel::getProductsByProductIds(const std::vector<int>& productIds)
{
    // Sized up front with nulls, so the result always has productIds.size() entries, even with no
    // database. An id with no row stays null.
    EntityList<corvelle_product_Entity> products(productIds.size());
    auto db = database();
    if (!db || productIds.empty())
        return products;
    const Places places(productIds);
    // All ids go in as one JSON parameter, so the statement text is the same for any list length.
    auto rs = db->executeQuery(
        "select * from corvelle_product where product_id in (select value from json_each(?))", jsonIds(productIds));
    while (rs && rs->next()) {
        // Each row is read once, and the same shared entity is placed at every index where its id
        // repeats.
        auto product = readProduct(*rs, true);
        places.forEachPlaceOf(product->product_id, [&](size_t i) { products[i] = product; });
    }
    return products;
}

std::vector<std::optional<std::string>> ProductModel::getProductTextsByProductIds(
    const std::vector<int>& productIds, std::string_view column)
{
    std::vector<std::optional<std::string>> texts(productIds.size());
    auto db = database();
    // Only these two names are accepted because the column name is pasted into the SQL text. Any
    // other name returns all nulls.
    if (!db || productIds.empty() || (column != "product_name" && column != "product_sku"))
        return texts;
    const Places places(productIds);
    const std::string select = "select product_id, " + std::string(column) + " from corvelle_product";
    // For a large share of the table (the whole catalogue) it is read straight
    // through, which costs less than handing SQLite that many ids to look up.
    std::shared_ptr<SQLResultSet> rs;
    // For example, 600 ids in a 1000-row table give 1200 >= 1000, so the whole table is scanned.
    // Rows whose ids were not asked for find no place and are dropped. With 100 ids, the json_each
    // filter is used instead.
    if (productIds.size() * 2 >= static_cast<size_t>(db->intForQuery("select count(*) from corvelle_product")))
        rs = db->executeQuery(select);
    else
        rs = db->executeQuery(select + " where product_id in (select value from json_each(?))", jsonIds(productIds));
    const bool skus = column == "product_sku";
    while (rs && rs->next()) {
        const int id = rs->intForColumnIndex(0);
        std::optional<std::string> text;
        // The flag makes the column read and the placeholder check run once per row, however many
        // places the id has. Later places get a copy of the same text.
        bool read = false;
        places.forEachPlaceOf(id, [&](size_t i) {
            if (!read) {
                read = true;
                text = rs->stringForColumnIndex(1);
                // As the records read it: a placeholder SKU is blank.
                if (skus && isPlaceholderSku(text, id))
                    text = std::string();
            }
            texts[i] = text;
        });
    }
    return texts;
}

std::shared_ptr<corvelle_product_Entity> ProductModel::getAllProductByProductId(int productId)
{
    auto db = database();
    return db
        ? lastProduct(db->executeQuery("select * from corvelle_product where product_id = ? limit 0,1", productId))
        : nullptr;
}

std::shared_ptr<corvelle_product_Entity> ProductModel::getProductByProductSKU(const std::optional<std::string>& sku)
{
    auto db = database();
    // false is passed as blankPlaceholder here, where the other single-product reads use the
    // default of true.
    return db ? lastProduct(
               db->executeQuery(
                   "select * from corvelle_product where product_publish = 1 and product_sku = ? limit 0,1", sku),
               false)
              : nullptr;
}

EntityList<corvelle_product_Entity> ProductModel::getProductsBySearchString(const std::optional<std::string>& text)
{
    auto db = database();
    if (!db)
        return {};
    // All three patterns share parameter ?1, which is bound once. Each pattern wraps it in % for a
    // contains match and declares backslash as its escape character.
    return readProducts(db->executeQuery(
        "select t1.* from corvelle_product t1 where (t1.product_sku like '%' || ?1 || '%' escape '\\' or "
        "t1.product_name like '%' || ?1 || '%' escape '\\' "
        "or t1.product_tags like '%' || ?1 || '%' escape '\\') and t1.product_publish = 1  order by t1.product_name",
        likeText(text)));
}

EntityList<product_attribute_cell_Entity> ProductModel::getProductAttributeByProductId(int productId)
{
    EntityList<product_attribute_cell_Entity> cells;
    auto db = database();
    if (!db)
        return cells;
    auto rs = db->executeQuery(
        "select  t1.product_id,t2.field_name,t1.selection_list from corvelle_product_attribute t1, "
        "corvelle_fields_product_attribute t2 "
        "where t1.attribute_fields_id = t2.field_id and t2.published = 1  and t2.display = 1 and t1.product_id = ?",
        productId);
    if (!rs)
        return cells;
    while (rs->next()) {
        auto cell = std::make_shared<product_attribute_cell_Entity>();
        // Only the field name and the raw selection list are filled. attributeValue is left at its
        // default here.
        cell->fieldName = rs->stringForColumn("field_name");
        cell->attributeList = rs->stringForColumn("selection_list");
        cells.push_back(std::move(cell));
    }
    return cells;
}

std::vector<std::string> ProductModel::getAllTagsByProduct_id(int productId)
{
    auto db = database();
    // A missing database gives [""], the same result as no row.
    if (!db)
        return { std::string() };
    auto rs = db->executeQuery(
        "select product_tags from corvelle_product where product_id = ? and product_publish = 1", productId);
    // Starting from an empty text rather than null is what makes a query with no rows split to
    // [""]. A row whose tags are NULL sets the value to nullopt. When several rows come back, the
    // last one wins.
    std::optional<std::string> tags = std::string();
    if (rs) {
        while (rs->next())
            tags = rs->stringForColumn("product_tags");
    }
    if (!tags)
        return {};
    return NSString::componentsSeparatedByString(*tags, ",");
}

EntityList<corvelle_tag_entity> ProductModel::getAllProductTags()
{
    auto db = database();
    if (!db)
        return {};
    // The publish test sits in the join's on clause, not in a where clause, so every tag keeps at
    // least one row even when no published product links to it. With skipZeroProduct set, such a
    // tag comes back with an empty product list.
    return groupTags(db->executeQuery("select t1.tag_id,t1.tag_name,t2.product_id from corvelle_product_tag t1 left "
                                      "join corvelle_product_related_tag t2 "
                                      "on t1.tag_id = t2.tag_id and exists (select 1 from corvelle_product p "
                                      "where p.product_id = t2.product_id and p.product_publish = 1) "
                                      "order by t1.tag_id,t2.product_id"),
        true);
}

EntityList<corvelle_tag_entity> ProductModel::getTagsByProductID(int productId)
{
    auto db = database();
    if (!db)
        return {};
    // The t2 test sits in the where clause, which drops the unmatched rows. The left join
    // therefore acts as an inner join: only tags linked to this product come back, each listing
    // just this id. No publish filter is applied.
    return groupTags(
        db->executeQuery("select t1.tag_id,t1.tag_name,t2.product_id from corvelle_product_tag t1 left join "
                         "corvelle_product_related_tag t2 "
                         "on t1.tag_id = t2.tag_id where t2.product_id = ? order by t1.tag_id,t2.product_id",
            productId),
        false);
}

EntityList<corvelle_product_Entity> ProductModel::getAllTags()
{
    auto db = database();
    if (!db)
        return {};
    // Reads products, not tags: every published product linked to a nonzero category, once per
    // such link.
    return readProducts(db->executeQuery("select * from corvelle_product p,corvelle_product_category_xref x where "
                                         "p.product_id = x.product_id and p.product_publish = 1 "
                                         "and x.category_id <> 0"));
}

bool ProductModel::saveToDatabaseProduct(const OptionalEntityList<corvelle_product_Entity>& products)
{
    return saveInTransaction(products, [](SQLDatabase& db, const corvelle_product_Entity& p) {
        // Each product's attribute rows are deleted right after its row is saved.
        // saveToDatabaseProductAttribute therefore has to run after this save, or the attribute
        // rows it writes are deleted.
        return RecordColumns::saveRow(db, p)
            && db.executeUpdate("delete from corvelle_product_attribute where product_id = ?;", p.product_id);
    });
}

bool ProductModel::saveToDatabaseProductAttribute(
    const OptionalEntityList<corvelle_product_attribute_Entity>& attributes)
{
    return saveInTransaction(attributes,
        [](SQLDatabase& db, const corvelle_product_attribute_Entity& a) { return RecordColumns::saveRow(db, a); });
}

bool ProductModel::saveToDatabaseFieldsProductAttribute(
    const OptionalEntityList<corvelle_fields_product_attribute_Entity>& fields)
{
    return saveInTransaction(fields, [](SQLDatabase& db, const corvelle_fields_product_attribute_Entity& f) {
        return RecordColumns::saveRow(db, f);
    });
}

bool ProductModel::saveToDatabaseProductTag(const OptionalEntityList<corvelle_tag_entity>& tags)
{
    // A null list fails, but an empty one just empties the table. The related-file save, by
    // contrast, refuses an empty list.
    if (!tags)
        return false;
    auto db = database();
    if (!db)
        return false;
    // Delete-all then insert: only as one batch can it never leave the table half filled.
    return db->inBatch([&](SQLDatabase& connection) {
        if (!connection.executeUpdate("delete from corvelle_product_tag;"))
            return false;
        for (const auto& tag : *tags) {
            if (tag && !RecordColumns::saveRow(connection, *tag))
                return false;
        }
        return true;
    });
}

bool ProductModel::saveToDatabaseProductRelatedTag(const OptionalEntityList<corvelle_product_related_tag_Entity>& links)
{
    // As with tags, a null list fails and an empty list clears every link.
    if (!links)
        return false;
    auto db = database();
    if (!db)
        return false;
    return db->inBatch([&](SQLDatabase& connection) {
        if (!connection.executeUpdate("delete from corvelle_product_related_tag;"))
            return false;
        for (const auto& link : *links) {
            if (link && !RecordColumns::saveRow(connection, *link))
                return false;
        }
        return true;
    });
}

bool ProductModel::createProductTagTable()
{
    auto db = database();
    // The "if not exists" clause lets this run on every update without failing on an existing
    // table.
    return db && db->goodConnection() && db->executeUpdate(kTagTableSQL);
}

bool ProductModel::createProductRelatedTagTable()
{
    auto db = database();
    return db && db->goodConnection() && db->executeUpdate(kRelatedTagTableSQL);
}

bool ProductModel::alterProductAttributeTable()
{
    auto db = database();
    return db && db->goodConnection() && addColumn(*db, "corvelle_product_attribute", "selection_list", "TEXT");
}

void ProductModel::moveDataForUpdate()
{
    auto db = database();
    if (!db)
        return;
    // Only published products are read, so the tags of unpublished products are not moved.
    auto products = getAllProducts();
    // The tags and their links to products move together or not at all.
    const bool moved = db->inBatch([&](SQLDatabase& connection) {
        for (const auto& product : products) {
            if (!product->product_tags)
                continue;
            for (const auto& piece : NSString::componentsSeparatedByString(*product->product_tags, ",")) {
                // Blank pieces are skipped, but the untrimmed piece is stored, so " red" and "red"
                // become two tags. Because tag_name is UNIQUE, "or REPLACE" deletes the existing
                // row and inserts a new one with a new tag_id instead of adding a duplicate.
                if (!NSString::stringByTrimmingCharactersInSet(piece, CharacterSet::whitespace).empty()
                    && !connection.executeUpdate(
                        "INSERT or REPLACE INTO corvelle_product_tag(tag_name) VALUES(?);", piece))
                    return false;
            }
        }
        EntityList<corvelle_product_related_tag_Entity> links;
        // The tags are read back on the same connection, so the rows just inserted are seen along
        // with their ids.
        auto rs = connection.executeQuery("select * from corvelle_product_tag");
        std::vector<std::pair<int, std::string>> tags;
        if (rs) {
            while (rs->next())
                tags.emplace_back(rs->intForColumn("tag_id"), rs->stringForColumn("tag_name").value_or(std::string()));
        }
        for (const auto& [tagId, tagName] : tags) {
            for (const auto& product : products) {
                // This is a case-insensitive substring test on the whole tags text, so a tag "red"
                // also links a product tagged "redwood".
                if (product->product_tags && NSString::containsStringCaseInsensitive(*product->product_tags, tagName)) {
                    auto link = std::make_shared<corvelle_product_related_tag_Entity>();
                    link->product_id = product->product_id;
                    link->tag_id = tagId;
                    links.push_back(std::move(link));
                }
            }
        }
        // The related-tag save empties the link table first, so the links built here replace every
        // existing link.
        return saveToDatabaseProductRelatedTag(links);
    });
    // A failure is only logged; the caller gets no result.
    if (!moved)
        NSLog("moving the products' tags into the tag tables failed");
}
