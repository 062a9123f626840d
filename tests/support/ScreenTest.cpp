/*
 * A Google Test fixture for screen tests. SetUp prepares the test desktop, resets process state
 * and creates a temporary home, log capture, a fake front door, a key window and a UIDriver for
 * it. TearDown takes these apart roughly in reverse, draining the main run loop before and after
 * the second reset. The helpers show a root controller, set the signed-in identity, launch the
 * application delegate with its own driver, open a tab, swap in language tables, and search the
 * captured log.
 */
#include "ScreenTest.h"
#include "TestDesktop.h"

#include "Classes/Frame/TabBarItemButton.h"
#include "Platform/Foundation/AppEnvironment.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UITableView.h"

#include <filesystem>
#include <system_error>

void ScreenTest::SetUp()
{
    // The clock fixture is set up first and torn down last, around everything else here.
    ManualClockTest::SetUp();
    // Links and "open in" reach only the applications a test installs.
    ASSERT_EQ(TestDesktop::prepare(), "");
    // Resetting before anything else is built means no singleton left by an earlier test outlives
    // into this one.
    resetProcessState();
    home = std::make_unique<TemporaryHome>();
    // Every log line is captured so logged() can search it.
    NSLogSetCapture([this](const std::string& line) { logLines.push_back(line); });
    // An inconsistent table update fails the test instead of passing unnoticed.
    UITableView::setInconsistentUpdateHandler([](const std::string& message) { ADD_FAILURE() << message; });
    frontDoor = std::make_unique<FakeFrontDoor>();
    window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->makeKeyAndVisible();
    driver = std::make_unique<UIDriver>(window);
}

void ScreenTest::TearDown()
{
    // The application's driver goes before the application, and the root controller is cleared so
    // its screens are let go.
    appDriver.reset();
    if (app)
        app->window()->setRootViewController(nullptr);
    app.reset();
    // Runs what is still queued on the main run loop before the test's own window is taken down.
    drainMainRunLoop();
    if (window)
        window->setRootViewController(nullptr);
    driver.reset();
    window.reset();
    // Pending replies die with the fake, before the screens they were for.
    frontDoor.reset();
    // Runs after the window, driver and fake are gone, followed by another drain for whatever the
    // resets queued.
    resetProcessState();
    drainMainRunLoop();
    UITableView::setInconsistentUpdateHandler(nullptr);
    NSLogSetCapture(nullptr);
    // The temporary home is removed last, after everything that might still write into it.
    home.reset();
    ManualClockTest::TearDown();
}

void ScreenTest::showRoot(const std::shared_ptr<UIViewController>& controller)
{
    window->setRootViewController(controller);
    driver->settle();
}

void ScreenTest::signIn(const std::string& client, const std::string& account, int loginType)
{
    // Sets the identity on the shared session object; nothing is sent anywhere.
    auto session = LoginMode::sharedInstance();
    session->setClientID(client);
    session->setAcountID(account);
    session->setLoginType(loginType);
}

void ScreenTest::startApplication()
{
    // The delegate is installed before launch, and the driver watches the window the delegate
    // made; unlike launch(), nothing is settled here.
    app = std::make_shared<CorvelleAppDelegate>();
    UIApplication::sharedApplication()->setDelegate(app);
    UIApplication::sharedApplication()->launch();
    appDriver = std::make_unique<UIDriver>(app->window());
}

void ScreenTest::launch()
{
    startApplication();
    appDriver->settle();
}

void ScreenTest::showMain(long tab)
{
    startApplication();
    // The welcome screen hands over before anything of its own has run.
    app->showMainController();
    appDriver->settle();
    // Advances the test clock half a second after settling, so timed work started by the main
    // screen runs.
    appDriver->advance(0.5);
    // The home tab is already showing, so nothing is tapped.
    if (tab == UITabBarControllerExt::TabHome)
        return;
    auto bar = app->tabBarController();
    ASSERT_TRUE(bar);
    // Asserts the tab is in range before indexing; a negative tab cast to size_t becomes huge and
    // fails here.
    ASSERT_LT(static_cast<size_t>(tab), bar->itmeButtonArray().size());
    appDriver->tap(bar->itmeButtonArray()[static_cast<size_t>(tab)]);
    appDriver->advance(0.5);
}

void ScreenTest::useLanguageTables(const ValueDictionary& english, const ValueDictionary& chinese)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Builds a scratch bundle that links every entry of the real bundle except the two language
    // tables, which are written from the given dictionaries. Errors from creating links are
    // ignored.
    const fs::path real = AppEnvironment::bundleDirectory();
    const fs::path bundle = fs::path(home->scratch()) / "bundle";
    fs::create_directories(bundle, error);
    for (const auto& entry : fs::directory_iterator(real, error)) {
        const auto name = entry.path().filename().string();
        if (name != "language_en.plist" && name != "language_cn.plist")
            fs::create_symlink(entry.path(), bundle / name, error);
    }
    ASSERT_TRUE(PropertyList::writeToFile(Value(english), (bundle / "language_en.plist").string()));
    ASSERT_TRUE(PropertyList::writeToFile(Value(chinese), (bundle / "language_cn.plist").string()));
    // From here on the application reads its bundle, including the new tables, from the scratch
    // folder.
    AppEnvironment::setBundleDirectory(bundle.string());
}

bool ScreenTest::logged(const std::string& text) const
{
    // True when any captured line contains text as a substring.
    for (const auto& line : logLines) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}
