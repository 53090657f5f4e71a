// The value controls (switch, stepper, potentiometer, colour picker) on a
// running director whose view is the suite's 64 x 64 GL context (the
// world's origin at its centre), with the client's texture and sprite
// services, touched through the real touch dispatcher and stepped frame by
// frame (1/60 s) by a fake clock. A journal target registered on a control
// records what it sends, as "ev=<n>" lines, or "<type> ev=<n>" where
// several controls report to one journal. Images are made in memory, one
// colour per part, so a picture shows which part lies where; the colour
// picker's sheet is the one tools/colour_picker_sheet.py writes into the
// fixtures folder, found as the bundle's "extensions/...".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"
#include "kite/textures/TextureServices.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gl_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_view.h"
#include "tests/support/touch_injector.h"

namespace kite {
namespace test {

using Lines = std::vector<std::string>;

// What controls send, in order.
class Journal : public CCObject {
public:
    void On(CCObject* sender, unsigned int event) {
        const CCNode* node = dynamic_cast<const CCNode*>(sender);
        std::string line = withType && node ? std::string(node->getTypeName()) + " " : "";
        lines.push_back(line + "ev=" + std::to_string(event));
    }
    // Every event of `control` lands here.
    void Listen(extension::CCControl* control) {
        control->addTargetWithActionForControlEvents(this, static_cast<extension::SEL_CCControlHandler>(&Journal::On),
                                                     0xFFF);
    }
    Lines Take() {
        Lines out;
        out.swap(lines);
        return out;
    }
    Lines lines;
    bool withType = false;
};

// A w x h image, each pixel the colour `paint` gives (x, y from the bottom
// left; 0xRRGGBBAA).
inline CCSprite* Painted(int w, int h, const std::function<uint32_t(int x, int y)>& paint) {
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = paint(x, h - 1 - y);
            uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(c >> 24);
            p[1] = uint8_t(c >> 16);
            p[2] = uint8_t(c >> 8);
            p[3] = uint8_t(c);
        }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, unsigned(w), unsigned(h),
                          CCSize(float(w), float(h)));
    CCSprite* sprite = CCSprite::createWithTexture(texture);
    texture->release();
    return sprite;
}
inline CCSprite* Solid(int w, int h, uint32_t rgba) {
    return Painted(w, h, [rgba](int, int) { return rgba; });
}

class ValuesTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        RegisterTextureServices();
        RegisterSpriteServices();
        director = CCDirector::sharedDirector();
        director->setOpenGLView(new SizedTestView(kWidth, kHeight));
        director->setProjection(kCCDirectorProjection2D);
        PlatformPaths::SetBundlePath(KITE_GUI_DATA);
        scene = CCScene::create();
        director->runWithScene(scene);
        Tick();
    }
    void TearDown() override {
        if (director) {
            director->end();
            director->mainLoop();
            director = nullptr;
        }
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        PlatformPaths::SetBundlePath("");
        CCPoolManager::purgePoolManager();
        CCClearEngineServices();
    }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            clock.AdvanceMicros(16667);
            director->mainLoop();
        }
    }
    // A finger on `node`'s own point (x, y), as the view reports it.
    static Finger On(const CCNode* node, int id, float x, float y) {
        const CCPoint world = const_cast<CCNode*>(node)->convertToWorldSpace(CCPoint(x, y));
        const CCPoint view = CCDirector::sharedDirector()->convertToUI(world);
        return Finger{id, view.x, view.y};
    }
    void TapOn(const CCNode* node, float x, float y) {
        fingers.Began({On(node, 1, x, y)});
        fingers.Ended({On(node, 1, x, y)});
    }

    FakeClock clock;
    TouchInjector fingers;
    LogCapture log;
    CCDirector* director = nullptr;
    CCScene* scene = nullptr;
};

}  // namespace test
}  // namespace kite
