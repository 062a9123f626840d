#pragma once

// The whole application launched on its welcome screen, its messages going
// over the real engine to the fake company server on the loopback, as a
// salesperson's first morning: a test fills the server, then launches.

#include "LoginScreenFixture.h"

#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Network/HTTP/Reachability.h"
#include "Network/Protocol/HttpNetworkCtrl.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/UIKit/UIApplication.h"
#include "support/FakeCompanyServer.h"
#include "support/RequestsDrain.h"
#include "support/ServerSettings.h"
#include "support/TestWelcomeScreen.h"

class LaunchedApplicationFixture : public LoginScreenFixture {
protected:
    void SetUp() override
    {
        LoginScreenFixture::SetUp();
        // Messages go over the real engine to the server on the loopback.
        frontDoor.reset();
    }

    void TearDown() override
    {
        cancelAllRequestsAndDrainTransport();
        installTestWelcomeScreen();
        appDriver.reset();
        if (app)
            app->window()->setRootViewController(nullptr);
        app.reset();
        server.stop();
        LoginScreenFixture::TearDown();
    }

    // Starts the server as the test filled it, and the application on its welcome screen.
    void launch()
    {
        ASSERT_TRUE(server.start());
        auto defaults = NSUserDefaults::standardUserDefaults();
        // The same version as the bundle's: the launch keeps these server settings.
        defaults->setObjectForKey(
            NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString"), "App_version");
        pointSettingsAtServer(server);
        demoSwitches(true, true);
        HttpNetworkCtrl::sharedInstance()->shouldReportChunk = [] { return false; };

        CorvelleAppDelegate::setWelcomeScreenFactory([] { return std::make_shared<WeclomeViewController>(); });
        app = std::make_shared<CorvelleAppDelegate>();
        UIApplication::sharedApplication()->setDelegate(app);
        UIApplication::sharedApplication()->launch();
        // Whether the test machine reaches the public internet is no part of
        // this road: a lost-network note would cancel the downloads under way.
        if (auto probe = app->hostReach())
            probe->stopNotifier();
        appDriver = std::make_unique<UIDriver>(app->window());
        appDriver->settle();
    }

    std::shared_ptr<WeclomeViewController> welcome() const
    {
        return std::dynamic_pointer_cast<WeclomeViewController>(app->window()->rootViewController());
    }

    FakeCompanyServer server;
};
