/*
 * Exercises the library tab's SaleslibraryController as a person uses it, through the
 * LibraryScreen fixture and the app driver. The frame puts its category panel and grid pane into
 * the tab bar controller's view only while the library tab is chosen. The panel slides left off
 * screen and back, and both grids re-lay their head bars to follow it. The head-bar menus filter
 * and sort the titles, and the grid pane draws only inside its own frame. Each tap that starts an
 * animation is followed by advance(0.5) so the animation ends before frames are read.
 */
#include "Database/SharedNames.h"
#include "LibraryScreen.h"

#include "Classes/Frame/BrowserTab.h"
#include "Classes/Frame/BrowserTabView.h"
#include "Classes/Frame/OrderingController.h"
#include "Classes/Frame/OrderingTableViewController.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UIViewContrastCheck.h"
#include "Platform/UIKit/UIViewLayoutCheck.h"

#include <gtest/gtest.h>

using LibraryFrame = LibraryScreen;

TEST_F(LibraryFrame, TheLibraryTabLaysOnePairOfPanesAndOtherTabsTakeThemOff)
{
    showLibrary();
    auto barView = app->tabBarController()->view();
    // Counts only the bar view's direct subviews with the given tag, so a pane added twice shows
    // as 2.
    auto count = [&](long tag) {
        long n = 0;
        for (const auto& v : barView->subviews())
            n += v->tag() == tag;
        return n;
    };
    EXPECT_EQ(count(SaleslibraryController::kMasterViewTag), 1);
    EXPECT_EQ(count(SaleslibraryController::kDetailViewTag), 1);
    app->tabBarController()->selectTab(UITabBarControllerExt::TabCustomer);
    appDriver->settle();
    EXPECT_EQ(count(SaleslibraryController::kMasterViewTag), 0);
    EXPECT_EQ(count(SaleslibraryController::kDetailViewTag), 0);
    // Choosing the library tab twice in a row must still leave one pane of each kind.
    app->tabBarController()->selectTab(UITabBarControllerExt::TabSalesLibrary);
    app->tabBarController()->selectTab(UITabBarControllerExt::TabSalesLibrary);
    appDriver->settle();
    EXPECT_EQ(count(SaleslibraryController::kMasterViewTag), 1);
    EXPECT_EQ(count(SaleslibraryController::kDetailViewTag), 1);
}

TEST_F(LibraryFrame, ThePanelSlidesOutAndInAndMovesTheControlsOfBothGrids)
{
    showLibrary();
    // Visits tab 1 and then tab 0 so both grids have been shown before the panel moves, and the
    // loop below can check the one out of view too.
    appDriver->tap(frame()->tabController()->tabsArray()[1]);
    appDriver->tap(frame()->tabController()->tabsArray()[0]);
    appDriver->tap(frame()->ControlMasterBtn());
    appDriver->advance(0.5);
    EXPECT_TRUE(frame()->isMasterViewHiddened());
    // The panel sits at x -244 with width 244, wholly left of the screen; the grid below then
    // spans the full 1024 points.
    EXPECT_EQ(frame()->masterController()->view()->frame(), CGRectMake(-244, 0, 244, 768));
    EXPECT_EQ(frame()->ControlMasterBtn()->frame(), CGRectMake(15, 5, 34, 34));
    for (size_t tab : { 0u, 1u }) {
        SCOPED_TRACE(tab);
        EXPECT_EQ(grid(tab)->productShowView()->frame(), CGRectMake(0, 50, 1024, 588));
        EXPECT_EQ(grid(tab)->headView()->frame(), CGRectMake(0, 0, 1024, 50));
        // These x positions hold for both tabs, so the grid that is not shown is re-laid too.
        EXPECT_EQ(grid(tab)->filterController()->orderingButton()->frame().origin.x, 615);
        EXPECT_EQ(grid(tab)->orderController()->orderingButton()->frame().origin.x, 790);
        EXPECT_EQ(grid(tab)->btnDownloadAll()->frame().origin.x, 970);
    }
    // Asking for the state it already has changes nothing.
    NSNotificationCenter::defaultCenter().postNotificationName(kHideLibraryMasterViewNotification);
    appDriver->advance(0.5);
    EXPECT_TRUE(frame()->isMasterViewHiddened());

    // A swipe to the right of more than 100 points brings it back.
    appDriver->dragFrom(CGPointMake(400, 400), CGPointMake(700, 400), 10, 0.3);
    appDriver->advance(0.5);
    EXPECT_FALSE(frame()->isMasterViewHiddened());
    EXPECT_EQ(frame()->masterController()->view()->frame(), CGRectMake(0, 0, 244, 768));
    // With the panel shown the button sits 244 points further left: 970 - 244 = 726.
    EXPECT_EQ(grid(1)->btnDownloadAll()->frame().origin.x, 726);
}

TEST_F(LibraryFrame, FiltersAndSortsComeFromTheHeadBarMenus)
{
    showLibrary();
    // A choice in a menu, as a person makes it: a tap on its button in the
    // head bar, then on the row of the list it opens.
    auto choose = [&](const std::shared_ptr<OrderingController>& menu, unsigned index) {
        appDriver->tap(menu->orderingButton());
        appDriver->advance(0.5);
        ASSERT_TRUE(menu->orderingPopoverController()->isPopoverVisible());
        appDriver->tapRow(menu->orderingTableViewController()->tableView(), index);
        appDriver->advance(0.5);
        EXPECT_FALSE(menu->orderingPopoverController()->isPopoverVisible());
    };
    // Both menus and download-all stand in the head bar beside the search
    // field, with the panel shown and hidden.
    for (bool hidden : { false, true }) {
        if (frame()->isMasterViewHiddened() != hidden) {
            appDriver->tap(frame()->ControlMasterBtn());
            appDriver->advance(0.5);
        }
        const CGRect search = grid()->searchBar()->convertRectToView(grid()->searchBar()->bounds(), nullptr);
        CGFloat right = CGRectGetMaxX(search);
        for (const auto& control : std::vector<std::shared_ptr<UIView>> { grid()->filterController()->orderingButton(),
                 grid()->orderController()->orderingButton(), grid()->btnDownloadAll() }) {
            SCOPED_TRACE(
                testing::Message() << (hidden ? "panel hidden, x " : "panel shown, x ") << control->frame().origin.x);
            ASSERT_TRUE(appDriver->isShown(control));
            const CGRect place = control->convertRectToView(control->bounds(), nullptr);
            EXPECT_GE(CGRectGetMinX(place), right);
            EXPECT_LE(CGRectGetMaxX(place), 1024);
            right = CGRectGetMaxX(place);
        }
    }
    // The loop ends with the panel hidden, so this tap shows it again before the menus are used.
    appDriver->tap(frame()->ControlMasterBtn());
    appDriver->advance(0.5);
    // Their captions can be read.
    for (const auto& defect : UIViewFindContrastDefects(*grid()->headView()))
        ADD_FAILURE() << UIViewContrastDefectDescription(defect);

    // Filter row 2 leaves only "Catalogue", the one favourite in the fixture, and the ALL row's
    // count follows the filter.
    choose(grid()->filterController(), 2);
    EXPECT_EQ(shownTitles(), std::vector<std::string> { "Catalogue" });
    EXPECT_EQ(countOnRow(text("ALL")), "(1)");
    choose(grid()->filterController(), 3);
    // Filter row 3 leaves the two files that are not on the device.
    EXPECT_EQ(shownTitles(), (std::vector<std::string> { "Price list", "Loose notes" }));
    // Row 0 clears the filter; sort row 1 then orders all five files alphabetically by title.
    choose(grid()->filterController(), 0);
    choose(grid()->orderController(), 1);
    EXPECT_EQ(shownTitles(),
        (std::vector<std::string> { "Catalogue", "Loose notes", "Order form", "Price list", "Showroom tour" }));
}

namespace {

// The views under `view` whose drawing, where no ancestor clips it, reaches
// out of `limit` (a rectangle in the window).
void collectSpills(const UIView& view, CGRect clip, CGRect limit, std::vector<std::string>& spills)
{
    // Skips views that are hidden or nearly transparent (alpha at most 0.01), along with their
    // subtrees.
    for (const auto& child : view.subviews()) {
        if (!child || child->isHidden() || child->alpha() <= 0.01)
            continue;
        // The child's rect in window coordinates is cut down to what ancestors let through; a view
        // wholly clipped away cannot spill.
        const CGRect onScreen = CGRectIntersection(child->convertRectToView(child->bounds(), nullptr), clip);
        if (CGRectIsNull(onScreen) || CGRectIsEmpty(onScreen))
            continue;
        // The limit is widened by 1 point on each side, so rounding at the pane's edge is not
        // reported.
        if (!CGRectContainsRect(CGRectInset(limit, -1, -1), onScreen))
            spills.push_back(child->window() ? UIViewPathForReport(*child, *child->window()) : "a view");
        // A child that clips to its bounds narrows the clip for its descendants; otherwise the
        // clip inherited from above passes down.
        collectSpills(*child, child->clipsToBounds() ? onScreen : clip, limit, spills);
    }
}

}  // namespace

TEST_F(LibraryFrame, TheGridPaneDrawsOnlyWithinItsFrame)
{
    showLibrary();
    struct Case {
        size_t tab;
        bool panelHidden;
    };
    // The cases visit each tab with the panel shown and hidden, and each step changes only one of
    // the two.
    for (const Case c : { Case { 0, false }, Case { 1, false }, Case { 1, true }, Case { 0, true } }) {
        SCOPED_TRACE(testing::Message() << "tab " << c.tab << (c.panelHidden ? ", panel hidden" : ", panel shown"));
        appDriver->tap(frame()->tabController()->tabsArray()[c.tab]);
        if (frame()->isMasterViewHiddened() != c.panelHidden)
            appDriver->tap(frame()->ControlMasterBtn());
        appDriver->advance(0.5);
        auto pane = app->tabBarController()->view()->viewWithTag(SaleslibraryController::kDetailViewTag);
        ASSERT_TRUE(pane);
        // The pane keeps one frame, 64 points down and 638 high, whichever tab is shown and
        // wherever the panel is.
        EXPECT_EQ(pane->frame(), CGRectMake(0, 64, 1024, 638));
        const CGRect paneOnScreen = pane->convertRectToView(pane->bounds(), nullptr);
        std::vector<std::string> spills;
        // The walk starts with the window's bounds as the clip and the pane's window rect as the
        // limit.
        collectSpills(*pane, app->window()->bounds(), paneOnScreen, spills);
        EXPECT_EQ(spills, std::vector<std::string> {});
        // Nothing on the main screen, the tab bar least of all, lies out of sight under a later view.
        for (const auto& defect : UIViewFindLayoutDefects(*app->window()))
            EXPECT_EQ(UIViewLayoutDefectDescription(defect).find("hidden wholly"), std::string::npos)
                << UIViewLayoutDefectDescription(defect);
    }
}
