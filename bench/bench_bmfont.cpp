// The labels' costs on the headless context, each against a baseline doing
// the same work in the same run.
//
//   BM_SetString/200      setString of 200 characters on a label with a
//                         width (three glyph builds and a wrap) against one
//                         without (two builds): width_us, plain_us per
//                         call, ratio (width / plain).
//   BM_RescaleEveryFrame  a 40-character label whose scale changes every
//                         frame, as a running scale action does (a full
//                         updateLabel each time), against the same label
//                         moved every frame; each frame is the setter and a
//                         visit (the quads drawn, by llvmpipe, about the
//                         same): rescale_us, move_us, ratio (rescale / move),
//                         and update_us, the rescale's setter alone.
//   BM_LabelAtlas/200     setString of 200 bytes on a character-map label
//                         against a plain loop filling the same 96-byte
//                         quads: label_us, plain_us, ratio (label / plain).
//
// The font and map are written at start into a temporary folder: glyphs of
// 8 x 12 pixels for the printable ASCII codes, lines 14 high, and a map of
// 16 x 24 cells from "0".
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/label_nodes/CCBMFontConfiguration.h"
#include "kite/label_nodes/CCLabelAtlas.h"
#include "kite/label_nodes/CCLabelBMFont.h"
#include "kite/platform/CCImage.h"
#include "kite/textures/CCTextureBase.h"
#include "kite/textures/CCTextureCache.h"
#include "bench/gl_stage.h"
#include "linux/gl/GLContext.h"
#include "tests/support/test_view.h"

namespace {

using namespace kite;
using Clock = std::chrono::steady_clock;

constexpr int kView = 256;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void SavePng(const std::string& path, int w, int h) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 255);
    CCImage image;
    image.initWithImageData(rgba.data(), static_cast<int>(rgba.size()), CCImage::kFmtRawData, w, h, 8);
    image.saveToFile(path.c_str(), false);
}

// The font and the character map, in a folder removed at the end.
class Fixtures {
public:
    Fixtures() {
        char pattern[] = "/tmp/kite-bench-bmfont-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        m_dir = pattern;
        SavePng(m_dir + "/font.png", 96 * 9, 13);
        std::ofstream fnt(font());
        fnt << "info face=\"bench\" size=12 padding=0,0,0,0\n"
               "common lineHeight=14 base=12 scaleW=864 scaleH=13 pages=1\n"
               "page id=0 file=\"font.png\"\n";
        for (int code = 32; code < 127; ++code)
            fnt << "char id=" << code << " x=" << (code - 32) * 9 << " y=0 width=8 height=12 xoffset=0 yoffset=1"
                << " xadvance=9 page=0 chnl=15\n";
        SavePng(m_dir + "/map.png", 160, 48);
        std::ofstream plist(map());
        plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                 "<key>version</key><integer>1</integer>\n"
                 "<key>textureFilename</key><string>map.png</string>\n"
                 "<key>itemWidth</key><integer>16</integer>\n"
                 "<key>itemHeight</key><integer>24</integer>\n"
                 "<key>firstChar</key><integer>48</integer>\n</dict>\n</plist>\n";
    }
    ~Fixtures() {
        std::error_code ignored;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
    }
    std::string font() const { return m_dir + "/font.fnt"; }
    std::string map() const { return m_dir + "/map.plist"; }

private:
    std::string m_dir;
};

// A headless context and a director with the 2D projection, for one run.
class Stage {
public:
    bool Open(benchmark::State& state) {
        m_context = bench::OpenDirectorStage(state, kView, kView, &m_director);
        if (!m_context) return false;
        CCTextureBase::setCachedMaker(
            [](const char* path) -> CCTextureBase* { return CCTextureCache::sharedTextureCache()->addImage(path); });
        CCPoolManager::sharedPoolManager()->push();
        return true;
    }
    ~Stage() {
        if (!m_director) return;
        CCPoolManager::sharedPoolManager()->pop();
        FNTConfigRemoveCache();
        CCTextureCache::purgeSharedTextureCache();
        CCPoolManager::purgePoolManager();
        m_director->end();
        m_director->mainLoop();
        CCTextureBase::setCachedMaker(nullptr);
    }

private:
    std::unique_ptr<GLContext> m_context;
    CCDirector* m_director = nullptr;
};

// Words of 3 to 8 letters and spaces, `length` characters, from a seed.
std::string Text(size_t length, unsigned seed) {
    std::string out;
    unsigned state = seed * 2654435761u + 1;
    while (out.size() < length) {
        state = state * 1103515245u + 12345u;
        const size_t word = 3 + (state >> 16) % 6;
        for (size_t i = 0; i < word && out.size() < length; ++i) out += static_cast<char>('a' + (state >> (i + 8)) % 26);
        if (out.size() < length) out += ' ';
    }
    return out;
}

void BM_SetString(benchmark::State& state) {
    Fixtures files;
    Stage stage;
    if (!stage.Open(state)) return;
    const size_t n = static_cast<size_t>(state.range(0));
    const std::string texts[2] = {Text(n, 1), Text(n, 2)};
    CCLabelBMFont* wrapped = CCLabelBMFont::create(texts[0].c_str(), files.font().c_str(), 200);
    CCLabelBMFont* plain = CCLabelBMFont::create(texts[0].c_str(), files.font().c_str());
    if (!wrapped || !plain) {
        state.SkipWithError("the label cannot be made");
        return;
    }
    double widthUs = 0, plainUs = 0;
    int i = 0;
    for (auto _ : state) {
        const char* text = texts[++i & 1].c_str();
        const Clock::time_point t0 = Clock::now();
        wrapped->setString(text);
        const Clock::time_point t1 = Clock::now();
        plain->setString(text);
        const Clock::time_point t2 = Clock::now();
        widthUs += Us(t1 - t0);
        plainUs += Us(t2 - t1);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["width_us"] = widthUs / iterations;
    state.counters["plain_us"] = plainUs / iterations;
    state.counters["ratio"] = plainUs > 0 ? widthUs / plainUs : 0;
}
BENCHMARK(BM_SetString)->Arg(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RescaleEveryFrame(benchmark::State& state) {
    Fixtures files;
    Stage stage;
    if (!stage.Open(state)) return;
    CCLabelBMFont* label = CCLabelBMFont::create(Text(40, 3).c_str(), files.font().c_str());
    if (!label) {
        state.SkipWithError("the label cannot be made");
        return;
    }
    double rescaleUs = 0, updateUs = 0, moveUs = 0;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // Small steps keep the pixels drawn the same in both halves, so
        // the difference is the label's own work.
        const float t = static_cast<float>(frame & 1);
        const Clock::time_point t0 = Clock::now();
        label->setScale(1.0f + 0.02f * t);
        const Clock::time_point ta = Clock::now();
        label->visit();
        const Clock::time_point t1 = Clock::now();
        label->setPosition(CCPoint(2 * t, -t));
        label->visit();
        const Clock::time_point t2 = Clock::now();
        rescaleUs += Us(t1 - t0);
        updateUs += Us(ta - t0);
        moveUs += Us(t2 - t1);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    glFinish();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["rescale_us"] = rescaleUs / iterations;
    state.counters["update_us"] = updateUs / iterations;
    state.counters["move_us"] = moveUs / iterations;
    state.counters["ratio"] = moveUs > 0 ? rescaleUs / moveUs : 0;
}
BENCHMARK(BM_RescaleEveryFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LabelAtlas(benchmark::State& state) {
    Fixtures files;
    Stage stage;
    if (!stage.Open(state)) return;
    const size_t n = static_cast<size_t>(state.range(0));
    std::string texts[2];
    for (size_t i = 0; i < n; ++i) {
        texts[0] += static_cast<char>('0' + i % 20);
        texts[1] += static_cast<char>('0' + (i * 7) % 20);
    }
    CCLabelAtlas* label = CCLabelAtlas::create(texts[0].c_str(), files.map().c_str());
    if (!label) {
        state.SkipWithError("the label cannot be made");
        return;
    }
    // The baseline: the same quads, worked out and stored by a plain loop.
    std::vector<ccV3F_C4B_T2F_Quad> quads(n);
    const ccColor4B white = {255, 255, 255, 255};
    auto fill = [&](const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned cell = (static_cast<unsigned char>(text[i]) - 48u) & 0xFFu;
            const float left = static_cast<float>(cell % 10) * 0.1f, top = static_cast<float>(cell / 10) * 0.5f;
            const float x0 = static_cast<float>(i * 16), x1 = x0 + 16;
            ccV3F_C4B_T2F_Quad& q = quads[i];
            q.tl = {{x0, 24, 0}, white, {left, top}};
            q.bl = {{x0, 0, 0}, white, {left, top + 0.5f}};
            q.tr = {{x1, 24, 0}, white, {left + 0.1f, top}};
            q.br = {{x1, 0, 0}, white, {left + 0.1f, top + 0.5f}};
        }
        benchmark::DoNotOptimize(quads.data());
    };
    double labelUs = 0, plainUs = 0;
    int i = 0;
    for (auto _ : state) {
        const std::string& text = texts[++i & 1];
        const Clock::time_point t0 = Clock::now();
        label->setString(text.c_str());
        const Clock::time_point t1 = Clock::now();
        fill(text);
        const Clock::time_point t2 = Clock::now();
        labelUs += Us(t1 - t0);
        plainUs += Us(t2 - t1);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["label_us"] = labelUs / iterations;
    state.counters["plain_us"] = plainUs / iterations;
    state.counters["ratio"] = plainUs > 0 ? labelUs / plainUs : 0;
}
BENCHMARK(BM_LabelAtlas)->Arg(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
