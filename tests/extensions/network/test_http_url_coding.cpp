// URL coding of the HTTP client: the escapes, the decoder's forgiving
// handling of broken escapes, the 1 MiB cut, and per-thread results.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "enginesrc/common/platform/thread/thread.h"
#include "extensions/network/HttpUrlCoding.h"

namespace kite {
namespace extension {
namespace {

TEST(HttpUrlCoding, Encode) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a b&c=d", "a+b%26c%3Dd"},
        {"\xE4\xB8\xAD", "%E4%B8%AD"},
        {"a-b.c_d~e", "a%2Db%2Ec%5Fd%7Ee"},
        {"Az09", "Az09"},
        {"%41", "%2541"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(HttpUrlEncode(c.in), c.out) << c.in;
    EXPECT_STREQ(HttpUrlEncode(nullptr), "");
}

TEST(HttpUrlCoding, Decode) {
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"a+b%26c", "a b&c"},
        {"%4a", "J"},
        {"%4A", "J"},
        {"abc%", "abc"},
        {"abc%4", "abc"},
        {"%zzx", ""},        // non-digits give a zero byte, which ends the text
        {"%e4%b8%ad", "\xE4\xB8\xAD"},
    };
    for (const Case& c : cases) EXPECT_EQ(HttpUrlDecode(c.in), c.out) << c.in;
    EXPECT_STREQ(HttpUrlDecode(nullptr), "");
    EXPECT_EQ(ConvertChar('f'), 15);
    EXPECT_EQ(ConvertChar('g'), 0);
}

TEST(HttpUrlCoding, ResultsAreCutAtOneMebibyte) {
    const std::string letters(2 * 1024 * 1024, 'x');
    EXPECT_EQ(std::string(HttpUrlEncode(letters.c_str())).size(), 1048575u);
    EXPECT_EQ(std::string(HttpUrlDecode(letters.c_str())).size(), 1048575u);
    // An escape is never cut in half: 349,525 escapes fill 1,048,575.
    const std::string commas(400000, ',');
    std::string encoded = HttpUrlEncode(commas.c_str());
    EXPECT_EQ(encoded.size(), 1048575u);
    EXPECT_EQ(encoded.substr(encoded.size() - 3), "%2C");
    const std::string oneShort = std::string(1048574, 'x') + ",";
    EXPECT_EQ(std::string(HttpUrlEncode(oneShort.c_str())).size(), 1048574u);
}

TEST(HttpUrlCoding, EachThreadKeepsItsOwnResult) {
    const char* mine = HttpUrlEncode("main thread");
    std::string other;
    std::thread([&] { other = HttpUrlEncode("other thread"); }).join();
    EXPECT_STREQ(mine, "main+thread");
    EXPECT_EQ(other, "other+thread");
}

TEST(HttpUrlCoding, WorksOnAWorkerSizedStack) {
    // A thread of the resource workers' stack size must start and code.
    std::string result;
    Thread worker;
    ASSERT_TRUE(worker.Run(
        [](void* out) -> void* {
            *static_cast<std::string*>(out) = HttpUrlDecode(HttpUrlEncode("x y"));
            return nullptr;
        },
        &result, 102400));
    ASSERT_TRUE(worker.Join());
    EXPECT_EQ(result, "x y");
}

}  // namespace
}  // namespace extension
}  // namespace kite
