// Buttons that cannot be pressed look so on the desktop: the order list's
// Submit for an order without a customer, the editor's Submit without a
// customer and Edit on a signed order, each read back from the display and
// set beside the same button enabled. Disabled, its skin is drawn lighter and
// its title in its disabled colour.

#include "OrderEditorDesk.h"

#include "Classes/Frame/Language.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryController.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableView.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableViewCell.h"
#include "Platform/UIKit/UIButton.h"

#include <gtest/gtest.h>

namespace {

// The mean of red, green and blue over `rect` of a picture.
double meanLightness(const UIImage& picture, CGRect rect)
{
    const CGImage& p = *picture.CGImage();
    double sum = 0;
    size_t n = 0;
    for (auto y = static_cast<size_t>(rect.origin.y); y < static_cast<size_t>(CGRectGetMaxY(rect)); ++y)
        for (auto x = static_cast<size_t>(rect.origin.x); x < static_cast<size_t>(CGRectGetMaxX(rect)); ++x, ++n) {
            CGPixel px = p.pixelAt(x, y);
            sum += (px.red + px.green + px.blue) / 3.0;
        }
    return n ? sum / static_cast<double>(n) : 0;
}

class DisabledButtonDesktopTest : public OrderEditorDeskTest {
protected:
    void SetUp() override
    {
        OrderEditorDeskTest::SetUp();
        REQUIRE_DISPLAY_TOOLS("xdotool");
    }

    // The disabled `button` as the display shows it, against the same button
    // enabled a moment: lighter, its title changed; then disabled as it was.
    void expectLooksUnavailable(const std::shared_ptr<UIButton>& button)
    {
        ASSERT_TRUE(button);
        ASSERT_FALSE(button->isEnabled());
        ASSERT_TRUE(driver->isShown(button));
        const CGRect rect = button->convertRectToView(button->bounds(), nullptr);
        const CGRect title = button->convertRectToView(
            button->titleRectForContentRect(button->contentRectForBounds(button->bounds())), nullptr);
        ASSERT_GT(title.size.width, 10);
        auto disabled = desk->screenshot();
        button->setEnabled(true);
        auto enabled = desk->screenshot();
        button->setEnabled(false);
        EXPECT_GT(meanLightness(*disabled, rect), meanLightness(*enabled, rect) + 20);
        EXPECT_GT(differingPixels(*disabled, *enabled, title), 30u);
        // Disabled again, it looks as it did.
        EXPECT_EQ(differingPixels(*disabled, *desk->screenshot(), rect), 0u);
    }
};

TEST_F(DisabledButtonDesktopTest, TheEditorsSubmitWithoutACustomer)
{
    showNewOrder({ { 7, 2 } }, false);
    ASSERT_TRUE(editor->txtCustomerName()->text().empty());
    expectLooksUnavailable(editor->btnSubmit());
}

TEST_F(DisabledButtonDesktopTest, EditOnASignedOrder)
{
    showNewOrder({ { 7, 2 } }, false);
    auto order = store->curQuoteOrder;
    order->customerName = std::string("Harbour Lights Trading");
    order->signature = std::string("c2lnbmVk");
    ASSERT_TRUE(store->saveCurrentQuoteOrder());
    order->isInEdit = false;
    auto stored = std::make_shared<QuoteOrderViewController>();
    stored->setState(QuoteOrderViewController::StateStored);
    stored->setQuoteOrder(order);
    navigation->pushViewControllerAnimated(stored, false);
    driver->advance(1);
    ASSERT_EQ(stored->btnSave()->titleForState(UIControlStateNormal), text("EDIT"));
    expectLooksUnavailable(stored->btnSave());
}

TEST_F(DisabledButtonDesktopTest, TheOrderListsSubmitForAnOrderWithoutACustomer)
{
    saveOrder("  ");
    store->isCustomerOnShow = true;
    LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOnline);
    auto list = showOrderList(navigation);
    desk = std::make_unique<Desk>(window);
    ASSERT_TRUE(desk->desktop);
    auto row = std::dynamic_pointer_cast<QuoteOrderHistoryTableViewCell>(
        list->tableOrders()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
    ASSERT_TRUE(row);
    expectLooksUnavailable(row->btnSubmit());
}

}  // namespace
