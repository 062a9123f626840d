// Schema questions and statement validation: the additions to SQLDatabase.

#include "Database/SQLiteLayer/SQLDatabase.h"

#include "Database/SQLiteLayer/SQLBusyWait.h"
#include "Database/SQLiteLayer/SQLResultSet.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSString.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_set>
#include <vector>

namespace {

std::string quotedLiteral(std::string_view text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

std::uint32_t bigEndian32(const unsigned char* p)
{
    return (std::uint32_t { p[0] } << 24) | (std::uint32_t { p[1] } << 16) | (std::uint32_t { p[2] } << 8) | p[3];
}

// The write-ahead log's running checksum over `size` bytes (a multiple of 8),
// its words read in the byte order the log's magic number names.
void addToLogChecksum(const unsigned char* data, size_t size, bool bigEndianWords, std::uint32_t& s1, std::uint32_t& s2)
{
    auto word = [bigEndianWords](const unsigned char* p) {
        return bigEndianWords
            ? bigEndian32(p)
            : (std::uint32_t { p[3] } << 24) | (std::uint32_t { p[2] } << 16) | (std::uint32_t { p[1] } << 8) | p[0];
    };
    for (size_t i = 0; i + 8 <= size; i += 8) {
        s1 += word(data + i) + s2;
        s2 += word(data + i + 4) + s1;
    }
}

// The pages a reader finds in the write-ahead log at `path`: those of its
// frames up to the last whole transaction, read as SQLite reads them (the
// header's salts on every frame, checksums running on unbroken). A log made
// for another page size, or none at all, holds none.
std::unordered_set<std::uint32_t> pagesInLog(const std::string& path, long pageSize)
{
    std::unordered_set<std::uint32_t> committed;
    std::ifstream in(path, std::ios::binary);
    unsigned char header[32];
    if (!in || !in.read(reinterpret_cast<char*>(header), sizeof header))
        return committed;
    const std::uint32_t magic = bigEndian32(header);
    if ((magic != 0x377f0682 && magic != 0x377f0683) || bigEndian32(header + 8) != static_cast<std::uint32_t>(pageSize))
        return committed;
    const bool bigEndianWords = (magic & 1) != 0;
    std::uint32_t s1 = 0;
    std::uint32_t s2 = 0;
    addToLogChecksum(header, 24, bigEndianWords, s1, s2);
    if (s1 != bigEndian32(header + 24) || s2 != bigEndian32(header + 28))
        return committed;
    std::vector<unsigned char> frame(24 + static_cast<size_t>(pageSize));
    std::vector<std::uint32_t> transaction;
    while (in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()))) {
        if (std::memcmp(frame.data() + 8, header + 16, 8) != 0)
            break;
        addToLogChecksum(frame.data(), 8, bigEndianWords, s1, s2);
        addToLogChecksum(frame.data() + 24, static_cast<size_t>(pageSize), bigEndianWords, s1, s2);
        const std::uint32_t page = bigEndian32(frame.data());
        if (page == 0 || s1 != bigEndian32(frame.data() + 16) || s2 != bigEndian32(frame.data() + 20))
            break;
        transaction.push_back(page);
        // A frame that gives the database's size ends a transaction.
        if (bigEndian32(frame.data() + 4) != 0) {
            committed.insert(transaction.begin(), transaction.end());
            transaction.clear();
        }
    }
    return committed;
}

}  // namespace

bool SQLDatabase::tableExists(std::string_view name)
{
    auto rs = executeQuery(
        "select [sql] from sqlite_master where [type] = 'table' and lower(name) = ?", NSString::lowercaseASCII(name));
    const bool found = rs && rs->next();
    if (rs)
        rs->close();
    return found;
}

std::shared_ptr<SQLResultSet> SQLDatabase::getSchema()
{
    return executeQuery("SELECT type, name, tbl_name, rootpage, sql FROM (SELECT * FROM sqlite_master UNION ALL SELECT "
                        "* FROM sqlite_temp_master) "
                        "WHERE type != 'meta' AND name NOT LIKE 'sqlite_%' ORDER BY tbl_name, type DESC, name");
}

std::shared_ptr<SQLResultSet> SQLDatabase::getTableSchema(std::string_view tableName)
{
    // The name sits inside a quoted literal; a quote in it must not end it.
    return executeQuery(stringWithFormat("PRAGMA table_info('%@')", quotedLiteral(tableName)));
}

bool SQLDatabase::columnExistsColumnName(std::string_view tableName, std::string_view columnName)
{
    const std::string table = NSString::lowercaseASCII(tableName);
    const std::string column = NSString::lowercaseASCII(columnName);
    auto rs = getTableSchema(table);
    if (!rs)
        return false;
    while (rs->next()) {
        if (NSString::lowercaseASCII(rs->stringForColumn("name").value_or(std::string())) == column) {
            rs->close();
            return true;
        }
    }
    return false;
}

bool SQLDatabase::validateSQLError(std::string_view sql, SQLError* error)
{
    if (!m_db)
        return false;
    sqlite3_stmt* stmt = nullptr;
    const SQLBusyWait prepared = sqlRetryWhileBusy(m_busyRetryTimeout,
        [&] { return sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr); });
    // A check that waits for ever on a held file would hang its caller; given
    // up, it answers that the text could not be checked.
    if (prepared.gaveUp) {
        NSLog("%s:%d Database busy (%@)", "-[SQLDatabase validateSQL:error:]", 135,
            m_databasePath.value_or(std::string()));
        NSLog("Database busy");
    }
    const int rc = prepared.code;
    const bool ok = rc == SQLITE_OK;
    if (!ok && error)
        *error = SQLError { "NSCocoaErrorDomain", lastErrorCode(), lastErrorMessage() };
    sqlite3_finalize(stmt);
    return ok;
}

std::optional<std::string> SQLDatabase::schemaDamage()
{
    std::lock_guard guard(m_lock);
    if (!m_db)
        return std::string("not open");
    // SQLite opens any file lazily: garbage shows at the first read of the
    // schema, a cut file only where a page lies past its end.
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "select name, rootpage from sqlite_master", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        std::string problem = sqlite3_errmsg(m_db);
        sqlite3_finalize(stmt);
        return problem;
    }
    long tables = 0;
    long highestRoot = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++tables;
        highestRoot = std::max<long>(highestRoot, sqlite3_column_int64(stmt, 1));
    }
    const std::string stepMessage = sqlite3_errmsg(m_db);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return stepMessage;
    if (tables == 0)
        return std::string("no tables");

    auto pragma = [this](const char* sql) -> long {
        sqlite3_stmt* s = nullptr;
        long value = -1;
        if (sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            value = static_cast<long>(sqlite3_column_int64(s, 0));
        sqlite3_finalize(s);
        return value;
    };
    const long pageCount = pragma("PRAGMA page_count");
    const long pageSize = pragma("PRAGMA page_size");
    if (pageCount < 0 || pageSize <= 0)
        return std::string("unreadable page count");
    if (highestRoot > pageCount)
        return std::string("a table lies past the end of the file");
    if (m_databasePath) {
        // The page count against the pages on disk: a cut file is shorter.
        // Pages written since the last checkpoint (all of them, after a crash)
        // are in the write-ahead log, not yet in the file.
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(*m_databasePath, ec);
        const auto filePages = static_cast<long long>(bytes / static_cast<unsigned long long>(pageSize));
        if (!ec && pageCount > filePages) {
            const auto logged = pagesInLog(*m_databasePath + "-wal", pageSize);
            // SQLite never writes the page that holds the lock bytes at 1 GiB.
            const long long lockPage = 0x40000000LL / pageSize + 1;
            for (long long page = filePages + 1; page <= pageCount; ++page) {
                if (page != lockPage && !logged.count(static_cast<std::uint32_t>(page)))
                    return std::string("the file is shorter than its header says");
            }
        }
    }
    return std::nullopt;
}
