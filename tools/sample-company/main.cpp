// Writes the sample company the fake company server serves, and the demo
// archive of the application bundle. Everything is made from fixed rules, so
// two runs give the same bytes. The library's clip is made by the ffmpeg
// tool; its document, pictures and PDFs are written here.
//
//   corvelle-sample-company --company DIR [--products N] [--client ID]
//       DIR/content/<command>.json   the reply contents (":" in a command is "@")
//       DIR/accounts.json            {"<client>/<account>": "<password>"}
//       DIR/files/<client>/<server folder>/<name>
//       DIR/.corvelle-sample-company the files the tool wrote, one a line
//     DIR is new, empty, or a company the tool wrote before: then only the
//     files it wrote are replaced, and anything else in DIR stays.
//   corvelle-sample-company --demo-archive OUT.zip --bundle BUNDLE
//       OUT.zip holds the demo client folders "dostrevik_" and "velloran_",
//       each a full client folder (database, images, library files, skin).

#include "App/Composition.h"
#include "Classes/Frame/ZipWrapper.h"
#include "Database/ConfigManager.h"
#include "Database/DataAccessManager.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/NetworkModel.h"
#include "JSON/QDJsonWriter.h"
#include "Network/Protocol/SessionCommands.h"
#include "Network/Protocol/SyncCommands.h"
#include "Network/Protocol/SyncModel.h"
#include "Platform/Foundation/AppEnvironment.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "PDFFixtures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One file the company serves, kept with its bytes until it is written under
// files/<client>/<folder>/<name>.
struct File {
    std::string folder;  // the server folder ("product", "library/pdf", ...; "" for the skin)
    std::string name;
    std::string bytes;
};

// Builds a JSON dictionary from name and value pairs, the shape every reply record takes here.
Value object(std::initializer_list<std::pair<std::string, Value>> items) { return Value::dictionary(items); }

std::string text(int n) { return std::to_string(n); }

// Left-pads with zeros to `width` and never cuts: padded(7, 5) is "00007", padded(123456, 5) stays
// "123456".
std::string padded(int n, int width)
{
    std::string s = std::to_string(n);
    return std::string(s.size() < size_t(width) ? size_t(width) - s.size() : 0, '0') + s;
}

// ---- PNG: a solid picture, with a darker band or plain, written by hand ----

void putBig32(std::string& out, uint32_t v)
{
    // Most significant byte first, the order PNG uses for lengths, sizes and checksums: 220
    // becomes the bytes 00 00 00 DC.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xff));
}

// A chunk is the data's length, then the four-letter type and the data, then a CRC-32 over type
// and data only; the length is not part of the checksum.
void chunk(std::string& out, const char* type, const std::string& data)
{
    putBig32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    putBig32(out,
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Builds the raw RGB rows, deflates them with zlib and wraps them in the signature and the header,
// data and end chunks. Each row starts with a filter byte of 0; in the middle third of a banded
// picture every channel is halved, so for a height of 220 rows 74 to 145 are darker.
std::string png(int width, int height, uint8_t r, uint8_t g, uint8_t b, bool banded = true)
{
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        bool band = banded && y > height / 3 && y < height * 2 / 3;
        for (int x = 0; x < width; ++x) {
            raw.push_back(static_cast<char>(band ? r / 2 : r));
            raw.push_back(static_cast<char>(band ? g / 2 : g));
            raw.push_back(static_cast<char>(band ? b / 2 : b));
        }
    }
    // compressBound sizes the buffer for the worst case; the buffer is then cut to the length
    // compress2 stores back into `size`.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
        static_cast<uLong>(raw.size()), 9);
    packed.resize(size);
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    putBig32(header, static_cast<uint32_t>(width));
    putBig32(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    // The end chunk carries no data but still has its length and checksum.
    chunk(out, "IEND", "");
    return out;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Parent folders are made first; a failure there is not reported by itself but leaves the stream
// unopened, so the result still says false.
bool writeFile(const fs::path& path, const std::string& bytes)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// A zip of (entry name, bytes), through the frame's zip wrapper.
std::string zipOf(const fs::path& scratch, const std::vector<std::pair<std::string, std::string>>& entries)
{
    fs::path folder = scratch / "zip-entries";
    fs::remove_all(folder);
    fs::path archive = scratch / "archive.zip";
    fs::remove(archive);
    ZipWrapper zip;
    zip.CreateZipFile2(archive.string());
    int n = 0;
    for (const auto& [name, bytes] : entries) {
        // Files on disk are just numbered, so entry names holding folders or brackets
        // ("SkinImages/homelogo.png", "[Content_Types].xml") need no matching folders on disk.
        fs::path file = folder / text(n++);
        writeFile(file, bytes);
        zip.addFileToZipNewname(file.string(), name);
    }
    zip.CloseZipFile2();
    std::string bytes = readFile(archive);
    fs::remove_all(folder);
    fs::remove(archive);
    return bytes;
}

// ---- The library's clip and document ----

// Runs a program to its end, its output and errors into `log`; whether it ended well.
bool runTool(const std::vector<std::string>& command, const fs::path& log)
{
    std::vector<std::string> arguments = command;
    std::vector<char*> argv;
    // `argv` points into this copy, which stays alive until the spawn is done.
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads from /dev/null; its output goes to `log`, truncated first, and its errors
    // follow because the duplication comes after that redirection, file actions running in order.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawnp searches PATH, so "ffmpeg" needs no full path; on failure it returns the error
    // number rather than setting errno.
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // A program that could not be started leaves its reason in the log, which the caller
        // prints.
        writeFile(log, std::string(argv[0]) + ": " + std::strerror(spawned) + "\n");
        return false;
    }
    int status = 0;
    // Waits again when a signal interrupts the wait; a child killed by a signal counts as failing
    // because it did not exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The clip's bytes and its length as the library record shows it.
struct Media {
    std::string clip;  // an MP4 file
    std::string clipLength;  // "mm:ss"
};

// The showroom clip: three seconds of moving colour bars under a 440 Hz tone,
// H.264 and AAC in MP4, as a phone or camera would give. The encoder is asked
// for the same bytes on every run.
std::optional<Media> makeMedia(const fs::path& scratch)
{
    constexpr int kSeconds = 3;
    fs::path clip = scratch / "showroom.mp4";
    fs::path log = scratch / "ffmpeg.log";
    if (!runTool({ "ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25",
                     "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", std::to_string(kSeconds),
                     "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "96k",
                     "-movflags", "+faststart", "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact",
                     "-flags:a", "+bitexact", clip.string() },
            log)) {
        std::fprintf(stderr, "corvelle-sample-company: the ffmpeg tool could not make the showroom clip:\n%s",
            readFile(log).c_str());
        return std::nullopt;
    }
    // kSeconds 3 gives "00:03"; the clip's bytes are kept in memory so the scratch files can go.
    Media media { readFile(clip), padded(kSeconds / 60, 2) + ":" + padded(kSeconds % 60, 2) };
    fs::remove(clip);
    fs::remove(log);
    return media;
}

// Megabytes, as the library's records give a file's size: two decimals, and
// never 0 for a file that holds something.
std::string megabytes(size_t bytes)
{
    double size = static_cast<double>(bytes) / (1024.0 * 1024.0);
    if (bytes > 0)
        size = std::max(size, 0.01);
    char out[32];
    std::snprintf(out, sizeof out, "%.2f", size);
    return out;
}

// Escapes the characters that would end or break element text or a double-quoted attribute; all
// other bytes, UTF-8 included, pass through.
std::string xmlEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The order form, a word-processing document of the usual parts (content
// types, relationships, styles, properties and the body): a title, the
// order's particulars, a table of lines to fill in and the two signatures.
std::string orderForm(const fs::path& scratch)
{
    const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    // Every run keeps xml:space="preserve", so leading, trailing and repeated spaces, such as
    // those in the signature lines, survive.
    auto paragraph = [](const std::string& words, const std::string& properties = "") {
        return "<w:p>" + (properties.empty() ? "" : "<w:pPr>" + properties + "</w:pPr>")
            + "<w:r><w:t xml:space=\"preserve\">" + xmlEscaped(words) + "</w:t></w:r></w:p>";
    };
    // Widths are in twentieths of a point (dxa); heading cells get a bold run.
    auto cell = [](const std::string& words, int width, bool heading = false) {
        std::string run = "<w:r>" + std::string(heading ? "<w:rPr><w:b/></w:rPr>" : "") + "<w:t xml:space=\"preserve\">"
            + xmlEscaped(words) + "</w:t></w:r>";
        return "<w:tc><w:tcPr><w:tcW w:w=\"" + text(width) + "\" w:type=\"dxa\"/></w:tcPr><w:p>" + run
            + "</w:p></w:tc>";
    };
    // The grid gives one column per width; the same single thin border is used outside and between
    // all cells.
    auto table = [](const std::vector<int>& widths, const std::string& rows) {
        std::string grid;
        for (int width : widths)
            grid += "<w:gridCol w:w=\"" + text(width) + "\"/>";
        std::string border = "w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"404040\"";
        return "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders><w:top " + border + "/><w:left "
            + border + "/><w:bottom " + border + "/><w:right " + border + "/><w:insideH " + border + "/><w:insideV "
            + border + "/></w:tblBorders></w:tblPr><w:tblGrid>" + grid + "</w:tblGrid>" + rows + "</w:tbl>";
    };

    std::string particulars;
    // Five label rows, each with an empty cell beside it to fill in.
    for (const char* label : { "Customer", "Customer number", "Delivery address", "Order date", "Salesperson" })
        particulars += "<w:tr>" + cell(label, 3000, true) + cell("", 6000) + "</w:tr>";
    const std::vector<int> lineWidths = { 3400, 1600, 1200, 1400, 1400 };
    // The heading row is marked as a table header, so it repeats on each page the table runs onto.
    std::string lines = "<w:tr><w:trPr><w:tblHeader/></w:trPr>";
    int column = 0;
    for (const char* heading : { "Product", "SKU", "Quantity", "Unit price", "Amount" })
        lines += cell(heading, lineWidths[size_t(column++)], true);
    lines += "</w:tr>";
    // Twelve empty lines to fill in, then a total row with "Total" under the unit price heading.
    for (int row = 0; row < 12; ++row) {
        lines += "<w:tr>";
        for (int width : lineWidths)
            lines += cell("", width);
        lines += "</w:tr>";
    }
    lines += "<w:tr>" + cell("", 3400) + cell("", 1600) + cell("", 1200) + cell("Total", 1400, true) + cell("", 1400)
        + "</w:tr>";

    // Empty paragraphs space the tables and the signature lines apart.
    std::string body = paragraph("Order form", "<w:pStyle w:val=\"Title\"/>")
        + paragraph("Please fill in one form for each delivery address and return it signed to your salesperson.")
        + table({ 3000, 6000 }, particulars) + paragraph("") + table(lineWidths, lines)
        + paragraph("Prices are in the currency of the price list. Delivery within four weeks of the signed order.")
        + paragraph("") + paragraph("Signed for the customer: ______________________    Date: ____________")
        + paragraph("") + paragraph("Signed for the company: _______________________    Date: ____________");
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const std::string document = declaration + "<w:document xmlns:w=\"" + w + "\"><w:body>" + body
        + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"1134\" "
          "w:bottom=\"1134\" w:left=\"1134\" w:header=\"567\" w:footer=\"567\" w:gutter=\"0\"/></w:sectPr>"
          "</w:body></w:document>";
    // Liberation Sans for every run by default; the Title style is Normal made bold and larger,
    // with more space after.
    const std::string styles = declaration + "<w:styles xmlns:w=\"" + w
        + "\"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Liberation Sans\" w:hAnsi=\"Liberation "
          "Sans\" w:cs=\"Liberation Sans\"/><w:sz w:val=\"21\"/><w:lang w:val=\"en-GB\"/></w:rPr></w:rPrDefault>"
          "<w:pPrDefault><w:pPr><w:spacing w:after=\"120\"/></w:pPr></w:pPrDefault></w:docDefaults>"
          "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
          "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:name w:val=\"Title\"/><w:basedOn w:val=\"Normal\"/>"
          "<w:pPr><w:spacing w:after=\"240\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"44\"/></w:rPr></w:style>"
          "</w:styles>";
    const std::string packageRelations = "http://schemas.openxmlformats.org/package/2006/relationships";
    const std::string officeRelations = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The six parts of the package, each named as its relationships refer to it.
    return zipOf(scratch,
        { { "[Content_Types].xml",
              declaration
                  + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" "
                    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                    "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
                    "<Override PartName=\"/docProps/core.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
                    "</Types>" },
            { "_rels/.rels",
                declaration + "<Relationships xmlns=\"" + packageRelations + "\">" + "<Relationship Id=\"rId1\" Type=\""
                    + officeRelations
                    + "/officeDocument\" Target=\"word/document.xml\"/>"
                      "<Relationship Id=\"rId2\" "
                      "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
                      "Target=\"docProps/core.xml\"/></Relationships>" },
            { "docProps/core.xml",
                declaration
                    + "<cp:coreProperties "
                      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Order form</dc:title>"
                      "<dc:language>en-GB</dc:language></cp:coreProperties>" },
            { "word/_rels/document.xml.rels",
                declaration + "<Relationships xmlns=\"" + packageRelations + "\"><Relationship Id=\"rId1\" Type=\""
                    + officeRelations + "/styles\" Target=\"styles.xml\"/></Relationships>" },
            { "word/document.xml", document }, { "word/styles.xml", styles } });
}

// ---- The company ----

struct Company {
    // Replies keyed by command name with ':'; writeCompany turns each into content/<name>.json
    // with '@' in its place.
    std::map<std::string, Value> contents;
    std::vector<File> files;
};

// Ids 1 to 3 are top-level ranges and 4 to 12 are groups under them.
constexpr int kCategories = 12;
constexpr double kDay = 86400;
// 2014-05-01 00:00:00 UTC: discounts run from a month before to a month after.
constexpr double kDiscountMiddle = 1398902400;

// Everything is derived from the id. For id 5: category 4 + 5 % 9 = 9, odd so USD, price 10 + 185
// % 990 + 1 × 0.25 = 195.25; a multiple of 5, so it is on offer at 156.20.
Value productRecord(int id, bool withImages)
{
    // id % 9 keeps the category within the groups 4 to 12, never a top-level range.
    int category = 4 + id % (kCategories - 3);
    bool yuan = id % 2 == 0;
    double price = 10 + (id * 37) % 990 + (id % 4) * 0.25;
    Value product = object({ { "productID", text(id) }, { "productName", "Product " + padded(id, 5) },
        { "productSKU", "SKU-" + padded(id, 5) }, { "productShortDesc", "A sample product" },
        { "productDesc", "Sample product " + text(id) + " of the generated catalogue." },
        { "productStock", text(id % 50) }, { "productOrdering", text(id) }, { "publish", "1" },
        { "productParentList", Value::array({ Value(category) }) }, { "productTag", text(1 + id % 3) },
        { "priceID", text(id) }, { "price", Value(price) }, { "currency", yuan ? "CNY" : "USD" },
        { "relatedSKUList", "SKU-" + padded(id % 7 + 1, 5) },
        { "attributes",
            Value::array({ object({ { "attributeId", text(id * 2) }, { "attributeFieldsId", "1" },
                               { "attributeValue", id % 2 ? "Oak" : "Pine" } }),
                object({ { "attributeId", text(id * 2 + 1) }, { "attributeFieldsId", "2" },
                    { "attributeValue", text(40 + id % 60) + " cm" } }) }) } });
    if (id % 5 == 0) {
        // Every fifth product is on offer for a limited time.
        product.set("discountPrice", Value(price * 0.8));
        product.set("discountIdentifier", "SALE");
        product.set("discountPublish", "1");
        product.set("discount_percentage", "20");
        product.set("discountStartDate", Value(kDiscountMiddle - 30 * kDay));
        // A multiple of 10 stays on offer for a month past the middle date; other multiples of 5
        // ended ten days before it, so both a running and an ended offer are in the catalogue.
        product.set("discountEndDate", Value(kDiscountMiddle + (id % 10 == 0 ? 30 * kDay : -10 * kDay)));
    }
    // The image names match the pictures makeCompany adds under product for the same id.
    if (withImages) {
        std::string stem = "p" + padded(id, 5);
        product.set("images",
            Value::array({ object({ { "imageID", text(id) }, { "keyID", text(id) }, { "keyType", "product" },
                { "thumbAddress", stem + "_t.png" }, { "fullAddress", stem + ".png" }, { "isDefault", "1" },
                { "imagePublish", "1" }, { "imageOrdering", "1" } }) }));
    }
    return product;
}

// Builds every reply and file of the company from `products` and the clip; the library PDFs and
// the order form are made in `scratch` and read back into memory.
Company makeCompany(const std::string& client, int products, const fs::path& scratch, const Media& media)
{
    Company company;
    Value productList = Value::array();
    for (int id = 1; id <= products; ++id)
        productList.append(productRecord(id, true));
    Value categories = Value::array();
    // Parents: ids 1 to 3 have 0; ids from 4 cycle through 1, 2 and 3, so 4 and 7 fall under range
    // 1, and 5 and 8 under range 2.
    for (int id = 1; id <= kCategories; ++id) {
        categories.append(object(
            { { "categoryID", text(id) }, { "categoryName", id <= 3 ? "Range " + text(id) : "Group " + text(id) },
                { "categoryCode", "C" + text(id) }, { "categoryPublish", "1" }, { "categoryOrdering", text(id) },
                { "categoryParentID", text(id <= 3 ? 0 : 1 + (id - 4) % 3) } }));
    }
    Value fields = Value::array({ object({ { "attributeFieldsId", "1" }, { "attributeName", "Material" },
                                      { "display", "1" }, { "published", "1" } }),
        object({ { "attributeFieldsId", "2" }, { "attributeName", "Width" }, { "display", "1" },
            { "published", "1" } }) });
    // Products 1 and 2 point to library files 1 (the catalogue) and 3 (the showroom tour) by the
    // ids given below.
    Value relatedFiles
        = Value::array({ object({ { "productId", "1" }, { "productSku", "SKU-00001" }, { "fileId", "1" } }),
            object({ { "productId", "2" }, { "productSku", "SKU-00002" }, { "fileId", "3" } }) });
    Value tags = Value::array({ object({ { "id", "1" }, { "tagName", "New" } }),
        object({ { "id", "2" }, { "tagName", "Popular" } }), object({ { "id", "3" }, { "tagName", "Outdoor" } }) });
    Value tagLinks = Value::array();
    // At most the first 60 products get a tag link, with the same tag their productTag names.
    for (int id = 1; id <= std::min(products, 60); ++id)
        tagLinks.append(object({ { "tagId", text(1 + id % 3) }, { "productId", text(id) } }));
    // The product reply's tables in order: products, categories, attribute fields, related files,
    // tags and tag links; writeDemoClient feeds it to the same decoder a synchronisation's reply
    // goes through.
    Value productContent = Value::array({ productList, categories, fields, relatedFiles, tags, tagLinks });
    company.contents["syncData:product"] = productContent;
    // The changes reply has empty first three tables and repeats the last three.
    company.contents["syncData:product:changes"]
        = Value::array({ Value::array(), Value::array(), Value::array(), relatedFiles, tags, tagLinks });

    // The library: real files the viewers open, each record saying its
    // format, its true size and, for the clip, its length.
    fs::path pdf = scratch / "catalogue.pdf";
    // The same path is written twice, plain and then with "open" and "owner" as passwords, and
    // read back after each.
    PDFFixtures::writeReaderDocument(pdf.string());
    std::string catalogue = readFile(pdf);
    PDFFixtures::writeReaderDocument(pdf.string(), "open", "owner");
    std::string priceList = readFile(pdf);
    fs::remove(pdf);
    // The .base.pdf beside the path is removed as well, leaving scratch as it was.
    fs::remove(pdf.string() + ".base.pdf");
    struct LibraryFile {
        int id;
        const char* title;
        const char* name;
        const char* type;
        const char* format;
        const char* folder;
        int category;
        std::string bytes;
        std::string duration;
    };
    // The type picks the viewer folder in the library test, the folder is where the server serves
    // the file, and the category is a library category id given below.
    const LibraryFile library[] = {
        { 1, "Catalogue", "catalogue.pdf", "PDF", "PDF", "library/pdf", 1, catalogue, "" },
        { 2, "Price list (protected)", "pricelist.pdf", "PDF", "PDF", "library/pdf", 1, priceList, "" },
        { 3, "Showroom tour", "showroom.mp4", "VEDIO", "MP4", "library/vedio", 2, media.clip, media.clipLength },
        { 4, "Order form", "orderform.docx", "WORD", "DOCX", "library/word", 3, orderForm(scratch), "" },
    };
    Value libraryFiles = Value::array();
    for (const auto& f : library) {
        // Format, size in megabytes and " M", with ",mm:ss" only for the clip: for example
        // "MP4/0.05 M,00:03".
        std::string info = std::string(f.format) + "/" + megabytes(f.bytes.size()) + " M";
        if (!f.duration.empty())
            info += "," + f.duration;
        // The day in the date is the record's id appended to a fixed prefix, so it only reads as a
        // day for single-digit ids like these four.
        libraryFiles.append(object({ { "id", text(f.id) }, { "title", f.title }, { "fileName", f.name },
            { "category", text(f.category) }, { "type", f.type }, { "date", "2014-05-0" + text(f.id) + " 09:00:00" },
            { "description", std::string("The ") + f.title }, { "ordering", text(f.id) }, { "publish", "1" },
            { "coverImage", "cover" + text(f.id) + ".png" }, { "info", info } }));
        // Library files are served with the real bytes their info sizes were computed from.
        company.files.push_back({ f.folder, f.name, f.bytes });
    }
    Value libraryCategories
        = Value::array({ object({ { "cateID", "1" }, { "cateName", "Brochures" }, { "cateOrdering", "1" },
                             { "catePublished", "1" }, { "parentId", "0" } }),
            object({ { "cateID", "2" }, { "cateName", "Videos" }, { "cateOrdering", "2" }, { "catePublished", "1" },
                { "parentId", "0" } }),
            object({ { "cateID", "3" }, { "cateName", "Forms" }, { "cateOrdering", "3" }, { "catePublished", "1" },
                { "parentId", "1" } }) });
    // The file reply: files, categories, then an object with an empty keyIDS.
    company.contents["syncData:file"] = Value::array({ libraryFiles, libraryCategories, object({ { "keyIDS", "" } }) });
    company.contents["syncData:file:changes"]
        = Value::array({ Value::array(), Value::array(), object({ { "keyIDS", "" } }) });

    const char* names[] = { "Anna Berg", "Chen Wei", "Lukas Brandt", "Maria Rossi", "Omar Haddad", "Sofia Lind",
        "Tom Hale", "Yuki Sato" };
    Value customers = Value::array();
    Value addresses = Value::array();
    Value contacts = Value::array();
    // 24 customers, ids 100 to 123; the eight names repeat, numbered from their second round on: i
    // 9 gives "Chen Wei 2".
    for (int i = 0; i < 24; ++i) {
        int id = 100 + i;
        std::string name = std::string(names[i % 8]) + (i >= 8 ? " " + text(i / 8 + 1) : "");
        // The discount cycles 0, 5, 10, 15 with i; the phone is attribute field 1 and the city
        // field 5, matching the field list below.
        customers.append(object({ { "customerId", text(id) }, { "customerName", name }, { "customerPublish", "1" },
            { "customerOrdering", text(i) }, { "customerDiscount", text(i % 4 * 5) },
            { "attributes",
                Value::array({ object({ { "attributeId", text(id * 10 + 1) }, { "attributeFieldsId", "1" },
                                   { "attributeValue", "555-01" + padded(i, 2) } }),
                    object({ { "attributeId", text(id * 10 + 2) }, { "attributeFieldsId", "5" },
                        { "attributeValue", "Oslo" } }) }) } }));
        addresses.append(
            object({ { "id", text(id) }, { "customer_id", text(id) }, { "address", text(i + 1) + " Main Street" },
                { "city", i % 2 ? "Oslo" : "Bergen" }, { "state", "Norway" }, { "zip_code", text(1000 + i) } }));
        // Split at the first space: "Chen Wei 2" gives "Chen" and "Wei 2".
        contacts.append(object({ { "customerId", text(id) }, { "contactId", text(id) },
            { "firstName", name.substr(0, name.find(' ')) }, { "lastName", name.substr(name.find(' ') + 1) },
            { "jobTitle", "Buyer" }, { "email", "buyer" + text(i) + "@example.test" } }));
    }
    // Seven fields with ids 1 to 7 in this order, so field 1 is Phone and field 5 is City.
    const char* customerFields[]
        = { "Phone", "Bank Account", "Active", "Address", "City", "State/Province/Region", "Zip Code" };
    Value customerFieldList = Value::array();
    for (int i = 0; i < 7; ++i) {
        customerFieldList.append(object({ { "attributeFieldsId", text(i + 1) }, { "attributeName", customerFields[i] },
            { "data_type", "text" }, { "display", "1" }, { "published", "1" } }));
    }
    company.contents["syncData:customer"] = Value::array({ customers, customerFieldList, addresses, contacts });
    company.contents["syncData:customer:changes"]
        = Value::array({ Value::array(), Value::array(), Value::array(), Value::array() });

    // Files: two pictures per product (a few colours, so the bytes are shared), covers, skin.
    std::vector<std::string> fulls, thumbs;
    // Eight colours, each as full picture and thumbnail; product id % 8 picks one, so products
    // eight apart share the same bytes.
    for (int c = 0; c < 8; ++c) {
        fulls.push_back(png(320, 220, static_cast<uint8_t>(40 + c * 25), static_cast<uint8_t>(200 - c * 20), 160));
        thumbs.push_back(png(160, 110, static_cast<uint8_t>(40 + c * 25), static_cast<uint8_t>(200 - c * 20), 160));
    }
    for (int id = 1; id <= products; ++id) {
        std::string stem = "p" + padded(id, 5);
        company.files.push_back({ "product", stem + ".png", fulls[size_t(id % 8)] });
        company.files.push_back({ "product", stem + "_t.png", thumbs[size_t(id % 8)] });
    }
    // One cover per library file, its green channel 60 times the id (60 to 240), named as the
    // record's coverImage.
    for (const auto& f : library)
        company.files.push_back({ "library/cover_image", "cover" + text(f.id) + ".png",
            png(200, 260, 90, static_cast<uint8_t>(60 * f.id), 200) });
    // The skin archive's folder is empty, so it sits directly under files/<client>/.
    company.files.push_back({ "", "SkinImages.zip",
        // Bars and backgrounds are plain: they are stretched over whole
        // screens and under titles, where a band would cross the letters.
        zipOf(scratch,
            { { "SkinImages/topbar-bg.png", png(64, 44, 30, 70, 120, false) },
                { "SkinImages/titlebar.png", png(64, 55, 230, 230, 236, false) },
                { "SkinImages/bg-welcome.png", png(256, 188, 24, 52, 92, false) },
                { "SkinImages/homelogo.png", png(180, 60, 200, 120, 30) } }) });
    (void)client;
    return company;
}

// ---- The company folder ----

// The list of what the tool wrote into a company folder. Only what it names
// is ever replaced or removed: a folder may hold other things of the user's.
constexpr const char* kWrittenList = ".corvelle-sample-company";

// A client id is a folder of the company: one name, not a way out of it.
bool isFolderName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::none_of(name.begin(), name.end(),
        [](char c) { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// A listed name that stays inside the company folder.
bool staysInside(const fs::path& relative)
{
    if (relative.empty() || !relative.is_relative())
        return false;
    return std::none_of(relative.begin(), relative.end(), [](const fs::path& part) { return part == ".."; });
}

// What the tool wrote into `dir` before, from its list; nothing for a new or
// empty folder. A folder that holds other things and no list is not the
// tool's to write into.
std::optional<std::set<std::string>> earlierFiles(const fs::path& dir, std::string& why)
{
    std::error_code error;
    auto status = fs::status(dir, error);
    // A path with no file behind it is a new company with nothing written earlier.
    if (!fs::exists(status))
        return std::set<std::string>();
    if (!fs::is_directory(status)) {
        why = dir.string() + " is not a folder";
        return std::nullopt;
    }
    fs::path list = dir / kWrittenList;
    // Without the list only an empty folder is taken; a folder that cannot be read is reported
    // with the system's reason rather than as holding foreign files.
    if (!fs::is_regular_file(list, error)) {
        if (fs::is_empty(dir, error) && !error)
            return std::set<std::string>();
        why = dir.string()
            + (error ? " cannot be read: " + error.message()
                     : " holds files this tool did not write; give a new or empty folder, or a company it wrote");
        return std::nullopt;
    }
    std::set<std::string> files;
    std::ifstream in(list);
    // Empty lines, '#' lines and names that would leave the folder are skipped, so an edited list
    // cannot make the tool remove anything outside the company.
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#' && staysInside(fs::path(line)))
            files.insert(line);
    }
    return files;
}

// The heading starts with '#', which earlierFiles skips on reading.
bool writeList(const fs::path& dir, const std::set<std::string>& files)
{
    std::string text = "# The files corvelle-sample-company wrote here: the only ones it replaces or removes.\n";
    for (const auto& file : files)
        text += file + "\n";
    return writeFile(dir / kWrittenList, text);
}

// Writes the company into `dir`, replacing what the tool wrote there before
// and nothing else.
bool writeCompany(
    const fs::path& dir, const std::string& client, const Company& company, const std::set<std::string>& earlier)
{
    // Pairs of relative name and bytes; generated JSON lives in `texts`, whose list nodes keep
    // their place as more are added, so the pointers stay valid where a growing vector would move
    // them.
    std::vector<std::pair<std::string, const std::string*>> files;
    std::list<std::string> texts;
    for (const auto& [command, content] : company.contents) {
        std::string name = command;
        std::replace(name.begin(), name.end(), ':', '@');
        auto json = QDJsonWriter().stringWithObject(content);
        if (!json) {
            std::fprintf(
                stderr, "corvelle-sample-company: the reply to %s cannot be written as JSON\n", command.c_str());
            return false;
        }
        texts.push_back(*json);
        files.emplace_back("content/" + name + ".json", &texts.back());
    }
    // Written through the JSON writer, so a client id holding a quote comes out escaped.
    auto accounts = QDJsonWriter().stringWithObject(object({ { client + "/sales1", "secret" } }));
    if (!accounts) {
        std::fprintf(stderr, "corvelle-sample-company: the account of %s cannot be written as JSON\n", client.c_str());
        return false;
    }
    texts.push_back(*accounts);
    files.emplace_back("accounts.json", &texts.back());
    for (const auto& file : company.files)
        files.emplace_back((fs::path("files") / client / file.folder / file.name).string(), &file.bytes);

    // The names in the same relative form as the list, so earlier and new entries compare as
    // strings.
    std::set<std::string> now;
    for (const auto& file : files)
        now.insert(file.first);
    // Listed first with the earlier ones: a run cut short leaves a folder the next run may still replace.
    std::set<std::string> both = earlier;
    both.insert(now.begin(), now.end());
    if (!writeList(dir, both)) {
        std::fprintf(stderr, "corvelle-sample-company: cannot write into %s\n", dir.string().c_str());
        return false;
    }
    // A failing write stops the run with the combined list still on disk, so the next run can
    // replace everything either run wrote.
    for (const auto& [name, bytes] : files) {
        if (!writeFile(dir / name, *bytes)) {
            std::fprintf(stderr, "corvelle-sample-company: cannot write %s\n", (dir / name).string().c_str());
            return false;
        }
    }
    // What an earlier run wrote and this one did not (a larger catalogue, another client) goes, with the
    // folders it leaves empty.
    for (const auto& name : earlier) {
        if (now.count(name))
            continue;
        std::error_code error;
        fs::path path = dir / name;
        // Only files and links are removed, a link itself and not what it points to; a listed name
        // that is now a folder is left.
        if (!fs::is_directory(fs::symlink_status(path, error)))
            fs::remove(path, error);
        // Climbs from the file's folder towards `dir`, removing each folder that is now empty and
        // stopping at the first that is not, cannot be read or cannot be removed: with p00001 and
        // p00002 left, product stays.
        for (fs::path folder = path.parent_path(); folder != dir && folder.has_relative_path();
             folder = folder.parent_path()) {
            if (!fs::is_empty(folder, error) || error || !fs::remove(folder, error))
                break;
        }
    }
    // The final list names only this run's files, so the removed ones are no longer claimed.
    if (!writeList(dir, now)) {
        std::fprintf(stderr, "corvelle-sample-company: cannot write into %s\n", dir.string().c_str());
        return false;
    }
    return true;
}

// A private scratch folder of the run's, under the system's temporary folder.
std::optional<fs::path> makeScratch(const char* stem)
{
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / (std::string(stem) + "-XXXXXX")).string();
    if (error || !::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "corvelle-sample-company: cannot make a scratch folder in the temporary folder\n");
        return std::nullopt;
    }
    return fs::path(pattern);
}

// ---- The demo archive ----

const char* localFolder(const std::string& serverFolder)
{
    if (serverFolder == "product")
        return "ProductImages";
    if (serverFolder == "library/cover_image")
        return "LibraryImages";
    if (serverFolder == "library/pdf")
        return "Pdf";
    if (serverFolder == "library/vedio")
        return "Video";
    if (serverFolder == "library/word")
        return "Word";
    return nullptr;
}

// Assembles one demo client folder with 40 products through the application's own session, data
// layer and reply decoders.
bool writeDemoClient(const fs::path& documents, const std::string& client, const fs::path& scratch, const Media& media)
{
    Company company = makeCompany(client, 40, scratch, media);
    // A fresh session names this client first; the data model is released and made again after it,
    // so it is made for this client and not the one before.
    LoginMode::freeInstance();
    auto session = LoginMode::sharedInstance();
    session->setClientID(client);
    session->setAcountID(std::string("DEMO"));
    DataAccessManager::releaseDataModel();
    auto data = DataAccessManager::sharedDataModel();
    SyncModel::sharedInstance()->createAllDirectorys();

    // Wraps content in a reply with a 200 result, the shape the decoders take.
    auto envelope = [](const Value& content) {
        return std::optional<Value>(object({ { "content", content },
            { "results", Value::array({ object({ { "status", "200" }, { "message", "" }, { "detail", "" } }) }) } }));
    };
    // The tables go through the same decoders as a synchronisation's replies.
    auto p = std::dynamic_pointer_cast<SyncAllTableRst>(
        RequestSyncAllTable().RequestDecode(envelope(company.contents["syncData:product"])));
    auto f = std::dynamic_pointer_cast<SyncFileTableRst>(
        RequestSyncFileTable().RequestDecode(envelope(company.contents["syncData:file"])));
    auto c = std::dynamic_pointer_cast<SyncCustomerTableRst>(
        RequestSyncCustomerTable().RequestDecode(envelope(company.contents["syncData:customer"])));
    // A table that does not decode as its result type fails the client without a message.
    if (!p || !f || !c)
        return false;
    // The saves run in order and stop at the first failure.
    bool saved = data->saveToDatabaseProduct(listOf(p->productTable))
        && data->saveToDatabaseProductAttribute(listOf(p->productAttributeTable))
        && data->saveToDatabaseFieldsProductAttribute(listOf(p->fieldsAttributeTable))
        && data->saveToDatabasePxrefC(listOf(p->productCategoryXrefTable))
        && data->saveToDatabasePrice(listOf(p->productPriceTable))
        && data->saveToDatabaseProductrelated(listOf(p->productRelatedTable))
        && data->saveToDatabaseImage(listOf(p->imagesTable)) && data->saveToDatabaseCategory(listOf(p->categoryTable))
        && data->saveToDatabaseProductRelatedFile(listOf(p->productRelatedFilesTable))
        && data->saveToDatabaseProductTag(listOf(p->productTagTable))
        && data->saveToDatabaseProductRelatedTag(listOf(p->productRelateTagTable))
        && data->saveToDatabaseLibraryFiles(listOf(f->libFileTable))
        && data->saveToDatabaseLibraryCategory(listOf(f->libCategoryTable))
        && data->saveToDatabaseCustomer(listOf(c->customerTable))
        && data->saveToDatabaseCustomerAttribute(listOf(c->customerAttributeTable))
        && data->saveToDatabaseFieldsCustomerAttribute(listOf(c->fieldsAttributeTable))
        && data->saveToDatabaseCustomerAddress(listOf(c->customerAddressTable))
        && data->saveToDatabaseCustomerContact(listOf(c->customerContactTable));
    if (!saved) {
        std::fprintf(stderr, "corvelle-sample-company: the tables of %s were not saved\n", client.c_str());
        return false;
    }

    // Every module is switched on except sync; the configuration goes through the same decoder and
    // into the configuration store.
    Value config = object({ { "configuration",
                                object({ { "home", "1" }, { "category", "1" }, { "customer", "1" },
                                    { "inventory", "1" }, { "library", "1" }, { "order", "1" }, { "sync", "0" } }) },
        { "appConfiguration", object({ { "dateformat", "MM/dd/yy" }, { "modifyprice", "1" } }) },
        { "settings", object({ { "view_type", "normal" }, { "order_method", "1" } }) } });
    auto rows = std::dynamic_pointer_cast<ConfigRst>(RequestConfig().RequestDecode(envelope(config)));
    if (!rows)
        return false;
    if (!ConfigManager::sharedInstance()->syncConfigData(OptionalEntityList<ConfigEntity>(rows->configTable))) {
        std::fprintf(stderr, "corvelle-sample-company: the configuration of %s was not saved\n", client.c_str());
        return false;
    }
    // Read back, so a configuration stored without its row or its description fails here.
    auto stored = ConfigManager::sharedInstance()->queryConfig();
    if (!stored || !stored->desc) {
        std::fprintf(stderr, "corvelle-sample-company: no configuration row for %s\n", client.c_str());
        return false;
    }

    fs::path folder = documents / client;
    for (const auto& file : company.files) {
        // The skin archive is written into the client folder and unpacked over it; the archive
        // stays beside what it unpacked, so the demo archive carries it too.
        if (file.name == "SkinImages.zip") {
            fs::path archive = folder / "SkinImages.zip";
            writeFile(archive, file.bytes);
            ZipWrapper zip;
            bool unpacked = zip.UnzipOpenFile(archive.string()) && zip.UnzipFileToOverWrite(folder.string(), true);
            zip.UnzipCloseFile();
            if (!unpacked)
                return false;
            continue;
        }
        // Other files go to their local folder; those without one are not copied.
        if (const char* local = localFolder(file.folder))
            writeFile(folder / local / file.name, file.bytes);
    }
    // The shared configuration and sync instances are dropped so the next client gets new ones;
    // the user data reset goes through a fresh configuration manager, which is then dropped as
    // well.
    ConfigManager::freeInstance();
    SyncModel::freeInstance();
    ConfigManager::sharedInstance()->resetUserData();
    ConfigManager::freeInstance();
    return true;
}

// Builds both demo clients in a scratch home, zips its Documents folder with paths relative to it,
// and puts the zip at `out` only when every step succeeded; the scratch folder goes either way.
bool writeDemoArchive(const fs::path& out, const fs::path& bundle)
{
    auto made = makeScratch("corvelle-demo");
    if (!made)
        return false;
    const fs::path scratch = *made;
    fs::path home = scratch / "home";
    fs::create_directories(home / "Documents");
    // Home and bundle are set before anything reads them, so the clients are written under the
    // scratch home.
    AppEnvironment::setHomeDirectory(home.string());
    AppEnvironment::setBundleDirectory(bundle.string());
    auto media = makeMedia(scratch);
    bool ok = media.has_value();
    for (const char* client : { LoginMode::kDemoClientFirst, LoginMode::kDemoClientSecond })
        ok = ok && writeDemoClient(home / "Documents", client, scratch, *media);
    if (ok) {
        fs::path temporary = out.string() + ".tmp";
        fs::remove(temporary);
        ZipWrapper zip;
        ok = zip.CreateZipFile2(temporary.string());
        std::vector<fs::path> entries;
        for (const auto& entry : fs::recursive_directory_iterator(home / "Documents")) {
            if (entry.is_regular_file())
                entries.push_back(entry.path());
        }
        // Sorted so the entries come in the same order on every run.
        std::sort(entries.begin(), entries.end());
        for (const auto& path : entries)
            ok = zip.addFileToZipNewname(path.string(), fs::relative(path, home / "Documents").string()) && ok;
        ok = zip.CloseZipFile2() && ok;
        // Built as .tmp beside `out` and renamed only when complete, so a failed run never leaves
        // its archive at `out`.
        if (ok)
            fs::rename(temporary, out);
    }
    fs::remove_all(scratch);
    return ok;
}

}  // namespace

namespace {

// An empty problem prints only the usage lines; the status is 2 in every case, the status the
// tests expect for refused arguments.
int usage(const std::string& problem)
{
    if (!problem.empty())
        std::fprintf(stderr, "corvelle-sample-company: %s\n", problem.c_str());
    std::fprintf(stderr,
        "usage: corvelle-sample-company --company DIR [--products N] [--client ID]\n"
        "       corvelle-sample-company --demo-archive OUT.zip --bundle BUNDLE\n");
    return 2;
}

// The folder is checked before anything is made, so a refused folder is left untouched; the
// scratch folder is removed whatever the outcome, and the status is 0 or 1.
int writeCompanyFolder(std::string folder, const std::string& client, int products)
{
    // "company/" names the folder "company".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const fs::path dir = folder;
    std::string why;
    auto earlier = earlierFiles(dir, why);
    if (!earlier) {
        std::fprintf(stderr, "corvelle-sample-company: %s\n", why.c_str());
        return 1;
    }
    std::error_code error;
    fs::create_directories(dir, error);
    // create_directories on an existing folder is no error; the check then catches a path it could
    // not turn into a folder.
    if (error || !fs::is_directory(dir, error)) {
        std::fprintf(stderr, "corvelle-sample-company: cannot make the folder %s: %s\n", dir.string().c_str(),
            error ? error.message().c_str() : "it is not a folder");
        return 1;
    }
    auto scratch = makeScratch("corvelle-sample-company");
    if (!scratch)
        return 1;
    bool ok = false;
    // With no clip nothing is written and the run fails with 1.
    if (auto media = makeMedia(*scratch))
        ok = writeCompany(dir, client, makeCompany(client, products, *scratch, *media), *earlier);
    fs::remove_all(*scratch, error);
    return ok ? 0 : 1;
}

}  // namespace

// Options come in pairs of name and value, in any order; a later one overrides an earlier one.
int main(int argc, char** argv)
{
    std::string company, demo, bundle, client = "ACME";
    int products = 300;
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        // A last option without its value: "--company" alone says "--company needs a value".
        if (i + 1 >= argc)
            return usage(option + " needs a value");
        const std::string value = argv[i + 1];
        if (option == "--company") {
            company = value;
        } else if (option == "--demo-archive") {
            demo = value;
        } else if (option == "--bundle") {
            bundle = value;
        } else if (option == "--client") {
            client = value;
        } else if (option == "--products") {
            char* end = nullptr;
            errno = 0;
            long n = std::strtol(value.c_str(), &end, 10);
            // Refused: an empty value, trailing characters ("many" stops at 'm'), overflow (errno
            // set) or a count outside 1 to 1,000,000.
            if (value.empty() || *end || errno || n < 1 || n > 1000000)
                return usage("--products takes a number of products from 1 to 1000000, not \"" + value + "\"");
            products = static_cast<int>(n);
        } else {
            return usage("unknown option " + option);
        }
    }
    // Exactly one of --company and --demo-archive, and --bundle with the archive; otherwise only
    // the usage is printed.
    if (company.empty() == demo.empty() || (!demo.empty() && bundle.empty()))
        return usage("");
    // Checked for both modes before anything is written.
    if (!isFolderName(client))
        return usage("the client id \"" + client + "\" is not a folder name (no \"/\", \"..\" or control characters)");
    if (!company.empty())
        return writeCompanyFolder(company, client, products);
    // The demo clients are written by the session and the data layer as the
    // application assembles them (the data layer learns from the session who
    // is signed in).
    Composition::installScreens();
    return writeDemoArchive(demo, bundle) ? 0 : 1;
}
