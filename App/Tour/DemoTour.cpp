/*
 * Runs a scripted walk through the application's screens. Each step runs on the main loop once the
 * step before it has settled, and may save a PNG of the key window and check it. Steps are stored
 * in a vector and run in order by run(), which schedules the next step through NSTimer or, for
 * steps with a done test, through waitFor's 0.1 s polling. Timers hold only a weak pointer to the
 * tour, so the tour has to be owned by a shared_ptr before start. The add*Steps methods queue
 * lambdas that find screens afresh through the tab bar and tap them as a finger would. The counts
 * kept by takePicture decide the final report and foundDefects.
 */
#include "App/Tour/DemoTour.h"

#include "App/Tour/TourLayoutCheck.h"

#include "Classes/Catalog/CatalogViewController.h"
#include "Classes/Catalog/InventoryViewController.h"
#include "Classes/Catalog/MultiColumnTableView.h"
#include "Classes/Catalog/MultiColumnTableViewCell.h"
#include "Classes/Catalog/MultiColumnTableViewContentBackgroundView.h"
#include "Classes/Catalog/ProductDetailController.h"
#include "Classes/Catalog/ProductRelatedFileController.h"
#include "Classes/Customer/CustomerViewController.h"
#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/LanguageManager.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Classes/Frame/BrowserTab.h"
#include "Classes/Frame/BrowserTabView.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Classes/Library/SaleslibraryController.h"
#include "Classes/Library/PdfDocument.h"
#include "Classes/Library/PdfViewController.h"
#include "Database/ConfigManager.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSTimer.h"
#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIViewRendering.h"
#include "Platform/UIKit/UIWindow.h"

#include <cstdio>
#include <filesystem>

namespace {

// A touch down and up at the centre of `view`, as a person taps it.
void tapAtCentre(const std::shared_ptr<UIView>& view, long finger)
{
    // Touches go through the key window. With no window or no view, nothing is tapped.
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!view || !window)
        return;
    const CGRect b = view->bounds();
    // Converting to nullptr gives window coordinates, which is what handleTouch takes.
    const CGPoint centre = view->convertPointToView(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr);
    // Each call site passes its own finger number, so the touches of different taps are kept
    // apart.
    window->handleTouch(static_cast<int>(finger), UITouchPhaseBegan, centre);
    window->handleTouch(static_cast<int>(finger), UITouchPhaseEnded, centre);
}

std::shared_ptr<UITabBarControllerExt> tabBar()
{
    auto app = CorvelleAppDelegate::sharedAppDelegate();
    return app ? app->tabBarController() : nullptr;
}

}  // namespace

DemoTour::DemoTour(std::string folder)
    : m_folder(std::move(folder))
{
}

// Closes the findings file only if start opened it and run did not already close it at the end of
// the walk.
DemoTour::~DemoTour()
{
    if (m_findings)
        std::fclose(m_findings);
}

void DemoTour::addStep(std::string picture, std::function<void()> action, double settle)
{
    // A null done test makes this a plain timed step in run().
    m_steps.push_back({ std::move(picture), std::move(action), settle, nullptr });
}

void DemoTour::addStepUntil(
    std::string picture, std::function<void()> action, std::function<bool()> done, double timeout)
{
    // For these steps the settle field holds the timeout, which waitFor counts down.
    m_steps.push_back({ std::move(picture), std::move(action), timeout, std::move(done) });
}

// Polls every 0.1 s, passing left minus 0.1 each time. With a timeout of 5 it gives up after about
// 50 polls and takes the picture whether done holds or not. The index stays valid because steps
// are only added before the walk.
void DemoTour::waitFor(size_t index, double left)
{
    // A weak pointer, so a tour destroyed mid-walk ends the chain instead of being called through
    // a dangling pointer.
    std::weak_ptr<DemoTour> weakSelf = shared_from_this();
    NSTimer::scheduledTimerWithTimeInterval(0.1, false, [weakSelf, index, left](NSTimer&) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        const Step& step = self->m_steps[index];
        // The done test is asked first. Once left is 0.1 or less, the step moves on regardless.
        if (!step.done() && left > 0.1) {
            self->waitFor(index, left - 0.1);
            return;
        }
        if (!step.picture.empty())
            self->takePicture(step.picture);
        self->run(index + 1);
    });
}

void DemoTour::start()
{
    std::error_code ignored;
    // Errors in creating the folder are ignored. A failure then shows up as unwritten pictures,
    // and fopen returns null, which the checks receive as their findings file.
    std::filesystem::create_directories(m_folder, ignored);
    m_findings = std::fopen((m_folder + "/findings.txt").c_str(), "w");
    std::weak_ptr<DemoTour> weakSelf = shared_from_this();
    // Posted to the main queue, so step 0 runs only once the main loop is running.
    dispatch_async(dispatch_get_main_queue(), [weakSelf]() {
        if (auto self = weakSelf.lock())
            self->run(0);
    });
}

void DemoTour::run(size_t index)
{
    // Past the last step: defect counts and the picture summary are printed, the findings file is
    // closed, stdout is flushed before terminate, and the application stops.
    if (index >= m_steps.size()) {
        if (m_layoutDefects > 0)
            std::printf("Layout check failed: %zu defects not intended\n", m_layoutDefects);
        if (m_contrastDefects > 0)
            std::printf("Contrast check failed: %zu texts not readable\n", m_contrastDefects);
        std::printf("Tour finished: %zu pictures in %s\n", m_pictures.size(), m_folder.c_str());
        if (m_findings) {
            std::fclose(m_findings);
            m_findings = nullptr;
            std::printf("Layout and contrast findings (the intended ones with their reasons): %s/findings.txt\n",
                m_folder.c_str());
        }
        std::fflush(stdout);
        UIApplication::sharedApplication()->terminate();
        return;
    }
    const Step& step = m_steps[index];
    if (step.action)
        step.action();
    // Steps with a done test go to polling. The rest wait a fixed settle time below.
    if (step.done) {
        waitFor(index, step.settle);
        return;
    }
    std::weak_ptr<DemoTour> weakSelf = shared_from_this();
    // Timed steps: after settle seconds the picture, if named, is taken and the next step runs.
    NSTimer::scheduledTimerWithTimeInterval(step.settle, false, [weakSelf, index](NSTimer&) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (!self->m_steps[index].picture.empty())
            self->takePicture(self->m_steps[index].picture);
        self->run(index + 1);
    });
}

void DemoTour::takePicture(const std::string& name)
{
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!window)
        return;
    const std::string path = m_folder + "/" + name + ".png";
    // Layout and contrast are checked, and defects counted, only for pictures that were actually
    // written.
    if (UIViewRenderToPNG(*window, path)) {
        m_pictures.push_back(path);
        m_layoutDefects += TourCheckLayout(name, *window, m_findings);
        m_contrastDefects += TourCheckContrast(name, *window, m_findings);
    } else {
        NSLog("The tour could not write %@", path);
    }
}

void DemoTour::addFrameSteps()
{
    auto enterMain = []() {
        auto app = CorvelleAppDelegate::sharedAppDelegate();
        if (!app)
            return;
        // Until sign-in has filled the configuration, a usual one: every
        // module but the inventory.
        auto config = ConfigManager::sharedInstance();
        // The default is set only while no configuration exists, so one from a real sign-in is
        // kept.
        if (!config->modelDescArray())
            config->setModelDescArray(std::vector<std::string> { "1", "1", "1", "0", "1", "1", "1" });
        // The main controller is shown only when there is no tab bar yet, so the second language
        // pass reuses the first one's.
        if (!app->tabBarController())
            app->showMainController();
        // After the order road the orders tab is up: the picture is of home.
        if (auto bar = app->tabBarController())
            bar->selectTab(UITabBarControllerExt::TabHome);
    };
    // The settings button is tapped as a person would: a touch down and up at its centre.
    auto openSettings = []() {
        auto bar = tabBar();
        // With no tab bar the view is null and tapAtCentre does nothing.
        tapAtCentre(bar ? bar->settingsBtn() : nullptr, 900);
    };
    auto closeSettings = []() {
        auto app = CorvelleAppDelegate::sharedAppDelegate();
        if (auto bar = app ? app->tabBarController() : nullptr) {
            // Any presented sheet is dismissed without animation, and then the settings button is
            // deselected, so the next step starts from the bare home screen.
            if (bar->presentedViewController())
                bar->dismissViewControllerAnimatedCompletion(false, nullptr);
            bar->deselectButton();
        }
    };
    // Language 1 gives the "en" pictures and 2 the "cn" ones. Each pass queues three steps: home,
    // settings, and an unpictured close that settles for only 0.1 s.
    for (int language : { 1, 2 }) {
        const std::string suffix = language == 1 ? "en" : "cn";
        addStep("home_" + suffix, [enterMain, language]() {
            LanguageManager::sharedInstance()->setCurrentLanguage(language);
            enterMain();
        });
        addStep("settings_" + suffix, openSettings);
        addStep("", closeSettings, 0.1);
    }
}

void DemoTour::addCustomerSteps()
{
    auto openCustomers = []() {
        auto bar = tabBar();
        tapAtCentre(bar ? bar->customerBtn() : nullptr, 901);
    };
    // Goes from the tab bar to the selected navigation stack to its top controller. Any missing
    // link, or an empty customer map, skips the selection.
    auto showFirstCustomer = []() {
        auto bar = tabBar();
        auto navigation
            = bar ? std::dynamic_pointer_cast<UINavigationController>(bar->selectedViewController()) : nullptr;
        auto screen
            = navigation ? std::dynamic_pointer_cast<CustomerViewController>(navigation->topViewController()) : nullptr;
        if (!screen || !screen->customerList())
            return;
        const auto& rows = CustomerDataModel::sharedInstance()->customerInfoDic();
        if (!rows.empty())
            screen->customerList()->selectedCustomer(rows.begin()->first);
    };
    // The tab switch is not pictured. The following step takes the picture after the default 0.6
    // s.
    addStep("", openCustomers, 0.3);
    addStep("customers", showFirstCustomer);
}

void DemoTour::addCatalogSteps()
{
    auto catalogue = []() -> std::shared_ptr<CatalogViewController> {
        auto bar = tabBar();
        auto navigation
            = bar ? std::dynamic_pointer_cast<UINavigationController>(bar->selectedViewController()) : nullptr;
        return navigation ? std::dynamic_pointer_cast<CatalogViewController>(navigation->topViewController()) : nullptr;
    };
    addStep(
        "",
        []() {
            auto bar = tabBar();
            tapAtCentre(bar ? bar->catalogBtn() : nullptr, 902);
        },
        0.3);
    // An empty action: the step only waits and takes the picture of the catalogue as it opened.
    addStep("catalog", []() {});
    addStep(
        "catalog_full",
        [catalogue]() {
            // The first tap on the menu button gives the catalog_full picture. A second,
            // unpictured tap on the same button follows.
            if (auto screen = catalogue())
                tapAtCentre(screen->btnMenu(), 903);
        },
        0.5);
    addStep(
        "",
        [catalogue]() {
            if (auto screen = catalogue())
                tapAtCentre(screen->btnMenu(), 904);
        },
        0.5);
}

void DemoTour::addQuoteOrderSteps()
{
    auto openOrders = []() {
        auto bar = tabBar();
        tapAtCentre(bar ? bar->quoteOrderBtn() : nullptr, 905);
    };
    addStep("orders", openOrders);
}

void DemoTour::addProductSteps()
{
    auto selected = []() -> std::shared_ptr<UINavigationController> {
        auto bar = tabBar();
        return bar ? std::dynamic_pointer_cast<UINavigationController>(bar->selectedViewController()) : nullptr;
    };
    addStep(
        "inventory",
        []() {
            auto bar = tabBar();
            // The inventory screen gets 1.0 s to load before its picture.
            tapAtCentre(bar ? bar->inventoryBtn() : nullptr, 910);
        },
        1.0);
    addStep(
        "product_detail",
        [selected]() {
            auto navigation = selected();
            auto inventory = navigation
                ? std::dynamic_pointer_cast<InventoryViewController>(navigation->topViewController())
                : nullptr;
            if (!inventory || !inventory->tblView())
                return;
            // The multi-column view wraps an inner table. Laying it out first lets the cell for
            // row 0 exist before it is asked for.
            auto body = inventory->tblView()->tblView();
            body->layoutIfNeeded();
            auto row = std::dynamic_pointer_cast<MultiColumnTableViewCell>(
                body->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
            // The tap goes to the first subview of the row's second column, and only when there
            // are at least two columns and that column has a subview.
            if (row && row->columnCells().size() > 1 && !row->columnCells()[1]->subviews().empty())
                tapAtCentre(row->columnCells()[1]->subviews().front(), 911);
        },
        1.0);
    // The product's documents, when it has any, come up over the whole window.
    auto rootNavigation = []() -> std::shared_ptr<UINavigationController> {
        // The window's root navigation controller, not the tab's stack, because the documents
        // screen is pushed over the whole window.
        auto app = CorvelleAppDelegate::sharedAppDelegate();
        return app ? std::dynamic_pointer_cast<UINavigationController>(app->window()->rootViewController()) : nullptr;
    };
    addStep(
        "related_documents",
        [selected]() {
            auto navigation = selected();
            auto detail = navigation
                ? std::dynamic_pointer_cast<ProductDetailController>(navigation->topViewController())
                : nullptr;
            // When the product has no documents the button is hidden, and the step only takes its
            // picture.
            if (detail && !detail->relatedFileBtn()->isHidden())
                tapAtCentre(detail->relatedFileBtn(), 912);
        },
        1.0);
    addStep(
        "",
        [rootNavigation]() {
            auto navigation = rootNavigation();
            auto documents = navigation
                ? std::dynamic_pointer_cast<ProductRelatedFileController>(navigation->topViewController())
                : nullptr;
            if (documents)
                tapAtCentre(documents->btnClose(), 913);
        },
        0.5);
    addStep(
        "",
        [selected]() {
            auto navigation = selected();
            // Pops only while the product detail is still on top, so the step does nothing if the
            // detail never opened.
            if (navigation && std::dynamic_pointer_cast<ProductDetailController>(navigation->topViewController()))
                navigation->popViewControllerAnimated(false);
        },
        0.3);
}

namespace {

// A three-page brochure to read, in Documents where the reader keeps its
// files: the sample company's documents are only fetched when a person asks.
bool writeBrochure(const std::string& path)
{
    // A 612 by 792 page. Each of the three pages gets a coloured band across its top 160 points.
    // The band's green rises with the page: 0.35, then 0.55, then 0.75.
    if (!UIGraphicsBeginPDFContextToFile(path, CGRectMake(0, 0, 612, 792)))
        return false;
    const char* titles[] = { "Corvelle", "Products", "Prices" };
    for (int page = 0; page < 3; ++page) {
        UIGraphicsBeginPDFPage();
        auto ctx = UIGraphicsGetCurrentContext();
        CGContextSetFillColorWithColor(ctx,
            UIColor::colorWithRedGreenBlueAlpha(0.15f, 0.35f + 0.2f * static_cast<CGFloat>(page), 0.6f, 1)->CGColor());
        CGContextFillRect(ctx, CGRectMake(0, 0, 612, 160));
        // The fill is set back to black after the band, so the title and page line are drawn in
        // black.
        CGContextSetFillColorWithColor(ctx, UIColor::blackColor()->CGColor());
        drawInRectWithFont(titles[page], CGRectMake(60, 220, 492, 80), UIFont::boldSystemFontOfSize(48));
        drawInRectWithFont(
            "Page " + std::to_string(page + 1) + " of 3", CGRectMake(60, 700, 492, 30), UIFont::systemFontOfSize(18));
    }
    UIGraphicsEndPDFContext();
    return true;
}

// The reader tells its opener when it is done; the tour's opener takes it off.
class TourReaderOpener : public PdfViewControllerDelegate {
public:
    // Pops the reader off whatever navigation stack it was pushed on, without animation.
    void dismissReaderViewController(PdfViewController& reader) override
    {
        if (auto navigation = reader.navigationController())
            navigation->popViewControllerAnimated(false);
    }
};

}  // namespace

void DemoTour::addReaderSteps()
{
    // Captured by both the open and the close lambda, so the delegate lives as long as those steps
    // do.
    auto opener = std::make_shared<TourReaderOpener>();
    auto open = [opener]() {
        auto app = CorvelleAppDelegate::sharedAppDelegate();
        auto navigation
            = app ? std::dynamic_pointer_cast<UINavigationController>(app->window()->rootViewController()) : nullptr;
        const std::string path
            = NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true).front()
            + "/Brochure.pdf";
        // The brochure is written afresh each time the step runs. With no root navigation
        // controller or a failed write, nothing opens.
        if (!navigation || !writeBrochure(path))
            return;
        // The brochure has no password, hence nullopt.
        auto document = PdfDocument::withDocumentFilePathPassword(path, std::nullopt);
        if (!document)
            return;
        auto reader = PdfViewController::initWithReaderDocumentDocumentName(document, "Brochure");
        reader->setDelegate(opener);
        // An animated push, which is why this step settles for 1.5 s.
        navigation->pushViewControllerAnimated(reader, true);
    };
    auto close = [opener]() {
        auto app = CorvelleAppDelegate::sharedAppDelegate();
        auto navigation
            = app ? std::dynamic_pointer_cast<UINavigationController>(app->window()->rootViewController()) : nullptr;
        // Pops only when a reader is on top, so the step does nothing if opening failed.
        if (navigation && std::dynamic_pointer_cast<PdfViewController>(navigation->topViewController()))
            navigation->popViewControllerAnimated(false);
    };
    addStep("reader", open, 1.5);
    addStep("", close, 0.3);
}

void DemoTour::addLibrarySteps()
{
    auto library = []() -> std::shared_ptr<SaleslibraryController> {
        auto bar = tabBar();
        if (!bar)
            return nullptr;
        // The sales library stack is taken by tab index, whichever tab is selected, and its root
        // controller is returned.
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(
            bar->viewControllers().at(UITabBarControllerExt::TabSalesLibrary));
        return navigation ? std::dynamic_pointer_cast<SaleslibraryController>(navigation->viewControllers().front())
                          : nullptr;
    };
    addStep("library", []() {
        auto bar = tabBar();
        // Tapped only when the configuration shows the tab. Otherwise the picture is of whatever
        // screen is on top.
        if (bar && ConfigManager::sharedInstance()->isOnShow(UITabBarControllerExt::TabSalesLibrary))
            tapAtCentre(bar->salesLibraryBtn(), 910);
    });
    // Makes a step action for one tab of the library's tab bar. It does nothing when the
    // controller or that index is missing.
    auto tapTab = [library](size_t index) {
        return [library, index]() {
            auto screen = library();
            if (screen && screen->tabController() && screen->tabController()->tabsArray().size() > index)
                tapAtCentre(screen->tabController()->tabsArray()[index], 911);
        };
    };
    // The collection tab, index 1, is pictured. Then tab 0 is tapped again without a picture.
    addStep("library_collection", tapTab(1));
    addStep("", tapTab(0), 0.1);
}
