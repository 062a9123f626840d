// The reference screen test: a main screen that opens a pop-up, both on the
// base screens, driven by taps on the manual clock, reading their words from
// the language tables and talking to the server through the front door.
// Later screen tests follow this shape.

#include "Classes/Frame/BaseViewController.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/LanguageManager.h"
#include "Classes/Frame/PopBaseController.h"
#include "Network/Protocol/NetworkModel.h"
#include "Network/Protocol/ProtocolServices.h"
#include "Network/Protocol/SessionCommands.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UILabel.h"
#include "support/ScreenTest.h"

namespace {

// Keys the screens read. "200" is the key the reply test needs: it turns a status 200 envelope's
// message into "Success" through the language hook that SetUp installs.
ValueDictionary englishTable()
{
    ValueDictionary d;
    d.set("CLOSE", Value("Close"));
    d.set("CHECK", Value("Check device"));
    d.set("DETAILS", Value("Details"));
    d.set("200", Value("Success"));
    return d;
}

// Holds the same keys as the English table. Language 2 selects this table, so the language-change
// test looks for these captions, for example the check button as 检查设备.
ValueDictionary chineseTable()
{
    ValueDictionary d;
    d.set("CLOSE", Value("关闭"));
    d.set("CHECK", Value("检查设备"));
    d.set("DETAILS", Value("详情"));
    d.set("200", Value("成功"));
    return d;
}

// A pop-up that asks the server for the device's status and shows the answer.
class DeviceStatusPopup : public PopBaseController, public NetworkRecDelegate {
public:
    // The base call runs first, so the title bar and its Close button already exist. Here the
    // caption is set and the check button and answer label are added on top of them.
    void viewDidLoad() override
    {
        PopBaseController::viewDidLoad();
        if (lblTittle)
            lblTittle->setText(Language::stringOrKey("DETAILS"));
        check = UIButton::buttonWithType(UIButtonTypeCustom);
        check->setFrame(CGRectMake(40, 80, 200, 44));
        check->setTitleForState(Language::stringOrKey("CHECK"), UIControlStateNormal);
        // The button's handler holds only a weak reference. The button sits in the pop-up's own
        // view, so a strong capture would keep the pop-up alive through its own subview.
        auto weak = weakSelf<DeviceStatusPopup>();
        check->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
            if (auto self = weak.lock())
                self->checkDevice();
        });
        view()->addSubview(check);
        answer = std::make_shared<UILabel>(CGRectMake(40, 140, 400, 30));
        view()->addSubview(answer);
        // bViewHasLoad is false only before the first load. A view rebuilt after a memory warning
        // skips the one-time set-up, which is why setUps stays at 1 in the unload test.
        if (!bViewHasLoad())
            viewAfterFirstDidLoad();
    }
    void viewAfterFirstDidLoad() override
    {
        PopBaseController::viewAfterFirstDidLoad();
        ++setUps;
    }
    // The base's own caption refresh stays reachable beside the language hook.
    using PopBaseController::updateLanguage;
    // The language manager calls this on each change. It retitles only the check button, so Close
    // keeps its old caption until the no-argument base form runs.
    void updateLanguage(const std::shared_ptr<UIResponder>&) override
    {
        ++languageChanges;
        check->setTitleForState(Language::stringOrKey("CHECK"), UIControlStateNormal);
    }
    void checkDevice()
    {
        auto request = std::make_shared<RequestCheckDeviceStatus>();
        // The pop-up is passed as the reply delegate. The reply then comes back to
        // ReciveHttpRespondInfo on this same instance.
        request->setReceiveDelegete(std::dynamic_pointer_cast<NetworkRecDelegate>(protect<DeviceStatusPopup>()));
        NetworkModel::sharedInstance()->sendRequest(request);
    }
    void ReciveHttpRespondInfo(const std::shared_ptr<NetBaseRst>& reply) override
    {
        // A reply without a message leaves the label empty rather than failing.
        answer->setText(reply->message.value_or(""));
    }

    std::shared_ptr<UIButton> check;
    std::shared_ptr<UILabel> answer;
    int setUps = 0;
    int languageChanges = 0;
};

// The main screen: opens the pop-up and dismisses it when asked.
class HostScreen : public BaseViewController, public PopControllerDelegate {
public:
    void viewDidLoad() override
    {
        BaseViewController::viewDidLoad();
        auto open = UIButton::buttonWithType(UIButtonTypeCustom);
        open->setFrame(CGRectMake(20, 20, 120, 44));
        open->setTitleForState("Open", UIControlStateNormal);
        auto weak = weakSelf<HostScreen>();
        open->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
            if (auto self = weak.lock())
                self->openPopup();
        });
        view()->addSubview(open);
        if (!bViewHasLoad())
            viewAfterFirstDidLoad();
    }
    void openPopup()
    {
        popup = std::make_shared<DeviceStatusPopup>();
        // Making the host the pop-up's delegate is what lets Close work. Close asks the delegate
        // to dismiss, and with no delegate the pop-up stays presented.
        popup->setDelegate(std::dynamic_pointer_cast<PopControllerDelegate>(protect<HostScreen>()));
        presentViewControllerAnimatedCompletion(popup, true, nullptr);
    }
    void dismissPopController(bool animated) override { dismissViewControllerAnimatedCompletion(animated, nullptr); }

    std::shared_ptr<DeviceStatusPopup> popup;
};

class BaseViewControllerTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        useLanguageTables(englishTable(), chineseTable());
        // Index 1 selects the first table passed above, the English one. Index 2 switches to the
        // Chinese one.
        LanguageManager::sharedInstance()->setCurrentLanguage(1);
        // The protocol reads reply texts from the same language service.
        ProtocolServices::services().languageText
            = [](const std::string& key) { return Language::stringWithName(key); };
        host = std::make_shared<HostScreen>();
        showRoot(host);
    }
    void openPopup()
    {
        ASSERT_TRUE(driver->tapButton("Open"));
        // The clock is manual, so the presentation finishes only once it has been advanced by the
        // transition time.
        driver->advance(UIViewController::kTransitionDuration);
        ASSERT_NE(host->popup, nullptr);
    }
    std::shared_ptr<HostScreen> host;
};

TEST_F(BaseViewControllerTest, PopupShowsTitleBarAndCloseAsksItsOwnerToDismiss)
{
    openPopup();
    auto popup = host->popup;
    EXPECT_TRUE(popup->bViewAppear());
    ASSERT_NE(driver->findLabel("Details"), nullptr);
    auto close = driver->findButton("Close");
    ASSERT_NE(close, nullptr);
    // The button is 60 points wide at x 949, so its right edge is at 1009. That leaves 15 points
    // before the end of the 1024-point title bar, 5 points down in a 44-point bar.
    EXPECT_EQ(close->frame(), CGRectMake(949, 5, 60, 34));
    EXPECT_EQ(popup->titlebar()->frame(), CGRectMake(0, 0, 1024, 44));
    driver->renderToPNG(UIDriver::snapshotPath("PopBaseController-en.png"));

    driver->tap(close);
    driver->advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(host->presentedViewController(), nullptr);
    EXPECT_FALSE(popup->bViewAppear());
    EXPECT_EQ(driver->findButton("Close"), nullptr);
}

TEST_F(BaseViewControllerTest, CloseWithoutDelegateLeavesThePopupUp)
{
    openPopup();
    // Clearing the delegate means the Close tap reaches no one who can dismiss the pop-up.
    host->popup->setDelegate(nullptr);
    ASSERT_TRUE(driver->tapButton("Close"));
    driver->advance(UIViewController::kTransitionDuration);
    EXPECT_EQ(host->presentedViewController(), host->popup);
}

TEST_F(BaseViewControllerTest, LanguageChangeRetitlesRegisteredScreensButNotTheCloseCaption)
{
    openPopup();
    auto popup = host->popup;
    LanguageManager::sharedInstance()->setCurrentLanguage(2);
    // settle delivers the language notification to registered screens. Only the pop-up's hook
    // runs, once.
    driver->settle();
    EXPECT_EQ(popup->languageChanges, 1);
    EXPECT_NE(driver->findButton("检查设备"), nullptr);
    // Close keeps the caption it was built with until the pop-up asks for it.
    EXPECT_NE(driver->findButton("Close"), nullptr);
    popup->updateLanguage();
    EXPECT_NE(driver->findButton("关闭"), nullptr);
    driver->renderToPNG(UIDriver::snapshotPath("PopBaseController-cn.png"));
}

TEST_F(BaseViewControllerTest, OneTimeSetUpRunsOnceAcrossAnUnloadedView)
{
    openPopup();
    auto popup = host->popup;
    ASSERT_TRUE(driver->tapButton("Close"));
    driver->advance(UIViewController::kTransitionDuration);
    // The view is off screen after the dismissal, so the memory warning unloads it. Calling view()
    // then loads it a second time.
    popup->didReceiveMemoryWarning();
    ASSERT_FALSE(popup->isViewLoaded());
    popup->view();
    EXPECT_TRUE(popup->bViewHasLoad());
    EXPECT_EQ(popup->setUps, 1);
    // Registered once, however often its view loads: told once of a change.
    LanguageManager::sharedInstance()->setCurrentLanguage(2);
    EXPECT_EQ(popup->languageChanges, 1);
}

TEST_F(BaseViewControllerTest, ReplyReachesTheScreenThroughTheFrontDoorOnTheClock)
{
    // The reply is queued 0.5 seconds after the request on the manual clock. The label therefore
    // stays empty until the clock is advanced by that amount.
    frontDoor->replyTo(CommandCode::CheckDeviceStatus, FakeFrontDoor::envelope("200"), 0.5);
    openPopup();
    ASSERT_TRUE(driver->tapButton("Check device"));
    ASSERT_EQ(frontDoor->messagesFor(CommandCode::CheckDeviceStatus).size(), 1u);
    EXPECT_EQ(frontDoor->messagesFor(CommandCode::CheckDeviceStatus)[0].parameters["methodName"].stringValue(),
        "checkDeviceStatus");
    EXPECT_EQ(host->popup->answer->text(), "");
    driver->advance(0.5);
    EXPECT_EQ(host->popup->answer->text(), "Success");
}

TEST_F(BaseViewControllerTest, PopupsAreLandscapeOnly)
{
    // This pop-up is built without being presented or having its view loaded. The orientation
    // answers do not depend on a view.
    DeviceStatusPopup popup;
    EXPECT_TRUE(popup.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft));
    EXPECT_TRUE(popup.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeRight));
    EXPECT_FALSE(popup.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
    EXPECT_FALSE(popup.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortraitUpsideDown));
    EXPECT_EQ(popup.supportedInterfaceOrientations(), 24u);
}

}  // namespace
