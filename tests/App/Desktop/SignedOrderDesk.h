#pragma once

// An order on its way to being signed, at a desk: the order the catalogue
// began, kept without a customer as a sign-out's Save keeps it, opened from
// the order list and edited (a customer picked from the list under the
// Customers field), and its PDF opened and signed with a stroke of the
// mouse. Every step is a click on the launched application's window.

#include "AppDesk.h"

#include "Classes/Catalog/CatalogViewController.h"
#include "Classes/Catalog/DetailCell.h"
#include "Classes/Catalog/DetailViewController.h"
#include "Classes/Customer/CustomerSeed.h"
#include "Classes/Frame/BadgeButton.h"
#include "Classes/Frame/GridView.h"
#include "Classes/Frame/SearchResultTableView.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Classes/QuoteOrder/PainterViewController.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableView.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableViewCell.h"
#include "Classes/QuoteOrder/QuoteOrderPDFViewController.h"
#include "Classes/QuoteOrder/QuoteOrderViewController.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIPopoverController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UITextField.h"

#include <algorithm>
#include <functional>

class SignedOrderDeskTest : public AppDeskTest {
protected:
    static constexpr const char* kCustomer = "Harbour Lights Trading";

    void SetUp() override
    {
        AppDeskTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CustomerSeed::standardFields();
        CustomerSeed::customer(1, kCustomer);
    }

    template <class T> std::shared_ptr<T> top() const
    {
        auto tabs = app->tabBarController();
        auto navigation
            = tabs ? std::dynamic_pointer_cast<UINavigationController>(tabs->selectedViewController()) : nullptr;
        return navigation ? std::dynamic_pointer_cast<T>(navigation->topViewController()) : nullptr;
    }

    void click(const std::shared_ptr<UIView>& view)
    {
        ASSERT_TRUE(view);
        desk->clickAt(appDriver->centerOf(view));
    }

    std::shared_ptr<QuoteOrderHistoryTableViewCell> listRow(const QuoteOrderHistoryController& list)
    {
        return std::dynamic_pointer_cast<QuoteOrderHistoryTableViewCell>(
            list.tableOrders()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
    }

    // The order tab's list on the desk, over the order the catalogue began
    // (2 x product 7) and kept without a customer, or given one since.
    std::shared_ptr<QuoteOrderHistoryController> showKeptOrderInTheList(bool withCustomer = false)
    {
        store->addToOrder(product(7, 2));
        EXPECT_TRUE(store->keepUnsavedWork());
        if (withCustomer) {
            EXPECT_TRUE(db->executeUpdate(
                "update corvelle_quote_order set customer_id = 1, customer_name = ?", std::string(kCustomer)));
        }
        showMain(UITabBarControllerExt::TabQuoteOrder);
        appDriver->advance(1);
        desk = std::make_unique<Desk>(app->window());
        EXPECT_TRUE(desk->desktop);
        if (!desk->desktop)
            return nullptr;
        auto list = top<QuoteOrderHistoryController>();
        EXPECT_TRUE(list);
        return list;
    }

    // Clicks the order list's only row and waits for its editor.
    std::shared_ptr<QuoteOrderViewController> openFromTheList(const std::shared_ptr<QuoteOrderHistoryController>& list)
    {
        EXPECT_EQ(list->selectOrders().size(), 1u);
        desk->clickAt(appDriver->centerOf(listRow(*list)));
        std::shared_ptr<QuoteOrderViewController> editor;
        EXPECT_TRUE(desk->waitFor([&] { return (editor = top<QuoteOrderViewController>()) != nullptr; }));
        appDriver->advance(1);
        return editor;
    }

    // Edit, then the customer picked from the list under the Customers field.
    void editAndPickTheCustomer(QuoteOrderViewController& editor)
    {
        if (editor.btnSave()->tag() == QuoteOrderViewController::kEditTag) {
            click(editor.btnSave());
            ASSERT_TRUE(desk->waitFor([&] { return editor.quoteOrder()->isInEdit; }));
        }
        click(editor.txtCustomerName());
        ASSERT_TRUE(desk->waitFor([&] { return editor.popResult()->isPopoverVisible(); }));
        appDriver->advance(0.5);
        click(editor.tableResult()->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
        ASSERT_TRUE(desk->waitFor([&] { return editor.quoteOrder()->customerName == kCustomer; }));
    }

    std::shared_ptr<QuoteOrderPDFViewController> openThePdf(QuoteOrderViewController& editor)
    {
        click(editor.btnViewPdf());
        std::shared_ptr<QuoteOrderPDFViewController> pdf;
        EXPECT_TRUE(desk->waitFor([&] { return (pdf = top<QuoteOrderPDFViewController>()) != nullptr; }));
        appDriver->advance(1);
        return pdf;
    }

    // A stroke across the signing area of the PDF on show, and Done.
    void sign(QuoteOrderPDFViewController& pdf)
    {
        auto area = pdf.pdfCreater->signatureValue;
        pdf.containerView->setContentOffset(CGPointMake(0, area->frame().origin.y - 300));
        appDriver->advance(1);
        appDriver->tap(area);
        appDriver->advance(1);
        ASSERT_TRUE(std::dynamic_pointer_cast<PainterViewController>(pdf.presentedViewController()));
        appDriver->dragFrom(CGPointMake(300, 300), CGPointMake(700, 420));
        ASSERT_TRUE(appDriver->tapBarButton(text("DONE")));
        appDriver->advance(1);
    }

    // Answers Don't Save to "The order has changed. Save the changes?" should
    // it come before `left` holds, then waits for `left`.
    void dontSaveIfAsked(const std::function<bool()>& left)
    {
        const std::string question = text("SAVECHANGES");
        ASSERT_TRUE(desk->waitFor([&] { return left() || alertSaying(question); }));
        if (alertSaying(question))
            clickAlertButton(question, 0);
        ASSERT_TRUE(desk->waitFor(left));
        appDriver->advance(1);
    }

    // Clicks button `index` of the question saying `message` once it shows,
    // and waits for that question to go: another saying the same may follow.
    void answer(const std::string& message, long index)
    {
        ASSERT_TRUE(desk->waitFor([&] { return alertSaying(message) != nullptr; })) << message;
        appDriver->advance(0.5);
        auto asked = alertSaying(message);
        auto button = asked->buttonAtIndex(index);
        ASSERT_TRUE(button);
        desk->clickAt(appDriver->centerOf(button));
        ASSERT_TRUE(desk->waitFor([&] { return alertSaying(message) != asked; })) << message;
        appDriver->advance(0.5);
    }

    // The orders stored for the client, as the order list reads them (signed
    // in again after a sign-out).
    EntityList<QuoteOrderEntity> storedOrders()
    {
        if (app->rootIsWelcomeScreen())
            signIn("Acme", "sales01");
        return QuoteOrderStore::sharedQuoteOrderStore()->fetchQuoteOrdersCondition(0, std::nullopt);
    }
};

// The same desk with the catalogue's grid beside the order tab. Product 11
// sells at 25 CNY beside product 7 (8 CNY); product 8 at 20 USD.
class SignedOrderCatalogueDeskTest : public SignedOrderDeskTest {
protected:
    void SetUp() override
    {
        SignedOrderDeskTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int id : { 7, 8, 11 })
            ASSERT_TRUE(db->executeUpdate("insert into corvelle_product (product_id, product_sku, product_name, "
                                          "product_publish) values (?, ?, ?, 1)",
                id, "SKU-" + std::to_string(id), "Product " + std::to_string(id)));
        ASSERT_TRUE(db->executeUpdate("insert into corvelle_product_price (price_id, product_id, price, currency, "
                                      "discount_price, discount_start_date, discount_end_date) "
                                      "values (3, 11, 25.0, 'CNY', 0, 0, 0)"));
        // The category pane beside the grid rather than over it.
        auto panel = std::make_shared<ConfigEntity>();
        panel->configType = "left_panel";
        panel->desc = "normal";
        switchOnEveryModule({ panel });
        if (HasFatalFailure())
            return;
        // The quote orders switched on since the store was made: the tiles offer their carts.
        store->loadByConfig();
    }

    // The catalogue's tab by its button, and the tile of `productId` on it.
    std::shared_ptr<DetailCell> tileOf(int productId)
    {
        auto tabs = app->tabBarController();
        click(tabs->catalogBtn());
        std::shared_ptr<CatalogViewController> catalogue;
        EXPECT_TRUE(desk->waitFor([&] {
            catalogue
                = tabs->selectedIndex() == UITabBarControllerExt::TabCatalog ? top<CatalogViewController>() : nullptr;
            return catalogue && catalogue->grid()->productArray().size() == 3u;
        }));
        if (!catalogue)
            return nullptr;
        // The grid lays its tiles out as the tab opens, on the manual clock.
        appDriver->advance(1);
        const auto& ids = catalogue->grid()->productArray().ids();
        const auto at = std::find(ids.begin(), ids.end(), productId);
        EXPECT_NE(at, ids.end());
        if (at == ids.end())
            return nullptr;
        auto tile = std::dynamic_pointer_cast<DetailCell>(
            catalogue->grid()->productShowView()->cellForItemAtIndex(static_cast<NSUInteger>(at - ids.begin())));
        EXPECT_TRUE(tile);
        return tile;
    }

    // The cart on the tile of `productId`; then waits for what the click brings.
    void clickTheCartOf(int productId, const std::function<bool()>& brought)
    {
        auto tile = tileOf(productId);
        ASSERT_TRUE(tile);
        ASSERT_FALSE(tile->addOrderBtn()->isHidden());
        click(tile->addOrderBtn());
        ASSERT_TRUE(desk->waitFor(brought)) << "the click at " << appDriver->centerOf(tile->addOrderBtn()).x << ", "
                                            << appDriver->centerOf(tile->addOrderBtn()).y;
        appDriver->advance(0.5);
    }

    // What a badge shows, "" when it is hidden.
    static std::string shown(const UIImageView& badge, const UILabel& label)
    {
        return badge.isHidden() ? std::string() : label.text();
    }
    std::string orderTabBadge() const
    {
        auto item = app->tabBarController()->quoteOrderBtn();
        return shown(*item->badgeView(), *item->badgeLabel());
    }
    static std::string cartBadge(const DetailCell& tile)
    {
        return shown(*tile.addOrderBtn()->badgeView(), *tile.addOrderBtn()->badgeLabel());
    }
};
