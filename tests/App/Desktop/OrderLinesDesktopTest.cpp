// The order editor's lines on the desktop: a line's quantity clicked and
// typed with real X input, as a person at a desk edits it. No keyboard covers
// the desk, so the table keeps its size and place while a line is edited, and
// every line it has room for shows after the edit and once the order is saved.

#include "Desk.h"

#include "Classes/QuoteOrder/QuoteOrderFixture.h"

#include "Classes/Frame/Language.h"
#include "Classes/Frame/RKTextField.h"
#include "Classes/QuoteOrder/QuoteOrderItemsTableViewCell.h"
#include "Classes/QuoteOrder/QuoteOrderViewController.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITextField.h"
#include "support/VirtualDisplay.h"

#include <fstream>

namespace {

class OrderLinesDesktopTest : public QuoteOrderStoreTest {
protected:
    void SetUp() override
    {
        QuoteOrderStoreTest::SetUp();
        REQUIRE_DISPLAY_TOOLS("xdotool");
    }
    void TearDown() override
    {
        desk.reset();
        QuoteOrderStoreTest::TearDown();
    }

    // A new order of two lines, as the catalogue makes it, in the editor on the desk.
    void openTwoLineOrder()
    {
        store->addToOrder(product(7, 1, std::string("Colour:Red")));
        store->addToOrder(product(7, 1, std::string("Colour:Blue")));
        auto order = store->createNewQuoteOrder();
        store->addQuoteOrder.reset();
        editor = std::make_shared<QuoteOrderViewController>();
        editor->setState(QuoteOrderViewController::StateNew);
        editor->setQuoteOrder(order);
        editor->setIsOrderChanged(true);
        navigation = UINavigationController::withRootViewController(std::make_shared<UIViewController>());
        showRoot(navigation);
        navigation->pushViewControllerAnimated(editor, false);
        driver->advance(1);
        desk = std::make_unique<Desk>(window);
    }

    std::shared_ptr<QuoteOrderItemsTableViewCell> line(long row) const
    {
        return std::dynamic_pointer_cast<QuoteOrderItemsTableViewCell>(
            editor->tableItems()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0)));
    }

    // Whether the first line's name lies wholly within what the table shows.
    bool firstNameShown() const
    {
        auto first = line(0);
        if (!first)
            return false;
        auto table = editor->tableItems();
        const CGRect name = first->nameLabel()->convertRectToView(first->nameLabel()->bounds(), table.get());
        return CGRectContainsRect(table->bounds(), name);
    }

    std::shared_ptr<QuoteOrderViewController> editor;
    std::shared_ptr<UINavigationController> navigation;
    std::unique_ptr<Desk> desk;
};

TEST_F(OrderLinesDesktopTest, AfterALineIsEditedTheFirstLineShowsAgainAlsoOnceSaved)
{
    openTwoLineOrder();
    ASSERT_TRUE(desk->desktop);
    auto table = editor->tableItems();
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    const CGRect normal = table->frame();
    ASSERT_TRUE(firstNameShown());

    // The second line's quantity, clicked: the table neither shortens nor scrolls.
    auto quantity = line(1)->quantityTextField();
    desk->clickAt(driver->centerOf(quantity));
    ASSERT_TRUE(desk->waitFor([&] { return quantity->isFirstResponder(); }));
    driver->advance(1);
    EXPECT_EQ(table->frame(), normal);
    EXPECT_EQ(table->contentOffset().y, 0);

    desk->keys({ "ctrl+a" });
    desk->type("3");
    desk->keys({ "Return" });
    ASSERT_TRUE(desk->waitFor([&] { return !quantity->isFirstResponder(); }));
    driver->advance(1);
    EXPECT_EQ(editor->quoteOrder()->items[1]->quantity, 3);
    EXPECT_EQ(table->frame(), normal);
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_TRUE(firstNameShown());

    // Saved, the order is shown read only, with the same lines in view.
    desk->clickAt(driver->centerOf(editor->btnSave()));
    ASSERT_TRUE(desk->waitFor([&] { return editor->state() == QuoteOrderViewController::StateStored; }));
    driver->advance(1);
    ASSERT_TRUE(line(0) && line(0)->readOnly());
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_TRUE(firstNameShown());
    if (auto png = UIImagePNGRepresentation(desk->screenshot())) {
        std::ofstream out(UIDriver::snapshotPath("desktop-order-lines-saved.png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
}

}  // namespace
