#pragma once

// The catalogue's tab on the tests' private display: the fixture of the desk
// tests that click and scroll the product grid.

#include "Desk.h"

#include "support/ChosenTab.h"
#include "Classes/Catalog/CatalogFixture.h"
#include "Classes/Catalog/CatalogViewController.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Platform/UIKit/UINavigationController.h"

class CatalogueDeskTest : public CatalogTest {
protected:
    void TearDown() override
    {
        desk.reset();
        catalogue.reset();
        CatalogTest::TearDown();
    }

    // The main screen on the catalogue's tab, with the products the test
    // stored, put on the desk.
    void showCatalogue()
    {
        showMain(UITabBarControllerExt::TabCatalog);
        catalogue = topOfChosenTab<CatalogViewController>(*app);
        ASSERT_TRUE(catalogue);
        desk = std::make_unique<Desk>(app->window());
        ASSERT_TRUE(desk->desktop);
    }

    std::shared_ptr<CatalogViewController> catalogue;
    std::unique_ptr<Desk> desk;
};
