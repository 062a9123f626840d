/*
 * Texts come from one cached dictionary, read from the bundle's property list for the current
 * language on first lookup and dropped by resetLanguageCache; a failed read is logged and not
 * cached, so each later lookup retries it. isTextOfKeyInAnyLanguage bypasses the cache and reads
 * both tables afresh.
 */
#include "Classes/Frame/Language.h"

#include "Classes/Frame/LanguageManager.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/MainThreadCheck.h"

namespace {

struct Cache {
    bool loaded = false;
    Value table;
};

Cache& cache()
{
    static Cache c;
    return c;
}

const char* tableName(long language)
{
    // Codes 0 and 1 both read English; a code other than 0, 1 or 2 has no table, so every text
    // falls back to its key.
    if (language == 0 || language == 1)
        return "language_en";
    if (language == 2)
        return "language_cn";
    return nullptr;
}

std::optional<Value> readTable(long language)
{
    const char* name = tableName(language);
    if (!name)
        return std::nullopt;
    auto path = NSBundle::mainBundle()->pathForResourceOfType(name, "plist");
    if (!path) {
        NSLog("language table %@ is missing from the bundle", name);
        return std::nullopt;
    }
    Value table = PropertyList::dictionaryWithContentsOfFile(*path);
    if (!table.isDictionary()) {
        NSLog("language table %@ is not a property list dictionary", *path);
        return std::nullopt;
    }
    return table;
}

const Value* loadedTable()
{
    Cache& c = cache();
    if (c.loaded)
        return &c.table;
    // Not kept when it cannot be read: it is looked for again next time.
    auto table = readTable(LanguageManager::sharedInstance()->currentLanguage());
    if (!table)
        return nullptr;
    c.table = std::move(*table);
    c.loaded = true;
    return &c.table;
}

}  // namespace

std::optional<std::string> Language::stringWithName(const std::string& key)
{
    FOUNDATION_CHECK_MAIN_THREAD();
    const Value* table = loadedTable();
    if (!table)
        return std::nullopt;
    // A key that is absent or holds no string is logged and yields nothing.
    if (auto text = (*table)[key].stringView())
        return std::string(*text);
    NSLog("language key %@ is missing", key);
    return std::nullopt;
}

std::string Language::stringOrKey(const std::string& key) { return stringWithName(key).value_or(key); }

bool Language::isTextOfKeyInAnyLanguage(const std::string& shown, const std::string& key)
{
    FOUNDATION_CHECK_MAIN_THREAD();
    if (shown == key)
        return true;  // what a caption shows when its table lacks the key
    // Checks English (1) and Chinese (2); a table that fails to read is skipped.
    for (long language : { 1L, 2L }) {
        auto table = readTable(language);
        if (!table)
            continue;
        if (auto text = (*table)[key].stringView(); text && *text == shown)
            return true;
    }
    return false;
}

// A fresh Cache, so the next lookup reads the table of whatever language is current then.
void Language::resetLanguageCache() { cache() = Cache(); }

std::string text(const std::string& key) { return Language::stringOrKey(key); }
