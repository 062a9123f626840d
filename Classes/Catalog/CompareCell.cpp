/*
 * Builds one column of a product comparison table: image, add-to-order button, name, price with an
 * optional struck-through original beside a discount, SKU, a read-only description and a close
 * button. Taps, the long press and the order button all reach the cell's CompareCellDelegate
 * through a weak pointer to the cell, so none of them keep it alive. setUpViews runs from the
 * factory rather than the constructor, so self() can hand the callbacks a weak pointer to a cell
 * that is already shared. setProductId reads the product's price row and calls setDiscountprice,
 * which places the discount label from the measured price text.
 */
#include "Classes/Catalog/CompareCell.h"

#include "Classes/Catalog/CatalogText.h"
#include "Classes/Frame/IconButton.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/OrderStore/QuoteOrderStore.h"
#include "Database/DataAccessManager.h"
#include "Database/corvelle_product_price_Entity.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UITextView.h"

namespace {

// Grey used for the name, SKU and description text.
std::shared_ptr<UIColor> darkGrey() { return UIColor::colorWithWhiteAlpha(0.2, 1); }

// Colour for both price labels at setup; setDiscountprice later turns the discount label purple.
std::shared_ptr<UIColor> priceRed() { return UIColor::colorWithRedGreenBlueAlpha(0.4, 0, 0.2, 1); }

// Bold 14-point transparent label in the given colour; the caller adds it to the content view.
std::shared_ptr<UILabel> columnLabel(CGRect frame, const std::shared_ptr<UIColor>& color)
{
    auto label = std::make_shared<UILabel>(frame);
    label->setFont(UIFont::fontWithNameSize("Helvetica-Bold", 14));
    label->setTextColor(color);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

// Address and frame of a view for the log line closing setUpViews, e.g. a 180x600 view at the
// origin gives "frame = (0 0; 180 600)".
std::string viewDescription(const UIView& view)
{
    const CGRect f = view.frame();
    return stringWithFormat("<UIView: %p; frame = (%g %g; %g %g)>", static_cast<const void*>(&view), f.origin.x,
        f.origin.y, f.size.width, f.size.height);
}

}  // namespace

// Construction and subview setup are split so setUpViews can take a shared pointer to the finished
// cell.
std::shared_ptr<CompareCell> CompareCell::initWithStyleReuseIdentifier(
    UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    auto cell = std::make_shared<CompareCell>(style, std::move(reuseIdentifier));
    cell->setUpViews();
    return cell;
}

CompareCell::CompareCell(UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier))
{
}

// The base's shared pointer cast to this type; the callbacks built in setUpViews capture a weak
// pointer taken from it.
std::shared_ptr<CompareCell> CompareCell::self() { return std::static_pointer_cast<CompareCell>(sharedView()); }

void CompareCell::setUpViews()
{
    // Weak so the closures stored in the cell's own subviews do not keep the cell alive.
    std::weak_ptr<CompareCell> weak = self();
    auto content = contentView();
    // Calls one delegate method with the cell; it does nothing once the cell is freed or while it
    // has no delegate.
    auto send = [weak](void (CompareCellDelegate::*call)(const std::shared_ptr<CompareCell>&)) {
        auto cell = weak.lock();
        auto delegate = cell ? cell->compareDelegate() : nullptr;
        if (delegate)
            ((*delegate).*call)(cell);
    };

    // Added first, so it lies under every other subview; a tap on the 180x600 area that no view
    // above handles reports didClickCellBackground.
    m_contentBackgroundView = std::make_shared<UIView>(CGRectMake(0, 0, 180, 600));
    m_contentBackgroundView->setBackgroundColor(UIColor::clearColor());
    m_contentBackgroundView->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>([send](UIGestureRecognizer& g) {
            // Only a finished tap is reported, not its earlier states.
            if (g.state() == UIGestureRecognizerStateRecognized)
                send(&CompareCellDelegate::didClickCellBackground);
        }));
    content->addSubview(m_contentBackgroundView);

    m_productImageView = std::make_shared<UIImageView>(CGRectMake(0, 20, 150, 130));
    // Without this the gestures added below would not receive touches.
    m_productImageView->setUserInteractionEnabled(true);
    auto longPress = std::make_shared<UILongPressGestureRecognizer>([send](UIGestureRecognizer& g) {
        // Reported once, when a press held 0.7 s begins, not on each later move.
        if (g.state() == UIGestureRecognizerStateBegan)
            send(&CompareCellDelegate::didLongPressImage);
    });
    longPress->minimumPressDuration = 0.7;
    m_productImageView->addGestureRecognizer(longPress);
    // Tap and long press share the image; the tap reports didTapImage.
    m_productImageView->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([send](UIGestureRecognizer& g) {
        if (g.state() == UIGestureRecognizerStateRecognized)
            send(&CompareCellDelegate::didTapImage);
    }));
    content->addSubview(m_productImageView);

    // One-point separator at x 175, near the right edge of the 180-wide column.
    m_devideImageView = std::make_shared<UIImageView>(CGRectMake(175, 30, 1, 137));
    m_devideImageView->setImage(UIImage::imageNamed("divideline.png"));
    content->addSubview(m_devideImageView);

    m_addOrderBtn = std::make_shared<IconButton>(CGRectMake(5, 170, 127, 30));
    // The shared height-30 skin is applied before the icon type, as the comment below requires.
    PublicFunction::initializeToButtonHeight30(m_addOrderBtn);
    // The icon's type after the skin: the skin's styling would undo its
    // caption font and the insets that keep the caption clear of the cart.
    m_addOrderBtn->setIconType(1);
    // Asks the delegate to add this cell's product to the order; nothing happens after the cell is
    // freed.
    m_addOrderBtn->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        auto cell = weak.lock();
        if (auto delegate = cell ? cell->compareDelegate() : nullptr)
            delegate->addToOrder(cell);
    });
    // Shown only while the quote order store has the order on show; read once, at setup.
    m_addOrderBtn->setHidden(!QuoteOrderStore::sharedQuoteOrderStore()->isOrderOnShow());
    content->addSubview(m_addOrderBtn);

    m_productNameLabel = columnLabel(CGRectMake(1, 201, 170, 60), darkGrey());
    // Zero lines lets a long name wrap inside the 60-high frame.
    m_productNameLabel->setNumberOfLines(0);
    content->addSubview(m_productNameLabel);
    m_priceLabel = columnLabel(CGRectMake(0, 265, 180, 40), priceRed());
    content->addSubview(m_priceLabel);
    // Same row as the price label; setDiscountprice replaces this frame before it shows any text.
    m_disCountpriceLabel = columnLabel(CGRectMake(85, 265, 180, 40), priceRed());
    content->addSubview(m_disCountpriceLabel);
    m_SKULabel = columnLabel(CGRectMake(1, 328, 180, 40), darkGrey());
    content->addSubview(m_SKULabel);

    m_shortDesTextView = std::make_shared<UITextView>(CGRectMake(-8, 385, 170, 170));
    m_shortDesTextView->setEditable(false);
    m_shortDesTextView->setFont(UIFont::fontWithNameSize("Helvetica-Bold", 14));
    m_shortDesTextView->setTextColor(darkGrey());
    content->addSubview(m_shortDesTextView);

    m_smallCloseBtn = UIButton::buttonWithType(UIButtonTypeCustom);
    m_smallCloseBtn->setFrame(CGRectMake(130, 10, 50, 50));
    m_smallCloseBtn->setImageForState(UIImage::imageNamed("file-del.png"), UIControlStateNormal);
    // 10-point insets draw the icon smaller inside a 50x50 touch area.
    m_smallCloseBtn->imageEdgeInsets = UIEdgeInsetsMake(10, 10, 10, 10);
    content->addSubview(m_smallCloseBtn);

    NSLog("view:%@, content view:%@", viewDescription(*m_contentBackgroundView), viewDescription(*content));
}

void CompareCell::setProductId(int productId)
{
    // Only stored here; the price shown is read from the database below.
    m_productId = productId;
    // A product without a price row shows no price at all.
    auto price = DataAccessManager::sharedDataModel()->getPriceEntityByProductId(productId);
    // Hidden only when a price row exists and says so; with no row the label stays visible with
    // empty text.
    m_priceLabel->setHidden(price && price->isHidden());
    m_priceLabel->setText(price ? price->strPrice() : std::string());
    // A discount is passed only when the row's discount flag is set; nullopt clears the discount
    // label.
    setDiscountprice(
        price && price->discount_flag ? std::optional<std::string>(price->strDiscountPrice()) : std::nullopt);
}

void CompareCell::setDiscountprice(const std::optional<std::string>& text)
{
    // Every call first removes the strike-through, so a price struck for an earlier product does
    // not stay struck.
    m_discountprice = text;
    PublicFunction::removeDeletionLineFromLabel(m_priceLabel);
    if (isBlank(text)) {
        // A zero frame hides the discount label while the price stays unstruck.
        m_disCountpriceLabel->setFrame(CGRectZero);
        return;
    }
    m_disCountpriceLabel->setTextColor(UIColor::purpleColor());
    const CGRect price = m_priceLabel->frame();
    const std::string& shown = m_priceLabel->text();
    // Width of the price text on one 40-high line, 0 for empty text. Example: price label at x 0,
    // 180 wide, text 60 wide: the discount starts at x 80; text wider than 180 puts it at x 200.
    const CGFloat width
        = shown.empty() ? 0 : sizeWithFontConstrainedToSize(shown, m_priceLabel->font(), CGSizeMake(100000, 40)).width;
    const CGFloat x = width <= price.size.width ? price.origin.x + width + 20 : price.origin.x + price.size.width + 20;
    m_disCountpriceLabel->setFrame(CGRectMake(x, price.origin.y, price.size.width, price.size.height));
    m_disCountpriceLabel->setText(*text);
    // Struck only after the discount text is set, marking the plain price as replaced.
    PublicFunction::addDeletionLineToLabel(m_priceLabel);
}

// The badge lives on the add-to-order button.
void CompareCell::setBadgeValueAnimated(const std::optional<std::string>& value, bool animated)
{
    m_addOrderBtn->setBadgeValueAnimated(value, animated);
}
