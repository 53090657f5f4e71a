// What clipping costs a frame, on the headless context (960 x 640, the
// shared GL view at scale 1), against the same drawing unclipped in the
// same run.
//
//   BM_ScrollVisit/N    a gliding scroll view (view 960 x 640) whose
//                       container holds N sprites of one 32 x 32 texture in
//                       one batch node: one glide step (deaccelerateScrolling,
//                       which moves the container and tells the delegate)
//                       and the view's visit (scissor on, the batch's one
//                       draw, scissor off). Flung again, the other way, when
//                       it comes to rest, so that it always glides.
//   baseline            the same N sprites in a batch node of their own under
//                       a plain node, moved to the view's offset of the frame
//                       and visited.
//   BM_NestedClippers/N N clippers, each inside the one before, the last
//                       holding a colour layer; against N plain nodes so
//                       nested holding the same layer.
//
// Times are the main thread's CPU time (CLOCK_THREAD_CPUTIME_ID) around the
// engine's calls; each frame's GL work is waited for (glFinish) outside the
// timed parts. Counters, per frame: us and base_us, ratio (us / base_us);
// scissor_calls (glScissor calls of the scroll view's frame) and gl_gets
// (glGet* and glIsEnabled calls of the clippers' frame), counted at GL's
// entry points by the tests' GL call counter.
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControlClipper.h"
#include "extensions/GUI/CCScrollView/CCScrollView.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/textures/CCTexture2D.h"
#include "linux/gl/GLContext.h"
#include "tests/support/gl_call_counter.h"

namespace {

using namespace kite;
using extension::CCControlClipper;
using extension::CCScrollView;

constexpr int kViewWidth = 960;
constexpr int kViewHeight = 640;
constexpr int kSide = 32;
// The content the sprites spread over, and the speed of a fling (points a
// frame): a glide of about 20 times that, well inside the content.
constexpr float kContentHeight = 4000;
constexpr float kFling = 40;

double ThreadMicros() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// A headless context with the director drawing on the shared view (which
// the clips' scissor reads), a running scene, and a pool for the run.
class Stage {
public:
    bool Open(benchmark::State& state) {
        std::string error;
        GLContextConfig config;
        config.width = kViewWidth;
        config.height = kViewHeight;
        m_context = GLContext::Create(config, &error);
        if (!m_context) {
            state.SkipWithError(("no GL context: " + error).c_str());
            return false;
        }
        m_context->MakeCurrent();
        doubles::SetRecording(false);
        CCEGLView* view = CCEGLView::sharedOpenGLView();
        view->setFrameSize(kViewWidth, kViewHeight);
        view->setDesignResolutionSize(kViewWidth, kViewHeight, kResolutionExactFit);
        m_director = CCDirector::sharedDirector();
        m_director->setOpenGLView(view);
        m_director->setProjection(kCCDirectorProjection2D);
        CCPoolManager::sharedPoolManager()->push();
        m_scene = CCScene::create();
        m_director->runWithScene(m_scene);
        return true;
    }
    ~Stage() {
        if (!m_director) return;
        CCPoolManager::sharedPoolManager()->pop();
        m_director->end();
        m_director->mainLoop();
        CCPoolManager::purgePoolManager();
    }
    CCDirector* director() { return m_director; }
    CCScene* scene() { return m_scene; }

private:
    std::unique_ptr<GLContext> m_context;
    CCDirector* m_director = nullptr;
    CCScene* m_scene = nullptr;
};

CCTexture2D* MakeTexture() {
    std::vector<uint8_t> rgba(kSide * kSide * 4);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = &rgba[size_t(y * kSide + x) * 4];
            p[0] = uint8_t(x * 8);
            p[1] = uint8_t(y * 8);
            p[2] = 128;
            p[3] = 255;
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(rgba.data(), kCCTexture2DPixelFormat_RGBA8888, kSide, kSide, CCSize(kSide, kSide));
    return texture;
}

// N sprites spread over the content, in one batch node.
CCSpriteBatchNode* Sprites(CCTexture2D* texture, int n) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, static_cast<unsigned>(n));
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> x(kSide, kViewWidth - kSide), y(kSide, kContentHeight - kSide);
    for (int i = 0; i < n; ++i) {
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        sprite->setPosition(CCPoint(x(rng), y(rng)));
        batch->addChild(sprite, 0, i);
    }
    return batch;
}

// A scroll view a benchmark can fling: the glide's speed set from outside.
class FlungScrollView : public CCScrollView {
public:
    static FlungScrollView* make() {
        FlungScrollView* view = new FlungScrollView();
        view->initWithViewSize(CCSize(kViewWidth, kViewHeight));
        view->autorelease();
        return view;
    }
    void Fling(float speed) { m_tScrollDistance = CCPoint(0, speed); }
    bool AtRest() const { return m_tScrollDistance.y > -1.5f && m_tScrollDistance.y < 1.5f; }
};

// Counts the notices, so that the delegate's call is not optimised away.
class Listener : public extension::CCScrollViewDelegate {
public:
    void scrollViewDidScroll(CCScrollView*) override { ++scrolls; }
    void scrollViewDidZoom(CCScrollView*) override {}
    long scrolls = 0;
};

void BM_ScrollVisit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Stage stage;
    if (!stage.Open(state)) return;
    CCTexture2D* texture = MakeTexture();

    FlungScrollView* view = FlungScrollView::make();
    view->setPosition(CCPoint(-kViewWidth / 2, -kViewHeight / 2));
    view->setDirection(extension::kCCScrollViewDirectionVertical);
    view->setContentSize(CCSize(kViewWidth, kContentHeight));
    view->setContentOffset(CCPoint(0, (kViewHeight - kContentHeight) / 2));
    Listener listener;
    view->setDelegate(&listener);
    view->addChild(Sprites(texture, n));
    stage.scene()->addChild(view);

    CCNode* plain = CCNode::create();
    plain->setPosition(view->getContentOffset());
    plain->addChild(Sprites(texture, n));
    // Under the view's place, as the container sits in it.
    CCNode* plainHolder = CCNode::create();
    plainHolder->setPosition(CCPoint(-kViewWidth / 2, -kViewHeight / 2));
    plainHolder->addChild(plain);
    stage.scene()->addChild(plainHolder);
    stage.director()->mainLoop();  // the first draw builds the batches' quads

    test::SetGLCallTiming(false);
    float fling = kFling;
    view->Fling(fling);
    double us = 0, baseUs = 0;
    unsigned scissors = 0;
    const float dt = 1.0f / 60;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        if (view->AtRest()) {
            fling = -fling;
            view->Fling(fling);
        }
        test::ResetGLCallCounts();
        const double t0 = ThreadMicros();
        view->deaccelerateScrolling(dt);
        view->visit();
        const double t1 = ThreadMicros();
        scissors += test::GLCallCount(test::kGLScissor);
        plain->setPosition(view->getContentOffset());
        plainHolder->visit();
        const double t2 = ThreadMicros();
        glFinish();
        us += t1 - t0;
        baseUs += t2 - t1;
    }
    test::SetGLCallTiming(true);
    benchmark::DoNotOptimize(listener.scrolls);
    if (listener.scrolls < state.iterations()) state.SkipWithError("the glide stopped");

    const double frames = static_cast<double>(state.iterations());
    state.counters["us"] = us / frames;
    state.counters["base_us"] = baseUs / frames;
    state.counters["ratio"] = us / baseUs;
    state.counters["scissor_calls"] = scissors / frames;
    texture->release();
}
BENCHMARK(BM_ScrollVisit)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_NestedClippers(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    Stage stage;
    if (!stage.Open(state)) return;

    // Each clipper 20 points smaller on every side than the one holding it.
    auto nest = [depth](CCNode* root, bool clip) {
        CCNode* holder = root;
        for (int i = 0; i < depth; ++i) {
            CCNode* level = clip ? static_cast<CCNode*>(CCControlClipper::create()) : CCNode::create();
            level->setPosition(CCPoint(i == 0 ? -kViewWidth / 2 : 20, i == 0 ? -kViewHeight / 2 : 20));
            level->setContentSize(CCSize(kViewWidth - 40 * i, kViewHeight - 40 * i));
            holder->addChild(level);
            holder = level;
        }
        holder->addChild(CCLayerColor::create(ccc4(200, 120, 40, 255), kViewWidth, kViewHeight));
    };
    CCNode* clipped = CCNode::create();
    nest(clipped, true);
    CCNode* plain = CCNode::create();
    nest(plain, false);
    stage.scene()->addChild(clipped);
    stage.scene()->addChild(plain);
    stage.director()->mainLoop();

    test::SetGLCallTiming(false);
    double us = 0, baseUs = 0;
    unsigned gets = 0;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        test::ResetGLCallCounts();
        const double t0 = ThreadMicros();
        clipped->visit();
        const double t1 = ThreadMicros();
        gets += test::GLCallCount(test::kGLGet);
        plain->visit();
        const double t2 = ThreadMicros();
        glFinish();
        us += t1 - t0;
        baseUs += t2 - t1;
    }
    test::SetGLCallTiming(true);

    const double frames = static_cast<double>(state.iterations());
    state.counters["us"] = us / frames;
    state.counters["base_us"] = baseUs / frames;
    state.counters["ratio"] = us / baseUs;
    state.counters["gl_gets"] = gets / frames;
}
BENCHMARK(BM_NestedClippers)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
