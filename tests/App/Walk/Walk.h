#pragma once

// The screens' walk: every screen and pop-up opened as a person opens it, in
// English and in Chinese, and looked at as the tour looks at its pictures:
// a text cut by its box, a view drawn partly over another, or a part of the
// window nothing paints fails the walk, unless the screens mean it (the
// tour's list of intended findings, with their reasons). Each look leaves
// the picture and its findings in the build's screen-walk folder, for a
// person to look at.

#include "App/Tour/TourLayoutCheck.h"
#include "Classes/Frame/LanguageManager.h"
#include "Platform/UIKit/UIViewRendering.h"
#include "Platform/UIKit/UIWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

// The languages of the walk, with the suffix of their pictures' names.
struct WalkLanguage {
    long code;
    const char* suffix;
};
inline constexpr WalkLanguage kWalkLanguages[] = { { 1, "en" }, { 2, "cn" } };

inline void PrintTo(const WalkLanguage& language, std::ostream* out) { *out << language.suffix; }
inline std::string walkLanguageName(const ::testing::TestParamInfo<WalkLanguage>& param) { return param.param.suffix; }

// A walk's suite run in both languages ("Languages/en", "Languages/cn").
#define INSTANTIATE_WALK(suite)                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Languages, suite, ::testing::ValuesIn(kWalkLanguages), walkLanguageName)

// A walk's test, run once in each language: the language is chosen as the
// settings sheet chooses it, before the test opens anything.
template <typename Fixture> class WalkTest : public Fixture, public ::testing::WithParamInterface<WalkLanguage> {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        LanguageManager::sharedInstance()->setCurrentLanguage(GetParam().code);
    }

    // `name` with the language's suffix ("favourites_en").
    std::string picture(const std::string& name) const { return "walk_" + name + "_" + GetParam().suffix; }
};

// Looks at the window as it is drawn now; the findings that are not intended
// make the failure's message.
inline ::testing::AssertionResult looksRight(UIWindow& window, const std::string& picture)
{
    std::filesystem::create_directories("screen-walk");
    const std::string base = "screen-walk/" + picture;
    UIViewRenderToPNG(window, base + ".png");
    std::FILE* findings = std::fopen((base + ".txt").c_str(), "w");
    const size_t defects = TourCheckLayout(picture, window, findings);
    if (findings)
        std::fclose(findings);
    if (defects == 0)
        return ::testing::AssertionSuccess();
    std::ifstream in(base + ".txt");
    std::string message, line;
    while (std::getline(in, line))
        if (line.find(" defect in ") != std::string::npos)
            message += "\n  " + line;
    return ::testing::AssertionFailure() << defects << " finding(s) in " << picture << ":" << message;
}
