/*
 * Tests PublicFunction's formatting, server settings, file URLs and local paths, plus SharedUDID
 * and the order and file entities' arithmetic. FrameHelpers gives each test a fresh temporary home
 * with its own pasteboard folder, an empty identifier cache, a silenced log and a LoginMode with a
 * fixed client ID. Paths and URLs under test are built from that client ID and from user-defaults
 * keys that the tests set right before each call.
 */
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SharedUDID.h"
#include "Database/QuoteOrderEntity.h"
#include "Database/corvelle_library_files_Entity.h"
#include "Database/corvelle_product_price_Entity.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/ServerInfo.h"
#include "Platform/Foundation/AppEnvironment.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIPasteboard.h"

#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using FileType = PublicFunction::FileType;

class FrameHelpers : public ::testing::Test {
protected:
    // The home comes first because the pasteboard folder and later file paths lie inside it.
    // Forgetting the cached identifier makes each test read the pasteboard slots afresh. LoginMode
    // is freed before its client ID is set, so no earlier test's login values remain.
    void SetUp() override
    {
        temporaryHome.emplace();
        home = temporaryHome->path();
        UIPasteboard::setSharedFolder(home + "/Pasteboards");
        SharedUDID::forgetCachedValue();
        // A capture that does nothing keeps log output out of the test run.
        NSLogSetCapture([](const std::string&) {});
        LoginMode::freeInstance();
        LoginMode::sharedInstance()->setClientID(std::string("Acme"));
    }
    void TearDown() override
    {
        // Teardown goes in reverse, removing the home last.
        LoginMode::freeInstance();
        NSLogSetCapture(nullptr);
        temporaryHome.reset();
    }
    // Held as an optional so the home is made in SetUp and removed in TearDown.
    std::optional<TemporaryHome> temporaryHome;
    std::string home;
};

TEST_F(FrameHelpers, NumberAndPriceFormatting)
{
    struct IntCase {
        long value;
        const char* text;
    };
    // Thousands are grouped with commas, and negative values become "0".
    for (const auto& c :
        { IntCase { 1000, "1,000" }, IntCase { 999, "999" }, IntCase { 1000000, "1,000,000" }, IntCase { -5, "0" } })
        EXPECT_EQ(PublicFunction::intFormate(c.value), c.text);
    struct DoubleCase {
        double value;
        const char* text;
    };
    // Two decimals with rounding: 1234567.891 becomes "1,234,567.89". Both 0.004 and negative
    // values give "0.00".
    for (const auto& c : { DoubleCase { 1234.5, "1,234.50" }, DoubleCase { 0.004, "0.00" },
             DoubleCase { -12.3, "0.00" }, DoubleCase { 1234567.891, "1,234,567.89" } })
        EXPECT_EQ(PublicFunction::doubleFormate(c.value), c.text);
    // The currency code must match case exactly. An unknown or missing code gives an empty string.
    EXPECT_EQ(PublicFunction::flagWithCurrency(std::string("CNY")), "¥");
    EXPECT_EQ(PublicFunction::flagWithCurrency(std::string("cny")), "");
    EXPECT_EQ(PublicFunction::flagWithCurrency(std::nullopt), "");
    // encryptMD5 gives the digest in uppercase hex and stringFromMD5 in lowercase. stringFromMD5
    // gives nullopt for empty input instead of a digest.
    EXPECT_EQ(PublicFunction::encryptMD5(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(MD5Addition::stringFromMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MD5Addition::stringFromMD5(""), std::nullopt);
}

TEST_F(FrameHelpers, DatesFollowTheInterfaceLanguage)
{
    // By default the date shows as MM/dd/yy. With language setting 2 it shows as yy/MM/dd, and a
    // missing date gives "".
    EXPECT_EQ(PublicFunction::formatDate(std::string("2013-05-07 10:00:00")), "05/07/13");
    NSUserDefaults::standardUserDefaults()->setIntegerForKey(2, "language");
    EXPECT_EQ(PublicFunction::formatDate(std::string("2013-05-07 10:00:00")), "13/05/07");
    EXPECT_EQ(PublicFunction::formatDate(std::nullopt), "");
    // MM/dd/yyyy HH:mm:ss becomes yyyy-MM-dd HH:mm:ss.
    EXPECT_EQ(PublicFunction::changeToServerFormatFromLocal(std::string("09/30/2014 16:45:00")), "2014-09-30 16:45:00");
}

TEST_F(FrameHelpers, ServerSettingsAndFileURLs)
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    // With Port 0 and an empty Path, GetServer falls back to port 48080 and an empty site. It also
    // sets the image port to 480 and writes that port back under ImagePort.
    defaults->setIntegerForKey(0, "Port");
    defaults->setObjectForKey(Value(""), "Path");
    auto server = PublicFunction::GetServer();
    EXPECT_EQ(server->httpPort, 48080);
    EXPECT_EQ(server->websiteServer, "");
    EXPECT_EQ(server->imageHttpPort, 480);
    EXPECT_EQ(server->imageWebsiteServer, "corvelle_saas");
    EXPECT_EQ(defaults->integerForKey("ImagePort"), 480);

    struct Case {
        const char* host;
        long port;
        FileType type;
        const char* url;
    };
    // The name is percent-encoded, and the folder follows the type: product/, library/pdf/ or
    // none. Scheme case is lowered. The port is left out only when it is that scheme's own
    // default, 80 for http or 443 for https.
    for (const auto& c :
        { Case { "img.example", 80, FileType::ProductImage,
              "http://img.example/corvelle_saas/images/Acme/product/a%20b.png" },
            Case { "img.example", 8080, FileType::Pdf,
                "http://img.example:8080/corvelle_saas/images/Acme/library/pdf/a%20b.png" },
            Case { "img.example", 8080, FileType::None, "http://img.example:8080/corvelle_saas/images/Acme/a%20b.png" },
            // The host setting may name the scheme; each scheme leaves out its own port only.
            Case { "https://img.example", 443, FileType::ProductImage,
                "https://img.example/corvelle_saas/images/Acme/product/a%20b.png" },
            Case { "HTTPS://img.example", 80, FileType::Pdf,
                "https://img.example:80/corvelle_saas/images/Acme/library/pdf/a%20b.png" },
            Case { "http://img.example", 443, FileType::None,
                "http://img.example:443/corvelle_saas/images/Acme/a%20b.png" } }) {
        SCOPED_TRACE(c.url);
        defaults->setObjectForKey(Value(c.host), "ImageIP");
        defaults->setIntegerForKey(c.port, "ImagePort");
        EXPECT_EQ(PublicFunction::fileURLWithNameFiletype(std::string("a b.png"), c.type), c.url);
    }
    defaults->setObjectForKey(Value("https://img.example"), "ImageIP");
    // rfind from position 0 returning 0 is a starts-with check.
    EXPECT_EQ(PublicFunction::forgetPassWordUrl().rfind("https://img.example/corvelle_saas/index.php?", 0), 0u);
    EXPECT_EQ(PublicFunction::editUserUrl().rfind("https://img.example/corvelle_saas/index.php?", 0), 0u);
    EXPECT_EQ(PublicFunction::fileURLWithNameFiletype(std::nullopt, FileType::ProductImage), std::nullopt);
    EXPECT_EQ(PublicFunction::getFileType("PDF"), FileType::Pdf);
    EXPECT_EQ(PublicFunction::getFileType("pdf"), FileType::Keynote);
    // The library cover path puts the client ID in lowercase under Documents.
    EXPECT_EQ(PublicFunction::filePathWithNameFiletype("x.png", FileType::LibraryCover),
        home + "/Documents/acme/LibraryImages/x.png");
}

// A PNG as wide as the number of points given, so a test can tell images apart.
void writeImage(const std::string& path, int width)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // An opaque 1-point-high context at scale 1 makes the pixel width equal width.
    UIGraphicsBeginImageContextWithOptions(CGSize { static_cast<CGFloat>(width), 1 }, true, 1);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    auto png = UIImagePNGRepresentation(image);
    ASSERT_TRUE(png);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

TEST_F(FrameHelpers, LocalImagesFallBackToTheirBundleImage)
{
    const std::string bundle = home + "/Bundle";
    // The bundle fallbacks are 1 wide for the generic image and 2 for the PDF icon. The local
    // files are 3 for the cover and 4 for the shot, and broken.png holds text only.
    writeImage(bundle + "/fileDefault.png", 1);
    writeImage(bundle + "/icon-default_pdf.png", 2);
    writeImage(PublicFunction::filePathWithNameFiletype("cover.png", FileType::LibraryCover), 3);
    writeImage(PublicFunction::filePathWithNameFiletype("shot.png", FileType::ProductImage), 4);
    std::ofstream(PublicFunction::filePathWithNameFiletype("broken.png", FileType::LibraryCover)) << "not an image";
    AppEnvironment::setBundleDirectory(bundle);
    struct Case {
        const char* name;
        FileType type;
        double width;
    };
    // A library file's own cover is used whatever its type. A missing or undecodable one falls
    // back to the PDF icon for PDFs and to the generic image otherwise. ProductImage looks only in
    // the product folder, so cover.png falls back to width 1, as any name does with None.
    for (const auto& c : { Case { "cover.png", FileType::Excel, 3 }, Case { "cover.png", FileType::Pdf, 3 },
             Case { "missing.png", FileType::Excel, 1 }, Case { "missing.png", FileType::Pdf, 2 },
             Case { "broken.png", FileType::Pdf, 2 }, Case { "shot.png", FileType::ProductImage, 4 },
             Case { "cover.png", FileType::ProductImage, 1 }, Case { "shot.png", FileType::None, 1 } }) {
        // The trace shows the type's numeric code.
        SCOPED_TRACE(std::string(c.name) + " as " + std::to_string(ClientFiles::fileTypeCode(c.type)));
        auto image = PublicFunction::getLocalImageFiletype(c.name, c.type);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size().width, c.width);
    }
}

TEST_F(FrameHelpers, SafeSizeFollowsTheDeviceCap)
{
    const std::string path = home + "/file";
    // An empty file is not safe. A size exactly at the device cap is, one byte over is not, and a
    // missing file is not.
    std::ofstream(path).close();
    EXPECT_FALSE(PublicFunction::safeSizeOfPath(path));
    std::filesystem::resize_file(path, static_cast<uintmax_t>(PublicFunction::getMaxSizeForDevice()));
    EXPECT_TRUE(PublicFunction::safeSizeOfPath(path));
    std::filesystem::resize_file(path, static_cast<uintmax_t>(PublicFunction::getMaxSizeForDevice()) + 1);
    EXPECT_FALSE(PublicFunction::safeSizeOfPath(path));
    EXPECT_FALSE(PublicFunction::safeSizeOfPath(home + "/missing"));
}

TEST_F(FrameHelpers, SharedIdentifierUsesAndFillsTheSlots)
{
    SharedUDIDError error;
    // The first call makes a 40-character identifier with code 0. It stores it in pasteboard slot
    // 0 and records that slot's name in user defaults.
    const std::string first = SharedUDID::valueWithError(&error);
    EXPECT_EQ(first.size(), 40u);
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(SharedUDID::_getDictFromPasteboard("org.SharedUDID.slot.0")["SharedUDID"].stringValue(), first);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->dictionaryForKey("SharedUDID")["SharedUDID_slot"].stringValue(),
        "org.SharedUDID.slot.0");
    // The second call is served from the cache and says so in the description.
    EXPECT_EQ(SharedUDID::valueWithError(&error), first);
    EXPECT_EQ(error.description, "SharedUDID in cache from first call");

    // Opting out gives 40 zeros and code 1.
    SharedUDID::setOptOut(true);
    EXPECT_EQ(SharedUDID::valueWithError(&error), std::string(40, '0'));
    EXPECT_EQ(error.code, 1);
}

TEST_F(FrameHelpers, SharedIdentifierAdoptsTheMostFrequentSlotAndReportsADiscrepancy)
{
    // Writes a slot that claims to come from another app, holding the given identifier.
    auto slot = [](const char* id, int n) {
        ValueDictionary d(std::initializer_list<ValueDictionary::Entry> {
            { "SharedUDID", Value(id) }, { "SharedUDID_appUID", Value("other-app") } });
        SharedUDID::_setDictForPasteboard(d, "org.SharedUDID.slot." + std::to_string(n));
    };
    slot("aaaa", 0);
    slot("aaaa", 1);
    slot("bbbb", 2);
    // Two slots hold "aaaa" and one holds "bbbb", so the most frequent value wins.
    EXPECT_EQ(SharedUDID::value(), "aaaa");

    SharedUDID::forgetCachedValue();
    // A user-defaults record that differs from the slots is adopted, and the mismatch is reported
    // as code 2.
    Value record = Value::dictionary({ { "SharedUDID", Value("cccc") } });
    NSUserDefaults::standardUserDefaults()->setObjectForKey(record, "SharedUDID");
    SharedUDIDError error;
    EXPECT_EQ(SharedUDID::valueWithError(&error), "cccc");
    EXPECT_EQ(error.code, 2);
}

TEST_F(FrameHelpers, RecordArithmetic)
{
    // New order numbers start with the account ID and an underscore.
    LoginMode::sharedInstance()->setAcountID(std::string("sales01"));
    auto order = std::make_shared<QuoteOrderEntity>();
    EXPECT_EQ(order->number->rfind("sales01_", 0), 0u);
    EXPECT_EQ(order->strDiscount(), "0.00");
    // Item a gives an original of 2×10 = 20 and a total of 2×8 = 16. Item b's negative prices add
    // nothing. A rate of 90 gives a discount of 16×0.9 = 14.4, shown as "$14.40" for USD, and
    // setDiscount then replaces it with 12.5.
    auto a = std::make_shared<QuoteOrderItemEntity>();
    a->quantity = 2;
    a->price = 10;
    a->finalPrice = 8;
    auto b = std::make_shared<QuoteOrderItemEntity>();
    b->quantity = 1;
    b->price = -1;
    b->finalPrice = -1;
    order->items = { a, b };
    order->currency = "USD";
    order->discountRat = 90;
    EXPECT_EQ(order->originalTotal(), 20);
    EXPECT_EQ(order->total(), 16);
    EXPECT_DOUBLE_EQ(order->discount(), 14.4);
    EXPECT_EQ(order->strDiscount(), "$14.40");
    order->setDiscount(12.5);
    EXPECT_EQ(order->discount(), 12.5);
    // A negative price shows as "-" with a rate of −1.
    EXPECT_EQ(b->strPrice(), "-");
    EXPECT_EQ(b->discontRat(), -1);
    a->serial = 3;
    b->serial = -7;
    // The next index is the highest serial plus one: 3 + 1 = 4. The negative serial plays no part.
    EXPECT_EQ(order->newItemIndex(), 4);
    // The copy keeps the discount and both items, but item serials restart at 0.
    auto copy = order->duplicateOrder();
    EXPECT_EQ(copy->discount(), 12.5);
    EXPECT_EQ(copy->items.size(), 2u);
    EXPECT_EQ(copy->items[0]->serial, 0);

    struct RateCase {
        double price;
        double finalPrice;
        double expected;
    };
    // The rate is final over price times 100: 150/200 gives 75. A zero price gives 0 rather than
    // dividing, and 2.259/3 gives 75.3 as a float.
    for (const auto& c : { RateCase { 200, 150, 75 }, RateCase { 0, 0, 0 },
             RateCase { 3, 2.259, static_cast<double>(static_cast<float>(75.3)) } }) {
        QuoteOrderItemEntity item;
        item.price = c.price;
        item.finalPrice = c.finalPrice;
        EXPECT_EQ(item.discontRat(), c.expected) << c.price;
    }
    QuoteOrderItemEntity attributes;
    attributes.attributes = "Colour:Red,Size,Note:a:b";
    ASSERT_EQ(attributes.attributesArray().size(), 1u);
    // Commas become line breaks, each part ends with a newline, and colons inside a part are kept.
    EXPECT_EQ(attributes.attributesShow(), "Colour:Red\nSize\nNote:a:b\n");

    struct InfoCase {
        const char* info;
        const char* shown;
        const char* duration;
    };
    // Info is "name,duration". The duration is returned only when it has the form mm:ss, so "5"
    // gives "".
    for (const auto& c : { InfoCase { "Brochure", "Brochure", "" }, InfoCase { "Clip,03:15", "Clip", "03:15" },
             InfoCase { "Clip,5", "Clip", "" } }) {
        corvelle_library_files_Entity file;
        file.info = c.info;
        EXPECT_EQ(file.infoShow(), c.shown);
        EXPECT_EQ(file.duration(), c.duration);
    }
    corvelle_product_price_Entity hidden;
    // A negative price hides both the price and the discount price, even when the discount price
    // is set.
    hidden.price = -1;
    hidden.discount_price = 5;
    EXPECT_TRUE(hidden.isHidden());
    EXPECT_EQ(hidden.strPrice(), "");
    EXPECT_EQ(hidden.strDiscountPrice(), "");
}

}  // namespace
