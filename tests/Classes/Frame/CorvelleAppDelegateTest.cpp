/*
 * These tests launch the app delegate on a test desktop and check what it does at launch and
 * afterwards. That covers its defaults and folder moves at launch, and reachability and background
 * notifications. They also cover its answers to device-status and version replies, crash mail, and
 * the swap between welcome and main screens at log-in and log-out. Most tests call launch() first,
 * so the delegate's window, welcome screen and session wiring exist before anything is driven.
 * Alerts are read and answered through appDriver, and stored settings are read back from the
 * standard user defaults.
 */
#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Database/SharedNames.h"
#include "support/TestDesktop.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/LanguageManager.h"
#include "support/TestWelcomeScreen.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Classes/OrderStore/QuoteOrderStore.h"
#include "Database/ConfigManager.h"
#include "Database/SessionRecord.h"
#include "Network/HTTP/Reachability.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/NetworkModel.h"
#include "Network/Protocol/ProtocolServices.h"
#include "Network/Protocol/SessionCommands.h"
#include "Network/Protocol/SessionServices.h"
#include "Network/Protocol/SyncModel.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/SystemConfiguration/SCNetworkReachability.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "support/ScreenTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace {

class CorvelleAppDelegateTest : public ScreenTest {
protected:
    // Clearing the injected flags lets the next test see reachability without them.
    void TearDown() override
    {
        SCNetworkReachability::setInjectedFlags(std::nullopt);
        ScreenTest::TearDown();
    }
    std::shared_ptr<NSUserDefaults> defaults() const { return NSUserDefaults::standardUserDefaults(); }
    std::string documents(const std::string& name = {}) const
    {
        // With no name this gives the documents folder itself. With a name it gives a path inside
        // it.
        return home->documents() + (name.empty() ? "" : "/" + name);
    }
    std::string bundleVersion() const
    {
        return NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue();
    }
    std::shared_ptr<UIAlertView> alert() const { return appDriver->visibleAlert(); }
};

TEST_F(CorvelleAppDelegateTest, FirstLaunchWritesDefaultsMovesFoldersAndShowsTheWelcomeScreen)
{
    std::filesystem::create_directories(home->tmp() + "/AcMe/ProductImages");
    // A stored port of 0 counts as unset: the first launch writes the default port over it.
    defaults()->setIntegerForKey(0, "Port");
    launch();

    EXPECT_EQ(defaults()->stringForKey("App_version"), bundleVersion());
    EXPECT_EQ(app->currentVersion(), bundleVersion());
    EXPECT_TRUE(defaults()->boolForKey("D_OKRA_SHORTCUT"));
    EXPECT_TRUE(defaults()->boolForKey("VELLORAN_SHORTCUT"));
    EXPECT_EQ(defaults()->integerForKey("Port"), 48080);
    EXPECT_EQ(defaults()->stringForKey("Path"), "CorvelleSaas");
    EXPECT_EQ(defaults()->integerForKey("ImagePort"), 480);
    EXPECT_EQ(defaults()->stringForKey("ImagePath"), "corvelle_saas");
    EXPECT_TRUE(defaults()->stringForKey("IP"));
    // The client folder left in tmp is moved into the documents folder under a lower-cased name,
    // and the mixed-case source is gone.
    EXPECT_TRUE(std::filesystem::exists(documents("acme/ProductImages")));
    EXPECT_FALSE(std::filesystem::exists(home->tmp() + "/AcMe"));
    EXPECT_TRUE(SkinManager::sharedInstance()->needUpdateDemo());
    EXPECT_TRUE(app->window()->isKeyWindow());
    auto root = app->window()->rootViewController();
    ASSERT_TRUE(root);
    EXPECT_NE(std::dynamic_pointer_cast<TestWelcomeScreen>(root), nullptr);
    // The main tab bar is built only by showMainController, so the first launch shows just the
    // welcome screen.
    EXPECT_FALSE(app->tabBarController());
    // The front door's locked-user path and the version reach this delegate.
    EXPECT_EQ(ProtocolServices::currentVersion(), bundleVersion());
}

TEST_F(CorvelleAppDelegateTest, WithoutAWelcomeScreenLaunchingRaises)
{
    // Put back for the tests after this one however this one ends.
    struct Restore {
        // The destructor reinstalls the test welcome screen factory when the scope ends, even if
        // an assertion returns early. Later tests in the run then launch normally.
        ~Restore() { installTestWelcomeScreen(); }
    } restore;
    const std::vector<std::pair<const char*, CorvelleAppDelegate::WelcomeScreenFactory>> cases = {
        { "no factory", nullptr },
        { "a factory that gives nothing", [] { return std::shared_ptr<UIViewController>(); } },
    };
    for (const auto& [name, factory] : cases) {
        SCOPED_TRACE(name);
        CorvelleAppDelegate::setWelcomeScreenFactory(factory);
        app = std::make_shared<CorvelleAppDelegate>();
        UIApplication::sharedApplication()->setDelegate(app);
        // A missing factory and a factory that returns null both make launch throw. The window is
        // left with no root.
        EXPECT_THROW(UIApplication::sharedApplication()->launch(), NSException);
        EXPECT_FALSE(app->window()->rootViewController());
    }
}

TEST_F(CorvelleAppDelegateTest, SecondLaunchOfTheSameVersionOnlyLowerCasesClientFolders)
{
    // Storing the bundle's own version marks this as a repeat launch. The settings below must then
    // survive as written, and only folder names change.
    defaults()->setObjectForKey(Value(bundleVersion()), "App_version");
    defaults()->setBoolForKey(false, "D_OKRA_SHORTCUT");
    defaults()->setBoolForKey(false, "VELLORAN_SHORTCUT");
    defaults()->setObjectForKey(Value(std::string("elsewhere.example")), "IP");
    std::filesystem::create_directories(documents("BigCo/Pdf"));
    std::filesystem::create_directories(home->tmp() + "/Waiting");
    launch();

    EXPECT_TRUE(std::filesystem::exists(documents("bigco/Pdf")));
    EXPECT_FALSE(std::filesystem::exists(documents("BigCo")));
    // On a repeat launch, folders waiting in tmp are left where they are. Only folders already in
    // the documents folder are lower-cased.
    EXPECT_TRUE(std::filesystem::exists(home->tmp() + "/Waiting"));
    EXPECT_FALSE(defaults()->boolForKey("D_OKRA_SHORTCUT"));
    EXPECT_EQ(defaults()->stringForKey("IP"), "elsewhere.example");
    EXPECT_FALSE(SkinManager::sharedInstance()->needUpdateDemo());
}

TEST_F(CorvelleAppDelegateTest, BlankStoredVersionCountsAsMissingAndOneShortcutSwitchesBothOn)
{
    // A version made only of spaces is treated like none at all. The defaults are written again,
    // and the stored IP goes back to the default.
    defaults()->setObjectForKey(Value(std::string("   ")), "App_version");
    defaults()->setBoolForKey(false, "D_OKRA_SHORTCUT");
    defaults()->setObjectForKey(Value(std::string("elsewhere.example")), "IP");
    launch();
    EXPECT_EQ(defaults()->stringForKey("App_version"), bundleVersion());
    EXPECT_NE(defaults()->stringForKey("IP"), "elsewhere.example");
    // Only one shortcut was switched off, yet both come back on.
    EXPECT_TRUE(defaults()->boolForKey("D_OKRA_SHORTCUT"));
    EXPECT_TRUE(defaults()->boolForKey("VELLORAN_SHORTCUT"));
    EXPECT_TRUE(SkinManager::sharedInstance()->needUpdateDemo());
}

TEST_F(CorvelleAppDelegateTest, ReachabilityPostsConnectAndTellsTheSessionWhetherItIsMobile)
{
    launch();
    std::vector<std::string> posted;
    for (const char* name : { kNetconnectNotification, kNetUnconnectNotification })
        NSNotificationCenter::defaultCenter().addObserver(
            this, name, [&posted](const NSNotification& n) { posted.push_back(n.name); });
    struct Case {
        uint32_t flags;
        const char* expected;
        bool notWifi;
    };
    const Case cases[] = {
        { kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN, kNetconnectNotification, true },
        { kSCNetworkReachabilityFlagsReachable, kNetconnectNotification, false },
        { 0, kNetUnconnectNotification, false },
    };
    for (const auto& c : cases) {
        posted.clear();
        SCNetworkReachability::setInjectedFlags(c.flags);
        // Advancing the clock by one second lets reachability notice the injected flags and post.
        appDriver->advance(1);
        ASSERT_FALSE(posted.empty()) << c.expected;
        EXPECT_EQ(posted.back(), c.expected);
        // The mobile flag is only checked after a connect notice. For no connection, isNotWifi is
        // not asserted.
        if (std::string(c.expected) == kNetconnectNotification) {
            EXPECT_EQ(LoginMode::sharedInstance()->isNotWifi(), c.notWifi);
        }
    }
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(CorvelleAppDelegateTest, LockedUserReplyAlertsAndLogsOut)
{
    launch();
    signIn("acme", "ann");
    app->showMainController();
    appDriver->settle();
    ASSERT_TRUE(app->tabBarController());

    // Back in the foreground the session asks after the device; the server
    // answers that the user is locked.
    frontDoor->replyTo(CommandCode::CheckDeviceStatus, FakeFrontDoor::envelope("207"));
    UIApplication::sharedApplication()->enterBackground();
    UIApplication::sharedApplication()->enterForeground();
    appDriver->settle();
    ASSERT_FALSE(frontDoor->messagesFor(CommandCode::CheckDeviceStatus).empty());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->tag(), CorvelleAppDelegate::kLockedUserAlertTag);
    EXPECT_EQ(alert()->title(), Language::stringWithName("NOTIFICATION").value_or(""));
    EXPECT_EQ(app->deviceStatus(), "207");

    // Answering the alert logs out: the client id is cleared and the welcome screen becomes root
    // again.
    ASSERT_TRUE(appDriver->tapAlertButton(Language::stringWithName("OK").value_or("OK")));
    appDriver->settle();
    EXPECT_FALSE(LoginMode::sharedInstance()->clientID());
    EXPECT_NE(std::dynamic_pointer_cast<TestWelcomeScreen>(app->window()->rootViewController()), nullptr);
}

TEST_F(CorvelleAppDelegateTest, AStatus114ReplyReachesTheDelegateAndIsOnlyStored)
{
    launch();
    LoginMode::sharedInstance()->setClientID(std::string("acme"));
    frontDoor->replyTo(CommandCode::CheckDeviceStatus, FakeFrontDoor::envelope("114"));
    // The request is sent directly rather than from a screen. A 114 status only updates
    // deviceStatus and raises no alert.
    NetworkModel::sharedInstance()->sendRequest(std::make_shared<RequestCheckDeviceStatus>());
    appDriver->settle();
    EXPECT_EQ(app->deviceStatus(), "114");
    EXPECT_FALSE(alert());
    // A locked status without a message is stored and shows nothing either.
    app->logoutWithLockedUserMessage("207", std::nullopt);
    EXPECT_EQ(app->deviceStatus(), "207");
    EXPECT_FALSE(alert());
}

TEST_F(CorvelleAppDelegateTest, LockedUserAlertActsOnTheStatusItWasShownFor)
{
    std::filesystem::create_directories(documents("acme"));
    std::filesystem::create_directories(documents("other"));
    launch();
    ValueArray saved { Value(ValueDictionary { { "Input_ClientID", Value(std::string("Acme")) } }),
        Value(ValueDictionary { { "Input_ClientID", Value(std::string("Other")) } }) };
    defaults()->setObjectForKey(Value(saved), "Login_Info_Array");

    app->logoutWithLockedUserMessage("207", std::string("Your account is locked"));
    ASSERT_TRUE(alert());
    // A "114" arrives while the alert is up: the alert still answers "207".
    app->logoutWithLockedUserMessage("114", std::string("later"));
    EXPECT_EQ(app->deviceStatus(), "114");
    ASSERT_TRUE(appDriver->tapAlertButton(Language::stringWithName("OK").value_or("OK")));
    appDriver->settle();
    EXPECT_TRUE(std::filesystem::exists(documents("acme")));
    EXPECT_TRUE(std::filesystem::exists(documents("other")));
    EXPECT_FALSE(defaults()->objectForKey("Login_Info_Array").isNull());
}

TEST_F(CorvelleAppDelegateTest, AnsweringForStatus114RemovesOnlyFoldersNamedBySafeClientIds)
{
    launch();
    for (const char* folder : { "acme", "keep" })
        std::filesystem::create_directories(documents(folder));
    std::ofstream(home->path() + "/precious.txt") << "mine";
    ValueArray saved;
    // "ACME" passes the id rule and names the lower-cased acme folder, so that folder is removed.
    // The other ids fail the rule and remove nothing. The entry with no id, added next, must also
    // be tolerated.
    for (const char* id : { "ACME", "", " ", ".", "..", "../precious.txt", "a/b" })
        saved.push_back(Value(ValueDictionary { { "Input_ClientID", Value(std::string(id)) } }));
    saved.push_back(Value(ValueDictionary {}));
    defaults()->setObjectForKey(Value(saved), "Login_Info_Array");

    // Answering for 114 also drops the whole saved log-in list.
    app->lockedUserAlertAnswered("114");
    EXPECT_FALSE(std::filesystem::exists(documents("acme")));
    EXPECT_TRUE(std::filesystem::exists(documents("keep")));
    EXPECT_TRUE(std::filesystem::exists(home->documents()));
    EXPECT_TRUE(std::filesystem::exists(home->path() + "/precious.txt"));
    EXPECT_TRUE(defaults()->objectForKey("Login_Info_Array").isNull());
}

TEST_F(CorvelleAppDelegateTest, VersionReplyOffersTheUpdateAndRemembersLater)
{
    // The scoped application receives the addresses the desktop hands over. waitForArguments
    // returns everything it has received so far, so the expected list grows by one each round.
    ScopedTestApplication browser;
    ASSERT_TRUE(browser.installed()) << browser.error();
    std::vector<std::string> handedOver;
    launch();
    auto session = LoginMode::sharedInstance();
    session->setCheckLocalVersion(false);
    auto reply = std::make_shared<CheckAppVersionRst>();
    reply->status = "200";
    reply->appVersion = "2.0";
    reply->appUrl = "http://example.com/app";
    reply->msgEnglish = "New things";
    reply->msgChinese = "New things";

    struct Case {
        int updateType;
        long tag;
        long buttons;
    };
    // Update types 1 to 3 raise alerts tagged 8001 to 8003. Types 1 and 2 offer two buttons and
    // type 3 offers one, and in every case the last button opens the address.
    for (const auto& c : { Case { 1, 8001, 2 }, Case { 2, 8002, 2 }, Case { 3, 8003, 1 } }) {
        reply->updateType = c.updateType;
        app->CheckAppVersionReturn(*reply);
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->tag(), c.tag);
        EXPECT_EQ(alert()->numberOfButtons(), c.buttons);
        EXPECT_EQ(alert()->title(), Language::stringWithName("NEWVERSIONFOUND").value_or("") + " 2.0");
        // The last button opens the address.
        const size_t opened = UIApplication::sharedApplication()->openedURLs().size();
        ASSERT_TRUE(appDriver->tapAlertButton(alert()->buttonTitleAtIndex(c.buttons - 1)));
        appDriver->settle();
        ASSERT_EQ(UIApplication::sharedApplication()->openedURLs().size(), opened + 1);
        EXPECT_EQ(UIApplication::sharedApplication()->openedURLs().back(), "http://example.com/app");
        handedOver.push_back("http://example.com/app");
        EXPECT_EQ(browser.waitForArguments(handedOver.size()), handedOver);
    }

    reply->updateType = 2;
    app->CheckAppVersionReturn(*reply);
    // Choosing LATER on a type 2 offer stores UpdateVersionSuggest but not UpdateVersionSign. It
    // then shows a second alert that explains the choice.
    ASSERT_TRUE(appDriver->tapAlertButton(Language::stringWithName("LATER").value_or("LATER")));
    appDriver->settle();
    EXPECT_FALSE(defaults()->objectForKey("UpdateVersionSuggest").isNull());
    EXPECT_TRUE(defaults()->objectForKey("UpdateVersionSign").isNull());
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), Language::stringWithName("CANCELUPDATEMSG").value_or(""));
    appDriver->tapAlertButton(alert()->buttonTitleAtIndex(0));

    // A blank address opens nothing.
    reply->appUrl = "  ";
    reply->updateType = 3;
    app->CheckAppVersionReturn(*reply);
    const size_t opened = UIApplication::sharedApplication()->openedURLs().size();
    ASSERT_TRUE(appDriver->tapAlertButton(alert()->buttonTitleAtIndex(0)));
    EXPECT_EQ(UIApplication::sharedApplication()->openedURLs().size(), opened);
}

TEST_F(CorvelleAppDelegateTest, UserStartedCheckSaysWhenThereIsNothingNew)
{
    launch();
    // A check with checkLocalVersion off counts as started by the user. Even a reply that has
    // nothing new gets an alert.
    LoginMode::sharedInstance()->setCheckLocalVersion(false);
    CheckAppVersionRst reply;
    reply.status = "200";
    reply.updateType = 0;
    app->CheckAppVersionReturn(reply);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), Language::stringWithName("LATESTVERSIONMSG").value_or(""));
    appDriver->tapAlertButton(alert()->buttonTitleAtIndex(0));

    // A status other than 200 shows the server's own message text.
    reply.status = "999";
    reply.message = "Server busy";
    app->CheckAppVersionReturn(reply);
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->message(), "Server busy");
    appDriver->tapAlertButton(alert()->buttonTitleAtIndex(0));

    // An automatic check with nothing new says nothing.
    LoginMode::sharedInstance()->setCheckLocalVersion(true);
    reply.status = "200";
    app->CheckAppVersionReturn(reply);
    EXPECT_FALSE(alert());
}

TEST_F(CorvelleAppDelegateTest, UncaughtExceptionOpensAMailReport)
{
    ScopedTestApplication mailer;
    ASSERT_TRUE(mailer.installed()) << mailer.error();
    launch();
    NSException exception("NSRangeException", "index 5 beyond bounds");
    exception.setCallStackSymbols({ "frame one", "frame two" });
    // The handler is called directly with a made-up exception. Its name and call stack are
    // expected in a mailto link that is opened.
    CorvelleAppDelegate::uncaughtExceptionHandler(exception);
    ASSERT_FALSE(UIApplication::sharedApplication()->openedURLs().empty());
    const std::string link = UIApplication::sharedApplication()->openedURLs().back();
    EXPECT_EQ(link.rfind("mailto://", 0), 0u);
    EXPECT_NE(link.find("NSRangeException"), std::string::npos);
    // The stack lines are joined with <br>, and that break is percent-encoded in the link as %3C
    // and %3E.
    EXPECT_NE(link.find("frame%20one%3Cbr%3Eframe%20two"), std::string::npos);
    // The desktop's mail program gets the report's link as it stands.
    EXPECT_EQ(mailer.waitForArguments(1), (std::vector<std::string> { link }));
    EXPECT_TRUE(
        logged("the name is NSRangeException,the reason is index 5 beyond bounds,the arr is frame one<br>frame two"));
}

TEST_F(CorvelleAppDelegateTest, BackgroundAndForegroundArePosted)
{
    launch();
    std::vector<std::string> posted;
    for (const char* name : { kAppWillEnterBackgoundNotification, kAppWillEnterForegroudNotification })
        NSNotificationCenter::defaultCenter().addObserver(
            this, name, [&posted](const NSNotification& n) { posted.push_back(n.name); });
    UIApplication::sharedApplication()->enterBackground();
    UIApplication::sharedApplication()->enterForeground();
    // The observers run synchronously and in order, so the background notice comes before the
    // foreground one.
    EXPECT_EQ(
        posted, (std::vector<std::string> { kAppWillEnterBackgoundNotification, kAppWillEnterForegroudNotification }));
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(CorvelleAppDelegateTest, MainScreenReplacesTheWelcomeScreenOnceAndLogoutBringsItBack)
{
    launch();
    LoginMode::sharedInstance()->setClientID(std::string("acme"));
    app->showMainController();
    auto bar = app->tabBarController();
    ASSERT_TRUE(bar);
    auto root = std::dynamic_pointer_cast<UINavigationController>(app->window()->rootViewController());
    ASSERT_TRUE(root);
    // The tab bar is placed inside a navigation controller with its bar hidden.
    EXPECT_TRUE(root->isNavigationBarHidden());
    EXPECT_EQ(root->topViewController(), bar);
    // A second call reuses the existing tab bar and root rather than building new ones.
    app->showMainController();
    EXPECT_EQ(app->tabBarController(), bar);
    EXPECT_EQ(app->window()->rootViewController(), root);

    // One listener is registered here so that log-out can be seen dropping every language
    // listener, leaving the count at 0.
    LanguageManager::sharedInstance()->registerLanugageNotification(bar);
    app->showLoginPage();
    EXPECT_NE(std::dynamic_pointer_cast<TestWelcomeScreen>(app->window()->rootViewController()), nullptr);
    EXPECT_FALSE(LoginMode::sharedInstance()->clientID());
    EXPECT_EQ(LanguageManager::sharedInstance()->listenerCount(), 0u);
    // The tab bar property is left as it was.
    EXPECT_EQ(app->tabBarController(), bar);
}

// The web pages one client's people opened stay in the home's cache until
// log-out, which empties it for the next person to sign in.
TEST_F(CorvelleAppDelegateTest, LogoutEmptiesTheWebPagesCache)
{
    launch();
    LoginMode::sharedInstance()->setClientID(std::string("acme"));
    app->showMainController();
    std::string cache = home->caches() + "/WebPages";
    std::filesystem::create_directories(cache + "/Records");
    std::ofstream(cache + "/Records/page") << "a page of the last client's";
    // Log-out removes only the web pages folder. Other files in the caches folder stay.
    std::ofstream(home->caches() + "/kept") << "not the pages' cache";
    app->showLoginPage();
    EXPECT_FALSE(std::filesystem::exists(cache));
    EXPECT_TRUE(std::filesystem::exists(home->caches() + "/kept"));
}

// An order the last person was writing is theirs: the next one to sign in
// starts with an empty order store.
TEST_F(CorvelleAppDelegateTest, LogoutDropsTheOrderBeingWritten)
{
    launch();
    LoginMode::sharedInstance()->setClientID(std::string("acme"));
    app->showMainController();
    // Holding only a weak pointer means the test can see log-out release the old store. A fresh
    // shared store then has no current order.
    std::weak_ptr<QuoteOrderStore> last = QuoteOrderStore::sharedQuoteOrderStore();
    last.lock()->curQuoteOrder = last.lock()->createNewQuoteOrder();
    ASSERT_NE(last.lock()->curQuoteOrder, nullptr);

    app->showLoginPage();
    EXPECT_TRUE(last.expired());
    EXPECT_EQ(QuoteOrderStore::sharedQuoteOrderStore()->curQuoteOrder, nullptr);
}

TEST_F(CorvelleAppDelegateTest, NewConfigurationPutsTheLibraryBackToOneColumn)
{
    launch();
    app->setIsFileDisPlayTwoColumn(true);
    // Freeing the configuration and creating it again counts as a new configuration. The delegate
    // then turns off the two-column library display.
    ConfigManager::freeInstance();
    ConfigManager::sharedInstance();
    EXPECT_FALSE(app->isFileDisPlayTwoColumn());
}

// The session and the protocol reach the frame through the slots the program
// filled; the frame answers them once the application has launched.
TEST_F(CorvelleAppDelegateTest, TheSessionReachesTheFrameOnceTheApplicationHasLaunched)
{
    app = std::make_shared<CorvelleAppDelegate>();
    UIApplication::sharedApplication()->setDelegate(app);
    // Before launch the session slots give neutral answers: a wait tag of 0, no welcome screen as
    // root, and no root from showLoginPage. The version is already available at this point.
    SessionServices::beginBlockWait("Signing in", 30);
    EXPECT_EQ(SessionServices::waitMsgBoxtag(), 0);
    EXPECT_FALSE(SessionServices::welcomeScreenIsRoot());
    SessionServices::showLoginPage();
    EXPECT_FALSE(app->window()->rootViewController());
    EXPECT_EQ(ProtocolServices::currentVersion(), bundleVersion());

    UIApplication::sharedApplication()->launch();
    // The driver can be built only once the launch has created the window it drives.
    appDriver = std::make_unique<UIDriver>(app->window());
    appDriver->settle();
    EXPECT_TRUE(SessionServices::welcomeScreenIsRoot());
    SessionServices::beginBlockWait("Signing in", 30);
    // A blocking wait shows a message box with a nonzero tag, and ending the wait resets the tag
    // to 0.
    EXPECT_NE(SessionServices::waitMsgBoxtag(), 0);
    SessionServices::endBlockWait();
    EXPECT_EQ(SessionServices::waitMsgBoxtag(), 0);

    // The data layer reads who is signed in from the session, and finds
    // nobody once the session is freed.
    LoginMode::sharedInstance()->setClientID(std::string("acme"));
    LoginMode::sharedInstance()->setAcountID(std::string("ann"));
    app->showMainController();
    EXPECT_FALSE(SessionServices::welcomeScreenIsRoot());
    EXPECT_EQ(CurrentSession::record().clientID, "acme");
    EXPECT_EQ(CurrentSession::record().acountID, "ann");
    SessionServices::showLoginPage();
    EXPECT_TRUE(SessionServices::welcomeScreenIsRoot());
    // Log-out clears the session, so the data layer sees no client id.
    EXPECT_FALSE(CurrentSession::record().clientID);
}

}  // namespace
