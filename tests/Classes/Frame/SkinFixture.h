#pragma once

// Client "Acme" signed in over a fresh home and a bundle folder of the test's
// own (so the fallback images are the test's), with the skin read anew; the
// log's lines are kept for the test to read.

#include "Classes/Frame/SkinManager.h"
#include "Network/Protocol/LoginMode.h"
#include "Platform/Foundation/AppEnvironment.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/UIKit/UIGraphics.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class SkinFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        NSLogSetCapture([this](const std::string& line) { log.push_back(line); });
        SkinManager::resetSharedInstance();
        LoginMode::freeInstance();
        LoginMode::sharedInstance()->setClientID(std::string("Acme"));
        bundle = home.scratch() + "/bundle";
        std::filesystem::create_directories(bundle);
        AppEnvironment::setBundleDirectory(bundle);
    }
    void TearDown() override
    {
        UIGraphicsSetScreenScale(1);
        SkinManager::resetSharedInstance();
        LoginMode::freeInstance();
        NSLogSetCapture(nullptr);
    }
    std::string clientFolder() const { return home.documents() + "/acme"; }
    std::string skinFolder() const { return clientFolder() + "/SkinImages"; }

    TemporaryHome home;
    std::string bundle;
    std::vector<std::string> log;
};
