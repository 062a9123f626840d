// A new order begun in the catalogue while a stored order's signature waits
// on its PDF, at a desk, by clicks. Storing the signed order at a sign-out
// leaves the new order as it was: the one the catalogue adds to, its count on
// its tile and on the order tab. And as two orders wait, each question at the
// sign-out says which order it is about.

#include "SignedOrderDesk.h"

#include "Classes/Frame/LoginPopController.h"
#include "Classes/OrderStore/QuoteOrderStore.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIImage.h"

#include <fstream>

namespace {

class StoredOrderCountsDesktopTest : public SignedOrderCatalogueDeskTest {
protected:
    // A long press on the logo, and the way back to sign-in it offers.
    void signOutByTheLogo()
    {
        auto tabs = app->tabBarController();
        const CGPoint logo = appDriver->centerOf(tabs->btnLogo());
        desk->xdotool({ "mousemove", "--window", desk->id(), std::to_string(static_cast<int>(logo.x)),
            std::to_string(static_cast<int>(logo.y)), "mousedown", "1" });
        // The press is held while the clock moves on.
        const bool offered = desk->waitFor([&] {
            appDriver->advance(0.25);
            return tabs->logoutPopController() && tabs->logoutPopController()->isPopoverVisible();
        });
        desk->xdotool({ "mouseup", "1" });
        ASSERT_TRUE(offered);
        appDriver->advance(1);
        auto pop = std::dynamic_pointer_cast<LoginPopController>(tabs->logoutPopController()->contentViewController());
        ASSERT_TRUE(pop);
        click(pop->gobackButton());
    }

    // The question "Save the changes?" once it shows, by its title.
    std::string questionTitle()
    {
        const std::string question = text("SAVECHANGES");
        EXPECT_TRUE(desk->waitFor([&] { return alertSaying(question) != nullptr; }));
        auto alert = alertSaying(question);
        return alert ? alert->title() : std::string();
    }
};

TEST_F(StoredOrderCountsDesktopTest, StoringASignedOrderLeavesTheNewOneWithItsCounts)
{
    showMain(UITabBarControllerExt::TabCatalog);
    appDriver->advance(1);
    desk = std::make_unique<Desk>(app->window());
    ASSERT_TRUE(desk->desktop);

    // An order begun by the cart, given its customer, saved, and signed on its PDF.
    clickTheCartOf(7, [&] { return store->curQuoteOrder && store->curQuoteOrder->items.size() == 1u; });
    if (HasFatalFailure())
        return;
    click(app->tabBarController()->quoteOrderBtn());
    std::shared_ptr<QuoteOrderViewController> editor;
    ASSERT_TRUE(desk->waitFor([&] { return (editor = top<QuoteOrderViewController>()) != nullptr; }));
    appDriver->advance(1);
    editAndPickTheCustomer(*editor);
    if (HasFatalFailure())
        return;
    click(editor->btnSave());
    ASSERT_TRUE(desk->waitFor([&] { return editor->state() == QuoteOrderViewController::StateStored; }));
    appDriver->advance(1);
    auto signedOrder = editor->quoteOrder();
    auto pdf = openThePdf(*editor);
    ASSERT_TRUE(pdf);
    sign(*pdf);
    if (HasFatalFailure())
        return;
    const auto drawn = signedOrder->signature;
    ASSERT_FALSE(isBlank(drawn));

    // The cart begins a new order beside it, counted on both badges.
    clickTheCartOf(11, [&] { return store->curQuoteOrder && store->curQuoteOrder != signedOrder; });
    if (HasFatalFailure())
        return;
    auto newOrder = store->curQuoteOrder;
    ASSERT_EQ(newOrder->items.size(), 1u);
    auto tile = tileOf(11);
    ASSERT_TRUE(tile);
    EXPECT_EQ(cartBadge(*tile), "1");
    EXPECT_EQ(orderTabBadge(), "1");

    // Two orders wait: each question names its own. Save stores the signature.
    signOutByTheLogo();
    if (HasFatalFailure())
        return;
    const std::string first = questionTitle();
    EXPECT_NE(first, text("ORDERCHANGED"));
    EXPECT_NE(first.find(kCustomer), std::string::npos) << first;
    answer(text("SAVECHANGES"), 1);
    if (HasFatalFailure())
        return;
    const std::string second = questionTitle();
    EXPECT_NE(second, text("ORDERCHANGED"));
    EXPECT_NE(second, first);
    EXPECT_NE(second.find(text("ORDERLINE")), std::string::npos) << second;
    EXPECT_EQ(second.find(kCustomer), std::string::npos) << second;
    if (auto png = UIImagePNGRepresentation(desk->screenshot())) {
        std::ofstream out(UIDriver::snapshotPath("desktop-second-order-question.png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
    auto stored = store->fetchQuoteOrdersCondition(0, std::nullopt);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->signature, drawn);

    // The new order is still the one the catalogue adds to, with its counts.
    EXPECT_EQ(store->curQuoteOrder, newOrder);
    EXPECT_EQ(orderTabBadge(), "1");
    EXPECT_EQ(cartBadge(*tile), "1");

    // Escape keeps the person signed in, with the new order.
    desk->keys({ "Escape" });
    ASSERT_TRUE(desk->waitFor([&] { return alertSaying(text("SAVECHANGES")) == nullptr; }));
    appDriver->advance(1);
    EXPECT_FALSE(app->rootIsWelcomeScreen());
    clickTheCartOf(11, [&] { return newOrder->items.size() == 1u && newOrder->items[0]->quantity == 2; });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(store->curQuoteOrder, newOrder);
    tile = tileOf(11);
    ASSERT_TRUE(tile);
    EXPECT_EQ(cartBadge(*tile), "2");
    EXPECT_EQ(orderTabBadge(), "1");
}

}  // namespace
