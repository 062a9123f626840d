/*
 * Builds office documents for tests by converting a plain source (text, CSV, or a flat
 * presentation) to docx, xlsx or pptx with headless soffice. The results are cached in a folder
 * beside the test executable and reused while they exist and are not empty. An exclusive file lock
 * serialises the check and the conversion across test processes. Each result carries the text
 * expected in it and its page count, and its path is cleared when conversion failed.
 */
#include "OfficeFixture.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One conversion: the target extension, the source file's name and contents, a text the result
// must contain, and its expected page count.
struct Recipe {
    const char* extension;
    const char* sourceName;
    std::string source;
    const char* expectedText;
    size_t pages;
};

// Eighty numbered lines after the heading, so the converted letter spans two pages.
std::string letterText()
{
    std::string text = "Quotation letter\n\n";
    // Long enough to run onto a second page.
    for (int line = 1; line <= 80; ++line)
        text += "Line " + std::to_string(line) + " of the terms of sale.\n";
    return text;
}

const char* const kDeck = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:automatic-styles><style:style style:name="big" style:family="paragraph"><style:text-properties fo:font-size="60pt"/></style:style></office:automatic-styles>
<office:body><office:presentation>
<draw:page draw:name="one"><draw:frame svg:x="2cm" svg:y="3cm" svg:width="24cm" svg:height="6cm"><draw:text-box><text:p text:style-name="big">Spring range</text:p></draw:text-box></draw:frame></draw:page>
<draw:page draw:name="two"><draw:frame svg:x="2cm" svg:y="3cm" svg:width="24cm" svg:height="6cm"><draw:text-box><text:p text:style-name="big">Autumn prices</text:p></draw:text-box></draw:frame></draw:page>
</office:presentation></office:body></office:document>
)";

// The table is built once, on first use; an unknown extension gives nullptr.
const Recipe* recipeFor(const std::string& extension)
{
    static const Recipe recipes[] = {
        { "docx", "letter.txt", letterText(), "Quotation letter", 2 },
        { "xlsx", "prices.csv", "Item,Price\nGarden chair,120\nOak table,340\n", "Garden chair", 1 },
        { "pptx", "deck.fodp", kDeck, "Spring range", 2 },
    };
    for (const auto& r : recipes)
        if (extension == r.extension)
            return &r;
    return nullptr;
}

// /proc/self/exe resolves to the running test binary, so fixtures live beside it; when that fails,
// a fixed folder under the temporary directory is used. Errors from creating the folder are not
// reported.
fs::path fixtureFolder()
{
    std::error_code error;
    auto exe = fs::read_symlink("/proc/self/exe", error);
    fs::path folder
        = error ? fs::temp_directory_path() / "corvelle-office-fixtures" : exe.parent_path() / "office-fixtures";
    fs::create_directories(folder, error);
    return folder;
}

}  // namespace

OfficeTestDocument officeTestDocument(const std::string& extension)
{
    const Recipe* recipe = recipeFor(extension);
    if (!recipe) {
        ADD_FAILURE() << "no recipe for ." << extension;
        return {};
    }
    fs::path folder = fixtureFolder();
    fs::path source = folder / recipe->sourceName;
    // The output name is the source name with the target extension, for example letter.txt becomes
    // letter.docx.
    fs::path made = fs::path(source).replace_extension(extension);
    OfficeTestDocument document { extension, made.string(), recipe->expectedText, recipe->pages };

    // Holding the lock keeps parallel test processes from converting the same file at once or
    // reading one half written. When the lock file cannot be opened, conversion goes ahead
    // unlocked.
    int lock = ::open((folder / ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock >= 0)
        ::flock(lock, LOCK_EX);
    std::error_code error;
    if (!fs::exists(made, error) || fs::file_size(made, error) == 0) {
        {
            std::ofstream out(source, std::ios::binary | std::ios::trunc);
            out << recipe->source;
        }
        std::string said;
        // A profile inside the fixture folder keeps soffice away from any user profile, and
        // --outdir puts the result exactly at made.
        int status = runAndRead({ "soffice", "--headless", "--norestore", "--nolockcheck",
                                    "-env:UserInstallation=file://" + (folder / "profile").string(), "--convert-to",
                                    extension, "--outdir", folder.string(), source.string() },
            &said, 600, true);
        if (status != 0 || !fs::exists(made, error)) {
            ADD_FAILURE() << "the office suite did not make " << made << " (status " << status << "): " << said;
            document.path.clear();
        }
    }
    // Closing the descriptor releases the lock.
    if (lock >= 0)
        ::close(lock);
    return document;
}
