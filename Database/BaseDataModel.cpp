/*
 * Hands models the process-wide connection, and adds a schema column only when the table lacks it.
 */
#include "Database/BaseDataModel.h"

#include "Database/SQLiteLayer/SQLDatabase.h"

#include <string>

std::shared_ptr<SQLDatabase> BaseDataModel::database() { return SQLDatabase::sharedDataBase(); }

bool BaseDataModel::addColumn(SQLDatabase& db, std::string_view table, std::string_view column, std::string_view type)
{
    // A column that is already there answers true, so an upgrade that runs again still counts as
    // success.
    if (db.columnExistsColumnName(table, column))
        return true;
    return db.executeUpdate(
        "ALTER TABLE " + std::string(table) + " ADD " + std::string(column) + " " + std::string(type));
}
