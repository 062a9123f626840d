/*
 * Builds the discount pop-up's rate field and percent sign, and turns the field's editing into
 * reports to its delegate. It sends discountWillEndInput as editing is about to end, then
 * discountRatChanged with the typed rate once the field validates. The rate is shown without
 * commas while typed and is reformatted when editing ends.
 */
#include "Classes/QuoteOrder/DiscountPopController.h"

#include "Classes/Frame/NumericInputValidator.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/RKTextField.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UILabel.h"

#include <algorithm>

namespace {

// Drops every comma, so a grouped figure such as 1,250.5 reads as 1250.5.
std::string withoutGrouping(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

}  // namespace

void DiscountPopController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    m_txtDiscountRat = std::make_shared<RKTextField>(CGRectMake(15, 10, 80, 30));
    m_txtDiscountRat->setBorderStyle(UITextBorderStyleRoundedRect);
    m_txtDiscountRat->setTextAlignment(UITextAlignmentCenter);
    m_txtDiscountRat->keyboardType = UIKeyboardTypeNumberPad;
    m_txtDiscountRat->setAdjustsFontSizeToFitWidth(true);
    m_txtDiscountRat->setMinimumFontSize(10);
    m_txtDiscountRat->setInputValidator(std::make_shared<NumericInputValidator>());
    m_txtDiscountRat->setDelegate(protect<DiscountPopController>());
    m_txtDiscountRat->setTag(kRateTag);
    view()->addSubview(m_txtDiscountRat);

    m_lblPercentFlag = std::make_shared<UILabel>(CGRectMake(98, 8, 20, 30));
    m_lblPercentFlag->setBackgroundColor(UIColor::clearColor());
    m_lblPercentFlag->setText("%");
    view()->addSubview(m_lblPercentFlag);
}

void DiscountPopController::textFieldDidBeginEditing(UITextField& field)
{
    if (!field.text().empty())
        field.setText(withoutGrouping(field.text()));
}

bool DiscountPopController::textFieldShouldReturn(UITextField& field)
{
    field.resignFirstResponder();
    return true;
}

bool DiscountPopController::textFieldShouldEndEditing(UITextField&)
{
    // This runs before textFieldDidEndEditing, so the delegate hears that input is ending even
    // when the rate then fails validation.
    if (auto d = delegate())
        d->discountWillEndInput();
    return true;
}

void DiscountPopController::textFieldDidEndEditing(UITextField& field)
{
    auto* rate = dynamic_cast<RKTextField*>(&field);
    if (!rate)
        return;
    rate->setTraget(protect<DiscountPopController>());
    if (!rate->validate())
        return;  // the alert has told the user; the order keeps its rate
    // Parsed without commas and written back in PublicFunction's format, so the field shows the
    // same rate the delegate receives.
    const double value = NSString::doubleValue(withoutGrouping(rate->text()));
    rate->setText(PublicFunction::doubleFormate(value));
    if (auto d = delegate())
        d->discountRatChanged(value);
}
