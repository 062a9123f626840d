/*
 * Exercises the PDF reader through the ReaderTest fixture: each test writes a generated PDF, opens
 * it at a page, drives it with taps and raw touches on a 1024-point-wide screen, and checks the
 * current page, the three-page strip of live views, the bars, the thumbnail overview, the on-disk
 * and in-memory thumbnail caches, links and sharing. Mail and printing go to a local SMTP sink and
 * print server, so sent messages and printed jobs can be read back. One plain test checks
 * PdfViewController::openableLinkAddress on its own, and the last test writes pictures of the
 * reader and its overview.
 */
#include "ReaderFixture.h"

#include <fstream>

#include "Classes/Library/PdfContentThumb.h"
#include "Classes/Library/PdfMainPagebar.h"
#include "Classes/Library/PdfPagebarThumb.h"
#include "Classes/Library/PdfTrackControl.h"
#include "Classes/Library/ThumbsPageThumb.h"
#include "Classes/Library/ThumbsViewController.h"
#include "Platform/UIKit/MFMailComposeViewController.h"
#include "Platform/UIKit/UITextField.h"
#include "support/PrintServer.h"
#include "support/SmtpSink.h"
#include "support/TestDesktop.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIPrintInteractionController.h"
#include "Platform/UIKit/UIPrintPanel.h"
#include "Platform/UIKit/UISwitch.h"
#include "Platform/UIKit/UISegmentedControl.h"
#include "Classes/Frame/SkinManager.h"
#include "Network/Protocol/LoginMode.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIViewRendering.h"

namespace {

// Touch points, all at y 384: x 1000 and x 20 lie in the right and left page-turning edge zones,
// and 512 is the middle used for zooming and for showing the bars.
constexpr CGPoint kRightZone { 1000, 384 };
constexpr CGPoint kLeftZone { 20, 384 };
constexpr CGPoint kMiddle { 512, 384 };

// Opening at page 7 of 20 keeps pages 6, 7 and 8 live: the strip is three screens wide, 3 × 1024,
// and the offset of 1024 puts page 7 in the middle slot.
TEST_F(ReaderTest, OpensAtTheStoredPageWithItsNeighboursAndRemembersWhereItWasLeft)
{
    std::string path = writePdf(PdfFixture::withPages(20));
    open(path, 7);
    EXPECT_EQ(reader->currentPage(), 7);
    EXPECT_EQ(livePages(), (std::vector<long> { 6, 7, 8 }));
    EXPECT_EQ(reader->scrollView()->contentSize().width, 3 * 1024);
    EXPECT_EQ(reader->scrollView()->contentOffset().x, 1024);
    EXPECT_TRUE(driver->findLabel("7 of 20"));
    EXPECT_TRUE(reader->mainToolbar()->markButton()->isEnabled());
    // Opening stamps the document's last-open time later than PdfDocument::kReferenceDate.
    EXPECT_GT(document->lastOpen().secondsSince1970, PdfDocument::kReferenceDate);

    tapAndSettle(kRightZone);
    EXPECT_EQ(reader->currentPage(), 8);
    EXPECT_EQ(livePages(), (std::vector<long> { 7, 8, 9 }));
    ASSERT_TRUE(driver->tapButton("Back"));
    EXPECT_EQ(opener->closeRequests, 1);

    // Reopening the same file from disk reads back page 8, where the reader was left, under the
    // same GUID.
    auto reopened = PdfDocument::withDocumentFilePathPassword(path, std::nullopt);
    EXPECT_EQ(reopened->pageNumber(), 8);
    EXPECT_EQ(reopened->guid(), document->guid());
}

// At each end the strip shrinks to the pages that exist, and the offset picks the start page's
// slot: one page gives width 1024 and offset 0; two pages opened at 2 give 2048 with offset 1024;
// thirty pages at 30 keep 28 to 30 with page 30 in the third slot at 2048; at page 1 it sits in
// the first slot at 0.
TEST_F(ReaderTest, EdgeZonesTurnPagesWithinTheDocumentAndTheStripKeepsThreeViews)
{
    struct Case {
        size_t pages;
        long start;
        std::vector<long> live;
        CGFloat offset;
        CGFloat width;
    } cases[] = {
        { 1, 1, { 1 }, 0, 1024 },
        { 2, 2, { 1, 2 }, 1024, 2048 },
        { 30, 30, { 28, 29, 30 }, 2048, 3072 },
        { 30, 1, { 1, 2, 3 }, 0, 3072 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages);
        // The file name carries both the page count and the start page, so each case writes its
        // own file.
        open(writePdf(PdfFixture::withPages(c.pages),
                 "Doc" + std::to_string(c.pages) + "-" + std::to_string(c.start) + ".pdf"),
            c.start);
        EXPECT_EQ(livePages(), c.live);
        EXPECT_EQ(reader->scrollView()->contentOffset().x, c.offset);
        EXPECT_EQ(reader->scrollView()->contentSize().width, c.width);
        // Tapping the zone that points past the first or the last page must leave the page
        // unchanged.
        tapAndSettle(c.start == 1 ? kLeftZone : kRightZone);
        EXPECT_EQ(reader->currentPage(), c.start);
    }
    // The last case's document is still open, thirty pages at page 1, so a right tap goes to 2 and
    // a left tap back to 1.
    tapAndSettle(kRightZone);
    EXPECT_EQ(reader->currentPage(), 2);
    tapAndSettle(kLeftZone);
    EXPECT_EQ(reader->currentPage(), 1);
}

TEST_F(ReaderTest, TwoQuickTapsAtTheEdgeTurnOnePageAndATurnDuringATurnIsIgnored)
{
    open(writePdf(PdfFixture::withPages(10)), 3);
    // Both taps of a double tap land in the right zone, yet the page goes only from 3 to 4.
    driver->doubleTapAt(kRightZone);
    driver->advance(1.0);
    EXPECT_EQ(reader->currentPage(), 4);

    // The second call comes while the first turn is still under way and is ignored, so two calls
    // move 4 only to 5.
    reader->incrementPageNumber();
    reader->incrementPageNumber();
    driver->advance(1.0);
    EXPECT_EQ(reader->currentPage(), 5);
}

TEST_F(ReaderTest, DoubleTapsInTheMiddleStepTheZoomAndReturnToTheFittedPage)
{
    open(writePdf(PdfFixture::withPages(3)), 1);
    auto page = reader->contentViews().at(1);
    CGFloat fitted = page->zoomScale();
    std::vector<CGFloat> zooms;
    // Four middle double taps: the zoom steps up until the third reaches the maximum, three times
    // the fitted scale, and the fourth returns to the fitted scale.
    for (int i = 0; i < 4; ++i) {
        driver->doubleTapAt(kMiddle);
        driver->advance(0.5);
        zooms.push_back(page->zoomScale());
    }
    EXPECT_FLOAT_EQ(zooms[2], page->maximumZoomScale());
    EXPECT_FLOAT_EQ(zooms[3], fitted);
    EXPECT_FLOAT_EQ(page->maximumZoomScale(), fitted * 3);
}

TEST_F(ReaderTest, LinksJumpToPagesAndOpenOnlyWebAndMailAddresses)
{
    PdfFixture pdf = PdfFixture::withPages(6);
    auto link = [](const std::string& rect, const std::string& rest) {
        return "<< /Subtype /Link /Rect [" + rect + "] " + rest + " >>";
    };
    // Link rectangles in page coordinates: the first jumps to page 5, the second is a bare www
    // address, the third a file URL, the fourth a javascript URL and the fifth a mailto address.
    pdf.pages[0].annotations = {
        link("100 100 200 150", "/Dest [{page:5} /Fit]"),
        link("100 300 200 350", "/A << /S /URI /URI (www.example.com) >>"),
        link("100 500 200 550", "/A << /S /URI /URI (file:///etc/passwd) >>"),
        link("300 500 400 550", "/A << /S /URI /URI (javascript:alert(1)) >>"),
        link("300 300 400 350", "/A << /S /URI /URI (mailto:sales@example.com) >>"),
    };
    // A test application is installed to receive the opened addresses, so it can report what it
    // was given.
    ScopedTestApplication browser;
    ASSERT_TRUE(browser.installed()) << browser.error();
    open(writePdf(pdf), 1);
    auto application = UIApplication::sharedApplication();
    // Addresses opened before the taps are counted and skipped, so only these taps' addresses are
    // compared.
    size_t opened = application->openedURLs().size();

    tapAndSettle(onPage(1, 150, 325));
    tapAndSettle(onPage(1, 150, 525));
    tapAndSettle(onPage(1, 350, 525));
    tapAndSettle(onPage(1, 350, 325));
    std::vector<std::string> urls(
        application->openedURLs().begin() + static_cast<long>(opened), application->openedURLs().end());
    EXPECT_EQ(urls, (std::vector<std::string> { "http://www.example.com", "mailto:sales@example.com" }));
    EXPECT_EQ(browser.waitForArguments(2), urls);
    EXPECT_TRUE(logged("refused to open link file:///etc/passwd"));

    // The tap at y 125 falls in the first rectangle, 100 to 150, and jumps to page 5 with 4 and 6
    // live beside it.
    tapAndSettle(onPage(1, 150, 125));
    EXPECT_EQ(reader->currentPage(), 5);
    EXPECT_EQ(livePages(), (std::vector<long> { 4, 5, 6 }));

    EXPECT_EQ(PdfViewController::openableLinkAddress("www.a.com/b"), std::string("http://www.a.com/b"));
    EXPECT_EQ(PdfViewController::openableLinkAddress("HTTPS://a.com"), std::string("HTTPS://a.com"));
    EXPECT_FALSE(PdfViewController::openableLinkAddress("example.com"));
    EXPECT_FALSE(PdfViewController::openableLinkAddress("tel:123"));
}

TEST(PdfViewControllerLinks, OnlyWebAndMailAddressesOpen)
{
    struct Case {
        const char* address;
        std::optional<std::string> opened;
    };
    // A Windows path, a file URL, an empty string and a lone colon with no scheme all give no
    // address.
    const Case cases[] = {
        { "http://acme.example", "http://acme.example" },
        { "mailto:sales@acme.example", "mailto:sales@acme.example" },
        { "www.acme.example", "http://www.acme.example" },
        { "C:\\Users\\ann\\brochure.pdf", std::nullopt },
        { "file:///etc/passwd", std::nullopt },
        { "", std::nullopt },
        { ":x", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PdfViewController::openableLinkAddress(c.address), c.opened) << c.address;
}

TEST_F(ReaderTest, ATouchInTheMiddleHidesTheBarsAndOnlyALaterTapBringsThemBack)
{
    open(writePdf(PdfFixture::withPages(4)), 2);
    auto toolbar = reader->mainToolbar();
    auto pagebar = reader->mainPagebar();

    // A tap in the middle column, 320 points down, hides both bars.
    tapAndSettle(CGPointMake(512, 20 + 300));
    EXPECT_TRUE(toolbar->isHidden());
    EXPECT_TRUE(pagebar->isHidden());

    // The edge zone with one finger leaves them hidden, and so does the tap that hid them.
    driver->advance(2);
    tapAndSettle(kMiddle);
    EXPECT_FALSE(toolbar->isHidden());
    EXPECT_FALSE(pagebar->isHidden());

    // One finger within 48 points of an edge does not hide them.
    window->handleTouch(7, UITouchPhaseBegan, CGPointMake(30, 700));
    window->handleTouch(7, UITouchPhaseEnded, CGPointMake(30, 700));
    driver->advance(1);
    EXPECT_FALSE(toolbar->isHidden());
}

TEST_F(ReaderTest, BookmarksToggleAndTheOverviewShowsAndEditsBookmarkedPages)
{
    open(writePdf(PdfFixture::withPages(12)), 5);
    auto markButton = reader->mainToolbar()->markButton();
    auto markImageY = UIImage::imageNamed("Pdf-Mark-Y");
    driver->tap(markButton);
    // Tapping the mark button adds page 5 to the bookmarks and swaps its image to the Pdf-Mark-Y
    // picture.
    EXPECT_TRUE(document->bookmarks().containsIndex(5));
    EXPECT_EQ(markButton->currentImage()->CGImage(), markImageY->CGImage());

    driver->tap(reader->mainToolbar()->thumbsButton());
    auto overview = std::dynamic_pointer_cast<ThumbsViewController>(reader->presentedViewController());
    ASSERT_TRUE(overview);
    driver->settle();
    EXPECT_FALSE(overview->showBookmarked());

    auto showControl = overview->mainToolbar()->showControl();
    // The point 49, 17 in the switch's own coordinates is turned into window coordinates; it falls
    // on the bookmarked-pages segment, after which only page 5's cell is listed.
    driver->tapAt(showControl->convertPointToView(CGPointMake(49, 17), nullptr));
    driver->advance(0.5);
    ASSERT_TRUE(overview->showBookmarked());
    ASSERT_EQ(overview->thumbsView()->visibleCells().size(), 1u);
    auto cell = std::dynamic_pointer_cast<ThumbsPageThumb>(overview->thumbsView()->visibleCells().front());
    EXPECT_EQ(cell->textLabel()->text(), "5");
    EXPECT_FALSE(cell->bookMark()->isHidden());

    // A one-second long press removes the bookmark and hides the cell's mark, while the cell
    // itself stays listed.
    driver->longPress(cell, 1.0);
    EXPECT_FALSE(document->bookmarks().containsIndex(5));
    EXPECT_TRUE(cell->bookMark()->isHidden());
    EXPECT_EQ(overview->thumbsView()->visibleCells().size(), 1u);

    // Back in the reader the mark button no longer shows the Pdf-Mark-Y image and its tag is 0, so
    // the removal made in the overview carries over.
    driver->tap(overview->mainToolbar()->viewButton());
    driver->settle();
    EXPECT_FALSE(reader->presentedViewController());
    EXPECT_NE(markButton->currentImage()->CGImage(), markImageY->CGImage());
    EXPECT_EQ(markButton->tag(), 0);
}

// A page's card waits in the middle of its cell, as wide as a portrait page's
// picture would be, and the picture arriving takes its place without a jump.
TEST_F(ReaderTest, TheOverviewsCardWaitsInTheMiddleOfItsCellWhereThePictureComes)
{
    // Two square cell sizes; in each the placeholder card is centred and the page label covers it
    // exactly.
    for (CGFloat side : { 256.0f, 160.0f }) {
        SCOPED_TRACE(side);
        auto cell = std::make_shared<ThumbsPageThumb>(CGRectMake(0, 0, side, side));
        const CGRect card = cell->backView()->frame();
        EXPECT_FLOAT_EQ(CGRectGetMidX(card), side / 2);
        EXPECT_FLOAT_EQ(CGRectGetMidY(card), side / 2);
        EXPECT_EQ(cell->textLabel()->frame(), card);

        // A portrait page three quarters as wide as it is tall, fitted into the cell's picture area.
        const CGFloat tall = cell->maximumContentSize().height;
        // The test picture is tall × 3/4 wide by tall high at scale 1, tall being the cell's
        // maximum content height, so it fills that height exactly.
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(tall * 3 / 4, tall), true, 1);
        auto page = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        ASSERT_TRUE(page);
        cell->showImage(page);
        // Neither showing the picture nor reusing the cell moves the card.
        EXPECT_EQ(cell->backView()->frame(), card);
        cell->reuse();
        EXPECT_EQ(cell->backView()->frame(), card);
    }
}

// The switch between all pages and bookmarked ones stands on the company's
// button picture, as the view button beside it does.
TEST_F(ReaderTest, TheOverviewsSwitchStandsOnTheCompanysButtonPicture)
{
    // The client id is set and a 34 by 34 picture filled with 0, 160, 0 is written to that
    // client's skin folder under the name the overview's switch looks up.
    LoginMode::sharedInstance()->setClientID(std::string("harbour"));
    auto folder = SkinManager::skinFolderForClientId(std::string("harbour"));
    ASSERT_TRUE(folder);
    NSFileManager::defaultManager().createDirectoryAtPathWithIntermediateDirectories(*folder, true);
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(34, 34), true, 1);
    UIColor::colorWithRedGreenBlueAlpha(0, 160.0f / 255, 0, 1)->setFill();
    CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 34, 34));
    auto picture = UIImagePNGRepresentation(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext();
    ASSERT_TRUE(picture);
    NSFileManager::defaultManager().createFileAtPathContents(
        NSString::stringByAppendingPathComponent(*folder, "Button-default_H34.png"), *picture);

    open(writePdf(PdfFixture::withPages(3)), 1);
    driver->tap(reader->mainToolbar()->thumbsButton());
    auto overview = std::dynamic_pointer_cast<ThumbsViewController>(reader->presentedViewController());
    ASSERT_TRUE(overview);
    driver->settle();
    auto showControl = overview->mainToolbar()->showControl();
    // Once the skin picture exists, the switch has a background image for the normal state and
    // default metrics.
    EXPECT_TRUE(showControl->backgroundImageForStateBarMetrics(UIControlStateNormal, UIBarMetricsDefault));
    auto drawn = UIViewRenderToImage(*showControl);
    ASSERT_TRUE(drawn);
    // The bookmarked pages' segment, beside its picture: the company's green.
    const CGPixel green { 0, 160, 0, 255 };
    EXPECT_EQ(drawn->CGImage()->pixelAt(37, 4), green);
    EXPECT_EQ(drawn->CGImage()->pixelAt(62, 30), green);
}

TEST_F(ReaderTest, ChoosingAThumbnailShowsThatPageAndTheOverviewsBackClosesTheReader)
{
    open(writePdf(PdfFixture::withPages(40)), 40);
    driver->tap(reader->mainToolbar()->thumbsButton());
    auto overview = std::dynamic_pointer_cast<ThumbsViewController>(reader->presentedViewController());
    ASSERT_TRUE(overview);
    auto grid = overview->thumbsView();
    // The overview grid is four columns wide and opens scrolled down to page 40's row, without
    // going past the content's end.
    EXPECT_EQ(grid->columns(), 4);
    // The last page's row sits in view without scrolling past the end.
    EXPECT_LE(grid->contentOffset().y, grid->contentSize().height - grid->bounds().size.height);
    EXPECT_GT(grid->contentOffset().y, 0);

    std::shared_ptr<PdfThumbView> twentieth;
    // Cell tags count from zero: tag 36 is the cell for page 37, which tapping then opens.
    for (const auto& cell : grid->visibleCells())
        if (cell->tag() == 36)
            twentieth = cell;
    ASSERT_TRUE(twentieth);
    tapAndSettle(driver->centerOf(twentieth));
    EXPECT_FALSE(reader->presentedViewController());
    EXPECT_EQ(reader->currentPage(), 37);

    driver->tap(reader->mainToolbar()->thumbsButton());
    overview = std::dynamic_pointer_cast<ThumbsViewController>(reader->presentedViewController());
    // The overview's back button closes the reader, not just the overview: the opener gets one
    // close request.
    driver->tap(overview->mainToolbar()->backButton());
    driver->settle();
    EXPECT_EQ(opener->closeRequests, 1);
}

TEST_F(ReaderTest, PageBarScrubsAndJumpsOnRestAndOnLift)
{
    open(writePdf(PdfFixture::withPages(10)), 1);
    auto pagebar = reader->mainPagebar();
    auto control = pagebar->trackControl();
    // Maps a page number to the centre of its tenth of the track; on a track 500 wide, page 4
    // falls at x 175 in the control before conversion to window coordinates.
    auto at = [&](long page) {
        CGFloat width = control->bounds().size.width / 10;
        return control->convertPointToView(CGPointMake(width * (static_cast<CGFloat>(page) - 0.5f), 10), nullptr);
    };
    // Held still on page 4 for a quarter of a second: the reader goes there with the finger down.
    window->handleTouch(3, UITouchPhaseBegan, at(2));
    window->handleTouch(3, UITouchPhaseMoved, at(4));
    driver->advance(0.1);
    EXPECT_EQ(reader->currentPage(), 1);
    EXPECT_TRUE(driver->findLabel("4 of 10"));
    driver->advance(0.2);
    EXPECT_EQ(reader->currentPage(), 4);
    // Lifting on page 7 jumps once, and the bar then ignores touches for a quarter of a second.
    window->handleTouch(3, UITouchPhaseMoved, at(7));
    window->handleTouch(3, UITouchPhaseEnded, at(7));
    driver->settle();
    EXPECT_EQ(reader->currentPage(), 7);
    // Checked straight after settling, and again 0.3 s later, once the quarter-second lockout is
    // over.
    EXPECT_FALSE(control->isUserInteractionEnabled());
    driver->advance(0.3);
    EXPECT_TRUE(control->isUserInteractionEnabled());
    // Lifting on the current page asks for nothing.
    window->handleTouch(4, UITouchPhaseBegan, at(7));
    window->handleTouch(4, UITouchPhaseEnded, at(7));
    driver->settle();
    // Since no jump was made, no lockout starts and the track stays enabled.
    EXPECT_TRUE(control->isUserInteractionEnabled());
}

TEST_F(ReaderTest, ThumbnailsArriveFromTheMemoryCacheAndFromFilesUnderTheDocumentsId)
{
    std::string path = writePdf(PdfFixture::withPages(5));
    open(path, 2);
    finishThumbnails();
    auto page = reader->contentViews().at(2);
    EXPECT_TRUE(page->thumbView()->imageView()->image());
    std::string folder = home->caches() + "/" + document->guid();
    // Thumbnail files are named by a seven-digit page number and a four-digit width and height:
    // 240 by 240 for pages 1 and 2, plus 32 by 42 for page 2 and 22 by 28 for page 5.
    for (const char* name :
        { "0000002-0240x0240.png", "0000001-0240x0240.png", "0000002-0032x0042.png", "0000005-0022x0028.png" })
        EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(folder + "/" + name)) << name;
    // The memory cache key is the file name without its extension, then + and the document's GUID.
    auto cached = PdfThumbCache::sharedInstance().objectForKey("0000002-0240x0240+" + document->guid());
    ASSERT_TRUE(cached.has_value());
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<UIImage>>(*cached));

    // Closing empties the memory and keeps the files.
    driver->tapButton("Back");
    EXPECT_FALSE(PdfThumbCache::sharedInstance().objectForKey("0000002-0240x0240+" + document->guid()).has_value());
    EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(folder + "/0000002-0240x0240.png"));
}

TEST_F(ReaderTest, SharesByMailPrintAndRefusesOpenInWithoutAnApplication)
{
    std::string path = writePdf(PdfFixture::withPages(2));
    open(path, 1);
    SmtpSink sink;
    ASSERT_TRUE(sink.running()) << sink.error();
    // A mail account that sends through the local sink.
    ScopedMailAccount account(sink.url());
    driver->tap(reader->mainToolbar()->shareButton());
    ASSERT_TRUE(driver->tapButton("Email"));
    driver->settle();
    auto composer = std::dynamic_pointer_cast<MFMailComposeViewController>(reader->presentedViewController());
    ASSERT_TRUE(composer);
    ASSERT_EQ(composer->message().attachments.size(), 1u);
    EXPECT_EQ(composer->message().attachments[0].mimeType, "application/pdf");
    // Both the attachment and the subject take the file's name, Brochure.pdf, as written by
    // writePdf here.
    EXPECT_EQ(composer->message().attachments[0].fileName, "Brochure.pdf");
    EXPECT_EQ(composer->message().subject, "Brochure.pdf");
    driver->tap(composer->toField());
    driver->typeText("buyer@harbour.test");
    driver->tap(composer->sendButton());
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return driver->visibleAlert() != nullptr; }, 30));
    EXPECT_EQ(driver->visibleAlert()->title(), "The file has been sent.");
    driver->tapAlertButton("OK");
    driver->advance(1);
    auto received = sink.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].subject, "Brochure.pdf");
    ASSERT_EQ(received[0].attachments.size(), 1u);
    EXPECT_EQ(received[0].attachments[0].fileName, "Brochure.pdf");
    // The received attachment must be byte for byte the file on disk.
    EXPECT_EQ(received[0].attachments[0].data, *NSFileManager::defaultManager().contentsAtPath(path));

    // Print: the file goes to the printer two-sided on the long edge, every page or those asked for.
    PrintServer printers;
    ASSERT_TRUE(printers.running()) << printers.error();
    ASSERT_TRUE(printers.addPrinter("Office", "Office Printer", PrintServer::Device::File, true)) << printers.error();
    // Printing is pointed at a local print server with one file-output printer, Office, so the job
    // and its pages can be read back.
    ScopedPrintServer scoped(printers.address());
    driver->tap(reader->mainToolbar()->shareButton());
    ASSERT_TRUE(driver->tapButton("Print"));
    driver->advance(1);
    auto printer = UIPrintInteractionController::sharedPrintInteractionController();
    ASSERT_TRUE(printer);
    auto panel = printer->printPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->pageRangeField());
    ASSERT_TRUE(panel->twoSidedSwitch());
    // The two-sided switch starts on.
    EXPECT_TRUE(panel->twoSidedSwitch()->isOn());
    driver->tap(panel->printButton());
    // The panel stays up until the job's end has been reported.
    ASSERT_TRUE(pumpMainRunLoopUntil(
        [&] {
            return !printer->printPanel() && !printers.jobs().empty() && printers.jobs().back().state == "completed";
        },
        60));
    auto jobs = printers.jobs();
    EXPECT_EQ(jobs.back().name, "Brochure.pdf");
    // Two-sided printing reaches the server as long-edge binding, and the printed output holds
    // both of the document's pages.
    EXPECT_EQ(jobs.back().sides, "two-sided-long-edge");
    EXPECT_EQ(PrintServer::pageCount(printers.output("Office")), 2);

    driver->tap(reader->mainToolbar()->shareButton());
    ASSERT_TRUE(driver->tapButton("Open in…"));
    driver->advance(1);
    ASSERT_TRUE(driver->visibleAlert());
    // With no application able to open the file, Open in… shows this alert.
    EXPECT_EQ(driver->visibleAlert()->message(), "Please install an application that can open this file.");
}

// Files of 50 MB (52,428,800 bytes) and more are not mailed: the e-mail
// button is offered, and choosing it does nothing.
TEST_F(ReaderTest, ASixtyMegabyteDocumentOffersMailButChoosingItDoesNothing)
{
    PdfFixture pdf = PdfFixture::withPages(2);
    // 60 MiB is 62,914,560 bytes of spaces in one stream object, above the 52,428,800-byte limit,
    // while the page count stays two.
    const size_t padding = 60u * 1024 * 1024;
    pdf.extraObjects.push_back(
        "<< /Length " + std::to_string(padding) + " >>\nstream\n" + std::string(padding, ' ') + "\nendstream");
    open(writePdf(pdf, "Catalogue.pdf"), 1);
    ASSERT_GE(document->fileSize().value_or(0), padding);
    ASSERT_EQ(reader->contentViews().size(), 2u);  // the document itself reads as usual

    // A mail account is set, so nothing happening below can be put down to a missing account.
    ScopedMailAccount account("smtp://127.0.0.1:25");
    driver->tap(reader->mainToolbar()->shareButton());
    ASSERT_TRUE(driver->tapButton("Email"));
    driver->advance(1);
    // Neither a composer nor an alert appears.
    EXPECT_FALSE(reader->presentedViewController());
    EXPECT_FALSE(driver->visibleAlert());
}

TEST_F(ReaderTest, NoMailAccountIsToldAndDamagedOrEmptyDocumentsShowNothingWithoutFailing)
{
    open(writePdf(PdfFixture::withPages(1)), 1);
    {
        // With no mail account the alert says so; this account setting ends with the block.
        ScopedMailAccount none;
        driver->tap(reader->mainToolbar()->shareButton());
        ASSERT_TRUE(driver->tapButton("Email"));
        driver->advance(1);
        ASSERT_TRUE(driver->visibleAlert());
        EXPECT_EQ(driver->visibleAlert()->message(), "No mail account is set up on this device.");
        driver->tapAlertButton("OK");
    }

    // The catalog points at a pages object 2 that the file does not contain, so there are no pages
    // to read.
    std::string damaged = home->documents() + "/acme/Pdf/Damaged.pdf";
    {
        std::ofstream file(damaged, std::ios::binary);
        file << "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\ntrailer << /Root 1 0 R >>\n";
    }
    open(damaged);
    // The reader opens on page 0 with no content views, and an edge tap and the overview still
    // work without failing.
    EXPECT_EQ(reader->currentPage(), 0);
    EXPECT_TRUE(reader->contentViews().empty());
    tapAndSettle(kRightZone);
    driver->tap(reader->mainToolbar()->thumbsButton());
    EXPECT_TRUE(reader->presentedViewController());
}

}  // namespace

namespace {

TEST_F(ReaderTest, PicturesOfAPageAndOfTheOverviewForAPersonToLookAt)
{
    PdfFixture pdf = PdfFixture::withPages(16);
    // Page 3 is made wider than it is tall, and opening at page 2 keeps it live beside it, so the
    // pictures show a landscape page among portrait ones.
    pdf.pages[2].width = 842;
    pdf.pages[2].height = 595;
    open(writePdf(pdf), 2);
    finishThumbnails();
    // The mark is set so the page picture shows a bookmarked page.
    driver->tap(reader->mainToolbar()->markButton());
    EXPECT_TRUE(driver->renderToPNG(UIDriver::snapshotPath("pdf-reader-page.png")));

    driver->tap(reader->mainToolbar()->thumbsButton());
    driver->settle();
    finishThumbnails();
    auto overview = std::dynamic_pointer_cast<ThumbsViewController>(reader->presentedViewController());
    ASSERT_TRUE(overview);
    size_t shown = 0;
    // Every visible cell must have its picture before the overview is saved.
    for (const auto& cell : overview->thumbsView()->visibleCells())
        shown += cell->imageView()->image() != nullptr;
    EXPECT_EQ(shown, overview->thumbsView()->visibleCells().size());
    EXPECT_TRUE(driver->renderToPNG(UIDriver::snapshotPath("pdf-reader-overview.png")));
}

}  // namespace
