// RAObjList: an indexed list whose indices stay put and are handed out again
// once released. The socket thread's connection table keeps its handlers in
// one, and the index of an entry is the connection's net id.
//
//   index:  0   1   2   3   4   5          free ids (a stack): [3, 5]
//   used:   1   1   1   0   1   0          begin = 0, end = 5, size = 4
//
// Released indices go onto a stack, so the most recently released one is
// reused first; only when the stack is empty does the list grow past count.
// [begin, end) is the smallest range holding every used index; iteration
// walks it in index order and skips unused slots.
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
            } while (m_index < m_list->m_end && !m_list->m_used[m_index]);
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

    explicit RAObjList(unsigned int capacity)
        : m_items(nullptr),
          m_used(nullptr),
          m_count(0),
          m_capacity(0),
          m_freeIds(nullptr),
          m_freeCount(0),
          m_freeCapacity(0),
          m_begin(0),
          m_end(0),
          m_size(0) {
        _ResizeObj(capacity);
    }
    ~RAObjList() { _Release(); }
    RAObjList(const RAObjList&) = delete;
    RAObjList& operator=(const RAObjList&) = delete;

    // Stores item and returns its index. kNoIndex when the list cannot grow.
    unsigned int Insert(const T& item) {
        unsigned int index;
        if (m_freeCount > 0) {
            index = m_freeIds[--m_freeCount];
        } else {
            if (m_count == m_capacity && !_ResizeObj(m_capacity == 0 ? 32 : m_capacity * 2)) {
                return kNoIndex;
            }
            index = m_count++;
        }
        m_items[index] = item;
        m_used[index] = 1;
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
        if (index >= m_count || !m_used[index]) return;
        if (m_freeCount == m_freeCapacity) {
            unsigned int capacity = m_freeCapacity == 0 ? 32 : m_freeCapacity * 2;
            unsigned int* ids = new (std::nothrow) unsigned int[capacity];
            // Without room on the stack the index is simply never reused.
            if (ids != nullptr) {
                if (m_freeCount > 0) std::memcpy(ids, m_freeIds, m_freeCount * sizeof *ids);
                delete[] m_freeIds;
                m_freeIds = ids;
                m_freeCapacity = capacity;
            }
        }
        if (m_freeCount < m_freeCapacity) m_freeIds[m_freeCount++] = index;
        m_used[index] = 0;
        if (index == m_begin) {
            while (m_begin < m_end && !m_used[m_begin]) ++m_begin;
        }
        if (m_end == index + 1 && m_begin < m_end) {
            while (m_end > m_begin && !m_used[m_end - 1]) --m_end;
        }
        --m_size;
    }

    Iterator Find(unsigned int index) const {
        if (index < m_count && m_used[index]) return Iterator(index, this);
        return End();
    }
    Iterator Beg() const { return Iterator(m_begin, this); }
    Iterator End() const { return Iterator(m_end, this); }
    unsigned int Size() const { return m_size; }

    static constexpr unsigned int kNoIndex = 0xFFFFFFFFu;

private:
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
        m_begin = m_end = m_size = 0;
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
};
