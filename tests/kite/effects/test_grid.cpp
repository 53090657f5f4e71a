// The effect grids on the real GL path: the meshes they lay out (positions,
// texture coordinates, indices), reuse and flip bookkeeping, the projection
// reset, the window-sized grab texture, the visit bracket (an active grid
// redirects the subtree into its framebuffer and blits once; an inactive one
// is left alone), the flat-grid picture against the same scene drawn
// without grid, and refused sizes and textures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "kite/CCCamera.h"
#include "kite/CCDirector.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "tests/kite/effects/grid_fixture.h"

namespace kite {
namespace test {
namespace {

using GridMesh = GridTest;

// A texture of w × h storage with no pixel data; the grid's steps come from the content size, its
// texture coordinates from content over storage.
CCTextureBase* Blank(unsigned int w, unsigned int h, float contentW, float contentH) {
    return MakeGridTexture(nullptr, w, h, CCSize(contentW, contentH));
}

// The vertex (i, j) is at i · (rows + 1) + j. The one cell is split into the triangles 0, 2, 1 and
// 2, 3, 1.
TEST_F(GridMesh, SheetLayoutAndIndices) {
    // 64 × 64 storage holding 40 × 32 of content: steps 40 and 32.
    CCGrid3D* grid = CCGrid3D::create(ccg(1, 1), Blank(64, 64, 40, 32), false);
    ASSERT_NE(grid, nullptr);
    struct Case {
        int i, j;
        float x, y;
    } cases[] = {{0, 0, 0, 0}, {0, 1, 0, 32}, {1, 0, 40, 0}, {1, 1, 40, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vertex " << c.i << "," << c.j);
        ccVertex3F v = grid->vertex(ccg(c.i, c.j));
        EXPECT_FLOAT_EQ(v.x, c.x);
        EXPECT_FLOAT_EQ(v.y, c.y);
        EXPECT_FLOAT_EQ(v.z, 0);
    }
    EXPECT_EQ(std::vector<GLushort>(grid->indices(), grid->indices() + 6), (std::vector<GLushort>{0, 2, 1, 2, 3, 1}));
    // Vertex (1, 1) sits at 1 · 2 + 1 = 3 in the arrays.
    EXPECT_FLOAT_EQ(grid->texCoordinates()[3].x, 40.0f / 64);
    EXPECT_FLOAT_EQ(grid->texCoordinates()[3].y, 32.0f / 64);

    // Flipped, row 0 samples the content's top: t = imageH / h.
    CCGrid3D* flipped = CCGrid3D::create(ccg(2, 2), Blank(64, 64, 40, 32), true);
    ASSERT_NE(flipped, nullptr);
    for (int i = 0; i <= 2; ++i) EXPECT_FLOAT_EQ(flipped->texCoordinates()[i * 3].y, 32.0f / 64) << i;
    EXPECT_FLOAT_EQ(flipped->texCoordinates()[2].y, 0.0f);
}

// Steps are 64 / 2 = 32 across and 48 / 3 = 16 up. The tile (i, j) is i · 3 + j, with four
// vertices of its own and six indices.
TEST_F(GridMesh, TiledLayoutAndIndices) {
    CCTiledGrid3D* grid = CCTiledGrid3D::create(ccg(2, 3), Blank(64, 64, 64, 48), false);
    ASSERT_NE(grid, nullptr);
    // Tile (1, 2) is tile 1 · 3 + 2 = 5, its corners one step of 32 × 16.
    ccQuad3 q = grid->tile(ccg(1, 2));
    EXPECT_FLOAT_EQ(q.bl.x, 32);
    EXPECT_FLOAT_EQ(q.bl.y, 32);
    EXPECT_FLOAT_EQ(q.br.x, 64);
    EXPECT_FLOAT_EQ(q.tl.y, 48);
    EXPECT_FLOAT_EQ(q.tr.x, 64);
    EXPECT_FLOAT_EQ(q.tr.y, 48);
    // Vertex 23 is the top-right of tile 5: s = 64 / 64 = 1, t = 48 / 64 = 0.75. Its indices start
    // at 5 · 6 = 30 and name vertices 20 … 23.
    EXPECT_FLOAT_EQ(grid->texCoordinates()[5 * 4 + 3].x, 1.0f);
    EXPECT_FLOAT_EQ(grid->texCoordinates()[5 * 4 + 3].y, 48.0f / 64);
    EXPECT_EQ(std::vector<GLushort>(grid->indices() + 30, grid->indices() + 36),
              (std::vector<GLushort>{20, 21, 22, 21, 22, 23}));
}

// Each deform adds 5 to the current depth. After the reflip the mesh is back at 0. The first reuse
// at count 0 copies nothing. With count 2 the next reuse copies 5; the next deform makes 10, which
// is copied, and the count falls to 0. The last deform (15) is no longer taken over.
TEST_F(GridMesh, FlipKeepsOrClearsTheDeformationAndReuseTakesItOver) {
    for (bool tiled : {false, true}) {
        SCOPED_TRACE(tiled ? "tiled" : "sheet");
        CCGridBase* grid = tiled ? static_cast<CCGridBase*>(CCTiledGrid3D::create(ccg(2, 2), Blank(64, 64, 64, 64), false))
                                 : CCGrid3D::create(ccg(2, 2), Blank(64, 64, 64, 64), false);
        ASSERT_NE(grid, nullptr);
        auto moved = [&]() {
            if (tiled) return static_cast<CCTiledGrid3D*>(grid)->tile(ccg(1, 1)).bl.z;
            return static_cast<CCGrid3D*>(grid)->vertex(ccg(1, 1)).z;
        };
        auto original = [&]() {
            if (tiled) return static_cast<CCTiledGrid3D*>(grid)->originalTile(ccg(1, 1)).bl.z;
            return static_cast<CCGrid3D*>(grid)->originalVertex(ccg(1, 1)).z;
        };
        auto deform = [&]() {
            if (tiled) {
                CCTiledGrid3D* t = static_cast<CCTiledGrid3D*>(grid);
                ccQuad3 q = t->tile(ccg(1, 1));
                q.bl.z += 5;
                t->setTile(ccg(1, 1), q);
            } else {
                CCGrid3D* s = static_cast<CCGrid3D*>(grid);
                ccVertex3F v = s->vertex(ccg(1, 1));
                v.z += 5;
                s->setVertex(ccg(1, 1), v);
            }
        };

        deform();
        grid->setTextureFlipped(false);
        EXPECT_FLOAT_EQ(moved(), 5) << "an equal value keeps the deformation";
        grid->setTextureFlipped(true);
        EXPECT_FLOAT_EQ(moved(), 0) << "a new value lays the mesh out flat";

        deform();
        grid->reuse();
        EXPECT_FLOAT_EQ(original(), 0) << "count 0 takes nothing over";
        grid->setReuseGrid(2);
        grid->reuse();
        EXPECT_FLOAT_EQ(original(), 5);
        deform();
        grid->reuse();
        EXPECT_FLOAT_EQ(original(), 10);
        EXPECT_EQ(grid->getReuseGrid(), 0);
        deform();
        grid->reuse();
        EXPECT_FLOAT_EQ(original(), 10);
    }
}

// A new grid is already inactive, so both rounds call setActive(false) without a change of state.
// The viewport must still be reset to the whole view each time.
TEST_F(GridMesh, SwitchingOffResetsTheProjectionEveryTime) {
    CCGrid3D* grid = CCGrid3D::create(ccg(1, 1), Blank(64, 64, 64, 64), false);
    ASSERT_NE(grid, nullptr);
    for (int round = 0; round < 2; ++round) {
        glViewport(1, 2, 3, 4);
        grid->setActive(false);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, kWidth, kHeight})) << round;
    }
}

// A 480 × 320 window gets 512 × 512 storage, the next power of two for each side. The content is
// 480 × 320 and the steps are 480 / 4 = 120 and 320 / 4 = 80.
TEST_F(GridMesh, WindowSizedTextureIsTheNextPowerOfTwo) {
    director->setOpenGLView(new SizedTestView(480, 320));
    CCGrid3D* grid = CCGrid3D::create(ccg(4, 4));
    ASSERT_NE(grid, nullptr);
    CCTexture2D* texture = static_cast<CCTexture2D*>(grid->getTexture());
    EXPECT_EQ(texture->getPixelsWide(), 512u);
    EXPECT_EQ(texture->getPixelsHigh(), 512u);
    EXPECT_FLOAT_EQ(texture->getContentSizeInPixels().width, 480);
    EXPECT_FLOAT_EQ(texture->getContentSizeInPixels().height, 320);
    EXPECT_FLOAT_EQ(grid->getStep().x, 120);
    EXPECT_FLOAT_EQ(grid->getStep().y, 80);
}

// 300 × 300 needs 301² = 90,601 vertices and 200 × 100 tiles need 80,000, both past 65,535. Each
// refusal logs a line with "CCGridBase:" and gives null. The log is cleared per case, so the line
// found comes from that case.
TEST_F(GridMesh, RefusedSizesAndTexturesLogAndGiveNull) {
    struct Case {
        const char* name;
        bool tiled;
        ccGridSize size;
        bool texture;
    } cases[] = {
        {"zero", false, {0, 0}, true},       {"negative", false, {-1, 4}, true},
        {"tiled zero", true, {3, 0}, true},  {"sheet past 16-bit indices", false, {300, 300}, true},
        {"tiles past 16-bit indices", true, {200, 100}, true}, {"no texture", false, {2, 2}, false},
        {"tiled, no texture", true, {2, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        CCTextureBase* texture = c.texture ? Blank(64, 64, 64, 64) : nullptr;
        CCGridBase* grid = c.tiled ? static_cast<CCGridBase*>(CCTiledGrid3D::create(c.size, texture, false))
                                   : CCGrid3D::create(c.size, texture, false);
        EXPECT_EQ(grid, nullptr);
        EXPECT_TRUE(log.Contains("CCGridBase:"));
    }
    // The largest sizes that fit are made.
    EXPECT_NE(CCGrid3D::create(ccg(255, 255), Blank(64, 64, 64, 64), false), nullptr);
    EXPECT_NE(CCTiledGrid3D::create(ccg(128, 128), Blank(64, 64, 64, 64), false), nullptr);
    // Without a registered maker there is no window-sized texture.
    CCTextureBase::setMakers(CCTextureBase::Makers());
    log.Clear();
    EXPECT_EQ(CCGrid3D::create(ccg(2, 2)), nullptr);
    EXPECT_TRUE(log.Contains("no texture maker"));
}

// Notes the framebuffer it is drawn into.
class FramebufferProbe : public CCNode {
public:
    // Built with init then autorelease. draw records the bound framebuffer and the modelview's x
    // translation, and counts its calls.
    static FramebufferProbe* make() {
        FramebufferProbe* node = new FramebufferProbe();
        node->init();
        node->autorelease();
        return node;
    }
    void draw() override {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &drawnInto);
        kmMat4 top;
        kmGLGetMatrix(KM_GL_MODELVIEW, &top);
        drawnAtX = top.mat[12];
        ++draws;
    }
    // -1 until the first draw.
    GLint drawnInto = -1;
    float drawnAtX = 0;
    int draws = 0;
};

TEST_F(GridMesh, ActiveGridBracketsTheSubtreeAndInactiveOneIsLeftAlone) {
    FramebufferProbe* node = FramebufferProbe::make();
    FramebufferProbe* child = FramebufferProbe::make();
    node->addChild(child);
    CCGrid3D* grid = CCGrid3D::create(ccg(2, 2));
    ASSERT_NE(grid, nullptr);
    node->setGrid(grid);
    GLint outer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &outer);

    // The probes issue no GL draws, so this counter sees only the grid's blit.
    g_uNumberOfDraws = 0;
    node->visit();
    EXPECT_EQ(node->drawnInto, outer) << "inactive: drawn where the frame goes";
    EXPECT_EQ(g_uNumberOfDraws, 0u) << "inactive: no blit";

    grid->setActive(true);
    node->visit();
    EXPECT_NE(node->drawnInto, outer) << "active: drawn into the grabber";
    EXPECT_EQ(child->drawnInto, node->drawnInto) << "the whole subtree";
    EXPECT_EQ(g_uNumberOfDraws, 1u) << "one blit";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint after = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(after, outer) << "the binding found is restored";

    // A node camera's look-at is left out of the grab pass (the grid applies
    // it when it draws the mesh): the node is grabbed at its own position.
    node->setPosition(5, 6);
    node->getCamera()->setEyeXYZ(0, 0, 10);
    node->visit();
    EXPECT_EQ(node->drawnAtX, 5);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    grid->setActive(false);
    node->visit();
    EXPECT_EQ(node->drawnAtX, 5) << "without the grid the look-at is multiplied onto the position";
}

// Four 32 × 32 quadrants, each its own colour, around the world's origin.
CCNode* Quadrants() {
    CCNode* root = CCNode::create();
    const struct {
        ccColor4B colour;
        float x, y;
    } quads[] = {{{255, 0, 0, 255}, -32, -32}, {{0, 255, 0, 255}, 0, -32}, {{0, 0, 255, 255}, -32, 0},
                 {{255, 255, 0, 255}, 0, 0}};
    for (const auto& q : quads) {
        CCLayerColor* layer = CCLayerColor::create(q.colour, 32, 32);
        layer->setPosition(q.x, q.y);
        root->addChild(layer);
    }
    return root;
}

TEST_F(GridMesh, FlatGridDrawsThePositiveQuadrantInPlaceAndNothingElse) {
    CCNode* root = Quadrants();
    Clear(0, 0, 0);
    root->visit();
    const RGBAImage plain = Capture();

    CCGrid3D* grid = CCGrid3D::create(ccg(4, 4));
    ASSERT_NE(grid, nullptr);
    grid->setActive(true);
    root->setGrid(grid);
    Clear(0, 0, 0);
    root->visit();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const RGBAImage gridded = Capture();

    ASSERT_EQ(plain.pixels.size(), gridded.pixels.size());
    int upperRightOff = 0, elsewhereDrawn = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const size_t at = (static_cast<size_t>(y) * kWidth + x) * 4;
            // Capture rows run top-down, so y < H/2 is the upper half of the picture.
            const bool upperRight = x >= kWidth / 2 && y < kHeight / 2;  // rows top-down
            for (int ch = 0; ch < 3; ++ch) {
                // A difference of 1 per channel is allowed for sampling through the grab texture.
                // Pixel bytes are promoted to int before subtracting, so std::abs sees signed
                // values.
                if (upperRight && std::abs(plain.pixels[at + ch] - gridded.pixels[at + ch]) > 1) ++upperRightOff;
                if (!upperRight && gridded.pixels[at + ch] != 0) ++elsewhereDrawn;
            }
        }
    }
    EXPECT_EQ(upperRightOff, 0) << "world 0 .. W/2, 0 .. H/2 lands where it would without grid";
    EXPECT_EQ(elsewhereDrawn, 0) << "negative world coordinates are outside the grab texture";
    // The quadrant really is the yellow one, not black on both sides.
    const size_t sample = (static_cast<size_t>(kHeight / 4) * kWidth + 3 * kWidth / 4) * 4;
    EXPECT_EQ(gridded.pixels[sample], 255);
    EXPECT_EQ(gridded.pixels[sample + 1], 255);
    EXPECT_EQ(gridded.pixels[sample + 2], 0);
}

}  // namespace
}  // namespace test
}  // namespace kite
