/*
 * Drives a sign-in and synchronisation client end to end against a fake company server, checking
 * what it sends, what it stores and what it tells its delegates. Most tests run on the SessionRoad
 * fixture, which supplies signIn, synchronise, commands, exists and documents, the server, and the
 * recording login and sync delegates whose event strings the tests compare. A typical test signs
 * in, clears the server's record of received requests, changes a reply, status or fault, then
 * synchronises and checks requests, defaults, files and database rows. Sync progress is kept per
 * client in user defaults under keys such as ACME-ProductSynced and ACME-lastsync, so clearing
 * those keys steers the next run between full and change-only requests. Two tests stand outside
 * the fixture and call static or shared members directly.
 */
#include "Database/SharedNames.h"
#include "SessionRoad.h"

#include "Classes/Frame/SkinManager.h"
#include "Database/ConfigManager.h"
#include "Database/BaseDataModel.h"
#include "Database/DataAccessManager.h"
#include "Database/SQLiteLayer/SQLDatabase.h"
#include "Network/Protocol/NetworkModel.h"
#include "Platform/Foundation/NSDate.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "support/ClockFixture.h"
#include "support/ServerSettings.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps only the table requests and file downloads from a command log, dropping sign-in,
// configuration and session commands, so that table order can be compared without them.
std::vector<std::string> tableCommands(const std::vector<std::string>& all)
{
    std::vector<std::string> out;
    for (const auto& c : all) {
        // rfind with position 0 is a prefix test. The "syncData" prefix also matches every
        // "syncDataFinished:" report, so both kinds of table command survive the filter.
        if (c.rfind("syncData", 0) == 0 || c.rfind("file:", 0) == 0)
            out.push_back(c);
    }
    return out;
}

// Reads a user default as text, with a missing key reading the same as an empty string. The tests
// rely on this by expecting "" for a group that is not marked synced.
std::string stringDefault(const std::string& key)
{
    return NSUserDefaults::standardUserDefaults()->stringForKey(key).value_or("");
}

// Returns only the permission bits of a path, so 0700 means owner read, write and search and
// nothing for anyone else.
int fileMode(const std::string& path)
{
    struct stat info { };
    // The 0777 mask drops the file-type bits of st_mode. -1 is returned when stat fails, which can
    // never equal an expected mode, so a missing path fails the check rather than passing by
    // chance.
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

}  // namespace

// A first online sign-in sends the login, asks for the configuration, downloads and unpacks the
// skin archive, and reports the skin group finished, in that exact order.
TEST_F(SessionRoad, OnlineSignInStoresTheAccountThenFetchesConfigurationAndSkin)
{
    ScopedManualClock clock;
    ASSERT_TRUE(signIn());
    EXPECT_EQ(commands(),
        (std::vector<std::string> {
            "login", "loadConfigurationData", "file:SkinImages.zip", "syncDataFinished:skin" }));
    auto session = LoginMode::sharedInstance();
    EXPECT_EQ(session->loginType(), LoginMode::kLoginTypeOnline);
    EXPECT_EQ(session->sessionId(), server.lastSessionId());
    EXPECT_EQ(session->vendorId(), 7);
    // skinUnpacked counts unpack calls made during the test, so 1 means the archive was unpacked
    // exactly once.
    EXPECT_EQ(skinUnpacked, 1);
    EXPECT_TRUE(exists("acme/SkinImages.zip"));
    EXPECT_TRUE(exists("acme/ProductImages"));
    EXPECT_TRUE(exists("acme/tempDownload"));
    EXPECT_EQ(stringDefault("ACME-App_version"), "2.1");
    EXPECT_TRUE(ConfigManager::sharedInstance()->isOnShow(1));

    // The sign-in is saved first in the list, as a shortcut; the files that hold passwords are the owner's alone.
    auto saved = NSUserDefaults::standardUserDefaults()->arrayForKey(LoginMode::kLoginInfoArray);
    // Only one saved sign-in is expected after a single sign-in, so the entry read at index 0 is
    // the one just made.
    ASSERT_EQ(saved.count(), 1u);
    EXPECT_EQ(saved[size_t(0)][LoginMode::kInputUserID].stringValue(), "sales1");
    EXPECT_EQ(saved[size_t(0)][LoginMode::kInputClientID].stringValue(), "ACME");
    EXPECT_EQ(saved[size_t(0)][LoginMode::kInputUseShortcut].stringValue(), "YES");
    // The preferences file, the client folder and the client's database are checked separately
    // because each is created by a different step. The folder needs 0700 to stay searchable by its
    // owner, while the database needs only 0600.
    EXPECT_EQ(fileMode(home.preferences()), 0700);
    EXPECT_EQ(fileMode(documents("acme")), 0700);
    EXPECT_EQ(fileMode(documents("acme/corvelle_lite.sqlite")), 0600);
    // The configuration is asked for 1.5 s after the reply, under the wait box.
    EXPECT_EQ(waitBox.front(), "begin");
}

// Signing in a second time with the same stored version and skin sends only the login and
// configuration requests. This works only if the first sign-in stored its version, which is why
// the test signs in twice inside one test.
TEST_F(SessionRoad, SecondSignInOfTheSameVersionSkipsTheSkinAndTheUpgrade)
{
    ScopedManualClock clock;
    ASSERT_TRUE(signIn());
    // Clearing the received log between the two sign-ins makes commands() hold only what the
    // second one sent.
    server.clearReceived();
    freeSession();
    ASSERT_TRUE(signIn());
    EXPECT_EQ(commands(), (std::vector<std::string> { "login", "loadConfigurationData" }));
}

// needUpdate reflects whether the company's data changed since this device last synchronised, not
// since it last signed in.
TEST_F(SessionRoad, TheCompanyTellsADeviceOfDataItHasNotSynchronised)
{
    ScopedManualClock clock;
    server.setTellDevicesOfUpdates(true);
    // Each call frees the shared session before signing in again, so needUpdate is read from a
    // fresh sign-in reply and not from state left by the previous one.
    auto signInNeedsUpdate = [&]() {
        freeSession();
        EXPECT_TRUE(signIn());
        return LoginMode::sharedInstance()->needUpdate();
    };
    EXPECT_TRUE(signInNeedsUpdate()) << "a first sign-in finds the company's data waiting";
    EXPECT_TRUE(signInNeedsUpdate()) << "signing in again does not count as synchronising";
    ASSERT_TRUE(synchronise());
    EXPECT_FALSE(signInNeedsUpdate()) << "nothing new since the synchronisation";

    // Setting the customer content again, even to the value it already holds, is enough for the
    // server to count the data as changed since the last synchronisation.
    server.setContent(FakeCompanyServer::kSyncCustomer, server.content(FakeCompanyServer::kSyncCustomer));
    EXPECT_TRUE(signInNeedsUpdate()) << "the company's data changed since";
    ASSERT_TRUE(synchronise());
    EXPECT_FALSE(signInNeedsUpdate());
}

// A reply that blanks clientId and account keeps the IDs the user typed. Even with syncAll set to
// "1", it must not delete folders other than the client's own.
TEST_F(SessionRoad, BlankIdsInTheReplyNeverReplaceTheTypedOnesNorRemoveAnythingButTheClientFolder)
{
    ScopedManualClock clock;
    // A sibling folder of the client folder is made first, so that any cleanup reaching beyond the
    // client folder would remove it and fail the check.
    NSFileManager::defaultManager().createDirectoryAtPathWithIntermediateDirectories(documents("other"), true);
    Value reply = server.content(FakeCompanyServer::kLogin);
    reply.set("syncAll", Value("1"));
    Value vendor = reply["vendor"];
    vendor.set("clientId", Value(""));
    vendor.set("account", Value(""));
    reply.set("vendor", vendor);
    reply.set("sessionId", Value("S-RAW"));
    // The reply is sent as raw text with status "200", so the blank fields reach the client
    // exactly as set here.
    server.setRawReply(FakeCompanyServer::kLogin, FakeCompanyServer::replyText(reply, "200"));
    ASSERT_TRUE(signIn());
    auto session = LoginMode::sharedInstance();
    EXPECT_EQ(session->clientID(), "ACME");
    EXPECT_EQ(session->acountID(), "sales1");
    EXPECT_TRUE(exists("other"));
    // The client database survives as well, so the sign-in did not wipe the client folder's
    // contents either.
    EXPECT_TRUE(exists("acme/corvelle_lite.sqlite"));
}

// IDs that are missing, blank, only dots, contain a path separator, or contain a NUL byte are
// refused as folder names. clientFolderFor yields nothing for each of them.
TEST_F(SessionRoad, NoClientFolderIsMadeOrRemovedForAnUnusableClientId)
{
    // The three-argument string constructor keeps the embedded NUL. Built from a C string, the
    // value would stop at the NUL and become just "a".
    const std::vector<std::optional<std::string>> refused { std::nullopt, "", "  ", ".", "..", "a/b", "..\\x",
        std::string("a\0b", 3) };
    for (const auto& id : refused) {
        EXPECT_FALSE(LoginMode::isUsableClientId(id)) << id.value_or("(none)");
        EXPECT_FALSE(LoginMode::clientFolderFor(id));
    }
    EXPECT_TRUE(LoginMode::isUsableClientId("ACME"));
    auto session = LoginMode::sharedInstance();
    // Removing the blocked account while the client ID is ".." must not delete the documents
    // directory above the client folder, which is what ".." would resolve to.
    session->setClientID("..");
    session->setAcountID("sales1");
    session->removeBlockAccount();
    EXPECT_TRUE(NSFileManager::defaultManager().fileExistsAtPath(home.documents()));
}

// Offline sign-in needs an earlier online sign-in that left a client folder and a stored account,
// and it checks the typed password against that stored account.
TEST_F(SessionRoad, OfflineSignInWhenTheServerIsDown)
{
    ScopedManualClock clock;
    // Without a client folder there is nothing to sign in to.
    server.stop();
    EXPECT_FALSE(signIn());
    EXPECT_TRUE(loginDelegate->has("error:First sign-in needs the network"));
    EXPECT_TRUE(loginDelegate->has("button"));
    EXPECT_EQ(LoginMode::sharedInstance()->loginType(), LoginMode::kLoginTypeNone);

    // Once signed in online, the stored account lets the salesperson work offline...
    ASSERT_TRUE(server.start());
    // After the server restarts, the settings are pointed at it again before signing in,
    // presumably because a restart can change its address; the test gives no other reason for this
    // call.
    pointSettingsAtServer(server);
    ASSERT_TRUE(signIn());
    freeSession();
    server.stop();
    loginDelegate->events.clear();
    ASSERT_TRUE(signIn());
    // On an offline sign-in the delegate still receives a "success" event, preceded by a "Working
    // offline" error, while the login type is set to offline.
    EXPECT_EQ(loginDelegate->events, (std::vector<std::string> { "button", "error:Working offline", "success" }));
    EXPECT_EQ(LoginMode::sharedInstance()->loginType(), LoginMode::kLoginTypeOffline);

    // ...but not with another password.
    freeSession();
    loginDelegate->events.clear();
    EXPECT_FALSE(signIn("wrong"));
    EXPECT_EQ(loginDelegate->events.back(), "error:Wrong password");
    EXPECT_EQ(LoginMode::sharedInstance()->loginType(), LoginMode::kLoginTypeNone);
}

// A refused sign-in turns its status into a message through the language table, leaves the login
// type at none and releases the delegate.
TEST_F(SessionRoad, RefusedSignInTellsTheServersMessageAndLeavesTheSessionSignedOut)
{
    ScopedManualClock clock;
    server.setStatus(FakeCompanyServer::kLogin, "300");
    // Status "300" is mapped to "Account unknown" here, so the expected error text proves that the
    // message comes from the language table.
    language["300"] = "Account unknown";
    EXPECT_FALSE(signIn());
    EXPECT_EQ(loginDelegate->events, (std::vector<std::string> { "button", "error:Account unknown" }));
    EXPECT_EQ(LoginMode::sharedInstance()->loginType(), LoginMode::kLoginTypeNone);
    // delegate() returns a weak pointer, and a failed lock means the session no longer holds its
    // login delegate after the refusal.
    EXPECT_FALSE(LoginMode::sharedInstance()->delegate().lock());
}

// A demo sign-in succeeds at once with fixed client and account IDs and sends no request to the
// server.
TEST_F(SessionRoad, DemoSignInSendsNothing)
{
    auto session = LoginMode::sharedInstance();
    session->setDelegate(loginDelegate);
    session->loginWithDemo(LoginMode::kDemoClientFirst);
    EXPECT_EQ(loginDelegate->events, std::vector<std::string> { "success" });
    EXPECT_EQ(session->loginType(), LoginMode::kLoginTypeDemo);
    EXPECT_EQ(session->clientID(), "dostrevik_");
    EXPECT_EQ(session->acountID(), "DEMO");
    // The main run loop is drained before the server log is checked, so a request that had been
    // deferred would have been sent by then and be counted.
    drainMainRunLoop();
    EXPECT_TRUE(server.received().empty());
}

// The first run asks for every table in full and downloads every picture. The second run asks only
// for changes, downloads nothing already present, and marks as new the library files that arrived
// with the changes.
TEST_F(SessionRoad, FullThenIncrementalSynchronisation)
{
    ScopedManualClock clock;
    ASSERT_TRUE(signIn());
    server.clearReceived();
    ASSERT_TRUE(synchronise());

    auto first = commands();
    // The session's two commands go out with the product tables, in any order.
    EXPECT_GE(std::count(first.begin(), first.end(), "getuserinfo"), 1);
    EXPECT_GE(std::count(first.begin(), first.end(), "getRunTimeConfig"), 1);
    auto tables = tableCommands(first);
    // The product images come as one batch, in any order.
    ASSERT_GE(tables.size(), 3u);
    // Only positions 2 and 3, the two product pictures, are sorted, because their download order
    // is not fixed, while the rest of the sequence is.
    std::sort(tables.begin() + 2, tables.begin() + 4);
    EXPECT_EQ(tables,
        (std::vector<std::string> { "syncData:product", "syncData:file", "file:chair.png", "file:chair_t.png",
            "file:catalogue.png", "syncData:customer", "syncDataFinished:product", "syncDataFinished:file",
            "syncDataFinished:customer" }));
    // Every table request in the first run carries isFull "true", because no group has been marked
    // synced yet.
    for (const auto& r : server.received()) {
        if (r.command.rfind("syncData:", 0) == 0) {
            EXPECT_EQ(r.parameters["isFull"].stringValue(), "true") << r.command;
        }
    }
    EXPECT_EQ(syncDelegate->events, (std::vector<std::string> { "nothing:3", "customers", "finished" }));
    EXPECT_TRUE(exists("acme/ProductImages/chair.png"));
    EXPECT_TRUE(exists("acme/ProductImages/chair_t.png"));
    EXPECT_TRUE(exists("acme/LibraryImages/catalogue.png"));
    for (const char* suffix : { "ProductSynced", "FileSynced", "CustomerSynced" })
        EXPECT_EQ(stringDefault(std::string("ACME-") + suffix), "synced") << suffix;
    EXPECT_FALSE(stringDefault("ACME-lastsync").empty());
    auto data = DataAccessManager::sharedDataModel();
    EXPECT_EQ(data->getAllProducts().size(), 2u);
    EXPECT_EQ(data->getAllLibFiles().size(), 1u);
    EXPECT_EQ(data->getAllCustomers(true).size(), 1u);
    // After the run, flagDic holds "YES" under each reload flag for catalogue, library and
    // customers.
    auto& flags = ConfigManager::sharedInstance()->flagDic();
    EXPECT_EQ(flags[kNeedreloadcatelogFlag], "YES");
    EXPECT_EQ(flags[kNeedreloadlibraryFlag], "YES");
    EXPECT_EQ(flags[kNeedreloadcustomerFlag], "YES");
    // The bars of the downloaded kinds reach the end.
    ASSERT_FALSE(syncDelegate->progress_.empty());
    EXPECT_FLOAT_EQ(syncDelegate->progress_.back().value, 1.0f);

    // Second run: changes only, and every image is already there. Two new
    // library files come with the changes.
    auto libraryFile = [](const char* id, const char* title, const char* name) {
        return Value::dictionary({ { "id", Value(id) }, { "title", Value(title) }, { "fileName", Value(name) },
            { "category", Value("1") }, { "type", Value("PDF") }, { "publish", Value("1") } });
    };
    // Installs a file-change reply made of the given file list, an empty list, and a dictionary
    // with an empty keyIDS.
    auto fileChanges = [&](Value files) {
        server.setContent(std::string(FakeCompanyServer::kSyncFile) + FakeCompanyServer::kChanges,
            Value::array({ std::move(files), Value::array(), Value::dictionary({ { "keyIDS", Value("") } }) }));
    };
    fileChanges(Value::array(
        { libraryFile("6", "Price list", "prices.pdf"), libraryFile("7", "Order form", "order-form.pdf") }));
    server.clearReceived();
    ASSERT_TRUE(synchronise());
    // Only table requests appear in the second run, with no "file:" downloads, because every
    // picture fetched in the first run is still on disk.
    EXPECT_EQ(tableCommands(commands()),
        (std::vector<std::string> { "syncData:product", "syncData:file", "syncData:customer",
            "syncDataFinished:product", "syncDataFinished:file", "syncDataFinished:customer" }));
    for (const auto& r : server.received()) {
        if (r.command.rfind("syncData:", 0) == 0) {
            EXPECT_EQ(r.parameters["isFull"].stringValue(), "false") << r.command;
        }
    }
    EXPECT_EQ(syncDelegate->events,
        (std::vector<std::string> { "nothing:1", "nothing:3", "nothing:4", "customers", "finished" }));
    // The files that arrived by the changes are marked new; the one already there is not.
    auto marks = [&] {
        std::string out;
        for (int id : { 5, 6, 7 }) {
            auto file = data->getFilesByFileId(id);
            out += file ? std::to_string(file->isNew) : std::string("-");
        }
        return out;
    };
    EXPECT_EQ(marks(), "011");

    // Changes that bring no new file leave every mark as it was: a file that
    // comes again keeps its own, and the others are not touched.
    struct Run {
        const char* what;
        Value files;
    };
    // Each run changes the file group without adding a file: a new file retitled, an old file
    // retitled, and no file at all. After every one of them the marks must still read "011".
    const Run runs[] = {
        { "a new file retitled", Value::array({ libraryFile("6", "Price list 2026", "prices.pdf") }) },
        { "an old file retitled", Value::array({ libraryFile("5", "Catalogue 2026", "catalogue.pdf") }) },
        { "no file", Value::array() },
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        fileChanges(run.files);
        ASSERT_TRUE(synchronise());
        EXPECT_EQ(marks(), "011");
    }
    // The retitle reached the stored record even though its isNew mark stayed as it was.
    EXPECT_EQ(data->getFilesByFileId(6)->title, std::optional<std::string>("Price list 2026"));
}

// Re-sending the product records makes the run fetch the chair's picture and thumbnail again. A
// picture whose group did not change is kept, even when the stored copy differs from the server's.
TEST_F(SessionRoad, AChangedPictureIsFetchedAgainAndAPictureThatIsThereIsNot)
{
    ScopedManualClock clock;
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(synchronise());
    const auto readAll = [this](const std::string& relative) {
        std::ifstream in(documents(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string fetched = readAll("acme/ProductImages/chair.png");
    ASSERT_FALSE(fetched.empty());
    const auto write = [this](const std::string& relative, const std::string& bytes) {
        // A temporary ofstream opened with trunc replaces the whole file with the given bytes.
        std::ofstream(documents(relative), std::ios::binary | std::ios::trunc) << bytes;
    };
    // The chair's picture record changes; the cover stays, and so does a stale
    // copy of it on the device, while a link that points at nothing stands
    // where a wanted picture should be.
    write("acme/ProductImages/chair.png", "OLD");
    write("acme/LibraryImages/catalogue.png", "KEPT");
    const std::string thumb = documents("acme/ProductImages/chair_t.png");
    ASSERT_TRUE(std::filesystem::remove(thumb));
    // The thumbnail is replaced by a link to a file that does not exist, so the run must replace
    // the link with a real file rather than follow it.
    ASSERT_EQ(::symlink("nowhere.png", thumb.c_str()), 0);
    Value changes = server.content(FakeCompanyServer::kSyncProduct);
    // The full product content is installed as the change reply, so the change run delivers the
    // same product records again.
    server.setContent(std::string(FakeCompanyServer::kSyncProduct) + FakeCompanyServer::kChanges, changes);
    server.clearReceived();
    ASSERT_TRUE(synchronise());

    auto tables = tableCommands(commands());
    std::sort(tables.begin() + 2, tables.begin() + 4);
    EXPECT_EQ(tables,
        (std::vector<std::string> { "syncData:product", "syncData:file", "file:chair.png", "file:chair_t.png",
            "syncData:customer", "syncDataFinished:product", "syncDataFinished:file", "syncDataFinished:customer" }));
    // The chair picture holds the server's bytes again instead of "OLD", so it was downloaded and
    // written over the stale copy.
    EXPECT_EQ(readAll("acme/ProductImages/chair.png"), fetched);
    EXPECT_FALSE(std::filesystem::is_symlink(thumb));
    EXPECT_FALSE(readAll("acme/ProductImages/chair_t.png").empty());
    // The library cover still holds "KEPT", so no request was made for it.
    EXPECT_EQ(readAll("acme/LibraryImages/catalogue.png"), "KEPT");
}

// A sync fetches files by the thousand: the default log says per kind how
// many it fetched, and only the verbose one holds each file's address.
TEST_F(SessionRoad, TheDefaultLogCountsEachKindsFetchedFilesAndTheVerboseOneNamesThem)
{
    ScopedManualClock clock;
    ASSERT_TRUE(signIn());
    const std::vector<std::string> pictures { "acme/LibraryImages/catalogue.png", "acme/ProductImages/chair.png",
        "acme/ProductImages/chair_t.png" };
    for (const bool verbose : { false, true }) {
        SCOPED_TRACE(verbose ? "verbose" : "default");
        // Missing again, so each run fetches them all.
        for (const auto& picture : pictures)
            std::filesystem::remove(documents(picture));
        // Appends from the capture callback are serialised with this mutex, since log lines may
        // come from more than one thread.
        std::mutex lock;
        std::vector<std::string> logged;
        NSLogSetVerbose(verbose);
        NSLogSetCapture([&](const std::string& line) {
            std::lock_guard guard(lock);
            logged.push_back(line);
        });
        const bool synchronised = synchronise();
        // Capture and verbosity are reset before the ASSERT. A failing ASSERT returns from the
        // test, and the callback would otherwise keep writing into the destroyed local vector.
        NSLogSetCapture(nullptr);
        NSLogSetVerbose(false);
        ASSERT_TRUE(synchronised);
        ASSERT_TRUE(exists(pictures[0]));

        // Each count line must appear exactly once per run. The "0 of 0" line shows that a kind
        // with nothing missing is still reported.
        for (const char* counted : { "the sync fetched 2 of the 2 missing product pictures",
                 "the sync fetched 0 of the 0 missing icons", "the sync fetched 1 of the 1 missing library covers" })
            EXPECT_EQ(std::count(logged.begin(), logged.end(), counted), 1) << counted;
        std::vector<std::string> named;
        const std::string address = "the img url is ";
        for (const auto& line : logged) {
            if (line.rfind(address, 0) == 0)
                named.push_back(line.substr(address.size()));
        }
        if (!verbose) {
            // The streamed message is evaluated only when the expectation fails, which here means
            // only when named is not empty.
            EXPECT_TRUE(named.empty()) << named.front();
            continue;
        }
        // Each address ends in its file's name.
        for (auto& name : named)
            name = name.substr(name.rfind('/') + 1);
        std::sort(named.begin(), named.end());
        EXPECT_EQ(named, (std::vector<std::string> { "catalogue.png", "chair.png", "chair_t.png" }));
    }
}

// A file reply that is not JSON breaks the run after the product group has been stored and marked.
// The next run finishes only the file group and marks it.
TEST_F(SessionRoad, InterruptedSynchronisationKeepsWhatWasStoredAndRunsAgain)
{
    ScopedManualClock clock;
    ASSERT_TRUE(signIn());
    server.setFault(FakeCompanyServer::kSyncFile, FakeCompanyServer::Fault::NotJson);
    EXPECT_FALSE(synchronise());
    EXPECT_EQ(syncDelegate->events, std::vector<std::string> { "break:No status" });
    EXPECT_EQ(stringDefault("ACME-ProductSynced"), "synced");
    EXPECT_EQ(stringDefault("ACME-FileSynced"), "");
    // The two products stored before the break are still there, so the break did not roll back a
    // group that had already finished.
    EXPECT_EQ(DataAccessManager::sharedDataModel()->getAllProducts().size(), 2u);

    server.setFault(FakeCompanyServer::kSyncFile, FakeCompanyServer::Fault::None);
    server.clearReceived();
    ASSERT_TRUE(synchronise());
    EXPECT_EQ(stringDefault("ACME-FileSynced"), "synced");
    EXPECT_EQ(DataAccessManager::sharedDataModel()->getAllLibFiles().size(), 1u);
}

// A failed save must not mark its group synced: the next run asks for the
// whole table again, and marks it once every save went through.
TEST_F(SessionRoad, AFailedSaveLeavesItsGroupUnmarkedUntilARunSavesEverything)
{
    ScopedManualClock clock;
    ASSERT_TRUE(signIn());
    // The process's own connection, as the table models reach it.
    struct Connection : BaseDataModel {
        static std::shared_ptr<SQLDatabase> shared() { return database(); }
    };
    auto sabotage = [](const char* sql) {
        auto db = Connection::shared();
        ASSERT_TRUE(db);
        EXPECT_TRUE(db->executeUpdate(sql));
    };
    // The customer table refuses every row, as a full disk or a damaged table would.
    sabotage(
        "CREATE TRIGGER refuse_customer BEFORE INSERT ON corvelle_customer BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ASSERT_TRUE(synchronise());
    EXPECT_TRUE(syncDelegate->has("finished"));
    EXPECT_EQ(stringDefault("ACME-ProductSynced"), "synced");
    EXPECT_EQ(stringDefault("ACME-FileSynced"), "synced");
    EXPECT_EQ(stringDefault("ACME-CustomerSynced"), "");
    EXPECT_TRUE(DataAccessManager::sharedDataModel()->getAllCustomers(true).empty());

    // Dropping the trigger makes the customer table writable again, so the second run can save
    // every customer row and mark the group.
    sabotage("DROP TRIGGER refuse_customer");
    server.clearReceived();
    ASSERT_TRUE(synchronise());
    for (const auto& r : server.received()) {
        if (r.command == FakeCompanyServer::kSyncCustomer) {
            EXPECT_EQ(r.parameters["isFull"].stringValue(), "true");
        } else if (r.command == FakeCompanyServer::kSyncProduct) {
            EXPECT_EQ(r.parameters["isFull"].stringValue(), "false");
        }
    }
    EXPECT_EQ(stringDefault("ACME-CustomerSynced"), "synced");
    EXPECT_EQ(DataAccessManager::sharedDataModel()->getAllCustomers(true).size(), 1u);
}

// A finish report the server did not take is no finished group: the run
// breaks with the reply's text, and neither that group nor any after it is
// marked synced, nor is the last synchronisation stamped.
TEST_F(SessionRoad, AFinishReportNotAnsweredWith200BreaksTheRunAndMarksNothing)
{
    ScopedManualClock clock;
    ASSERT_TRUE(signIn());
    auto defaults = NSUserDefaults::standardUserDefaults();
    const struct {
        const char* tableType;
        const char* status;
        const char* expectedBreak;
        const char* fileMark;  // what the file group's mark is after the run
    } cases[] = {
        { "product", "999", "break:Network error", "" },
        { "file", "402", "break:Refused", "" },
        { "customer", "115", "break:No status", "synced" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tableType);
        for (const char* key : { "ACME-FileSynced", "ACME-CustomerSynced", "ACME-lastsync" })
            defaults->removeObjectForKey(key);
        const std::string report = std::string(FakeCompanyServer::kSyncFinished) + ":" + c.tableType;
        // The status override applies only to the finish report of this one table type. The other
        // reports keep the server's normal status.
        server.setStatus(report, c.status);
        server.clearReceived();
        EXPECT_FALSE(synchronise());
        EXPECT_EQ(syncDelegate->events.back(), c.expectedBreak);
        EXPECT_FALSE(syncDelegate->has("finished"));
        EXPECT_EQ(stringDefault("ACME-FileSynced"), c.fileMark);
        EXPECT_EQ(stringDefault("ACME-CustomerSynced"), "");
        EXPECT_EQ(stringDefault("ACME-lastsync"), "");
        // The refused report is the last thing the run sent.
        auto sent = commands();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), std::string("syncDataFinished:") + c.tableType);
        // Clearing the override with nullopt restores the normal status, so the next case breaks
        // only on its own table.
        server.setStatus(report, std::nullopt);
    }
    // Once the server takes the reports, the run finishes and marks them all.
    ASSERT_TRUE(synchronise());
    EXPECT_EQ(stringDefault("ACME-FileSynced"), "synced");
    EXPECT_EQ(stringDefault("ACME-CustomerSynced"), "synced");
    EXPECT_FALSE(stringDefault("ACME-lastsync").empty());
}

// A "200" whose content is not the tables' shape is a protocol error: the run
// breaks with the "115" text, the tables keep what they held (the tags, which
// a table reply replaces whole, above all) and the group is not marked.
TEST_F(SessionRoad, ATableReplyOfTheWrongShapeBreaksTheRunAndChangesNothing)
{
    ScopedManualClock clock;
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(synchronise());
    auto data = DataAccessManager::sharedDataModel();
    auto counts = [&] {
        return std::vector<size_t> { data->getAllProducts().size(), data->getAllProductTags().size(),
            data->getAllLibFiles().size(), data->getAllCustomers(true).size() };
    };
    const auto before = counts();
    // The counts are products, tags, library files and customers, as stored by the full run just
    // above.
    ASSERT_EQ(before, (std::vector<size_t> { 2, 1, 1, 1 }));
    const Value emptyTable = Value::array();
    const struct {
        const char* what;
        const char* command;
        const char* mark;
        Value content;
    } cases[] = {
        { "products as an object", FakeCompanyServer::kSyncProduct, "ProductSynced", Value::dictionary() },
        { "products as a text", FakeCompanyServer::kSyncProduct, "ProductSynced", Value("") },
        { "products without tables", FakeCompanyServer::kSyncProduct, "ProductSynced", Value::array() },
        { "no product group a list", FakeCompanyServer::kSyncProduct, "ProductSynced",
            Value::array({ Value(), Value(), Value(), Value(), Value::dictionary(), Value(2) }) },
        { "products null", FakeCompanyServer::kSyncProduct, "ProductSynced", Value() },
        { "library files as an object", FakeCompanyServer::kSyncFile, "FileSynced", Value::dictionary() },
        { "library categories missing", FakeCompanyServer::kSyncFile, "FileSynced", Value::array({ emptyTable }) },
        { "replaced files as a text", FakeCompanyServer::kSyncFile, "FileSynced",
            Value::array({ emptyTable, emptyTable, Value("5") }) },
        { "customers as a number", FakeCompanyServer::kSyncCustomer, "CustomerSynced", Value(3) },
        { "customer contacts missing", FakeCompanyServer::kSyncCustomer, "CustomerSynced",
            Value::array({ emptyTable, emptyTable, emptyTable }) },
    };
    auto defaults = NSUserDefaults::standardUserDefaults();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The server's full and change contents are saved before each case and restored after it,
        // so each case starts from good replies.
        const Value full = server.content(c.command);
        const Value changes = server.content(std::string(c.command) + FakeCompanyServer::kChanges);
        // Both the full and the change reply are replaced, so the bad shape is returned whichever
        // kind of request the run makes.
        server.setContent(c.command, c.content);
        server.setContent(std::string(c.command) + FakeCompanyServer::kChanges, c.content);
        // Unmarked, the group asks for its whole tables; the wrong shape must not mark it.
        defaults->removeObjectForKey(std::string("ACME-") + c.mark);
        defaults->removeObjectForKey("ACME-lastsync");
        server.clearReceived();
        EXPECT_FALSE(synchronise());
        ASSERT_FALSE(syncDelegate->events.empty());
        EXPECT_EQ(syncDelegate->events.back(), "break:No status");
        EXPECT_FALSE(syncDelegate->has("finished"));
        EXPECT_EQ(counts(), before);
        EXPECT_EQ(stringDefault(std::string("ACME-") + c.mark), "");
        EXPECT_EQ(stringDefault("ACME-lastsync"), "");
        auto sent = tableCommands(commands());
        ASSERT_FALSE(sent.empty());
        // The last table command sent is the request for the broken table. No finish report for
        // that group follows it.
        EXPECT_EQ(sent.back(), c.command);
        server.setContent(c.command, full);
        server.setContent(std::string(c.command) + FakeCompanyServer::kChanges, changes);
    }
    // A final run with the restored replies succeeds and leaves the counts as they were before the
    // cases.
    ASSERT_TRUE(synchronise());
    EXPECT_EQ(counts(), before);
}

// A product reply may end after any of its groups, down to the product list
// alone; the groups it did not carry keep what is stored of them, in a full
// run as in a run of changes, and the group counts as synchronised.
TEST_F(SessionRoad, AProductReplyThatEndsEarlyKeepsTheGroupsItDidNotCarry)
{
    ScopedManualClock clock;
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(synchronise());
    auto data = DataAccessManager::sharedDataModel();
    auto db = SQLDatabase::sharedDataBase();
    auto groups = [&] {
        std::string out;
        for (const char* table : { "corvelle_category", "corvelle_product_tag", "corvelle_product_related_tag",
                 "corvelle_product_related_file" })
            out += std::to_string(db->intForQuery(std::string("select count(*) from ") + table)) + ",";
        return out;
    };
    // Adds one related-file row, so that each of the four group tables holds exactly one row
    // before the cases run.
    ASSERT_TRUE(db->executeUpdate("insert into corvelle_product_related_file (product_id, product_sku, file_id) "
                                  "values (1, 'CH-1', 5)"));
    const std::string before = groups();
    ASSERT_EQ(before, "1,1,1,1,");

    const Value full = server.content(FakeCompanyServer::kSyncProduct);
    // Copies the first product of the full reply's product list under a new name and wraps it as a
    // one-product list. This lets each case check that the product list itself was applied.
    auto renamed = [&](const char* name) {
        Value product = full[size_t(0)][size_t(0)];
        product.set("productName", Value(name));
        return Value::array({ product });
    };
    const Value emptyTable = Value::array();
    const struct {
        const char* what;
        bool whole;
        Value content;
        const char* name;
    } cases[] = {
        { "full, the product list alone", true, Value::array({ renamed("Oak chair II") }), "Oak chair II" },
        { "changes, the product list alone", false, Value::array({ renamed("Oak chair III") }), "Oak chair III" },
        { "full, up to the related files", true,
            Value::array({ renamed("Oak chair IV"), emptyTable, emptyTable, full[size_t(3)] }), "Oak chair IV" },
        { "changes, up to the tags", false,
            Value::array({ renamed("Oak chair V"), emptyTable, emptyTable, emptyTable, full[size_t(4)] }),
            "Oak chair V" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // synchroniseProductReply runs a synchronisation with the given product reply, asking for
        // the whole table when whole is true and for changes otherwise.
        ASSERT_TRUE(synchroniseProductReply(c.content, c.whole));
        EXPECT_TRUE(syncDelegate->has("finished"));
        std::string isFull;
        // The last product request seen wins, so isFull comes from the request that this case's
        // run made.
        for (const auto& r : server.received()) {
            if (r.command == "syncData:product")
                isFull = r.parameters["isFull"].stringValue();
        }
        EXPECT_EQ(isFull, c.whole ? "true" : "false");
        auto chair = data->getProductByProductId(1);
        ASSERT_TRUE(chair);
        EXPECT_EQ(chair->product_name, std::optional<std::string>(c.name));
        EXPECT_EQ(groups(), before);
        EXPECT_EQ(stringDefault("ACME-ProductSynced"), "synced");
    }
}

// A product reply may hold something other than a list in a group's place
// (null, a number, an object, a text): that group is skipped and keeps what
// is stored of it (the tags, which a list replaces whole, above all), the
// groups that are lists are stored, and the run goes on to its end.
TEST_F(SessionRoad, AProductGroupThatIsNotAListIsSkippedAndKeepsWhatIsStored)
{
    ScopedManualClock clock;
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(synchronise());
    auto data = DataAccessManager::sharedDataModel();
    auto db = SQLDatabase::sharedDataBase();
    // Joins the first column of every row with commas, writing "(null)" for SQL NULL.
    auto column = [&](const std::string& query) {
        std::string out;
        auto rs = db->executeQuery(query);
        while (rs && rs->next())
            out += (out.empty() ? "" : ",") + rs->stringForColumnIndex(0).value_or("(null)");
        return out;
    };
    // Fields separated by "|" are category names, tag names, tag-to-product links written as
    // "tag-product", and the count of related-file rows.
    auto stored = [&] {
        return column("select category_name from corvelle_category order by category_id") + "|"
            + column("select tag_name from corvelle_product_tag order by tag_id") + "|"
            + column("select tag_id || '-' || product_id from corvelle_product_related_tag order by id") + "|"
            + column("select count(*) from corvelle_product_related_file");
    };
    ASSERT_TRUE(db->executeUpdate("insert into corvelle_product_related_file (product_id, product_sku, file_id) "
                                  "values (1, 'CH-1', 5)"));
    ASSERT_EQ(stored(), "Furniture|New|1-1|1");

    const Value full = server.content(FakeCompanyServer::kSyncProduct);
    auto renamed = [&](const char* name) {
        Value product = full[size_t(0)][size_t(0)];
        product.set("productName", Value(name));
        return Value::array({ product });
    };
    auto tags = [](const char* name) {
        return Value::array({ Value::dictionary({ { "id", "1" }, { "tagName", name } }) });
    };
    auto link = [](const char* product) {
        return Value::array({ Value::dictionary({ { "tagId", "1" }, { "productId", product } }) });
    };
    const Value table = Value::array();
    const struct {
        const char* what;
        bool whole;
        Value content;
        const char* name;  // the chair's name after the run
        const char* stored;
    } cases[] = {
        { "the tags null", true, Value::array({ renamed("Oak chair II"), table, table, table, Value(), link("2") }),
            "Oak chair II", "Furniture|New|1-2|1" },
        { "the tag links a number", false,
            Value::array({ renamed("Oak chair III"), table, table, table, tags("Sale"), Value(7) }), "Oak chair III",
            "Furniture|Sale|1-2|1" },
        { "the categories an object, the related files a text", true,
            Value::array({ renamed("Oak chair IV"), Value::dictionary({ { "categoryID", "11" } }), table,
                Value("files"), tags("New"), link("1") }),
            "Oak chair IV", "Furniture|New|1-1|1" },
        { "the product list null", true,
            Value::array({ Value(),
                Value::array({ Value::dictionary({ { "categoryID", "11" }, { "categoryName", "Tables" },
                    { "categoryPublish", "1" }, { "categoryParentID", "0" } }) }),
                table, table, tags("New"), link("1") }),
            "Oak chair IV", "Furniture,Tables|New|1-1|1" },
        { "every group null but the tags", false,
            Value::array({ Value(), Value(), Value(), Value(), tags("Sale"), Value() }), "Oak chair IV",
            "Furniture,Tables|Sale|1-1|1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(synchroniseProductReply(c.content, c.whole));
        EXPECT_TRUE(syncDelegate->has("finished"));
        // The run went on past the product tables, to the customers.
        EXPECT_EQ(tableCommands(commands()).back(), "syncDataFinished:customer");
        auto chair = data->getProductByProductId(1);
        ASSERT_TRUE(chair);
        EXPECT_EQ(chair->product_name, std::optional<std::string>(c.name));
        EXPECT_EQ(stored(), c.stored);
        EXPECT_EQ(stringDefault("ACME-ProductSynced"), "synced");
    }
}

// With only home and sync turned on in the configuration, a run sends no table requests but still
// stamps the last synchronisation.
TEST_F(SessionRoad, WithNoModuleOnTheRunFinishesAtOnce)
{
    ScopedManualClock clock;
    Value config = server.content(FakeCompanyServer::kConfig);
    config.set("configuration",
        Value::dictionary({ { "home", "1" }, { "category", "0" }, { "customer", "0" }, { "inventory", "0" },
            { "library", "0" }, { "order", "0" }, { "sync", "1" } }));
    server.setContent(FakeCompanyServer::kConfig, config);
    ASSERT_TRUE(signIn());
    server.clearReceived();
    ASSERT_TRUE(synchronise());
    EXPECT_TRUE(tableCommands(commands()).empty());
    EXPECT_FALSE(stringDefault("ACME-lastsync").empty());
}

// A session left offline with a stale ID signs in again at the start of the run. Every product
// request then carries the new session ID from the server.
TEST_F(SessionRoad, ASignInDuringTheRunTakesTheNewSession)
{
    ScopedManualClock clock;
    ASSERT_TRUE(signIn());
    // With sessions required, the server's check of the session ID is what makes the stale one
    // matter.
    server.setRequireSession(true);
    LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOffline);
    LoginMode::sharedInstance()->setSessionId("stale");
    server.clearReceived();
    ASSERT_TRUE(synchronise());
    EXPECT_EQ(commands().front(), "login");
    EXPECT_EQ(LoginMode::sharedInstance()->loginType(), LoginMode::kLoginTypeOnline);
    EXPECT_EQ(LoginMode::sharedInstance()->sessionId(), server.lastSessionId());
    for (const auto& r : server.receivedFor(FakeCompanyServer::kSyncProduct))
        EXPECT_EQ(r.sessionId, server.lastSessionId());
}

// Losing the network while a reply is stalled breaks the run with "Network lost" and sets the
// session offline.
TEST_F(SessionRoad, ANetworkLossDuringTheRunBreaksIt)
{
    ScopedManualClock clock;
    ASSERT_TRUE(signIn());
    server.setFault(FakeCompanyServer::kSyncProduct, FakeCompanyServer::Fault::Stall, 30);
    auto sync = SyncModel::sharedInstance();
    sync->setDelegate(syncDelegate);
    sync->startSync();
    // Waits until the user-info request has arrived, so the notification is posted while the run
    // is still under way rather than before it starts.
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return !server.receivedFor(FakeCompanyServer::kUserInfo).empty(); }, 10));
    // The notification is posted on the test's thread, and the break event is checked straight
    // after it, without pumping the run loop again.
    NSNotificationCenter::defaultCenter().postNotificationName(kNetUnconnectNotification);
    EXPECT_EQ(syncDelegate->events, std::vector<std::string> { "break:Network lost" });
    EXPECT_EQ(LoginMode::sharedInstance()->loginType(), LoginMode::kLoginTypeOffline);
}

// remainingSeconds estimates time left from the files already done. For example, 10 s elapsed with
// half of 10 files done means 5 files took 10 s, so the other 5 need another 10 s.
TEST(SyncModelRemainingTime, FromElapsedTimeAndProgress)
{
    struct Case {
        double elapsed;
        float p1;
        size_t n1;
        float p3;
        size_t n3;
        int expected;
    };
    const Case cases[] = {
        { 0, 0.5f, 10, 0, 0, 0 },  // the first report has no elapsed time
        { 10, 0.05f, 10, 0, 0, 0 },  // less than one whole file done: no rate yet
        { 10, 0.5f, 10, 0, 0, 10 },  // half of ten files in 10 s: 10 s more
        { 10, 0.25f, 8, 0.5f, 4, 20 },  // 2 + 2 of 12 files in 10 s
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncModel::remainingSeconds(c.elapsed, c.p1, c.n1, c.p3, c.n3, 0, 0), c.expected)
            << c.elapsed << " " << c.p1;
}

// A generated company of 300 products, 4 library files and 24 customers synchronises whole, with
// prices in two currencies and dated discounts.
TEST_F(SessionRoad, TheGeneratedSampleCompanySynchronisesWhole)
{
    ScopedManualClock clock;
    ASSERT_TRUE(server.loadCompany(CORVELLE_SAMPLE_COMPANY_DIR));
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(synchronise());
    auto data = DataAccessManager::sharedDataModel();
    EXPECT_EQ(data->getAllProducts().size(), 300u);
    EXPECT_EQ(data->getAllLibFiles().size(), 4u);
    EXPECT_EQ(data->getAllCustomers(true).size(), 24u);
    // Prices in two currencies, some of them discounted for a time.
    EXPECT_EQ(data->getpriceCurrencyByProductId(1), "USD");
    EXPECT_EQ(data->getpriceCurrencyByProductId(2), "CNY");
    auto offer = data->getPriceEntityByProductId(10);
    ASSERT_TRUE(offer);
    EXPECT_GT(offer->discount_price, 0);
    ASSERT_TRUE(offer->discount_start_date && offer->discount_end_date);
    // The discount's start must come strictly before its end, comparing seconds since 1970.
    EXPECT_LT(offer->discount_start_date->secondsSince1970, offer->discount_end_date->secondsSince1970);
    for (const char* file :
        { "acme/ProductImages/p00300.png", "acme/ProductImages/p00300_t.png", "acme/LibraryImages/cover4.png" })
        EXPECT_TRUE(exists(file)) << file;
    // The 600 downloads are two pictures for each of the 300 products, such as p00300.png and
    // p00300_t.png. The 4 are the library covers, plus one more request.
    EXPECT_EQ(server.receivedFor("file").size(), 1u + 600u + 4u);
}

// Both demo clients open from the unpacked demo archive with all six tabs shown and 40 products
// each, without any request to the server.
TEST_F(SessionRoad, DemoSignInOpensTheUnpackedDemoClient)
{
    auto skins = SkinManager::sharedInstance();
    ASSERT_TRUE(skins->initializeDemoZip());
    for (const char* client : { LoginMode::kDemoClientFirst, LoginMode::kDemoClientSecond }) {
        // The session is freed before each client, so the second demo sign-in does not reuse the
        // first one's state.
        freeSession();
        auto session = LoginMode::sharedInstance();
        session->setDelegate(loginDelegate);
        session->loginWithDemo(client);
        EXPECT_EQ(session->loginType(), LoginMode::kLoginTypeDemo);
        auto config = ConfigManager::sharedInstance();
        for (int tab : { 0, 1, 2, 3, 4, 5 })
            EXPECT_TRUE(config->isOnShow(tab)) << client << " tab " << tab;
        EXPECT_EQ(DataAccessManager::sharedDataModel()->getAllProducts().size(), 40u);
        EXPECT_TRUE(exists(std::string(client) + "/SkinImages/homelogo.png"));
        EXPECT_TRUE(exists(std::string(client) + "/Pdf/catalogue.pdf"));
    }
    EXPECT_TRUE(server.received().empty());
}

// Automatic version checks honour a postponement stored under a key per kind. A postponement under
// seven days suppresses the alert and keeps the key, while an older one lets the alert show and
// removes the key.
TEST(LoginModeVersionAlert, AutomaticChecksRespectAPostponementOfSevenDays)
{
    TemporaryHome home;
    ScopedManualClock clock;
    auto session = LoginMode::sharedInstance();
    auto defaults = NSUserDefaults::standardUserDefaults();
    // Seconds in a day, used to place each stored postponement the given number of days in the
    // past.
    const double day = 86400;
    struct Case {
        bool automatic;
        int kind;
        const char* key;
        double postponedDaysAgo;  // below 0: nothing stored
        bool expected;
        bool keyRemains;
    };
    // Kind 1 uses UpdateVersionSign and kind 2 uses UpdateVersionSuggest, and a check the user
    // asks for shows the alert despite a recent postponement. Kind 0 never alerts, and kind 3
    // always alerts with no key.
    const Case cases[] = {
        { false, 1, "UpdateVersionSign", 1, true, true },  // the user asked
        { true, 0, nullptr, -1, false, false },
        { true, 1, "UpdateVersionSign", -1, true, false },
        { true, 1, "UpdateVersionSign", 6, false, true },
        { true, 1, "UpdateVersionSign", 8, true, false },
        { true, 2, "UpdateVersionSuggest", 6, false, true },
        { true, 2, "UpdateVersionSuggest", 8, true, false },
        { true, 3, nullptr, -1, true, false },
    };
    for (const auto& c : cases) {
        defaults->removeObjectForKey("UpdateVersionSign");
        defaults->removeObjectForKey("UpdateVersionSuggest");
        // A null key or a negative day count stores nothing, so the case runs with no postponement
        // at all.
        if (c.key && c.postponedDaysAgo >= 0)
            defaults->setObjectForKey(Value(NSDate::dateWithTimeIntervalSinceNow(-c.postponedDaysAgo * day)), c.key);
        session->setCheckLocalVersion(c.automatic);
        EXPECT_EQ(session->isNeedCheckVersionAlert(c.kind), c.expected) << c.kind << " " << c.postponedDaysAgo;
        if (c.key) {
            EXPECT_EQ(!defaults->objectForKey(c.key).isNull(), c.keyRemains) << c.kind << " " << c.postponedDaysAgo;
        }
    }
    // Releases the shared session so that state set here does not carry into later tests.
    LoginMode::freeInstance();
}
