// The catalogue's full-screen pop-ups in the walk: favourites, comparison,
// related products and related materials, the product's picture viewer with
// its information overlay, and the slide show, each opened by taps as a
// person opens them from the catalogue's tab.

#include "Walk.h"

#include "support/ChosenTab.h"
#include "Classes/Catalog/CatalogFixture.h"
#include "Classes/Catalog/Product/ProductSeed.h"

#include "Classes/Catalog/CatalogViewController.h"
#include "Classes/Catalog/DetailCell.h"
#include "Classes/Catalog/DetailViewController.h"
#include "Classes/Catalog/ProductCompareController.h"
#include "Classes/Catalog/ProductDetailController.h"
#include "Classes/Catalog/ProductDetailImageController.h"
#include "Classes/Catalog/ProductFavoriteController.h"
#include "Classes/Catalog/ProductRelatedFileController.h"
#include "Classes/Catalog/RelatedProductViewcontroller.h"
#include "Classes/Catalog/SlideShowController.h"
#include "Classes/Frame/GridView.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Database/corvelle_library_files_Entity.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UINavigationController.h"

namespace {

// Fixture for the pop-up walk. It seeds six uncategorised products, each with a price and a
// coloured picture. The first three are kept both as favourites and as comparisons, and the oak
// chair gets related products and documents. The catalogue tab is then shown and kept in
// `catalogue` for the tests.
class PopupWalk : public WalkTest<CatalogTest> {
protected:
    // The base SetUp runs first, and with it the walk's language choice. All rows are seeded
    // before showMain, so the catalogue is built over filled tables.
    void SetUp() override
    {
        WalkTest<CatalogTest>::SetUp();
        const char* names[] = { "Oak dining chair", "Pine writing desk", "Brass floor lamp", "Walnut bookcase",
            "Linen armchair", "Glass side table" };
        // Ids run 1 to 6, and the SKUs come out as "SKU-101" to "SKU-106", which are the values
        // the related-product and related-file rows refer to.
        for (int id = 1; id <= 6; ++id) {
            addProduct(id, names[id - 1], "SKU-10" + std::to_string(id));
            // Prices are 120 + 15 × id, so id 1 costs 135 and id 6 costs 210. Only the desk (id 2)
            // gets a discount of 99.5, and addPrice makes that one still running.
            addPrice(id, 120 + 15 * id, "USD", id == 2 ? std::optional<double>(99.5) : std::nullopt);
            // Category 0 files the product under no category, so all six appear in the catalogue's
            // whole list.
            file(id, 0);
            ProductSeed::image(
                100 + id, id, "thumb" + std::to_string(id) + ".png", "full" + std::to_string(id) + ".png", true);
            // Thumbnail and full picture share one colour per product. The red part rises and the
            // blue part falls with the id: id 1 gives (0.4, 0.5, 0.7) and id 6 gives (0.9, 0.5,
            // 0.2).
            ProductSeed::imageFile("thumb" + std::to_string(id) + ".png", CGSizeMake(80, 60),
                UIColor::colorWithRedGreenBlueAlpha(0.3 + 0.1 * id, 0.5, 0.8 - 0.1 * id, 1));
            ProductSeed::imageFile("full" + std::to_string(id) + ".png", CGSizeMake(800, 600),
                UIColor::colorWithRedGreenBlueAlpha(0.3 + 0.1 * id, 0.5, 0.8 - 0.1 * id, 1));
        }
        // The oak chair is the product openFirstProduct opens, so its screens show this longer
        // description instead of the "About …" text that addProduct writes.
        ASSERT_TRUE(db->executeUpdate("update corvelle_product set product_s_desc = 'Solid oak, oiled; seat height "
                                      "46 cm. Sold in pairs.' where product_id = 1"));
        // One row lists three SKUs separated by commas, making the desk, lamp and bookcase the oak
        // chair's related products.
        ASSERT_TRUE(db->executeUpdate("insert into corvelle_product_related (product_id, related_product_sku) "
                                      "values (1, 'SKU-102,SKU-103,SKU-104')"));
        // Three rows each in favourites and comparison give both pop-ups and their edit modes
        // something to list.
        for (int id : { 1, 2, 3 }) {
            auto p = product(id);
            ASSERT_TRUE(data->saveToDatabaseFavoriteSkuName(id, p->product_sku, p->product_name));
            ASSERT_TRUE(data->saveToDatabaseCompareSkuName(id, p->product_sku, p->product_name));
        }
        addRelatedFiles();
        showMain(UITabBarControllerExt::TabCatalog);
        catalogue = topOfChosenTab<CatalogViewController>(*app);
        ASSERT_TRUE(catalogue);
    }

    void TearDown() override
    {
        // Drops the fixture's hold on the catalogue controller before the base fixture tears the
        // screens down.
        catalogue.reset();
        WalkTest<CatalogTest>::TearDown();
    }

    // Two documents of the first product in the library, not on the device.
    void addRelatedFiles()
    {
        // The file entities are collected and saved in one call after the loop. Each file's link
        // row to the oak chair's SKU is written inside the loop, one per id (11 and 12).
        EntityList<corvelle_library_files_Entity> files;
        for (auto [id, title, name] : { std::tuple { 11, "Assembly guide", "assembly.pdf" },
                 std::tuple { 12, "Care instructions", "care.pdf" } }) {
            auto f = std::make_shared<corvelle_library_files_Entity>();
            f->file_id = id;
            f->title = std::string(title);
            f->file_name = std::string(name);
            f->type = std::string("PDF");
            f->category = 0;
            f->isNew = 0;
            f->info = std::string("PDF/1.2 M");
            f->date = std::string("2026-01-05 10:00:00");
            f->published = 1;
            f->cover_image = "cover" + std::to_string(id) + ".png";
            files.push_back(f);
            ASSERT_TRUE(db->executeUpdate(
                "insert into corvelle_product_related_file (file_id, product_sku) values (?, 'SKU-101')", id));
        }
        ASSERT_TRUE(data->saveToDatabaseLibraryFiles(files));
    }

    // Returns null while the catalogue's detail navigation has anything other than a product
    // screen on top, such as the grid.
    std::shared_ptr<ProductDetailController> productOnShow() const
    {
        return std::dynamic_pointer_cast<ProductDetailController>(catalogue->detailController()->topViewController());
    }

    // The oak chair's screen, opened from its tile.
    std::shared_ptr<ProductDetailController> openFirstProduct()
    {
        // Tiles are matched by their name label because the grid's order comes from the
        // catalogue's sort, not the ids. A null or foreign tile at an index is skipped.
        for (NSUInteger index = 0; index < 6; ++index) {
            auto tile = std::dynamic_pointer_cast<DetailCell>(
                catalogue->grid()->productShowView()->cellForItemAtIndex(index));
            if (!tile || tile->catalogNameLabel()->text() != "Oak dining chair")
                continue;
            // advance(1) lets the push finish, so productOnShow reads the product's screen and not
            // the grid.
            appDriver->tap(tile->bgImageView());
            appDriver->advance(1);
            return productOnShow();
        }
        // The failure is non-fatal. The null it returns stops callers at their
        // ASSERT_TRUE(product).
        ADD_FAILURE() << "no tile of the oak chair";
        return nullptr;
    }

    // Related products and related materials are pushed onto the window's root navigation, not
    // onto the catalogue's detail navigation. The tests therefore look for them here.
    std::shared_ptr<UINavigationController> rootNavigation() const
    {
        return std::dynamic_pointer_cast<UINavigationController>(app->window()->rootViewController());
    }

    std::shared_ptr<CatalogViewController> catalogue;
};

TEST_P(PopupWalk, Favourites)
{
    appDriver->tap(catalogue->btnFavorites());
    appDriver->advance(1);
    auto favourites = std::dynamic_pointer_cast<ProductFavoriteController>(catalogue->presentedViewController());
    ASSERT_TRUE(favourites);
    // picture adds the language suffix, for example "walk_favourites_cn". looksRight then saves
    // the rendering and its findings under that name.
    EXPECT_TRUE(looksRight(*app->window(), picture("favourites")));
    // The edit button is tapped on the presented list, and the second look checks the same pop-up
    // in its editing state.
    appDriver->tap(favourites->btnEdit());
    appDriver->advance(1);
    EXPECT_TRUE(looksRight(*app->window(), picture("favourites_edit")));
}

TEST_P(PopupWalk, Comparison)
{
    appDriver->tap(catalogue->btnCompare());
    appDriver->advance(1);
    auto comparison = std::dynamic_pointer_cast<ProductCompareController>(catalogue->presentedViewController());
    ASSERT_TRUE(comparison);
    EXPECT_TRUE(looksRight(*app->window(), picture("comparison")));
    appDriver->tap(comparison->btnEdit());
    appDriver->advance(1);
    EXPECT_TRUE(looksRight(*app->window(), picture("comparison_edit")));
}

TEST_P(PopupWalk, RelatedProducts)
{
    auto product = openFirstProduct();
    ASSERT_TRUE(product);
    appDriver->tap(product->relatedBtn());
    appDriver->advance(1);
    // ASSERT stops the test before the look if the tap pushed some other screen.
    ASSERT_TRUE(std::dynamic_pointer_cast<RelatedProductViewcontroller>(rootNavigation()->topViewController()));
    EXPECT_TRUE(looksRight(*app->window(), picture("related_products")));
}

TEST_P(PopupWalk, RelatedMaterials)
{
    auto product = openFirstProduct();
    ASSERT_TRUE(product);
    appDriver->tap(product->relatedFileBtn());
    appDriver->advance(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<ProductRelatedFileController>(rootNavigation()->topViewController()));
    EXPECT_TRUE(looksRight(*app->window(), picture("related_materials")));
}

// In order, the test opens the viewer, turns the information overlay on, taps again to turn it
// off, and then starts the slide show. Each step gets its own look.
TEST_P(PopupWalk, PictureViewerItsInformationAndTheSlideShow)
{
    auto product = openFirstProduct();
    ASSERT_TRUE(product);
    appDriver->tap(product->productImageView());
    appDriver->advance(1);
    auto viewer = std::dynamic_pointer_cast<ProductDetailImageController>(product->imageController());
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(looksRight(*app->window(), picture("picture_viewer")));
    appDriver->tap(viewer->btnProductInfo());
    appDriver->advance(1);
    EXPECT_TRUE(looksRight(*app->window(), picture("picture_information")));
    appDriver->tap(viewer->btnProductInfo());
    appDriver->advance(1);
    appDriver->tap(viewer->btnSlideShow());
    // The slide show gets two seconds to start before its controller is read.
    appDriver->advance(2);
    ASSERT_TRUE(viewer->slideShowController());
    EXPECT_TRUE(looksRight(*app->window(), picture("slide_show")));
}

// Runs every test of the suite once in English and once in Chinese.
INSTANTIATE_WALK(PopupWalk);

}  // namespace
