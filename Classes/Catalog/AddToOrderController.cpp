/*
 * Builds the add-to-order pop-up and holds the add-to-order rules that other screens share.
 * viewDidLoad lays out the attribute view, a divider, minus and plus buttons around the quantity
 * field, and the add button, then fills the attribute view from the data model for the product. On
 * OK, every attribute that has a value list needs a chosen value (otherwise a toast and a flashing
 * box), and the quantity must pass checkedQuantity. Only then are attributes and count written
 * into the product and passed to the delegate with the cell index. The static helpers work on the
 * shared QuoteOrderStore and data model, not on an instance.
 */
#include "Classes/Catalog/AddToOrderController.h"

#include "Classes/Catalog/CatalogText.h"
#include "Classes/Catalog/ProductAttributeView.h"
#include "Classes/Frame/IconButton.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/NumericInputValidator.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Classes/Frame/UIToast.h"
#include "Classes/OrderStore/QuoteOrderStore.h"
#include "Database/DataAccessManager.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/QuartzCore/CAAnimation.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UITextField.h"

namespace {

std::shared_ptr<UIColor> attributeRed()
{
    // The same colour serves the attribute text and the border of the flash box.
    return UIColor::colorWithRedGreenBlueAlpha(176 / 255.0, 48 / 255.0, 96 / 255.0, 1);
}

void showQuantityAlert(const std::string& message)
{
    // No delegate and only an OK button: the alert informs, and nothing hears the answer.
    auto alert = std::make_shared<UIAlertView>(
        text("NOTIFICATION"), message, std::weak_ptr<UIAlertViewDelegate>(), text("OK"));
    alert->show();
}

// One half-second opacity step that starts at the absolute time `begin`; an empty curve keeps the
// default timing. flashAttributeBox chains three of these.
std::shared_ptr<CABasicAnimation> opacityStep(double from, double to, double begin, const std::string& curve)
{
    auto animation = CABasicAnimation::animationWithKeyPath("opacity");
    animation->fromValue = from;
    animation->toValue = to;
    animation->beginTime = begin;
    animation->duration = 0.5;
    animation->removedOnCompletion = true;
    if (!curve.empty())
        animation->timingFunction = CAMediaTimingFunction::functionWithName(curve);
    return animation;
}

}  // namespace

void AddToOrderController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // The button targets hold only this weak pointer, so a touch after the controller is gone does
    // nothing.
    auto weak = weakSelf<AddToOrderController>();
    view()->setBackgroundColor(UIColor::whiteColor());

    m_attributeView = ProductAttributeView::initWithFrame(CGRectMake(24, 2, 354, 160));
    m_attributeView->setScrollEnabled(false);
    m_attributeView->setBackgroundColor(UIColor::clearColor());
    m_attributeView->setAttributeColor(attributeRed());
    m_attributeView->setOpaque(true);
    view()->addSubview(m_attributeView);

    m_line = std::make_shared<UIImageView>(CGRectMake(3, 177, 395, 1));
    m_line->setImage(UIImage::imageNamed("productDetaildivideline.png"));
    view()->addSubview(m_line);

    m_deleteBtn = UIButton::buttonWithType(UIButtonTypeCustom);
    m_deleteBtn->setFrame(CGRectMake(24, 198, 28, 28));
    m_deleteBtn->setBackgroundImageForState(
        SkinManager::skinFromImageName(std::string("icon-remove.png")), UIControlStateNormal);
    m_deleteBtn->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->deleteCount();
    });
    view()->addSubview(m_deleteBtn);

    m_countTextField = std::make_shared<UITextField>(CGRectMake(73, 198, 54, 30));
    m_countTextField->setTextAlignment(UITextAlignmentCenter);
    m_countTextField->setBorderStyle(UITextBorderStyleRoundedRect);
    m_countTextField->setContentVerticalAlignment(UIControlContentVerticalAlignmentCenter);
    m_countTextField->setBackground(SkinManager::skinFromImageName(std::string("input.png")));
    // The field starts at 1, so OK without typing adds one.
    m_countTextField->setText("1");
    view()->addSubview(m_countTextField);

    m_addBtn = UIButton::buttonWithType(UIButtonTypeCustom);
    m_addBtn->setFrame(CGRectMake(146, 198, 28, 28));
    m_addBtn->setBackgroundImageForState(
        SkinManager::skinFromImageName(std::string("icon-add.png")), UIControlStateNormal);
    m_addBtn->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->addCount();
    });
    view()->addSubview(m_addBtn);

    m_addToOrderBtn = std::make_shared<IconButton>(CGRectMake(230, 198, 143, 34));
    // Styled first: the style clears the title's insets, which the icon
    // type then sets to keep the caption clear of the icon at the right end.
    PublicFunction::initializeToButtonHeight34(m_addToOrderBtn);
    m_addToOrderBtn->setIconType(1);
    m_addToOrderBtn->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->addToOrderOKButtonClicked();
    });
    view()->addSubview(m_addToOrderBtn);

    // This needs m_attributeView, so it must come after the view is created.
    loadAttributes();
    if (!bViewHasLoad())
        viewAfterFirstDidLoad();
}

void AddToOrderController::loadAttributes()
{
    if (!m_product_Entity)
        return;
    auto attributes
        = DataAccessManager::sharedDataModel()->getProductAttributeByProductId(m_product_Entity->product_id);
    if (!attributes.empty())
        m_attributeView->setAttributeAry(attributes);
}

void AddToOrderController::updateLanguage(const std::shared_ptr<UIResponder>&)
{
    // A language change can come before the view exists, when every subview member is still null.
    if (!isViewLoaded())
        return;
    m_addToOrderBtn->reloadText();
    loadAttributes();
}

void AddToOrderController::deleteCount()
{
    // Minus stops at 1: 2 becomes 1, and a reading of 1 or lower leaves the text unchanged.
    const int count = NSString::intValue(m_countTextField->text());
    if (count >= 2)
        m_countTextField->setText(std::to_string(count - 1));
}

void AddToOrderController::addCount()
{
    // Plus has no upper stop; a count over kMaxCount is caught only when OK runs checkedQuantity.
    const int count = NSString::intValue(m_countTextField->text());
    // The reading saturates, so the field never wraps to a negative count.
    m_countTextField->setText(std::to_string(static_cast<long>(count) + 1));
}

std::optional<int> AddToOrderController::checkedQuantity(UITextField& field)
{
    const int count = NSString::intValue(field.text());
    // A reading of 0 is refused with its own message before the validator runs.
    if (count == 0) {
        showQuantityAlert(text("PLEASEINPUTAPOSITIVENUMBER"));
        return std::nullopt;
    }
    std::shared_ptr<NSError> error;
    if (!NumericInputValidator().validateInputError(field, &error)) {
        // The failure reason is preferred and the description is the fallback; with no error
        // object the alert shows an empty message.
        showQuantityAlert(
            error ? error->localizedFailureReason().value_or(error->localizedDescription()) : std::string());
        return std::nullopt;
    }
    // The cap is checked last and the field is reset to it: typing 1500000 shows 1000000 with the
    // alert, so a second OK adds the cap.
    if (count > kMaxCount) {
        field.setText(std::to_string(kMaxCount));
        showQuantityAlert(text("ORDEROVERMAX"));
        return std::nullopt;
    }
    return count;
}

void AddToOrderController::addToOrderOKButtonClicked()
{
    if (!m_product_Entity)
        return;
    const auto& records = m_attributeView->attributeAry();
    // The loop stops at the first attribute without a value, so only that one flashes, and its
    // index gives the box position.
    for (size_t i = 0; i < records.size(); ++i) {
        // A field whose value list is missing offers nothing to pick; asking
        // for it would keep the product out of the order for good.
        if (!records[i]->attributeList)
            continue;
        if (!records[i]->attributeValue) {
            std::make_shared<UIToast>()->show(text("CHOOSEATTRIBUTE"));
            flashAttributeBox(i);
            return;
        }
    }
    const auto count = checkedQuantity(*m_countTextField);
    if (!count)
        return;
    // The product is changed in place and handed to the delegate as the same object, so each later
    // OK overwrites these fields.
    m_product_Entity->attributes = m_attributeView->attributes();
    m_product_Entity->count = *count;
    if (auto d = delegate())
        d->addProductToOrderWithProductCellIndex(m_product_Entity, m_cellIndex);
}

void AddToOrderController::flashAttributeBox(size_t index)
{
    // Boxes sit on a two-column grid. For example, index 3 gives column 1 and row 1, so the box is
    // at (208, 88), 180 by 80.
    const CGFloat column = static_cast<CGFloat>(index % 2);
    const CGFloat row = static_cast<CGFloat>(index / 2);
    auto box = std::make_shared<CALayer>();
    box->setFrame(CGRectMake(10 + 198 * column, 10 + 78 * row, 180, 80));
    box->setBorderWidth(2);
    box->setBorderColor(attributeRed()->CGColor());
    box->setOpacity(0);
    view()->layer()->addSublayer(box);
    // The current time is taken in the layer's own clock so the absolute begin times line up. The
    // box fades in over 1.0 to 1.5 s, holds until 2.0 s, then fades out to the opacity of 0 set
    // above.
    const double now = box->convertTimeFromLayer(CACurrentMediaTime(), nullptr);
    box->addAnimation(opacityStep(0, 1, now + 1.0, kCAMediaTimingFunctionEaseIn), "BoxFadeIn");
    box->addAnimation(opacityStep(1, 1, now + 1.5, std::string()), "BoxStay");
    box->addAnimation(opacityStep(1, 0, now + 2.0, kCAMediaTimingFunctionEaseOut), "BoxFadeOut");
    // Each flash adds a new layer; only the latest is kept for lastFlashBox.
    m_lastFlashBox = box;
}

void AddToOrderController::showCurrencyAlert(std::weak_ptr<UIAlertViewDelegate> delegate)
{
    // Button 0 is "DONTSAVE" and button 1 is "SAVE"; settleOtherCurrencyOrder depends on this
    // order.
    auto alert = std::make_shared<UIAlertView>(std::string(), text("NOTTHESAMEMONEYCY"), std::move(delegate),
        text("DONTSAVE"), std::vector<std::string> { text("SAVE") });
    alert->setTag(kCurrencyAlertTag);
    // "Don't Save" drops the order being written: Escape leaves the question up.
    alert->setEscapeButtonIndex(UIAlertView::kNoButton);
    alert->show();
}

void AddToOrderController::showSignedOrderRefusal()
{
    auto alert = std::make_shared<UIAlertView>(
        text("NOTIFICATION"), text("SIGNEDORDERNOADD"), std::weak_ptr<UIAlertViewDelegate>(), text("OK"));
    alert->show();
}

bool AddToOrderController::refusedForSignedOrder()
{
    if (!QuoteOrderStore::sharedQuoteOrderStore()->isCurrentQuoteOrderSigned())
        return false;
    showSignedOrderRefusal();
    return true;
}

bool AddToOrderController::settleOtherCurrencyOrder(long buttonIndex)
{
    auto store = QuoteOrderStore::sharedQuoteOrderStore();
    // Any index other than 0 or 1 changes nothing and returns true. The result of the removal is
    // not checked; only a failed save returns false.
    if (buttonIndex == 0) {
        store->removeCurrentQuoteOrder();
    } else if (buttonIndex == 1 && store->saveCurrentQuoteOrder().failed()) {
        auto alert = std::make_shared<UIAlertView>(
            text("NOTIFICATION"), text("FAILED"), std::weak_ptr<UIAlertViewDelegate>(), text("OK"));
        alert->show();
        return false;
    }
    return true;
}

void AddToOrderController::clearOrderTabBadge()
{
    auto app = CorvelleAppDelegate::sharedAppDelegate();
    // With no app delegate or no tab bar controller, the badge is left alone.
    if (auto tabs = app ? app->tabBarController() : nullptr)
        tabs->setBadgeValueTabBarItemTagAnimated(std::nullopt, UITabBarControllerExt::TabQuoteOrder, false);
}

bool AddToOrderController::prepareAttributes(corvelle_product_Entity& product)
{
    // The count is reset to 1 whatever it held before.
    product.count = 1;
    auto records = DataAccessManager::sharedDataModel()->getProductAttributeByProductId(product.product_id);
    bool needsChoice = false;
    for (const auto& record : records) {
        // A blank value list offers nothing to choose and needs no choice.
        if (isBlank(record->attributeList))
            continue;
        const auto values = CatalogText::splitList(record->attributeList);
        // A list that splits into one value is chosen at once; two or more leave the choice to the
        // salesperson.
        if (values.size() == 1)
            record->attributeValue = values.front();
        else
            needsChoice = true;
    }
    // When a choice is still needed, `attributes` is left untouched for the pop-up to write.
    if (!needsChoice)
        product.attributes = choiceString(records);
    return needsChoice;
}

std::string AddToOrderController::choiceString(const EntityList<product_attribute_cell_Entity>& records)
{
    std::string choices;
    for (const auto& record : records) {
        if (isBlank(record->attributeValue))
            continue;
        // For example, Size with M and Color with Red give "Size:M,Color:Red,"; a missing field
        // name gives ":M,".
        choices += record->fieldName.value_or(std::string()) + ":" + *record->attributeValue + ",";
    }
    // Drops the trailing comma; the string is empty when no record has a value.
    if (!choices.empty() && choices.back() == ',')
        choices.pop_back();
    return choices;
}
