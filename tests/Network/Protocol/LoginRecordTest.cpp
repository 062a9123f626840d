/*
 * Checks that a newly created login session starts signed out with no client, and that its login
 * record holds the account's fields but no session id.
 */
#include "Database/DatabaseFixture.h"

#include "Network/Protocol/LoginMode.h"

using LoginRecord = DatabaseFixture;

TEST_F(LoginRecord, ANewSessionIsSignedOutAndItsRecordCopiesTheAccount)
{
    // Dropping any existing shared session first means the signed-out checks below run against a
    // freshly made instance.
    LoginMode::freeInstance();
    auto session = LoginMode::sharedInstance();
    session->setClientID(std::string("Acme"));
    session->setAcountID(std::string("sales01"));
    session->setLoginType(LoginMode::kLoginTypeOnline);
    session->setPassword(std::string("pw"));
    session->setSessionId(std::string("s-1"));
    session->setUserAccess(3);
    auto info = session->loginInfo();
    session->setPassword(std::string("changed"));
    EXPECT_EQ(info->accountId, "sales01");
    EXPECT_EQ(info->clientId, "Acme");
    EXPECT_EQ(info->passWord, "pw") << "the record is a copy";
    EXPECT_EQ(info->userAccess, 3);
    EXPECT_FALSE(info->sessionId);
    LoginMode::freeInstance();
    EXPECT_EQ(LoginMode::sharedInstance()->loginType(), LoginMode::kLoginTypeNone);
    EXPECT_FALSE(LoginMode::sharedInstance()->clientID());
    // Freed again so the next test also starts from a fresh session.
    LoginMode::freeInstance();
}
