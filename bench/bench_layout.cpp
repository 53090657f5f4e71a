// What building an interface screen from its layout text costs, and where
// the time goes: a generated layout of N controls with 10 properties each
// (containers, labels with a text, sprites and nine-slice sprites naming an
// image, buttons with a title) built from memory with
// LoadControlLayoutforData on the headless stage, then released.
//
// BM_Build/N builds the layout; BM_RawSax/N is its baseline in the same run:
// a libxml2 SAX2 push parse of the same bytes whose callbacks only copy each
// attribute value, i.e. what reading the text costs before anything is made.
// Counters (per build): build_ms, sax_ms (measured alongside in the same
// iterations), ratio (build / sax), and the split of the build through the
// loader's step hooks: factory_ms (making the controls), property_ms
// (applying the values, language look-ups included) and endstep_ms (labels
// rendering their text, buttons and rich labels laying out). The rest is the
// parse and the registry. No aim: the split is the point, and rendering the
// labels' text is expected to take the largest share.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <chrono>
#include <cstring>
#include <string>

#include "bench/gl_stage.h"
#include "extensions/GUI/CCControlAuxiliary/CCControlLayoutAuxiliary.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/TextureServices.h"
#include "tests/extensions/GUI/layout_files.h"

namespace {

using Clock = std::chrono::steady_clock;
using kite::extension::CCControlLayoutAuxiliary;

// Ten properties of each kind of control, by type.
std::string GeneratedLayout(int controls) {
    kite::test::LayoutWriter w;
    w.Window("CCControl", "screen");
    for (const char* p : {"ContentSize", "Position", "AnchorPoint", "Visible", "ScaleX", "ScaleY", "SkewX",
                          "SkewY", "Zorder", "TouchEnabled"})
        w.Property(p, std::strcmp(p, "Visible") == 0 || std::strcmp(p, "TouchEnabled") == 0 ? "true" : "{1, 1}");
    int open = 1;
    for (int i = 1; i < controls; ++i) {
        const std::string name = "c" + std::to_string(i);
        const std::string at = "{" + std::to_string(i % 40 * 10) + ", " + std::to_string(i / 40 * 20) + "}";
        switch (i % 5) {
            case 0:  // a container holding the next ones, closed every 20
                if (open > 3) {
                    w.End();
                    --open;
                }
                w.Window("CCControl", name.c_str());
                ++open;
                for (const char* p : {"ScaleX", "ScaleY", "SkewX", "SkewY", "Zorder", "RotationX", "RotationY"})
                    w.Property(p, "1");
                w.Property("Position", at).Property("ContentSize", "{100, 40}").Property("Visible", "true");
                continue;
            case 1:
                w.Window("CCLabelTTF", name.c_str())
                    .Property("String", "Label " + name)
                    .Property("FontName", "DejaVu Sans")
                    .Property("FontSize", "14")
                    .Property("FontColor", "FFFFFF00")
                    .Property("HorizontalAlignment", "kCCTextAlignmentCenter");
                break;
            case 2:
                w.Window("CCSprite", name.c_str())
                    .Property("Image", "ui/icon.png:main")
                    .Property("FlipX", "true")
                    .Property("Opacity", "200")
                    .Property("Color", "FFFF8000")
                    .Property("FlipY", "false");
                break;
            case 3:
                w.Window("CCScale9Sprite", name.c_str())
                    .Property("Image", "ui/frame.png:main")
                    .Property("PreferredSize", "{60, 30}")
                    .Property("Opacity", "255")
                    .Property("Color", "FFFFFFFF")
                    .Property("OpacityModifyRGB", "false");
                break;
            default:
                w.Window("CCButton", name.c_str())
                    .Property("StateNormalTitle", "Button " + name)
                    .Property("StateNormalTitleFont", "DejaVu Sans")
                    .Property("StateNormalTitleSize", "16")
                    .Property("StateNormalBackgroundSprite", "ui/btn.png:main")
                    .Property("PreferredSize", "{96, 40}");
                break;
        }
        w.Property("Position", at)
            .Property("AnchorPoint", "{0.5, 0.5}")
            .Property("Visible", "true")
            .Property("ScaleX", "1")
            .Property("Zorder", std::to_string(i % 3))
            .End();
    }
    while (open-- > 0) w.End();
    return w.Text();
}

double s_stepNs[3];
Clock::time_point s_stepStart[3];
void StepBegin(int step) { s_stepStart[step] = Clock::now(); }
void StepEnd(int step) {
    s_stepNs[step] += std::chrono::duration<double, std::nano>(Clock::now() - s_stepStart[step]).count();
}

// The baseline's callbacks: copy each attribute value, nothing else.
void CopyValues(void* user, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int count, int,
                const xmlChar** attributes) {
    auto* sink = static_cast<std::string*>(user);
    for (int i = 0; i < count; ++i)
        sink->assign(reinterpret_cast<const char*>(attributes[5 * i + 3]),
                     static_cast<size_t>(attributes[5 * i + 4] - attributes[5 * i + 3]));
}

double RawSaxNs(const std::string& text) {
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = &CopyValues;
    std::string sink;
    const auto t0 = Clock::now();
    xmlParserCtxtPtr parser = xmlCreatePushParserCtxt(&handler, &sink, nullptr, 0, nullptr);
    xmlParseChunk(parser, text.data(), static_cast<int>(text.size()), 1);
    xmlFreeParserCtxt(parser);
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(sink);
    return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

void BM_Build(benchmark::State& state) {
    bench::PooledDirectorStage stage(64, 64);
    if (!stage.Open(state)) return;
    kite::RegisterTextureServices();
    kite::RegisterSpriteServices();
    {
        const std::string text = GeneratedLayout(static_cast<int>(state.range(0)));
        kite::extension::LayoutStepHooks hooks;
        hooks.begin = &StepBegin;
        hooks.end = &StepEnd;
        kite::extension::SetLayoutStepHooks(hooks);
        s_stepNs[0] = s_stepNs[1] = s_stepNs[2] = 0.0;
        double buildNs = 0.0, saxNs = 0.0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            auto* layout = new CCControlLayoutAuxiliary();
            const bool built = CCControlLayoutAuxiliary::LoadControlLayoutforData(
                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()), *layout);
            layout->release();
            kite::CCPoolManager::sharedPoolManager()->pop();
            kite::CCPoolManager::sharedPoolManager()->push();
            const auto t1 = Clock::now();
            if (!built) state.SkipWithError("the layout built no root");
            buildNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
            saxNs += RawSaxNs(text);
        }
        kite::extension::SetLayoutStepHooks(kite::extension::LayoutStepHooks());
        const double n = static_cast<double>(state.iterations()) * 1e6;
        state.counters["build_ms"] = buildNs / n;
        state.counters["sax_ms"] = saxNs / n;
        state.counters["ratio"] = saxNs > 0.0 ? buildNs / saxNs : 0.0;
        state.counters["factory_ms"] = s_stepNs[0] / n;
        state.counters["property_ms"] = s_stepNs[1] / n;
        state.counters["endstep_ms"] = s_stepNs[2] / n;
    }
    kite::CCClearEngineServices();
}
BENCHMARK(BM_Build)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_RawSax(benchmark::State& state) {
    const std::string text = GeneratedLayout(static_cast<int>(state.range(0)));
    double saxNs = 0.0;
    for (auto _ : state) saxNs += RawSaxNs(text);
    state.counters["sax_ms"] = saxNs / (static_cast<double>(state.iterations()) * 1e6);
}
BENCHMARK(BM_RawSax)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
