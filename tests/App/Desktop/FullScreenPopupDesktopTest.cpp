// The catalogue's full-screen pop-ups opened by clicks on the window on the
// tests' private display, as a person opens them, and the window's picture
// read back from the display: each covers the whole window with a background
// of its own, so nothing of the screen it was opened over shows, and no part
// where its background belongs is black.

#include "CatalogueDesk.h"

#include "Classes/Catalog/DetailCell.h"
#include "Classes/Catalog/DetailViewController.h"
#include "Classes/Catalog/ProductCompareController.h"
#include "Classes/Catalog/ProductDetailController.h"
#include "Classes/Catalog/ProductFavoriteController.h"
#include "Classes/Catalog/RelatedProductViewcontroller.h"
#include "Classes/Frame/GridView.h"
#include "Classes/Frame/UIToast.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIWindow.h"
#include "support/UIDriver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

void savePicture(const std::shared_ptr<UIImage>& image, const std::string& name)
{
    if (auto png = UIImagePNGRepresentation(image)) {
        std::ofstream out(UIDriver::snapshotPath(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
}

// What `area` of a picture holds: the pixels that differ from the first of
// their row (a background shades from top to bottom, never across), and
// those that are dark.
struct AreaCount {
    size_t unlikeTheirRow = 0;
    size_t dark = 0;
};

AreaCount countInArea(const UIImage& picture, CGRect area)
{
    const CGImage& image = *picture.CGImage();
    AreaCount count;
    const size_t left = static_cast<size_t>(area.origin.x);
    for (size_t y = static_cast<size_t>(area.origin.y); y < static_cast<size_t>(CGRectGetMaxY(area)); ++y) {
        const CGPixel first = image.pixelAt(left, y);
        for (size_t x = left; x < static_cast<size_t>(CGRectGetMaxX(area)); ++x) {
            const CGPixel p = image.pixelAt(x, y);
            count.unlikeTheirRow += p.red != first.red || p.green != first.green || p.blue != first.blue;
            count.dark += int(p.red) + p.green + p.blue < 3 * 200;
        }
    }
    return count;
}

class FullScreenPopupDesktopTest : public CatalogueDeskTest {
protected:
    void SetUp() override
    {
        CatalogueDeskTest::SetUp();
        REQUIRE_DISPLAY_TOOLS("xdotool");
        for (int id = 1; id <= 8; ++id) {
            addProduct(id, "Product 0" + std::to_string(id));
            addPrice(id, 10 + id);
            file(id, 0);
        }
        // The third product's related products, by their SKUs.
        ASSERT_TRUE(db->executeUpdate(
            "insert into corvelle_product_related (product_id, related_product_sku) values (3, 'SKU-4,SKU-5')"));
        showCatalogue();
    }

    std::shared_ptr<ProductDetailController> productOnShow() const
    {
        return std::dynamic_pointer_cast<ProductDetailController>(catalogue->detailController()->topViewController());
    }

    // Clicks `view`, then moves the clock on (a tap in a scroll view reaches
    // its content after the scroll view's delay) until `done`.
    void clickAndWait(const std::shared_ptr<UIView>& view, const std::function<bool()>& done)
    {
        ASSERT_TRUE(view);
        desk->clickAt(appDriver->centerOf(view));
        ASSERT_TRUE(desk->waitFor([&] {
            appDriver->advance(0.1);
            return done();
        }));
        appDriver->advance(1);
    }

    // Clicks the grid's tile `index` (the first column lies under the
    // category pane); the product's screen once it shows.
    std::shared_ptr<ProductDetailController> openProduct(long index)
    {
        auto tile = std::dynamic_pointer_cast<DetailCell>(
            catalogue->grid()->productShowView()->cellForItemAtIndex(static_cast<NSUInteger>(index)));
        EXPECT_TRUE(tile);
        if (!tile)
            return nullptr;
        clickAndWait(tile->bgImageView(), [&] { return productOnShow() != nullptr; });
        return productOnShow();
    }

    // The clock moved on until the notes that the clicks showed have gone.
    void waitForToastsToGo()
    {
        for (int step = 0; step < 20 && toastOnWindow(); ++step)
            appDriver->advance(0.5);
        ASSERT_FALSE(toastOnWindow());
    }
    bool toastOnWindow() const
    {
        for (const auto& view : app->window()->subviews())
            if (std::dynamic_pointer_cast<UIToast>(view))
                return true;
        return false;
    }

    // The pop-up's picture over `beneath` (the screen it was opened over),
    // whose `bare` area holds nothing but the pop-up's background: light,
    // and shaded only from top to bottom.
    void expectCovers(const std::string& name, const UIImage& beneath, CGRect bare)
    {
        auto picture = desk->screenshot();
        savePicture(picture, "desktop-popup-" + name + ".png");
        // The screen beneath had something to show there, so it would be seen.
        EXPECT_GT(countInArea(beneath, bare).unlikeTheirRow, 0u) << name << ": the screen beneath is bare there";
        const AreaCount count = countInArea(*picture, bare);
        EXPECT_EQ(count.unlikeTheirRow, 0u) << name << ": the screen beneath shows through the pop-up's background";
        EXPECT_EQ(count.dark, 0u) << name << ": dark or black where the pop-up's background belongs";
    }

    // The window's part right of `view` and below the pop-up's title bar,
    // where a pop-up with few products draws only its background.
    static CGRect rightOf(const std::shared_ptr<UIView>& view)
    {
        const CGRect r = view->convertRectToView(view->bounds(), nullptr);
        const CGFloat left = CGRectGetMaxX(r) + 20;
        return CGRectMake(left, 20 + 44 + 10, 1024 - 10 - left, 768 - 10 - (20 + 44 + 10));
    }
};

TEST_F(FullScreenPopupDesktopTest, FavouritesAndComparisonCoverTheProductScreenTheyAreOpenedOver)
{
    // Two products starred and marked for comparison on their screens.
    auto product = openProduct(2);
    ASSERT_TRUE(product);
    clickAndWait(product->favBtn(), [&] { return product->favBtn()->isSelected(); });
    clickAndWait(product->compareBtn(), [&] { return product->compareBtn()->isSelected(); });
    clickAndWait(product->tapToRightProduct(), [&] { return product->productNameLabel()->text() == "Product 04"; });
    clickAndWait(product->favBtn(), [&] { return product->favBtn()->isSelected(); });
    clickAndWait(product->compareBtn(), [&] { return product->compareBtn()->isSelected(); });
    waitForToastsToGo();
    auto beneath = desk->screenshot();
    savePicture(beneath, "desktop-popup-beneath.png");

    // Favourites, from the star in the top bar.
    std::shared_ptr<ProductFavoriteController> favourites;
    clickAndWait(catalogue->btnFavorites(), [&] {
        favourites = std::dynamic_pointer_cast<ProductFavoriteController>(catalogue->presentedViewController());
        return favourites != nullptr;
    });
    auto last = favourites->tileWithTag(ProductFavoriteController::kTileTagBase + 1);
    ASSERT_TRUE(last);
    ASSERT_FALSE(favourites->tileWithTag(ProductFavoriteController::kTileTagBase + 2));
    expectCovers("favourites", *beneath, rightOf(last));
    clickAndWait(favourites->btnClose(), [&] { return catalogue->presentedViewController() == nullptr; });
    // Closed, the product's screen shows again as it was.
    auto again = desk->screenshot();
    EXPECT_EQ(differingPixels(*beneath, *again, CGRectMake(0, 20, 1024, 748)), 0u);

    // Comparison, from its button in the top bar.
    std::shared_ptr<ProductCompareController> comparison;
    clickAndWait(catalogue->btnCompare(), [&] {
        comparison = std::dynamic_pointer_cast<ProductCompareController>(catalogue->presentedViewController());
        return comparison != nullptr;
    });
    ASSERT_EQ(comparison->columns().size(), 2u);
    expectCovers("comparison", *beneath, rightOf(comparison->columns().back()));
    // Left of the row captions, over where the catalogue's side panel was.
    expectCovers("comparison-captions", *beneath, CGRectMake(10, 20 + 44 + 10, 35, 600));
}

TEST_F(FullScreenPopupDesktopTest, RelatedProductsCoverTheWindowTheyArePushedOn)
{
    auto product = openProduct(2);
    ASSERT_TRUE(product);
    ASSERT_FALSE(product->relatedBtn()->isHidden());
    auto beneath = desk->screenshot();
    auto root = std::dynamic_pointer_cast<UINavigationController>(app->window()->rootViewController());
    ASSERT_TRUE(root);
    std::shared_ptr<RelatedProductViewcontroller> related;
    clickAndWait(product->relatedBtn(), [&] {
        related = std::dynamic_pointer_cast<RelatedProductViewcontroller>(root->topViewController());
        return related != nullptr;
    });
    auto last = related->tileWithTag(RelatedProductViewcontroller::kTileTagBase + 1);
    ASSERT_TRUE(last);
    ASSERT_FALSE(related->tileWithTag(RelatedProductViewcontroller::kTileTagBase + 2));
    expectCovers("related", *beneath, rightOf(last));
    // And below its row of tiles.
    const CGFloat below = CGRectGetMaxY(last->convertRectToView(last->bounds(), nullptr)) + 10;
    expectCovers("related-below", *beneath, CGRectMake(10, below, 1004, 768 - 10 - below));
}

}  // namespace
