// The first showing of the catalogue and inventory tabs on a client of
// 100,000 published products laid out as the generated sample company lays
// them out (three ranges over nine groups, three tags over every product, a
// price and a picture each), each beside its floor in paired rounds.
//
// The catalogue's first showing builds the category pane (its rows and their
// counts, its tag list) and the product grid over every product in name
// order, and lays out the first screen of tiles. Its floor reads with SQLite
// alone what that screen shows: the top categories with their counts (one
// grouped count over the category links), every published product's id and
// name put in name order (the grid lists them all), and for the tiles on
// screen each product's row, price row and picture row.
//
// The inventory's first showing builds the screen and lays out the first
// screen of rows. Its floor reads every published product's id (the table's
// row count) and for the rows on screen the product row and picture row.
//
// Each round runs the two sides back to back, the order alternating, nothing
// done before one side that is not done before the other. Reported: the
// median and minimum of each side, the median of the per-round ratios, the
// ratio of the medians and of the minima, and the growth of the resident set
// the tab's first showing in the process leaves (before any round).

#include "Classes/Catalog/DetailViewController.h"
#include "Classes/Catalog/InventoryViewController.h"
#include "Classes/Catalog/MasterViewController.h"
#include "Classes/Catalog/MultiColumnTableView.h"
#include "Classes/Catalog/MultiColumnTableViewContentBackgroundView.h"
#include "Classes/Frame/GridView.h"
#include "Database/DataAccessManager.h"
#include "Database/SQLiteLayer/SQLDatabase.h"
#include "Network/Protocol/LoginMode.h"
#include "Platform/UIKit/UITableView.h"
#include "support/TemporaryHome.h"
#include "bench/support/Rounds.h"
#include "bench/support/SqliteRows.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using BenchRounds::median;
using BenchRounds::secondsSince;

constexpr int kProducts = 100000;
constexpr int kRounds = 7;

std::string padded(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%05d", n);
    return text;
}

void fill(SQLDatabase& db)
{
    db.beginTransaction();
    for (int c = 1; c <= 12; ++c)
        db.executeUpdate("insert into corvelle_category (category_id, category_name, category_type, category_publish, "
                         "category_ordering, category_parent_id) values (?, ?, 'category', 1, ?, ?)",
            c, c <= 3 ? "Range " + std::to_string(c) : "Group " + std::to_string(c), c, c <= 3 ? 0 : 1 + (c - 4) % 3);
    for (int t = 1; t <= 3; ++t)
        db.executeUpdate("insert into corvelle_product_tag (tag_id, tag_name) values (?, ?)", t,
            t == 1       ? "New"
                : t == 2 ? "Popular"
                         : "Outdoor");
    for (int p = 1; p <= kProducts; ++p) {
        db.executeUpdate("insert into corvelle_product (product_id, product_sku, product_name, product_s_desc, "
                         "product_l_desc, product_publish, product_ordering, product_stock, product_tags) "
                         "values (?, ?, ?, 'A sample product', ?, 1, ?, ?, ?)",
            p, "SKU-" + padded(p), "Product " + padded(p), "Sample product " + std::to_string(p) + " of the catalogue.",
            p, p % 50, std::to_string(1 + p % 3));
        db.executeUpdate(
            "insert into corvelle_product_category_xref (category_id, product_id) values (?, ?)", 4 + p % 9, p);
        db.executeUpdate("insert into corvelle_product_related_tag (product_id, tag_id) values (?, ?)", p, 1 + p % 3);
        db.executeUpdate("insert into corvelle_product_price (price_id, product_id, price, currency, discount_price, "
                         "discount_start_date, discount_end_date) values (?, ?, ?, 'USD', ?, 0, ?)",
            p, p, 10.0 + (p * 37) % 990, 8.0, p % 5 == 0 ? 4.0e9 : 1.0);
        db.executeUpdate("insert into corvelle_image (image_id, key_id, key_type, image_thumb_address, "
                         "image_full_address, image_isdault, image_publis, image_ordering) "
                         "values (?, ?, 'product', ?, ?, 1, 1, 1)",
            p, p, "p" + padded(p) + "_t.png", "p" + padded(p) + ".png");
    }
    db.commit();
}

// The resident set in kB.
long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

std::unique_ptr<TemporaryHome> g_home;

sqlite3* openClient()
{
    if (!g_home) {
        g_home = std::make_unique<TemporaryHome>();
        auto session = LoginMode::sharedInstance();
        session->setClientID(std::string("TabsBench"));
        session->setAcountID(std::string("bench01"));
        DataAccessManager::sharedDataModel();
        fill(*SQLDatabase::sharedDataBase());
    }
    return SQLDatabase::sharedDataBase()->sqliteHandle();
}

struct Step {
    sqlite3_stmt* statement = nullptr;
    Step(sqlite3* handle, const char* sql) { sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr); }
    ~Step() { sqlite3_finalize(statement); }
    bool row() { return statement && sqlite3_step(statement) == SQLITE_ROW; }
};

// Every row of `sql` with `id` bound, kept as the floors keep rows.
void readRowsOf(sqlite3* handle, const char* sql, int id, std::vector<BenchRows::Row>& into)
{
    Step step(handle, sql);
    sqlite3_bind_int(step.statement, 1, id);
    while (step.row())
        into.push_back(BenchRows::readRow(step.statement));
}

size_t catalogueFloor(sqlite3* handle, size_t tilesShown)
{
    std::vector<BenchRows::Row> kept;
    {
        Step top(handle, "select * from corvelle_category where category_parent_id = 0 and category_publish = 1");
        while (top.row())
            kept.push_back(BenchRows::readRow(top.statement));
        Step tree(handle, "select category_id, category_parent_id from corvelle_category");
        std::unordered_map<int, int> parents;
        while (tree.row())
            parents[sqlite3_column_int(tree.statement, 0)] = sqlite3_column_int(tree.statement, 1);
        Step counts(handle,
            "select x.category_id, count(*) from corvelle_product_category_xref x, corvelle_product p "
            "where p.product_id = x.product_id and p.product_publish = 1 group by x.category_id");
        std::unordered_map<int, int> perTop;
        while (counts.row()) {
            int category = sqlite3_column_int(counts.statement, 0);
            for (int hops = 0; hops < 16 && parents.count(category) && parents[category] != 0; ++hops)
                category = parents[category];
            perTop[category] += sqlite3_column_int(counts.statement, 1);
        }
        benchmark::DoNotOptimize(perTop.size());
    }
    std::vector<std::pair<std::string, int>> named;
    {
        Step all(handle, "select product_id, product_name from corvelle_product where product_publish = 1");
        while (all.row()) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(all.statement, 1));
            named.emplace_back(text ? text : "", sqlite3_column_int(all.statement, 0));
        }
    }
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < tilesShown && i < named.size(); ++i) {
        const int id = named[i].second;
        readRowsOf(handle, "select * from corvelle_product where product_id = ?", id, kept);
        readRowsOf(handle, "select * from corvelle_product_price where product_id = ?", id, kept);
        readRowsOf(handle, "select * from corvelle_image where key_id = ? limit 1", id, kept);
    }
    return kept.size() + named.size();
}

size_t inventoryFloor(sqlite3* handle, size_t rowsShown)
{
    std::vector<int> ids;
    {
        Step all(handle, "select product_id from corvelle_product where product_publish = 1");
        while (all.row())
            ids.push_back(sqlite3_column_int(all.statement, 0));
    }
    std::vector<BenchRows::Row> kept;
    for (size_t i = 0; i < rowsShown && i < ids.size(); ++i) {
        readRowsOf(handle, "select * from corvelle_product where product_id = ?", ids[i], kept);
        readRowsOf(handle, "select * from corvelle_image where key_id = ? limit 1", ids[i], kept);
    }
    return kept.size() + ids.size();
}

struct Shown {
    size_t items = 0;
    size_t onScreen = 0;
};

// The catalogue's two panes built and laid out as the tab first shows them.
Shown showCatalogue()
{
    auto pane = std::make_shared<MasterViewController>();
    pane->view();
    pane->myTable()->layoutIfNeeded();
    auto grid = std::make_shared<DetailViewController>();
    grid->view();
    grid->productShowView()->layoutIfNeeded();
    Shown shown { grid->productArray().size(), grid->productShowView()->visibleCells().size() };
    benchmark::DoNotOptimize(pane->getTotalNumberOfProductsUnderCategory());
    return shown;
}

Shown showInventory()
{
    auto screen = std::make_shared<InventoryViewController>();
    screen->view();
    screen->viewWillAppear(false);
    screen->tblView()->tblView()->layoutIfNeeded();
    return Shown { screen->multiColumnTableData().size(), screen->multiColumnTableData().loadedCount() };
}

template <typename Ours, typename Floor>
void pairedRounds(benchmark::State& state, const char* tab, Ours&& ours, Floor&& floor)
{
    std::vector<double> oursTimes, floorTimes, ratios;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            double o = 0, f = 0;
            auto timeOurs = [&] {
                auto start = std::chrono::steady_clock::now();
                ours();
                o = secondsSince(start);
            };
            auto timeFloor = [&] {
                auto start = std::chrono::steady_clock::now();
                floor();
                f = secondsSince(start);
            };
            if (round % 2) {
                timeFloor();
                timeOurs();
            } else {
                timeOurs();
                timeFloor();
            }
            oursTimes.push_back(o);
            floorTimes.push_back(f);
            ratios.push_back(o / f);
            std::fprintf(stderr, "%s round %d: ours %.1f ms, floor %.1f ms, ratio %.2f, load %s\n", tab, round + 1,
                o * 1e3, f * 1e3, o / f, loadAverage().c_str());
        }
        state.SetIterationTime(median(oursTimes));
    }
    state.counters["ours_median_ms"] = median(oursTimes) * 1e3;
    state.counters["ours_min_ms"] = *std::min_element(oursTimes.begin(), oursTimes.end()) * 1e3;
    state.counters["floor_median_ms"] = median(floorTimes) * 1e3;
    state.counters["floor_min_ms"] = *std::min_element(floorTimes.begin(), floorTimes.end()) * 1e3;
    state.counters["ratio_median_of_rounds"] = median(ratios);
    state.counters["ratio_of_medians"] = median(oursTimes) / median(floorTimes);
    state.counters["ratio_min_of_rounds"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_of_minima"] = *std::min_element(oursTimes.begin(), oursTimes.end())
        / *std::min_element(floorTimes.begin(), floorTimes.end());
}

// Runs `show` once, the first showing in the process: what it shows, and the
// growth of the resident set it leaves in the counters.
template <typename Show> Shown firstShowing(benchmark::State& state, Show&& show)
{
    const long before = residentKb();
    const Shown shown = show();
    state.counters["first_showing_rss_growth_mb"] = static_cast<double>(residentKb() - before) / 1024.0;
    return shown;
}

void BM_CatalogueTabBesideFloor(benchmark::State& state)
{
    sqlite3* handle = openClient();
    // How many tiles the first screen shows, for the floor to read as many.
    const Shown probe = firstShowing(state, showCatalogue);
    pairedRounds(
        state, "catalogue", [] { benchmark::DoNotOptimize(showCatalogue().items); },
        [&] { benchmark::DoNotOptimize(catalogueFloor(handle, probe.onScreen)); });
    state.counters["products"] = static_cast<double>(probe.items);
    state.counters["tiles_on_screen"] = static_cast<double>(probe.onScreen);
}

void BM_InventoryTabBesideFloor(benchmark::State& state)
{
    sqlite3* handle = openClient();
    const Shown probe = firstShowing(state, showInventory);
    // The rows on screen: the table's height over the row height, and one partly shown.
    const size_t rowsShown = static_cast<size_t>(638 / InventoryViewController::kRowHeight) + 1;
    pairedRounds(
        state, "inventory", [] { benchmark::DoNotOptimize(showInventory().items); },
        [&] { benchmark::DoNotOptimize(inventoryFloor(handle, rowsShown)); });
    state.counters["products"] = static_cast<double>(probe.items);
    state.counters["records_read"] = static_cast<double>(probe.onScreen);
}

BENCHMARK(BM_CatalogueTabBesideFloor)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InventoryTabBesideFloor)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DataAccessManager::releaseDataModel();
    g_home.reset();
    return 0;
}
