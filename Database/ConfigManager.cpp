/*
 * Keeps the lazily made shared configuration manager and answers configuration questions from the
 * config table and from user defaults. Rows come in through syncConfigData, which also caches the
 * module flags split from the configuration row's comma-separated text. isOnShow reads only that
 * cache, so it reflects the last sync made through this instance. The other getters query the
 * table on each call and fall back to fixed answers when a row or its text is missing.
 */
#include "Database/ConfigManager.h"

#include "Database/DataAccessManager.h"
#include "Database/SQLiteLayer/SQLDatabase.h"
#include "Database/SessionRecord.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/NSUserDefaults.h"

namespace {

std::shared_ptr<ConfigManager>& slot()
{
    // One instance per process: freeInstance empties this slot, and the next sharedInstance call
    // builds a fresh one.
    static std::shared_ptr<ConfigManager> instance;
    return instance;
}

std::string showAllCustomerKey()
{
    const auto session = CurrentSession::record();
    // The key is per account and client: account 7 with client acme gives
    // "7_acme_showAllCustomer", and a missing id is written as (null).
    return stringWithFormat(
        "%@_%@_%@", session.acountID.value_or("(null)"), session.clientID.value_or("(null)"), "showAllCustomer");
}

std::function<void()>& creationObserver()
{
    static std::function<void()> observer;
    return observer;
}

std::shared_ptr<ConfigEntity> query(const char* type)
{
    return DataAccessManager::sharedDataModel()->queryConfig(std::string(type));
}

}  // namespace

std::shared_ptr<ConfigManager> ConfigManager::sharedInstance()
{
    if (!slot()) {
        slot() = std::make_shared<ConfigManager>();
        // The observer runs only when a new instance has just been made and stored, so it can call
        // sharedInstance and get that same instance.
        if (auto observer = creationObserver())
            observer();
    }
    return slot();
}

void ConfigManager::freeInstance() { slot().reset(); }

void ConfigManager::setCreationObserver(std::function<void()> observer) { creationObserver() = std::move(observer); }

bool ConfigManager::syncConfigData(const OptionalEntityList<ConfigEntity>& rows)
{
    if (!rows)
        return false;
    // The flag cache is rebuilt even when the save failed, from whatever configuration row is
    // stored afterwards.
    const bool saved = DataAccessManager::sharedDataModel()->syncConfigData(rows);
    auto configuration = queryConfig();
    if (configuration && configuration->desc)
        m_modelDescArray = NSString::componentsSeparatedByString(*configuration->desc, ",");
    else
        m_modelDescArray.reset();
    return saved;
}

std::shared_ptr<ConfigEntity> ConfigManager::queryConfig() { return query("configuration"); }

std::shared_ptr<ConfigEntity> ConfigManager::queryDateFormat() { return query("date_format"); }

void ConfigManager::deleteConfig() { DataAccessManager::sharedDataModel()->deleteConfig(); }

void ConfigManager::resetUserData()
{
    // The data model is released first, then the shared connection is closed if there is one.
    DataAccessManager::releaseDataModel();
    if (auto db = SQLDatabase::sharedDataBase())
        db->close();
}

bool ConfigManager::isOnShow(int position) const
{
    // Position 7 always answers true, whatever the flags say.
    if (position == 7)
        return true;
    if (!m_modelDescArray || position < 0 || static_cast<size_t>(position) >= m_modelDescArray->size())
        return false;
    // For the flags "1,0,1", position 2 reads "1" and is shown; a position past the end of the
    // list is hidden.
    return NSString::boolValue((*m_modelDescArray)[static_cast<size_t>(position)]);
}

std::optional<std::string> ConfigManager::leftPanelType()
{
    auto row = query("left_panel");
    return row ? row->desc : std::nullopt;
}

int ConfigManager::orderMethodType()
{
    auto row = query("order_method");
    if (!row || !row->desc)
        return 2;
    return NSString::intValue(*row->desc);
}

bool ConfigManager::couldModifyPrice()
{
    auto row = query("modify_price");
    if (!row || isBlank(row->desc))
        return false;
    // Any non-zero number allows price changes; a missing row or blank text does not.
    return NSString::longLongValue(*row->desc) != 0;
}

bool ConfigManager::isShowAllCustomer()
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    const std::string key = showAllCustomerKey();
    // An unset key means show all customers; only a stored false turns this off.
    if (defaults->objectForKey(key).isNull())
        return true;
    return defaults->boolForKey(key);
}

void ConfigManager::setIsShowAllCustomer(bool value)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setBoolForKey(value, showAllCustomerKey());
    defaults->synchronize();
}
