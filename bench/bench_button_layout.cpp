// What the push button's full layout costs, against the same set-up laid
// out once, in the same run, on the headless context with the client's
// texture and sprite services (so titles render as in the client).
//
//   BM_ButtonBuild     a four-state button (a "Helvetica" 16 title, a
//                      nine-slice background and a title per state) set up
//                      with eight setters of the kind a screen calls, each
//                      in its one-argument form, which lays the button out;
//                      the baseline builds the same button with the
//                      two-argument forms and layout false, then calls
//                      needsLayout once. Counters, per button: us and
//                      base_us (the two builds' CPU-clock times), ratio
//                      (us / base_us), layouts (full layouts of the
//                      one-argument build) and label_renders (layouts that
//                      gave the title label a newly rendered texture).
//   BM_Buttons/200     200 such buttons built into a scene and drawn once.
//                      Counters: us (the builds and the frame), nodes (the
//                      scene's nodes) and rss_kb (growth of resident memory).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/gl_stage.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "kite/CCEngineServices.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/TextureServices.h"

namespace {

using namespace kite;
using extension::CCControlButton;
using extension::CCScale9Sprite;
using Clock = std::chrono::steady_clock;

long g_layouts = 0;
long g_renders = 0;

// Counts its layouts, and the title renders they make.
class CountedButton : public CCControlButton {
public:
    // A render gives the label a new texture.
    void needsLayout() override {
        ++g_layouts;
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(getState()));
        CCTexture2D* before = label ? label->getTexture() : nullptr;
        CCControlButton::needsLayout();
        if (label && label->getTexture() != before) ++g_renders;
    }
};

CCTexture2D* g_texture = nullptr;

CCScale9Sprite* Background() {
    CCScale9Sprite* sprite = CCScale9Sprite::create();
    sprite->initWithBatchNode(CCSpriteBatchNode::createWithTexture(g_texture, 9), CCRect(0, 0, 30, 30), CCRect());
    return sprite;
}

// The per-state part both builds share: backgrounds and titles of the
// three other states, none of which is shown, so nothing lays out.
CountedButton* Start() {
    CountedButton* button = new CountedButton();
    button->initWithTitleAndFontNameAndFontSize("Start", "Helvetica", 16);
    button->autorelease();
    const unsigned int states[] = {extension::CCControlStateHighlighted, extension::CCControlStateDisabled,
                                   extension::CCControlStateSelected};
    for (unsigned int state : states) {
        button->setBackgroundSpriteForState(Background(), state);
        button->setTitleForState(CCString::create("Start " + std::to_string(state)), state);
    }
    return button;
}

CountedButton* BuildEach() {
    CountedButton* button = Start();
    button->setBackgroundSpriteForState(Background(), extension::CCControlStateNormal);
    button->setMargins(10, 4);
    button->setAdjustBackgroundImage(true);
    button->setTitleColorForState(ccc3(250, 220, 90), extension::CCControlStateNormal);
    button->setTitleForState(CCString::create("Begin"), extension::CCControlStateNormal);
    button->setPreferredSize(CCSize(140, 44));
    button->setMargins(12, 6);
    button->setEnabled(true);
    button->setSelected(false);
    return button;
}

CountedButton* BuildOnce() {
    CountedButton* button = Start();
    button->setBackgroundSpriteForState(Background(), extension::CCControlStateNormal);
    button->setMargins(10, 4, false);
    button->setAdjustBackgroundImage(true, false);
    button->setTitleColorForState(ccc3(250, 220, 90), extension::CCControlStateNormal, false);
    button->setTitleForState(CCString::create("Begin"), extension::CCControlStateNormal, false);
    button->setPreferredSize(CCSize(140, 44), false);
    button->setMargins(12, 6, false);
    button->setEnabled(true, false);
    button->setSelected(false, false);
    button->needsLayout();
    return button;
}

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

long ResidentKb() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int CountNodes(CCNode* node) {
    int n = 1;
    if (CCArray* children = node->getChildren())
        for (CCObject* child : *children) n += CountNodes(static_cast<CCNode*>(child));
    return n;
}

bool Open(benchmark::State& state, bench::PooledDirectorStage& stage) {
    if (!stage.Open(state)) return false;
    RegisterTextureServices();
    RegisterSpriteServices();
    std::vector<unsigned char> rgba(30 * 30 * 4, 200);
    g_texture = new CCTexture2D();
    g_texture->initWithData(rgba.data(), kCCTexture2DPixelFormat_RGBA8888, 30, 30, CCSize(30, 30));
    return true;
}

void BM_ButtonBuild(benchmark::State& state) {
    bench::PooledDirectorStage stage(960, 640);
    if (!Open(state, stage)) return;
    double us = 0, baseUs = 0;
    long layouts = 0, renders = 0, builds = 0;
    for (auto _ : state) {
        g_layouts = g_renders = 0;
        const Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(BuildEach());
        const Clock::time_point t1 = Clock::now();
        layouts += g_layouts;
        renders += g_renders;
        benchmark::DoNotOptimize(BuildOnce());
        const Clock::time_point t2 = Clock::now();
        us += Us(t1 - t0);
        baseUs += Us(t2 - t1);
        ++builds;
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }
    if (builds == 0) return;
    state.counters["us"] = us / double(builds);
    state.counters["base_us"] = baseUs / double(builds);
    state.counters["ratio"] = baseUs > 0 ? us / baseUs : 0;
    state.counters["layouts"] = double(layouts) / double(builds);
    state.counters["label_renders"] = double(renders) / double(builds);
    g_texture->release();
    CCClearEngineServices();
}
BENCHMARK(BM_ButtonBuild)->Unit(benchmark::kMicrosecond);

void BM_Buttons(benchmark::State& state) {
    bench::PooledDirectorStage stage(960, 640);
    if (!Open(state, stage)) return;
    const int n = static_cast<int>(state.range(0));
    double us = 0;
    long rss = 0, nodes = 0, runs = 0;
    for (auto _ : state) {
        const long before = ResidentKb();
        const Clock::time_point t0 = Clock::now();
        CCScene* scene = CCScene::create();
        for (int i = 0; i < n; ++i) {
            CountedButton* button = BuildEach();
            button->setPosition(CCPoint(float(-440 + 70 * (i % 13)), float(-290 + 40 * (i / 13))));
            scene->addChild(button);
        }
        if (stage.director()->getRunningScene())
            stage.director()->replaceScene(scene);
        else
            stage.director()->runWithScene(scene);
        stage.director()->mainLoop();
        glFinish();
        us += Us(Clock::now() - t0);
        rss += ResidentKb() - before;
        nodes += CountNodes(scene);
        ++runs;
    }
    if (runs == 0) return;
    state.counters["us"] = us / double(runs);
    state.counters["nodes"] = double(nodes) / double(runs);
    state.counters["rss_kb"] = double(rss) / double(runs);
    g_texture->release();
    CCClearEngineServices();
}
BENCHMARK(BM_Buttons)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
