/*
 * Tests the shared LanguageManager, which keeps the chosen language index under the language key
 * in user defaults, loads the matching string table and tells registered delegates. The fixture
 * installs small English and Chinese tables, each holding OK. The tests check how 0 resolves from
 * the system's preferred languages without telling anyone, and that each real change is stored
 * before listeners are told, once. They also check outside writes to the key, listeners that went
 * away, missing keys, an unreadable table and clearing the list.
 */
#include "Classes/Frame/Language.h"
#include "Classes/Frame/LanguageManager.h"
#include "Platform/Foundation/AppEnvironment.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "support/ScreenTest.h"

#include <filesystem>
#include <fstream>

namespace {

// Counts notices and records the stored value at the moment of each one, which proves the write
// comes before the call.
class Listener : public LanguageManagerDelegate {
public:
    void notifiChangelanguage() override
    {
        ++told;
        storedWhenTold = NSUserDefaults::standardUserDefaults()->integerForKey("language");
    }
    int told = 0;
    // What a listener that formats dates reads.
    long storedWhenTold = 0;
};

// Polymorphic but not a LanguageManagerDelegate, so registering it must not make it a listener.
class NotAListener {
public:
    virtual ~NotAListener() = default;
};

class LanguageManagerTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        ValueDictionary en, cn;
        en.set("OK", Value("OK"));
        cn.set("OK", Value("确定"));
        // Only OK is defined in these tables, which lets the tests see which table is loaded.
        useLanguageTables(en, cn);
    }
    std::shared_ptr<LanguageManager> manager() { return LanguageManager::sharedInstance(); }
    long storedLanguage() { return NSUserDefaults::standardUserDefaults()->integerForKey("language"); }
};

TEST_F(LanguageManagerTest, SystemLanguageRequestResolvesStoresAndTellsNobody)
{
    struct Case {
        std::vector<std::string> preferred;
        long expected;
    };
    // Simplified Chinese first resolves to 2. English and traditional Chinese both resolve to 1.
    for (const Case& c : { Case { { "zh-Hans", "en" }, 2 }, Case { { "en" }, 1 }, Case { { "zh-Hant" }, 1 } }) {
        // Each case starts from fresh process state so the shared manager and defaults carry
        // nothing over.
        resetProcessState();
        AppEnvironment::setPreferredLanguages(c.preferred);
        auto listener = std::make_shared<Listener>();
        manager()->registerLanugageNotification(listener);
        manager()->setCurrentLanguage(0);
        EXPECT_EQ(manager()->currentLanguage(), c.expected) << c.preferred[0];
        EXPECT_EQ(storedLanguage(), c.expected) << c.preferred[0];
        EXPECT_EQ(listener->told, 0) << c.preferred[0];
        // The notice of its own write was swallowed, and only that one.
        EXPECT_FALSE(manager()->isSettingByCode());
    }
}

TEST_F(LanguageManagerTest, ChangeTellsEachListenerOnceSkipsNonListenersAndStores)
{
    auto listener = std::make_shared<Listener>();
    auto other = std::make_shared<NotAListener>();
    manager()->registerLanugageNotification(listener);
    manager()->registerLanugageNotification(listener);
    manager()->registerLanugageNotification(other);
    manager()->registerLanugageNotification(std::shared_ptr<Listener>());
    // Four registrations leave two entries, and the listener is still told only once per change.
    EXPECT_EQ(manager()->listenerCount(), 2u);

    manager()->setCurrentLanguage(2);
    EXPECT_EQ(listener->told, 1);
    EXPECT_EQ(listener->storedWhenTold, 2) << "stored before the listeners are told";
    EXPECT_EQ(storedLanguage(), 2);
    // Index 2 maps to the string language zh and the cn table.
    EXPECT_EQ(manager()->curStringLanguage(), "zh");
    EXPECT_EQ(Language::stringWithName("OK"), "确定");

    // Choosing the language already current tells nobody.
    manager()->setCurrentLanguage(2);
    EXPECT_EQ(listener->told, 1);

    manager()->unRegisterLanugageNotification(listener.get());
    manager()->setCurrentLanguage(1);
    EXPECT_EQ(listener->told, 1);
    EXPECT_EQ(Language::stringWithName("OK"), "OK");
}

TEST_F(LanguageManagerTest, ADefaultsChangeAppliesTheStoredLanguageUnlessItIsCurrent)
{
    auto listener = std::make_shared<Listener>();
    manager()->registerLanugageNotification(listener);
    manager()->setCurrentLanguage(2);
    ASSERT_EQ(listener->told, 1);
    // A write to an unrelated key changes nothing.
    NSUserDefaults::standardUserDefaults()->setObjectForKey(Value("x"), "unrelated");
    EXPECT_EQ(listener->told, 1);
    // Another writer of the setting switches the interface.
    NSUserDefaults::standardUserDefaults()->setIntegerForKey(1, "language");
    EXPECT_EQ(manager()->currentLanguage(), 1);
    EXPECT_EQ(listener->told, 2);
}

TEST_F(LanguageManagerTest, AListenerThatWentAwayIsSkipped)
{
    auto listener = std::make_shared<Listener>();
    manager()->registerLanugageNotification(listener);
    // The manager's entry must not need the dropped object. The change still goes through.
    listener.reset();
    manager()->setCurrentLanguage(2);
    EXPECT_EQ(manager()->currentLanguage(), 2);
}

TEST_F(LanguageManagerTest, MissingKeyOrUnreadableTableGivesNothingAndALogLine)
{
    manager()->setCurrentLanguage(1);
    // A missing key gives nullopt, stringOrKey falls back to the key itself, and the key is
    // logged.
    EXPECT_EQ(Language::stringWithName("NO_SUCH_KEY"), std::nullopt);
    EXPECT_EQ(Language::stringOrKey("NO_SUCH_KEY"), "NO_SUCH_KEY");
    EXPECT_TRUE(logged("NO_SUCH_KEY"));

    const auto table = std::filesystem::path(AppEnvironment::bundleDirectory()) / "language_cn.plist";
    // Overwrites the cn table in the bundle directory, so switching to 2 loads text that is not a
    // property list.
    std::ofstream(table, std::ios::trunc) << "not a property list";
    manager()->setCurrentLanguage(2);
    EXPECT_EQ(Language::stringWithName("OK"), std::nullopt);
    EXPECT_TRUE(logged("not a property list dictionary"));
}

TEST_F(LanguageManagerTest, LogoutEmptiesTheListenerList)
{
    auto listener = std::make_shared<Listener>();
    manager()->registerLanugageNotification(listener);
    // Emptying the list means a later change tells nobody.
    manager()->removeAllLanugageNotification();
    manager()->setCurrentLanguage(2);
    EXPECT_EQ(listener->told, 0);
}

}  // namespace
