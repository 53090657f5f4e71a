// Small hostile files and texts stay cheap: a 23-byte run-length TGA that
// claims 32767 x 16383 pixels is refused without a pixel buffer, for what an
// honest 2 x 2 image of the same size costs to read (in processor time),
// and the markup parser takes thousands of never-closed tags, with line
// breaks inside them, in memory linear in the text: its peak heap use
// (counted by this executable's allocator) and its segment count are
// bounded by the input's size.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "kite/support/CCMiniHtmlParser.h"
#include "kite/support/TGAImage.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/time_bounds.h"
#include "tests/support/tsan_build.h"

// ThreadSanitizer's runtime (clang's, linked statically) brings its own
// global operator new and delete, so that build counts nothing here and the
// memory check is left out; the segment count still bounds the parser.
#define KITE_COUNTED_NEW (!KITE_TEST_TSAN)

namespace {
// Live and peak bytes of every operator new of this executable while
// counting is on; the size goes in front of each block.
std::atomic<bool> g_counting{false};
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

#if KITE_COUNTED_NEW
void* CountedNew(std::size_t size) {
    auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (!block) throw std::bad_alloc();
    *block = size;
    if (g_counting) {
        const long long live = g_live += static_cast<long long>(size);
        long long peak = g_peak;
        while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
        }
    }
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void CountedDelete(void* p) {
    if (!p) return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - sizeof(std::max_align_t));
    if (g_counting) g_live -= static_cast<long long>(*block);
    std::free(block);
}
#endif
}  // namespace

#if KITE_COUNTED_NEW
void* operator new(std::size_t size) { return CountedNew(size); }
void* operator new[](std::size_t size) { return CountedNew(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedNew(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountedDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountedDelete(p); }
void operator delete(void* p) noexcept { CountedDelete(p); }
void operator delete[](void* p) noexcept { CountedDelete(p); }
void operator delete(void* p, std::size_t) noexcept { CountedDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedDelete(p); }
#endif

namespace kite {
namespace {

TEST(HostileText, TinyRunLengthTgaClaimingAHugeImageIsRefusedAtOnce) {
    // Header: type 10, 32767 x 16383, 32 bits; then one repeat packet of
    // 128 pixels. 23 bytes in all.
    std::string file(18, '\0');
    file[2] = 10;
    file[12] = '\xff', file[13] = 0x7f;
    file[14] = '\xff', file[15] = 0x3f;
    file[16] = 32;
    file += std::string("\xff\x01\x02\x03\x04", 5);
    ASSERT_EQ(file.size(), 23u);
    // The same 23 bytes of an honest 2 x 2 image: one repeat packet of 4.
    std::string small = file;
    small[12] = 2, small[13] = 0;
    small[14] = 2, small[15] = 0;
    small[18] = '\x83';
    test::ScratchDir dir;
    const std::string path = dir.Write("huge.tga", file);
    const std::string smallPath = dir.Write("small.tga", small);

    // Each the least of three loads in this thread's processor time (the
    // first load also sets up the file utilities): the refusal costs what
    // reading the honest image costs, not what its claim would.
    const double honest = test::LeastThreadCpuMs([&] {
        sImageTGA* tga = tgaLoad(smallPath.c_str());
        ASSERT_NE(tga, nullptr);
        EXPECT_EQ(tga->status, kTgaOk);
        tgaDestroy(tga);
    });
    const double refused = test::LeastThreadCpuMs([&] {
        sImageTGA* tga = tgaLoad(path.c_str());
        ASSERT_NE(tga, nullptr);
        EXPECT_EQ(tga->status, kTgaShortData);
        EXPECT_EQ(tga->imageData, nullptr);
        tgaDestroy(tga);
    });
    EXPECT_TRUE(test::CpuAtMostTimes(refused, 10, honest));
}

std::string Repeat(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

TEST(HostileText, MarkupParserStaysLinearOnNeverClosedTags) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"<a><br> x 8000", Repeat("<a><br>", 8000)},
        {"<a> x 32000", Repeat("<a>", 32000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCMiniHtmlParser parser;
        g_live = 0;
        g_peak = 0;
        g_counting = true;
        const size_t segments = parser.Parse(c.text.c_str()).size();
        g_counting = false;
        const long long input = static_cast<long long>(c.text.size());
        if (KITE_COUNTED_NEW)
            EXPECT_LT(g_peak.load(), 16 * input) << "peak " << g_peak.load() << " bytes, " << segments << " segments";
        EXPECT_LE(static_cast<long long>(segments), input / 2);
    }
}

}  // namespace
}  // namespace kite
