// An order signed while it is edited, at a desk. The order the catalogue
// began, kept without a customer as a sign-out's Save keeps it, is opened
// from the order list and edited: a customer is picked from the list under
// the Customers field, and the order's PDF is signed and the signature saved.
// Left then by the order list's button or by signing out (Don't Save, should
// anything be asked), the order is stored signed with the customer it was
// signed with, and can be submitted.

#include "AppDesk.h"

#include "Classes/Customer/CustomerSeed.h"
#include "Classes/Frame/SearchResultTableView.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Classes/QuoteOrder/PainterViewController.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableView.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableViewCell.h"
#include "Classes/QuoteOrder/QuoteOrderPDFViewController.h"
#include "Classes/QuoteOrder/QuoteOrderViewController.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIPopoverController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UITextField.h"

#include <functional>

namespace {

const std::string kCustomer = "Harbour Lights Trading";

struct Case {
    const char* name;
    bool signOut;  // else back to the order list
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SignedInEditDesktopTest : public AppDeskTest, public ::testing::WithParamInterface<Case> {
protected:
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
};

TEST_P(SignedInEditDesktopTest, TheSignedOrderKeepsTheCustomerItWasSignedWith)
{
    store->addToOrder(product(7, 2));
    ASSERT_TRUE(store->keepUnsavedWork());
    showMain(UITabBarControllerExt::TabQuoteOrder);
    appDriver->advance(1);
    desk = std::make_unique<Desk>(app->window());
    ASSERT_TRUE(desk->desktop);
    auto list = top<QuoteOrderHistoryController>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->selectOrders().size(), 1u);
    ASSERT_TRUE(isBlank(list->selectOrders()[0]->customerName));

    // Opened from the list, Edit, and the customer picked from the list of customers.
    auto editor = openFromTheList(list);
    ASSERT_TRUE(editor);
    click(editor->btnSave());
    ASSERT_TRUE(desk->waitFor([&] { return editor->quoteOrder()->isInEdit; }));
    click(editor->txtCustomerName());
    ASSERT_TRUE(desk->waitFor([&] { return editor->popResult()->isPopoverVisible(); }));
    appDriver->advance(0.5);
    click(editor->tableResult()->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
    ASSERT_TRUE(desk->waitFor([&] { return editor->quoteOrder()->customerName == kCustomer; }));
    EXPECT_EQ(editor->txtCustomerName()->text(), kCustomer);

    // Its PDF signed, and the signature saved on leaving the PDF.
    click(editor->btnViewPdf());
    std::shared_ptr<QuoteOrderPDFViewController> pdf;
    ASSERT_TRUE(desk->waitFor([&] { return (pdf = top<QuoteOrderPDFViewController>()) != nullptr; }));
    appDriver->advance(1);
    sign(*pdf);
    if (HasFatalFailure())
        return;
    const auto drawn = editor->quoteOrder()->signature;
    ASSERT_TRUE(drawn);
    click(pdf->btnBack_);
    clickAlertButton(text("SIGNATURESAVEALERT"), 1);
    ASSERT_TRUE(desk->waitFor([&] { return top<QuoteOrderViewController>() == editor; }));
    appDriver->advance(1);

    if (GetParam().signOut) {
        signOutFromSettings();
        dontSaveIfAsked([&] { return app->rootIsWelcomeScreen(); });
        if (HasFatalFailure())
            return;
        // Signed in again, to the order list.
        signIn("Acme", "sales01");
        switchOnEveryModule();
        app->showMainController();
        appDriver->settle();
        appDriver->advance(0.5);
        click(app->tabBarController()->quoteOrderBtn());
        ASSERT_TRUE(desk->waitFor([&] { return (list = top<QuoteOrderHistoryController>()) != nullptr; }));
    } else {
        click(editor->btnOrderList());
        dontSaveIfAsked([&] { return top<QuoteOrderHistoryController>() == list; });
    }
    if (HasFatalFailure())
        return;
    appDriver->advance(1);

    // Stored signed, with the customer the PDF showed when it was signed.
    ASSERT_EQ(list->selectOrders().size(), 1u);
    const auto& stored = *list->selectOrders()[0];
    EXPECT_EQ(stored.signature, drawn);
    EXPECT_EQ(stored.customerName, kCustomer);
    EXPECT_EQ(stored.customerId, 1);
    auto row = listRow(*list);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isSigned());
    EXPECT_TRUE(row->btnSubmit()->isEnabled());

    // Opened again: signed, so no longer editable, and it can be submitted.
    auto reopened = openFromTheList(list);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->txtCustomerName()->text(), kCustomer);
    EXPECT_EQ(reopened->btnSave()->titleForState(UIControlStateNormal), text("EDIT"));
    EXPECT_FALSE(reopened->btnSave()->isEnabled());
    EXPECT_TRUE(reopened->btnSubmit()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Leaving, SignedInEditDesktopTest,
    ::testing::Values(Case { "BackToTheList", false }, Case { "SigningOut", true }),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

}  // namespace
