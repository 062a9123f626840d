/*
 * Drives the catalogue's left pane, which shows one level of categories with product counts under
 * an ALL row, or a tag list swapped in by the switch button at its foot. viewDidLoad builds the
 * fixed-size views, and viewAfterFirstDidLoad reads the top level and listens for the change-state
 * notification. calculateProductNumber fills each entry's count from a parent-to-children map and
 * grouped leaf counts before the table shows it. Choosing a row with sub-categories replaces
 * m_dataArray with that level and slides the rows out and in; the back button climbs to the parent
 * the same way. Each choice is posted as a notification, and the file-wide state behind
 * getCurrentState records whether categories or tags are shown.
 */
#include "Classes/Catalog/MasterViewController.h"

#include "Classes/Catalog/CatalogPopController.h"
#include "Classes/Catalog/CatalogText.h"
#include "Classes/Catalog/ProductBigCatalog.h"
#include "Classes/Catalog/TagsLeftView.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/Frame/SwitchButton.h"
#include "Database/ConfigManager.h"
#include "Database/DataAccessManager.h"
#include "Database/SharedNames.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIPopoverController.h"

#include <unordered_set>

namespace {

// The master state every catalogue screen reads: 0 categories, 1 tags.
int g_currentMasterState = 0;

// The object defaults to an empty Value, so callers may post with the name alone.
void post(const std::string& name, Value object = {})
{
    NSNotificationCenter::defaultCenter().postNotificationName(name, std::move(object));
}

}  // namespace

// Static: it reads the file-scope state shared by every instance, which selectSwitchButtonIndex
// and didSelectDelegateWithTagName write, not this instance's m_currentStte.
int MasterViewController::getCurrentState() { return g_currentMasterState; }

MasterViewController::~MasterViewController()
{
    // Puts the shared state back to categories so getCurrentState reads 0 once this pane is gone,
    // even if it ended on tags; removing the observer stops the closure registered in
    // viewAfterFirstDidLoad.
    g_currentMasterState = 0;
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

void MasterViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // Closures capture this weak reference and do nothing once the controller has been destroyed.
    auto weak = weakSelf<MasterViewController>();
    auto root = view();
    // The children are laid out at fixed coordinates in this 244×768 frame: title bar 0–44, table
    // 44–705, switch 705–748.
    root->setFrame(CGRectMake(0, 0, 244, 768));

    m_imgBackground = std::make_shared<UIImageView>(CGRectMake(0, 0, 244, 768));
    m_imgBackground->setImage(SkinManager::skinFromImageName(std::string("left-nav.png")));
    root->addSubview(m_imgBackground);
    m_myTable = std::make_shared<UITableView>(CGRectMake(0, 44, 244, 661));
    m_myTable->setBackgroundColor(UIColor::clearColor());
    m_myTable->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    m_myTable->setDataSource(std::static_pointer_cast<UITableViewDataSource>(weak.lock()));
    m_myTable->setDelegate(std::static_pointer_cast<UITableViewDelegate>(weak.lock()));
    root->addSubview(m_myTable);

    m_titlebg = std::make_shared<UIImageView>(CGRectMake(0, 0, 244, 44));
    m_titlebg->setImage(SkinManager::skinFromImageName(std::string("topnavbar.png")));
    m_titlebg->setBackgroundColor(UIColor::clearColor());
    m_lbcategory = std::make_shared<UILabel>(CGRectMake(72, 7, 100, 30));
    m_lbcategory->setText(text("CATEGORY"));
    m_lbcategory->setFont(UIFont::fontWithNameSize("Helvetica-Bold", 20));
    m_lbcategory->setTextColor(UIColor::whiteColor());
    m_lbcategory->setTextAlignment(UITextAlignmentCenter);
    m_lbcategory->setAdjustsFontSizeToFitWidth(true);
    m_lbcategory->setMinimumFontSize(15);
    m_lbcategory->setBackgroundColor(UIColor::clearColor());
    m_titlebg->addSubview(m_lbcategory);
    root->addSubview(m_titlebg);

    m_btnback = UIButton::buttonWithType(UIButtonTypeCustom);
    m_btnback->setFrame(CGRectMake(8, 5, 60, 34));
    PublicFunction::initializeToBackButtonHeight34(m_btnback);
    m_btnback->setTitleForState(text("BACK"), UIControlStateNormal);
    m_btnback->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->btnbackClicked();
    });
    // The back button appears only below the top level; selectCategoryRow, btnbackClicked and
    // showBackFor toggle it.
    m_btnback->setHidden(true);
    root->addSubview(m_btnback);

    // The tag list takes the table's place under the title bar and stays hidden until the switch
    // selects index 1.
    auto tags = TagsLeftView::initWithFrame(CGRectMake(0, 44, 244, 645));
    tags->setDelegate(std::static_pointer_cast<TagsLeftDelegate>(protect<MasterViewController>()));
    m_TagsLeftView = tags;
    m_TagsLeftView->setHidden(true);
    root->addSubview(m_TagsLeftView);

    // Kept ready, listing only the root; the pane does not show it.
    m_catalogPopData = { "root" };
    auto pop = std::make_shared<CatalogPopController>();
    pop->setCatalogList(m_catalogPopData);
    m_catalogPop = std::make_shared<UIPopoverController>(pop);

    m_btnCatalogSwitch = std::make_shared<SwitchButton>(CGRectMake(0, 705, 244, 43));
    m_btnCatalogSwitch->setLeftTittle(text("CATEGORY"));
    m_btnCatalogSwitch->setRightTittle(text("TAG"));
    m_btnCatalogSwitch->setDelegate(std::static_pointer_cast<SwitchButtonDelegate>(weak.lock()));
    root->addSubview(m_btnCatalogSwitch);

    m_shadowImageView = std::make_shared<UIImageView>(CGRectMake(160, 0, 84, 748));
    m_shadowImageView->setImage(UIImage::imageNamed("shadow_navbar"));
    root->addSubview(m_shadowImageView);

    // viewAfterFirstDidLoad runs only when bViewHasLoad() is false, so the starting level is read
    // and the observer added only then; the counts and the top-row selection below run on every
    // load.
    if (!bViewHasLoad())
        viewAfterFirstDidLoad();
    calculateProductNumber();
    // m_selectRow is still 0 here, so the selection only highlights the ALL row:
    // tableViewDidSelectRowAtIndexPath returns early and nothing is posted.
    selectTopCell(*m_myTable);
}

void MasterViewController::viewAfterFirstDidLoad()
{
    BaseViewController::viewAfterFirstDidLoad();
    m_selectRow = 0;
    m_currentStte = 0;
    // Parent id 0 gives the top-level categories; the uncategorized row is then appended after
    // them.
    m_dataArray = DataAccessManager::sharedDataModel()->getCategoryWithParentCategoryid(0);
    addUncategorized();
    m_cid = 0;
    m_cname.clear();
    auto weak = weakSelf<MasterViewController>();
    NSNotificationCenter::defaultCenter().addObserver(
        this, kChangeMasterViewStateNotification, [weak](const NSNotification&) {
            if (auto self = weak.lock())
                self->switchTagButton();
        });
}

void MasterViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    auto& flags = ConfigManager::sharedInstance()->flagDic();
    // The reload happens only when the flag reads exactly "YES"; it is set to "NO" afterwards so
    // the next appearance does not reload again.
    if (auto found = flags.find(kNeedreloadcatelogFlag); found != flags.end() && found->second == "YES") {
        refreshData();
        flags[kNeedreloadcatelogFlag] = "NO";
    }
}

void MasterViewController::addUncategorized()
{
    // The synthetic row is added only when some product has no category (id -1). Its ordering
    // equals the list size, so with 5 top categories it gets 5 and sorts last.
    if (DataAccessManager::sharedDataModel()->getProductIdsByCategory_id(-1).empty())
        return;
    auto entry = std::make_shared<corvelle_category_Entity>();
    entry->category_id = -1;
    entry->category_name = text("UNCATEGORIZED");
    entry->category_type = "category";
    entry->category_publish = 1;
    entry->category_ordering = static_cast<int>(m_dataArray.size());
    entry->category_parent_id = 0;
    m_dataArray.push_back(std::move(entry));
}

MasterViewController::CategoryChildren MasterViewController::readCategoryChildren()
{
    // All categories are read in one query. A first pass maps each id to its parent, so the walk
    // below needs no further queries.
    const auto all = DataAccessManager::sharedDataModel()->getAllCategory();
    std::unordered_map<int, int> parentOf;
    for (const auto& c : all)
        parentOf[c->category_id] = c->category_parent_id;
    CategoryChildren children;
    for (const auto& c : all) {
        // Ids 0 and below (the top level and the -1 row) are never filed as children.
        if (c->category_id <= 0)
            continue;
        // A category whose parent links lead back to itself is filed at the top.
        int parent = c->category_parent_id;
        std::set<int> seen { c->category_id };
        // Walk up from the direct parent. Example: 5's parent is 7 and 7's parent is 5; for 5 the
        // walk goes 7 → 5, meets itself and is filed under 0, and 7 likewise, so both show at the
        // top.
        for (int up = parent; up != 0;) {
            if (up == c->category_id) {
                parent = 0;
                break;
            }
            auto next = parentOf.find(up);
            // The walk stops at a parent with no record, or at an id met before (a loop that does
            // not pass through this category); the direct parent is kept.
            if (next == parentOf.end() || !seen.insert(up).second)
                break;
            up = next->second;
        }
        children[parent].push_back(c->category_id);
    }
    return children;
}

int MasterViewController::leafCount(int categoryId) const
{
    // -1 is the row of the products without a category, filed under 0; 0 itself lists none.
    const int filed = categoryId == -1 ? 0 : categoryId;
    // The test uses the id as given, so -1 goes on to read key 0, while a literal 0 lists nothing.
    if (categoryId == 0)
        return 0;
    auto found = m_leafCounts.find(filed);
    return found == m_leafCounts.end() ? 0 : found->second;
}

void MasterViewController::calculateProductNumber()
{
    // Both maps are re-read on every call, so counts follow the database after each level change
    // or refresh.
    m_children = readCategoryChildren();
    m_leafCounts = DataAccessManager::sharedDataModel()->getProductCountsByCategory();
    unsigned total = 0;
    for (const auto& entry : m_dataArray) {
        const int id = entry->category_id;
        const auto subs = m_children.find(id);
        // A category with sub-categories gets the sum of the leaves below it; its own directly
        // filed products are not added. A category without sub-categories gets its own count.
        const int count = subs == m_children.end() ? leafCount(id) : getProductCountUnderCategory(id);
        entry->category_numberOfProducts = count;
        total += static_cast<unsigned>(count);
    }
    // The ALL row shows the sum of the visible entries. Example: counts 3, 0 and 12 give "(15)".
    m_totalProductsNumber = total;
}

int MasterViewController::getProductCountUnderCategory(int categoryId)
{
    // m_number is an accumulator member, reset here for each count. The visited set starts with
    // the category itself, so a loop leading back to it stops.
    m_number = 0;
    std::set<int> visited { categoryId };
    getProductCountWithCount(categoryId, visited);
    return m_number;
}

// Depth first. Example: 2 has subs 4 and 6, and 6 has sub 8; with leaf counts 4:3 and 8:5, 6
// recurses to add 5, and the total for 2 is 8.
void MasterViewController::getProductCountWithCount(int categoryId, std::set<int>& visited)
{
    const auto subs = m_children.find(categoryId);
    if (subs == m_children.end())
        return;
    for (int sub : subs->second) {
        if (!visited.insert(sub).second)
            continue;  // already walked: a cycle in the parent links
        if (m_children.count(sub))
            getProductCountWithCount(sub, visited);
        else
            m_number += leafCount(sub);
    }
}

long MasterViewController::tableViewNumberOfRowsInSection(UITableView&, long)
{
    // One extra row for ALL at row 0, so entry i is shown at row i + 1.
    return static_cast<long>(m_dataArray.size()) + 1;
}

std::shared_ptr<UITableViewCell> MasterViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<ProductBigCatalog>(table.dequeueReusableCellWithIdentifier("Cell"));
    if (!cell)
        cell = std::make_shared<ProductBigCatalog>(UITableViewCellStyleDefault, std::string("Cell"));
    cell->setSelectionStyle(UITableViewCellSelectionStyleGray);
    const long row = path.row();
    // Row 0 is the ALL row: no icon, and the level's total from calculateProductNumber.
    if (row == 0) {
        cell->setIsFirstLine(true);
        cell->imgicon()->setHidden(true);
        cell->lbcount()->setText(stringWithFormat("(%d)", static_cast<int>(m_totalProductsNumber)));
        return cell;
    }
    cell->setIsFirstLine(false);
    const auto& entry = *m_dataArray[static_cast<size_t>(row - 1)];
    // The uncategorized row is styled in italics only at the top level (m_cid 0), the only level
    // where addUncategorized adds it.
    if (m_cid == 0 && entry.category_id == -1) {
        cell->lbTitle()->setText(text("UNCATEGORIZED"));
        cell->lbTitle()->setFont(UIFont::italicSystemFontOfSize(16));
        cell->imgicon()->setHidden(true);
    } else {
        cell->lbTitle()->setText(CatalogText::trimmed(entry.category_name));
        cell->lbTitle()->setFont(UIFont::systemFontOfSize(16));
        // The icon appears only when the category has at least one sub-category, which costs one
        // database query per cell.
        cell->imgicon()->setHidden(
            DataAccessManager::sharedDataModel()->getCategoryCountUnderCategoryid(entry.category_id) < 1);
    }
    cell->lbcount()->setFont(UIFont::systemFontOfSize(16));
    cell->lbcount()->setText(stringWithFormat("(%d)", entry.category_numberOfProducts));
    return cell;
}

void MasterViewController::selectTopCell(UITableView& table)
{
    if (tableViewNumberOfRowsInSection(table, 0) < 1)
        return;
    const auto top = NSIndexPath::indexPathForRowInSection(0, 0);
    table.selectRowAtIndexPathAnimatedScrollPosition(top, false, UITableViewScrollPositionTop);
    // The handler is called directly so the selection is handled as a tap would be; it still
    // returns early when row 0 is already m_selectRow.
    tableViewDidSelectRowAtIndexPath(table, top);
}

void MasterViewController::setCellToHighLightRow(UITableView& table, int row)
{
    table.selectRowAtIndexPathAnimatedScrollPosition(
        NSIndexPath::indexPathForRowInSection(row, 0), false, UITableViewScrollPositionNone);
}

void MasterViewController::tableViewDidSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path)
{
    const int row = static_cast<int>(path.row());
    // Repeated taps on the chosen row are ignored. The previous cell is deselected by hand; it is
    // null when scrolled away.
    if (row == m_selectRow)
        return;
    if (auto previous = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(m_selectRow, 0)))
        previous->setSelected(false);
    m_selectRow = row;
    tagTableSelectRow(row);
}

// The ALL row never moves. The others are shifted to x, with ±243 (just under the pane's width)
// used to park them off-screen and 0 to bring them back.
void MasterViewController::slideVisibleRows(CGFloat x)
{
    for (const auto& path : m_myTable->indexPathsForVisibleRows()) {
        if (path.row() == 0)
            continue;
        if (auto cell = m_myTable->cellForRowAtIndexPath(path)) {
            CGRect frame = cell->frame();
            frame.origin.x = x;
            cell->setFrame(frame);
        }
    }
}

void MasterViewController::showBackFor(int categoryId)
{
    // At the top level (0) the back button hides and the title reads "CATEGORY"; otherwise the
    // title is the current level's name.
    m_btnback->setHidden(categoryId == 0);
    m_lbcategory->setText(categoryId == 0 ? text("CATEGORY") : m_cname);
}

void MasterViewController::tagTableSelectRow(int row) { selectCategoryRow(row, false); }

void MasterViewController::selectCategoryRow(int row, bool reportAgain)
{
    auto data = DataAccessManager::sharedDataModel();
    // Rows from 1 up to the entry count map to categories. Row 0, or any row past the list, means
    // the current level's ALL row.
    if (row >= 1 && static_cast<size_t>(row - 1) < m_dataArray.size()) {
        const auto entry = m_dataArray[static_cast<size_t>(row - 1)];
        m_clickIndex = entry->category_id;
        auto subs = data->getCategoryWithParentCategoryid(entry->category_id);
        // The row has sub-categories, so the pane descends: m_cid becomes the chosen category, its
        // subs replace the list, and counts are computed before the animation so the reload shows
        // them.
        if (!subs.empty()) {
            m_cid = entry->category_id;
            m_cname = entry->category_name.value_or(std::string());
            m_dataArray = std::move(subs);
            calculateProductNumber();
            auto weak = weakSelf<MasterViewController>();
            // Two-phase slide: over 0.15 s the visible rows leave by 243 to the left. The
            // completion reloads, selects ALL, parks the new rows at +243 and slides them to 0, so
            // the new level enters from the right and the back button shows at the end.
            UIView::animateWithDuration(
                0.15, 0, UIViewAnimationOptionCurveEaseIn,
                [weak] {
                    if (auto self = weak.lock())
                        self->slideVisibleRows(-243);
                },
                [weak](bool) {
                    auto self = weak.lock();
                    if (!self)
                        return;
                    self->m_myTable->reloadData();
                    // m_selectRow still holds the tapped row, so this reaches selectCategoryRow(0,
                    // false). There m_clickIndex equals m_cid and m_cname matches the level's
                    // name, so nothing is posted a second time.
                    self->selectTopCell(*self->m_myTable);
                    self->m_selectRow = 0;
                    self->m_lbcategory->setText(self->m_cname);
                    self->slideVisibleRows(243);
                    UIView::animateWithDuration(
                        0.15, 0, UIViewAnimationOptionCurveEaseOut,
                        [weak] {
                            if (auto again = weak.lock()) {
                                again->slideVisibleRows(0);
                                again->m_btnback->setHidden(false);
                            }
                        },
                        nullptr);
                });
        } else if (entry->category_parent_id != 0) {
            m_lbcategory->setText(m_cname);
            m_btnback->setHidden(false);
        }
        // The grid receives the tapped category id, whether the pane descended or not; the
        // uncategorized row sends -1.
        post(kDisplayFourColumnNotification, Value::integer(m_clickIndex));
        return;
    }
    // ALL of the current level: its name is read again from the database, and is empty when no
    // category is found for m_cid.
    const auto level = data->getCategoryWithCategoryid(m_cid);
    const auto levelName = level ? level->category_name : std::nullopt;
    // Unchanged means the grid already shows this level's ALL under the same name; then nothing is
    // posted unless reportAgain asks for it.
    const bool unchanged = m_clickIndex == m_cid && levelName && m_cname == *levelName;
    m_clickIndex = m_cid;
    m_cname = levelName.value_or(std::string());
    showBackFor(m_cid);
    if (!unchanged || reportAgain)
        post(kDisplayFourColumnNotification, Value::integer(m_clickIndex));
}

void MasterViewController::btnbackClicked()
{
    auto data = DataAccessManager::sharedDataModel();
    // The parent comes from the database, and both the level and the grid's choice move to it.
    const int parent = data->getParentCategoryId(m_cid);
    m_cid = m_clickIndex = parent;
    const auto parentEntry = data->getCategoryWithCategoryid(parent);
    m_cname = parentEntry ? parentEntry->category_name.value_or(std::string()) : std::string();
    m_dataArray = data->getCategoryWithParentCategoryid(parent);
    // The uncategorized row belongs only to the top level, so it is added back only there.
    if (parent == 0)
        addUncategorized();
    auto weak = weakSelf<MasterViewController>();
    // A mirror of the descent: rows leave to the right while the counts are recomputed, then the
    // completion reloads, parks rows at -243 and slides them to 0, and finally sets the back
    // button and title via showBackFor.
    UIView::animateWithDuration(
        0.15, 0, UIViewAnimationOptionCurveEaseIn,
        [weak] {
            if (auto self = weak.lock()) {
                self->slideVisibleRows(243);
                self->calculateProductNumber();
            }
        },
        [weak, parent](bool) {
            auto self = weak.lock();
            if (!self)
                return;
            self->m_myTable->reloadData();
            self->selectTopCell(*self->m_myTable);
            self->slideVisibleRows(-243);
            UIView::animateWithDuration(
                0.15, 0, UIViewAnimationOptionCurveEaseOut,
                [weak] {
                    if (auto again = weak.lock())
                        again->slideVisibleRows(0);
                },
                nullptr);
            self->showBackFor(parent);
        });
    // The grid is told at once, before the slide finishes.
    post(kDisplayFourColumnNotification, Value::integer(parent));
    m_selectRow = 0;
}

void MasterViewController::selectSwitchButtonIndex(SwitchButton&, int index)
{
    // The index is kept both per instance (m_currentStte, read by refreshData and updateLanguage)
    // and in the shared state.
    m_currentStte = index;
    g_currentMasterState = index;
    if (index == 1) {
        m_btnback->setHidden(true);
        m_TagsLeftView->setHidden(false);
        m_myTable->setHidden(true);
        auto tags = tagList();
        // selectRow -1 means the tag list has no choice yet, at first use or after refreshData.
        // Tags are then read, the grid is told to refresh, and the first tag is chosen.
        if (tags && tags->selectRow() == -1) {
            // m_lblTitle is optional; it exists only when setLblTitle was called.
            if (m_lblTitle)
                m_lblTitle->setText(text("TAG"));
            readTags();
            post(kRefushRightDataNotification);
            tags->tableView()->reloadData();
            selectFirstTag();
        } else if (tags) {
            // The grid showed the categories meanwhile: it gets the chosen tag's products back.
            tags->resetData();
        }
        m_lbcategory->setText(text("TAG"));
    } else if (index == 0) {
        m_lbcategory->setText(text("CATEGORY"));
        if (m_lblTitle)
            m_lblTitle->setText(text("CATALOG_"));
        // The grid showed a tag's products meanwhile: the row's own come back even when it is unchanged.
        selectCategoryRow(m_selectRow, true);
        // The tag view is hidden only after the category choice has been reported again.
        m_TagsLeftView->setHidden(true);
        m_myTable->setHidden(false);
    }
}

void MasterViewController::switchTagButton()
{
    // The tags are read first so the list has data when the switch shows it.
    loadTagList();
    m_btnCatalogSwitch->setCurrentIndex(1);
}

std::shared_ptr<TagsLeftView> MasterViewController::tagList() const
{
    // The view is stored as UIView and cast back; the result is null if it is not a TagsLeftView.
    return std::dynamic_pointer_cast<TagsLeftView>(m_TagsLeftView);
}

void MasterViewController::loadTagList()
{
    // refreshData clears the flag, so the next request reads the tags again.
    if (!m_tagListLoaded)
        readTags();
}

void MasterViewController::readTags()
{
    auto tags = tagList();
    if (!tags)
        return;
    m_tagListLoaded = true;
    // Each read replaces the whole list.
    tags->setDataArray(DataAccessManager::sharedDataModel()->getAllProductTags());
}

void MasterViewController::selectFirstTag()
{
    auto tags = tagList();
    if (!tags)
        return;
    auto table = tags->tableView();
    // With no tags, nothing is chosen and the grid is not told.
    if (tags->tableViewNumberOfRowsInSection(*table, 0) < 1)
        return;
    const auto first = NSIndexPath::indexPathForRowInSection(0, 0);
    table->selectRowAtIndexPathAnimatedScrollPosition(first, false, UITableViewScrollPositionTop);
    tags->tableViewDidSelectRowAtIndexPath(*table, first);
}

void MasterViewController::didSelectDelegateWithTagName(const std::vector<int>& productIds, const std::string& tagName)
{
    // The tag's products that are published now, in the catalogue's order.
    const std::unordered_set<int> wanted(productIds.begin(), productIds.end());
    ValueArray ids;
    // Walking every product id keeps the catalogue's order. Ids absent from it are dropped, and
    // duplicates in productIds appear once.
    for (int id : DataAccessManager::sharedDataModel()->getAllProductIds())
        if (wanted.count(id))
            ids.push_back(Value::integer(id));
    // The shared state records tags even when this is called while the pane shows categories.
    g_currentMasterState = 1;
    ValueDictionary chosen;
    chosen.set(tagName, Value(std::move(ids)));
    // The grid receives a one-entry dictionary from the tag name to its ordered product ids.
    post(kRefushRightDataNotification, Value(std::move(chosen)));
}

void MasterViewController::clickToAppearOrHiddenCategory() { post(kAppearOrHiddenMasterViewNotification); }

void MasterViewController::refreshData()
{
    // Listeners of the back-click notification are told first, before the pane resets to the top
    // level.
    post(kBtnBackClickNotification);
    auto data = DataAccessManager::sharedDataModel();
    m_selectRow = 0;
    m_clickIndex = 0;
    // The synchronisation may have brought or taken tags: the list is read again when next wanted.
    if (auto tags = tagList())
        tags->setSelectRow(-1);
    m_tagListLoaded = false;
    m_cid = 0;
    m_btnback->setHidden(true);
    m_dataArray = data->getCategoryWithParentCategoryid(0);
    addUncategorized();
    // Counts must be ready before the reload, because the cells read category_numberOfProducts.
    calculateProductNumber();
    m_myTable->reloadData();
    // m_selectRow was just set to 0, so this only highlights ALL; that is why the categories
    // branch below posts 0 itself.
    selectTopCell(*m_myTable);
    // The pane stays in whichever mode it was in; in tag mode the tags are re-read and the first
    // is chosen afresh.
    if (m_currentStte == 1) {
        m_lbcategory->setText(text("TAG"));
        readTags();
        post(kRefushRightDataNotification);
        if (auto tags = tagList())
            tags->tableView()->reloadData();
        selectFirstTag();
    } else {
        m_lbcategory->setText(text("CATEGORY"));
        if (m_lblTitle)
            m_lblTitle->setText(text("CATALOG_"));
        post(kDisplayFourColumnNotification, Value::integer(0));
    }
}

void MasterViewController::updateLanguage(const std::shared_ptr<UIResponder>&)
{
    // The views exist only after viewDidLoad, so nothing is relabelled before that.
    if (!isViewLoaded())
        return;
    m_btnback->setTitleForState(text("BACK"), UIControlStateNormal);
    m_lbcategory->setText(text("CATEGORY"));
    m_btnCatalogSwitch->setLeftTittle(text("CATEGORY"));
    m_btnCatalogSwitch->setRightTittle(text("TAG"));
    // In tag mode only the title changes and the hidden category table is not reloaded.
    if (m_currentStte == 1) {
        m_lbcategory->setText(text("TAG"));
        return;
    }
    m_myTable->reloadData();
    // The reload redraws the cells with the new texts, and the chosen row is highlighted again
    // without reporting it.
    setCellToHighLightRow(*m_myTable, m_selectRow);
}

void MasterViewController::showAllCells()
{
    // The pane's level is reset to the top for the grid, but m_dataArray and the table are left as
    // they are.
    m_cid = 0;
    m_clickIndex = 0;
    m_lbcategory->setText(text("TAG"));
    if (m_lblTitle)
        m_lblTitle->setText(text("TAG"));
    post(kChangeisAllStateNotification);
    post(kChangeTitleToTagsNotification);
    // Last of three notifications: the grid is asked to show category 0.
    post(kDisplayFourColumnNotification, Value::integer(0));
}
