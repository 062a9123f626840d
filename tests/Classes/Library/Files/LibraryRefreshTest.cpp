/*
 * Drives LibraryDetailController::checkFileStatus against the fake front door and checks what a
 * refresh leaves behind. An offline session signs in again before the file table is synced, and
 * only the changes are asked for. Files renamed on the server get pending-update records that keep
 * their old names on the device, except where a stored name climbs out of its folder. Each test
 * drains the main run loop so that queued replies are handled before the asserts.
 */
#include "LibraryFixture.h"

#include "Classes/Library/LibraryDetailController.h"
#include "Network/Protocol/SyncModel.h"

#include <gtest/gtest.h>

using LibraryRefresh = LibraryFixture;

TEST_F(LibraryRefresh, ASignInDuringTheRefreshKeepsTheNewSessionThenAsksForTheChanges)
{
    auto session = LoginMode::sharedInstance();
    // An offline session that still holds an id and password; the refresh must replace the id with
    // the one the login reply carries.
    session->setLoginType(LoginMode::kLoginTypeOffline);
    session->setSessionId(std::string("S-OLD"));
    session->setPassword(std::string("secret"));
    frontDoor->replyTo(CommandCode::Login,
        FakeFrontDoor::envelope("200", R"({"sessionId":"S-NEW","clientId":"ACME","vendor":{"vendor_id":"77"}})"));
    auto grid = std::make_shared<LibraryDetailController>();
    grid->checkFileStatus();
    drainMainRunLoop();
    // Exactly one sign-in, so the refresh does not log in again once the session is online.
    ASSERT_EQ(frontDoor->messagesFor(CommandCode::Login).size(), 1u);
    EXPECT_EQ(session->loginType(), LoginMode::kLoginTypeOnline);
    EXPECT_EQ(session->sessionId(), std::optional<std::string>("S-NEW"));
    // The next order goes out under the vendor the server named, as after any sign-in.
    EXPECT_EQ(session->vendorId(), 77);
    ASSERT_EQ(frontDoor->messagesFor(CommandCode::SyncFileTable).size(), 1u);
    // The single sync message carries isFull "false", so only changes are requested and not the
    // whole table.
    EXPECT_EQ(frontDoor->messagesFor(CommandCode::SyncFileTable)[0].parameters["isFull"].stringValue(), "false");
    EXPECT_TRUE(SyncModel::sharedInstance()->isDownloading());
}

TEST_F(LibraryRefresh, ARenamedFileOnTheDeviceKeepsItsOldNameForTheUpdateUnlessTheNameIsUnsafe)
{
    addFiles({ { 1, "Guide", "guide_v1.pdf" }, { 2, "Escaping", "../../escape.pdf" } });
    putOnDisk("guide_v1.pdf", "PDF");
    // Both files count as on the device although only file 1's old file is on disk, so the
    // server's new names for both are renames.
    manager()->setExistsFiles({ 1, 2 });
    frontDoor->replyTo(CommandCode::SyncFileTable, FakeFrontDoor::envelope("200", R"([
        [{"id":"1","title":"Guide","fileName":"guide_v2.pdf","category":"0","type":"PDF","publish":"1"},
         {"id":"2","title":"Escaping","fileName":"safe.pdf","category":"0","type":"PDF","publish":"1"}],
        [],
        {"keyIDS":"1,2"}])"));
    auto grid = std::make_shared<LibraryDetailController>();
    grid->checkFileStatus();
    drainMainRunLoop();
    auto data = DataAccessManager::sharedDataModel();
    auto update = data->getLibFileUpdateByFileID(1);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->oldFileName, std::optional<std::string>("guide_v1.pdf"));
    // File 2's stored name starts with "../", so no update record is kept for it, yet the sync
    // still ends with one finish message.
    EXPECT_FALSE(data->getLibFileUpdateByFileID(2));
    EXPECT_EQ(frontDoor->messagesFor(CommandCode::SyncDataFinish).size(), 1u);
}
