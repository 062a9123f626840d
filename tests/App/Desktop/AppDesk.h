#pragma once

// The launched application's window on the tests' private display, every
// module on: its questions answered and its sign-out made by clicks, as a
// person at a desk does.

#include "Desk.h"

#include "Classes/QuoteOrder/QuoteOrderFixture.h"

#include "Classes/Frame/Language.h"
#include "Classes/Frame/SettingsViewController.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Database/ConfigEntity.h"
#include "Database/ConfigManager.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITableView.h"

#include <memory>
#include <string>

// Sends the window `windowId` the close a window manager sends (X's own
// names stay in the one file that speaks X); false without a display.
bool sendCloseFromDesktop(unsigned long windowId);

class AppDeskTest : public QuoteOrderStoreTest {
protected:
    void SetUp() override
    {
        QuoteOrderStoreTest::SetUp();
        REQUIRE_DISPLAY_TOOLS("xdotool");
        switchOnEveryModule();
    }

    // As a sign-in's configuration does, with `more` of its rows.
    static void switchOnEveryModule(EntityList<ConfigEntity> more = {})
    {
        auto modules = std::make_shared<ConfigEntity>();
        modules->configType = "configuration";
        modules->desc = "1,1,1,1,1,1,1";
        more.insert(more.begin(), modules);
        ASSERT_TRUE(ConfigManager::sharedInstance()->syncConfigData(more));
    }

    void TearDown() override
    {
        desk.reset();
        QuoteOrderStoreTest::TearDown();
    }

    // The question on show, when it says `message`.
    std::shared_ptr<UIAlertView> alertSaying(const std::string& message) const
    {
        auto alert = appDriver->visibleAlert();
        return alert && alert->message() == message ? alert : nullptr;
    }

    // Clicks button `index` of the alert saying `message` once it shows.
    void clickAlertButton(const std::string& message, long index)
    {
        ASSERT_TRUE(desk->waitFor([&] { return alertSaying(message) != nullptr; })) << message;
        appDriver->advance(0.5);
        auto button = alertSaying(message)->buttonAtIndex(index);
        ASSERT_TRUE(button);
        desk->clickAt(appDriver->centerOf(button));
        ASSERT_TRUE(desk->waitFor([&] { return alertSaying(message) == nullptr; })) << message;
        appDriver->advance(0.5);
    }

    // Settings, Sign Out, and "SURE" to "Are you sure you want to sign out?", by clicks.
    void signOutFromSettings()
    {
        auto tabs = app->tabBarController();
        desk->clickAt(appDriver->centerOf(tabs->settingsBtn()));
        std::shared_ptr<SettingsViewController> settings;
        ASSERT_TRUE(desk->waitFor([&] {
            auto sheet = std::dynamic_pointer_cast<UINavigationController>(tabs->presentedViewController());
            settings = sheet ? std::dynamic_pointer_cast<SettingsViewController>(sheet->topViewController()) : nullptr;
            return settings != nullptr;
        }));
        appDriver->advance(1);
        auto table = settings->tableView();
        const long last = table->numberOfSections() - 1;
        auto signOut = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, last));
        ASSERT_TRUE(signOut);
        desk->clickAt(appDriver->centerOf(signOut));
        clickAlertButton(text("SURELOGOUT"), 1);
    }

    // The desktop's close of the window, as a window manager sends it, the
    // window wired to the application as the application's main wires it.
    void closeWindowFromDesktop()
    {
        desk->desktop->setCloseRequestHandler([] { UIApplication::sharedApplication()->requestTermination(); });
        ASSERT_TRUE(sendCloseFromDesktop(desk->desktop->windowId()));
    }

    std::unique_ptr<Desk> desk;
};
