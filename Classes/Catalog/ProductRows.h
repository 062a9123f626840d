#pragma once

// A list of products as the catalogue screens hold it: the ids, in the
// list's order, and a few pages of records read when a cell or the detail
// screen asks for them. A list of 100,000 products costs its ids, not its
// records. Copies share the pages read, so the detail screen opened on the
// grid's list reads nothing the grid has read already. A list made from
// records keeps those records (a search's results, a test's list).
//
// Records are read whatever their publish state, as the list holds what it
// listed; an id whose row is gone reads as null. Main thread only.

#include "Database/BaseDataModel.h"
#include "Database/corvelle_product_Entity.h"

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

class ProductRows {
public:
    static constexpr size_t kPageSize = 32;
    static constexpr size_t kPagesKept = 16;

    ProductRows() = default;
    ProductRows(std::vector<int> productIds);
    ProductRows(const EntityList<corvelle_product_Entity>& products);
    ProductRows(std::initializer_list<std::shared_ptr<corvelle_product_Entity>> products);

    size_t size() const { return m_ids.size(); }
    bool empty() const { return m_ids.empty(); }
    const std::vector<int>& ids() const { return m_ids; }
    int idAt(size_t index) const { return m_ids[index]; }
    // The record at `index`, read with its page when not at hand.
    std::shared_ptr<corvelle_product_Entity> operator[](size_t index) const;
    std::shared_ptr<corvelle_product_Entity> at(size_t index) const { return (*this)[index]; }
    void push_back(std::shared_ptr<corvelle_product_Entity> product);
    void clear();
    // The same products in the order `order` gives (positions into this list).
    void reorder(const std::vector<size_t>& order);
    // Runs `visit` on every record read and still kept.
    void forEachLoaded(const std::function<void(corvelle_product_Entity&)>& visit) const;
    // How many records are kept now (what a large list costs beyond its ids).
    size_t loadedCount() const;

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::shared_ptr<corvelle_product_Entity>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;
        const_iterator(const ProductRows* rows, size_t index)
            : m_rows(rows)
            , m_index(index)
        {
        }
        value_type operator*() const { return (*m_rows)[m_index]; }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const const_iterator& other) const { return m_index != other.m_index; }

    private:
        const ProductRows* m_rows;
        size_t m_index;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_ids.size()); }

private:
    struct Pages;
    std::vector<int> m_ids;
    // Records given with the list, by position; empty for a list of ids.
    std::vector<std::shared_ptr<corvelle_product_Entity>> m_given;
    mutable std::shared_ptr<Pages> m_pages;
    Pages& pages() const;
};
