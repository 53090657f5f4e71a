// Nine-slice sprites on a running director (64 x 64 view, 2D projection)
// with the client's resource, texture and sprite services, the csprite
// manager reading the interface fixtures as loose files ("/ui": the
// packages written from tests/extensions/GUI/data and the plain pictures
// beside them), frames stepped by a fake clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/TextureServices.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gl_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_view.h"

namespace kite {
namespace test {

using extension::CCScale9Sprite;

// The nine slots in setClipRect's order, named for messages.
inline const char* PieceName(int slot) {
    static const char* const names[] = {"top-left", "top",         "top-right", "left",        "centre",
                                        "right",    "bottom-left", "bottom",    "bottom-right"};
    return names[slot];
}

inline std::string RectText(const CCRect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g,%g,%g,%g)", double(r.origin.x), double(r.origin.y), double(r.size.width),
                  double(r.size.height));
    return text;
}

inline std::string SizeText(const CCSize& s) {
    char text[64];
    std::snprintf(text, sizeof text, "(%g,%g)", double(s.width), double(s.height));
    return text;
}

class Scale9Test : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ResService::RegisterWithDirector();
        RegisterTextureServices();
        RegisterSpriteServices();
        director = CCDirector::sharedDirector();
        director->setOpenGLView(new SizedTestView(viewWidth, viewHeight));
        director->setProjection(kCCDirectorProjection2D);
        ResService* service = ResService::sharedResService();
        service->SetGameRootPath(KITE_GUI_DATA);
        service->AddDevelopFilePack("/ui", "gui");
        scene = CCScene::create();
        director->runWithScene(scene);
        Tick();
    }
    void TearDown() override {
        for (CCTexture2D* texture : textures) texture->release();
        textures.clear();
        if (director) {
            director->end();
            director->mainLoop();
            director = nullptr;
        }
        CCPoolManager::purgePoolManager();
        CCClearEngineServices();
    }
    void Tick() {
        clock.AdvanceMicros(16667);
        director->mainLoop();
    }
    // The view's size; a test that needs another sets it in its constructor.
    float viewWidth = kWidth, viewHeight = kHeight;
    // Frames until `done` holds (the csprite reads and decodes run on
    // workers), bounded.
    bool TickUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            Tick();
            if (done()) return true;
        }
        return false;
    }
    // A texture of w x h opaque pixels, held by the test.
    CCTexture2D* Texture(unsigned w, unsigned h) {
        std::vector<unsigned char> rgba(size_t(w) * h * 4, 255);
        CCTexture2D* texture = new CCTexture2D();
        texture->initWithData(rgba.data(), kCCTexture2DPixelFormat_RGBA8888, w, h, CCSize(float(w), float(h)));
        textures.push_back(texture);
        return texture;
    }
    // A sprite cut from `rect` of a texture of w x h.
    CCScale9Sprite* Cut(unsigned w, unsigned h, const CCRect& rect, bool rotated = false,
                        const CCRect& insets = CCRect()) {
        CCScale9Sprite* sprite = CCScale9Sprite::create();
        EXPECT_TRUE(sprite->initWithBatchNode(CCSpriteBatchNode::createWithTexture(Texture(w, h), 9), rect, rotated,
                                              insets));
        return sprite;
    }
    // The 90 x 60 picture of nine cells at the thirds, from its file.
    static std::string Picture() { return std::string(KITE_GUI_DATA) + "/ui/scale9.png"; }
    // One frame with the sprite in the scene: the pieces are laid out.
    void Layout(CCScale9Sprite* sprite) {
        if (!sprite->getParent()) scene->addChild(sprite);
        Tick();
    }

    FakeClock clock;
    LogCapture log;
    CCDirector* director = nullptr;
    CCScene* scene = nullptr;
    std::vector<CCTexture2D*> textures;
};

}  // namespace test
}  // namespace kite
