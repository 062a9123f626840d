/*
 * Runs the application's lifetime. At launch it migrates stored settings and client folders by
 * version, starts watching host reachability and shows the welcome screen from an installed
 * factory; after sign-in it swaps the window's root for a navigation controller that wraps the tab
 * bar. It turns reachability changes, version-check replies and locked-user statuses into
 * notifications and alerts, and routes clicks on its own alerts back through the tag each alert
 * carries. Signing out tears down the session, network, sync and data singletons in a fixed order
 * around the program's release hooks, then returns to the welcome screen.
 */
#include "Classes/Frame/CorvelleAppDelegate.h"

#include "Classes/Frame/CorvelleNavigationController.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/LanguageManager.h"
#include "Classes/Frame/MessageBox.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Classes/Frame/UnsavedWork.h"
#include "Database/ConfigManager.h"
#include "Database/DataAccessManager.h"
#include "Database/SharedNames.h"
#include "Network/HTTP/Reachability.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/NetworkModel.h"
#include "Network/Protocol/SessionCommands.h"
#include "Network/Protocol/SyncModel.h"
#include "Platform/Foundation/AppEnvironment.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSDate.h"
#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/Foundation/PerformRequests.h"
#include "Platform/UIKit/OfficeDocumentConverter.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

// Function-local statics are built on first use, so the setters work even when they are called
// from other files' static initialisation.
CorvelleAppDelegate::ClientReleases& clientReleases()
{
    static CorvelleAppDelegate::ClientReleases releases;
    return releases;
}

CorvelleAppDelegate::WelcomeScreenFactory& welcomeFactory()
{
    static CorvelleAppDelegate::WelcomeScreenFactory factory;
    return factory;
}

// The separator goes only between entries: {"a","b"} with "<br>" gives "a<br>b", and an empty list
// gives an empty string.
std::string joined(const std::vector<std::string>& lines, const char* separator)
{
    std::string out;
    for (const auto& line : lines) {
        if (!out.empty())
            out += separator;
        out += line;
    }
    return out;
}

}  // namespace

CorvelleAppDelegate::CorvelleAppDelegate()
    : m_window(std::make_shared<UIWindow>(UIScreen::mainScreen().bounds()))
{
}

CorvelleAppDelegate::~CorvelleAppDelegate()
{
    // The observer and any pending delayed calls are dropped so that neither can reach a destroyed
    // delegate.
    NSNotificationCenter::defaultCenter().removeObserver(this);
    PerformRequests::cancelPreviousPerformRequests(this);
    if (m_hostReach)
        m_hostReach->stopNotifier();
}

std::shared_ptr<CorvelleAppDelegate> CorvelleAppDelegate::sharedAppDelegate()
{
    // Yields null when the application's delegate is absent or of another type.
    return std::dynamic_pointer_cast<CorvelleAppDelegate>(UIApplication::sharedApplication()->delegate());
}

std::shared_ptr<CorvelleAppDelegate> CorvelleAppDelegate::launchedAppDelegate()
{
    // Stays null until applicationDidFinishLaunchingWithOptions has set m_launched.
    auto app = sharedAppDelegate();
    return app && app->m_launched ? app : nullptr;
}

void CorvelleAppDelegate::setClientReleases(ClientReleases releases) { clientReleases() = std::move(releases); }

void CorvelleAppDelegate::setWelcomeScreenFactory(WelcomeScreenFactory factory)
{
    welcomeFactory() = std::move(factory);
}

std::shared_ptr<UIViewController> CorvelleAppDelegate::makeWelcomeScreen()
{
    // The sign-in screen lives above the frame; a program that launches
    // without one installed could never be signed in to.
    std::shared_ptr<UIViewController> screen = welcomeFactory() ? welcomeFactory()() : nullptr;
    // A missing factory and a factory that returns null both raise, so neither launch nor sign-out
    // can leave the window without a root.
    if (!screen)
        NSException::raiseFormat(NSInternalInconsistencyException, "Assertion failure in %s: %s",
            "CorvelleAppDelegate::makeWelcomeScreen", "no welcome screen factory gave a screen");
    // Held weakly and used only to recognise the screen as root later; the window owns it.
    m_welcomeScreen = screen;
    return screen;
}

bool CorvelleAppDelegate::rootIsWelcomeScreen() const
{
    // Once the window drops the welcome screen, the weak pointer expires and this returns false.
    auto welcome = m_welcomeScreen.lock();
    return welcome && m_window->rootViewController() == welcome;
}

bool CorvelleAppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication& application, const Value& options)
{
    // From here on the frame serves the session and the protocol through the
    // slots the program filled (the wait box, log-out, the version alerts).
    m_launched = true;

    PublicFunction::SkipBackup();

    auto defaults = NSUserDefaults::standardUserDefaults();
    LanguageManager::sharedInstance()->setCurrentLanguage(defaults->integerForKey("language"));

    const Value bundleVersionValue = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString");
    const std::string bundleVersion = bundleVersionValue.isString() ? bundleVersionValue.stringValue() : std::string();
    const std::optional<std::string> storedVersion = defaults->stringForKey("App_version");

    // If either shortcut flag was never stored, both are written as true, which overwrites the one
    // that did exist.
    if (defaults->objectForKey("D_OKRA_SHORTCUT").isNull() || defaults->objectForKey("VELLORAN_SHORTCUT").isNull()) {
        defaults->setBoolForKey(true, "D_OKRA_SHORTCUT");
        defaults->setBoolForKey(true, "VELLORAN_SHORTCUT");
        defaults->synchronize();
    }

    // When the stored version matches the bundle's, only the folder names are lowercased. A
    // missing stored version, or one that differs, makes this store the new version, reset
    // settings, move client folders into Documents and flag the demo for update.
    if (!isBlank(storedVersion) && *storedVersion == bundleVersion) {
        PublicFunction::changeAllClientFolderToLower();
    } else {
        defaults->setObjectForKey(Value(bundleVersion), "App_version");
        PublicFunction::resetUserSetting();
        defaults->synchronize();
        PublicFunction::moveAllClientFolderToDocuments();
        SkinManager::sharedInstance()->setNeedUpdateDemo(true);
    }

    PublicFunction::GetServer();
    m_currentVersion = bundleVersion;

    // The observer holds the delegate weakly, so a notification arriving after destruction is
    // ignored; the destructor also removes it.
    auto weak = weakSelf<CorvelleAppDelegate>();
    NSNotificationCenter::defaultCenter().addObserver(
        this, kReachabilityChangedNotification, [weak](const NSNotification& n) {
            if (auto self = weak.lock())
                self->reachabilityChanged(n);
        });
    // A null probe is tolerated: reachability notifications then simply never arrive.
    m_hostReach = Reachability::reachabilityWithHostName(kReachabilityHost);
    if (m_hostReach)
        m_hostReach->startNotifier();

    NSSetUncaughtExceptionHandler(&CorvelleAppDelegate::uncaughtExceptionHandler);

    // The welcome factory must be installed by this point, or makeWelcomeScreen raises.
    m_window->setRootViewController(makeWelcomeScreen());
    m_window->makeKeyAndVisible();
    return true;
}

void CorvelleAppDelegate::reachabilityChanged(const NSNotification& notification)
{
    // Only the reachability probes post this name, with themselves as sender.
    auto probe = std::static_pointer_cast<Reachability>(notification.sender);
    if (!probe)
        return;
    auto& center = NSNotificationCenter::defaultCenter();
    // Wi-Fi and cellular both post the connect notification and differ only in the session's
    // not-Wi-Fi flag; losing the network leaves that flag as it was.
    switch (probe->currentReachabilityStatus()) {
    case ReachableViaWiFi:
        LoginMode::sharedInstance()->setIsNotWifi(false);
        center.postNotificationName(kNetconnectNotification);
        break;
    case ReachableViaWWAN:
        LoginMode::sharedInstance()->setIsNotWifi(true);
        center.postNotificationName(kNetconnectNotification);
        break;
    case NotReachable:
        center.postNotificationName(kNetUnconnectNotification);
        break;
    }
}

void CorvelleAppDelegate::uncaughtExceptionHandler(const NSException& exception)
{
    // The stack frames are joined with <br> so that they appear as separate lines in the mail body
    // built below.
    const std::string stack = joined(exception.callStackSymbols(), "<br>");
    NSLog("the name is %@,the reason is %@,the arr is %@", exception.name(), exception.reason(), stack);
    const std::string body
        = stringWithFormat("?subject=bug report&body=Thanks to your help!<br><br><br>error "
                           "detail:<br>%@<br>--------------------------<br>%@<br>---------------------<br>%@",
            exception.name(), exception.reason(), stack);
    const std::string link = std::string("mailto://") + kSupportMailAddress + body;
    // Nothing is opened if percent-escaping fails.
    if (auto escaped = NSString::stringByAddingPercentEscapesUsingEncoding(link))
        UIApplication::sharedApplication()->openURL(*escaped);
}

void CorvelleAppDelegate::showMainController()
{
    // A second call while the main screen is up keeps it.
    if (m_tabBarController) {
        // The root is the navigation controller that wraps the tab bar, which is why it is
        // compared with the tab bar's parent.
        if (auto root = m_window->rootViewController(); root && root == m_tabBarController->parentViewController())
            return;
    }
    auto tabBar = UITabBarControllerExt::create();
    auto navigation = CorvelleNavigationController::withRootViewController(tabBar);
    navigation->setNavigationBarHidden(true);
    // The main screen is laid out on the whole screen under the status bar:
    // its bar lies along the bottom and the panes it holds begin below the
    // status bar, as do the tabs' screens and the screens pushed over it.
    navigation->setWantsFullScreenLayout(true);
    tabBar->setWantsFullScreenLayout(true);
    m_tabBarController = tabBar;
    m_window->setRootViewController(navigation);
}

void CorvelleAppDelegate::showSyncController()
{
    // The tab is chosen first. Sync starts 0.1 s later through a weak pointer, so a freed delegate
    // starts nothing, and the destructor cancels a call that is still pending.
    if (m_tabBarController)
        m_tabBarController->selectTab(6);
    auto weak = weakSelf<CorvelleAppDelegate>();
    PerformRequests::performAfterDelay(
        this, "startSync",
        [weak]() {
            if (auto self = weak.lock())
                self->startSync();
        },
        0.1);
}

void CorvelleAppDelegate::startSync() { SyncModel::sharedInstance()->startSyncData(); }

void CorvelleAppDelegate::showLoginPage()
{
    // While the client's data are still open.
    UnsavedWork::keepAll(m_window->rootViewController());
    // Copied so that a hook which installs new hooks does not change which ones run in this pass.
    const ClientReleases releases = clientReleases();
    LoginMode::freeInstance();
    // beforeRequestsEnd runs after the session is freed but before requests are cancelled;
    // beforeDataEnds runs after sync is freed but before the data model and config go;
    // afterDataEnds runs once both are gone.
    if (releases.beforeRequestsEnd)
        releases.beforeRequestsEnd();
    NetworkModel::sharedInstance()->cancelAllRequests();
    SyncModel::freeInstance();
    if (releases.beforeDataEnds)
        releases.beforeDataEnds();
    DataAccessManager::releaseDataModel();
    ConfigManager::freeInstance();
    // Everything else that holds the client's data goes too: the next person
    // to sign in may work for another client.
    if (releases.afterDataEnds)
        releases.afterDataEnds();
    // The office converter's memory goes back too: the next person may never open an office file.
    OfficeDocumentConverter::endConverter();
    LanguageManager::sharedInstance()->removeAllLanugageNotification();
    m_window->setRootViewController(makeWelcomeScreen());
}

void CorvelleAppDelegate::showLoginPageAfterAsking()
{
    // The question about unsaved work may outlive the delegate; the weak capture makes a late
    // answer do nothing.
    std::weak_ptr<CorvelleAppDelegate> weak = protect<CorvelleAppDelegate>();
    UnsavedWork::askThenProceed(m_window->rootViewController(), [weak] {
        if (auto self = weak.lock())
            self->showLoginPage();
    });
}

void CorvelleAppDelegate::showAlert(const std::string& title, const std::string& message,
    const std::vector<std::string>& buttons, long tag, bool withDelegate)
{
    // Without withDelegate, clicks reach no handler, so callers pass tag 0 for plain notices.
    std::weak_ptr<UIAlertViewDelegate> delegate;
    if (withDelegate)
        delegate = protect<CorvelleAppDelegate>();
    // buttons must hold at least one title: the first becomes the cancel button and the rest
    // follow in order.
    std::vector<std::string> others(buttons.begin() + 1, buttons.end());
    auto alert = std::make_shared<UIAlertView>(title, message, delegate, buttons.front(), others);
    alert->setTag(tag);
    alert->show();
}

void CorvelleAppDelegate::logoutWithLockedUserMessage(
    const std::string& status, const std::optional<std::string>& message)
{
    // The status is stored on every call, but an alert appears only when a message came with
    // status 11411 or 207.
    m_deviceStatus = status;
    if (!message)
        return;
    if (status != "11411" && status != "207")
        return;
    auto alert
        = std::make_shared<UIAlertView>(text("NOTIFICATION"), *message, protect<CorvelleAppDelegate>(), text("OK"));
    alert->setTag(kLockedUserAlertTag);
    // Its one button may remove the client's stored folders: only a chosen click does that, not Escape.
    alert->setEscapeButtonIndex(UIAlertView::kNoButton);
    // Keyed by the alert's address so that the click handler can recover which status the alert
    // was shown for.
    m_lockedAlertStatus[alert.get()] = status;
    alert->show();
}

void CorvelleAppDelegate::removeSavedClientFolders()
{
    auto& files = NSFileManager::defaultManager();
    const std::string documents = NSString::stringByAppendingPathComponent(NSHomeDirectory(), "Documents");
    // Each saved login entry is expected to be a dictionary whose Input_ClientID names a folder
    // under Documents. Entries that are not dictionaries are skipped silently; ids that are not
    // usable strings are logged and skipped.
    const Value saved = NSUserDefaults::standardUserDefaults()->arrayForKey("Login_Info_Array");
    if (!saved.isArray())
        return;
    for (const auto& entry : saved.arrayValue()) {
        if (!entry.isDictionary())
            continue;
        const Value& id = entry["Input_ClientID"];
        if (!id.isString() || !LoginMode::isUsableClientId(id.stringValue())) {
            NSLog("No client folder is removed for the saved client id %@", id);
            continue;
        }
        // The id is lowercased to match the folder names that launch lowercases, so id "AbC" maps
        // to Documents/abc.
        const std::string folder
            = NSString::stringByAppendingPathComponent(documents, NSString::lowercaseString(id.stringValue()));
        if (files.fileExistsAtPath(folder))
            files.removeItemAtPath(folder);
    }
}

void CorvelleAppDelegate::lockedUserAlertAnswered(const std::string& status)
{
    if (status == "114") {
        removeSavedClientFolders();
        PublicFunction::clearUserDefault();
    } else if (status == "11411") {
        LoginMode::sharedInstance()->removeBlockAccount();
    }
    // On the welcome screen only the blocking wait is ended; from anywhere else the whole sign-out
    // runs.
    if (rootIsWelcomeScreen())
        MessageBox::sharedInstance()->EndBlockWait();
    else
        showLoginPage();
}

void CorvelleAppDelegate::CheckAppVersionReturn(const CheckAppVersionRst& reply)
{
    auto session = LoginMode::sharedInstance();
    // Status 999 with checkLocalVersion returning false shows the reply's message and stops before
    // any update alert.
    if (reply.status.value_or("") == "999" && !session->checkLocalVersion()) {
        showAlert(text("NOTIFICATION"), reply.message.value_or(""), { text("OK") }, 0, false);
        return;
    }
    if (!session->isNeedCheckVersionAlert(reply.updateType))
        return;
    const std::string title = stringWithFormat("%@ %@", text("NEWVERSIONFOUND"), reply.appVersion.value_or(""));
    // Saved for the click handler, which opens it when an update button is chosen.
    m_appUrl = reply.appUrl;
    std::vector<std::string> buttons;
    long tag = 0;
    // Type 3 offers only Update now. Types 2 and 1 put Later at index 0 and Update now at index 1.
    // Any other type may show the latest-version message and then returns.
    switch (reply.updateType) {
    case 3:
        buttons = { text("UPDATENOW") };
        tag = kForcedUpdateAlertTag;
        break;
    case 2:
        buttons = { text("LATER"), text("UPDATENOW") };
        tag = kSuggestedUpdateAlertTag;
        break;
    case 1:
        buttons = { text("LATER"), text("UPDATENOW") };
        tag = kOptionalUpdateAlertTag;
        break;
    default:
        if (!session->checkLocalVersion())
            showAlert(text("NOTIFICATION"), text("LATESTVERSIONMSG"), { text("OK") }, 0, false);
        return;
    }
    std::vector<std::string> others(buttons.begin() + 1, buttons.end());
    auto alert = std::make_shared<UIAlertView>(
        title, reply.updateMessage().value_or(""), protect<CorvelleAppDelegate>(), buttons.front(), others);
    alert->setTag(tag);
    // A forced update's one button opens the new version's link: Escape means no such thing.
    if (tag == kForcedUpdateAlertTag)
        alert->setEscapeButtonIndex(UIAlertView::kNoButton);
    alert->show();
    // The message label exists once the alert is laid out for showing.
    PublicFunction::setTextAlignmentForAlertView(UITextAlignmentLeft, alert);
}

void CorvelleAppDelegate::alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex)
{
    const long tag = alert.tag();
    // The entry is erased before acting, so a second click on the same alert finds nothing and
    // does nothing.
    if (tag == kLockedUserAlertTag) {
        auto it = m_lockedAlertStatus.find(&alert);
        if (it == m_lockedAlertStatus.end())
            return;
        const std::string status = it->second;
        m_lockedAlertStatus.erase(it);
        lockedUserAlertAnswered(status);
        return;
    }
    // Choosing Later on an optional or suggested update records the time under that alert's own
    // key, then shows a cancellation notice.
    if ((tag == kOptionalUpdateAlertTag || tag == kSuggestedUpdateAlertTag) && buttonIndex == 0) {
        auto defaults = NSUserDefaults::standardUserDefaults();
        defaults->setObjectForKey(
            Value(NSDate::date()), tag == kOptionalUpdateAlertTag ? "UpdateVersionSign" : "UpdateVersionSuggest");
        defaults->synchronize();
        showAlert(text("NOTIFICATION"), text("CANCELUPDATEMSG"), { text("OK") }, 0, false);
        return;
    }
    // Reached through Update now: index 1 on optional and suggested alerts, index 0 on the forced
    // one. A blank link opens nothing.
    if (tag == kOptionalUpdateAlertTag || tag == kSuggestedUpdateAlertTag || tag == kForcedUpdateAlertTag) {
        if (!isBlank(m_appUrl))
            UIApplication::sharedApplication()->openURL(*m_appUrl);
    }
}

bool CorvelleAppDelegate::applicationShouldTerminate(UIApplication& application)
{
    auto root = m_window ? m_window->rootViewController() : nullptr;
    // With nothing unsaved the app quits at once. Otherwise quitting is deferred and resumes
    // through terminate only if the user proceeds and the application still exists.
    if (UnsavedWork::holders(root).empty())
        return true;
    std::weak_ptr<UIApplication> app = application.weakSelf<UIApplication>();
    UnsavedWork::askThenProceed(root, [app] {
        if (auto alive = app.lock())
            alive->terminate();
    });
    return false;
}

void CorvelleAppDelegate::applicationWillTerminate(UIApplication&)
{
    // Unsaved work is kept without asking, because termination is already under way.
    if (m_window)
        UnsavedWork::keepAll(m_window->rootViewController());
}

void CorvelleAppDelegate::applicationDidEnterBackground(UIApplication&)
{
    NSNotificationCenter::defaultCenter().postNotificationName(kAppWillEnterBackgoundNotification);
}

void CorvelleAppDelegate::applicationWillEnterForeground(UIApplication&)
{
    // The device status is checked before observers hear of the return to the foreground.
    LoginMode::sharedInstance()->checkDeviceStatus();
    NSNotificationCenter::defaultCenter().postNotificationName(kAppWillEnterForegroudNotification);
}

void CorvelleAppDelegate::showViewOnRoot(const std::shared_ptr<UIView>& view)
{
    // Before the main screen exists, or when the view is null, nothing is added.
    if (m_tabBarController && view)
        m_tabBarController->view()->addSubview(view);
}
