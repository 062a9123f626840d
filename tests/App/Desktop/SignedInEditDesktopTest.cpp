// An order signed while it is edited, at a desk. The order the catalogue
// began, kept without a customer as a sign-out's Save keeps it, is opened
// from the order list and edited: a customer is picked from the list under
// the Customers field, and the order's PDF is signed and the signature saved.
// Left then by the order list's button or by signing out (Don't Save, should
// anything be asked), the order is stored signed with the customer it was
// signed with, and can be submitted.

#include "SignedOrderDesk.h"

#include "Platform/Foundation/BlankText.h"

namespace {

struct Case {
    const char* name;
    bool signOut;  // else back to the order list
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SignedInEditDesktopTest : public SignedOrderDeskTest, public ::testing::WithParamInterface<Case> { };

TEST_P(SignedInEditDesktopTest, TheSignedOrderKeepsTheCustomerItWasSignedWith)
{
    auto list = showKeptOrderInTheList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->selectOrders().size(), 1u);
    ASSERT_TRUE(isBlank(list->selectOrders()[0]->customerName));

    // Opened from the list, Edit, and the customer picked from the list of customers.
    auto editor = openFromTheList(list);
    ASSERT_TRUE(editor);
    editAndPickTheCustomer(*editor);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(editor->txtCustomerName()->text(), kCustomer);

    // Its PDF signed, and the signature saved on leaving the PDF.
    auto pdf = openThePdf(*editor);
    ASSERT_TRUE(pdf);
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
