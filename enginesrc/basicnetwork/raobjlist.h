// RAObjList: an indexed list whose indices stay put and are handed out again
// once released. The socket thread's connection table keeps its handlers in
// one, and the index of an entry is the connection's net id.
//
//   index:  0   1   2   3   4   5   6      free ids (a stack): [3, 5]
//   state:  U   U   U   f   U   f   H      begin = 0, end = 5, size = 4
//                                          (U used, f free, H held)
//
// Released indices go onto a stack, so the most recently released one is
// reused first; only when the stack is empty does the list grow past count,
// and never past its limit. [begin, end) is the smallest range holding
// every used index; iteration walks it in index order and skips the rest.
//
// Erase frees an index at once. Hold takes it out of use but keeps it from
// the stack until Release: the connection table holds a closed connection's
// net id until the main thread has heard its disconnect.
//
// No lock: the connection table guards it with its own.
#pragma once

#include <cstring>
#include <new>

template <typename T>
class RAObjList {
public:
    class Iterator {
    public:
        Iterator(unsigned int index, const RAObjList* list) : m_index(index), m_list(list) {}
        unsigned int Index() const { return m_index; }
        T& operator*() const { return m_list->m_items[m_index]; }
        T* operator->() const { return &m_list->m_items[m_index]; }
        Iterator& operator++() {
            do {
                ++m_index;
            } while (m_index < m_list->m_end && m_list->m_used[m_index] != kUsed);
            if (m_index > m_list->m_end) m_index = m_list->m_end;
            return *this;
        }
        bool operator==(const Iterator& other) const {
            return m_index == other.m_index && m_list == other.m_list;
        }
        bool operator!=(const Iterator& other) const { return !(*this == other); }

    private:
        unsigned int m_index;
        const RAObjList* m_list;
    };

    // capacity: room reserved at once; limit: the most indices ever handed
    // out (count never passes it).
    explicit RAObjList(unsigned int capacity, unsigned int limit = kNoIndex)
        : m_items(nullptr),
          m_used(nullptr),
          m_count(0),
          m_capacity(0),
          m_freeIds(nullptr),
          m_freeCount(0),
          m_freeCapacity(0),
          m_begin(0),
          m_end(0),
          m_size(0),
          m_held(0),
          m_limit(limit) {
        _ResizeObj(capacity < limit ? capacity : limit);
    }
    ~RAObjList() { _Release(); }
    RAObjList(const RAObjList&) = delete;
    RAObjList& operator=(const RAObjList&) = delete;

    // Stores item and returns its index. kNoIndex when no index is free and
    // the list cannot grow (its limit reached, or no memory).
    unsigned int Insert(const T& item) {
        unsigned int index;
        if (m_freeCount > 0) {
            index = m_freeIds[--m_freeCount];
        } else {
            if (m_count >= m_limit) return kNoIndex;
            if (m_count == m_capacity) {
                unsigned int grown = m_capacity == 0 ? 32 : m_capacity * 2;
                if (grown > m_limit || grown < m_capacity) grown = m_limit;
                if (!_ResizeObj(grown)) return kNoIndex;
            }
            index = m_count++;
        }
        m_items[index] = item;
        m_used[index] = kUsed;
        if (m_begin == m_end) {
            m_begin = index;
            m_end = index + 1;
        } else {
            if (index < m_begin) m_begin = index;
            if (index + 1 > m_end) m_end = index + 1;
        }
        ++m_size;
        return index;
    }

    // Releases index; an index out of range or not in use is ignored.
    void Erase(unsigned int index) {
        if (index >= m_count || m_used[index] != kUsed) return;
        _PushFree(index);
        _Unuse(index, kFree);
    }

    // Takes index out of use like Erase, but it is not handed out again
    // until Release. An index out of range or not in use is ignored.
    void Hold(unsigned int index) {
        if (index >= m_count || m_used[index] != kUsed) return;
        _Unuse(index, kHeld);
        ++m_held;
    }

    // Lets a held index be handed out again, as the most recently released
    // one; true when it was held. An index that is not held (free, in use,
    // or released already) is ignored.
    bool Release(unsigned int index) {
        if (index >= m_count || m_used[index] != kHeld) return false;
        _PushFree(index);
        m_used[index] = kFree;
        --m_held;
        return true;
    }

    Iterator Find(unsigned int index) const {
        if (index < m_count && m_used[index] == kUsed) return Iterator(index, this);
        return End();
    }
    Iterator Beg() const { return Iterator(m_begin, this); }
    Iterator End() const { return Iterator(m_end, this); }
    unsigned int Size() const { return m_size; }
    // Indices held, waiting for their Release.
    unsigned int HeldCount() const { return m_held; }

    static constexpr unsigned int kNoIndex = 0xFFFFFFFFu;

private:
    // An index's state; an index at or past count was never handed out.
    enum : unsigned char { kFree = 0, kUsed = 1, kHeld = 2 };

    // Puts index on the free stack; when the stack cannot grow the index is
    // never handed out again.
    void _PushFree(unsigned int index) {
        if (m_freeCount == m_freeCapacity) {
            unsigned int capacity = m_freeCapacity == 0 ? 32 : m_freeCapacity * 2;
            unsigned int* ids = new (std::nothrow) unsigned int[capacity];
            if (ids == nullptr) return;
            if (m_freeCount > 0) std::memcpy(ids, m_freeIds, m_freeCount * sizeof *ids);
            delete[] m_freeIds;
            m_freeIds = ids;
            m_freeCapacity = capacity;
        }
        m_freeIds[m_freeCount++] = index;
    }

    // Takes a used index out of use, leaving it in state, and narrows the
    // range.
    void _Unuse(unsigned int index, unsigned char state) {
        m_used[index] = state;
        if (index == m_begin) {
            while (m_begin < m_end && m_used[m_begin] != kUsed) ++m_begin;
        }
        if (m_end == index + 1 && m_begin < m_end) {
            while (m_end > m_begin && m_used[m_end - 1] != kUsed) --m_end;
        }
        --m_size;
    }

    bool _ResizeObj(unsigned int capacity) {
        if (capacity <= m_capacity) return true;
        T* items = new (std::nothrow) T[capacity]();
        unsigned char* used = new (std::nothrow) unsigned char[capacity]();
        if (items == nullptr || used == nullptr) {
            delete[] items;
            delete[] used;
            return false;
        }
        for (unsigned int i = 0; i < m_count; ++i) items[i] = m_items[i];
        if (m_count > 0) std::memcpy(used, m_used, m_count);
        delete[] m_items;
        delete[] m_used;
        m_items = items;
        m_used = used;
        m_capacity = capacity;
        return true;
    }

    void _Release() {
        delete[] m_items;
        delete[] m_used;
        delete[] m_freeIds;
        m_items = nullptr;
        m_used = nullptr;
        m_freeIds = nullptr;
        m_count = m_capacity = m_freeCount = m_freeCapacity = 0;
        m_begin = m_end = m_size = m_held = 0;
    }

    T* m_items;
    unsigned char* m_used;
    unsigned int m_count;
    unsigned int m_capacity;
    unsigned int* m_freeIds;
    unsigned int m_freeCount;
    unsigned int m_freeCapacity;
    unsigned int m_begin;
    unsigned int m_end;
    unsigned int m_size;
    unsigned int m_held;
    unsigned int m_limit;
};
