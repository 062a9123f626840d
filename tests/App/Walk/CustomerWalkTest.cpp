// The customers tab in the walk: the list in its three sorts, a customer's
// card from its top to its end, a local customer's card in edit mode, the
// new customer's form with groups added, the search's pop-up by name and by
// contact, the notes the tab shows, the submit question and a local row's
// delete button.

#include "Walk.h"

#include "support/ChosenTab.h"
#include "Classes/Customer/CustomerFixture.h"

#include "Classes/Customer/CustomerInfoView.h"
#include "Classes/Customer/CustomerListCell.h"
#include "Classes/Customer/CustomerListView.h"
#include "Classes/Customer/CustomerTable.h"
#include "Classes/Customer/CustomerViewController.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Database/ConfigManager.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIPopoverController.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UISegmentedControl.h"
#include "Platform/UIKit/UITableView.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace CustomerSeed;

namespace {

class CustomerWalk : public WalkTest<CustomerFixture> {
protected:
    // The customers tab over a company's customers: a served one with addresses
    // and contacts, a plain one, and a local one not yet submitted.
    void showCustomers()
    {
        field(8, "Credit Limit");
        customer(100, "Anna Berg");
        attribute(1, 100, 1, "+47 22 33 44 55");
        attribute(2, 100, 2, "NO93 8601 1117 947");
        attribute(3, 100, 3, "YES");
        attribute(4, 100, 4, "1 Main St");
        attribute(5, 100, 5, "Oslo");
        attribute(6, 100, 6, "Oslo");
        attribute(7, 100, 7, "0150");
        attribute(8, 100, 8, "25000");
        address(1, 100, "12 Harbour Road", "Bergen", "Vestland", "5003", true);
        address(2, 100, "7 Storgata", "Tromsø", "Troms", "9008");
        contact(1, 100, "Anna", "Berg", "anna@berg.example", true);
        contact(2, 100, "Jonas", "Lie", "jonas@berg.example");
        customer(101, "Bo Chen");
        attribute(9, 101, 6, "Shanghai");
        contact(3, 101, "Bo", "Chen");
        customer(-1, "Nordlys Handel");
        attribute(-1, -1, 1, "+47 90 00 00 01");
        model()->reloadCustomerData();
        ConfigManager::sharedInstance()->setModelDescArray(std::vector<std::string>(7, "1"));
        showMain(UITabBarControllerExt::TabCustomer);
        // The application's window is the only one, as at a desk: the card's
        // notes go to the first window there is.
        driver.reset();
        window.reset();
        screen = topOfChosenTab<CustomerViewController>(*app);
        ASSERT_TRUE(screen);
    }

    void choose(int customerId)
    {
        screen->customerList()->selectedCustomer(customerId);
        appDriver->advance(1);
    }

    std::shared_ptr<UITableView> card() const { return screen->customerInfo()->tableCustomerInfo(); }

    // The card scrolled by `y` points from its top, within its content.
    void scrollCard(CGFloat y)
    {
        const CGFloat bottom = std::max<CGFloat>(0, card()->contentSize().height - card()->bounds().size.height);
        card()->setContentOffset(CGPointMake(0, std::min(bottom, y)));
        appDriver->advance(0.5);
    }

    // The card looked at from its top to its end, a screen's height at a time.
    void lookThroughCard(const std::string& name)
    {
        const CGFloat page = card()->bounds().size.height - 100;
        const CGFloat bottom = std::max<CGFloat>(0, card()->contentSize().height - card()->bounds().size.height);
        int n = 0;
        for (CGFloat y = 0;; y += page) {
            scrollCard(y);
            EXPECT_TRUE(looksRight(*app->window(), picture(name + "_" + std::to_string(n++))));
            if (y >= bottom)
                break;
        }
    }

    std::shared_ptr<CustomerViewController> screen;
};

TEST_P(CustomerWalk, ListInItsThreeSorts)
{
    showCustomers();
    EXPECT_TRUE(looksRight(*app->window(), picture("customers_list")));
    auto sorts = screen->customerList()->sortSegmentedCtrl();
    for (long sort : { 1, 2 }) {
        sorts->setSelectedSegmentIndex(sort);
        sorts->sendActionsForControlEvents(UIControlEventValueChanged);
        appDriver->advance(0.5);
        EXPECT_TRUE(looksRight(*app->window(), picture("customers_sort_" + std::to_string(sort))));
    }
}

TEST_P(CustomerWalk, ACustomersCardFromItsTopToItsEnd)
{
    showCustomers();
    choose(100);
    lookThroughCard("customers_card");
}

TEST_P(CustomerWalk, ALocalCustomerInEditModeAndTheSubmitQuestion)
{
    showCustomers();
    choose(-1);
    EXPECT_TRUE(looksRight(*app->window(), picture("customers_local")));
    ASSERT_TRUE(appDriver->tapButton(text("EDIT")));
    appDriver->advance(0.5);
    lookThroughCard("customers_local_edit");
    ASSERT_TRUE(appDriver->tapButton(text("CANCEL")));
    appDriver->advance(0.5);
    scrollCard(0);
    ASSERT_TRUE(appDriver->tapButton(text("SUBMIT")));
    appDriver->advance(1);
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_TRUE(looksRight(*app->window(), picture("customers_submit")));
    ASSERT_TRUE(appDriver->tapAlertButton(text("CANCEL")));
}

TEST_P(CustomerWalk, TheNewCustomersFormWithGroupsAddedAndItsNote)
{
    showCustomers();
    choose(100);
    ASSERT_TRUE(appDriver->tapButton(text("NEW")));
    appDriver->advance(1);
    EXPECT_TRUE(looksRight(*app->window(), picture("customers_new")));
    for (const char* add : { "ADDADDRESS", "ADDCONTACTS" }) {
        const auto& data = screen->customerInfo()->customerInfoGroupData();
        const long c = static_cast<long>(data.customerCompanyData.size());
        const long k = static_cast<long>(data.customerContactData.size());
        const long section = std::string(add) == "ADDADDRESS" ? c + 1 : c + k + 2;
        scrollCard(card()->rectForHeaderInSection(section).origin.y - 100);
        ASSERT_TRUE(appDriver->tapButton(text(add))) << add;
        appDriver->advance(0.5);
    }
    lookThroughCard("customers_new_groups");
    // Done without a name: the card's note.
    ASSERT_TRUE(appDriver->tapButton(text("DONE")));
    appDriver->advance(0.3);
    EXPECT_TRUE(looksRight(*app->window(), picture("customers_new_note")));
}

TEST_P(CustomerWalk, TheSearchsPopUpByNameAndByContact)
{
    showCustomers();
    auto search = screen->customerList()->searchBar();
    appDriver->tap(search);
    appDriver->typeText("B");
    appDriver->advance(1);
    ASSERT_TRUE(screen->popResult()->isPopoverVisible());
    EXPECT_TRUE(looksRight(*app->window(), picture("customers_search")));
    search->setText("");
    screen->customerList()->searchBarTextDidChange(*search, "");
    appDriver->advance(1);
    auto sorts = screen->customerList()->sortSegmentedCtrl();
    sorts->setSelectedSegmentIndex(1);
    sorts->sendActionsForControlEvents(UIControlEventValueChanged);
    appDriver->tap(search);
    appDriver->typeText("Jo");
    appDriver->advance(1);
    ASSERT_TRUE(screen->popResult()->isPopoverVisible());
    EXPECT_TRUE(looksRight(*app->window(), picture("customers_search_contact")));
}

TEST_P(CustomerWalk, ALocalRowsDeleteButtonAndTheNoteOfNoFields)
{
    showCustomers();
    auto table = screen->customerList()->tableCustomer()->tableView();
    std::shared_ptr<CustomerListCell> local;
    for (const auto& cell : table->visibleCells()) {
        auto row = std::dynamic_pointer_cast<CustomerListCell>(cell);
        if (row && row->lbcustomer_name()->text() == "Nordlys Handel")
            local = row;
    }
    ASSERT_TRUE(local);
    appDriver->drag(local, -120, 0);
    appDriver->advance(1);
    ASSERT_TRUE(table->rowShowingDeleteConfirmation());
    EXPECT_TRUE(looksRight(*app->window(), picture("customers_delete")));
}

// Before the customer tables were ever synchronised, NEW only says so.
TEST_P(CustomerWalk, TheNoteOfNoCustomerFields)
{
    showCustomers();
    ASSERT_TRUE(db()->executeUpdate("DELETE FROM corvelle_fields_customer_attribute"));
    model()->reloadCustomerData();
    ASSERT_TRUE(appDriver->tapButton(text("NEW")));
    appDriver->advance(0.3);
    EXPECT_TRUE(looksRight(*app->window(), picture("customers_no_fields_note")));
}

INSTANTIATE_WALK(CustomerWalk);

}  // namespace
