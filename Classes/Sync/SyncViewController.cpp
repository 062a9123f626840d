/*
 * Runs the data-sync screen: it builds the title bar and a ResourceUpdateView, starts the shared
 * SyncModel's sync on a tap or when an update is pending, and turns the model's callbacks into
 * progress on the view's rows. startIfIdle checks and starts under m_lock, and stopIndicatorView
 * re-enables the button and clears the model's downloading flag under the same lock, so the idle
 * check and the start do not interleave with that clearing. Finishing and interruption both end in
 * stopIndicatorView. An interruption also raises an alert, and the alert's tag decides what its
 * buttons do.
 */
#include "Classes/Sync/SyncViewController.h"

#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Database/ConfigManager.h"
#include "Network/Protocol/LoginMode.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NSDateFormatter.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"

namespace {

// Null when there is no app delegate, so every caller checks before use.
std::shared_ptr<UITabBarControllerExt> tabBar()
{
    auto app = CorvelleAppDelegate::sharedAppDelegate();
    return app ? app->tabBarController() : nullptr;
}

}  // namespace

void SyncViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    m_topBar = std::make_shared<UIImageView>(CGRectMake(-5, 0, 1029, 44));
    m_topBar->setImage(SkinManager::skinFromImageName("topbar-bg.png"));
    view()->addSubview(m_topBar);

    m_titleLabel = std::make_shared<UILabel>(CGRectMake(490, 7, 300, 30));
    m_titleLabel->setText(text("SYNC_"));
    m_titleLabel->setTextColor(UIColor::whiteColor());
    m_titleLabel->setFont(UIFont::fontWithNameSize("Helvetica-Bold", 20));
    m_titleLabel->setBackgroundColor(UIColor::clearColor());
    view()->addSubview(m_titleLabel);

    m_syncMainView = std::make_shared<UIView>(CGRectMake(-2, 44, 1030, 620));
    m_syncMainView->setBackgroundColor(UIColor::clearColor());
    view()->addSubview(m_syncMainView);

    m_resourceUpdateView = ResourceUpdateView::make(CGRectMake(0, 0, 1030, 300));
    // The view reports its button taps back here through btnSyncClick.
    m_resourceUpdateView->setDelegate(weakSelf<SyncViewController>());
    m_syncMainView->addSubview(m_resourceUpdateView);

    // The one-time setup runs from here only while bViewHasLoad is false.
    if (!bViewHasLoad())
        viewAfterFirstDidLoad();
}

void SyncViewController::viewAfterFirstDidLoad()
{
    BaseViewController::viewAfterFirstDidLoad();
    loadByConfig();
    getsyncdate();
    // From here on, the model's progress, finish and break callbacks come to this screen.
    SyncModel::sharedInstance()->setDelegate(weakSelf<SyncViewController>());
}

void SyncViewController::loadByConfig()
{
    if (!m_resourceUpdateView)
        return;
    auto config = ConfigManager::sharedInstance();
    // Row visibility follows the configuration, and the view restacks its rows after each setter.
    m_resourceUpdateView->setIsCatalogOnshow(config->isOnShow(1));
    m_resourceUpdateView->setIsCustomerOnShow(config->isOnShow(2));
    m_resourceUpdateView->setIsSalesLibraryOnShow(config->isOnShow(4));
}

void SyncViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // A sync that started while the screen was away keeps the button disabled and the
    // remaining-time line shown.
    m_resourceUpdateView->setBtnSyncEnabled(!SyncModel::sharedInstance()->isDownloading());
}

void SyncViewController::updateLanguage(const std::shared_ptr<UIResponder>&)
{
    if (m_titleLabel)
        m_titleLabel->setText(text("SYNC_"));
    if (m_resourceUpdateView) {
        m_resourceUpdateView->setTitle(text("DATEUPDATES"));
        // The last synchronisation's date in the new language's format.
        getsyncdate();
    }
}

bool SyncViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o)
{
    return o == UIInterfaceOrientationLandscapeLeft || o == UIInterfaceOrientationLandscapeRight;
}

void SyncViewController::getsyncdate()
{
    // The last sync time is kept per client, under a key built from the client id and "lastsync",
    // in the fixed form HH:mm MM/dd/yy.
    auto stored = NSUserDefaults::standardUserDefaults()->stringForKey(
        LoginMode::clientKey(LoginMode::sharedInstance()->clientID(), "lastsync"));
    // A missing value, or one that does not parse, leaves the shown date unchanged.
    if (!stored)
        return;
    auto date = NSDateFormatter("HH:mm MM/dd/yy").dateFromString(*stored);
    if (!date)
        return;
    // Shown again as the time followed by the date in the user's chosen date format.
    const std::string shown
        = NSDateFormatter(stringWithFormat("HH:mm %@", PublicFunction::getFormateString())).stringFromDate(*date);
    m_resourceUpdateView->setSyncDate(shown);
}

// ---- Starting ----

void SyncViewController::startSyncData() { syncData(); }

// Automatic start: runs only when the model asks for an update, and passes no sender, so the
// mobile-data question is skipped.
void SyncViewController::syncData()
{
    auto sync = SyncModel::sharedInstance();
    if (!sync->needUpdate())
        return;
    btnSyncClick(nullptr);
    // Cleared after the start, so the next automatic call does nothing until the model sets the
    // flag again.
    sync->setNeedUpdate(false);
}

void SyncViewController::btnSyncClick(const std::shared_ptr<UIButton>& sender)
{
    auto sync = SyncModel::sharedInstance();
    // A pending update notice is dropped and its tab badge cleared as soon as a sync is asked for.
    if (sync->showUpdate()) {
        sync->setShowUpdate(false);
        if (auto bar = tabBar())
            bar->setBadgeValueTabBarItemTagAnimated(std::nullopt, 6, false);
    }
    // Only a real tap asks before syncing over a non-Wi-Fi connection. The answer comes back in
    // alertViewClickedButtonAtIndex.
    if (sender && LoginMode::sharedInstance()->isNotWifi()) {
        showAlert(kMobileNetworkAlertTag, text("WIFIALERT"), text("OK"), { text("CANCEL") });
        // OK (use mobile data) sits where a cancel would: Return takes it, Escape declines.
        m_alert->setDefaultButtonIndex(0);
        m_alert->setEscapeButtonIndex(1);
        return;
    }
    startIfIdle();
}

void SyncViewController::startIfIdle()
{
    // Keeps the screen alive through the start. The lock keeps the idle check and the start
    // together against stopIndicatorView's clearing of the downloading flag.
    auto self = protect<SyncViewController>();
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto sync = SyncModel::sharedInstance();
    // A second tap, or an automatic start, during a running sync does nothing.
    if (sync->isDownloading())
        return;
    // The view switches to its busy state before the model starts, so early progress callbacks
    // find the rows already reset.
    startIndictorView();
    sync->startSync();
}

void SyncViewController::startIndictorView()
{
    m_resourceUpdateView->setBtnSyncEnabled(false);
    m_resourceUpdateView->showHelp();
    m_resourceUpdateView->resetProgress();
    // The product row shows the checking text until its first progress arrives.
    m_resourceUpdateView->syncInfoProduc()->setLbprogressTxt(text("CHECKING"));
    // The tab bar's sync icon animates only on device version 5.0 or later. Stopping the animation
    // has no such limit.
    if (PublicFunction::getDeviceVersion() >= 5.0f) {
        if (auto bar = tabBar())
            bar->startSyncIconAnimation();
    }
}

void SyncViewController::stopIndicatorView()
{
    auto sync = SyncModel::sharedInstance();
    sync->resetDownloadProgress();
    if (auto bar = tabBar())
        bar->stopSyncIconAnimation();
    // Re-enabling and clearing the downloading flag happen together under the lock, so a
    // startIfIdle waiting on it sees the model idle.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_resourceUpdateView->setBtnSyncEnabled(true);
    sync->setIsDownloading(false);
}

// ---- Progress ----

void SyncViewController::setProgressImageTypeRemainTime(
    float progress, ClientFiles::FileType imageType, int remainSeconds)
{
    // Each progress callback restarts the spinner and rewrites the remaining time.
    m_resourceUpdateView->setRemainTime(remainSeconds);
    auto product = m_resourceUpdateView->syncInfoProduc();
    auto materials = m_resourceUpdateView->syncInfoIcon();
    // The second row is shared: icons fill it from 0 to 20 % and library covers from 20 to 100 %.
    // Icons at 0.5 give 0.1 and "10%". Covers at 0.5 give 0.2 + 0.4 = 0.6 and "60%".
    switch (imageType) {
    case SyncModel::kProductImages:
        if (progress < 1) {
            product->setProgress(progress);
            product->setLbprogressTxt(stringWithFormat("%.0f %%", progress * 100));
        } else {
            // At 1 the bar fills, but the text keeps its last percentage.
            product->setProgress(1.0f);
        }
        break;
    case SyncModel::kIcons:
        if (progress < 1) {
            const float value = 0.2f * progress;
            materials->setProgress(value);
            materials->setLbprogressTxt(stringWithFormat("%.0f%%", value * 100));
        } else {
            materials->setProgress(0.2f);
            materials->setLbprogressTxt("20%");
        }
        break;
    case SyncModel::kLibraryCovers:
        if (progress < 1) {
            const float value = 0.2f + 0.8f * progress;
            materials->setProgress(value);
            materials->setLbprogressTxt(stringWithFormat("%.0f%%", value * 100));
        } else {
            materials->setProgress(1.0f);
        }
        break;
    default:
        break;
    }
}

// Sets each row to where its image type ends, matching the progress-at-1 branches above.
void SyncViewController::downloadimageFinished(ClientFiles::FileType imageType)
{
    switch (imageType) {
    case SyncModel::kProductImages:
        m_resourceUpdateView->syncInfoProduc()->setProgress(1.0f);
        break;
    case SyncModel::kIcons:
        m_resourceUpdateView->syncInfoIcon()->setProgress(0.2f);
        m_resourceUpdateView->syncInfoIcon()->setLbprogressTxt("20%");
        break;
    case SyncModel::kLibraryCovers:
        m_resourceUpdateView->syncInfoIcon()->setProgress(1.0f);
        break;
    default:
        break;
    }
}

void SyncViewController::getCustomerFinished() { m_resourceUpdateView->syncInfoCustomer()->setProgress(1.0f); }

void SyncViewController::finishedSync()
{
    auto self = protect<SyncViewController>();
    m_resourceUpdateView->hideHelp();
    getsyncdate();
    // The second row is filled, whichever image types arrived.
    m_resourceUpdateView->syncInfoIcon()->setProgress(1.0f);
    stopIndicatorView();
    SyncModel::sharedInstance()->setIsSyncAllData(false);
}

// ---- Interruption ----

void SyncViewController::breakSync(const std::string& message)
{
    auto self = protect<SyncViewController>();
    // With no login, the message also offers staying offline or signing in. A message equal to the
    // localized text for key "101" offers the logout settings instead. Any other message only
    // informs. Both sign-in alerts open the login page from their other button.
    if (LoginMode::sharedInstance()->loginType() == LoginMode::kLoginTypeNone)
        showAlert(kSignInAgainAlertTag, message + text("STAYOFFLINEORLOGIN"), text("CANCEL"), { text("OK") });
    else if (message == text("101"))
        showAlert(kSignInAgainAlertTag, message, text("CANCEL"), { text("LOGOUTSETTINGS") });
    else
        showAlert(kInterruptedAlertTag, message, text("OK"), {});
    // The busy state ends whatever the cause, so the button is usable again behind the alert.
    stopIndicatorView();
    SyncModel::sharedInstance()->setIsSyncAllData(false);
}

void SyncViewController::showAlert(
    long tag, const std::string& message, std::optional<std::string> cancel, std::vector<std::string> others)
{
    // Kept in m_alert so the caller can set the default and escape buttons after it shows. The tag
    // picks the branch in alertViewClickedButtonAtIndex.
    m_alert = std::make_shared<UIAlertView>(
        text("NOTIFICATION"), message, weakSelf<SyncViewController>(), std::move(cancel), std::move(others));
    m_alert->setTag(tag);
    m_alert->show();
}

void SyncViewController::alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex)
{
    auto self = protect<SyncViewController>();
    switch (alert.tag()) {
    case kInterruptedAlertTag:
        // After an interruption, every row goes back to 0 %.
        m_resourceUpdateView->resetProgress();
        break;
    case kSignInAgainAlertTag:
        if (buttonIndex == alert.firstOtherButtonIndex()) {
            if (auto app = CorvelleAppDelegate::sharedAppDelegate())
                app->showLoginPage();
        }
        break;
    case kMobileNetworkAlertTag:
        // Index 0 is OK, which means use mobile data. startIfIdle checks again, because a sync may
        // have started while the question was showing.
        if (buttonIndex == 0)
            startIfIdle();
        break;
    default:
        break;
    }
}
