// The sales library's screens in the walk: the library with its tabs, menus,
// search and file sheet, the alerts its files raise, the search list, and
// every viewer a file opens in: the PDF reader with its overview, the office
// viewer, the document previews, the share panel and the video player.
//
// The office viewer shows a document converted before, from the converter's
// cache, as a second opening does: a first conversion starts the office
// suite, which takes minutes.

#include "Walk.h"

#include "Classes/Library/Files/LibraryScreen.h"
#include "Classes/Library/PdfFixture.h"
#include "Platform/UIKit/MovieFixture.h"

#include "Classes/Frame/BrowserTab.h"
#include "Classes/Frame/BrowserTabView.h"
#include "Classes/Frame/OrderingController.h"
#include "Classes/Library/FileDescriptionViewController.h"
#include "Classes/Library/PPTLoadingViewController.h"
#include "Classes/Library/PPTViewController.h"
#include "Classes/Library/PdfThumbCache.h"
#include "Classes/Library/PdfThumbQueue.h"
#include "Classes/Library/ThumbnailWorkers.h"
#include "Classes/Library/PdfViewController.h"
#include "Classes/Library/SharePopViewController.h"
#include "Classes/Library/SinglePPTViewer.h"
#include "Classes/Library/ThumbsViewController.h"
#include "Classes/Library/VideoViewController.h"
#include "Classes/Library/librarySearchViewcontroller.h"
#include "Platform/Foundation/Hashing.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/UIKit/OfficeDocumentConverter.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UIWebView.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Walk fixture over the library screen. Its helpers put the library into the states the pictures
// need, and its teardown clears the reader's shared thumbnail state so no test sees another's
// pages.
class LibraryWalk : public WalkTest<LibraryScreen> {
protected:
    void TearDown() override
    {
        // The reader's thumbnail workers finish before the home they read goes.
        finishThumbnails();
        // The thumbnail cache is a shared instance, so it is not reset with the test. It is
        // emptied so the next test's reader draws its own thumbnails and does not reuse ones kept
        // from this test's PDF.
        PdfThumbCache::sharedInstance().removeAllObjects();
        // The base teardown runs last, only after the workers have finished and the cache is
        // empty.
        WalkTest<LibraryScreen>::TearDown();
    }

    // The library tab, a file downloading and one paused among the others.
    void showLibraryDownloading()
    {
        // notes.key is requested and then paused at once, so the picture shows a paused row beside
        // a running one.
        manager()->sendRequest(downloadOf("notes.key", 5, "KEYNOTE"));
        manager()->pauseDownloadFile(std::string("notes.key"));
        // pricelist.pdf keeps downloading. A progress report of 0.45 for it makes its row show a
        // part-filled bar instead of an empty one.
        manager()->sendRequest(downloadOf("pricelist.pdf", 2, "PDF"));
        auto progress = std::make_shared<DownLoadRequestInfo>();
        progress->fileName = "pricelist.pdf";
        progress->downloadPercent = 0.45f;
        manager()->ReciveDownloadPercent(progress);
        // The library is shown only after both requests and the progress report exist, and then
        // given a second to lay out.
        showLibrary();
        appDriver->advance(1);
    }

    // Yields null when the window's root is not a navigation controller, so callers assert on the
    // result or check it before pushing.
    std::shared_ptr<UINavigationController> rootNavigation() const
    {
        return std::dynamic_pointer_cast<UINavigationController>(app->window()->rootViewController());
    }

    // Leaves a two-page PDF in the office converter's cache as the conversion
    // of the file at `path`, as a first opening of that file leaves it.
    void keepAsConverted(const std::string& path)
    {
        // The cache name is built from the path's lower-case MD5, the file's size and its
        // modification time in nanoseconds. For example, a 4-byte file modified at 12 s and 5 ns
        // gives "<md5>-4-12000000005.pdf". The ASSERTs return early from this void helper, so a
        // failed stat leaves nothing in the cache.
        struct stat st { };
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // Seconds are scaled to nanoseconds before the nanosecond part is added. This keeps two
        // writes within the same second apart, e.g. 12 s and 5 ns becomes 12000000005.
        const long long modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        const std::string folder = home->caches() + "/OfficePreviews";
        std::filesystem::create_directories(folder);
        const std::string cached = folder + "/" + Hashing::md5HexLower(path) + "-" + std::to_string(st.st_size) + "-"
            + std::to_string(modified) + ".pdf";
        ASSERT_TRUE(PdfFixture::withPages(2).write(cached));
        // The converter's own lookup has to find the file written here. If its naming rule drifts,
        // the test stops at this line instead of starting a first conversion.
        ASSERT_EQ(OfficeDocumentConverter::cachedPDFPath(path), std::optional<std::string>(cached));
    }
};

// The library with its downloads, and then the same screen with the master panel hidden.
TEST_P(LibraryWalk, Library)
{
    showLibraryDownloading();
    EXPECT_TRUE(looksRight(*app->window(), picture("library")));

    // The control button toggles the master panel. Hiding is asserted before the picture, so a
    // missed tap fails as a state error and not as a picture mismatch.
    appDriver->tap(frame()->ControlMasterBtn());
    appDriver->advance(1);
    ASSERT_TRUE(frame()->isMasterViewHiddened());
    EXPECT_TRUE(looksRight(*app->window(), picture("library_panel_hidden")));
}

TEST_P(LibraryWalk, Collection)
{
    showLibraryDownloading();
    // The second tab of the downloading library, taken as the collection picture.
    appDriver->tap(frame()->tabController()->tabsArray()[1]);
    appDriver->advance(1);
    EXPECT_TRUE(looksRight(*app->window(), picture("library_collection")));

    // The edit mode: every book shakes and shows its delete mark.
    appDriver->longPress(cellOf("Catalogue", 1)->fileImageView());
    appDriver->advance(0.5);
    ASSERT_TRUE(grid(1)->isEditing());
    EXPECT_TRUE(looksRight(*app->window(), picture("library_collection_edit")));
}

TEST_P(LibraryWalk, Menus)
{
    showLibrary();
    // Each case pairs a picture name with the menu it checks, so the filter and sort menus go
    // through the same open, picture and close steps.
    struct Case {
        const char* name;
        std::shared_ptr<OrderingController> menu;
    } cases[] = { { "library_filter", grid()->filterController() }, { "library_sort", grid()->orderController() } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        appDriver->tap(c.menu->orderingButton());
        appDriver->advance(0.5);
        ASSERT_TRUE(c.menu->orderingPopoverController()->isPopoverVisible());
        EXPECT_TRUE(looksRight(*app->window(), picture(c.name)));
        // A tap at (600, 500) falls outside the popover and closes it. The closed state is
        // asserted so the next case opens its menu from a clean screen.
        appDriver->tapAt(CGPointMake(600, 500));
        appDriver->advance(0.5);
        ASSERT_FALSE(c.menu->orderingPopoverController()->isPopoverVisible());
    }
}

TEST_P(LibraryWalk, Search)
{
    showLibrary();
    appDriver->tap(grid()->searchBar());
    // "Price" is typed into the grid's search bar. Half a second later only the "Price list" title
    // may remain.
    appDriver->typeText("Price");
    appDriver->advance(0.5);
    ASSERT_EQ(shownTitles(), std::vector<std::string> { "Price list" });
    EXPECT_TRUE(looksRight(*app->window(), picture("library_search")));
}

TEST_P(LibraryWalk, SearchList)
{
    // The search list is built alone and made the window's root, without going through the
    // library. Its first picture has no results.
    auto list = std::make_shared<librarySearchViewcontroller>();
    showRoot(list);
    driver->settle();
    EXPECT_TRUE(looksRight(*window, picture("search_list_empty")));

    // Two results are given. The second has a long title, so the picture shows how a long title is
    // laid out in a row.
    list->setSearchFilestArray(
        { entity({ 3, "Showroom tour", "showroom.mp4", "VEDIO", 3, 0, "MP4/12 M,1:30", "01/05/26 10:00:00" }),
            entity({ 1, "Catalogue of the spring and summer collection, with prices", "catalogue.pdf", "PDF", 1, 0,
                "PDF/2.5 M", "01/05/26 10:00:00" }) });
    list->tableView()->reloadData();
    driver->settle();
    EXPECT_TRUE(looksRight(*window, picture("search_list")));
}

TEST_P(LibraryWalk, FileDescription)
{
    showLibrary();
    struct Case {
        const char* name;
        const char* title;  // a file on the device shows its info button; one not on it opens the sheet
    } cases[] = { { "description_update", "Order form" }, { "description_download", "Price list" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = cellOf(c.title);
        ASSERT_TRUE(cell);
        // Which control opens the sheet depends on the file. A hidden info button leaves the
        // file's image as the way in.
        if (cell->infoButton()->isHidden())
            appDriver->tap(cell->fileImageView());
        else
            appDriver->tap(cell->infoButton());
        appDriver->advance(1);
        // The presented controller must be the file description sheet, not some other
        // presentation.
        ASSERT_TRUE(std::dynamic_pointer_cast<FileDescriptionViewController>(grid()->presentedViewController()));
        EXPECT_TRUE(looksRight(*app->window(), picture(c.name)));
        // A tap at (100, 700) falls outside the sheet and closes it. The assert below keeps the
        // second case from starting under the first one's sheet.
        appDriver->tapAt(CGPointMake(100, 700));
        appDriver->advance(1);
        ASSERT_FALSE(grid()->presentedViewController());
    }
}

TEST_P(LibraryWalk, Alerts)
{
    showLibrary();
    struct Case {
        const char* name;
        std::function<void()> raise;
    } cases[] = {
        { "alert_corrupted", [&] { tapFile("Catalogue"); } },
        { "alert_no_application",
            [&] {
                // notes.key is put on disk and the existing files are reloaded, so "Loose notes"
                // counts as on the device when it is tapped.
                putOnDisk("notes.key", "KEYNOTE");
                manager()->loadExistsFiles();
                tapFile("Loose notes");
            } },
        { "alert_download_all", [&] { appDriver->tap(grid()->btnDownloadAll()); } },
        { "alert_update", [&] { tapFile("Order form"); } },
        { "alert_wifi",
            [&] {
                // The not-Wi-Fi flag is set before "Price list" is tapped. If the tap opens the
                // description sheet first, its action button is tapped to reach the Wi-Fi alert.
                LoginMode::sharedInstance()->setIsNotWifi(true);
                tapFile("Price list");
                if (auto sheet
                    = std::dynamic_pointer_cast<FileDescriptionViewController>(grid()->presentedViewController()))
                    appDriver->tap(sheet->actionButton());
            } },
    };
    // The cases run in order on one library. Each alert has to be gone before the next case raises
    // its own, because visibleAlert would otherwise find the old one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.raise();
        appDriver->advance(0.5);
        auto alert = appDriver->visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_TRUE(looksRight(*app->window(), picture(c.name)));
        // Left by Escape, but the update question by Return (the update): its
        // Escape opens the copy on the device, a first conversion of it.
        if (alert->message() == text("HASUPDATE"))
            appDriver->pressReturn();
        else
            appDriver->pressEscape();
        appDriver->advance(0.5);
        ASSERT_FALSE(appDriver->visibleAlert());
    }
}

// Download All taken, then asked again while the files come: the question
// that cancels them, and the note of a download the server refused.
TEST_P(LibraryWalk, DownloadQuestions)
{
    showLibrary();
    appDriver->tap(grid()->btnDownloadAll());
    appDriver->advance(0.5);
    // Accepting Download All turns the button into a cancel button, which isBtnCancel checks
    // before the button is tapped again.
    ASSERT_TRUE(appDriver->tapAlertButton(text("DOWNLOAD")));
    appDriver->advance(0.5);
    ASSERT_TRUE(grid()->isBtnCancel());
    appDriver->tap(grid()->btnDownloadAll());
    appDriver->advance(0.5);
    ASSERT_TRUE(appDriver->visibleAlert());
    ASSERT_EQ(appDriver->visibleAlert()->title(), text("CANCELDOWNLOADS"));
    EXPECT_TRUE(looksRight(*app->window(), picture("alert_cancel_downloads")));
    // "STR_NO" keeps the downloads running, so both are still pending when the server's answers
    // arrive.
    ASSERT_TRUE(appDriver->tapAlertButton(text("STR_NO")));
    appDriver->advance(0.5);

    // Both pending downloads get the answer "999". Settling lets the resulting alert appear before
    // it is asserted and pictured.
    answerDownload("pricelist.pdf", "999");
    answerDownload("notes.key", "999");
    appDriver->settle();
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_TRUE(looksRight(*app->window(), picture("alert_download_refused")));
}

TEST_P(LibraryWalk, Reader)
{
    // The seeded catalogue is removed and a 12-page PDF is written in its place, so the reader has
    // pages for its view and its thumbnail overview.
    std::filesystem::remove(pathOf("catalogue.pdf", "PDF"));
    ASSERT_TRUE(PdfFixture::withPages(12).write(pathOf("catalogue.pdf", "PDF")));
    showLibrary();
    tapFile("Catalogue");
    appDriver->advance(1);
    auto reader = std::dynamic_pointer_cast<PdfViewController>(rootNavigation()->topViewController());
    ASSERT_TRUE(reader);
    // Thumbnails are finished before each picture, so the picture does not depend on how far the
    // background workers got.
    finishThumbnails();
    appDriver->settle();
    EXPECT_TRUE(looksRight(*app->window(), picture("reader")));

    appDriver->tap(reader->mainToolbar()->shareButton());
    appDriver->advance(0.5);
    EXPECT_TRUE(looksRight(*app->window(), picture("reader_share")));
    // Escape closes the share panel before the thumbnail button is tapped.
    appDriver->pressEscape();
    appDriver->advance(0.5);

    appDriver->tap(reader->mainToolbar()->thumbsButton());
    appDriver->advance(0.5);
    ASSERT_TRUE(std::dynamic_pointer_cast<ThumbsViewController>(reader->presentedViewController()));
    finishThumbnails();
    appDriver->settle();
    EXPECT_TRUE(looksRight(*app->window(), picture("reader_thumbs")));
}

TEST_P(LibraryWalk, Office)
{
    // The order form is replaced by a short file and its conversion is left in the cache. Opening
    // it then reads the cached two-page PDF instead of starting the office suite.
    std::filesystem::remove(pathOf("orderform_v1.docx", "WORD"));
    putOnDisk("orderform_v1.docx", "WORD", "PK\x03\x04");
    keepAsConverted(pathOf("orderform_v1.docx", "WORD"));
    showLibrary();
    tapFile("Order form");
    // Tapping "Order form" raises the update question, the same alert the Alerts test names
    // alert_update. It comes up at once, with no advance needed.
    ASSERT_TRUE(appDriver->visibleAlert());
    appDriver->pressEscape();  // opens the copy on the device
    appDriver->advance(1);
    auto office = std::dynamic_pointer_cast<PPTLoadingViewController>(rootNavigation()->topViewController());
    ASSERT_TRUE(office);
    // The main run loop is pumped until the web view stops loading, with 30 passed as the limit.
    // The ASSERT stops the test if loading never ends.
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return !office->webView()->isLoading(); }, 30));
    appDriver->settle();
    EXPECT_TRUE(looksRight(*app->window(), picture("office")));

    // The share item is a bar item with a custom view, so its view is tapped, not the item.
    appDriver->tap(office->shareItem()->customView);
    appDriver->advance(0.5);
    EXPECT_TRUE(looksRight(*app->window(), picture("office_share")));
    appDriver->pressEscape();
    appDriver->advance(0.5);
}

TEST_P(LibraryWalk, Previews)
{
    // A plain text file in the documents folder serves as the file for both previews.
    const std::string path = home->documents() + "/Visiting hours.txt";
    std::ofstream(path) << "The showroom opens on Mondays.";
    showLibrary();
    auto navigation = rootNavigation();
    ASSERT_TRUE(navigation);

    // Each viewer is pushed straight onto the root navigation and not opened from a library tap.
    // It is popped without animation before the next push, so each picture holds one viewer.
    auto preview = std::make_shared<PPTViewController>();
    preview->setFilePath(path);
    preview->setFileName("Visiting hours");
    navigation->pushViewControllerAnimated(preview, true);
    appDriver->advance(1);
    EXPECT_TRUE(looksRight(*app->window(), picture("ppt_preview")));
    navigation->popViewControllerAnimated(false);
    appDriver->advance(1);

    auto viewer = std::make_shared<SinglePPTViewer>();
    viewer->setFilePath(path);
    viewer->setFileName("Visiting hours");
    navigation->pushViewControllerAnimated(viewer, true);
    appDriver->advance(1);
    EXPECT_TRUE(looksRight(*app->window(), picture("ppt_single")));
    navigation->popViewControllerAnimated(false);
    appDriver->advance(1);

    // The share panel is pushed last and left on the stack. Teardown ends the test with it still
    // shown.
    auto panel = std::make_shared<SharePopViewController>();
    navigation->pushViewControllerAnimated(panel, true);
    appDriver->advance(1);
    EXPECT_TRUE(looksRight(*app->window(), picture("share_panel")));
}

TEST_P(LibraryWalk, Video)
{
    // The seeded video is removed and a test movie is written in its place, with 2 passed as its
    // length.
    std::filesystem::remove(pathOf("showroom.mp4", "VEDIO"));
    ASSERT_TRUE(writeTestMovie(pathOf("showroom.mp4", "VEDIO"), 2));
    showLibrary();
    tapFile("Showroom tour");
    appDriver->advance(0.5);
    // The grid keeps the video controller it opened. Its presence is asserted before the picture.
    ASSERT_TRUE(grid()->videoviewcontroller());
    EXPECT_TRUE(looksRight(*app->window(), picture("video")));
}

// Instantiates every TEST_P above through the walk's own macro.
INSTANTIATE_WALK(LibraryWalk);

}  // namespace
