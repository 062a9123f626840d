/*
 * Adds the product shown on one of a screen's tiles to the current quote order. addFromTile stops
 * for a signed order or raises the currency alert. addProductAtIndex either adds at once or opens
 * the attribute picker over the tile, and add stores the product and updates the tile's badge. The
 * screen, held weakly, supplies products, tiles, the anchor shift and the badge recount.
 * m_selectTag holds the index so that an answer to the currency alert can resume the add.
 */
#include "Classes/Catalog/TileAddToOrder.h"

#include "Classes/Catalog/AddToOrderController.h"
#include "Classes/Catalog/CompareCell.h"
#include "Classes/Catalog/DetailCell.h"
#include "Classes/OrderStore/QuoteOrderStore.h"
#include "Database/corvelle_product_Entity.h"
#include "Platform/UIKit/UIPopoverController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIViewController.h"

// Held weakly, so this helper keeps neither the screen nor its controller alive.
TileAddToOrder::TileAddToOrder(
    std::weak_ptr<Screen> screen, std::weak_ptr<UIViewController> owner, long pickerIndexBase)
    : m_screen(std::move(screen))
    , m_owner(std::move(owner))
    , m_pickerIndexBase(pickerIndexBase)
{
}

void TileAddToOrder::addFromTile(long index)
{
    auto screen = m_screen.lock();
    auto product = screen ? screen->orderProductAt(index) : nullptr;
    if (!product)
        return;
    // Stored before the checks so that the currency alert's answer can resume with this index.
    m_selectTag = index;
    if (AddToOrderController::refusedForSignedOrder())
        return;
    // The add then continues in alertViewClickedButtonAtIndex.
    if (QuoteOrderStore::sharedQuoteOrderStore()->diffItemCYExist(*product)) {
        AddToOrderController::showCurrencyAlert(weak_from_this());
        return;
    }
    addProductAtIndex(index);
}

void TileAddToOrder::addProductAtIndex(long index)
{
    auto screen = m_screen.lock();
    auto product = screen ? screen->orderProductAt(index) : nullptr;
    if (!product)
        return;
    // When prepareAttributes returns false, the product is added at once without a picker.
    if (!AddToOrderController::prepareAttributes(*product)) {
        add(product, index);
        return;
    }
    auto owner = m_owner.lock();
    auto tile = screen->orderTileAt(index);
    if (!owner || !tile)
        return;
    // Shifted by the screen's horizontal adjustment and by the scroll offset of a scroll-view
    // parent. A tile at y = 400 in a scroller offset by 300 anchors at y = 100.
    CGRect anchor = tile->frame();
    anchor.origin.x += screen->orderAnchorShift(*tile);
    if (auto scroller = std::dynamic_pointer_cast<UIScrollView>(tile->superview()))
        anchor.origin.y -= scroller->contentOffset().y;
    auto picker = std::make_shared<AddToOrderController>();
    picker->setDelegate(weak_from_this());
    picker->setProduct_Entity(product);
    // With a base of 1000, tile 3 becomes cell index 1003, and
    // addProductToOrderWithProductCellIndex subtracts it back to 3.
    picker->setCellIndex(static_cast<unsigned>(index + m_pickerIndexBase));
    // Kept in a member so the popover stays alive while it is shown.
    m_addToOrderPopController = std::make_shared<UIPopoverController>(picker);
    m_addToOrderPopController->setPopoverContentSize(CGSizeMake(400, 250));
    m_addToOrderPopController->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(anchor, owner->view(),
        UIPopoverArrowDirectionDown | UIPopoverArrowDirectionLeft | UIPopoverArrowDirectionRight, true);
}

void TileAddToOrder::add(const std::shared_ptr<corvelle_product_Entity>& product, long index)
{
    auto store = QuoteOrderStore::sharedQuoteOrderStore();
    // The product's count already in the order is refreshed before the add, and this add's count
    // goes on top of it.
    store->getItemNumberInOrder(*product);
    // On refusal the badge is left unchanged.
    if (!store->addToOrder(product)) {
        AddToOrderController::showSignedOrderRefusal();
        return;
    }
    // With 2 already in the order and a count of 3, the badge shows "5".
    product->itemNumberInOrder += static_cast<unsigned>(product->count);
    auto screen = m_screen.lock();
    auto tile = screen ? screen->orderTileAt(index) : nullptr;
    const std::string badge = std::to_string(product->itemNumberInOrder);
    // Only DetailCell and CompareCell tiles carry a badge; other tiles are skipped.
    if (auto cell = std::dynamic_pointer_cast<DetailCell>(tile))
        cell->setBadgeValueAnimated(badge, true);
    else if (auto column = std::dynamic_pointer_cast<CompareCell>(tile))
        column->setBadgeValueAnimated(badge, true);
}

void TileAddToOrder::addProductToOrderWithProductCellIndex(
    const std::shared_ptr<corvelle_product_Entity>& product, unsigned cellIndex)
{
    if (product)
        add(product, static_cast<long>(cellIndex) - m_pickerIndexBase);
}

void TileAddToOrder::alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex)
{
    // Only the currency alert is handled here.
    if (alert.tag() != AddToOrderController::kCurrencyAlertTag)
        return;
    // Keeps this helper alive for the rest of the handler.
    auto self = shared_from_this();
    // When the other-currency order is not settled, nothing is added.
    if (!AddToOrderController::settleOtherCurrencyOrder(buttonIndex))
        return;
    if (auto screen = m_screen.lock())
        screen->recountOrderBadges();
    AddToOrderController::clearOrderTabBadge();
    // Resumes the add with the index stored by addFromTile.
    addProductAtIndex(m_selectTag);
}
