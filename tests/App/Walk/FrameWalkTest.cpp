// The frame's screens in the walk: the main screen's home tab and the
// settings sheet over it.

#include "Walk.h"

#include "Classes/Frame/TabBarItemButton.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Database/ConfigManager.h"
#include "Network/Protocol/LoginMode.h"
#include "support/ScreenTest.h"

namespace {

class FrameWalk : public WalkTest<ScreenTest> {
protected:
    void showHome()
    {
        signIn("acme", "ann");
        ConfigManager::sharedInstance()->setModelDescArray(std::vector<std::string>(7, "1"));
        showMain();
    }
};

TEST_P(FrameWalk, Home)
{
    showHome();
    EXPECT_TRUE(looksRight(*app->window(), picture("home")));
}

TEST_P(FrameWalk, Settings)
{
    showHome();
    appDriver->tap(app->tabBarController()->settingsBtn());
    appDriver->advance(1);
    ASSERT_TRUE(app->tabBarController()->presentedViewController());
    EXPECT_TRUE(looksRight(*app->window(), picture("settings")));
}

INSTANTIATE_WALK(FrameWalk);

}  // namespace
