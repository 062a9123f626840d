// What the reader and the office preview leave on disk is the last client's:
// logging out through the settings takes it away with the other caches.

#include "Classes/Frame/Language.h"
#include "Classes/Library/PdfDocument.h"
#include "Classes/Library/PdfFixture.h"
#include "Classes/Library/PdfThumbCache.h"
#include "Classes/Library/PdfThumbQueue.h"
#include "Classes/Library/PdfThumbRequest.h"
#include "Classes/Library/PdfThumbView.h"
#include "Database/ConfigManager.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/UIKit/OfficeDocumentConverter.h"
#include "support/OfficeFixture.h"
#include "support/ScreenTest.h"
#include "support/TestWelcomeScreen.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Fixture over ScreenTest whose only additions are the teardown order and a file counter.
class LogoutCachesTest : public ScreenTest {
protected:
    void TearDown() override
    {
        // Both thumbnail queues are drained and the office converter is ended before
        // ScreenTest::TearDown, so no thumbnail or conversion work started by the test is still
        // running while the base teardown runs.
        auto& queues = PdfThumbQueue::sharedInstance();
        queues.loadQueue()->waitUntilAllOperationsAreFinished();
        queues.workQueue()->waitUntilAllOperationsAreFinished();
        OfficeDocumentConverter::endConverter();
        ScreenTest::TearDown();
    }
    // Counts regular files under folder at any depth, leaving directories out. The error_code
    // overloads make a missing folder give 0 and a failing step end the walk with the count so
    // far, instead of throwing; a folder holding three page PNGs gives 3.
    static size_t filesIn(const std::string& folder)
    {
        std::error_code ec;
        size_t count = 0;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            count += it->is_regular_file() ? 1u : 0u;
        return count;
    }
};

TEST_F(LogoutCachesTest, LogOutTakesTheOfficePreviewsAndThePageThumbnailsAndLeavesTheRest)
{
    signIn("Acme", "ann");
    ConfigManager::sharedInstance()->setModelDescArray(std::vector<std::string> { "1", "1", "1", "0", "1", "1", "1" });
    // The settings tab is shown because the logout row tapped below is on it.
    showMain(UITabBarControllerExt::TabSettings);

    // An office document shown: its PDF is kept for the next opening.
    auto made = officeTestDocument("docx");
    ASSERT_FALSE(made.path.empty());
    std::string letter = home->documents() + "/Letter.docx";
    fs::copy_file(made.path, letter);
    std::optional<std::string> pdf;
    bool answered = false;
    // The callback sets answered and keeps the returned path; the wait below pumps the main run
    // loop until it has run, bounded by 400.
    auto conversion = OfficeDocumentConverter::convert(
        letter, [&](const std::optional<std::string>& path, const std::string& error) {
            answered = true;
            pdf = path;
            EXPECT_TRUE(path) << error;
        });
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return answered; }, 400));
    ASSERT_TRUE(pdf && fs::exists(*pdf));

    // A brochure's pages seen in the reader: their thumbnails are kept under the document's GUID.
    std::string brochure = home->documents() + "/Brochure.pdf";
    ASSERT_TRUE(PdfFixture::withPages(3).write(brochure));
    auto document = PdfDocument::withDocumentFilePathPassword(brochure, std::nullopt);
    ASSERT_TRUE(document);
    auto view = std::make_shared<PdfThumbView>(CGRectMake(0, 0, 240, 240));
    // One request per brochure page at 240 by 240; the wait below needs exactly three files in the
    // GUID's thumbnail folder, one per page.
    for (long page = 1; page <= 3; ++page)
        PdfThumbCache::sharedInstance().thumbRequestPriority(
            PdfThumbRequest::newForViewFileURLPasswordGuidPageSize(
                view, brochure, std::nullopt, document->guid(), page, CGSizeMake(240, 240)),
            true);
    std::string thumbnails = PdfThumbCache::thumbCachePathForGUID(document->guid());
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return filesIn(thumbnails) == 3; }, 60));

    // A file in the caches folder that belongs to neither cache: it must survive logout, showing
    // that only those two caches go.
    std::ofstream(home->caches() + "/kept") << "not the client's documents";
    ASSERT_TRUE(appDriver->tapRow(Language::stringOrKey("LOGOUTSETTINGS")));
    ASSERT_TRUE(appDriver->tapAlertButton(Language::stringOrKey("SURE")));
    appDriver->advance(0.5);
    // Logout ends with the welcome screen as the window's root.
    ASSERT_NE(std::dynamic_pointer_cast<TestWelcomeScreen>(app->window()->rootViewController()), nullptr);

    EXPECT_FALSE(fs::exists(home->caches() + "/OfficePreviews"));
    EXPECT_FALSE(OfficeDocumentConverter::cachedPDFPath(letter));
    // Once the thumbnail work has settled, nothing of the document is back.
    auto& queues = PdfThumbQueue::sharedInstance();
    // Draining here, and not only in TearDown, is needed because the folder's absence is checked
    // straight after; work queued before logout could otherwise still write into it.
    queues.loadQueue()->waitUntilAllOperationsAreFinished();
    queues.workQueue()->waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(fs::exists(thumbnails));
    EXPECT_TRUE(fs::exists(home->caches() + "/kept"));
    // The source documents in the documents folder stay.
    EXPECT_TRUE(fs::exists(letter));
    EXPECT_TRUE(fs::exists(brochure));
}

}  // namespace
