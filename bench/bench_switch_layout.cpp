// The switch's layout: each frame of a slide renders the strip (on and off
// images) into an offscreen target of the mask's size. The switch keeps one
// target and reuses it; the baseline makes a new target for every layout,
// as a switch that caches nothing would, and is otherwise the same work:
// the same images placed and drawn into a target of the same size, whose
// texture the strip's sprite then shows flipped.
//
//   BM_SwitchSlide  one slide, 12 layouts from the on position (0) to the
//                   off position (-32) of a 48 x 24 switch, ended by
//                   glFinish, against the baseline's 12 layouts in the same
//                   run. ms_per_layout (the switch), base_ms (the baseline,
//                   per layout), ratio = ms_per_layout / base_ms, and
//                   gl_objects and base_gl_objects: the framebuffers and
//                   textures each side creates per slide (a render texture
//                   is one of each).
//
// Every layout is followed by a drain of the autorelease pool, as a frame's
// end would, on both sides.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/gl_stage.h"
#include "extensions/GUI/CCControlExtension/CCControlSwitch.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/misc_nodes/CCRenderTexture.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/TextureServices.h"

namespace {

using namespace kite;
using extension::CCControlSwitch;
using extension::CCControlSwitchSprite;
using Clock = std::chrono::steady_clock;

constexpr int kLayouts = 12;
constexpr float kOffPosition = -32;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

CCSprite* Solid(int w, int h, uint32_t rgba) {
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = uint8_t(rgba >> 24);
        pixels[i + 1] = uint8_t(rgba >> 16);
        pixels[i + 2] = uint8_t(rgba >> 8);
        pixels[i + 3] = uint8_t(rgba);
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, unsigned(w), unsigned(h),
                          CCSize(float(w), float(h)));
    CCSprite* sprite = CCSprite::createWithTexture(texture);
    texture->release();
    return sprite;
}

void EndOfFrame() {
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
}

// The baseline's layout at slide position x: the switch sprite's steps with
// a new target each time.
void LayoutWithNewTarget(CCControlSwitchSprite* strip, float x) {
    CCSprite* on = strip->getOnSprite();
    CCSprite* off = strip->getOffSprite();
    const CCSize onSize = on->getContentSize();
    const CCSize offSize = off->getContentSize();
    const CCSize mask = strip->getMaskTexture()->getContentSize();
    on->setPosition(CCPoint(onSize.width / 2 + x, onSize.height / 2));
    off->setPosition(CCPoint(onSize.width + offSize.width / 2 + x, offSize.height / 2));
    strip->getThumbSprite()->setPosition(CCPoint(onSize.width + x, mask.height / 2));
    CCRenderTexture* target = CCRenderTexture::create(int(mask.width), int(mask.height));
    target->begin();
    kmGLTranslatef(-strip->getContentSize().width / 2, -strip->getContentSize().height / 2, 0);
    on->visit();
    off->visit();
    target->end();
    strip->setTexture(target->getSprite()->getTexture());
    strip->setFlipY(true);
}

void BM_SwitchSlide(benchmark::State& state) {
    bench::PooledDirectorStage stage(64, 64);
    if (!stage.Open(state)) return;
    RegisterTextureServices();
    RegisterSpriteServices();
    CCControlSwitch* control = CCControlSwitch::create(Solid(48, 24, 0xFFFFFFFFu), Solid(40, 24, 0x20C040FFu),
                                                       Solid(40, 24, 0xD02020FFu), Solid(16, 24, 0x3050F0FFu));
    if (!control) {
        state.SkipWithError("no switch");
        return;
    }
    control->retain();
    CCControlSwitchSprite* strip = control->getSwitchSprite();
    double ms = 0, baseMs = 0;
    long targets = 0, baseTargets = 0;
    for (auto _ : state) {
        CCRenderTexture* before = strip->getRenderTarget();
        const auto t0 = Clock::now();
        for (int i = 1; i <= kLayouts; ++i) {
            strip->setSliderXPosition(kOffPosition * i / kLayouts);
            EndOfFrame();
        }
        glFinish();
        const auto t1 = Clock::now();
        targets += strip->getRenderTarget() != before;
        strip->setSliderXPosition(0);
        const auto t2 = Clock::now();
        for (int i = 1; i <= kLayouts; ++i) {
            LayoutWithNewTarget(strip, kOffPosition * i / kLayouts);
            ++baseTargets;
            EndOfFrame();
        }
        glFinish();
        const auto t3 = Clock::now();
        strip->setSliderXPosition(0);
        ms += Ms(t1 - t0);
        baseMs += Ms(t3 - t2);
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_per_layout"] = ms / n / kLayouts;
    state.counters["base_ms"] = baseMs / n / kLayouts;
    state.counters["ratio"] = baseMs > 0 ? ms / baseMs : 0;
    state.counters["gl_objects"] = 2.0 * targets / n;
    state.counters["base_gl_objects"] = 2.0 * baseTargets / n;
    control->release();
    CCClearEngineServices();
}
BENCHMARK(BM_SwitchSlide)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
