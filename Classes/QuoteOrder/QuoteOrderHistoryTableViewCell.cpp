/*
 * Shows one order of the history list as a row of fixed-position labels, a signed badge, a submit
 * button and a tint overlay. The setters write straight into the labels. setCustomer and
 * setIsSigned also request layout, because layoutSubviews narrows the customer column on a signed
 * row and fitCustomer then picks a font for the new width and text. The order time is kept as
 * given, so updateLanguage can write it again in the current date pattern; the constructor calls
 * updateLanguage once so the badge image and the time label start in the current language.
 */
#include "Classes/QuoteOrder/QuoteOrderHistoryTableViewCell.h"

#include "Classes/Frame/Language.h"
#include "Classes/Frame/LanguageManager.h"
#include "Classes/Frame/PublicFunction.h"
#include "Platform/Foundation/NSDateFormatter.h"
#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"

#include <algorithm>

namespace {

// The customer column. On a signed row its width is cut to end 2 points before the badge: 340 - 2
// - 245 = 93 instead of 150.
constexpr CGRect kCustomerFrame = { { 245, 0 }, { 150, 50 } };
constexpr CGRect kSignedBadgeFrame = { { 340, 10 }, { 62, 30 } };
constexpr CGFloat kCustomerFontSize = 17;
// The fitting loop stops before reaching this size, so the smallest font fitCustomer applies is
// 12.
constexpr CGFloat kCustomerSmallestFontSize = 11;

// Labels start with a zero frame; layoutSubviews gives each one its place.
std::shared_ptr<UILabel> rowLabel()
{
    auto label = std::make_shared<UILabel>(CGRectZero);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

}  // namespace

QuoteOrderHistoryTableViewCell::QuoteOrderHistoryTableViewCell(
    UITableViewCellStyle style, const std::optional<std::string>& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier)
{
    m_lblOrderNum = rowLabel();
    m_lblOrderNum->setTextAlignment(UITextAlignmentCenter);
    m_lblCustomer = rowLabel();
    m_lblCustomer->setTextAlignment(UITextAlignmentCenter);
    m_lblCustomer->setNumberOfLines(2);
    m_lblCustomer->setLineBreakMode(UILineBreakModeWordWrap);
    m_signedBadge = std::make_shared<UIImageView>(CGRectZero);
    m_signedBadge->setHidden(true);
    m_lblPrice = rowLabel();
    m_lblPrice->setTextAlignment(UITextAlignmentRight);
    m_lblPrice->setNumberOfLines(1);
    m_lblPrice->setAdjustsFontSizeToFitWidth(true);
    m_lblPrice->setMinimumFontSize(10);
    m_lblOrderTime = rowLabel();
    m_lblNote = rowLabel();
    m_lblNote->setNumberOfLines(2);
    m_lblNote->setTextAlignment(UITextAlignmentCenter);
    m_btnSubmit = std::make_shared<UIButton>(CGRectMake(860, 10, 90, 30));
    PublicFunction::initializeToButtonHeight30(m_btnSubmit);
    m_btnSubmit->titleLabel()->setFont(UIFont::boldSystemFontOfSize(14));
    m_btnSubmit->setTitleForState(Language::stringOrKey("SUBMIT"), UIControlStateNormal);
    // The tint is added to the cell itself, not the content view, so it also covers the disclosure
    // indicator. With user interaction off, touches pass through it to the row.
    m_tintView = std::make_shared<UIView>(CGRectZero);
    m_tintView->setHidden(true);
    m_tintView->setUserInteractionEnabled(false);
    auto tint = PublicFunction::colorOfMainTheme();
    // Uses the theme color at half alpha, or half-transparent grey when the theme gives no color.
    m_tintView->setBackgroundColor(tint ? tint->colorWithAlphaComponent(0.5) : UIColor::colorWithWhiteAlpha(0.5, 0.5));

    for (const auto& v : std::initializer_list<std::shared_ptr<UIView>> {
             m_lblOrderNum, m_lblCustomer, m_signedBadge, m_lblPrice, m_lblOrderTime, m_lblNote, m_btnSubmit })
        contentView()->addSubview(v);
    addSubview(m_tintView);
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    // m_orderTime is still empty here, so this sets the badge image and title and leaves the time
    // label blank.
    updateLanguage();
}

std::string QuoteOrderHistoryTableViewCell::oderNumber() const { return m_lblOrderNum->text(); }
void QuoteOrderHistoryTableViewCell::setOderNumber(const std::string& text) { m_lblOrderNum->setText(text); }
std::string QuoteOrderHistoryTableViewCell::customer() const { return m_lblCustomer->text(); }
void QuoteOrderHistoryTableViewCell::setCustomer(const std::string& text)
{
    m_lblCustomer->setText(text);
    setNeedsLayout();
}
std::string QuoteOrderHistoryTableViewCell::strPrice() const { return m_lblPrice->text(); }
void QuoteOrderHistoryTableViewCell::setStrPrice(const std::string& text) { m_lblPrice->setText(text); }
std::string QuoteOrderHistoryTableViewCell::strOrderTime() const { return m_lblOrderTime->text(); }
std::string QuoteOrderHistoryTableViewCell::note() const { return m_lblNote->text(); }
void QuoteOrderHistoryTableViewCell::setNote(const std::string& text) { m_lblNote->setText(text); }

void QuoteOrderHistoryTableViewCell::setStrOrderTime(const std::optional<std::string>& text)
{
    // Stored before parsing, so a null or unparseable text is kept too and still clears the label.
    m_orderTime = text;
    std::optional<Date> date;
    if (text)
        date = NSDateFormatter("MM/dd/yyyy HH:mm:ss").dateFromString(*text);
    // Shows the time as HH:mm, followed by the date in the pattern PublicFunction gives for the
    // current settings.
    m_lblOrderTime->setText(
        date ? NSDateFormatter("HH:mm " + PublicFunction::getFormateString()).stringFromDate(*date) : std::string());
}

void QuoteOrderHistoryTableViewCell::setIsSigned(bool isSigned)
{
    m_isSigned = isSigned;
    m_signedBadge->setHidden(!isSigned);
    setNeedsLayout();
}

void QuoteOrderHistoryTableViewCell::updateLanguage()
{
    const bool chinese = LanguageManager::sharedInstance()->currentLanguage() == 2;
    m_signedBadge->setImage(UIImage::imageNamed(chinese ? "icon_signed_small_cn.png" : "icon_signed_small_en.png"));
    m_btnSubmit->setTitleForState(Language::stringOrKey("SUBMIT"), UIControlStateNormal);
    // Writes the stored time again, this time in the date pattern of the new language.
    setStrOrderTime(m_orderTime);
}

void QuoteOrderHistoryTableViewCell::layoutSubviews()
{
    UITableViewCell::layoutSubviews();
    m_lblOrderNum->setFrame(CGRectMake(5, 10, 235, 30));
    // The stamp stands on the right end of the customer column: on a signed
    // row the name keeps to the column's part left of it, so neither hides
    // the other.
    CGRect customer = kCustomerFrame;
    if (m_isSigned)
        customer.size.width = CGRectGetMinX(kSignedBadgeFrame) - 2 - customer.origin.x;
    m_lblCustomer->setFrame(customer);
    // This must follow setFrame, because fitCustomer reads the label's bounds for its width and
    // height.
    fitCustomer();
    m_signedBadge->setFrame(kSignedBadgeFrame);
    m_lblPrice->setFrame(CGRectMake(395, 10, 120, 30));
    m_lblOrderTime->setFrame(CGRectMake(540, 10, 120, 30));
    m_lblNote->setFrame(CGRectMake(680, 0, 150, 50));
    m_btnSubmit->setFrame(CGRectMake(860, 10, 90, 30));
    m_tintView->setFrame(bounds());
    // Keeps the tint above the content view and accessory, whatever order the base layout left
    // them in.
    bringSubviewToFront(m_tintView);
}

void QuoteOrderHistoryTableViewCell::fitCustomer()
{
    // A long name takes a second line, and then a smaller font, before it is cut.
    const std::string& name = m_lblCustomer->text();
    const CGFloat width = m_lblCustomer->bounds().size.width;
    const CGFloat height = m_lblCustomer->bounds().size.height;
    auto font = UIFont::systemFontOfSize(kCustomerFontSize);
    // Tries sizes 17 down to 12 and keeps the first one whose word-wrapped height fits in the
    // lesser of the label height and two lines. For example, on a signed row 93 wide and 50 high,
    // a name that takes three lines at 17 points may fit in two lines at 14. If no size fits, the
    // 12-point font stays and the label cuts the text.
    for (CGFloat size = kCustomerFontSize; size > kCustomerSmallestFontSize; --size) {
        font = UIFont::systemFontOfSize(size);
        const CGFloat room = std::min(height, 2 * font->lineHeight());
        if (sizeWithFontConstrainedToSizeLineBreakMode(name, font, CGSizeMake(width, 1e7f), UILineBreakModeWordWrap)
                .height
            <= room)
            break;
    }
    m_lblCustomer->setFont(font);
}
