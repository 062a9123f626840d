// The other viewers: the video player screen and the office preview, opened
// as the library opens them and driven by touch.

#include "Classes/Library/PPTLoadingViewController.h"
#include "Classes/Library/VideoViewController.h"
#include "Database/SharedNames.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/MPMoviePlayerController.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/CoreGraphics/CGPDFDocument.h"
#include "Platform/UIKit/UIPrintInteractionController.h"
#include "Platform/UIKit/UIPrintPanel.h"
#include "Platform/UIKit/UIWebView.h"
#include "support/PrintServer.h"
#include "support/SmtpSink.h"
#include "Platform/UIKit/MovieFixture.h"
#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/UIToast.h"
#include "Classes/Frame/SkinManager.h"
#include "Network/Protocol/LoginMode.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UITextView.h"
#include "Classes/Frame/LanguageManager.h"
#include "Platform/UIKit/OfficeDocumentConverter.h"
#include "Platform/UIKit/UIViewRendering.h"
#include "support/OfficeFixture.h"
#include "support/ScreenTest.h"

#include <poppler.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <set>
#include <sstream>
#include <thread>

namespace {

// Fixture for the video viewer. A bare root controller is shown in the window, and each test adds
// the viewer's view onto it. The stop notification handler plays the opener's part: it counts
// stops and takes the viewer's view off screen, so tests can check that the viewer asks exactly
// once and is removed.
class VideoViewerTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        root = std::make_shared<UIViewController>();
        showRoot(root);
        // The observer is keyed by the fixture object, which is how TearDown removes it. The
        // handler dereferences video, so it relies on video being set whenever a stop notification
        // arrives.
        NSNotificationCenter::defaultCenter().addObserver(
            this, kStopViewVideoNotification, [this](const NSNotification&) {
                ++stops;
                video->view()->removeFromSuperview();
            });
    }
    void TearDown() override
    {
        // The observer is removed before video is reset, so no stop notification can reach the
        // handler once video is null.
        NSNotificationCenter::defaultCenter().removeObserver(this);
        video.reset();
        ScreenTest::TearDown();
    }
    void open(const std::string& path)
    {
        // Each call builds a fresh viewer and drops the previous one. The unplayable-file test
        // relies on this to open three files in turn on the same root.
        video = std::make_shared<VideoViewController>();
        video->createWithFilenameAndFilePath("Product film", path);
        root->view()->addSubview(video->view());
        // Settling lets layout and the player's start run before the test asserts anything.
        driver->settle();
    }
    // A toast on screen showing `text`.
    bool toastSays(const std::string& text) const
    {
        // Toasts are looked for among the window's direct subviews, not inside the viewer's view.
        // A toast matches only when its animation view is a UITextView with exactly this text, so
        // any other kind of animation view never matches.
        for (const auto& view : window->subviews())
            if (auto toast = std::dynamic_pointer_cast<UIToast>(view))
                if (auto shown = std::dynamic_pointer_cast<UITextView>(toast->animationView());
                    shown && shown->text() == text)
                    return true;
        return false;
    }
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<VideoViewController> video;
    int stops = 0;
};

// The film starts playing on open with no repeat. The first loop tap selects the button and sets
// repeat-one, and after 3 more units of time it is still playing. The second tap clears both, and
// after another 3 the player has stopped.
TEST_F(VideoViewerTest, PlaysAtOnceShowsPicturesAndTogglesLoopingWithToasts)
{
    std::string path = home->documents() + "/film.mp4";
    ASSERT_TRUE(writeTestMovie(path, 2));
    open(path);
    auto player = video->moviePlayer();
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackStatePlaying);
    EXPECT_EQ(player->repeatMode, MPMovieRepeatModeNone);
    EXPECT_TRUE(player->currentPicture());
    // The file name passed at creation shows as a label, and a playable file shows no corruption
    // message.
    EXPECT_TRUE(driver->findLabel("Product film"));
    EXPECT_FALSE(driver->findLabel(Language::stringOrKey("THEFILEISCORRUPTED")));

    driver->tap(video->btnLoopPlay());
    EXPECT_TRUE(video->btnLoopPlay()->isSelected());
    EXPECT_EQ(player->repeatMode, MPMovieRepeatModeOne);
    EXPECT_TRUE(toastSays("Loop playback on"));
    driver->advance(3);
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackStatePlaying);
    driver->tap(video->btnLoopPlay());
    EXPECT_FALSE(video->btnLoopPlay()->isSelected());
    EXPECT_EQ(player->repeatMode, MPMovieRepeatModeNone);
    EXPECT_TRUE(toastSays("Loop playback off"));
    // The snapshot is taken after both taps, so it shows the unselected loop button and the "off"
    // toast.
    EXPECT_TRUE(driver->renderToPNG(UIDriver::snapshotPath("video-viewer.png")));

    driver->advance(3);
    EXPECT_EQ(player->playbackState(), MPMoviePlaybackStateStopped);
    // The viewer refuses portrait autorotation.
    EXPECT_FALSE(video->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
}

// A company's top bar picture is often a narrow strip meant to be stretched;
// filled into the bar by its aspect it grows far taller than the bar, and
// must not cover the film below.
TEST_F(VideoViewerTest, ANarrowSkinTopBarStaysWithinTheBar)
{
    // The skin folder is derived from the client id, so the id is set first. That makes the folder
    // written here the one for the active client. The test stops early if no folder can be derived
    // for it.
    LoginMode::sharedInstance()->setClientID(std::string("harbour"));
    auto folder = SkinManager::skinFolderForClientId(std::string("harbour"));
    ASSERT_TRUE(folder);
    NSFileManager::defaultManager().createDirectoryAtPathWithIntermediateDirectories(*folder, true);
    // The strip is a 64 by 44 opaque image at scale 1. Aspect-filled across a bar at least 200
    // wide (the width the samples use), it grows at least 200 / 64 = 3.125 times, to about 137.5
    // high, which would reach the samples at 50 and 94.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(64, 44), true, 1);
    UIColor::redColor()->setFill();
    CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 64, 44));
    auto strip = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    auto png = UIImagePNGRepresentation(strip);
    ASSERT_TRUE(png);
    // The PNG bytes are written raw in binary mode under the file name topbar-bg.png inside the
    // client's skin folder.
    std::ofstream(NSString::stringByAppendingPathComponent(*folder, "topbar-bg.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));

    std::string path = home->documents() + "/film.mp4";
    ASSERT_TRUE(writeTestMovie(path, 2));
    open(path);
    // The viewer's view is rendered on its own, so the pixels are checked apart from whatever else
    // the window shows.
    auto picture = UIViewRenderToImage(*video->view());
    ASSERT_TRUE(picture);
    const auto& pixels = *picture->CGImage();
    const CGPixel red { 255, 0, 0, 255 };
    // A red pixel in the bar's band shows that the skin picture is in use at all. Without this
    // check, the absence of red below the bar would prove nothing.
    EXPECT_EQ(pixels.pixelAt(200, 22), red);
    // Below the bar: the background and the player, never the bar's picture.
    for (size_t y : std::vector<size_t> { 50, 94, 200, 360 })
        EXPECT_NE(pixels.pixelAt(200, y), red) << y;
}

// For a missing file, nothing plays, no picture is shown and no alert covers Back. Back then posts
// one stop, drops the player and removes the view. A second, direct call must not post again.
TEST_F(VideoViewerTest, BackStopsThePlayerAndAsksTheOpenerOnceEvenForAMissingFile)
{
    open(home->documents() + "/gone.mp4");
    auto player = video->moviePlayer();
    driver->advance(1);
    EXPECT_NE(player->playbackState(), MPMoviePlaybackStatePlaying);
    // No picture, and no alert in the way of the back button.
    EXPECT_FALSE(player->currentPicture());
    EXPECT_FALSE(driver->visibleAlert());
    ASSERT_TRUE(driver->tapButton("Back"));
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(video->moviePlayer());
    EXPECT_FALSE(video->view()->superview());
    // The handler is called directly because the view is already off screen and cannot be tapped.
    video->btnbackClicked();
    EXPECT_EQ(stops, 1);
}

TEST_F(VideoViewerTest, AFileThatCannotBePlayedSaysSoInThePlayersArea)
{
    const std::string folder = home->documents();
    // A text file that only has a movie extension.
    std::ofstream(folder + "/notes.mp4") << "these are notes, not a film";
    // A movie header and nothing to decode behind it.
    std::ofstream(folder + "/header.mp4", std::ios::binary) << std::string("\0\0\0\x10"
                                                                           "ftypisom\0\0\x02\0",
        16);
    // Every file ends with a Back tap that posts one stop, so three unplayable files give three
    // stops.
    for (const std::string name : { "gone.mp4", "notes.mp4", "header.mp4" }) {
        SCOPED_TRACE(name);
        open(folder + "/" + name);
        driver->advance(0.5);
        auto player = video->moviePlayer();
        EXPECT_NE(player->playbackState(), MPMoviePlaybackStatePlaying);
        auto message = driver->findLabel(Language::stringOrKey("THEFILEISCORRUPTED"));
        ASSERT_TRUE(message) << "the failure is shown";
        // The message is a child of the player's view, and its frame equals that view's bounds, so
        // it covers exactly the player's area.
        EXPECT_EQ(message->superview(), player->view());
        EXPECT_EQ(message->frame(), player->view()->bounds());
        if (name == "notes.mp4") {
            EXPECT_TRUE(driver->renderToPNG(UIDriver::snapshotPath("video-viewer-unplayable.png")));
        }
        ASSERT_TRUE(driver->tapButton("Back"));
        // Back drops the player even after a failed load.
        EXPECT_FALSE(video->moviePlayer());
    }
    EXPECT_EQ(stops, 3);
}

// Fixture for the office preview. The preview is pushed onto a navigation controller whose root is
// an empty library controller with its bar hidden. Tests check that the preview shows the bar and
// that Back hides it again.
class OfficeViewerTest : public ScreenTest {
protected:
    // Opens a damaged document of that name: the start of a zip archive and nothing more.
    void open(const std::string& path, const std::string& title)
    {
        // The file is rewritten on every call, so a test can reopen a path and always get the same
        // eight bytes.
        NSFileManager::defaultManager().createFileAtPathContents(path, Data { 'P', 'K', 3, 4, 0, 0, 0, 0 });
        show(path, title);
    }
    // Opens the file as the library does and waits for the preview to be done with it.
    void show(const std::string& path, const std::string& title)
    {
        // The navigation stack is built once per test. Later show calls push onto the same stack,
        // so Back always returns to the same library controller.
        if (!navigation) {
            library = std::make_shared<UIViewController>();
            navigation = UINavigationController::withRootViewController(library);
            navigation->setNavigationBarHidden(true);
            showRoot(navigation);
        }
        office = std::make_shared<PPTLoadingViewController>();
        office->setFileName(title);
        office->setFilePath(path);
        navigation->pushViewControllerAnimated(office, true);
        // Advancing first lets the push animation finish before the wait for conversion begins.
        driver->advance(1);
        // The office suite converts in real time, slowly on a busy machine.
        ASSERT_TRUE(pumpMainRunLoopUntil([this] { return !office->webView()->isLoading(); }, kConversionWait));
        driver->settle();
    }
    // Taps Print on the print panel on screen and waits for the job's end: true when it completed.
    bool printThroughThePanel()
    {
        // With no print panel up, the function returns false without tapping, so the caller's
        // assertion fails straight away.
        auto printer = UIPrintInteractionController::sharedPrintInteractionController();
        auto panel = printer ? printer->printPanel() : nullptr;
        if (!panel)
            return false;
        driver->tap(panel->printButton());
        // The pump's own result is ignored. The final log check decides, so a timeout without the
        // success line counts as not completed.
        pumpMainRunLoopUntil(
            [this] { return logged("printInteractionControllerDidFinishJob success") || logged("FAILED!"); }, 60);
        return logged("printInteractionControllerDidFinishJob success");
    }
    // A copy of the made document in the home, as a download lands there.
    std::string download(const OfficeTestDocument& made, const std::string& name)
    {
        std::string path = home->documents() + "/" + name;
        // This overload throws on failure, aborting the test. An existing file of the same name is
        // replaced rather than causing an error.
        std::filesystem::copy_file(made.path, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    static constexpr double kConversionWait = 400;
    std::shared_ptr<UIViewController> library;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<PPTLoadingViewController> office;
};

// An eight-byte xlsx cannot be converted. The preview must stop its indicator, show the reason in
// a label and in the log, and cache nothing. Email and Open in… must still work on the raw file,
// and Back must restore the hidden bar.
TEST_F(OfficeViewerTest, AnUnrenderableFileSaysWhyOnScreenAndSharingStillWorks)
{
    std::string path = home->documents() + "/Price list.xlsx";
    open(path, "Price list");
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(office->loadingView()->isAnimating());
    EXPECT_FALSE(driver->isShown(office->loadingView()));
    EXPECT_FALSE(office->webView()->isLoading());
    EXPECT_FALSE(driver->visibleAlert());
    // No document, and the screen and the log say why.
    EXPECT_EQ(office->webView()->documentPageCount(), 0u);
    EXPECT_FALSE(office->webView()->contentView());
    const std::string why = "The document could not be converted for showing";
    ASSERT_TRUE(driver->isShown(office->failureLabel()));
    // Checking rfind at position 0 is a starts-with test, so the label may add detail after the
    // fixed sentence.
    EXPECT_EQ(office->failureLabel()->text().rfind(why, 0), 0u) << office->failureLabel()->text();
    EXPECT_TRUE(logged("The document Price list could not be shown: " + why));
    EXPECT_FALSE(OfficeDocumentConverter::cachedPDFPath(path));
    EXPECT_TRUE(driver->renderToPNG(UIDriver::snapshotPath("office-viewer-unconvertible.png")));

    // The sink receives any mail actually sent, and ScopedMailAccount points the mail account at
    // it for this scope. Cancelling the composer must leave the sink empty.
    SmtpSink sink;
    ASSERT_TRUE(sink.running()) << sink.error();
    ScopedMailAccount account(sink.url());
    driver->tap(office->shareItem()->customView);
    ASSERT_TRUE(driver->tapButton("Email"));
    driver->advance(1);
    auto composer = std::dynamic_pointer_cast<MFMailComposeViewController>(navigation->presentedViewController());
    ASSERT_TRUE(composer);
    ASSERT_EQ(composer->message().attachments.size(), 1u);
    EXPECT_EQ(composer->message().attachments[0].mimeType, "ppt");
    // The attachment keeps the file's own name and extension, while the subject wraps the title
    // set by setFileName in brackets.
    EXPECT_EQ(composer->message().attachments[0].fileName, "Price list.xlsx");
    EXPECT_EQ(composer->message().subject, "[Price list]");
    driver->tap(composer->cancelButton());
    driver->advance(1);
    EXPECT_FALSE(driver->visibleAlert());
    EXPECT_TRUE(sink.received().empty());

    driver->tap(office->shareItem()->customView);
    ASSERT_TRUE(driver->tapButton("Open in…"));
    driver->advance(1);
    // Open in… answers with an alert whose message is the text for that language key, which must
    // be dismissed before Back can be tapped.
    ASSERT_TRUE(driver->visibleAlert());
    EXPECT_EQ(driver->visibleAlert()->message(), Language::stringOrKey("PLEASEDOWNLOADKEYNOTE"));
    driver->tapAlertButton("OK");
    driver->advance(1);

    ASSERT_TRUE(driver->tapButton("Back"));
    driver->advance(1);
    EXPECT_EQ(navigation->topViewController(), library);
    // Leaving the preview hides the bar again, as the library had it.
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

// pageImages cuts the scroll content into view-high pictures from the top. Worked cases: a height
// of 2P gives two full pages; 2.5P gives two full pages plus a last one expected at P/2 − 5; an
// empty content gives no pages.
TEST_F(OfficeViewerTest, PrintingTakesPagePicturesFromTheTopAndTheLastPageHoldsWhatIsLeft)
{
    open(home->documents() + "/Deck.pptx", "Deck");
    auto scroll = office->webView()->scrollView();
    CGFloat P = office->webView()->frame().size.height;
    struct Case {
        CGFloat height;
        std::vector<CGFloat> pageHeights;
    } cases[] = {
        { 2 * P, { P, P } },
        { 2.5f * P, { P, P, P / 2 - 5 } },
        { 0, {} },
    };
    for (const auto& c : cases) {
        scroll->setContentSize(CGSizeMake(1024, c.height));
        // The offset is put halfway down before capture. The expected lists and the zero offset
        // afterwards show that capture starts from the top and leaves the view scrolled there.
        scroll->setContentOffset(CGPointMake(0, c.height / 2));
        auto pages = office->pageImages();
        std::vector<CGFloat> heights;
        for (const auto& page : pages)
            heights.push_back(page->size().height);
        EXPECT_EQ(heights, c.pageHeights) << c.height;
        EXPECT_EQ(scroll->contentOffset().y, 0);
    }

    PrintServer printers;
    ASSERT_TRUE(printers.running()) << printers.error();
    ASSERT_TRUE(printers.addPrinter("Office", "Office Printer")) << printers.error();
    ScopedPrintServer scoped(printers.address());
    // The loop left the content height at 0, so it is set back to 2.5P. Printing should then send
    // three pages, as in the second case.
    scroll->setContentSize(CGSizeMake(1024, 2.5f * P));
    driver->tap(office->shareItem()->customView);
    ASSERT_TRUE(driver->tapButton("Print"));
    driver->advance(1);
    ASSERT_TRUE(printThroughThePanel());
    EXPECT_EQ(PrintServer::pageCount(printers.output("Office")), 3);
    // The print job is named with the localized PRINT text.
    EXPECT_EQ(printers.jobs().back().name, Language::stringOrKey("PRINT"));
}

// The share button is pressed by code here: this platform's pop-over takes a
// touch on its own bar button as a touch outside and closes.
TEST_F(OfficeViewerTest, ALanguageChangeRetitlesTheBackButtonAndTheShareMenuStaysSingle)
{
    // The first tap shows the share sheet. Calling shareButton again must keep the same sheet
    // object visible instead of opening a second one.
    open(home->documents() + "/Letter.docx", "Letter");
    driver->tap(office->shareItem()->customView);
    auto sheet = office->shareSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    office->shareButton();
    EXPECT_EQ(office->shareSheet(), sheet);
    EXPECT_TRUE(sheet->isVisible());

    // A different language index is set and the screen settled, so the preview's language-change
    // handling can retitle its buttons.
    LanguageManager::sharedInstance()->setCurrentLanguage(2);
    driver->settle();
    EXPECT_EQ(office->backButton()->titleForState(UIControlStateNormal), Language::stringOrKey("BACK"));
    // This proves the language really changed, so the equality above is not trivially met by the
    // default title.
    EXPECT_NE(Language::stringOrKey("BACK"), "Back");
    // Back closes the menu on the way out.
    office->btnBackClick();
    driver->advance(1);
    EXPECT_FALSE(sheet->isVisible());
}

// The text poppler reads on each page of a PDF.
std::vector<std::string> pdfPageTexts(const std::string& path)
{
    // Returns an empty list when poppler cannot open the file, freeing the error if one was set.
    // Each page adds one entry, with an empty string when it has no text, so the list's size
    // always equals the page count.
    std::vector<std::string> texts;
    GError* error = nullptr;
    // A file URI needs an absolute path, so callers must pass one.
    std::string uri = "file://" + path;
    PopplerDocument* document = poppler_document_new_from_file(uri.c_str(), nullptr, &error);
    if (!document) {
        if (error)
            g_error_free(error);
        return texts;
    }
    for (int i = 0; i < poppler_document_get_n_pages(document); ++i) {
        PopplerPage* page = poppler_document_get_page(document, i);
        char* text = page ? poppler_page_get_text(page) : nullptr;
        texts.emplace_back(text ? text : "");
        // g_free accepts null, so a page without text needs no separate branch.
        g_free(text);
        if (page)
            g_object_unref(page);
    }
    g_object_unref(document);
    return texts;
}

// Converting takes a while (up to a minute on a busy machine): the indicator
// turns over the screen meanwhile, and the bar's back button still leaves.
TEST_F(OfficeViewerTest, WhileADocumentConvertsTheIndicatorTurnsAndBackStillLeaves)
{
    // The first pass waits for the conversion to finish. The second leaves with Back while
    // converting. It uses a different file name so the first pass's cached result cannot skip the
    // conversion that the loading assertion needs to see.
    auto made = officeTestDocument("docx");
    ASSERT_FALSE(made.path.empty());
    for (bool waits : { true, false }) {
        SCOPED_TRACE(waits ? "waits" : "leaves");
        std::string path = download(made, waits ? "Letter.docx" : "Other letter.docx");
        // The navigation setup is repeated here rather than calling show, because show waits for
        // conversion to end and this test must catch it still running.
        if (!navigation) {
            library = std::make_shared<UIViewController>();
            navigation = UINavigationController::withRootViewController(library);
            navigation->setNavigationBarHidden(true);
            showRoot(navigation);
        }
        office = std::make_shared<PPTLoadingViewController>();
        office->setFileName("Letter");
        office->setFilePath(path);
        navigation->pushViewControllerAnimated(office, true);
        driver->advance(1);
        ASSERT_TRUE(office->webView()->isLoading()) << "converted before it could be seen";
        EXPECT_TRUE(office->loadingView()->isAnimating());
        EXPECT_TRUE(driver->isShown(office->loadingView()));
        EXPECT_FALSE(driver->isShown(office->failureLabel()));
        if (waits) {
            ASSERT_TRUE(pumpMainRunLoopUntil([this] { return !office->webView()->isLoading(); }, kConversionWait));
            driver->settle();
            EXPECT_EQ(office->webView()->documentPageCount(), made.pages);
            EXPECT_FALSE(office->loadingView()->isAnimating());
            EXPECT_FALSE(driver->isShown(office->loadingView()));
            EXPECT_FALSE(driver->isShown(office->failureLabel()));
        }
        ASSERT_TRUE(driver->tapButton("Back"));
        driver->advance(1);
        EXPECT_EQ(navigation->topViewController(), library);
        // After Back the indicator is gone in both passes, including the one that left during
        // conversion.
        EXPECT_FALSE(driver->isShown(office->loadingView()));
    }
}

// Each kind of document is copied into the home and converted. Page counts must match, the cached
// PDF's first page must contain the expected text, and the pages must be laid out one under the
// other.
TEST_F(OfficeViewerTest, EachKindOfOfficeDocumentIsConvertedAndShownPageByPage)
{
    for (const char* kind : { "docx", "xlsx", "pptx" }) {
        SCOPED_TRACE(kind);
        auto made = officeTestDocument(kind);
        ASSERT_FALSE(made.path.empty());
        std::string path = download(made, std::string("Sample.") + kind);
        show(path, "Sample");
        EXPECT_FALSE(office->loadingView()->isAnimating());
        EXPECT_EQ(office->webView()->documentPageCount(), made.pages);

        auto pdf = OfficeDocumentConverter::cachedPDFPath(path);
        ASSERT_TRUE(pdf);
        auto texts = pdfPageTexts(*pdf);
        ASSERT_EQ(texts.size(), made.pages);
        EXPECT_NE(texts[0].find(made.expectedText), std::string::npos) << texts[0];

        // Pages one under the other, each the width of the view, filling the scroll view's content.
        auto pages = office->webView()->contentView();
        ASSERT_TRUE(pages);
        ASSERT_EQ(pages->subviews().size(), made.pages);
        CGFloat bottom = 0;
        for (const auto& page : pages->subviews()) {
            EXPECT_FLOAT_EQ(page->frame().size.width, office->webView()->frame().size.width);
            // Each page must start no more than 1 point above the previous page's bottom. For
            // example, if a page ends at 700, the next must start above 699; larger overlaps fail.
            EXPECT_GT(page->frame().origin.y, bottom - 1);
            bottom = CGRectGetMaxY(page->frame());
        }
        // The content height ends exactly at the last page's bottom, with no extra space.
        EXPECT_FLOAT_EQ(office->webView()->scrollView()->contentSize().height, bottom);
        ASSERT_TRUE(driver->tapButton("Back"));
        driver->advance(1);
    }
}

TEST_F(OfficeViewerTest, ASlideShowsItsTextZoomsByPinchingAndPrintsAsPages)
{
    auto made = officeTestDocument("pptx");
    ASSERT_FALSE(made.path.empty());
    show(download(made, "Range.pptx"), "Range");
    auto web = office->webView();
    ASSERT_EQ(web->documentPageCount(), 2u);
    EXPECT_TRUE(driver->renderToPNG(UIDriver::snapshotPath("office-slide.png")));

    // The first slide holds one text box, 2 to 26 cm across and 3 to 9 cm down: ink there, white elsewhere.
    auto slide = web->contentView()->subviews().front();
    auto picture = UIViewRenderToImage(*slide);
    ASSERT_TRUE(picture);
    auto image = picture->CGImage();
    // The slide's width is taken as 28 cm. For a slide 1120 wide, perCm is 40, so the accepted box
    // runs x 60 to 1060 and y 100 to 380, half a centimetre around the text box.
    CGFloat perCm = slide->frame().size.width / 28.0f;
    size_t inkInBox = 0, inkOutside = 0;
    // Only every second pixel in each direction is sampled. A pixel counts as ink only when all
    // three channels are at most 100.
    for (size_t y = 0; y < CGImageGetHeight(image); y += 2)
        for (size_t x = 0; x < CGImageGetWidth(image); x += 2) {
            CGPixel p = image->pixelAt(x, y);
            if (p.red > 100 || p.green > 100 || p.blue > 100)
                continue;
            bool inBox = x > 1.5f * perCm && x < 26.5f * perCm && y > 2.5f * perCm && y < 9.5f * perCm;
            ++(inBox ? inkInBox : inkOutside);
        }
    EXPECT_GT(inkInBox, 200u);
    EXPECT_EQ(inkOutside, 0u);

    auto scroll = web->scrollView();
    // The pinch spreads from 100 to 250 around the web view's centre. The zoom is then reset to 1
    // so printing measures the unzoomed content.
    driver->pinchAt(driver->centerOf(web), 100, 250);
    driver->advance(1);
    EXPECT_GT(scroll->zoomScale(), 1.5f);
    scroll->setZoomScale(1);

    // Print takes page-high pictures of the whole document, the last holding what is left.
    PrintServer printers;
    ASSERT_TRUE(printers.running()) << printers.error();
    ASSERT_TRUE(printers.addPrinter("Office", "Office Printer")) << printers.error();
    ScopedPrintServer scoped(printers.address());
    driver->tap(office->shareItem()->customView);
    ASSERT_TRUE(driver->tapButton("Print"));
    driver->advance(1);
    ASSERT_TRUE(printThroughThePanel());
    CGFloat H = scroll->contentSize().height, P = web->frame().size.height;
    // The page count is the content height divided by the view height, rounded up; for example,
    // 2.5P gives 3.
    EXPECT_EQ(PrintServer::pageCount(printers.output("Office")), static_cast<int>(std::ceil(H / P)));
}

// The living processes of a process group (an ended process its parent has not collected does not count).
std::set<pid_t> livingProcessesOfGroup(pid_t group)
{
    // Each numbered /proc entry's stat line is parsed after its last ')', because the command name
    // inside the parentheses may hold spaces or parentheses. Entries without a readable stat line
    // are skipped. If /proc cannot be listed, the error code is set and the set comes back empty.
    std::set<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        // After the command's name: the state, the parent and the process group.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state = 0;
        long parent = 0, processGroup = 0;
        if (rest >> state >> parent >> processGroup && processGroup == group && state != 'Z' && state != 'X')
            found.insert(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
    return found;
}

// A single converter process group serves successive documents. If its members die between
// documents it is replaced, and logging out ends the replacement and the old group alike.
TEST_F(OfficeViewerTest, OneConverterServesEveryDocumentUntilLogOut)
{
    auto letter = officeTestDocument("docx");
    auto prices = officeTestDocument("xlsx");
    ASSERT_FALSE(letter.path.empty());
    ASSERT_FALSE(prices.path.empty());

    show(download(letter, "Letter.docx"), "Letter");
    EXPECT_EQ(office->webView()->documentPageCount(), letter.pages);
    auto converter = OfficeDocumentConverter::converterProcess();
    ASSERT_TRUE(converter);
    // The converter's pid is used as its process-group id, so the set holds the converter and
    // every process it started.
    auto processes = livingProcessesOfGroup(*converter);
    // The bridge and the suite at least.
    EXPECT_GE(processes.size(), 2u);
    ASSERT_TRUE(driver->tapButton("Back"));
    driver->advance(1);

    // A second new document goes to the same converter: no suite is started for it.
    show(download(prices, "Prices.xlsx"), "Prices");
    EXPECT_EQ(office->webView()->documentPageCount(), prices.pages);
    EXPECT_EQ(OfficeDocumentConverter::converterProcess(), converter);
    // An identical set means no process was started or ended for the second document.
    EXPECT_EQ(livingProcessesOfGroup(*converter), processes);
    ASSERT_TRUE(driver->tapButton("Back"));
    driver->advance(1);

    // A suite that dies between documents (as in a crash) is replaced for the next one, which still shows.
    for (pid_t process : processes)
        if (process != *converter)
            ::kill(process, SIGKILL);
    show(download(letter, "Letter again.docx"), "Letter again");
    EXPECT_EQ(office->webView()->documentPageCount(), letter.pages);
    auto replacement = OfficeDocumentConverter::converterProcess();
    ASSERT_TRUE(replacement);
    EXPECT_NE(*replacement, *converter);
    ASSERT_TRUE(driver->tapButton("Back"));
    driver->advance(1);

    // Log-out ends it, the suite with it.
    app = std::make_shared<CorvelleAppDelegate>();
    UIApplication::sharedApplication()->setDelegate(app);
    UIApplication::sharedApplication()->launch();
    app->showLoginPage();
    EXPECT_FALSE(OfficeDocumentConverter::converterProcess());
    // A killed process leaves the table a moment after the signal: waited for, within a bound.
    auto gone = [](pid_t group) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!livingProcessesOfGroup(group).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return livingProcessesOfGroup(group).empty();
    };
    EXPECT_TRUE(gone(*replacement));
    // The old group is checked too: its killed members must also have left the process table.
    EXPECT_TRUE(gone(*converter));
    // Clears the app window's root before the fixture's teardown runs.
    app->window()->setRootViewController(nullptr);
}

TEST_F(OfficeViewerTest, ASecondOpeningUsesTheCacheAndAChangedFileIsConvertedAgain)
{
    auto made = officeTestDocument("docx");
    ASSERT_FALSE(made.path.empty());
    std::string path = download(made, "Terms.docx");
    show(path, "Terms");
    auto first = OfficeDocumentConverter::cachedPDFPath(path);
    ASSERT_TRUE(first);
    auto firstWritten = std::filesystem::last_write_time(*first);
    ASSERT_TRUE(driver->tapButton("Back"));
    driver->advance(1);

    // Without the office suite on the path (and none running), only the cache can show the document.
    OfficeDocumentConverter::endConverter();
    struct NoSuiteOnPath {
        // getenv may return null, in which case an empty PATH is saved.
        std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
        NoSuiteOnPath() { ::setenv("PATH", "/nonexistent", 1); }
        ~NoSuiteOnPath() { restore(); }
        void restore() { ::setenv("PATH", saved.c_str(), 1); }
    } noSuite;
    show(path, "Terms");
    EXPECT_EQ(office->webView()->documentPageCount(), made.pages);
    // An unchanged write time shows the second opening read the cached PDF without rewriting it.
    EXPECT_EQ(std::filesystem::last_write_time(*first), firstWritten);
    ASSERT_TRUE(driver->tapButton("Back"));
    driver->advance(1);

    // A changed file is not taken from the cache: with no suite it cannot be shown, and the log says why.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    show(path, "Terms");
    // PATH is restored right after the failing show, so the next show can start the suite. The
    // destructor restores the same value again.
    noSuite.restore();
    EXPECT_EQ(office->webView()->documentPageCount(), 0u);
    EXPECT_TRUE(logged("The office suite that shows this document is not installed."));
    ASSERT_TRUE(driver->tapButton("Back"));
    driver->advance(1);

    show(path, "Terms");
    EXPECT_EQ(office->webView()->documentPageCount(), made.pages);
    auto second = OfficeDocumentConverter::cachedPDFPath(path);
    ASSERT_TRUE(second);
    // A new conversion gets a new cache path, and the stale PDF is deleted.
    EXPECT_NE(*second, *first);
    EXPECT_FALSE(std::filesystem::exists(*first));
}

}  // namespace
