#pragma once

// The screen a test finds on top of the main screen's chosen tab.

#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Platform/UIKit/UINavigationController.h"

#include <memory>

// The screen on top of the chosen tab's navigation, when it is a `Screen`.
template <typename Screen> std::shared_ptr<Screen> topOfChosenTab(CorvelleAppDelegate& app)
{
    auto navigation
        = std::dynamic_pointer_cast<UINavigationController>(app.tabBarController()->selectedViewController());
    return navigation ? std::dynamic_pointer_cast<Screen>(navigation->topViewController()) : nullptr;
}
