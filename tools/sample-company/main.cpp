// Writes the sample company the fake company server serves, and the demo
// archive of the application bundle. Everything is made from fixed rules, so
// two runs give the same bytes.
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

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

struct File {
    std::string folder;  // the server folder ("product", "library/pdf", ...; "" for the skin)
    std::string name;
    std::string bytes;
};

Value object(std::initializer_list<std::pair<std::string, Value>> items) { return Value::dictionary(items); }

std::string text(int n) { return std::to_string(n); }

std::string padded(int n, int width)
{
    std::string s = std::to_string(n);
    return std::string(s.size() < size_t(width) ? size_t(width) - s.size() : 0, '0') + s;
}

// ---- PNG: a solid picture, with a darker band or plain, written by hand ----

void putBig32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xff));
}

void chunk(std::string& out, const char* type, const std::string& data)
{
    putBig32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    putBig32(out,
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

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

// ---- The company ----

struct Company {
    std::map<std::string, Value> contents;
    std::vector<File> files;
};

constexpr int kCategories = 12;
constexpr double kDay = 86400;
// 2014-05-01 00:00:00 UTC: discounts run from a month before to a month after.
constexpr double kDiscountMiddle = 1398902400;

Value productRecord(int id, bool withImages)
{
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
        product.set("discountEndDate", Value(kDiscountMiddle + (id % 10 == 0 ? 30 * kDay : -10 * kDay)));
    }
    if (withImages) {
        std::string stem = "p" + padded(id, 5);
        product.set("images",
            Value::array({ object({ { "imageID", text(id) }, { "keyID", text(id) }, { "keyType", "product" },
                { "thumbAddress", stem + "_t.png" }, { "fullAddress", stem + ".png" }, { "isDefault", "1" },
                { "imagePublish", "1" }, { "imageOrdering", "1" } }) }));
    }
    return product;
}

Company makeCompany(const std::string& client, int products, const fs::path& scratch)
{
    Company company;
    Value productList = Value::array();
    for (int id = 1; id <= products; ++id)
        productList.append(productRecord(id, true));
    Value categories = Value::array();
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
    Value relatedFiles
        = Value::array({ object({ { "productId", "1" }, { "productSku", "SKU-00001" }, { "fileId", "1" } }),
            object({ { "productId", "2" }, { "productSku", "SKU-00002" }, { "fileId", "3" } }) });
    Value tags = Value::array({ object({ { "id", "1" }, { "tagName", "New" } }),
        object({ { "id", "2" }, { "tagName", "Popular" } }), object({ { "id", "3" }, { "tagName", "Outdoor" } }) });
    Value tagLinks = Value::array();
    for (int id = 1; id <= std::min(products, 60); ++id)
        tagLinks.append(object({ { "tagId", text(1 + id % 3) }, { "productId", text(id) } }));
    Value productContent = Value::array({ productList, categories, fields, relatedFiles, tags, tagLinks });
    company.contents["syncData:product"] = productContent;
    company.contents["syncData:product:changes"]
        = Value::array({ Value::array(), Value::array(), Value::array(), relatedFiles, tags, tagLinks });

    struct LibraryFile {
        int id;
        const char* title;
        const char* name;
        const char* type;
        const char* folder;
        int category;
    };
    const LibraryFile library[] = {
        { 1, "Catalogue", "catalogue.pdf", "PDF", "library/pdf", 1 },
        { 2, "Price list (protected)", "pricelist.pdf", "PDF", "library/pdf", 1 },
        { 3, "Showroom tour", "showroom.mp4", "VEDIO", "library/vedio", 2 },
        { 4, "Order form", "orderform.docx", "WORD", "library/word", 3 },
    };
    Value libraryFiles = Value::array();
    for (const auto& f : library) {
        libraryFiles.append(object({ { "id", text(f.id) }, { "title", f.title }, { "fileName", f.name },
            { "category", text(f.category) }, { "type", f.type }, { "date", "2014-05-0" + text(f.id) + " 09:00:00" },
            { "description", std::string("The ") + f.title }, { "ordering", text(f.id) }, { "publish", "1" },
            { "coverImage", "cover" + text(f.id) + ".png" },
            { "info", std::string(f.type) + (f.id == 3 ? ",00:42" : "") } }));
    }
    Value libraryCategories
        = Value::array({ object({ { "cateID", "1" }, { "cateName", "Brochures" }, { "cateOrdering", "1" },
                             { "catePublished", "1" }, { "parentId", "0" } }),
            object({ { "cateID", "2" }, { "cateName", "Videos" }, { "cateOrdering", "2" }, { "catePublished", "1" },
                { "parentId", "0" } }),
            object({ { "cateID", "3" }, { "cateName", "Forms" }, { "cateOrdering", "3" }, { "catePublished", "1" },
                { "parentId", "1" } }) });
    company.contents["syncData:file"] = Value::array({ libraryFiles, libraryCategories, object({ { "keyIDS", "" } }) });
    company.contents["syncData:file:changes"]
        = Value::array({ Value::array(), Value::array(), object({ { "keyIDS", "" } }) });

    const char* names[] = { "Anna Berg", "Chen Wei", "Lukas Brandt", "Maria Rossi", "Omar Haddad", "Sofia Lind",
        "Tom Hale", "Yuki Sato" };
    Value customers = Value::array();
    Value addresses = Value::array();
    Value contacts = Value::array();
    for (int i = 0; i < 24; ++i) {
        int id = 100 + i;
        std::string name = std::string(names[i % 8]) + (i >= 8 ? " " + text(i / 8 + 1) : "");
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
        contacts.append(object({ { "customerId", text(id) }, { "contactId", text(id) },
            { "firstName", name.substr(0, name.find(' ')) }, { "lastName", name.substr(name.find(' ') + 1) },
            { "jobTitle", "Buyer" }, { "email", "buyer" + text(i) + "@example.test" } }));
    }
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

    // Files: two pictures per product (a few colours, so the bytes are shared), covers, documents, skin.
    std::vector<std::string> fulls, thumbs;
    for (int c = 0; c < 8; ++c) {
        fulls.push_back(png(320, 220, static_cast<uint8_t>(40 + c * 25), static_cast<uint8_t>(200 - c * 20), 160));
        thumbs.push_back(png(160, 110, static_cast<uint8_t>(40 + c * 25), static_cast<uint8_t>(200 - c * 20), 160));
    }
    for (int id = 1; id <= products; ++id) {
        std::string stem = "p" + padded(id, 5);
        company.files.push_back({ "product", stem + ".png", fulls[size_t(id % 8)] });
        company.files.push_back({ "product", stem + "_t.png", thumbs[size_t(id % 8)] });
    }
    for (const auto& f : library)
        company.files.push_back({ "library/cover_image", "cover" + text(f.id) + ".png",
            png(200, 260, 90, static_cast<uint8_t>(60 * f.id), 200) });
    fs::path pdf = scratch / "catalogue.pdf";
    PDFFixtures::writeReaderDocument(pdf.string());
    company.files.push_back({ "library/pdf", "catalogue.pdf", readFile(pdf) });
    PDFFixtures::writeReaderDocument(pdf.string(), "open", "owner");
    company.files.push_back({ "library/pdf", "pricelist.pdf", readFile(pdf) });
    fs::remove(pdf);
    fs::remove(pdf.string() + ".base.pdf");
    // The leading boxes of an MP4 file; enough to be told from other files by its type.
    std::string movie = std::string("\0\0\0\x18"
                                    "ftypmp42\0\0\0\0mp42isom",
                            24)
        + std::string("\0\0\0\x08"
                      "free",
            8)
        + std::string("\0\0\0\x10"
                      "mdat",
            8)
        + std::string(8, '\x11');
    company.files.push_back({ "library/vedio", "showroom.mp4", movie });
    company.files.push_back({ "library/word", "orderform.docx",
        zipOf(scratch,
            { { "[Content_Types].xml",
                  "<?xml version=\"1.0\"?><Types "
                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>" },
                { "word/document.xml",
                    "<?xml version=\"1.0\"?><w:document "
                    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                    "<w:body><w:p><w:r><w:t>Order form</w:t></w:r></w:p></w:body></w:document>" } }) });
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
    if (!fs::exists(status))
        return std::set<std::string>();
    if (!fs::is_directory(status)) {
        why = dir.string() + " is not a folder";
        return std::nullopt;
    }
    fs::path list = dir / kWrittenList;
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
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#' && staysInside(fs::path(line)))
            files.insert(line);
    }
    return files;
}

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
    auto accounts = QDJsonWriter().stringWithObject(object({ { client + "/sales1", "secret" } }));
    if (!accounts) {
        std::fprintf(stderr, "corvelle-sample-company: the account of %s cannot be written as JSON\n", client.c_str());
        return false;
    }
    texts.push_back(*accounts);
    files.emplace_back("accounts.json", &texts.back());
    for (const auto& file : company.files)
        files.emplace_back((fs::path("files") / client / file.folder / file.name).string(), &file.bytes);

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
        if (!fs::is_directory(fs::symlink_status(path, error)))
            fs::remove(path, error);
        for (fs::path folder = path.parent_path(); folder != dir && folder.has_relative_path();
             folder = folder.parent_path()) {
            if (!fs::is_empty(folder, error) || error || !fs::remove(folder, error))
                break;
        }
    }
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

bool writeDemoClient(const fs::path& documents, const std::string& client, const fs::path& scratch)
{
    Company company = makeCompany(client, 40, scratch);
    LoginMode::freeInstance();
    auto session = LoginMode::sharedInstance();
    session->setClientID(client);
    session->setAcountID(std::string("DEMO"));
    DataAccessManager::releaseDataModel();
    auto data = DataAccessManager::sharedDataModel();
    SyncModel::sharedInstance()->createAllDirectorys();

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
    if (!p || !f || !c)
        return false;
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
    auto stored = ConfigManager::sharedInstance()->queryConfig();
    if (!stored || !stored->desc) {
        std::fprintf(stderr, "corvelle-sample-company: no configuration row for %s\n", client.c_str());
        return false;
    }

    fs::path folder = documents / client;
    for (const auto& file : company.files) {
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
        if (const char* local = localFolder(file.folder))
            writeFile(folder / local / file.name, file.bytes);
    }
    ConfigManager::freeInstance();
    SyncModel::freeInstance();
    ConfigManager::sharedInstance()->resetUserData();
    ConfigManager::freeInstance();
    return true;
}

bool writeDemoArchive(const fs::path& out, const fs::path& bundle)
{
    auto made = makeScratch("corvelle-demo");
    if (!made)
        return false;
    const fs::path scratch = *made;
    fs::path home = scratch / "home";
    fs::create_directories(home / "Documents");
    AppEnvironment::setHomeDirectory(home.string());
    AppEnvironment::setBundleDirectory(bundle.string());
    bool ok = true;
    for (const char* client : { LoginMode::kDemoClientFirst, LoginMode::kDemoClientSecond })
        ok = writeDemoClient(home / "Documents", client, scratch) && ok;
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
        std::sort(entries.begin(), entries.end());
        for (const auto& path : entries)
            ok = zip.addFileToZipNewname(path.string(), fs::relative(path, home / "Documents").string()) && ok;
        ok = zip.CloseZipFile2() && ok;
        if (ok)
            fs::rename(temporary, out);
    }
    fs::remove_all(scratch);
    return ok;
}

}  // namespace

namespace {

int usage(const std::string& problem)
{
    if (!problem.empty())
        std::fprintf(stderr, "corvelle-sample-company: %s\n", problem.c_str());
    std::fprintf(stderr,
        "usage: corvelle-sample-company --company DIR [--products N] [--client ID]\n"
        "       corvelle-sample-company --demo-archive OUT.zip --bundle BUNDLE\n");
    return 2;
}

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
    if (error || !fs::is_directory(dir, error)) {
        std::fprintf(stderr, "corvelle-sample-company: cannot make the folder %s: %s\n", dir.string().c_str(),
            error ? error.message().c_str() : "it is not a folder");
        return 1;
    }
    auto scratch = makeScratch("corvelle-sample-company");
    if (!scratch)
        return 1;
    bool ok = writeCompany(dir, client, makeCompany(client, products, *scratch), *earlier);
    fs::remove_all(*scratch, error);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string company, demo, bundle, client = "ACME";
    int products = 300;
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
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
            if (value.empty() || *end || errno || n < 1 || n > 1000000)
                return usage("--products takes a number of products from 1 to 1000000, not \"" + value + "\"");
            products = static_cast<int>(n);
        } else {
            return usage("unknown option " + option);
        }
    }
    if (company.empty() == demo.empty() || (!demo.empty() && bundle.empty()))
        return usage("");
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
