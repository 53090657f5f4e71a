/*
 * Tests Buffer, an owned byte array, through resize, grow_to, release and copying. Filled loads a
 * string's bytes, and Text reads back a chosen count of them, so each check compares the prefix
 * that must survive.
 */
#include "enginesrc/common/buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

Buffer Filled(const std::string& text) {
    Buffer b;
    EXPECT_TRUE(b.resize(text.size()));
    std::memcpy(b.ptr(), text.data(), text.size());
    return b;
}

std::string Text(const Buffer& b, unsigned int n) { return std::string(reinterpret_cast<const char*>(b.ptr()), n); }

TEST(Buffer, ResizeKeepsTheCommonPrefix) {
    Buffer b = Filled("abcdef");
    ASSERT_TRUE(b.resize(3));
    EXPECT_EQ(3u, b.size());
    EXPECT_EQ("abc", Text(b, 3));
    ASSERT_TRUE(b.resize(10));
    EXPECT_EQ(10u, b.size());
    EXPECT_EQ("abc", Text(b, 3));

    ASSERT_TRUE(b.grow_to(4));
    EXPECT_EQ(10u, b.size()) << "grow_to never shrinks";
    ASSERT_TRUE(b.grow_to(12));
    EXPECT_EQ(12u, b.size());
    EXPECT_EQ("abc", Text(b, 3));

    ASSERT_TRUE(b.resize(0));
    EXPECT_EQ(0u, b.size());
    EXPECT_NE(nullptr, b.ptr()) << "size 0 still holds an array";
    EXPECT_EQ(0, b.release());
    EXPECT_EQ(nullptr, b.ptr());
}

TEST(Buffer, SizesBeyondThirtyTwoBitsAreRefused) {
    if (sizeof(unsigned long) <= 4) GTEST_SKIP() << "unsigned long cannot exceed 32 bits here";
    Buffer b = Filled("abc");
    // With a 64-bit unsigned long, 0x100000003 cut to 32 bits is 3. The call must be refused and
    // leave size 3 and "abc" untouched.
    EXPECT_FALSE(b.resize(0x100000003ul)) << "would wrap to 3 bytes";
    EXPECT_EQ("abc", Text(b, b.size()));
}

TEST(Buffer, CopiesOwnTheirBytes) {
    Buffer a = Filled("hello");
    Buffer b(a);
    Buffer c;
    c = a;
    b.ptr()[0] = 'j';
    c.ptr()[0] = 'c';
    EXPECT_EQ("hello", Text(a, 5));
    EXPECT_EQ("jello", Text(b, 5));
    EXPECT_EQ("cello", Text(c, 5));

    Buffer& self = a;
    a = self;
    EXPECT_EQ("hello", Text(a, 5)) << "assignment to itself must keep the bytes";

    Buffer empty;
    // Unlike resize(0) above, which keeps an array, assigning an empty buffer leaves a null
    // pointer.
    a = empty;
    EXPECT_EQ(0u, a.size());
    EXPECT_EQ(nullptr, a.ptr());
}

}  // namespace
