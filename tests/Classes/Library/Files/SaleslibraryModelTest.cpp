/*
 * Tests the shared SaleslibraryModel download manager against the fake front door, without real
 * transfers. A name moves between the download and pause lists, and its last reported percentage
 * is kept across pauses. The reply status decides whether a file counts as on the device, whether
 * a finish report goes out and whether the pending-update record is dropped. Registered screens
 * hear each report once, and the scan of files on the device is redone on request and when a new
 * manager is made after freeInstance.
 */
#include "LibraryFixture.h"

#include <gtest/gtest.h>

namespace {

// Builds the progress report that the manager receives from the transport for `name`.
std::shared_ptr<DownLoadRequestInfo> progressOf(const std::string& name, float percent)
{
    auto info = std::make_shared<DownLoadRequestInfo>();
    info->fileName = name;
    info->downloadPercent = percent;
    return info;
}

}  // namespace

using SaleslibraryModelTest = LibraryFixture;

TEST_F(SaleslibraryModelTest, ANameIsDownloadingOrPausedNeverBothAndKeepsItsProgressWhilePaused)
{
    auto m = manager();
    m->sendRequest(downloadOf("guide.pdf", 1, "PDF"));
    EXPECT_TRUE(m->isInDownloadList("guide.pdf"));
    // Records 0.4 for the name; the pause below must keep this value.
    m->ReciveDownloadPercent(progressOf("guide.pdf", 0.4f));

    m->pauseDownloadFile("guide.pdf");
    EXPECT_FALSE(m->isInDownloadList("guide.pdf"));
    EXPECT_TRUE(m->isInPauseList("guide.pdf"));
    EXPECT_FLOAT_EQ(m->getDownloadPercentage("guide.pdf"), 0.4f);

    // Resuming keeps the old value until the next report.
    m->sendRequest(downloadOf("guide.pdf", 1, "PDF"));
    EXPECT_TRUE(m->isInDownloadList("guide.pdf"));
    EXPECT_FALSE(m->isInPauseList("guide.pdf"));
    EXPECT_FLOAT_EQ(m->getDownloadPercentage("guide.pdf"), 0.4f);

    m->pauseDownloadFile("guide.pdf");
    // Pausing first and then cancelling must clear the name from both lists.
    m->cancelDownloadFile("guide.pdf");
    EXPECT_FALSE(m->isInDownloadList("guide.pdf"));
    EXPECT_FALSE(m->isInPauseList("guide.pdf"));

    // Nothing for absent names, or for a pause of a name not under way.
    m->pauseDownloadFile(std::nullopt);
    m->pauseDownloadFile("other.pdf");
    m->cancelDownloadFile(std::nullopt);
    EXPECT_FALSE(m->isInDownloadList(std::nullopt));
    EXPECT_FALSE(m->isInPauseList(std::nullopt));
    EXPECT_TRUE(m->pauseFileArray().empty());
    // Two sends give two Download messages, and the pauses and cancels sent nothing more.
    EXPECT_EQ(frontDoor->messagesFor(CommandCode::Download).size(), 2u);
}

TEST_F(SaleslibraryModelTest, TheReplyStatusDecidesWhatIsOnTheDeviceAndEveryReplyReachesTheScreens)
{
    const struct {
        const char* status;
        bool arrived;  // the transport wrote the file
        bool exists;
        bool finishReport;
    } cases[] = {
        { "200", true, true, true },
        // Reported good but not found where it belongs: reported, not on the device.
        { "200", false, false, true },
        { "404", false, false, false },
        { "999", false, false, false },
    };
    int id = 0;
    // Each case uses a fresh id and file name, so the cases do not share list entries, disk files
    // or update records.
    for (const auto& c : cases) {
        ++id;
        SCOPED_TRACE(std::string(c.status) + (c.arrived ? " arrived" : ""));
        const std::string name = "file" + std::to_string(id) + ".pdf";
        addFiles({ { id, "File", name } });
        addPendingUpdate(id, "old" + name, "PDF");
        auto screen = std::make_shared<RecordingScreen>();
        auto m = manager();
        m->registerCallBackList(screen);
        m->sendRequest(downloadOf(name, id, "PDF"));
        m->ReciveDownloadPercent(progressOf(name, 0.5f));
        const size_t reportsBefore = frontDoor->messagesFor(CommandCode::DownloadFinish).size();
        // The file is written before the reply, as the transport does when a transfer completes.
        if (c.arrived)
            putOnDisk(name, "PDF");
        answerDownload(name, c.status);

        EXPECT_FALSE(m->isInDownloadList(name));
        // Only a "200" reply whose file is on disk marks the file as present.
        EXPECT_EQ(m->isExists(id), c.exists);
        ASSERT_EQ(screen->replies.size(), 1u);
        EXPECT_EQ(screen->replies[0]->status, c.status);
        const auto reports = frontDoor->messagesFor(CommandCode::DownloadFinish);
        // Any "200" reply sends one finish report naming the file id, even when the file was not
        // found; the percentage then resets to 0.
        EXPECT_EQ(reports.size(), reportsBefore + (c.finishReport ? 1 : 0));
        if (c.finishReport) {
            EXPECT_EQ(reports.back().parameters["fileIds"].stringValue(), std::to_string(id));
            EXPECT_FLOAT_EQ(m->getDownloadPercentage(name), 0);
        } else {
            EXPECT_FLOAT_EQ(m->getDownloadPercentage(name), 0.5f);
        }
        // The pending-update record goes only when the new version has arrived.
        EXPECT_EQ(DataAccessManager::sharedDataModel()->getLibFileUpdateByFileID(id) == nullptr, c.finishReport);
        // Unregistered so that later cases do not reach this case's screen.
        m->removeFromCallBackList(screen.get());
    }
}

TEST_F(SaleslibraryModelTest, TheFinishReportsReplyIsOnlyLogged)
{
    frontDoor->replyTo(CommandCode::DownloadFinish, FakeFrontDoor::envelope("200"));
    addFiles({ { 1, "Guide", "guide.pdf" } });
    auto screen = std::make_shared<RecordingScreen>();
    manager()->registerCallBackList(screen);
    manager()->sendRequest(downloadOf("guide.pdf", 1, "PDF"));
    putOnDisk("guide.pdf", "PDF");
    answerDownload("guide.pdf", "200");
    // The finish report's own reply is handled on the main run loop; it is only logged, and
    // screens are not told again.
    drainMainRunLoop();
    EXPECT_TRUE(logged("request download finish success!"));
    EXPECT_EQ(screen->replies.size(), 1u);
}

TEST_F(SaleslibraryModelTest, ScreensAreToldOnceEachInOrderAndNeverAfterLeavingOrEnding)
{
    auto first = std::make_shared<RecordingScreen>();
    auto second = std::make_shared<RecordingScreen>();
    auto gone = std::make_shared<RecordingScreen>();
    auto m = manager();
    m->registerCallBackList(first);
    m->registerCallBackList(second);
    // The second registration of `first` is ignored, so it records one value per report.
    m->registerCallBackList(first);
    m->registerCallBackList(gone);
    // `gone` loses its last owner before the report and must be skipped without harm.
    gone.reset();
    m->ReciveDownloadPercent(progressOf("guide.pdf", 0.25f));
    EXPECT_EQ(first->percents, std::vector<float> { 0.25f });
    EXPECT_EQ(second->percents, std::vector<float> { 0.25f });

    m->removeFromCallBackList(second.get());
    // A second removal of the same screen changes nothing.
    m->removeFromCallBackList(second.get());
    m->ReciveDownloadPercent(progressOf("guide.pdf", 0.5f));
    EXPECT_EQ(first->percents.size(), 2u);
    EXPECT_EQ(second->percents.size(), 1u);
    // The percentage is stored for the name even though no download of it was started.
    EXPECT_FLOAT_EQ(m->getDownloadPercentage("guide.pdf"), 0.5f);
}

TEST_F(SaleslibraryModelTest, FilesOnTheDeviceIncludeTheOldVersionOfAPendingUpdateAndNoUnsafeName)
{
    addFiles({ { 1, "Present", "present.pdf" }, { 2, "Replaced", "new.pdf" }, { 3, "Absent", "absent.pdf" },
        { 4, "Escaping", "../present.pdf" }, { 5, "Video", "tour.mp4", "VEDIO" } });
    // File 2's new version is absent, but its old file from the pending update is on disk, so it
    // counts as present.
    addPendingUpdate(2, "old.docx", "WORD");
    putOnDisk("present.pdf", "PDF");
    putOnDisk("old.docx", "WORD");
    putOnDisk("tour.mp4", "VEDIO");
    auto m = manager();
    // Ordered by title: Present, Replaced, Video. "Absent" has no file, and "../present.pdf" is
    // left out although a file of that last name exists.
    EXPECT_EQ(m->existsFiles(), (std::vector<int> { 1, 2, 5 }));  // by title

    // Removal changes only the in-memory list; loadExistsFiles rescans the disk and restores the
    // entry.
    m->removeExistsFiles(1);
    EXPECT_FALSE(m->isExists(1));
    m->loadExistsFiles();
    EXPECT_TRUE(m->isExists(1));
}

TEST_F(SaleslibraryModelTest, FreeingTheManagerCancelsItsTransfersAndTheNextStartsAfresh)
{
    addFiles({ { 1, "Guide", "guide.pdf" } });
    manager()->sendRequest(downloadOf("guide.pdf", 1, "PDF"));
    ASSERT_EQ(frontDoor->waiting().size(), 1u);
    // Dropping the manager cancels its one waiting transfer; the file then appears on disk before
    // the next manager is made.
    SaleslibraryModel::freeInstance();
    putOnDisk("guide.pdf", "PDF");
    auto fresh = manager();
    EXPECT_TRUE(fresh->downloadFileNameArray().empty());
    // The new manager starts with no downloads and finds the file in its own scan of the disk.
    EXPECT_TRUE(fresh->isExists(1));
    // Freeing when none exists makes one and drops it again without harm.
    SaleslibraryModel::freeInstance();
    SaleslibraryModel::freeInstance();
    EXPECT_NE(manager().get(), nullptr);
}
