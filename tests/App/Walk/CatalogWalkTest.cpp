// The catalogue's screens in the walk: the grid beside its category pane and
// under it, the tag list, the sort and search pop-overs, the add-to-order
// pop-up with its attribute list and the currency question, a product's
// screen with its attribute list open, without a description and with its
// quantity over the limit, and the inventory.

#include "Walk.h"

#include "support/ChosenTab.h"
#include "Classes/Catalog/AddToOrderController.h"
#include "Classes/Catalog/CatalogFixture.h"
#include "Classes/Catalog/CatalogViewController.h"
#include "Classes/Catalog/DetailCell.h"
#include "Classes/Catalog/DetailViewController.h"
#include "Classes/Catalog/InventoryViewController.h"
#include "Classes/Frame/GridView.h"
#include "Classes/Catalog/MasterViewController.h"
#include "Classes/Catalog/MultiColumnTableView.h"
#include "Classes/Catalog/MultiColumnTableViewCell.h"
#include "Classes/Catalog/MultiColumnTableViewContentBackgroundView.h"
#include "Classes/Catalog/ProductAttributeView.h"
#include "Classes/Catalog/ProductDetailController.h"
#include "Classes/Catalog/ProductSearchListController.h"
#include "Classes/Catalog/TagsLeftView.h"
#include "Classes/Frame/BadgeButton.h"
#include "Classes/Frame/IconButton.h"
#include "Classes/Frame/OrderingController.h"
#include "Classes/Frame/SwitchButton.h"
#include "Classes/Frame/UIToast.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Database/ConfigEntity.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIPopoverController.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UITableView.h"

namespace {

// A small catalogue: two top categories, one with a sub-category, products
// with and without discount, attributes, tags and descriptions.
class CatalogWalk : public WalkTest<CatalogTest> {
protected:
    // Builds the shared catalogue before each case. Categories 1 and 3 get parent 0 and category 2
    // gets parent 1. Products 1 to 4 each go through file() and addPrice(), while the gift card
    // (product 5) gets neither. Only the chair's price carries a fourth value.
    void SetUp() override
    {
        // The base runs first because every helper below writes through the fixture it prepares,
        // including db.
        WalkTest<CatalogTest>::SetUp();
        addCategory(1, "Furniture", 0);
        addCategory(2, "Chairs and armchairs", 1);
        addCategory(3, "Lighting", 0);
        addProduct(1, "Oak chair with armrests", "CH-0001");
        addProduct(2, "Pine desk", "DK-0002");
        addProduct(3, "Brass floor lamp", "LM-0003");
        addProduct(4, "Walnut side table with two drawers and brass handles", "TB-0004");
        addProduct(5, "Gift card");
        file(1, 2);
        file(2, 1);
        file(3, 3);
        file(4, 1);
        addPrice(1, 1234.5, "USD", 999.0);
        addPrice(2, 320, "USD");
        addPrice(3, 89.9, "USD");
        addPrice(4, 145, "USD");
        // Only the chair gets attributes. Colour lists three comma-separated values and Fabric
        // only one. listIsBoxed opens the first of these.
        addAttribute(1, 1, "Colour", "Natural,Dark walnut,Black");
        addAttribute(1, 2, "Size", "Standard,Large");
        addAttribute(1, 3, "Fabric", "Linen");
        // ASSERT_TRUE in a void SetUp returns at once on failure, so the rows after it would not
        // be written. Only product 1 gets a long description.
        ASSERT_TRUE(db->executeUpdate("update corvelle_product set product_l_desc = ? where product_id = 1",
            std::string("Solid oak, hand finished in our own workshop; the armrests are shaped from one piece.")));
        // The chair carries both tags and the lamp only the first. This gives SubCategoryAndTags a
        // tag list with products under it.
        ASSERT_TRUE(db->executeUpdate("INSERT INTO corvelle_product_tag(tag_id,tag_name) VALUES(1,'Sale'),(2,'New')"));
        ASSERT_TRUE(
            db->executeUpdate("INSERT INTO corvelle_product_related_tag(product_id,tag_id) VALUES(1,1),(1,2),(3,1)"));
    }

    // Drops the test's hold on the catalogue screen before the base tears the application down.
    void TearDown() override
    {
        catalogue.reset();
        CatalogWalk::WalkTest::TearDown();
    }

    // Stores one left_panel config row set to "normal" and a list of seven "1" entries, then opens
    // the catalogue tab and keeps its top controller in catalogue.
    void showCatalogue()
    {
        auto row = std::make_shared<ConfigEntity>();
        row->configType = "left_panel";
        row->desc = "normal";
        ASSERT_TRUE(ConfigManager::sharedInstance()->syncConfigData(EntityList<ConfigEntity> { row }));
        ConfigManager::sharedInstance()->setModelDescArray(std::vector<std::string>(7, "1"));
        showMain(UITabBarControllerExt::TabCatalog);
        catalogue = topOfChosenTab<CatalogViewController>(*app);
        ASSERT_TRUE(catalogue);
        // One second of simulated time lets the tab's showing settle before callers read tiles or
        // take pictures.
        appDriver->advance(1);
    }

    // The grid's tile of the product named `name`.
    std::shared_ptr<DetailCell> tile(const std::string& name) const
    {
        // Looks the name up in the grid's product array. Its index is passed straight to
        // cellForItemAtIndex, so this relies on the grid showing products in the array's order.
        // Null rows are skipped.
        const auto& rows = catalogue->grid()->productArray();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] && rows[i]->product_name == name)
                return std::dynamic_pointer_cast<DetailCell>(
                    catalogue->grid()->productShowView()->cellForItemAtIndex(static_cast<NSUInteger>(i)));
        // Returned when no product has that name. It is also returned when a cell is found but is
        // not a DetailCell.
        return nullptr;
    }

    // The oak chair's screen, opened from its tile.
    std::shared_ptr<ProductDetailController> showProduct(const std::string& name = "Oak chair with armrests")
    {
        // Opens the catalogue itself, so callers start from the main screen rather than from an
        // already open catalogue.
        showCatalogue();
        auto chair = tile(name);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void. Callers ASSERT on the returned pointer instead.
        EXPECT_TRUE(chair);
        if (!chair)
            return nullptr;
        // A tap on the tile's background image opens the product. The new screen is then read as
        // the top of the catalogue's detail navigation.
        appDriver->tap(chair->bgImageView());
        appDriver->advance(1);
        auto screen
            = std::dynamic_pointer_cast<ProductDetailController>(catalogue->detailController()->topViewController());
        EXPECT_TRUE(screen);
        return screen;
    }

    // Opens the first attribute's list and tells whether it stands in a box:
    // the list's outer edge, left and right, drawn in something other than
    // the white it lies on.
    ::testing::AssertionResult listIsBoxed(ProductAttributeView& picker)
    {
        // The button tagged kButtonTagBase is the first attribute's button, so this opens that
        // attribute's list.
        appDriver->tap(picker.viewWithTag(ProductAttributeView::kButtonTagBase));
        appDriver->advance(1);
        auto list = picker.attributeListView();
        if (!picker.showList() || list->frame().size.height <= 0)
            return ::testing::AssertionFailure() << "the list did not open";
        auto picture = UIViewRenderToImage(*app->window());
        // The list's bounds are moved into window coordinates so they index the same pixels as the
        // window's rendered picture.
        const CGRect frame = list->convertRectToView(list->bounds(), app->window());
        const auto& pixels = *picture->CGImage();
        const CGPixel white { 255, 255, 255, 255 };
        size_t plain = 0, looked = 0;
        // Samples every 4 points down both side edges, skipping 4 points at the top and bottom.
        // For a frame at y 100 with height 40, it samples y 104 to 132: 8 rows on 2 edges, so 16
        // points. A list 8 points tall or less yields no samples and passes.
        for (CGFloat y = frame.origin.y + 4; y < CGRectGetMaxY(frame) - 4; y += 4)
            for (CGFloat x : { frame.origin.x, CGRectGetMaxX(frame) - 1 }) {
                ++looked;
                // Coordinates are truncated to whole pixels. Any sampled point equal to opaque
                // white counts as unboxed.
                if (pixels.pixelAt(static_cast<size_t>(x), static_cast<size_t>(y)) == white)
                    ++plain;
            }
        if (plain > 0)
            return ::testing::AssertionFailure()
                << plain << " of " << looked << " points on the list's edges are plain white: no box is drawn";
        return ::testing::AssertionSuccess();
    }

    // Whether each attribute button's arrow stands clear of its title.
    static ::testing::AssertionResult arrowsClearOfTitles(const ProductAttributeView& picker)
    {
        // Only UIButton subviews are checked, and the first offending button ends the search with
        // its title and positions in the message.
        for (const auto& view : picker.subviews()) {
            auto button = std::dynamic_pointer_cast<UIButton>(view);
            if (!button)
                continue;
            const CGRect content = button->contentRectForBounds(button->bounds());
            const CGRect arrow = button->imageRectForContentRect(content);
            const CGRect title = button->titleRectForContentRect(content);
            // A half-point allowance absorbs rounding. With a width of 200, an arrow ending at
            // 200.4 passes and one ending at 200.6 fails.
            if (CGRectIntersectsRect(arrow, title) || CGRectGetMaxX(arrow) > button->bounds().size.width + 0.5f)
                return ::testing::AssertionFailure()
                    << "the arrow of \"" << button->currentTitle() << "\" stands at x " << arrow.origin.x
                    << ", its title from " << title.origin.x << " to " << CGRectGetMaxX(title);
        }
        return ::testing::AssertionSuccess();
    }

    // Whether an add button's caption stands clear of its icon.
    static ::testing::AssertionResult captionClearOfIcon(const IconButton& button)
    {
        const CGRect title = button.titleRectForContentRect(button.contentRectForBounds(button.bounds()));
        const CGRect icon = button.iconImageView()->frame();
        // The caption may end exactly where the icon begins; only a caption reaching past the
        // icon's x fails.
        if (CGRectGetMaxX(title) > icon.origin.x)
            return ::testing::AssertionFailure() << "the caption \"" << button.currentTitle() << "\" reaches x "
                                                 << CGRectGetMaxX(title) << ", the icon starts at " << icon.origin.x;
        return ::testing::AssertionSuccess();
    }

    // Null until showCatalogue runs; tile() and the tests dereference it without checking.
    std::shared_ptr<CatalogViewController> catalogue;
};

TEST_P(CatalogWalk, GridBesideThePane)
{
    showCatalogue();
    EXPECT_TRUE(looksRight(*app->window(), picture("catalog")));
}

TEST_P(CatalogWalk, GridUnderTheHiddenPane)
{
    showCatalogue();
    // The menu button hides the category pane. The assertion ensures the picture shows the
    // full-width grid rather than a pane still on screen.
    appDriver->tap(catalogue->btnMenu());
    appDriver->advance(1);
    ASSERT_TRUE(catalogue->isMasterViewHiddened());
    EXPECT_TRUE(looksRight(*app->window(), picture("catalog_full")));
}

TEST_P(CatalogWalk, SubCategoryAndTags)
{
    showCatalogue();
    // Row 1 is the master table's second row. Its contents are pictured before the switch's right
    // button changes the pane to tags.
    ASSERT_TRUE(appDriver->tapRow(catalogue->master()->myTable(), 1));
    appDriver->advance(1);
    EXPECT_TRUE(looksRight(*app->window(), picture("catalog_category")));
    appDriver->tap(catalogue->master()->btnCatalogSwitch()->btnRight());
    appDriver->advance(1);
    EXPECT_TRUE(looksRight(*app->window(), picture("catalog_tags")));
}

TEST_P(CatalogWalk, SortPopover)
{
    showCatalogue();
    appDriver->tap(catalogue->orderingController()->orderingButton());
    appDriver->advance(1);
    auto popover = catalogue->orderingController()->orderingPopoverController();
    ASSERT_TRUE(popover && popover->isPopoverVisible());
    EXPECT_TRUE(looksRight(*app->window(), picture("catalog_sort")));
}

TEST_P(CatalogWalk, SearchPopover)
{
    showCatalogue();
    appDriver->tap(catalogue->searchBar());
    appDriver->typeText("a");
    appDriver->advance(1);
    ASSERT_TRUE(catalogue->serchController() && catalogue->serchController()->isPopoverVisible());
    EXPECT_TRUE(looksRight(*app->window(), picture("catalog_search")));
}

TEST_P(CatalogWalk, AddToOrderPopUpAndItsList)
{
    showCatalogue();
    auto chair = tile("Oak chair with armrests");
    ASSERT_TRUE(chair);
    // The tile's own add button opens the pop-up without leaving the grid.
    appDriver->tap(chair->addOrderBtn());
    appDriver->advance(1);
    auto popover = catalogue->grid()->addToOrderPopController();
    ASSERT_TRUE(popover && popover->isPopoverVisible());
    EXPECT_TRUE(looksRight(*app->window(), picture("catalog_add")));
    auto picker = std::dynamic_pointer_cast<AddToOrderController>(popover->contentViewController());
    ASSERT_TRUE(picker);
    EXPECT_TRUE(arrowsClearOfTitles(*picker->attributeView()));
    EXPECT_TRUE(captionClearOfIcon(*picker->addToOrderBtn()));
    // Comes after the closed-list checks because it opens the list, which the following picture
    // captures.
    EXPECT_TRUE(listIsBoxed(*picker->attributeView()));
    EXPECT_TRUE(looksRight(*app->window(), picture("catalog_add_list")));
}

TEST_P(CatalogWalk, CurrencyQuestion)
{
    // The vase is added after SetUp but before the catalogue is shown, and it is priced in a
    // different currency from every other product.
    addProduct(9, "Porcelain vase");
    addPrice(9, 5, "CNY");
    showCatalogue();
    auto vase = product(9);
    vase->count = 1;
    // Puts the vase straight into the order store with a count of 1. Adding the USD-priced desk
    // then has to raise the alert.
    QuoteOrderStore::sharedQuoteOrderStore()->addToOrder(vase);
    appDriver->tap(tile("Pine desk")->addOrderBtn());
    appDriver->advance(1);
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_TRUE(looksRight(*app->window(), picture("catalog_currency")));
}

TEST_P(CatalogWalk, ProductAndItsAttributeList)
{
    auto screen = showProduct();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(looksRight(*app->window(), picture("product")));
    // The same three checks as in the add-to-order pop-up, here on the product screen's own
    // attribute view and add button.
    EXPECT_TRUE(arrowsClearOfTitles(*screen->attributeView()));
    EXPECT_TRUE(captionClearOfIcon(*screen->addToOrderBtn()));
    EXPECT_TRUE(listIsBoxed(*screen->attributeView()));
    EXPECT_TRUE(looksRight(*app->window(), picture("product_attribute_list")));
}

// Add with an attribute not chosen: the toast that asks for it, at its hold.
TEST_P(CatalogWalk, ProductAddedWithoutItsAttribute)
{
    // A toast goes to the application's first window: the application's only one.
    driver.reset();
    window.reset();
    auto screen = showProduct();
    ASSERT_TRUE(screen);
    appDriver->tap(screen->addToOrderBtn());
    // Grow plus settle plus 0.1 s lands just after the toast settles, at its hold.
    appDriver->advance(UIToast::kGrowDuration + UIToast::kSettleDuration + 0.1);
    // The toast must be the window's last subview, so that it is drawn above everything else.
    ASSERT_TRUE(std::dynamic_pointer_cast<UIToast>(app->window()->subviews().back()));
    EXPECT_TRUE(looksRight(*app->window(), picture("product_attribute_missing")));
}

TEST_P(CatalogWalk, ProductWithoutDescriptionOrAttributes)
{
    // Clears the desk's short description. The desk has no attributes, since only the chair
    // received any.
    ASSERT_TRUE(db->executeUpdate("update corvelle_product set product_s_desc = '' where product_id = 2"));
    ASSERT_TRUE(showProduct("Pine desk"));
    EXPECT_TRUE(looksRight(*app->window(), picture("product_plain")));
}

TEST_P(CatalogWalk, QuantityOverTheLimit)
{
    auto screen = showProduct("Pine desk");
    ASSERT_TRUE(screen);
    // The quantity is typed directly into the count field; adding must then raise the alert.
    screen->countTextField()->setText("2000000");
    appDriver->tap(screen->addToOrderBtn());
    appDriver->advance(1);
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_TRUE(looksRight(*app->window(), picture("product_over_limit")));
}

TEST_P(CatalogWalk, InventoryAndAProductFromIt)
{
    showMain(UITabBarControllerExt::TabInventory);
    appDriver->advance(1);
    EXPECT_TRUE(looksRight(*app->window(), picture("inventory")));
    auto inventory = topOfChosenTab<InventoryViewController>(*app);
    ASSERT_TRUE(inventory);
    auto row = std::dynamic_pointer_cast<MultiColumnTableViewCell>(
        inventory->tblView()->tblView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
    ASSERT_TRUE(row);
    // Taps the first subview of the row's second column cell, which must open the product screen
    // on the inventory tab.
    appDriver->tap(row->columnCells()[1]->subviews().front());
    appDriver->advance(1);
    ASSERT_TRUE(topOfChosenTab<ProductDetailController>(*app));
    EXPECT_TRUE(looksRight(*app->window(), picture("inventory_product")));
}

INSTANTIATE_WALK(CatalogWalk);

}  // namespace
