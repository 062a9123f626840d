// The screen kit itself: the fake front door, the driver's finders, the
// table-update check, the responder helpers and the main-thread check.

#include "Network/Protocol/NetworkModel.h"
#include "Network/Protocol/ProtocolServices.h"
#include "Network/Protocol/SessionCommands.h"
#include "Platform/Foundation/NSThread.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITabBarController.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UIToolbar.h"
#include "support/ScreenTest.h"

#include <gtest/gtest-spi.h>

#include <thread>

namespace {

// Collects every reply the network model delivers, in arrival order, so a test can count them and
// read the status and request code of each.
class Receiver : public NetworkRecDelegate {
public:
    void ReciveHttpRespondInfo(const std::shared_ptr<NetBaseRst>& reply) override { replies.push_back(reply); }
    std::vector<std::shared_ptr<NetBaseRst>> replies;
};

class ScreenKitTest : public ScreenTest {
protected:
    // Sends one check-device-status request with the given receiver as its delegate and returns
    // the tag that sendRequest hands back. The tests use that tag both to recover the command code
    // and to match the reply's requestCode.
    int send(const std::shared_ptr<Receiver>& receiver)
    {
        auto request = std::make_shared<RequestCheckDeviceStatus>();
        request->setReceiveDelegete(receiver);
        return NetworkModel::sharedInstance()->sendRequest(request);
    }
};

TEST_F(ScreenKitTest, FrontDoorAnswersCannedRepliesOnTheClockAndHoldsTheRest)
{
    auto receiver = std::make_shared<Receiver>();
    // The canned "200" envelope is delivered 2.0 seconds of driver time after the send, not at
    // once. The checks at 1.9 and 2.0 seconds pin down that boundary.
    frontDoor->replyTo(CommandCode::CheckDeviceStatus, FakeFrontDoor::envelope("200"), 2.0);
    const int tag = send(receiver);
    // The tag's bits above bit 16 carry the command code, so shifting right by 16 gives
    // CheckDeviceStatus whatever the lower bits hold.
    EXPECT_EQ(static_cast<CommandCode>(tag >> 16), CommandCode::CheckDeviceStatus);
    ASSERT_EQ(frontDoor->messages().size(), 1u);
    EXPECT_EQ(frontDoor->messages()[0].parameters["methodName"].stringValue(), "checkDeviceStatus");

    // After 1.9 seconds the reply is still 0.1 short of its 2.0 delay. The next 0.1 reaches the
    // delay exactly, so delivery happens at the deadline, not after it.
    driver->advance(1.9);
    EXPECT_TRUE(receiver->replies.empty());
    driver->advance(0.1);
    ASSERT_EQ(receiver->replies.size(), 1u);
    EXPECT_EQ(receiver->replies[0]->status, "200");
    EXPECT_EQ(receiver->replies[0]->requestCode, tag);

    // A command with no canned reply waits for the test.
    auto version = std::make_shared<RequestCheckVersion>();
    version->setReceiveDelegete(receiver);
    const int waiting = NetworkModel::sharedInstance()->sendRequest(version);
    // Even 60 seconds of driver time bring no answer, because a command with no canned reply is
    // held in the waiting list until the test settles it.
    driver->advance(60);
    EXPECT_EQ(frontDoor->waiting(), std::vector<int> { waiting });
    // Failing the held request with 3 should deliver a reply with httpRsp 3 and status "999".
    // settle runs that delivery, and the request then leaves the waiting list.
    frontDoor->fail(waiting, 3);
    driver->settle();
    ASSERT_EQ(receiver->replies.size(), 2u);
    EXPECT_EQ(receiver->replies[1]->status, "999");
    EXPECT_EQ(receiver->replies[1]->httpRsp, 3);
    EXPECT_TRUE(frontDoor->waiting().empty());
}

TEST_F(ScreenKitTest, FrontDoorSendsALockedUserReplyToTheLockedUserHandling)
{
    std::vector<std::string> locked;
    // The hook receives the reply status. Replacing it records the status, so the test can see
    // that the "114" reply was routed here.
    ProtocolServices::services().logoutWithLockedUser
        = [&](const std::string& status, const std::optional<std::string>&) { locked.push_back(status); };
    auto receiver = std::make_shared<Receiver>();
    frontDoor->replyTo(CommandCode::CheckDeviceStatus, FakeFrontDoor::envelope("114"));
    send(receiver);
    driver->settle();
    EXPECT_EQ(locked, std::vector<std::string> { "114" });
    // The receiver gets nothing, because a "114" reply is expected to go only to the locked-user
    // hook.
    EXPECT_TRUE(receiver->replies.empty());
}

TEST_F(ScreenKitTest, ReplyToAReceiverThatWentAwayIsDropped)
{
    auto receiver = std::make_shared<Receiver>();
    frontDoor->replyTo(CommandCode::CheckDeviceStatus, FakeFrontDoor::envelope("200"), 1);
    send(receiver);
    // The test drops its own reference to the receiver before the 1-second reply is due. The reply
    // is then expected to be dropped, with nothing left waiting.
    receiver.reset();
    driver->advance(1);
    EXPECT_TRUE(frontDoor->waiting().empty());
}

TEST_F(ScreenKitTest, FindersSeeOnlyWhatIsOnScreenAndTapLikeAPerson)
{
    std::vector<std::string> taps;
    auto first = std::make_shared<UIViewController>();
    first->setTitle("Orders");
    first->setTabBarItem(std::make_shared<UITabBarItem>("Orders", nullptr, 0));
    auto second = std::make_shared<UIViewController>();
    second->setTabBarItem(std::make_shared<UITabBarItem>("Customers", nullptr, 1));
    auto navigation = UINavigationController::withRootViewController(first);
    // A bar button on the root page's navigation item. tapBarButton finds it by its title and runs
    // the action, which records "Save".
    first->navigationItem()->rightBarButtonItem = std::make_shared<UIBarButtonItem>(
        "Save", UIBarButtonItemStylePlain, [&](UIBarButtonItem&) { taps.push_back("Save"); });
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({ navigation, second });
    showRoot(tabs);

    // Tag 42 lets findView locate this button by number, both untyped and cast to UIButton.
    auto shown = std::make_shared<UIButton>(CGRectMake(10, 100, 100, 40));
    shown->setTitleForState("Go", UIControlStateNormal);
    shown->setTag(42);
    shown->addTarget(UIControlEventTouchUpInside, [&](UIControl&, UIEvent*) { taps.push_back("Go"); });
    auto hiddenParent = std::make_shared<UIView>(CGRectMake(0, 200, 300, 100));
    // Hiding the parent makes its child count as off screen even though the child itself is not
    // hidden. So findButton returns null and tapButton returns false without running anything.
    hiddenParent->setHidden(true);
    auto hiddenButton = std::make_shared<UIButton>(CGRectMake(0, 0, 100, 40));
    hiddenButton->setTitleForState("Hidden", UIControlStateNormal);
    hiddenParent->addSubview(hiddenButton);
    first->view()->addSubview(shown);
    first->view()->addSubview(hiddenParent);

    EXPECT_EQ(driver->findView(42), shown);
    EXPECT_EQ(driver->findView<UIButton>(42), shown);
    EXPECT_EQ(driver->findButton("Hidden"), nullptr);
    EXPECT_FALSE(driver->tapButton("Hidden"));
    EXPECT_TRUE(driver->tapButton("Go"));
    EXPECT_TRUE(driver->tapBarButton("Save"));
    // Only the visible button and the bar button ran their actions, in the order they were tapped.
    EXPECT_EQ(taps, (std::vector<std::string> { "Go", "Save" }));

    // Tapping the Customers tab selects index 1 and takes the first page off screen, so the Go
    // button can no longer be found. A title that matches no tab returns false.
    EXPECT_TRUE(driver->tapTab("Customers"));
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_EQ(driver->findButton("Go"), nullptr);
    EXPECT_FALSE(driver->tapTab("Settings"));
}

// Serves one section of count rows titled "Row N" and records each selected row number, so a test
// can see which rows a tap reached.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    // The row count the table asks for. Changing it lets a test make the data source agree or
    // disagree with a table update.
    long count = 30;
    std::vector<long> selected;
    long tableViewNumberOfRowsInSection(UITableView&, long) override { return count; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, const NSIndexPath& path) override
    {
        auto cell = std::make_shared<UITableViewCell>();
        cell->textLabel()->setText("Row " + std::to_string(path.row()));
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) override
    {
        selected.push_back(path.row());
    }
};

TEST_F(ScreenKitTest, RowsAreTappedByPlaceOrByText)
{
    auto screen = std::make_shared<UIViewController>();
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 400, 300));
    table->setDataSource(rows);
    table->setDelegate(rows);
    screen->view()->addSubview(table);
    showRoot(screen);

    // Row 25 is tapped by index and row 24 by its text. Index 30 equals count and so lies past the
    // last row (rows 0 to 29). No row is titled "Row 99". Both of those calls return false and
    // select nothing.
    EXPECT_TRUE(driver->tapRow(table, 25));
    EXPECT_TRUE(driver->tapRow("Row 24"));
    EXPECT_FALSE(driver->tapRow(table, 30));
    EXPECT_FALSE(driver->tapRow("Row 99"));
    EXPECT_EQ(rows->selected, (std::vector<long> { 25, 24 }));
}

TEST_F(ScreenKitTest, TableUpdateThatDoesNotMatchItsDataSourceFailsTheTest)
{
    auto screen = std::make_shared<UIViewController>();
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 400, 300));
    table->setDataSource(rows);
    screen->view()->addSubview(table);
    showRoot(screen);

    // The data source still answers 30 after a row is deleted.
    EXPECT_NONFATAL_FAILURE(table->deleteRowsAtIndexPathsWithRowAnimation(
                                { NSIndexPath::indexPathForRowInSection(0, 0) }, UITableViewRowAnimationNone),
        "Invalid table update");
    // The application carried on with the data as it is.
    EXPECT_EQ(table->numberOfRowsInSection(0), 30);

    // With the count lowered to 29, deleting one of 30 rows matches the data source. No failure is
    // raised, and the table then reports 29 rows.
    rows->count = 29;
    table->deleteRowsAtIndexPathsWithRowAnimation(
        { NSIndexPath::indexPathForRowInSection(0, 0) }, UITableViewRowAnimationNone);
    EXPECT_EQ(table->numberOfRowsInSection(0), 29);
}

// protect returns a strong typed reference that keeps the controller alive after screen is reset.
// The weak pointer therefore expires only when kept is released too.
TEST_F(ScreenKitTest, WeakSelfAndProtectAreTyped)
{
    auto screen = std::make_shared<UIViewController>();
    std::weak_ptr<UIViewController> weak = screen->weakSelf<UIViewController>();
    std::shared_ptr<UIViewController> kept = screen->protect<UIViewController>();
    EXPECT_EQ(weak.lock(), screen);
    screen.reset();
    EXPECT_FALSE(weak.expired());
    kept.reset();
    EXPECT_TRUE(weak.expired());
}

#ifndef NDEBUG
using ScreenKitDeathTest = ScreenKitTest;

// Compiled only when NDEBUG is not defined, so the main-thread checks are expected in those
// builds.
TEST_F(ScreenKitDeathTest, InterfaceAndFrontDoorStopACallFromAnotherThread)
{
    // The "threadsafe" style re-executes the test binary to run each death statement, rather than
    // forking the current process, which suits statements that start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto view = std::make_shared<UIView>();
    // Adding a subview from a spawned thread is expected to abort with a message containing "off
    // the main thread". The second block expects the same when a request is sent from another
    // thread.
    EXPECT_DEATH(
        { std::thread([view] { view->addSubview(std::make_shared<UIView>()); }).join(); }, "off the main thread");
    EXPECT_DEATH(
        {
            std::thread([] {
                NetworkModel::sharedInstance()->sendRequest(std::make_shared<RequestCheckVersion>());
            }).join();
        },
        "off the main thread");
}
#endif

}  // namespace
