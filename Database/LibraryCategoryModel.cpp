/*
 * Stores and reads library categories, library files and file update records in SQL tables through
 * the connection returned by database(). updateVersion runs the base upgrade and then adds columns
 * this model needs. Category reads return only published rows. Parent lookups treat a category
 * whose parent chain loops back to itself as top-level, with parent 0, so a bad parent cycle
 * cannot hide categories or make the tree endless. Every method checks for a missing connection
 * and then returns an empty, null, false or zero result.
 */
#include "Database/LibraryCategoryModel.h"

#include "Database/ModelSupport.h"

using namespace ModelSupport;

namespace {

// A recursive query that follows each category's parent chain as (start, cur) pairs and keeps each
// start that reaches itself. The plain union drops repeated pairs, so the recursion ends even on a
// loop. For example, 1→2 and 2→1 give (1,2) and then (1,1), so 1 is selected.
constexpr const char* kCycleMembers
    = "(with recursive up(start, cur) as (select id, parent_id from corvelle_library_category "
      "union select up.start, c.parent_id from up join corvelle_library_category c on c.id = up.cur) "
      "select start from up where cur = start)";

// Builds an SQL expression for a category's parent that gives 0 for cycle members; alias must be
// the table alias used in the outer query.
std::string effectiveParent(const char* alias)
{
    const std::string a(alias);
    return "(case when " + a + ".id in " + kCycleMembers + " then 0 else " + a + ".parent_id end)";
}

}  // namespace

// ---- LibraryCategoryModel ----

bool LibraryCategoryModel::updateVersion()
{
    // The base upgrade runs before the column additions, and their results are ignored, so this
    // reports true even if an alter fails.
    BaseDataModel::updateVersion();
    alterLibFileUpdateTable();
    alterLibraryCategoryTable();
    return true;
}

bool LibraryCategoryModel::alterLibFileUpdateTable()
{
    auto db = database();
    if (!db || !db->goodConnection())
        return false;
    // Both columns are attempted even if the first fails; the result is true only when both
    // succeed.
    const bool name = addColumn(*db, "corvelle_update", "old_file_name", "VARCHAR DEFAULT NULL");
    const bool type = addColumn(*db, "corvelle_update", "old_file_type", "VARCHAR DEFAULT NULL");
    return name && type;
}

bool LibraryCategoryModel::alterLibraryCategoryTable()
{
    auto db = database();
    return db && db->goodConnection() && addColumn(*db, "corvelle_library_category", "parent_id", "integer DEFAULT 0");
}

EntityList<corvelle_library_category_Entity> LibraryCategoryModel::getLibraryCategorys()
{
    auto db = database();
    return db ? RecordColumns::readRows<corvelle_library_category_Entity>(
               db->executeQuery("select * from corvelle_library_category where published = 1 order by lower(name)"))
              : EntityList<corvelle_library_category_Entity> {};
}

// Matching on the effective parent means parentId 0 also returns categories stuck in a cycle,
// which puts them at the root.
EntityList<corvelle_library_category_Entity> LibraryCategoryModel::getLibSubCategoriesByParentCategoryID(int parentId)
{
    auto db = database();
    return db ? RecordColumns::readRows<corvelle_library_category_Entity>(
               db->executeQuery("select * from corvelle_library_category c where published = 1 and "
                       + effectiveParent("c") + " = ? order by lower(name)",
                   parentId))
              : EntityList<corvelle_library_category_Entity> {};
}

std::shared_ptr<corvelle_library_category_Entity> LibraryCategoryModel::getLibraryCategoryByCategoryid(int categoryId)
{
    auto db = database();
    auto categories = db
        ? RecordColumns::readRows<corvelle_library_category_Entity>(db->executeQuery(
            "select * from corvelle_library_category where published = 1 and id = ? order by lower(name)", categoryId))
        : EntityList<corvelle_library_category_Entity> {};
    // A missing or unpublished id yields a default-constructed entity rather than null; with
    // several rows the last is returned.
    return categories.empty() ? std::make_shared<corvelle_library_category_Entity>() : categories.back();
}

int LibraryCategoryModel::getLibParentCategoryIDByCategoryID(int categoryId)
{
    auto db = database();
    // Walks up from this one category only: the whole-table cycle search made
    // every call cost as much as the tree, and the grid asks once per file.
    auto rs = db
        ? db->executeQuery("with recursive up(cur) as (select parent_id from corvelle_library_category where id = ?1 "
                           "union select c.parent_id from up join corvelle_library_category c on c.id = up.cur) "
                           "select case when exists (select 1 from up where cur = ?1) then 0 "
                           "else (select parent_id from corvelle_library_category where id = ?1) end as parent_id",
            categoryId)
        : nullptr;
    // Stays 0 when there is no connection or no row; the last row read wins.
    int parent = 0;
    if (rs) {
        while (rs->next())
            parent = rs->intForColumn("parent_id");
    }
    return parent;
}

EntityList<corvelle_library_files_Entity> LibraryCategoryModel::getLibraryFilesByCategory_id(int categoryId)
{
    auto db = database();
    if (!db)
        return {};
    // Uncategorized files (category 0) are read without the category join.
    if (categoryId == 0)
        return readLibraryFiles(
            db->executeQuery(
                "select * from corvelle_library_files f where f.category = 0 and f.published = 1 order by title"),
            false);
    // Joining on published categories leaves out files whose category is unpublished.
    return readLibraryFiles(db->executeQuery("select * from corvelle_library_category c,corvelle_library_files f where "
                                             "c.id = f.category and  c.published=1 and "
                                             "f.published = 1  and c.id  = ? order by title",
                                categoryId),
        false);
}

std::vector<std::string> LibraryCategoryModel::getLibraryFilesNameByCategoryName(const std::optional<std::string>& name)
{
    std::vector<std::string> names;
    auto db = database();
    auto rs = db ? db->executeQuery("select f.file_name as file_name from corvelle_library_category "
                                    "c,corvelle_library_files f where c.id =f.category and  "
                                    "c.published=1 and f.published = 1  and c.name  = ?",
                  name)
                 : nullptr;
    if (rs) {
        while (rs->next()) {
            // Rows with a null file_name are skipped.
            if (auto fileName = rs->stringForColumn("file_name"))
                names.push_back(*fileName);
        }
    }
    return names;
}

bool LibraryCategoryModel::saveToDatabaseLibraryCategory(
    const OptionalEntityList<corvelle_library_category_Entity>& categories)
{
    // All categories are written by saveInTransaction, one saveRow per entity.
    return saveInTransaction(categories,
        [](SQLDatabase& db, const corvelle_library_category_Entity& c) { return RecordColumns::saveRow(db, c); });
}

bool LibraryCategoryModel::saveToDatabaseLibraryUpdate(
    const std::shared_ptr<corvelle_library_files_update_Entity>& update)
{
    auto db = database();
    // A null update or a missing connection fails without writing.
    if (!update || !db)
        return false;
    return RecordColumns::saveRow(*db, *update);
}

std::vector<int> LibraryCategoryModel::getAllLibFileUpdateIDs()
{
    std::vector<int> ids;
    auto db = database();
    auto rs = db ? db->executeQuery("select * from corvelle_update") : nullptr;
    if (rs) {
        while (rs->next())
            ids.push_back(rs->intForColumn("fileId"));
    }
    return ids;
}

std::shared_ptr<corvelle_library_files_update_Entity> LibraryCategoryModel::getLibFileUpdateByFileID(int fileId)
{
    auto db = database();
    auto rs = db ? db->executeQuery("select * from corvelle_update where fileId = ?", fileId) : nullptr;
    std::shared_ptr<corvelle_library_files_update_Entity> update;
    if (rs) {
        // If several rows share the fileId, the last one read is returned; null when none match.
        while (rs->next()) {
            update = std::make_shared<corvelle_library_files_update_Entity>();
            RecordColumns::readRow(*rs, *update);
        }
    }
    return update;
}

void LibraryCategoryModel::deleteFileUpdateWithFileID(int fileId)
{
    // Without a connection the delete is silently skipped.
    if (auto db = database())
        db->executeUpdate("delete from corvelle_update where fileId = ?", fileId);
}
