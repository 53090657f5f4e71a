// What the sprite actions cost per frame, each against a baseline doing the
// same visible work, measured in the same run.
//
// BM_CspriteAnimate/5000: one frame of 5,000 sprites, each playing the
// loaded "rep" animation of anim.csprite (ten frames of 100 ms, repeat mode)
// through a CCResSpriteAnimate stepped by an action manager, against a
// plain loop over 5,000 sprites that keeps each one's elapsed time, computes
// the same frame index and calls setDisplayFrame when it changes.
// BM_StrokeIdle/1000: one frame of 1,000 strokes on sprites that do not
// change (each step finds nothing to rebuild) against 1,000 data-version
// comparisons.
//
// The package is written by kite_csprite from tests/data/csprite/anim.csspec
// and loaded through the real resource service, texture decoder and csprite
// manager before the timing starts. Frame time 1/60 s; every sixth frame
// each animated sprite changes its frame, on both sides.
//
// Counters: us_per_frame (Kite), base_us_per_frame (the baseline) and ratio
// (Kite / baseline).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/actions/CCActionManager.h"
#include "kite/actions/sprite/CCActionStroke.h"
#include "kite/actions/sprite/CCResSpriteAnimate.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/decoda/TexDecoder.h"
#include "kite/doubles/Record.h"
#include "kite/resource/CCResObjManager.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "linux/gl/GLContext.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_view.h"

namespace {

using namespace kite;
using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.0f / 60;

double Micros(Clock::duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) / 1000.0;
}

// A headless director with the csprite manager over anim.csprite, and
// sprites of its own that it puts on stage.
class World {
public:
    explicit World(benchmark::State& state) {
        std::string error;
        GLContextConfig config;
        config.width = 64;
        config.height = 64;
        m_context = GLContext::Create(config, &error);
        if (!m_context) {
            state.SkipWithError(("no GL context: " + error).c_str());
            return;
        }
        m_context->MakeCurrent();
        doubles::SetRecording(false);
        director = CCDirector::sharedDirector();
        director->setOpenGLView(new test::SizedTestView(64, 64));
        m_dir.Write("game/res/.keep", "");
        const std::string command = std::string("\"") + KITE_CSPRITE_TOOL + "\" build \"" + KITE_ANIM_SPEC +
                                    "\" \"" + (m_dir / "game/res/anim.csprite") + "\"";
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("kite_csprite could not write the package");
            return;
        }
        ResObjManager::ResetMemoryGate();
        m_service = new ResService(1);
        m_service->SetGameRootPath(m_dir / "game");
        m_service->SetGameTempRootPath(m_dir / "cache");
        m_service->AddDevelopFilePack("/res", "loose");
        m_service->Start();
        m_decoder = new TexDecoder();
        m_decoder->Start();
        csprites = new CCResCspriteManager();
        actions = new CCActionManager();
        ready = true;
    }
    ~World() {
        if (actions) actions->release();
        for (CCSprite* sprite : m_sprites) {
            sprite->onExit();
            sprite->release();
        }
        CCPoolManager::sharedPoolManager()->pop();
        if (csprites) csprites->release();
        if (m_decoder) {
            m_decoder->Stop();
            m_decoder->release();
        }
        if (m_service) {
            m_service->Stop();
            m_service->release();
        }
        if (director) {
            director->end();
            director->mainLoop();
        }
        CCPoolManager::purgePoolManager();
    }

    CCSprite* Sprite() {
        CCSprite* sprite = CCSprite::create();
        sprite->retain();
        sprite->setActionManager(actions);
        sprite->onEnter();
        m_sprites.push_back(sprite);
        return sprite;
    }
    // Resource frames until `done`, at most ten seconds.
    bool Pump(const std::function<bool()>& done) {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            m_service->update(kFrame);
            m_decoder->update(kFrame);
            csprites->update(kFrame);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    bool ready = false;
    CCDirector* director = nullptr;
    CCResCspriteManager* csprites = nullptr;
    CCActionManager* actions = nullptr;

private:
    std::unique_ptr<GLContext> m_context;
    test::ScratchDir m_dir;
    ResService* m_service = nullptr;
    TexDecoder* m_decoder = nullptr;
    std::vector<CCSprite*> m_sprites;
};

void Report(benchmark::State& state, Clock::duration kite, Clock::duration base) {
    const double frames = static_cast<double>(state.iterations());
    state.counters["us_per_frame"] = Micros(kite) / frames;
    state.counters["base_us_per_frame"] = Micros(base) / frames;
    state.counters["ratio"] = Micros(kite) / Micros(base);
}

void BM_CspriteAnimate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    World world(state);
    if (!world.ready) return;

    std::vector<CCResSpriteAnimate*> animations;
    for (int i = 0; i < count; ++i) {
        CCResSpriteAnimate* action = CCResSpriteAnimate::create("/res/anim.csprite", "rep", false);
        world.Sprite()->runAction(action);
        animations.push_back(action);
    }
    CCResSpriteAnimate* last = animations.back();
    if (!world.Pump([&] { return !last->isLoading(); })) {
        state.SkipWithError("the animation did not load");
        return;
    }
    CCAnimation* animation = last->getAnimation();
    world.actions->update(kFrame);  // the first steps

    // The baseline's own sprites, elapsed times and frames shown.
    std::vector<CCSprite*> plain;
    for (int i = 0; i < count; ++i) plain.push_back(world.Sprite());
    std::vector<double> elapsed(count, 0.0);
    std::vector<int> shown(count, -1);
    const unsigned int frames = animation->getFrames()->count();
    const float rate = static_cast<float>(frames) / animation->getDuration();
    CCPoolManager::sharedPoolManager()->pop();

    Clock::duration kiteTime{}, baseTime{};
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        world.actions->update(kFrame);
        const Clock::time_point t1 = Clock::now();
        for (int i = 0; i < count; ++i) {
            elapsed[i] += kFrame;
            const int index = static_cast<int>(static_cast<unsigned int>(elapsed[i] * rate) % frames);
            if (index == shown[i]) continue;
            shown[i] = index;
            plain[i]->setDisplayFrame(animation->getAnimFrameByIndex(static_cast<unsigned int>(index))->getSpriteFrame());
        }
        benchmark::ClobberMemory();
        const Clock::time_point t2 = Clock::now();
        kiteTime += t1 - t0;
        baseTime += t2 - t1;
    }
    Report(state, kiteTime, baseTime);
}
BENCHMARK(BM_CspriteAnimate)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_StrokeIdle(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    World world(state);
    if (!world.ready) return;

    CCResSpriteAnimate* probe = CCResSpriteAnimate::create("/res/anim.csprite", "rep", false);
    probe->retain();
    if (!world.Pump([&] { return !probe->isLoading(); })) {
        state.SkipWithError("the animation did not load");
        return;
    }
    CCSpriteFrame* frame = probe->getAnimation()->getAnimFrameByIndex(3)->getSpriteFrame();
    std::vector<CCSprite*> sprites;
    for (int i = 0; i < count; ++i) {
        CCSprite* sprite = world.Sprite();
        sprite->setDisplayFrame(frame);
        CCActionStroke* stroke = CCActionStroke::create(sprite);
        stroke->setStrokeWidth(2);
        sprite->runAction(stroke);
        sprites.push_back(sprite);
    }
    world.actions->update(kFrame);  // the one rebuild
    std::vector<uint32_t> seen;
    for (CCSprite* sprite : sprites) seen.push_back(sprite->getDataID());
    CCPoolManager::sharedPoolManager()->pop();

    Clock::duration kiteTime{}, baseTime{};
    long rebuilds = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        world.actions->update(kFrame);
        const Clock::time_point t1 = Clock::now();
        for (int i = 0; i < count; ++i) rebuilds += sprites[i]->getDataID() != seen[i];
        benchmark::DoNotOptimize(rebuilds);
        const Clock::time_point t2 = Clock::now();
        kiteTime += t1 - t0;
        baseTime += t2 - t1;
    }
    probe->release();
    if (rebuilds != 0) state.SkipWithError("a sprite changed");
    Report(state, kiteTime, baseTime);
}
BENCHMARK(BM_StrokeIdle)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
