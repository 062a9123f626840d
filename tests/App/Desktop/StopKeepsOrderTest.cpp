// A stop no one can answer (SIGTERM from the desktop's session, or SIGINT):
// the application, in a process of its own, is writing an order (a line, a
// note, a new customer's name still being typed) when the signal comes. The
// signal only asks for the stop; the main thread stores the order before the
// process ends, and the order list of the next start shows it. A logout the
// session forces asks no one either, and keeps the order the same way.

#include "Classes/QuoteOrder/QuoteOrderFixture.h"
#include "support/ChosenTab.h"

#include "App/StopSignals.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryController.h"
#include "Classes/QuoteOrder/QuoteOrderViewController.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Database/ConfigEntity.h"
#include "Database/ConfigManager.h"
#include "Platform/Foundation/AppEnvironment.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UITextField.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const std::string kNote = "Call before delivery";
const std::string kCustomer = "Harbour Traders";
constexpr const char* kHomeVariable = "CORVELLE_STOPPED_HOME";

class StopKeepsOrderDeathTest : public QuoteOrderStoreTest {
protected:
    void SetUp() override
    {
        // The child starts afresh, as a process of the application does.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        QuoteOrderStoreTest::SetUp();
        ASSERT_TRUE(turnModulesOn());
    }

    static bool turnModulesOn()
    {
        auto modules = std::make_shared<ConfigEntity>();
        modules->configType = "configuration";
        modules->desc = "1,1,1,1,1,1,1";
        return ConfigManager::sharedInstance()->syncConfigData(EntityList<ConfigEntity> { modules });
    }

    void TearDown() override
    {
        StopSignals::unwatch();
        QuoteOrderStoreTest::TearDown();
    }

    std::shared_ptr<UIViewController> orderTabTop() const { return topOfChosenTab<UIViewController>(*app); }

    // The child: the application on the home the parent named, an order
    // written and not saved, then SIGTERM to itself. Exits 0 once the
    // application has stopped.
    [[noreturn]] void writeOrderThenStop()
    {
        // The parent's home and client database, in place of the child's own.
        const char* parentHome = std::getenv(kHomeVariable);
        if (!parentHome)
            std::_Exit(3);
        QuoteOrderStore::freeInstance();
        ConfigManager::freeInstance();
        DataAccessManager::releaseDataModel();
        AppEnvironment::setHomeDirectory(parentHome);
        NSUserDefaults::resetStandardUserDefaults();
        signIn("Acme", "sales01");
        if (!turnModulesOn())
            std::_Exit(3);
        store = QuoteOrderStore::sharedQuoteOrderStore();
        store->addToOrder(product(7, 2));
        showMain(UITabBarControllerExt::TabQuoteOrder);
        appDriver->advance(1);
        auto editor = std::dynamic_pointer_cast<QuoteOrderViewController>(orderTabTop());
        if (!editor) {
            auto top = orderTabTop();
            std::fprintf(stderr, "no editor on the order tab: %s\n", top ? typeid(*top).name() : "nothing");
            std::_Exit(4);
        }
        appDriver->tap(editor->txtNote());
        appDriver->typeText(kNote);
        appDriver->tap(editor->txtCustomerName());
        appDriver->typeText(kCustomer);
        if (!editor->txtCustomerName()->isFirstResponder() || !editor->hasUnsavedWork())
            std::_Exit(5);

        if (!StopSignals::watch())
            std::_Exit(6);
        kill(getpid(), SIGTERM);
        const bool stopped
            = pumpMainRunLoopUntil([] { return UIApplication::sharedApplication()->hasTerminated(); }, 30)
            && logged("stop requested");
        std::fprintf(stderr, "%s\n", stopped ? "the stop was requested and done" : "the application did not stop");
        std::fflush(stderr);
        // Its pictures may still be read on workers: the process ends without
        // taking its static state down under them.
        std::_Exit(stopped ? 0 : 1);
    }
};

TEST_F(StopKeepsOrderDeathTest, ASignalStoresTheOrderBeingWritten)
{
    // The child runs this test again up to the stop: the home stays the parent's.
    ASSERT_EQ(setenv(kHomeVariable, home->path().c_str(), 0), 0);
    EXPECT_EXIT(writeOrderThenStop(), ::testing::ExitedWithCode(0), "the stop was requested and done");
    unsetenv(kHomeVariable);

    // The next start: the order list shows the order, kept unsubmitted as typed.
    showMain(UITabBarControllerExt::TabQuoteOrder);
    auto list = std::dynamic_pointer_cast<QuoteOrderHistoryController>(orderTabTop());
    ASSERT_TRUE(list);
    auto orders = store->fetchQuoteOrdersCondition(2, std::nullopt);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]->customerNote(), kNote);
    EXPECT_EQ(orders[0]->customerName, kCustomer);
    ASSERT_EQ(orders[0]->items.size(), 1u);
    EXPECT_EQ(orders[0]->items[0]->quantity, 2);
    EXPECT_FALSE(orders[0]->uploaded);
    EXPECT_TRUE(appDriver->findLabel(kCustomer)) << "the order list shows the order";
}

// A logout no one is asked about (the session's: a locked user, a sign-in
// gone stale) keeps the order too, and so does one whose lines the catalogue
// added while the editor was away (a new line, or more of a line it has), or
// one the catalogue began that no editor ever opened: each is in the list at
// the next sign-in.
class KeptOrderTest : public QuoteOrderStoreTest {
protected:
    void SetUp() override
    {
        QuoteOrderStoreTest::SetUp();
        auto modules = std::make_shared<ConfigEntity>();
        modules->configType = "configuration";
        modules->desc = "1,1,1,1,1,1,1";
        ASSERT_TRUE(ConfigManager::sharedInstance()->syncConfigData(EntityList<ConfigEntity> { modules }));
    }

    std::shared_ptr<QuoteOrderViewController> openedEditor() { return topOfChosenTab<QuoteOrderViewController>(*app); }

    EntityList<QuoteOrderEntity> ordersAfterSigningInAgain()
    {
        EXPECT_TRUE(app->rootIsWelcomeScreen());
        signIn("Acme", "sales01");
        return QuoteOrderStore::sharedQuoteOrderStore()->fetchQuoteOrdersCondition(2, std::nullopt);
    }
};

TEST_F(KeptOrderTest, ALogoutTheSessionForcesKeepsTheOrderBeingWritten)
{
    store->addToOrder(product(7, 2));
    showMain(UITabBarControllerExt::TabQuoteOrder);
    appDriver->advance(1);
    auto editor = openedEditor();
    ASSERT_TRUE(editor);
    appDriver->tap(editor->txtNote());
    appDriver->typeText(kNote);

    app->showLoginPage();
    auto orders = ordersAfterSigningInAgain();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]->customerNote(), kNote);
    ASSERT_EQ(orders[0]->items.size(), 1u);
}

TEST_F(KeptOrderTest, AnOrderTheCatalogueBeganWithNoEditorOpenIsKept)
{
    store->addToOrder(product(7, 2));
    store->addToOrder(product(8, 1));
    showMain(UITabBarControllerExt::TabHome);
    appDriver->advance(1);

    app->showLoginPage();
    auto orders = ordersAfterSigningInAgain();
    ASSERT_EQ(orders.size(), 1u);
    ASSERT_EQ(orders[0]->items.size(), 2u);
    EXPECT_EQ(orders[0]->items[0]->quantity, 2);
    EXPECT_EQ(orders[0]->items[1]->quantity, 1);
    EXPECT_FALSE(orders[0]->uploaded);
}

struct AddedLater {
    const char* name;
    const char* attributes;
    size_t lines;
    int firstQuantity;
};

class KeptLinesTest : public KeptOrderTest, public ::testing::WithParamInterface<AddedLater> { };

TEST_P(KeptLinesTest, LinesTheCatalogueAddedToAnOrderInEditAreKept)
{
    store->addToOrder(product(7, 2, std::string("Colour:Blue")));
    showMain(UITabBarControllerExt::TabQuoteOrder);
    appDriver->advance(1);
    auto editor = openedEditor();
    ASSERT_TRUE(editor);
    // Saved, then opened for editing again, and more added from the catalogue's tab.
    appDriver->tap(editor->btnSave());
    ASSERT_EQ(editor->state(), QuoteOrderViewController::StateStored);
    appDriver->tap(editor->btnSave());
    ASSERT_TRUE(editor->quoteOrder()->isInEdit);
    appDriver->tap(app->tabBarController()->catalogBtn());
    appDriver->advance(1);
    store->addToOrder(product(7, 1, std::string(GetParam().attributes)));
    ASSERT_EQ(editor->quoteOrder()->items.size(), GetParam().lines);

    app->showLoginPage();
    auto orders = ordersAfterSigningInAgain();
    ASSERT_EQ(orders.size(), 1u);
    ASSERT_EQ(orders[0]->items.size(), GetParam().lines);
    EXPECT_EQ(orders[0]->items[0]->quantity, GetParam().firstQuantity);
}

INSTANTIATE_TEST_SUITE_P(Added, KeptLinesTest,
    ::testing::Values(AddedLater { "ANewLine", "Colour:Red", 2, 2 }, AddedLater { "MoreOfALine", "Colour:Blue", 1, 3 }),
    [](const ::testing::TestParamInfo<AddedLater>& row) { return std::string(row.param.name); });

}  // namespace
