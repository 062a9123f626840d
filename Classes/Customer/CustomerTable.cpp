/*
 * Groups customer records into lettered sections for a table and handles selecting, collapsing and
 * deleting rows. RefrashByType turns the stored id-to-row map into PersonInfo records.
 * groupPersonsBy then rebuilds the groups by name initial (type 0), contact surname (1), state (2)
 * or first character of names that have a phone (3), falling back to name grouping when a type
 * yields no group. Groups are kept both in a key-to-group map and in an ordered vector that the
 * data source reads by section index, with the "#" group last. Selection is tracked as a
 * section/row pair, a selected pid, and in contact grouping a separate contact section/row, with
 * -1 meaning none.
 */
#include "Classes/Customer/CustomerTable.h"

#include "Classes/Customer/CustomerListCell.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/Pinyin.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/TextEncoding.h"
#include "Platform/UIKit/UIColor.h"

#include <algorithm>

namespace {

// The catch-all key, placed after every other group by orderGroups.
const char* const kOtherGroup = "#";

// The pinyin spelling of a text: each Chinese character its syllable, other
// characters but white space kept.
std::string pinyinOf(const std::string& text)
{
    // Encodes to GB18030 bytes for GBKStringToPinyin; text that cannot be encoded yields an empty
    // spelling, which initialKey maps to "#".
    static const NSStringEncoding gb18030 = CFStringConvertEncodingToNSStringEncoding(kCFStringEncodingGB_18030_2000);
    auto bytes = TextEncoding::encode(text, gb18030);
    if (!bytes)
        return std::string();
    return GBKStringToPinyin(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The first character of a UTF-8 text.
std::string firstCharacter(const std::string& text)
{
    if (text.empty())
        return text;
    const auto lead = static_cast<unsigned char>(text[0]);
    // Byte length from the UTF-8 lead byte: below 0x80 one, from 0xC0 two, from 0xE0 three, from
    // 0xF0 four, and a stray continuation byte one. A Chinese character with lead 0xE5 gives 3;
    // min stops at the text's end if it is cut short.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return text.substr(0, std::min(length, text.size()));
}

size_t characterCount(const std::string& text)
{
    size_t count = 0;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Counts code points by skipping continuation bytes (10xxxxxx), so a two-character Chinese
        // name of 6 bytes counts 2.
        if ((c & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// A group key; anything that does not begin with a letter goes to "#" (a
// digit, a mark, a blank, or a name without any spelling).
std::string keyOf(const std::string& text)
{
    if (text.empty())
        return kOtherGroup;
    const auto first = static_cast<unsigned char>(text[0]);
    // Only ASCII non-letters go to "#"; a text starting with a multibyte character is kept whole
    // as its own key, so each such state name forms its own group.
    if (first < 0x80 && !isAsciiLetter(first))
        return kOtherGroup;
    return text;
}

// The upper-cased initial of the pinyin spelling.
std::string initialKey(const std::string& text)
{
    const std::string spelled = pinyinOf(text);
    // Digits and marks, which the spelling keeps, fall to "#"; a name spelled "zhang san" gives
    // "Z".
    if (spelled.empty() || !isAsciiLetter(static_cast<unsigned char>(spelled[0])))
        return kOtherGroup;
    return NSString::uppercaseString(spelled.substr(0, 1));
}

const std::string* attributeValue(const PersonInfo& person, const char* field)
{
    // A later attribute of the same field with no value resets the result to null, even after an
    // earlier one had a value.
    const std::string* value = nullptr;
    if (person.attribute) {
        for (const auto& a : *person.attribute) {
            if (a && a->fieldName && *a->fieldName == field)
                value = a->attributeValue ? &*a->attributeValue : nullptr;  // the last one wins
        }
    }
    return value;
}

std::shared_ptr<CustomerInfoList> groupFor(CustomerTable::GroupDictionary& groups, const std::string& key)
{
    // operator[] inserts an empty pointer on first use, which becomes a new open group whose
    // prefex is the key; later calls return that same group.
    auto& group = groups[key];
    if (!group) {
        group = std::make_shared<CustomerInfoList>();
        group->prefex = key;
        group->opened = true;
    }
    return group;
}

// "#" last; the others in the order of `less`.
template <typename Less>
void orderGroups(const CustomerTable::GroupDictionary& groups, CustomerTable::GroupOrder& order, Less less)
{
    // Rebuilds the vector from the map: keys other than "#" sorted by less, then "#" if present.
    // Keys B, #, A with plain less give A, B, #.
    order.clear();
    std::vector<std::string> keys;
    keys.reserve(groups.size());
    for (const auto& [key, group] : groups) {
        if (key != kOtherGroup)
            keys.push_back(key);
    }
    std::stable_sort(keys.begin(), keys.end(), less);
    for (const auto& key : keys)
        order.push_back(groups.at(key));
    if (auto other = groups.find(kOtherGroup); other != groups.end())
        order.push_back(other->second);
}

std::shared_ptr<UIColor> hiddenColor() { return UIColor::grayColor(); }

}  // namespace

CustomerTable::CustomerTable()
    : UITableViewController(UITableViewStylePlain)
{
}

// Starts with no groups and no selection: both section/row pairs at -1 and the selected pid at 0.
void CustomerTable::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    m_customerdic.clear();
    m_arraypersons.clear();
    m_customerlist.clear();
    m_section = m_row = -1;
    m_selectContactRow = m_selectContactSection = -1;
    m_selectedPID = 0;
}

// Fills groups and order from persons for one type, each row holding a copy of its PersonInfo.
// Type 1 makes one ContactMode row per contact, keyed by the pinyin initial of its last name; a
// person with no contacts becomes a single "#" row carrying the person's name as lastName. Other
// types make one PersonInfo row per person, skipping some as noted below.
void CustomerTable::buildGroups(
    const std::vector<std::shared_ptr<PersonInfo>>& persons, int type, GroupDictionary& groups, GroupOrder& order)
{
    groups.clear();
    order.clear();
    if (type == 1) {
        for (const auto& person : persons) {
            if (!person->contact || person->contact->empty()) {
                auto row = std::make_shared<ContactMode>();
                row->lastName = person->name.value_or(std::string());
                row->personInfo = person->copy();
                groupFor(groups, kOtherGroup)->arrayPersons.push_back(row);
                continue;
            }
            for (const auto& contact : *person->contact) {
                auto row = std::make_shared<ContactMode>();
                row->fristName = contact ? contact->first_name.value_or(std::string()) : std::string();
                row->lastName = contact ? contact->last_name.value_or(std::string()) : std::string();
                row->personInfo = person->copy();
                groupFor(groups, initialKey(row->lastName))->arrayPersons.push_back(row);
            }
        }
        // Contact keys are one upper-case letter or "#", so plain byte order is enough.
        orderGroups(groups, order, [](const std::string& a, const std::string& b) { return a < b; });
        return;
    }

    // Keys longer than one character (states) sort by their spelling.
    std::map<std::string, std::string> spelling;
    for (const auto& person : persons) {
        std::string key;
        // Type 2 keys by the whole state value and keeps persons without a name; a missing state
        // goes to "#".
        if (type == 2) {
            const std::string* state = attributeValue(*person, "State/Province/Region");
            key = keyOf(state ? *state : std::string());
        } else if (type == 3) {
            const std::string* phone = attributeValue(*person, "Phone");
            if (!phone || phone->empty() || isBlank(person->name))
                continue;
            // Type 3 skips persons with no Phone value or a blank name, and keys by the name's
            // first character upper-cased, not by its pinyin, so a Chinese name forms a group of
            // its own character.
            key = keyOf(NSString::uppercaseString(firstCharacter(*person->name)));
        } else {
            if (isBlank(person->name))
                continue;
            // Type 0, the only other value buildGroups receives, skips blank names and groups by
            // the pinyin initial.
            key = initialKey(*person->name);
        }
        auto group = groupFor(groups, key);
        group->arrayPersons.push_back(person->copy());
        // Recorded once per key, when its group gets its first row. A one-character key sorts as
        // itself; a longer key such as a Chinese state name sorts by its pinyin, so it falls among
        // Latin-named states by sound.
        if (group->arrayPersons.size() == 1)
            spelling[key] = characterCount(key) <= 1 ? key : pinyinOf(key);
    }
    // Every key but "#" got a spelling when its group was made, so at() finds each one; keys
    // spelled alike fall back to their bytes, keeping the order fixed.
    orderGroups(groups, order, [&spelling](const std::string& a, const std::string& b) {
        const std::string& sa = spelling.at(a);
        const std::string& sb = spelling.at(b);
        return sa != sb ? sa < sb : a < b;
    });
}

// Rebuilds the person list from m_allcustomerdic and regroups; the row pair is cleared, but
// m_selectedPID is kept so the same customer can be highlighted again.
void CustomerTable::RefrashByType(int type)
{
    m_section = m_row = -1;
    m_customerdic.clear();
    m_arraypersons.clear();
    m_customerlist.clear();
    m_arraypersons.reserve(m_allcustomerdic.size());
    for (const auto& [id, row] : m_allcustomerdic)
        m_arraypersons.push_back(makePersonInfo(id, row));
    groupPersonsBy(type);
}

void CustomerTable::groupPersonsBy(int type)
{
    m_section = m_row = -1;
    m_currentSoryByType = type;
    // Type values other than 1, 2 and 3 are built as 0, but the raw value is stored in
    // m_currentSoryByType. If a non-zero type yields no group, as phone grouping does when no
    // person has a Phone value, the rows fall back to name groups.
    buildGroups(m_arraypersons, type == 1 || type == 2 || type == 3 ? type : 0, m_customerdic, m_customerlist);
    if (m_customerlist.empty() && type != 0)
        buildGroups(m_arraypersons, 0, m_customerdic, m_customerlist);
    // Contact grouping drops the contact selection and skips refreshFocus; the other types keep
    // their pid-based highlight.
    if (type == 1) {
        m_selectContactRow = m_selectContactSection = -1;
        tableView()->reloadData();
        return;
    }
    tableView()->reloadData();
    refreshFocus();
}

std::shared_ptr<CustomerInfoList> CustomerTable::groupAt(long section) const
{
    if (section < 0 || section >= static_cast<long>(m_customerlist.size()))
        return nullptr;
    return m_customerlist[static_cast<size_t>(section)];
}

std::shared_ptr<PersonInfo> CustomerTable::personAt(const NSIndexPath& path) const
{
    auto group = groupAt(path.section());
    // Null for a path outside the ordered groups or its group's rows.
    if (!group || path.row() < 0 || path.row() >= static_cast<long>(group->arrayPersons.size()))
        return nullptr;
    return personOfGroupRow(group->arrayPersons[static_cast<size_t>(path.row())]);
}

long CustomerTable::numberOfSectionsInTableView(UITableView&) { return static_cast<long>(m_customerlist.size()); }

long CustomerTable::tableViewNumberOfRowsInSection(UITableView&, long section)
{
    auto group = groupAt(section);
    // A collapsed group reports zero rows, matching the rows deleted from the table when it
    // closed.
    return group && group->opened ? static_cast<long>(group->arrayPersons.size()) : 0;
}

std::shared_ptr<UITableViewCell> CustomerTable::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path)
{
    // Reuses a "Cell" cell or makes one; for a path outside the groups it comes back blank.
    auto cell = std::dynamic_pointer_cast<CustomerListCell>(table.dequeueReusableCellWithIdentifier("Cell"));
    if (!cell)
        cell = std::make_shared<CustomerListCell>(UITableViewCellStyleSubtitle, std::string("Cell"));
    auto group = groupAt(path.section());
    if (!group || path.row() >= static_cast<long>(group->arrayPersons.size()))
        return cell;
    const GroupRow& row = group->arrayPersons[static_cast<size_t>(path.row())];
    auto person = personOfGroupRow(row);
    // Hidden customers draw gray; the chosen row draws white over its selection, and other rows
    // use the normal name colour.
    const bool hidden = person && person->hidden;
    auto normal = hidden ? hiddenColor() : CustomerListCell::nameColor();
    // Contact rows are matched by the contact section/row pair, person rows by pid, so a person's
    // highlight follows the customer rather than the position.
    if (auto contact = std::get_if<std::shared_ptr<ContactMode>>(&row)) {
        cell->setFristNameWithLastName((*contact)->fristName, (*contact)->lastName);
        const bool chosen = path.row() == m_selectContactRow && path.section() == m_selectContactSection;
        cell->setFristNameLastNameColor(chosen ? UIColor::whiteColor() : normal);
        cell->setNormalColor(normal);
    } else {
        cell->setCellValue(person ? person->name : std::nullopt);
        const bool chosen = person && person->pid == m_selectedPID;
        cell->lbcustomer_name()->setTextColor(chosen ? UIColor::whiteColor() : normal);
        cell->setNormalColor(normal);
    }
    cell->tagLocal()->setTitleForState(Language::stringOrKey("LOCAL"), UIControlStateNormal);
    // The local tag shows only for a person whose pid is present and negative, the same test that
    // allows deletion in tableViewCanEditRowAtIndexPath.
    cell->tagLocal()->setHidden(!(person && person->pid && *person->pid < 0));
    return cell;
}

std::shared_ptr<UIView> CustomerTable::tableViewViewForHeaderInSection(UITableView& table, long section)
{
    auto group = groupAt(section);
    if (!group)
        return nullptr;
    // A new header is made for each request, carrying the group's key, section index and open
    // state, with this table as its delegate.
    return SectionHeaderView::make(CGRectMake(0, 0, table.bounds().size.width, kHeaderHeight), group->prefex,
        static_cast<int>(section), group->opened,
        std::static_pointer_cast<SectionHeaderViewDelegate>(weakSelf<CustomerTable>().lock()));
}

// Ends search editing, records the chosen row and tells the delegate. A ContactMode row counts as
// a contact only while contact grouping is on; then it sets the contact pair and passes the first
// and last names. Otherwise the person's pid becomes m_selectedPID and the names stay empty. The
// cell is whitened in place rather than reloaded.
void CustomerTable::tableViewDidSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path)
{
    auto self = protect<CustomerTable>();
    auto listener = m_delegate.lock();
    if (listener)
        listener->resignSearchBar();
    auto group = groupAt(path.section());
    if (!group || path.row() >= static_cast<long>(group->arrayPersons.size()))
        return;
    const GroupRow& row = group->arrayPersons[static_cast<size_t>(path.row())];
    std::shared_ptr<PersonInfo> person;
    std::optional<std::string> fristName, lastName;
    if (auto contact = std::get_if<std::shared_ptr<ContactMode>>(&row); contact && m_currentSoryByType == 1) {
        person = (*contact)->personInfo;
        m_selectContactRow = static_cast<int>(path.row());
        m_selectContactSection = static_cast<int>(path.section());
        fristName = (*contact)->fristName;
        lastName = (*contact)->lastName;
    } else {
        person = personOfGroupRow(row);
        if (person && person->pid)
            m_selectedPID = *person->pid;
    }
    if (listener && person)
        listener->changedCustomerFirstNameLastName(person, fristName, lastName);
    if (auto cell = std::dynamic_pointer_cast<CustomerListCell>(table.cellForRowAtIndexPath(path))) {
        cell->lbcustomer_name()->setTextColor(UIColor::whiteColor());
        cell->setFristNameLastNameColor(UIColor::whiteColor());
    }
    m_section = static_cast<int>(path.section());
    m_row = static_cast<int>(path.row());
}

// Rows off screen have no cell, since cellForRowAtIndexPath gives none for them, and are skipped.
void CustomerTable::colourRow(const NSIndexPath& path, bool selected)
{
    auto cell = std::dynamic_pointer_cast<CustomerListCell>(tableView()->cellForRowAtIndexPath(path));
    if (!cell)
        return;
    auto person = personAt(path);
    auto color
        = selected ? UIColor::whiteColor() : (person && person->hidden ? hiddenColor() : CustomerListCell::nameColor());
    cell->lbcustomer_name()->setTextColor(color);
    cell->setFristNameLastNameColor(color);
}

void CustomerTable::tableViewDidDeselectRowAtIndexPath(UITableView&, const NSIndexPath& path)
{
    colourRow(path, false);
    m_section = m_row = -1;
}

// Deselects the stored row in the table and restores its colour, but leaves m_section and m_row as
// they were.
void CustomerTable::desSelected()
{
    if (m_section < 0 || m_row < 0)
        return;
    const auto path = NSIndexPath::indexPathForRowInSection(m_row, m_section);
    tableView()->deselectRowAtIndexPathAnimated(path, false);
    colourRow(path, false);
}

// Opens a collapsed group before one of its rows is selected and marks its header's disclosure
// button selected; an open group is left as it is.
void CustomerTable::expandGroup(long section)
{
    auto group = groupAt(section);
    if (!group)
        return;
    if (!group->opened) {
        // Rows of a collapsed group are out of the table: put them back first.
        group->opened = true;
        std::vector<NSIndexPath> rows;
        for (size_t i = 0; i < group->arrayPersons.size(); ++i)
            rows.push_back(NSIndexPath::indexPathForRowInSection(static_cast<long>(i), section));
        group->indexPaths.clear();
        if (!rows.empty())
            tableView()->insertRowsAtIndexPathsWithRowAnimation(rows, UITableViewRowAnimationNone);
        if (auto header = std::dynamic_pointer_cast<SectionHeaderView>(tableView()->headerViewForSection(section)))
            header->disclosureButton()->setSelected(true);
    }
}

// Finds the row whose person has this pid, opens its group, puts the group's first row at the top
// and selects the row. selectRowAtIndexPath does not call the delegate, so the delegate's
// didSelect is called directly to run the usual selection path. Before that, the previously
// highlighted row is recoloured unless it is the same row.
void CustomerTable::focuseCustomerName(int customerId)
{
    auto self = protect<CustomerTable>();
    auto table = tableView();
    for (size_t s = 0; s < m_customerlist.size(); ++s) {
        auto group = m_customerlist[s];
        for (size_t r = 0; r < group->arrayPersons.size(); ++r) {
            auto person = personOfGroupRow(group->arrayPersons[r]);
            if (!person || person->pid != customerId)
                continue;
            expandGroup(static_cast<long>(s));
            const auto found = NSIndexPath::indexPathForRowInSection(static_cast<long>(r), static_cast<long>(s));
            table->scrollToRowAtIndexPathAtScrollPositionAnimated(
                NSIndexPath::indexPathForRowInSection(0, static_cast<long>(s)), UITableViewScrollPositionTop, false);
            table->selectRowAtIndexPathAnimatedScrollPosition(found, false, UITableViewScrollPositionNone);
            if (auto tableDelegate = table->delegate()) {
                if (m_section >= 0 && m_row >= 0 && !(m_section == static_cast<int>(s) && m_row == static_cast<int>(r)))
                    colourRow(NSIndexPath::indexPathForRowInSection(m_row, m_section), false);
                tableDelegate->tableViewDidSelectRowAtIndexPath(*table, found);
            }
            break;
        }
    }
}

// Works only in contact grouping. A row matches by first and last name rather than by person, so
// the first match in section order is chosen; it is selected, coloured and passed to the delegate
// as a tap would be.
void CustomerTable::selectedCustomerByConatct(const std::shared_ptr<ContactMode>& contact)
{
    if (m_currentSoryByType != 1 || !contact)
        return;
    auto self = protect<CustomerTable>();
    for (size_t s = 0; s < m_customerlist.size(); ++s) {
        auto group = m_customerlist[s];
        for (size_t r = 0; r < group->arrayPersons.size(); ++r) {
            auto row = std::get_if<std::shared_ptr<ContactMode>>(&group->arrayPersons[r]);
            if (!row || (*row)->fristName != contact->fristName || (*row)->lastName != contact->lastName)
                continue;
            expandGroup(static_cast<long>(s));
            const auto found = NSIndexPath::indexPathForRowInSection(static_cast<long>(r), static_cast<long>(s));
            tableView()->selectRowAtIndexPathAnimatedScrollPosition(found, false, UITableViewScrollPositionMiddle);
            m_selectContactRow = static_cast<int>(r);
            m_selectContactSection = static_cast<int>(s);
            m_section = static_cast<int>(s);
            m_row = static_cast<int>(r);
            colourRow(found, true);
            if (auto listener = m_delegate.lock())
                listener->changedCustomerFirstNameLastName((*row)->personInfo, (*row)->fristName, (*row)->lastName);
            return;
        }
    }
}

// Updates the flag both in the person list and in the source map, so the value survives a later
// RefrashByType.
void CustomerTable::updateCustomerInfoDicWithHidden(int customerId, int hidden)
{
    for (const auto& person : m_arraypersons) {
        if (person->pid == customerId) {
            person->hidden = hidden != 0;
            break;
        }
    }
    if (auto it = m_allcustomerdic.find(customerId); it != m_allcustomerdic.end())
        it->second.hidden = hidden != 0;
}

// Only customers with a negative pid, the ones showing the local tag, can be swipe-deleted.
bool CustomerTable::tableViewCanEditRowAtIndexPath(UITableView&, const NSIndexPath& path)
{
    auto person = personAt(path);
    return person && person->pid && *person->pid < 0;
}

// In the language the application is set to, as every other text of the list.
std::optional<std::string> CustomerTable::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
    UITableView&, const NSIndexPath&)
{
    return Language::stringOrKey("DELETE");
}

// Returns the highlighted row to the normal name colour and slides the swiped row's local tag to x
// 180 over 0.3 seconds.
void CustomerTable::tableViewWillBeginEditingRowAtIndexPath(UITableView& table, const NSIndexPath& path)
{
    if (m_section >= 0 && m_row >= 0) {
        if (auto selected = std::dynamic_pointer_cast<CustomerListCell>(
                table.cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(m_row, m_section)))) {
            selected->lbcustomer_name()->setTextColor(CustomerListCell::nameColor());
            selected->setFristNameLastNameColor(CustomerListCell::nameColor());
        }
    }
    if (auto cell = std::dynamic_pointer_cast<CustomerListCell>(table.cellForRowAtIndexPath(path))) {
        UIView::beginAnimations("move");
        UIView::setAnimationDuration(0.3);
        UIView::setAnimationCurve(UIViewAnimationCurveEaseOut);
        CGRect frame = cell->tagLocal()->frame();
        frame.origin.x = 180.0;
        cell->tagLocal()->setFrame(frame);
        UIView::commitAnimations();
    }
}

// Slides the tag back to x 280 over 0.3 seconds.
void CustomerTable::tableViewDidEndEditingRowAtIndexPath(UITableView& table, const NSIndexPath& path)
{
    if (auto cell = std::dynamic_pointer_cast<CustomerListCell>(table.cellForRowAtIndexPath(path))) {
        UIView::beginAnimations("move");
        UIView::setAnimationDuration(0.3);
        UIView::setAnimationCurve(UIViewAnimationCurveEaseOut);
        cell->tagLocal()->setFrame(CGRectMake(280.0, 17.0, 68.0, 30.0));
        UIView::commitAnimations();
    }
}

void CustomerTable::tableViewCommitEditingStyleForRowAtIndexPath(
    UITableView& table, UITableViewCellEditingStyle style, const NSIndexPath& path)
{
    if (style != UITableViewCellEditingStyleDelete)
        return;
    auto group = groupAt(path.section());
    if (!group || path.row() < 0 || path.row() >= static_cast<long>(group->arrayPersons.size()))
        return;
    auto self = protect<CustomerTable>();
    auto person = personAt(path);
    // The person is taken before the erase, which would move the next row into this index.
    const int row = static_cast<int>(path.row());
    const int section = static_cast<int>(path.section());
    // A selection below the deleted row moves up with it.
    if (m_section == section && m_row == row)
        m_section = m_row = -1;
    else if (m_section == section && m_row > row)
        --m_row;
    // The contact pair shifts the same way: with the contact row at 5 and row 2 deleted in its
    // section, it becomes 4.
    if (m_currentSoryByType == 1) {
        if (m_selectContactSection == section && m_selectContactRow == row)
            m_selectContactRow = m_selectContactSection = -1;
        else if (m_selectContactSection == section && m_selectContactRow > row)
            --m_selectContactRow;
    }
    // The row leaves the group before deleteRows, so the count the table asks for next is one
    // less, as it expects.
    group->arrayPersons.erase(group->arrayPersons.begin() + row);
    table.deleteRowsAtIndexPathsWithRowAnimation({ path }, UITableViewRowAnimationFade);
    if (auto listener = m_delegate.lock(); listener && person && person->pid)
        listener->deleteLocalCustomer(*person->pid);
}

// Closes an open group by deleting all its rows, unless the group is only partly on screen with
// its first row scrolled away.
void CustomerTable::sectionHeaderViewSectionClosed(SectionHeaderView& header, int section)
{
    auto group = groupAt(section);
    if (!group || !group->opened)
        return;
    auto table = tableView();
    const long n = table->numberOfRowsInSection(section);
    const auto visible = table->indexPathsForVisibleRows();
    long visibleInSection = 0;
    bool firstVisible = false;
    for (const auto& p : visible) {
        if (p.section() == section) {
            ++visibleInSection;
            firstVisible = firstVisible || p.row() == 0;
        }
    }
    const auto first = NSIndexPath::indexPathForRowInSection(0, section);
    // A 10-row group showing rows 4 to 9 scrolls instead, while one showing rows 0 to 9 closes. A
    // one-row group also scrolls when the content offset has reached that row's top.
    bool scrollInstead = n > 0 && !firstVisible && visibleInSection < n;
    if (!scrollInstead && n == 1 && table->contentOffset().y >= table->rectForRowAtIndexPath(first).origin.y)
        scrollInstead = true;
    if (scrollInstead) {
        // The header sits over rows scrolled away: show the section first, a second tap closes it.
        table->scrollToRowAtIndexPathAtScrollPositionAnimated(first, UITableViewScrollPositionTop, true);
        header.disclosureButton()->setSelected(!header.disclosureButton()->isSelected());
        return;
    }
    // opened turns false before the delete, so the table then reads 0 rows for this section.
    group->opened = !group->opened;
    if (n >= 1) {
        group->indexPaths.clear();
        for (long r = 0; r < n; ++r)
            group->indexPaths.push_back(NSIndexPath::indexPathForRowInSection(r, section));
        table->deleteRowsAtIndexPathsWithRowAnimation(group->indexPaths, UITableViewRowAnimationFade);
    }
}

// An open group only drops its saved paths. A closed one is reopened with one inserted row per
// current entry; the stored selection among them is coloured and reselected, and the section's
// first row is scrolled to the top.
void CustomerTable::sectionHeaderViewSectionOpened(SectionHeaderView&, int section)
{
    auto group = groupAt(section);
    if (!group)
        return;
    if (group->opened) {
        group->indexPaths.clear();
        return;
    }
    auto table = tableView();
    group->opened = true;
    // The rows go back as the group holds them now.
    std::vector<NSIndexPath> rows;
    for (size_t i = 0; i < group->arrayPersons.size(); ++i)
        rows.push_back(NSIndexPath::indexPathForRowInSection(static_cast<long>(i), section));
    if (!rows.empty()) {
        table->insertRowsAtIndexPathsWithRowAnimation(rows, UITableViewRowAnimationFade);
        for (const auto& path : rows) {
            const bool selected = path.section() == m_section && path.row() == m_row;
            colourRow(path, selected);
            if (selected)
                table->selectRowAtIndexPathAnimatedScrollPosition(path, false, UITableViewScrollPositionNone);
        }
        table->scrollToRowAtIndexPathAtScrollPositionAnimated(
            NSIndexPath::indexPathForRowInSection(0, section), UITableViewScrollPositionTop, true);
    }
    group->indexPaths.clear();
}
