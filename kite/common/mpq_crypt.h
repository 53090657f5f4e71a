// The string hash and block cipher of the MPQ archive format, shared by the
// path tool, DataEncrypt and CryptoTool. Each of those keeps its own table and
// builds it once; this header only holds the arithmetic, so that the three
// copies cannot drift apart. Private to those three modules and their tests.
//
// Crypt table: 1,280 words in five regions of 256.
//
//   region 0..2  string hash types 0, 1, 2 (type 3 is the classic "table key")
//   region 3     key mixing of the hash-table cipher variant
//   region 4     key mixing of the block cipher
//
// Every value here is fixed by data written elsewhere (the update server's
// lists, script packages, cookie files): change nothing without new data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kite {
namespace mpq {

constexpr std::size_t kCryptTableSize = 0x500;
constexpr uint32_t kHashSeed1 = 0x7FED7FED;
constexpr uint32_t kHashSeed2 = 0xEEEEEEEE;
constexpr uint32_t kCipherSeed = 0xEEEEEEEE;
// Highest hash type whose region lies inside the table.
constexpr unsigned kMaxHashType = 4;
constexpr unsigned kRegionHashTableCipher = 3;
constexpr unsigned kRegionBlockCipher = 4;

// The format's published generator: a linear congruential sequence that
// fills the table column by column (entry i of every region, then i + 1).
inline void BuildCryptTable(uint32_t table[kCryptTableSize]) {
    uint32_t seed = 0x00100001;
    for (uint32_t index1 = 0; index1 < 0x100; ++index1) {
        for (uint32_t i = 0, index2 = index1; i < 5; ++i, index2 += 0x100) {
            seed = (seed * 125 + 3) % 0x2AAAAB;
            const uint32_t high = (seed & 0xFFFF) << 0x10;
            seed = (seed * 125 + 3) % 0x2AAAAB;
            const uint32_t low = seed & 0xFFFF;
            table[index2] = high | low;
        }
    }
}

// One step of the string hash for the unit `value` (0..255).
inline void HashStep(const uint32_t* table, uint32_t base, uint32_t value, uint32_t& seed1,
                     uint32_t& seed2) {
    seed1 = table[base + value] ^ (seed1 + seed2);
    seed2 = value + seed1 + seed2 + (seed2 << 5) + 3;
}

// The string hash over `length` bytes, optionally folding a-z to A-Z (the
// classic form). `type` must not exceed kMaxHashType.
inline uint32_t HashBytes(const uint32_t* table, unsigned type, const unsigned char* bytes,
                          std::size_t length, bool foldUpper) {
    uint32_t seed1 = kHashSeed1;
    uint32_t seed2 = kHashSeed2;
    const uint32_t base = type << 8;
    for (std::size_t i = 0; i < length; ++i) {
        uint32_t ch = bytes[i];
        if (foldUpper && ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
        HashStep(table, base, ch, seed1, seed2);
    }
    return seed1;
}

inline uint32_t LoadLE32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void StoreLE32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// The block cipher in place over length / 4 little-endian words; a tail of
// one to three bytes is left alone. Both directions share the schedule: the
// second key advances with the plain word, so decryption feeds the word it
// has just deciphered and encryption the word before enciphering.
inline void CipherWords(const uint32_t* table, unsigned region, void* buffer, std::size_t length,
                        uint32_t key, bool encrypt) {
    unsigned char* p = static_cast<unsigned char*>(buffer);
    uint32_t seed = kCipherSeed;
    const uint32_t base = region << 8;
    for (std::size_t words = length / 4; words > 0; --words, p += 4) {
        seed += table[base + (key & 0xFF)];
        const uint32_t in = LoadLE32(p);
        const uint32_t out = in ^ (key + seed);
        key = ((~key << 0x15) + 0x11111111) | (key >> 0x0B);
        const uint32_t plain = encrypt ? in : out;
        seed = plain + seed + (seed << 5) + 3;
        StoreLE32(p, out);
    }
}

}  // namespace mpq
}  // namespace kite
