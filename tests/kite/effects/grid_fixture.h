// GridTest: a GLSceneTest whose core can make textures (the texture layer's
// CCTexture2D behind the core's maker), so grids and grid actions run on
// the real GL path of the 64 × 64 view.
#pragma once

#include <GLES2/gl2.h>

#include "kite/actions/CCActionGrid.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/effects/CCGrid.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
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

// Pictures of the effects half-way, through the real grab and blit. The view
// shows world −32 .. 32; a grid's mesh lies at world 0 .. 64, so the upper-
// right quadrant shows the effect over a checker with a marker in its
// top-left corner (a flip or turn shows as the marker moving).
class GridGolden : public GridTest {
protected:
    static CCNode* Checker() {
        CCNode* root = CCNode::create();
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                const bool dark = (i + j) % 2 == 0;
                ccColor4B colour = dark ? ccColor4B{40, 60, 200, 255} : ccColor4B{230, 230, 230, 255};
                CCLayerColor* cell = CCLayerColor::create(colour, 8, 8);
                cell->setPosition(static_cast<float>(i * 8), static_cast<float>(j * 8));
                root->addChild(cell);
            }
        }
        CCLayerColor* marker = CCLayerColor::create(ccColor4B{255, 0, 0, 255}, 6, 6);
        marker->setPosition(1, 25);
        root->addChild(marker);
        return root;
    }

    // Starts the action on the checker, updates it at t and draws a frame.
    RGBAImage Draw(CCGridAction* action, float t) {
        CCNode* root = Checker();
        action->startWithTarget(root);
        action->update(t);
        Clear(0, 0, 0);
        root->visit();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        action->stop();
        return Capture();
    }
};

}  // namespace test
}  // namespace kite
