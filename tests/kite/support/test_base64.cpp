/*
 * Tests kite::base64Decode against a table of inputs, against engine_sdk::base64_encode output
 * wrapped into lines, and against a length shorter than the text. Decode runs one call and wraps
 * its result in a Decoded, which owns the output buffer. The table checks three rules: bytes
 * outside the alphabet are skipped, "=" ends the text, and a refused input gives length 0 with a
 * null buffer.
 */
#include "kite/support/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "enginesrc/common/base64.h"

namespace {

// Owns the decoder's buffer and frees it with delete[] when the test's copy goes. On a refused
// input it holds null, which delete[] accepts.
struct Decoded {
    int length;
    unsigned char* bytes;
    ~Decoded() { delete[] bytes; }
};

Decoded Decode(const std::string& text) {
    // Starts non-null, so the table's null checks show that the decoder itself wrote null on
    // refusal rather than leaving the pointer alone.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);  // must be overwritten
    int n = kite::base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                               static_cast<unsigned int>(text.size()), &out);
    return {n, out};
}

TEST(Base64Decode, DecodesSkipsAndStops) {
    struct Case {
        const char* text;
        const char* bytes;  // null: refused
    };
    const Case cases[] = {
        {"YWJj", "abc"},
        {"YQ==", "a"},
        {"YWI=", "ab"},
        {"YWJjZA", "abc"},              // trailing pair without "=" dropped
        {"YW\r\nJj", "abc"},            // line breaks skipped
        {" Y W J j ", "abc"},
        {"YW*J#j", "abc"},              // any byte outside the alphabet skipped
        {"YWJj=ZGVm", "abc"},           // "=" ends the text
        {"Y=", nullptr},                // a broken group
        {"YWJjZ===", nullptr},
        {"====", nullptr},              // decodes to nothing
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Decoded d = Decode(c.text);
        if (!c.bytes) {
            EXPECT_EQ(0, d.length);
            EXPECT_EQ(nullptr, d.bytes);
            continue;
        }
        ASSERT_EQ(static_cast<int>(std::strlen(c.bytes)), d.length);
        ASSERT_NE(nullptr, d.bytes);
        EXPECT_EQ(c.bytes, std::string(reinterpret_cast<char*>(d.bytes), d.length));
    }
}

TEST(Base64Decode, RoundTripsEveryByteWithWrappedLines) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    // 256, 255 and 254 bytes leave remainders of 1, 0 and 2 modulo 3. These give "==", no padding
    // and "=" at the end, so each padding form is decoded once.
    for (unsigned int len : {256u, 255u, 254u}) {
        SCOPED_TRACE(len);
        std::string text =
            engine_sdk::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), len);
        std::string wrapped;
        // Splits the text into 76-character lines, each ending in "\n". For 256 bytes the text is
        // 344 characters, which makes five lines, the last one 40 characters long.
        for (size_t i = 0; i < text.size(); i += 76) wrapped += text.substr(i, 76) + "\n";
        Decoded d = Decode(wrapped);
        ASSERT_EQ(static_cast<int>(len), d.length);
        EXPECT_EQ(bytes.substr(0, len), std::string(reinterpret_cast<char*>(d.bytes), d.length));
    }
}

TEST(Base64Decode, NeverWritesPastTheLengthItWasGiven) {
    // Only the first 4 of these characters are handed over; the rest would
    // decode further if the length were not respected.
    const std::string text = "YWJjZGVmZ2hp";
    unsigned char* out = nullptr;
    // Length 4 covers only "YWJj", one group of four characters, so exactly 3 bytes must come
    // back.
    int n = kite::base64Decode(reinterpret_cast<const unsigned char*>(text.data()), 4, &out);
    ASSERT_EQ(3, n);
    EXPECT_EQ("abc", std::string(reinterpret_cast<char*>(out), 3));
    delete[] out;
}

}  // namespace
