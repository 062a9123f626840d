/*
 * Builds the inventory screen top-down and serves as the data source of its multi-column table.
 * The navigation strip, the header strip and the table are each placed at
 * m_lastViewVerticalPosition, and each loader moves that position down by its own height. Two
 * parallel lists of cell infos describe the five columns: header infos hold widths and margins,
 * and regular infos hold each column's cell type and a message function that reads text or an
 * image path from a product record. Table cells are first built empty and then filled per row,
 * with the row number kept in each button's tag. Thumbnail loads and image taps both read that
 * tag.
 */
#include "Classes/Catalog/InventoryViewController.h"

#include "Classes/Catalog/MultiColumnTableView.h"
#include "Classes/Catalog/ProductCompareController.h"
#include "Classes/Catalog/ProductDetailController.h"
#include "Classes/Catalog/ProductFavoriteController.h"
#include "Classes/Frame/UIToast.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SkinManager.h"
#include "Database/DataAccessManager.h"
#include "Platform/Foundation/BackgroundWork.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"

namespace {

const char* const kTitleKeys[] = { "SKU", "IMAGE", "PRODUCTNAME", "DESCRIPTION", "QUANTITY" };

}  // namespace

InventoryViewController::InventoryViewController() = default;

InventoryViewController::~InventoryViewController() = default;

void InventoryViewController::viewDidLoad()
{
    // The base class runs first; the loaders below then add their views to the view it has set up.
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::clearColor());
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true);
    // The loaders stack their views from this position, so it must go back to zero before they run
    // again after an unload.
    m_lastViewVerticalPosition = 0;
    // Must come before the view loaders: the header labels and the table's column widths are read
    // from the header infos and titles built here.
    loadData();
    loadNavigationView();
    loadTableHeaderView();
    loadTableView();
    // Runs only while bViewHasLoad() reports false.
    if (!bViewHasLoad())
        viewAfterFirstDidLoad();
}

void InventoryViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true);
    // The row list is rebuilt before reloadData so that the row count and the records the table
    // asks for match the current products.
    loadMultiColumnTableData();
    if (m_tblView)
        m_tblView->reloadData();
}

void InventoryViewController::viewDidUnload()
{
    BaseViewController::viewDidUnload();
    // Drops every column description and view. viewDidLoad rebuilds all of them, starting from a
    // vertical position of zero.
    m_multiColumnTableHeaderInfos.clear();
    m_multiColumnTableHeaderTitles.clear();
    m_multiColumnTableRegularCellInfos.clear();
    m_multiColumnTableData.clear();
    m_navigationView.reset();
    m_title.reset();
    m_compareBtn.reset();
    m_favoriteBtn.reset();
    m_tableHeaderView.reset();
    m_tblView.reset();
    m_labelArray.clear();
}

// Data.

void InventoryViewController::loadData()
{
    // Five columns, one for each entry in the header rows, the regular rows and kTitleKeys.
    // numberOfColumnsInTableView reports this value to the table.
    m_numberOfColumns = 5;
    loadMultiColumnTableHeaderInfo();
    loadMultiColumnTableHeaderTitles();
    loadMultiColumnTableRegularCellInfos();
    // The products themselves are read when the screen is about to show,
    // which follows at once: reading them here too would read them twice.
}

// The widths sum to 105+200+200+390+100 = 995. They are used for the header labels, for the
// table's column widths, and for the body cells, which copy them in contentCellIndexPathColumn.
// Each alignment value is later cast straight to UITextAlignment.
void InventoryViewController::loadMultiColumnTableHeaderInfo()
{
    struct Row {
        CGFloat width;
        CGFloat leftMargin;
        int alignment;
    };
    const Row rows[] = { { 105, 46, 0 }, { 200, 5, 1 }, { 200, 50, 0 }, { 390, 5, 1 }, { 100, 10, 1 } };
    // The list is cleared first, so a second call replaces the five entries instead of appending
    // five more.
    m_multiColumnTableHeaderInfos.clear();
    for (const Row& row : rows) {
        auto info = std::make_shared<MultiColumnTableCellInfo>();
        info->topMargin = 5;
        info->textFont = UIFont::boldSystemFontOfSize(17);
        // Header infos keep a cell height of zero; loadTableHeaderView sizes its labels from its
        // own 40-point strip height instead.
        info->cellHeight = 0;
        info->cellType = MultiColumnTableCellInfo::SingleLineLabel;
        info->cellWidth = row.width;
        info->leftMargin = row.leftMargin;
        info->alignment = row.alignment;
        m_multiColumnTableHeaderInfos.push_back(info);
    }
}

// Called again by updateLanguage, so the titles follow the current language. Entries line up with
// the header infos by index.
void InventoryViewController::loadMultiColumnTableHeaderTitles()
{
    m_multiColumnTableHeaderTitles.clear();
    for (const char* key : kTitleKeys)
        m_multiColumnTableHeaderTitles.push_back(text(key));
}

// Each row's message produces the content of one column: SKU, thumbnail path, name, short
// description and stock. When a message returns nullopt, a label or button gets empty text and an
// image button gets the default image. cellWidth is not set here; it is copied from the header
// infos each time a cell is built.
void InventoryViewController::loadMultiColumnTableRegularCellInfos()
{
    using Message = std::function<std::optional<std::string>(const corvelle_product_Entity&)>;
    struct Row {
        int type;
        CGFloat leftMargin;
        CGFloat topMargin;
        bool font;
        int alignment;
        Message message;
    };
    const Row rows[] = {
        { MultiColumnTableCellInfo::TextButton, 20, 5, true, 0,
            [](const corvelle_product_Entity& p) { return p.product_sku; } },
        { MultiColumnTableCellInfo::ImageButton, 0, 0, false, 0,
            [](const corvelle_product_Entity& p) -> std::optional<std::string> {
                // The thumbnail is looked up by product id. A missing image record or thumbnail
                // address gives nullopt, and loadImageForButton turns that into fileDefault.png.
                auto image = DataAccessManager::sharedDataModel()->getImageByKeyId(p.product_id);
                if (!image || !image->image_thumb_address)
                    return std::nullopt;
                return PublicFunction::filePathWithNameFiletype(
                    *image->image_thumb_address, PublicFunction::FileType::ProductImage);
            } },
        { MultiColumnTableCellInfo::Label, 40, 5, true, 0,
            [](const corvelle_product_Entity& p) { return p.product_name; } },
        { MultiColumnTableCellInfo::Label, 5, 5, true, 0,
            [](const corvelle_product_Entity& p) { return p.product_s_desc; } },
        { MultiColumnTableCellInfo::Label, 10, 5, true, 1,
            [](const corvelle_product_Entity& p) -> std::optional<std::string> {
                return PublicFunction::intFormate(p.product_stock);
            } },
    };
    m_multiColumnTableRegularCellInfos.clear();
    for (const Row& row : rows) {
        auto info = std::make_shared<MultiColumnTableCellInfo>();
        info->cellType = row.type;
        info->leftMargin = row.leftMargin;
        info->topMargin = row.topMargin;
        // The image column leaves textFont unset, and the cell builder applies a font only when
        // one is set.
        if (row.font)
            info->textFont = UIFont::systemFontOfSize(14);
        info->alignment = row.alignment;
        // Every body cell gets the same 120-point height that
        // tableViewHeightForCellAtIndexPathColumn reports.
        info->cellHeight = kRowHeight;
        info->message = row.message;
        m_multiColumnTableRegularCellInfos.push_back(info);
    }
}

void InventoryViewController::loadMultiColumnTableData()
{
    // Only the ids are read here; a row's record is taken from ProductRows when that row's content
    // is filled.
    m_multiColumnTableData = ProductRows(DataAccessManager::sharedDataModel()->getAllProductIds());
}

// Views.

void InventoryViewController::loadNavigationView()
{
    // Button targets capture this weak pointer: the controller owns the buttons, so a strong
    // capture would keep the controller alive through its own views.
    auto weak = weakSelf<InventoryViewController>();
    m_navigationView = std::make_shared<UIImageView>(CGRectMake(-2, m_lastViewVerticalPosition, 1026, 45));
    m_navigationView->setImage(SkinManager::skinFromImageName(std::string("topbar-bg.png")));
    m_navigationView->setUserInteractionEnabled(true);
    view()->addSubview(m_navigationView);
    // The header strip now starts at y = 45.
    m_lastViewVerticalPosition += 45;

    m_title = std::make_shared<UILabel>(CGRectMake(362, 5, 300, 30));
    m_title->setBackgroundColor(UIColor::clearColor());
    m_title->setText(text("INVENTORY_"));
    m_title->setTextColor(UIColor::whiteColor());
    m_title->setFont(UIFont::fontWithNameSize("Helvetica-Bold", 20));
    m_title->setTextAlignment(UITextAlignmentCenter);
    m_navigationView->addSubview(m_title);

    m_compareBtn = UIButton::buttonWithType(UIButtonTypeCustom);
    m_compareBtn->setFrame(CGRectMake(750, 5, 34, 35));
    m_compareBtn->setBackgroundImageForState(
        SkinManager::skinFromImageName(std::string("btn-compare.png")), UIControlStateNormal);
    m_compareBtn->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->btnCompareClicked();
    });
    // Both buttons start hidden. loadByConfig is empty in this class, so nothing here makes them
    // visible.
    m_compareBtn->setHidden(true);
    m_navigationView->addSubview(m_compareBtn);

    m_favoriteBtn = UIButton::buttonWithType(UIButtonTypeCustom);
    m_favoriteBtn->setFrame(CGRectMake(800, 5, 34, 35));
    m_favoriteBtn->setBackgroundImageForState(
        SkinManager::skinFromImageName(std::string("btn-fav.png")), UIControlStateNormal);
    m_favoriteBtn->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->btnFavoriteClicked();
    });
    m_favoriteBtn->setHidden(true);
    m_navigationView->addSubview(m_favoriteBtn);
    // Called last, once both buttons it could affect exist.
    loadByConfig();
}

void InventoryViewController::loadTableHeaderView()
{
    constexpr CGFloat kHeight = 40;
    m_tableHeaderView = std::make_shared<UIView>(CGRectMake(0, m_lastViewVerticalPosition, 1026, kHeight));
    // After the 45-point navigation strip and this 40-point strip, the table starts at y = 85.
    m_lastViewVerticalPosition += kHeight;
    auto background = std::make_shared<UIImageView>(m_tableHeaderView->bounds());
    background->setImage(SkinManager::skinFromImageName(std::string("quote-topbar.png")));
    m_tableHeaderView->addSubview(background);
    m_labelArray.clear();
    CGFloat x = 0;
    for (size_t c = 0; c < m_multiColumnTableHeaderInfos.size(); ++c) {
        const auto& info = *m_multiColumnTableHeaderInfos[c];
        // Each label is offset by the running x plus its left margin. For PRODUCTNAME, x = 105+200
        // = 305, so its label starts at 355 and is 200-50 points wide, less any right margin.
        auto label = std::make_shared<UILabel>(CGRectMake(x + info.leftMargin, info.topMargin,
            info.cellWidth - info.leftMargin - info.rightMargin, kHeight - info.topMargin - info.bottomMargin));
        label->setBackgroundColor(UIColor::clearColor());
        label->setFont(info.textFont);
        label->setTextAlignment(static_cast<UITextAlignment>(info.alignment));
        // A column with no title yet still gets its label, which keeps m_labelArray aligned with
        // the columns by index.
        if (c < m_multiColumnTableHeaderTitles.size())
            label->setText(m_multiColumnTableHeaderTitles[c]);
        m_tableHeaderView->addSubview(label);
        // Kept so that updateLanguage can retitle the header without rebuilding the strip.
        m_labelArray.push_back(label);
        x += info.cellWidth;
    }
    view()->addSubview(m_tableHeaderView);
}

void InventoryViewController::loadTableView()
{
    const CGFloat top = m_lastViewVerticalPosition;
    // The table fills the view below the two strips, minus 66 points. For a view 748 points high,
    // that gives 748-66-85 = 597.
    m_tblView = MultiColumnTableView::initWithFrame(CGRectMake(0, top, 1024, view()->bounds().size.height - 66 - top));
    m_tblView->setBoldSeperatorLineWidth(0);
    m_tblView->setBoldSeperatorLineColor(UIColor::purpleColor());
    m_tblView->setNormalSeperatorLineWidth(0);
    m_tblView->setSectionHeaderEnabled(false);
    m_tblView->setTopHeaderBackgroundColor(
        UIColor::colorWithRedGreenBlueAlpha(179 / 255.0, 168 / 255.0, 178 / 255.0, 1));
    // The table draws its sections, columns, cells and row colours from the callbacks this
    // controller implements.
    m_tblView->setDataSource(protect<InventoryViewController>());
    view()->addSubview(m_tblView);
}

void InventoryViewController::updateLanguage(const std::shared_ptr<UIResponder>&)
{
    if (m_title)
        m_title->setText(text("INVENTORY_"));
    // Only the title label and the labels in m_labelArray are retitled; the table keeps the cells
    // it has already built.
    loadMultiColumnTableHeaderTitles();
    for (size_t c = 0; c < m_labelArray.size() && c < m_multiColumnTableHeaderTitles.size(); ++c)
        m_labelArray[c]->setText(m_multiColumnTableHeaderTitles[c]);
}

// The table.

long InventoryViewController::tableViewNumberOfRowsInSection(MultiColumnTableView&, long)
{
    // One section holds all products, one row each.
    return static_cast<long>(m_multiColumnTableData.size());
}

CGFloat InventoryViewController::tableViewWidthForColumn(MultiColumnTableView&, long column)
{
    // A column outside the header infos gets zero width instead of an out-of-range read.
    if (column < 0 || column >= static_cast<long>(m_multiColumnTableHeaderInfos.size()))
        return 0;
    return m_multiColumnTableHeaderInfos[static_cast<size_t>(column)]->cellWidth;
}

std::shared_ptr<UIView> InventoryViewController::topleftHeaderCellOfTableView(MultiColumnTableView&)
{
    // The top-left corner is an empty zero-size view, consistent with the header height and width
    // of zero reported in the header file.
    return std::make_shared<UIView>(CGRectZero);
}

std::shared_ptr<UIView> InventoryViewController::tableViewHeaderCellForColumn(MultiColumnTableView& table, long column)
{
    return headerCellColumn(table, column);
}

std::shared_ptr<UIView> InventoryViewController::tableViewCellForIndexPathColumn(
    MultiColumnTableView& table, const NSIndexPath& path, long column)
{
    return contentCellIndexPathColumn(table, path, column);
}

std::shared_ptr<UIColor> InventoryViewController::backgroundColorAtIndexPath(
    MultiColumnTableView&, const NSIndexPath& path)
{
    // Odd rows are light grey and even rows white, so rows 0, 2, 4 are white.
    if (path.row() % 2 == 1)
        return UIColor::colorWithRedGreenBlueAlpha(249 / 255.0, 249 / 255.0, 249 / 255.0, 1);
    return UIColor::whiteColor();
}

// Builds an unfilled cell: a container of the info's width and height with exactly one subview, a
// button for ImageButton and TextButton infos and a label otherwise. Callers depend on that single
// subview by reading subviews().front().
std::shared_ptr<UIView> InventoryViewController::multiColumnTableCellCellInfo(
    MultiColumnTableView&, const MultiColumnTableCellInfo& info)
{
    auto cell = std::make_shared<UIView>(CGRectMake(0, 0, info.cellWidth, info.cellHeight));
    const CGRect frame = CGRectMake(info.leftMargin, info.topMargin, info.contentWidth(), info.contentHeight());
    auto weak = weakSelf<InventoryViewController>();
    if (info.cellType == MultiColumnTableCellInfo::ImageButton
        || info.cellType == MultiColumnTableCellInfo::TextButton) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(frame);
        button->setBackgroundColor(UIColor::clearColor());
        if (info.textFont)
            button->titleLabel()->setFont(info.textFont);
        button->setTitleColorForState(UIColor::blackColor(), UIControlStateNormal);
        const bool image = info.cellType == MultiColumnTableCellInfo::ImageButton;
        // The image flag lets one closure serve both button kinds. A tap is ignored once the
        // controller is gone or the sender is not a UIButton.
        button->addTarget(UIControlEventTouchUpInside, [weak, image](UIControl& sender, UIEvent*) {
            auto self = weak.lock();
            auto tapped = std::dynamic_pointer_cast<UIButton>(sender.sharedView());
            if (!self || !tapped)
                return;
            if (image)
                self->tapImage(tapped);
            else
                self->skuTap(tapped);
        });
        cell->addSubview(button);
    } else {
        auto label = std::make_shared<UILabel>(frame);
        label->setTextAlignment(static_cast<UITextAlignment>(info.alignment));
        if (info.textFont)
            label->setFont(info.textFont);
        label->setBackgroundColor(UIColor::clearColor());
        // Only Label cells wrap over any number of lines; header infos use SingleLineLabel and
        // stay on one line.
        if (info.cellType == MultiColumnTableCellInfo::Label) {
            label->setNumberOfLines(0);
            label->setLineBreakMode(UILineBreakModeWordWrap);
        }
        cell->addSubview(label);
    }
    return cell;
}

std::shared_ptr<UIView> InventoryViewController::headerCellColumn(MultiColumnTableView& table, long column)
{
    // A column outside the header infos gets no cell, and the attempt is logged.
    if (column < 0 || column >= static_cast<long>(m_multiColumnTableHeaderInfos.size())) {
        NSLog("MultiColumnTable does not have any columns");
        return nullptr;
    }
    auto cell = multiColumnTableCellCellInfo(table, *m_multiColumnTableHeaderInfos[static_cast<size_t>(column)]);
    // The title is set only when the single subview is a label and a title exists for this column.
    if (auto label = std::dynamic_pointer_cast<UILabel>(cell->subviews().front());
        label && column < static_cast<long>(m_multiColumnTableHeaderTitles.size()))
        label->setText(m_multiColumnTableHeaderTitles[static_cast<size_t>(column)]);
    return cell;
}

std::shared_ptr<UIView> InventoryViewController::contentCellIndexPathColumn(
    MultiColumnTableView& table, const NSIndexPath&, long column)
{
    // Both lists are checked because the width comes from the header infos and everything else
    // from the regular infos.
    if (column < 0 || column >= static_cast<long>(m_multiColumnTableHeaderInfos.size())
        || column >= static_cast<long>(m_multiColumnTableRegularCellInfos.size())) {
        NSLog("No information found for this cell.");
        return nullptr;
    }
    auto& info = *m_multiColumnTableRegularCellInfos[static_cast<size_t>(column)];
    // Overwrites the shared regular info, so every body cell in a column takes the header's width
    // and the body columns line up with the header labels.
    info.cellWidth = m_multiColumnTableHeaderInfos[static_cast<size_t>(column)]->cellWidth;
    info.cellHeight = kRowHeight;
    return multiColumnTableCellCellInfo(table, info);
}

void InventoryViewController::tableViewSetContentForCellIndexPathColumn(
    MultiColumnTableView&, const std::shared_ptr<UIView>& cell, const NSIndexPath& path, long column)
{
    const long row = path.row();
    // Also skips a row beyond the current product list, which can happen when the table asks for
    // content before it reloads after the list was rebuilt.
    if (column < 0 || column >= static_cast<long>(m_multiColumnTableRegularCellInfos.size()) || row < 0
        || row >= static_cast<long>(m_multiColumnTableData.size()) || !cell || cell->subviews().empty())
        return;
    const auto& info = *m_multiColumnTableRegularCellInfos[static_cast<size_t>(column)];
    const auto record = m_multiColumnTableData[static_cast<size_t>(row)];
    // A row whose record cannot be read is left as it is.
    if (!record)
        return;
    const auto& product = *record;
    const auto& control = cell->subviews().front();
    switch (info.cellType) {
    case MultiColumnTableCellInfo::Label:
        if (auto label = std::dynamic_pointer_cast<UILabel>(control))
            label->setText(info.message ? info.message(product).value_or("") : "");
        break;
    case MultiColumnTableCellInfo::TextButton:
        if (auto button = std::dynamic_pointer_cast<UIButton>(control)) {
            // The row number stored in the tag is what tapImage and the thumbnail check read back.
            button->setTag(row);
            button->setTitleForState(info.message ? info.message(product).value_or("") : "", UIControlStateNormal);
        }
        break;
    case MultiColumnTableCellInfo::ImageButton:
        if (auto button = std::dynamic_pointer_cast<UIButton>(control)) {
            button->setTag(row);
            // With no message, or no thumbnail path, the button gets fileDefault.png.
            loadImageForButton(button, row, info.message ? info.message(product) : std::nullopt);
        }
        break;
    default:
        break;
    }
}

void InventoryViewController::loadImageForButton(
    const std::shared_ptr<UIButton>& button, long row, const std::optional<std::string>& path)
{
    // The product id is taken now so it can be compared once the image is ready.
    const int productId = m_multiColumnTableData.idAt(static_cast<size_t>(row));
    auto weak = weakSelf<InventoryViewController>();
    // Takes three functions: one builds the image, falling back to fileDefault.png when there is
    // no path or the file gives no image; one decides whether the result still applies; and one
    // sets it on the button.
    BackgroundWork::run(
        button,
        [path] {
            std::shared_ptr<UIImage> image;
            if (path)
                image = UIImage::imageWithContentsOfFile(*path);
            return image ? image : UIImage::imageNamed("fileDefault.png");
        },
        [weak, row, productId](const UIButton& target) {
            auto self = weak.lock();
            if (!self)
                return false;
            // The row may have been reused for another product while the file was read.
            const auto& data = self->m_multiColumnTableData;
            // The image is dropped when the button now shows another row, when the list has shrunk
            // below the row, or when the row now holds another id. Example: a load for product 17
            // at row 3 is dropped if a rebuilt list put product 20 at row 3.
            if (target.tag() != row || row >= static_cast<long>(data.size())
                || data.idAt(static_cast<size_t>(row)) != productId) {
                NSLog("the image of product %d came back to a row that shows another product", productId);
                return false;
            }
            return true;
        },
        [](const std::shared_ptr<UIButton>& target, const std::shared_ptr<UIImage>& image) {
            PublicFunction::ImageViewSetImgImg(target, image);
        });
}

// Actions.

void InventoryViewController::tapImage(const std::shared_ptr<UIButton>& button)
{
    // The row comes from the tag written when the row's content was filled.
    const long row = button->tag();
    auto navigation = navigationController();
    if (!navigation || row < 0 || row >= static_cast<long>(m_multiColumnTableData.size()))
        return;
    const auto product = m_multiColumnTableData[static_cast<size_t>(row)];
    if (!product)
        return;
    auto bar = navigation->navigationBar();
    auto weak = weakSelf<InventoryViewController>();
    // The detail screen is pushed on this tab's own stack, with this controller as its detail
    // delegate and a frame one point wider than the navigation bar starting at x = -1. Its back
    // action comes back to backTapped.
    ProductDetailController::pushForOneProduct(*navigation, product,
        std::static_pointer_cast<ProductDetailDelegate>(protect<InventoryViewController>()),
        CGRectMake(-1, 0, bar->frame().size.width + 1, bar->frame().size.height), [weak]() {
            if (auto self = weak.lock())
                self->backTapped();
        });
}

void InventoryViewController::backTapped()
{
    auto navigation = navigationController();
    // Pops only when a product detail screen is on top of a stack of at least two, so a late back
    // callback cannot pop some other screen.
    if (!navigation || navigation->viewControllers().size() < 2
        || !std::dynamic_pointer_cast<ProductDetailController>(navigation->topViewController()))
        return;
    navigation->popViewControllerAnimated(true);
}

void InventoryViewController::btnCompareClicked()
{
    auto compares = DataAccessManager::sharedDataModel()->getCompares();
    // With no comparisons saved, a toast is shown and no screen is presented.
    if (compares.empty()) {
        std::make_shared<UIToast>()->show(text("HAVENOTCREATECOMPARISONS"));
        return;
    }
    auto compare = std::make_shared<ProductCompareController>();
    compare->setCompareProductsArray(compares);
    // This controller is the delegate, so closing the compare screen reaches dismissPopController
    // below.
    compare->setDelegate(std::static_pointer_cast<PopControllerDelegate>(protect<InventoryViewController>()));
    presentModalViewControllerAnimated(compare, true);
}

void InventoryViewController::btnFavoriteClicked()
{
    auto favorites = DataAccessManager::sharedDataModel()->getFavorites();
    // With no favourites saved, a toast is shown instead of an empty screen.
    if (favorites.empty()) {
        std::make_shared<UIToast>()->show(text("HAVENOTCREATEFAVORITES"));
        return;
    }
    auto favorite = std::make_shared<ProductFavoriteController>();
    favorite->setFavArray(favorites);
    favorite->setDelegate(std::static_pointer_cast<PopControllerDelegate>(protect<InventoryViewController>()));
    presentModalViewControllerAnimated(favorite, true);
}

// Dismisses whichever modal this controller presented, whether the compare or the favourites
// screen.
void InventoryViewController::dismissPopController(bool animated) { dismissModalViewControllerAnimated(animated); }
