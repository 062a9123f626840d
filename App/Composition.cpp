/*
 * Fills, once at start, the hooks that lower layers leave open. These are the screen factories for
 * the welcome screen and each tab, the callbacks run at log-out, the skin and customer-reload
 * providers, the session and protocol services, the data layer's signed-in source and the
 * configuration creation observer. Nothing here builds a screen. The frame and the tab bar call
 * the installed factories later, each time a screen is needed. Most service callbacks first ask
 * for the launched application delegate. While there is none, they do nothing or return a
 * fallback, so a call made before launch never reaches a frame that is not yet there.
 */
#include "App/Composition.h"

#include "Classes/Catalog/CatalogViewController.h"
#include "Classes/Catalog/InventoryViewController.h"
#include "Classes/Customer/CustomerDataModel.h"
#include "Classes/Customer/CustomerViewController.h"
#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/MessageBox.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Classes/Library/PdfThumbCache.h"
#include "Classes/Library/SaleslibraryController.h"
#include "Classes/Library/SaleslibraryModel.h"
#include "Classes/Login/WeclomeViewController.h"
#include "Classes/OrderStore/QuoteOrderStore.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryController.h"
#include "Classes/QuoteOrder/QuoteOrderThumbnailCache.h"
#include "Classes/Sync/SyncViewController.h"
#include "Database/ConfigManager.h"
#include "Database/SessionRecord.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/ProtocolServices.h"
#include "Network/Protocol/SessionCommands.h"
#include "Network/Protocol/SessionServices.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/UIKit/OfficeDocumentConverter.h"
#include "Platform/UIKit/WebEnginePage.h"

namespace Composition {

void installScreens(std::function<void()> beforeWelcomeScreen)
{
    // The window opens on the sign-in screen, and returns to a new one after each log-out.
    CorvelleAppDelegate::setWelcomeScreenFactory([before = std::move(beforeWelcomeScreen)]() {
        // The caller's function was moved into the capture, so it runs before every welcome screen
        // is made. A null one, the header's default, is skipped.
        if (before)
            before();
        // Each call makes a new controller rather than reusing one, so every log-out ends on a
        // fresh sign-in screen.
        return std::make_shared<WeclomeViewController>();
    });

    // The tab index picks the controller class. An index with no case gives nullptr for that tab.
    UITabBarControllerExt::setTabScreenFactory([](long tab) -> std::shared_ptr<UIViewController> {
        switch (tab) {
        case UITabBarControllerExt::TabCatalog:
            return std::make_shared<CatalogViewController>();
        case UITabBarControllerExt::TabCustomer:
            return std::make_shared<CustomerViewController>();
        case UITabBarControllerExt::TabInventory:
            return std::make_shared<InventoryViewController>();
        case UITabBarControllerExt::TabSalesLibrary:
            return std::make_shared<SaleslibraryController>();
        case UITabBarControllerExt::TabQuoteOrder:
            return std::make_shared<QuoteOrderHistoryController>();
        case UITabBarControllerExt::TabSync:
            return std::make_shared<SyncViewController>();
        default:
            return nullptr;
        }
    });

    // Log-out releases come in three hooks, beforeRequestsEnd, beforeDataEnds and afterDataEnds.
    // The frame decides when each one runs, so the hook a singleton is freed in fixes its order
    // against the end of requests and data.
    CorvelleAppDelegate::ClientReleases releases;
    releases.beforeRequestsEnd = [] { SaleslibraryModel::freeInstance(); };
    releases.beforeDataEnds = [] { QuoteOrderStore::freeInstance(); };
    releases.afterDataEnds = [] {
        CustomerDataModel::freeInstance();
        // The thumbnail cache drops its image paths as well as its objects, so that neither of
        // them carries over to the next client.
        QuoteOrderThumbnailCache::sharedInstance().forgetImagePaths();
        QuoteOrderThumbnailCache::sharedInstance().removeAllObjects();
        PdfThumbCache::sharedInstance().removeAllObjects();
        // Pages and documents the last client's people opened are no business of the next.
        WebEnginePage::clearCache();
        // This class-wide call comes on top of the shared instance's removeAllObjects above; both
        // are made.
        PdfThumbCache::removeAllThumbCaches();
        OfficeDocumentConverter::clearCache();
    };
    // Moved in, so the delegate holds the only copy of the three hooks.
    CorvelleAppDelegate::setClientReleases(std::move(releases));

    // A reference into SessionServices' own storage, so these assignments change what the session
    // layer calls.
    auto& providers = SessionServices::providers();
    providers.unpackSkin = [] { return SkinManager::sharedInstance()->initializeSkinImage(); };
    providers.reloadCustomerData = [] { CustomerDataModel::sharedInstance()->reloadCustomerData(); };

    // The data layer reads who is signed in from the session.
    CurrentSession::setSource(&LoginMode::signedInRecord);

    // What the frame serves the session, the synchronisation and the protocol,
    // once the application has launched; before that nobody is told.
    auto& session = SessionServices::services();
    session.showLoginPage = [] {
        if (auto app = CorvelleAppDelegate::launchedAppDelegate())
            app->showLoginPage();
    };
    session.checkAppVersionReturn = [](const std::shared_ptr<CheckAppVersionRst>& reply) {
        // The delegate is called only when an application has launched and the reply is non-null,
        // because the reply is dereferenced for the call.
        if (auto app = CorvelleAppDelegate::launchedAppDelegate(); app && reply)
            app->CheckAppVersionReturn(*reply);
    };
    session.welcomeScreenIsRoot = [] {
        auto app = CorvelleAppDelegate::launchedAppDelegate();
        // False before launch, so the session never sees the welcome screen as root until a frame
        // exists.
        return app && app->rootIsWelcomeScreen();
    };
    // Begin, change and end of the wait box are all ignored before launch, so an early begin can
    // never be left without its end.
    session.beginBlockWait = [](const std::string& text, double timeout) {
        if (CorvelleAppDelegate::launchedAppDelegate())
            MessageBox::sharedInstance()->BeginBlockWait(text, timeout);
    };
    session.endBlockWait = [] {
        if (CorvelleAppDelegate::launchedAppDelegate())
            MessageBox::sharedInstance()->EndBlockWait();
    };
    session.changeWaitMessage = [](const std::string& text) {
        if (CorvelleAppDelegate::launchedAppDelegate())
            MessageBox::sharedInstance()->ChangeWaitMessage(text);
    };
    // Before launch the tag is 0. The order road tour reads 0 as no wait box on show.
    session.waitMsgBoxtag
        = [] { return CorvelleAppDelegate::launchedAppDelegate() ? MessageBox::sharedInstance()->waitMsgBoxtag() : 0; };

    // The front door sends every "114" reply to the locked-user handling.
    auto& protocol = ProtocolServices::services();
    protocol.logoutWithLockedUser = [](const std::string& status, const std::optional<std::string>& message) {
        if (auto app = CorvelleAppDelegate::launchedAppDelegate())
            app->logoutWithLockedUserMessage(status, message);
    };
    // Before launch the version comes from the main bundle's CFBundleShortVersionString, so a
    // version string is returned either way.
    protocol.currentVersion = [] {
        if (auto app = CorvelleAppDelegate::launchedAppDelegate())
            return app->currentVersion();
        return NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue();
    };

    // The library starts in its one-column layout after each sign-in.
    ConfigManager::setCreationObserver([] {
        // This runs each time a configuration is created. Before launch there is no delegate to
        // reset, and nothing happens.
        if (auto app = CorvelleAppDelegate::launchedAppDelegate())
            app->setIsFileDisPlayTwoColumn(false);
    });
}

}  // namespace Composition
