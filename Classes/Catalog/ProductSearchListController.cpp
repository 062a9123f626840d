/*
 * Feeds the search-results popover's table. It shows one row per product in m_searchProductArray,
 * or a single "no result" row when that list is empty. A tapped result hands the product and its
 * row to the delegate.
 */
#include "Classes/Catalog/ProductSearchListController.h"

#include "Classes/Catalog/SearchProductCell.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Database/DataAccessManager.h"

void ProductSearchListController::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    // The catalogue hands the results over before the popover loads this view,
    // so the first load keeps them rather than starting from an empty list.
    m_bViewHasLoad = true;
}

long ProductSearchListController::tableViewNumberOfRowsInSection(UITableView&, long)
{
    // An empty result list still reports one row, which holds the "no result" message.
    return m_searchProductArray.empty() ? 1 : static_cast<long>(m_searchProductArray.size());
}

std::shared_ptr<UITableViewCell> ProductSearchListController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path)
{
    const std::string reuseId = "Cell";
    if (m_searchProductArray.empty()) {
        // A product row may come back from the queue; the "no result" row is a plain subtitle cell.
        auto cell = table.dequeueReusableCellWithIdentifier(reuseId);
        if (!cell || std::dynamic_pointer_cast<SearchProductCell>(cell))
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, reuseId);
        cell->textLabel()->setText(Language::stringOrKey("NORESULT"));
        cell->detailTextLabel()->setText("");
        cell->setAccessoryType(UITableViewCellAccessoryNone);
        return cell;
    }
    // A recycled plain "no result" cell fails this cast, so a fresh SearchProductCell is built in
    // its place.
    auto cell = std::dynamic_pointer_cast<SearchProductCell>(table.dequeueReusableCellWithIdentifier(reuseId));
    if (!cell)
        cell = std::make_shared<SearchProductCell>(UITableViewCellStyleDefault, reuseId);
    // Rows match result positions one to one here because the list is not empty.
    const auto& product = *m_searchProductArray[static_cast<size_t>(path.row())];
    auto image = DataAccessManager::sharedDataModel()->getImageByKeyId(product.product_id);
    PublicFunction::ImageViewSetImgImg(cell->searchImageView(),
        PublicFunction::getLocalImageFiletype(image && image->image_thumb_address ? *image->image_thumb_address : "",
            PublicFunction::FileType::ProductImage));
    cell->productName()->setText(product.product_name.value_or(""));
    cell->productSKU()->setText(product.product_sku.value_or(""));
    cell->setProductId(product.product_id);
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    return cell;
}

void ProductSearchListController::tableViewDidSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path)
{
    // Holds a strong reference so the controller outlives the delegate's handling of the choice.
    auto keep = protect<ProductSearchListController>();
    const long row = path.row();
    // The "no result" row and rows out of range send nothing, though they are still deselected
    // below.
    if (!m_searchProductArray.empty() && row >= 0 && row < static_cast<long>(m_searchProductArray.size())) {
        if (auto d = delegate())
            d->didselectSearchResultIndex(m_searchProductArray[static_cast<size_t>(row)], row);
    }
    table.deselectRowAtIndexPathAnimated(path, true);
}
