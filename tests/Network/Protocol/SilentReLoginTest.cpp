// The session's silent sign-in when the network comes back, refused by the
// server: the person is asked whether to stay offline or sign in again.

#include "Classes/Frame/Language.h"
#include "Database/SharedNames.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/SessionCommands.h"
#include "Network/Protocol/SessionServices.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIAlertView.h"
#include "support/ScreenTest.h"

#include <gtest/gtest.h>

namespace {

using SilentReLoginTest = ScreenTest;

TEST_F(SilentReLoginTest, ARefusedReLoginOffersToStayOfflineOrSignInAgain)
{
    int loggedOut = 0;
    SessionServices::services().showLoginPage = [&loggedOut] { ++loggedOut; };
    auto session = LoginMode::sharedInstance();
    // The session starts offline with the account's stored client, account and password, so the
    // silent sign-in has credentials to send when the network notification arrives.
    session->setClientID(std::string("ACME"));
    session->setAcountID(std::string("sales1"));
    session->setPassword(std::string("secret"));
    session->setLoginType(LoginMode::kLoginTypeOffline);
    // The front door answers each sign-in command with status 206 and the message "Wrong password"
    // after 0.2 seconds, so the driver's advance of 0.5 below lets the reply arrive before the
    // alert is looked for.
    frontDoor->replyTo(CommandCode::Login,
        R"({"content":"","results":[{"detail":"","message":"Wrong password","status":"206"}]})", 0.2);

    // CANCEL is answered first and OK second; each pass posts the network notification again, so
    // each pass sends its own sign-in and raises its own alert.
    for (const char* answer : { "CANCEL", "OK" }) {
        NSNotificationCenter::defaultCenter().postNotificationName(kNetconnectNotification);
        driver->advance(0.5);
        auto alert = driver->visibleAlert();
        ASSERT_TRUE(alert) << answer;
        // Tag 256 is the tag the alert carries; the test pins it together with the title, message
        // and button order.
        EXPECT_EQ(alert->tag(), 256);
        EXPECT_EQ(alert->title(), text("NOTIFICATION"));
        // The message joins the localized text for the reply's status, 206 here, with the text
        // that asks whether to stay offline or sign in again.
        EXPECT_EQ(alert->message(), text("206") + text("STAYOFFLINEORLOGIN"));
        ASSERT_EQ(alert->numberOfButtons(), 2);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), text("CANCEL"));
        EXPECT_EQ(alert->buttonTitleAtIndex(1), text("OK"));
        ASSERT_TRUE(driver->tapAlertButton(text(answer)));
        // Staying offline keeps the session; OK asks the frame to sign out.
        EXPECT_EQ(loggedOut, std::string(answer) == "OK" ? 1 : 0) << answer;
        // After CANCEL the login type is set back to offline, so the second notification starts
        // from the same state as the first.
        if (std::string(answer) == "CANCEL")
            session->setLoginType(LoginMode::kLoginTypeOffline);
    }
    // One sign-in command per notification: two passes give two messages.
    EXPECT_EQ(frontDoor->messagesFor(CommandCode::Login).size(), 2u);
}

// Every silent sign-in (order store, synchronisation, library) applies its
// reply through the session the one way.
TEST_F(SilentReLoginTest, AReLoginsReplySetsTheSessionTheOneWay)
{
    // The first fields are the reply the server gives: status and the optional sign-in fields, and
    // whether it is a sign-in reply at all. The last four are the session's expected type, session
    // id, vendor id and client id afterwards.
    struct Case {
        const char* name;
        std::optional<std::string> status, sessionId, vendorId, clientId;
        bool isLoginReply;
        int type;
        const char* session;
        int vendor;
        const char* client;
    };
    const Case cases[] = {
        { "signed in", "200", "S-NEW", "77", "ACME2", true, LoginMode::kLoginTypeOnline, "S-NEW", 77, "ACME2" },
        { "a blank client id keeps the typed one", "200", "S-NEW", "77", "  ", true, LoginMode::kLoginTypeOnline,
            "S-NEW", 77, "ACME" },
        { "a success that is no sign-in reply", "200", {}, {}, {}, false, LoginMode::kLoginTypeOnline, "S-OLD", 5,
            "ACME" },
        { "the server could not be reached", "999", "S-NEW", "77", "ACME2", true, LoginMode::kLoginTypeOffline, "S-OLD",
            5, "ACME" },
        { "refused", "206", "S-NEW", "77", "ACME2", true, LoginMode::kLoginTypeNone, "S-OLD", 5, "ACME" },
    };
    auto session = LoginMode::sharedInstance();
    // Each case first resets the session to offline, S-OLD, vendor 5 and client ACME. Where a
    // reply leaves these alone, the expected values are exactly those, as in the 999 and 206
    // cases.
    for (const auto& c : cases) {
        session->setLoginType(LoginMode::kLoginTypeOffline);
        session->setSessionId(std::string("S-OLD"));
        session->setVendorId(5);
        session->setClientID(std::string("ACME"));
        std::shared_ptr<NetBaseRst> reply;
        // A sign-in reply carries the session, vendor and client ids. A plain reply carries only
        // its status, so a 200 on it turns the session online but keeps S-OLD, 5 and ACME.
        if (c.isLoginReply) {
            auto login = std::make_shared<LoginRst>();
            login->sessionId = c.sessionId;
            login->vendor_id = c.vendorId;
            login->clientId = c.clientId;
            reply = login;
        } else {
            reply = std::make_shared<NetBaseRst>();
        }
        reply->status = c.status;
        // The call returns true exactly when the session ends online. For example, "refused" with
        // 206 returns false and leaves the login type at none.
        EXPECT_EQ(session->applyReloginReply(*reply), c.type == LoginMode::kLoginTypeOnline) << c.name;
        EXPECT_EQ(session->loginType(), c.type) << c.name;
        EXPECT_EQ(session->sessionId(), std::optional<std::string>(c.session)) << c.name;
        EXPECT_EQ(session->vendorId(), c.vendor) << c.name;
        EXPECT_EQ(session->clientID(), std::optional<std::string>(c.client)) << c.name;
    }
}

}  // namespace
