// The frame's screens in the walk: the sign-in screen with its questions and
// the page it opens, the main screen's home tab with the logo's menu and the
// demo hint, the settings sheet and each page it opens, the sort menu, the
// message boxes, toasts and the question that a touch outside dismisses, and
// the synchronisation tab before, during and after a run.

#include "Walk.h"

#include "Classes/Catalog/CatalogViewController.h"
#include "Classes/Frame/FreeDismissAlertView.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/MessageBox.h"
#include "Classes/Frame/OrderingController.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Classes/Frame/UIToast.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Classes/Frame/UnsavedWork.h"
#include "Classes/Login/LoginScreenFixture.h"
#include "Classes/Sync/SyncViewController.h"
#include "Database/ConfigManager.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/SyncModel.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIPopoverController.h"
#include "support/ServerSettings.h"

namespace {

class FrameWalk : public WalkTest<LoginScreenFixture> {
protected:
    void showHome(int loginType = LoginMode::kLoginTypeOnline)
    {
        signIn("acme", "ann", loginType);
        auto session = LoginMode::sharedInstance();
        session->setCompanyName(std::string("Acme Sales"));
        session->setCompanyLink(std::string("www.acme-sales.example"));
        ConfigManager::sharedInstance()->setModelDescArray(std::vector<std::string>(7, "1"));
        showMain();
    }
    UITabBarControllerExt& bar() const { return *app->tabBarController(); }
    // The root screen of a tab.
    template <typename Screen> std::shared_ptr<Screen> tabScreen(long tab) const
    {
        auto navigation
            = std::dynamic_pointer_cast<UINavigationController>(bar().viewControllers().at(static_cast<size_t>(tab)));
        return navigation ? std::dynamic_pointer_cast<Screen>(navigation->viewControllers().front()) : nullptr;
    }

    // The sign-in screen with both demo shortcuts and a saved one without a logo.
    void showWelcome()
    {
        demoSwitches(true, true);
        saveSignIns({ entry("ann", "secret", "acme", "YES") });
        show();
    }
};

TEST_P(FrameWalk, SignIn)
{
    showWelcome();
    EXPECT_TRUE(looksRight(*window, picture("signin")));

    // Typing a client id that a saved sign-in completes, at the desktop's
    // keyboard (no on-screen keyboard takes the lower half of the window).
    struct DesktopKeyboard {
        DesktopKeyboard() { UIKeyboard::setHardwareKeyboardAttached(true); }
        ~DesktopKeyboard() { UIKeyboard::setHardwareKeyboardAttached(false); }
    } desktop;
    form()->clientIDInputText()->setText("");
    driver->tap(form()->clientIDInputText());
    driver->advance(0.35);
    driver->typeText("ac");
    driver->advance(0.35);
    EXPECT_TRUE(looksRight(*window, picture("signin_typing")));
}

TEST_P(FrameWalk, SignInQuestions)
{
    showWelcome();
    // Nothing typed: the refusal.
    driver->tap(form()->loginBut());
    ASSERT_TRUE(driver->visibleAlert());
    EXPECT_TRUE(looksRight(*window, picture("signin_empty_alert")));
    ASSERT_TRUE(driver->tapAlertButton(text("OK")));
    driver->advance(0.5);

    // A second account of a client that has a shortcut: replace it?
    form()->userNameInputText()->setText("");
    typeInto(form()->userNameInputText(), "bob");
    typeInto(form()->passWordInputText(), "pw");
    tapBackground();
    driver->tap(form()->btnAutologin());
    ASSERT_TRUE(driver->visibleAlert());
    EXPECT_TRUE(looksRight(*window, picture("signin_replace_alert")));
    ASSERT_TRUE(driver->tapAlertButton(text("CANCEL")));
    driver->advance(0.5);

    // The shortcut's delete question, from the strip's edit mode.
    auto tiles = form()->loginItemList()->itemList();
    ASSERT_FALSE(tiles.empty());
    driver->longPress(tiles.back(), 1.0);
    driver->advance(0.5);
    EXPECT_TRUE(looksRight(*window, picture("signin_shortcuts_editing")));
    driver->tap(tiles.back()->btnDelete());
    ASSERT_TRUE(driver->visibleAlert());
    EXPECT_TRUE(looksRight(*window, picture("signin_delete_shortcut_alert")));
    ASSERT_TRUE(driver->tapAlertButton(text("CANCEL")));
    driver->advance(0.5);

    // A refused sign-in, as the session reports it.
    screen->loginErroWithMessage(text("115"));
    ASSERT_TRUE(driver->visibleAlert());
    EXPECT_TRUE(looksRight(*window, picture("signin_refused_alert")));
}

TEST_P(FrameWalk, SignInWaitBox)
{
    showWelcome();
    MessageBox::sharedInstance()->BeginBlockWait(text("LOGINWAITING"), 300);
    driver->advance(0.5);
    EXPECT_TRUE(looksRight(*window, picture("signin_wait_box")));
}

TEST_P(FrameWalk, ForgottenPasswordPage)
{
    // Nothing listens there: the page stays empty, as without a network.
    pointImageSettingsAt(1, "/corvelle");
    showWelcome();
    driver->tap(form()->forgotPasswordLink());
    driver->advance(1);
    ASSERT_TRUE(screen->presentedViewController());
    EXPECT_TRUE(looksRight(*window, picture("signin_forgotten_password_page")));
}

TEST_P(FrameWalk, Home)
{
    showHome();
    EXPECT_TRUE(looksRight(*app->window(), picture("home")));
}

TEST_P(FrameWalk, HomeQuestionsAndMenus)
{
    // The update offer at the first showing.
    LoginMode::sharedInstance()->setNeedUpdate(true);
    showHome();
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_TRUE(looksRight(*app->window(), picture("home_update_alert")));
    ASSERT_TRUE(appDriver->tapAlertButton(text("UPDATE_NOTNOW")));
    appDriver->advance(0.5);
    EXPECT_TRUE(looksRight(*app->window(), picture("home_update_badge")));

    // The logo's long press: the way back to sign-in.
    appDriver->longPress(bar().btnLogo(), 1.0);
    appDriver->advance(0.5);
    ASSERT_TRUE(bar().logoutPopController() && bar().logoutPopController()->isPopoverVisible());
    EXPECT_TRUE(looksRight(*app->window(), picture("home_logo_menu")));
}

TEST_P(FrameWalk, HomeDemoHint)
{
    showHome(LoginMode::kLoginTypeDemo);
    appDriver->advance(0.5);
    EXPECT_TRUE(looksRight(*app->window(), picture("home_demo_hint")));
}

TEST_P(FrameWalk, Settings)
{
    showHome();
    appDriver->tap(bar().settingsBtn());
    appDriver->advance(1);
    ASSERT_TRUE(bar().presentedViewController());
    EXPECT_TRUE(looksRight(*app->window(), picture("settings")));
}

TEST_P(FrameWalk, SettingsPages)
{
    LoginMode::sharedInstance()->setUserAccess(1);
    pointImageSettingsAt(1, "/corvelle");
    showHome();
    appDriver->tap(bar().settingsBtn());
    appDriver->advance(1);
    struct Page {
        const char* row;
        const char* name;
    } pages[] = {
        { "ACCOUNTMANAGEMENT", "settings_account" },
        { "SWITCHLANGUAGES", "settings_language" },
        { "ABOUT", "settings_about" },
    };
    for (const auto& page : pages) {
        ASSERT_TRUE(appDriver->tapRow(text(page.row))) << page.row;
        appDriver->advance(1);
        EXPECT_TRUE(looksRight(*app->window(), picture(page.name)));
        ASSERT_TRUE(appDriver->tapBarButton(text("SETTINGSTITLE")) || appDriver->tapBarButton("Back")) << page.row;
        appDriver->advance(1);
    }

    // The questions of the main page.
    struct Question {
        const char* row;
        const char* name;
    } questions[] = {
        { "FULLSYNC", "settings_full_sync_question" },
        { "LOGOUTSETTINGS", "settings_sign_out_question" },
    };
    for (const auto& question : questions) {
        ASSERT_TRUE(appDriver->tapRow(text(question.row))) << question.row;
        ASSERT_TRUE(appDriver->visibleAlert()) << question.row;
        EXPECT_TRUE(looksRight(*app->window(), picture(question.name)));
        ASSERT_TRUE(appDriver->tapAlertButton(text("CANCEL")));
        appDriver->advance(0.5);
    }

    // The content site without access: asked first, then the page.
    ASSERT_TRUE(appDriver->tapRow(text("ACCOUNTMANAGEMENT")));
    appDriver->advance(1);
    ASSERT_TRUE(appDriver->tapRow(text("OPENCMS")));
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_TRUE(looksRight(*app->window(), picture("settings_no_site_access_alert")));
    ASSERT_TRUE(appDriver->tapAlertButton(text("OPENCMS")));
    appDriver->advance(1);
    EXPECT_TRUE(looksRight(*app->window(), picture("settings_site_page")));
}

TEST_P(FrameWalk, SortMenu)
{
    showHome();
    appDriver->tap(bar().catalogBtn());
    appDriver->advance(1);
    auto catalog = tabScreen<CatalogViewController>(UITabBarControllerExt::TabCatalog);
    ASSERT_TRUE(catalog);
    appDriver->tap(catalog->orderingController()->orderingButton());
    appDriver->advance(0.5);
    ASSERT_TRUE(catalog->orderingController()->orderingPopoverController()->isPopoverVisible());
    EXPECT_TRUE(looksRight(*app->window(), picture("sort_menu")));
}

// The frame's own boxes over the home screen, as the screens raise them.
TEST_P(FrameWalk, MessageBoxesAndToasts)
{
    // A toast goes to the application's first window: the application's only one.
    driver.reset();
    window.reset();
    showHome();
    auto boxes = MessageBox::sharedInstance();
    const int alert = boxes->showMessageBoxWithTitleMessageDelegateCancelButtonTitleMsgBoxType(
        text("NOTIFICATION"), text("WIFIALERT"), {}, text("OK"), 0);
    appDriver->advance(0.5);
    EXPECT_TRUE(looksRight(*app->window(), picture("message_box_alert")));
    boxes->dimissMsgBoxWithStrtag(alert);
    appDriver->advance(0.5);

    boxes->showMessageBoxWithTitleMessageDelegateCancelButtonTitleMsgBoxType(
        "", text("HAVENOTCREATEFAVORITES"), {}, {}, 1);
    appDriver->advance(0.5);
    EXPECT_TRUE(looksRight(*app->window(), picture("message_box_note")));
    appDriver->advance(2);

    boxes->BeginBlockWait(text("SUBMITINGORDER"), 10);
    appDriver->advance(0.5);
    EXPECT_TRUE(looksRight(*app->window(), picture("message_box_wait")));
    boxes->EndBlockWait();
    appDriver->advance(0.5);

    // A toast at its hold.
    auto toast = std::make_shared<UIToast>();
    toast->show(text("HAVENOTCREATECOMPARISONS"));
    appDriver->advance(UIToast::kGrowDuration + UIToast::kSettleDuration + 0.1);
    EXPECT_TRUE(looksRight(*app->window(), picture("toast")));
    appDriver->advance(2);

    // The question a touch outside dismisses.
    auto question = UnsavedWork::saveQuestion(nullptr);
    question->show();
    appDriver->advance(0.5);
    EXPECT_TRUE(looksRight(*app->window(), picture("free_dismiss_alert")));
}

// The synchronisation tab: before a run, during one, after it, and interrupted.
TEST_P(FrameWalk, Synchronisation)
{
    showHome();
    LoginMode::sharedInstance()->setPassword(std::string("secret"));
    appDriver->tap(bar().syncBtn());
    appDriver->advance(1);
    auto sync = tabScreen<SyncViewController>(UITabBarControllerExt::TabSync);
    ASSERT_TRUE(sync);
    EXPECT_TRUE(looksRight(*app->window(), picture("sync")));

    sync->startIndictorView();
    sync->setProgressImageTypeRemainTime(0.456f, SyncModel::kProductImages, 600);
    sync->setProgressImageTypeRemainTime(0.5f, SyncModel::kLibraryCovers, 600);
    appDriver->advance(4);
    EXPECT_TRUE(looksRight(*app->window(), picture("sync_running")));

    sync->downloadimageFinished(SyncModel::kProductImages);
    sync->getCustomerFinished();
    NSUserDefaults::standardUserDefaults()->setObjectForKey(Value("09:41 12/13/26"), "acme-lastsync");
    sync->finishedSync();
    appDriver->advance(1);
    EXPECT_TRUE(looksRight(*app->window(), picture("sync_finished")));

    sync->breakSync(text("101"));
    appDriver->advance(0.5);
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_TRUE(looksRight(*app->window(), picture("sync_interrupted_alert")));
}

INSTANTIATE_WALK(FrameWalk);

}  // namespace
