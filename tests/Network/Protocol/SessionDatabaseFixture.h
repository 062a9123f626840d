#pragma once

// The data layer's fixture with the session signed in as well: for tests of
// code above the data layer, which reads who is signed in from the session.

#include "Database/DatabaseFixture.h"
#include "Network/Protocol/LoginMode.h"

class SessionDatabaseFixture : public DatabaseFixture {
protected:
    void TearDown() override
    {
        DatabaseFixture::TearDown();
        LoginMode::freeInstance();
    }

    void signIn(const std::string& client, const std::string& account) override
    {
        DatabaseFixture::signIn(client, account);
        CurrentSession::setSource(&LoginMode::signedInRecord);
        LoginMode::freeInstance();
        auto session = LoginMode::sharedInstance();
        session->setClientID(client);
        session->setAcountID(account);
    }
};
