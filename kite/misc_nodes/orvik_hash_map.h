// orvik_hash_map: a hash map with chained buckets whose items come from one
// pool that only grows, so an insertion allocates nothing while the pool has
// a clear item. The glyph packer keeps its id-to-rectangle table in one.
//
//   buckets [0][1][2] ... [B-1]        bucket = hash & (B - 1), B a power
//            |                         of two; items are appended at the
//            v                         tail of their chain
//   pool    [item][item][item] ...     a bit per item, set while in use;
//                                      iteration walks the set bits in
//                                      pool order
//
// When the items in use reach the pool size the pool grows to the next
// power of two above it and every item in use is linked again, in pool
// order, at the tail of its chain. A removed item keeps its key and value
// until a later insertion takes it, so an iterator returned by
// erase_with_get stays readable.
//
// Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "kite/sap/PairManager.h"

namespace kite {

// The low 32 bits of a 64-bit key.
struct orvik_hash_u64 {
    uint32_t operator()(uint64_t key) const { return static_cast<uint32_t>(key); }
};

// Both 32-bit halves.
struct orvik_equal_u64 {
    bool operator()(uint64_t a, uint64_t b) const {
        return static_cast<uint32_t>(a) == static_cast<uint32_t>(b) &&
               static_cast<uint32_t>(a >> 32) == static_cast<uint32_t>(b >> 32);
    }
};

template <typename K, typename V, unsigned BucketCount, unsigned InitialItems, typename Hash = orvik_hash_u64,
          typename Equal = orvik_equal_u64>
class orvik_hash_map {
    static_assert(BucketCount > 0 && (BucketCount & (BucketCount - 1)) == 0, "buckets: a power of two");

public:
    struct item {
        K first{};
        V second{};
        uint32_t hash = 0;
        item* next = nullptr;
    };

    class iterator {
    public:
        iterator() = default;
        iterator(const orvik_hash_map* map, item* it) : m_map(map), m_item(it) {}
        item& operator*() const { return *m_item; }
        item* operator->() const { return m_item; }
        iterator& operator++() {
            m_item = m_map ? m_map->next_used(m_item) : nullptr;
            return *this;
        }
        bool operator==(const iterator& other) const { return m_item == other.m_item; }
        bool operator!=(const iterator& other) const { return m_item != other.m_item; }

    private:
        const orvik_hash_map* m_map = nullptr;
        item* m_item = nullptr;
    };

    orvik_hash_map() : m_used(InitialItems) {
        m_pool.resize(InitialItems);
        clear_buckets();
    }
    orvik_hash_map(const orvik_hash_map&) = delete;
    orvik_hash_map& operator=(const orvik_hash_map&) = delete;

    iterator begin() const {
        unsigned long at = 0;
        if (!m_used.GetFirstTrue(at, 0)) return end();
        return iterator(this, const_cast<item*>(&m_pool[at]));
    }
    iterator end() const { return iterator(this, nullptr); }

    size_t size() const { return m_count; }
    size_t pool_size() const { return m_pool.size(); }

    item* find_inner(const K& key) const {
        const uint32_t hash = Hash()(key);
        for (item* it = m_buckets[hash & (BucketCount - 1)]; it; it = it->next)
            if (it->hash == hash && Equal()(it->first, key)) return it;
        return nullptr;
    }
    iterator find(const K& key) const { return iterator(this, find_inner(key)); }

    std::pair<iterator, bool> insert(const std::pair<K, V>& kv) {
        item* added = insert_inner(kv.first, kv.second);
        return added ? std::make_pair(iterator(this, added), true) : std::make_pair(end(), false);
    }

    V& operator[](const K& key) {
        if (item* it = find_inner(key)) return it->second;
        return insert_inner(key, V{})->second;
    }

    item* remove_and_get_inner(const K& key) {
        const uint32_t hash = Hash()(key);
        item** link = &m_buckets[hash & (BucketCount - 1)];
        for (item* it = *link; it; link = &it->next, it = it->next) {
            if (it->hash != hash || !Equal()(it->first, key)) continue;
            *link = it->next;
            m_used.Set(index_of(it), false);
            --m_count;
            return it;
        }
        return nullptr;
    }
    iterator erase_with_get(const K& key) { return iterator(this, remove_and_get_inner(key)); }

    void clear() {
        m_count = 0;
        m_used.Reset();
        clear_buckets();
    }

    // The smallest power of two at or above n (1 for 0).
    static size_t get_next_pot(size_t n) {
        size_t pot = 1;
        while (pot < n) pot <<= 1;
        return pot;
    }

    // Grows the pool to n items (never shrinks) and links the items in use
    // again; their addresses change, so item pointers held across an
    // insertion are invalid.
    void reset_item_capacity(size_t n) {
        if (n <= m_pool.size()) return;
        m_pool.resize(n);
        m_used.Reserve(static_cast<unsigned long>(n));
        clear_buckets();
        for (size_t i = 0; i < m_pool.size(); ++i) {
            if (!m_used.Test(static_cast<unsigned long>(i))) continue;
            m_pool[i].next = nullptr;
            append(&m_pool[i]);
        }
    }

private:
    friend class iterator;

    item* insert_inner(const K& key, const V& value) {
        // Growth is decided before the key is looked up, as the pool would
        // have no free item for a new key anyway.
        if (m_count >= m_pool.size()) reset_item_capacity(get_next_pot(m_pool.size() + 1));
        if (find_inner(key)) return nullptr;
        unsigned long at = 0;
        if (!m_used.GetFirstZero(at, 0)) return nullptr;  // cannot happen after the growth above
        item* it = &m_pool[at];
        it->first = key;
        it->second = value;
        it->hash = Hash()(key);
        it->next = nullptr;
        append(it);
        m_used.Set(at, true);
        ++m_count;
        return it;
    }

    void append(item* it) {
        item** link = &m_buckets[it->hash & (BucketCount - 1)];
        while (*link) link = &(*link)->next;
        *link = it;
    }

    item* next_used(item* it) const {
        if (!it) return nullptr;
        unsigned long at = 0;
        if (!m_used.GetFirstTrue(at, index_of(it) + 1)) return nullptr;
        return const_cast<item*>(&m_pool[at]);
    }

    unsigned long index_of(const item* it) const { return static_cast<unsigned long>(it - m_pool.data()); }

    void clear_buckets() {
        for (auto& b : m_buckets) b = nullptr;
    }

    std::vector<item> m_pool;
    SweepAndPrune::Bitset m_used;
    size_t m_count = 0;
    item* m_buckets[BucketCount];
};

}  // namespace kite
