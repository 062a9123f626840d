/*
 * Lays out a quote order as PDF cells: a logo, a customer block, the order's number, time and
 * note, a ten-column table of lines, totals and a signature area. Each part is placed on lines of
 * a 904-wide content area through CVPDFCreater's beginNewLine and addCell. buildDocument rebuilds
 * the cells and records the printed values, so showsOrderAsItIs can tell later whether the order
 * still matches. The preview gets a separate signature image view that can be tapped only while
 * the order is unsigned and not uploaded. generatePDFToData copies that view's image into a tagged
 * cell before rendering.
 */
#include "Classes/QuoteOrder/OrderPDFCreater.h"

#include "Classes/QuoteOrder/CVPDFCreaterImageCell.h"
#include "Classes/QuoteOrder/CVPDFCreaterStringCell.h"
#include "Classes/QuoteOrder/PainterViewController.h"

#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SkinManager.h"
#include "Database/DataAccessManager.h"

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Every x and width below lies within this. Most fixed constants are multiples of 904/180, e.g.
// 722.9333 = 904·144/180.
constexpr float kContentWidth = 904;

// A stored signature is ink on white, as a JPEG keeps no transparency. Over
// the page it is the ink alone, as when it was drawn: its place reaches over
// the end of the signature's caption, which white paper would hide. Each
// pixel becomes the palest ink that shows as it does on white: the lightest
// of its components is the white that shows through.
std::shared_ptr<UIImage> inkOf(const std::shared_ptr<UIImage>& picture)
{
    // A missing picture, or one with no bitmap, comes back unchanged.
    auto source = picture ? picture->CGImage() : nullptr;
    if (!source)
        return picture;
    const size_t width = source->width(), height = source->height();
    Data pixels(width * height * 4);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            const CGPixel p = source->pixelAt(x, y);
            // Blends one component over white: c·alpha/255 + (255 − alpha). Opaque black gives 0;
            // a fully transparent pixel gives 255.
            auto onWhite = [&p](uint8_t c) { return uint32_t(c * p.alpha + 255 * (255 - p.alpha)) / 255; };
            const uint32_t r = onWhite(p.red), g = onWhite(p.green), b = onWhite(p.blue);
            // Example: opaque grey (128,128,128) gives white 128, so the ink is black at alpha
            // 127, which over white shows 128 again. Opaque blue (0,0,255) keeps alpha 255.
            const uint32_t white = std::min({ r, g, b });
            // Premultiplied: each component is what the ink adds over black.
            const uint32_t v = ((255 - white) << 24) | ((r - white) << 16) | ((g - white) << 8) | (b - white);
            std::memcpy(pixels.data() + (y * width + x) * 4, &v, 4);
        }
    return UIImage::imageWithCGImage(
        std::make_shared<const CGImage>(width, height, true, std::move(pixels), width * 4));
}

// The table's columns, their widths fractions of the content width in single
// precision and each x the sum of the widths before it.
struct Column {
    const char* header;
    float x;
    float width;
};

// The ten fractions add to 178/180, so the columns end near 894 and the border drawn at 904 leaves
// the last column about 10 wider. Example: NUMBER is 904/22.5 ≈ 40.18 wide, and IMAGE starts
// there, 904/7.2 ≈ 125.56 wide.
std::array<Column, 10> columns()
{
    const std::array<float, 10> divisors { 22.5f, 7.2f, 9, 18, 6, 18, 12, 12, 9, 7.2f };
    const std::array<const char*, 10> headers { "NUMBER", "IMAGE", "NAME", "SKU", "DETAILS", "QTY", "PRICE", "DISCOUNT",
        "DISCOUNTEDPRICE", "ITEMIZEDTOTAL" };
    std::array<Column, 10> result {};
    float x = 0;
    for (size_t i = 0; i < result.size(); ++i) {
        float width = kContentWidth / divisors[i];
        result[i] = { headers[i], x, width };
        x += width;
    }
    return result;
}

// A text cell of `width` whose height is not known yet: the cell measures its
// text with the layout it will draw with, and the row takes the height after.
std::shared_ptr<CVPDFCreaterStringCell> growingCell(
    float x, float width, const std::optional<std::string>& value, const std::shared_ptr<UIFont>& font, int alignment)
{
    return std::make_shared<CVPDFCreaterStringCell>(
        CGRectMake(x, 10, width, 0), value, font, UIColor::blackColor(), alignment);
}

float heightOf(const std::shared_ptr<CVPDFCreaterStringCell>& cell)
{
    // Measured at the cell's own frame width, so wrapped text gives the height its row must grow
    // to.
    return static_cast<float>(cell->textHeightForWidth(cell->frameInLine.size.width));
}

std::shared_ptr<UIFont> titleFont() { return UIFont::boldSystemFontOfSize(19); }
std::shared_ptr<UIFont> labelFont() { return UIFont::boldSystemFontOfSize(16); }
std::shared_ptr<UIFont> valueFont() { return UIFont::systemFontOfSize(15); }
std::shared_ptr<UIFont> boldFont() { return UIFont::boldSystemFontOfSize(15); }

}

OrderPDFCreater::OrderPDFCreater(
    std::shared_ptr<QuoteOrderEntity> quoteOrder, CGSize pageSize, std::weak_ptr<UIViewController> root)
    : CVPDFCreater(pageSize)
    , order(std::move(quoteOrder))
    , rootViewController(std::move(root))
{
}

std::shared_ptr<UIImage> OrderPDFCreater::lineImage()
{
    // Loaded once and shared by every rule and border the document draws.
    if (!m_lineImage)
        m_lineImage = UIImage::imageNamed("Line_Pixel_1x1.png");
    return m_lineImage;
}

void OrderPDFCreater::addLineFromPointToPointWidth(CGPoint from, CGPoint to, int width)
{
    // One point longer, so that bars overlap at the corners.
    if (from.x != to.x)
        to.x += 1;
    else
        to.y += 1;
    // Only a horizontal or vertical segment makes a bar of `width` thickness. A diagonal is
    // dropped, and equal points become a vertical bar one long because of the lengthening above.
    // Example: (0,0) to (904,0) at width 2 gives a 905 × 2 frame.
    CGRect frame;
    if (from.y == to.y && from.x != to.x)
        frame = CGRectMake(from.x, from.y, to.x - from.x, width);
    else if (from.x == to.x && from.y != to.y)
        frame = CGRectMake(from.x, from.y, width, to.y - from.y);
    else
        return;
    addCell(std::make_shared<CVPDFCreaterImageCell>(frame, lineImage()));
}

void OrderPDFCreater::addFullWidthRule(int width)
{
    addLineFromPointToPointWidth(CGPointMake(0, 0), CGPointMake(kContentWidth, 0), width);
}

void OrderPDFCreater::addVerticals(const std::vector<float>& xs, float height)
{
    for (float x : xs) {
        // The outer borders at 0 and 904 are two thick; inner dividers are one.
        int width = (x == 0 || x == kContentWidth) ? 2 : 1;
        addLineFromPointToPointWidth(CGPointMake(x, 0), CGPointMake(x, height), width);
    }
}

void OrderPDFCreater::addTextCell(
    CGRect frame, const std::string& value, const std::shared_ptr<UIFont>& font, int alignment)
{
    addCell(std::make_shared<CVPDFCreaterStringCell>(frame, value, font, UIColor::blackColor(), alignment));
}

// Joins every value the document prints, each followed by 0x1f, so a value moved between
// neighbours still changes the string. The signature is not among them, so signing alone never
// makes the document differ.
std::string OrderPDFCreater::shownValues() const
{
    if (!order)
        return std::string();
    const QuoteOrderEntity& o = *order;
    std::string values;
    auto add = [&values](const std::optional<std::string>& value) {
        values += value.value_or(std::string());
        values += '\x1f';
    };
    for (const auto* field : { &o.customerName, &o.customerAddress, &o.city, &o.state, &o.zip_code, &o.phoneNumber,
             &o.bankAccount, &o.number, &o.mdate })
        add(*field);
    add(o.customerNote());
    for (const auto& item : o.items) {
        // Null lines are skipped here as in addOrderLabels, which keeps the two in step.
        if (!item)
            continue;
        add(stringWithFormat("%d", item->product ? item->product->product_id : 0));
        add(item->name);
        add(item->sku);
        add(item->attributes);
        add(stringWithFormat("%d", item->quantity));
        add(item->strPrice());
        // Mirrors the table's discount cell, which shows a dash for a negative price.
        add(item->price < 0 ? std::string("-") : stringWithFormat("%.2f", item->discontRat()));
        add(item->strFinalPrice());
        add(item->strSubtotal());
    }
    add(o.strOriginalTotal());
    add(o.strTotal());
    add(stringWithFormat("%.2f", o.discountRat));
    add(o.strDiscount());
    return values;
}

// A change to any printed field, line or total makes this false until buildDocument runs again.
bool OrderPDFCreater::showsOrderAsItIs() const { return m_builtValues == shownValues(); }

void OrderPDFCreater::buildDocument()
{
    m_builtValues = shownValues();
    // Cells are cleared, then added in page order. addOrderLabels relies on the closing rule that
    // addCustomerInfoLabels leaves on its open line.
    clearAllCell();
    beginNewPage();
    addLogoImageView();
    addCustomerInfoLabels();
    addOrderLabels();
    addSignatureLabels();
}

void OrderPDFCreater::generatePdfInScrollView(const std::shared_ptr<UIScrollView>& view)
{
    // Drawing again into the same view clears it first. A different view only becomes the
    // remembered one, and the previous view keeps what it showed.
    if (view && view == pdfScrollView.lock()) {
        auto subviews = view->subviews();
        for (const auto& subview : subviews)
            subview->removeFromSuperview();
    } else {
        pdfScrollView = view;
    }
    if (!order)
        return;
    buildDocument();
    auto pdfView = generatePDFToView();
    if (view) {
        view->addSubview(pdfView);
        view->setContentSize(pdfView->frame().size);
    }
    // Added after the PDF view, so it lies over the page, at a height taken from the finished
    // content.
    addSignatureImageView();
}

void OrderPDFCreater::updateLanguage()
{
    // Rebuilds into the remembered view with the current language's texts. The existing signature
    // view is re-added rather than remade, so a signature drawn here stays on show.
    auto view = pdfScrollView.lock();
    if (view) {
        auto subviews = view->subviews();
        for (const auto& subview : subviews)
            subview->removeFromSuperview();
    }
    if (!order)
        return;
    buildDocument();
    auto pdfView = generatePDFToView();
    if (view) {
        view->addSubview(pdfView);
        view->setContentSize(pdfView->frame().size);
        if (signatureValue)
            view->addSubview(signatureValue);
    }
}

void OrderPDFCreater::addLogoImageView()
{
    beginNewLine();
    // The skin's logo is used only when the customer supplied one; otherwise the line gets 120 of
    // empty space.
    if (SkinManager::hasCustomerImage(std::string("homelogo.png")))
        addCell(std::make_shared<CVPDFCreaterImageCell>(
            CGRectMake(0, 0, 222, 51), SkinManager::skinFromImageName(std::string("homelogo.png"))));
    else
        addSpacing(120);
}

void OrderPDFCreater::addCustomerInfoLabels()
{
    beginNewLine();
    addSpacing(10);
    beginNewLine();
    addTextCell(CGRectMake(0, 10, kContentWidth, 40), text("CUSTOMERINFO"), titleFont(), 1);
    beginNewLine();
    addFullWidthRule(2);
    beginNewLine();

    // wide ≈ 602.67 runs from 266 toward the right border; half ≈ 210.93 fits between 266 and the
    // divider at 502; narrow ≈ 115.49 follows 778.
    const float wide = kContentWidth * 2.0f / 3.0f;
    const float half = kContentWidth * 7.0f / 30.0f;
    const float narrow = kContentWidth * 23.0f / 180.0f;
    struct Field {
        const char* label;
        float labelX;
        const std::optional<std::string>* value;
        float valueX;
        float valueWidth;
    };
    struct Row {
        std::vector<Field> fields;
        std::vector<float> verticals;
    };
    const QuoteOrderEntity& o = *order;
    // Each row lists its label and value pairs and its dividers: 256 after the labels, plus 502
    // and 768 where a row holds two pairs.
    const std::vector<Row> rows {
        { { { "NAME", 0, &o.customerName, 266, wide } }, { 0, 256, kContentWidth } },
        { { { "STREETADDRESS", 0, &o.customerAddress, 266, wide } }, { 0, 256, kContentWidth } },
        { { { "CITY", 0, &o.city, 266, half }, { "STATE", 502, &o.state, 778, narrow } },
            { 0, 256, 502, 768, kContentWidth } },
        { { { "ZIPCODE", 0, &o.zip_code, 266, half }, { "PHONE", 502, &o.phoneNumber, 778, narrow } },
            { 0, 256, 502, 768, kContentWidth } },
        { { { "BANKACCOUNT", 0, &o.bankAccount, 266, wide } }, { 0, 256, kContentWidth } },
    };
    for (size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        // A row is at least 40 high and grows to its tallest value, and labels and values share
        // that height. Example: an address measuring 62 makes the row 62 high with dividers 72
        // long, as cells sit 10 down.
        float h = 40;
        std::vector<std::shared_ptr<CVPDFCreaterStringCell>> values;
        for (const Field& field : row.fields) {
            values.push_back(growingCell(field.valueX, field.valueWidth, *field.value, valueFont(), 0));
            h = std::max(h, heightOf(values.back()));
        }
        for (size_t f = 0; f < row.fields.size(); ++f) {
            addTextCell(CGRectMake(row.fields[f].labelX, 10, 246, h), text(row.fields[f].label), labelFont(), 2);
            values[f]->frameInLine.size.height = h;
            addCell(values[f]);
        }
        addVerticals(row.verticals, h + 10);
        beginNewLine();
        if (r + 1 < rows.size()) {
            addFullWidthRule(1);
            beginNewLine();
        } else {
            // Left pending: the order block's first spacing places it.
            addFullWidthRule(2);
        }
    }
}

void OrderPDFCreater::addOrderLabels()
{
    // This spacing lands on the line that still holds the customer block's closing rule.
    addSpacing(20);
    beginNewLine();
    addTextCell(CGRectMake(0, 10, kContentWidth, 40), text("ORDERFORM"), titleFont(), 1);
    beginNewLine();

    addFullWidthRule(2);
    addTextCell(CGRectMake(100.4444f, 10, 426.8889f, 40),
        stringWithFormat("%@: %@", text("ORDERNUMBER"), order->number.value_or("")), boldFont(), 0);
    addVerticals({ 0, kContentWidth }, 50);
    beginNewLine();
    addFullWidthRule(1);
    beginNewLine();

    auto note = growingCell(
        567.5111f, 326.4444f, stringWithFormat("%@: %@", text("NOTE"), order->customerNote()), boldFont(), 0);
    // The time and the note share a row as tall as the note needs, at least 40.
    float h = std::max(40.0f, heightOf(note));
    addTextCell(CGRectMake(100.4444f, 10, 426.8889f, h),
        stringWithFormat("%@: %@", text("ORDERTIME"), order->mdate.value_or("")), boldFont(), 0);
    note->frameInLine.size.height = h;
    addCell(note);
    // 467.0667 = 904·93/180 is where the QTY column starts, so this divider lines up with the
    // table below.
    addVerticals({ 0, 467.0667f, kContentWidth }, h + 10);
    beginNewLine();

    addFullWidthRule(1);
    // The header shares its line with the rule above it. Its dividers are 50 long, as the headers
    // are 40 high from y 10.
    const auto table = columns();
    for (const Column& column : table)
        addTextCell(CGRectMake(column.x, 10, column.width, 40), text(column.header), boldFont(), 1);
    for (const Column& column : table)
        addLineFromPointToPointWidth(CGPointMake(column.x, 0), CGPointMake(column.x, 50), column.x == 0 ? 2 : 1);
    addLineFromPointToPointWidth(CGPointMake(kContentWidth, 0), CGPointMake(kContentWidth, 50), 2);

    // Lines are numbered from 1, counting only non-null ones, so a null line leaves no gap in the
    // numbers.
    int index = 1;
    for (const auto& item : order->items)
        if (item)
            addOneOrderItemIndex(item, index++);

    addOneDiscountLineWithLeftStringRightString(text("ORIGINALTOTAL"), order->strOriginalTotal());
    addOneDiscountLineWithLeftStringRightString(text("TOTAL"), order->strTotal());
    addOneDiscountLineWithLeftStringRightString(text("DISCOUNT"), stringWithFormat("%.2f%%", order->discountRat));
    addOneDiscountLineWithLeftStringRightString(text("DISCOUNTEDTOTAL"), order->strDiscount());
    beginNewLine();
    addFullWidthRule(2);
}

void OrderPDFCreater::addOneOrderItemIndex(const std::shared_ptr<QuoteOrderItemEntity>& item, int index)
{
    beginNewLine();
    addFullWidthRule(1);
    const auto table = columns();
    // The details cell is measured first because its text decides the whole row's height, which is
    // at least 80.
    auto details = growingCell(table[4].x, table[4].width, item->attributes, valueFont(), 1);
    float h = std::max(80.0f, heightOf(details));

    std::shared_ptr<UIImage> thumbnail;
    if (item->product) {
        auto dataAccess = DataAccessManager::sharedDataModel();
        // Without a product, data access, record or thumbnail address, the image cell is still
        // added with no image, keeping the column in place.
        auto record = dataAccess ? dataAccess->getImageByKeyId(item->product->product_id) : nullptr;
        if (record && record->image_thumb_address)
            thumbnail = PublicFunction::getLocalImageFiletype(
                *record->image_thumb_address, PublicFunction::FileType::ProductImage);
    }
    std::string discount = item->price < 0 ? "-   " : stringWithFormat("%.2f%%", item->discontRat());
    const std::array<std::optional<std::string>, 10> values { stringWithFormat("%d", index), std::nullopt, item->name,
        item->sku, item->attributes, stringWithFormat("%d", item->quantity), item->strPrice(), discount,
        item->strFinalPrice(), item->strSubtotal() };
    for (size_t i = 0; i < table.size(); ++i) {
        if (i == 1) {
            addCell(std::make_shared<CVPDFCreaterImageCell>(CGRectMake(table[i].x, 7, table[i].width, h), thumbnail));
            continue;
        }
        if (i == 4) {
            details->frameInLine.size.height = h;
            addCell(details);
            continue;
        }
        // The itemized total sits in a cell narrower than its header.
        float width = i == 9 ? table[8].width : table[i].width;
        addCell(std::make_shared<CVPDFCreaterStringCell>(
            CGRectMake(table[i].x, 10, width, h), values[i], valueFont(), UIColor::blackColor(), 1));
    }
    // Dividers run h + 10 so they reach the bottom of cells placed 10 down. The right border is
    // added separately because the columns end short of 904.
    for (const Column& column : table)
        addLineFromPointToPointWidth(CGPointMake(column.x, 0), CGPointMake(column.x, h + 10), column.x == 0 ? 2 : 1);
    addLineFromPointToPointWidth(CGPointMake(kContentWidth, 0), CGPointMake(kContentWidth, h + 10), 2);
}

void OrderPDFCreater::addOneDiscountLineWithLeftStringRightString(const std::string& left, const std::string& right)
{
    beginNewLine();
    addFullWidthRule(1);
    // The label ends at 452, before the divider at 467.0667; the value starts at 482.1333
    // (904·96/180).
    addTextCell(CGRectMake(0, 10, 452, 40), left, boldFont(), 2);
    addTextCell(CGRectMake(482.1333f, 10, 552.4444f, 40), right, boldFont(), 0);
    addVerticals({ 0, 467.0667f, kContentWidth }, 50);
}

void OrderPDFCreater::addSignatureLabels()
{
    beginNewLine();
    // The caption sits 80 down and ends at 722.9333, where the 132-long signature line at y 135
    // begins.
    addTextCell(CGRectMake(0, 80, 722.9333f, 80), stringWithFormat("%@: ", text("SIGNATUREOFCUSTOMER")), boldFont(), 2);
    addLineFromPointToPointWidth(CGPointMake(722.9333f, 135), CGPointMake(854.9333f, 135), 2);
}

void OrderPDFCreater::addSignatureImageView()
{
    // Placed 157 above the bottom of the finished content, beside the caption, at the 192 × 132
    // size that signatureBlock scales drawings to.
    signatureValue = std::make_shared<UIImageView>(CGRectMake(722.9333f, currentContentHeight() - 157, 192, 132));
    signatureValue->setBackgroundColor(UIColor::clearColor());
    // Only a non-blank stored signature that decodes to an image is shown. Otherwise the view
    // stays empty and, for an order not uploaded, tappable.
    if (!isBlank(order->signature)) {
        if (auto image = SkinManager::string2Image(order->signature))
            signatureValue->setImage(inkOf(image));
    }
    if (auto view = pdfScrollView.lock())
        view->addSubview(signatureValue);
    // A signed or uploaded order is final: only an empty area of an open order can be signed.
    if (!signatureValue->image() && !order->isUploaded()) {
        // Captured weakly, so the recognizer holds no reference to the creator; a tap after the
        // creator is gone does nothing.
        std::weak_ptr<OrderPDFCreater> weak = weak_from_this();
        signatureValue->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer& r) {
            if (auto self = weak.lock())
                self->signatureTapped(r);
        }));
        signatureValue->setUserInteractionEnabled(true);
    }
}

void OrderPDFCreater::signatureTapped(UIGestureRecognizer&)
{
    auto root = rootViewController.lock();
    if (!root || !order)
        return;
    // Signing needs a customer. Without a name, the user is told to pick one and no painter opens.
    if (isBlank(order->customerName)) {
        auto alert = std::make_shared<UIAlertView>(
            text("NOTIFICATION"), text("SELECTCUSTOMERALERT"), std::weak_ptr<UIAlertViewDelegate>(), text("OK"));
        alert->show();
        return;
    }
    auto painter = std::make_shared<PainterViewController>();
    std::weak_ptr<OrderPDFCreater> weak = weak_from_this();
    // The painter's result reaches signatureBlock only while this creator still exists.
    painter->block = [weak](const std::shared_ptr<UIImage>& image) {
        if (auto self = weak.lock())
            self->signatureBlock(image);
    };
    root->presentViewControllerAnimatedCompletion(painter, true, nullptr);
}

void OrderPDFCreater::signatureBlock(const std::shared_ptr<UIImage>& image)
{
    if (!image || !signatureValue || !order)
        return;
    // The drawing is scaled to 192 × 132, and that scaled image is what the order stores, encoded
    // by SkinManager. hasEditsignature then marks the signature as changed here.
    signatureValue->setImage(PublicFunction::scaleImageToFitSize(image, CGSizeMake(192, 132)));
    order->signature = SkinManager::image2String(signatureValue->image());
    hasEditsignature = true;
}

std::shared_ptr<Data> OrderPDFCreater::generatePDFToData()
{
    auto image = signatureValue ? signatureValue->image() : nullptr;
    // Repeated exports reuse the one tagged cell and swap in the current image, so the signature
    // is never drawn twice. The image is null when nothing is signed.
    auto existing = std::dynamic_pointer_cast<CVPDFCreaterImageCell>(cellWithTag(kSignatureCellTag));
    if (existing) {
        existing->image = image;
    } else {
        // 157 above the line's top and no height to it: exactly where the preview's image view sits.
        auto cell = std::make_shared<CVPDFCreaterImageCell>(CGRectMake(662.9333f, -157, 192, 132), image);
        cell->tagOfCell = kSignatureCellTag;
        addCell(cell);
    }
    return CVPDFCreater::generatePDFToData();
}

std::shared_ptr<CVPDFCellArray> OrderPDFCreater::additionalFooterInPage(int)
{
    // Each page ends with a one-high rule across the content width, at the content height reached
    // so far, shifted right by leftMargin.
    auto rule = std::make_shared<CVPDFCreaterImageCell>(CGRectMake(0, 0, kContentWidth, 1), lineImage());
    rule->frameInContainer = CGRectMake(leftMargin, currentContentHeight(), kContentWidth, 1);
    return std::make_shared<CVPDFCellArray>(CVPDFCellArray { rule });
}
