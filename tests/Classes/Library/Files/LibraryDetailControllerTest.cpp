/*
 * Screen tests for the library's file grid: each test sets up downloads, progress reports, files
 * on disk or pending updates, then calls showLibrary and checks the cells, the description sheet,
 * the alerts and the download messages recorded by frontDoor. Most state has to be in place before
 * showLibrary, because the grid reads it when it is shown. Download replies are sent with
 * answerDownload and followed by settle or advance, so the grid's handling has run before anything
 * is checked. The tests share five library files: Catalogue, Price list, Order form, Loose notes
 * and Showroom tour.
 */
#include "LibraryCoverCheck.h"
#include "LibraryScreen.h"

#include "Classes/Library/PdfFixture.h"

#include "Classes/Frame/BrowserTab.h"
#include "Classes/Frame/BrowserTabView.h"
#include "Classes/Frame/OrderingController.h"
#include "Classes/Library/FileDescriptionViewController.h"
#include "Classes/Library/PPTLoadingViewController.h"
#include "Classes/Library/PdfViewController.h"
#include "Classes/Library/VideoViewController.h"
#include "Database/SharedNames.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/CoreGraphics/CGBitmapContext.h"
#include "Platform/UIKit/DocumentPreviewController.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIWebView.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UITextView.h"
#include "Platform/UIKit/UIViewContrastCheck.h"

#include <gtest/gtest.h>

using LibraryDetail = LibraryScreen;

// Catalogue is a favourite (its mark is expected in the next test), is made new here, and has a
// pending update, so it could fall into three groups. The expected order lists it once, first,
// followed by the new Price list, the updated Order form, and then the rest.
TEST_F(LibraryDetail, TheDefaultSortListsFavouritesThenNewThenUpdatedThenTheRestOnce)
{
    // A favourite that is also new and has an update waits is listed once, among the favourites.
    auto catalogue = DataAccessManager::sharedDataModel()->getFilesByFileId(1);
    catalogue->isNew = 1;
    ASSERT_TRUE(DataAccessManager::sharedDataModel()->saveLibraryFileToDatabase(catalogue));
    addPendingUpdate(1, "catalogue_v1.pdf", "PDF");
    showLibrary();
    EXPECT_EQ(shownTitles(),
        (std::vector<std::string> { "Catalogue", "Price list", "Order form", "Loose notes", "Showroom tour" }));
}

// Loose notes (file 5) is queued for download and reported at 30 percent before the grid is built,
// so its cell has to show the downloading overlay with that progress.
TEST_F(LibraryDetail, EachFileShowsItsStateOnItsBook)
{
    manager()->sendRequest([] {
        auto m = std::make_shared<RequestDownload>();
        m->fileId = 5;
        m->imgType = ClientFiles::FileType::Keynote;
        m->progressType = ProgressType::Percentages;
        m->fileNameList = { "notes.key" };
        return m;
    }());
    manager()->ReciveDownloadPercent([] {
        auto p = std::make_shared<DownLoadRequestInfo>();
        p->fileName = "notes.key";
        p->downloadPercent = 0.3f;
        return p;
    }());
    showLibrary();
    // "book_i" is expected together with the info button and a 105-wide title. "book" is expected
    // with no info button and a 140-wide title.
    const struct {
        const char* title;
        const char* book;
        const char* ribbon;  // nullptr: none
        bool info;
        CGFloat titleWidth;
        const char* overlay;  // nullptr: hidden
        bool mark;
    } cases[] = {
        { "Catalogue", "book_i", nullptr, true, 105, nullptr, true },
        { "Price list", "book", "ribbon_new_en.png", false, 140, nullptr, false },
        { "Order form", "book_i", "ribbon_update_en.png", true, 105, nullptr, false },
        { "Loose notes", "book", nullptr, false, 140, "book_download", false },
        { "Showroom tour", "book_i", nullptr, true, 105, nullptr, false },
    };
    // A failed ASSERT_TRUE returns from the whole test body, so a missing cell skips all later
    // cases, not just this one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto cell = cellOf(c.title);
        ASSERT_TRUE(cell);
        expectCover(*cell, c.title, c.book, c.ribbon, c.info, c.titleWidth);
        // The pause veil and the progress bar are expected to appear or hide together, and only on
        // the cell whose case gives an overlay.
        EXPECT_EQ(!cell->pauseView()->isHidden(), c.overlay != nullptr);
        EXPECT_EQ(!cell->progressView()->isHidden(), c.overlay != nullptr);
        if (c.overlay) {
            EXPECT_TRUE(shows(cell->pauseView(), c.overlay));
            EXPECT_EQ(cell->downloadingLabel()->text(), text("DOWNLOADING"));
            EXPECT_FLOAT_EQ(cell->progressView()->progress(), 0.3f);
        }
        EXPECT_EQ(cell->markImageView()->image() != nullptr, c.mark);
        EXPECT_TRUE(cell->deleteButton()->isHidden());
    }
    // The video's format label is checked separately because the cases table has no format column.
    EXPECT_EQ(cellOf("Showroom tour")->formatLabel()->text(), "MP4");
}

TEST_F(LibraryDetail, EachFilesTitleAndFormatReadOnItsBook)
{
    // The format was light grey on the book's pale band, 1.8 to 1.
    showLibrary();
    for (const char* title : { "Catalogue", "Price list", "Order form", "Showroom tour" }) {
        SCOPED_TRACE(title);
        auto cell = cellOf(title);
        ASSERT_TRUE(cell);
        ASSERT_FALSE(cell->formatLabel()->text().empty());
        for (const auto& defect : UIViewFindContrastDefects(*cell))
            ADD_FAILURE() << UIViewContrastDefectDescription(defect);
    }
}
// Price list is downloading and Loose notes is paused, so the two captions can be checked on the
// overlay.
TEST_F(LibraryDetail, ABookDownloadingOrPausedSaysSoReadably)
{
    // White on the pale veil of the overlay, the caption was not to be read.
    manager()->sendRequest(downloadOf("pricelist.pdf", 2, "PDF"));
    manager()->sendRequest(downloadOf("notes.key", 5, "KEYNOTE"));
    manager()->pauseDownloadFile(std::string("notes.key"));
    showLibrary();
    const struct {
        const char* title;
        const char* caption;
    } cases[] = { { "Price list", "DOWNLOADING" }, { "Loose notes", "PAUSED" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto cell = cellOf(c.title);
        ASSERT_TRUE(cell);
        ASSERT_FALSE(cell->pauseView()->isHidden());
        ASSERT_EQ(cell->downloadingLabel()->text(), text(c.caption));
        // Other contrast defects on the cell are allowed. Only a defect whose location mentions
        // the caption fails the case.
        for (const auto& defect : UIViewFindContrastDefects(*cell))
            EXPECT_EQ(defect.where.find(text(c.caption)), std::string::npos) << UIViewContrastDefectDescription(defect);
    }
}

namespace {

// Gives null when nothing is presented or when the presented controller is not a description
// sheet.
std::shared_ptr<FileDescriptionViewController> sheetOf(const std::shared_ptr<LibraryDetailController>& grid)
{
    return std::dynamic_pointer_cast<FileDescriptionViewController>(grid->presentedViewController());
}

}  // namespace

// Price list is not on the device, so tapping it opens the sheet with DOWNLOAD and no delete
// button, instead of opening the file.
TEST_F(LibraryDetail, ADownloadIsStartedFromTheSheetPausedAndResumedByTapsAndShowsWhenWhole)
{
    showLibrary();
    tapFile("Price list");
    auto sheet = sheetOf(grid());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->actionButton()->titleForState(UIControlStateNormal), text("DOWNLOAD"));
    EXPECT_TRUE(sheet->delButton()->isHidden());
    appDriver->tap(sheet->actionButton());
    // The half-second advance gives the sheet time to close before the check below.
    appDriver->advance(0.5);
    EXPECT_FALSE(grid()->presentedViewController());
    auto sent = frontDoor->messagesFor(CommandCode::Download);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fileName, "pricelist.pdf");
    EXPECT_EQ(cellOf("Price list")->downloadingLabel()->text(), text("DOWNLOADING"));

    // Progress moves the bar without rebuilding the list.
    auto progress = std::make_shared<DownLoadRequestInfo>();
    progress->fileName = "pricelist.pdf";
    progress->downloadPercent = 0.6f;
    manager()->ReciveDownloadPercent(progress);
    EXPECT_FLOAT_EQ(cellOf("Price list")->progressView()->progress(), 0.6f);

    // While a download runs, a tap on the book pauses it and keeps the progress at 0.6. A second
    // tap resumes it and sends a second download message, so the count becomes 2.
    tapFile("Price list");
    EXPECT_TRUE(manager()->isInPauseList("pricelist.pdf"));
    EXPECT_EQ(cellOf("Price list")->downloadingLabel()->text(), text("PAUSED"));
    EXPECT_FLOAT_EQ(cellOf("Price list")->progressView()->progress(), 0.6f);
    EXPECT_FALSE(grid()->presentedViewController());

    tapFile("Price list");
    EXPECT_TRUE(manager()->isInDownloadList("pricelist.pdf"));
    ASSERT_EQ(frontDoor->messagesFor(CommandCode::Download).size(), 2u);

    // The file is written before the success reply, as a finished transfer leaves it. The cell
    // then has to lose its overlay and show the on-device cover and info button.
    putOnDisk("pricelist.pdf", "PDF", onePagePdf());
    answerDownload("pricelist.pdf", "200");
    appDriver->settle();
    auto cell = cellOf("Price list");
    EXPECT_TRUE(cell->pauseView()->isHidden());
    EXPECT_TRUE(shows(cell->backGroundImageView(), "book_i"));
    EXPECT_FALSE(cell->infoButton()->isHidden());

    // Opened now, and no longer new.
    tapFile("Price list");
    // Opening the file is also expected to clear isNew for file 2 in the database.
    appDriver->advance(1);
    auto root = std::dynamic_pointer_cast<UINavigationController>(app->window()->rootViewController());
    ASSERT_TRUE(root);
    EXPECT_TRUE(std::dynamic_pointer_cast<PdfViewController>(root->topViewController()));
    EXPECT_EQ(DataAccessManager::sharedDataModel()->getFilesByFileId(2)->isNew, 0);
}

TEST_F(LibraryDetail, FilesOnTheDeviceOpenInTheirViewerOrSayWhyNot)
{
    // loadExistsFiles runs after the files are written, so the manager sees them as on the device.
    // Price list is encrypted with a user password, so it cannot be opened without one.
    putOnDisk("notes.key", "KEYNOTE");
    putOnDisk("pricelist.pdf", "PDF", onePagePdf());
    ASSERT_TRUE(PdfFixture::encrypt(pathOf("pricelist.pdf", "PDF"), "opensesame", "owner"));
    manager()->loadExistsFiles();
    showLibrary();
    auto root = std::dynamic_pointer_cast<UINavigationController>(app->window()->rootViewController());
    ASSERT_TRUE(root);

    // Catalogue is on the device but is not a valid PDF, so the corrupted-file alert is expected.
    tapFile("Catalogue");  // not a PDF inside
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_EQ(appDriver->visibleAlert()->message(), text("THEFILEISCORRUPTED"));
    appDriver->tapAlertButton(text("OK"));

    tapFile("Price list");  // a sound PDF that needs a password to open: said so, and no empty reader
    appDriver->advance(1);
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_EQ(appDriver->visibleAlert()->message(), text("PDFNEEDSPASSWORD"));
    appDriver->tapAlertButton(text("OK"));
    EXPECT_FALSE(std::dynamic_pointer_cast<PdfViewController>(root->topViewController()));

    tapFile("Loose notes");  // no application takes it
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_EQ(appDriver->visibleAlert()->message(), text("PLEASEDOWNLOADKEYNOTE"));
    appDriver->tapAlertButton(text("OK"));

    // The video view is expected on the root view. Posting the stop notification has to release it
    // again.
    tapFile("Showroom tour");
    ASSERT_TRUE(grid()->videoviewcontroller());
    EXPECT_EQ(grid()->videoviewcontroller()->view()->superview(), root->view());
    NSNotificationCenter::defaultCenter().postNotificationName(kStopViewVideoNotification);
    EXPECT_FALSE(grid()->videoviewcontroller());

    // The office file has an update waiting: asked first; "CANCEL" opens the version on the device.
    tapFile("Order form");
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_EQ(appDriver->visibleAlert()->message(), text("HASUPDATE"));
    appDriver->tapAlertButton(text("CANCEL"));
    appDriver->advance(1);
    auto preview = std::dynamic_pointer_cast<PPTLoadingViewController>(root->topViewController());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->filePath(), pathOf("orderform_v1.docx", "WORD"));
    // Under the file's own title, though the old version's name is no longer the library's.
    EXPECT_EQ(preview->fileName(), std::optional<std::string>("Order form"));
    EXPECT_TRUE(frontDoor->messagesFor(CommandCode::Download).empty());
}

namespace {

// A 300 x 200 picture, red, as PNG bytes.
std::string redPicture()
{
    // A bytes-per-row of 0 lets the context pick the row stride.
    auto context
        = CGBitmapContextCreate(nullptr, 300, 200, 8, 0, CGColorSpaceCreateDeviceRGB(), kCGImageAlphaPremultipliedLast);
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    CGContextFillRect(context, CGRectMake(0, 0, 300, 200));
    auto png = CGImageCreatePNGData(CGBitmapContextCreateImage(context));
    // Gives an empty string when PNG encoding fails.
    return png ? std::string(png->begin(), png->end()) : std::string();
}

}  // namespace

TEST_F(LibraryDetail, PicturesAndTextArePreviewedBeforeTheOpenInMenuOtherFilesGoStraightToIt)
{
    // Files 6 to 8 are added with the default date. "Broken picture" gets bytes that are not an
    // image, so it should not be previewed.
    addFiles({ { 6, "Floor plan", "floorplan.png", "IMAGE", 0, 0, "PNG/0.1 M" },
        { 7, "Visiting hours", "hours.txt", "TEXT", 0, 0, "TXT/0.1 M" },
        { 8, "Broken picture", "broken.png", "IMAGE", 0, 0, "PNG/0.1 M" } });
    putOnDisk("floorplan.png", "IMAGE", redPicture());
    putOnDisk("hours.txt", "TEXT", "The showroom opens on Mondays.");
    putOnDisk("broken.png", "IMAGE", "not a picture");
    putOnDisk("notes.key", "KEYNOTE");
    manager()->loadExistsFiles();
    showLibrary();
    auto root = app->window()->rootViewController();
    ASSERT_TRUE(root);

    struct Case {
        const char* title;
        bool previewed;
    } cases[] = {
        { "Floor plan", true }, { "Visiting hours", true }, { "Broken picture", false },  // does not decode: no preview
        { "Loose notes", false },  // a presentation of another application
    };
    // In every case, whether or not a preview was shown, the open-in attempt ends in the same
    // no-application alert. That alert is dismissed before the preview's content is checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        tapFile(c.title);
        appDriver->advance(1);
        auto preview = std::dynamic_pointer_cast<DocumentPreviewController>(root->presentedViewController());
        EXPECT_EQ(static_cast<bool>(preview), c.previewed);
        // No application takes these files here: after the preview, the open-in attempt says so.
        ASSERT_TRUE(appDriver->visibleAlert());
        EXPECT_EQ(appDriver->visibleAlert()->message(), text("PLEASEDOWNLOADKEYNOTE"));
        appDriver->tapAlertButton(text("OK"));
        appDriver->advance(1);
        if (!preview)
            continue;
        auto shown = preview->previewView()->contentView();
        ASSERT_TRUE(shown);
        if (auto picture = std::dynamic_pointer_cast<UIImageView>(shown)) {
            ASSERT_TRUE(picture->image());
            EXPECT_EQ(picture->image()->size(), CGSizeMake(300, 200));
            EXPECT_TRUE(appDriver->renderToPNG(UIDriver::snapshotPath("library-picture-preview.png")));
        } else {
            auto text = std::dynamic_pointer_cast<UILabel>(shown);
            ASSERT_TRUE(text);
            EXPECT_EQ(text->text(), "The showroom opens on Mondays.");
        }
        // Tapping Done has to dismiss the preview, so the next case starts with nothing presented.
        ASSERT_TRUE(appDriver->tapButton("Done"));
        appDriver->advance(1);
        EXPECT_FALSE(root->presentedViewController());
    }
}

// The failing outcome runs first on purpose: the second pass can only tap UPDATE again if the
// failure kept the pending update. With answerDownload, "999" turns into the network-error reply.
TEST_F(LibraryDetail, AnUpdateKeepsTheOldCopyUntilTheNewVersionHasArrived)
{
    showLibrary();
    for (const char* outcome : { "999", "200" }) {
        SCOPED_TRACE(outcome);
        tapFile("Order form");
        ASSERT_TRUE(appDriver->tapAlertButton(text("UPDATE")));
        // While the update downloads, the update record is expected to stay in the database.
        ASSERT_TRUE(manager()->isInDownloadList("orderform.docx"));
        EXPECT_TRUE(DataAccessManager::sharedDataModel()->getLibFileUpdateByFileID(4));
        EXPECT_EQ(cellOf("Order form")->downloadingLabel()->text(), text("DOWNLOADING"));
        if (std::string(outcome) == "200")
            putOnDisk("orderform.docx", "WORD", "new version");
        answerDownload("orderform.docx", outcome);
        appDriver->settle();
        if (std::string(outcome) == "999") {
            // The failure is told, and the old copy is still there to open.
            ASSERT_TRUE(appDriver->visibleAlert());
            appDriver->tapAlertButton(text("OK"));
            // After a failure, the pending update, the old copy on disk and the update ribbon all
            // have to remain.
            EXPECT_TRUE(DataAccessManager::sharedDataModel()->getLibFileUpdateByFileID(4));
            manager()->loadExistsFiles();
            EXPECT_TRUE(manager()->isExists(4));
            EXPECT_TRUE(shows(cellOf("Order form")->ribbonView(), "ribbon_update_en.png"));
        } else {
            // After a success, the update record and the ribbon are gone, while orderform_v1.docx
            // is still expected on disk.
            EXPECT_FALSE(DataAccessManager::sharedDataModel()->getLibFileUpdateByFileID(4));
            EXPECT_FALSE(cellOf("Order form")->ribbonView()->image());
            EXPECT_TRUE(onDisk("orderform_v1.docx", "WORD"));
        }
    }
}

// Price list and Loose notes are the only files not on the device, so "download all" asks for two
// files and sends two messages.
TEST_F(LibraryDetail, DownloadAllAsksWithCountAndSizeTurnsToCancelAndTellsOneFailure)
{
    showLibrary();
    auto button = grid()->btnDownloadAll();
    ASSERT_FALSE(button->isHidden());
    appDriver->tap(button);
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_EQ(appDriver->visibleAlert()->title(), text("DOWNLOADALLFILES"));
    // Two files of 0.25 M each: the size shown is never below 1.0.
    EXPECT_EQ(appDriver->visibleAlert()->message(), stringWithFormat(text("FILENUMBERANDSIZE"), 2, 1.0));
    appDriver->tapAlertButton(text("DOWNLOAD"));
    EXPECT_TRUE(grid()->isBtnCancel());
    EXPECT_EQ(button->imageForState(UIControlStateNormal), UIImage::imageNamed("icon_cancel.png"));
    ASSERT_EQ(frontDoor->messagesFor(CommandCode::Download).size(), 2u);

    answerDownload("pricelist.pdf", "999");
    answerDownload("notes.key", "999");
    appDriver->settle();
    ASSERT_TRUE(appDriver->visibleAlert());
    appDriver->tapAlertButton(text("OK"));
    EXPECT_FALSE(appDriver->visibleAlert());
    // Nothing left downloading: the button has its download face again.
    EXPECT_FALSE(grid()->isBtnCancel());

    // With one file left to fetch the question names only its size.
    putOnDisk("notes.key", "KEYNOTE");
    manager()->loadExistsFiles();
    grid()->reloadDataWithPostNotiChangeTab(true, false);
    appDriver->tap(button);
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_EQ(appDriver->visibleAlert()->message(), stringWithFormat(text("SINGLEFILENUMBERANDSIZE"), 1.0));
    appDriver->tapAlertButton(text("CANCEL"));
}

// When offline, the download is refused and no message is sent. When online without Wi-Fi, the
// download is asked first, and OK sends exactly one message.
TEST_F(LibraryDetail, OfflineOrWithoutWifiADownloadIsRefusedOrAskedFirst)
{
    showLibrary();
    LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOffline);
    tapFile("Price list");
    appDriver->tap(sheetOf(grid())->actionButton());
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_EQ(appDriver->visibleAlert()->message(), text("999"));
    appDriver->tapAlertButton(text("OK"));
    EXPECT_TRUE(frontDoor->messagesFor(CommandCode::Download).empty());

    LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOnline);
    LoginMode::sharedInstance()->setIsNotWifi(true);
    tapFile("Price list");
    appDriver->tap(sheetOf(grid())->actionButton());
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_EQ(appDriver->visibleAlert()->message(), text("WIFIALERT"));
    appDriver->tapAlertButton(text("OK"));
    ASSERT_EQ(frontDoor->messagesFor(CommandCode::Download).size(), 1u);
    EXPECT_EQ(frontDoor->messagesFor(CommandCode::Download)[0].fileName, "pricelist.pdf");
}

// Five backspaces remove the five letters of "Price". The search is then empty, and the grid is
// expected back on every file with category -1 and row 0.
TEST_F(LibraryDetail, SearchNarrowsTheGridAndClearingItReturnsToEveryFile)
{
    showLibrary();
    appDriver->tap(grid()->searchBar());
    appDriver->typeText("Price");
    EXPECT_EQ(shownTitles(), std::vector<std::string> { "Price list" });
    for (int i = 0; i < 5; ++i)
        appDriver->pressBackspace();
    EXPECT_EQ(shownTitles().size(), 5u);
    EXPECT_EQ(grid()->selectedCategory(), -1);
    EXPECT_EQ(grid()->selectedRow(), 0);
}

// Catalogue is on the device, so its sheet offers OPEN and delete. The first tap on favourite
// removes the favourite record and the cell's mark, and the second tap restores the record.
TEST_F(LibraryDetail, TheSheetTogglesTheFavouriteAndDeletesTheFileFromTheDevice)
{
    showLibrary();
    appDriver->tap(cellOf("Catalogue")->infoButton());
    auto sheet = sheetOf(grid());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->actionButton()->titleForState(UIControlStateNormal), text("OPEN"));
    EXPECT_EQ(sheet->descTextView()->text(), text("NODESCRIPTION"));
    EXPECT_FALSE(sheet->delButton()->isHidden());
    appDriver->tap(sheet->favButton());
    EXPECT_FALSE(DataAccessManager::sharedDataModel()->getLibraryFavoriteByFavoriteId(1));
    EXPECT_FALSE(cellOf("Catalogue")->markImageView()->image());
    appDriver->tap(sheet->favButton());
    EXPECT_TRUE(DataAccessManager::sharedDataModel()->getLibraryFavoriteByFavoriteId(1));

    // A tap inside the sheet leaves it open.
    appDriver->tap(sheet->nameLabel());
    EXPECT_EQ(sheetOf(grid()), sheet);

    // The 0.6-second advance lets the sheet close after the delete. The file, its on-device state
    // and its favourite record all have to be gone, and the cover has to return to "book".
    appDriver->tap(sheet->delButton());
    appDriver->advance(0.6);
    EXPECT_FALSE(grid()->presentedViewController());
    EXPECT_FALSE(onDisk("catalogue.pdf", "PDF"));
    EXPECT_FALSE(manager()->isExists(1));
    // Deleted from the device, so no longer a favourite.
    EXPECT_FALSE(DataAccessManager::sharedDataModel()->getLibraryFavoriteByFavoriteId(1));
    EXPECT_TRUE(shows(cellOf("Catalogue")->backGroundImageView(), "book"));

    // A tap outside closes the sheet.
    appDriver->tap(cellOf("Showroom tour")->infoButton());
    appDriver->advance(0.5);
    ASSERT_TRUE(sheetOf(grid()));
    // (100, 700) is taken as a point outside the sheet, so the tap has to close it.
    appDriver->tapAt(CGPointMake(100, 700));
    appDriver->advance(0.5);
    EXPECT_FALSE(grid()->presentedViewController());
}

// Price list is queued for download with no progress type set. The collection tab is expected to
// list it together with the files on the device, and to leave out Loose notes.
TEST_F(LibraryDetail, TheCollectionTabListsWhatIsOnTheDeviceOrComingAndHasAnEditMode)
{
    manager()->sendRequest([] {
        auto m = std::make_shared<RequestDownload>();
        m->fileId = 2;
        m->imgType = ClientFiles::FileType::Pdf;
        m->fileNameList = { "pricelist.pdf" };
        return m;
    }());
    showLibrary();
    auto tabs = frame()->tabController()->tabsArray();
    appDriver->tap(tabs[1]);
    ASSERT_EQ(frame()->detailViewsArray().size(), 2u);
    EXPECT_EQ(shownTitles(1), (std::vector<std::string> { "Catalogue", "Price list", "Order form", "Showroom tour" }));
    // Switching away from the collection tab and back again must not add a third detail view.
    appDriver->tap(tabs[0]);
    appDriver->tap(tabs[1]);
    EXPECT_EQ(frame()->detailViewsArray().size(), 2u);

    // A long press puts the collection grid into edit mode, showing delete buttons and shaking
    // cells. A tap on a book then opens nothing.
    appDriver->longPress(cellOf("Showroom tour", 1)->fileImageView());
    EXPECT_TRUE(grid(1)->isEditing());
    EXPECT_FALSE(cellOf("Showroom tour", 1)->deleteButton()->isHidden());
    EXPECT_TRUE(cellOf("Showroom tour", 1)->shaking());
    // A tap on a book in edit mode opens nothing.
    tapFile("Showroom tour", 1);
    EXPECT_FALSE(grid(1)->videoviewcontroller());

    auto cell = cellOf("Showroom tour", 1);
    // The point (10, 10) in the cell is converted to window coordinates before tapping. The tap is
    // expected to delete showroom.mp4 and drop the file from the tab.
    appDriver->tapAt(cell->convertPointToView(CGPointMake(10, 10), static_cast<const UIView*>(nullptr)));
    EXPECT_FALSE(onDisk("showroom.mp4", "VEDIO"));
    EXPECT_EQ(shownTitles(1), (std::vector<std::string> { "Catalogue", "Price list", "Order form" }));

    // A tap at (600, 30) is expected to end edit mode, hiding the delete buttons again.
    appDriver->tapAt(CGPointMake(600, 30));
    EXPECT_FALSE(grid(1)->isEditing());
    EXPECT_TRUE(cellOf("Catalogue", 1)->deleteButton()->isHidden());
}

// Renders the grid, with Price list at 45 percent, to a PNG for a person to look at. Only the
// rendering itself is asserted.
TEST_F(LibraryDetail, TheLibraryIsLeftAsAPictureForAPerson)
{
    auto m = std::make_shared<RequestDownload>();
    m->fileId = 2;
    m->imgType = ClientFiles::FileType::Pdf;
    m->fileNameList = { "pricelist.pdf" };
    manager()->sendRequest(m);
    auto p = std::make_shared<DownLoadRequestInfo>();
    p->fileName = "pricelist.pdf";
    p->downloadPercent = 0.45f;
    manager()->ReciveDownloadPercent(p);
    showLibrary();
    // The one-second advance lets timed work on the screen run before the snapshot is taken.
    appDriver->advance(1);
    EXPECT_TRUE(appDriver->renderToPNG(UIDriver::snapshotPath("library-files-in-several-states.png")));
}
