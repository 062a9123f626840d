/*
 * Tests the product comparison screen, presented modally from an Opener that counts pop-up closes
 * and cleared-compare notices. compare(n) seeds products 1..n, priced at 10 × i in USD, each with
 * a comparison row. open() reads data->getCompares() into a new controller, so seeding must come
 * before open. The tests then work the columns: layout, edit mode, removal, unpublished products,
 * adding to the order and the currency question.
 */
#include "CatalogFixture.h"

#include "Classes/Catalog/AddToOrderController.h"
#include "Classes/Catalog/CatalogLayOut.h"
#include "Classes/Catalog/CompareCell.h"
#include "Classes/Catalog/ProductCompareController.h"
#include "Classes/Frame/IconButton.h"
#include "Classes/Frame/Language.h"
#include "Database/SharedNames.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIPopoverController.h"
#include "Platform/UIKit/UIScrollView.h"

namespace {

// closes counts dismissPopController calls, which also dismiss the presented screen; cleared
// counts changeAddCompareButtonState calls.
class Opener : public UIViewController, public PopControllerDelegate, public ProductCompareDelegate {
public:
    void dismissPopController(bool animated) override
    {
        ++closes;
        dismissModalViewControllerAnimated(animated);
    }
    void changeAddCompareButtonState() override { ++cleared; }
    int closes = 0;
    int cleared = 0;
};

}  // namespace

class ProductCompareControllerTest : public CatalogTest {
protected:
    // A new opener is made root on each call, so both counts start at zero.
    void open()
    {
        opener = std::make_shared<Opener>();
        showRoot(opener);
        screen = std::make_shared<ProductCompareController>();
        screen->setCompareProductsArray(data->getCompares());
        screen->setDelegate(opener);
        screen->setCompareDelegate(opener);
        opener->presentModalViewControllerAnimated(screen, false);
        driver->settle();
    }

    void compare(int n)
    {
        for (int i = 1; i <= n; ++i) {
            addProduct(i, "Product " + std::to_string(i));
            addPrice(i, 10.0 * i, "USD");
            addCompare(i, "Product " + std::to_string(i));
        }
    }

    std::shared_ptr<Opener> opener;
    std::shared_ptr<ProductCompareController> screen;
};

TEST_F(ProductCompareControllerTest, ColumnsSideBySide)
{
    for (int n : { 1, 6 }) {
        SCOPED_TRACE(n);
        // The fixture is torn down and set up again, so each count starts from empty tables and a
        // new screen.
        ScreenTest::TearDown();
        SetUp();
        compare(n);
        open();
        const auto columns = screen->columns();
        ASSERT_EQ(columns.size(), static_cast<size_t>(n));
        // One column still makes 720 of width, four columns of 180; six make 6 × 180 = 1080.
        EXPECT_EQ(screen->compareScrollView()->contentSize().width, n == 1 ? 720 : 1080);
        // The last column sits at 180 × (n - 1) and shows no divider.
        EXPECT_EQ(columns.back()->frame(), CGRectMake(180.0 * (n - 1), 0, 180, 600));
        EXPECT_TRUE(columns.back()->devideImageView()->isHidden());
        EXPECT_EQ(columns.front()->productNameLabel()->text(), "Product 1");
        EXPECT_TRUE(columns.front()->smallCloseBtn()->isHidden());
    }
}

TEST_F(ProductCompareControllerTest, EditModeDeletesAndSurvivesRebuilding)
{
    compare(3);
    open();
    driver->tap(screen->btnEdit());
    EXPECT_TRUE(screen->inEdit());
    EXPECT_FALSE(screen->removeAllBtn()->isHidden());
    auto first = screen->columns().front();
    EXPECT_FALSE(first->addOrderBtn()->isEnabled());
    // In edit mode the disabled add button opens no picker and adds nothing.
    driver->tap(first->addOrderBtn());
    EXPECT_FALSE(screen->addToOrderPopController());
    EXPECT_EQ(piecesInOrder(1), 0u);
    // A tap on an image in edit mode opens nothing.
    driver->tap(first->productImageView());
    EXPECT_EQ(opener->closes, 0);

    // Closing the first column removes its comparison row, tells the delegate once and leaves the
    // screen in edit mode.
    driver->tap(first->smallCloseBtn());
    EXPECT_EQ(screen->columns().size(), 2u);
    EXPECT_EQ(data->getCompares().size(), 2u);
    EXPECT_EQ(opener->cleared, 1);
    EXPECT_FALSE(screen->columns().front()->smallCloseBtn()->isHidden());

    driver->tapAt(CGPointMake(100, 700));  // empty space leaves the edit mode
    EXPECT_FALSE(screen->inEdit());
    // A long press on an image enters edit mode again.
    driver->longPress(screen->columns().front()->productImageView());
    EXPECT_TRUE(screen->inEdit());
}

TEST_F(ProductCompareControllerTest, RemoveAllTellsAndCloses)
{
    compare(2);
    open();
    driver->tap(screen->btnEdit());
    driver->tap(screen->removeAllBtn());
    EXPECT_TRUE(data->getCompares().empty());
    EXPECT_EQ(opener->cleared, 1);
    EXPECT_EQ(opener->closes, 1);
    EXPECT_TRUE(toastShowing(text("ALLCOMPARISONREMOVED")));
}

TEST_F(ProductCompareControllerTest, AProductNoLongerPublishedOffersNoAddAndIsLeftOutWhenOpening)
{
    compare(3);
    // Product 1 stays as a column, with its add button hidden, but is left out of the list handed
    // on.
    ASSERT_TRUE(db->executeUpdate("update corvelle_product set product_publish = 0 where product_id = 1"));
    open();
    const auto columns = screen->columns();
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_TRUE(columns[0]->addOrderBtn()->isHidden());
    EXPECT_EQ(columns[0]->productNameLabel()->text(), "Product 1");

    std::vector<Value> posted;
    NSNotificationCenter::defaultCenter().addObserver(
        this, kSetCatalogLayOutNotification, [&](const NSNotification& n) { posted.push_back(n.object); });
    driver->tap(columns[2]->productImageView());
    NSNotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(opener->closes, 1);
    ASSERT_EQ(posted.size(), 1u);
    const auto request = CatalogLayOut::read(posted[0]);
    ASSERT_TRUE(request);
    ASSERT_EQ(request->products.size(), 2u);
    ASSERT_GE(request->index, 0);
    // Two published products remain, and the index must point at product 3 among them.
    ASSERT_LT(request->index, 2);
    EXPECT_EQ(request->products[static_cast<size_t>(request->index)]->product_id, 3);
}

TEST_F(ProductCompareControllerTest, AddingFromAColumnFollowsTheRules)
{
    compare(2);
    addAttribute(2, 1, "Colour", "Red,Blue");
    open();
    auto columns = screen->columns();
    // Product 1 has no attributes, so it goes straight into the order and its column shows a
    // badge.
    driver->tap(columns[0]->addOrderBtn());
    EXPECT_EQ(piecesInOrder(1), 1u);
    EXPECT_FALSE(columns[0]->addOrderBtn()->badgeView()->isHidden());

    // Product 2's Colour has two values, so the picker opens with cell index 4001 and nothing is
    // added yet.
    driver->tap(columns[1]->addOrderBtn());
    auto popover = screen->addToOrderPopController();
    ASSERT_TRUE(popover && popover->isPopoverVisible());
    auto picker = std::dynamic_pointer_cast<AddToOrderController>(popover->contentViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->cellIndex(), 4001u);
    EXPECT_EQ(piecesInOrder(2), 0u);
    // Blue chosen: the second column counts it.
    auto line = chooseAndAdd(*driver, *picker, 1);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->attributes, "Colour:Blue");
    EXPECT_EQ(piecesInOrder(2), 1u);
    EXPECT_FALSE(columns[1]->addOrderBtn()->badgeView()->isHidden());
    EXPECT_EQ(columns[1]->addOrderBtn()->badgeLabel()->text(), "1");
}

TEST_F(ProductCompareControllerTest, AnOrderInAnotherCurrencyIsSettledFirst)
{
    compare(1);
    addProduct(9, "Yuan product");
    addPrice(9, 5, "CNY");
    // Two pieces of a CNY product are already in the order before the screen opens.
    ASSERT_TRUE(QuoteOrderStore::sharedQuoteOrderStore()->addToOrder([&] {
        auto p = product(9);
        p->count = 2;
        return p;
    }()));
    open();
    auto column = screen->columns().front();
    driver->tap(column->addOrderBtn());
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), text("NOTTHESAMEMONEYCY"));
    // Product 1 is not added until the question is answered.
    EXPECT_EQ(piecesInOrder(1), 0u);
    // DONTSAVE drops the CNY order unsaved and adds product 1 to a new order.
    ASSERT_TRUE(driver->tapAlertButton(text("DONTSAVE")));
    EXPECT_EQ(piecesInOrder(9), 0u);  // the old order went unsaved
    EXPECT_EQ(piecesInOrder(1), 1u);
}
