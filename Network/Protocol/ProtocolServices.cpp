/*
 * Each entry point calls the matching member of the shared `Services` when a function is installed
 * there, and otherwise does the platform's own work: `Formats` for dates, MD5 and the language
 * setting, the main bundle for the version and the language tables, and the user defaults for
 * stored strings. The bundle's language table is read lazily and kept until the language changes.
 */
#include "Network/Protocol/ProtocolServices.h"

#include "Database/Formats.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/Foundation/PropertyList.h"

namespace ProtocolServices {

Services& services()
{
    // A function-local static, built on the first call and shared by every caller for the rest of
    // the program, so a member a test sets stays in force until it is put back.
    static Services s;
    return s;
}

namespace {

    // The language table of the bundle for the current language, read once per
    // language: "language_cn" for Chinese, "language_en" otherwise.
    std::optional<std::string> bundleLanguageText(const std::string& key)
    {
        // -1 stands for no table loaded, so the first call always reads one; the table is then
        // reused until `currentLanguage` returns a different number.
        static int loadedLanguage = -1;
        static Value table;
        int language = currentLanguage();
        if (language != loadedLanguage) {
            table = Value();
            if (auto path
                = NSBundle::mainBundle()->pathForResourceOfType(language == 2 ? "language_cn" : "language_en", "plist"))
                table = PropertyList::dictionaryWithContentsOfFile(*path);
            // A missing table is looked for again on the next call.
            loadedLanguage = table.isDictionary() ? language : -1;
        }
        // Only a string entry gives text; a missing key or one holding anything else gives
        // nothing.
        if (auto text = table[key].stringView())
            return std::string(*text);
        return std::nullopt;
    }

}  // namespace

std::optional<std::string> languageText(const std::string& key)
{
    auto& s = services();
    return s.languageText ? s.languageText(key) : bundleLanguageText(key);
}

int currentLanguage()
{
    auto& s = services();
    // The enum is passed on as a plain number, so its values must follow the 1 English, 2 Chinese
    // numbering that `bundleLanguageText` tests against 2.
    return s.currentLanguage ? s.currentLanguage() : static_cast<int>(Formats::currentLanguage());
}

std::string currentVersion()
{
    auto& s = services();
    if (s.currentVersion)
        return s.currentVersion();
    // Read from the bundle's Info dictionary under its short version key.
    return NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue();
}

void logoutWithLockedUser(const std::string& status, const std::optional<std::string>& message)
{
    auto& s = services();
    // With no handler installed, the call does nothing.
    if (s.logoutWithLockedUser)
        s.logoutWithLockedUser(status, message);
}

std::string encryptMD5(const std::string& text)
{
    auto& s = services();
    return s.encryptMD5 ? s.encryptMD5(text) : Formats::encryptMD5(text);
}

std::string changeToServerFormatFromLocal(const std::optional<std::string>& local)
{
    auto& s = services();
    if (s.changeToServerFormatFromLocal)
        return s.changeToServerFormatFromLocal(local);
    return Formats::changeToServerFormatFromLocal(local);
}

std::string currentTime()
{
    auto& s = services();
    return s.currentTime ? s.currentTime() : Formats::currentTime();
}

std::optional<std::string> stringUserDefault(const std::string& key)
{
    auto& s = services();
    if (s.stringUserDefault)
        return s.stringUserDefault(key);
    // The value is held here: a pointer into the temporary the lookup returns
    // would dangle by the next line.
    const Value value = NSUserDefaults::standardUserDefaults()->objectForKey(key);
    if (auto text = value.stringView())
        return std::string(*text);
    return std::nullopt;
}

}  // namespace ProtocolServices
