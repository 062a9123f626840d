/*
 * Keeps the accounts that signed in online, so the same client, device and account can sign in
 * again offline. saveUserInfo writes one row per account name. It hands the password to the
 * keyring through SavedPasswords and stores the kInKeyring marker instead whenever the keyring
 * accepts it. getUserInfo and checkPassword swap the marker back for the keyring's copy.
 * checkLocalUserInfo runs the client, device, account and password checks in that order and turns
 * the first failure into a status. forgetRefusedPassword blanks a stored password that matches the
 * one given.
 */
#include "Database/LoginUserModel.h"

#include "Database/Formats.h"
#include "Database/ModelSupport.h"
#include "Database/SavedPasswords.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/NSString.h"

#include <array>
#include <vector>

using namespace ModelSupport;

namespace {

// Because useName is UNIQUE, INSERT OR REPLACE in saveUserInfo overwrites an account's row, and
// SQLite gives the new row a new indexId. The uniqueness is case-sensitive, so "Ann" and "ann" can
// be two rows. That is why the lookups lowercase and loop over every row they get.
constexpr const char* kCreateTable = "create table if not exists corvelle_login_user(indexId INTEGER PRIMARY KEY "
                                     "AUTOINCREMENT NOT NULL,useName VARCHAR(20) NOT NULL UNIQUE,"
                                     "password VARCHAR(64) NOT NULL,clientId VARCHAR(20) NOT NULL,deviceId VARCHAR(20) "
                                     "NOT NULL,lastLoginTime VARCHAR(15))";

// An empty optional becomes the empty string, so a lowered lookup never binds NULL.
std::string lower(const std::optional<std::string>& text)
{
    return NSString::lowercaseString(text.value_or(std::string()));
}

// The account, client and stored password of each row a query gives, read
// whole and the query closed before any of those rows is changed.
std::vector<std::array<std::string, 3>> storedPasswords(const std::shared_ptr<SQLResultSet>& rs)
{
    std::vector<std::array<std::string, 3>> rows;
    while (rs && rs->next())
        rows.push_back({ rs->stringForColumn("useName").value_or(""), rs->stringForColumn("clientId").value_or(""),
            rs->stringForColumn("password").value_or("") });
    if (rs)
        rs->close();
    return rows;
}

}  // namespace

// The table is created before the columns are added to it. Neither result is passed on.
bool LoginUserModel::updateVersion()
{
    BaseDataModel::updateVersion();
    createLoginUserTable();
    alterLoginUserTable();
    return true;
}

bool LoginUserModel::createLoginUserTable()
{
    auto db = database();
    return db && db->goodConnection() && db->executeUpdate(kCreateTable);
}

bool LoginUserModel::alterLoginUserTable()
{
    auto db = database();
    if (!db || !db->goodConnection())
        return false;
    // All three columns are tried before the results are combined, so one failure does not stop
    // the others from being added.
    const bool email = addColumn(*db, "corvelle_login_user", "email", "VARCHAR(20)");
    const bool name = addColumn(*db, "corvelle_login_user", "companyName", "VARCHAR(20)");
    const bool link = addColumn(*db, "corvelle_login_user", "companyLink", "VARCHAR(50)");
    return email && name && link;
}

std::shared_ptr<LoginInfo> LoginUserModel::getUserInfo(const std::optional<std::string>& userId)
{
    if (isBlank(userId))
        return nullptr;
    auto db = database();
    if (!db || !db->goodConnection())
        return nullptr;
    // Matches the account name without regard to case. When several rows match, the row SQLite
    // returns first is used.
    auto rs
        = db->executeQuery("select * from corvelle_login_user \nwhere lower(useName) = ? limit 0,1;", lower(userId));
    if (!rs || !rs->next())
        return nullptr;
    auto info = std::make_shared<LoginInfo>();
    info->accountId = rs->stringForColumn("useName");
    info->passWord = rs->stringForColumn("password");
    info->clientId = rs->stringForColumn("clientId");
    // If the keyring gives nothing back, the password becomes an empty string rather than staying
    // the marker.
    if (info->passWord == SavedPasswords::kInKeyring)
        info->passWord = SavedPasswords::find(
            SavedPasswords::Use::OfflineSignIn, info->clientId.value_or(""), info->accountId.value_or(""))
                             .value_or(std::string());
    info->deviceId = rs->stringForColumn("deviceId");
    info->email = rs->stringForColumn("email");
    info->companyName = rs->stringForColumn("companyName");
    info->companyLink = rs->stringForColumn("companyLink");
    rs->close();
    return info;
}

bool LoginUserModel::saveUserInfo(const std::shared_ptr<LoginInfo>& info)
{
    auto db = database();
    if (!info || !db)
        return false;
    // The keyring is asked before the database is touched: no statement waits on it.
    std::optional<std::string> stored = info->passWord;
    // A blank password is stored as given. Otherwise the marker replaces it only when the keyring
    // took the password, and the clear text is stored when it did not.
    if (!isBlank(info->passWord)
        && SavedPasswords::keep(SavedPasswords::Use::OfflineSignIn, info->clientId.value_or(""),
            info->accountId.value_or(""), *info->passWord))
        stored = SavedPasswords::kInKeyring;
    return db->executeUpdate(
        "INSERT OR REPLACE INTO "
        "corvelle_login_user(useName,password,clientId,deviceId,email,companyName,companyLink,lastLoginTime) "
        "VALUES(?,?,?,?,?,?,?,?);",
        info->accountId, stored, info->clientId, info->deviceId, info->email, info->companyName, info->companyLink,
        Formats::currentTime());
}

std::optional<std::string> LoginUserModel::checkLocalUserInfo(const std::shared_ptr<LoginInfo>& info)
{
    // Each check repeats the conditions of the one before and adds one more, so the status tells
    // how far the match got. For example, a known client on another device gives "201".
    if (!checkClientId(info))
        return "210";
    if (!checkDeviceId(info))
        return "201";
    if (!checkUserName(info))
        return "202";
    switch (checkPassword(info)) {
    case PasswordCheck::Matches:
        return "200";
    case PasswordCheck::Differs:
        return "206";
    case PasswordCheck::KeyringUnavailable:
        return kKeyringUnavailable;
    }
    return "206";
}

bool LoginUserModel::checkClientId(const std::shared_ptr<LoginInfo>& info)
{
    auto db = database();
    if (!info || isBlank(info->clientId) || !db || !db->goodConnection())
        return false;
    return hasRow(*db, "select * from corvelle_login_user \nwhere  lower(clientId) = ? ", lower(info->clientId));
}

bool LoginUserModel::checkDeviceId(const std::shared_ptr<LoginInfo>& info)
{
    auto db = database();
    if (!info || isBlank(info->clientId) || isBlank(info->deviceId) || !db || !db->goodConnection())
        return false;
    // deviceId must match exactly, while the client id ignores case.
    return hasRow(*db, "select * from corvelle_login_user \nwhere lower(clientId) = ? and deviceId = ? ",
        lower(info->clientId), info->deviceId);
}

bool LoginUserModel::checkUserName(const std::shared_ptr<LoginInfo>& info)
{
    auto db = database();
    if (!info || isBlank(info->clientId) || isBlank(info->deviceId) || isBlank(info->accountId) || !db
        || !db->goodConnection())
        return false;
    return hasRow(*db,
        "select * from corvelle_login_user \nwhere lower(clientId) = ? and deviceId = ? and lower(useName) = ? ",
        lower(info->clientId), info->deviceId, lower(info->accountId));
}

LoginUserModel::PasswordCheck LoginUserModel::checkPassword(const std::shared_ptr<LoginInfo>& info)
{
    auto db = database();
    if (!info || isBlank(info->clientId) || isBlank(info->deviceId) || isBlank(info->accountId)
        || isBlank(info->passWord) || !db || !db->goodConnection())
        return PasswordCheck::Differs;
    // Here the account name is compared exactly as given, while the client id is lowercased.
    const auto rows = storedPasswords(
        db->executeQuery("select useName, clientId, password from corvelle_login_user \nwhere lower(clientId) = "
                         "? and deviceId = ? and useName = ?",
            lower(info->clientId), info->deviceId, info->accountId));
    // A password the keyring would not give cannot be called wrong.
    bool unreachable = false;
    for (const auto& [account, client, stored] : rows) {
        if (stored == SavedPasswords::kInKeyring) {
            bool away = false;
            // find reports through away whether the keyring could not be reached. An empty result
            // never equals the non-blank password given. Example: two marker rows with no match
            // give KeyringUnavailable if either keyring lookup set away, and Differs otherwise.
            if (SavedPasswords::find(SavedPasswords::Use::OfflineSignIn, client, account, &away) == info->passWord)
                return PasswordCheck::Matches;
            unreachable = unreachable || away;
        } else if (stored == *info->passWord) {
            // Kept in clear by an earlier version, or while no keyring answered: moved there now.
            if (SavedPasswords::keep(SavedPasswords::Use::OfflineSignIn, client, account, stored))
                db->executeUpdate("UPDATE corvelle_login_user SET password = ? WHERE useName = ? AND password = ?",
                    std::string(SavedPasswords::kInKeyring), account, stored);
            return PasswordCheck::Matches;
        }
    }
    return unreachable ? PasswordCheck::KeyringUnavailable : PasswordCheck::Differs;
}

bool LoginUserModel::forgetRefusedPassword(const std::shared_ptr<LoginInfo>& info)
{
    auto db = database();
    if (!info || isBlank(info->clientId) || isBlank(info->accountId) || isBlank(info->passWord) || !db
        || !db->goodConnection())
        return false;
    // Both the client id and the account name ignore case here, so every spelling of the account
    // is checked.
    const auto rows = storedPasswords(db->executeQuery(
        "select useName, clientId, password from corvelle_login_user WHERE lower(clientId) = ? AND lower(useName) = ?",
        lower(info->clientId), lower(info->accountId)));
    bool ok = true;
    for (const auto& [account, client, stored] : rows) {
        const bool inKeyring = stored == SavedPasswords::kInKeyring;
        const auto password = inKeyring ? SavedPasswords::find(SavedPasswords::Use::OfflineSignIn, client, account)
                                        : std::optional<std::string>(stored);
        if (password != info->passWord)
            continue;
        // ok comes last in the expression, so a failed update does not skip later rows. The
        // keyring entry is forgotten even when the blanking failed. With no matching row, the
        // result is true.
        ok = db->executeUpdate(
                 "UPDATE corvelle_login_user SET password = '' WHERE useName = ? AND password = ?", account, stored)
            && ok;
        if (inKeyring)
            SavedPasswords::forget(SavedPasswords::Use::OfflineSignIn, client, account);
    }
    return ok;
}
