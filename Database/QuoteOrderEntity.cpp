/*
 * Derives a quote order's values: totals summed from its lines, the discount, money texts with a
 * currency flag, a readable modified date, and a copy made as a new order. A new order gets a
 * number built from the session's account id and the current time, the device identifier as
 * ipAddress, and both dates set to now. A line with a negative price or final price adds nothing
 * to the totals that test that price, and its money texts show "-".
 */
#include "Database/QuoteOrderEntity.h"

#include "Database/DeviceIdentifier.h"
#include "Database/Formats.h"
#include "Database/SessionRecord.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NSDateFormatter.h"
#include "Platform/Foundation/NSString.h"

#include <algorithm>

namespace {

std::string moneyText(double value, const std::optional<std::string>& currency)
{
    // Writing the test as "not >= 0" also catches NaN, so both negative and NaN amounts show "-".
    if (!(value >= 0))
        return "-";
    return Formats::flagWithCurrency(currency) + Formats::doubleFormate(value);
}

}  // namespace

QuoteOrderEntity::QuoteOrderEntity()
    : number(generateNewOrderNumber())
    , ipAddress(IdentifierAddition::uniqueGlobalDeviceIdentifier())
    , unsaved(true)
{
    cdate = Formats::currentTime();
    mdate = Formats::currentTime();
}

std::string QuoteOrderEntity::generateNewOrderNumber()
{
    const auto account = CurrentSession::record().acountID;
    // The number is the account text, an underscore, then the time to the second as yyMMddHHmmss.
    // A missing account leaves the number starting with "_".
    return stringWithFormat(
        "%@_%@", account.value_or(std::string()), NSDateFormatter("yyMMddHHmmss").stringFromDate(Clock::wallNow()));
}

double QuoteOrderEntity::discount() const
{
    // An m_discount of -1 means no amount was set. The discount is then the total times the rate
    // from absoluteDiscountRatFromShown, over 100. For example, a total of 200 with a returned
    // rate of 15 gives 30.
    if (m_discount == -1)
        return total() * Formats::absoluteDiscountRatFromShown(discountRat) / 100;
    return m_discount;
}

std::string QuoteOrderEntity::customerNote() const
{
    // A note that is only whitespace counts as no note.
    if (!m_customerNote || NSString::stringByTrimmingCharactersInSet(*m_customerNote, CharacterSet::whitespace).empty())
        return "";
    return *m_customerNote;
}

double QuoteOrderEntity::originalTotal() const
{
    double sum = 0;
    for (const auto& item : items) {
        // Uses the list price and quantity, and counts only lines whose list price is not
        // negative.
        if (item && item->price >= 0)
            sum += QuoteOrderItemEntity::lineSubtotal(item->price, item->quantity);
    }
    return sum;
}

double QuoteOrderEntity::total() const
{
    double sum = 0;
    for (const auto& item : items) {
        // Uses each line's subtotal, and counts only lines whose final price is not negative.
        if (item && item->finalPrice >= 0)
            sum += item->subtotal();
    }
    return sum;
}

int QuoteOrderEntity::newItemIndex() const
{
    // Starting at 0 gives 1 for an order with no lines. Only the largest serial matters, so gaps
    // in the serials are allowed.
    int largest = 0;
    for (const auto& item : items) {
        if (item)
            largest = std::max(largest, item->serial);
    }
    return largest + 1;
}

// Plain two decimals with no currency flag and no "-" case; for example, 12.5 gives "12.50".
std::string QuoteOrderEntity::strPrice() const { return stringWithFormat("%.2f", total()); }

std::string QuoteOrderEntity::strOriginalTotal() const { return moneyText(originalTotal(), currency); }

std::string QuoteOrderEntity::strTotal() const { return moneyText(total(), currency); }

std::string QuoteOrderEntity::strDiscount() const { return moneyText(discount(), currency); }

std::string QuoteOrderEntity::mdateShow() const
{
    if (!mdate)
        return "";
    // mdate has to be in the form MM/dd/yyyy HH:mm:ss. Any other form, like no date, gives an
    // empty text.
    auto date = NSDateFormatter("MM/dd/yyyy HH:mm:ss").dateFromString(*mdate);
    if (!date)
        return "";
    return NSDateFormatter("HH:mm " + Formats::getFormateString()).stringFromDate(*date);
}

std::shared_ptr<QuoteOrderEntity> QuoteOrderEntity::duplicateOrder() const
{
    // make_shared runs the constructor, so the copy gets a new number, new dates and its own
    // unsaved flag.
    auto copy = std::make_shared<QuoteOrderEntity>();
    copy->customerId = customerId;
    copy->customerName = customerName;
    copy->customerAddress = customerAddress;
    copy->city = city;
    copy->state = state;
    copy->zip_code = zip_code;
    copy->phoneNumber = phoneNumber;
    copy->bankAccount = bankAccount;
    copy->currency = currency;
    // The copy receives the discount as computed from this order's lines.
    copy->setDiscount(discount());
    copy->customerInfo = customerInfo;
    copy->status = status;
    copy->setCustomerNote(customerNote());
    for (const auto& item : items) {
        if (!item)
            continue;
        // Lines are rebuilt through newLine, so each one gets fresh dates and a recomputed
        // subtotal. The serial and the stored discount rate are not carried over.
        copy->items.push_back(QuoteOrderItemEntity::newLine({ .product = item->product,
            .currency = item->currency,
            .quantity = item->quantity,
            .sku = item->sku,
            .name = item->name,
            .attributes = item->attributes,
            .price = item->price,
            .finalPrice = item->finalPrice }));
    }
    return copy;
}
