// The sample company generator as the build and a person run it: what it
// refuses, and that it never removes what it did not write.

#include "JSON/QDJsonParser.h"
#include "support/ChildProcess.h"
#include "support/FakeCompanyServer.h"
#include "support/TemporaryHome.h"
#include "ToolFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary home; place() names paths in its scratch folder, where the tool
// writes and where the user's files are faked.
class SampleCompanyTool : public ::testing::Test {
protected:
    std::string place(const std::string& name) const { return home.scratch() + "/" + name; }
    // The generator's exit status (-1 for an abort), with what it printed and said in `output`.
    int generate(std::vector<std::string> arguments, std::string& output)
    {
        arguments.insert(arguments.begin(), CORVELLE_SAMPLE_COMPANY_TOOL);
        // The tool's path goes first as argv[0]; the limit of 180 covers the clip it has ffmpeg
        // make on each run.
        return runAndRead(arguments, &output, 180, true);
    }
    // Every file under `folder`, relative to it.
    static std::set<std::string> filesIn(const std::string& folder)
    {
        // Compared as a whole set, so a file left behind and one written where it should not be
        // both show.
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files.insert(fs::relative(entry.path(), folder).string());
        return files;
    }
    TemporaryHome home;
};

// Folder problems leave with 1 and argument problems with 2; after every case the user's files are
// as they were, and neither the new company nor the folder the escaping client id names exists.
TEST_F(SampleCompanyTool, RefusesAFolderOrClientItMustNotWriteAndTouchesNothing)
{
    // A user's folder with a file in it and no list of the tool's, and a plain file where a folder
    // is asked for.
    writeWhole(place("mine/letter.txt"), "Dear customer");
    writeWhole(place("plain"), "a file");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        const char* says;
    } cases[] = {
        { "a folder of the user's", { "--company", place("mine") }, 1, "holds files this tool did not write" },
        { "a file", { "--company", place("plain") }, 1, "is not a folder" },
        { "a folder it cannot make", { "--company", place("plain/company") }, 1, "cannot make the folder" },
        { "a client id that leaves the company", { "--company", place("new"), "--client", "../../outside" }, 2,
            "is not a folder name" },
        { "a client id of two folders", { "--company", place("new"), "--client", "AC/ME" }, 2, "is not a folder name" },
        { "an empty client id", { "--company", place("new"), "--client", "" }, 2, "is not a folder name" },
        { "products that are not a number", { "--company", place("new"), "--products", "many" }, 2,
            "--products takes" },
        { "an option without its value", { "--company" }, 2, "--company needs a value" },
        { "an unknown option", { "--company", place("new"), "--colour", "red" }, 2, "unknown option --colour" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output;
        // For plain/company nothing exists yet, so it counts as new; making it then fails because
        // plain is a file.
        EXPECT_EQ(generate(c.arguments, output), c.status) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
    EXPECT_EQ(filesIn(place("mine")), std::set<std::string> { "letter.txt" });
    EXPECT_EQ(readWhole(place("mine/letter.txt")), "Dear customer");
    EXPECT_EQ(readWhole(place("plain")), "a file");
    EXPECT_FALSE(fs::exists(place("new")));
    EXPECT_FALSE(fs::exists(place("outside")));
}

// A trailing slash is dropped so the company lands at the plain name, a quote in the client id
// must come out escaped in accounts.json for the server to read it, and an empty folder is taken
// as new.
TEST_F(SampleCompanyTool, WritesACompanyTheFakeServerTakes)
{
    struct Case {
        const char* what;
        std::string folder;  // as given
        std::string written;  // where the company is
        std::string client;
    } cases[] = {
        { "a new folder named with a trailing slash", place("acme") + "/", place("acme"), "ACME" },
        { "a client id holding a quote", place("quoted"), place("quoted"), "AC\"ME" },
        { "an empty folder", place("empty"), place("empty"), "ACME" },
    };
    // Made before the loop so the third case finds an existing empty folder rather than none.
    fs::create_directories(place("empty"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output;
        ASSERT_EQ(generate({ "--company", c.folder, "--client", c.client, "--products", "3" }, output), 0) << output;
        // With --products 3 the last product's picture is p00003.png under files/<client>/product.
        EXPECT_TRUE(fs::is_regular_file(c.written + "/files/" + c.client + "/product/p00003.png"));
        auto accounts = QDJsonParser().objectWithString(readWhole(c.written + "/accounts.json"));
        ASSERT_TRUE(accounts && accounts->isDictionary()) << readWhole(c.written + "/accounts.json");
        // The one account is "<client>/sales1" with the password "secret", so the quoted id must
        // survive as a key.
        EXPECT_EQ((*accounts)[c.client + "/sales1"].stringValue(), "secret");
        FakeCompanyServer server;
        std::string why;
        // The server's own loader is the final check that the written folder is a company it
        // takes.
        EXPECT_TRUE(server.loadCompany(c.written, &why)) << why;
    }
}

TEST_F(SampleCompanyTool, WritingACompanyAgainReplacesOnlyWhatItWrote)
{
    const std::string company = place("acme");
    std::string output;
    // Three products first, then files of the user's put beside and among what the tool wrote.
    ASSERT_EQ(generate({ "--company", company, "--products", "3" }, output), 0) << output;
    // The user keeps notes beside the company and a picture among its files.
    writeWhole(company + "/notes.txt", "Try the price list");
    writeWhole(company + "/files/ACME/product/mine.png", "my picture");

    // The second run finds p00003.png in the first run's list and does not write it again, so it
    // is removed; notes.txt and mine.png were never listed and stay.
    ASSERT_EQ(generate({ "--company", company, "--products", "2" }, output), 0) << output;
    EXPECT_EQ(readWhole(company + "/notes.txt"), "Try the price list");
    EXPECT_EQ(readWhole(company + "/files/ACME/product/mine.png"), "my picture");
    EXPECT_TRUE(fs::exists(company + "/files/ACME/product/p00002.png"));
    // The earlier run's larger catalogue is gone.
    EXPECT_FALSE(fs::exists(company + "/files/ACME/product/p00003.png"));

    // Another client's company in its place: the first client's files go, the user's stay.
    ASSERT_EQ(generate({ "--company", company, "--client", "OTHER", "--products", "2" }, output), 0) << output;
    // Every generated ACME file was listed by the earlier run and not this one, so all go; the
    // walk up through emptied folders stops at product, which still holds the user's picture.
    EXPECT_TRUE(fs::exists(company + "/files/OTHER/product/p00002.png"));
    EXPECT_EQ(filesIn(company + "/files/ACME"), std::set<std::string> { "product/mine.png" });
    EXPECT_EQ(readWhole(company + "/notes.txt"), "Try the price list");
}

}  // namespace
