/*
 * These tests check the rule for which client ids may name a folder, and what the app does with
 * ids that break it. The first test checks the rule alone against a table of ids. The fixture
 * tests then sign in with each bad id and find no database, no paths and no folders, even outside
 * the documents folder. They also check that a sound id signed in afterwards works as usual. The
 * last test maps each file type code to its server URL folder and its local folder, which are
 * spelled differently.
 */
#include "Network/Protocol/SessionDatabaseFixture.h"

#include "Classes/Frame/PublicFunction.h"
#include "Database/ClientFiles.h"
#include "Database/ClientFolder.h"
#include "Network/Protocol/ServerInfo.h"

namespace {

TEST(ClientFolderRule, RefusesIdsThatCouldLeaveDocuments)
{
    struct Case {
        std::string id;
        bool valid;
    };
    // "..acme" passes because it is a single name that only starts with dots. "." and ".." alone,
    // any slash or backslash, blank or space-only ids, and an embedded NUL byte are all refused.
    const Case cases[] = {
        { "Acme", true },
        { "acme-2.0", true },
        { "..acme", true },
        { "", false },
        { "   ", false },
        { ".", false },
        { "..", false },
        { "../../outside", false },
        { "a/b", false },
        { "/abs", false },
        { "a\\b", false },
        { std::string("ac\0me", 5), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClientFolder::isValidClientID(c.id), c.valid) << c.id;
}

using ClientFolders = SessionDatabaseFixture;

TEST_F(ClientFolders, AnEscapingClientIdOpensNoDatabaseAnywhere)
{
    const std::string outside = home + "/outside";
    for (const char* id : { "../../outside", "..", "", "../outside" }) {
        // After each refused sign-in, every path getter returns an empty string and no database
        // opens. Callers get nothing to write to, rather than a path outside the documents folder.
        signIn(id, "sales01");
        auto manager = dam();
        EXPECT_TRUE(manager->dataModelList().empty()) << id;
        EXPECT_EQ(DataAccessManager::dataFilePath(), "") << id;
        EXPECT_EQ(ClientFiles::clientFolderPath(), "") << id;
        EXPECT_EQ(PublicFunction::filePathWithNameFiletype("a.png", PublicFunction::FileType::ProductImage), "") << id;
        EXPECT_EQ(db(), nullptr) << id;
    }
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(home).parent_path() / "outside"));
    EXPECT_FALSE(std::filesystem::exists(home + "/Documents/corvelle_lite.sqlite"));
    EXPECT_FALSE(std::filesystem::exists(home + "/corvelle_lite.sqlite"));
    EXPECT_TRUE(logged("refused the client id"));

    // Relative directories are created under the documents folder. Any ".." part makes the call
    // create nothing, even inside a longer path.
    PublicFunction::createDirectoryifNeed("../outside");
    PublicFunction::createDirectoryifNeed("..");
    PublicFunction::createDirectoryifNeed("acme/../../outside/");
    EXPECT_FALSE(std::filesystem::exists(outside));
    PublicFunction::createDirectoryifNeed("acme/ProductImages/");
    EXPECT_TRUE(std::filesystem::is_directory(home + "/Documents/acme/ProductImages"));

    // A sound id still works after refused ones.
    signIn("Acme", "sales01");
    EXPECT_EQ(dam()->dataModelList().size(), 17u);
    EXPECT_EQ(ClientFiles::clientFolderPath(), home + "/Documents/acme");
}

// The server's folders are named as the service spells them ("vedio" too), and
// the local ones as the client keeps them: either spelled otherwise is a file
// that never downloads or is never found.
TEST_F(ClientFolders, FileFoldersAreSpelledAsTheServiceAndTheClientSpellThem)
{
    struct Case {
        int type;
        const char* server;
        const char* local;
    };
    const Case cases[] = {
        { 1, "product", "ProductImages" },
        { 2, "CatalogImages", "CatalogImages" },
        { 3, "icon", "ConfigImages" },
        { 4, "library/cover_image", "LibraryImages" },
        { 5, "library/pdf", "Pdf" },
        { 6, "library/vedio", "Video" },
        { 7, "library/excel", "Excel" },
        { 8, "library/word", "Word" },
        { 9, "library/keynote", "Keynote" },
    };
    // The URL keeps the signed-in client id with its capitals, while the local paths below use the
    // lower-cased folder. The same client has two spellings depending on the side.
    const std::string prefix = "http://" + PublicFunction::GetServer()->imageUrlStr() + "/images/Acme/";
    for (const auto& c : cases) {
        const auto type = ClientFiles::fileTypeFromCode(c.type);
        EXPECT_EQ(PublicFunction::fileURLWithNameFiletype(std::string("f.x"), type), prefix + c.server + "/f.x")
            << c.type;
        EXPECT_EQ(PublicFunction::filePathWithNameFiletype("f.x", type), home + "/Documents/acme/" + c.local + "/f.x")
            << c.type;
    }
    // No folder part for a code outside them.
    EXPECT_EQ(PublicFunction::fileURLWithNameFiletype(std::string("f.x"), PublicFunction::FileType::ClientFolder),
        prefix + "f.x");
    EXPECT_EQ(
        PublicFunction::filePathWithNameFiletype("f.x", PublicFunction::FileType::None), home + "/Documents/acme/f.x");
}

}  // namespace
