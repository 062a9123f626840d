/*
 * Tests of the catalogue tab's main screen: the category pane, the tag list, the product grid,
 * search, product screens and adding to the order. CatalogTabTest seeds a small catalogue in
 * SetUp, but shows nothing until openCatalogue is called. openCatalogue stores the left-panel
 * setting and then opens the tab, so rows added before it are read when the catalogue is built.
 * Tests act through taps and typing, and advance the clock so animations and delayed replies
 * complete before state is read. CatalogTagSyncTest adds a faked synchronisation reply that
 * changes products and tags. Tests that loop over cases restart the fixture with TearDown(),
 * SetUp() between passes.
 */
#include "CatalogFixture.h"
#include "Database/SharedNames.h"
#include "Product/ProductSeed.h"

#include "Classes/Catalog/CatalogPopController.h"
#include "Classes/Catalog/CatalogViewController.h"
#include "Classes/Catalog/DetailCell.h"
#include "Classes/Catalog/DetailViewController.h"
#include "Classes/Catalog/MasterViewController.h"
#include "Classes/Catalog/ProductBigCatalog.h"
#include "Classes/Catalog/ProductCompareController.h"
#include "Classes/Catalog/ProductDetailController.h"
#include "Classes/Catalog/ProductDetailImageController.h"
#include "Classes/Catalog/ProductSearchListController.h"
#include "Classes/Catalog/SearchProductCell.h"
#include "Classes/Catalog/TagsLeftView.h"
#include "Classes/Frame/SwitchButton.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/BadgeButton.h"
#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/OrderingController.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Classes/Sync/SyncViewController.h"
#include "Database/ConfigEntity.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIViewLayoutCheck.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIPopoverController.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UITableView.h"

#include <functional>
#include <optional>
#include <set>

// The signed-in main screen with the catalogue tab open, on a small catalogue:
// Furniture (1) holds Chairs (2, with products 1 and 2) and Tables (3, with
// product 2 again and 3); Lamps (4) holds product 4 directly; product 5 has no
// category.
class CatalogTabTest : public CatalogTest {
protected:
    // Seeds rows without opening the tab. Product 2 is filed under both Chairs and Tables, product
    // 5 under category 0, and product 5 gets no price row.
    void SetUp() override
    {
        CatalogTest::SetUp();
        LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOnline);
        addCategory(1, "Furniture", 0);
        addCategory(2, "Chairs", 1);
        addCategory(3, "Tables", 1);
        addCategory(4, "Lamps", 0);
        addProduct(1, "Oak chair", "C-1");
        addProduct(2, "Bench", "C-2");
        addProduct(3, "Desk", "T-3");
        addProduct(4, "Arc lamp", "L-4");
        addProduct(5, "Gift card", "G-5");
        file(1, 2);
        file(2, 2);
        file(2, 3);
        file(3, 3);
        file(4, 4);
        file(5, 0);
        addPrice(1, 120, "USD");
        // The discount of 60 is made still running, so price sorting and the grid treat the bench
        // as costing 60.
        addPrice(2, 80, "USD", 60.0);
        addPrice(3, 300, "USD");
        addPrice(4, 45, "USD");
    }

    // Takes "normal" for the split layout, where the pane sits beside the grid, or "float", where
    // the grid spans the full width. The setting is stored before showMain, so the catalogue is
    // built with it.
    void openCatalogue(const std::string& leftPanel = "normal")
    {
        auto row = std::make_shared<ConfigEntity>();
        row->configType = "left_panel";
        row->desc = leftPanel;
        ASSERT_TRUE(ConfigManager::sharedInstance()->syncConfigData(EntityList<ConfigEntity> { row }));
        ConfigManager::sharedInstance()->setModelDescArray(std::vector<std::string>(7, "1"));
        showMain(UITabBarControllerExt::TabCatalog);
        bar = app->tabBarController();
        // The catalogue is the top controller of the selected tab's navigation.
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(bar->selectedViewController());
        ASSERT_TRUE(navigation);
        catalogue = std::dynamic_pointer_cast<CatalogViewController>(navigation->topViewController());
        ASSERT_TRUE(catalogue);
    }

    void TearDown() override
    {
        catalogue.reset();
        bar.reset();
        CatalogTest::TearDown();
    }

    // Returns the names in the grid's current order. A null name reads as "".
    std::vector<std::string> gridNames() const
    {
        std::vector<std::string> names;
        for (const auto& p : catalogue->grid()->productArray())
            names.push_back(p->product_name.value_or(""));
        return names;
    }

    // Reads row `row` of the pane's table in section 0: its title, or with `count` its count label
    // such as "(6)". Returns "<no row>" when that row has no ProductBigCatalog cell.
    std::string rowText(long row, bool count = false) const
    {
        auto cell = std::dynamic_pointer_cast<ProductBigCatalog>(
            catalogue->master()->myTable()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0)));
        return cell ? (count ? cell->lbcount()->text() : cell->lbTitle()->text()) : "<no row>";
    }

    // Returns null when the grid has no tile cell at `index`.
    std::shared_ptr<DetailCell> tile(long index) const
    {
        return std::dynamic_pointer_cast<DetailCell>(
            catalogue->grid()->productShowView()->cellForItemAtIndex(static_cast<NSUInteger>(index)));
    }

    std::shared_ptr<UITabBarControllerExt> bar;
    std::shared_ptr<CatalogViewController> catalogue;
};

// The panes are found by tag on the tab bar controller's view. The 244-point pane starts under the
// 20-point status strip. The grid starts at x 250, six points past the pane's edge, and is 774
// wide (1024 − 250).
TEST_F(CatalogTabTest, ThePanesLieOnTheTabBarWhileTheTabIsSelected)
{
    openCatalogue();
    auto master = bar->view()->viewWithTag(CatalogViewController::kMasterViewTag);
    auto detail = bar->view()->viewWithTag(CatalogViewController::kDetailViewTag);
    ASSERT_TRUE(master);
    ASSERT_TRUE(detail);
    EXPECT_EQ(master->frame(), CGRectMake(0, 20, 244, 768));
    EXPECT_EQ(detail->frame(), CGRectMake(0, 64, 1024, 638));
    EXPECT_EQ(catalogue->grid()->productShowView()->frame(), CGRectMake(250, 0, 774, 638));
    appDriver->renderToPNG(UIDriver::snapshotPath("catalogue_split.png"));

    // Choosing another tab takes both tagged panes off the bar's view, and choosing the catalogue
    // again puts them back.
    appDriver->tap(bar->customerBtn());
    EXPECT_FALSE(bar->view()->viewWithTag(CatalogViewController::kMasterViewTag));
    EXPECT_FALSE(bar->view()->viewWithTag(CatalogViewController::kDetailViewTag));
    appDriver->tap(bar->catalogBtn());
    EXPECT_TRUE(bar->view()->viewWithTag(CatalogViewController::kMasterViewTag));
}
// Counts follow leaves: Chairs holds 1 and 2, Tables holds 2 and 3, so Furniture shows (4). Adding
// the lamp and the gift card makes ALL (6). The grid still lists the five products once each.
TEST_F(CatalogTabTest, TheCategoryPaneWalksDownAndBackWithItsCounts)
{
    openCatalogue();
    auto master = catalogue->master();
    // ALL, Furniture, Lamps and the products without a category, last and in italics.
    EXPECT_EQ(rowText(0), text("ALL"));
    EXPECT_EQ(rowText(0, true), "(6)");  // a product under two leaves counts twice
    EXPECT_EQ(rowText(1), "Furniture");
    EXPECT_EQ(rowText(1, true), "(4)");
    EXPECT_EQ(rowText(2), "Lamps");
    EXPECT_EQ(rowText(3), text("UNCATEGORIZED"));
    EXPECT_EQ(rowText(3, true), "(1)");
    EXPECT_EQ(gridNames(), (std::vector<std::string> { "Arc lamp", "Bench", "Desk", "Gift card", "Oak chair" }));

    // Row 1 enters Furniture, and its rows become ALL, Chairs and Tables. ALL's count is now
    // Furniture's (4).
    ASSERT_TRUE(appDriver->tapRow(master->myTable(), 1));
    appDriver->advance(0.5);
    EXPECT_EQ(master->cid(), 1);
    EXPECT_FALSE(master->btnback()->isHidden());
    EXPECT_EQ(master->lbcategory()->text(), "Furniture");
    EXPECT_EQ(rowText(1), "Chairs");
    EXPECT_EQ(rowText(0, true), "(4)");
    // The grid collects each product once, sorted by name.
    EXPECT_EQ(gridNames(), (std::vector<std::string> { "Bench", "Desk", "Oak chair" }));
    EXPECT_EQ(catalogue->lblTitle()->text(), "Furniture");

    // Row 2 inside Furniture is Tables, which holds the bench and the desk.
    ASSERT_TRUE(appDriver->tapRow(master->myTable(), 2));
    appDriver->advance(0.5);
    EXPECT_EQ(gridNames(), (std::vector<std::string> { "Bench", "Desk" }));

    appDriver->tap(master->btnback());
    appDriver->advance(0.5);
    EXPECT_EQ(master->cid(), 0);
    EXPECT_TRUE(master->btnback()->isHidden());
    EXPECT_EQ(master->lbcategory()->text(), text("CATEGORY"));
    EXPECT_EQ(rowText(3), text("UNCATEGORIZED"));
    EXPECT_EQ(gridNames().size(), 5u);

    // Row 3 at the top level is the no-category row, which holds only the gift card.
    ASSERT_TRUE(appDriver->tapRow(master->myTable(), 3));
    appDriver->advance(0.5);
    EXPECT_EQ(gridNames(), std::vector<std::string> { "Gift card" });
}

// The pane keeps its pop-up list ready without showing it; a row of the list
// tells a listening owner which row, and an owner that does not listen is fine.
TEST_F(CatalogTabTest, ThePaneKeepsItsPopUpListHidden)
{
    // The pop-up list's data is the single entry "root". list->view() loads the controller's view
    // before its table is read.
    openCatalogue();
    auto master = catalogue->master();
    ASSERT_TRUE(master->catalogPop());
    EXPECT_FALSE(master->catalogPop()->isPopoverVisible());
    EXPECT_EQ(master->catalogPopData(), std::vector<std::string> { "root" });

    auto list = std::dynamic_pointer_cast<CatalogPopController>(master->catalogPop()->contentViewController());
    ASSERT_TRUE(list);
    list->view();
    auto table = list->tableView();
    table->reloadData();
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(list->tableViewHeightForRowAtIndexPath(*table, NSIndexPath::indexPathForRowInSection(0, 0)), 82);

    struct Owner : CatalogPopControllerDelegate {
        std::vector<long> rows;
        void selectIndex(long row) override { rows.push_back(row); }
    };
    // A selection made before any delegate is set must not fail. Only the selection after
    // setDelegate is recorded, so rows ends up as {0}.
    list->tableViewDidSelectRowAtIndexPath(*table, NSIndexPath::indexPathForRowInSection(0, 0));
    auto owner = std::make_shared<Owner>();
    list->setDelegate(owner);
    list->tableViewDidSelectRowAtIndexPath(*table, NSIndexPath::indexPathForRowInSection(0, 0));
    EXPECT_EQ(owner->rows, std::vector<long> { 0 });
}

TEST_F(CatalogTabTest, ACycleOfCategoriesEndsTheWalks)
{
    // 10 and 11 name each other as parents under Furniture's child 2.
    addCategory(10, "Loop A", 2);
    addCategory(11, "Loop B", 10);
    // After the update Chairs' parent is 11, closing the ring 2 → 11 → 10 → 2. The test passes if
    // the walk into Furniture returns at all and lists no name twice.
    ASSERT_TRUE(db->executeUpdate("update corvelle_category set category_parent_id = 11 where category_id = 2"));
    addProduct(6, "Looped stool");
    file(6, 10);
    openCatalogue();
    auto master = catalogue->master();
    ASSERT_TRUE(appDriver->tapRow(master->myTable(), 1));
    appDriver->advance(0.5);
    const auto names = gridNames();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

TEST_F(CatalogTabTest, SortsAreStableByNameSkuAndPrice)
{
    // A second "Bench", costing the same as the first bench's discount, shows whether ties keep
    // the id order.
    addProduct(6, "Bench", "A-6");  // same name as product 2
    addPrice(6, 60, "USD");  // same effective price as product 2's discount
    openCatalogue();
    auto order = [&] {
        std::vector<int> ids;
        for (const auto& p : catalogue->grid()->productArray())
            ids.push_back(p->product_id);
        return ids;
    };
    // By name: Arc lamp (4), Bench (2), Bench (6), Desk (3), Gift card (5), Oak chair (1). The two
    // benches keep the order 2, 6.
    EXPECT_EQ(order(), (std::vector<int> { 4, 2, 6, 3, 5, 1 }));
    // The notification is handled at once, so the order is read with no clock advance. Value 2
    // gives price order: 5 at 0, 4 at 45, 2 and 6 at 60, 1 at 120, 3 at 300.
    NSNotificationCenter::defaultCenter().postNotificationName(kSortProductNotification, Value::integer(2));
    // Without a price row a product sorts as 0; the discount price counts when it runs.
    EXPECT_EQ(order(), (std::vector<int> { 5, 4, 2, 6, 1, 3 }));
    // Value 1 gives SKU order: A-6, C-1, C-2, G-5, L-4, T-3.
    NSNotificationCenter::defaultCenter().postNotificationName(kSortProductNotification, Value::integer(1));
    EXPECT_EQ(order(), (std::vector<int> { 6, 1, 2, 5, 4, 3 }));
}

TEST_F(CatalogTabTest, InSplitModeTheGridStandsBesideThePaneWithNothingCovered)
{
    openCatalogue("normal");
    auto pane = bar->view()->viewWithTag(CatalogViewController::kMasterViewTag);
    auto grid = catalogue->grid()->productShowView();
    ASSERT_TRUE(pane);
    // Both rectangles are converted to window coordinates, since the pane and the grid have
    // different parents.
    const CGRect paneOnScreen = pane->convertRectToView(pane->bounds(), nullptr);
    const CGRect gridOnScreen = grid->convertRectToView(grid->bounds(), nullptr);
    EXPECT_LE(CGRectGetMaxX(paneOnScreen), gridOnScreen.origin.x);
    // The first column's tiles are whole and clear of the pane.
    for (long index : { 0L, 4L }) {
        auto cell = tile(index);
        ASSERT_TRUE(cell) << index;
        const CGRect onScreen = cell->convertRectToView(cell->bounds(), nullptr);
        EXPECT_GE(onScreen.origin.x, CGRectGetMaxX(paneOnScreen)) << index;
        EXPECT_TRUE(CGRectContainsRect(gridOnScreen, onScreen)) << index;
    }
    // Layout defects are tolerated unless their description contains this view path followed by
    // "and UIView".
    for (const auto& defect : UIViewFindLayoutDefects(*app->window()))
        EXPECT_EQ(UIViewLayoutDefectDescription(defect).find("UIView/UIView/UIView and UIView "), std::string::npos)
            << UIViewLayoutDefectDescription(defect);
}

// A synchronisation may bring another left-panel setting while the
// catalogue is built already; the grid follows it the next time the tab shows.
TEST_F(CatalogTabTest, ALeftPanelSettingASyncBringsTakesEffectWhenTheTabShowsAgain)
{
    struct Case {
        const char* before;
        const char* after;
        CGRect grid;
    };
    // Each case sets one layout when opening, then a synchronised setting of the other layout, and
    // gives the grid frame expected after the tab shows again.
    const Case cases[] = {
        { "float", "normal", CGRectMake(250, 0, 774, 638) },
        { "normal", "float", CGRectMake(0, 0, 1024, 638) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " then " + c.after);
        openCatalogue(c.before);
        auto row = std::make_shared<ConfigEntity>();
        row->configType = "left_panel";
        row->desc = c.after;
        ASSERT_TRUE(ConfigManager::sharedInstance()->syncConfigData(EntityList<ConfigEntity> { row }));
        // The new setting takes effect only when the tab is left and shown again, so the test
        // visits the customer tab and comes back.
        appDriver->tap(bar->customerBtn());
        appDriver->advance(0.5);
        appDriver->tap(bar->catalogBtn());
        appDriver->advance(0.5);
        auto grid = catalogue->grid()->productShowView();
        EXPECT_EQ(grid->frame(), c.grid);
        auto pane = bar->view()->viewWithTag(CatalogViewController::kMasterViewTag);
        ASSERT_TRUE(pane);
        const CGRect paneOnScreen = pane->convertRectToView(pane->bounds(), nullptr);
        auto first = tile(0);
        ASSERT_TRUE(first);
        const CGRect firstOnScreen = first->convertRectToView(first->bounds(), nullptr);
        // Beside the pane in split mode, under it otherwise.
        EXPECT_EQ(firstOnScreen.origin.x >= CGRectGetMaxX(paneOnScreen), std::string(c.after) == "normal")
            << firstOnScreen.origin.x;
        // The comma runs TearDown and then SetUp, so the next case opens the catalogue with a
        // fresh fixture.
        TearDown(), SetUp();
    }
}

TEST_F(CatalogTabTest, HidingThePaneWidensTheGridAndTheMenuBringsItBack)
{
    for (const std::string panel : { "normal", "float" }) {
        SCOPED_TRACE(panel);
        openCatalogue(panel);
        auto grid = catalogue->grid()->productShowView();
        EXPECT_EQ(grid->frame(), panel == "normal" ? CGRectMake(250, 0, 774, 638) : CGRectMake(0, 0, 1024, 638));
        // The menu button hides the pane by sliding it to x −244, its own width, off screen. The
        // grid widens to 1024, and the header's controls move left, with the title widening to
        // 460.
        appDriver->tap(catalogue->btnMenu());
        appDriver->advance(0.5);
        EXPECT_TRUE(catalogue->isMasterViewHiddened());
        EXPECT_EQ(
            bar->view()->viewWithTag(CatalogViewController::kMasterViewTag)->frame(), CGRectMake(-244, 20, 244, 768));
        EXPECT_EQ(grid->frame(), CGRectMake(0, 0, 1024, 638));
        EXPECT_EQ(catalogue->btnMenu()->frame(), CGRectMake(15, 5, 34, 34));
        EXPECT_EQ(catalogue->searchBar()->frame(), CGRectMake(55, 3, 220, 34));
        EXPECT_EQ(catalogue->lblTitle()->frame(), CGRectMake(282, 7, 460, 30));
        if (panel == "normal")
            appDriver->renderToPNG(UIDriver::snapshotPath("catalogue_full_width.png"));
        appDriver->tap(catalogue->btnMenu());
        appDriver->advance(0.5);
        EXPECT_FALSE(catalogue->isMasterViewHiddened());
        // Showing the pane again narrows the title to 220 at x 527 and brings the pane back to x
        // 0.
        EXPECT_EQ(catalogue->lblTitle()->frame(), CGRectMake(527, 7, 220, 30));
        EXPECT_EQ(
            bar->view()->viewWithTag(CatalogViewController::kMasterViewTag)->frame(), CGRectMake(0, 20, 244, 768));
        // Only the "normal" pass restarts the fixture; the "float" pass is the last, and the
        // test's own TearDown follows it.
        if (panel == "normal")
            TearDown(), SetUp();
    }
}

TEST_F(CatalogTabTest, OpeningAProductParksThePaneAndBackRestoresIt)
{
    openCatalogue();
    auto first = tile(0);
    ASSERT_TRUE(first);
    // Arc lamp is first by name, and the title adds its position among the five grid products as
    // "( 1 / 5 )".
    appDriver->tap(first->bgImageView());
    appDriver->advance(0.5);
    EXPECT_EQ(catalogue->detailController()->viewControllers().size(), 2u);
    EXPECT_EQ(catalogue->lblTitle()->text(), "Arc lamp  ( 1 / 5 )");
    EXPECT_TRUE(catalogue->btnMenu()->isHidden());
    EXPECT_FALSE(catalogue->btnBack()->isHidden());
    // The pane is parked off screen at −244 while the menu's hidden flag stays false. Going back
    // therefore returns the pane to x 0 and shows the menu button again.
    EXPECT_EQ(bar->view()->viewWithTag(CatalogViewController::kMasterViewTag)->frame().origin.x, -244);
    EXPECT_FALSE(catalogue->isMasterViewHiddened());

    appDriver->tap(catalogue->btnBack());
    appDriver->advance(0.5);
    EXPECT_EQ(catalogue->detailController()->viewControllers().size(), 1u);
    EXPECT_EQ(bar->view()->viewWithTag(CatalogViewController::kMasterViewTag)->frame().origin.x, 0);
    EXPECT_FALSE(catalogue->btnMenu()->isHidden());
}

TEST_F(CatalogTabTest, SearchShowsItsPopoverOnlyWithResults)
{
    // The name holds a quote, a percent sign and underscores. These characters, and the queries
    // typed below, test how the search handles them.
    addProduct(7, "50% \"off\" _sale_");
    openCatalogue();
    appDriver->tap(catalogue->searchBar());
    // Only "Oak chair" contains "chair", so one result shows in the popover.
    appDriver->typeText("chair");
    ASSERT_TRUE(catalogue->serchController());
    EXPECT_TRUE(catalogue->serchController()->isPopoverVisible());
    EXPECT_EQ(catalogue->searchProductArray().size(), 1u);
    // Each query replaces the search bar's text. After the last one, "zzz", nothing matches and
    // the popover is closed.
    for (const std::string odd : { "\"", "%\" off", "zzz" }) {
        catalogue->searchBar()->setText("");
        appDriver->typeText(odd);
    }
    EXPECT_TRUE(catalogue->searchProductArray().empty());
    EXPECT_FALSE(catalogue->serchController()->isPopoverVisible());
}

TEST_F(CatalogTabTest, AFoundProductIsListedInThePopoverAndOpensItsDetail)
{
    openCatalogue();
    appDriver->tap(catalogue->searchBar());
    appDriver->typeText("desk");
    appDriver->advance(0.5);
    ASSERT_TRUE(catalogue->serchController() && catalogue->serchController()->isPopoverVisible());
    auto list
        = std::dynamic_pointer_cast<ProductSearchListController>(catalogue->serchController()->contentViewController());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
    auto row = std::dynamic_pointer_cast<SearchProductCell>(
        list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
    ASSERT_TRUE(row) << "the popover shows no product row";
    EXPECT_EQ(row->productName()->text(), "Desk");
    EXPECT_EQ(row->productSKU()->text(), "T-3");
    // No "no result" label may show while the popover lists a row.
    EXPECT_FALSE(appDriver->findLabel(Language::stringOrKey("NORESULT")));

    ASSERT_TRUE(appDriver->tapRow(list->tableView(), 0));
    appDriver->advance(0.5);
    // Tapping the row closes the popover and pushes the desk. A found product's title carries no
    // "( n / m )" position.
    EXPECT_FALSE(catalogue->serchController()->isPopoverVisible());
    EXPECT_EQ(catalogue->detailController()->viewControllers().size(), 2u);
    EXPECT_EQ(catalogue->lblTitle()->text(), "Desk");
    EXPECT_FALSE(catalogue->btnBack()->isHidden());
}

TEST_F(CatalogTabTest, ASyncBetweenTwoVisitsReloadsThePaneAndTheGridAndClosesAnOpenProduct)
{
    // A stool comes with the synchronisation, filed under Lamps.
    frontDoor->replyTo(CommandCode::SyncAllTable,
        FakeFrontDoor::envelope("200",
            R"([[{"productID":6,"productName":"Stool","productSKU":"S-6","publish":1,"productParentList":[4],"priceID":9,"price":30,"currency":"USD"}],[],[],[],[],[]])"),
        0.5);
    openCatalogue();
    EXPECT_EQ(rowText(0, true), "(6)");
    EXPECT_EQ(rowText(2, true), "(1)");
    appDriver->tap(tile(0)->bgImageView());
    appDriver->advance(0.5);
    ASSERT_EQ(catalogue->detailController()->viewControllers().size(), 2u);

    // The sync runs from its own tab. advance(1) covers the reply's 0.5 s delay, and the reload
    // flag then reads "YES".
    appDriver->tap(bar->syncBtn());
    appDriver->advance(0.5);
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(bar->selectedViewController());
    auto sync = navigation ? std::dynamic_pointer_cast<SyncViewController>(navigation->topViewController()) : nullptr;
    ASSERT_TRUE(sync);
    appDriver->tap(sync->resourceUpdateView()->btnsync());
    appDriver->advance(1);
    ASSERT_EQ(frontDoor->messagesFor(CommandCode::SyncAllTable).size(), 1u);
    ASSERT_EQ(ConfigManager::sharedInstance()->flagDic()[kNeedreloadcatelogFlag], "YES");

    // Returning to the catalogue consumes the flag, closes the open product and rereads the pane
    // and the grid. ALL becomes (7) and Lamps (2).
    appDriver->tap(bar->catalogBtn());
    appDriver->advance(1);
    EXPECT_EQ(ConfigManager::sharedInstance()->flagDic()[kNeedreloadcatelogFlag], "NO");
    EXPECT_EQ(catalogue->detailController()->viewControllers().size(), 1u) << "the open product closes";
    EXPECT_TRUE(catalogue->btnBack()->isHidden());
    EXPECT_EQ(rowText(0, true), "(7)");
    EXPECT_EQ(rowText(2), "Lamps");
    EXPECT_EQ(rowText(2, true), "(2)");
    const auto names = gridNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Stool"), names.end());
    EXPECT_TRUE(appDriver->findLabel("Stool")) << "the stool's tile shows";

    // Without a synchronisation a visit elsewhere and back leaves an open product open.
    appDriver->tap(tile(0)->bgImageView());
    appDriver->advance(0.5);
    for (int visit = 0; visit < 2; ++visit) {
        appDriver->tap(bar->customerBtn());
        appDriver->advance(0.5);
        appDriver->tap(bar->catalogBtn());
        appDriver->advance(0.5);
        EXPECT_EQ(catalogue->detailController()->viewControllers().size(), 2u) << visit;
    }
}

TEST_F(CatalogTabTest, AChosenTagTitlesTheGridAndListsItsProducts)
{
    ASSERT_TRUE(db->executeUpdate("INSERT INTO corvelle_product_tag(tag_id,tag_name) VALUES(1,'Outdoor'),(2,'Sale')"));
    ASSERT_TRUE(
        db->executeUpdate("INSERT INTO corvelle_product_related_tag(product_id,tag_id) VALUES(1,2),(3,2),(4,1)"));
    openCatalogue();
    // The switch's right button lists tags. Row 1 is Sale, after Outdoor, and Sale holds products
    // 1 and 3.
    appDriver->tap(catalogue->master()->btnCatalogSwitch()->btnRight());
    appDriver->advance(0.5);
    auto tags = std::dynamic_pointer_cast<TagsLeftView>(catalogue->master()->tagsLeftView());
    ASSERT_TRUE(tags);
    ASSERT_TRUE(appDriver->tapRow(tags->tableView(), 1));
    appDriver->advance(0.5);
    EXPECT_EQ(catalogue->lblTitle()->text(), "Sale");
    EXPECT_EQ(gridNames(), (std::vector<std::string> { "Desk", "Oak chair" }));
}

// The switch to tags chooses the first tag; back from the categories the
// grid gets the tag chosen last, under its name.
TEST_F(CatalogTabTest, TagModeOpensOnTheFirstTagAndComesBackToTheChosenOne)
{
    ASSERT_TRUE(db->executeUpdate("INSERT INTO corvelle_product_tag(tag_id,tag_name) VALUES(1,'Outdoor'),(2,'Sale')"));
    ASSERT_TRUE(
        db->executeUpdate("INSERT INTO corvelle_product_related_tag(product_id,tag_id) VALUES(1,2),(3,2),(4,1),(3,1)"));
    openCatalogue();
    auto tags = std::dynamic_pointer_cast<TagsLeftView>(catalogue->master()->tagsLeftView());
    ASSERT_TRUE(tags);
    const std::vector<std::string> everything { "Arc lamp", "Bench", "Desk", "Gift card", "Oak chair" };
    const std::vector<std::string> outdoor { "Arc lamp", "Desk" };
    const std::vector<std::string> sale { "Desk", "Oak chair" };
    // Each step acts, waits half a second, then checks the chosen tag row, the title, the grid and
    // that the grid's first name shows as a label. Product 3 carries both tags, so Outdoor holds
    // the lamp and the desk.
    struct Step {
        const char* what;
        std::function<void()> act;
        int chosenRow;
        std::string title;
        std::vector<std::string> grid;
    } steps[] = {
        { "first switch to tags", [&] { appDriver->tap(catalogue->master()->btnCatalogSwitch()->btnRight()); }, 0,
            "Outdoor", outdoor },
        { "Sale tapped", [&] { EXPECT_TRUE(appDriver->tapRow(tags->tableView(), 1)); }, 1, "Sale", sale },
        { "back to categories", [&] { appDriver->tap(catalogue->master()->btnCatalogSwitch()->btnLeft()); }, 1,
            text("CATALOG_"), everything },
        { "tags again", [&] { appDriver->tap(catalogue->master()->btnCatalogSwitch()->btnRight()); }, 1, "Sale", sale },
    };
    for (const auto& step : steps) {
        step.act();
        appDriver->advance(0.5);
        EXPECT_EQ(tags->selectRow(), step.chosenRow) << step.what;
        EXPECT_EQ(catalogue->lblTitle()->text(), step.title) << step.what;
        EXPECT_EQ(gridNames(), step.grid) << step.what;
        EXPECT_TRUE(appDriver->findLabel(step.grid.front())) << step.what << ": its first tile shows";
    }
}

// Inside a category its ALL row stays chosen while tags are browsed; back in
// the categories the grid shows that category again, not the tag.
TEST_F(CatalogTabTest, BackFromTagsInsideACategoryTheGridShowsThatCategoryAgain)
{
    ASSERT_TRUE(db->executeUpdate("INSERT INTO corvelle_product_tag(tag_id,tag_name) VALUES(1,'Outdoor')"));
    ASSERT_TRUE(db->executeUpdate("INSERT INTO corvelle_product_related_tag(product_id,tag_id) VALUES(4,1)"));
    openCatalogue();
    // Row 1 enters Furniture. The tag switch then lists Outdoor's only product, and the left
    // button returns to Furniture's ALL row (row 0) with its three products.
    ASSERT_TRUE(appDriver->tapRow(catalogue->master()->myTable(), 1));
    appDriver->advance(1);
    const std::vector<std::string> furniture { "Bench", "Desk", "Oak chair" };
    ASSERT_EQ(catalogue->master()->cid(), 1);
    ASSERT_EQ(gridNames(), furniture);
    appDriver->tap(catalogue->master()->btnCatalogSwitch()->btnRight());
    appDriver->advance(0.5);
    ASSERT_EQ(gridNames(), std::vector<std::string> { "Arc lamp" });

    appDriver->tap(catalogue->master()->btnCatalogSwitch()->btnLeft());
    appDriver->advance(0.5);
    EXPECT_EQ(catalogue->master()->selectRow(), 0);
    EXPECT_EQ(catalogue->lblTitle()->text(), "Furniture");
    EXPECT_EQ(gridNames(), furniture);
}

// A synchronisation that brings a tag "Clearance" (on a stool it brings too)
// and drops "Sale" is seen when the tab shows again, in either mode.
class CatalogTagSyncTest : public CatalogTabTest {
protected:
    void SetUp() override
    {
        CatalogTabTest::SetUp();
        ASSERT_TRUE(
            db->executeUpdate("INSERT INTO corvelle_product_tag(tag_id,tag_name) VALUES(1,'Outdoor'),(2,'Sale')"));
        ASSERT_TRUE(
            db->executeUpdate("INSERT INTO corvelle_product_related_tag(product_id,tag_id) VALUES(1,2),(3,2),(4,1)"));
        // The reply also lists the tags Outdoor and Clearance (id 3) and links Outdoor to product
        // 4 and Clearance to the new stool, 6. Sale appears in neither list.
        frontDoor->replyTo(CommandCode::SyncAllTable,
            FakeFrontDoor::envelope("200",
                R"([[{"productID":6,"productName":"Stool","productSKU":"S-6","publish":1,"productParentList":[4],"priceID":9,"price":30,"currency":"USD"}],[],[],[],)"
                R"([{"id":"1","tagName":"Outdoor"},{"id":"3","tagName":"Clearance"}],)"
                R"([{"tagId":"1","productId":"4"},{"tagId":"3","productId":"6"}]])"),
            0.5);
        // The catalogue is open when each test starts.
        openCatalogue();
        tags = std::dynamic_pointer_cast<TagsLeftView>(catalogue->master()->tagsLeftView());
        ASSERT_TRUE(tags);
    }

    // true lists tags through the switch's right button; false lists categories through its left
    // one.
    void switchTo(bool toTags)
    {
        auto toggle = catalogue->master()->btnCatalogSwitch();
        appDriver->tap(toTags ? toggle->btnRight() : toggle->btnLeft());
        appDriver->advance(0.5);
    }

    // The synchronisation from its tab, and back to the catalogue.
    void synchronise()
    {
        appDriver->tap(bar->syncBtn());
        appDriver->advance(0.5);
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(bar->selectedViewController());
        auto sync
            = navigation ? std::dynamic_pointer_cast<SyncViewController>(navigation->topViewController()) : nullptr;
        ASSERT_TRUE(sync);
        appDriver->tap(sync->resourceUpdateView()->btnsync());
        appDriver->advance(1);
        ASSERT_EQ(frontDoor->messagesFor(CommandCode::SyncAllTable).size(), 1u);
        appDriver->tap(bar->catalogBtn());
        appDriver->advance(1);
    }

    // After the sync the names sort as Clearance before Outdoor. Row 0, Clearance, is chosen, and
    // its grid holds only the stool. `mode` labels the failures.
    void expectClearanceChosen(const char* mode)
    {
        EXPECT_EQ(tags->sortedNames(), (std::vector<std::string> { "Clearance", "Outdoor" })) << mode;
        EXPECT_EQ(tags->selectRow(), 0) << mode;
        EXPECT_EQ(catalogue->lblTitle()->text(), "Clearance") << mode;
        EXPECT_EQ(gridNames(), std::vector<std::string> { "Stool" }) << mode;
    }

    std::shared_ptr<TagsLeftView> tags;
};

TEST_F(CatalogTagSyncTest, ListingTagsTheListIsReadAgainAndItsFirstTagChosen)
{
    switchTo(true);
    // Sale is chosen before the sync removes it, so the check shows the list is reread rather than
    // keeping its old choice.
    ASSERT_TRUE(appDriver->tapRow(tags->tableView(), 1));
    appDriver->advance(0.5);
    ASSERT_EQ(catalogue->lblTitle()->text(), "Sale");
    synchronise();
    EXPECT_FALSE(tags->isHidden());
    expectClearanceChosen("listing tags");
}

TEST_F(CatalogTagSyncTest, ListingCategoriesTheNextSwitchToTagsReadsThemAgain)
{
    switchTo(true);
    switchTo(false);
    synchronise();
    // While categories are listed the title keeps the catalogue caption, and the new tags are read
    // at the next switch.
    EXPECT_EQ(catalogue->lblTitle()->text(), text("CATALOG_"));
    switchTo(true);
    expectClearanceChosen("listing categories");
}

// The pane's tag list is read when it is first wanted; a tag chosen in a
// product's tag bar before the pane ever listed tags still switches the pane
// to tags, selects that tag and lists its products.
TEST_F(CatalogTabTest, ATagChosenInAProductBeforeThePaneListedTagsIsListedAndShown)
{
    ASSERT_TRUE(db->executeUpdate("INSERT INTO corvelle_product_tag(tag_id,tag_name) VALUES(1,'Outdoor'),(2,'Sale')"));
    ASSERT_TRUE(
        db->executeUpdate("INSERT INTO corvelle_product_related_tag(product_id,tag_id) VALUES(1,2),(3,1),(3,2),(4,1)"));
    openCatalogue();
    auto tags = std::dynamic_pointer_cast<TagsLeftView>(catalogue->master()->tagsLeftView());
    ASSERT_TRUE(tags);
    EXPECT_TRUE(tags->isHidden());
    // The tag list stays empty while the pane lists categories.
    EXPECT_TRUE(tags->dataArray().empty()) << "hidden, so not read yet";

    // Tile 0 is the arc lamp, which carries Outdoor, so its tag bar has an Outdoor button.
    appDriver->tap(tile(0)->bgImageView());
    appDriver->advance(0.5);
    auto opened
        = std::dynamic_pointer_cast<ProductDetailController>(catalogue->detailController()->topViewController());
    ASSERT_TRUE(opened);
    std::shared_ptr<UIButton> outdoor;
    for (const auto& view : opened->tagsChooseView()->subviews())
        if (auto button = std::dynamic_pointer_cast<UIButton>(view); button && button->currentTitle() == "Outdoor")
            outdoor = button;
    ASSERT_TRUE(outdoor);
    appDriver->tap(outdoor);
    appDriver->advance(0.5);

    // After the tap the shared state reads 1, the value it takes while the pane lists tags. The
    // list has been read, with Outdoor at row 0.
    EXPECT_EQ(MasterViewController::getCurrentState(), 1);
    EXPECT_FALSE(tags->isHidden());
    EXPECT_EQ(tags->sortedNames(), (std::vector<std::string> { "Outdoor", "Sale" }));
    EXPECT_EQ(tags->selectRow(), 0);
    EXPECT_EQ(catalogue->lblTitle()->text(), "Outdoor");
    EXPECT_EQ(gridNames(), (std::vector<std::string> { "Arc lamp", "Desk" }));
}

// A product opened from a tile steps through the grid's list under the shared
// title, and its full-size picture carries that title; while a tag is browsed
// the product's tag bar leads with it, marked, also for a search result.
TEST_F(CatalogTabTest, AProductOpenedFromATileKeepsTheTitleAndTheBrowsedTag)
{
    // Desk carries Outdoor before Sale, so only a browsed tag puts Sale first.
    ASSERT_TRUE(db->executeUpdate("INSERT INTO corvelle_product_tag(tag_id,tag_name) VALUES(1,'Outdoor'),(2,'Sale')"));
    ASSERT_TRUE(
        db->executeUpdate("INSERT INTO corvelle_product_related_tag(product_id,tag_id) VALUES(1,2),(3,1),(3,2),(4,1)"));
    ProductSeed::image(21, 2, "bench-t.png", "bench.png", true);
    ProductSeed::imageFile("bench.png", CGSizeMake(40, 20), UIColor::blueColor());
    ProductSeed::imageFile("bench-t.png", CGSizeMake(8, 4), UIColor::greenColor());
    openCatalogue();
    auto opened = [&] {
        return std::dynamic_pointer_cast<ProductDetailController>(catalogue->detailController()->topViewController());
    };
    // The tag bar's titles from left to right, a selected one marked "*".
    auto tagBar = [&] {
        std::vector<std::pair<CGFloat, std::string>> buttons;
        for (const auto& view : opened()->tagsChooseView()->subviews())
            if (auto button = std::dynamic_pointer_cast<UIButton>(view))
                buttons.emplace_back(
                    button->frame().origin.x, button->currentTitle() + (button->isSelected() ? "*" : ""));
        std::sort(buttons.begin(), buttons.end());
        std::vector<std::string> titles;
        for (const auto& b : buttons)
            titles.push_back(b.second);
        return titles;
    };

    appDriver->tap(tile(0)->bgImageView());
    appDriver->advance(0.5);
    ASSERT_TRUE(opened());
    EXPECT_EQ(catalogue->lblTitle()->text(), "Arc lamp  ( 1 / 5 )");
    EXPECT_EQ(tagBar(), std::vector<std::string> { "Outdoor" }) << "no tag is browsed";
    appDriver->tap(opened()->tapToRightProduct());
    appDriver->advance(0.5);
    EXPECT_EQ(catalogue->lblTitle()->text(), "Bench  ( 2 / 5 )");
    appDriver->tap(opened()->productImageView());
    appDriver->advance(1);
    // The viewer shares the grid's title, position included.
    auto viewer = std::dynamic_pointer_cast<ProductDetailImageController>(opened()->imageController());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->productTitle(), "Bench  ( 2 / 5 )");
    // The viewer is dismissed directly, without animation, before Back is tapped.
    viewer->dismissModalViewControllerAnimated(false);
    appDriver->advance(0.5);
    appDriver->tap(catalogue->btnBack());
    appDriver->advance(0.5);

    appDriver->tap(catalogue->master()->btnCatalogSwitch()->btnRight());
    appDriver->advance(0.5);
    auto tags = std::dynamic_pointer_cast<TagsLeftView>(catalogue->master()->tagsLeftView());
    ASSERT_TRUE(tags);
    ASSERT_TRUE(appDriver->tapRow(tags->tableView(), 1));
    appDriver->advance(0.5);
    ASSERT_EQ(gridNames(), (std::vector<std::string> { "Desk", "Oak chair" }));
    appDriver->tap(tile(0)->bgImageView());
    appDriver->advance(0.5);
    ASSERT_TRUE(opened());
    EXPECT_EQ(catalogue->lblTitle()->text(), "Desk  ( 1 / 2 )");
    // While Sale is browsed the desk's bar leads with Sale, selected, and then shows its other
    // tag. The oak chair carries only Sale.
    EXPECT_EQ(tagBar(), (std::vector<std::string> { "Sale*", "Outdoor" }));
    appDriver->tap(opened()->tapToRightProduct());
    appDriver->advance(0.5);
    EXPECT_EQ(catalogue->lblTitle()->text(), "Oak chair  ( 2 / 2 )");
    EXPECT_EQ(tagBar(), std::vector<std::string> { "Sale*" });
    appDriver->tap(catalogue->btnBack());
    appDriver->advance(0.5);

    // A search result opened while the pane lists tags leads with the tags' own title.
    appDriver->tap(catalogue->searchBar());
    appDriver->typeText("desk");
    appDriver->advance(0.5);
    ASSERT_TRUE(catalogue->serchController() && catalogue->serchController()->isPopoverVisible());
    auto list
        = std::dynamic_pointer_cast<ProductSearchListController>(catalogue->serchController()->contentViewController());
    ASSERT_TRUE(list);
    ASSERT_TRUE(appDriver->tapRow(list->tableView(), 0));
    appDriver->advance(0.5);
    ASSERT_TRUE(opened());
    EXPECT_EQ(catalogue->lblTitle()->text(), "Desk");
    // A found product's bar leads with the selected "TAG" caption, followed by the desk's tags in
    // their own order.
    EXPECT_EQ(tagBar(), (std::vector<std::string> { text("TAG") + "*", "Outdoor", "Sale" }));
}

// A language picked on the settings sheet while the catalogue shows: what the
// title names (a product, a category, a tag) stays, and only the catalogue's
// own captions take the new language, as though the screen opened in it. The
// grid's title comes back in the same way from a product open at the switch.
TEST_F(CatalogTabTest, ALanguageChosenWhileItShowsKeepsTheTitlesContent)
{
    // Desk carries Outdoor before Sale, so only a browsed tag puts Sale first.
    ASSERT_TRUE(db->executeUpdate("INSERT INTO corvelle_product_tag(tag_id,tag_name) VALUES(1,'Outdoor'),(2,'Sale')"));
    ASSERT_TRUE(
        db->executeUpdate("INSERT INTO corvelle_product_related_tag(product_id,tag_id) VALUES(1,2),(3,1),(3,2),(4,1)"));
    openCatalogue();
    auto tags = std::dynamic_pointer_cast<TagsLeftView>(catalogue->master()->tagsLeftView());
    ASSERT_TRUE(tags);
    auto opened = [&] {
        return std::dynamic_pointer_cast<ProductDetailController>(catalogue->detailController()->topViewController());
    };
    // As a person does it: the sheet, its language page, the language, Done.
    auto pickLanguage = [&](const std::string& language) {
        appDriver->tap(bar->settingsBtn());
        appDriver->advance(1);
        ASSERT_TRUE(appDriver->tapRow(text("SWITCHLANGUAGES")));
        appDriver->advance(0.5);
        ASSERT_TRUE(appDriver->tapRow(language));
        appDriver->settle();
        ASSERT_TRUE(appDriver->tapBarButton(text("DONE")));
        appDriver->advance(1);
        ASSERT_FALSE(bar->presentedViewController());
    };
    // A name, or a caption read in the language of the moment.
    struct Title {
        const char* name;
        const char* caption = nullptr;
        std::string now() const { return caption ? text(caption) : name; }
    };
    struct Step {
        const char* what;
        std::function<void()> open;
        const char* language;
        Title title;
        std::optional<Title> backToGrid = std::nullopt;
        std::optional<Title> leadingTag = std::nullopt;
    } steps[] = {
        { "the whole catalogue", [] {}, "中文", { nullptr, "CATALOG_" } },
        { "a product of the whole catalogue", [&] { appDriver->tap(tile(0)->bgImageView()); }, "English",
            { "Arc lamp  ( 1 / 5 )" }, Title { nullptr, "CATALOG_" } },
        { "a category", [&] { EXPECT_TRUE(appDriver->tapRow(catalogue->master()->myTable(), 2)); }, "中文",
            { "Lamps" } },
        { "a tag",
            [&] {
                appDriver->tap(catalogue->master()->btnCatalogSwitch()->btnRight());
                appDriver->advance(0.5);
                EXPECT_TRUE(appDriver->tapRow(tags->tableView(), 1));
            },
            "English", { "Sale" } },
        { "a product of the tag", [&] { appDriver->tap(tile(0)->bgImageView()); }, "中文", { "Desk  ( 1 / 2 )" },
            Title { "Sale" }, Title { "Sale" } },
        { "a found product while the pane lists tags",
            [&] {
                appDriver->tap(catalogue->searchBar());
                appDriver->typeText("desk");
                appDriver->advance(0.5);
                auto list = std::dynamic_pointer_cast<ProductSearchListController>(
                    catalogue->serchController()->contentViewController());
                ASSERT_TRUE(list);
                EXPECT_TRUE(appDriver->tapRow(list->tableView(), 0));
            },
            "English", { "Desk" }, Title { "Sale" }, Title { nullptr, "TAG" } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.open();
        appDriver->advance(0.5);
        pickLanguage(step.language);
        EXPECT_EQ(catalogue->lblTitle()->text(), step.title.now());
        if (step.leadingTag) {
            ASSERT_TRUE(opened());
            std::shared_ptr<UIButton> first;
            // The leftmost button is kept by comparing each button's x with the smallest so far.
            for (const auto& view : opened()->tagsChooseView()->subviews())
                if (auto button = std::dynamic_pointer_cast<UIButton>(view);
                    button && (!first || button->frame().origin.x < first->frame().origin.x))
                    first = button;
            ASSERT_TRUE(first);
            EXPECT_EQ(first->currentTitle(), step.leadingTag->now());
        }
        if (step.backToGrid) {
            appDriver->tap(catalogue->btnBack());
            appDriver->advance(0.5);
            EXPECT_EQ(catalogue->lblTitle()->text(), step.backToGrid->now());
        }
    }
}

// The grid over a large catalogue holds its products' ids and reads a
// tile's record when the tile shows: counts, order and far tiles are as for a
// small one, and scrolling through keeps only a bounded number of records.
TEST_F(CatalogTabTest, ALargeCatalogueIsReadATilePageAtATime)
{
    constexpr int kMore = 700;
    // One transaction holds the 700 inserts, all filed under Lamps.
    db->beginTransaction();
    for (int i = 0; i < kMore; ++i) {
        // Names in the reverse of the ids' order, so the grid's order is the sort's.
        char name[16];
        // %03d pads to three digits. Ids 100 to 799 get "Item 699" down to "Item 000", so the sort
        // reverses the id order.
        std::snprintf(name, sizeof name, "Item %03d", kMore - 1 - i);
        addProduct(100 + i, name);
        file(100 + i, 4);
    }
    db->commit();
    openCatalogue();
    // The grid lists 5 + 700 = 705 products, while ALL counts 706 because the bench sits in two
    // leaves. Lamps counts 701.
    const long total = 5 + kMore;
    EXPECT_EQ(rowText(0, true), "(" + std::to_string(6 + kMore) + ")");
    EXPECT_EQ(rowText(2, true), "(" + std::to_string(1 + kMore) + ")");
    ASSERT_EQ(static_cast<long>(catalogue->grid()->productArray().size()), total);
    // Right after opening, at most two pages of records are loaded.
    EXPECT_LE(catalogue->grid()->productArray().loadedCount(), 2 * ProductRows::kPageSize);

    auto grid = catalogue->grid()->productShowView();
    // Scrolls to the index and lays out, so the tile exists before it is read.
    auto nameAt = [&](long index) {
        grid->scrollToItemAtIndexAtScrollPositionAnimated(
            static_cast<NSUInteger>(index), GridViewScrollPositionTop, false);
        grid->layoutIfNeeded();
        auto cell = tile(index);
        return cell ? cell->catalogNameLabel()->text() : std::string("<no tile>");
    };
    // Arc lamp, Bench, Desk, Gift card, then the items, then Oak chair.
    EXPECT_EQ(nameAt(4), "Item 000");
    EXPECT_EQ(nameAt(total - 2), "Item 699");
    EXPECT_EQ(nameAt(total - 1), "Oak chair");
    // Visiting every twentieth tile must keep no more than kPagesKept pages of records. Bench at
    // index 1 is then read again.
    for (long index = 0; index < total; index += 20)
        nameAt(index);
    EXPECT_LE(catalogue->grid()->productArray().loadedCount(), ProductRows::kPageSize * ProductRows::kPagesKept);
    EXPECT_EQ(nameAt(1), "Bench");

    appDriver->tap(tile(1)->bgImageView());
    appDriver->advance(0.5);
    EXPECT_EQ(catalogue->lblTitle()->text(), "Bench  ( 2 / " + std::to_string(total) + " )");
}

TEST_F(CatalogTabTest, AddingFromTheGridFillsTheOrderAndTheBadges)
{
    // The desk gets two finish values and the oak chair one colour. In name order the desk is tile
    // 2 and the oak chair tile 4.
    addAttribute(3, 1, "Finish", "Oak,Walnut");
    addAttribute(1, 2, "Colour", "Red");
    openCatalogue();
    // Oak chair (index 4): its one attribute is chosen at once.
    appDriver->tap(tile(4)->addOrderBtn());
    EXPECT_EQ(piecesInOrder(1), 1u);
    EXPECT_EQ(QuoteOrderStore::sharedQuoteOrderStore()->curQuoteOrder->items.at(0)->attributes, "Colour:Red");
    EXPECT_FALSE(tile(4)->addOrderBtn()->badgeView()->isHidden());
    appDriver->tap(tile(4)->addOrderBtn());
    EXPECT_EQ(piecesInOrder(1), 2u);

    // Desk (index 2) asks for its finish in the pop-up.
    appDriver->tap(tile(2)->addOrderBtn());
    auto popover = catalogue->grid()->addToOrderPopController();
    ASSERT_TRUE(popover && popover->isPopoverVisible());
    EXPECT_EQ(piecesInOrder(3), 0u);
    // Walnut chosen: the desk's own tile counts it, and the pop-up stays for another add.
    auto picker = std::dynamic_pointer_cast<AddToOrderController>(popover->contentViewController());
    ASSERT_TRUE(picker);
    // Row 1 is Walnut. The tile's badge counts the piece, and the pop-up stays open for more.
    auto line = chooseAndAdd(*appDriver, *picker, 1);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->attributes, "Finish:Walnut");
    EXPECT_EQ(piecesInOrder(3), 1u);
    EXPECT_EQ(tile(2)->addOrderBtn()->badgeLabel()->text(), "1");
    EXPECT_TRUE(popover->isPopoverVisible());
}

TEST_F(CatalogTabTest, AnOrderInAnotherCurrencyIsSavedOrDroppedFirst)
{
    // Return saves; Escape never drops the order: the question stays up.
    for (const std::string answer : { "SAVE", "Return", "DONTSAVE" }) {
        SCOPED_TRACE(answer);
        addProduct(9, "Yuan vase");
        addPrice(9, 5, "CNY");
        openCatalogue();
        auto store = QuoteOrderStore::sharedQuoteOrderStore();
        auto vase = product(9);
        vase->count = 2;
        store->addToOrder(vase);
        appDriver->tap(tile(0)->addOrderBtn());
        ASSERT_TRUE(appDriver->visibleAlert());
        EXPECT_EQ(appDriver->visibleAlert()->message(), text("NOTTHESAMEMONEYCY"));
        // Escape leaves the question up, with the vase's two pieces still in the order and no
        // lamp.
        appDriver->pressEscape();
        ASSERT_TRUE(appDriver->visibleAlert());
        EXPECT_EQ(piecesInOrder(9), 2u);
        EXPECT_EQ(piecesInOrder(4), 0u);
        if (answer == "Return")
            appDriver->pressReturn();
        else
            ASSERT_TRUE(appDriver->tapAlertButton(text(answer)));
        // Every answer replaces the order with the lamp alone. Only the saving answers leave one
        // saved order row. A failed query reads as −1.
        EXPECT_FALSE(appDriver->visibleAlert());
        EXPECT_EQ(piecesInOrder(9), 0u);
        EXPECT_EQ(piecesInOrder(4), 1u);
        const int saved = [&] {
            auto rs = db->executeQuery("select count(*) from corvelle_quote_order");
            return rs && rs->next() ? rs->intForColumnIndex(0) : -1;
        }();
        EXPECT_EQ(saved, answer == "DONTSAVE" ? 0 : 1);
        // The fixture restarts after every pass but the last, so each answer starts from SetUp's
        // own rows.
        if (answer != "DONTSAVE")
            TearDown(), SetUp();
    }
}
