/*
 * Shows library search results in a table, one row per entry of m_searchFilestArray. An empty
 * array still yields one row with a "no result" text, and every table callback checks for
 * emptiness to tell that row apart. Result rows use reusable LibrarySearchCell cells filled with
 * cover, date, title, info and, for one type, a duration. Selecting a real result hands its entry
 * to the delegate.
 */
#include "Classes/Library/librarySearchViewcontroller.h"

#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Library/LibrarySearchCell.h"
#include "Classes/Library/LibraryText.h"
#include "Database/DataAccessManager.h"
#include "Platform/Foundation/NSDateFormatter.h"
#include "Platform/UIKit/UILabel.h"

void librarySearchViewcontroller::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    // The list is cleared only on the first load; on later calls the results are left as they are.
    if (m_bViewHasLoad)
        return;
    m_bViewHasLoad = true;
    m_searchFilestArray.clear();
}

long librarySearchViewcontroller::tableViewNumberOfRowsInSection(UITableView&, long)
{
    // One row is reported even with no results, so the placeholder row has a place to appear.
    return m_searchFilestArray.empty() ? 1 : static_cast<long>(m_searchFilestArray.size());
}

// The stored text carries the day format plus a time; it is parsed with both and shown with the
// day part only. A missing or unparsable date shows as an empty string.
std::string librarySearchViewcontroller::shownDate(const std::optional<std::string>& date)
{
    if (!date)
        return std::string();
    const std::string dayFormat = PublicFunction::getFormateString();
    NSDateFormatter reader(dayFormat + " HH:mm:ss");
    auto parsed = reader.dateFromString(*date);
    if (!parsed)
        return std::string();
    return NSDateFormatter(dayFormat).stringFromDate(*parsed);
}

std::shared_ptr<UITableViewCell> librarySearchViewcontroller::tableViewCellForRowAtIndexPath(
    UITableView& tableView, const NSIndexPath& path)
{
    if (m_searchFilestArray.empty()) {
        // The placeholder is built fresh each time rather than dequeued, so it never carries a
        // previous result's content.
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyleSubtitle, std::string("NoResult"));
        cell->textLabel()->setText(text("NORESULT"));
        cell->detailTextLabel()->setText(std::string());
        cell->setAccessoryType(UITableViewCellAccessoryNone);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<LibrarySearchCell>(
        tableView.dequeueReusableCellWithIdentifier("LibrarySearchCell"));
    if (!cell)
        cell = LibrarySearchCell::initWithStyleReuseIdentifier(UITableViewCellStyleSubtitle, "LibrarySearchCell");
    const size_t row = static_cast<size_t>(path.row());
    // A row past the end returns the cell as dequeued or newly made, unfilled.
    if (row >= m_searchFilestArray.size())
        return cell;
    const auto& file = *m_searchFilestArray[row];
    auto cover = DataAccessManager::sharedDataModel()->getCoverImageByFileName(file.file_name);
    const PublicFunction::FileType type = LibraryText::typeCodeOf(file.type);
    PublicFunction::ImageViewSetImgImg(
        cell->imageView(), PublicFunction::getLocalImageFiletype(cover.value_or(std::string()), type));
    cell->dateContentLabel()->setText(shownDate(file.date));
    cell->fileNameContentLabel()->setText(file.title.value_or(std::string()));
    cell->infoContentLabel()->setText(file.infoShow());
    // A missing type never equals the literal. The duration is hidden explicitly in every other
    // case because a reused cell would otherwise keep the previous row's duration visible.
    if (file.type == std::optional<std::string>("VEDIO")) {
        cell->durationContentLabel()->setText(file.duration());
        cell->setDurationVisiable(true);
    } else {
        cell->setDurationVisiable(false);
    }
    return cell;
}

void librarySearchViewcontroller::tableViewDidSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& path)
{
    const size_t row = static_cast<size_t>(path.row());
    // Tapping the placeholder forwards nothing, but the row is still deselected.
    if (!m_searchFilestArray.empty() && row < m_searchFilestArray.size()) {
        if (auto d = delegate())
            d->didselectSearchResult(m_searchFilestArray[row]);
    }
    tableView.deselectRowAtIndexPathAnimated(path, true);
}
