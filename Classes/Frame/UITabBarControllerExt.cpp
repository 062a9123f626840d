/*
 * Builds the main screen's tab controller with its own bottom bar. The system tab bar is hidden,
 * and a bar image at the foot of the view holds the logo and one button per row of kTabs. The home
 * screen is made here, while the tabs from the catalogue through sync come from a factory that
 * must be set beforehand. The settings button presents a form sheet instead of switching tabs.
 * Configuration decides which buttons show, placeShownButtons lays them out, and the skin supplies
 * their images; selecting a tab also swaps the catalogue and library delegates' views and records
 * the previous tab.
 */
#include "Classes/Frame/UITabBarControllerExt.h"

#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/HomeViewController.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Classes/Frame/LoginPopController.h"
#include "Database/ConfigManager.h"
#include "Database/DataAccessManager.h"
#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINavigationController.h"

namespace {

// One row per tab button. A button's tag and its place in the button array both equal its row.
struct TabRow {
    const char* titleKey;
    const char* screen;  // the class that stands in this tab
    const char* normalImage;
    const char* selectedImage;
};

// Row order is the order the buttons take in the bar, and also the module index that loadByConfig
// passes to the configuration.
constexpr TabRow kTabs[UITabBarControllerExt::kItemCount] = {
    { "HOME", "HomeViewController", "btn-home.png", "btn-home-on.png" },
    { "CATALOG", "CatalogViewController", "btn-catalog.png", "btn-catalog-on.png" },
    { "CUSTOMER", "CustomerViewController", "btn-customer.png", "btn-customer-on.png" },
    { "INVENTORY", "InventoryViewController", "btn-inventory.png", "btn-inventory-on.png" },
    { "SALESLIBRARY", "SaleslibraryController", "btn-sales.png", "btn-sales-on.png" },
    { "ORDER", "QuoteOrderHistoryController", "btn-quote.png", "btn-quote-on.png" },
    { "SYNC", "SyncViewController", "btn-sync.png", "btn-sync-on.png" },
    { "SETTINGS", "SettingsViewController", "Icon_Settings_40x40.png", "Icon_Settings_On_40x40.png" },
};

// The bar runs from 702 down to 768, the y at which hideTabBar parks the system bar.
constexpr CGFloat kBarTop = 702;
constexpr CGFloat kBarHeight = 66;

}  // namespace

UITabBarControllerExt::TabScreenFactory& UITabBarControllerExt::tabScreenFactory()
{
    // Empty until setTabScreenFactory is called; it must be set before create, or
    // addViewControllers raises.
    static TabScreenFactory factory;
    return factory;
}

void UITabBarControllerExt::setTabScreenFactory(TabScreenFactory factory) { tabScreenFactory() = std::move(factory); }

std::shared_ptr<UITabBarControllerExt> UITabBarControllerExt::create()
{
    // The tab controllers are added and the system bar hidden before the view loads; the custom
    // bar is built later, in viewDidLoad.
    auto controller = std::make_shared<UITabBarControllerExt>();
    controller->addViewControllers();
    controller->hideTabBar();
    return controller;
}

UITabBarControllerExt::~UITabBarControllerExt()
{
    // Only a view that has loaded registered for language changes, so only then is there something
    // to unregister.
    if (m_bViewHasLoad)
        LanguageManager::sharedInstance()->unRegisterLanugageNotification(this);
}

const char* UITabBarControllerExt::titleKeyForTab(long index)
{
    // An index out of range gives an empty key instead of reading past kTabs.
    return index >= 0 && index < kItemCount ? kTabs[index].titleKey : "";
}

std::shared_ptr<TabBarItemButton> UITabBarControllerExt::button(long index) const
{
    // Any index outside the buttons built so far gives null, including every index before
    // viewDidLoad.
    if (index < 0 || index >= static_cast<long>(m_itmeButtonArray.size()))
        return nullptr;
    return m_itmeButtonArray[static_cast<size_t>(index)];
}

void UITabBarControllerExt::addViewControllers()
{
    std::vector<std::shared_ptr<UIViewController>> controllers;
    // Home is made here directly, the factory is asked by index for each tab from catalogue to
    // sync, and settings gets no tab controller.
    controllers.push_back(std::make_shared<HomeViewController>());
    for (long i = TabCatalog; i <= TabSync; ++i) {
        std::shared_ptr<UIViewController> screen = tabScreenFactory() ? tabScreenFactory()(i) : nullptr;
        if (!screen)
            NSException::raiseFormat(NSInternalInconsistencyException, "Assertion failure in %s: no screen for %s",
                "UITabBarControllerExt::addViewControllers", kTabs[i].screen);
        // When the catalogue screen takes the delegate role, it is remembered so that selectTab
        // can add and remove its view.
        if (i == TabCatalog) {
            if (auto catalog = std::dynamic_pointer_cast<CatalogViewDelegate>(screen))
                setCatalogDelegate(catalog);
        }
        auto navigation = UINavigationController::withRootViewController(screen);
        if (i == TabCatalog || i == TabSync)
            navigation->setNavigationBarHidden(true);
        controllers.push_back(navigation);
    }
    setViewControllers(std::move(controllers));
}

void UITabBarControllerExt::hideTabBar()
{
    auto bar = tabBar();
    // The bar is parked below the view at zero height as well as hidden, so it takes no room from
    // the custom bar.
    bar->setFrame(CGRectMake(0, 768, 1024, 0));
    bar->setHidden(true);
}

void UITabBarControllerExt::viewDidLoad()
{
    UITabBarController::viewDidLoad();
    // A second load would register twice and duplicate every button, so only the first load does
    // the work.
    if (m_bViewHasLoad)
        return;
    view()->setBackgroundColor(UIColor::whiteColor());
    LanguageManager::sharedInstance()->registerLanugageNotification(protect<UITabBarControllerExt>());
    // The buttons must exist before loadByConfig hides and places them; selectTab then marks home.
    m_itmeButtonArray.clear();
    addCustomElements();
    loadByConfig();
    selectTab(TabHome);
    m_bViewHasLoad = true;
}

std::shared_ptr<UIImage> UITabBarControllerExt::barImage() const
{
    // A configured "top bar" image under Documents/ConfigImages wins. When none is named or it
    // does not load, the skin's bar image is used, which itself falls back to the bundle.
    if (auto name = DataAccessManager::sharedDataModel()->getFullImagePathByTitle(std::string("top bar"))) {
        const std::string path = NSString::stringByAppendingPathComponent(
            NSString::stringByAppendingPathComponent(NSHomeDirectory(), "Documents/ConfigImages"), *name);
        if (auto image = UIImage::imageWithContentsOfFile(path))
            return image;
    }
    return SkinManager::skinFromImageName(std::string("btmbar-bg.png"));
}

void UITabBarControllerExt::addCustomElements()
{
    m_backgroundImage = std::make_shared<UIImageView>(CGRectMake(0, kBarTop, 1024, kBarHeight));
    // UIImageView ignores touches by default, and the tab buttons are its subviews, so without
    // this they would get no taps.
    m_backgroundImage->setUserInteractionEnabled(true);
    m_backgroundImage->setImage(barImage());
    view()->addSubview(m_backgroundImage);

    // The closures hold the controller weakly, so the buttons and the gesture it owns do not keep
    // it alive.
    auto weak = weakSelf<UITabBarControllerExt>();
    m_btnLogo = UIButton::buttonWithType(UIButtonTypeCustom);
    m_btnLogo->setFrame(CGRectMake(15, 709, 222, 51));
    m_btnLogo->setBackgroundColor(UIColor::clearColor());
    m_btnLogo->setImageForState(SkinManager::skinFromImageName(std::string("homelogo.png")), UIControlStateNormal);
    m_btnLogo->setImageForState(
        SkinManager::skinFromImageName(std::string("homelogo_highlight.png")), UIControlStateHighlighted);
    auto longPress = std::make_shared<UILongPressGestureRecognizer>();
    longPress->addTarget([weak](UIGestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->logoOnLongClickListener(recognizer);
    });
    m_btnLogo->addGestureRecognizer(longPress);
    view()->addSubview(m_btnLogo);

    for (long i = 0; i < kItemCount; ++i) {
        // Placed at x 0 for now; placeShownButtons sets the real x once configuration has hidden
        // some buttons.
        auto item = std::make_shared<TabBarItemButton>(CGRectMake(0, 8, 64, 50));
        item->setTitle(text(kTabs[i].titleKey));
        item->setTag(i);
        item->addTargetForControlEvents(UIControlEventTouchUpInside, [weak, i](UIControl&, UIEvent*) {
            auto self = weak.lock();
            if (!self)
                return;
            // Settings opens its own sheet rather than switching tabs.
            if (i == TabSettings)
                self->settingsBtnClicked();
            else
                self->buttonClicked(i);
        });
        m_backgroundImage->addSubview(item);
        m_itmeButtonArray.push_back(item);
    }
}

void UITabBarControllerExt::placeShownButtons(CGFloat x0, CGFloat step, CGFloat width)
{
    long shown = 0;
    for (const auto& item : m_itmeButtonArray)
        shown += item->isHidden() ? 0 : 1;
    // With every module on, the wide and narrow layouts run past the bar's
    // right edge and the settings button, always last, could not be reached:
    // such a row closes up just enough to end at the edge.
    const CGFloat barWidth = m_backgroundImage ? m_backgroundImage->bounds().size.width : 1024;
    // Example with eight shown buttons: 320, 90, 64 ends at 320+630+64=1014 and keeps its step,
    // while 320, 100, 64 would end at 1084, so the step becomes (1024−64−320)/7 ≈ 91.4.
    if (shown > 1 && x0 + step * static_cast<CGFloat>(shown - 1) + width > barWidth)
        step = (barWidth - width - x0) / static_cast<CGFloat>(shown - 1);
    // Hidden buttons take no slot, so the shown ones close ranks in array order.
    long n = 0;
    for (const auto& item : m_itmeButtonArray) {
        if (item->isHidden())
            continue;
        item->setFrame(CGRectMake(x0 + step * static_cast<CGFloat>(n), 8, width, 50));
        ++n;
    }
}

void UITabBarControllerExt::loadByConfig()
{
    auto config = ConfigManager::sharedInstance();
    for (size_t i = 0; i < m_itmeButtonArray.size(); ++i)
        m_itmeButtonArray[i]->setHidden(!config->isOnShow(static_cast<int>(i)));
    placeShownButtons(320, 90, 64);
    // Images come after hiding because setBackgroundView skips hidden buttons; a button shown
    // later gets its images only from another call.
    setBackgroundView();
}

void UITabBarControllerExt::setBackgroundView()
{
    if (m_backgroundImage)
        m_backgroundImage->setImage(barImage());
    for (size_t i = 0; i < m_itmeButtonArray.size(); ++i) {
        const auto& item = m_itmeButtonArray[i];
        if (item->isHidden())
            continue;
        item->setImgNormal(SkinManager::skinFromImageName(std::string(kTabs[i].normalImage)));
        item->setImgFocus(SkinManager::skinFromImageName(std::string(kTabs[i].selectedImage)));
    }
}

// The wide layout puts the logo at the left. The narrow one moves the logo right to 265 and starts
// the buttons at 490.
void UITabBarControllerExt::itemsMove(bool wide)
{
    if (wide) {
        placeShownButtons(320, 100, 64);
        if (m_btnLogo)
            m_btnLogo->setFrame(CGRectMake(15, 705, 225, 51));
    } else {
        placeShownButtons(490, 78, 68);
        if (m_btnLogo)
            m_btnLogo->setFrame(CGRectMake(265, 705, 225, 51));
    }
}

void UITabBarControllerExt::viewWillAppear(bool animated)
{
    UITabBarController::viewWillAppear(animated);
    const auto orientation = UIApplication::sharedApplication()->statusBarOrientation();
    if (orientation == UIInterfaceOrientationPortrait || orientation == UIInterfaceOrientationPortraitUpsideDown) {
        // Presenting any screen makes the platform turn the interface to one
        // this controller accepts.
        auto empty = std::make_shared<UIViewController>();
        presentModalViewControllerAnimated(empty, false);
        dismissModalViewControllerAnimated(false);
    }
}

void UITabBarControllerExt::viewDidAppear(bool animated)
{
    UITabBarController::viewDidAppear(animated);
    // Runs on every appearance, so each tab's screen applies the configuration again; a navigation
    // controller is first unwrapped to its root screen.
    for (const auto& controller : viewControllers()) {
        auto screen = controller;
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller);
            navigation && !navigation->viewControllers().empty())
            screen = navigation->viewControllers().front();
        if (auto configurable = std::dynamic_pointer_cast<LoadByConfigScreen>(screen))
            configurable->loadByConfig();
    }
}

void UITabBarControllerExt::selectTab(long index)
{
    setSelectedIndex(index);
    // The delegates are held weakly, and one that is gone is simply skipped.
    auto catalog = m_catalogDelegate.lock();
    auto library = m_libraryDelegate.lock();
    // Catalogue and library views never show together: entering either removes the other, and any
    // other tab removes both and restores the wide button layout.
    if (index == TabCatalog) {
        if (library)
            library->removeLibraryView();
        if (catalog)
            catalog->addCatologView();
    } else {
        if (catalog)
            catalog->removeCalogView();
        if (index == TabSalesLibrary) {
            if (library)
                library->addLibraryView();
        } else {
            if (library)
                library->removeLibraryView();
            itemsMove(true);
        }
    }
    // Selecting the current tab again makes the previous tab equal to it, so returnPerselectTab
    // then stays where it is.
    m_iPerSelectTab = m_iCurSelectTab;
    m_iCurSelectTab = index;
    for (size_t i = 0; i < m_itmeButtonArray.size(); ++i)
        m_itmeButtonArray[i]->setSelected(static_cast<long>(i) == index);
}

void UITabBarControllerExt::buttonClicked(long tag) { selectTab(tag); }

void UITabBarControllerExt::returnPerselectTab() { buttonClicked(m_iPerSelectTab); }

void UITabBarControllerExt::settingsBtnClicked()
{
    auto settings = std::make_shared<SettingsViewController>();
    settings->setDelegate(protect<UITabBarControllerExt>());
    auto navigation = UINavigationController::withRootViewController(settings);
    navigation->setModalPresentationStyle(UIModalPresentationFormSheet);
    presentViewControllerAnimatedCompletion(navigation, true, nullptr);
    // The settings button stays marked while its sheet is up, and deselectButton clears the mark.
    if (auto item = settingsBtn())
        item->setSelected(true);
}

void UITabBarControllerExt::deselectButton()
{
    if (auto item = settingsBtn())
        item->setSelected(false);
}

void UITabBarControllerExt::setBadgeValueTabBarItemTagAnimated(
    const std::optional<std::string>& value, long tag, bool animated)
{
    std::shared_ptr<TabBarItemButton> item;
    // The button is found by its tag, which equals its index; an unknown tag changes nothing.
    for (const auto& candidate : m_itmeButtonArray) {
        if (candidate->tag() == tag) {
            item = candidate;
            break;
        }
    }
    if (!item)
        return;
    std::optional<std::string> shown = value;
    // Only the quote-order badge is adjusted: no value, or a value that reads as 0, hides it, and
    // 1500 shows as "999+". Other tabs show the value as given.
    if (tag == TabQuoteOrder) {
        const long count = value ? NSString::integerValue(*value) : 0;
        if (count == 0)
            shown = std::nullopt;
        else if (count > 999)
            shown = std::string("999+");
    }
    item->setBadgeValueAnimated(shown, animated);
}

void UITabBarControllerExt::startSyncIconAnimation()
{
    if (auto item = syncBtn()) {
        // Any blink is stopped first, so a call made while blinking starts the blink over.
        item->stopBlinkIcon();
        item->startBlinkIcon();
    }
}

void UITabBarControllerExt::stopSyncIconAnimation()
{
    if (auto item = syncBtn())
        item->stopBlinkIcon();
}

void UITabBarControllerExt::logoOnLongClickListener(UIGestureRecognizer& recognizer)
{
    // A long press reports several states, and acting only on Began gives one popover per press.
    if (recognizer.state() != UIGestureRecognizerStateBegan)
        return;
    auto pop = std::make_shared<LoginPopController>();
    pop->setDelegate(protect<UITabBarControllerExt>());
    pop->view()->setBackgroundColor(UIColor::clearColor());
    // Kept so that goBackLoginView can dismiss it.
    m_logoutPopController = std::make_shared<UIPopoverController>(pop);
    m_logoutPopController->setDelegate(protect<UITabBarControllerExt>());
    m_logoutPopController->setPopoverContentSize(CGSizeMake(300, 40));
    // Anchored at the logo's current x, which differs between the wide and narrow layouts.
    m_logoutPopController->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
        CGRectMake(m_btnLogo->frame().origin.x - 10, 705, 225, 51), view(), UIPopoverArrowDirectionAny, true);
}

void UITabBarControllerExt::goBackLoginView()
{
    if (m_logoutPopController)
        m_logoutPopController->dismissPopoverAnimated(false);
    if (auto app = CorvelleAppDelegate::sharedAppDelegate())
        app->showLoginPageAfterAsking();
}

void UITabBarControllerExt::notifiChangelanguage()
{
    // Titles are looked up again by row, so each button follows the new language.
    for (size_t i = 0; i < m_itmeButtonArray.size(); ++i)
        m_itmeButtonArray[i]->setTitle(text(kTabs[i].titleKey));
}

bool UITabBarControllerExt::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o)
{
    // Landscape only, matching the viewWillAppear step that turns a portrait interface.
    return o == UIInterfaceOrientationLandscapeLeft || o == UIInterfaceOrientationLandscapeRight;
}
