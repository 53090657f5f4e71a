// The glyph cache on the headless context.
//
//   BM_SetString     one frame of a 20-character glyph-cache label whose
//                    glyphs are all cached: a new text, then its visit and
//                    glFinish; in the same run the same texts on a
//                    system-font label (CCLabelTTF), which renders a texture
//                    for each. Counters: ftc_us, ttf_us per frame (the
//                    engine's side, GL finished outside the clock), ratio
//                    (ftc / ttf), ratio_finished (whole frames ended by
//                    glFinish), allocs per text change of the glyph label.
//                    Where the glyph label's time goes: ftc_set_us, the text
//                    change alone (the label rebuilds there; the system-font
//                    label only marks itself), and ftc_redraw_us, a second
//                    visit straight after with nothing changed (the driver's
//                    cost of the draw once its state is set, outside ftc_us).
//                    The autorelease pool drains after each frame, as the
//                    main loop's does.
//   BM_NewGlyph/N    with N glyphs cached already, a one-character label
//                    given a never-used unit and visited: the cost of a
//                    glyph new to the font. Counters: us and draws per new
//                    glyph.
//   BM_FtcLong/N     a glyph-cache label made with N KiB of Latin text whose
//                    glyphs are all cached, and drawn once. Counters, per
//                    character: ns (creation and the first frame, process
//                    CPU time), draw_ns (the frame alone), rss_bytes (the
//                    process's resident growth over the same span, the
//                    allocator trimmed before), release_ns (letting the
//                    label go). Glyphs are made for one atlas's worth of
//                    units (16384): below it a linear label costs the same
//                    per character at every N, past it less.
//   BM_Packer        an add and remove pair on the glyph packer holding 500
//                    rectangles, against a simple shelf packer doing the
//                    same pairs (same run). Counters: packer_ns, shelf_ns,
//                    ratio.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/gl_stage.h"
#include "bench/process_figures.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/label_nodes/CCLabelFTC.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/misc_nodes/CCFontCache.h"
#include "kite/misc_nodes/RectFiller.h"
#include "kite/support/ccUTF8.h"
#include "tests/support/gl_call_counter.h"

namespace {
std::atomic<long> g_allocs{0};
}  // namespace

__attribute__((noinline)) void* operator new(size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](size_t n) { return operator new(n); }
// The nothrow forms too: left to the runtime (a sanitizer's, say), what they
// hand out would come back through the free below.
__attribute__((noinline)) void* operator new(size_t n, const std::nothrow_t&) noexcept {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
__attribute__((noinline)) void* operator new[](size_t n, const std::nothrow_t& tag) noexcept {
    return operator new(n, tag);
}
// Kept out of line, so the compiler pairs them with the operator new above
// rather than with malloc.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace kite;
using Clock = std::chrono::steady_clock;

const char* const kFont = "DejaVu Sans";

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void Visit(CCNode* node) {
    kmGLPushMatrix();
    kmGLLoadIdentity();
    node->visit();
    kmGLPopMatrix();
}

void Frame(CCNode* node) {
    Visit(node);
    glFinish();
}

std::string Utf8(unsigned code) {
    char bytes[3];
    return std::string(bytes, size_t(cc_unichar_to_utf8(static_cast<unsigned short>(code), bytes)));
}

void BM_SetString(benchmark::State& state) {
    CCDirector* director = nullptr;
    auto context = bench::OpenDirectorStage(state, 256, 64, &director);
    if (!context) return;
    CCPoolManager::sharedPoolManager()->push();
    // Texts of 20 characters from one alphabet, all cached by the first pass.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789";
    std::vector<std::string> texts;
    for (int t = 0; t < 16; ++t) {
        std::string text;
        for (int i = 0; i < 20; ++i) text += alphabet[size_t(t * 7 + i * 3) % alphabet.size()];
        texts.push_back(text);
    }
    CCLabelFTC* ftc = CCLabelFTC::create("", kFont, 20, 400);
    CCLabelTTF* ttf = CCLabelTTF::create("", kFont, 20, 400);
    ftc->retain();
    ttf->retain();
    for (const std::string& t : texts) ftc->setString(t.c_str());
    // Timed twice: the engine's side alone (the text and the visit, GL's
    // queued work finished outside the clock), and the whole frame with
    // glFinish, where llvmpipe's fixed cost per frame weighs on both.
    double ftcUs = 0, ttfUs = 0, ftcFinUs = 0, ttfFinUs = 0, ftcSetUs = 0, ftcRedrawUs = 0;
    long allocs = 0;
    size_t i = 0;
    for (auto _ : state) {
        const char* text = texts[i++ % texts.size()].c_str();
        const char* other = texts[(i + 5) % texts.size()].c_str();
        const long before = g_allocs.load();
        auto t0 = Clock::now();
        ftc->setString(text);
        allocs += g_allocs.load() - before;
        auto ftcSet = Clock::now();
        Visit(ftc);
        auto t1 = Clock::now();
        Visit(ftc);
        auto redrawn = Clock::now();
        glFinish();
        auto t2 = Clock::now();
        ttf->setString(text);
        Visit(ttf);
        auto t3 = Clock::now();
        glFinish();
        auto t4 = Clock::now();
        ftc->setString(other);
        Frame(ftc);
        auto t5 = Clock::now();
        ttf->setString(other);
        Frame(ttf);
        auto t6 = Clock::now();
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        ftcSetUs += Us(ftcSet - t0);
        ftcRedrawUs += Us(redrawn - t1);
        ftcUs += Us(t1 - t0);
        ttfUs += Us(t3 - t2);
        ftcFinUs += Us(t5 - t4);
        ttfFinUs += Us(t6 - t5);
    }
    const double n = double(state.iterations());
    state.counters["ftc_us"] = ftcUs / n;
    state.counters["ttf_us"] = ttfUs / n;
    state.counters["ratio"] = ftcUs / ttfUs;
    state.counters["ratio_finished"] = ftcFinUs / ttfFinUs;
    state.counters["ftc_set_us"] = ftcSetUs / n;
    state.counters["ftc_redraw_us"] = ftcRedrawUs / n;
    state.counters["allocs"] = double(allocs) / n;
    ftc->release();
    ttf->release();
    CCPoolManager::sharedPoolManager()->pop();
    CCFontCacheManager::PurgeFontCacheManager();
    director->end();
    director->mainLoop();
}
BENCHMARK(BM_SetString)->Unit(benchmark::kMicrosecond)->Iterations(400);

void BM_NewGlyph(benchmark::State& state) {
    CCDirector* director = nullptr;
    auto context = bench::OpenDirectorStage(state, 64, 64, &director);
    if (!context) return;
    CCPoolManager::sharedPoolManager()->push();
    const unsigned cached = unsigned(state.range(0));
    CCLabelFTC* label = CCLabelFTC::create("", kFont, 12, 400);
    label->retain();
    // Fill the cache with `cached` CJK glyphs, eight to a text.
    unsigned next = 0x4E00;
    for (unsigned done = 0; done < cached; done += 8) {
        std::string text;
        for (unsigned k = 0; k < 8 && done + k < cached; ++k) text += Utf8(next++);
        label->setString(text.c_str());
    }
    double us = 0;
    long draws = 0;
    for (auto _ : state) {
        const std::string text = Utf8(next++);
        kite::test::ResetGLCallCounts();
        auto t0 = Clock::now();
        label->setString(text.c_str());
        Frame(label);
        us += Us(Clock::now() - t0);
        draws += long(kite::test::GLCallCount(kite::test::kGLDrawElements) +
                      kite::test::GLCallCount(kite::test::kGLDrawArrays));
    }
    const double n = double(state.iterations());
    state.counters["us"] = us / n;
    state.counters["draws"] = double(draws) / n;
    label->release();
    CCPoolManager::sharedPoolManager()->pop();
    CCFontCacheManager::PurgeFontCacheManager();
    director->end();
    director->mainLoop();
}
BENCHMARK(BM_NewGlyph)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond)->Iterations(200);

using bench::ProcessCpuNs;
using bench::ResidentBytes;

void BM_FtcLong(benchmark::State& state) {
    CCDirector* director = nullptr;
    auto context = bench::OpenDirectorStage(state, 256, 64, &director);
    if (!context) return;
    CCPoolManager::sharedPoolManager()->push();
    const std::string sentence = "The caravan leaves the north gate at dawn, bring your sword and some bread. ";
    const size_t bytes = size_t(state.range(0)) * 1024;
    std::string text;
    text.reserve(bytes);
    while (text.size() < bytes) text.append(sentence, 0, std::min(sentence.size(), bytes - text.size()));
    // Every glyph in the cache, and the drawing's shaders built, before the
    // clock starts.
    Frame(CCLabelFTC::create(sentence.c_str(), kFont, 12, 400));
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    double ns = 0, rss = 0, releaseNs = 0, drawNs = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const long before = ResidentBytes();
        const double t0 = ProcessCpuNs();
        CCLabelFTC* label = CCLabelFTC::create(text.c_str(), kFont, 12, 400);
        label->retain();
        const double built = ProcessCpuNs();
        Frame(label);
        const double t1 = ProcessCpuNs();
        drawNs += t1 - built;
        rss += double(ResidentBytes() - before);
        label->release();
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
        const double t2 = ProcessCpuNs();
        ns += t1 - t0;
        releaseNs += t2 - t1;
    }
    const double chars = double(text.size()) * double(state.iterations());
    state.counters["ns"] = ns / chars;
    state.counters["rss_bytes"] = rss / chars;
    state.counters["release_ns"] = releaseNs / chars;
    state.counters["draw_ns"] = drawNs / chars;
    CCPoolManager::sharedPoolManager()->pop();
    CCFontCacheManager::PurgeFontCacheManager();
    director->end();
    director->mainLoop();
}
BENCHMARK(BM_FtcLong)->Arg(4)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(1);

// Rows of the height of their first rectangle, filled left to right; a
// removal only forgets the id. What a packer without a tree costs.
class ShelfPacker {
public:
    explicit ShelfPacker(int side) : m_side(side) {}
    uint64_t Add(int w, int h) {
        for (Shelf& s : m_shelves)
            if (s.height >= h && s.used + w <= m_side) return Place(s, w);
        if (m_top + h > m_side) {
            m_shelves.clear();  // start over: the benchmark's pairs never run out
            m_top = 0;
        }
        m_shelves.push_back({m_top, h, 0});
        m_top += h;
        return Place(m_shelves.back(), w);
    }
    bool Remove(uint64_t id) { return m_ids.erase(id) != 0; }

private:
    struct Shelf {
        int y, height, used;
    };
    uint64_t Place(Shelf& s, int w) {
        const uint64_t id = ++m_last;
        m_ids[id] = (uint64_t(s.used) << 32) | uint32_t(s.y);
        s.used += w;
        return id;
    }
    int m_side;
    int m_top = 0;
    uint64_t m_last = 0;
    std::vector<Shelf> m_shelves;
    std::unordered_map<uint64_t, uint64_t> m_ids;
};

void BM_Packer(benchmark::State& state) {
    std::mt19937 rng(7);
    RectFiller packer;
    packer.Init(1024, 1024);
    ShelfPacker shelf(1024);
    std::vector<uint64_t> live, shelfLive;
    for (int i = 0; i < 500; ++i) {
        const int w = 8 + int(rng() % 16), h = 16 + int(rng() % 8);
        live.push_back(packer.AddRect(w, h).first);
        shelfLive.push_back(shelf.Add(w, h));
    }
    double packerNs = 0, shelfNs = 0;
    size_t at = 0;
    for (auto _ : state) {
        const int w = 8 + int(rng() % 16), h = 16 + int(rng() % 8);
        at = (at + 1) % live.size();
        auto t0 = Clock::now();
        packer.RemoveRect(live[at]);
        live[at] = packer.AddRect(w, h).first;
        auto t1 = Clock::now();
        shelf.Remove(shelfLive[at]);
        shelfLive[at] = shelf.Add(w, h);
        auto t2 = Clock::now();
        packerNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        shelfNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        benchmark::DoNotOptimize(live[at]);
    }
    const double n = double(state.iterations());
    state.counters["packer_ns"] = packerNs / n;
    state.counters["shelf_ns"] = shelfNs / n;
    state.counters["ratio"] = packerNs / shelfNs;
}
BENCHMARK(BM_Packer);

}  // namespace

BENCHMARK_MAIN();
