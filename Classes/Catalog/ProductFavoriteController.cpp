/*
 * Shows the stored favourites in m_favArray as a five-column grid of DetailCell tiles inside a
 * scroll view. Each tile, and its close button, is tagged kTileTagBase plus the favourite's index
 * in m_favArray, so taps, deletions and the order path can map a tile back to its favourite.
 * getFavoritesShowData rebuilds the whole grid on load and after every deletion. Edit mode is
 * entered with the Edit button or a long press on a product image, and left with a tap outside the
 * tiles. In edit mode each tile shows its close button, add-to-order is disabled and the images
 * shake. This state is reapplied after each rebuild, stopped when the app goes to the background
 * and restarted when it returns. Deletions change both the database and m_favArray, then notify
 * favDelegate.
 */
#include "Classes/Catalog/ProductFavoriteController.h"

#include "Classes/Catalog/CatalogLayOut.h"
#include "Classes/Catalog/DetailCell.h"
#include "Classes/Frame/BadgeButton.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/UIToast.h"
#include "Classes/OrderStore/QuoteOrderStore.h"
#include "Database/DataAccessManager.h"
#include "Database/SharedNames.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIPopoverController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UITouch.h"

#include <algorithm>

ProductFavoriteController::ProductFavoriteController() = default;

ProductFavoriteController::~ProductFavoriteController() { NSNotificationCenter::defaultCenter().removeObserver(this); }

void ProductFavoriteController::viewDidLoad()
{
    PopBaseController::viewDidLoad();
    auto weak = weakSelf<ProductFavoriteController>();
    // Created once and given the same tag base as the tiles, so addToOrder can hand it a
    // favourite's index rather than a raw tag.
    if (!m_orderPath)
        m_orderPath = TileAddToOrder::forScreen(protect<ProductFavoriteController>(), kTileTagBase);
    if (lblTittle)
        lblTittle->setText(text("FAVORITES"));
    // Opaque under its content, in the light background of the catalogue's
    // pop-ups, so that the screen covers the window by itself.
    auto background = std::make_shared<UIImageView>(
        CGRectMake(0, 44, view()->bounds().size.width, view()->bounds().size.height - 44));
    background->setImage(UIImage::imageNamed("background"));
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->insertSubviewAtIndex(background, 0);
    // The frame is fixed; columns are one fifth of its width, so 1009 / 5 gives about 201.8 points
    // per column.
    m_favoriteScrollView = std::make_shared<UIScrollView>(CGRectMake(15, 55, 1009, 713));
    view()->addSubview(m_favoriteScrollView);

    auto press = std::make_shared<UILongPressGestureRecognizer>([weak](UIGestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->respondToLongPressGesture(recognizer);
    });
    // A press has to be held for 0.7 seconds before respondToLongPressGesture sees it begin.
    press->minimumPressDuration = 0.7;
    m_favoriteScrollView->addGestureRecognizer(press);

    m_tapGesturRecognizer = std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->respondToTapGesture(recognizer);
    });
    // The controller is the tap recognizer's delegate, so gestureRecognizerShouldReceiveTouch
    // decides which taps reach respondToTapGesture.
    m_tapGesturRecognizer->setDelegate(std::static_pointer_cast<UIGestureRecognizerDelegate>(weak.lock()));
    view()->addGestureRecognizer(m_tapGesturRecognizer);

    m_btnEdit = UIButton::buttonWithType(UIButtonTypeCustom);
    m_btnEdit->setFrame(CGRectMake(15, 5, 60, 34));
    PublicFunction::initializeToButtonHeight34(m_btnEdit);
    m_btnEdit->setTitleForState(text("EDIT"), UIControlStateNormal);
    m_btnEdit->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->enterEditMode();
    });
    titlebar()->addSubview(m_btnEdit);

    m_removeAllBtn = UIButton::buttonWithType(UIButtonTypeCustom);
    m_removeAllBtn->setFrame(CGRectMake(15, 5, 100, 34));
    PublicFunction::initializeToButtonHeight34(m_removeAllBtn);
    m_removeAllBtn->setTitleForState(text("REMOVEALL"), UIControlStateNormal);
    m_removeAllBtn->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->removeAllFavorites();
    });
    // Remove All sits in the same spot as Edit and stays hidden until edit mode; setInEdit swaps
    // which of the two is visible.
    m_removeAllBtn->setHidden(true);
    titlebar()->addSubview(m_removeAllBtn);

    // The flag is cleared before the grid is built, so getFavoritesShowData ends with every tile
    // still and every close button hidden.
    m_inEdit = false;
    getFavoritesShowData();
    // The notification observers are added only on the first load, so a reloaded view does not
    // register them twice.
    if (!bViewHasLoad())
        viewAfterFirstDidLoad();
}

void ProductFavoriteController::viewAfterFirstDidLoad()
{
    PopBaseController::viewAfterFirstDidLoad();
    auto weak = weakSelf<ProductFavoriteController>();
    auto& center = NSNotificationCenter::defaultCenter();
    // The shaking is stopped on entering the background and restarted on returning, but only while
    // edit mode is on.
    center.addObserver(this, kAppWillEnterBackgoundNotification, [weak](const NSNotification&) {
        if (auto self = weak.lock(); self && self->m_inEdit)
            self->shakeAllCellImages(false);
    });
    center.addObserver(this, kAppWillEnterForegroudNotification, [weak](const NSNotification&) {
        if (auto self = weak.lock(); self && self->m_inEdit)
            self->shakeAllCellImages(true);
    });
}

void ProductFavoriteController::viewDidUnload()
{
    PopBaseController::viewDidUnload();
    // Once the scroll view is released, tiles() returns an empty list, so the grid helpers become
    // no-ops until the next load.
    m_favoriteScrollView.reset();
    m_removeAllBtn.reset();
}

void ProductFavoriteController::updateLanguage(const std::shared_ptr<UIResponder>&)
{
    PopBaseController::updateLanguage();
    if (lblTittle)
        lblTittle->setText(text("FAVORITES"));
    if (m_removeAllBtn)
        m_removeAllBtn->setTitleForState(text("REMOVEALL"), UIControlStateNormal);
}

// The grid.

std::vector<std::shared_ptr<DetailCell>> ProductFavoriteController::tiles() const
{
    // Only DetailCell subviews are collected; any other view in the scroll view is skipped.
    // Without a scroll view the result is empty.
    std::vector<std::shared_ptr<DetailCell>> found;
    if (!m_favoriteScrollView)
        return found;
    for (const auto& sub : m_favoriteScrollView->subviews()) {
        if (auto tile = std::dynamic_pointer_cast<DetailCell>(sub))
            found.push_back(tile);
    }
    return found;
}

std::shared_ptr<DetailCell> ProductFavoriteController::tileWithTag(long tag) const
{
    // Linear search over the current tiles; returns nullptr when no tile carries the tag.
    for (const auto& tile : tiles()) {
        if (tile->tag() == tag)
            return tile;
    }
    return nullptr;
}

void ProductFavoriteController::getFavoritesShowData()
{
    // Old tiles are removed first, so a rebuild after a deletion leaves no stale tile or stale tag
    // behind. An empty list leaves an empty grid and keeps the old content size.
    for (const auto& tile : tiles())
        tile->removeFromSuperview();
    if (m_favArray.empty())
        return;
    m_cellHeight = kCellHeight;
    m_cellWidth = kCellWidth;
    auto data = DataAccessManager::sharedDataModel();
    auto store = QuoteOrderStore::sharedQuoteOrderStore();
    auto weak = weakSelf<ProductFavoriteController>();
    const long count = static_cast<long>(m_favArray.size());
    // One more row than full rows. For 7 favourites this gives 2 rows. For 10 it gives 3 rows: the
    // third row is left empty by the break below, but it still counts toward the content height.
    const long rows = count / 5 + 1;
    const CGFloat columnWidth = m_favoriteScrollView->frame().size.width / 5;
    for (long r = 0; r < rows; ++r) {
        for (long c = 0; c < 5; ++c) {
            // Row-major index. For r = 1 and c = 2, i is 7, the tag is kTileTagBase + 7 and x is 5
            // + 2 * columnWidth.
            const long i = r * 5 + c;
            if (i >= count)
                break;
            const auto& favorite = m_favArray[static_cast<size_t>(i)];
            auto tile = DetailCell::init();
            tile->setDetailDelegate(std::static_pointer_cast<DetailCellDelegate>(weak.lock()));
            tile->setTag(kTileTagBase + i);
            tile->setFrame(CGRectMake(5 + static_cast<CGFloat>(c) * columnWidth, static_cast<CGFloat>(r) * m_cellHeight,
                m_cellWidth, m_cellHeight));
            auto image = data->getImageByKeyId(favorite->product_id);
            PublicFunction::ImageViewFitImgImg(tile->productImageView(),
                PublicFunction::getLocalImageFiletype(
                    image && image->image_thumb_address ? *image->image_thumb_address : "",
                    PublicFunction::FileType::ProductImage));
            tile->catalogNameLabel()->setText(favorite->product_name.value_or(""));
            tile->setProductId(favorite->product_id);
            tile->skuContentLabel()->setText(favorite->product_sku.value_or(""));
            // The count is zeroed before the store fills it in; a zero count gives the tile no
            // badge at all.
            favorite->itemNumberInOrder = 0;
            store->getItemNumberInOrder(*favorite);
            tile->setBadgeValueAnimated(favorite->itemNumberInOrder
                    ? std::optional<std::string>(std::to_string(favorite->itemNumberInOrder))
                    : std::nullopt,
                false);
            tile->smallCloseBtn()->setFrame(CGRectMake(m_cellWidth - 70, -10, 50, 50));
            // The close button carries the tile's tag, so deleteSingleFavorite can read the index
            // from the button alone.
            tile->smallCloseBtn()->setTag(kTileTagBase + i);
            tile->smallCloseBtn()->addTarget(UIControlEventTouchUpInside, [weak](UIControl& sender, UIEvent*) {
                auto self = weak.lock();
                if (auto button = dynamic_cast<UIButton*>(&sender); self && button)
                    self->deleteSingleFavorite(*button);
            });
            // The fifth column hides its divider image, since no tile follows it on the right.
            if (c == 4)
                tile->devideImageView()->setHidden(true);
            m_favoriteScrollView->addSubview(tile);
        }
    }
    const CGSize box = m_favoriteScrollView->frame().size;
    // The content is at least as tall as the frame. For example, 2 rows shorter than 713 points
    // still give a content height of 713.
    m_favoriteScrollView->setContentSize(
        CGSizeMake(box.width, std::max(static_cast<CGFloat>(rows) * m_cellHeight, box.height)));
    // Tiles are built in the default state, so the current edit state is applied to them here.
    shakeAllCellImages(m_inEdit);
}

// Edit mode.

void ProductFavoriteController::setInEdit(bool edit)
{
    // Nothing happens when the state is unchanged, so repeated long presses or taps do not restart
    // the shaking.
    if (edit == m_inEdit)
        return;
    shakeAllCellImages(edit);
    m_inEdit = edit;
    m_btnEdit->setHidden(edit);
    m_removeAllBtn->setHidden(!edit);
}

void ProductFavoriteController::shakeAllCellImages(bool shaking)
{
    for (const auto& tile : tiles()) {
        tile->smallCloseBtn()->setHidden(!shaking);
        tile->addOrderBtn()->setEnabled(!shaking);
        PublicFunction::setViewShakingShaking(tile->productImageView(), shaking);
    }
}

void ProductFavoriteController::enterEditMode() { setInEdit(true); }

bool ProductFavoriteController::pointInCellImage(CGPoint point)
{
    // The point, given in the controller view's coordinates, is converted into each product
    // image's own space; the first hit returns true.
    for (const auto& tile : tiles()) {
        const auto& image = tile->productImageView();
        if (CGRectContainsPoint(image->bounds(), image->convertPointFromView(point, view())))
            return true;
    }
    return false;
}

bool ProductFavoriteController::pointInCell(CGPoint point)
{
    for (const auto& tile : tiles()) {
        if (CGRectContainsPoint(tile->bounds(), tile->convertPointFromView(point, view())))
            return true;
    }
    return false;
}

void ProductFavoriteController::respondToLongPressGesture(UIGestureRecognizer& recognizer)
{
    // Only the Began state counts, so one held press enters edit mode once rather than on every
    // change.
    if (recognizer.state() != UIGestureRecognizerStateBegan)
        return;
    if (pointInCellImage(recognizer.locationInView(view())))
        setInEdit(true);
}

void ProductFavoriteController::respondToTapGesture(UIGestureRecognizer& recognizer)
{
    const CGPoint point = recognizer.locationInView(view());
    // Taps on product images are left alone here and never leave edit mode.
    if (pointInCellImage(point))
        return;
    // Keeps the controller alive until the handler returns, since close and removeAllFavorites can
    // be reached from here.
    auto keep = protect<ProductFavoriteController>();
    setInEdit(false);
    // The point is converted into titlebar coordinates because both buttons are subviews of the
    // titlebar; their frames are checked here directly.
    const CGPoint inBar = titlebar()->convertPointFromView(point, view());
    if (CGRectContainsPoint(m_removeAllBtn->frame(), inBar))
        removeAllFavorites();
    else if (btnClose() && CGRectContainsPoint(btnClose()->frame(), inBar))
        close();
}

bool ProductFavoriteController::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch)
{
    // Every other recognizer, such as the long press, always receives its touches.
    if (&recognizer != m_tapGesturRecognizer.get())
        return true;
    const CGPoint point = touch.locationInView(view());
    // In edit mode the tap is taken only outside every tile. Otherwise it is taken only on a
    // product image.
    return m_inEdit ? !pointInCell(point) : pointInCellImage(point);
}

// Deleting.

void ProductFavoriteController::deleteSingleFavorite(UIButton& button)
{
    // The index comes from the close button's tag. A tag that is out of range for m_favArray is
    // logged and ignored.
    const long index = button.tag() - kTileTagBase;
    NSLog("deleteSingleFavorite:%d", static_cast<int>(index));
    if (index < 0 || index >= static_cast<long>(m_favArray.size()))
        return;
    auto keep = protect<ProductFavoriteController>();
    // The database row is deleted by product_id before the array entry goes. Rebuilding the grid
    // then renumbers the tags from 0, so tag minus kTileTagBase still equals the array index.
    DataAccessManager::sharedDataModel()->deleteSingleFavoriteByFavoriteId(
        m_favArray[static_cast<size_t>(index)]->product_id);
    m_favArray.erase(m_favArray.begin() + index);
    getFavoritesShowData();
    if (auto d = favDelegate())
        d->changeAddFavoriteButtonState();
}

void ProductFavoriteController::removeAllFavorites()
{
    auto keep = protect<ProductFavoriteController>();
    m_favArray.clear();
    DataAccessManager::sharedDataModel()->deleteAllFavorites();
    getFavoritesShowData();
    if (auto d = favDelegate())
        d->changeAddFavoriteButtonState();
    // The toast is shown and the screen closes, since no favourites are left to show.
    std::make_shared<UIToast>()->show(text("ALLFAVORITESREMOVED"));
    close();
}

// Opening a product and adding to the order.

std::shared_ptr<corvelle_product_Entity> ProductFavoriteController::productOfFavorite(long index) const
{
    // Returns nullptr for an out-of-range index; otherwise the product is looked up by the
    // favourite's product_id.
    if (index < 0 || index >= static_cast<long>(m_favArray.size()))
        return nullptr;
    return DataAccessManager::sharedDataModel()->getProductByProductId(
        m_favArray[static_cast<size_t>(index)]->product_id);
}

void ProductFavoriteController::didSelectedImage(const std::shared_ptr<DetailCell>& cell)
{
    // In edit mode, tapping a product image does not open the product.
    if (m_inEdit || !cell)
        return;
    const long chosen = cell->tag() - kTileTagBase;
    // Only published products go to the catalogue, and the index follows the list they make.
    auto choice = CatalogLayOut::readableChoice(
        static_cast<long>(m_favArray.size()), [this](long i) { return productOfFavorite(i); }, chosen);
    if (!choice)
        return;
    auto keep = protect<ProductFavoriteController>();
    // The chosen image is dimmed and tinted before the screen closes.
    cell->productImageView()->setAlpha(0.3f);
    cell->productImageView()->setBackgroundColor(PublicFunction::colorOfMainTheme());
    close();
    // The catalogue is told the position of the choice within the list of readable products, not
    // the raw favourite index.
    CatalogLayOut::post(choice->index, choice->products);
}

void ProductFavoriteController::addToOrder(const std::shared_ptr<DetailCell>& cell)
{
    // The favourite's index is taken from the tile's tag; nothing happens without a cell or an
    // order path.
    if (cell && m_orderPath)
        m_orderPath->addFromTile(cell->tag() - kTileTagBase);
}
