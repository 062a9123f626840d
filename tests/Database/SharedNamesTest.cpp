/*
 * Runs a table of constant and literal pairs through a character comparison and a set of texts
 * already seen, so a constant that changes its text, or a text that two constants share, fails
 * under that constant's own name.
 */
#include "Database/SharedNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The texts are what the screens and the session have always posted and
// stored: a renamed constant must keep its text, and no two names may share
// one, or a screen would hear another's notification.
TEST(SharedNames, KeepTheirTextsAndNoTwoShareOne)
{
    // Each case pairs a shared constant with the literal text it must still spell.
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        { kAppWillEnterBackgoundNotification, "AppWillEnterBackgound" },
        { kAppWillEnterForegroudNotification, "AppWillEnterForegroud" },
        { kNetconnectNotification, "netconnect" },
        { kNetUnconnectNotification, "netUnconnect" },
        { kUploadCustomerRespondNotification, "UPLOADCUSTOMERRESPOND" },
        { kSettingsSwitchChangeNotification, "SETTINGS_SWITCH_CHANGE_NOTIFATION" },
        { kSetCatalogLayOutNotification, "setCatalogLayOut" },
        { kAppearOrHiddenMasterViewNotification, "AppearOrHiddenMasterView" },
        { kChangeMasterViewStateNotification, "changeMasterViewState" },
        { kDetailOnClickTagListenerNotification, "detailOnClickTagListener" },
        { kBtnBackClickNotification, "btnBackClick" },
        { kDisplayFourColumnNotification, "displayFourColumn" },
        { kRefushRightDataNotification, "refushRightData" },
        { kRefushAllproductsEntityNotification, "refushAllproductsEntity" },
        { kSwitchProductStyleNotification, "switchProductStyle" },
        { kSortProductNotification, "SORT_PRODUCT" },
        { kChangeTitleToTagsNotification, "changeTitleToTags" },
        { kChangeisAllStateNotification, "changeisAllState" },
        { kDidSelectToFromNotification, "didSelectToFromNotification" },
        { kDisplayCatalogNotification, "display_catalog" },
        { kReloadLibraryCatalogNotification, "reloadlibrarycatalog" },
        { kDeselectLibraryCatalogNotification, "deselectlibrarycatalog" },
        { kShowLibraryMasterViewNotification, "ShowLibraryMasterView" },
        { kHideLibraryMasterViewNotification, "HideLibraryMasterView" },
        { kAddDeleteFileBtnNotification, "addDeleteFileBtn" },
        { kStopViewVideoNotification, "stopViewVideo" },
        { kNeedreloadcatelogFlag, "Needreloadcatelog" },
        { kNeedreloadlibraryFlag, "Needreloadlibrary" },
        { kNeedreloadcustomerFlag, "Needreloadcustomer" },
    };
    // A text goes into the set the first time it is met, so a second constant with the same text
    // finds it already there.
    std::set<std::string> seen;
    for (const auto& c : cases) {
        // EXPECT_STREQ compares characters rather than pointers, so it holds wherever the
        // constant's storage lives.
        EXPECT_STREQ(c.name, c.text);
        // The second member of insert's result is false when the text was already present, which
        // fails and prints the constant that repeats it.
        EXPECT_TRUE(seen.insert(c.name).second) << c.name;
    }
}

}  // namespace
