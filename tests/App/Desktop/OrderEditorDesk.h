#pragma once

// A new order in its editor, on the tests' private display: the fixture of
// the desk tests that type into an order.

#include "Desk.h"

#include "Classes/QuoteOrder/QuoteOrderFixture.h"
#include "Classes/QuoteOrder/QuoteOrderViewController.h"
#include "Database/ConfigEntity.h"
#include "Database/ConfigManager.h"
#include "Platform/UIKit/UINavigationController.h"

#include <utility>
#include <vector>

class OrderEditorDeskTest : public QuoteOrderStoreTest {
protected:
    void TearDown() override
    {
        desk.reset();
        if (auto r = UIResponder::currentFirstResponder())
            r->resignFirstResponder();
        editor.reset();
        navigation.reset();
        store->curQuoteOrder.reset();
        QuoteOrderStoreTest::TearDown();
    }

    // A new order of `lines` (product id, quantity) with every module on,
    // its prices open to change where `pricesOpen`, shown in its editor on the desk.
    void showNewOrder(const std::vector<std::pair<int, int>>& lines, bool pricesOpen)
    {
        auto modules = std::make_shared<ConfigEntity>();
        modules->configType = "configuration";
        modules->desc = "1,1,1,1,1,1,1";
        EntityList<ConfigEntity> config { modules };
        if (pricesOpen) {
            auto price = std::make_shared<ConfigEntity>();
            price->configType = "modify_price";
            price->desc = "1";
            config.push_back(price);
        }
        ASSERT_TRUE(ConfigManager::sharedInstance()->syncConfigData(config));
        for (const auto& [id, quantity] : lines)
            store->addToOrder(product(id, quantity));
        auto order = store->createNewQuoteOrder();
        store->addQuoteOrder.reset();
        navigation = UINavigationController::withRootViewController(std::make_shared<UIViewController>());
        showRoot(navigation);
        editor = std::make_shared<QuoteOrderViewController>();
        editor->setState(QuoteOrderViewController::StateNew);
        editor->setQuoteOrder(order);
        editor->setIsOrderChanged(true);
        navigation->pushViewControllerAnimated(editor, false);
        driver->advance(1);
        desk = std::make_unique<Desk>(window);
        ASSERT_TRUE(desk->desktop);
    }

    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<QuoteOrderViewController> editor;
    std::unique_ptr<Desk> desk;
};
