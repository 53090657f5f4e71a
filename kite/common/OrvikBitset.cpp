/*
 * Keeps bits in a vector of 32-bit words beside a separate bit count. Test and Set check the
 * count, so an index past it reads as clear and a write to it is dropped. Range setting and the
 * run search work bit by bit through those two, while the first-bit searches scan whole words and
 * skip words with nothing to find.
 */
#include "kite/common/OrvikBitset.h"

namespace kite {

uint32_t Bitset::WordsFor(uint32_t bitCount) {
    // Rounds up and never gives zero words: 33 bits need 2 words, and 0 bits still get 1.
    uint32_t words = bitCount / 32 + (bitCount % 32 ? 1 : 0);
    return words ? words : 1;
}

Bitset::Bitset() : m_words(32, 0), m_count(1024) {}

Bitset::Bitset(uint32_t bitCount) : m_words(WordsFor(bitCount), 0), m_count(bitCount) {}

bool Bitset::Test(uint32_t index) const {
    if (index >= m_count) return false;
    return (m_words[index / 32] >> (index % 32)) & 1u;
}

void Bitset::Set(uint32_t index, bool value) {
    if (index >= m_count) return;
    uint32_t mask = 1u << (index % 32);
    if (value) m_words[index / 32] |= mask;
    else m_words[index / 32] &= ~mask;
}

void Bitset::SetFrom(uint32_t first, uint32_t count, bool value) {
    // Summed in 64 bits so the end cannot wrap past zero, then clipped to the bit count.
    uint64_t end = static_cast<uint64_t>(first) + count;
    if (end > m_count) end = m_count;
    for (uint64_t i = first; i < end; ++i) Set(static_cast<uint32_t>(i), value);
}

void Bitset::Reset() {
    for (uint32_t& w : m_words) w = 0;
}

void Bitset::Reserve(uint32_t bitCount) {
    // Growing adds clear words. Shrinking leaves the bits past the new count in the last word as
    // they were, and growing again within that word brings them back.
    m_words.resize(WordsFor(bitCount), 0);
    m_count = bitCount;
}

void Bitset::Inverse() {
    for (uint32_t& w : m_words) w = ~w;
}

bool Bitset::FindMultiZero(uint32_t n, uint32_t& out) const {
    uint64_t i = 0;
    while (i < m_count) {
        if (Test(static_cast<uint32_t>(i))) {
            ++i;
            continue;
        }
        // A clear bit this close to the end cannot start a run, and no later bit can either.
        if (i + n > m_count) return false;
        uint64_t blocked = 0;
        for (uint64_t j = i + 1; j < i + n; ++j) {
            if (Test(static_cast<uint32_t>(j))) {
                blocked = j;
                break;
            }
        }
        // j starts at i + 1, so blocked is 0 only when the run held no set bit. For n 3 with bit 1
        // set, the search resumes at bit 2.
        if (!blocked) {
            out = static_cast<uint32_t>(i);
            return true;
        }
        i = blocked + 1;
    }
    return false;
}

bool Bitset::FindFirst(bool wanted, uint32_t& out, uint32_t start) const {
    // All ones when looking for a clear bit, all zeros when looking for a set one.
    const uint32_t skip = wanted ? 0u : 0xFFFFFFFFu;  // a word with no bit of interest
    uint32_t word = start / 32;
    uint32_t bit = start % 32;
    for (; word < m_words.size(); ++word, bit = 0) {
        uint32_t w = m_words[word];
        if (w == skip) continue;
        for (; bit < 32; ++bit) {
            if ((((w >> bit) & 1u) != 0) == wanted) {
                uint64_t index = static_cast<uint64_t>(word) * 32 + bit;
                // Spare bits past the count are not bits of the set: a caller
                // allocating by the answer would write past its capacity.
                if (index >= m_count) return false;
                out = static_cast<uint32_t>(index);
                return true;
            }
        }
    }
    return false;
}

bool Bitset::GetFirstZero(uint32_t& out, uint32_t start) const { return FindFirst(false, out, start); }

bool Bitset::GetFirstTrue(uint32_t& out, uint32_t start) const { return FindFirst(true, out, start); }

}  // namespace kite
