// Growth that would carry a byte buffer's size or capacity past 32 bits is
// refused: nothing is written, the bytes and the block stay, and a line is
// logged. (A wrapped size would reserve a small block and copy past it.)
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kite/resource/ByteBuffer.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

TEST(ByteBufferGrowthTest, GrowthPastThirtyTwoBitsIsRefused) {
    struct Case {
        const char* name;
        bool powerOfTwo;
        bool viaReserve;
        uint32_t amount;  // bytes appended, or the capacity asked for
        const char* logged;
    };
    const Case cases[] = {
        {"append wraps the size", false, false, UINT32_MAX - 4, "cannot append"},
        {"append of the largest count", false, false, UINT32_MAX, "cannot append"},
        {"power of two of a size above 2^31", true, true, 0x80000001u, "cannot reserve"},
        {"append whose power of two wraps", true, false, 0x80000000u, "cannot reserve"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        ByteBuffer buffer;
        buffer.SetGrowToPowerOfTwo(c.powerOfTwo);
        buffer.append("hello", 5);
        const uint32_t capacity = buffer.capacity();
        const uint8_t* block = buffer.contents();
        // The source is never read when the growth is refused.
        static const char kTiny[1] = {'x'};
        if (c.viaReserve) {
            buffer.reserve(c.amount);
        } else {
            buffer.append(kTiny, c.amount);
        }
        EXPECT_EQ(buffer.size(), 5u);
        EXPECT_EQ(buffer.capacity(), capacity);
        EXPECT_EQ(buffer.contents(), block);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.contents()), buffer.size()), "hello");
        EXPECT_TRUE(log.Contains(c.logged));
        buffer.append("!", 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.contents()), buffer.size()), "hello!")
            << "the buffer still works";
    }
}

}  // namespace
}  // namespace kite
