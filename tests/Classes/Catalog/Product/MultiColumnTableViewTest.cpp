// The multi-column table on a screen, driven by touches: its default
// geometry, lines that vanish at width 0, folding sections from the left
// column, the left column keeping pace with the body, and column dragging by
// a long press (including a press that begins right of every column), and
// rows of one height placed without asking each row's height.

#include "support/ScreenTest.h"

#include "Classes/Catalog/MultiColumnTableView.h"
#include "Classes/Catalog/MultiColumnTableViewBGScrollView.h"
#include "Classes/Catalog/MultiColumnTableViewCell.h"
#include "Classes/Catalog/MultiColumnTableViewContentBackgroundView.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UILabel.h"

#include <gtest/gtest.h>

namespace {

// Columns of text; rows per section; optional left column, section headers and column swapping.
class GridSource : public MultiColumnTableViewDataSource {
public:
    // One entry per section, giving that section's row count; the section count is this vector's
    // size (see numberOfSectionsInTableView), so the default is one section of four rows.
    std::vector<long> rows { 4 };
    std::vector<std::string> columnNames { "A", "B", "C" };
    // When unset, the source reports no width method, so the table falls back to its own column
    // width, which the first test measures as 252.
    std::optional<CGFloat> width;
    bool leftColumn = false;
    bool swaps = false;
    // When true, the source claims to supply reuse identifiers but answers nullopt for every index
    // path.
    bool nilReuseId = false;
    // Cell heights: none asked when unset; odd rows 10 taller unless every row is said to have one height.
    std::optional<CGFloat> cellHeight;
    bool oneHeight = false;
    // Counts every height request, so a test can tell whether the table measured each row or only
    // one.
    long heightAsks = 0;
    // Swap pairs in the order the table asked for them.
    std::vector<std::pair<long, long>> swapped;

    std::shared_ptr<UIView> tableViewCellForIndexPathColumn(
        MultiColumnTableView& table, const NSIndexPath&, long column) override
    {
        // The label is sized from the table's own column width, so cells line up with the columns
        // whatever width is in force.
        return std::make_shared<UILabel>(CGRectMake(0, 0, table.widthForColumn(column), 20));
    }
    void tableViewSetContentForCellIndexPathColumn(
        MultiColumnTableView&, const std::shared_ptr<UIView>& cell, const NSIndexPath& path, long column) override
    {
        // Text is the column's current name, then section and row, for example "C0.0" for column 2
        // of row 0 in section 0. Names move with swaps, so the text shows where a column's data
        // ended up.
        std::static_pointer_cast<UILabel>(cell)->setText(columnNames[static_cast<size_t>(column)]
            + std::to_string(path.section()) + "." + std::to_string(path.row()));
    }
    long tableViewNumberOfRowsInSection(MultiColumnTableView&, long section) override
    {
        // Precondition: section is below rows.size(); there is no bounds check.
        return rows[static_cast<size_t>(section)];
    }
    long numberOfColumnsInTableView(MultiColumnTableView&) override { return static_cast<long>(columnNames.size()); }
    std::shared_ptr<UIView> tableViewHeaderCellForColumn(MultiColumnTableView& table, long column) override
    {
        auto label = std::make_shared<UILabel>(CGRectMake(0, 0, table.widthForColumn(column), 30));
        label->setText(columnNames[static_cast<size_t>(column)]);
        return label;
    }

    bool implementsHeightForCell() const override { return cellHeight.has_value(); }
    CGFloat tableViewHeightForCellAtIndexPathColumn(MultiColumnTableView&, const NSIndexPath& path, long) override
    {
        ++heightAsks;
        // With cellHeight 50 and oneHeight false, row 0 gets 50 and row 1 gets 50 + 1 % 2 * 10 =
        // 60; with oneHeight set, every row gets cellHeight.
        return *cellHeight + (oneHeight ? 0 : static_cast<CGFloat>(path.row() % 2 * 10));
    }
    bool rowsHaveOneHeight() const override { return oneHeight; }
    bool implementsWidthForColumn() const override { return width.has_value(); }
    CGFloat tableViewWidthForColumn(MultiColumnTableView&, long) override { return *width; }
    bool implementsReuseIdForIndexPath() const override { return nilReuseId; }
    std::optional<std::string> tableViewReuseIdForIndexPath(MultiColumnTableView&, const NSIndexPath&) override
    {
        // Always empty, which exercises the table's fallback identifier.
        return std::nullopt;
    }
    // Always claimed, so the table consults the section count from rows.
    bool implementsNumberOfSections() const override { return true; }
    long numberOfSectionsInTableView(MultiColumnTableView&) override { return static_cast<long>(rows.size()); }

    bool implementsLeftHeaderCell() const override { return leftColumn; }
    std::shared_ptr<UIView> tableViewHeaderCellForIndexPath(MultiColumnTableView&, const NSIndexPath&) override
    {
        return std::make_shared<UILabel>(CGRectMake(0, 0, 100, 20));
    }
    void tableViewSetContentForHeaderCellAtIndexPath(
        MultiColumnTableView&, const std::shared_ptr<UIView>& cell, const NSIndexPath& path) override
    {
        // The row is counted within its section, so the first row of any section reads "row 0".
        std::static_pointer_cast<UILabel>(cell)->setText("row " + std::to_string(path.row()));
    }
    std::shared_ptr<UIView> tableViewSectionHeaderCellForSectionColumn(MultiColumnTableView&, long, long) override
    {
        return std::make_shared<UILabel>(CGRectMake(0, 0, 50, 20));
    }
    std::shared_ptr<UIView> tableViewHeaderCellInSectionHeaderForSection(MultiColumnTableView&, long) override
    {
        return std::make_shared<UILabel>(CGRectMake(0, 0, 100, 20));
    }
    void tableViewSetContentForHeaderCellInSectionHeaderAtSection(
        MultiColumnTableView&, const std::shared_ptr<UIView>& cell, long section) override
    {
        std::static_pointer_cast<UILabel>(cell)->setText("section " + std::to_string(section));
    }

    bool implementsSwapDataOfColumn() const override { return swaps; }
    void tableViewSwapDataOfColumnAndColumn(MultiColumnTableView&, long a, long b) override
    {
        // Recorded before the names swap, so the order of the pairs matches the order of the
        // calls.
        swapped.emplace_back(a, b);
        // Swapping the names makes later content calls fill the moved column with the data it
        // carried.
        std::swap(columnNames[static_cast<size_t>(a)], columnNames[static_cast<size_t>(b)]);
    }
};

class MultiColumnTableViewTest : public ScreenTest {
protected:
    // Shows a table of `frame` on an empty screen; `configure` sets its look before the data source.
    void show(CGRect frame, const std::function<void(MultiColumnTableView&)>& configure = nullptr)
    {
        auto screen = std::make_shared<UIViewController>();
        showRoot(screen);
        // A new table per call, so a test can call show again, as the case loops do, without the
        // previous table's state.
        table = MultiColumnTableView::initWithFrame(frame);
        // Runs before setDataSource, so settings such as line widths and header height are already
        // in force when the data first loads.
        if (configure)
            configure(*table);
        table->setDataSource(source);
        screen->view()->addSubview(table);
        // Both the outer table and the inner body are laid out, so cellForRowAtIndexPath finds the
        // visible cells.
        driver->settle();
        table->layoutIfNeeded();
        table->tblView()->layoutIfNeeded();
    }

    std::shared_ptr<MultiColumnTableViewCell> bodyCell(long row)
    {
        // Returns null when the row is off screen or its cell is not a MultiColumnTableViewCell,
        // for example a section header row.
        return std::dynamic_pointer_cast<MultiColumnTableViewCell>(
            table->tblView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0)));
    }

    // A press held for the long-press time, moved through `xs` (table coordinates) one step at a time, then lifted.
    void pressAndDrag(CGFloat y, std::vector<CGFloat> xs)
    {
        auto& w = driver->window();
        // Converting to a nil view gives window coordinates, which is what handleTouch expects.
        auto at = [&](CGFloat x) { return table->convertPointToView(CGPointMake(x, y), nullptr); };
        // The same touch id ties the began, moved and ended phases into one touch.
        w.handleTouch(77, UITouchPhaseBegan, at(xs.front()));
        // Held 1.1 seconds before any move, so the long press fires at the first x; the highlight
        // is sampled now because lifting the finger removes it.
        driver->advance(1.1);
        highlightedWhilePressed = table->highlightColumnLayer() != nullptr;
        if (highlightedWhilePressed)
            highlightFrameWhilePressed = table->highlightColumnLayer()->frame();
        // Starts at 1 because xs.front() is where the press began.
        for (size_t i = 1; i < xs.size(); ++i) {
            w.handleTouch(77, UITouchPhaseMoved, at(xs[i]));
            driver->advance(0.05);
        }
        w.handleTouch(77, UITouchPhaseEnded, at(xs.back()));
        driver->settle();
    }

    std::shared_ptr<GridSource> source = std::make_shared<GridSource>();
    std::shared_ptr<MultiColumnTableView> table;
    // Set only by pressAndDrag; tests that press more than once reset it between presses.
    bool highlightedWhilePressed = false;
    CGRect highlightFrameWhilePressed {};
};

TEST_F(MultiColumnTableViewTest, DefaultsGiveWideColumnsThinGapsAndATallHeader)
{
    show(CGRectMake(0, 0, 1000, 600));
    EXPECT_FALSE(table->headerTblView());
    auto body = table->tblView();
    // The default row height of 32 includes a 1-point bottom line; with zero line widths the next
    // test gets 31.
    EXPECT_EQ(body->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)).size.height, 32);
    // Compare 298 when both line widths are 0.
    EXPECT_EQ(body->rectForHeaderInSection(0).size.height, 301);
    // Three columns of 252 with gaps of 1.
    EXPECT_EQ(table->scrlView()->contentSize().width, 758);
    EXPECT_EQ(body->frame().size.width, 1000);
    auto cell = bodyCell(0);
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->columnCells().size(), 3u);
    // Each column is 252 wide and followed by a 1-point gap, so column 1 starts at 253 and column
    // 2 at 2 * 253 = 506.
    EXPECT_EQ(cell->columnCells()[1]->frame().origin.x, 253);
    EXPECT_EQ(cell->columnCells()[2]->frame().origin.x, 506);
    EXPECT_EQ(std::static_pointer_cast<UILabel>(cell->columnCells()[2])->text(), "C0.0");
    // A line left of the first column and one after each column.
    ASSERT_EQ(table->scrlView()->lines().size(), 4u);
    EXPECT_EQ(table->scrlView()->lines()[1]->frame().origin.x, 252);
}

TEST_F(MultiColumnTableViewTest, WithLineWidthsZeroColumnsTouchAndRowsKeepTheirHeight)
{
    source->nilReuseId = true;  // nil answers count as the default identifier
    show(CGRectMake(0, 0, 1000, 600), [](MultiColumnTableView& t) {
        t.setNormalSeperatorLineWidth(0);
        t.setBoldSeperatorLineWidth(0);
    });
    auto cell = bodyCell(1);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "MultiColumnCell");
    // With zero-width lines there is no gap, so column 1 starts right at column 0's width of 252.
    EXPECT_EQ(cell->columnCells()[1]->frame().origin.x, 252);
    EXPECT_EQ(table->tblView()->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(1, 0)).size.height, 31);
    EXPECT_EQ(table->tblView()->rectForHeaderInSection(0).size.height, 298);
}

TEST_F(MultiColumnTableViewTest, RowsOfOneHeightAreMeasuredOnceAndStillPlacedAndFilledRight)
{
    struct Case {
        const char* name;
        std::optional<CGFloat> cellHeight;
        bool oneHeight;
        CGFloat evenRow, oddRow;  // row heights, bottom line included
        bool asksEveryRow;
    };
    const Case cases[] = {
        { "declared one height", 120, true, 121, 121, false },
        { "no heights asked", std::nullopt, false, 32, 32, false },
        { "heights per row", 50, false, 51, 61, true },
    };
    // Enough rows that measuring every row shows up plainly in heightAsks.
    constexpr long kRows = 100000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh source per case, so heightAsks starts at zero and no settings carry over from
        // the previous case.
        source = std::make_shared<GridSource>();
        source->rows = { kRows };
        source->cellHeight = c.cellHeight;
        source->oneHeight = c.oneHeight;
        show(CGRectMake(0, 0, 1000, 600), [](MultiColumnTableView& t) { t.setTopHeaderHeight(30); });
        // A second load on purpose: the bound of 6 below allows one row's three columns for each
        // of the two loads.
        table->reloadData();
        table->tblView()->layoutIfNeeded();
        if (c.asksEveryRow)
            EXPECT_GE(source->heightAsks, kRows);
        else
            EXPECT_LE(source->heightAsks, 6);  // one row's columns, for each of the two loads

        auto body = table->tblView();
        const auto rect
            = [&](long row) { return body->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0)); };
        const CGFloat top = body->rectForHeaderInSection(0).size.height;
        EXPECT_EQ(rect(0).origin.y, top);
        EXPECT_EQ(rect(1).size.height, c.oddRow);
        EXPECT_EQ(rect(kRows - 2).size.height, c.evenRow);
        // With 51 and 61, the last row (99999) has 50000 even rows and 49999 odd rows above it:
        // top + 50000 * 51 + 49999 * 61.
        EXPECT_EQ(rect(kRows - 1).origin.y, top + (kRows / 2) * c.evenRow + (kRows / 2 - 1) * c.oddRow);
        // For the same case: top + 50000 * (51 + 61) = top + 5600000.
        EXPECT_EQ(body->contentSize().height, top + (kRows / 2) * (c.evenRow + c.oddRow));

        // Far down, the rows on screen show their own data.
        body->setContentOffset(CGPointMake(0, rect(kRows / 2).origin.y - top));
        body->layoutIfNeeded();
        auto cell = bodyCell(kRows / 2);
        ASSERT_TRUE(cell);
        EXPECT_EQ(std::static_pointer_cast<UILabel>(cell->columnCells()[1])->text(), "B0.50000");
    }
}

TEST_F(MultiColumnTableViewTest, EmptySectionsAndSectionHeadersMapRowsToTheirSections)
{
    // Section 1 is empty; the expected texts check that rows after it still map to section 2.
    source->rows = { 2, 0, 3 };
    // The body text of each table row; "-" marks a section header row.
    const std::pair<bool, std::vector<std::string>> cases[] = {
        { false, { "A0.0", "A0.1", "A2.0", "A2.1", "A2.2" } },
        { true, { "-", "A0.0", "A0.1", "-", "-", "A2.0", "A2.1", "A2.2" } },
    };
    for (const auto& [headers, texts] : cases) {
        SCOPED_TRACE(headers);
        show(CGRectMake(0, 0, 1000, 600), [headers](MultiColumnTableView& t) {
            t.setSectionHeaderEnabled(headers);
            t.setTopHeaderHeight(30);
        });
        // With headers, every section adds one header row, even the empty one: 3 + 2 + 0 + 3 = 8;
        // without headers, 2 + 0 + 3 = 5.
        ASSERT_EQ(table->flattenedRowCount(), static_cast<long>(texts.size()));
        ASSERT_EQ(table->tblView()->numberOfRowsInSection(0), static_cast<long>(texts.size()));
        for (size_t row = 0; row < texts.size(); ++row) {
            SCOPED_TRACE(row);
            auto cell = bodyCell(static_cast<long>(row));
            ASSERT_TRUE(cell);
            if (texts[row] == "-")
                EXPECT_EQ(cell->reuseIdentifier(), "SectionHeaderCell");
            else
                EXPECT_EQ(std::static_pointer_cast<UILabel>(cell->columnCells()[0])->text(), texts[row]);
        }
    }
}

TEST_F(MultiColumnTableViewTest, HitTestCountsColumnWidthsWithoutTheGaps)
{
    // The 10-point gaps are left out of hit testing: each column spans 100 points, so x 195 falls
    // in column 1, x 205 in column 2, and x 300, past 3 * 100, hits none (-1).
    source->width = 100;
    show(CGRectMake(0, 0, 1000, 600), [](MultiColumnTableView& t) { t.setNormalSeperatorLineWidth(10); });
    const std::pair<CGFloat, long> cases[]
        = { { 0, 0 }, { 95, 0 }, { 195, 1 }, { 205, 2 }, { 299, 2 }, { 300, -1 }, { 800, -1 } };
    for (auto [x, column] : cases)
        EXPECT_EQ(table->columnOfPointInTblView(x), column) << x;
}

TEST_F(MultiColumnTableViewTest, DraggingAColumnSwapsItAcrossEachColumnItEnters)
{
    source->width = 100;
    source->columnNames = { "A", "B", "C", "D" };
    source->swaps = true;
    show(CGRectMake(0, 0, 1000, 600), [](MultiColumnTableView& t) { t.setTopHeaderHeight(30); });
    // x 80 stays inside column 0, so nothing swaps; 150, 250 and 350 each enter the next column,
    // and every entry swaps the dragged column with that neighbour, walking A from index 0 to
    // index 3.
    pressAndDrag(60, { 50, 80, 150, 250, 350 });
    EXPECT_TRUE(highlightedWhilePressed);
    EXPECT_EQ(source->swapped, (std::vector<std::pair<long, long>> { { 0, 1 }, { 1, 2 }, { 2, 3 } }));
    EXPECT_EQ(source->columnNames, (std::vector<std::string> { "B", "C", "D", "A" }));
    // After the finger lifts, the highlight layer is gone and no column stays selected.
    EXPECT_FALSE(table->highlightColumnLayer());
    EXPECT_EQ(table->selectedColumn(), -1);
    // The body now shows the moved data in its new place: row 0 of the last column reads "A0.0".
    EXPECT_EQ(std::static_pointer_cast<UILabel>(bodyCell(0)->columnCells()[3])->text(), "A0.0");

    // The highlight stands over the pressed column: past every column before
    // it (and the bold line at the left), as wide as the column.
    const auto columnRect = [&](long column) {
        const auto& view = bodyCell(0)->columnCells()[static_cast<size_t>(column)];
        return view->convertRectToView(view->bounds(), table.get());
    };
    for (long column : { 0L, 2L, 3L }) {
        SCOPED_TRACE(column);
        highlightedWhilePressed = false;
        // Only one x is given, so the finger presses at the middle of the column and lifts without
        // moving.
        pressAndDrag(60, { 100 * static_cast<CGFloat>(column) + 50 });
        ASSERT_TRUE(highlightedWhilePressed);
        EXPECT_EQ(highlightFrameWhilePressed.origin.x,
            table->boldSeperatorLineWidth() + columnRect(column).origin.x - columnRect(0).origin.x);
        EXPECT_EQ(highlightFrameWhilePressed.size.width, columnRect(column).size.width);
    }
}

TEST_F(MultiColumnTableViewTest, APressRightOfEveryColumnDragsNothing)
{
    source->width = 100;
    source->swaps = true;
    show(CGRectMake(0, 0, 1000, 600), [](MultiColumnTableView& t) { t.setTopHeaderHeight(30); });
    // x 700 is past the 300 points the three columns span, so the long press selects no column,
    // and the later moves across the columns swap nothing.
    pressAndDrag(60, { 700, 500, 250, 50 });
    EXPECT_FALSE(highlightedWhilePressed);
    EXPECT_TRUE(source->swapped.empty());
    EXPECT_EQ(table->selectedColumn(), -1);
}

TEST_F(MultiColumnTableViewTest, ShortPressesAndSourcesThatCannotSwapNeverHighlight)
{
    source->width = 100;
    show(CGRectMake(0, 0, 1000, 600), [](MultiColumnTableView& t) { t.setTopHeaderHeight(30); });
    // The press is long enough, but swaps is false, so the table neither highlights nor swaps.
    pressAndDrag(60, { 50, 150 });
    EXPECT_FALSE(highlightedWhilePressed);
    EXPECT_TRUE(source->swapped.empty());

    source->swaps = true;
    // Held only 0.5 seconds, under the 1.1 that pressAndDrag uses, so nothing is highlighted even
    // though the source can now swap.
    driver->longPressAt(table->convertPointToView(CGPointMake(50, 60), nullptr), 0.5);
    EXPECT_FALSE(table->highlightColumnLayer());
    EXPECT_TRUE(source->swapped.empty());
}

TEST_F(MultiColumnTableViewTest, FoldedSectionsOpenAndCloseFromTheLeftColumnOnly)
{
    source->rows = { 2, 3 };
    source->leftColumn = true;
    show(CGRectMake(0, 0, 1000, 600), [](MultiColumnTableView& t) {
        t.setSectionHeaderEnabled(true);
        t.setSectionFoldedByDefault(true);
        t.setTopHeaderHeight(30);
    });
    auto left = table->headerTblView();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->frame().size.width, 111);
    EXPECT_EQ(table->scrlView()->frame().origin.x, 114);
    // Folded by default, each section shows only its header row: two sections give two rows, in
    // both the left column and the body.
    EXPECT_EQ(left->numberOfRowsInSection(0), 2);
    EXPECT_EQ(table->tblView()->numberOfRowsInSection(0), 2);

    // A tap on the section header row in the body does nothing.
    ASSERT_TRUE(driver->tapRow(table->tblView(), 1));
    EXPECT_EQ(table->tblView()->numberOfRowsInSection(0), 2);

    ASSERT_TRUE(driver->tapRow(left, 1));
    // Opening section 1 adds its 3 rows: 2 + 3 = 5, in the left column and the body alike.
    EXPECT_EQ(left->numberOfRowsInSection(0), 5);
    EXPECT_EQ(table->tblView()->numberOfRowsInSection(0), 5);
    left->layoutIfNeeded();
    // Row 2 is the first row of the opened section 1, so its left label reads "row 0".
    auto opened = left->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(2, 0));
    ASSERT_TRUE(opened);
    EXPECT_EQ(std::static_pointer_cast<UILabel>(opened->contentView()->viewWithTag(-1))->text(), "row 0");
    table->tblView()->layoutIfNeeded();
    // Body row 4 is the third row of section 1, so its first column reads "A1.2".
    EXPECT_EQ(std::static_pointer_cast<UILabel>(bodyCell(4)->columnCells()[0])->text(), "A1.2");

    ASSERT_TRUE(driver->tapRow(left, 1));
    EXPECT_EQ(left->numberOfRowsInSection(0), 2);
    // Fold states survive a reload.
    table->reloadData();
    EXPECT_EQ(table->flattenedRowCount(), 2);
}

TEST_F(MultiColumnTableViewTest, TheLeftColumnFollowsTheBodyUpAndDown)
{
    source->rows = { 60 };
    source->leftColumn = true;
    show(CGRectMake(0, 0, 1000, 400), [](MultiColumnTableView& t) { t.setTopHeaderHeight(30); });
    // Dragging 200 points up inside the body scrolls it, and the left column must end at the same
    // vertical offset.
    driver->dragFrom(table->convertPointToView(CGPointMake(500, 300), nullptr),
        table->convertPointToView(CGPointMake(500, 100), nullptr));
    const CGFloat y = table->tblView()->contentOffset().y;
    EXPECT_GT(y, 0);
    EXPECT_EQ(table->headerTblView()->contentOffset().y, y);
}

}  // namespace
