#include "kite/sap/PairManager.h"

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

PairManager::PairManager(unsigned int capacity) { (void)capacity; }

PairManager::~PairManager() {
    for (auto& entry : m_pairs) delete entry.second;
    m_pairs.clear();
    m_index.clear();
}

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

Pair* PairManager::AddPair(unsigned short h0, unsigned short h1, const void* userData0, const void* userData1) {
    AjustRightPairsOrder(h0, h1, userData0, userData1);
    const uint32_t key = GetKey(h0, h1);
    auto found = m_index.find(key);
    if (found != m_index.end()) return found->second;
    Pair* pair = new Pair(h0, h1, userData0, userData1);
    m_pairs.emplace(key, pair);
    m_index.emplace(key, pair);
    return pair;
}

Pair* PairManager::FindPair(unsigned short h0, unsigned short h1) const {
    AjustRightPairsOrder(h0, h1);
    return FindPair(GetKey(h0, h1));
}

Pair* PairManager::FindPair(unsigned int key) const {
    auto found = m_index.find(key);
    return found == m_index.end() ? nullptr : found->second;
}

bool PairManager::RemovePair(unsigned short h0, unsigned short h1) {
    AjustRightPairsOrder(h0, h1);
    return RemovePair(GetKey(h0, h1));
}

bool PairManager::RemovePair(unsigned int key) {
    auto found = m_index.find(key);
    if (found == m_index.end()) return false;
    delete found->second;
    m_index.erase(found);
    m_pairs.erase(key);
    return true;
}

bool PairManager::RemovePairs(const Bitset& handles) {
    for (auto it = m_pairs.begin(); it != m_pairs.end();) {
        Pair* pair = it->second;
        if (handles.Test(pair->m_handle0) || handles.Test(pair->m_handle1)) {
            m_index.erase(it->first);
            delete pair;
            it = m_pairs.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

PairList& PairManager::FindAssociatePairs(const Bitset& handles) {
    PairList& list = SharedAssociatePairs();
    list.clear();
    for (const auto& entry : m_pairs) {
        Pair* pair = entry.second;
        if (handles.Test(pair->m_handle0) || handles.Test(pair->m_handle1)) list.push_back(pair);
    }
    return list;
}

}  // namespace SweepAndPrune
}  // namespace kite
