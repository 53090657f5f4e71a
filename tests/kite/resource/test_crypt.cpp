// The MPQ string hashes and block cipher of DataEncrypt and CryptoTool:
// known answers from an independent implementation of the format, round
// trips of every short length, and the refusals of out-of-table input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kite/common/CCDataEncrypt.h"
#include "kite/resource/cryptotool.h"
#include "kite/resource/pathtool.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using test::LogCapture;
using Cipher = void (*)(void*, uint32_t, uint32_t);

// Bytes 0, 1, 2 and onward, wrapping after 255, so every position has a known value.
std::vector<uint8_t> Counting(std::size_t n) {
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i);
    return v;
}

TEST(CryptoTool, ClassicHashKnownAnswers) {
    EXPECT_EQ(CryptoTool::HashString(3, "(hash table)"), 0xC3AF3770u);
    EXPECT_EQ(CryptoTool::HashString(3, "(block table)"), 0xEC83B3A3u);
    // The classic hash gives the same value whatever the case of the letters.
    EXPECT_EQ(CryptoTool::HashString(3, "(HASH TABLE)"), 0xC3AF3770u) << "the classic hash folds case";
    EXPECT_EQ(CryptoTool::HashString(0, ""), 0x7FED7FEDu);
}

TEST(DataEncrypt, HashesAreCaseSensitiveAndCountTheirUnits) {
    // DataEncrypt's raw hash tells the cases apart, where CryptoTool's does not.
    EXPECT_NE(DataEncrypt::HashRawStr(0, "abc"), DataEncrypt::HashRawStr(0, "ABC"));
    EXPECT_EQ(CryptoTool::HashString(0, "abc"), CryptoTool::HashString(0, "ABC"));
    // Upper-case text is where the classic and the case-sensitive hash meet.
    EXPECT_EQ(DataEncrypt::HashRawStr(3, "(HASH TABLE)"), 0xC3AF3770u);

    const std::string withZero("a\0b", 3);
    // HashString and HashData take a length and hash all three bytes, the zero included.
    // HashRawStr stops at the first zero, so "a\0b" hashes the same as "a".
    EXPECT_EQ(DataEncrypt::HashString(1, withZero), DataEncrypt::HashData(1, withZero.data(), 3));
    EXPECT_NE(DataEncrypt::HashString(1, withZero), DataEncrypt::HashRawStr(1, withZero.c_str()));
    EXPECT_EQ(DataEncrypt::HashRawStr(1, withZero.c_str()), DataEncrypt::HashRawStr(1, "a"));
    EXPECT_EQ(DataEncrypt::HashString(2, "/res/ui/a.png"), 0x855E8A71u);
}

TEST(DataEncrypt, HashDataForStringByElementWidth) {
    const uint32_t expected = DataEncrypt::HashRawStr(2, "abc");
    const unsigned char narrow[] = {'a', 'b', 'c', 0, 'z'};
    const uint16_t wide2[] = {'a', 'b', 'c', 0, 'z'};
    const uint32_t wide4[] = {'a', 'b', 'c', 0, 'z'};
    // Wide elements arrive in byte buffers: start one off alignment.
    unsigned char unaligned[1 + sizeof wide4];
    std::memcpy(unaligned + 1, wide4, sizeof wide4);

    // Each width reads whole elements up to a zero element, so the z after it never counts. Arrays
    // of abc with 1-, 2- and 4-byte elements all match the raw hash of "abc".
    EXPECT_EQ(DataEncrypt::HashDataForString(2, narrow, 1), expected);
    EXPECT_EQ(DataEncrypt::HashDataForString(2, wide2, 2), expected);
    EXPECT_EQ(DataEncrypt::HashDataForString(2, wide4, 4), expected);
    EXPECT_EQ(DataEncrypt::HashDataForString(2, unaligned + 1, 4), expected);
    // An element width of 3 gives 0.
    EXPECT_EQ(DataEncrypt::HashDataForString(2, narrow, 3), 0u);
}

TEST(DataEncrypt, OutOfTableInputIsRefused) {
    LogCapture log;
    const uint16_t big[] = {'a', 0x100, 0};
    // An element above 255, here 256, gives 0 and names its value in the log.
    EXPECT_EQ(DataEncrypt::HashDataForString(0, big, 2), 0u);
    EXPECT_TRUE(log.Contains("element value 256"));
    // Hash types 5 and 9 are refused the same way, and the log names each type.
    EXPECT_EQ(DataEncrypt::HashRawStr(5, "a"), 0u);
    EXPECT_EQ(CryptoTool::HashString(9, "a"), 0u);
    EXPECT_TRUE(log.Contains("hash type 5"));
    EXPECT_TRUE(log.Contains("hash type 9"));
}

TEST(Cipher, KnownAnswers) {
    struct Case {
        const char* name;
        Cipher encrypt;
        std::vector<uint8_t> out;
    };
    // Only whole 4-byte words are enciphered: of 10 bytes the first 8 change, and bytes 8 and 9
    // keep their values 8 and 9. The two block ciphers agree byte for byte, while the hash-table
    // variant gives other bytes for the same key.
    const Case cases[] = {
        {"DataEncrypt block", DataEncrypt::EncryptDataAsWow,
         {0x12, 0xC1, 0x16, 0x28, 0x77, 0x8A, 0xF4, 0x86, 0x08, 0x09}},
        {"CryptoTool block", CryptoTool::EncryptDataAsWow,
         {0x12, 0xC1, 0x16, 0x28, 0x77, 0x8A, 0xF4, 0x86, 0x08, 0x09}},
        {"hash-table variant", DataEncrypt::EncryptHashTableData,
         {0x14, 0x7E, 0x93, 0x56, 0xBF, 0xF0, 0x30, 0x22, 0x08, 0x09}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data = Counting(10);
        c.encrypt(data.data(), 10, 0x12345678);
        EXPECT_EQ(data, c.out);
    }
}

TEST(Cipher, DecryptRestoresEveryLengthAndLeavesTheTail) {
    struct Pair {
        const char* name;
        Cipher encrypt, decrypt;
    };
    const Pair pairs[] = {
        {"DataEncrypt block", DataEncrypt::EncryptDataAsWow, DataEncrypt::DecryptDataAsWow},
        {"CryptoTool block", CryptoTool::EncryptDataAsWow, CryptoTool::DecryptDataAsWow},
        {"hash-table variant", DataEncrypt::EncryptHashTableData, DataEncrypt::DecryptHashTableData},
    };
    for (const Pair& p : pairs) {
        // Lengths 0 to 64 cover every remainder modulo 4, including lengths with no whole word.
        for (uint32_t length = 0; length <= 64; ++length) {
            SCOPED_TRACE(::testing::Message() << p.name << ", length " << length);
            // One byte past the length shows that nothing beyond it is touched.
            const std::vector<uint8_t> plain = Counting(length + 1);
            std::vector<uint8_t> data = plain;
            p.encrypt(data.data(), length, 0xC0FFEE42);
            // The length rounded down to whole words: 7 gives 4, so bytes 4 to 7 must be
            // unchanged, the extra byte among them.
            const uint32_t words = length / 4 * 4;
            EXPECT_TRUE(std::equal(data.begin() + words, data.end(), plain.begin() + words));
            if (words > 0) {
                // At least one byte of the word part must differ; single bytes may still match by
                // chance.
                EXPECT_FALSE(std::equal(data.begin(), data.begin() + words, plain.begin()));
            }
            // Decrypting with the same key and length restores every byte.
            p.decrypt(data.data(), length, 0xC0FFEE42);
            EXPECT_EQ(data, plain);
        }
    }
}

TEST(Cipher, WrongKeyGivesOtherBytes) {
    std::vector<uint8_t> data = Counting(16);
    DataEncrypt::EncryptDataAsWow(data.data(), 16, 1);
    // Decrypting with key 2 what key 1 enciphered does not restore the counting bytes.
    DataEncrypt::DecryptDataAsWow(data.data(), 16, 2);
    EXPECT_NE(data, Counting(16));
}

}  // namespace
}  // namespace kite
