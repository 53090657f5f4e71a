// The off-screen nodes' costs on the headless context, each against a
// baseline doing the same kind of work in the same run.
//
//   BM_LabelSetString  a 20-character, 24-pixel label with stroke and shadow
//                      given a new text every frame: render_us (setString,
//                      then the visit that renders and draws it), actions_us
//                      (its stroke and shadow actions stepped: their effect
//                      nodes rebuilt for the new texture), against base_us,
//                      the same label left unchanged (visit and both steps).
//                      Each part ends with glFinish. ratio = (render_us +
//                      actions_us) / base_us.
//   BM_BeginEnd        CPU µs of one render texture's begin/end pair (no
//                      drawing), against a raw round trip: read the binding,
//                      bind the framebuffer, set the viewport, and both back.
//                      An iteration is 1000 of each; pair_us, raw_us and
//                      gl_gets (glGet* calls) are per pair, ratio = pair_us /
//                      raw_us.
//   BM_ClipVisit       a clipping node's visit (a 64-point square stencil
//                      over a full-view square), against a plain node's visit
//                      of the same square; both end with glFinish. clip_us,
//                      plain_us, gl_calls (per clip visit, the tests' GL call
//                      counter), ratio = clip_us / plain_us.
//   BM_NewImage        newCCImage of a 960 x 640 render texture, against a
//                      raw glReadPixels of the same framebuffer and a row
//                      flip into a second buffer. image_ms, raw_ms, ratio.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/actions/sprite/CCActionStroke.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/misc_nodes/CCClippingNode.h"
#include "kite/misc_nodes/CCRenderTexture.h"
#include "kite/platform/CCImage.h"
#include "bench/gl_stage.h"
#include "tests/support/gl_call_counter.h"

namespace {

using namespace kite;
using Clock = std::chrono::steady_clock;

constexpr int kViewWidth = 960;
constexpr int kViewHeight = 640;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

CCLayerColor* Square(float x, float y, float w, float h) {
    CCLayerColor* square = CCLayerColor::create(ccc4(200, 40, 40, 255), w, h);
    square->setPosition(ccp(x, y));
    return square;
}

// ------------------------------------------------------------ label

CCLabelTTF* EffectLabel(const char* text) {
    CCLabelTTF* label = CCLabelTTF::create(text, "DejaVu Sans", 24, 400);
    label->enableStroke(ccc3(255, 0, 0), 2);
    label->enableShadow(ccc3(0, 0, 0), 2, 0.5f);
    label->onEnter();
    label->retain();
    return label;
}

void StepEffects(CCLabelTTF* label) {
    label->getActionByTag(kCCLabelStrokeActionTag)->step(0);
    label->getActionByTag(kCCLabelShadowActionTag)->step(0);
}

void BM_LabelSetString(benchmark::State& state) {
    bench::PooledDirectorStage stage(kViewWidth, kViewHeight);
    if (!stage.Open(state)) return;
    CCLabelTTF* changing = EffectLabel("Kite labels 00000000");
    CCLabelTTF* still = EffectLabel("Kite labels 00000000");
    StepEffects(changing);
    StepEffects(still);
    double renderUs = 0, actionsUs = 0, baseUs = 0;
    int frame = 0;
    char text[32];
    for (auto _ : state) {
        std::snprintf(text, sizeof text, "Kite labels %08d", ++frame);
        const auto t0 = Clock::now();
        changing->setString(text);
        changing->visit();
        glFinish();
        const auto t1 = Clock::now();
        StepEffects(changing);
        glFinish();
        const auto t2 = Clock::now();
        still->visit();
        StepEffects(still);
        glFinish();
        const auto t3 = Clock::now();
        renderUs += Us(t1 - t0);
        actionsUs += Us(t2 - t1);
        baseUs += Us(t3 - t2);
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["render_us"] = renderUs / n;
    state.counters["actions_us"] = actionsUs / n;
    state.counters["base_us"] = baseUs / n;
    state.counters["ratio"] = baseUs > 0 ? (renderUs + actionsUs) / baseUs : 0;
    for (CCLabelTTF* label : {changing, still}) {
        label->onExit();
        label->stopAllActions();
        label->release();
    }
}
BENCHMARK(BM_LabelSetString)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ------------------------------------------------------------ begin and end

void BM_BeginEnd(benchmark::State& state) {
    bench::PooledDirectorStage stage(kViewWidth, kViewHeight);
    if (!stage.Open(state)) return;
    CCRenderTexture* target = CCRenderTexture::create(256, 256);
    target->retain();
    const GLuint framebuffer = target->getFramebuffer();
    constexpr int kPairs = 1000;
    double pairUs = 0, rawUs = 0;
    unsigned gets = 0;
    for (auto _ : state) {
        test::ResetGLCallCounts();
        const auto t0 = Clock::now();
        for (int i = 0; i < kPairs; ++i) {
            target->begin();
            target->end();
        }
        const auto t1 = Clock::now();
        gets += test::GLCallCount(test::kGLGet);
        for (int i = 0; i < kPairs; ++i) {
            GLint old = 0;
            GLint viewport[4];
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
            glGetIntegerv(GL_VIEWPORT, viewport);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glViewport(0, 0, 256, 256);
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
            glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        }
        const auto t2 = Clock::now();
        pairUs += Us(t1 - t0) / kPairs;
        rawUs += Us(t2 - t1) / kPairs;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pair_us"] = pairUs / n;
    state.counters["raw_us"] = rawUs / n;
    state.counters["gl_gets"] = gets / n / kPairs;
    state.counters["ratio"] = rawUs > 0 ? pairUs / rawUs : 0;
    target->release();
}
BENCHMARK(BM_BeginEnd)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ------------------------------------------------------------ clipping

void BM_ClipVisit(benchmark::State& state) {
    bench::PooledDirectorStage stage(kViewWidth, kViewHeight);
    if (!stage.Open(state)) return;
    CCClippingNode* clip = CCClippingNode::create(Square(-32, -32, 64, 64));
    clip->addChild(Square(-480, -320, 960, 640));
    clip->retain();
    CCNode* plain = CCNode::create();
    plain->addChild(Square(-480, -320, 960, 640));
    plain->retain();
    double clipUs = 0, plainUs = 0;
    unsigned calls = 0;
    for (auto _ : state) {
        test::ResetGLCallCounts();
        const auto t0 = Clock::now();
        clip->visit();
        glFinish();
        const auto t1 = Clock::now();
        calls += test::GLCallTotal() - test::GLCallCount(test::kGLFinish);
        plain->visit();
        glFinish();
        const auto t2 = Clock::now();
        clipUs += Us(t1 - t0);
        plainUs += Us(t2 - t1);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["clip_us"] = clipUs / n;
    state.counters["plain_us"] = plainUs / n;
    state.counters["gl_calls"] = calls / n;
    state.counters["ratio"] = plainUs > 0 ? clipUs / plainUs : 0;
    clip->release();
    plain->release();
}
BENCHMARK(BM_ClipVisit)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ------------------------------------------------------------ read-back

void BM_NewImage(benchmark::State& state) {
    bench::PooledDirectorStage stage(kViewWidth, kViewHeight);
    if (!stage.Open(state)) return;
    CCRenderTexture* target = CCRenderTexture::create(kViewWidth, kViewHeight);
    target->retain();
    target->clear(0.2f, 0.4f, 0.6f, 1);
    const size_t row = static_cast<size_t>(kViewWidth) * 4;
    std::vector<unsigned char> read(row * kViewHeight), flipped(row * kViewHeight);
    double imageMs = 0, rawMs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        CCImage* image = target->newCCImage();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(image->getData());
        image->release();
        const auto t2 = Clock::now();
        GLint old = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
        glBindFramebuffer(GL_FRAMEBUFFER, target->getFramebuffer());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kViewWidth, kViewHeight, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(old));
        for (int y = 0; y < kViewHeight; ++y)
            std::memcpy(&flipped[y * row], &read[static_cast<size_t>(kViewHeight - 1 - y) * row], row);
        benchmark::DoNotOptimize(flipped.data());
        const auto t3 = Clock::now();
        imageMs += Us(t1 - t0) / 1000;
        rawMs += Us(t3 - t2) / 1000;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["image_ms"] = imageMs / n;
    state.counters["raw_ms"] = rawMs / n;
    state.counters["ratio"] = rawMs > 0 ? imageMs / rawMs : 0;
    target->release();
}
BENCHMARK(BM_NewImage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
