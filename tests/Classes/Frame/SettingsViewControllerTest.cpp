/*
 * Drives the settings sheet of a signed-in app through the UI driver, as a person would: each test
 * signs in, opens the settings tab, then taps rows, switches, alert buttons and bar buttons.
 * Settings appears as a navigation controller presented over the tab bar controller. Sub-pages are
 * pushed onto it, so top() gives the page shown while settings keeps the main page. The fixture
 * releases both controller references before the base teardown. Expected titles come through the
 * localised text helper, so the same checks hold after the language is switched.
 */
#include "Classes/Frame/AboutViewController.h"
#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/LanguageManager.h"
#include "Database/SharedNames.h"
#include "support/TestWelcomeScreen.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SettingsViewController.h"
#include "Classes/Frame/SwitchTableViewCell.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Classes/Frame/WebViewController.h"
#include "Database/ConfigManager.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/ServerInfo.h"
#include "Network/Protocol/SyncModel.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UISwitch.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UIWebView.h"
#include "support/HttpTestServer.h"
#include "support/ScreenTest.h"
#include "support/ServerSettings.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

namespace {

class SettingsScreenTest : public ScreenTest {
protected:
    // Sets the session's company name and access level, then the model description flags, and
    // opens the settings tab. The third flag decides whether the customers tab exists, and with it
    // the show-all-customers row.
    void openSettings(bool customersShown = true, int userAccess = 0)
    {
        signIn("Acme", "ann");
        auto session = LoginMode::sharedInstance();
        session->setCompanyName(std::string("Acme Sales"));
        session->setUserAccess(userAccess);
        // Seven flags in order. Only the third differs between tests: "0" removes the customers
        // tab.
        ConfigManager::sharedInstance()->setModelDescArray(
            std::vector<std::string> { "1", "1", customersShown ? "1" : "0", "0", "1", "1", "1" });
        showMain(UITabBarControllerExt::TabSettings);
        // Settings is taken from presentedViewController because it is shown as a sheet over the
        // tab bar, not as the content of a tab.
        sheet = std::dynamic_pointer_cast<UINavigationController>(app->tabBarController()->presentedViewController());
        ASSERT_TRUE(sheet);
        settings = std::dynamic_pointer_cast<SettingsViewController>(sheet->topViewController());
        ASSERT_TRUE(settings);
    }
    // Releases the test's references to the controllers before the base teardown takes the app
    // down.
    void TearDown() override
    {
        settings.reset();
        sheet.reset();
        ScreenTest::TearDown();
    }
    // Reads every cell of one section from the table of the page on top of the sheet, so the
    // titles follow pushed sub-pages and not only the main page.
    std::vector<std::string> rowTitles(long section)
    {
        std::vector<std::string> titles;
        auto table = top()->tableView();
        for (long row = 0; row < table->numberOfRowsInSection(section); ++row)
            titles.push_back(
                table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, section))->textLabel()->text());
        return titles;
    }
    std::shared_ptr<SettingsViewController> top() const
    {
        return std::dynamic_pointer_cast<SettingsViewController>(sheet->topViewController());
    }

    std::shared_ptr<UINavigationController> sheet;
    std::shared_ptr<SettingsViewController> settings;
};

TEST_F(SettingsScreenTest, MainPageRowsBySection)
{
    openSettings();
    auto table = settings->tableView();
    // With customers shown there are four sections: account; show-all plus full sync; language,
    // version and about; logout.
    EXPECT_EQ(table->numberOfSections(), 4);
    EXPECT_EQ(rowTitles(0), (std::vector<std::string> { text("ACCOUNTMANAGEMENT") }));
    EXPECT_EQ(rowTitles(1), (std::vector<std::string> { text("SHOWALLCUSTOMER"), text("FULLSYNC") }));
    EXPECT_EQ(
        rowTitles(2), (std::vector<std::string> { text("SWITCHLANGUAGES"), text("CHECKVERSION"), text("ABOUT") }));
    EXPECT_EQ(rowTitles(3), (std::vector<std::string> { text("LOGOUTSETTINGS") }));
    // Index paths are built as (row, section). Row 1 of section 2 is the version row, and row 0 of
    // section 3 is the logout row.
    auto version = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(1, 2));
    EXPECT_EQ(version->detailTextLabel()->text(), app->currentVersion());
    auto language = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 2));
    EXPECT_EQ(language->detailTextLabel()->text(), "English");
    auto logout = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 3));
    EXPECT_EQ(logout->reuseIdentifier(), "LogoutCell");
    EXPECT_EQ(logout->textLabel()->textAlignment(), UITextAlignmentCenter);
    EXPECT_EQ(settings->title(), text("SETTINGSTITLE"));
    EXPECT_TRUE(appDriver->renderToPNG(UIDriver::snapshotPath("settings_en.png")));

    // After switching to language 2 and settling, the rows are read again. The language row's
    // detail is expected to be "中文".
    LanguageManager::sharedInstance()->setCurrentLanguage(2);
    appDriver->settle();
    EXPECT_EQ(rowTitles(1), (std::vector<std::string> { text("SHOWALLCUSTOMER"), text("FULLSYNC") }));
    EXPECT_EQ(
        table->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 2))->detailTextLabel()->text(), "中文");
    EXPECT_TRUE(appDriver->renderToPNG(UIDriver::snapshotPath("settings_cn.png")));
}

TEST_F(SettingsScreenTest, WithoutTheCustomersTabOnlyFullSyncIsInSectionOne)
{
    openSettings(false);
    EXPECT_EQ(rowTitles(1), (std::vector<std::string> { text("FULLSYNC") }));
}

TEST_F(SettingsScreenTest, ShowAllCustomersSwitchStoresAndTells)
{
    openSettings();
    int told = 0;
    // Counts posts of the switch-change notification. The observer is registered with this fixture
    // as owner and removed with the same owner at the end of the test.
    NSNotificationCenter::defaultCenter().addObserver(
        this, kSettingsSwitchChangeNotification, [&told](const NSNotification&) { ++told; });
    auto cell = std::dynamic_pointer_cast<SwitchTableViewCell>(
        settings->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 1)));
    ASSERT_TRUE(cell);
    auto toggle = cell->switchShowAll();
    EXPECT_TRUE(toggle->isOn());
    // One tap turns the switch off, stores false in the config and posts exactly one notification.
    appDriver->tap(toggle);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(ConfigManager::sharedInstance()->isShowAllCustomer());
    EXPECT_EQ(told, 1);
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(SettingsScreenTest, LanguagePageChecksTheCurrentOneAndSwitches)
{
    openSettings();
    ASSERT_TRUE(appDriver->tapRow(text("SWITCHLANGUAGES")));
    // Half a second of driver time lets the push finish before the top page is read.
    appDriver->advance(0.5);
    auto page = top();
    // The language page is a different SettingsViewController, told apart by its settingPage.
    ASSERT_NE(page, settings);
    EXPECT_EQ(page->settingPage, SettingsViewController::PageLanguage);
    EXPECT_EQ(page->title(), text("SWITCHLANGUAGES"));
    EXPECT_EQ(rowTitles(0), (std::vector<std::string> { "English", "中文" }));
    auto english = page->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0));
    EXPECT_EQ(english->accessoryType(), UITableViewCellAccessoryCheckmark);
    // Tapping the "中文" row makes language 2 current and moves the checkmark to row 1. The title is
    // read again in the new language.
    ASSERT_TRUE(appDriver->tapRow("中文"));
    appDriver->settle();
    EXPECT_EQ(LanguageManager::sharedInstance()->currentLanguage(), 2);
    EXPECT_EQ(page->title(), text("SWITCHLANGUAGES"));
    auto chinese = page->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(1, 0));
    EXPECT_EQ(chinese->accessoryType(), UITableViewCellAccessoryCheckmark);
}

TEST_F(SettingsScreenTest, AccountPageOpensTheSiteByAccessLevel)
{
    openSettings();
    ASSERT_TRUE(appDriver->tapRow(text("ACCOUNTMANAGEMENT")));
    appDriver->advance(0.5);
    EXPECT_EQ(rowTitles(0), (std::vector<std::string> { text("COMPANYNAME"), text("USERNAME"), text("OPENCMS") }));
    auto company = top()->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0));
    EXPECT_EQ(company->detailTextLabel()->text(), "Acme Sales");

    // Access levels 0 and 4 open the site directly. Levels 1 and 7 first raise the no-access
    // alert, and tapping its button then opens the site.
    struct Case {
        int access;
        bool alert;
    };
    for (const auto& c : { Case { 0, false }, Case { 4, false }, Case { 1, true }, Case { 7, true } }) {
        SCOPED_TRACE(c.access);
        LoginMode::sharedInstance()->setUserAccess(c.access);
        ASSERT_TRUE(appDriver->tapRow(text("OPENCMS")));
        appDriver->settle();
        if (c.alert) {
            ASSERT_TRUE(appDriver->visibleAlert());
            EXPECT_EQ(appDriver->visibleAlert()->title(), text("NOCMSACCESS"));
            // Its "OPENCMS" button still opens the site.
            ASSERT_TRUE(appDriver->tapAlertButton(text("OPENCMS")));
        }
        appDriver->advance(0.5);
        auto web = std::dynamic_pointer_cast<WebViewController>(sheet->presentedViewController());
        ASSERT_TRUE(web);
        // The address is the image server host followed by a login query that carries the user
        // name, the client id and the language code. English is current, so it ends in
        // "lang=en-GB".
        EXPECT_EQ(web->url(),
            "http://" + PublicFunction::GetServer()->imageUrlStr()
                + "/administrator/index.php?option=com_login&username=ann&client_id=Acme&lang=en-GB");
        // The web page is closed and checked gone before the next access level, so each case
        // starts from the account page with nothing presented.
        ASSERT_TRUE(appDriver->tapButton(text("CLOSE")));
        appDriver->advance(0.5);
        EXPECT_FALSE(sheet->presentedViewController());
    }
}

TEST_F(SettingsScreenTest, TheSitePageLoadsFromTheImageServer)
{
    REQUIRE_WEB_ENGINE_DISPLAY();
    // A local HTTP server answers the site path with a page whose whole body is one colour, so a
    // single pixel shows whether the page was drawn.
    HttpTestServer server;
    server.route("/administrator/index.php", [](const HttpTestRequest&, HttpTestConnection& c) {
        c.respond(200, R"(<body style="margin:0;background:#f0c000">Site</body>)", { { "Content-Type", "text/html" } });
    });
    openSettings();
    // The image server, set after the start of the application, which sets its own.
    pointImageSettingsAt(server.port(), "");
    ASSERT_TRUE(appDriver->tapRow(text("ACCOUNTMANAGEMENT")));
    appDriver->advance(0.5);
    ASSERT_TRUE(appDriver->tapRow(text("OPENCMS")));
    appDriver->advance(0.5);
    auto page = std::dynamic_pointer_cast<WebViewController>(sheet->presentedViewController());
    ASSERT_TRUE(page);
    auto web = page->contentWebView();
    // Waits, with a limit of 90, until loading has stopped and the page picture is current. If it
    // times out, the failure message shows the address reached.
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return !web->isLoading() && web->webPagePictureIsCurrent(); }, 90))
        << web->currentURL().value_or("no address");
    auto requests = server.requestsFor("/administrator/index.php");
    ASSERT_EQ(requests.size(), 1u);
    // Exactly one request must arrive, with the query string exactly as the account page built it.
    EXPECT_EQ(requests[0].target, "/administrator/index.php?option=com_login&username=ann&client_id=Acme&lang=en-GB");
    auto picture = web->webPagePicture();
    ASSERT_TRUE(picture);
    // The pixel at (600, 400) must be the body colour #f0c000 with full alpha.
    EXPECT_EQ(picture->pixelAt(600, 400), (CGPixel { 0xf0, 0xc0, 0x00, 0xff }));
}

TEST_F(SettingsScreenTest, FullSyncOnMobileNetworkCancelledStartsNothing)
{
    openSettings();
    // Marks the network as not Wi-Fi, so confirming a full sync raises the Wi-Fi warning before
    // anything starts.
    LoginMode::sharedInstance()->setIsNotWifi(true);
    ASSERT_TRUE(appDriver->tapRow(text("FULLSYNC")));
    ASSERT_TRUE(appDriver->tapAlertButton(text("UPDATE")));
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_EQ(appDriver->visibleAlert()->message(), text("WIFIALERT"));
    // Cancelling the warning leaves the sync flag off, the sheet still presented and the first tab
    // still selected.
    ASSERT_TRUE(appDriver->tapAlertButton(text("CANCEL")));
    appDriver->advance(0.5);
    EXPECT_FALSE(SyncModel::sharedInstance()->isSyncAllData());
    EXPECT_TRUE(app->tabBarController()->presentedViewController());
    EXPECT_EQ(app->tabBarController()->selectedIndex(), 0);
}

TEST_F(SettingsScreenTest, FullSyncClosesTheSheetAndOpensTheSynchronisationTab)
{
    openSettings();
    ASSERT_TRUE(appDriver->tapRow(text("FULLSYNC")));
    ASSERT_TRUE(appDriver->tapAlertButton(text("UPDATE")));
    // The Wi-Fi flag is not set here, and confirming is expected to go straight on: the sheet
    // closes and the sync tab is selected.
    appDriver->advance(0.5);
    EXPECT_TRUE(SyncModel::sharedInstance()->isSyncAllData());
    // The synchronisation tab takes the request and starts the run.
    EXPECT_FALSE(SyncModel::sharedInstance()->needUpdate());
    EXPECT_FALSE(app->tabBarController()->presentedViewController());
    EXPECT_EQ(app->tabBarController()->selectedIndex(), UITabBarControllerExt::TabSync);
}

TEST_F(SettingsScreenTest, LogoutAfterConfirmingShowsTheWelcomeScreen)
{
    openSettings();
    ASSERT_TRUE(appDriver->tapRow(text("LOGOUTSETTINGS")));
    // The first logout attempt is cancelled to show the sheet stays. Only the second, confirmed
    // with SURE, shows the welcome screen as the window root and clears the client id.
    ASSERT_TRUE(appDriver->tapAlertButton(text("CANCEL")));
    EXPECT_TRUE(app->tabBarController()->presentedViewController());
    ASSERT_TRUE(appDriver->tapRow(text("LOGOUTSETTINGS")));
    ASSERT_TRUE(appDriver->tapAlertButton(text("SURE")));
    appDriver->advance(0.5);
    EXPECT_NE(std::dynamic_pointer_cast<TestWelcomeScreen>(app->window()->rootViewController()), nullptr);
    EXPECT_FALSE(LoginMode::sharedInstance()->clientID());
}

TEST_F(SettingsScreenTest, AboutPageShowsNameVersionAndCompanyCentredInTheSheet)
{
    openSettings();
    ASSERT_TRUE(appDriver->tapRow(text("ABOUT")));
    appDriver->advance(0.5);
    auto about = std::dynamic_pointer_cast<AboutViewController>(sheet->topViewController());
    ASSERT_TRUE(about);
    // The about page lays out against the sheet's width: the version label sits at x = (w − 110) /
    // 2 + 60, y = 280, size 50 by 30. For example, with w = 320 that gives x = 165.
    const CGFloat w = sheet->view()->frame().size.width;
    EXPECT_EQ(about->viewWidth, w);
    EXPECT_EQ(about->versionLabel()->text(), app->currentVersion());
    EXPECT_EQ(about->versionLabel()->frame(), CGRectMake((w - 110) / 2 + 60, 280, 50, 30));
    EXPECT_EQ(about->nameLabel()->text(), "Corvelle");
    EXPECT_TRUE(appDriver->findLabel(text("COMPANYRIGHTS")));
    // After the language switch, the rights label is found again by its text in the new language.
    LanguageManager::sharedInstance()->setCurrentLanguage(2);
    appDriver->settle();
    EXPECT_TRUE(appDriver->findLabel(text("COMPANYRIGHTS")));
    EXPECT_EQ(about->title(), text("ABOUT"));
    // DONE dismisses the whole sheet and leaves the tab bar's settings button unselected.
    ASSERT_TRUE(appDriver->tapBarButton(text("DONE")));
    appDriver->advance(0.5);
    EXPECT_FALSE(app->tabBarController()->presentedViewController());
    EXPECT_FALSE(app->tabBarController()->settingsBtn()->isSelected());
}

}  // namespace
