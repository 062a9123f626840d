/*
 * Tests that an order turns into a PDF and a preview, built from an order entity with a fixed page
 * size of 1024 by 1448. The helper `build` makes an `OrderPDFCreater` and calls
 * `generatePdfInScrollView` first, which fills `cellsPageArray` with string and image cells per
 * page. The tests then either inspect cell frames directly or call `generatePDFToData` and read
 * the bytes back. `PdfReadBack` checks the PDF's structure, page count, text and rendered pixels.
 * `ShapingWorkCharacters` and `layoutsMade` count layout work, so tests can check that a text is
 * shaped once.
 */
#include "Classes/QuoteOrder/CVPDFCreaterImageCell.h"
#include "Classes/QuoteOrder/CVPDFCreaterStringCell.h"
#include "Classes/QuoteOrder/OrderPDFCreater.h"

#include "Classes/Frame/SkinManager.h"
#include "Network/Protocol/LoginMode.h"

#include "PdfReadBack.h"
#include "ScreenTest.h"
#include "ShapingWork.h"

#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIViewRendering.h"

#include <cstdlib>
#include <fstream>

namespace {

std::shared_ptr<QuoteOrderItemEntity> line(const std::string& name, int quantity, double price, double finalPrice,
    std::optional<std::string> attributes = std::nullopt)
{
    auto item = std::make_shared<QuoteOrderItemEntity>();
    item->name = name;
    // The SKU takes at most the first six characters of the name, so "Lamp 1" gives "SKU-Lamp 1"
    // and "Shade" gives "SKU-Shade".
    item->sku = "SKU-" + name.substr(0, std::min<size_t>(name.size(), 6));
    item->quantity = quantity;
    item->price = price;
    item->finalPrice = finalPrice;
    item->currency = "USD";
    item->attributes = std::move(attributes);
    return item;
}

std::shared_ptr<QuoteOrderEntity> sampleOrder(int lines = 3)
{
    auto order = std::make_shared<QuoteOrderEntity>();
    order->number = "A-1001";
    order->mdate = "2026-12-10 09:30:00";
    order->currency = "USD";
    order->discountRat = 90;
    order->customerName = "Harbour Lights Trading";
    order->customerAddress = "12 Quay Street";
    order->city = "Portsmouth";
    order->state = "NH";
    order->zip_code = "03801";
    order->phoneNumber = "603-555-0101";
    order->bankAccount = "GB29 NWBK 6016 1331 9268 19";
    order->setCustomerNote(std::string("Deliver before noon"));
    for (int i = 0; i < lines; ++i)
        order->items.push_back(line("Lamp " + std::to_string(i + 1), 2 + i, 120, 102, "colour:red,size:L"));
    return order;
}

std::shared_ptr<CVPDFCreaterStringCell> stringCell(
    const CVPDFCreater& creater, const std::string& text, size_t occurrence = 0)
{
    // Walks the pages in order and counts matches of exactly `text` down from `occurrence`, so 0
    // returns the first match and 1 returns the second. It returns nullptr when there are fewer
    // matches, which is how a test shows that a header appears only once.
    for (const auto& page : *creater.cellsPageArray)
        for (const auto& cell : *page)
            if (auto s = std::dynamic_pointer_cast<CVPDFCreaterStringCell>(cell); s && s->text == text)
                if (occurrence-- == 0)
                    return s;
    return nullptr;
}

struct Built {
    std::shared_ptr<OrderPDFCreater> creater;
    std::shared_ptr<UIScrollView> scroll;
};

// `generatePdfInScrollView` must run before a test reads `cellsPageArray` or calls
// `generatePDFToData`. The scroll view is 724 high, half a page, so the preview scrolls. No view
// controller is attached, so the weak pointer is empty.
Built build(std::shared_ptr<QuoteOrderEntity> order)
{
    Built built;
    built.creater = std::make_shared<OrderPDFCreater>(
        std::move(order), CGSizeMake(1024, 1448), std::weak_ptr<UIViewController>());
    built.scroll = std::make_shared<UIScrollView>(CGRectMake(0, 44, 1024, 724));
    built.creater->generatePdfInScrollView(built.scroll);
    return built;
}

void expectValid(const Data& pdf, int pages)
{
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(PdfReadBack::qpdfProblems(pdf), "");
    EXPECT_EQ(PdfReadBack::popplerPageCount(pdf), pages);
}

// Makes an opaque image: white over the whole area, then black over the top 80 percent. At 222 by
// 51 the black covers about the first 41 rows.
std::shared_ptr<UIImage> scribble(CGSize size)
{
    UIGraphicsBeginImageContextWithOptions(size, true, 1);
    auto c = UIGraphicsGetCurrentContext();
    CGContextSetRGBFillColor(c, 1, 1, 1, 1);
    UIRectFill(CGRectMake(0, 0, size.width, size.height));
    CGContextSetRGBFillColor(c, 0, 0, 0, 1);
    UIRectFill(CGRectMake(0, 0, size.width, size.height * 0.8));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

}

class OrderPDFCreaterTest : public ScreenTest { };

TEST_F(OrderPDFCreaterTest, SampleOrderMakesAValidPdfForAPersonToLookAt)
{
    auto built = build(sampleOrder());
    auto pdf = built.creater->generatePDFToData();
    // The read-back must find no structural problems and exactly one page.
    expectValid(*pdf, 1);
    auto size = PdfReadBack::pageSize(*pdf, 1);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->first, 1024);
    EXPECT_EQ(size->second, 1448);
    std::string text = PdfReadBack::pageText(*pdf, 1);
    for (const char* shown : { "Harbour Lights Trading", "Lamp 3", "A-1001", "Deliver before noon", "- Page 1 -" })
        EXPECT_NE(text.find(shown), std::string::npos) << shown;
    // Rendered 1024 pixels wide for a 1024-point page, so one pixel matches one point.
    EXPECT_TRUE(PdfReadBack::renderPageToPNG(*pdf, 1, 1024, UIDriver::snapshotPath("order-pdf-sample.png")));

    // The preview: the engine's view and the signature's image view, one page high.
    ASSERT_EQ(built.scroll->subviews().size(), 2u);
    EXPECT_EQ(built.scroll->contentSize().height, 1448);
    EXPECT_EQ(built.scroll->subviews()[1], built.creater->signatureValue);
}

TEST_F(OrderPDFCreaterTest, BlocksStartBelowTheLogoSpaceOrTheLogo)
{
    // Without a client logo: 60 margin + 120 spacing + 10 spacing, the title 10 into its line.
    auto plain = build(sampleOrder());
    EXPECT_EQ(stringCell(*plain.creater, "Customer Information")->frameInContainer.origin.y, 200);

    LoginMode::sharedInstance()->setClientID(std::string("harbour"));
    auto folder = SkinManager::skinFolderForClientId(std::string("harbour"));
    ASSERT_TRUE(folder);
    NSFileManager::defaultManager().createDirectoryAtPathWithIntermediateDirectories(*folder, true);
    auto png = UIImagePNGRepresentation(scribble(CGSizeMake(222, 51)));
    ASSERT_TRUE(png);
    std::ofstream(NSString::stringByAppendingPathComponent(*folder, "homelogo.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));

    auto logo = build(sampleOrder());
    // Cell 0 of each page holds the page number, so the logo is expected at index 1. Its frame
    // keeps the PNG's own 222 by 51 size.
    auto first = (*logo.creater->cellsPageArray)[0];
    auto logoCell = std::dynamic_pointer_cast<CVPDFCreaterImageCell>((*first)[1]);
    ASSERT_TRUE(logoCell && logoCell->image);
    EXPECT_EQ(logoCell->frameInContainer.size.width, 222);
    EXPECT_EQ(logoCell->frameInContainer.size.height, 51);
    // With a logo the blocks start at 60 margin + 51 logo + 10 spacing + 10 into the title's line
    // = 131, instead of 200.
    EXPECT_EQ(stringCell(*logo.creater, "Customer Information")->frameInContainer.origin.y, 60 + 51 + 10 + 10);
}

TEST_F(OrderPDFCreaterTest, CustomerRowsGrowWithTheirValues)
{
    auto order = sampleOrder();
    order->customerAddress = std::string(
        "Unit 4, The Old Chandlery, 112 Harbour Approach Road, Eastern Docks Industrial Estate, behind the "
        "ferry terminal car park, Portsmouth Harbour, Hampshire, near the lifeboat station");
    auto built = build(order);
    auto name = stringCell(*built.creater, "Harbour Lights Trading");
    auto address = stringCell(*built.creater, *order->customerAddress);
    ASSERT_TRUE(name && address);
    EXPECT_EQ(name->frameInContainer.size.height, 40);
    // The content width is 1024 - 2 * 60 = 904. The name takes 2/3 of it, about 602.67. Further
    // down, the city takes 7/30 (about 210.93) and the state 23/180 (about 115.51).
    EXPECT_EQ(name->frameInContainer.size.width, 904.0f * 2 / 3);
    EXPECT_GT(address->frameInContainer.size.height, 40);
    // The next row starts below the tall one: never drawn over it.
    auto city = stringCell(*built.creater, "Portsmouth");
    EXPECT_GE(
        city->frameInContainer.origin.y, address->frameInContainer.origin.y + address->frameInContainer.size.height);
    EXPECT_EQ(city->frameInContainer.size.width, 904.0f * 7 / 30);
    EXPECT_EQ(stringCell(*built.creater, "NH")->frameInContainer.size.width, 904.0f * 23 / 180);
    // A short row is 40 high between bars 51 long: the next row starts 51 + 1 (thin rule) below.
    EXPECT_EQ(address->frameInContainer.origin.y - name->frameInContainer.origin.y, 52);
}

TEST_F(OrderPDFCreaterTest, LineRowsShowTheirColumnsAndTotals)
{
    auto order = sampleOrder(0);
    // A price of -1 stands for a hidden price. That row is expected to show the placeholder "-   "
    // instead of a number, while its name still reaches the PDF.
    order->items.push_back(line("Hidden price lamp", 1, -1, -1));
    order->items.push_back(line("Shade", 4, 50, 40,
        std::string(
            "colour:midnight blue,fabric:linen blend,trim:brass,fitting:E27,shape:drum,size:extra large,finish:matt,"
            "cord:braided silk in charcoal grey")));
    auto built = build(order);
    auto& c = *built.creater;
    ASSERT_TRUE(stringCell(c, "-   "));
    // 40 out of 50 gives the shade's per-line rate of 80.00%, separate from the order-wide 90.00%
    // set by `discountRat`.
    auto rate = stringCell(c, "80.00%");
    ASSERT_TRUE(rate);
    EXPECT_NEAR(rate->frameInContainer.origin.x, 60 + 592.6222, 0.01);
    EXPECT_NEAR(rate->frameInContainer.size.width, 75.3333, 0.01);
    // The row numbers "1" and "2" are found as texts. Row 1 keeps the base height of 80, and row 2
    // grows because its attribute text wraps.
    auto number = stringCell(c, "2");
    ASSERT_TRUE(number);
    EXPECT_GT(number->frameInContainer.size.height, 80);  // long attributes make the row taller
    auto first = stringCell(c, "1");
    EXPECT_EQ(first->frameInContainer.size.height, 80);
    auto subtotal = stringCell(c, order->items[1]->strSubtotal());
    ASSERT_TRUE(subtotal);
    EXPECT_NEAR(subtotal->frameInContainer.size.width, 100.4444, 0.01);
    EXPECT_NEAR(subtotal->frameInContainer.origin.x, 60 + 768.4, 0.01);

    for (std::string shown :
        { order->strOriginalTotal(), order->strTotal(), std::string("90.00%"), order->strDiscount() })
        EXPECT_TRUE(stringCell(c, shown)) << shown;

    auto pdf = c.generatePDFToData();
    expectValid(*pdf, 1);
    EXPECT_NE(PdfReadBack::pageText(*pdf, 1).find("Hidden"), std::string::npos);
}

TEST_F(OrderPDFCreaterTest, TableRunsOnToTheNextPageWithAFooterRule)
{
    auto built = build(sampleOrder(30));
    auto& c = *built.creater;
    // Thirty lines do not fit on one page, so the table carries on to at least a second page.
    ASSERT_GE(c.currentPage(), 2);
    auto page1 = (*c.cellsPageArray)[0];
    // The last cell on page 1 is a one-point rule across the 904 content width, and it stays above
    // the bottom margin at 1448 - 60 = 1388.
    auto footer = std::dynamic_pointer_cast<CVPDFCreaterImageCell>(page1->back());
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->frameInContainer.origin.x, 60);
    EXPECT_EQ(footer->frameInContainer.size.width, 904);
    EXPECT_EQ(footer->frameInContainer.size.height, 1);
    EXPECT_LE(footer->frameInContainer.origin.y, 1448 - 60);

    // Page 2 holds its page number, then the moved row's top rule at the top margin.
    auto page2 = (*c.cellsPageArray)[1];
    // All pages share one coordinate space stacked top to bottom, so page 2's top margin lies at
    // 1448 + 60 = 1508. Cell 0 is the page number, and cell 1 is the moved row's rule, one point
    // wider than the footer rule.
    EXPECT_EQ((*page2)[1]->frameInContainer.origin.y, 1448 + 60);
    EXPECT_EQ((*page2)[1]->frameInContainer.size.width, 905);
    // Column headers are not repeated.
    EXPECT_FALSE(stringCell(c, "Qty", 1));

    auto pdf = c.generatePDFToData();
    expectValid(*pdf, c.currentPage());
    EXPECT_NE(PdfReadBack::pageText(*pdf, 2).find("- Page 2 -"), std::string::npos);
}

TEST_F(OrderPDFCreaterTest, SignatureIsOneCellInThePdfAndFollowsTheLatestDrawing)
{
    auto order = sampleOrder(1);
    auto built = build(order);
    auto& c = *built.creater;
    auto frame = c.signatureValue->frame();
    // The signature box is 192 by 132. The probe point (x + 96, y + 40) sits in its horizontal
    // middle, in PDF points, which `pixelAt` takes directly.
    EXPECT_NEAR(frame.origin.x, 722.9333, 0.01);
    EXPECT_EQ(frame.size.width, 192);
    EXPECT_EQ(frame.size.height, 132);

    auto unsigned_ = c.generatePDFToData();
    expectValid(*unsigned_, 1);
    // The signature area's middle is blank before signing.
    double x = frame.origin.x + 96, y = frame.origin.y + 40;
    EXPECT_EQ(PdfReadBack::pixelAt(*unsigned_, 1, x, y), 0xFFFFFFu);

    // A null image counts as "no signature": neither the edit flag nor the order's stored text
    // changes.
    c.signatureBlock(nullptr);
    EXPECT_FALSE(c.hasEditsignature);
    EXPECT_FALSE(order->signature);

    // A real drawing sets the edit flag, stores the image as text on the order, and shows a copy
    // fitted within 192 by 132.
    c.signatureBlock(scribble(CGSizeMake(400, 200)));
    EXPECT_TRUE(c.hasEditsignature);
    ASSERT_TRUE(order->signature);
    auto shown = c.signatureValue->image();
    ASSERT_TRUE(shown);
    EXPECT_LE(shown->size().width, 192);
    EXPECT_LE(shown->size().height, 132);
    EXPECT_TRUE(SkinManager::string2Image(order->signature));

    auto signed_ = c.generatePDFToData();
    expectValid(*signed_, 1);
    auto pixel = PdfReadBack::pixelAt(*signed_, 1, x, y);
    ASSERT_TRUE(pixel);
    // After signing, the lowest byte of the packed colour at the probe point must be under 0x40,
    // which means dark ink instead of the white found before signing.
    EXPECT_LT(*pixel & 0xFF, 0x40u);

    // The PDF has been generated twice, yet exactly one cell carries the signature tag. Each
    // regeneration replaces the signature cell instead of adding another.
    int cells = 0;
    for (const auto& page : *c.cellsPageArray)
        for (const auto& cell : *page)
            cells += cell->tagOfCell == OrderPDFCreater::kSignatureCellTag;
    EXPECT_EQ(cells, 1);
}

TEST_F(OrderPDFCreaterTest, StoredSignatureShowsInTheNextPreview)
{
    auto order = sampleOrder(1);
    order->signature = SkinManager::image2String(scribble(CGSizeMake(192, 132)));
    auto built = build(order);
    EXPECT_TRUE(built.creater->signatureValue->image());

    // Text that does not decode as an image gives an empty signature view, and the PDF is still
    // valid.
    order->signature = std::string("not base64 at all");
    auto broken = build(order);
    EXPECT_FALSE(broken.creater->signatureValue->image());
    expectValid(*broken.creater->generatePDFToData(), 1);
}

// A stored signature is ink on white; its place reaches 60 points over the end
// of the caption "Signature of Customer: ". Shown again, only its ink covers
// the page: the caption reads as on an unsigned order, in the preview and
// in the PDF, and the strokes stand where they were drawn.
TEST_F(OrderPDFCreaterTest, AStoredSignaturesPaperHidesNothingOfThePage)
{
    // Stored as the pad's strokes are: a black bar well right of the caption, on white.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(192, 96), false, 1);
    CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), 0, 0, 0, 1);
    UIRectFill(CGRectMake(120, 40, 60, 16));
    auto strokes = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    auto signedOrder = sampleOrder(1);
    signedOrder->signature = SkinManager::image2String(strokes);
    auto stored = build(signedOrder);
    auto unsigned_ = build(sampleOrder(1));

    auto shown = stored.creater->signatureValue->image();
    ASSERT_TRUE(shown);
    // Point (20, 20) lies outside the bar, so the shown image must be nearly transparent there.
    // Point (150, 48) lies inside the bar and must be dark and nearly opaque.
    EXPECT_LT(shown->CGImage()->pixelAt(20, 20).alpha, 16) << "the paper lets the page through";
    const CGPixel ink = shown->CGImage()->pixelAt(150, 48);
    EXPECT_GT(ink.alpha, 200);
    EXPECT_LT(int(ink.red) + ink.green + ink.blue, 120);

    auto render = [](OrderPDFCreater& creater, const std::string& name) {
        const std::string path = UIDriver::snapshotPath(name);
        EXPECT_TRUE(PdfReadBack::renderPageToPNG(*creater.generatePDFToData(), 1, 1024, path));
        auto image = UIImage::imageWithContentsOfFile(path);
        return image ? image->CGImage() : nullptr;
    };
    auto withSignature = render(*stored.creater, "OrderPDFStoredSignature.png");
    auto without = render(*unsigned_.creater, "OrderPDFUnsigned.png");
    ASSERT_TRUE(withSignature && without);
    const CGRect place = stored.creater->signatureValue->frame();
    // Counts the pixels in `rect` whose channel differences between the two renders add up to more
    // than 48. The rect is given in page points, which match pixels at this render width.
    auto differing = [&](CGRect rect) {
        int n = 0;
        for (auto y = size_t(rect.origin.y); y < size_t(CGRectGetMaxY(rect)); ++y)
            for (auto x = size_t(rect.origin.x); x < size_t(CGRectGetMaxX(rect)); ++x) {
                const CGPixel a = withSignature->pixelAt(x, y), b = without->pixelAt(x, y);
                n += std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) > 48;
            }
        return n;
    };
    // The caption's end under the signature's left part, and the strokes' own place.
    EXPECT_EQ(differing(CGRectMake(place.origin.x, place.origin.y, 60, place.size.height)), 0);
    // A 50 by 10 area holds 500 pixels, and more than 400 of them must change where the strokes
    // fall.
    EXPECT_GT(differing(CGRectMake(place.origin.x + 125, place.origin.y + 60, 50, 10)), 400);
}

TEST_F(OrderPDFCreaterTest, NoOrderLeavesThePreviewEmptyAndThePdfOnePage)
{
    // A null order and an empty owner: the preview gets no subviews, but the PDF still comes out
    // as one valid page.
    OrderPDFCreater creater(nullptr, CGSizeMake(1024, 1448), {});
    auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 100, 100));
    creater.generatePdfInScrollView(scroll);
    EXPECT_TRUE(scroll->subviews().empty());
    auto pdf = creater.generatePDFToData();
    expectValid(*pdf, 1);
}

TEST_F(OrderPDFCreaterTest, HardInputStillMakesAValidPdf)
{
    auto order = sampleOrder(0);
    order->customerName = std::string(600, 'W');
    order->setCustomerNote(std::string(2000, 'n'));
    // A missing number and date still produce the "Order No.: " caption. The 1000 one-line items
    // push the document past 60 pages, and the long CJK texts must survive into the text read
    // back.
    order->number = std::nullopt;
    order->mdate = std::nullopt;
    order->city = std::string("深圳市南山区科技园高新南一道飞亚达大厦十八楼");
    order->items.push_back(line(std::string(500, 'x') + " 中文产品名称", 1, -5, -5));
    order->items.push_back(line("灯具", 3, 99.5, 80, std::string("颜色:红色,尺寸:大")));
    auto missingProduct = line("No image", 1, 10, 10);
    missingProduct->product = std::make_shared<corvelle_product_Entity>();
    missingProduct->product->product_id = 987654;
    order->items.push_back(missingProduct);
    for (int i = 0; i < 1000; ++i)
        order->items.push_back(line("Bulk " + std::to_string(i), 1, 1, 1));
    auto built = build(order);
    auto pdf = built.creater->generatePDFToData();
    expectValid(*pdf, built.creater->currentPage());
    EXPECT_GT(built.creater->currentPage(), 60);
    EXPECT_NE(PdfReadBack::pageText(*pdf, 1).find("深圳市"), std::string::npos);
    EXPECT_TRUE(stringCell(*built.creater, "Order No.: "));
}

TEST_F(OrderPDFCreaterTest, AnUnbrokenNoteCostsWorkInProportionToItsLength)
{
    // The shaper's work for the whole document, preview and PDF: four times
    // the note is about four times the work of the note. Measuring the rest
    // of the word again for every line would make it sixteen.
    auto workFor = [](size_t length) {
        auto order = sampleOrder(1);
        order->setCustomerNote(std::string(length, 'W'));
        const size_t before = ShapingWorkCharacters();
        auto built = build(order);
        auto pdf = built.creater->generatePDFToData();
        EXPECT_FALSE(pdf->empty());
        // The whole note is there, wrapped to about a line per fifty letters.
        std::shared_ptr<CVPDFCreaterStringCell> note;
        for (const auto& page : *built.creater->cellsPageArray)
            for (const auto& cell : *page)
                if (auto s = std::dynamic_pointer_cast<CVPDFCreaterStringCell>(cell);
                    s && s->text && s->text->find(std::string(length, 'W')) != std::string::npos)
                    note = s;
        EXPECT_TRUE(note) << length;
        if (note) {
            // About a line per fifty letters at 10 high per line is checked loosely: 20000 letters
            // must be taller than 2000.
            EXPECT_GT(note->textHeightForWidth(note->frameInLine.size.width), CGFloat(length) / 100 * 10) << length;
        }
        return ShapingWorkCharacters() - before;
    };
    const size_t shortNote = workFor(5000);
    const size_t longNote = workFor(20000);
    EXPECT_GT(shortNote, 5000u);
    EXPECT_GT(longNote, 20000u);
    // Linear cost gives a ratio near 4 between the two runs, while shaping the remainder again for
    // each line would approach 16. A bound of 5 separates the two cases.
    EXPECT_LT(longNote, 5 * shortNote) << "5,000 characters: " << shortNote << ", 20,000: " << longNote;
}

TEST_F(OrderPDFCreaterTest, EachTextIsLaidOutOnceHoweverLongAndHoweverOftenItIsDrawn)
{
    // An unbroken text in the note: measuring it for its row, drawing the
    // preview and writing the PDF use one layout of it, as every other text
    // of the document has one; drawing both again lays out nothing.
    auto order = sampleOrder(1);
    order->setCustomerNote(std::string(20000, 'W'));
    const size_t before = CVPDFCreaterStringCell::layoutsMade();
    auto built = build(order);
    ASSERT_TRUE(UIViewRenderToImage(*built.scroll));
    auto pdf = built.creater->generatePDFToData();
    ASSERT_FALSE(pdf->empty());
    const size_t made = CVPDFCreaterStringCell::layoutsMade() - before;
    // Only cells that have both text and a font are laid out, so the count of layouts made must
    // equal the number of such cells.
    size_t texts = 0;
    bool noteFound = false;
    for (const auto& page : *built.creater->cellsPageArray)
        for (const auto& cell : *page)
            if (auto s = std::dynamic_pointer_cast<CVPDFCreaterStringCell>(cell); s && s->text && s->textFont) {
                ++texts;
                noteFound = noteFound || s->text->size() > 20000;
            }
    EXPECT_TRUE(noteFound);
    EXPECT_EQ(made, texts);

    // Rendering the preview and writing the PDF a second time must not raise the layout count.
    ASSERT_TRUE(UIViewRenderToImage(*built.scroll));
    built.creater->generatePDFToData();
    EXPECT_EQ(CVPDFCreaterStringCell::layoutsMade() - before, made);
}
