#include "Classes/Library/PPTViewController.h"

#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SkinManager.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIWindow.h"

std::shared_ptr<UINavigationController> PPTViewController::rootNavigationController()
{
    // Null when there is no key window or its root is not a navigation controller; showBarFor then
    // changes nothing.
    auto window = UIApplication::sharedApplication()->keyWindow();
    return window ? std::dynamic_pointer_cast<UINavigationController>(window->rootViewController()) : nullptr;
}

void PPTViewController::showBarFor(
    UIViewController& screen, std::shared_ptr<UIImageView>& titleBar, const std::string& title)
{
    auto navigation = rootNavigationController();
    if (!navigation)
        return;
    navigation->setNavigationBarHidden(false);
    if (!titleBar) {
        // Made on the first show only. Its x of -5 and width of 1029 reach 5 points past the bar's
        // left edge and still cover 1024 points to the right.
        titleBar = std::make_shared<UIImageView>(CGRectMake(-5, 0, 1029, 44));
        titleBar->setImage(SkinManager::skinFromImageName(std::string("topbar-bg.png")));
    }
    // Inserted only when not already in the bar, so showing the same screen again adds no second
    // picture.
    if (titleBar->superview() != navigation->navigationBar())
        navigation->navigationBar()->insertSubviewAtIndex(titleBar, 1);

    // A new label and a new back button are made on each call and replace the screen's earlier
    // ones.
    auto label = std::make_shared<UILabel>(CGRectMake(0, 5, 1024, 30));
    label->setFont(UIFont::fontWithNameSize("Helvetica-Bold", 20));
    label->setTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(UITextAlignmentCenter);
    label->setText(title);
    screen.navigationItem()->titleView = label;

    auto back = UIButton::buttonWithType(UIButtonTypeCustom);
    back->setFrame(CGRectMake(0, 0, 80, 34));
    back->setTitleForState(Language::stringOrKey("BACK"), UIControlStateNormal);
    PublicFunction::initializeToBackButtonHeight34(back);
    // Held weakly so that the button does not keep the navigation controller alive; a tap pops
    // whatever screen is on top of it.
    std::weak_ptr<UINavigationController> weakNavigation = navigation;
    back->addTarget(UIControlEventTouchUpInside, [weakNavigation](UIControl&, UIEvent*) {
        if (auto root = weakNavigation.lock())
            root->popViewControllerAnimated(true);
    });
    screen.navigationItem()->leftBarButtonItem = std::make_shared<UIBarButtonItem>(back);
}

void PPTViewController::hideBarFor(const std::shared_ptr<UIImageView>& titleBar)
{
    if (auto navigation = rootNavigationController())
        navigation->setNavigationBarHidden(true);
    // The bar is the whole application's: a picture left in it would lie
    // under the next viewer's, one more for every document opened.
    if (titleBar)
        titleBar->removeFromSuperview();
}

void PPTViewController::setFileName(const std::string& name)
{
    // The name is also the screen's title.
    m_fileName = name;
    setTitle(name);
}

std::string PPTViewController::previewControllerPreviewItemAtIndex(QLPreviewController&, long)
{
    return "file://" + m_filePath.value_or("");
}

void PPTViewController::viewDidLoad()
{
    QLPreviewController::viewDidLoad();
    auto self = protect<PPTViewController>();
    setDataSource(std::static_pointer_cast<QLPreviewControllerDataSource>(self));
    setDelegate(std::static_pointer_cast<QLPreviewControllerDelegate>(self));
    // Index 0 is the only item, as the item count is always 1.
    setCurrentPreviewItemIndex(0);
}

void PPTViewController::viewWillAppear(bool animated)
{
    QLPreviewController::viewWillAppear(animated);
    showBarFor(*this, m_imgViewTitleBar, m_fileName.value_or(""));
}

void PPTViewController::viewWillDisappear(bool animated)
{
    QLPreviewController::viewWillDisappear(animated);
    hideBarFor(m_imgViewTitleBar);
}

void PPTViewController::didReceiveMemoryWarning()
{
    QLPreviewController::didReceiveMemoryWarning();
    // Dropped under memory pressure; the next viewWillAppear builds it again through showBarFor.
    if (m_imgViewTitleBar)
        m_imgViewTitleBar->removeFromSuperview();
    m_imgViewTitleBar.reset();
}
