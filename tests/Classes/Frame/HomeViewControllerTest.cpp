/*
 * Tests the home tab as a signed-in person sees it inside the main tab bar. showHome signs in with
 * a login type and sets the update flag, mobile-data flag and company link on the shared
 * LoginMode. It also sets the module description list, then shows the main screen, so the update
 * offer can appear at once. The tests cover how the company link gains a scheme and reaches a
 * desktop browser, and the update offer's alerts leading to the sync tab or to a badge. They also
 * check Return and Escape at the keyboard, and the demo logout hint that is stored in user
 * defaults.
 */
#include "Classes/Frame/HomeViewController.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/LanguageManager.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Database/ConfigManager.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/SyncModel.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/UIKit/UIPopoverController.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "support/ScreenTest.h"
#include "support/TestDesktop.h"

#include <gtest/gtest.h>

namespace {

// The home screen as a signed-in person sees it: inside the main tab bar,
// which the application delegate shows after sign-in.
class HomeScreenTest : public ScreenTest {
protected:
    // Signs in as the welcome screen leaves things, then shows the main screen.
    void showHome(int loginType, bool needUpdate = false, bool mobile = false)
    {
        signIn("acme", "ann", loginType);
        auto session = LoginMode::sharedInstance();
        // Set before showMain, because the tests expect the update offer alert to be visible as
        // soon as showHome returns.
        session->setNeedUpdate(needUpdate);
        session->setIsNotWifi(mobile);
        session->setCompanyLink(std::string("www.acme-sales.example"));
        ConfigManager::sharedInstance()->setModelDescArray(
            std::vector<std::string> { "1", "1", "1", "0", "1", "1", "1" });
        showMain();
    }
    std::shared_ptr<HomeViewController> home() const
    {
        // Home is the first tab. at throws if there are no tabs, and the cast gives null if the
        // first tab is another controller.
        return std::dynamic_pointer_cast<HomeViewController>(app->tabBarController()->viewControllers().at(0));
    }
    std::optional<std::string> syncBadge() const
    {
        // Returns nullopt while the badge view is hidden, so a test can tell no badge from a badge
        // with empty text.
        auto item = app->tabBarController()->syncBtn();
        if (item->badgeView()->isHidden())
            return std::nullopt;
        return item->badgeLabel()->text();
    }
};

TEST_F(HomeScreenTest, CompanyLinkOpensWithHttpOnlyWhenItHasNoScheme)
{
    // Installs a test application that records the addresses it is launched with. The test stops,
    // printing its error, if installing fails.
    ScopedTestApplication browser;
    ASSERT_TRUE(browser.installed()) << browser.error();
    showHome(LoginMode::kLoginTypeOnline);
    auto link = home()->linklblWebsite();
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->isHidden());
    EXPECT_EQ(link->text(), "www.acme-sales.example");

    struct Case {
        const char* link;
        const char* opened;
    };
    const Case cases[] = {
        { "www.acme-sales.example", "http://www.acme-sales.example" },
        { "HTTP://Acme.example/Shop", "HTTP://Acme.example/Shop" },
        { "https://secure.acme.example", "https://secure.acme.example" },
        { "acme.example/http://x", "http://acme.example/http://x" },
    };
    std::vector<std::string> opened;
    for (const auto& c : cases) {
        home()->loadWebsiteAddress(std::string(c.link));
        appDriver->tap(link);
        ASSERT_FALSE(UIApplication::sharedApplication()->openedURLs().empty());
        EXPECT_EQ(UIApplication::sharedApplication()->openedURLs().back(), c.opened);
        // The desktop's browser gets the very address.
        opened.push_back(c.opened);
        // Waits for as many launches as taps so far and compares the whole list. Each tap must
        // therefore hand over exactly its own address, in order.
        EXPECT_EQ(browser.waitForArguments(opened.size()), opened);
    }

    // An empty link hides the label; a later one shows it again.
    home()->loadWebsiteAddress(std::string());
    EXPECT_TRUE(link->isHidden());
    // A missing link hides the label just as an empty one does.
    home()->loadWebsiteAddress(std::nullopt);
    EXPECT_TRUE(link->isHidden());
    home()->loadWebsiteAddress(std::string("acme.example"));
    EXPECT_FALSE(link->isHidden());
}

TEST_F(HomeScreenTest, UpdateOfferOnMobileNetworkDeclinedLeavesTheBadge)
{
    // Online, with an update pending, on mobile data. Yes brings up the Wi-Fi warning, and Cancel
    // there keeps the update for later, shown as the UPDATE badge on the sync tab while home stays
    // selected.
    showHome(LoginMode::kLoginTypeOnline, true, true);
    EXPECT_TRUE(SyncModel::sharedInstance()->needUpdate());
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_EQ(appDriver->visibleAlert()->message(), text("HAVEUPDATE"));
    ASSERT_TRUE(appDriver->tapAlertButton(text("UPDATE_YES")));
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_EQ(appDriver->visibleAlert()->message(), text("WIFIALERT"));
    ASSERT_TRUE(appDriver->tapAlertButton(text("CANCEL")));
    EXPECT_TRUE(SyncModel::sharedInstance()->showUpdate());
    EXPECT_EQ(syncBadge(), text("UPDATE"));
    EXPECT_EQ(app->tabBarController()->selectedIndex(), 0);

    // The badge follows the language.
    LanguageManager::sharedInstance()->setCurrentLanguage(2);
    // text reads the current table, so an equal badge means it was rebuilt in the new language.
    appDriver->settle();
    EXPECT_EQ(syncBadge(), text("UPDATE"));
}

TEST_F(HomeScreenTest, UpdateOfferAcceptedOpensTheSynchronisationTab)
{
    showHome(LoginMode::kLoginTypeOnline, true, false);
    ASSERT_TRUE(appDriver->tapAlertButton(text("UPDATE_YES")));
    // Lets the manual clock run so the tab switch that follows the answer takes place.
    appDriver->advance(0.2);
    EXPECT_EQ(app->tabBarController()->selectedIndex(), UITabBarControllerExt::TabSync);
    EXPECT_FALSE(SyncModel::sharedInstance()->showUpdate());
}

// At a keyboard: Return takes the offer (and, on mobile data, the question's
// OK); Escape says not now, and never starts a run over mobile data.
TEST_F(HomeScreenTest, ReturnTakesTheOfferAndEscapeNeverSpendsMobileData)
{
    // With mobile data a second alert asks again, and Return answers it with OK. Escape at either
    // alert keeps home selected and leaves showUpdate true, so no run starts.
    const struct {
        bool mobile;
        std::vector<std::string> keys;
        long tab;
        bool later;
    } cases[] = {
        { false, { "Return" }, UITabBarControllerExt::TabSync, false },
        { false, { "Escape" }, 0, true },
        { true, { "Return", "Return" }, UITabBarControllerExt::TabSync, false },
        { true, { "Return", "Escape" }, 0, true },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        // Each case after the first rebuilds the fixture so alerts, tabs and shared state start
        // fresh. The comma runs both calls under the if.
        if (i > 0)
            TearDown(), SetUp();
        showHome(LoginMode::kLoginTypeOnline, true, c.mobile);
        for (const auto& key : c.keys) {
            ASSERT_TRUE(appDriver->visibleAlert());
            if (key == "Return")
                appDriver->pressReturn();
            else
                appDriver->pressEscape();
            appDriver->advance(0.2);
        }
        EXPECT_FALSE(appDriver->visibleAlert());
        EXPECT_EQ(app->tabBarController()->selectedIndex(), c.tab);
        EXPECT_EQ(SyncModel::sharedInstance()->showUpdate(), c.later);
    }
}

TEST_F(HomeScreenTest, OfflineSignInNeverOffersTheUpdate)
{
    // Offline sign-in with an update pending shows neither the offer nor the help popover.
    showHome(LoginMode::kLoginTypeOffline, true);
    EXPECT_FALSE(appDriver->visibleAlert());
    EXPECT_FALSE(home()->helpPopController());
}

TEST_F(HomeScreenTest, DemoSignInShowsTheLogoutHintOncePerDeviceAndNoUpdateOffer)
{
    // Demo sign-in skips the offer but shows a 300 by 40 popover and records HasShownHelpLogout in
    // the user defaults.
    showHome(LoginMode::kLoginTypeDemo, true);
    EXPECT_FALSE(appDriver->visibleAlert());
    auto pop = home()->helpPopController();
    ASSERT_TRUE(pop);
    EXPECT_TRUE(pop->isPopoverVisible());
    EXPECT_EQ(pop->popoverContentSize(), CGSizeMake(300, 40));
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey("HasShownHelpLogout"));
    pop->dismissPopoverAnimated(false);

    // Appearing again shows nothing more.
    app->tabBarController()->selectTab(UITabBarControllerExt::TabCustomer);
    app->tabBarController()->selectTab(UITabBarControllerExt::TabHome);
    appDriver->advance(0.5);
    EXPECT_FALSE(home()->helpPopController()->isPopoverVisible());
}

}  // namespace
