/*
 * Shows a bordered grid of rows and columns filled by a MultiColumnTableViewDataSource. A
 * horizontally scrolling MultiColumnTableViewBGScrollView holds one wide table whose cells keep
 * one subview per column; when the source supplies left header cells, a narrow second table sits
 * at the left and the two tables' scroll offsets are kept equal. All sections are flattened into
 * row numbers of section 0: m_sectionStarts maps each flat row to a section header or a (section,
 * row) path, and folding a section deletes its rows from both tables. setDataSource caches which
 * optional source calls exist, and each metric falls back to the view's own default otherwise. A
 * long press drags a column onto another, swapping their data through the source.
 */
#include "Classes/Catalog/MultiColumnTableView.h"

#include "Classes/Catalog/MultiColumnTableViewBGScrollView.h"
#include "Classes/Catalog/MultiColumnTableViewCell.h"
#include "Classes/Catalog/MultiColumnTableViewContentBackgroundView.h"
#include "Classes/Catalog/UIViewAddLine.h"
#include "Platform/CoreGraphics/CGContext.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/QuartzCore/CATransaction.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIGraphics.h"

#include <algorithm>

namespace {

// Each kind of cell has its own reuse identifier, so a reused cell always has the structure its
// kind needs.
const std::string kRegularCellId = "MultiColumnCell";
const std::string kSectionHeaderCellId = "SectionHeaderCell";
const std::string kHeaderCellInSectionHeaderId = "HeaderCellInSectionHeader";
const std::string kHeaderCellId = "HeaderCell";
// Marks the source's content view inside a left header cell so it can be found again when the cell
// is reused.
constexpr long kHeaderContentTag = -1;

// level is a grey level out of 255; for example 249 gives 249/255 ≈ 0.976 white, fully opaque.
std::shared_ptr<UIColor> white(int level) { return UIColor::colorWithWhiteAlpha(level / 255.0, 1); }

}  // namespace

std::shared_ptr<MultiColumnTableView> MultiColumnTableView::initWithFrame(CGRect frame)
{
    auto view = std::make_shared<MultiColumnTableView>(frame);
    // setUp runs once construction is done, because it needs a shared pointer to the view
    // (protect) to hand to the scroll view and the inner table.
    view->setUp();
    return view;
}

MultiColumnTableView::MultiColumnTableView(CGRect frame)
    : UIView(frame)
{
    m_leftHeaderBackgroundColor = white(249);
    m_sectionHeaderBackgroundColor = white(241);
    m_normalSeperatorLineColor = white(223);
    m_boldSeperatorLineColor = white(223);
    m_topHeaderBackgroundColor = UIColor::whiteColor();
    m_sectionFoldingStatus.reserve(10);
}

MultiColumnTableView::~MultiColumnTableView() { NSNotificationCenter::defaultCenter().removeObserver(this); }

void MultiColumnTableView::setUp()
{
    layer()->setBorderColor(white(212)->CGColor());
    layer()->setCornerRadius(3);
    layer()->setBorderWidth(1);
    setClipsToBounds(true);
    setBackgroundColor(UIColor::clearColor());
    setContentMode(UIViewContentModeRedraw);

    // The view serves as the scroll view's parent and as data source and delegate of the wide
    // table, which answers through the flattened-row methods below.
    auto self = protect<MultiColumnTableView>();
    m_scrlView = std::make_shared<MultiColumnTableViewBGScrollView>(bounds());
    m_scrlView->setParent(self);
    m_scrlView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(m_scrlView);

    m_tblView = std::make_shared<MultiColumnTableViewContentBackgroundView>(m_scrlView->bounds());
    m_tblView->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    m_tblView->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    // Only the height follows the container; adjustWidth sets the width to the content width.
    m_tblView->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    m_tblView->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    m_tblView->setBackgroundColor(UIColor::clearColor());
    m_scrlView->addSubview(m_tblView);

    // Holding for one second starts a column drag; see columnLongPressed.
    auto press = std::make_shared<UILongPressGestureRecognizer>();
    press->minimumPressDuration = 1.0;
    std::weak_ptr<MultiColumnTableView> weak = self;
    press->addTarget([weak](UIGestureRecognizer& recognizer) {
        if (auto view = weak.lock())
            view->columnLongPressed(recognizer);
    });
    m_tblView->addGestureRecognizer(press);
    m_longPress = press;

    // A new orientation changes the bounds, so adjustWidth refits the wide table.
    NSNotificationCenter::defaultCenter().addObserver(
        this, UIDeviceOrientationDidChangeNotification, [weak](const NSNotification&) {
            if (auto view = weak.lock())
                view->orientationChanged();
        });
}

void MultiColumnTableView::setDataSource(const std::shared_ptr<MultiColumnTableViewDataSource>& dataSource)
{
    // Setting the same live source again does nothing. If the old source has expired, even setting
    // null runs through, because lock() and null compare equal but expired() is true.
    if (dataSource == m_dataSource.lock() && !m_dataSource.expired())
        return;
    m_dataSource = dataSource;
    const bool has = dataSource != nullptr;
    // The implements* answers are read once here and checked by every metric call. A null source
    // clears all of them.
    m_respondsToReuseIdAtIndexPath = has && dataSource->implementsReuseIdForIndexPath();
    m_respondsToNumberOfSections = has && dataSource->implementsNumberOfSections();
    m_respondsToHeightForCell = has && dataSource->implementsHeightForCell();
    m_respondsToLeftHeaderCell = has && dataSource->implementsLeftHeaderCell();
    m_respondsToHeightForHeaderCell = has && dataSource->implementsHeightForHeaderCell();
    m_respondsToWidthForHeaderCell = has && dataSource->implementsWidthForHeaderCell();
    m_respondsToWidthForColumn = has && dataSource->implementsWidthForColumn();
    m_respondsToHeightForTopHeaderCell = has && dataSource->implementsHeightForTopHeaderCell();
    m_respondsToHeightForSectionHeaderCell = has && dataSource->implementsHeightForSectionHeaderCell();
    m_respondsToHeightForHeaderCellInSectionHeader = has && dataSource->implementsHeightForHeaderCellInSectionHeader();
    m_respondsToSetRowBackgroundColor = has && dataSource->implementsSetRowBackgroundColor();
    m_respondsToSetCellBackgroundColor = has && dataSource->implementsSetCellBackgroundColor();

    adjustWidth();
    // A new source resets every section's fold state to m_sectionFoldedByDefault; reloadData, by
    // contrast, keeps the fold states.
    m_sectionFoldingStatus.assign(static_cast<size_t>(std::max(0L, numberOfSections())), m_sectionFoldedByDefault);
    reset();
    // The left table is built only when the source supplies left header cells.
    if (m_respondsToLeftHeaderCell)
        setupHeaderTblView();
    m_tblView->reloadData();
}

void MultiColumnTableView::reloadData()
{
    // reset rebuilds the flat row table before either table asks for its rows; the width is refit
    // afterwards in case the column count changed.
    reset();
    if (m_headerTblView)
        m_headerTblView->reloadData();
    m_tblView->reloadData();
    adjustWidth();
}

// Metrics.

CGFloat MultiColumnTableView::widthForColumn(long column)
{
    // Each metric asks the source only while it is alive and its cached flag says it implements
    // the call; otherwise the view's member default is used.
    auto source = dataSource();
    return source && m_respondsToWidthForColumn ? source->tableViewWidthForColumn(*this, column) : m_cellWidth;
}

CGFloat MultiColumnTableView::heightForCellAtIndexPathColumn(const NSIndexPath& path, long column)
{
    auto source = dataSource();
    return source && m_respondsToHeightForCell ? source->tableViewHeightForCellAtIndexPathColumn(*this, path, column)
                                               : m_cellHeight;
}

CGFloat MultiColumnTableView::heightForHeaderCellAtIndexPath(const NSIndexPath& path)
{
    auto source = dataSource();
    return source && m_respondsToHeightForHeaderCell ? source->tableViewHeightForHeaderCellAtIndexPath(*this, path)
                                                     : m_sectionHeaderHeight;
}

CGFloat MultiColumnTableView::heightForTopHeaderCell()
{
    auto source = dataSource();
    return source && m_respondsToHeightForTopHeaderCell ? source->heightForHeaderCellOfTableView(*this)
                                                        : m_topHeaderHeight;
}

CGFloat MultiColumnTableView::heightForSectionHeaderCellAtSectionColumn(long section, long column)
{
    auto source = dataSource();
    return source && m_respondsToHeightForSectionHeaderCell
        ? source->tableViewHeightForSectionHeaderCellAtSectionColumn(*this, section, column)
        : m_sectionHeaderHeight;
}

CGFloat MultiColumnTableView::heightForHeaderCellInSectionHeaderAtSection(long section)
{
    auto source = dataSource();
    // The fallback here is m_cellHeight, not the section header height.
    return source && m_respondsToHeightForHeaderCellInSectionHeader
        ? source->tableViewHeightForHeaderCellInSectionHeaderAtSection(*this, section)
        : m_cellHeight;
}

CGFloat MultiColumnTableView::widthForLeftHeaderCell()
{
    // Without left header cells the left column has zero width, so layout starts at x 0.
    if (!m_respondsToLeftHeaderCell)
        return 0;
    auto source = dataSource();
    return source && m_respondsToWidthForHeaderCell ? source->widthForHeaderCellOfTableView(*this) : m_leftHeaderWidth;
}

long MultiColumnTableView::numberOfSections()
{
    auto source = dataSource();
    // Without a sections call there is one section.
    return source && m_respondsToNumberOfSections ? source->numberOfSectionsInTableView(*this) : 1;
}

long MultiColumnTableView::numberOfColumns()
{
    auto source = dataSource();
    // A negative column count from the source is treated as 0.
    return source ? std::max(0L, source->numberOfColumnsInTableView(*this)) : 0;
}

CGFloat MultiColumnTableView::contentWidth()
{
    const long columns = numberOfColumns();
    CGFloat width = 0;
    for (long c = 0; c < columns; ++c)
        width += widthForColumn(c) + m_normalSeperatorLineWidth;
    // One separator goes between neighbouring columns, none after the last. Example: widths 100,
    // 120 and 80 with separator 1 give 302.
    return columns > 0 ? width - m_normalSeperatorLineWidth : 0;
}

// Building.

void MultiColumnTableView::adjustWidth()
{
    const CGFloat width = contentWidth();
    // A content height of 0 lets the scroll view move horizontally only; vertical scrolling
    // belongs to the tables.
    m_scrlView->setContentSize(CGSizeMake(width, 0));
    CGRect frame = m_tblView->frame();
    // The table is at least as wide as the space right of the left column, so a narrow grid still
    // fills it. Example: bounds 600, left column 100, content 302 give 500.
    frame.size.width = std::max(width, bounds().size.width - widthForLeftHeaderCell());
    m_tblView->setFrame(frame);
}

void MultiColumnTableView::setupHeaderTblView()
{
    // The left table is always rebuilt from scratch, so a new source gets fresh header cells.
    if (m_headerTblView) {
        m_headerTblView->removeFromSuperview();
        m_headerTblView.reset();
    }
    const CGFloat L = widthForLeftHeaderCell();
    const CGFloat B = m_boldSeperatorLineWidth;
    const CGSize size = bounds().size;
    auto self = protect<MultiColumnTableView>();
    m_headerTblView = std::make_shared<UITableView>(CGRectMake(0, 0, L, size.height));
    m_headerTblView->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    m_headerTblView->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    m_headerTblView->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    m_headerTblView->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    m_headerTblView->setShowsVerticalScrollIndicator(false);
    m_headerTblView->setBackgroundColor(m_leftHeaderBackgroundColor);
    // A uniform height already found is given to the new table too, so its rows match the wide
    // table's.
    if (m_uniformRowHeight)
        m_headerTblView->setRowHeight(*m_uniformRowHeight);
    insertSubviewAboveSubview(m_headerTblView, m_scrlView);
    // The scroll view moves right past the left column and the bold line. Example: L 120, B 2 and
    // width 700 give x 122 and width 578.
    m_scrlView->setFrame(CGRectMake(L + B, 0, size.width - L - B, size.height));
    setNeedsDisplay();
}

void MultiColumnTableView::drawRect(CGRect)
{
    // The bold divider is drawn only when a left table exists.
    if (!m_headerTblView)
        return;
    auto context = UIGraphicsGetCurrentContext();
    if (!context)
        return;
    const CGFloat B = m_boldSeperatorLineWidth;
    // The line is centred in the B-wide gap between the left table and the scroll view;
    // antialiasing is off so it stays crisp.
    const CGFloat x = widthForLeftHeaderCell() + B / 2;
    CGContextSaveGState(context);
    CGContextSetShouldAntialias(context, false);
    CGContextSetStrokeColorWithColor(context, m_boldSeperatorLineColor->CGColor());
    CGContextSetLineWidth(context, B);
    CGContextMoveToPoint(context, x, 0);
    CGContextAddLineToPoint(context, x, bounds().size.height);
    CGContextStrokePath(context);
    CGContextRestoreGState(context);
}

void MultiColumnTableView::reset()
{
    // The fold list is filled only when section headers are on and the list is empty, so fold
    // states survive reloadData.
    if (m_sectionHeaderEnabled && m_sectionFoldingStatus.empty())
        m_sectionFoldingStatus.assign(static_cast<size_t>(std::max(0L, numberOfSections())), m_sectionFoldedByDefault);
    rebuildIndexPathTable();
    applyUniformRowHeight();
    m_scrlView->redraw();
}

void MultiColumnTableView::rebuildIndexPathTable()
{
    // m_sectionStarts[s] is the flat row of section s's first entry, and its last element is the
    // total row count. Without a source it stays empty.
    m_sectionStarts.clear();
    auto source = dataSource();
    if (!source)
        return;
    const long sections = std::max(0L, numberOfSections());
    m_sectionStarts.reserve(static_cast<size_t>(sections) + 1);
    long start = 0;
    for (long s = 0; s < sections; ++s) {
        m_sectionStarts.push_back(start);
        if (m_sectionHeaderEnabled) {
            ++start;
            // A section the fold list does not know of shows open.
            const bool folded = s < static_cast<long>(m_sectionFoldingStatus.size())
                && m_sectionFoldingStatus[static_cast<size_t>(s)];
            if (folded)
                continue;
        }
        // Example with headers on, sections of 3, 0 and 2 rows, and section 0 folded: starts
        // become [0, 1, 2, 5], for 5 flat rows.
        start += std::max(0L, source->tableViewNumberOfRowsInSection(*this, s));
    }
    m_sectionStarts.push_back(start);
}

void MultiColumnTableView::applyUniformRowHeight()
{
    m_uniformRowHeight.reset();
    auto source = dataSource();
    // One height is used when the source says so, or when it gives neither per-cell nor per-header
    // heights.
    const bool oneHeight
        = source && (source->rowsHaveOneHeight() || (!m_respondsToHeightForCell && !m_respondsToHeightForHeaderCell));
    // Section header rows have heights of their own.
    if (!oneHeight || m_sectionHeaderEnabled)
        return;
    // Without rows no height is asked.
    const auto first = entryForRow(0);
    if (!first)
        return;
    // The height of the first entry is applied to both tables, and only where it differs from
    // theirs.
    m_uniformRowHeight = bodyRowHeight(*first);
    for (auto* table : { static_cast<UITableView*>(m_tblView.get()), m_headerTblView.get() }) {
        if (table && table->rowHeight() != *m_uniformRowHeight)
            table->setRowHeight(*m_uniformRowHeight);
    }
}

std::optional<NSIndexPath> MultiColumnTableView::entryForRow(long row) const
{
    if (row < 0 || row >= flattenedRowCount())
        return std::nullopt;
    // The last section starting at or before the row; empty sections share a start with the next.
    const auto next = std::upper_bound(m_sectionStarts.begin(), m_sectionStarts.end() - 1, row);
    const long section = static_cast<long>(next - m_sectionStarts.begin()) - 1;
    long offset = row - m_sectionStarts[static_cast<size_t>(section)];
    if (m_sectionHeaderEnabled) {
        // With headers, offset 0 is the section's header and is returned as a one-index path; body
        // rows shift down by one.
        if (offset == 0)
            return NSIndexPath::indexPathWithIndex(static_cast<NSUInteger>(section));
        --offset;
    }
    return NSIndexPath::indexPathForRowInSection(offset, section);
}

bool MultiColumnTableView::isSectionHeaderEntry(const NSIndexPath& entry) const
{
    // Section headers are the only entries built as one-index paths, so their length of 1 tells
    // them apart.
    return m_sectionHeaderEnabled && entry.length() == 1;
}

// The inner tables.

long MultiColumnTableView::tableViewNumberOfRowsInSection(UITableView&, long) { return flattenedRowCount(); }

CGFloat MultiColumnTableView::bodyRowHeight(const NSIndexPath& entry)
{
    const long columns = numberOfColumns();
    // The row is as tall as its tallest part: the left header cell or any column cell. Example:
    // 40, 44 and 50 with separator 1 give 51.
    CGFloat h = heightForHeaderCellAtIndexPath(entry);
    for (long c = 0; c < columns; ++c)
        h = std::max(h, heightForCellAtIndexPathColumn(entry, c));
    return h + m_normalSeperatorLineWidth;
}

std::optional<CGFloat> MultiColumnTableView::tableViewHeightForRowAtIndexPath(UITableView&, const NSIndexPath& path)
{
    // No answer: the inner table gives every row its own height, set to the one height.
    if (m_uniformRowHeight)
        return std::nullopt;
    const auto entry = entryForRow(path.row());
    // A row outside the flat table gets the default cell height.
    if (!entry)
        return m_cellHeight + m_normalSeperatorLineWidth;
    if (!isSectionHeaderEntry(*entry))
        return bodyRowHeight(*entry);
    // A section header row takes the tallest of its left header and each column's section header,
    // plus the separator.
    const long s = entry->section();
    CGFloat h = heightForHeaderCellInSectionHeaderAtSection(s);
    const long columns = numberOfColumns();
    for (long c = 0; c < columns; ++c)
        h = std::max(h, heightForSectionHeaderCellAtSectionColumn(s, c));
    return h + m_normalSeperatorLineWidth;
}

std::shared_ptr<UITableViewCell> MultiColumnTableView::tableViewCellForRowAtIndexPath(
    UITableView& tableView, const NSIndexPath& path)
{
    // Both inner tables share this method; the wide table gets column cells, the left table gets
    // header cells. A row outside the flat table gets a blank cell.
    const auto entry = entryForRow(path.row());
    if (!entry)
        return std::make_shared<UITableViewCell>();
    if (&tableView == m_tblView.get())
        return isSectionHeaderEntry(*entry) ? tblViewSectionHeaderCellForRowAtIndexPath(*entry)
                                            : tblViewRegularCellForRowAtIndexPath(*entry);
    return headerTblViewCellForRowAtIndexPath(*entry);
}

// Makes the cell hold exactly `columns` column views. A reused cell keeps the views it already
// has; only missing columns are made, and any surplus is removed from the end.
template <class Make> void MultiColumnTableView::fitColumnViews(MultiColumnTableViewCell& cell, long columns, Make make)
{
    auto& views = cell.columnCells();
    const long k = static_cast<long>(views.size());
    if (k < columns) {
        // New views start after the right edge of the last kept view. Each view's own origin.x is
        // kept as an inset within its column.
        CGFloat x = views.empty() ? 0 : CGRectGetMaxX(views.back()->frame());
        for (long c = k; c < columns; ++c) {
            auto view = make(c);
            // An empty stand-in keeps the columns after it in place.
            if (!view)
                view = std::make_shared<UIView>(CGRectZero);
            const CGRect own = view->frame();
            view->setFrame(CGRectMake(x + own.origin.x, own.origin.y, own.size.width, own.size.height));
            cell.contentView()->addSubview(view);
            views.push_back(view);
            // The next column's x advances by the column width plus the separator, whatever the
            // view's own width.
            x += widthForColumn(c) + m_normalSeperatorLineWidth;
        }
    } else {
        while (static_cast<long>(views.size()) > columns) {
            views.back()->removeFromSuperview();
            views.pop_back();
        }
    }
}

std::shared_ptr<UITableViewCell> MultiColumnTableView::tblViewRegularCellForRowAtIndexPath(const NSIndexPath& entry)
{
    auto source = dataSource();
    std::string reuseId = kRegularCellId;
    // The source may choose a reuse id per entry; a missing answer keeps the default id.
    if (source && m_respondsToReuseIdAtIndexPath) {
        if (auto id = source->tableViewReuseIdForIndexPath(*this, entry))
            reuseId = *id;
    }
    auto cell
        = std::dynamic_pointer_cast<MultiColumnTableViewCell>(m_tblView->dequeueReusableCellWithIdentifier(reuseId));
    if (!cell) {
        cell = std::make_shared<MultiColumnTableViewCell>(UITableViewCellStyleDefault, reuseId);
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        // The bottom separator is added once, when the cell is created, not on reuse.
        addBottomLineWithWidthColor(*cell, m_normalSeperatorLineWidth, m_normalSeperatorLineColor);
    }
    if (!source)
        return cell;
    if (m_respondsToSetRowBackgroundColor)
        cell->contentView()->setBackgroundColor(source->backgroundColorAtIndexPath(*this, entry));
    const long columns = numberOfColumns();
    fitColumnViews(*cell, columns, [&](long c) { return source->tableViewCellForIndexPathColumn(*this, entry, c); });
    const auto& views = cell->columnCells();
    // Backgrounds and content are set on every call because reused cells still show an earlier
    // row's data.
    for (long c = 0; c < columns; ++c) {
        const auto& view = views[static_cast<size_t>(c)];
        if (m_respondsToSetCellBackgroundColor)
            view->setBackgroundColor(source->backgroundColorAtIndexPathAtColumn(*this, entry, c));
        source->tableViewSetContentForCellIndexPathColumn(*this, view, entry, c);
    }
    CGRect frame = cell->frame();
    frame.size.height += m_normalSeperatorLineWidth;
    cell->setFrame(frame);
    return cell;
}

std::shared_ptr<UITableViewCell> MultiColumnTableView::tblViewSectionHeaderCellForRowAtIndexPath(
    const NSIndexPath& entry)
{
    auto source = dataSource();
    const long section = entry.section();
    auto cell = std::dynamic_pointer_cast<MultiColumnTableViewCell>(
        m_tblView->dequeueReusableCellWithIdentifier(kSectionHeaderCellId));
    if (!cell) {
        cell = std::make_shared<MultiColumnTableViewCell>(UITableViewCellStyleDefault, kSectionHeaderCellId);
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        // The section header background is fixed at creation; only the column content changes on
        // reuse.
        cell->contentView()->setBackgroundColor(m_sectionHeaderBackgroundColor);
        addBottomLineWithWidthColor(*cell, m_normalSeperatorLineWidth, m_normalSeperatorLineColor);
    }
    if (!source)
        return cell;
    const long columns = numberOfColumns();
    fitColumnViews(
        *cell, columns, [&](long c) { return source->tableViewSectionHeaderCellForSectionColumn(*this, section, c); });
    const auto& views = cell->columnCells();
    for (long c = 0; c < columns; ++c)
        source->tableViewSetContentForSectionHeaderCellSectionColumn(*this, views[static_cast<size_t>(c)], section, c);
    CGRect frame = cell->frame();
    frame.size.height += m_normalSeperatorLineWidth;
    cell->setFrame(frame);
    return cell;
}

std::shared_ptr<UITableViewCell> MultiColumnTableView::headerTblViewCellForRowAtIndexPath(const NSIndexPath& entry)
{
    auto source = dataSource();
    const bool sectionHeader = isSectionHeaderEntry(entry);
    const std::string& reuseId = sectionHeader ? kHeaderCellInSectionHeaderId : kHeaderCellId;
    // Header cells in section headers and plain header cells have separate reuse ids, since their
    // content views come from different source calls.
    auto cell = m_headerTblView->dequeueReusableCellWithIdentifier(reuseId);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, reuseId);
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        std::shared_ptr<UIView> content;
        // The content view is requested from the source only when a cell is created; on reuse the
        // same view is found by its tag and only refilled.
        if (source) {
            content = sectionHeader ? source->tableViewHeaderCellInSectionHeaderForSection(*this, entry.section())
                                    : source->tableViewHeaderCellForIndexPath(*this, entry);
        }
        if (sectionHeader)
            cell->contentView()->setBackgroundColor(m_sectionHeaderBackgroundColor);
        if (!content)
            content = std::make_shared<UIView>(CGRectZero);
        content->setTag(kHeaderContentTag);
        cell->contentView()->addSubview(content);
        addBottomLineWithWidthColor(*cell, m_normalSeperatorLineWidth, m_normalSeperatorLineColor);
    }
    if (source) {
        if (auto content = cell->contentView()->viewWithTag(kHeaderContentTag)) {
            if (sectionHeader)
                source->tableViewSetContentForHeaderCellInSectionHeaderAtSection(*this, content, entry.section());
            else
                source->tableViewSetContentForHeaderCellAtIndexPath(*this, content, entry);
        }
    }
    CGRect frame = cell->frame();
    frame.size.height += m_normalSeperatorLineWidth;
    cell->setFrame(frame);
    return cell;
}

std::shared_ptr<UIView> MultiColumnTableView::tableViewViewForHeaderInSection(UITableView& tableView, long)
{
    auto source = dataSource();
    const CGFloat B = m_boldSeperatorLineWidth;
    if (&tableView == m_tblView.get()) {
        // The header strip is rebuilt on each call and kept in m_tblViewHeader.
        m_tblViewHeader = std::make_shared<UIView>(CGRectZero);
        m_tblViewHeader->setClipsToBounds(true);
        m_tblViewHeader->setBackgroundColor(UIColor::clearColor());
        CGFloat height = 0;
        CGFloat x = 0;
        const long columns = numberOfColumns();
        // Each column's header view is placed at its column's x, and the strip is as tall as the
        // tallest of them.
        for (long c = 0; c < columns; ++c) {
            const CGFloat w = widthForColumn(c);
            if (auto view = source ? source->tableViewHeaderCellForColumn(*this, c) : nullptr) {
                const CGRect own = view->frame();
                view->setFrame(CGRectMake(x, own.origin.y, own.size.width, own.size.height));
                m_tblViewHeader->addSubview(view);
                height = std::max(height, own.size.height);
            }
            x += w + m_normalSeperatorLineWidth;
        }
        m_tblViewHeader->setFrame(CGRectMake(0, 0, std::max(contentWidth(), m_tblView->bounds().size.width), height));
        m_tblViewHeader->setBackgroundColor(m_topHeaderBackgroundColor);
        addBottomLineWithWidthColor(*m_tblViewHeader, B, m_boldSeperatorLineColor);
        return m_tblViewHeader;
    }
    // For the left table the header is the source's top-left corner view, given the top header
    // height so it lines up with the strip.
    auto corner = source ? source->topleftHeaderCellOfTableView(*this) : nullptr;
    if (!corner)
        return std::make_shared<UIView>(CGRectZero);
    CGRect frame = corner->frame();
    frame.size.height = heightForTopHeaderCell();
    auto container = std::make_shared<UIView>(frame);
    container->addSubview(corner);
    addBottomLineWithWidthColor(*container, B, m_boldSeperatorLineColor);
    return container;
}

std::optional<CGFloat> MultiColumnTableView::tableViewHeightForHeaderInSection(UITableView&, long)
{
    // Both tables get the same header height, so their first rows line up.
    return heightForTopHeaderCell() + m_boldSeperatorLineWidth;
}

void MultiColumnTableView::tableViewDidSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& path)
{
    // Only taps on the left table's section header rows fold or unfold; taps in the wide table are
    // ignored.
    if (&tableView != m_headerTblView.get() || !m_sectionHeaderEnabled)
        return;
    const auto entry = entryForRow(path.row());
    if (entry && isSectionHeaderEntry(*entry))
        toggleFoldOfSectionWithRowNumberRowAnimation(entry->section(), path.row(), UITableViewRowAnimationTop);
}

void MultiColumnTableView::scrollViewDidScroll(UIScrollView& scrollView)
{
    if (!m_headerTblView)
        return;
    // Scrolls of the horizontal scroll view match neither table and are not mirrored.
    UIScrollView* other = nullptr;
    if (&scrollView == m_tblView.get())
        other = m_headerTblView.get();
    else if (&scrollView == m_headerTblView.get())
        other = m_tblView.get();
    // Setting an equal offset would only bounce the call back.
    if (other && !CGPointEqualToPoint(other->contentOffset(), scrollView.contentOffset()))
        other->setContentOffset(scrollView.contentOffset());
}

// Folding.

std::vector<NSIndexPath> MultiColumnTableView::indexPathsOfSectionHeaderRow(long section, long headerRow)
{
    std::vector<NSIndexPath> paths;
    auto source = dataSource();
    const long rows = source ? source->tableViewNumberOfRowsInSection(*this, section) : 0;
    paths.reserve(static_cast<size_t>(std::max(0L, rows)));
    // The section's rows follow its header in flat numbering. Example: a header at flat row 2 with
    // 2 rows gives rows 3 and 4 of section 0.
    for (long r = 1; r <= rows; ++r)
        paths.push_back(NSIndexPath::indexPathForRowInSection(headerRow + r, 0));
    return paths;
}

void MultiColumnTableView::toggleFoldOfSectionWithRowNumberRowAnimation(
    long section, long row, UITableViewRowAnimation animation)
{
    // m_lock guards the fold list and the flat row table while both change.
    std::lock_guard guard(m_lock);
    if (section < 0)
        return;
    // A section past the end of the fold list is added as open (false) before it is flipped.
    if (section >= static_cast<long>(m_sectionFoldingStatus.size()))
        m_sectionFoldingStatus.resize(static_cast<size_t>(section + 1), false);
    const bool folded = !m_sectionFoldingStatus[static_cast<size_t>(section)];
    m_sectionFoldingStatus[static_cast<size_t>(section)] = folded;
    const auto paths = indexPathsOfSectionHeaderRow(section, row);
    // The flat table is rebuilt before the updates, so the row counts the tables read afterwards
    // match the deletes or inserts. Example: folding a header at row 2 with 2 rows takes 5 rows to
    // 3.
    rebuildIndexPathTable();
    std::vector<UITableView*> tables { m_tblView.get() };
    if (m_headerTblView)
        tables.push_back(m_headerTblView.get());
    // Every table begins its updates before either changes, and all end together, so both animate
    // the same rows.
    for (auto* table : tables)
        table->beginUpdates();
    for (auto* table : tables) {
        if (folded)
            table->deleteRowsAtIndexPathsWithRowAnimation(paths, animation);
        else
            table->insertRowsAtIndexPathsWithRowAnimation(paths, animation);
    }
    for (auto* table : tables)
        table->endUpdates();
}

// Column dragging.

long MultiColumnTableView::columnOfPointInTblView(CGFloat x)
{
    const long columns = numberOfColumns();
    CGFloat right = 0;
    // Returns the first column whose running right edge is past x, or -1 right of every column.
    // Example: widths 100 and 120 give column 1 for x 150 and -1 for x 250.
    for (long c = 0; c < columns; ++c) {
        right += widthForColumn(c);
        if (x < right)
            return c;
    }
    return -1;
}

void MultiColumnTableView::columnLongPressed(UIGestureRecognizer& recognizer)
{
    auto source = dataSource();
    // Dragging works only when the source can swap column data.
    if (!source || !source->implementsSwapDataOfColumn())
        return;
    const CGPoint location = recognizer.locationInView(m_scrlView.get());
    switch (recognizer.state()) {
    case UIGestureRecognizerStateBegan:
        m_selectedColumn = columnOfPointInTblView(location.x);
        // A press right of every column drags nothing.
        if (m_selectedColumn >= 0)
            highlightColumn(m_selectedColumn);
        break;
    case UIGestureRecognizerStateChanged: {
        if (m_selectedColumn < 0)
            break;
        const long column = columnOfPointInTblView(location.x);
        // The swap happens only when the finger is over a different column; the dragged column
        // then follows the finger.
        if (column == -1 || column == m_selectedColumn)
            break;
        swapColumnAndColumn(m_selectedColumn, column);
        m_selectedColumn = column;
        highlightColumn(column);
        break;
    }
    case UIGestureRecognizerStateEnded:
    case UIGestureRecognizerStateCancelled:
        clearHighlightColumn();
        m_selectedColumn = -1;
        break;
    default:
        // Other recognizer states are only logged.
        NSLog("recognizer.state: %d", static_cast<int>(recognizer.state()));
        break;
    }
}

void MultiColumnTableView::swapColumnAndColumn(long column1, long column2)
{
    if (auto source = dataSource())
        source->tableViewSwapDataOfColumnAndColumn(*this, column1, column2);
    // The wide table reloads to show the swapped data; the left header column is unaffected.
    m_tblView->reloadData();
    m_scrlView->redraw();
}

CGRect MultiColumnTableView::highlightRectForColumn(long column)
{
    CGFloat x = m_headerTblView ? m_headerTblView->frame().size.width : 0;
    // x starts after the left table and the bold line, moved by the horizontal scroll. Example:
    // left 120, offset 50, B 2 and widths 100 and 120 with separator 1 put column 2 at x 294.
    x += -m_scrlView->contentOffset().x + m_boldSeperatorLineWidth;
    for (long c = 0; c < column; ++c)
        x += widthForColumn(c) + m_normalSeperatorLineWidth;
    // The 1-point inset at top and bottom keeps the highlight inside the view's border.
    return CGRectMake(x, 1, widthForColumn(column), bounds().size.height - 2);
}

void MultiColumnTableView::highlightColumn(long column)
{
    // The layer is made on first use and added to the view's own layer, above both tables.
    if (!m_highlightColumnLayer) {
        m_highlightColumnLayer = CALayer::layer();
        m_highlightColumnLayer->setBorderColor(
            UIColor::colorWithRedGreenBlueAlpha(232 / 255.0, 142 / 255.0, 20 / 255.0, 1)->CGColor());
        m_highlightColumnLayer->setBorderWidth(4);
        m_highlightColumnLayer->setShadowRadius(5);
        m_highlightColumnLayer->setShadowOpacity(0.5f);
        layer()->addSublayer(m_highlightColumnLayer);
    }
    CATransaction::begin();
    // With actions disabled the highlight jumps to the new column without an implicit animation.
    CATransaction::setDisableActions(true);
    m_highlightColumnLayer->setFrame(highlightRectForColumn(column));
    CATransaction::commit();
}

void MultiColumnTableView::clearHighlightColumn()
{
    if (!m_highlightColumnLayer)
        return;
    m_highlightColumnLayer->removeFromSuperlayer();
    // The layer is dropped, so the next highlight makes a new one.
    m_highlightColumnLayer.reset();
}

void MultiColumnTableView::orientationChanged() { adjustWidth(); }
