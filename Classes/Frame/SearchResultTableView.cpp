/*
 * Shows search hits in a plain table, each row holding either a contact or a customer record, and
 * reports the tapped row to the delegate. setArrResult stores the rows, ordering customers by name
 * unless m_byContact is set, and reloads the table only once its view exists. Cell creation and
 * selection both index m_arrResult by row number, so the list must not change between a reload and
 * the callbacks that follow it.
 */
#include "Classes/Frame/SearchResultTableView.h"

#include "Database/ContactMode.h"
#include "Database/PersonInfo.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/Format.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UITableViewCell.h"

#include <algorithm>

namespace {

}  // namespace

void SearchResultTableView::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    tableView()->setDelegate(weakSelf<SearchResultTableView>());
    tableView()->setDataSource(weakSelf<SearchResultTableView>());
}

// Named entries sort before blank ones and two blanks compare equal, e.g. ("Bo", blank) is true
// and (blank, blank) is false, which keeps the order strict for std::stable_sort.
bool SearchResultTableView::nameOrder(const PersonInfo& a, const PersonInfo& b)
{
    const bool blankA = isBlank(a.name), blankB = isBlank(b.name);
    if (blankA || blankB)
        return !blankA && blankB;
    return *a.name < *b.name;
}

void SearchResultTableView::setArrResult(std::vector<Row> rows)
{
    m_arrResult.clear();
    if (!m_byContact) {
        // A row of the other kind (or none) has no name: it goes with the blanks.
        auto person = [](const Row& r) -> const PersonInfo* {
            auto p = std::get_if<std::shared_ptr<PersonInfo>>(&r);
            return p && *p ? p->get() : nullptr;
        };
        // A stable sort keeps the incoming order among equal and blank names.
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            static const PersonInfo blank;
            const PersonInfo* pa = person(a);
            const PersonInfo* pb = person(b);
            return nameOrder(pa ? *pa : blank, pb ? *pb : blank);
        });
    }
    m_arrResult = std::move(rows);
    if (isViewLoaded())
        tableView()->reloadData();
}

std::shared_ptr<UITableViewCell> SearchResultTableView::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path)
{
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell)
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string("Cell"));
    cell->textLabel()->setTextColor(UIColor::blackColor());
    std::string text;
    const Row& row = m_arrResult.at(static_cast<size_t>(path.row()));
    // Contacts show last name, two spaces, then first name; a null pointer leaves the cell empty.
    if (auto contact = std::get_if<std::shared_ptr<ContactMode>>(&row); contact && *contact)
        text = stringWithFormat("%@  %@", (*contact)->lastName, (*contact)->fristName);
    else if (auto customer = std::get_if<std::shared_ptr<PersonInfo>>(&row); customer && *customer)
        text = (*customer)->name.value_or("");
    cell->textLabel()->setText(text);
    return cell;
}

void SearchResultTableView::tableViewDidSelectRowAtIndexPath(UITableView&, const NSIndexPath& path)
{
    if (path.row() < 0 || static_cast<size_t>(path.row()) >= m_arrResult.size())
        return;
    auto d = delegate();
    if (!d)
        return;
    // The row is copied, so the pointer given to the delegate stays alive even if the delegate
    // replaces m_arrResult.
    const Row row = m_arrResult[static_cast<size_t>(path.row())];
    // A row whose kind does not match the current mode is ignored.
    if (m_byContact) {
        if (auto contact = std::get_if<std::shared_ptr<ContactMode>>(&row))
            d->didSelectCellByConatct(*contact);
    } else if (auto customer = std::get_if<std::shared_ptr<PersonInfo>>(&row)) {
        d->didSelectCell(*customer);
    }
}
