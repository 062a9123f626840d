/*
 * Runs the catalogue's product grid: it keeps an ordered list of product rows, fills it from a
 * category tree, the whole catalogue or chosen tags when notifications arrive, sorts it by name,
 * SKU or price and shows it as DetailCell tiles in a GridView. The first load registers the
 * observers and then posts the category-0 notification, so the grid opens on the whole catalogue.
 * Each tile's tag is a base plus its index; a picture tap pushes the detail screen with the list
 * and that index, and a cart tap passes the index to TileAddToOrder. A one-finger pan over the
 * view asks the delegate to hide or show the master panel. Sorting by price fills m_priceDic,
 * which cellForItem then prefers over a fresh price read.
 */
#include "Classes/Catalog/DetailViewController.h"

#include "Classes/Catalog/CatalogLayOut.h"
#include "Classes/Catalog/CatalogText.h"
#include "Classes/Catalog/DetailCell.h"
#include "Classes/Catalog/MasterViewController.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/OrderStore/QuoteOrderStore.h"
#include "Database/ConfigManager.h"
#include "Database/DataAccessManager.h"
#include "Database/SharedNames.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"

#include <algorithm>
#include <cstring>

namespace {

// Title shared by every instance and read through getCurrentTitle; refushRightData sets it to a
// tag and updateLanguage translates it.
std::string g_currentTitle;
// Where the last pan began; handed to the delegate when a pan ends past the threshold.
CGPoint g_panStartPoint = CGPointZero;

// No badge for zero pieces; 3 pieces give "3".
std::optional<std::string> badgeText(unsigned pieces)
{
    return pieces ? std::optional<std::string>(std::to_string(pieces)) : std::nullopt;
}

// The price a product sells at: the discount price when flagged, else the plain price; used as the
// sort key.
double effectivePrice(const corvelle_product_price_Entity& price)
{
    return price.discount_flag ? price.discount_price : price.price;
}

}  // namespace

std::string DetailViewController::getCurrentTitle() { return g_currentTitle; }

bool DetailViewController::isSplitMode()
{
    // Split only when the left panel type is exactly "normal"; an absent setting is not split.
    return ConfigManager::sharedInstance()->leftPanelType() == std::optional<std::string>("normal");
}

CGRect DetailViewController::gridFrameForLeftPanel()
{
    // Split mode starts the grid at x 250, 774 wide, so both layouts end at x 1024.
    return isSplitMode() ? CGRectMake(250, 0, 774, 638) : CGRectMake(0, 0, 1024, 638);
}

DetailViewController::~DetailViewController() { NSNotificationCenter::defaultCenter().removeObserver(this); }

void DetailViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // Created once; later loads keep the same path.
    if (!m_orderPath)
        m_orderPath = TileAddToOrder::forScreen(protect<DetailViewController>(), 0);
    view()->setFrame(CGRectMake(0, 0, 1024, 638));
    auto weak = weakSelf<DetailViewController>();
    m_productShowView = std::make_shared<GridView>(gridFrameForLeftPanel());
    m_productShowView->setAlwaysBounceVertical(true);
    // The controller serves as both data source and delegate of its grid.
    m_productShowView->setDataSource(std::static_pointer_cast<GridViewDataSource>(weak.lock()));
    m_productShowView->setDelegate(std::static_pointer_cast<GridViewDelegate>(weak.lock()));
    view()->addSubview(m_productShowView);
    // Observers and the pan gesture are set up on the first load only, so they are not registered
    // twice.
    if (!bViewHasLoad())
        viewAfterFirstDidLoad();
}

void DetailViewController::viewAfterFirstDidLoad()
{
    BaseViewController::viewAfterFirstDidLoad();
    g_currentTitle = text("TAG");
    m_productArray.clear();
    m_sortType = 0;
    m_priceDic.clear();
    auto weak = weakSelf<DetailViewController>();
    auto& center = NSNotificationCenter::defaultCenter();
    // Each handler runs only while the controller still exists; center and this are captured by
    // reference and used only inside this function.
    auto observe = [&](const char* name, std::function<void(DetailViewController&, const NSNotification&)> handler) {
        center.addObserver(this, name, [weak, handler](const NSNotification& n) {
            if (auto self = weak.lock())
                handler(*self, n);
        });
    };
    observe(kDisplayFourColumnNotification, [](DetailViewController& s, const NSNotification& n) {
        // The notification object's integer is the category id.
        s.getImgShowData(static_cast<int>(n.object.integerValue()));
    });
    observe(kRefushRightDataNotification,
        [](DetailViewController& s, const NSNotification& n) { s.refushRightData(n.object); });
    observe(kSwitchProductStyleNotification,
        [](DetailViewController& s, const NSNotification&) { s.switchProductStyle(); });
    observe(kSortProductNotification, [](DetailViewController& s, const NSNotification& n) {
        s.sortproduct(static_cast<int>(n.object.integerValue()));
    });
    observe(kChangeTitleToTagsNotification,
        [](DetailViewController& s, const NSNotification&) { s.m_tagTitle = text("TAG"); });
    observe(
        kChangeisAllStateNotification, [](DetailViewController& s, const NSNotification&) { s.m_isTagsALL = true; });
    // Always rebuilt from the whole catalogue and sorted by name, whatever sort was chosen before.
    observe(kRefushAllproductsEntityNotification, [](DetailViewController& s, const NSNotification&) {
        s.m_productArray.clear();
        s.getAllproductsEntity(0);
        s.sorteProductArry();
        s.showAllImageCell();
    });
    auto pan = std::make_shared<UIPanGestureRecognizer>([weak](UIGestureRecognizer& g) {
        if (auto self = weak.lock())
            self->panMove(static_cast<UIPanGestureRecognizer&>(g));
    });
    pan->maximumNumberOfTouches = 1;
    view()->addGestureRecognizer(pan);
    m_panDistance = 0;
    // Must follow the observers: the category-0 notification runs getImgShowData(0) through the
    // observer registered above.
    center.postNotificationName(kDisplayFourColumnNotification, Value::integer(0));
}

void DetailViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Prices on screen are read again before the reload, as they may have changed while the view
    // was away.
    for (const auto& cell : m_productShowView->visibleCells())
        if (auto tile = std::dynamic_pointer_cast<DetailCell>(cell))
            tile->reloadCellProdectPrice();
    refreshItemNumberBadges();
    m_productShowView->reloadData();
}

void DetailViewController::viewDidUnload()
{
    BaseViewController::viewDidUnload();
    // The grid is rebuilt in viewDidLoad; the price cache goes with it.
    m_productShowView.reset();
    m_priceDic.clear();
}

void DetailViewController::updateLanguage(const std::shared_ptr<UIResponder>&)
{
    // Not read back from the shared title, which names a product while one is
    // open: back from it the grid's own title shows again.
    g_currentTitle = CatalogText::titleInCurrentLanguage(g_currentTitle);
    m_tagTitle = CatalogText::titleInCurrentLanguage(m_tagTitle);
}

void DetailViewController::popToGrid()
{
    // Any pushed product screen is closed before the grid changes.
    if (auto navigation = navigationController())
        navigation->popToRootViewControllerAnimated(true);
}

void DetailViewController::getImgShowData(int categoryId)
{
    popToGrid();
    // Taken only for category 0 with the name sort, when the state is 0 or all tags are chosen.
    if ((MasterViewController::getCurrentState() == 0 || m_isTagsALL) && categoryId == 0 && m_sortType == 0) {
        // The whole catalogue by name: read in that order, the names not read twice.
        m_isTagsALL = false;
        m_priceDic.clear();
        m_productArray = ProductRows(DataAccessManager::sharedDataModel()->getAllProductIdsByName());
    } else {
        // In other states the present list is only sorted again, not rebuilt.
        if (MasterViewController::getCurrentState() == 0 || m_isTagsALL) {
            m_productArray.clear();
            getAllproductsEntity(categoryId);
            m_isTagsALL = false;
        }
        sorteProductArryBy(m_sortType);
    }
    auto category = DataAccessManager::sharedDataModel()->getCategoryWithCategoryid(categoryId);
    std::string name = category ? category->category_name.value_or(std::string()) : std::string();
    // Category 0 with no name in the database gets the catalogue caption.
    if (categoryId == 0 && name.empty())
        name = text("CATALOG_");
    if (m_lblTitle) {
        m_lblTitle->setText(MasterViewController::getCurrentState() == 1 ? m_tagTitle : name);
        // In state 1 the tag title stays; copying the label text back lets switchProductStyle
        // restore whatever is shown now.
        m_tagTitle = m_lblTitle->text();
    }
    showAllImageCell();
}

void DetailViewController::getAllproductsEntity(int categoryId)
{
    // The whole catalogue into an empty list: its ids are each listed once already.
    if (categoryId == 0 && m_productArray.empty()) {
        m_productArray = ProductRows(DataAccessManager::sharedDataModel()->getAllProductIds());
        return;
    }
    // Ids already present: new ones are appended in the order found and never repeated.
    std::unordered_set<int> listed(m_productArray.ids().begin(), m_productArray.ids().end());
    std::vector<int> ids = m_productArray.ids();
    // The root counts as visited so a link back to it stops the walk.
    std::set<int> visited { categoryId };
    collect(categoryId, visited, listed, ids);
    m_productArray = ProductRows(std::move(ids));
}

void DetailViewController::collect(
    int categoryId, std::set<int>& visited, std::unordered_set<int>& listed, std::vector<int>& ids)
{
    auto data = DataAccessManager::sharedDataModel();
    auto append = [&](const std::vector<int>& products) {
        for (int id : products)
            if (listed.insert(id).second)
                ids.push_back(id);
    };
    if (categoryId == 0) {
        append(data->getAllProductIds());
        return;
    }
    // A category without children gives its own products; otherwise each child gives its direct
    // products if it has any, else its subtree. Example: A's children B (products 1, 2) and C (no
    // products, child D with 2, 3) give 1, 2, 3.
    auto subs = data->getCategoryWithParentCategoryid(categoryId);
    if (subs.empty()) {
        append(data->getProductIdsByCategory_id(categoryId));
        return;
    }
    for (const auto& sub : subs) {
        if (!visited.insert(sub->category_id).second)
            continue;  // a cycle in the parent links
        auto direct = data->getProductIdsByCategory_id(sub->category_id);
        if (!direct.empty())
            append(direct);
        else
            collect(sub->category_id, visited, listed, ids);
    }
}

void DetailViewController::refushRightData(const Value& object)
{
    popToGrid();
    m_productArray.clear();
    std::string title = text("TAG");
    if (object.isDictionary()) {
        const auto published = DataAccessManager::sharedDataModel()->getAllProductIds();
        std::vector<int> ids;
        // Each tag's matches follow in the order getAllProductIds returns; the titles end up as
        // the last tag iterated.
        for (const auto& [tag, chosen] : object.dictionaryValue()) {
            g_currentTitle = tag;
            title = tag;
            std::unordered_set<int> wanted;
            for (const auto& id : chosen.arrayValue())
                wanted.insert(static_cast<int>(id.integerValue()));
            for (int id : published)
                if (wanted.count(id))
                    ids.push_back(id);
        }
        m_productArray = ProductRows(std::move(ids));
    }
    sorteProductArryBy(m_sortType);
    m_tagTitle = title;
    if (m_lblTitle)
        m_lblTitle->setText(title);
    showAllImageCell();
}

void DetailViewController::switchProductStyle()
{
    if (m_lblTitle)
        m_lblTitle->setText(m_tagTitle);
    // In split mode only the title changes; the grid is not reloaded.
    if (!isSplitMode())
        showAllImageCell();
}

void DetailViewController::sortproduct(int type)
{
    // The type is stored even when it is none of 0 to 2, which leave the order unchanged.
    sorteProductArryBy(type);
    m_sortType = type;
    showAllImageCell();
}

void DetailViewController::sorteProductArryBy(int type)
{
    // Cleared on every sort, so only a price sort leaves entries.
    m_priceDic.clear();
    const auto& ids = m_productArray.ids();
    // The sort orders positions, not rows; reorder applies the resulting permutation, and stable
    // sorting keeps equal keys in list order.
    std::vector<size_t> order(ids.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto data = DataAccessManager::sharedDataModel();
    switch (type) {
    case 0:
    case 1: {
        // Plain string comparison: byte order, an absent text as the empty one.
        const auto texts = data->getProductTextsByProductIds(ids, type == 0 ? "product_name" : "product_sku");
        static const std::string kNone;
        std::stable_sort(order.begin(), order.end(),
            [&texts](size_t a, size_t b) { return (texts[a] ? *texts[a] : kNone) < (texts[b] ? *texts[b] : kNone); });
        break;
    }
    case 2: {
        // Every product's price in one read, each then sorted beside its product.
        auto prices = data->getPriceEntitiesByProductIds(ids);
        std::vector<double> keys(ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            // Looked up by product id; a product without a row gets a default-constructed entity,
            // whose price then serves as its key.
            auto& price = prices[ids[i]];
            if (!price)
                price = std::make_shared<corvelle_product_price_Entity>();
            keys[i] = effectivePrice(*price);
        }
        // The prices read are the ones the cells show: kept as read, one per listed product.
        m_priceDic = std::move(prices);
        std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
        break;
    }
    default:
        // Any other type leaves the list as it is.
        return;
    }
    m_productArray.reorder(order);
}

void DetailViewController::sorteProductArry() { sorteProductArryBy(0); }

void DetailViewController::showAllImageCell()
{
    // Closes any pushed product screen, recounts badges, reloads and scrolls back to the first
    // tile.
    popToGrid();
    refreshItemNumberBadges();
    m_productShowView->reloadData();
    if (!m_productArray.empty())
        m_productShowView->scrollToItemAtIndexAtScrollPositionAnimated(0, GridViewScrollPositionTop, false);
}

// Only the records read so far carry a count; a tile counts its own when it is shown.
void DetailViewController::refreshItemNumberBadges()
{
    auto store = QuoteOrderStore::sharedQuoteOrderStore();
    m_productArray.forEachLoaded([&store](corvelle_product_Entity& product) { store->getItemNumberInOrder(product); });
}

// One tile per listed product.
NSUInteger DetailViewController::numberOfItemsInGridView(GridView&) { return m_productArray.size(); }

std::shared_ptr<GridViewCell> DetailViewController::gridViewCellForItemAtIndex(GridView& grid, NSUInteger index)
{
    auto tile = std::dynamic_pointer_cast<DetailCell>(grid.dequeueReusableCellWithIdentifier("cv_catalog_cell"));
    if (!tile) {
        // Made only when no reusable tile is free; every tile shares one reuse identifier.
        tile = DetailCell::initWithFrameReuseIdentifier(CGRectMake(0, 0, 200, 212), "cv_catalog_cell");
        tile->setSelectionStyle(GridViewCellSelectionStyleNone);
    }
    // didSelectedImage and addToOrder take the base off again: index 3 gives kTileTagBase + 3.
    tile->setTag(kTileTagBase + static_cast<long>(index));
    const auto record = m_productArray[index];
    // A missing record returns the tile with only its tag changed.
    if (!record)
        return tile;
    auto& product = *record;
    // Fills product.itemNumberInOrder, which the badge below shows.
    QuoteOrderStore::sharedQuoteOrderStore()->getItemNumberInOrder(product);
    auto data = DataAccessManager::sharedDataModel();
    auto image = data->getImageByKeyId(product.product_id);
    tile->setImagename(image ? image->image_thumb_address : std::nullopt);
    tile->productImageView()->setAlpha(1);
    tile->productImageView()->setBackgroundColor(UIColor::clearColor());
    // Fades the picture in only when the device version is 5 or more.
    tile->loadImageAsyncWihtAnimation(PublicFunction::getDeviceVersion() >= 5);
    tile->catalogNameLabel()->setText(product.product_name.value_or(std::string()));
    // Set before the price, since reloadCellProdectPrice later reads by this id.
    tile->setProductId(product.product_id);
    // After a price sort the cached entity is used, so the tile shows the price it was sorted by.
    auto known = m_priceDic.find(product.product_id);
    tile->setPriceEntity(
        known != m_priceDic.end() ? known->second : data->getPriceEntityByProductId(product.product_id));
    tile->skuContentLabel()->setText(product.product_sku.value_or(std::string()));
    tile->setBadgeValueAnimated(badgeText(product.itemNumberInOrder), false);
    // The delegate is a weak pointer to this controller.
    tile->setDetailDelegate(weakSelf<DetailViewController>());
    return tile;
}

std::shared_ptr<DetailCell> DetailViewController::tileAt(long index) const
{
    return std::dynamic_pointer_cast<DetailCell>(m_productShowView->cellForItemAtIndex(static_cast<NSUInteger>(index)));
}

void DetailViewController::didSelectedImage(const std::shared_ptr<DetailCell>& cell)
{
    if (!cell)
        return;
    // The tile is marked as chosen before the index is checked.
    cell->productImageView()->setAlpha(0.4);
    cell->productImageView()->setBackgroundColor(PublicFunction::colorOfMainTheme());
    const long index = cell->tag() - kTileTagBase;
    // A tag outside the list, e.g. from a tile left over after the list shrank, opens nothing.
    if (index < 0 || static_cast<size_t>(index) >= m_productArray.size())
        return;
    const auto product = m_productArray[static_cast<size_t>(index)];
    if (!product)
        return;
    if (auto d = detailViewDelegate())
        d->productCellClicked();
    if (m_lblTitle)
        m_lblTitle->setText(stringWithFormat("%@  ( %d / %d )", product->product_name.value_or(std::string()),
            static_cast<int>(index + 1), static_cast<int>(m_productArray.size())));
    // The detail screen steps the shared title through the list, and while
    // tags are browsed its tag bar leads with the browsed one.
    std::optional<std::string> browsedTag;
    if (MasterViewController::getCurrentState() == 1)
        browsedTag = m_tagTitle;
    if (auto navigation = navigationController())
        navigation->pushViewControllerAnimated(
            CatalogLayOut::productDetail(m_productArray, index, m_lblTitle, std::move(browsedTag)), true);
}

void DetailViewController::addToOrder(const std::shared_ptr<DetailCell>& cell)
{
    // The index comes from the tag; orderProductAt gives TileAddToOrder the product back.
    if (cell && m_orderPath)
        m_orderPath->addFromTile(cell->tag() - kTileTagBase);
}

std::shared_ptr<corvelle_product_Entity> DetailViewController::orderProductAt(long index) const
{
    // Null for an index outside the list.
    if (index < 0 || static_cast<size_t>(index) >= m_productArray.size())
        return nullptr;
    return m_productArray[static_cast<size_t>(index)];
}

void DetailViewController::recountOrderBadges()
{
    // Recounts loaded records and redraws the tiles with their new badges.
    refreshItemNumberBadges();
    if (m_productShowView)
        m_productShowView->reloadData();
}

void DetailViewController::panMove(UIPanGestureRecognizer& pan)
{
    const auto state = pan.state();
    if (state == UIGestureRecognizerStateBegan)
        g_panStartPoint = pan.locationInView(m_productShowView);
    // Events are added up only while the total lies strictly between -100 and 100.
    if ((state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateChanged) && m_panDistance > -100
        && m_panDistance < 100) {
        // The whole translation so far is added at every event.
        m_panDistance += static_cast<float>(pan.translationInView(view().get()).x);
        return;
    }
    // A pan ending within 100 either way only resets the total.
    if (m_panDistance <= 100 && m_panDistance >= -100) {
        m_panDistance = 0;
        return;
    }
    // A total below -100 hides the master panel, one above 100 shows it: -130 hides.
    const bool hide = m_panDistance < -100;
    if (auto d = detailViewDelegate())
        d->setMasterViewHiddedBeginPoint(hide, g_panStartPoint);
    m_panDistance = 0;
}
