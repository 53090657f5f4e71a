/*
 * Checks the hex and Base64 helpers against fixed inputs. BinToHex and HexToBin must round-trip
 * all 256 byte values, and HexToBin must report any text that is not pairs of upper-case digits.
 * engine_sdk::base64_encode and base64_decode must match the reference vectors and stop decoding
 * at the first character outside the alphabet. Output buffers are pre-filled with '#', so a write
 * past the expected bytes shows up as a changed sentinel.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "enginesrc/common/base64.h"
#include "enginesrc/common/bintohex.h"

namespace {

// Builds the 256 byte values 0x00 to 0xFF in order, including NUL, which std::string holds without
// trouble. Round-trip tests then cover every value once.
std::string AllBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
}

TEST(BinToHex, WritesUpperCasePairsWithoutATerminator) {
    const char in[] = {'\x0A', '\xFF'};
    // Two input bytes give exactly four hex characters. out[4] must therefore still read '#',
    // which shows that no terminator or extra byte was written.
    char out[6] = {'#', '#', '#', '#', '#', '#'};
    BinToHex(in, 2, out);
    EXPECT_EQ("0AFF#", std::string(out, 5)) << "one byte past the text must stay untouched";
}

TEST(BinToHex, RoundTripsEveryByteThroughHexToBin) {
    const std::string bytes = AllBytes();
    // 512 is 2 × 256: two characters per byte. No room is left for a terminator, because BinToHex
    // writes none.
    std::string hex(512, '\0');
    BinToHex(bytes.data(), 256, &hex[0]);
    std::string back(256, '\0');
    EXPECT_TRUE(HexToBin(hex.data(), 512, &back[0]));
    EXPECT_EQ(bytes, back);
}

TEST(HexToBin, OnlyUpperCaseDigitsCarryValuesAndOthersAreReported) {
    struct Case {
        const char* text;
        bool clean;
        std::string bytes;
    };
    // Invalid digits still produce bytes. In "G1" the 'G' counts as 0, so the pair gives 0x01 and
    // the result is reported as not clean. In "0AF" only the full pair "0A" is decoded.
    const Case cases[] = {
        {"0AFF", true, std::string("\x0A\xFF", 2)},
        {"0aff", false, std::string(2, '\0')},  // lower case counts as 0
        {"G1", false, std::string("\x01", 1)},
        {"0AF", false, std::string("\x0A", 1)},  // odd: the last one is left over
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char out[4] = {'#', '#', '#', '#'};
        EXPECT_EQ(c.clean, HexToBin(c.text, static_cast<int>(std::strlen(c.text)), out));
        EXPECT_EQ(c.bytes, std::string(out, c.bytes.size()));
        // The byte just after the expected output must be untouched. For the empty case this is
        // out[0].
        EXPECT_EQ('#', out[c.bytes.size()]) << "written past the pairs";
    }
}

TEST(EngineBase64, EncodesTheReferenceVectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abcd", "YWJjZA=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(c.second, engine_sdk::base64_encode(reinterpret_cast<const unsigned char*>(c.first),
                                                      static_cast<unsigned int>(std::strlen(c.first))));
        EXPECT_EQ(c.first, engine_sdk::base64_decode(c.second));
    }
}

TEST(EngineBase64, RoundTripsEveryByteAtEveryTailLength) {
    const std::string bytes = AllBytes();
    // 256 % 3 = 1, 255 % 3 = 0 and 254 % 3 = 2, so these lengths cover all three tail sizes. The
    // size check shows that every encoding is padded to whole four-character groups.
    for (unsigned int len : {256u, 255u, 254u}) {
        SCOPED_TRACE(len);
        std::string text = engine_sdk::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), len);
        EXPECT_EQ(0u, text.size() % 4);
        EXPECT_EQ(bytes.substr(0, len), engine_sdk::base64_decode(text));
    }
}

TEST(EngineBase64, DecodingStopsAtTheFirstCharacterOutsideTheAlphabet) {
    // "YWJjZA" lacks its "==" yet still yields 'd'. A lone trailing 'Y' carries only 6 bits, too
    // few for a byte. A leading '=' stops decoding at once and gives "".
    const std::pair<const char*, std::string> cases[] = {
        {"YWJjZA", "abcd"},         // no padding: the tail pair still counts
        {"Zm9v!Zm9v", "foo"},
        {"Zm9v\nZm9v", "foo"},
        {"Zm9vY", "foo"},           // a lone last character gives nothing
        {"=Zm9v", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(c.second, engine_sdk::base64_decode(c.first));
    }
}

}  // namespace
