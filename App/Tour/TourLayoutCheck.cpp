/*
 * Looks over a pictured window for layout and contrast defects and sorts each one into intended or
 * not. Both public checks gather defects from the UIKit checkers, turn each into a description
 * string and hand them to reportFindings, which asks a matcher for the table entry that excuses
 * it. Layout findings, including the window's unpainted areas, are matched against `intended` by
 * the picture name's prefix and by substrings of the description. Contrast findings are matched
 * against `faint` by exact picture name, a label substring and a lowest ratio. Excused findings go
 * to the findings file with their reason; the rest are also printed and counted, and that count is
 * each check's result.
 */
#include "App/Tour/TourLayoutCheck.h"

#include "Platform/UIKit/UIViewContrastCheck.h"
#include "Platform/UIKit/UIViewLayoutCheck.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// One excused layout finding. It applies when the picture's name starts with `pictures` and the
// description contains both `where` and `with`; `reason` is then written next to the finding.
struct Listed {
    const char* pictures;  // the pictures it is seen in (a name prefix; empty: all)
    const char* where;  // a part of the defect's description
    // Written in parentheses after the description, as "Layout as intended in <picture>:
    // <description> (<reason>)".
    const char* reason;
    const char* with = "";  // a further part of it, where the first names only one of the views
};

// What the screens are meant to show: each is where the screens' layout
// tables put the views, with the frames that make it so.
const Listed intended[] = {
    { "", "TabBarItemButton/UIButton and UILabel",
        "a tab item's caption (-4, 34, 72, 22) reaches into its 40-point icon button; the icon pictures leave that "
        "strip empty" },
    { "", "TabBarItemButton/UIButton and UIImageView",
        "a tab's badge stands at x 50 - its width / 2, y -5, over the corner of the tab's icon button" },
    { "", "DetailCell/UIView/UILabel",
        "a tile's order badge is centred on the add button's right edge (149, 158, 34, 34) "
        "13 points above it, over the end of the name label's band (10, 125, 173, 30)",
        "\" and BadgeButton (covering" },
    { "", "GridView/DetailCell and DetailCell (covering ",
        "beside the category pane the grid's four columns are 193 points apart; a tile's divider (194, 10, 1, 192) "
        "and its order badge, centred on the add button's right edge at x 183, reach a few points into the next "
        "tile's blank left margin" },
    { "", "DetailCell/UIView/UIImageView and BadgeButton",
        "a tile's order badge reaches over the divider at x 194 (it is centred on the add button's right edge, x "
        "183)" },
    { "", "IconButton/UIImageView and UIImageView",
        "the add-to-order button's badge is centred on its right edge 13 points above it, over the cart icon's "
        "corner" },
    { "", "UIImageView and IconButton",
        "the add-to-order button's badge stands 13 points above the button, over the line above it" },
    { "", "BrowserTabView/BrowserTab and BrowserTab",
        "the library's tabs overlap their neighbours by 28 points, as a browser's do" },
    { "", "UIImageView and BrowserTabView", "the library's tab strip stands on its top bar (244, 0, 1024, 44)" },
    { "", "LibraryDetailCell/UIView/UIView/UIImageView and UIImageView",
        "a file's new or update ribbon (4, 1, 83, 72) lies over the top left of its cover (35, 20, 110, 154)" },
    { "reader", "PdfTrackControl/PdfPagebarThumb and PdfPagebarThumb",
        "the current page's larger thumbnail stands over the page bar's small page marks" },
    { "reader", "UIScrollView and PdfMainToolbar", "the reader's tool bar lies over the page" },
    { "reader", "UIScrollView and PdfMainPagebar", "the reader's page bar lies over the page" },
    { "", "and UIImageView (covering 84.0 x",
        "a category pane's side shadow (160, 0, 84, 748) lies over the pane's right end" },
    { "", "UIView/UIView/UIView and UIView (covering 244.0 x 638.0 at",
        "the library's category panel (0, 0, 244, 768) lies over the left end of the grid pane (0, 64, 1024, 638), "
        "whose grid starts beside it at x 244" },
    { "", "DetailCell/UIView/UIImageView and UIImageView (hidden wholly",
        "a tile's placeholder picture (17, 10, 160, 110) waits under the product's picture of the same frame, which "
        "covers it once loaded" },

    { "", "UIView/UIView/UIView and UIView (covering 780.0 x 5.0 at 244.0 x 64.0)",
        "the library's tab strip (700, 5, 1024, 44) draws only its top 39 points; its empty last 5 reach past the "
        "top bar onto the grid pane at y 64" },
    { "", "UIImageView and UIView (covering 244.0 x 66.0 at 0.0 x 702.0)",
        "the category pane, 768 points high from y 20, covers the left end of the tab bar" },

    // The catalogue's screens.
    { "", "TagsLeftView/UITableView/ProductBigCatalog/UIImageView and UIView",
        "a tag row is 60 points high: the chosen row's background fills it, and the row's line (1, 60, 242, 2) lies "
        "just under it" },
    { "", "GridView/DetailCell/UIView/UILabel \"",
        "a tile's name box (10, 125, 173, 30) holds one line of its Arial-Bold 14 (two need 31 points, and the SKU "
        "starts at y 156): a longer name ends in an ellipsis, and the product's screen shows it whole",
        "has 173.0 x 30.0)" },
    { "", "ProductAttributeView and UIButton (covering",
        "an attribute's open list drops from its button over the picker's next row, inside the see-through catcher "
        "that covers the picker's parent until a value is chosen" },

    // The sales library and its viewers.
    { "", "LibraryDetailCell/UIView/UIView/UIImageView and UIProgressView",
        "a downloading file's progress bar (20, 170, 140, 20) lies over the last 4 points of its cover (35, 20, 110, "
        "154)" },
    { "", "GridView/LibraryDetailCell/UIView/UIView and UIButton",
        "in the collection's edit mode a file's delete mark (-20, -20, 60, 60, its picture inset 15) stands over the "
        "top left corner of its book, half outside the cell, and keeps still while the book shakes" },
    { "", "UIView/UIView/UIView and UIView (covering 1024.0 x 5.0 at 0.0 x 64.0)",
        "with the category panel hidden, the library's tab strip, 44 high at y 5, draws only its top 39 points; its "
        "empty last 5 reach past the top bar onto the grid pane at y 64" },
    { "walk_reader", "PdfTrackControl/PdfPagebarThumb and PdfPagebarThumb",
        "the current page's larger thumbnail stands over the page bar's small page marks" },
    { "walk_reader", "UIScrollView and PdfMainToolbar", "the reader's tool bar lies over the page" },
    { "walk_reader", "UIScrollView and PdfMainPagebar", "the reader's page bar lies over the page" },
    { "walk_reader_thumbs", "PdfThumbsView/ThumbsPageThumb/",
        "an overview page's number and card wait under its picture, which takes their frame when it arrives",
        "(hidden wholly" },
    { "walk_reader_thumbs", "UIView and UIView (hidden wholly, 1024.0 x 748.0 at 0.0 x 20.0)",
        "the page overview is presented over the whole window; the reader waits beneath it, wholly covered" },

    // Customers.
    { "walk_customers", "CustomerAttributeCell/UIView/UILabel",
        "a required row's red star (100, 12, 20, 25) lies inside the row's label frame (50, 10, 200, 25), whose "
        "text is right-aligned at its far end, clear of the star",
        "and UILabel \"*\"" },
    { "walk_customers", "CustomerAttributeCell/UIView and UIView (covering",
        "a required row's red star (100, 12, 20, 25) reaches y 37 of a 37-point edit row, the last point of which is "
        "its separator; the star's glyph stands at the top of its box",
        " x 1.0 at" },

    // The catalogue's full-screen pop-ups (favourites, comparison, related products).
    { "walk_favourites", "UIScrollView/DetailCell and DetailCell (covering 18.2 x 215.0",
        "favourite tiles, 220 points wide, stand 201.8 points apart in the 1009-point grid; a tile's blank right "
        "margin, past its divider at x 194, lies under the next tile's blank left margin" },
    { "walk_related_products", "UIScrollView/DetailCell and DetailCell (covering 24.0 x 215.0",
        "related tiles, 220 points wide, stand 196 points apart in the 980-point grid; a tile's blank right margin, "
        "past its divider at x 194, lies under the next tile's blank left margin" },
    { "walk_favourites_edit", "DetailCell/UIView/UIImageView and UIButton (covering 17.0 x 20.0",
        "in edit mode a tile's delete button (150, -10, 50, 50) stands on the top right corner of its picture" },
    { "walk_comparison", "UIScrollView/CompareCell and CompareCell (covering 8.0 x 600.0",
        "a column's description box starts at x -8, so that its text lines up with the column's other rows; its "
        "first 8 points lie over the blank right end of the column before" },
    { "walk_comparison_edit", "CompareCell/UIView/UIImageView and UIButton (covering 10.0 x 30.0",
        "in edit mode a column's delete button (130, 10, 50, 50) stands on the top right corner of its picture" },
};

// Texts the screens colour as they are meant to, a little under the readable
// contrast, each with its reason. An entry names the pictures it is seen in
// and the labels with their texts, and excuses no contrast below its floor,
// so a text drawn fainter still fails.
struct Faint {
    // Whole picture names, compared by equality with std::find, unlike Listed's prefix test; an
    // empty list lets the entry apply to every picture.
    std::vector<std::string> pictures;
    // A description matches when it contains any one of these parts, so one entry can cover the
    // same colour under several texts, as the tab captions do.
    std::vector<std::string> labels;  // parts of the description: the label's path and its text
    // The lowest ratio excused, compared with the defect's ratio by >=. For example, an order
    // line's SKU measured at 3.95 passes the 3.9 floor, while one measured at 3.8 is reported.
    double atLeast;
    const char* reason;
};

// Tried in table order by the non-template find below; the first entry that matches supplies the
// reason.
const Faint faint[] = {
    { { "catalog", "catalog_full", "tab_1_catalog", "order_1_added_from_tile" },
        { "GridView/DetailCell/UIView/UILabel \"SKU-" }, 3.7,
        "a tile's SKU is grey Arial 13 (#808080, 3.95:1 on the white tile); a tile cut by the category pane shows "
        "only the lighter edges of its glyphs" },
    { { "order_4_editor", "order_5_customer", "order_6_line_discount", "order_7_order_discount", "order_12_saved",
          "order_15_reopened" },
        { "QuoteOrderItemsTableViewCell/UIView/UILabel \"SKU-" }, 3.9,
        "an order line's SKU is grey system 14 (#808080, 3.95:1 on the white row)" },
    { {},
        { "TabBarItemButton/UILabel \"首页\"", "TabBarItemButton/UILabel \"产品目录\"",
            "TabBarItemButton/UILabel \"客户\"", "TabBarItemButton/UILabel \"库存\"",
            "TabBarItemButton/UILabel \"销售资料\"", "TabBarItemButton/UILabel \"订单\"",
            "TabBarItemButton/UILabel \"同步\"", "TabBarItemButton/UILabel \"设置\"" },
        4.0,
        "the chosen tab's caption is RGB (49, 122, 181) in system 12 on the white tab bar, 4.6:1 where the ink is "
        "full; the thin strokes of its Chinese captions never reach full ink, on every screen the tab bar shows" },
    { { "sync" }, { "ResourceUpdateView/SyncInfoItem/UILabel \"已完成\"" }, 4.0,
        "a sync row's state is RGB (36, 115, 211) on white, 4.7:1 where the ink is full; the thin strokes of its "
        "Chinese text never reach full ink" },
};

// Returns the first faint entry that excuses a contrast defect, or null when none does. All three
// tests must hold at once: the picture is listed (or the entry lists none), some label part occurs
// in the description, and the measured ratio reaches the entry's floor. For instance, a tab
// caption measured at 4.2 on any picture is excused by the tab-bar entry, while the same caption
// at 3.8 matches no entry and is reported.
const Faint* find(const UIViewContrastDefect& defect, const std::string& picture, const std::string& description)
{
    for (const auto& entry : faint) {
        const bool inPicture = entry.pictures.empty()
            || std::find(entry.pictures.begin(), entry.pictures.end(), picture) != entry.pictures.end();
        const bool label = std::any_of(entry.labels.begin(), entry.labels.end(),
            [&](const std::string& part) { return description.find(part) != std::string::npos; });
        // The ratio test keeps an entry from excusing text drawn fainter than the colour its
        // reason describes.
        if (inPicture && label && defect.ratio >= entry.atLeast)
            return &entry;
    }
    return nullptr;
}

// The array-reference parameter lets N be deduced, so `intended` is passed directly. Overload
// resolution picks this one for a Listed array and the one above for a contrast defect.
template <size_t N>
const Listed* find(const Listed (&list)[N], const std::string& picture, const std::string& description)
{
    // rfind(prefix, 0) == 0 is a starts-with test: "walk_reader_thumbs" matches entries for
    // "walk_reader_thumbs" and for "walk_reader", but not those for "reader". The first entry
    // whose prefix and both parts match wins, so an earlier, broader entry takes precedence over a
    // later one.
    for (const auto& entry : list)
        if (picture.rfind(entry.pictures, 0) == 0 && description.find(entry.where) != std::string::npos
            && description.find(entry.with) != std::string::npos)
            return &entry;
    // Null means the finding is not excused, and reportFindings reports it as a defect.
    return nullptr;
}

}  // namespace

namespace {

// Writes each finding as intended (with its reason) or as a defect to the
// findings file, prints the defects, and counts them.
template <typename Defects, typename Describe, typename Find>
size_t reportFindings(const char* what, const std::string& picture, const Defects& defects, Describe describe,
    Find find, std::FILE* findings)
{
    // Only findings that no entry excuses are counted; the count is what TourCheckLayout and
    // TourCheckContrast return.
    size_t unintended = 0;
    for (const auto& defect : defects) {
        // Each defect is described once, and the same string is both matched and written, so the
        // tables' parts must be substrings of exactly this text.
        const std::string description = describe(defect);
        // `find` here is the caller's matcher, which is also given the defect so contrast matching
        // can read its ratio; a non-null result points at the entry whose reason is written.
        if (auto entry = find(defect, description)) {
            // With no findings file, an intended finding is written nowhere.
            if (findings)
                std::fprintf(findings, "%s as intended in %s: %s (%s)\n", what, picture.c_str(), description.c_str(),
                    entry->reason);
        } else {
            // Unexcused findings go to the findings file when one is open, and always to standard
            // output; the null test skips a missing file.
            for (std::FILE* out : { findings, stdout })
                if (out)
                    std::fprintf(out, "%s defect in %s: %s\n", what, picture.c_str(), description.c_str());
            ++unintended;
        }
    }
    // Flushes so the defect lines reach the terminal before whatever the tour prints next, even
    // when standard output is buffered.
    std::fflush(stdout);
    return unintended;
}

}  // namespace

size_t TourCheckLayout(const std::string& picture, UIView& window, std::FILE* findings)
{
    auto defects = UIViewFindLayoutDefects(window);
    // Unpainted areas are appended to the same list, so they are described, matched against
    // `intended`, reported as "Layout" and counted exactly like the other layout defects.
    for (auto& bare : UIViewFindUnpaintedAreas(window))
        defects.push_back(std::move(bare));
    // The matcher ignores the defect itself and decides on the picture and the description alone,
    // since Listed entries carry no measured value.
    return reportFindings(
        "Layout", picture, defects, UIViewLayoutDefectDescription,
        [&](const UIViewLayoutDefect&, const std::string& description) { return find(intended, picture, description); },
        findings);
}

// Each text that UIViewFindContrastDefects flags is matched against `faint`, which needs the
// defect's ratio as well as its description.
size_t TourCheckContrast(const std::string& picture, UIView& window, std::FILE* findings)
{
    return reportFindings(
        "Contrast", picture, UIViewFindContrastDefects(window), UIViewContrastDefectDescription,
        [&](const UIViewContrastDefect& defect, const std::string& description) {
            return find(defect, picture, description);
        },
        findings);
}
