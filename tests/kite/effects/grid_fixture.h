// GridTest: a GLSceneTest whose core can make textures (the texture layer's
// CCTexture2D behind the core's maker), so grids and grid actions run on
// the real GL path of the 64 × 64 view.
#pragma once

#include <GLES2/gl2.h>

#include "kite/effects/CCGrid.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureBase.h"
#include "tests/support/gl_scene_test.h"

namespace kite {
namespace test {

inline CCTextureBase* MakeGridTexture(const void* rgba, unsigned int wide, unsigned int high, const CCSize& content) {
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(rgba, kCCTexture2DPixelFormat_RGBA8888, wide, high, content);
    texture->autorelease();
    return texture;
}

class GridTest : public GLSceneTest {
protected:
    void SetUp() override {
        GLSceneTest::SetUp();
        CCTextureBase::Makers makers;
        makers.fromData = &MakeGridTexture;
        CCTextureBase::setMakers(makers);
    }
    void TearDown() override {
        CCTextureBase::setMakers(CCTextureBase::Makers());
        GLSceneTest::TearDown();
    }
};

}  // namespace test
}  // namespace kite
