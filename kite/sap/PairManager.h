// The pair table and the bit set of the sweep-and-prune set (ArraySAP.h).
//
// PairManager holds one Pair per unordered pair of overlapping boxes, found
// by a 32-bit key built from the two 16-bit box handles:
//
//   key = (handle0 << 16) | handle1        handle0 <= handle1
//
// Walks go in ascending key order, by the lower handle first, which keeps the
// set's reports in a fixed order. Handles of 65536 and above do not fit the
// key; the set never hands them out.
//
// The table is an open-addressed hash of (key, pair) slots with linear
// probing, at most half full; pairs live in blocks of 1024 reused through a
// free list. A frame of a crowd finds tens of thousands of pairs again and
// walks the camera's pairs: a lookup is one probe of a flat array, and a walk
// reads the slots in memory order and sorts the keys it keeps (a radix sort,
// linear in them), where a tree of nodes spread over the heap missed the cache
// at every step once the pairs outgrew it.
//
// Bitset is a fixed-size run of bits over 32-bit words (bit i in word i / 32
// at position i % 32). The set marks handles with it, and the glyph cache's
// rectangle packer tracks free and used slots with it. Unlike the foundation's
// growable bitset it keeps the word layout callers may read through
// GetDataPtr; its searches never answer a bit at or beyond the size.
//
// Main thread only; no locks. FindAssociatePairs fills one list shared by the
// whole process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kite {
namespace SweepAndPrune {

class Bitset {
public:
    explicit Bitset(unsigned long bits);
    ~Bitset();

    // False at or beyond the size.
    bool Test(unsigned long i) const;
    // Ignored at or beyond the size.
    void Set(unsigned long i, bool value);
    // Bits [start, min(start + count, size)).
    void SetFrom(unsigned long start, unsigned long count, bool value);
    void Reset();
    // Resizes to `bits`: added words are clear, kept words keep their bits.
    void Reserve(unsigned long bits);
    unsigned long GetDataLen() const { return static_cast<unsigned long>(m_words.size()); }
    uint32_t* GetDataPtr() { return m_words.data(); }
    const uint32_t* GetDataPtr() const { return m_words.data(); }
    // Flips every word, the spare bits of the last word included.
    void Inverse();
    unsigned long GetSize() const { return m_size; }

    // The lowest i with bits i .. i + n - 1 all clear and i + n <= size.
    bool FindMultiZero(unsigned long n, unsigned long& at) const;
    // The lowest clear (set) bit at an index >= from and below the size.
    bool GetFirstZero(unsigned long& at, unsigned long from) const;
    bool GetFirstTrue(unsigned long& at, unsigned long from) const;

    static void CalcIndexSavePosAndOffset(unsigned long i, unsigned long& word, unsigned long& offset) {
        word = i / 32;
        offset = i % 32;
    }

private:
    static size_t WordsFor(unsigned long bits);
    bool FindFirst(bool wanted, unsigned long& at, unsigned long from) const;

    std::vector<uint32_t> m_words;
    uint32_t m_size;
};

// One overlapping pair. Made and freed by PairManager only.
class Pair {
public:
    enum : uint8_t {
        kRemoved = 1,  // left the overlap since the last dump
        kInArray = 2,  // its key is in the set's changed pairs
        kNew = 4,      // appeared since the last dump, not reported yet
        kFresh = 8,    // made by the table and not yet seen by the set
    };

    bool IsRemoved() const { return m_flags & kRemoved; }
    void SetRemoved() { m_flags |= kRemoved; }
    void ClearRemoved() { m_flags &= ~kRemoved; }
    bool IsInArray() const { return m_flags & kInArray; }
    void SetInArray() { m_flags |= kInArray; }
    void ClearInArray() { m_flags &= ~kInArray; }
    bool IsNew() const { return m_flags & kNew; }
    void SetNew() { m_flags |= kNew; }
    void ClearNew() { m_flags &= ~kNew; }
    bool IsFresh() const { return m_flags & kFresh; }
    void ClearFresh() { m_flags &= ~kFresh; }

    uint16_t m_handle0;
    uint16_t m_handle1;
    const void* m_userData0;
    const void* m_userData1;
    void* m_pairData;
    uint8_t m_flags;

private:
    friend class PairManager;
    Pair() : Pair(0, 0, nullptr, nullptr) {}
    Pair(uint16_t h0, uint16_t h1, const void* userData0, const void* userData1)
        : m_handle0(h0), m_handle1(h1), m_userData0(userData0), m_userData1(userData1),
          m_pairData(nullptr), m_flags(kFresh) {}
};

typedef std::vector<Pair*> PairList;
// (key, pair) in ascending key order.
typedef std::vector<std::pair<uint32_t, Pair*>> OrderedPairs;

class PairManager {
public:
    // The table starts with room for `capacity` pairs and grows as needed.
    explicit PairManager(unsigned int capacity);
    ~PairManager();
    PairManager(const PairManager&) = delete;
    PairManager& operator=(const PairManager&) = delete;

    // The pair of the two handles, made (fresh) when absent. An existing pair
    // comes back unchanged, its user data included.
    Pair* AddPair(unsigned short h0, unsigned short h1, const void* userData0, const void* userData1);
    // The same; `made` says whether the pair is new, so that a caller finding
    // a crowd's pairs again need not read them to know.
    Pair* AddPair(unsigned short h0, unsigned short h1, const void* userData0, const void* userData1, bool& made);
    Pair* FindPair(unsigned short h0, unsigned short h1) const;
    Pair* FindPair(unsigned int key) const;
    // True when a pair was found, freed and erased.
    bool RemovePair(unsigned short h0, unsigned short h1);
    bool RemovePair(unsigned int key);
    // Frees every pair with a handle set in `handles`.
    bool RemovePairs(const Bitset& handles);
    // The shared list, emptied and refilled in ascending key order with every
    // pair that has a handle set in `handles`. Valid until the next call on
    // any pair manager.
    PairList& FindAssociatePairs(const Bitset& handles);
    // The same pairs as (key, pair), in a list of this table's valid until
    // its next call: a caller that needs only the handles reads the keys and
    // leaves the pairs untouched.
    const OrderedPairs& FindAssociateKeys(const Bitset& handles);

    unsigned int GetPairsSize() const { return static_cast<unsigned int>(m_count); }
    // Every pair in ascending key order: a list of this table's, valid until
    // its next call.
    const OrderedPairs& GetPairs() const;

    static unsigned int GetKey(unsigned short h0, unsigned short h1) {
        return (static_cast<unsigned int>(h0) << 16) | (h1 & 0xFFFFu);
    }
    static unsigned int GetPairKey(const Pair* pair) { return GetKey(pair->m_handle0, pair->m_handle1); }
    // Puts the smaller handle first, the user data following their handles.
    static void AjustRightPairsOrder(unsigned short& h0, unsigned short& h1);
    static void AjustRightPairsOrder(unsigned short& h0, unsigned short& h1, const void*& userData0,
                                     const void*& userData1);

private:
    struct Slot {
        uint32_t key;  // kEmpty when free
        Pair* pair;
    };
    // No pair has both handles 65535 (a box never pairs with itself).
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr size_t kBlock = 1024;

    size_t Home(uint32_t key) const { return (key * 0x9E3779B1u) >> m_shift; }
    size_t Probe(uint32_t key) const;
    void Rehash(size_t slots);
    void EraseSlot(size_t i);
    Pair* NewPair(uint16_t h0, uint16_t h1, const void* userData0, const void* userData1);
    // The slots that `keep` picks, into m_ordered in ascending key order.
    template <typename Keep>
    void CollectOrdered(Keep keep) const;

    std::vector<Slot> m_slots;  // a power of two in size
    size_t m_count = 0;
    uint32_t m_shift = 32;      // 32 - log2(slots)
    std::vector<std::unique_ptr<Pair[]>> m_blocks;
    std::vector<Pair*> m_freePairs;
    mutable OrderedPairs m_ordered;
    mutable OrderedPairs m_orderScratch;
    // From this many keys on, two passes over 65,536 counts cost less than
    // four over 256.
    static constexpr size_t kWideDigitsFrom = 16384;
    size_t m_minSlots = 16;
    mutable std::vector<uint32_t> m_counts;
};

}  // namespace SweepAndPrune
}  // namespace kite
