/*
 * Builds the home tab's skinned background and right-aligned company link, then on first load
 * offers an update when the online session reports one. The update alert, and off Wi-Fi a second
 * mobile-data alert, end in startUpdate, which opens the sync screen, or offerUpdateLater, which
 * raises SyncModel's showUpdate and badges the sync tab; updateLanguage re-letters that badge
 * while the flag stands. After each appearance the view fades in and, for a demo sign-in, the
 * logout hint pops over once, remembered in user defaults.
 */
#include "Classes/Frame/HomeViewController.h"

#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Classes/Frame/LoginPopController.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/SyncModel.h"
#include "Platform/CFNetwork/CFURL.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImageView.h"

namespace {

// Whether the link names its scheme followed by "//" ("http://",
// "https://", ...): only a link without one gets "http://" put before it.
bool hasScheme(const std::string& link)
{
    // For scheme "https" (5 characters) this checks that characters 5 to 7 read "://"; a link with
    // no scheme, or one whose scheme is not followed by the slashes, counts as having none.
    auto scheme = CFURL::schemeOf(link);
    return scheme && link.compare(scheme->size(), 3, "://") == 0;
}

std::shared_ptr<UITabBarControllerExt> tabBar()
{
    // Null when the application's delegate is not a CorvelleAppDelegate, so every caller checks
    // before badging.
    auto app = CorvelleAppDelegate::sharedAppDelegate();
    return app ? app->tabBarController() : nullptr;
}

}  // namespace

void HomeViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    m_homeBg = std::make_shared<UIImageView>(CGRectMake(0, 0, 1024, 682));
    m_homeBg->setImage(SkinManager::skinFromImageName(std::string("bg-home.png")));
    view()->addSubview(m_homeBg);

    // The label spans x 609 to 1009 and is right-aligned, so the address ends at the same place
    // whatever its length; a long one loses its middle.
    m_linklblWebsite = std::make_shared<LinkLabel>(CGRectMake(609, 635, 400, 40));
    m_linklblWebsite->setFont(UIFont::fontWithNameSize("Verdana-Italic", 20));
    m_linklblWebsite->setTextAlignment(UITextAlignmentRight);
    m_linklblWebsite->setLineBreakMode(UILineBreakModeMiddleTruncation);
    m_linklblWebsite->setTextColor(UIColor::colorWithRedGreenBlueAlpha(53 / 255.0, 107 / 255.0, 168 / 255.0, 1));
    m_linklblWebsite->setHighlightedTextColor(UIColor::blueColor());
    m_linklblWebsite->setDelegate(protect<HomeViewController>());
    view()->addSubview(m_linklblWebsite);

    if (!bViewHasLoad())
        viewAfterFirstDidLoad();
}

void HomeViewController::viewAfterFirstDidLoad()
{
    BaseViewController::viewAfterFirstDidLoad();
    auto session = LoginMode::sharedInstance();
    // Offered only for an online sign-in with an update pending; SyncModel is told first, so the
    // need is recorded whichever button is pressed.
    if (session->needUpdate() && session->loginType() == LoginMode::kLoginTypeOnline) {
        SyncModel::sharedInstance()->setNeedUpdate(true);
        // "Not now" is the cancel button at index 0 and "yes" is index 1, which
        // alertViewClickedButtonAtIndex relies on.
        showAlertViewWithMessageWithButtons(
            kUpdateAlertTag, text("HAVEUPDATE"), text("UPDATE_NOTNOW"), text("UPDATE_YES"));
    }
}

void HomeViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Read on each appearance, so a company link that changed after the view loaded is shown.
    loadWebsiteAddress(LoginMode::sharedInstance()->companyLink());
}

void HomeViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    // Starts half faded and eases to full over 0.25 seconds; the hint waits for the fade to end.
    // Both blocks hold the controller weakly, so one gone by then is left alone.
    view()->setAlpha(0.5);
    auto weak = weakSelf<HomeViewController>();
    UIView::animateWithDurationDelayOptionsAnimationsCompletion(
        0.25, 0, UIViewAnimationOptionCurveEaseOut,
        [weak]() {
            if (auto self = weak.lock())
                self->view()->setAlpha(1.0);
        },
        [weak](bool) {
            if (auto self = weak.lock())
                self->showHelpLogout();
        });
}

void HomeViewController::updateLanguage(const std::shared_ptr<UIResponder>&)
{
    // The badge is re-lettered only while an update offer stands, so it takes the new language's
    // word.
    if (SyncModel::sharedInstance()->showUpdate()) {
        if (auto bar = tabBar())
            bar->setBadgeValueTabBarItemTagAnimated(text("UPDATE"), UITabBarControllerExt::TabSync, false);
    }
}

void HomeViewController::loadWebsiteAddress(const std::optional<std::string>& text)
{
    if (!m_linklblWebsite)
        return;
    // No link, or an empty one, hides the label rather than leaving an empty touch target.
    if (!text || text->empty()) {
        m_linklblWebsite->setHidden(true);
        return;
    }
    m_linklblWebsite->setHidden(false);
    m_linklblWebsite->setText(*text);
}

void HomeViewController::linkLabelToucheTouchesWtihTag(LinkLabel& label, long tag)
{
    std::string link = label.text();
    if (!hasScheme(link))
        link = "http://" + link;
    UIApplication::sharedApplication()->openURL(link);
}

std::shared_ptr<UIAlertView> HomeViewController::showAlertViewWithMessageWithButtons(
    long tag, const std::string& message, const std::string& cancel, const std::string& other)
{
    // The alert reports to this controller and is returned so a caller can set its default and
    // escape buttons.
    auto alert = std::make_shared<UIAlertView>(
        text("NOTIFICATION"), message, protect<HomeViewController>(), cancel, std::vector<std::string> { other });
    alert->setTag(tag);
    alert->show();
    return alert;
}

void HomeViewController::offerUpdateLater()
{
    // showUpdate keeps the offer alive, so updateLanguage re-badges the sync tab later.
    SyncModel::sharedInstance()->setShowUpdate(true);
    if (auto bar = tabBar())
        bar->setBadgeValueTabBarItemTagAnimated(text("UPDATE"), UITabBarControllerExt::TabSync, true);
}

void HomeViewController::startUpdate()
{
    if (auto app = CorvelleAppDelegate::sharedAppDelegate())
        app->showSyncController();
    // Cleared after the sync screen is asked for; without a CorvelleAppDelegate only the flag is
    // cleared.
    SyncModel::sharedInstance()->setShowUpdate(false);
}

void HomeViewController::alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex)
{
    if (alert.tag() == kUpdateAlertTag) {
        if (buttonIndex == 1) {
            if (LoginMode::sharedInstance()->isNotWifi()) {
                auto question = showAlertViewWithMessageWithButtons(
                    kMobileNetworkAlertTag, text("WIFIALERT"), text("OK"), text("CANCEL"));
                // OK (use mobile data) sits where a cancel would: Return takes it, Escape declines.
                question->setDefaultButtonIndex(0);
                question->setEscapeButtonIndex(1);
            } else
                startUpdate();
        } else if (buttonIndex == 0) {
            offerUpdateLater();
        }
    } else if (alert.tag() == kMobileNetworkAlertTag) {
        // Index 0 is OK, use mobile data; index 1 declines and leaves the badge offer.
        if (buttonIndex == 0)
            startUpdate();
        else if (buttonIndex == 1)
            offerUpdateLater();
    }
}

bool HomeViewController::hasShownHelpLogout() const
{
    return NSUserDefaults::standardUserDefaults()->boolForKey("HasShownHelpLogout");
}

void HomeViewController::markAppHasShownHelpLogout()
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setBoolForKey(true, "HasShownHelpLogout");
    // Synchronised at once, so the hint is not shown again even if the application stops soon
    // after.
    defaults->synchronize();
}

void HomeViewController::showHelpLogout()
{
    // Only for a demo sign-in, and only until the user defaults record that the hint was shown.
    if (LoginMode::sharedInstance()->loginType() != LoginMode::kLoginTypeDemo || hasShownHelpLogout())
        return;
    auto pop = std::make_shared<LoginPopController>();
    // The pop-over's content is the hint's disabled button on a clear background; 300 by 40
    // matches that button.
    pop->setForHelp(true);
    pop->view()->setBackgroundColor(UIColor::clearColor());
    m_helpPopController = std::make_shared<UIPopoverController>(pop);
    m_helpPopController->setDelegate(protect<HomeViewController>());
    m_helpPopController->setPopoverContentSize(CGSizeMake(300, 40));
    m_helpPopController->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
        CGRectMake(15, 685, 222, 51), view(), UIPopoverArrowDirectionAny, true);
    markAppHasShownHelpLogout();
}

void HomeViewController::userEditBtnClick()
{
    UIApplication::sharedApplication()->openURL(PublicFunction::editUserUrl());
}

void HomeViewController::logoutBtnClick()
{
    // showLoginPage logs out without asking; unsaved work still on screen is stored as it stands.
    if (auto app = CorvelleAppDelegate::sharedAppDelegate())
        app->showLoginPage();
}

bool HomeViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o)
{
    return o == UIInterfaceOrientationLandscapeLeft || o == UIInterfaceOrientationLandscapeRight;
}
