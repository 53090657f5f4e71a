// The byte buffer: growth, copies that own their bytes, and reads past the
// written bytes.
#include <gtest/gtest.h>

#include <string>

#include "kite/resource/ByteBuffer.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

// Copies size() bytes from contents(), so bytes past the written ones are never read and no
// terminator is needed.
std::string Held(const ByteBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.contents()), buffer.size());
}

TEST(ByteBufferTest, GrowsOnAppendAndCopiesOwnTheirBytes) {
    ByteBuffer buffer(2);
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.capacity(), 2u);
    buffer.append("ab", 2);
    buffer.append("cde", 3);
    buffer.append(nullptr, 0);
    // Capacity grows to exactly the 5 bytes held, not doubled, and appending zero bytes from null
    // changes nothing.
    EXPECT_EQ(buffer.capacity(), 5u);
    EXPECT_EQ(Held(buffer), "abcde");

    ByteBuffer copy(buffer);
    ByteBuffer assigned;
    assigned = buffer;
    // The original is cleared and refilled while the copy and the assigned buffer keep abcde, so
    // each one holds its own bytes.
    buffer.clear();
    buffer.append("Z", 1);
    EXPECT_EQ(Held(buffer), "Z");
    EXPECT_EQ(Held(copy), "abcde");
    EXPECT_EQ(Held(assigned), "abcde");

    ByteBuffer pot;
    pot.SetGrowToPowerOfTwo(true);
    pot.append("abcde", 5);
    // With power-of-two growth, 5 bytes get a capacity of 8.
    EXPECT_EQ(pot.capacity(), 8u);
    EXPECT_EQ(Held(pot), "abcde");
}

TEST(ByteBufferTest, ReadsPastTheWrittenBytesLogAndGiveNothing) {
    test::LogCapture log;
    ByteBuffer buffer(8);
    buffer.append("xyz", 3);
    char out[4] = {'-', '-', '-', '-'};

    buffer.read(out, 2);
    EXPECT_EQ(std::string(out, 2), "xy");
    EXPECT_EQ(buffer.notReadSize(), 1u);
    // Two bytes are asked for with one left: the read is logged, rpos stays at 2 and out still
    // holds xy.
    buffer.read(out, 2);  // one byte left
    EXPECT_TRUE(log.Contains("Read Len Error:BufferSize=3 ReadLen=2,pos=2"));
    EXPECT_EQ(buffer.rpos(), 2u);
    EXPECT_EQ(std::string(out, 2), "xy");

    EXPECT_EQ(buffer.read<char>(), 'z');
    // A typed read past the end gives 0 and logs.
    EXPECT_EQ(buffer.read<char>(), 0);
    EXPECT_TRUE(log.Contains("Read Type Error:BufferSize=3 TypeSize=1,pos=3"));
    EXPECT_EQ(buffer.rpos(), 4u);
    EXPECT_EQ(buffer.notReadSize(), 0u);
}

}  // namespace
}  // namespace kite
