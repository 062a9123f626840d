/*
 * Keeps the table that links library files to products by SKU. It creates the table, adds a
 * product_id column to it, reads one product's published files through that product's SKU, and
 * replaces every link in one batch. updateVersion runs the base update, then the create, then the
 * column add, and stops after a failed create so the column is never added to a missing table.
 */
#include "Database/ProductMaterialModel.h"

#include "Database/ModelSupport.h"

using namespace ModelSupport;

namespace {

constexpr const char* kRelatedFileTable = "create table if not exists corvelle_product_related_file(id INTEGER PRIMARY "
                                          "KEY AUTOINCREMENT NOT NULL,file_id INTEGER NOT NULL,product_sku varchar)";

}  // namespace

bool ProductMaterialModel::updateVersion()
{
    BaseDataModel::updateVersion();
    if (!createProductRelatedFileTable())
        return false;
    return alterProductRelatedFileTable();
}

bool ProductMaterialModel::createProductRelatedFileTable()
{
    auto db = database();
    // A missing database or a bad connection gives false before any statement runs. The "if not
    // exists" clause lets the statement run on every update.
    return db && db->goodConnection() && db->executeUpdate(kRelatedFileTable);
}

bool ProductMaterialModel::alterProductRelatedFileTable()
{
    auto db = database();
    // This adds product_id to the table that createProductRelatedFileTable makes, so on a fresh
    // database that create has to succeed first, as updateVersion ensures.
    return db && db->goodConnection() && addColumn(*db, "corvelle_product_related_file", "product_id", "integer");
}

EntityList<corvelle_library_files_Entity> ProductMaterialModel::getProductRelatedFilesByProductId(int productId)
{
    EntityList<corvelle_library_files_Entity> files;
    auto db = database();
    // The join goes from product_id to the SKU through corvelle_product. A link whose SKU matches
    // no product is left out, and so is an unpublished file. Rows come back ordered by title.
    auto rs = db
        ? db->executeQuery("select t1.* from corvelle_library_files t1, corvelle_product_related_file "
                           "t2,corvelle_product t3 where t1.id = t2.file_id and "
                           "t2.product_sku = t3.product_sku and t1.published = 1 and t3.product_id = ? order by title",
            productId)
        : nullptr;
    if (!rs)
        return files;
    // The documents screen shows the new mark, so it is read with the rest.
    while (rs->next())
        files.push_back(readLibraryFile(*rs));
    return files;
}

bool ProductMaterialModel::saveToDatabaseProductRelatedFile(
    const OptionalEntityList<corvelle_product_related_files_Entity>& links)
{
    // A null or empty list returns false before the delete, so the existing links stay as they
    // are.
    if (!links || links->empty())
        return false;
    auto db = database();
    if (!db)
        return false;
    // The delete and every insert share one batch, and a false from any step ends it with false.
    // Null entries are skipped rather than failing the batch.
    return db->inBatch([&](SQLDatabase& connection) {
        if (!connection.executeUpdate("delete from corvelle_product_related_file;"))
            return false;
        for (const auto& link : *links) {
            if (link && !RecordColumns::saveRow(connection, *link))
                return false;
        }
        return true;
    });
}
