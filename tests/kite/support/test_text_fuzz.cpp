// Seeded random byte strings through every function that reads script,
// server or file text byte by byte. Run under AddressSanitizer+UBSan, a
// read past the text or an endless loop shows here. KITE_FUZZ_ITERATIONS
// sets the count (the CTest run uses a smaller default).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "kite/support/CCMiniHtmlParser.h"
#include "kite/support/StrUtil.h"
#include "kite/support/ccUTF8.h"

namespace kite {
namespace {

long Iterations() {
    const char* env = std::getenv("KITE_FUZZ_ITERATIONS");
    return env ? std::atol(env) : 200000;
}

// Half the strings are raw bytes; half come from the bytes the parsers look
// at, so tags, quotes, paths and UTF-8 lead bytes meet often.
std::string RandomText(std::mt19937& rng) {
    static const char kAlphabet[] = "<>/='\"\\ .*,|ab_\t\x80\xBF\xC3\xE4\xF0\xF8\xFC\xFE";
    std::uniform_int_distribution<int> length(0, 48);
    std::uniform_int_distribution<int> byte(1, 255);
    std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
    const bool raw = rng() & 1;
    std::string s(static_cast<size_t>(length(rng)), ' ');
    for (char& c : s) c = raw ? static_cast<char>(byte(rng)) : kAlphabet[pick(rng)];
    if (rng() % 8 == 0 && !s.empty()) s.resize(rng() % s.size());  // a cut sequence at the end
    if (!s.empty() && rng() % 4 == 0) s.insert(static_cast<size_t>(rng() % s.size()), "<br>");
    return s;
}

TEST(TextFuzzTest, RandomBytesThroughTextFunctions) {
    std::mt19937 rng(20240611u);
    CCMiniHtmlParser parser;
    const long n = Iterations();
    for (long i = 0; i < n; ++i) {
        const std::string text = RandomText(rng);
        const std::string other = RandomText(rng);
        const char* p = text.c_str();
        const int size = static_cast<int>(text.size());

        cc_utf8_strlen(p, -1);
        // A limited count gets exactly its limit's bytes and no terminator.
        const int limit = size ? static_cast<int>(rng() % (size + 1)) : 0;
        std::unique_ptr<char[]> exact(new char[limit ? limit : 1]);
        std::memcpy(exact.get(), p, static_cast<size_t>(limit));
        cc_utf8_strlen(exact.get(), limit);

        std::unique_ptr<unsigned short[]> units(cc_utf8_to_utf16(p));
        ASSERT_NE(nullptr, units);

        const std::string sub = get_sub_utf_str(p, static_cast<int>(rng() % 64) - 4, static_cast<int>(rng() % 16) - 2);
        ASSERT_EQ(0, text.compare(0, sub.size(), sub)) << "not a prefix";

        const std::string delims = other.substr(0, 3);
        if (!delims.empty()) {
            for (const std::string& piece : StrUtil::split(text, delims, 0, false))
                ASSERT_EQ(std::string::npos, piece.find_first_of(delims));
        }
        StrUtil::split(text, delims, rng() % 4, rng() & 1);
        StrUtil::tokenise(text, delims.substr(0, 2), delims.size() > 2 ? delims.substr(2) : "", rng() % 4);

        ASSERT_LE(StrUtil::normalizeFilePath(text, rng() & 1).size(), text.size());
        StrUtil::match(text, other, rng() & 1);

        parser.Parse(p);
    }
}

}  // namespace
}  // namespace kite
