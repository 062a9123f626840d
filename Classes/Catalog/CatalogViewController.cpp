/*
 * Runs the catalogue tab's top bar and the two catalogue panes. viewDidLoad builds the bar, and on
 * the first load viewAfterFirstDidLoad creates the grid and master screens inside navigation
 * controllers and subscribes to four notifications. addCatologView lays both pane views onto the
 * tab bar controller's view whenever the catalogue tab is selected. m_flagOfMasterViewHidden
 * records whether the user wants the pane shown, and it drives every frame choice. Opening product
 * detail hides the pane, swaps menu, search and sort for the back button, and pushes onto the
 * detail stack. Going back pops to the grid and restores the pane from that flag.
 */
#include "Classes/Catalog/CatalogViewController.h"

#include "Classes/Catalog/CatalogLayOut.h"
#include "Classes/Catalog/CatalogText.h"
#include "Classes/Catalog/DetailViewController.h"
#include "Classes/Catalog/MasterViewController.h"
#include "Classes/Catalog/ProductCompareController.h"
#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/OrderingController.h"
#include "Classes/Catalog/ProductDetailController.h"
#include "Classes/Catalog/ProductFavoriteController.h"
#include "Classes/Catalog/ProductSearchListController.h"
#include "Classes/Frame/PopBaseController.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/Frame/UIToast.h"
#include "Database/DataAccessManager.h"
#include "Database/SharedNames.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"

namespace {

// Top-bar frames for the pane shown and the pane hidden. With the pane shown, the menu and search
// bar sit 245 points further right (260 against 15, 300 against 55) to clear the 244-point pane.
// The title narrows from 460 to 220, and it widens to 800 at product level.
constexpr CGRect kTitleShown { { 524, 7 }, { 220, 30 } };
constexpr CGRect kTitleHidden { { 282, 7 }, { 460, 30 } };
constexpr CGRect kTitleProductLevel { { 112, 7 }, { 800, 30 } };
constexpr CGRect kMenuShown { { 260, 5 }, { 34, 34 } };
constexpr CGRect kMenuHidden { { 15, 5 }, { 34, 34 } };
constexpr CGRect kSearchShown { { 300, 3 }, { 220, 34 } };
constexpr CGRect kSearchHidden { { 55, 3 }, { 220, 34 } };

// The width the label's text needs in the label's font, at most `limit` wide and 30 high. It is
// used to place the title so its text does not jump while it slides.
CGFloat titleWidth(const UILabel& label, CGFloat limit)
{
    return sizeWithFontConstrainedToSize(label.text(), label.font(), CGSizeMake(limit, 30)).width;
}

// Posts on the default centre. The object is empty unless one is given.
void post(const std::string& name, Value object = {})
{
    NSNotificationCenter::defaultCenter().postNotificationName(name, std::move(object));
}

}  // namespace

// Every observer is registered with `this` as its key, so this removes all four.
CatalogViewController::~CatalogViewController() { NSNotificationCenter::defaultCenter().removeObserver(this); }

// Prefers the tab bar controller this screen sits in, when it is the extended kind. Otherwise it
// falls back to the app delegate's, and gives null when neither exists.
std::shared_ptr<UITabBarControllerExt> CatalogViewController::tabs() const
{
    if (auto mine = std::dynamic_pointer_cast<UITabBarControllerExt>(tabBarController()))
        return mine;
    auto app = CorvelleAppDelegate::sharedAppDelegate();
    return app ? app->tabBarController() : nullptr;
}

void CatalogViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    auto weak = weakSelf<CatalogViewController>();
    // Turns a member function into a control target. The target holds only a weak reference, so a
    // button owned by this screen does not own it back, and a tap after the screen is gone does
    // nothing.
    auto on = [weak](void (CatalogViewController::*action)()) {
        return [weak, action](UIControl&, UIEvent*) {
            if (auto self = weak.lock())
                ((*self).*action)();
        };
    };

    m_catalogNavBgImageView = std::make_shared<UIImageView>(CGRectMake(244, 0, 1024, 44));
    m_catalogNavBgImageView->setImage(SkinManager::skinFromImageName(std::string("topbar-bg.png")));

    m_lblTitle = std::make_shared<UILabel>(kTitleShown);
    m_lblTitle->setFont(UIFont::fontWithNameSize("Helvetica-Bold", 20));
    m_lblTitle->setTextColor(UIColor::whiteColor());
    m_lblTitle->setBackgroundColor(UIColor::clearColor());
    m_lblTitle->setTextAlignment(UITextAlignmentCenter);
    m_lblTitle->setAdjustsFontSizeToFitWidth(true);
    m_lblTitle->setMinimumFontSize(15);
    m_lblTitle->setText(text("CATALOG_"));

    m_btnCompare = UIButton::buttonWithType(UIButtonTypeCustom);
    m_btnCompare->setFrame(CGRectMake(931, 5, 34, 34));
    m_btnCompare->setBackgroundImageForState(
        SkinManager::skinFromImageName(std::string("btn-compare.png")), UIControlStateNormal);
    m_btnCompare->addTarget(UIControlEventTouchUpInside, on(&CatalogViewController::btnCompareClicked));

    m_btnFavorites = UIButton::buttonWithType(UIButtonTypeCustom);
    m_btnFavorites->setFrame(CGRectMake(975, 5, 34, 34));
    m_btnFavorites->setBackgroundImageForState(
        SkinManager::skinFromImageName(std::string("btn-fav.png")), UIControlStateNormal);
    m_btnFavorites->addTarget(UIControlEventTouchUpInside, on(&CatalogViewController::btnFavoritesClicked));

    m_btnMenu = UIButton::buttonWithType(UIButtonTypeCustom);
    m_btnMenu->setFrame(kMenuShown);
    m_btnMenu->setBackgroundImageForState(
        SkinManager::skinFromImageName(std::string("icon-menu.png")), UIControlStateNormal);
    m_btnMenu->addTarget(UIControlEventTouchUpInside, on(&CatalogViewController::ControlMasterClicked));

    m_btnBack = UIButton::buttonWithType(UIButtonTypeCustom);
    m_btnBack->setFrame(CGRectMake(8, 5, 60, 34));
    PublicFunction::initializeToBackButtonHeight34(m_btnBack);
    m_btnBack->setTitleForState(text("BACK"), UIControlStateNormal);
    m_btnBack->addTarget(UIControlEventTouchUpInside, on(&CatalogViewController::backButtonClicked));
    m_btnBack->setHidden(true);

    m_searchBar = std::make_shared<UISearchBar>(kSearchShown);
    m_searchBar->setPlaceholder(text("CATALOGSEARCHHOLD"));
    m_searchBar->setBackgroundColor(UIColor::clearColor());
    m_searchBar->setBackgroundImage(UIImage::imageNamed("bg_searchbar"));
    // The search bar's delegate is this screen, so typing reaches searchBarTextDidChange and
    // runSearch.
    m_searchBar->setDelegate(std::static_pointer_cast<UISearchBarDelegate>(weak.lock()));

    for (const auto& v : std::initializer_list<std::shared_ptr<UIView>> {
             m_catalogNavBgImageView, m_lblTitle, m_btnCompare, m_btnFavorites, m_btnMenu, m_btnBack, m_searchBar })
        view()->addSubview(v);

    // The sort button lives in the ordering controller. Its selection comes back as an index into
    // these three orderings, in this order.
    m_orderingController = OrderingController::initWithOrderButtonFrameOrderingsNamesDelegateInView(
        CGRectMake(806, 5, 110, 34), { "BYNAME", "BYSKU", "BYPRICE" },
        std::static_pointer_cast<OrderingControllerDelegate>(weak.lock()), view());
    auto sort = m_orderingController->orderingButton();
    sort->setImageForState(UIImage::imageNamed("icon_sort_arrow.png"), UIControlStateNormal);
    // Pushes the arrow image 75 points right and keeps 30 points clear on the title's right, so
    // the arrow follows the text.
    sort->imageEdgeInsets = UIEdgeInsetsMake(0, 75, 0, 0);
    sort->titleEdgeInsets = UIEdgeInsetsMake(0, 0, 0, 30);
    view()->addSubview(sort);

    // The panes and the observers are made only on the first load. layOutGridLevel below reads
    // m_masterController, so it must come after this call.
    if (!bViewHasLoad())
        viewAfterFirstDidLoad();
    layOutGridLevel();
    addCatologView();
}

void CatalogViewController::viewAfterFirstDidLoad()
{
    // The tab bar is told about this screen here, so it can later call addCatologView and
    // removeCalogView.
    BaseViewController::viewAfterFirstDidLoad();
    m_flagOfMasterViewHidden = false;
    if (auto bar = tabs())
        bar->setCatalogDelegate(std::static_pointer_cast<CatalogViewDelegate>(protect<CatalogViewController>()));
    m_searchProductArray.clear();
    // The grid shares this screen's back button, title and search bar. The master pane shares the
    // title, so both can change the top bar directly.
    m_grid = std::make_shared<DetailViewController>();
    m_master = std::make_shared<MasterViewController>();
    auto weak = weakSelf<CatalogViewController>();
    m_grid->setDetailViewDelegate(std::static_pointer_cast<DetailViewDelegate>(weak.lock()));
    m_grid->setBtnBack(m_btnBack);
    m_grid->setLblTitle(m_lblTitle);
    m_grid->setSearchBar(m_searchBar);
    m_master->setLblTitle(m_lblTitle);
    m_masterController = UINavigationController::withRootViewController(m_master);
    // Both navigation bars are hidden because this screen draws its own top bar above the panes.
    m_masterController->setNavigationBarHidden(true);
    m_detailController = UINavigationController::withRootViewController(m_grid);
    m_detailController->setNavigationBarHidden(true);

    auto& center = NSNotificationCenter::defaultCenter();
    // Each observer forwards to a member through a weak reference. A notification arriving after
    // the screen is gone is dropped.
    center.addObserver(this, kSetCatalogLayOutNotification, [weak](const NSNotification& n) {
        if (auto self = weak.lock())
            self->setCatalogLayOut(n.object);
    });
    center.addObserver(this, kAppearOrHiddenMasterViewNotification, [weak](const NSNotification&) {
        if (auto self = weak.lock())
            self->ControlMasterClicked();
    });
    center.addObserver(this, kDetailOnClickTagListenerNotification, [weak](const NSNotification& n) {
        if (auto self = weak.lock())
            self->detailOnClickTagListener(n.object.stringValue());
    });
    center.addObserver(this, kBtnBackClickNotification, [weak](const NSNotification&) {
        if (auto self = weak.lock())
            self->backButtonClicked();
    });
}

// Sets every frame at once from the pane flag, without animation. For example, with the pane
// hidden the master view sits at x = -244, the bar background starts at 0, and the grid is 1024
// wide. With the pane shown in split mode, the grid starts at x = 250 and is 774 wide.
void CatalogViewController::layOutGridLevel()
{
    const bool hidden = m_flagOfMasterViewHidden;
    m_masterController->view()->setFrame(CGRectMake(hidden ? -kMasterWidth : 0, 20, kMasterWidth, 768));
    m_catalogNavBgImageView->setFrame(CGRectMake(hidden ? 0 : kMasterWidth, 0, 1024, 44));
    m_lblTitle->setFrame(hidden ? kTitleHidden : kTitleShown);
    m_btnMenu->setFrame(hidden ? kMenuHidden : kMenuShown);
    m_btnMenu->setBackgroundImageForState(
        SkinManager::skinFromImageName(std::string(hidden ? "icon-menu-split.png" : "icon-menu.png")),
        UIControlStateNormal);
    m_searchBar->setFrame(hidden ? kSearchHidden : kSearchShown);
    setGridFrame(
        hidden || !DetailViewController::isSplitMode() ? CGRectMake(0, 0, 1024, 638) : CGRectMake(250, 0, 774, 638));
}

// Touches the grid's product view only once the grid's view exists. Calls made before that are
// ignored.
void CatalogViewController::setGridFrame(CGRect frame)
{
    if (m_grid && m_grid->isViewLoaded())
        m_grid->productShowView()->setFrame(frame);
}

// Does nothing unless the catalogue tab is selected.
void CatalogViewController::addCatologView()
{
    auto bar = tabs();
    if (!bar || bar->selectedIndex() != UITabBarControllerExt::TabCatalog)
        return;
    // The tab bar may ask before the screen has been shown once; the panes are made with the view.
    view();
    // Without the panes (view not yet set up) there is nothing to place.
    if (!m_masterController)
        return;
    // Old copies are taken off first, so repeated calls never stack the panes twice.
    removeCalogView();
    auto masterView = m_masterController->view();
    auto detailView = m_detailController->view();
    masterView->setTag(kMasterViewTag);
    detailView->setTag(kDetailViewTag);
    // More than one screen on the detail stack means product detail is on top. The pane is parked
    // off screen and the bar is put in its product-level form.
    if (m_detailController->viewControllers().size() > 1) {
        masterView->setFrame(CGRectMake(-kMasterWidth, 20, kMasterWidth, 768));
        m_catalogNavBgImageView->setFrame(CGRectMake(0, 0, 1024, 44));
        m_lblTitle->setFrame(kTitleProductLevel);
        m_btnMenu->setHidden(true);
        m_btnBack->setHidden(false);
        m_orderingController->orderingButton()->setHidden(true);
        m_searchBar->setHidden(true);
    } else {
        // A synchronisation since the last visit may have changed the
        // left-panel setting: the grid stands beside the pane or under it by
        // the setting in force now.
        setGridFrame(
            m_flagOfMasterViewHidden ? CGRectMake(0, 0, 1024, 638) : DetailViewController::gridFrameForLeftPanel());
    }
    detailView->setFrame(CGRectMake(0, 64, 1024, 638));
    // The detail pane is added before the master, so the master lies above it.
    bar->view()->addSubview(detailView);
    bar->view()->addSubview(masterView);
}

// Finds the panes on the tab bar's view by the tags addCatologView gave them.
void CatalogViewController::removeCalogView()
{
    auto bar = tabs();
    if (!bar)
        return;
    for (long tag : { kMasterViewTag, kDetailViewTag })
        if (auto pane = bar->view()->viewWithTag(tag))
            pane->removeFromSuperview();
}

void CatalogViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Only at grid level (one screen on the stack) are the tab bar items moved to match the pane.
    if (m_detailController->viewControllers().size() == 1)
        if (auto bar = tabs())
            bar->itemsMove(m_flagOfMasterViewHidden);
    tellPanes(&UIViewController::viewWillAppear, animated);
}

// The two panes lie on the tab bar's view rather than in this screen's, so no
// container tells them when the tab comes and goes: they hear it from here,
// every appearance paired with its disappearance so that the next visit is
// told again (the pane reloads after a synchronisation on it).
void CatalogViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    tellPanes(&UIViewController::viewDidAppear, animated);
}

void CatalogViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    tellPanes(&UIViewController::viewWillDisappear, animated);
}

void CatalogViewController::viewDidDisappear(bool animated)
{
    BaseViewController::viewDidDisappear(animated);
    tellPanes(&UIViewController::viewDidDisappear, animated);
}

void CatalogViewController::tellPanes(void (UIViewController::*step)(bool), bool animated)
{
    (m_masterController.get()->*step)(animated);
    (m_detailController.get()->*step)(animated);
}

// Slides the pane in (`hide` false) or out (`hide` true) and keeps the grid near the item under
// `beginPoint`. It does nothing when the pane is already in that state or when the detail stack's
// root is not the grid.
void CatalogViewController::setMasterViewHiddedBeginPoint(bool hide, CGPoint beginPoint)
{
    if (hide == m_flagOfMasterViewHidden || m_detailController->viewControllers().front() != m_grid)
        return;
    auto grid = m_grid->productShowView();
    // The old row divides by the current column count: 4 while the pane is shown and about to
    // hide, 5 otherwise. For example, item 13 before hiding is in row 13 / 4 = 3.
    const NSUInteger index = grid->indexForItemAtPoint(beginPoint);
    const long oldRow = static_cast<long>(index) / (hide ? 4 : 5);
    const CGFloat keptOffset = grid->contentOffset().y;

    // The title switches to left alignment at the spot where its centred text already starts, so
    // the text stays put while the frame animates. `w` is measured at the label's present width.
    const CGFloat w = titleWidth(*m_lblTitle, hide ? 220 : 460);
    CGRect title = m_lblTitle->frame();
    title.origin.x = hide ? 250 + (774 - w) / 2 : (1024 - w) / 2;
    m_lblTitle->setFrame(title);
    m_lblTitle->setTextAlignment(UITextAlignmentLeft);

    auto weak = weakSelf<CatalogViewController>();
    auto masterView = m_masterController->view();
    UIView::animateWithDuration(
        0.3, 0, 0,
        [weak, hide, masterView] {
            auto self = weak.lock();
            if (!self)
                return;
            const CGRect m = masterView->frame();
            // Centring at half the pane's height plus 20 keeps its top at y = 20, as in
            // layOutGridLevel.
            masterView->setCenter(CGPointMake(hide ? -m.size.width / 2 : m.size.width / 2, m.size.height / 2 + 20));
            CGRect bg = self->m_catalogNavBgImageView->frame();
            // The bar background moves by the pane width, in step with the pane.
            bg.origin.x += hide ? -m.size.width : m.size.width;
            self->m_catalogNavBgImageView->setFrame(bg);
            self->m_btnMenu->setFrame(hide ? kMenuHidden : kMenuShown);
            self->m_btnMenu->setBackgroundImageForState(
                SkinManager::skinFromImageName(std::string(hide ? "icon-menu-split.png" : "icon-menu.png")),
                UIControlStateNormal);
            self->m_searchBar->setFrame(hide ? kSearchHidden : kSearchShown);
            // The target position recentres the text for the width the label is about to get.
            const CGFloat w2 = titleWidth(*self->m_lblTitle, hide ? 460 : 220);
            CGRect t = self->m_lblTitle->frame();
            t.origin.x = hide ? (1024 - w2) / 2 : 250 + (774 - w2) / 2;
            t.size.width = hide ? 460 : 220;
            self->m_lblTitle->setFrame(t);
            self->setGridFrame(hide || !DetailViewController::isSplitMode() ? CGRectMake(0, 0, 1024, 638)
                                                                            : CGRectMake(250, 0, 774, 638));
            if (auto bar = self->tabs())
                bar->itemsMove(hide);
        },
        [weak, hide, beginPoint, index, oldRow, keptOffset](bool) {
            auto self = weak.lock();
            if (!self)
                return;
            // Afterwards the title goes back to centred text in a fixed frame.
            self->m_lblTitle->setFrame(hide ? kTitleHidden : CGRectMake(527, 7, 220, 30));
            self->m_lblTitle->setTextAlignment(UITextAlignmentCenter);
            // A zero begin point (the menu button, the notification) means no item to keep in
            // view, so the scroll is left alone.
            if (beginPoint.x == 0 && beginPoint.y == 0)
                return;
            // Continuing the example, after hiding item 13 is in row 13 / 5 = 2. The offset rises
            // by (3 - 2) × 212 = 212. It is applied only if the result stays positive, and it is
            // clamped to the last scrollable position.
            const long newRow = static_cast<long>(index) / (hide ? 5 : 4);
            CGFloat y = keptOffset - static_cast<CGFloat>(oldRow - newRow) * kGridRowHeight;
            if (y > 0) {
                auto shown = self->m_grid->productShowView();
                y = std::min(y, shown->contentSize().height - shown->bounds().size.height);
                shown->setContentOffsetAnimated(CGPointMake(shown->contentOffset().x, y), false);
            }
        });
    // The flag changes only after the animation has been started. The animation blocks take `hide`
    // as captured.
    post(kSwitchProductStyleNotification);
    m_flagOfMasterViewHidden = hide;
}

void CatalogViewController::ControlMasterClicked()
{
    setMasterViewHiddedBeginPoint(!m_flagOfMasterViewHidden, CGPointZero);
}

// Hides the pane and puts the bar in its pane-hidden form with no animation of its own; callers
// wrap it in one. It does not change m_flagOfMasterViewHidden, so the user's choice survives for
// backButtonClicked to restore.
void CatalogViewController::hiddenMasterViewWithDetailViewChanging()
{
    auto masterView = m_masterController->view();
    const CGRect m = masterView->frame();
    masterView->setCenter(CGPointMake(-m.size.width / 2, m.size.height / 2 + 20));
    CGRect bg = m_catalogNavBgImageView->frame();
    bg.origin.x = 0;
    m_catalogNavBgImageView->setFrame(bg);
    m_btnMenu->setFrame(kMenuHidden);
    m_btnMenu->setBackgroundImageForState(
        SkinManager::skinFromImageName(std::string("icon-menu-split.png")), UIControlStateNormal);
    m_searchBar->setFrame(kSearchHidden);
    m_lblTitle->setFrame(kTitleHidden);
    setGridFrame(CGRectMake(0, 0, 1024, 638));
    if (auto bar = tabs())
        bar->itemsMove(true);
}

// Shows the pane and bar in their pane-shown form, again without touching the flag.
void CatalogViewController::showMasterViewWithDetailViewChanging()
{
    auto masterView = m_masterController->view();
    const CGRect m = masterView->frame();
    masterView->setCenter(CGPointMake(m.size.width / 2, m.size.height / 2 + 20));
    CGRect bg = m_catalogNavBgImageView->frame();
    bg.origin.x = m.size.width;
    m_catalogNavBgImageView->setFrame(bg);
    m_btnMenu->setFrame(kMenuShown);
    m_btnMenu->setBackgroundImageForState(
        SkinManager::skinFromImageName(std::string("icon-menu.png")), UIControlStateNormal);
    m_searchBar->setFrame(kSearchShown);
    m_lblTitle->setFrame(kTitleShown);
    // The grid is resized only when it is the stack's root.
    if (m_detailController->viewControllers().front() == m_grid) {
        setGridFrame(DetailViewController::isSplitMode() ? CGRectMake(250, 0, 774, 638) : CGRectMake(0, 0, 1024, 638));
        m_grid->view()->setNeedsLayout();
    }
    if (auto bar = tabs())
        bar->itemsMove(false);
}

void CatalogViewController::productCellClicked()
{
    // The pane slides away only if it is showing.
    if (!m_flagOfMasterViewHidden) {
        UIView::beginAnimations("move");
        UIView::setAnimationCurve(UIViewAnimationCurveEaseOut);
        UIView::setAnimationDuration(0.3);
        hiddenMasterViewWithDetailViewChanging();
        UIView::commitAnimations();
    }
    m_lblTitle->setFrame(kTitleProductLevel);
    m_btnMenu->setHidden(true);
    m_btnBack->setHidden(false);
    m_orderingController->orderingButton()->setHidden(true);
    m_searchBar->setHidden(true);
}

void CatalogViewController::pushDetail(const std::shared_ptr<UIViewController>& screen)
{
    m_detailController->pushViewControllerAnimated(screen, true);
}

void CatalogViewController::setCatalogLayOut(const Value& object)
{
    // When the object cannot be read, or the chosen product is gone, nothing changes.
    const auto request = CatalogLayOut::read(object);
    if (!request)
        return;
    // The index from read points into the read-back list, so it is used as given.
    productCellClicked();
    const auto& product = request->products[static_cast<size_t>(request->index)];
    // The flag still says "shown" here (productCellClicked leaves it alone), and the grid has just
    // lost the pane. That is when its style must switch.
    if (!m_flagOfMasterViewHidden)
        post(kSwitchProductStyleNotification);
    m_searchBar->setHidden(true);
    m_lblTitle->setText(product->product_name.value_or(std::string()));
    // Previous and next in the detail screen step through the same list and retitle m_lblTitle.
    pushDetail(CatalogLayOut::productDetail(request->products, request->index, m_lblTitle));
}

void CatalogViewController::didselectSearchResultIndex(
    const std::shared_ptr<corvelle_product_Entity>& product, long index)
{
    // The popover is closed even when the choice cannot be used.
    m_searchBar->resignFirstResponder();
    if (m_serchController && m_serchController->isPopoverVisible())
        m_serchController->dismissPopoverAnimated(true);
    // The index must fall inside the results this screen keeps, because the detail screen steps
    // through that list.
    if (!product || index < 0 || static_cast<size_t>(index) >= m_searchProductArray.size())
        return;
    hiddenMasterViewWithDetailViewChanging();
    post(kSwitchProductStyleNotification);
    m_btnMenu->setHidden(true);
    m_btnBack->setHidden(false);
    m_orderingController->orderingButton()->setHidden(true);
    m_searchBar->setHidden(true);
    m_lblTitle->setFrame(kTitleProductLevel);
    m_lblTitle->setText(product->product_name.value_or(std::string()));
    std::optional<std::string> browsedTag;
    if (MasterViewController::getCurrentState() == 1)
        browsedTag = text("TAG");
    // The detail screen walks the search results.
    pushDetail(CatalogLayOut::productDetail(m_searchProductArray, index, m_lblTitle, std::move(browsedTag)));
}

// Restores the grid-level bar. The sort button fades in from alpha 0 over 0.3 seconds, and the
// detail stack pops back to the grid.
void CatalogViewController::leaveProductLevel()
{
    m_btnBack->setHidden(true);
    m_btnMenu->setHidden(false);
    m_searchBar->setHidden(false);
    auto sort = m_orderingController->orderingButton();
    sort->setHidden(false);
    sort->setAlpha(0);
    UIView::animateWithDuration(0.3, [sort] { sort->setAlpha(1); });
    m_detailController->popToRootViewControllerAnimated(true);
}

void CatalogViewController::backButtonClicked()
{
    leaveProductLevel();
    UIView::beginAnimations("move");
    UIView::setAnimationCurve(UIViewAnimationCurveEaseOut);
    UIView::setAnimationDuration(0.3);
    // The pane returns to what the user last chose, not always shown.
    if (m_flagOfMasterViewHidden)
        hiddenMasterViewWithDetailViewChanging();
    else
        showMasterViewWithDetailViewChanging();
    UIView::commitAnimations();
    post(kSwitchProductStyleNotification);
}

void CatalogViewController::detailOnClickTagListener(const std::string& tagName)
{
    leaveProductLevel();
    // The tag's name becomes the title before the grid is told to show that tag.
    m_lblTitle->setText(tagName);
    UIView::beginAnimations("move");
    UIView::setAnimationCurve(UIViewAnimationCurveEaseOut);
    UIView::setAnimationDuration(0.3);
    if (m_flagOfMasterViewHidden)
        hiddenMasterViewWithDetailViewChanging();
    else
        showMasterViewWithDetailViewChanging();
    UIView::commitAnimations();
    // The tag list finds the tag by name, so it must be listed before it is told.
    if (m_master)
        m_master->loadTagList();
    post(kDidSelectToFromNotification, Value(tagName));
}

void CatalogViewController::searchBarTextDidChange(UISearchBar&, const std::string& searchText)
{
    runSearch(searchText);
}

void CatalogViewController::searchBarSearchButtonClicked(UISearchBar& bar) { runSearch(bar.text()); }

// Each change of text builds a new results popover, closing the previous one first so only one is
// ever open.
void CatalogViewController::runSearch(const std::string& typed)
{
    if (m_serchController)
        m_serchController->dismissPopoverAnimated(false);
    // The anchor follows the search bar, which moves left when the pane is hidden.
    const CGRect anchor = m_flagOfMasterViewHidden ? CGRectMake(185, 25, 10, 10) : CGRectMake(420, 25, 10, 10);
    auto list = std::make_shared<ProductSearchListController>();
    list->setDelegate(std::static_pointer_cast<UISearchControllerDelegate>(protect<CatalogViewController>()));
    m_serchController = std::make_shared<UIPopoverController>(list);
    m_serchController->setDelegate(
        std::static_pointer_cast<UIPopoverControllerDelegate>(protect<CatalogViewController>()));
    m_serchController->setPopoverContentSize(CGSizeMake(320, 480));
    m_searchProductArray.clear();
    // The query is the typed text with white space and line ends trimmed. The results are kept,
    // because didselectSearchResultIndex indexes into them.
    m_searchProductArray = DataAccessManager::sharedDataModel()->getProductsBySearchString(CatalogText::trimmed(typed));
    list->setSearchProductArray(m_searchProductArray);
    // With no results the popover is built but not shown.
    if (!m_searchProductArray.empty())
        m_serchController->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
            anchor, view(), UIPopoverArrowDirectionAny, true);
}

void CatalogViewController::orderingDidSelectedSelectedIndex(OrderingController&, unsigned selectedIndex)
{
    // Forwards the chosen ordering's index as an integer for the grid to sort by.
    post(kSortProductNotification, Value::integer(selectedIndex));
}

void CatalogViewController::btnCompareClicked()
{
    auto compares = DataAccessManager::sharedDataModel()->getCompares();
    // With nothing to show, a toast is shown instead of an empty screen.
    if (compares.empty()) {
        std::make_shared<UIToast>()->show(text("HAVENOTCREATECOMPARISONS"));
        return;
    }
    auto screen = std::make_shared<ProductCompareController>();
    screen->setCompareProductsArray(std::move(compares));
    auto self = protect<CatalogViewController>();
    // This screen is both delegates: dismissPopController closes the modal, and
    // changeAddCompareButtonState clears the buttons.
    screen->setDelegate(std::static_pointer_cast<PopControllerDelegate>(self));
    screen->setCompareDelegate(std::static_pointer_cast<ProductCompareDelegate>(self));
    presentModalViewControllerAnimated(screen, true);
}

void CatalogViewController::btnFavoritesClicked()
{
    auto favorites = DataAccessManager::sharedDataModel()->getFavorites();
    if (favorites.empty()) {
        std::make_shared<UIToast>()->show(text("HAVENOTCREATEFAVORITES"));
        return;
    }
    auto screen = std::make_shared<ProductFavoriteController>();
    screen->setFavArray(std::move(favorites));
    auto self = protect<CatalogViewController>();
    screen->setDelegate(std::static_pointer_cast<PopControllerDelegate>(self));
    screen->setFavDelegate(std::static_pointer_cast<ProductFavoriteDelegate>(self));
    presentModalViewControllerAnimated(screen, true);
}

void CatalogViewController::dismissPopController(bool animated) { dismissModalViewControllerAnimated(animated); }

// Clears the compare button on every product detail screen in the detail stack. Screens of other
// kinds, and detail screens without the button, are skipped.
void CatalogViewController::changeAddCompareButtonState()
{
    for (const auto& screen : m_detailController->viewControllers()) {
        if (auto detail = std::dynamic_pointer_cast<ProductDetailController>(screen); detail && detail->compareBtn())
            detail->compareBtn()->setSelected(false);
    }
}

// Clears the favourite button in the same way.
void CatalogViewController::changeAddFavoriteButtonState()
{
    for (const auto& screen : m_detailController->viewControllers()) {
        if (auto detail = std::dynamic_pointer_cast<ProductDetailController>(screen); detail && detail->favBtn())
            detail->favBtn()->setSelected(false);
    }
}

void CatalogViewController::updateLanguage(const std::shared_ptr<UIResponder>&)
{
    // Before the view loads, the bar's controls do not exist yet.
    if (!isViewLoaded())
        return;
    m_orderingController->updateLanguage();
    m_searchBar->setPlaceholder(text("CATALOGSEARCHHOLD"));
    // The title names what is shown (a product, a category, a tag) unless it
    // is one of the catalogue's captions: only those change language.
    m_lblTitle->setText(CatalogText::titleInCurrentLanguage(m_lblTitle->text()));
    m_btnBack->setTitleForState(text("BACK"), UIControlStateNormal);
}
