/*
 * Lists tags down the left side, sorted by name, each row showing the name and its product count.
 * Choosing a row, or a kDidSelectToFromNotification naming a tag, passes that tag's products and
 * name to the delegate. m_sortDict maps names to tags and m_sortedNames gives the row order; both
 * are rebuilt together. m_selectRow holds the row last sent, so choosing it again sends nothing.
 */
#include "Classes/Catalog/TagsLeftView.h"

#include "Classes/Catalog/ProductBigCatalog.h"

#include <algorithm>
#include "Database/SharedNames.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/UIKit/UIColor.h"

std::shared_ptr<TagsLeftView> TagsLeftView::initWithFrame(CGRect frame)
{
    // setUp runs once the view is owned by a shared_ptr, since it takes strong and weak references
    // to itself.
    auto view = std::make_shared<TagsLeftView>(frame);
    view->setUp();
    return view;
}

TagsLeftView::TagsLeftView(CGRect frame)
    : UIView(frame)
{
}

// Removes every observation this view registered, keyed by its address.
TagsLeftView::~TagsLeftView() { NSNotificationCenter::defaultCenter().removeObserver(this); }

void TagsLeftView::setUp()
{
    auto self = protect<TagsLeftView>();
    m_tableView = std::make_shared<UITableView>(CGRectMake(0, 0, frame().size.width, frame().size.height));
    m_tableView->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    m_tableView->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    m_tableView->setBackgroundColor(UIColor::clearColor());
    m_tableView->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    setBackgroundColor(UIColor::clearColor());
    addSubview(m_tableView);
    // The notification block holds a weak reference, so it does not keep the view alive and does
    // nothing once the view is gone.
    std::weak_ptr<TagsLeftView> weak = self;
    NSNotificationCenter::defaultCenter().addObserver(
        this, kDidSelectToFromNotification, [weak](const NSNotification& n) {
            // Notifications whose object is not a string are ignored.
            if (auto view = weak.lock(); view && n.object.isString())
                view->didSelectToFromNotification(n.object.stringValue());
        });
}

void TagsLeftView::setDataArray(std::vector<std::shared_ptr<corvelle_tag_entity>> tags)
{
    // Cleared so that the first choice made on the new data always reaches the delegate.
    m_selectRow = -1;
    m_dataArray = std::move(tags);
    sortDataWithTags();
}

void TagsLeftView::sortDataWithTags()
{
    m_sortDict.clear();
    m_sortedNames.clear();
    // Tags that share a name collapse to one row, the later one winning, and an absent name keys
    // as "". Tags named "b", "a", "b" give the rows "a", "b".
    for (const auto& tag : m_dataArray)
        m_sortDict[tag->tag_name.value_or("")] = tag;
    // The map keeps its keys in byte order, the order a plain compare gives.
    for (const auto& entry : m_sortDict)
        m_sortedNames.push_back(entry.first);
    m_tableView->reloadData();
}

std::shared_ptr<UITableViewCell> TagsLeftView::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<ProductBigCatalog>(table.dequeueReusableCellWithIdentifier("TagsCell"));
    if (!cell)
        cell = std::make_shared<ProductBigCatalog>(UITableViewCellStyleDefault, std::string("TagsCell"));
    const std::string& name = m_sortedNames[static_cast<size_t>(path.row())];
    // Trimmed for display only; lookups use the untrimmed name.
    cell->lbTitle()->setText(NSString::stringByTrimmingCharactersInSet(name, CharacterSet::whitespaceAndNewline));
    const auto& tag = m_sortDict[name];
    cell->lbcount()->setText(stringWithFormat("(%d)", static_cast<int>(tag->products.size())));
    cell->setSelectionStyle(UITableViewCellSelectionStyleGray);
    return cell;
}

void TagsLeftView::tellDelegate(int row)
{
    auto target = delegate();
    if (!target)
        return;
    // An absent tag name is passed as "".
    const auto& tag = m_sortDict[m_sortedNames[static_cast<size_t>(row)]];
    target->didSelectDelegateWithTagName(tag->products, tag->tag_name.value_or(""));
}

void TagsLeftView::tableViewDidSelectRowAtIndexPath(UITableView&, const NSIndexPath& path)
{
    const int row = static_cast<int>(path.row());
    // Without a delegate the row is not remembered, so the same row can still be sent once a
    // delegate is set.
    if (!delegate() || row == m_selectRow || row < 0 || row >= static_cast<int>(m_sortedNames.size()))
        return;
    m_selectRow = row;
    tellDelegate(row);
}

void TagsLeftView::didSelectToFromNotification(const std::string& name)
{
    // Exact match against the untrimmed names.
    auto found = std::find(m_sortedNames.begin(), m_sortedNames.end(), name);
    if (found == m_sortedNames.end())
        return;
    const int index = static_cast<int>(found - m_sortedNames.begin());
    if (!delegate() || index == m_selectRow)
        return;
    m_selectRow = index;
    const auto path = NSIndexPath::indexPathForRowInSection(index, 0);
    // The table is brought into line because the choice came from a notification, not a tap.
    m_tableView->selectRowAtIndexPathAnimatedScrollPosition(path, false, UITableViewScrollPositionTop);
    tellDelegate(index);
}

// Sends the current selection again; with no row selected it does nothing.
void TagsLeftView::resetData()
{
    if (m_selectRow >= 0 && m_selectRow < static_cast<int>(m_sortedNames.size()))
        tellDelegate(m_selectRow);
}
