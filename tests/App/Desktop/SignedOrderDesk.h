#pragma once

// An order on its way to being signed, at a desk: the order the catalogue
// began, kept without a customer as a sign-out's Save keeps it, opened from
// the order list and edited (a customer picked from the list under the
// Customers field), and its PDF opened and signed with a stroke of the
// mouse. Every step is a click on the launched application's window.

#include "AppDesk.h"

#include "Classes/Customer/CustomerSeed.h"
#include "Classes/Frame/SearchResultTableView.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Classes/QuoteOrder/PainterViewController.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableView.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableViewCell.h"
#include "Classes/QuoteOrder/QuoteOrderPDFViewController.h"
#include "Classes/QuoteOrder/QuoteOrderViewController.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIPopoverController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UITextField.h"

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

    // The orders stored for the client, as the order list reads them (signed
    // in again after a sign-out).
    EntityList<QuoteOrderEntity> storedOrders()
    {
        if (app->rootIsWelcomeScreen())
            signIn("Acme", "sales01");
        return QuoteOrderStore::sharedQuoteOrderStore()->fetchQuoteOrdersCondition(0, std::nullopt);
    }
};
