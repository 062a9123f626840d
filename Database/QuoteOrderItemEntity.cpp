/*
 * Builds quote lines and derives their shown values: a discount rate, attribute cells parsed from
 * a comma list of "name:value" pieces, and price texts with a currency flag. newLine copies the
 * given contents and stamps both dates with one time.
 */
#include "Database/QuoteOrderItemEntity.h"

#include "Database/Formats.h"
#include "Database/RecordText.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/NSString.h"

std::shared_ptr<QuoteOrderItemEntity> QuoteOrderItemEntity::newLine(Contents contents)
{
    auto line = std::make_shared<QuoteOrderItemEntity>();
    line->product = std::move(contents.product);
    line->currency = std::move(contents.currency);
    line->quantity = contents.quantity;
    line->sku = std::move(contents.sku);
    line->name = std::move(contents.name);
    line->attributes = std::move(contents.attributes);
    line->price = contents.price;
    line->finalPrice = contents.finalPrice;
    // Stores the subtotal computed from the fields just set, so this step has to come after price,
    // finalPrice and quantity are assigned.
    line->setSubtotal(line->subtotal());
    line->cdate = Formats::currentTime();
    line->mdate = line->cdate;
    return line;
}

double QuoteOrderItemEntity::discontRat() const
{
    // The cases are tried in order. A negative price gives -1, and a stored nonzero rate comes
    // next. A zero price gives 0, which avoids a division by zero. Otherwise the final price as a
    // percent of the list price goes through shownDiscountRatFromAbsolute; for example, price 50
    // and final price 40 pass 80.
    double rate;
    if (price < 0)
        rate = -1;
    else if (m_discontRat != 0)
        rate = m_discontRat;
    else if (price == 0)
        rate = 0;
    else
        rate = Formats::shownDiscountRatFromAbsolute(finalPrice * 100 / price);
    // Rounds the rate through float. A value such as 80 is unchanged, but 0.1 becomes about
    // 0.10000000149.
    return static_cast<double>(static_cast<float>(rate));
}

std::string QuoteOrderItemEntity::attributesShow() const { return RecordText::linesOfPieces(attributes); }

std::vector<std::shared_ptr<product_attribute_cell_Entity>> QuoteOrderItemEntity::attributesArray() const
{
    std::vector<std::shared_ptr<product_attribute_cell_Entity>> cells;
    if (isBlank(attributes))
        return cells;
    // A piece without exactly one ":" is dropped, so "Size:L,Color" gives one cell, and a value
    // that contains ":" is lost.
    for (const auto& piece : NSString::componentsSeparatedByString(*attributes, ",")) {
        auto parts = NSString::componentsSeparatedByString(piece, ":");
        if (parts.size() != 2)
            continue;
        auto cell = std::make_shared<product_attribute_cell_Entity>();
        cell->fieldName = parts[0];
        cell->attributeValue = parts[1];
        cells.push_back(std::move(cell));
    }
    return cells;
}

std::string QuoteOrderItemEntity::strPrice() const
{
    if (!(price >= 0))
        return "-";
    return Formats::flagWithCurrency(currency) + Formats::doubleFormate(price);
}

std::string QuoteOrderItemEntity::strFinalPrice() const
{
    // Tests price, not finalPrice, so a line with no list price shows "-" for both texts.
    if (!(price >= 0))
        return "-";
    return Formats::flagWithCurrency(currency) + Formats::doubleFormate(finalPrice);
}

std::string QuoteOrderItemEntity::strSubtotal() const
{
    const double value = subtotal();
    // Writing the test as "not >= 0" also turns a NaN subtotal into "-".
    if (!(value >= 0))
        return "-";
    return Formats::flagWithCurrency(currency) + Formats::doubleFormate(value);
}
