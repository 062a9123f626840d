/*
 * Exercises ZipWrapper in both directions and then Base64Coding. Archives are written either by
 * the wrapper or straight through minizip, then unpacked into a temporary home. The tests check
 * the written files, the wrapper's yes/no answers, its delegate calls and its captured log lines.
 * Each unpack opens the archive with UnzipOpenFile first and then calls UnzipFileToOverWrite with
 * a destination. The cases cover names that leave the destination, allowed folders, count and size
 * caps, CRC failures and the overwrite prompt; the last test checks Base64 decoding and its round
 * trip with encoding.
 */
#include "Classes/Frame/Base64Coding.h"
#include "Classes/Frame/ZipWrapper.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSLog.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <filesystem>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

namespace {

// Reads the whole file as bytes. A missing file yields an empty string rather than an error.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string& path, const std::string& text)
{
    // Creates the parent folders first, so nested paths can be written into a fresh scratch
    // folder.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// An archive written straight through minizip, so that entry names the
// wrapper itself would never write can be tried.
void writeArchive(
    const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries, int method = Z_DEFLATED)
{
    // APPEND_STATUS_CREATE starts a new archive at the path. A failed ASSERT here only returns
    // from this helper, and the calling test carries on.
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, contents] : entries) {
        zip_fileinfo info {};
        // The fields run seconds, minutes, hour, day, zero-based month and year. The dated test
        // reads them back as local time.
        info.tmz_date = { 0, 30, 10, 7, 4, 2013 };
        // No extra fields or comment are written. Method 0 stores the data uncompressed;
        // Z_DEFLATED compresses it.
        ASSERT_EQ(zipOpenNewFileInZip(
                      zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, Z_DEFAULT_COMPRESSION),
            ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, contents.data(), static_cast<unsigned>(contents.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Records every error message and every overwrite question. Each question gets the answer field,
// which starts false.
class RecordingDelegate : public ZipWrapperDelegate {
public:
    bool implementsErrorMessage() const override { return true; }
    void ErrorMessage(const std::string& message) override { errors.push_back(message); }
    bool implementsOverWriteOperation() const override { return true; }
    bool OverWriteOperation(const std::string& path) override
    {
        asked.push_back(path);
        return answer;
    }
    std::vector<std::string> errors;
    std::vector<std::string> asked;
    bool answer = false;
};

class ZipWrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Collects every NSLog line during a test so the wrapper's messages can be searched;
        // TearDown removes the capture.
        NSLogSetCapture([this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override { NSLogSetCapture(nullptr); }
    std::string scratch(const std::string& name) const { return home.scratch() + "/" + name; }
    TemporaryHome home;
    std::vector<std::string> log;
};

TEST_F(ZipWrapperTest, WrittenArchiveUnpacksWithFoldersBackslashesAndDates)
{
    writeText(scratch("in/a.png"), "alpha");
    writeText(scratch("in/b.png"), std::string(10000, 'b'));
    ZipWrapper writer;
    ASSERT_TRUE(writer.CreateZipFile2(scratch("skin.zip")));
    EXPECT_TRUE(writer.addFileToZipNewname(scratch("in/a.png"), "SkinImages/a.png"));
    // Backslashes in the stored name unpack as folder separators, giving
    // out/SkinImages/deep/b.png.
    EXPECT_TRUE(writer.addFileToZipNewname(scratch("in/b.png"), "SkinImages\\deep\\b.png"));
    // A missing source file fails on its own without spoiling the archive. A second CloseZipFile2
    // answers false.
    EXPECT_FALSE(writer.addFileToZipNewname(scratch("in/missing.png"), "SkinImages/missing.png"));
    EXPECT_TRUE(writer.CloseZipFile2());
    EXPECT_FALSE(writer.CloseZipFile2());

    ZipWrapper reader;
    ASSERT_TRUE(reader.UnzipOpenFile(scratch("skin.zip")));
    EXPECT_TRUE(reader.UnzipFileToOverWrite(scratch("out"), true));
    EXPECT_TRUE(reader.UnzipCloseFile());
    EXPECT_EQ(readText(scratch("out/SkinImages/a.png")), "alpha");
    EXPECT_EQ(readText(scratch("out/SkinImages/deep/b.png")), std::string(10000, 'b'));
    // The log counts two entries because the missing file never entered the archive.
    EXPECT_NE(std::find(log.begin(), log.end(), "2 entries in the zip file"), log.end());

    writeArchive(scratch("dated.zip"), { { "d.txt", "x" } });
    ZipWrapper dated;
    ASSERT_TRUE(dated.UnzipOpenFile(scratch("dated.zip")));
    ASSERT_TRUE(dated.UnzipFileToOverWrite(scratch("dated"), true));
    auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(scratch("dated/d.txt"));
    ASSERT_TRUE(attributes);
    // The entry's local date and time, 7 May 2013 10:30, becomes the file's.
    const auto seconds = static_cast<std::time_t>(attributes->fileModificationDate.secondsSince1970);
    std::tm local {};
    // localtime_r is used because the entry's date carries no zone and is applied as local time.
    localtime_r(&seconds, &local);
    EXPECT_EQ(local.tm_year + 1900, 2013);
    EXPECT_EQ(local.tm_mon, 4);
    EXPECT_EQ(local.tm_mday, 7);
    EXPECT_EQ(local.tm_hour, 10);
    EXPECT_EQ(local.tm_min, 30);
}

TEST_F(ZipWrapperTest, EncryptedEntryThatDoesNotOpenAnswersNo)
{
    writeText(scratch("secret.txt"), "hidden text");
    ZipWrapper writer;
    ASSERT_TRUE(writer.CreateZipFile2Password(scratch("locked.zip"), "pw"));
    ASSERT_TRUE(writer.addFileToZipNewname(scratch("secret.txt"), "secret.txt"));
    ASSERT_TRUE(writer.CloseZipFile2());

    // Debian's minizip reads no encrypted entry; what matters is that a
    // failed one leaves nothing behind and answers NO.
    ZipWrapper bad;
    // Opening with the wrong password still succeeds; the failure shows only when the entry is
    // extracted.
    ASSERT_TRUE(bad.UnzipOpenFilePassword(scratch("locked.zip"), "wrong"));
    EXPECT_FALSE(bad.UnzipFileToOverWrite(scratch("bad"), true));
    EXPECT_FALSE(std::filesystem::exists(scratch("bad/secret.txt")));
}

TEST_F(ZipWrapperTest, EntriesLeavingTheDestinationAreRefused)
{
    struct Case {
        const char* name;
        const char* escapesTo;  // where the entry would land, relative to the scratch folder
    };
    // Each case pairs one harmless entry with one bad name. escapesTo is nullptr where the landing
    // place would be absolute rather than under the scratch folder.
    const Case cases[] = {
        { "../evil.txt", "evil.txt" },
        { "SkinImages/../../evil2.txt", "evil2.txt" },
        { "..\\evil3.txt", "evil3.txt" },
        { "/tmp-absolute-evil.txt", nullptr },
        { "C:/evil4.txt", nullptr },
        // Climbing is refused even when it would come back inside.
        { "a/./b/../c.txt", "dest/a/c.txt" },
        { "SkinImages/../ok2.png", "dest/ok2.png" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = scratch("bad.zip");
        // Each case starts from a fresh archive and a new delegate.
        std::filesystem::remove(archive);
        writeArchive(archive, { { "SkinImages/ok.png", "ok" }, { c.name, "evil" } });
        auto delegate = std::make_shared<RecordingDelegate>();
        ZipWrapper zip;
        zip.delegate = delegate;
        ASSERT_TRUE(zip.UnzipOpenFile(archive));
        // One bad name makes the whole unpack answer false and report through ErrorMessage.
        EXPECT_FALSE(zip.UnzipFileToOverWrite(scratch("dest"), true));
        if (c.escapesTo) {
            EXPECT_FALSE(std::filesystem::exists(scratch(c.escapesTo)));
        }
        EXPECT_FALSE(std::filesystem::exists("/tmp-absolute-evil.txt"));
        EXPECT_FALSE(delegate->errors.empty());
    }
    // A name with empty and "." parts is written where it plainly points.
    writeArchive(scratch("wander.zip"), { { "a/./b//c.txt", "c" } });
    // Empty and "." path parts never leave the destination, so they are tolerated; only ".." is
    // refused.
    ZipWrapper zip;
    ASSERT_TRUE(zip.UnzipOpenFile(scratch("wander.zip")));
    EXPECT_TRUE(zip.UnzipFileToOverWrite(scratch("wander"), true));
    EXPECT_EQ(readText(scratch("wander/a/b/c.txt")), "c");
}

TEST_F(ZipWrapperTest, WithAllowedFoldersOtherEntriesAreSkippedAndClimbingOnesRefused)
{
    // Names outside SkinImages that must be skipped without failing: look-alike prefixes, a bare
    // file named like the folder, a leading "./" and a nested copy under another folder.
    const char* const skipped[] = { "corvelle_lite.sqlite", "ProductImages/chair.png", "SkinImagesX/a.png",
        "SkinImages", "Other/", "./corvelle_lite.sqlite", "__MACOSX/SkinImages/._a.png" };
    for (const char* name : skipped) {
        SCOPED_TRACE(name);
        const std::string archive = scratch("mixed.zip");
        std::filesystem::remove(archive);
        // Clearing dest lets the single-entry count below prove that nothing else was written.
        std::filesystem::remove_all(scratch("dest"));
        writeArchive(archive,
            { { "SkinImages/", "" }, { "SkinImages/a.png", "a" }, { name, "intruder" }, { "SkinImages/z.png", "z" } });
        ZipWrapper zip;
        zip.allowedFolders = { "SkinImages" };
        ASSERT_TRUE(zip.UnzipOpenFile(archive));
        EXPECT_TRUE(zip.UnzipFileToOverWrite(scratch("dest"), true));
        EXPECT_EQ(readText(scratch("dest/SkinImages/a.png")), "a");
        EXPECT_EQ(readText(scratch("dest/SkinImages/z.png")), "z");
        // Nothing but the wanted folder was written.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch("dest")), {}), 1);
    }
    // A name that climbs out is never skipped quietly: it refuses the archive.
    writeArchive(scratch("climb.zip"), { { "SkinImages/a.png", "a" }, { "SkinImages/../../evil.txt", "evil" } });
    // Even with allowedFolders set, a climbing name refuses the archive rather than being skipped
    // as outside the list.
    ZipWrapper climbing;
    climbing.allowedFolders = { "SkinImages" };
    ASSERT_TRUE(climbing.UnzipOpenFile(scratch("climb.zip")));
    EXPECT_FALSE(climbing.UnzipFileToOverWrite(scratch("climb/dest"), true));
    EXPECT_FALSE(std::filesystem::exists(scratch("evil.txt")));

    // A backslash name inside the allowed folder matches once its separators are read as folders.
    writeArchive(scratch("skin.zip"), { { "SkinImages/", "" }, { "SkinImages\\deep\\b.png", "b" } });
    ZipWrapper zip;
    zip.allowedFolders = { "SkinImages" };
    ASSERT_TRUE(zip.UnzipOpenFile(scratch("skin.zip")));
    EXPECT_TRUE(zip.UnzipFileToOverWrite(scratch("skin"), true));
    EXPECT_EQ(readText(scratch("skin/SkinImages/deep/b.png")), "b");
}

// An archive expands: past each cap the unpacking stops with NO, and no file
// beyond the cap, nor a cut one, is left behind.
TEST_F(ZipWrapperTest, UnpackingStopsAtTheCaps)
{
    const std::string big(6000, 'z');
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* kept;  // written before the cap was met
        const char* absent;  // the entry that met the cap
    };
    // Four entries against a cap of three leave nothing behind, not even a.txt, so the count is
    // checked before any file is written.
    const Case cases[] = {
        { "entries", { { "a.txt", "a" }, { "b.txt", "b" }, { "c.txt", "c" }, { "d.txt", "d" } }, nullptr, "a.txt" },
        { "one entry", { { "a.txt", "a" }, { "big.txt", big } }, "a.txt", "big.txt" },
        { "the total",
            { { "a.txt", std::string(4000, 'a') }, { "b.txt", std::string(4000, 'b') },
                { "c.txt", std::string(4000, 'c') } },
            "b.txt", "c.txt" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = scratch("capped.zip");
        std::filesystem::remove(archive);
        std::filesystem::remove_all(scratch("dest"));
        writeArchive(archive, c.entries);
        auto delegate = std::make_shared<RecordingDelegate>();
        ZipWrapper zip;
        zip.delegate = delegate;
        // The caps are, in order, 3 entries, 5000 bytes per entry and 10000 bytes in all. In the
        // third case two entries write 8000 bytes, and c.txt would bring the total to 12000.
        zip.limits = { 3, 5000, 10000 };
        ASSERT_TRUE(zip.UnzipOpenFile(archive));
        EXPECT_FALSE(zip.UnzipFileToOverWrite(scratch("dest"), true));
        EXPECT_FALSE(delegate->errors.empty());
        if (c.kept) {
            EXPECT_TRUE(std::filesystem::exists(scratch("dest/") + c.kept));
        }
        EXPECT_FALSE(std::filesystem::exists(scratch("dest/") + c.absent));
    }
    // At the caps exactly, everything unpacks.
    writeArchive(scratch("full.zip"),
        { { "a.txt", std::string(5000, 'a') }, { "b.txt", std::string(5000, 'b') }, { "c/", "" } });
    // The directory entry counts toward the three entries. 5000 + 5000 = 10000 bytes meets each
    // cap exactly and passes.
    ZipWrapper zip;
    zip.limits = { 3, 5000, 10000 };
    ASSERT_TRUE(zip.UnzipOpenFile(scratch("full.zip")));
    EXPECT_TRUE(zip.UnzipFileToOverWrite(scratch("full"), true));
    EXPECT_EQ(readText(scratch("full/b.txt")), std::string(5000, 'b'));
}

TEST_F(ZipWrapperTest, DamagedEntryAnswersNoAndLeavesNoPartialFile)
{
    const std::string body(5000, 'k');
    // Method 0 stores the data uncompressed, so the body appears verbatim in the archive and can
    // be found and altered.
    writeArchive(scratch("stored.zip"), { { "first.txt", "fine" }, { "second.txt", body } }, 0);
    // Flip one byte of the stored body: the data reads but its CRC fails.
    std::string bytes = readText(scratch("stored.zip"));
    const size_t at = bytes.find(body);
    ASSERT_NE(at, std::string::npos);
    // The length stays the same, so the entry still reads in full, but its CRC no longer matches.
    bytes[at + 100] = 'X';
    writeText(scratch("stored.zip"), bytes);

    ZipWrapper zip;
    ASSERT_TRUE(zip.UnzipOpenFile(scratch("stored.zip")));
    EXPECT_FALSE(zip.UnzipFileToOverWrite(scratch("dest"), true));
    // The intact first entry stays written; only the damaged one is removed.
    EXPECT_EQ(readText(scratch("dest/first.txt")), "fine");
    EXPECT_FALSE(std::filesystem::exists(scratch("dest/second.txt")));

    // Truncated archives and non-archives do not open.
    writeText(scratch("half.zip"), bytes.substr(0, bytes.size() / 2));
    writeText(scratch("text.zip"), "not a zip at all");
    ZipWrapper other;
    EXPECT_FALSE(other.UnzipOpenFile(scratch("text.zip")));
    // Half the bytes lose the archive's end, which minizip needs in order to open it.
    EXPECT_FALSE(other.UnzipOpenFile(scratch("half.zip")));
    EXPECT_FALSE(other.UnzipOpenFile(scratch("absent.zip")));
}

TEST_F(ZipWrapperTest, WithoutOverwriteTheDelegateDecides)
{
    writeArchive(scratch("one.zip"), { { "f.txt", "new" } });
    struct Case {
        bool withDelegate;
        bool answer;
        const char* expected;
    };
    // Without a delegate, overwrite false still replaces the file. With a delegate, its answer
    // decides, and it is asked exactly once.
    for (const auto& c : { Case { false, false, "new" }, Case { true, false, "old" }, Case { true, true, "new" } }) {
        writeText(scratch("dest/f.txt"), "old");
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->answer = c.answer;
        ZipWrapper zip;
        if (c.withDelegate)
            zip.delegate = delegate;
        ASSERT_TRUE(zip.UnzipOpenFile(scratch("one.zip")));
        // The call answers true even when the delegate declines, since skipping a file is not an
        // error.
        EXPECT_TRUE(zip.UnzipFileToOverWrite(scratch("dest"), false));
        EXPECT_EQ(readText(scratch("dest/f.txt")), c.expected);
        EXPECT_EQ(delegate->asked.size(), c.withDelegate ? 1u : 0u);
    }
}

TEST(Base64Coding, DecodesByTheAlphabetSkippingSpaceAndPadding)
{
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    // Spaces, newlines and "=" are skipped wherever they appear. A final group of one leftover
    // character (Q, Zm9vY) is rejected, while groups of two or three decode without padding.
    const Case cases[] = {
        { "QQ==", std::string("A") },
        { "Q Q = =", std::string("A") },
        { "Q", std::nullopt },
        { "", std::string() },
        { "Zm9v", std::string("foo") },
        { "Zm9vYg", std::string("foob") },
        { "Zm9=vYmE=", std::string("fooba") },
        { "Zm9v\nYmFy", std::string("foobar") },
        { "Zm9v!", std::nullopt },
        { "Zm9vY", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto data = Base64Coding::dataWithBase64EncodedString(c.text);
        ASSERT_EQ(data.has_value(), c.bytes.has_value());
        if (data) {
            EXPECT_EQ(std::string(data->begin(), data->end()), *c.bytes);
        }
    }
    // The round trips cover each padding length from none to two, plus bytes above 0x7f.
    for (const char* text : { "", "f", "fo", "foo", "foob", "\xff\x80" }) {
        Data data(text, text + std::strlen(text));
        auto back = Base64Coding::dataWithBase64EncodedString(Base64Coding::base64Encoding(data));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, data);
    }
    // Two bytes are 16 bits, encoded as three characters carrying 18 bits, two of them zero, plus
    // one "=".
    EXPECT_EQ(Base64Coding::base64Encoding(Data { 'f', 'o' }), "Zm8=");
    EXPECT_EQ(Base64Coding::base64Encoding(Data {}), "");
}

}  // namespace
