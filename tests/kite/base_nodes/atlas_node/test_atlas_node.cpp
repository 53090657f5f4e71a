// The atlas node over the real texture atlas: what it draws (the colour
// uniform, the quads asked for), how it follows the texture's alpha, and
// what it refuses to be built from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/CCEngineServices.h"
#include "kite/base_nodes/CCAtlasNode.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/textures/CCTextureAtlas.h"
#include "kite/textures/TextureServices.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_scene_test.h"
#include "tests/support/picture_files.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

// A half-transparent PNG of the size: its texture has premultiplied alpha.
std::string Png(uint32_t width, uint32_t height) {
    // Every byte is 128, so each pixel is mid grey at half alpha.
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 128);
    std::vector<uint8_t> png;
    EXPECT_TRUE(EncodePng(rgba.data(), width, height, true, &png));
    // Returned as a string of bytes for ScratchDir::Write.
    return std::string(png.begin(), png.end());
}

// The element draws made since the last reset.
unsigned Draws() { return test::GLCallCount(test::kGLDrawElements); }

// Each test gets a 256 x 128 tile image on disk and registered texture services. TearDown clears
// the services and the texture makers, so the next test starts without them.
class AtlasNodeTest : public test::GLSceneTest {
protected:
    void SetUp() override {
        GLSceneTest::SetUp();
        // When the GL scene is skipped or failed, no file is written and no services are
        // registered.
        if (IsSkipped() || HasFatalFailure()) return;
        tiles = dir.Write("tiles.png", Png(256, 128));
        RegisterTextureServices();
    }
    // The colour uniform as GL holds it after a draw.
    std::vector<float> DrawnColour(CCAtlasNode* node) {
        // Draws first so that the program's u_color holds this node's colour.
        node->draw();
        const GLuint program = node->getShaderProgram()->getProgram();
        // Filled with -1 so that a uniform left unread shows as -255.
        GLfloat c[4] = {-1, -1, -1, -1};
        glGetUniformfv(program, glGetUniformLocation(program, "u_color"), c);
        // Scaled back to the 0 to 255 range of node colours.
        return {c[0] * 255, c[1] * 255, c[2] * 255, c[3] * 255};
    }

    void TearDown() override {
        GLSceneTest::TearDown();
        CCClearEngineServices();
        CCTextureBase::setMakers(CCTextureBase::Makers());
    }

    test::ScratchDir dir;
    std::string tiles;
};

// 256 / 32 gives 8 per row, and 128 / 48 = 2.67 truncates to 2 per column. The atlas capacity
// equals the 10 items asked for.
TEST_F(AtlasNodeTest, TilesOfTheTextureGiveTheGrid) {
    CCAtlasNode* node = CCAtlasNode::create(tiles.c_str(), 32, 48, 10);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getItemsPerRow(), 8u);
    EXPECT_EQ(node->getItemsPerColumn(), 2u) << "128 / 48, truncated";
    EXPECT_EQ(node->getQuadsToDraw(), 10u);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 10u);
    EXPECT_EQ(node->getTextureAtlas()->retainCount(), 1u) << "the node holds the only reference";
}

// With a premultiplied texture, opacity 128 scales the drawn colour: 255 * 128 / 255 = 128 and 100
// * 128 / 255 = 50.2, which truncates to 50. getColor still returns the colour as set.
TEST_F(AtlasNodeTest, OpacityPremultipliesTheDrawnColour) {
    CCAtlasNode* node = CCAtlasNode::create(tiles.c_str(), 32, 32, 4);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->isOpacityModifyRGB());
    node->setOpacity(128);
    node->setColor(ccc3(255, 100, 0));
    EXPECT_EQ(node->getColor().r, 255);
    EXPECT_EQ(node->getColor().g, 100);
    std::vector<float> drawn = DrawnColour(node);
    EXPECT_NEAR(drawn[0], 128, 1e-3);
    EXPECT_NEAR(drawn[1], 50, 1e-3) << "100 * 128 / 255, truncated";
    EXPECT_NEAR(drawn[2], 0, 1e-3);
    EXPECT_NEAR(drawn[3], 128, 1e-3);

    // Switching the flag leaves the stored colour alone until the next set.
    node->setOpacityModifyRGB(false);
    // With the flag off, getColor returns the premultiplied 128 and 50 that are stored.
    EXPECT_EQ(node->getColor().r, 128);
    EXPECT_EQ(node->getColor().g, 50);
    node->setOpacity(200);
    drawn = DrawnColour(node);
    // Red stays 128 and only the alpha follows the new opacity 200.
    EXPECT_NEAR(drawn[0], 128, 1e-3);
    EXPECT_NEAR(drawn[3], 200, 1e-3);
    node->setColor(ccc3(255, 100, 0));
    drawn = DrawnColour(node);
    // Set with the flag off, green is stored unscaled as 100.
    EXPECT_NEAR(drawn[1], 100, 1e-3);
}

// Swapping in a texture resets the blend function and the opacity flag from its alpha. Drawing
// then puts the source factor into GL, where it is read back.
TEST_F(AtlasNodeTest, BlendingFollowsTheTexturesAlpha) {
    struct Case {
        bool premultiplied;
        uint32_t src, dst;
        bool opacityModifiesRGB;
    };
    const Case cases[] = {
        {true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, true},
        {false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.premultiplied ? "premultiplied" : "straight alpha");
        CCAtlasNode* node = CCAtlasNode::create(tiles.c_str(), 32, 32, 4);
        ASSERT_NE(node, nullptr);
        // A PNG with alpha arrives premultiplied, a JPEG straight.
        std::string file = tiles;
        if (!c.premultiplied) {
            file = dir / "tiles.jpg";
            test::WriteJpeg(file, 64, 64);
        }
        CCTextureBase* texture = CCTextureBase::createFromFile(file.c_str());
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->hasPremultipliedAlpha(), c.premultiplied);
        node->setTexture(texture);
        EXPECT_EQ(node->getBlendFunc().src, c.src);
        EXPECT_EQ(node->getBlendFunc().dst, c.dst);
        EXPECT_EQ(node->isOpacityModifyRGB(), c.opacityModifiesRGB);
        node->draw();
        GLint src = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &src);
        EXPECT_EQ(static_cast<uint32_t>(src), c.src);
    }
}

// Six quads of six indices each make one element draw of 36.
TEST_F(AtlasNodeTest, DrawsTheQuadsAskedFor) {
    CCAtlasNode* node = CCAtlasNode::create(tiles.c_str(), 32, 32, 6);
    ASSERT_NE(node, nullptr);
    test::ResetGLCallCounts();
    node->draw();
    EXPECT_EQ(Draws(), 1u);
    EXPECT_EQ(test::LastDrawElements().count, 36) << "six quads of six indices";
    node->setQuadsToDraw(0);
    node->draw();
    // With zero quads nothing is drawn and the call count stays 1, while capacity stays 6.
    EXPECT_EQ(Draws(), 1u) << "no quads, no draw";
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 6u) << "the atlas keeps its quads";

    node->setShaderProgram(nullptr);
    node->draw();
    // Without a shader program, draw logs the assertion and issues no draw.
    EXPECT_TRUE(log.Contains("assertion failed:(getShaderProgram()) No shader program set for this node"));
    EXPECT_EQ(Draws(), 1u) << "nothing drawn without a program";

    node->updateAtlasValues();
    // The base updateAtlasValues only logs that it was not overridden.
    EXPECT_TRUE(log.Contains("assertion failed:(false) CCAtlasNode:Abstract updateAtlasValue not overridden"));
}

TEST_F(AtlasNodeTest, RefusesWhatItCannotBeBuiltFrom) {
    const std::string missing = dir / "missing.png";
    struct Case {
        const char* what;
        const char* tile;
        unsigned width, height;
        const char* logged;
    };
    const Case cases[] = {
        {"no file name", nullptr, 32, 32, "assertion failed:(tile != NULL) title should not be null"},
        {"zero width", tiles.c_str(), 0, 32, "has no area"},
        {"zero height", tiles.c_str(), 32, 0, "has no area"},
        {"missing image", missing.c_str(), 32, 32, "cannot load texture"},
    };
    // Each case clears the log, so the message checked comes from this create only, which returns
    // null.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.Clear();
        EXPECT_EQ(CCAtlasNode::create(c.tile, c.width, c.height, 4), nullptr);
        EXPECT_TRUE(log.Contains(c.logged));
    }
}

}  // namespace
}  // namespace kite
