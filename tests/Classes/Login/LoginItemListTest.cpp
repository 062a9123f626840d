// The strip of sign-in shortcuts under the form: how tiles are laid out and
// paged, signing in with a tap, the edit mode of a long press, and deleting
// demo and saved shortcuts (the saved sign-in stays for the completion).

#include "Database/SharedNames.h"
#include "LoginScreenFixture.h"

#include "Classes/Frame/StyledPageControl.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NSNotificationCenter.h"

#include <cmath>
#include <sys/stat.h>

namespace {

using ShortcutStripTest = LoginScreenFixture;

// Builds count saved sign-ins, each marked "YES" for a shortcut; entry i has user "user<i>" and
// client "C<i>", and unlike the fixture's entry() no device id. A count of 0 gives an empty list.
std::vector<Value> savedShortcuts(int count)
{
    std::vector<Value> entries;
    for (int i = 0; i < count; ++i) {
        Value e = Value::dictionary(
            { { "Input_UserID", Value("user" + std::to_string(i)) }, { "Input_PassWord", Value("pw") },
                { "Input_ClientID", Value("C" + std::to_string(i)) }, { "INPUT_USESHORTCUT", Value("YES") } });
        entries.push_back(e);
    }
    return entries;
}

// The expected origins follow one spacing rule: the strip's free width is split into n + 3 equal
// gaps, two before the first tile, one between tiles and two after the last. Three tiles: (1024 -
// 3 × 231) / 6 ≈ 55.17, so x ≈ 110.33, 396.5, 682.67. Four tiles to a page: (1024 - 924) / 7 ≈
// 14.29, and a fifth tile starts the next page at 1024 + 28.57.
TEST_F(ShortcutStripTest, TilesAreSpacedFourToAPage)
{
    // firstDemo turns on the first demo tile, saved is the number of saved shortcuts, x lists each
    // tile's expected left edge in order, and pages is the expected page count for the strip and
    // the page control.
    struct Case {
        bool firstDemo;
        int saved;
        std::vector<CGFloat> x;
        int pages;
    } cases[] = {
        { false, 0, {}, 1 },
        { true, 2,
            { (1024 - 693) / 6.0 * 2, (1024 - 693) / 6.0 * 2 + 231 + (1024 - 693) / 6.0,
                (1024 - 693) / 6.0 * 2 + 2 * (231 + (1024 - 693) / 6.0) },
            1 },
        { true, 4,
            { 2 * 100 / 7.0, 2 * 100 / 7.0 + (231 + 100 / 7.0), 2 * 100 / 7.0 + 2 * (231 + 100 / 7.0),
                2 * 100 / 7.0 + 3 * (231 + 100 / 7.0), 1024 + 2 * 100 / 7.0 },
            2 },
    };
    // Each case writes its defaults and then shows a new screen, so the strip is rebuilt and no
    // tile carries over from the case before.
    for (const auto& c : cases) {
        demoSwitches(c.firstDemo, false);
        saveSignIns(savedShortcuts(c.saved));
        show();
        auto strip = form()->loginItemList();
        ASSERT_EQ(strip->itemList().size(), c.x.size());
        for (size_t i = 0; i < c.x.size(); ++i) {
            const CGRect f = strip->itemList()[i]->frame();
            EXPECT_NEAR(f.origin.x, c.x[i], 0.01) << i;
            EXPECT_EQ(f.origin.y, 10);
            EXPECT_EQ(f.size.width, 231);
            EXPECT_EQ(f.size.height, 60);
        }
        EXPECT_EQ(strip->page(), c.pages);
        EXPECT_EQ(form()->pageControl()->numberOfPages(), c.pages);
        // An empty strip has no content width to check; it still counts one page.
        if (!c.x.empty()) {
            // The content spans whole pages of the 1024-point strip: 1024 for one page, 2048 for
            // two.
            EXPECT_EQ(strip->contentSize().width, 1024 * c.pages);
        }
    }
    // Labels: a demo tile says "Demo", a tile without a logo its client id.
    auto strip = form()->loginItemList();
    // The form here is the last case's (demo on, four saved), so tile 0 is the demo tile and tile
    // 1 is the first saved shortcut, whose client is "C0".
    EXPECT_EQ(strip->itemList()[0]->lblCompany()->text(), "Demo");
    EXPECT_FALSE(strip->itemList()[0]->lblCompany()->isHidden());
    EXPECT_EQ(strip->itemList()[1]->lblCompany()->text(), "C0");
    // The picture is written for a person to look at; only the writing itself is checked.
    EXPECT_TRUE(driver->renderToPNG(UIDriver::snapshotPath("WelcomeScreenShortcuts.png")));
}

TEST_F(ShortcutStripTest, EntriesNotMarkedAsShortcutsGetNoTile)
{
    demoSwitches(false, false);
    // A mark holding a single space, kept apart so the list below reads more easily.
    Value blank = entry("u2", "p", "B", " ");
    saveSignIns({ entry("u1", "p", "A", "YES"), entry("u0", "p", "Z"), blank, entry("u3", "p", "C", "NO"),
        entry("u4", "p", "D", "yes") });
    show();
    std::vector<std::string> clients;
    for (const auto& item : form()->loginItemList()->itemList())
        clients.push_back(item->clientId());
    EXPECT_EQ(clients, (std::vector<std::string> { "A", "D" }));
}

TEST_F(ShortcutStripTest, ASavedTileSignsInWithItsAccountAndAShakingTileDoesNot)
{
    demoSwitches(false, false);
    saveSignIns({ entry("sales1", "secret", "ACME", "YES") });
    show();
    auto tile = form()->loginItemList()->itemList().at(0);

    // A long press puts the strip into edit mode. While the tile shakes, a tap on it must send no
    // sign-in.
    driver->longPress(tile);
    EXPECT_TRUE(tile->shaking());
    EXPECT_FALSE(tile->btnDelete()->isHidden());
    driver->tap(tile);
    EXPECT_TRUE(frontDoor->messagesFor(CommandCode::Login).empty());

    // A tap well above the strip ends the edit mode.
    tapBackground();
    EXPECT_FALSE(tile->shaking());
    EXPECT_TRUE(tile->btnDelete()->isHidden());
    driver->tap(tile);
    // Once edit mode has ended, the same tap sends exactly one sign-in, carrying the tile's saved
    // account and client.
    auto sent = frontDoor->messagesFor(CommandCode::Login);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].parameters["accountId"].stringValue(), "sales1");
    EXPECT_EQ(sent[0].parameters["clientId"].stringValue(), "ACME");
}

TEST_F(ShortcutStripTest, DeletingTheFirstDemoTileSwitchesItOffForGood)
{
    demoSwitches(true, true);
    show();
    auto strip = form()->loginItemList();
    ASSERT_EQ(strip->itemList().size(), 2u);
    driver->longPress(strip->itemList()[0]);
    // The delete button shows only in edit mode, so the long press must come first.
    driver->tap(strip->itemList()[0]->btnDelete());
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), stringWithFormat(text("DELETESHORTCUT"), std::string("Demo")));
    EXPECT_EQ(alert->message(), text("DELETEDEMOSHORTCUT"));
    ASSERT_TRUE(driver->tapAlertButton(text("DELETE")));

    ASSERT_EQ(strip->itemList().size(), 1u);
    EXPECT_EQ(strip->itemList()[0]->clientId(), "velloran_");
    // Deleting the demo tile clears its switch in the defaults. The other demo's switch stays as
    // it was.
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->boolForKey("D_OKRA_SHORTCUT"));
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey("VELLORAN_SHORTCUT"));

    // A new welcome screen (the next start) leaves it away.
    show();
    ASSERT_EQ(form()->loginItemList()->itemList().size(), 1u);
    EXPECT_EQ(form()->loginItemList()->itemList()[0]->clientId(), "velloran_");

    // Switched on again elsewhere (the settings), the strip follows.
    NSUserDefaults::standardUserDefaults()->setBoolForKey(true, "D_OKRA_SHORTCUT");
    // Settling lets the screen react to the changed default without a new show(), and the strip
    // grows back to two tiles.
    driver->settle();
    EXPECT_EQ(form()->loginItemList()->itemList().size(), 2u);
}

TEST_F(ShortcutStripTest, DeletingASavedShortcutKeepsTheSignInAtTheEndWithoutItsMark)
{
    demoSwitches(false, false);
    saveSignIns({ entry("sales1", "secret", "ACME", "YES"), entry("boss", "pw", "BETA", "YES") });
    show();
    form()->userNameInputText()->setText("sales1");
    form()->clientIDInputText()->setText("ACME");
    // Ticking the box while the fields name sales1 at ACME is what later lets the deletion untick
    // it.
    driver->tap(form()->btnAutologin());
    ASSERT_TRUE(form()->btnAutologin()->isSelected());

    auto strip = form()->loginItemList();
    driver->longPress(strip->itemList()[0]);
    driver->tap(strip->itemList()[0]->btnDelete());
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), stringWithFormat(text("DELETESHORTCUT"), std::string("ACME")));
    EXPECT_EQ(alert->message(), stringWithFormat(text("DELETENORMALSHORTCUT"), std::string("ACME")));
    // Cancel keeps everything.
    ASSERT_TRUE(driver->tapAlertButton(text("CANCEL")));
    // Cancel leaves both tiles and the box ticked.
    EXPECT_EQ(strip->itemList().size(), 2u);

    driver->tap(strip->itemList()[0]->btnDelete());
    ASSERT_TRUE(driver->tapAlertButton(text("DELETE")));
    ASSERT_EQ(strip->itemList().size(), 1u);
    EXPECT_EQ(strip->itemList()[0]->clientId(), "BETA");
    // The fields named the deleted shortcut: the box is unticked.
    EXPECT_FALSE(form()->btnAutologin()->isSelected());

    // Both sign-ins survive. The deleted shortcut's entry moves after the others, its mark set to
    // "NO" and its device id dropped.
    const ValueArray saved = savedSignIns();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]["Input_ClientID"].stringValue(), "BETA");
    const Value& moved = saved[1];
    EXPECT_EQ(moved["Input_UserID"].stringValue(), "sales1");
    EXPECT_EQ(moved["Input_PassWord"].stringValue(), "secret");
    EXPECT_EQ(moved["Input_ClientID"].stringValue(), "ACME");
    EXPECT_EQ(moved["INPUT_USESHORTCUT"].stringValue(), "NO");
    EXPECT_FALSE(moved.contains("Input_DeviceID"));
    // The file holding the passwords stays its owner's alone.
    struct stat info { };
    ASSERT_EQ(::stat(NSUserDefaults::standardUserDefaults()->filePath().c_str(), &info), 0);
    // The group and other permission bits must all be zero.
    EXPECT_EQ(info.st_mode & 077, 0u);

    // The sign-in still completes the form.
    form()->clientIDInputText()->setText("");
    typeInto(form()->clientIDInputText(), "ac");
    // Typing "ac" completes to the saved "ACME" with "ME", so the client comparison ignores case.
    EXPECT_EQ(form()->clientIDInputText()->autoTextStr(), std::optional<std::string>("ME"));
}

TEST_F(ShortcutStripTest, TheBackgroundStopsTheShakingAndTheForegroundResumesIt)
{
    demoSwitches(true, false);
    show();
    auto tile = form()->loginItemList()->itemList().at(0);
    driver->longPress(tile);
    ASSERT_TRUE(tile->shaking());
    // The notification names are spelled as the program declares them.
    NSNotificationCenter::defaultCenter().postNotificationName(kAppWillEnterBackgoundNotification);
    EXPECT_FALSE(tile->shaking());
    NSNotificationCenter::defaultCenter().postNotificationName(kAppWillEnterForegroudNotification);
    EXPECT_TRUE(tile->shaking());
}

}  // namespace

namespace {

TEST_F(ShortcutStripTest, SwipingTheStripTurnsThePageControl)
{
    demoSwitches(true, false);
    // One demo tile and four saved shortcuts make five tiles, which need two pages.
    saveSignIns(savedShortcuts(4));
    show();
    auto strip = form()->loginItemList();
    ASSERT_EQ(strip->page(), 2);
    EXPECT_EQ(form()->pageControl()->currentPage(), 0);
    // A swipe over the gap between two tiles, right to left.
    driver->dragFrom(CGPointMake(1000, 700), CGPointMake(200, 700));
    // A second of animation lets the strip settle on a page boundary, here the second page at
    // offset 1024.
    driver->advance(1.0);
    EXPECT_EQ(strip->contentOffset().x, 1024);
    EXPECT_EQ(form()->pageControl()->currentPage(), 1);
    EXPECT_FALSE(form()->pageControl()->isHidden());
}

}  // namespace
