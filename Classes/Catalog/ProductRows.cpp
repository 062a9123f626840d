/*
 * Holds a product list as ids in order, with optional records given by position, and reads any
 * other record from the data model a page at a time into a cache that copies of the list share.
 * operator[] tries three sources in turn. First it returns a given record, then a cached one,
 * whose use it stamps with the cache clock. Otherwise it reads, in one call, the ids on the
 * index's page that are neither given nor cached, stamps each with the same value and trims the
 * cache. pages() creates the cache on first need and clear() drops this list's share of it.
 */
#include "Classes/Catalog/ProductRows.h"

#include "Database/DataAccessManager.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

// The records read, by id, each with the moment it was last asked for; when
// more than the kept pages' worth are held the least recently asked half goes.
struct ProductRows::Pages {
    // One cached record, null when the read returned nothing for its id, with the clock value of
    // the last request that reached it.
    struct Kept {
        std::shared_ptr<corvelle_product_Entity> product;
        uint64_t used = 0;
    };
    std::unordered_map<int, Kept> byId;
    // Rises by one on each operator[] call that gets past the given records, so a larger stamp
    // means a more recent request.
    uint64_t clock = 0;

    void trim()
    {
        // With the header's constants this is 32 * 16 = 512 records.
        const size_t limit = kPageSize * kPagesKept;
        if (byId.size() <= limit)
            return;
        std::vector<uint64_t> uses;
        uses.reserve(byId.size());
        for (const auto& [id, kept] : byId)
            uses.push_back(kept.used);
        // After nth_element the limit / 2 largest stamps sit at or after middle. With 600 records,
        // middle is position 600 - 256 = 344, and every entry stamped below the value there is
        // erased. A whole page shares one stamp, so ties can keep more than 256.
        auto middle = uses.begin() + static_cast<std::ptrdiff_t>(uses.size() - limit / 2);
        std::nth_element(uses.begin(), middle, uses.end());
        const uint64_t oldestKept = *middle;
        // erase returns the next iterator, so the loop can remove entries while it walks the map.
        for (auto it = byId.begin(); it != byId.end();)
            it = it->second.used < oldestKept ? byId.erase(it) : std::next(it);
    }
};

// A list of ids only: m_given stays empty, so every record is read through the cache.
ProductRows::ProductRows(std::vector<int> productIds)
    : m_ids(std::move(productIds))
{
}

// Goes through push_back, so each id is taken from its record.
ProductRows::ProductRows(const EntityList<corvelle_product_Entity>& products)
{
    m_ids.reserve(products.size());
    m_given.reserve(products.size());
    for (const auto& product : products)
        push_back(product);
}

ProductRows::ProductRows(std::initializer_list<std::shared_ptr<corvelle_product_Entity>> products)
    : ProductRows(EntityList<corvelle_product_Entity>(products))
{
}

// const because operator[] is const; m_pages is mutable so the cache can be created here.
ProductRows::Pages& ProductRows::pages() const
{
    if (!m_pages)
        m_pages = std::make_shared<Pages>();
    return *m_pages;
}

void ProductRows::push_back(std::shared_ptr<corvelle_product_Entity> product)
{
    // Pads m_given with nulls when ids came first, so m_given[i] stays the record for m_ids[i].
    // With 3 ids and then a push_back, m_given becomes 3 nulls and then the record at position 3.
    if (m_given.size() < m_ids.size())
        m_given.resize(m_ids.size());
    // A null record stands in the list as id 0.
    m_ids.push_back(product ? product->product_id : 0);
    m_given.push_back(std::move(product));
}

void ProductRows::clear()
{
    m_ids.clear();
    m_given.clear();
    m_pages.reset();
}

// order[k] is the old position that becomes position k, and the list ends with order.size()
// entries. For example, {2, 0} applied to ids {5, 6, 7} gives {7, 5}.
void ProductRows::reorder(const std::vector<size_t>& order)
{
    std::vector<int> ids;
    ids.reserve(order.size());
    for (size_t position : order)
        ids.push_back(m_ids[position]);
    if (!m_given.empty()) {
        std::vector<std::shared_ptr<corvelle_product_Entity>> given;
        given.reserve(order.size());
        for (size_t position : order)
            given.push_back(position < m_given.size() ? m_given[position] : nullptr);
        m_given = std::move(given);
    }
    m_ids = std::move(ids);
}

std::shared_ptr<corvelle_product_Entity> ProductRows::operator[](size_t index) const
{
    // Out of range gives null rather than failing.
    if (index >= m_ids.size())
        return nullptr;
    if (index < m_given.size() && m_given[index])
        return m_given[index];
    auto& cache = pages();
    // The stamp is taken before the lookup so that a hit is marked as the newest use.
    const uint64_t now = ++cache.clock;
    if (auto found = cache.byId.find(m_ids[index]); found != cache.byId.end()) {
        found->second.used = now;
        return found->second.product;
    }
    // The whole page around the record in one read: cells ask in runs.
    const size_t first = index / kPageSize * kPageSize;
    const size_t last = std::min(first + kPageSize, m_ids.size());
    std::vector<int> wanted;
    for (size_t i = first; i < last; ++i)
        if (!(i < m_given.size() && m_given[i]) && !cache.byId.count(m_ids[i]))
            wanted.push_back(m_ids[i]);
    // Results are paired with wanted by position. An id past the results' length is cached as
    // null, so it is not read again while it is kept.
    const auto read = DataAccessManager::sharedDataModel()->getProductsByProductIds(wanted);
    for (size_t i = 0; i < wanted.size(); ++i)
        cache.byId[wanted[i]] = Pages::Kept { i < read.size() ? read[i] : nullptr, now };
    // Copied out before trim(); the returned shared_ptr keeps the record alive even if its entry
    // is later evicted.
    auto product = cache.byId[m_ids[index]].product;
    cache.trim();
    return product;
}

// Because the pages are shared, this also visits records that copies of this list have read.
void ProductRows::forEachLoaded(const std::function<void(corvelle_product_Entity&)>& visit) const
{
    for (const auto& product : m_given)
        if (product)
            visit(*product);
    if (m_pages)
        for (const auto& [id, kept] : m_pages->byId)
            if (kept.product)
                visit(*kept.product);
}

size_t ProductRows::loadedCount() const
{
    size_t count = 0;
    for (const auto& product : m_given)
        count += product ? 1U : 0U;
    // Cached entries are counted even when their record is null, whereas given positions count
    // only when non-null.
    return count + (m_pages ? m_pages->byId.size() : 0);
}
