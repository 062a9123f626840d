// The synchronisation tab driven as a person would: the rows the client's
// modules call for, starting a run (asked first on the mobile network, never
// for the automatic start), the bars and texts of its progress and remaining
// time on the manual clock, the last date, and the alerts of an interrupted
// run, including the refused re-login that offers to sign in again.

#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/LanguageManager.h"
#include "support/TestWelcomeScreen.h"
#include "Classes/Sync/SyncViewController.h"
#include "Database/ConfigManager.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/SyncModel.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIProgressView.h"
#include "Platform/UIKit/UIWindow.h"
#include "support/ScreenTest.h"

#include <gtest/gtest.h>

namespace {

class SyncScreenTest : public ScreenTest {
protected:
    // Modules: catalogue, customers, library on or off.
    void signedIn(int loginType, bool catalogue = true, bool customers = true, bool library = true, bool mobile = false)
    {
        // The company name passed here prefixes the stored last-sync key, which the run and
        // language tests read and write as "ACME-lastsync".
        signIn("ACME", "sales1", loginType);
        auto session = LoginMode::sharedInstance();
        session->setPassword(std::string("secret"));
        session->setIsNotWifi(mobile);
        auto on = [](bool b) { return std::string(b ? "1" : "0"); };
        // Each call replaces the whole module array. Only the second, third and fifth entries
        // follow the arguments; the others stay fixed. A loop of cases therefore gets the module
        // set of the current case, not a mix with the one before.
        ConfigManager::sharedInstance()->setModelDescArray(
            std::vector<std::string> { "1", on(catalogue), on(customers), "0", on(library), "1", "1" });
    }
    void show()
    {
        // A new controller on each call, so a loop of cases lays its rows out from the module
        // flags just set instead of keeping the last layout.
        screen = std::make_shared<SyncViewController>();
        showRoot(screen);
    }
    // Reads through screen, so it needs show() to have run first.
    std::shared_ptr<ResourceUpdateView> panel() const { return screen->resourceUpdateView(); }
    std::shared_ptr<UIButton> startButton() const { return panel()->btnsync(); }
    // The engine's report of a download step, as the transport gives it.
    static void progress(float value, ClientFiles::FileType kind, int seconds)
    {
        // Goes straight to the shared SyncModel, the same entry the transport reports through. The
        // bars and texts can be driven without a network run.
        SyncModel::sharedInstance()->progressRespondImageTypeRemainTime(value, kind, seconds);
    }
    // A run that only fetches customers, answered by the fake front door.
    void answerACustomerOnlyRun()
    {
        // An empty customer reply still carries its four tables.
        frontDoor->replyTo(CommandCode::SyncCustomerTable, FakeFrontDoor::envelope("200", "[[],[],[],[]]"), 0.5);
        // Both replies come 0.5 seconds after their request on the manual clock. A run must
        // advance past both before it ends, which is why the run test moves three seconds.
        frontDoor->replyTo(CommandCode::SyncDataFinish, FakeFrontDoor::envelope("200"), 0.5);
    }
    // An application delegate, not launched, for what the screen asks of the application.
    void installApp()
    {
        // The delegate is never launched, so its window starts with no root controller. The
        // sign-in tests read that root to tell whether a sign-out replaced the screen.
        app = std::make_shared<CorvelleAppDelegate>();
        UIApplication::sharedApplication()->setDelegate(app);
    }

    std::shared_ptr<SyncViewController> screen;
};

TEST_F(SyncScreenTest, RowsFollowTheModulesOfTheClient)
{
    // Each case gives the module flags and the expected visibility and y position of each row. The
    // product row stays at 70. Every other row sits at 70 plus 65 for each shown row above it.
    // With only customers on, the customer row is at 70. With catalogue and customers on, it is at
    // 135, and the hidden materials row also reads 135.
    struct Case {
        bool catalogue, customers, library;
        bool productShown, materialsShown, customerShown;
        CGFloat materialsY, customerY;
    } cases[] = {
        { true, true, true, true, true, true, 135, 200 },
        { false, true, false, false, false, true, 70, 70 },
        { true, true, false, true, false, true, 135, 135 },
        { false, false, true, false, true, false, 70, 135 },
    };
    for (const auto& c : cases) {
        signedIn(LoginMode::kLoginTypeOnline, c.catalogue, c.customers, c.library);
        show();
        EXPECT_EQ(!panel()->syncInfoProduc()->isHidden(), c.productShown);
        EXPECT_EQ(!panel()->syncInfoIcon()->isHidden(), c.materialsShown);
        EXPECT_EQ(!panel()->syncInfoCustomer()->isHidden(), c.customerShown);
        EXPECT_EQ(panel()->syncInfoProduc()->frame().origin.y, 70);
        EXPECT_EQ(panel()->syncInfoIcon()->frame().origin.y, c.materialsY);
        EXPECT_EQ(panel()->syncInfoCustomer()->frame().origin.y, c.customerY);
    }
    // This runs after the loop, on the screen of the last case. The titles do not depend on which
    // modules are on.
    EXPECT_EQ(screen->titleLabel()->text(), text("SYNC_"));
    EXPECT_EQ(panel()->title(), text("DATEUPDATES"));
    EXPECT_EQ(panel()->syncInfoProduc()->lbTittle()->text(), text("PRODUCT") + ":");
    // With no run going, the start button starts enabled.
    EXPECT_TRUE(startButton()->isEnabled());
}

// A row's bar is the platform's thin bar whatever height the row asks for,
// so the three rows stand apart and the start button stays clear of the last.
TEST_F(SyncScreenTest, RowBarsAreThinAndClearOfTheStartButton)
{
    signedIn(LoginMode::kLoginTypeOnline);
    show();
    std::shared_ptr<SyncInfoItem> rows[]
        = { panel()->syncInfoProduc(), panel()->syncInfoIcon(), panel()->syncInfoCustomer() };
    for (const auto& row : rows) {
        std::shared_ptr<UIProgressView> bar;
        // Only direct subviews are searched. If a row held several bars, the last one found would
        // be checked.
        for (const auto& view : row->subviews())
            if (auto found = std::dynamic_pointer_cast<UIProgressView>(view))
                bar = found;
        ASSERT_TRUE(bar) << row->lbTittle()->text();
        // Converted into the panel's space so its edges can be compared with the row's frame and
        // the start button's frame.
        const CGRect onScreen = bar->convertRectToView(bar->bounds(), panel());
        EXPECT_EQ(onScreen.size.width, 800);
        EXPECT_EQ(onScreen.size.height, 9) << row->lbTittle()->text();
        // The bar starts 30 points below its row's top. Together with the 9-point height and the
        // 65-point row spacing, this leaves a gap between rows.
        EXPECT_EQ(onScreen.origin.y, row->frame().origin.y + 30);
        EXPECT_LT(CGRectGetMaxY(onScreen), startButton()->frame().origin.y) << row->lbTittle()->text();
    }
}

TEST_F(SyncScreenTest, ProgressReportsBecomeBarsAndTexts)
{
    signedIn(LoginMode::kLoginTypeOnline);
    show();
    // The cases run in order on one screen, so the icon and cover cases build on each other in the
    // shared materials row.
    struct Case {
        float value;
        ClientFiles::FileType kind;
        std::shared_ptr<SyncInfoItem> row;
        float bar;
        std::string text;
    } cases[] = {
        { 0.456f, SyncModel::kProductImages, panel()->syncInfoProduc(), 0.456f, "46 %" },
        { 1.0f, SyncModel::kProductImages, panel()->syncInfoProduc(), 1.0f, text("COMPLETED") },
        { 0.5f, SyncModel::kIcons, panel()->syncInfoIcon(), 0.1f, "10%" },
        { 1.0f, SyncModel::kIcons, panel()->syncInfoIcon(), 0.2f, "20%" },
        { 0.5f, SyncModel::kLibraryCovers, panel()->syncInfoIcon(), 0.6f, "60%" },
        { 1.0f, SyncModel::kLibraryCovers, panel()->syncInfoIcon(), 1.0f, text("COMPLETED") },
    };
    for (const auto& c : cases) {
        progress(c.value, c.kind, 30);
        EXPECT_NEAR(c.row->progress(), c.bar, 1e-6) << ClientFiles::fileTypeCode(c.kind) << " " << c.value;
        EXPECT_EQ(c.row->lbprogressTxt(), c.text) << ClientFiles::fileTypeCode(c.kind) << " " << c.value;
    }
    // A kind the screen does not show changes only the remaining time.
    progress(0.5f, ClientFiles::FileType::CatalogImage, 61);
    // The product bar keeps the 1.0 from its earlier completed case. The 61 seconds passed with
    // the unshown kind still set the remaining time to 2 minutes.
    EXPECT_NEAR(panel()->syncInfoProduc()->progress(), 1.0f, 1e-6);
    EXPECT_EQ(panel()->lblRemainTime()->text(), stringWithFormat(text("TIMEREMAININGXXMINUTES"), 2));
}

TEST_F(SyncScreenTest, RemainingTimeInWholeMinutesRoundedUp)
{
    signedIn(LoginMode::kLoginTypeOnline);
    show();
    struct Case {
        int seconds;
        std::string text;
    } cases[] = {
        { 0, text("TIMEREMAININGLESSAMINUTE") },
        { 60, text("TIMEREMAININGLESSAMINUTE") },
        { 61, stringWithFormat(text("TIMEREMAININGXXMINUTES"), 2) },
        { 600, stringWithFormat(text("TIMEREMAININGXXMINUTES"), 10) },
        // Beyond a thousand minutes the label keeps what it said.
        { 70000, stringWithFormat(text("TIMEREMAININGXXMINUTES"), 10) },
    };
    for (const auto& c : cases) {
        progress(0.1f, SyncModel::kProductImages, c.seconds);
        EXPECT_EQ(panel()->lblRemainTime()->text(), c.text) << c.seconds;
        // Every report keeps the spinner turning, whatever its time.
        EXPECT_TRUE(panel()->activityIndicator()->isAnimating());
    }
}

// The remaining time holds its spinner at its left end: the text starts
// after it, not under it.
TEST_F(SyncScreenTest, TheRemainingTimeIsNotWrittenUnderItsSpinner)
{
    signedIn(LoginMode::kLoginTypeOnline);
    show();
    screen->startIndictorView();
    progress(0.1f, SyncModel::kProductImages, 600);
    auto label = panel()->lblRemainTime();
    auto spinner = panel()->activityIndicator();
    // The spinner is a subview of the label, so its frame is in the label's coordinates, the space
    // the ink search works in.
    ASSERT_EQ(spinner->superview(), label);
    // Only the text's ink is looked for.
    spinner->setHidden(true);
    EXPECT_TRUE(CGRectIsEmpty(driver->darkInkWithin(*label, spinner->frame())))
        << "ink under the spinner at " << spinner->frame().origin.x;
    // Some ink must exist elsewhere in the label. Otherwise the empty check above could pass only
    // because nothing was drawn.
    EXPECT_FALSE(CGRectIsEmpty(driver->darkInkWithin(*label, label->bounds())));
}

TEST_F(SyncScreenTest, ARunFromTheButtonShowsItsStepsAndEndsWithTheDate)
{
    // Product and library modules are off, so the run fetches customers only.
    signedIn(LoginMode::kLoginTypeOnline, false, true, false);
    answerACustomerOnlyRun();
    show();
    // Before any run has stored a date, the row shows the no-record text.
    EXPECT_EQ(panel()->syncInfoCustomer()->dateText(), text("NORECORD"));
    ASSERT_TRUE(driver->tapButton(text("GETUPDATES")));

    EXPECT_FALSE(startButton()->isEnabled());
    EXPECT_FALSE(panel()->lblRemainTime()->isHidden());
    // The product row shows its checking text even though the catalogue module is off and the row
    // is hidden.
    EXPECT_EQ(panel()->syncInfoProduc()->lbprogressTxt(), text("CHECKING"));
    EXPECT_EQ(panel()->syncInfoCustomer()->lbprogressTxt(), "0%");
    EXPECT_TRUE(SyncModel::sharedInstance()->isDownloading());
    // A second tap while the run goes does nothing.
    driver->tap(startButton());
    // The second tap sent no second request for the customer table.
    EXPECT_EQ(frontDoor->messagesFor(CommandCode::SyncCustomerTable).size(), 1u);

    // Three seconds covers both 0.5-second replies, so the run has finished here.
    driver->advance(3.0);
    EXPECT_NEAR(panel()->syncInfoCustomer()->progress(), 1.0f, 1e-6);
    EXPECT_EQ(panel()->syncInfoCustomer()->lbprogressTxt(), text("COMPLETED"));
    EXPECT_TRUE(startButton()->isEnabled());
    EXPECT_TRUE(panel()->lblRemainTime()->isHidden());
    // The download background is faded out by alpha, not removed.
    EXPECT_EQ(panel()->labelBgDownload()->alpha(), 0);
    EXPECT_FALSE(SyncModel::sharedInstance()->isDownloading());
    const auto stored = NSUserDefaults::standardUserDefaults()->stringForKey("ACME-lastsync");
    ASSERT_TRUE(stored);
    EXPECT_NE(panel()->syncInfoCustomer()->dateText(), text("NORECORD"));
    // The shown date has the same length as its pattern, "HH:mm MM/dd/yy", which is 14 characters.
    EXPECT_EQ(panel()->syncInfoCustomer()->dateText().size(), std::string("HH:mm MM/dd/yy").size());
    EXPECT_TRUE(driver->renderToPNG(UIDriver::snapshotPath("SyncScreen.png")));
}

TEST_F(SyncScreenTest, TheLastDateFollowsTheLanguageAndSurvivesItsChange)
{
    signedIn(LoginMode::kLoginTypeOnline);
    // A date stored before the screen shows, in the month/day/year order of the first language.
    // Both rows read this same stored value.
    NSUserDefaults::standardUserDefaults()->setObjectForKey(Value("14:05 03/04/26"), "ACME-lastsync");
    show();
    EXPECT_EQ(panel()->syncInfoProduc()->dateText(), "14:05 03/04/26");
    EXPECT_EQ(panel()->syncInfoCustomer()->dateText(), "14:05 03/04/26");

    LanguageManager::sharedInstance()->setCurrentLanguage(2);
    // Lets the screen already shown handle the language change before it is checked.
    driver->settle();
    EXPECT_EQ(panel()->syncInfoProduc()->lbTittle()->text(), text("PRODUCT") + ":");
    EXPECT_NE(panel()->syncInfoProduc()->dateText(), text("NORECORD"));
    // The screen already on display shows the same three fields in year-first order, without being
    // shown again.
    EXPECT_EQ(panel()->syncInfoProduc()->dateText(), "14:05 26/03/04") << "on show, in the new format";
    // A fresh controller reads the same stored string after the change and gives the same text, so
    // the stored value is still understood.
    show();
    EXPECT_EQ(panel()->syncInfoProduc()->dateText(), "14:05 26/03/04");
    EXPECT_TRUE(driver->renderToPNG(UIDriver::snapshotPath("SyncScreen-zh.png")));
}

TEST_F(SyncScreenTest, OnTheMobileNetworkTheButtonAsksFirstButTheAutomaticStartDoesNot)
{
    // The last flag marks the session as being off Wi-Fi, which is what makes the button ask
    // first.
    signedIn(LoginMode::kLoginTypeOnline, false, true, false, true);
    show();
    ASSERT_TRUE(driver->tapButton(text("GETUPDATES")));
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), text("WIFIALERT"));
    ASSERT_TRUE(driver->tapAlertButton(text("CANCEL")));
    // Cancelling sends nothing and leaves the button ready for another try.
    EXPECT_TRUE(frontDoor->messagesFor(CommandCode::SyncCustomerTable).empty());
    EXPECT_TRUE(startButton()->isEnabled());

    ASSERT_TRUE(driver->tapButton(text("GETUPDATES")));
    // The second tap is confirmed, so exactly one customer request goes out and the button is
    // disabled while the run goes.
    ASSERT_TRUE(driver->tapAlertButton(text("OK")));
    EXPECT_EQ(frontDoor->messagesFor(CommandCode::SyncCustomerTable).size(), 1u);
    EXPECT_FALSE(startButton()->isEnabled());
}

TEST_F(SyncScreenTest, TheAutomaticStartRunsOnlyWhenAnUpdateIsDueAndNeverAsks)
{
    signedIn(LoginMode::kLoginTypeOnline, false, true, false, true);
    show();
    auto sync = SyncModel::sharedInstance();
    // With no update marked as due, the automatic start sends nothing, even with the screen shown.
    sync->startSyncData();
    EXPECT_TRUE(frontDoor->messagesFor(CommandCode::SyncCustomerTable).empty());

    sync->setNeedUpdate(true);
    sync->setShowUpdate(true);
    // With both flags set, the run starts on the mobile network without any alert and clears both
    // flags.
    sync->startSyncData();
    EXPECT_FALSE(driver->visibleAlert());
    EXPECT_EQ(frontDoor->messagesFor(CommandCode::SyncCustomerTable).size(), 1u);
    EXPECT_FALSE(sync->needUpdate());
    EXPECT_FALSE(sync->showUpdate());
}

TEST_F(SyncScreenTest, ARefusedReLoginOffersToSignInAgain)
{
    installApp();
    // The offline login type makes the start button first send a login request, before any sync
    // request.
    signedIn(LoginMode::kLoginTypeOffline, false, true, false);
    frontDoor->replyTo(CommandCode::Login,
        R"({"content":"","results":[{"detail":"","message":"Wrong password","status":"206"}]})", 0.5);
    show();
    ASSERT_TRUE(driver->tapButton(text("GETUPDATES")));
    EXPECT_EQ(frontDoor->messagesFor(CommandCode::Login).size(), 1u);
    driver->advance(1.0);

    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), SyncViewController::kSignInAgainAlertTag);
    // The alert's message is the text for the server's "206" status followed by the offer to stay
    // offline or sign in.
    EXPECT_EQ(alert->message(), text("206") + text("STAYOFFLINEORLOGIN"));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), text("CANCEL"));
    EXPECT_EQ(alert->buttonTitleAtIndex(1), text("OK"));
    EXPECT_TRUE(startButton()->isEnabled());
    // The refused login stops the run before any table is asked for, and the button is enabled
    // again.
    EXPECT_TRUE(frontDoor->messagesFor(CommandCode::SyncCustomerTable).empty());
    // Cancel keeps the screen as it is.
    ASSERT_TRUE(driver->tapAlertButton(text("CANCEL")));
    EXPECT_EQ(window->rootViewController(), screen);
    // After Cancel, the delegate's window still has no root, so nothing was signed out.
    EXPECT_FALSE(app->window()->rootViewController());

    // The second attempt starts from the offline login type again, as the first one did.
    LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOffline);
    ASSERT_TRUE(driver->tapButton(text("GETUPDATES")));
    driver->advance(1.0);
    ASSERT_TRUE(driver->tapAlertButton(text("OK")));
    // Signed out: the application shows its welcome screen again.
    EXPECT_TRUE(std::dynamic_pointer_cast<TestWelcomeScreen>(app->window()->rootViewController()));
    EXPECT_EQ(LoginMode::sharedInstance()->loginType(), LoginMode::kLoginTypeNone);
    // Leaves the delegate's window without a root, as it was found.
    app->window()->setRootViewController(nullptr);
}

TEST_F(SyncScreenTest, InterruptionsTellTheEnginesMessage)
{
    installApp();
    signedIn(LoginMode::kLoginTypeOnline, false, true, false);
    show();
    // The reply's status picks the message; "101" (the session ended) offers the log-out.
    struct Case {
        std::string status;
        long tag;
        std::vector<std::string> buttons;
    } cases[] = {
        { "402", SyncViewController::kInterruptedAlertTag, { text("OK") } },
        { "101", SyncViewController::kSignInAgainAlertTag, { text("CANCEL"), text("LOGOUTSETTINGS") } },
    };
    for (const auto& c : cases) {
        // Each case answers the customer table request with only a status. That status picks the
        // alert's tag, its message and its buttons.
        frontDoor->replyTo(CommandCode::SyncCustomerTable, FakeFrontDoor::envelope(c.status), 0.5);
        ASSERT_TRUE(driver->tapButton(text("GETUPDATES")));
        driver->advance(1.0);
        auto alert = driver->visibleAlert();
        ASSERT_TRUE(alert) << c.status;
        EXPECT_EQ(alert->tag(), c.tag);
        EXPECT_EQ(alert->message(), text(c.status));
        ASSERT_EQ(alert->numberOfButtons(), static_cast<long>(c.buttons.size()));
        for (size_t i = 0; i < c.buttons.size(); ++i)
            EXPECT_EQ(alert->buttonTitleAtIndex(static_cast<long>(i)), c.buttons[i]);
        // The progress stays where it stopped until the alert is answered.
        EXPECT_EQ(panel()->syncInfoProduc()->lbprogressTxt(), text("CHECKING"));
        // The button is enabled again while the alert is still up.
        EXPECT_TRUE(startButton()->isEnabled());
        // The first button is tapped: OK for the "402" case and Cancel for the "101" case.
        ASSERT_TRUE(driver->tapAlertButton(c.buttons[0]));
    }
    // Only the plain interruption's OK put the bars back to 0 %; the last was cancelled.
    EXPECT_EQ(panel()->syncInfoProduc()->lbprogressTxt(), text("CHECKING"));
    // Cancelling the session-ended alert kept the sync screen as the root.
    EXPECT_EQ(window->rootViewController(), screen);
    // Leaves the delegate's window without a root for the tests that follow.
    app->window()->setRootViewController(nullptr);
}

}  // namespace
