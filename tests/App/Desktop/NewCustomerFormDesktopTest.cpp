// The customers tab at a desk, by real X input (xdotool) on the tests' private
// display: a customer's long card is wheeled down, then NEW opens the new
// customer's form. The form starts at its top, and the wheel scrolls it both
// ways; a card whose content shrank under its offset comes back by the wheel
// as by a drag.

#include "Desk.h"

#include "Classes/Customer/CustomerFixture.h"

#include "Classes/Customer/CustomerInfoView.h"
#include "Classes/Customer/CustomerListView.h"
#include "Classes/Customer/CustomerTable.h"
#include "Classes/Customer/CustomerViewController.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Database/ConfigManager.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITableView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace CustomerSeed;

namespace {

class NewCustomerFormDesktopTest : public CustomerFixture {
protected:
    void SetUp() override
    {
        CustomerFixture::SetUp();
        REQUIRE_DISPLAY_TOOLS("xdotool");
        // Fields enough for the new form to be taller than the card.
        field(8, "Credit Limit");
        field(9, "VAT Number");
        field(10, "Region");
        field(11, "Sales Rep");
        // Anna Berg's card is long: her base information, four addresses and three contacts.
        customer(100, "Anna Berg");
        attribute(1, 100, 1, "555-0100");
        attribute(2, 100, 2, "DE89 3704 0044 0532 0130 00");
        attribute(3, 100, 3, "YES");
        for (int i = 1; i <= 4; ++i)
            address(i, 100, std::to_string(i) + " Harbour Road", "Hamburg", "HH", "2045" + std::to_string(i));
        contact(1, 100, "Lena", "Berg", "lena@example.com", true);
        contact(2, 100, "Jonas", "Berg");
        contact(3, 100, "Mia", "Kurz");
        // Bo Chen's is short: no address, no contact.
        customer(101, "Bo Chen");
        model()->reloadCustomerData();
        ConfigManager::sharedInstance()->setModelDescArray(std::vector<std::string>(7, "1"));
        showMain();
        if (HasFatalFailure())
            return;
        desk = std::make_unique<Desk>(app->window());
        ASSERT_TRUE(desk->desktop);
    }

    void TearDown() override
    {
        desk.reset();
        CustomerFixture::TearDown();
    }

    // Customers, by a click on its tab.
    void openCustomers()
    {
        auto tabs = app->tabBarController();
        desk->clickAt(appDriver->centerOf(tabs->itmeButtonArray()[UITabBarControllerExt::TabCustomer]));
        ASSERT_TRUE(desk->waitFor([&] {
            auto navigation = std::dynamic_pointer_cast<UINavigationController>(tabs->selectedViewController());
            screen = navigation ? std::dynamic_pointer_cast<CustomerViewController>(navigation->topViewController())
                                : nullptr;
            return screen != nullptr;
        }));
        appDriver->advance(1);
    }

    // A click on the customer named `name` in the list.
    void choose(const std::string& name)
    {
        auto list = screen->customerList()->tableCustomer()->tableView();
        std::shared_ptr<UITableViewCell> row;
        for (const auto& cell : list->visibleCells())
            if (appDriver->isShown(cell) && containsLabel(*cell, name))
                row = cell;
        ASSERT_TRUE(row) << name;
        desk->clickAt(appDriver->centerOf(row));
        ASSERT_TRUE(desk->waitFor([&] {
            auto shown = screen->customerInfo()->personInfo();
            return shown && shown->name == std::optional<std::string>(name);
        })) << name;
        appDriver->advance(1);
    }

    static bool containsLabel(const UIView& view, const std::string& text)
    {
        for (const auto& sub : view.subviews()) {
            auto label = std::dynamic_pointer_cast<UILabel>(sub);
            if ((label && label->text() == text) || containsLabel(*sub, text))
                return true;
        }
        return false;
    }

    std::shared_ptr<UITableView> card() const { return screen->customerInfo()->tableCustomerInfo(); }

    // `steps` clicks of the wheel (button 4 up, 5 down) over the middle of the card.
    void wheel(const std::string& button, int steps)
    {
        auto table = card();
        const CGRect onScreen = table->convertRectToView(table->bounds(), nullptr);
        desk->clickAt(CGPointMake(CGRectGetMidX(onScreen), CGRectGetMidY(onScreen)), button, steps);
    }

    // The card's own offset after `steps` wheel clicks down from `from`, kept within its content.
    CGFloat afterWheelDown(CGFloat from, int steps) const
    {
        const CGFloat bottom = std::max<CGFloat>(0, card()->contentSize().height - card()->bounds().size.height);
        return std::min(bottom, from + static_cast<CGFloat>(steps * UIDesktopWindow::kWheelStep));
    }

    // Basic Information: the header and the rows of section 1.
    CGRect basicInformation() const { return card()->rectForSection(1); }

    std::shared_ptr<CustomerViewController> screen;
    std::unique_ptr<Desk> desk;
};

TEST_F(NewCustomerFormDesktopTest, NewOpensTheFormAtItsTopAndTheWheelScrollsItBothWays)
{
    openCustomers();
    choose("Anna Berg");
    // Her details wheeled down until Basic Information is out of view.
    const int down = static_cast<int>(std::ceil(CGRectGetMaxY(basicInformation()) / UIDesktopWindow::kWheelStep)) + 1;
    const CGFloat scrolled = afterWheelDown(0, down);
    ASSERT_GT(scrolled, CGRectGetMaxY(basicInformation())) << "Anna Berg's card is long enough";
    wheel("5", down);
    ASSERT_TRUE(desk->waitFor([&] { return card()->contentOffset().y == scrolled; })) << card()->contentOffset().y;

    desk->clickAt(appDriver->centerOf(screen->customerList()->addNewCustomerButton()));
    ASSERT_TRUE(desk->waitFor([&] { return screen->customerInfo()->customerType() == 1; }));
    appDriver->advance(1);
    EXPECT_EQ(card()->contentOffset().y, 0) << "the new form opens at its top";
    EXPECT_TRUE(CGRectContainsRect(card()->bounds(), basicInformation())) << "Name, Phone and Bank Account are in view";

    // The wheel takes the form down and brings it back up.
    const CGFloat lower = afterWheelDown(0, 2);
    ASSERT_GT(lower, 0) << "the form is taller than the card";
    wheel("5", 2);
    ASSERT_TRUE(desk->waitFor([&] { return card()->contentOffset().y == lower; })) << card()->contentOffset().y;
    wheel("4", 10);
    EXPECT_TRUE(desk->waitFor([&] { return card()->contentOffset().y == 0; })) << card()->contentOffset().y;
}

TEST_F(NewCustomerFormDesktopTest, AShortCardChosenAfterALongOneWheeledToItsEndShowsWithinItsEnds)
{
    openCustomers();
    choose("Anna Berg");
    // Her card wheeled to its end, then a customer with a short card chosen.
    const int down = static_cast<int>(std::ceil(card()->contentSize().height / UIDesktopWindow::kWheelStep));
    const CGFloat scrolled = afterWheelDown(0, down);
    wheel("5", down);
    ASSERT_TRUE(desk->waitFor([&] { return card()->contentOffset().y == scrolled; })) << card()->contentOffset().y;
    choose("Bo Chen");
    const CGFloat bottom = std::max<CGFloat>(0, card()->contentSize().height - card()->bounds().size.height);
    ASSERT_LT(bottom, scrolled) << "Bo Chen's card is the shorter";
    EXPECT_LE(card()->contentOffset().y, bottom) << "the short card is shown past its end";
}

}  // namespace
