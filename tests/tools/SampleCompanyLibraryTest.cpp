// The sample company's library, as the build generated it: each file is what
// its record says (format, true size, the clip's length), and the viewers the
// library opens it in can show it.

#include "JSON/QDJsonParser.h"
#include "Platform/CoreGraphics/CGPDFDocument.h"
#include "Platform/UIKit/MPMoviePlayerController.h"
#include "Platform/UIKit/OfficeDocumentConverter.h"
#include "support/ChildProcess.h"
#include "support/RunLoopPump.h"
#include "support/TemporaryHome.h"
#include "ToolFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Root of the generated company: stored replies under content/, served files under
// files/<client>/.
const std::string kCompany = CORVELLE_SAMPLE_COMPANY_DIR;

// One entry of the library reply, holding only the three fields these tests check.
struct LibraryRecord {
    std::string fileName;
    std::string type;
    std::string info;
};

// Parses the stored reply to the file sync (its ':' written '@') and takes its first array, the
// library files; a reply that does not parse or has no such array gives no records, which the
// count check then reports.
std::vector<LibraryRecord> libraryRecords()
{
    std::vector<LibraryRecord> records;
    auto content = QDJsonParser().objectWithString(readWhole(kCompany + "/content/syncData@file.json"));
    if (!content || !(*content)[size_t(0)].isArray())
        return records;
    for (const Value& file : (*content)[size_t(0)].arrayValue())
        records.push_back({ file["fileName"].stringValue(), file["type"].stringValue(), file["info"].stringValue() });
    return records;
}

std::string fileOf(const LibraryRecord& record)
{
    // The record's type picks the server folder as the generator lays it out: "PDF" gives pdf,
    // "VEDIO" gives vedio, any other type gives word; the client folder is the default ACME.
    const std::string folder = record.type == "PDF" ? "pdf" : record.type == "VEDIO" ? "vedio" : "word";
    return kCompany + "/files/ACME/library/" + folder + "/" + record.fileName;
}

// Finds a library file by name through its record; a name with no record gives an empty path.
std::string fileOf(const std::string& name)
{
    for (const auto& record : libraryRecords())
        if (record.fileName == name)
            return fileOf(record);
    return {};
}

TEST(SampleCompanyLibrary, EachRecordGivesItsFileFormatTrueSizeAndLength)
{
    const auto records = libraryRecords();
    // The generator lists four library files: a plain PDF, a protected PDF, the clip and the
    // document.
    ASSERT_EQ(records.size(), 4u);
    for (const auto& record : records) {
        SCOPED_TRACE(record.fileName);
        const std::string path = fileOf(record);
        ASSERT_TRUE(fs::is_regular_file(path));
        // "FORMAT/size M" and, for a clip, ",mm:ss".
        const auto slash = record.info.find('/');
        // For "MP4/0.05 M,00:03" the slash sits at 3 and " M" at 8, so the format is "MP4", the
        // stated size is the four characters "0.05" between them, and the rest is ",00:03".
        const auto unit = record.info.find(" M");
        ASSERT_NE(slash, std::string::npos) << record.info;
        ASSERT_NE(unit, std::string::npos) << record.info;
        // The file's extension without its dot, upper-cased: "orderform.docx" gives "DOCX", the
        // format its record must name.
        std::string extension = fs::path(record.fileName).extension().string().substr(1);
        for (char& c : extension)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(record.info.substr(0, slash), extension);
        const double stated = std::stod(record.info.substr(slash + 1, unit - slash - 1));
        const double size = static_cast<double>(fs::file_size(path)) / (1024 * 1024);
        // The generator rounds to two decimals and raises any tiny size to 0.01, so the stated
        // figure must lie within half a hundredth of the true size raised the same way.
        EXPECT_NEAR(stated, std::max(size, 0.01), 0.005) << record.info << " for " << fs::file_size(path) << " bytes";
        const std::string rest = record.info.substr(unit + 2);
        if (record.type == "VEDIO") {
            // The length is read from the file's own movie header, in seconds; 3.02 rounds to 3
            // and is written ",00:03", the form the generator appends.
            auto length = MPMoviePlayerController::movieHeaderDuration(path);
            ASSERT_TRUE(length);
            char expected[16];
            std::snprintf(expected, sizeof expected, ",%02d:%02d", int(std::lround(*length)) / 60,
                int(std::lround(*length)) % 60);
            EXPECT_EQ(rest, expected);
        } else {
            // Only the clip carries a length, so every other record ends at " M".
            EXPECT_EQ(rest, "");
        }
    }
}

TEST(SampleCompanyLibrary, TheDocumentsOpenInThePdfReader)
{
    auto catalogue = CGPDFDocumentCreateWithURL(fileOf("catalogue.pdf"));
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(CGPDFDocumentGetNumberOfPages(catalogue), 3u);
    // The price list asks for its password, and opens with it.
    auto prices = CGPDFDocumentCreateWithURL(fileOf("pricelist.pdf"));
    ASSERT_TRUE(prices);
    EXPECT_TRUE(CGPDFDocumentIsEncrypted(prices));
    EXPECT_FALSE(CGPDFDocumentIsUnlocked(prices));
    // The password is the one the generator hands the PDF writer for the price list; once
    // unlocked, its pages can be counted.
    EXPECT_TRUE(CGPDFDocumentUnlockWithPassword(prices, "open"));
    EXPECT_EQ(CGPDFDocumentGetNumberOfPages(prices), 3u);
}

TEST(SampleCompanyLibrary, TheClipPlaysWithPictureAndSound)
{
    TemporaryHome home;
    // The clip's sound goes nowhere: no sound card is needed.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        // The player lives in this block so it is released before the run loop is drained of what
        // it left queued.
        const std::string path = fileOf("showroom.mp4");
        auto player = std::make_shared<MPMoviePlayerController>(path);
        player->prepareToPlay();
        ASSERT_TRUE(player->isPreparedToPlay());
        EXPECT_NEAR(player->duration(), 3.0, 0.1);
        EXPECT_EQ(player->naturalSize().width, 640);
        EXPECT_EQ(player->naturalSize().height, 360);
        player->play();
        EXPECT_TRUE(player->playsSound());
        // Pictures are delivered through the main run loop, so the loop is pumped until the first
        // one is there, with 20 as the limit.
        EXPECT_TRUE(pumpMainRunLoopUntil([&] { return player->currentPicture() != nullptr; }, 20));
        player->stop();
    }
    drainMainRunLoop();
    ::unsetenv("SDL_AUDIODRIVER");
}

TEST(SampleCompanyLibrary, TheOrderFormConvertsForTheOfficeViewer)
{
    TemporaryHome home;
    // A copy in the documents folder, with a space in its name, is converted rather than the
    // generated file itself.
    const std::string copy = home.documents() + "/Order form.docx";
    fs::copy_file(fileOf("orderform.docx"), copy);
    std::optional<std::string> pdf;
    std::string error;
    bool answered = false;
    auto conversion
        = OfficeDocumentConverter::convert(copy, [&](const std::optional<std::string>& path, const std::string& why) {
              pdf = path;
              error = why;
              answered = true;
          });
    // The wait is the converter's own limit plus 20, leaving it time to answer with a path or a
    // reason before the pumping gives up.
    EXPECT_TRUE(pumpMainRunLoopUntil([&] { return answered; }, OfficeDocumentConverter::kTimeoutSeconds + 20));
    // The converter is ended before any assertion can return early from the test.
    OfficeDocumentConverter::endConverter();
    ASSERT_TRUE(pdf) << error;
    auto document = CGPDFDocumentCreateWithURL(*pdf);
    ASSERT_TRUE(document);
    EXPECT_EQ(CGPDFDocumentGetNumberOfPages(document), 1u);
    // Its words come through, the table's headings among them.
    const std::string text = home.tmp() + "/order-form.txt";
    // pdftotext writes the PDF's words to a text file; status 0 means it could read the converted
    // file.
    ASSERT_EQ(runToEnd({ "pdftotext", *pdf, text }), 0);
    const std::string words = readWhole(text);
    // These words come from the order form the generator writes: its title, a particulars label, a
    // line-table heading and the first signature line.
    for (const char* expected : { "Order form", "Customer", "Unit price", "Signed for the customer" })
        EXPECT_NE(words.find(expected), std::string::npos) << expected << " in " << words;
}

}  // namespace
