// The application's first morning at a desk, by real X input (xdotool) on the
// tests' private display, against the sample company on the loopback: a
// person signs in with the keyboard alone, takes the first sign-in's offer of
// the company's data with Return, and scrolls the catalogue by the wheel.

#include "Desk.h"

#include "Classes/Login/LaunchedApplicationFixture.h"

#include "Classes/Catalog/CatalogViewController.h"
#include "Classes/Catalog/DetailViewController.h"
#include "Classes/Frame/GridView.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Classes/Sync/SyncViewController.h"
#include "Database/DataAccessManager.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UINavigationController.h"

#include <gtest/gtest.h>

namespace {

class DesktopRoadTest : public LaunchedApplicationFixture {
protected:
    void SetUp() override
    {
        LaunchedApplicationFixture::SetUp();
        // At a desk the system's clock runs: every wait on this road is a real
        // one, the server's answers and the screens' moves alike.
        Clock::setSource(nullptr);
        clock.reset();
        REQUIRE_DISPLAY_TOOLS("xdotool");
        ASSERT_TRUE(server.loadCompany(CORVELLE_SAMPLE_COMPANY_DIR));
        // A first sign-in hears that the company's data wait for it.
        server.setTellDevicesOfUpdates(true);
        launch();
        if (HasFatalFailure())
            return;
        desk = std::make_unique<Desk>(app->window());
        ASSERT_TRUE(desk->desktop);
    }

    void TearDown() override
    {
        desk.reset();
        LaunchedApplicationFixture::TearDown();
    }

    std::shared_ptr<UIAlertView> offer() const
    {
        auto alert = appDriver->visibleAlert();
        return alert && alert->message() == text("HAVEUPDATE") ? alert : nullptr;
    }

    std::unique_ptr<Desk> desk;
};

TEST_F(DesktopRoadTest, SignInByKeysTakeTheOfferWithReturnAndWheelThroughTheCatalogue)
{
    auto form = welcome()->loginCheckBox();
    // The keyboard alone: Tab into the form, each field typed and left by Tab, Return to sign in.
    desk->keys({ "Tab" });
    ASSERT_TRUE(desk->waitFor([&] { return form->userNameInputText()->isFirstResponder(); }));
    desk->type("sales1");
    desk->keys({ "Tab" });
    ASSERT_TRUE(desk->waitFor([&] { return form->passWordInputText()->isFirstResponder(); }));
    desk->type("secret");
    desk->keys({ "Tab" });
    ASSERT_TRUE(desk->waitFor([&] { return form->clientIDInputText()->isFirstResponder(); }));
    desk->type("ACME");
    ASSERT_TRUE(desk->waitFor([&] { return form->clientIDInputText()->text() == "ACME"; }));
    desk->keys({ "Return" });
    // Return on the last field signs in: the form gives up the keys, and the server answers.
    ASSERT_TRUE(desk->waitFor([&] { return !form->clientIDInputText()->isFirstResponder(); }));
    const bool signedIn = pumpMainRunLoopUntil([&] { return app->tabBarController() && !welcome() && offer(); }, 60);
    std::string received;
    for (const auto& r : server.received())
        received += " " + r.command;
    ASSERT_TRUE(signedIn) << "the server received:" << received
                          << "; alert: " << (appDriver->visibleAlert() ? appDriver->visibleAlert()->message() : "none");
    EXPECT_EQ(LoginMode::sharedInstance()->loginType(), LoginMode::kLoginTypeOnline);

    // "New data is available on the server. Synchronize now?": Return says yes.
    const size_t before = server.received().size();
    desk->keys({ "Return" });
    ASSERT_TRUE(desk->waitFor([&] { return !offer(); }));
    auto tabs = app->tabBarController();
    auto navigation
        = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers().at(UITabBarControllerExt::TabSync));
    ASSERT_TRUE(navigation);
    auto sync = std::dynamic_pointer_cast<SyncViewController>(navigation->topViewController());
    ASSERT_TRUE(sync);
    ASSERT_TRUE(pumpMainRunLoopUntil(
        [&] {
            return DataAccessManager::sharedDataModel()->getAllProducts().size() == 300u
                && sync->resourceUpdateView()->btnsync()->isEnabled();
        },
        180))
        << "requests since the offer: " << server.received().size() - before;

    // A click on the catalogue's tab, then the wheel over the grid.
    desk->clickAt(appDriver->centerOf(tabs->catalogBtn()));
    ASSERT_TRUE(desk->waitFor([&] { return tabs->selectedIndex() == UITabBarControllerExt::TabCatalog; }));
    // The grid lays itself out in four columns as the tab opens; a view on
    // the move takes no pointer, as a person's wheel waits for it to stop.
    ASSERT_TRUE(desk->waitFor([] { return UIView::runningAnimations().empty(); }));
    auto catalogue = std::dynamic_pointer_cast<CatalogViewController>(
        std::dynamic_pointer_cast<UINavigationController>(tabs->selectedViewController())->topViewController());
    ASSERT_TRUE(catalogue);
    auto grid = catalogue->grid()->productShowView();
    ASSERT_EQ(catalogue->grid()->productArray().size(), 300u);
    const CGRect onScreen = grid->convertRectToView(grid->bounds(), nullptr);
    desk->clickAt(CGPointMake(CGRectGetMidX(onScreen), CGRectGetMidY(onScreen)), "5", 4);
    const CGFloat four = static_cast<CGFloat>(4 * UIDesktopWindow::kWheelStep);
    ASSERT_TRUE(desk->waitFor([&] { return grid->contentOffset().y == four; })) << grid->contentOffset().y;
}

}  // namespace
