#pragma once

// A fresh application home with the built bundle, a signed-in session for the
// client "Acme" (account "sales01") and a captured log, for every test.

#include "Database/ConfigManager.h"
#include "Database/DataAccessManager.h"
#include "Database/SessionRecord.h"
#include "Database/SQLiteLayer/SQLDatabase.h"
#include "Platform/Foundation/AppEnvironment.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/UIKit/UIPasteboard.h"

#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class DatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        temporaryHome.emplace();
        home = temporaryHome->path();
        UIPasteboard::setSharedFolder(home + "/Pasteboards");
        NSLogSetCapture([this](const std::string& line) { logLines.push_back(line); });
        programSource = CurrentSession::setSource(nullptr);
        signIn("Acme", "sales01");
    }

    void TearDown() override
    {
        DataAccessManager::releaseDataModel();
        ConfigManager::freeInstance();
        CurrentSession::setSource(std::move(programSource));
        NSLogSetCapture(nullptr);
        Clock::setSource(nullptr);
        temporaryHome.reset();
    }

    // The data layer is told who is signed in the way the session above it
    // tells it, so these tests need nothing above the data layer.
    virtual void signIn(const std::string& client, const std::string& account)
    {
        DataAccessManager::releaseDataModel();
        signedIn = SessionRecord { client, account, 0 };
        CurrentSession::setSource([this] { return signedIn; });
    }

    std::shared_ptr<DataAccessManager> dam() { return DataAccessManager::sharedDataModel(); }
    std::shared_ptr<SQLDatabase> db() { return SQLDatabase::sharedDataBase(); }

    bool logged(const std::string& fragment) const
    {
        for (const auto& line : logLines) {
            if (line.find(fragment) != std::string::npos)
                return true;
        }
        return false;
    }

    // Runs a statement on the open client database and answers the first column of its first row as text.
    std::string scalar(const std::string& sql)
    {
        dam();
        return db()->stringForQuery(sql).value_or("<null>");
    }

    std::optional<TemporaryHome> temporaryHome;
    std::string home;
    std::vector<std::string> logLines;
    SessionRecord signedIn;
    // Who the program says is signed in, when a program above this layer runs these tests.
    std::function<SessionRecord()> programSource;
};
