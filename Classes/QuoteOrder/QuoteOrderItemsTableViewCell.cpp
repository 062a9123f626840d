/*
 * Edits one line of a quote order. The row holds a thumbnail button, name, SKU and attribute
 * labels, and three numeric fields for quantity, discount rate and discounted price, with the list
 * price and subtotal beside them. Cells are built by make, which wires the fields and the
 * thumbnail to the cell through weak references. setQuoteOrderItem fills every view from the held
 * line, and setReadOnly, setCouldModifyPrice and setIsNullPrice decide which fields take input.
 * When editing a field ends, the other price field is worked out from the list price, the
 * discounted-price field is resized to its text, the values are written back into the shared line
 * and the delegate is told.
 */
#include "Classes/QuoteOrder/QuoteOrderItemsTableViewCell.h"

#include "Classes/Frame/NumericInputValidator.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/RKTextField.h"
#include "Classes/QuoteOrder/QuoteOrderThumbnailCache.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UILabel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace {

constexpr CGFloat kFieldHeight = 30;
constexpr CGFloat kEditableY = 38;
constexpr CGFloat kReadOnlyY = 40;
constexpr CGFloat kPriceFitWidth = 100;
constexpr CGFloat kBorderAllowance = 15;

// Strips the thousands separators so the text parses. A null result from the helper becomes an
// empty string.
std::string withoutGrouping(const std::string& text)
{
    return PublicFunction::stringRemoveTagStrTag(text, std::string(",")).value_or(std::string());
}

std::shared_ptr<UILabel> clearLabel(CGRect frame)
{
    auto label = std::make_shared<UILabel>(frame);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

std::shared_ptr<RKTextField> numericField(CGRect frame, UITextAlignment alignment)
{
    // Every numeric field uses the number pad and a NumericInputValidator, which
    // textFieldDidEndEditing runs through validate.
    auto field = std::make_shared<RKTextField>(frame);
    field->setBorderStyle(UITextBorderStyleRoundedRect);
    field->setTextAlignment(alignment);
    field->keyboardType = UIKeyboardTypeNumberPad;
    field->setInputValidator(std::make_shared<NumericInputValidator>());
    return field;
}

// Editable fields have a rounded border at y 38; the others none, at y 40.
void setFieldEditable(const std::shared_ptr<RKTextField>& field, bool editable, CGFloat x, CGFloat width)
{
    // Callers pass the column's x and width, so switching state keeps the field in its column and
    // only moves it by 2 points vertically.
    field->setEnabled(editable);
    field->setBorderStyle(editable ? UITextBorderStyleRoundedRect : UITextBorderStyleNone);
    field->setFrame(CGRectMake(x, editable ? kEditableY : kReadOnlyY, width, kFieldHeight));
}

}  // namespace

QuoteOrderItemsTableViewCell::QuoteOrderItemsTableViewCell(
    UITableViewCellStyle style, const std::optional<std::string>& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier)
{
    // The thumbnail is a button so that a tap can reach the delegate through the target that make
    // adds.
    m_imageImageView = std::make_shared<UIButton>(CGRectMake(5, 10, 156, 80));

    m_nameLabel = clearLabel(CGRectMake(161, 8, 140, 40));
    m_nameLabel->setFont(UIFont::systemFontOfSize(15));
    m_nameLabel->setNumberOfLines(2);

    m_skuLabel = clearLabel(CGRectMake(161, 52, 140, 40));
    m_skuLabel->setFont(UIFont::systemFontOfSize(14));
    m_skuLabel->setTextColor(UIColor::grayColor());
    m_skuLabel->setNumberOfLines(2);

    m_attributesLabel = clearLabel(CGRectMake(315, 0, 150, 100));
    m_attributesLabel->setFont(UIFont::systemFontOfSize(15));
    m_attributesLabel->setNumberOfLines(0);

    m_quantityTextField = numericField(CGRectMake(480, 37, 60, kFieldHeight), UITextAlignmentCenter);

    m_priceLabel = clearLabel(CGRectMake(548, 35, 110, 30));
    m_priceLabel->setTextAlignment(UITextAlignmentRight);
    m_priceLabel->setTextColor(UIColor::colorWithRedGreenBlueAlpha(176 / 255.0, 48 / 255.0, 96 / 255.0, 1));

    m_txtDiscountRat = numericField(CGRectMake(667, 37, 68, kFieldHeight), UITextAlignmentRight);
    // Small enough for one sign in the narrow frames.
    m_lblPercentFlag = clearLabel(CGRectMake(735, 35, 15, 30));
    m_lblPercentFlag->setFont(UIFont::systemFontOfSize(13));
    m_lblPercentFlag->setText("%");
    // Its x is reset by fitDiscountPrice so the sign sits just left of the discounted price.
    m_lblDiscountCurrency = clearLabel(CGRectMake(762, 35, 10, 30));
    m_lblDiscountCurrency->setFont(UIFont::systemFontOfSize(13));
    m_txtDiscountPrice = numericField(CGRectMake(775, 37, 120, kFieldHeight), UITextAlignmentRight);

    m_subTotalLabel = clearLabel(CGRectMake(900, 35, 110, 30));
    m_subTotalLabel->setTextAlignment(UITextAlignmentRight);

    for (const std::shared_ptr<UIView>& view : std::initializer_list<std::shared_ptr<UIView>> { m_imageImageView,
             m_nameLabel, m_skuLabel, m_attributesLabel, m_quantityTextField, m_priceLabel, m_txtDiscountRat,
             m_lblPercentFlag, m_lblDiscountCurrency, m_txtDiscountPrice, m_subTotalLabel })
        contentView()->addSubview(view);
}

std::shared_ptr<QuoteOrderItemsTableViewCell> QuoteOrderItemsTableViewCell::make(
    const std::optional<std::string>& reuseIdentifier)
{
    // Delegates can't be set in the constructor, because a weak_ptr to the cell needs the
    // shared_ptr created here. A cell built any other way has fields and a thumbnail that report
    // to no one.
    auto cell = std::make_shared<QuoteOrderItemsTableViewCell>(UITableViewCellStyleDefault, reuseIdentifier);
    // The fields and the thumbnail report to the cell, which may go before them.
    std::weak_ptr<QuoteOrderItemsTableViewCell> weak = cell;
    for (const auto& field : { cell->m_quantityTextField, cell->m_txtDiscountRat, cell->m_txtDiscountPrice })
        field->setDelegate(std::weak_ptr<UITextFieldDelegate>(cell));
    // A tap passes the cell's tag to tapImage. It does nothing once the cell or its delegate is
    // gone.
    cell->m_imageImageView->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto d = self->delegate())
            d->tapImage(self->tag());
    });
    return cell;
}

void QuoteOrderItemsTableViewCell::setQuoteOrderItem(std::shared_ptr<QuoteOrderItemEntity> item)
{
    // A null item is held, and the method returns with every view keeping the text it had.
    m_quoteOrderItem = std::move(item);
    if (!m_quoteOrderItem)
        return;
    const QuoteOrderItemEntity& line = *m_quoteOrderItem;
    // The same currency sign prefixes the list price and the subtotal, and fills the label before
    // the discounted price.
    const std::string sign = PublicFunction::flagWithCurrency(line.currency);

    m_txtDiscountRat->setText(stringWithFormat("%.2f", line.discontRat()));

    // This runs after m_quoteOrderItem is set, because showThumbnail reads it and its completion
    // compares against it.
    showThumbnail();

    m_nameLabel->setText(line.product ? line.product->product_name.value_or(std::string()) : std::string());
    m_skuLabel->setText(line.sku.value_or(std::string()));
    m_attributesLabel->setText(line.attributesShow());

    m_lblDiscountCurrency->setText(sign);
    m_priceLabel->setText(sign + PublicFunction::doubleFormate(line.price));
    m_txtDiscountPrice->setText(PublicFunction::doubleFormate(line.finalPrice));
    m_subTotalLabel->setText(sign + PublicFunction::doubleFormate(line.subtotal()));
    m_quantityTextField->setText(PublicFunction::intFormate(line.quantity));
}

void QuoteOrderItemsTableViewCell::showThumbnail()
{
    auto& cache = QuoteOrderThumbnailCache::sharedInstance();
    const auto& line = m_quoteOrderItem;
    // A line with no product asks for the product-image path built from an empty name.
    const std::string path = line->product
        ? cache.imagePathForProduct(line->product->product_id)
        : PublicFunction::filePathWithNameFiletype("", PublicFunction::FileType::ProductImage);
    std::weak_ptr<QuoteOrderItemsTableViewCell> weak = self();
    std::weak_ptr<QuoteOrderItemEntity> shown = line;
    // The image returned now, possibly null, is shown at once. The completion may deliver the
    // picture later.
    auto thumbnail = cache.thumbnailForPathSizeCompletion(
        path, m_imageImageView->frame().size, [weak, shown](const std::shared_ptr<UIImage>& image) {
            // A reused cell may show another line by the time the picture is read.
            auto cell = weak.lock();
            auto item = shown.lock();
            // Drops the picture if the cell is gone, the line is gone, or the cell now holds a
            // different line.
            if (cell && item && cell->m_quoteOrderItem == item)
                cell->setThumbnail(image);
        });
    // Until the picture is read the box stays empty rather than keep another line's.
    setThumbnail(thumbnail);
}

void QuoteOrderItemsTableViewCell::setThumbnail(const std::shared_ptr<UIImage>& image)
{
    // Only a non-null image equal to the one shown is skipped. A null image always goes through,
    // so the box is cleared.
    if (image && image == m_shownThumbnail)
        return;
    m_shownThumbnail = image;
    PublicFunction::ImageViewSetImgImg(m_imageImageView, image);
}

void QuoteOrderItemsTableViewCell::applyFieldStates()
{
    const bool quantityEditable = !m_readOnly;
    // The price fields need all three conditions. For example, when the cell is editable but the
    // price may not be modified, quantity gets a border and both price fields are flat.
    const bool priceEditable = !m_readOnly && m_couldModifyPrice && !m_isNullPrice;
    setFieldEditable(m_quantityTextField, quantityEditable, 480, 60);
    setFieldEditable(m_txtDiscountRat, priceEditable, 667, 68);
    setFieldEditable(m_txtDiscountPrice, priceEditable, 775, 120);
}

void QuoteOrderItemsTableViewCell::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    applyFieldStates();
}

void QuoteOrderItemsTableViewCell::setCouldModifyPrice(bool could)
{
    m_couldModifyPrice = could;
    // While the cell is read-only every field is already off, so the new flag takes effect at the
    // next setReadOnly(false).
    if (!m_readOnly)
        applyFieldStates();
}

void QuoteOrderItemsTableViewCell::setIsNullPrice(bool isNull)
{
    m_isNullPrice = isNull;
    const UITextAlignment alignment = isNull ? UITextAlignmentCenter : UITextAlignmentRight;
    m_priceLabel->setTextAlignment(alignment);
    m_txtDiscountRat->setTextAlignment(alignment);
    m_txtDiscountPrice->setTextAlignment(alignment);
    // Turning null off restores only the alignment. The texts return with the next
    // setQuoteOrderItem, and the fields stay disabled until applyFieldStates runs through
    // setReadOnly or setCouldModifyPrice.
    if (!isNull)
        return;
    m_priceLabel->setText("-");
    m_txtDiscountRat->setText("-");
    m_txtDiscountPrice->setText("-");
    m_lblPercentFlag->setText("");
    m_lblDiscountCurrency->setText("");
    setFieldEditable(m_txtDiscountRat, false, 667, 68);
    setFieldEditable(m_txtDiscountPrice, false, 775, 120);
}

// Laying text out costs more than all the rest of a cell's fill, and
// scrolling a long order measures the same prices again and again.
CGFloat QuoteOrderItemsTableViewCell::measuredTextWidth(const std::string& text, const UIFontRef& font, CGSize box)
{
    // One table is shared by all cells and kept across calls.
    static std::unordered_map<std::string, CGFloat> widths;
    std::string key = font ? font->fontName() : std::string();
    // The key is the font name, point size, box width and box height, then the text, each
    // separated by '|'. to_chars writes the shortest form, so 100.0 becomes 100 and a key reads
    // like name|14|100|30|12.50.
    for (const double number : { static_cast<double>(font ? font->pointSize() : 0), static_cast<double>(box.width),
             static_cast<double>(box.height) }) {
        char digits[32];
        key += '|';
        key.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    }
    key += '|';
    key += text;
    if (auto it = widths.find(key); it != widths.end())
        return it->second;
    // Once 4096 widths are held, the table is emptied whole rather than trimmed.
    if (widths.size() >= 4096)
        widths.clear();
    const CGFloat width = sizeWithFontConstrainedToSize(text, font, box).width;
    widths.emplace(std::move(key), width);
    return width;
}

void QuoteOrderItemsTableViewCell::fitDiscountPrice()
{
    const CGRect field = m_txtDiscountPrice->frame();
    // Measured in a box 100 points wide, so a longer text gets no wider than that.
    const CGFloat textWidth = measuredTextWidth(
        m_txtDiscountPrice->text(), m_txtDiscountPrice->font(), CGSizeMake(kPriceFitWidth, field.size.height));
    const bool bordered = !m_readOnly && m_couldModifyPrice;
    const CGFloat width = bordered ? textWidth + kBorderAllowance : textWidth;
    // The field's right edge sits 10 points left of the subtotal label at x 900. For example, text
    // 50 wide in a bordered field gives width 65 and x 825, and the 10-wide currency label moves
    // to x 815.
    const CGFloat x = m_subTotalLabel->frame().origin.x - 10 - width;
    m_txtDiscountPrice->setFrame(CGRectMake(x, field.origin.y, width, field.size.height));
    CGRect currency = m_lblDiscountCurrency->frame();
    currency.origin.x = x - currency.size.width;
    m_lblDiscountCurrency->setFrame(currency);
}

void QuoteOrderItemsTableViewCell::textFieldDidBeginEditing(UITextField& field)
{
    // Saved with its grouping, so an invalid entry puts back exactly what was shown.
    m_editingFieldOldValue = field.text();
    if (!field.text().empty())
        field.setText(withoutGrouping(field.text()));
    if (auto d = delegate())
        d->QuoteOrderItemCellBeginEdit(self());
}

bool QuoteOrderItemsTableViewCell::textFieldShouldReturn(UITextField& field)
{
    field.resignFirstResponder();
    return true;
}

void QuoteOrderItemsTableViewCell::textFieldDidEndEditing(UITextField& field)
{
    auto* edited = dynamic_cast<RKTextField*>(&field);
    if (!edited)
        return;
    auto keep = self();
    // validate may raise an alert that reports to this cell. keep also holds the cell alive up to
    // the delegate call at the end.
    edited->setTraget(std::weak_ptr<UIAlertViewDelegate>(keep));
    if (!edited->validate()) {
        // The alert has told the user; the line keeps what it held.
        edited->setText(m_editingFieldOldValue);
    } else {
        // Without a line the list price is 0, so a typed rate gives a price of 0.00 and any
        // non-negative typed price is cut to 0.
        const double listPrice = m_quoteOrderItem ? m_quoteOrderItem->price : 0;
        if (edited == m_quantityTextField.get()) {
            edited->setText(PublicFunction::intFormate(NSString::intValue(edited->text())));
        } else if (edited == m_txtDiscountRat.get()) {
            // The rate is kept in single precision, as the stored rates are.
            float rate = static_cast<float>(NSString::doubleValue(edited->text()));
            // Only an upper cap is applied here.
            if (rate > 100)
                rate = 100;
            const float absolute = static_cast<float>(PublicFunction::absoluteDiscountRatFromShown(rate));
            // The price is the absolute rate times the list price over 100, in two decimals. For
            // example, an absolute rate of 80 on a list price of 250 gives 200.00.
            m_txtDiscountPrice->setText(stringWithFormat("%.2lf", static_cast<double>(absolute) * listPrice / 100));
            edited->setText(PublicFunction::doubleFormate(rate));
        } else if (edited == m_txtDiscountPrice.get()) {
            double price = NSString::doubleValue(edited->text());
            // A price at or above the list price is set to it. For example, 300 on a list price of
            // 250 becomes 250, and the rate becomes 100.
            if (price >= listPrice)
                price = listPrice;
            float rate = 100;
            // When either price is 0 the rate stays at 100.
            if (price != 0 && listPrice != 0)
                rate = static_cast<float>(price * 100 / listPrice);
            m_txtDiscountRat->setText(
                stringWithFormat("%.2lf", std::round(PublicFunction::shownDiscountRatFromAbsolute(rate))));
            edited->setText(PublicFunction::doubleFormate(price));
        }
        // Resizes after the new texts are in place, and before writeLineFromFields reads them.
        fitDiscountPrice();
        writeLineFromFields();
    }
    // The delegate is told even after an invalid entry, when the line is unchanged.
    if (auto d = delegate())
        d->QuoteOrderItemCellChanged(keep);
}

void QuoteOrderItemsTableViewCell::writeLineFromFields()
{
    if (!m_quoteOrderItem)
        return;
    QuoteOrderItemEntity& line = *m_quoteOrderItem;
    // Each field is parsed without commas, so 1,200 gives 1200.
    line.quantity = NSString::intValue(withoutGrouping(m_quantityTextField->text()));
    line.setDiscontRat(NSString::doubleValue(withoutGrouping(m_txtDiscountRat->text())));
    line.finalPrice = NSString::doubleValue(withoutGrouping(m_txtDiscountPrice->text()));
    // Stores the subtotal worked out from the new quantity and price.
    line.setSubtotal(line.subtotal());
    m_subTotalLabel->setText(stringWithFormat(
        "%@%@", PublicFunction::flagWithCurrency(line.currency), PublicFunction::doubleFormate(line.subtotal())));
}
