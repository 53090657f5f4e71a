// GridTest: a GLSceneTest whose core can make textures (the texture layer's
// CCTexture2D behind the core's maker), so grids and grid actions run on
// the real GL path of the 64 × 64 view.
#pragma once

#include <GLES2/gl2.h>

#include <cstdlib>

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

// Pictures of the effects through the real grab and blit, in the client's
// perspective projection: the grid's mesh (world 0 .. 64) fills the view
// whole, and a vertex moved in depth grows or shrinks its part of the
// picture. The scene is a checker of 8 x 8 cells of 8 points, one cell per
// tile of an 8 x 8 grid, with a red marker in the cell diagonally in from
// the top-left corner (a flip or turn shows as the marker moving; a corner
// brought near the eye leaves the view, the cell in from it stays).
class GridGolden : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        director->setProjection(kCCDirectorProjection3D);
    }

    static CCNode* Checker() {
        CCNode* root = CCNode::create();
        for (int i = 0; i < 8; ++i) {
            for (int j = 0; j < 8; ++j) {
                const bool dark = (i + j) % 2 == 0;
                ccColor4B colour = dark ? ccColor4B{40, 60, 200, 255} : ccColor4B{230, 230, 230, 255};
                CCLayerColor* cell = CCLayerColor::create(colour, 8, 8);
                cell->setPosition(static_cast<float>(i * 8), static_cast<float>(j * 8));
                root->addChild(cell);
            }
        }
        CCLayerColor* marker = CCLayerColor::create(ccColor4B{255, 0, 0, 255}, 6, 6);
        marker->setPosition(9, 49);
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

    // The checker through a grid that moves nothing: what an effect that
    // stopped working would show.
    RGBAImage Flat() { return Draw(CCTiledGrid3DAction::create(ccg(8, 8), 1), 0.5f); }

    // How many pixels of two pictures differ by more than `tolerance` in
    // some channel.
    static int PixelsApart(const RGBAImage& a, const RGBAImage& b, int tolerance) {
        if (a.pixels.size() != b.pixels.size()) return -1;
        int apart = 0;
        for (size_t p = 0; p < a.pixels.size(); p += 4) {
            for (size_t c = 0; c < 4; ++c) {
                if (std::abs(int(a.pixels[p + c]) - int(b.pixels[p + c])) > tolerance) {
                    ++apart;
                    break;
                }
            }
        }
        return apart;
    }
    // An effect's picture must stand apart from the flat grid's in at least
    // this many pixels (of 4,096) beyond the comparison's tolerance of 8.
    static constexpr int kMovedPixels = 400;
};

}  // namespace test
}  // namespace kite
