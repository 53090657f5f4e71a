// TLV serialiser: exact bytes on the wire, nested blocks, and reads that
// never leave the data.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "enginesrc/common/tlvprotocol.h"
#include "enginesrc/common/typetransform.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Copies Size() bytes from Ptr(), so the tests compare the exact bytes written.
Bytes Written(const TLVSerializer& s) {
    const auto* p = static_cast<const unsigned char*>(s.Ptr());
    return Bytes(p, p + s.Size());
}

TEST(TLVTest, IntAndTextBytes) {
    unsigned char buf[32];
    TLVSerializer s;
    s.Reset(buf, sizeof buf);
    ASSERT_TRUE(s.Pushf("is", 7, "ab"));
    // 'i' writes tag 0x03 and 7 as four little-endian bytes: 5 bytes. 's' writes tag 0x07, a
    // length of 3 covering "ab" and its zero, then 'a', 'b', 0: 8 bytes. The total is 13.
    EXPECT_EQ((Bytes{0x03, 0x07, 0x00, 0x00, 0x00, 0x07, 0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x00}), Written(s));
}

TEST(TLVTest, EveryLetterRoundTrips) {
    unsigned char buf[128];
    TLVSerializer inner;
    unsigned char innerBuf[8];
    inner.Reset(innerBuf, sizeof innerBuf);
    ASSERT_TRUE(inner.Push(static_cast<uint8_t>(9)));

    TLVSerializer s;
    s.Reset(buf, sizeof buf);
    // 0x1FF goes to 'b' as an int and only its low 8 bits, 0xFF, are stored. 'l' takes a pointer
    // to another serializer and embeds its bytes as a block.
    ASSERT_TRUE(s.Pushf("bhikfdsl", 0x1FF, -2, -3, static_cast<long long>(-4000000000LL), 1.5, 2.25, "txt", &inner));
    // Each item is a tag plus its payload: b 1+1, h 1+2, i 1+4, k 1+8, f 1+4, d 1+8. s is 1+4 plus
    // "txt" and its zero, 9 bytes. l is 1+4 plus the inner 2 bytes, 7 bytes. The total is 49.
    EXPECT_EQ(2u + 3 + 5 + 9 + 5 + 9 + 9 + 7, s.Size());

    uint8_t b = 0;
    int16_t h = 0;
    int32_t i = 0;
    int64_t k = 0;
    float f = 0;
    double d = 0;
    const char* text = nullptr;
    TLVUnserializer block;
    TLVUnserializer u;
    // The reader is bounded by Size(), not by the buffer, so reads stop at the written data.
    u.Reset(buf, s.Size());
    ASSERT_TRUE(u.Popf("bhikfdsl", &b, &h, &i, &k, &f, &d, &text, &block));
    EXPECT_EQ(0xFF, b);  // low 8 bits
    EXPECT_EQ(-2, h);
    EXPECT_EQ(-3, i);
    EXPECT_EQ(-4000000000LL, k);
    EXPECT_EQ(1.5f, f);
    EXPECT_EQ(2.25, d);
    EXPECT_STREQ("txt", text);
    // The popped text is a pointer into buf, not a copy, so it lives only as long as the buffer.
    EXPECT_GE(text, reinterpret_cast<const char*>(buf));  // points into the data
    EXPECT_LT(text, reinterpret_cast<const char*>(buf + sizeof buf));
    uint8_t nested = 0;
    EXPECT_TRUE(block.Pop(&nested));
    EXPECT_EQ(9, nested);
    // Every item has been read, so one more Pop must fail.
    EXPECT_FALSE(u.Pop(&nested));  // all read
}

TEST(TLVTest, NestedBlockRoundTrip) {
    unsigned char buf[64];
    TLVSerializer s;
    s.Reset(buf, sizeof buf);
    ASSERT_TRUE(s.Pushf("[ii]i", 1, 2, 3));
    // '[' writes tag 0x08 and a length of 10, which is the two 5-byte ints inside. The 5-byte
    // header itself is not counted. The last int follows outside the block.
    EXPECT_EQ((Bytes{0x08, 10, 0, 0, 0, 0x03, 1, 0, 0, 0, 0x03, 2, 0, 0, 0, 0x03, 3, 0, 0, 0}), Written(s));

    int a = 0, b = 0, c = 0;
    TLVUnserializer u;
    u.Reset(buf, s.Size());
    ASSERT_TRUE(u.Popf("[ii]i", &a, &b, &c));
    EXPECT_EQ(1, a);
    EXPECT_EQ(2, b);
    EXPECT_EQ(3, c);
}

// The argument-list forms, as a caller with its own variadic front end uses them.
bool PushList(TLVSerializer* s, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool ok = s->Pushv(format, args);
    va_end(args);
    return ok;
}
bool PopList(TLVUnserializer* u, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool ok = u->Popv(format, args);
    va_end(args);
    return ok;
}

TEST(TLVTest, ArgumentListForms) {
    unsigned char buf[32];
    TLVSerializer s;
    s.Reset(buf, sizeof buf);
    // 300 is passed as an int through the variadic list and stored as a 16-bit value.
    ASSERT_TRUE(PushList(&s, "h[s]", 300, "x"));
    int16_t h = 0;
    const char* text = nullptr;
    TLVUnserializer u;
    u.Reset(buf, s.Size());
    ASSERT_TRUE(PopList(&u, "h[s]", &h, &text));
    EXPECT_EQ(300, h);
    EXPECT_STREQ("x", text);
}

TEST(TLVTest, FormatEdges) {
    unsigned char buf[64];
    TLVSerializer s;
    s.Reset(buf, sizeof buf);
    // Writing stops at the ']', so only the first int is written: 5 bytes, and the call still
    // succeeds.
    EXPECT_TRUE(s.Pushf("i]i", 1, 2));  // ']' outside a block ends the format
    EXPECT_EQ(5u, s.Size());
    // 3 is written first (5 + 5 = 10 bytes) before 'z' fails. Items written before a failure stay.
    EXPECT_FALSE(s.Pushf("iz", 3));  // unknown letter, after one written item
    EXPECT_EQ(10u, s.Size());
    // The header and the int of a block never closed are rolled back, so the size stays 10.
    EXPECT_FALSE(s.Pushf("[i", 4));  // a block never closed is not counted
    EXPECT_EQ(10u, s.Size());
    // A null string fails and writes nothing.
    EXPECT_FALSE(s.Pushf("s", static_cast<const char*>(nullptr)));
    EXPECT_EQ(10u, s.Size());
}

TEST(TLVTest, FullBufferKeepsEarlierItems) {
    // 5 (int) + 5 (int) fits 10; the third int needs one more byte than left.
    unsigned char buf[14];
    TLVSerializer s;
    s.Reset(buf, sizeof buf);
    // Two ints fill 10 of the 14 bytes. The third needs 5 bytes and only 4 remain, so it fails
    // while the first two stay readable.
    EXPECT_FALSE(s.Pushf("iii", 1, 2, 3));
    EXPECT_EQ(10u, s.Size());
    int a = 0, b = 0;
    TLVUnserializer u;
    u.Reset(buf, s.Size());
    EXPECT_TRUE(u.Popf("ii", &a, &b));
    EXPECT_EQ(2, b);

    // A block header needs 5 bytes of room.
    unsigned char small[4];
    s.Reset(small, sizeof small);
    // A 4-byte buffer is one byte short of a block header. A 5-byte buffer takes an empty block
    // whose length is 0.
    EXPECT_FALSE(s.Pushf("[]"));
    EXPECT_EQ(0u, s.Size());
    s.Reset(buf, 5);
    EXPECT_TRUE(s.Pushf("[]"));  // an empty block fits exactly
    EXPECT_EQ((Bytes{0x08, 0, 0, 0, 0}), Written(s));
}

// Every case must fail both an int16 Pop and an 's' Popf. Each fails for a different reason: the
// wrong tag, an int16 cut after one byte, a length cut after two of its four bytes, a length past
// the data, a zero length, or text with no closing zero.
TEST(TLVTest, FailedPopKeepsThePosition) {
    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {
        {"wrong tag", {0x03, 1, 0, 0, 0}},
        {"fixed item cut", {0x02, 1}},
        {"length cut", {0x07, 3, 0}},
        {"text beyond the data", {0x07, 9, 0, 0, 0, 'a', 0}},
        {"empty text", {0x07, 0, 0, 0, 0}},
        {"text without its zero", {0x07, 2, 0, 0, 0, 'a', 'b'}},
        {"empty data", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size heap copy, so a read past the data is caught.
        std::unique_ptr<unsigned char[]> data(new unsigned char[c.data.size() + 1]);
        // memcpy is skipped for empty data, whose data() may be null.
        if (!c.data.empty()) std::memcpy(data.get(), c.data.data(), c.data.size());
        TLVUnserializer u;
        u.Reset(data.get(), static_cast<unsigned int>(c.data.size()));
        int16_t h = 0;
        const char* text = "unchanged";
        EXPECT_FALSE(u.Pop(&h));
        EXPECT_FALSE(u.Popf("s", &text));
        EXPECT_STREQ("unchanged", text);
        // Only the "wrong tag" case holds an int. After two failed pops it must still read as 1,
        // which proves the read position never moved.
        if (!c.data.empty() && c.data[0] == 0x03) {
            int32_t i = 0;  // the position stayed: the int is still there
            EXPECT_TRUE(u.Pop(&i));
            EXPECT_EQ(1, i);
        }
    }
}

// The double 2.4 comes out as "2", while the float 2.5f keeps six decimals. The last case needs
// 310 characters: 309 integer digits of the largest double plus the minus sign, with no fraction.
TEST(TypeTransformTest, Texts) {
    EXPECT_STREQ("2", TypeTransform(2.4).ToString());
    EXPECT_STREQ("2.500000", TypeTransform(2.5f).ToString());
    EXPECT_STREQ("false", TypeTransform(false).ToString());
    EXPECT_STREQ("true", TypeTransform(true).ToString());
    EXPECT_STREQ("-7", TypeTransform(-7).ToString());
    EXPECT_STREQ("-12", TypeTransform(static_cast<short>(-12)).ToString());
    EXPECT_STREQ("4294967295", TypeTransform(4294967295u).ToString());
    EXPECT_STREQ("-9000000000", TypeTransform(-9000000000LL).ToString());
    // The longest text the buffer must hold.
    EXPECT_EQ(310u, std::strlen(TypeTransform(-1.7976931348623157e308).ToString()));
}

}  // namespace
