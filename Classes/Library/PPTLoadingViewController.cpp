/*
 * Shows an office file from the device in a web view, under its navigation controller's bar, with
 * back and share buttons built in viewDidLoad. The web view's delegate calls drive the turning
 * indicator and, on a failed load, a reason label in the middle of the page area. The share sheet
 * leads to mail, print or hand-over. Print first renders the web view into page pictures by
 * scrolling it one page height at a time. The print and hand-over controllers are kept in members,
 * so the share and back buttons can close them before going on.
 */
#include "Classes/Library/PPTLoadingViewController.h"

#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/Library/LibraryFileActions.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

// Text after the last "/", or the whole path when it has none: "/docs/Plan.ppt" gives "Plan.ppt".
std::string lastPathComponent(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The shared pointer protect gives for this screen, used to register it as a delegate and to make
// weak captures.
std::shared_ptr<PPTLoadingViewController> PPTLoadingViewController::self()
{
    return protect<PPTLoadingViewController>();
}

// Modal screens are presented from the navigation controller when the screen has one, else from
// the screen itself; the mail composer is dismissed through the same choice.
std::shared_ptr<UIViewController> PPTLoadingViewController::presenter()
{
    if (auto navigation = navigationController())
        return navigation;
    return self();
}

void PPTLoadingViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    auto navigation = navigationController();
    if (navigation)
        navigation->setNavigationBarHidden(false);
    // Button targets capture this weak pointer: the screen keeps the back button in a member, so a
    // strong capture would make a cycle that outlives the pop.
    std::weak_ptr<PPTLoadingViewController> weak = self();

    m_backButton = UIButton::buttonWithType(UIButtonTypeCustom);
    m_backButton->setTitleForState(Language::stringOrKey("BACK"), UIControlStateNormal);
    m_backButton->setFrame(CGRectMake(0, 0, 60, 34));
    PublicFunction::initializeToBackButtonHeight34(m_backButton);
    m_backButton->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto s = weak.lock())
            s->btnBackClick();
    });
    navigationItem()->leftBarButtonItem = std::make_shared<UIBarButtonItem>(m_backButton);

    // Kept in a member so that viewWillDisappear can take it out of the bar again.
    m_barBackground = std::make_shared<UIImageView>(CGRectMake(0, 0, 1024, 44));
    m_barBackground->setImage(SkinManager::skinFromImageName(std::string("topbar-bg.png")));
    if (navigation)
        navigation->navigationBar()->insertSubviewAtIndex(m_barBackground, 1);

    auto share = UIButton::buttonWithType(UIButtonTypeCustom);
    share->setFrame(CGRectMake(0, 0, 34, 34));
    share->setBackgroundColor(UIColor::clearColor());
    share->setBackgroundImageForState(
        SkinManager::skinFromImageName(std::string("btn-share.png")), UIControlStateNormal);
    share->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto s = weak.lock())
            s->shareButton();
    });
    // The bar item is kept because the share sheet, the print panel and the open-in menu are all
    // shown from it.
    m_shareItem = std::make_shared<UIBarButtonItem>(share);
    navigationItem()->rightBarButtonItem = m_shareItem;

    // White on the grey under the document (a grey one does not show there), in
    // the middle of where the pages come.
    m_loadingView = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhiteLarge);
    // 60 by 60 at 482,322 puts its centre at 512,352, the middle of the 1024 by 704 web view.
    m_loadingView->setFrame(CGRectMake(482, 322, 60, 60));

    m_webView = std::make_shared<UIWebView>(CGRectMake(0, 0, 1024, 704));
    m_webView->setBackgroundColor(UIColor::scrollViewTexturedBackgroundColor());
    m_webView->scalesPageToFit = true;
    m_webView->setDelegate(std::static_pointer_cast<UIWebViewDelegate>(self()));
    // On the screen before it loads, so that the indicator the start of the load shows lies over it.
    view()->addSubview(m_webView);
    // Without a path no request is made and the web view stays empty.
    if (m_filePath)
        m_webView->loadRequest("file://" + *m_filePath);

    // Without a name the bar gets no title view.
    if (m_fileName) {
        auto title = std::make_shared<UILabel>(CGRectMake(50, 0, 900, 50));
        title->setFont(UIFont::fontWithNameSize("Helvetica-Bold", 20));
        title->setTextColor(UIColor::whiteColor());
        title->setBackgroundColor(UIColor::clearColor());
        title->setTextAlignment(UITextAlignmentCenter);
        title->setText(*m_fileName);
        navigationItem()->titleView = title;
    }
    // viewAfterFirstDidLoad runs only while bViewHasLoad reports false.
    if (!bViewHasLoad())
        viewAfterFirstDidLoad();
}

void PPTLoadingViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true);
    // The bar is the whole application's: a picture left in it would lie under
    // the next viewer's, one more for every document opened.
    if (m_barBackground)
        m_barBackground->removeFromSuperview();
}

// Only the back button has text in the bar; the share button is a picture.
void PPTLoadingViewController::updateLanguage(const std::shared_ptr<UIResponder>&)
{
    if (m_backButton)
        m_backButton->setTitleForState(Language::stringOrKey("BACK"), UIControlStateNormal);
}

// The indicator lies on this screen, not on the window: converting may take a
// minute, and the bar's back button must still leave meanwhile.
void PPTLoadingViewController::webViewDidStartLoad(UIWebView&)
{
    // A reason left by an earlier failed load goes when a new load starts.
    if (m_failureLabel)
        m_failureLabel->removeFromSuperview();
    PublicFunction::showDialIndicatorView(view(), m_loadingView);
}

void PPTLoadingViewController::webViewDidFinishLoad(UIWebView&)
{
    PublicFunction::hideDialIndicatorView(view(), m_loadingView);
}

void PPTLoadingViewController::webViewDidFailLoadWithError(UIWebView&, const std::shared_ptr<NSError>& error)
{
    // A null error still yields a text, so the log and the label always get a reason.
    std::string reason = error ? error->localizedDescription() : std::string("no reason given");
    // The log keeps the file's name, so that a damaged file can be told from a missing viewer.
    NSLog("The document %@ could not be shown: %@", m_fileName.value_or(m_filePath.value_or("")), reason);
    PublicFunction::hideDialIndicatorView(view(), m_loadingView);
    // The person sees why the screen stays empty.
    if (!m_failureLabel) {
        // Built once and reused: each later failure only replaces the text and adds the label to
        // the view again.
        m_failureLabel = std::make_shared<UILabel>(CGRectMake(112, 292, 800, 120));
        m_failureLabel->setNumberOfLines(0);
        m_failureLabel->setLineBreakMode(UILineBreakModeWordWrap);
        m_failureLabel->setTextAlignment(UITextAlignmentCenter);
        m_failureLabel->setFont(UIFont::systemFontOfSize(18));
        m_failureLabel->setTextColor(UIColor::darkGrayColor());
        m_failureLabel->setBackgroundColor(UIColor::whiteColor());
    }
    m_failureLabel->setText(reason);
    view()->addSubview(m_failureLabel);
}

void PPTLoadingViewController::shareButton()
{
    LibraryFileActions::dismissShareControllers(m_printController, m_documentController, true);
    // The sheet is made once; a tap while it is already visible does nothing.
    if (!m_shareSheet)
        m_shareSheet = LibraryFileActions::makeShareSheet(std::static_pointer_cast<UIActionSheetDelegate>(self()));
    if (!m_shareSheet->isVisible())
        m_shareSheet->showFromBarButtonItemAnimated(m_shareItem, true);
}

void PPTLoadingViewController::actionSheetClickedButtonAtIndex(UIActionSheet&, long buttonIndex)
{
    // The three actions go in mail, print, hand-over order; takeShareStep chooses among them by
    // buttonIndex.
    LibraryFileActions::takeShareStep(
        buttonIndex, { [this] { emailAction(); }, [this] { printAction(); }, [this] { thirdAction(); } });
}

void PPTLoadingViewController::btnBackClick()
{
    // Holds a reference until the method returns, so popping the screen cannot end its life while
    // this call still runs.
    auto keep = self();
    LibraryFileActions::dismissShareControllers(m_printController, m_documentController, true);
    if (m_shareSheet && m_shareSheet->isVisible())
        m_shareSheet->dismissWithClickedButtonIndexAnimated(-1, true);
    // Stopping the load ends a conversion still under way as the screen leaves.
    if (m_webView)
        m_webView->stopLoading();
    PublicFunction::hideDialIndicatorView(view(), m_loadingView);
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void PPTLoadingViewController::emailAction()
{
    if (LibraryFileActions::canMailOrTellWhy())
        displayComposerSheet();
}

void PPTLoadingViewController::displayComposerSheet()
{
    // A missing path or an unreadable file still opens the composer, with empty data.
    std::string path = m_filePath.value_or("");
    auto data = NSFileManager::defaultManager().contentsAtPath(path);
    // The attachment is named by the path's last component, and the file name goes in brackets,
    // e.g. "[Plan]".
    auto composer = LibraryFileActions::mailComposer(data.value_or(Data {}), "ppt", lastPathComponent(path),
        "[" + m_fileName.value_or("") + "]", std::static_pointer_cast<MFMailComposeViewControllerDelegate>(self()));
    // Presented by the navigation controller that holds this screen, as the platform does for its children.
    presenter()->presentModalViewControllerAnimated(composer, true);
}

void PPTLoadingViewController::mailComposeControllerDidFinishWithResultError(
    MFMailComposeViewController&, MFMailComposeResult result, const std::shared_ptr<NSError>&)
{
    // A notice shows only for results that mailResultNotice maps to one; the composer is dismissed
    // in every case.
    if (auto notice = LibraryFileActions::mailResultNotice(result))
        LibraryFileActions::showNotice(*notice, std::nullopt);
    presenter()->dismissModalViewControllerAnimated(true);
}

std::vector<std::shared_ptr<UIImage>> PPTLoadingViewController::pageImages()
{
    std::vector<std::shared_ptr<UIImage>> pages;
    // The first UIScrollView among the web view's subviews is the one scrolled. H is 0 without
    // one, so the loop never runs and never touches a null scroll.
    std::shared_ptr<UIScrollView> scroll;
    for (const auto& subview : m_webView->subviews())
        if ((scroll = std::dynamic_pointer_cast<UIScrollView>(subview)))
            break;
    CGFloat H = scroll ? scroll->contentSize().height : 0;
    CGRect page = m_webView->frame();
    CGFloat W = page.size.width, P = page.size.height;
    if (scroll)
        scroll->setContentOffset(CGPointZero);
    // With H 1800 and a 1024 by 704 frame: page 1 renders offset 0 and R becomes 1096; page 2
    // renders offset 704 and R drops to 392, below P, so the offset moves to 1096; page 3 renders
    // there and is cut to y 312, height 387, which covers document rows 1408 to 1795. R then is
    // -312 and the loop ends with three pages.
    if (H > 0 && P > 0) {
        CGFloat R = H;
        int k = 1;
        while (R > 0) {
            UIGraphicsBeginImageContext(CGSizeMake(W, P));
            auto context = UIGraphicsGetCurrentContext();
            std::shared_ptr<UIImage> image;
            if (context) {
                CGContextFillRect(context, CGRectMake(0, 0, W, P));
                m_webView->layer()->renderInContext(context);
                image = UIGraphicsGetImageFromCurrentImageContext();
            }
            UIGraphicsEndImageContext();
            if (image && R < P) {
                // The last page holds only what is left of the document.
                auto part = CGImageCreateWithImageInRect(image->CGImage(), CGRectMake(0, P - R, W, R - 5));
                image = part ? UIImage::imageWithCGImage(part) : nullptr;
            }
            // The offset for the next page is set only after the current page is drawn. Once less
            // than a page is left, it goes back to H - P, so the last render shows the document's
            // end.
            scroll->setContentOffset(CGPointMake(0, P * static_cast<CGFloat>(k)));
            R -= P;
            if (P > R)
                scroll->setContentOffset(CGPointMake(0, H - P));
            // A page whose context or crop failed is skipped, so there may be fewer pictures than
            // turns of the loop.
            if (image)
                pages.push_back(image);
            ++k;
        }
    }
    // The web view is left scrolled to its top again.
    if (scroll)
        scroll->setContentOffset(CGPointZero);
    return pages;
}

void PPTLoadingViewController::printAction()
{
    // The page pictures are made first; if there is no shared print controller, they are dropped
    // unused.
    auto pages = pageImages();
    m_printController = UIPrintInteractionController::sharedPrintInteractionController();
    if (!m_printController)
        return;
    auto info = UIPrintInfo::printInfo();
    info->outputType = UIPrintInfoOutputGeneral;
    info->jobName = Language::stringOrKey("PRINT");
    m_printController->printInfo = info;
    m_printController->setDelegate(std::static_pointer_cast<UIPrintInteractionControllerDelegate>(self()));
    // URL and data are cleared so that the shared controller prints the page pictures and nothing
    // an earlier job left in it.
    m_printController->printingItemURL.reset();
    m_printController->printingItemData.reset();
    m_printController->printingItems = pages;
    m_printController->presentFromBarButtonItemAnimatedCompletionHandler(
        m_shareItem, true, [](UIPrintInteractionController&, bool completed, const std::shared_ptr<NSError>& error) {
            // Only a job that failed with an error is logged; a cancel without an error is silent.
            if (!completed && error)
                NSLog("FAILED! due to error in domain %@ with error code %u", error->domain(),
                    static_cast<unsigned>(error->code()));
        });
}

void PPTLoadingViewController::printInteractionControllerDidFinishJob(UIPrintInteractionController&)
{
    NSLog("printInteractionControllerDidFinishJob success");
}

void PPTLoadingViewController::thirdAction()
{
    m_documentController = LibraryFileActions::openInController(
        "file://" + m_filePath.value_or(""), std::static_pointer_cast<UIDocumentInteractionControllerDelegate>(self()));
    // When no menu can be shown for the file, the controller is dropped and a notice is shown in
    // its place.
    if (!m_documentController->presentOpenInMenuFromBarButtonItemAnimated(m_shareItem, true)) {
        m_documentController.reset();
        LibraryFileActions::showNotice("NOTIFICATION", std::string("PLEASEDOWNLOADKEYNOTE"));
    }
}

void PPTLoadingViewController::documentInteractionControllerDidEndPreview(UIDocumentInteractionController&)
{
    // Once its preview ends, the hand-over controller is dropped and the next hand-over makes a
    // new one.
    m_documentController.reset();
}
