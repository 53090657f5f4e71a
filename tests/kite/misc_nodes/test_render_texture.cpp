// The render texture on the suite's GL context: its sizes at a content scale
// of 2 (with and without NPOT support, through the configuration's seam),
// auto-draw and its clears frame by frame, read-back and saving, the stencil
// clears, the GL_QCOM copy path (a seam adds the name), targets GL refuses,
// and pairs inside other drawing that must leave it where it was. Pictures
// are read back through newCCImage (top row first) or from the view.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kite/CCConfiguration.h"
#include "kite/misc_nodes/CCClippingNode.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "tests/kite/misc_nodes/offscreen_fixture.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {
namespace {

constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kClear = 0x00000000u;

std::string FileStart(const std::string& path, size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string start(bytes, '\0');
    in.read(&start[0], static_cast<std::streamsize>(bytes));
    return in ? start : std::string();
}

// A node whose draw runs another render texture's pair: what a glyph cache
// refreshing inside a label's visit does.
class PairInDraw : public CCNode {
public:
    explicit PairInDraw(CCRenderTexture* inner) : m_inner(inner) {}
    void draw() override {
        m_inner->beginWithClear(0, 0, 1, 1);
        m_inner->end();
    }

private:
    CCRenderTexture* m_inner;
};

class RenderTextureTest : public OffscreenTest {
protected:
    void TearDown() override {
        if (!m_cachesBefore.empty()) PlatformPaths::SetCachesPath(m_cachesBefore);
        OffscreenTest::TearDown();
    }
    // The writable folder becomes `folder` for this test.
    void WritableFolder(const std::string& folder) {
        if (m_cachesBefore.empty()) m_cachesBefore = PlatformPaths::GetCachesPath() + "";
        PlatformPaths::SetCachesPath(folder);
    }
    static RGBAImage Read(CCRenderTexture* target) { return AsPicture(target->newCCImage()); }
    // Whether a line from the `mark`th on holds `text`.
    bool LoggedSince(size_t mark, const std::string& text) const {
        const std::vector<LogCapture::Line> lines = log.Lines();
        for (size_t i = mark; i < lines.size(); ++i)
            if (lines[i].text.find(text) != std::string::npos) return true;
        return false;
    }

    std::string m_cachesBefore;
};

// 100 x 60 points at a content scale of 2: 200 x 120 pixels of content, in
// storage of that size or, without NPOT, of the next powers of two.
TEST_F(RenderTextureTest, SizesArePixelsOfTheContentScale) {
    struct Case {
        bool npot;
        unsigned storageW, storageH;
    };
    const Case cases[] = {{true, 200, 120}, {false, 256, 128}};
    director->setContentScaleFactor(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.npot ? "NPOT" : "powers of two");
        CCConfiguration::sharedConfiguration()->setSupportsNPOTForTest(c.npot);
        CCRenderTexture* target = CCRenderTexture::create(100, 60);
        ASSERT_NE(target, nullptr);
        CCTexture2D* texture = target->getTexture();
        EXPECT_EQ(texture->getPixelsWide(), c.storageW);
        EXPECT_EQ(texture->getPixelsHigh(), c.storageH);
        EXPECT_EQ(texture->getContentSizeInPixels().width, 200.0f);
        EXPECT_EQ(texture->getContentSizeInPixels().height, 120.0f);
        const RGBAImage picture = Read(target);
        EXPECT_EQ(picture.width, 200);
        EXPECT_EQ(picture.height, 120);
        EXPECT_EQ(std::vector<uint8_t>(TexturePixels(texture)), std::vector<uint8_t>(c.storageW * c.storageH * 4, 0))
            << "fresh storage holds only zeroes";

        CCSprite* sprite = target->getSprite();
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getParent(), target);
        EXPECT_EQ(sprite->getScaleY(), -1.0f);
        EXPECT_EQ(sprite->getBlendFunc().src, GLenum(GL_ONE));
        EXPECT_EQ(sprite->getBlendFunc().dst, GLenum(GL_ONE_MINUS_SRC_ALPHA));
        EXPECT_FALSE(target->isAutoDraw());
        EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
    }
    director->setContentScaleFactor(1);
}

// With auto-draw the children are drawn into the texture at each visit, a
// square moving 8 points right each frame; the screen shows the sprite,
// drawn before this frame's drawing.
TEST_F(RenderTextureTest, AutoDrawClearsOrAccumulatesFrameByFrame) {
    struct Case {
        const char* name;
        bool autoDraw;
        unsigned int flags;
        uint32_t squares[3];  // the texture at the squares' places after three frames
    };
    const Case cases[] = {
        {"off", false, GL_COLOR_BUFFER_BIT, {kClear, kClear, kClear}},
        {"clearing colour", true, GL_COLOR_BUFFER_BIT, {kClear, kClear, kRed}},
        {"without clearing", true, 0, {kRed, kRed, kRed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCRenderTexture* target = CCRenderTexture::create(32, 32);
        ASSERT_NE(target, nullptr);
        target->setAutoDraw(c.autoDraw);
        target->setClearFlags(c.flags);
        target->setClearColor(ccc4f(0, 0, 0, 0));
        CCLayerColor* square = Square(0xFF0000, -16, 0, 4, 4);
        target->addChild(square);
        RGBAImage screen;
        for (int frame = 0; frame < 3; ++frame) {
            square->setPosition(ccp(-16 + 8 * frame, 0));
            Clear(0, 0, 0);
            target->visit();
            if (frame == 0) screen = Capture();
        }
        // The square of frame f covers texture x 8f .. 8f + 4, y 12 .. 16
        // from the top.
        const RGBAImage picture = Read(target);
        for (int f = 0; f < 3; ++f) EXPECT_EQ(PixelAt(picture, 8 * f + 1, 14), c.squares[f]) << "frame " << f;
        // The view is 64 x 64 with the texture's centre at its centre: the
        // first frame's square would sit at view (17, 30).
        EXPECT_EQ(PixelAt(screen, 17, 30), 0x000000FFu) << "nothing of this frame's drawing shows in it";
        EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
    }
}

// The first row of the image is the texture's top.
TEST_F(RenderTextureTest, ImagesStartAtTheTop) {
    CCRenderTexture* target = CCRenderTexture::create(16, 8);
    ASSERT_NE(target, nullptr);
    target->beginWithClear(0, 0, 1, 1);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    Square(0xFF0000, -8, 0, 16, 4)->visit();
    kmGLPopMatrix();
    target->end();
    const RGBAImage picture = Read(target);
    EXPECT_EQ(PixelAt(picture, 0, 0), kRed);
    EXPECT_EQ(PixelAt(picture, 15, 3), kRed);
    EXPECT_EQ(PixelAt(picture, 0, 4), 0x0000FFFFu);
    EXPECT_EQ(PixelAt(picture, 15, 7), 0x0000FFFFu);
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

// A script may end a pair it never began, or begin one inside its own: the
// screen's viewport and binding must come back all the same, and drawing
// inside the outer pair must still reach the texture.
TEST_F(RenderTextureTest, StrayEndsAndNestedPairsGiveTheScreenBack) {
    CCRenderTexture* target = CCRenderTexture::create(16, 8);
    ASSERT_NE(target, nullptr);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    auto expectScreen = [&](const char* when) {
        GLint now[4];
        glGetIntegerv(GL_VIEWPORT, now);
        EXPECT_EQ(std::vector<GLint>(now, now + 4), std::vector<GLint>(viewport, viewport + 4)) << when;
        GLint nowBinding = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &nowBinding);
        EXPECT_EQ(nowBinding, binding) << when;
    };
    auto redTopHalf = [] {
        kmGLPushMatrix();
        kmGLLoadIdentity();
        Square(0xFF0000, -8, 0, 16, 4)->visit();
        kmGLPopMatrix();
    };

    const size_t mark = log.Lines().size();
    target->end();
    expectScreen("a stray end");
    EXPECT_TRUE(LoggedSince(mark, "CCRenderTexture::end: no begin to end"));

    target->begin();
    target->beginWithClear(0, 0, 1, 1);
    target->end();
    redTopHalf();
    target->end();
    expectScreen("a pair inside a pair");
    RGBAImage picture = Read(target);
    EXPECT_EQ(PixelAt(picture, 0, 0), kRed) << "drawn after the inner end";
    EXPECT_EQ(PixelAt(picture, 0, 7), 0x0000FFFFu);

    // A read-back is a pair of its own.
    target->beginWithClear(0, 0, 1, 1);
    Read(target);
    redTopHalf();
    target->end();
    expectScreen("a read-back inside a pair");
    picture = Read(target);
    EXPECT_EQ(PixelAt(picture, 15, 3), kRed) << "drawn after the read-back";
    target->end();
    expectScreen("one end too many");
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

// The clears take their flags and put GL's clear values back.
TEST_F(RenderTextureTest, ClearsPutTheClearValuesBack) {
    CCRenderTexture* target = CCRenderTexture::create(8, 8, kCCTexture2DPixelFormat_RGBA8888, 0x88F0);
    ASSERT_NE(target, nullptr);
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    glClearDepthf(0.5f);
    glClearStencil(3);
    target->beginWithClear(1, 0, 0, 1, 0.25f, 7);
    target->end();
    target->clear(0, 1, 0, 1);
    target->clearDepth(1);
    GLfloat colour[4];
    GLfloat depth;
    GLint stencil;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
    EXPECT_EQ(colour[1], 0.5f);
    EXPECT_EQ(depth, 0.5f);
    EXPECT_EQ(stencil, 3);
    EXPECT_EQ(PixelAt(Read(target), 4, 4), 0x00FF00FFu);
    target->setClearStencil(2.7f);
    EXPECT_EQ(target->getClearStencil(), 2);
    glClearColor(0, 0, 0, 1);
    glClearDepthf(1);
    glClearStencil(0);
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

// clearStencil clears whatever framebuffer is bound: outside a pair, the
// screen's. A square drawn where the stencil equals 5 then shows.
TEST_F(RenderTextureTest, ClearStencilOutsideAPairClearsTheScreens) {
    CCRenderTexture* target = CCRenderTexture::create(8, 8, kCCTexture2DPixelFormat_RGBA8888, 0x88F0);
    ASSERT_NE(target, nullptr);
    Clear(0, 0, 0);  // the screen's stencil 0
    target->clearStencil(5);
    GLint stencil = -1;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &stencil);
    EXPECT_EQ(stencil, 0) << "the clear value is put back";
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 5, 0xFF);
    Square(0xFF0000, -32, -32, 64, 64)->visit();
    glDisable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    EXPECT_EQ(PixelAt(Capture(), 32, 32), kRed);
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

// The (name, format) form writes into the writable folder without alpha,
// its kind from the name alone; the path form keeps the alpha of a PNG.
TEST_F(RenderTextureTest, SavingPicksTheKindByName) {
    ScratchDir folder;
    WritableFolder(folder.path());
    CCRenderTexture* target = CCRenderTexture::create(8, 8);
    ASSERT_NE(target, nullptr);
    target->clear(1, 0, 0, 0.5f);
    // PNG colour type, byte 25: 2 RGB, 6 RGBA.
    EXPECT_TRUE(target->saveToFile("x.jpg", kCCImageFormatPNG));
    EXPECT_EQ(FileStart(folder / "x.jpg", 2), "\xFF\xD8");
    EXPECT_TRUE(target->saveToFile("x.png", kCCImageFormatJPEG));
    const std::string rgb = FileStart(folder / "x.png", 26);
    ASSERT_EQ(rgb.substr(1, 3), "PNG");
    EXPECT_EQ(rgb[25], 2);
    EXPECT_TRUE(target->saveToFile((folder / "kept.png").c_str()));
    EXPECT_EQ(FileStart(folder / "kept.png", 26)[25], 6);
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderTextureTest, SavesThatCannotBeMadeSayFalse) {
    ScratchDir folder;
    CCRenderTexture* target = CCRenderTexture::create(8, 8);
    ASSERT_NE(target, nullptr);
    WritableFolder(folder / "missing");
    EXPECT_FALSE(target->saveToFile("x.png", kCCImageFormatPNG));
    EXPECT_TRUE(log.Contains("CCRenderTexture: could not save"));
    WritableFolder(folder.path());
    for (const char* name : std::vector<const char*>{"../x.png", "a/../../x.png", "/tmp/x.png", "", nullptr}) {
        SCOPED_TRACE(name ? name : "(null)");
        EXPECT_FALSE(target->saveToFile(name, kCCImageFormatPNG));
    }
    EXPECT_TRUE(log.Contains("is no file name inside the writable folder"));
    EXPECT_FALSE(target->saveToFile((folder / "no/such/folder/x.png").c_str()));
    EXPECT_TRUE(target->saveToFile("ok..png", kCCImageFormatPNG)) << "dots in a name are no parent folder";
    EXPECT_FALSE(log.Contains("only RGBA8888"));
}

// Targets GL does not complete fail with a line naming the status; so do
// sizes of no pixel or beyond GL's largest texture. Nothing is left bound.
TEST_F(RenderTextureTest, TargetsGLRefusesFail) {
    struct Case {
        const char* name;
        int w, h;
        CCTexture2DPixelFormat format;
        const char* logged;
    };
    const Case cases[] = {
        {"A8", 8, 8, kCCTexture2DPixelFormat_A8, "incomplete"},
        {"I8", 8, 8, kCCTexture2DPixelFormat_I8, "incomplete"},
        {"AI88", 8, 8, kCCTexture2DPixelFormat_AI88, "incomplete"},
        {"no width", 0, 8, kCCTexture2DPixelFormat_RGBA8888, "no texture size"},
        {"negative", 8, -8, kCCTexture2DPixelFormat_RGBA8888, "no texture size"},
        {"huge", 1 << 30, 8, kCCTexture2DPixelFormat_RGBA8888, "no texture size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t mark = log.Count();
        EXPECT_EQ(CCRenderTexture::create(c.w, c.h, c.format), nullptr);
        EXPECT_TRUE(LoggedSince(mark, c.logged));
        GLint framebuffer = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        EXPECT_EQ(framebuffer, 0);
        EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
    }
    EXPECT_TRUE(log.Contains("only RGB and RGBA formats are valid for a render texture")) << "said for A8";
    EXPECT_NE(CCRenderTexture::create(8, 8, kCCTexture2DPixelFormat_RGB565), nullptr);
}

// Devices whose extension string names GL_QCOM get a second texture that
// begin clears through, so the texture itself keeps what it held.
TEST_F(RenderTextureTest, TheQcomPathClearsThroughTheCopy) {
    CCConfiguration::sharedConfiguration()->addGLExtensionForTest("GL_QCOM");
    ASSERT_TRUE(CCConfiguration::sharedConfiguration()->checkForGLExtension("GL_QCOM"));
    CCRenderTexture* target = CCRenderTexture::create(8, 8);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->getTextureCopy(), nullptr);
    EXPECT_EQ(target->getTextureCopy()->getPixelsWide(), 8u);
    target->clear(1, 0, 0, 1);
    ResetGLCallCounts();
    target->begin();
    target->end();
    EXPECT_EQ(GLCallCount(kGLClear), 1u) << "begin cleared the copy";
    EXPECT_EQ(PixelAt(Read(target), 3, 3), kRed) << "and not the texture";
    CCTexture2D* copy = target->getTextureCopy();
    copy->retain();
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::sharedPoolManager()->push();
    EXPECT_EQ(copy->retainCount(), 1u) << "the render texture let go of its copy";
    copy->release();
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

// A pair inside another one, or inside any node's visit, leaves the matrices,
// viewport and framebuffer as it found them: a square drawn after it lands
// where it lands without the inner pair, in a render texture and on screen.
TEST_F(RenderTextureTest, PairsInsideOtherDrawingLeaveItWhereItWas) {
    CCRenderTexture* inner = CCRenderTexture::create(16, 16);
    ASSERT_NE(inner, nullptr);
    auto scene = [&](bool withInnerPair) {
        CCNode* parent = CCNode::create();
        parent->setPosition(ccp(5, -3));
        parent->setScale(1.5f);
        parent->setRotation(90);
        if (withInnerPair) {
            PairInDraw* pair = new PairInDraw(inner);
            parent->addChild(pair, 0);
            pair->release();
        }
        parent->addChild(Square(0xFF0000, 2, 4, 6, 4), 1);
        return parent;
    };
    struct Case {
        const char* name;
        bool offscreen;
    };
    for (const Case& c : {Case{"inside a render texture's pair", true}, Case{"on screen", false}}) {
        SCOPED_TRACE(c.name);
        RGBAImage pictures[2];
        for (int with = 0; with < 2; ++with) {
            if (c.offscreen) {
                pictures[with] = Offscreen(scene(with == 1), 48, 40);
            } else {
                Clear(0, 0, 0);
                scene(with == 1)->visit();
                pictures[with] = Capture();
            }
        }
        ASSERT_GT(pictures[0].width, 0);
        EXPECT_EQ(pictures[1].pixels, pictures[0].pixels);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], kWidth);
        EXPECT_EQ(PixelAt(Read(inner), 8, 8), 0x0000FFFFu) << "the inner pair did draw";
    }
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

// The visit draws the sprite outside the children: a sprite that draws the
// render texture, through children or through another node's kept stencil,
// is refused with the setter's line, and the texture keeps its sprite.
TEST_F(RenderTextureTest, RefusesASpriteThatDrawsIt) {
    struct Case {
        const char* name;
        // Makes the sprite, placed so that it draws `target`.
        CCSprite* (*place)(CCRenderTexture* target);
    };
    const Case cases[] = {
        {"its parent",
         [](CCRenderTexture* target) {
             CCSprite* sprite = CCSprite::createWithTexture(PlainTexture(4, 4));
             sprite->addChild(target);
             return sprite;
         }},
        {"above a node above it",
         [](CCRenderTexture* target) {
             CCSprite* sprite = CCSprite::createWithTexture(PlainTexture(4, 4));
             CCNode* middle = CCNode::create();
             middle->addChild(target);
             sprite->addChild(middle);
             return sprite;
         }},
        {"above a clipping node whose stencil it is",
         [](CCRenderTexture* target) {
             CCSprite* sprite = CCSprite::createWithTexture(PlainTexture(4, 4));
             sprite->addChild(CCClippingNode::create(target));
             return sprite;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCRenderTexture* target = CCRenderTexture::create(8, 8);
        ASSERT_NE(target, nullptr);
        CCSprite* own = target->getSprite();
        CCSprite* sprite = c.place(target);
        const size_t mark = log.Lines().size();
        target->setSprite(sprite);
        EXPECT_TRUE(LoggedSince(mark, "CCRenderTexture::setSprite: the sprite draws the render texture itself (the "
                                      "node, an ancestor or a node kept by one); the sprite stays as it was"));
        EXPECT_EQ(target->getSprite(), own);
        Draw(sprite);  // ends
    }
    // A sprite that draws nothing of it is taken, and lets go of the old one.
    CCRenderTexture* target = CCRenderTexture::create(8, 8);
    ASSERT_NE(target, nullptr);
    CCSprite* other = CCSprite::createWithTexture(PlainTexture(4, 4));
    const size_t mark = log.Lines().size();
    target->setSprite(other);
    EXPECT_FALSE(LoggedSince(mark, "CCRenderTexture::setSprite"));
    EXPECT_EQ(target->getSprite(), other);
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

// The sprite it keeps is walked as a parent is: the render texture cannot
// go under its sprite or anything below the sprite.
TEST_F(RenderTextureTest, CannotBeAddedUnderItsOwnSprite) {
    CCRenderTexture* target = CCRenderTexture::create(8, 8);
    ASSERT_NE(target, nullptr);
    CCSprite* sprite = CCSprite::createWithTexture(PlainTexture(4, 4));
    CCNode* below = CCNode::create();
    sprite->addChild(below);
    target->setSprite(sprite);
    for (CCNode* under : {static_cast<CCNode*>(sprite), below}) {
        const size_t mark = log.Lines().size();
        under->addChild(target);
        EXPECT_TRUE(LoggedSince(mark, "a node can't be added under itself"));
        EXPECT_EQ(target->getParent(), nullptr);
    }
    // Let go of, the sprite no longer counts.
    target->setSprite(nullptr);
    sprite->addChild(target);
    EXPECT_EQ(target->getParent(), sprite);
    Draw(sprite);
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace test
}  // namespace kite
