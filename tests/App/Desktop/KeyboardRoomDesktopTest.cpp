// The screens that make room for an on-screen keyboard, on the desktop, where
// none covers the screen: a click into their fields (real X input sent by
// another program to the window on the tests' private display) leaves the
// product screen, the order's footer and lines, and the customer card where
// they are, and the keys typed reach the field.

#include "CatalogueDesk.h"
#include "Desk.h"
#include "OrderEditorDesk.h"

#include "Classes/Catalog/CatalogFixture.h"
#include "Classes/Customer/CustomerFixture.h"
#include "Classes/QuoteOrder/QuoteOrderFixture.h"

#include "Classes/Catalog/CatalogViewController.h"
#include "Classes/Catalog/DetailCell.h"
#include "Classes/Catalog/DetailViewController.h"
#include "Classes/Catalog/ProductDetailController.h"
#include "Classes/Customer/CustomerAttributeCell.h"
#include "Classes/Customer/CustomerInfoView.h"
#include "Classes/Frame/GridView.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/RKTextField.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Classes/QuoteOrder/QuoteOrderItemsTableViewCell.h"
#include "Classes/QuoteOrder/QuoteOrderViewController.h"
#include "Database/ConfigEntity.h"
#include "Database/ConfigManager.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITableView.h"

#include <gtest/gtest.h>

namespace {

// Gives a view's bounds in window coordinates, so before-and-after comparisons catch a view that
// moved because any view above it moved, which its own frame alone would not show.
CGRect onWindow(const std::shared_ptr<UIView>& view) { return view->convertRectToView(view->bounds(), nullptr); }

}  // namespace

// A product opened from its tile in the catalogue, on the desktop.
class DesktopProductScreenTest : public CatalogueDeskTest {
protected:
    // Sets up one online-mode product, "Oak chair" at 120, with the left panel set to "normal" so
    // the grid sits beside the category pane, then shows the catalogue.
    void SetUp() override
    {
        CatalogueDeskTest::SetUp();
        REQUIRE_DISPLAY_TOOLS("xdotool");
        LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOnline);
        addProduct(1, "Oak chair", "C-1");
        addPrice(1, 120);
        file(1, 0);
        // The grid beside the category pane, its tiles uncovered.
        auto panel = std::make_shared<ConfigEntity>();
        panel->configType = "left_panel";
        panel->desc = "normal";
        // A failed sync returns from SetUp at once, so the catalogue is never shown and the test
        // does not run on a half-set screen.
        ASSERT_TRUE(ConfigManager::sharedInstance()->syncConfigData(EntityList<ConfigEntity> { panel }));
        ConfigManager::sharedInstance()->setModelDescArray(std::vector<std::string>(7, "1"));
        showCatalogue();
    }
};

TEST_F(DesktopProductScreenTest, ClickingTheQuantityMovesNothingAndTheKeysReachIt)
{
    std::vector<std::string> notices;
    // Both notices are observed with this fixture as the observer, so the single removeObserver at
    // the end drops both; each lambda writes into the local vector.
    for (auto& name : { UIKeyboardWillShowNotification, UIKeyboardWillChangeFrameNotification })
        NSNotificationCenter::defaultCenter().addObserver(
            this, name, [&notices](const NSNotification& n) { notices.push_back(n.name); });
    auto tile = std::dynamic_pointer_cast<DetailCell>(catalogue->grid()->productShowView()->cellForItemAtIndex(0));
    ASSERT_TRUE(tile);
    desk->clickAt(appDriver->centerOf(tile->bgImageView()));
    std::shared_ptr<ProductDetailController> product;
    // The click arrives as X input from another program, so the push is polled for until the
    // product controller tops the detail stack.
    ASSERT_TRUE(desk->waitFor([&] {
        product
            = std::dynamic_pointer_cast<ProductDetailController>(catalogue->detailController()->topViewController());
        return product != nullptr;
    }));
    // Lets the push finish before the screen, title and Back positions are recorded as the
    // reference.
    appDriver->advance(1);
    const CGRect screen = onWindow(product->view());
    const CGRect title = onWindow(catalogue->lblTitle());
    const CGRect back = onWindow(catalogue->btnBack());
    ASSERT_NE(catalogue->lblTitle()->text().find("Oak chair"), std::string::npos);
    ASSERT_FALSE(catalogue->btnBack()->isHidden());
    // Taken before the field has focus, to be compared strip by strip with the picture after the
    // click.
    auto before = desk->screenshot();

    auto quantity = product->countTextField();
    desk->clickAt(appDriver->centerOf(quantity));
    // Focus is awaited rather than assumed, because the click reaches the field only after the
    // scroll view's delay and the window's event loop.
    ASSERT_TRUE(desk->waitFor([&] { return quantity->isFirstResponder(); }));
    appDriver->advance(1);
    EXPECT_EQ(onWindow(product->view()), screen) << "the screen stays where it was";
    EXPECT_EQ(onWindow(catalogue->lblTitle()), title);
    EXPECT_EQ(onWindow(catalogue->btnBack()), back);
    EXPECT_FALSE(UIKeyboard::isVisible());
    // No keyboard will-show or will-change-frame notice was posted, so the screen had no cue to
    // make room.
    EXPECT_TRUE(notices.empty());
    auto focused = desk->screenshot();
    // The top bar with the title and Back is drawn as before the click.
    EXPECT_EQ(differingPixels(*before, *focused, CGRectMake(0, 20, 1024, 44)), 0u);

    // Select-all first, so the typed 4 replaces the quantity already there and the wait can expect
    // exactly "4".
    desk->keys({ "ctrl+a" });
    desk->type("4");
    ASSERT_TRUE(desk->waitFor([&] { return quantity->text() == "4"; })) << quantity->text();
    // Return ends the editing, and the screen is checked again afterwards in case ending the edit
    // moves it.
    desk->keys({ "Return" });
    appDriver->advance(1);
    EXPECT_EQ(onWindow(product->view()), screen);
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

// A new order of two lines in its editor, on the desktop.
class DesktopOrderEditorTest : public OrderEditorDeskTest {
protected:
    void SetUp() override
    {
        OrderEditorDeskTest::SetUp();
        REQUIRE_DISPLAY_TOOLS("xdotool");
        // Prices open to change, so the total and the lines take typing.
        showNewOrder({ { 7, 2 }, { 8, 1 } }, true);
    }

    std::shared_ptr<QuoteOrderItemsTableViewCell> line(long row) const
    {
        // Null when row `row` of section 0 yields no cell or a cell of another type.
        return std::dynamic_pointer_cast<QuoteOrderItemsTableViewCell>(
            editor->tableItems()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0)));
    }
};

TEST_F(DesktopOrderEditorTest, ClickingTheTotalOrALineMovesNeitherTheFooterNorTheLines)
{
    auto footer = driver->findView(QuoteOrderViewController::kFooterBarTag);
    ASSERT_TRUE(footer);
    auto lines = editor->tableItems();
    const CGRect footerFrame = footer->frame();
    const CGRect linesFrame = lines->frame();
    const CGPoint linesOffset = lines->contentOffset();
    // Checked before `fields` is built, because the initialiser dereferences line(1).
    ASSERT_TRUE(line(1));

    struct Field {
        const char* what;
        std::shared_ptr<UITextField> field;
    } fields[] = {
        { "the discounted total", editor->txtDiscountedTotal() },
        { "the second line's quantity", line(1)->quantityTextField() },
    };
    // Each field is focused by a real click, then the footer's frame and the table's frame and
    // offset must equal those recorded before any click.
    for (const auto& [what, field] : fields) {
        desk->clickAt(driver->centerOf(field));
        ASSERT_TRUE(desk->waitFor([&] { return field->isFirstResponder(); })) << what;
        driver->advance(1);
        EXPECT_EQ(footer->frame(), footerFrame) << what;
        EXPECT_EQ(lines->frame(), linesFrame) << what;
        EXPECT_EQ(lines->contentOffset(), linesOffset) << what;
        // Focus is dropped and the clock advanced, so the next field starts from no focus and its
        // own wait proves its own click.
        field->resignFirstResponder();
        driver->advance(1);
    }
    EXPECT_FALSE(UIKeyboard::isVisible());
}

// A new customer's card, its contact added, on the desktop.
class DesktopCustomerCardTest : public CustomerFixture {
protected:
    void SetUp() override
    {
        CustomerFixture::SetUp();
        REQUIRE_DISPLAY_TOOLS("xdotool");
        host = std::make_shared<UIViewController>();
        showRoot(host);
        // The card sits at x 361, 663 wide and 682 tall, the size it is measured against below.
        card = CustomerInfoView::make(CGRectMake(361, 0, 663, 682));
        host->view()->addSubview(card);
        auto blank = std::make_shared<PersonInfo>();
        // The blank person carries every attribute, so the new form lists a row for each.
        blank->attribute = std::make_shared<EntityList<customer_attribute_cell_Entity>>(model()->allAttributes());
        card->addNewCustomer();
        card->setNewPersonInfo(blank);
        driver->settle();
        // Tapped through the driver, not the desk, so only the test's own click below is real X
        // input.
        ASSERT_TRUE(driver->tapButton(Language::stringOrKey("ADDCONTACTS")));
        driver->settle();
        desk = std::make_unique<Desk>(window);
        ASSERT_TRUE(desk->desktop);
    }
    // Released in the reverse order of SetUp: the desk on the window first, then the card, then
    // its host.
    void TearDown() override
    {
        desk.reset();
        card.reset();
        host.reset();
        CustomerFixture::TearDown();
    }

    std::shared_ptr<UIViewController> host;
    std::shared_ptr<CustomerInfoView> card;
    std::unique_ptr<Desk> desk;
};

TEST_F(DesktopCustomerCardTest, ClickingAFieldLowOnTheCardLeavesTheRowsWhereTheyAre)
{
    auto table = card->tableCustomerInfo();
    // The lowest field wholly in sight, which an on-screen keyboard's room would bring to the middle.
    std::shared_ptr<CustomerAttributeCell> low;
    const CGRect visible = table->bounds();
    // Cell frames are in content coordinates and the table's bounds start at its content offset,
    // so containment in `visible` means a row wholly on screen.
    for (const auto& cell : table->visibleCells()) {
        auto candidate = std::dynamic_pointer_cast<CustomerAttributeCell>(cell);
        if (candidate && !candidate->txtAttributeValue()->isHidden() && CGRectContainsRect(visible, candidate->frame())
            && (!low || candidate->frame().origin.y > low->frame().origin.y))
            low = candidate;
    }
    ASSERT_TRUE(low);
    // Centring the row must need at least 40 more offset: with a midpoint at 600 and a 500 tall
    // table, 350 must exceed the current offset plus 40, so a room-making scroll would show.
    ASSERT_GT(CGRectGetMidY(low->frame()) - visible.size.height / 2, table->contentOffset().y + 40)
        << "a row the middle is well above";
    // Without content at least 40 taller than the table, a room-making scroll could not happen and
    // the unchanged offset would prove nothing.
    ASSERT_GT(table->contentSize().height, visible.size.height + 40) << "and room to scroll it there";
    const CGPoint offset = table->contentOffset();
    const CGRect frame = table->frame();

    auto field = low->txtAttributeValue();
    desk->clickAt(driver->centerOf(field));
    ASSERT_TRUE(desk->waitFor([&] { return field->isFirstResponder(); }));
    driver->advance(1);
    // The offset and frame are compared after the clock moved on, once any scroll or resize
    // triggered by the focus would have been applied.
    EXPECT_EQ(table->contentOffset(), offset);
    EXPECT_EQ(table->frame(), frame);
    desk->type("Lee");
    // Typed text is awaited, since the keystrokes come from another program.
    ASSERT_TRUE(desk->waitFor([&] { return field->text() == "Lee"; })) << field->text();
    EXPECT_FALSE(UIKeyboard::isVisible());
}
