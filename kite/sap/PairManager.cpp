#include "kite/sap/PairManager.h"

#include <algorithm>
#include <utility>

namespace kite {
namespace SweepAndPrune {

// ----- Bitset

size_t Bitset::WordsFor(unsigned long bits) {
    size_t words = bits / 32 + (bits % 32 ? 1 : 0);
    return words ? words : 1;
}

Bitset::Bitset(unsigned long bits) : m_words(WordsFor(bits), 0u), m_size(static_cast<uint32_t>(bits)) {}

Bitset::~Bitset() {}

bool Bitset::Test(unsigned long i) const {
    if (i >= m_size) return false;
    return (m_words[i / 32] >> (i % 32)) & 1u;
}

void Bitset::Set(unsigned long i, bool value) {
    if (i >= m_size) return;
    const uint32_t mask = 1u << (i % 32);
    if (value) m_words[i / 32] |= mask;
    else m_words[i / 32] &= ~mask;
}

void Bitset::SetFrom(unsigned long start, unsigned long count, bool value) {
    unsigned long end = start + count;
    if (end < start || end > m_size) end = m_size;  // the sum may wrap
    for (unsigned long i = start; i < end; ++i) Set(i, value);
}

void Bitset::Reset() {
    for (uint32_t& word : m_words) word = 0;
}

void Bitset::Reserve(unsigned long bits) {
    m_words.resize(WordsFor(bits), 0u);
    m_size = static_cast<uint32_t>(bits);
}

void Bitset::Inverse() {
    for (uint32_t& word : m_words) word = ~word;
}

bool Bitset::FindMultiZero(unsigned long n, unsigned long& at) const {
    unsigned long i = 0;
    while (i < m_size) {
        if (Test(i)) {
            ++i;
            continue;
        }
        if (i + n > m_size) return false;
        unsigned long blocked = 0;
        for (unsigned long j = i + 1; j < i + n; ++j) {
            if (Test(j)) {
                blocked = j;
                break;
            }
        }
        if (blocked == 0) {
            at = i;
            return true;
        }
        i = blocked + 1;
    }
    return false;
}

bool Bitset::FindFirst(bool wanted, unsigned long& at, unsigned long from) const {
    const uint32_t nothing = wanted ? 0u : 0xFFFFFFFFu;  // a word without a hit
    size_t word = from / 32;
    unsigned bit = from % 32;
    for (; word < m_words.size(); ++word, bit = 0) {
        const uint32_t w = m_words[word];
        if (w == nothing) continue;
        for (; bit < 32; ++bit) {
            if ((((w >> bit) & 1u) != 0) != wanted) continue;
            const unsigned long index = static_cast<unsigned long>(word) * 32 + bit;
            // The words run past the size: a spare bit (clear, or set after
            // Inverse) is no bit of the set, and a caller using the answer
            // as a slot would step past its table.
            if (index >= m_size) return false;
            at = index;
            return true;
        }
    }
    return false;
}

bool Bitset::GetFirstZero(unsigned long& at, unsigned long from) const { return FindFirst(false, at, from); }

bool Bitset::GetFirstTrue(unsigned long& at, unsigned long from) const { return FindFirst(true, at, from); }

// ----- PairManager

namespace {
// The result list of FindAssociatePairs, one for the process.
PairList& SharedAssociatePairs() {
    static PairList list;
    return list;
}
}  // namespace

PairManager::PairManager(unsigned int capacity) {
    m_minSlots = 16;
    while (m_minSlots < size_t{capacity} * 2) m_minSlots *= 2;
    Rehash(m_minSlots);
}

PairManager::~PairManager() {}

void PairManager::AjustRightPairsOrder(unsigned short& h0, unsigned short& h1) {
    if (h1 < h0) std::swap(h0, h1);
}

void PairManager::AjustRightPairsOrder(unsigned short& h0, unsigned short& h1, const void*& userData0,
                                       const void*& userData1) {
    if (h1 < h0) {
        std::swap(h0, h1);
        std::swap(userData0, userData1);
    }
}

// The slot holding `key`, or the free slot that ends its probe.
size_t PairManager::Probe(uint32_t key) const {
    const size_t mask = m_slots.size() - 1;
    size_t i = Home(key);
    while (m_slots[i].key != key && m_slots[i].key != kEmpty) i = (i + 1) & mask;
    return i;
}

void PairManager::Rehash(size_t slots) {
    std::vector<Slot> old(slots, Slot{kEmpty, nullptr});
    old.swap(m_slots);
    m_shift = 32;
    for (size_t n = slots; n > 1; n /= 2) --m_shift;
    for (const Slot& slot : old) {
        if (slot.key != kEmpty) m_slots[Probe(slot.key)] = slot;
    }
}

// Backward-shift deletion: every slot after the freed one up to the next free
// slot moves back when the freed slot lies on its probe path, so probes never
// need markers of deleted slots.
void PairManager::EraseSlot(size_t i) {
    const size_t mask = m_slots.size() - 1;
    m_slots[i] = Slot{kEmpty, nullptr};
    --m_count;
    size_t j = i;
    for (;;) {
        j = (j + 1) & mask;
        if (m_slots[j].key == kEmpty) return;
        const size_t home = Home(m_slots[j].key);
        // Does j's probe path from home pass through i? (cyclic i < home <= j)
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (stays) continue;
        m_slots[i] = m_slots[j];
        m_slots[j] = Slot{kEmpty, nullptr};
        i = j;
    }
}

Pair* PairManager::NewPair(uint16_t h0, uint16_t h1, const void* userData0, const void* userData1) {
    if (m_freePairs.empty()) {
        m_blocks.emplace_back(new Pair[kBlock]);
        Pair* block = m_blocks.back().get();
        for (size_t i = kBlock; i > 0; --i) m_freePairs.push_back(&block[i - 1]);
    }
    Pair* pair = m_freePairs.back();
    m_freePairs.pop_back();
    *pair = Pair(h0, h1, userData0, userData1);
    return pair;
}

Pair* PairManager::AddPair(unsigned short h0, unsigned short h1, const void* userData0, const void* userData1) {
    bool made;
    return AddPair(h0, h1, userData0, userData1, made);
}

Pair* PairManager::AddPair(unsigned short h0, unsigned short h1, const void* userData0, const void* userData1,
                           bool& made) {
    AjustRightPairsOrder(h0, h1, userData0, userData1);
    const uint32_t key = GetKey(h0, h1);
    size_t i = Probe(key);
    made = m_slots[i].key != key;
    if (!made) return m_slots[i].pair;
    if ((m_count + 1) * 2 > m_slots.size()) {
        Rehash(m_slots.size() * 2);
        i = Probe(key);
    }
    Pair* pair = NewPair(h0, h1, userData0, userData1);
    m_slots[i] = Slot{key, pair};
    ++m_count;
    return pair;
}

Pair* PairManager::FindPair(unsigned short h0, unsigned short h1) const {
    AjustRightPairsOrder(h0, h1);
    return FindPair(GetKey(h0, h1));
}

Pair* PairManager::FindPair(unsigned int key) const {
    if (key == kEmpty) return nullptr;
    const Slot& slot = m_slots[Probe(key)];
    return slot.key == key ? slot.pair : nullptr;
}

bool PairManager::RemovePair(unsigned short h0, unsigned short h1) {
    AjustRightPairsOrder(h0, h1);
    return RemovePair(GetKey(h0, h1));
}

bool PairManager::RemovePair(unsigned int key) {
    if (key == kEmpty) return false;
    const size_t i = Probe(key);
    if (m_slots[i].key != key) return false;
    m_freePairs.push_back(m_slots[i].pair);
    EraseSlot(i);
    // A crowd that has gone leaves no large table behind for every walk to
    // read through: an eighth full, it halves.
    if (m_count * 8 < m_slots.size() && m_slots.size() > m_minSlots) Rehash(m_slots.size() / 2);
    return true;
}

bool PairManager::RemovePairs(const Bitset& handles) {
    CollectOrdered([&handles](uint32_t key) { return handles.Test(key >> 16) || handles.Test(key & 0xFFFFu); });
    for (const auto& entry : m_ordered) RemovePair(entry.first);
    m_ordered.clear();
    return true;
}

template <typename Keep>
void PairManager::CollectOrdered(Keep keep) const {
    m_ordered.clear();
    for (const Slot& slot : m_slots) {
        if (slot.key != kEmpty && keep(slot.key)) m_ordered.emplace_back(slot.key, slot.pair);
    }
    // Least significant digit first, stable counting passes, skipping the
    // digits all keys share: 8-bit digits for a few keys, 16-bit ones where
    // the keys outnumber the counts to clear.
    const size_t n = m_ordered.size();
    if (n < 32) {
        std::sort(m_ordered.begin(), m_ordered.end());
        return;
    }
    const int bits = n < kWideDigitsFrom ? 8 : 16;
    const uint32_t mask = (1u << bits) - 1;
    m_orderScratch.resize(n);
    std::vector<uint32_t>& counts = m_counts;
    OrderedPairs* from = &m_ordered;
    OrderedPairs* to = &m_orderScratch;
    for (int shift = 0; shift < 32; shift += bits) {
        counts.assign(size_t{mask} + 1, 0u);
        for (const auto& entry : *from) ++counts[(entry.first >> shift) & mask];
        if (counts[((*from)[0].first >> shift) & mask] == n) continue;  // all share these bits
        uint32_t offset = 0;
        for (uint32_t& c : counts) {
            const uint32_t here = c;
            c = offset;
            offset += here;
        }
        for (const auto& entry : *from) (*to)[counts[(entry.first >> shift) & mask]++] = entry;
        std::swap(from, to);
    }
    if (from != &m_ordered) m_ordered.swap(m_orderScratch);
}

const OrderedPairs& PairManager::GetPairs() const {
    CollectOrdered([](uint32_t) { return true; });
    return m_ordered;
}

const OrderedPairs& PairManager::FindAssociateKeys(const Bitset& handles) {
    CollectOrdered([&handles](uint32_t key) { return handles.Test(key >> 16) || handles.Test(key & 0xFFFFu); });
    return m_ordered;
}

PairList& PairManager::FindAssociatePairs(const Bitset& handles) {
    FindAssociateKeys(handles);
    PairList& list = SharedAssociatePairs();
    list.clear();
    for (const auto& entry : m_ordered) list.push_back(entry.second);
    return list;
}

}  // namespace SweepAndPrune
}  // namespace kite
