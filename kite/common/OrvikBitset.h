// Bitset: a growable array of bits in 32-bit words, with a first-fit search
// for a run of clear bits (an allocator of consecutive slots uses it).
//
//   word:   [0]                [1]               ...
//   bit i:  word i / 32, position i % 32 (bit 0 is the least significant)
//
// Bits of the last word beyond the bit count are spare: Reset and Inverse
// touch them, but no search answers one. No lock; callers serialise access.
#pragma once

#include <cstdint>
#include <vector>

namespace kite {

class Bitset {
public:
    Bitset();                     // 1024 clear bits
    explicit Bitset(uint32_t bitCount);

    bool Test(uint32_t index) const;
    void Set(uint32_t index, bool value);
    // Sets or clears [first, first + count), stopping at the bit count.
    void SetFrom(uint32_t first, uint32_t count, bool value);
    void Reset();
    void Reserve(uint32_t bitCount);
    uint32_t GetDataLen() const { return static_cast<uint32_t>(m_words.size()); }
    uint32_t* GetDataPtr() { return m_words.data(); }
    const uint32_t* GetDataPtr() const { return m_words.data(); }
    void Inverse();

    // First fit: the lowest start of `n` consecutive clear bits. `out` is
    // written only on success.
    bool FindMultiZero(uint32_t n, uint32_t& out) const;
    // The first clear (set) bit at or after `start`, below the bit count.
    bool GetFirstZero(uint32_t& out, uint32_t start) const;
    bool GetFirstTrue(uint32_t& out, uint32_t start) const;

    static void CalcIndexSavePosAndOffset(uint32_t index, uint32_t& word, uint32_t& offset) {
        word = index / 32;
        offset = index % 32;
    }

    uint32_t GetBitCount() const { return m_count; }

private:
    static uint32_t WordsFor(uint32_t bitCount);
    // The first bit at or after `start` whose value is `wanted`, walking
    // whole words; skips words that hold no such bit.
    bool FindFirst(bool wanted, uint32_t& out, uint32_t start) const;

    std::vector<uint32_t> m_words;
    uint32_t m_count;
};

}  // namespace kite
