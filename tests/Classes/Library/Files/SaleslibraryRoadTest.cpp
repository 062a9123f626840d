/*
 * Runs downloads end to end through the LibraryRoad fixture, with the fake company server serving
 * file bodies. A whole download is written byte for byte, reported to screens and to the server,
 * and marks the file as on the device. A partial file left from an earlier run is resumed with a
 * Range request, and error pages or missing files leave nothing behind.
 */
#include "LibraryRoad.h"

#include "Network/Protocol/MsgRequest.h"

#include <gtest/gtest.h>

namespace {

// Builds `size` bytes from a fixed formula of the index, so the written file can be compared byte
// for byte with what the server sent.
std::string bodyOf(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return bytes;
}

}  // namespace

TEST_F(LibraryRoad, AFileDownloadsWholeIsReportedAndShowsOnTheDevice)
{
    const std::string bytes = bodyOf(300 * 1024);
    server.addFile("ACME", "library/pdf", "catalogue.pdf", bytes);
    addFiles({ { 1, "Catalogue", "catalogue.pdf" } });
    auto screen = std::make_shared<RecordingScreen>();
    auto m = manager();
    m->registerCallBackList(screen);
    m->sendRequest(downloadOf("catalogue.pdf", 1, "PDF"));
    // Pumps the main run loop until the screen hears a reply, failing if none comes within the
    // limit of 20.
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return !screen->replies.empty(); }, 20));
    EXPECT_EQ(screen->replies[0]->status, "200");
    EXPECT_FALSE(screen->percents.empty());
    EXPECT_TRUE(m->isExists(1));
    EXPECT_FALSE(m->isInDownloadList("catalogue.pdf"));
    EXPECT_EQ(readFile(pathOf("catalogue.pdf", "PDF")), bytes);
    // The finished report reaches the server after the screen's reply, so it is waited for
    // separately.
    ASSERT_TRUE(
        pumpMainRunLoopUntil([&] { return !server.receivedFor(FakeCompanyServer::kFileFinished).empty(); }, 10));
    EXPECT_EQ(server.receivedFor(FakeCompanyServer::kFileFinished)[0].parameters["fileIds"].stringValue(), "1");
}

TEST_F(LibraryRoad, ADownloadPausedBeforeARestartResumesWithARangeAndEndsByteIdentical)
{
    const std::string bytes = bodyOf(200 * 1024);
    server.addFile("ACME", "library/pdf", "guide.pdf", bytes);
    addFiles({ { 1, "Guide", "guide.pdf" } });
    // What the earlier run left of the transfer when the user paused it.
    const std::string partial = DownloadRequest::partialPathFor("ACME", ClientFiles::FileType::Pdf, "guide.pdf");
    NSFileManager::defaultManager().createDirectoryAtPathWithIntermediateDirectories(
        partial.substr(0, partial.rfind('/')), true);
    // Writes the first 70000 bytes to the partial path the download request uses; a partial file
    // alone does not count as present.
    std::ofstream(partial, std::ios::binary) << bytes.substr(0, 70000);
    EXPECT_FALSE(manager()->isExists(1));

    auto screen = std::make_shared<RecordingScreen>();
    manager()->registerCallBackList(screen);
    manager()->sendRequest(downloadOf("guide.pdf", 1, "PDF"));
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return !screen->replies.empty(); }, 20));
    EXPECT_EQ(screen->replies[0]->status, "200");
    auto files = server.receivedFor("file");
    ASSERT_FALSE(files.empty());
    // The request resumes from byte 70000, and the joined file must equal the whole body.
    EXPECT_EQ(files[0].range, "bytes=70000-");
    EXPECT_EQ(readFile(pathOf("guide.pdf", "PDF")), bytes);
    EXPECT_TRUE(manager()->isExists(1));
}

TEST_F(LibraryRoad, AnErrorPageOrAMissingFileLeavesNothingOnTheDevice)
{
    const struct {
        const char* name;
        std::optional<int> httpStatus;
        const char* status;
    } cases[] = {
        { "broken.pdf", 500, "999" },
        { "moved.pdf", 302, "999" },
        { "missing.pdf", 404, "404" },
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        // The server returns an HTML error body, which must not be kept as the file.
        server.addFile("ACME", "library/pdf", c.name, "<html>error</html>");
        server.setFileStatus(c.name, c.httpStatus);
        addFiles({ { id, c.name, c.name } });
        auto screen = std::make_shared<RecordingScreen>();
        manager()->registerCallBackList(screen);
        manager()->sendRequest(downloadOf(c.name, id, "PDF"));
        ASSERT_TRUE(pumpMainRunLoopUntil([&] { return !screen->replies.empty(); }, 30));
        EXPECT_EQ(screen->replies[0]->status, c.status);
        EXPECT_FALSE(manager()->isExists(id));
        EXPECT_FALSE(manager()->isInDownloadList(c.name));
        EXPECT_FALSE(onDisk(c.name, "PDF"));
        // A fresh disk scan must not find the file either, so no stray file was left in place.
        manager()->loadExistsFiles();
        EXPECT_FALSE(manager()->isExists(id));
        manager()->removeFromCallBackList(screen.get());
    }
    // No file-finished report goes out for any failed download.
    EXPECT_TRUE(server.receivedFor(FakeCompanyServer::kFileFinished).empty());
}
