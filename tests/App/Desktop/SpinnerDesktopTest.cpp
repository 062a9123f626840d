// The spinners of the application as a person sees them on the desktop: the
// window is read back from the display twice, a moment of the run loop apart.
// While work goes on (a wait box, the network, a synchronisation's remaining
// time, an office document's conversion) the spinner has turned between the
// two pictures; once it stops or goes, the pictures are the same.

#include "Desk.h"

#include "Classes/Frame/MessageBox.h"
#include "Classes/Frame/childMsgBox.h"
#include "Classes/Library/PPTLoadingViewController.h"
#include "Classes/Sync/ResourceUpdateView.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIWebView.h"
#include "support/ScreenTest.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class SpinnerDesktopTest : public DeskTest<ScreenTest> {
protected:
    // Pixels of `rect` (window coordinates) that changed over a quarter of a second.
    size_t changedOverAMoment(CGRect rect)
    {
        auto before = desk->screenshot();
        driver->advance(0.25);
        auto after = desk->screenshot();
        return differingPixels(*before, *after, rect);
    }

    // The spinner inside `view`, if any.
    static std::shared_ptr<UIActivityIndicatorView> spinnerIn(const std::shared_ptr<UIView>& view)
    {
        if (auto spinner = std::dynamic_pointer_cast<UIActivityIndicatorView>(view))
            return spinner;
        for (const auto& sub : view->subviews())
            if (auto spinner = spinnerIn(sub))
                return spinner;
        return nullptr;
    }

    static CGRect onScreen(const std::shared_ptr<UIView>& view)
    {
        return view->convertRectToView(view->bounds(), nullptr);
    }
};

TEST_F(SpinnerDesktopTest, EachSpinnerTurnsWhileItsWorkGoesOnAndStandsStillOnceDone)
{
    auto root = std::make_shared<UIViewController>();
    root->view()->setBackgroundColor(UIColor::whiteColor());
    showRoot(root);
    desk = std::make_unique<Desk>(window);
    ASSERT_TRUE(desk->desktop);

    std::shared_ptr<ResourceUpdateView> updates;
    std::shared_ptr<PPTLoadingViewController> office;
    const struct {
        const char* name;
        std::function<void()> start;
        std::function<CGRect()> where;
        std::function<void()> stop;
    } cases[] = {
        { "the wait box", [] { MessageBox::sharedInstance()->BeginBlockWait("Synchronizing the catalogue", 60); },
            [this] {
                auto box = MessageBox::sharedInstance()->boxWithTag(MessageBox::sharedInstance()->waitMsgBoxtag());
                auto spinner = box ? spinnerIn(box->av()) : nullptr;
                return spinner ? onScreen(spinner) : CGRectZero;
            },
            [] { MessageBox::sharedInstance()->EndBlockWait(); } },
        { "the status bar's network indicator",
            [] { UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(true); },
            [] { return UIWindow::networkActivityIndicatorFrame(); },
            [] { UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false); } },
        { "the synchronisation's remaining time",
            [&] {
                updates = ResourceUpdateView::make(CGRectMake(0, 100, 1024, 320));
                root->view()->addSubview(updates);
                updates->setBtnSyncEnabled(false);
                updates->setRemainTime(150);
            },
            [&] { return onScreen(spinnerIn(updates)); }, [&] { updates->setBtnSyncEnabled(true); } },
        // The document's screen as its load (the office suite's conversion) starts and ends.
        { "an office document's conversion",
            [&] {
                auto navigation = UINavigationController::withRootViewController(std::make_shared<UIViewController>());
                navigation->setNavigationBarHidden(true);
                showRoot(navigation);
                office = std::make_shared<PPTLoadingViewController>();
                office->setFileName("Price list");
                navigation->pushViewControllerAnimated(office, false);
                driver->advance(0.5);
                office->webViewDidStartLoad(*office->webView());
            },
            [&] { return onScreen(office->loadingView()); },
            [&] { office->webViewDidFinishLoad(*office->webView()); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.start();
        driver->advance(0.5);
        const CGRect rect = c.where();
        ASSERT_FALSE(CGRectIsEmpty(rect));
        EXPECT_GT(changedOverAMoment(rect), 10u);
        // Still turning a few moments on.
        driver->advance(1.3);
        EXPECT_GT(changedOverAMoment(rect), 10u);
        c.stop();
        driver->advance(0.5);
        EXPECT_EQ(changedOverAMoment(rect), 0u);
    }
}

}  // namespace
