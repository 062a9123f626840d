// A product's documents as a person meets them: opened from the product
// detail, their covers in each state, a download started from the details
// sheet, paused, resumed and opened, an update taken or declined, each viewer,
// and a download that fails, on the fake front door and once over the real
// transport against the company server.
//
// The oak chair (CH-01) has four linked library files; three are published:
//   11 "Assembly guide" assembly.pdf  not on the device
//   12 "Care video"     care.mp4      on the device, a favourite, new
//   13 "Spec sheet"     spec.xlsx     its old version spec_v1.xlsx on the device, an update waits
//   15 "Old flyer"      flyer.pdf     not published
// The pine desk (DK-02) has "Desk manual"; the brass lamp (LM-03) has none.

#include "Classes/Library/Files/LibraryCoverCheck.h"
#include "Classes/Library/Files/LibraryRoad.h"
#include "Classes/Frame/Language.h"
#include "Database/SharedNames.h"
#include "ProductSeed.h"
#include "TestDesktop.h"

#include "Classes/Catalog/ProductDetailController.h"
#include "Classes/Catalog/ProductRelatedFileController.h"
#include "Classes/Library/FileDescriptionViewController.h"
#include "Classes/Library/LibraryDetailCell.h"
#include "Classes/Library/PPTLoadingViewController.h"
#include "Classes/Library/PdfMainToolbar.h"
#include "Classes/Library/PdfViewController.h"
#include "Classes/Library/VideoViewController.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIActionSheet.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIProgressView.h"

#include <gtest/gtest.h>

namespace {

// The check compares image pointers, so it holds only when the view's image is the very object
// imageNamed(name) returns; a view with no image is false even if imageNamed also gives null.
bool shows(const std::shared_ptr<UIImageView>& view, const char* name)
{
    return view->image() && view->image() == UIImage::imageNamed(name);
}

// Runs the same seeding and helpers over either base: LibraryFixture for the fake front door or
// LibraryRoad for the real transport. Names from the base are reached through this-> because Base
// is a dependent base and its members are not found otherwise.
template <class Base> class RelatedDocumentsOn : public Base {
protected:
    void SetUp() override
    {
        // The base goes first so the signed-in client and its database exist before any product or
        // file is seeded into them.
        Base::SetUp();
        ProductSeed::product(1, "CH-01", "Oak chair");
        ProductSeed::product(2, "DK-02", "Pine desk");
        ProductSeed::product(3, "LM-03", "Brass lamp");
        // Each entry gives the file id, title, file name and type, two numbers and a description;
        // the desk manual and the old flyer take only the first three.
        this->addFiles({ { 11, "Assembly guide", "assembly.pdf", "PDF", 0, 0, "PDF/1 M" },
            { 12, "Care video", "care.mp4", "VEDIO", 0, 1, "MP4/12 M,1:30" },
            { 13, "Spec sheet", "spec.xlsx", "EXCEL", 0, 0, "XLSX/0.1 M" }, { 14, "Desk manual", "desk.pdf" },
            { 15, "Old flyer", "flyer.pdf" } });
        auto db = ProductSeed::db();
        // The flyer is inserted and then unpublished, and below it is still linked to the chair,
        // so the screen has to drop it by its published flag and not by the missing link.
        ASSERT_TRUE(db->executeUpdate("UPDATE corvelle_library_files SET published = 0 WHERE id = 15"));
        // Four links go to the chair, including the unpublished 15, and one goes to the desk; the
        // lamp gets none, which is why its detail hides the related-files button.
        for (const auto& [file, sku] : std::vector<std::pair<int, std::string>> {
                 { 11, "CH-01" }, { 12, "CH-01" }, { 13, "CH-01" }, { 15, "CH-01" }, { 14, "DK-02" } })
            ASSERT_TRUE(db->executeUpdate(
                "INSERT INTO corvelle_product_related_file(file_id, product_sku) VALUES(?, ?)", file, sku));
        // The video is written under its own name, so it counts as on the device with no update.
        this->putOnDisk("care.mp4", "VEDIO");
        // The spec sheet's old copy sits under spec_v1.xlsx, and the pending update for file 13
        // names that old file. Together they give the cover its update ribbon and make a tap ask
        // before it opens anything.
        this->putOnDisk("spec_v1.xlsx", "EXCEL", "old version");
        this->addPendingUpdate(13, "spec_v1.xlsx", "EXCEL");
        // The favourite is saved by file id and file name; it is what lights the video's mark in
        // the cover table.
        ASSERT_TRUE(
            DataAccessManager::sharedDataModel()->saveToDatabaseLibraryFavoriteName(12, std::string("care.mp4")));
        // The manager reads the disk only after every seeded file is in place; the tests call it
        // again whenever they change a file on disk.
        this->manager()->loadExistsFiles();
    }

    // The screen, detail and navigation stack are released, topmost first, before the base tears
    // down, so the controllers go while the environment they were built in still stands.
    void TearDown() override
    {
        screen.reset();
        detail.reset();
        navigation.reset();
        Base::TearDown();
    }

    // The product detail of `productId` on a navigation stack in the window.
    void openDetail(int productId)
    {
        // The detail is given its entity, id, count of one and a title label before it is pushed.
        detail = std::make_shared<ProductDetailController>();
        detail->setProductEntity(DataAccessManager::sharedDataModel()->getProductByProductId(productId));
        detail->setProductID(productId);
        detail->setProductCount(1);
        detail->setLblTitle(std::make_shared<UILabel>(CGRectMake(0, 0, 400, 30)));
        // A blank root sits under the detail, so closing the documents screen can pop back to the
        // detail and the detail is never the root.
        navigation = UINavigationController::withRootViewController(std::make_shared<UIViewController>());
        this->showRoot(navigation);
        // The push is not animated; settle lets the detail finish laying out before its button is
        // read.
        navigation->pushViewControllerAnimated(detail, false);
        this->driver->settle();
    }

    // The detail's related-files button, tapped.
    void openDocuments(int productId = 1)
    {
        // Each call builds a new detail and navigation stack and replaces any earlier one.
        openDetail(productId);
        ASSERT_FALSE(detail->relatedFileBtn()->isHidden());
        this->driver->tap(detail->relatedFileBtn());
        this->driver->settle();
        // The half second lets the push to the documents screen finish before the top controller
        // is read.
        this->driver->advance(0.5);
        screen = std::dynamic_pointer_cast<ProductRelatedFileController>(navigation->topViewController());
        // A fatal assertion in a helper returns only from the helper, so a test that calls this
        // carries on with a null screen after it fails.
        ASSERT_TRUE(screen);
    }

    // Titles come in the order of the screen's file array, and a file with no title shows as an
    // empty string.
    std::vector<std::string> shownTitles() const
    {
        std::vector<std::string> titles;
        for (const auto& f : screen->libfilesArray())
            titles.push_back(f->title.value_or(""));
        return titles;
    }

    // The first file whose optional title equals `title` wins, and the grid cell at the same index
    // is returned. The result is null when no title matches or the cell is not a
    // LibraryDetailCell.
    std::shared_ptr<LibraryDetailCell> cellOf(const std::string& title) const
    {
        const auto& files = screen->libfilesArray();
        for (size_t i = 0; i < files.size(); ++i) {
            if (files[i]->title == title)
                return std::dynamic_pointer_cast<LibraryDetailCell>(
                    screen->libraryFileScrollView()->cellForItemAtIndex(i));
        }
        return nullptr;
    }

    void tapCover(const std::string& title)
    {
        auto cell = cellOf(title);
        ASSERT_TRUE(cell) << title;
        // The tap lands on the cover image and not on the cell, since the cover is what reacts to
        // taps.
        this->driver->tap(cell->fileImageView());
        this->driver->settle();
    }

    std::shared_ptr<FileDescriptionViewController> sheet() const
    {
        // Null both when nothing is presented and when something other than the details sheet is.
        return std::dynamic_pointer_cast<FileDescriptionViewController>(screen->presentedViewController());
    }

    std::string alertMessage() const
    {
        auto alert = this->driver->visibleAlert();
        // Without an alert this returns a readable placeholder, so an EXPECT_EQ on the message
        // fails with text instead of dereferencing null.
        return alert ? alert->message() : "<no alert>";
    }

    std::shared_ptr<ProductDetailController> detail;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<ProductRelatedFileController> screen;
};

using RelatedDocuments = RelatedDocumentsOn<LibraryFixture>;
using RelatedDocumentsRoad = RelatedDocumentsOn<LibraryRoad>;

}  // namespace

TEST_F(RelatedDocuments, TheDetailOpensThePublishedDocumentsOfItsProductAsCovers)
{
    // The lamp has no linked files, so its detail hides the button.
    openDetail(3);
    EXPECT_TRUE(detail->relatedFileBtn()->isHidden());

    openDocuments(1);
    // Only the chair's three published files show, in id order; the desk manual belongs to the
    // other product and the flyer is unpublished.
    EXPECT_EQ(shownTitles(), (std::vector<std::string> { "Assembly guide", "Care video", "Spec sheet" }));
    ASSERT_TRUE(driver->findLabel(text("RELATEDMATERIALS")));
    auto grid = screen->libraryFileScrollView();
    EXPECT_TRUE(CGRectEqualToRect(grid->frame(), CGRectMake(0, 55, 1024, 638)));
    EXPECT_EQ(grid->leftContentInset(), 15);
    EXPECT_EQ(grid->rightContentInset(), 15);
    const auto slot = screen->portraitGridCellSizeForGridView(*grid);
    ASSERT_TRUE(slot);
    // The grid asks this method for its portrait slot size; 246 by 319 is the size each cover is
    // laid out in.
    EXPECT_EQ(slot->width, 246);
    EXPECT_EQ(slot->height, 319);
    // One row of three covers, left to right.
    auto a = cellOf("Assembly guide"), b = cellOf("Care video"), c = cellOf("Spec sheet");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->frame().origin.y, c->frame().origin.y);
    EXPECT_LT(a->frame().origin.x, b->frame().origin.x);
    EXPECT_LT(b->frame().origin.x, c->frame().origin.x);

    // Each row holds a cover's expected background, ribbon, whether its info button shows, title
    // width, favourite mark and format label.
    const struct {
        const char* title;
        const char* book;
        const char* ribbon;  // nullptr: none
        bool info;
        CGFloat titleWidth;
        bool mark;
        // The format labels match the text before the slash in each seeded description: PDF, MP4
        // and XLSX.
        const char* format;
    } cases[] = {
        { "Assembly guide", "book", nullptr, false, 140, false, "PDF" },
        // Brought by the latest synchronisation: the library's new mark.
        { "Care video", "book_i", "ribbon_new_en.png", true, 105, true, "MP4" },
        { "Spec sheet", "book_i", "ribbon_update_en.png", true, 105, false, "XLSX" },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.title);
        auto cell = cellOf(k.title);
        ASSERT_TRUE(cell);
        expectCover(*cell, k.title, k.book, k.ribbon, k.info, k.titleWidth);
        EXPECT_EQ(cell->formatLabel()->text(), k.format);
        // Only the video was saved as a favourite, so only its mark has an image.
        EXPECT_EQ(cell->markImageView()->image() != nullptr, k.mark);
        EXPECT_TRUE(cell->pauseView()->isHidden());
        EXPECT_TRUE(cell->progressView()->isHidden());
        EXPECT_TRUE(cell->deleteButton()->isHidden());
    }
    driver->renderToPNG(UIDriver::snapshotPath("product_related_documents.png"));

    // Closing the documents screen pops back to the same detail that opened it.
    driver->tap(screen->btnClose());
    driver->settle();
    driver->advance(0.5);
    EXPECT_EQ(navigation->topViewController(), detail);
}

TEST_F(RelatedDocuments, ADocumentIsFetchedFromItsSheetPausedResumedAndOpenedInTheReader)
{
    openDocuments();
    tapCover("Assembly guide");
    auto info = sheet();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->delButton()->isHidden());
    // The sheet may be wrapped in a container, so the frame is taken from its superview when it
    // has one.
    auto place = info->view()->superview() ? info->view()->superview()->frame() : info->view()->frame();
    EXPECT_TRUE(CGRectEqualToRect(place, CGRectMake(220, 150, 619, 450)));
    EXPECT_EQ(info->actionButton()->titleForState(UIControlStateNormal), text("DOWNLOAD"));
    driver->tap(info->actionButton());
    driver->advance(0.5);
    // Starting the download dismisses the sheet at once, and exactly one Download message carries
    // the file name.
    EXPECT_FALSE(screen->presentedViewController());
    auto sent = frontDoor->messagesFor(CommandCode::Download);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fileName, "assembly.pdf");
    auto cell = cellOf("Assembly guide");
    EXPECT_FALSE(cell->pauseView()->isHidden());
    EXPECT_TRUE(shows(cell->pauseView(), "book_download"));
    EXPECT_EQ(cell->downloadingLabel()->text(), text("DOWNLOADING"));

    auto progress = std::make_shared<DownLoadRequestInfo>();
    progress->fileName = "assembly.pdf";
    progress->downloadPercent = 0.4f;
    // Progress goes straight to the manager, as a reply from the front door would; the cell is
    // fetched again to read the redrawn bar.
    manager()->ReciveDownloadPercent(progress);
    EXPECT_FLOAT_EQ(cellOf("Assembly guide")->progressView()->progress(), 0.4f);

    // Tapping a cover that is downloading pauses it instead of opening the sheet, and the 0.4
    // reached so far is kept.
    tapCover("Assembly guide");
    EXPECT_TRUE(manager()->isInPauseList("assembly.pdf"));
    cell = cellOf("Assembly guide");
    EXPECT_TRUE(shows(cell->pauseView(), "book_paused"));
    EXPECT_EQ(cell->downloadingLabel()->text(), text("PAUSED"));
    EXPECT_FLOAT_EQ(cell->progressView()->progress(), 0.4f);
    EXPECT_FALSE(screen->presentedViewController());

    // A second tap resumes it, which sends a second Download message.
    tapCover("Assembly guide");
    EXPECT_TRUE(manager()->isInDownloadList("assembly.pdf"));
    ASSERT_EQ(frontDoor->messagesFor(CommandCode::Download).size(), 2u);

    // The file is on disk before the "200" answer, so completion finds it there and the cover
    // turns into an openable book with its info button.
    putOnDisk("assembly.pdf", "PDF", onePagePdf());
    answerDownload("assembly.pdf", "200");
    driver->settle();
    cell = cellOf("Assembly guide");
    EXPECT_TRUE(cell->pauseView()->isHidden());
    EXPECT_TRUE(shows(cell->backGroundImageView(), "book_i"));
    EXPECT_FALSE(cell->infoButton()->isHidden());

    tapCover("Assembly guide");
    driver->advance(1);
    auto reader = std::dynamic_pointer_cast<PdfViewController>(navigation->topViewController());
    ASSERT_TRUE(reader);
    // The reader's back button returns to the documents screen and not to the detail.
    driver->tap(reader->mainToolbar()->backButton());
    driver->settle();
    driver->advance(1);
    EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(RelatedDocuments, AFailedOrRefusedDownloadIsToldAndLosesNothing)
{
    openDocuments();
    tapCover("Assembly guide");
    driver->tap(sheet()->actionButton());
    driver->advance(0.5);
    // A "999" answer is a failed download.
    answerDownload("assembly.pdf", "999");
    driver->settle();
    // The reply's own text, and dismissing it changes nothing.
    ASSERT_TRUE(driver->visibleAlert());
    EXPECT_EQ(driver->visibleAlert()->title(), text("NOTIFICATION"));
    EXPECT_EQ(alertMessage(), text("DOWNLOADERROR"));
    ASSERT_TRUE(driver->tapAlertButton(text("OK")));
    driver->settle();
    EXPECT_FALSE(driver->visibleAlert());
    // After the failure the file is out of the download list and nothing was written to disk, and
    // no retry was sent.
    EXPECT_FALSE(manager()->isInDownloadList("assembly.pdf"));
    EXPECT_FALSE(onDisk("assembly.pdf", "PDF"));
    EXPECT_EQ(frontDoor->messagesFor(CommandCode::Download).size(), 1u);
    // At the next reload the cover is back to a file to fetch, and can be fetched again.
    tapCover("Assembly guide");
    ASSERT_TRUE(sheet());
    EXPECT_TRUE(shows(cellOf("Assembly guide")->backGroundImageView(), "book"));
    driver->tap(sheet()->actionButton());
    driver->advance(0.5);
    EXPECT_EQ(frontDoor->messagesFor(CommandCode::Download).size(), 2u);

    // Offline nothing is asked for; the notice says why.
    LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOffline);
    tapCover("Spec sheet");
    // Offline, the update prompt still appears, but choosing UPDATE only brings up a notice whose
    // text is the one for key "999".
    ASSERT_TRUE(driver->tapAlertButton(text("UPDATE")));
    EXPECT_EQ(alertMessage(), text("999"));
    driver->tapAlertButton(text("OK"));
    // No message goes out, and the pending update for file 13 is still stored.
    EXPECT_EQ(frontDoor->messagesFor(CommandCode::Download).size(), 2u);
    EXPECT_TRUE(DataAccessManager::sharedDataModel()->getLibFileUpdateByFileID(13));
}

TEST_F(RelatedDocuments, AnUpdateKeepsTheOldCopyInReachUntilTheNewVersionHasArrived)
{
    openDocuments();
    // Declined: the old copy opens under its old name in the office viewer.
    tapCover("Spec sheet");
    // The pending update makes a tap ask first; CANCEL opens the old copy without sending any
    // Download.
    EXPECT_EQ(alertMessage(), text("HASUPDATE"));
    ASSERT_TRUE(driver->tapAlertButton(text("CANCEL")));
    driver->advance(1);
    auto preview = std::dynamic_pointer_cast<PPTLoadingViewController>(navigation->topViewController());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->filePath(), pathOf("spec_v1.xlsx", "EXCEL"));
    EXPECT_TRUE(frontDoor->messagesFor(CommandCode::Download).empty());
    navigation->popViewControllerAnimated(false);
    driver->settle();

    // The failure runs first so the pending update still exists for the success pass; reversing
    // the order would leave the "999" pass with no update to refuse.
    for (const char* outcome : { "999", "200" }) {
        SCOPED_TRACE(outcome);
        tapCover("Spec sheet");
        ASSERT_TRUE(driver->tapAlertButton(text("UPDATE")));
        ASSERT_TRUE(manager()->isInDownloadList("spec.xlsx"));
        EXPECT_EQ(frontDoor->messagesFor(CommandCode::Download).back().fileName, "spec.xlsx");
        // While the new version downloads, the pending update stays stored, so the old copy
        // remains the one to open.
        EXPECT_TRUE(DataAccessManager::sharedDataModel()->getLibFileUpdateByFileID(13));
        if (std::string(outcome) == "200")
            putOnDisk("spec.xlsx", "EXCEL", "new version");
        answerDownload("spec.xlsx", outcome);
        driver->settle();
        if (std::string(outcome) == "999") {
            driver->tapAlertButton(text("OK"));
            EXPECT_TRUE(DataAccessManager::sharedDataModel()->getLibFileUpdateByFileID(13));
            // After the failure the update ribbon stays, and CANCEL still opens spec_v1.xlsx.
            EXPECT_TRUE(shows(cellOf("Spec sheet")->ribbonView(), "ribbon_update_en.png"));
            // Still the old copy behind "CANCEL".
            tapCover("Spec sheet");
            ASSERT_TRUE(driver->tapAlertButton(text("CANCEL")));
            driver->advance(1);
            preview = std::dynamic_pointer_cast<PPTLoadingViewController>(navigation->topViewController());
            ASSERT_TRUE(preview);
            EXPECT_EQ(preview->filePath(), pathOf("spec_v1.xlsx", "EXCEL"));
            navigation->popViewControllerAnimated(false);
            driver->settle();
        } else {
            // Success clears the pending update and the ribbon, and the next tap opens spec.xlsx
            // with no prompt.
            EXPECT_FALSE(DataAccessManager::sharedDataModel()->getLibFileUpdateByFileID(13));
            EXPECT_FALSE(cellOf("Spec sheet")->ribbonView()->image());
            // The new version opens straight away.
            tapCover("Spec sheet");
            EXPECT_FALSE(driver->visibleAlert());
            driver->advance(1);
            preview = std::dynamic_pointer_cast<PPTLoadingViewController>(navigation->topViewController());
            ASSERT_TRUE(preview);
            EXPECT_EQ(preview->filePath(), pathOf("spec.xlsx", "EXCEL"));
        }
    }
}

TEST_F(RelatedDocuments, EachKindOfDocumentOpensInItsViewerOrSaysWhyNot)
{
    openDocuments();
    // A video plays over the window's root screen until the player closes.
    tapCover("Care video");
    ASSERT_TRUE(screen->videoviewcontroller());
    // The player's view is added to the navigation controller's view rather than pushed, and the
    // stop notification is what drops the screen's reference to it.
    EXPECT_EQ(screen->videoviewcontroller()->view()->superview(), navigation->view());
    NSNotificationCenter::defaultCenter().postNotificationName(kStopViewVideoNotification);
    EXPECT_FALSE(screen->videoviewcontroller());

    // A PDF that is not one.
    putOnDisk("assembly.pdf", "PDF", "not a PDF");
    // The disk is read again after the bad file is written, so the manager takes assembly.pdf as
    // present.
    manager()->loadExistsFiles();
    tapCover("Assembly guide");
    EXPECT_EQ(alertMessage(), text("THEFILEISCORRUPTED"));
    driver->tapAlertButton(text("OK"));
    // The corrupted-file notice keeps the documents screen on top and opens no reader.
    EXPECT_EQ(navigation->topViewController(), screen);

    // Another kind goes to another application, or is refused when none takes it.
    ASSERT_TRUE(ProductSeed::db()->executeUpdate(
        "UPDATE corvelle_library_files SET file_name = 'assembly.key', type = 'KEYNOTE' WHERE id = 11"));
    putOnDisk("assembly.key", "KEYNOTE", "slides");
    manager()->loadExistsFiles();
    // The screen holds the list it loaded when opened, so after file 11 is renamed in the database
    // the list is fetched again and the grid reloaded.
    screen->setLibfilesArray(DataAccessManager::sharedDataModel()->getProductRelatedFilesByProductId(1));
    screen->libraryFileScrollView()->reloadData();
    driver->settle();
    tapCover("Assembly guide");
    EXPECT_EQ(alertMessage(), text("PLEASEDOWNLOADKEYNOTE"));
    driver->tapAlertButton(text("OK"));
    // With no application taking the type, the notice asks for one to be installed and no document
    // controller is kept.
    EXPECT_FALSE(screen->documentController());

    // An application of the desktop registered for the file's type takes it.
    const std::string keyType
        = UIDocumentInteractionController::interactionControllerWithURL("file://" + pathOf("assembly.key", "KEYNOTE"))
              ->contentType();
    // The test application is registered only for this scope and is gone when the test ends.
    ScopedTestApplication slides({ keyType });
    ASSERT_TRUE(slides.installed()) << slides.error();
    tapCover("Assembly guide");
    ASSERT_TRUE(screen->documentController());
    auto menu = screen->documentController()->menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->buttonTitleAtIndex(0), ScopedTestApplication::kName);
    driver->tap(menu->buttonAtIndex(0));
    // Choosing the application passes it the file's full path as its only argument.
    EXPECT_EQ(slides.waitForArguments(1), (std::vector<std::string> { pathOf("assembly.key", "KEYNOTE") }));
}

TEST_F(RelatedDocuments, FavouritingInTheSheetMarksTheCoverAtOnce)
{
    openDocuments();
    tapCover("Assembly guide");
    ASSERT_TRUE(sheet());
    driver->tap(sheet()->favButton());
    // The mark changes at once on each tap, without a reload, and the second tap takes it away
    // again.
    EXPECT_TRUE(cellOf("Assembly guide")->markImageView()->image());
    driver->tap(sheet()->favButton());
    EXPECT_FALSE(cellOf("Assembly guide")->markImageView()->image());
}

TEST_F(RelatedDocumentsRoad, ADocumentComesWholeFromTheServerAndOpens)
{
    const std::string pdf = onePagePdf();
    // The server holds the real PDF bytes under the client's folder for PDF files in the library.
    server.addFile("ACME", "library/pdf", "assembly.pdf", pdf);
    openDocuments();
    tapCover("Assembly guide");
    ASSERT_TRUE(sheet());
    driver->tap(sheet()->actionButton());
    driver->advance(0.5);
    // The download ends when the manager counts file 11 as existing; the main run loop is pumped
    // up to a limit of 20 until it does.
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return manager()->isExists(11); }, 20));
    // The run loop is drained after that so the cover's redraw has been delivered before the cell
    // is read.
    drainMainRunLoop();
    // The copy on disk has to match the server's bytes exactly, so a truncated transfer fails
    // here.
    EXPECT_EQ(readFile(pathOf("assembly.pdf", "PDF")), pdf);
    auto cell = cellOf("Assembly guide");
    EXPECT_TRUE(cell->pauseView()->isHidden());
    EXPECT_TRUE(shows(cell->backGroundImageView(), "book_i"));

    tapCover("Assembly guide");
    driver->advance(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<PdfViewController>(navigation->topViewController()));
}
