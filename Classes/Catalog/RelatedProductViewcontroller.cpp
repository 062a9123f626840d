/*
 * Shows the products of m_relatedArray as a grid of DetailCell tiles, five to a row, inside a
 * scroll view. Each tile's tag is kTileTagBase plus the product's index, which is how
 * didSelectedImage, addToOrder and tileWithTag map a tile back to its product. getRelatedShowData
 * rebuilds every tile and recounts each badge from the current quote order. Tapping an image
 * closes the screen and opens the catalogue on the readable products. Adding to the order goes
 * through the TileAddToOrder made in viewDidLoad.
 */
#include "Classes/Catalog/RelatedProductViewcontroller.h"

#include "Classes/Catalog/CatalogLayOut.h"
#include "Classes/Catalog/DetailCell.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/UIToast.h"
#include "Classes/OrderStore/QuoteOrderStore.h"
#include "Database/DataAccessManager.h"
#include "Database/QuoteOrderEntity.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIPopoverController.h"
#include "Platform/UIKit/UIScrollView.h"

#include <algorithm>

void RelatedProductViewcontroller::viewDidLoad()
{
    PopBaseController::viewDidLoad();
    // Made once, with this screen as the source of products and tiles and with kTileTagBase as the
    // picker's index base.
    if (!m_orderPath)
        m_orderPath = TileAddToOrder::forScreen(protect<RelatedProductViewcontroller>(), kTileTagBase);
    if (lblTittle)
        lblTittle->setText(text("RELATEDPRODUCTS"));
    // Opaque under its content, in the light background of the catalogue's
    // pop-ups, so that the screen covers the window by itself.
    auto background = std::make_shared<UIImageView>(
        CGRectMake(0, 44, view()->bounds().size.width, view()->bounds().size.height - 44));
    background->setImage(UIImage::imageNamed("background"));
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->insertSubviewAtIndex(background, 0);
    // Fixed 980 x 713 frame under the 44-point title bar.
    m_relatedScrollView = std::make_shared<UIScrollView>(CGRectMake(0, 55, 980, 713));
    view()->addSubview(m_relatedScrollView);
    // Must run after the scroll view exists, since the layout reads its frame.
    getRelatedShowData();
}

void RelatedProductViewcontroller::viewDidUnload()
{
    PopBaseController::viewDidUnload();
    // The tiles go with the scroll view, and tiles() then finds none.
    m_relatedScrollView.reset();
}

void RelatedProductViewcontroller::updateLanguage(const std::shared_ptr<UIResponder>&)
{
    PopBaseController::updateLanguage();
    if (lblTittle)
        lblTittle->setText(text("RELATEDPRODUCTS"));
}

// Tiles are found by type among the scroll view's subviews, so other subviews are never treated as
// tiles.
std::vector<std::shared_ptr<DetailCell>> RelatedProductViewcontroller::tiles() const
{
    std::vector<std::shared_ptr<DetailCell>> found;
    if (!m_relatedScrollView)
        return found;
    for (const auto& sub : m_relatedScrollView->subviews()) {
        if (auto tile = std::dynamic_pointer_cast<DetailCell>(sub))
            found.push_back(tile);
    }
    return found;
}

std::shared_ptr<DetailCell> RelatedProductViewcontroller::tileWithTag(long tag) const
{
    for (const auto& tile : tiles()) {
        if (tile->tag() == tag)
            return tile;
    }
    return nullptr;
}

void RelatedProductViewcontroller::getRelatedShowData()
{
    // Old tiles are removed first so that repeated calls do not stack grids.
    for (const auto& tile : tiles())
        tile->removeFromSuperview();
    if (m_relatedArray.empty())
        return;
    m_cellHeight = kCellHeight;
    m_cellWidth = kCellWidth;
    auto data = DataAccessManager::sharedDataModel();
    auto order = QuoteOrderStore::sharedQuoteOrderStore()->curQuoteOrder;
    auto weak = weakSelf<RelatedProductViewcontroller>();
    const long count = static_cast<long>(m_relatedArray.size());
    // 7 products give 7 / 5 + 1 = 2 rows. 10 products give 3 rows, the third with no tiles, though
    // its height still counts in the content size below.
    const long rows = count / 5 + 1;
    // A 980-point frame gives 196-point columns, with tile x at 10 + c * 196.
    const CGFloat columnWidth = m_relatedScrollView->frame().size.width / 5;
    for (long r = 0; r < rows; ++r) {
        for (long c = 0; c < 5; ++c) {
            const long i = r * 5 + c;
            // Ends the last row at the last product.
            if (i >= count)
                break;
            const auto& product = m_relatedArray[static_cast<size_t>(i)];
            auto tile = DetailCell::init();
            // The delegate comes from a weak reference, so it is null if the controller is already
            // gone.
            tile->setDetailDelegate(std::static_pointer_cast<DetailCellDelegate>(weak.lock()));
            tile->setTag(kTileTagBase + i);
            tile->setFrame(CGRectMake(10 + static_cast<CGFloat>(c) * columnWidth,
                static_cast<CGFloat>(r) * m_cellHeight, m_cellWidth, m_cellHeight));
            auto image = data->getImageByKeyId(product->product_id);
            PublicFunction::ImageViewFitImgImg(tile->productImageView(),
                PublicFunction::getLocalImageFiletype(
                    image && image->image_thumb_address ? *image->image_thumb_address : "",
                    PublicFunction::FileType::ProductImage));
            tile->catalogNameLabel()->setText(product->product_name.value_or(""));
            tile->setProductId(product->product_id);
            tile->skuContentLabel()->setText(product->product_sku.value_or(""));
            // Reset and then summed over every line of the current order for this product. Lines
            // with quantities 2 and 3 give a badge of "5".
            product->itemNumberInOrder = 0;
            if (order) {
                for (const auto& line : order->items) {
                    if (line->product && line->product->product_id == product->product_id)
                        product->itemNumberInOrder += static_cast<unsigned>(line->quantity);
                }
            }
            // A count of zero shows no badge.
            tile->setBadgeValueAnimated(product->itemNumberInOrder
                    ? std::optional<std::string>(std::to_string(product->itemNumberInOrder))
                    : std::nullopt,
                false);
            // The fifth column has no divider after it.
            tile->devideImageView()->setHidden(c == 4);
            m_relatedScrollView->addSubview(tile);
        }
    }
    const CGSize box = m_relatedScrollView->frame().size;
    // The content height is never less than the scroll view's own height.
    m_relatedScrollView->setContentSize(
        CGSizeMake(box.width, std::max(static_cast<CGFloat>(rows) * m_cellHeight, box.height)));
}

// Null for an index out of range, or for a product the data model no longer returns by id;
// readableChoice uses this as its filter.
std::shared_ptr<corvelle_product_Entity> RelatedProductViewcontroller::productAt(long index) const
{
    if (index < 0 || index >= static_cast<long>(m_relatedArray.size()))
        return nullptr;
    const auto& product = m_relatedArray[static_cast<size_t>(index)];
    if (!DataAccessManager::sharedDataModel()->getProductByProductId(product->product_id))
        return nullptr;
    return product;
}

void RelatedProductViewcontroller::didSelectedImage(const std::shared_ptr<DetailCell>& cell)
{
    if (!cell)
        return;
    // Turns the tile's tag back into its index in m_relatedArray.
    const long chosen = cell->tag() - kTileTagBase;
    // Only published products go to the catalogue, and the index follows the list they make.
    auto choice = CatalogLayOut::readableChoice(
        static_cast<long>(m_relatedArray.size()), [this](long i) { return productAt(i); }, chosen);
    // Without a choice the screen stays open and nothing happens.
    if (!choice)
        return;
    // Keeps the controller alive across close() and the post that follows.
    auto keep = protect<RelatedProductViewcontroller>();
    cell->productImageView()->setAlpha(0.3f);
    cell->productImageView()->setBackgroundColor(PublicFunction::colorOfMainTheme());
    close();
    CatalogLayOut::post(choice->index, choice->products);
}

void RelatedProductViewcontroller::addToOrder(const std::shared_ptr<DetailCell>& cell)
{
    // The index comes from the tag; the order path asks this screen for the product at it.
    if (cell && m_orderPath)
        m_orderPath->addFromTile(cell->tag() - kTileTagBase);
}
