// The clipping node on the suite's GL context (8 stencil bits): the stencil
// and depth state a visit leaves behind, stencils that are missing or
// hidden, a stencil moving across the view for frames without the stencil
// buffer being cleared (as the director's frames do not), the notifications
// it passes on, and pictures of nested, inverted and alpha-tested clips
// against reviewed goldens.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <string>
#include <vector>

#include "kite/draw_nodes/CCDrawingPrimitives.h"
#include "kite/misc_nodes/CCClippingNode.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "tests/kite/misc_nodes/offscreen_fixture.h"
#include "tests/support/gl_call_counter.h"

namespace kite {
namespace test {
namespace {

constexpr uint32_t kRed = 0xFF0000FFu;
constexpr uint32_t kBlack = 0x000000FFu;

// A filled disc of 64 sides around (x, y), drawn in its own draw.
class Disc : public CCNode {
public:
    static Disc* make(float x, float y, float radius) {
        Disc* disc = new Disc(x, y, radius);
        disc->autorelease();
        return disc;
    }
    void draw() override {
        CCPoint points[64];
        for (int i = 0; i < 64; ++i) {
            const float a = static_cast<float>(i) * 6.2831853f / 64;
            points[i] = ccp(m_x + m_radius * std::cos(a), m_y + m_radius * std::sin(a));
        }
        ccDrawSolidPoly(points, 64, ccc4f(1, 1, 1, 1));
    }

private:
    Disc(float x, float y, float radius) : m_x(x), m_y(y), m_radius(radius) {}
    float m_x, m_y, m_radius;
};

// Notes its notifications into a shared list.
class NotedNode : public CCNode {
public:
    NotedNode(std::string name, std::vector<std::string>* calls) : m_name(std::move(name)), m_calls(calls) {}
    void onEnter() override {
        m_calls->push_back(m_name + ".onEnter");
        CCNode::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        m_calls->push_back(m_name + ".onEnterTransitionDidFinish");
        CCNode::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        m_calls->push_back(m_name + ".onExitTransitionDidStart");
        CCNode::onExitTransitionDidStart();
    }
    void onExit() override {
        m_calls->push_back(m_name + ".onExit");
        CCNode::onExit();
    }

private:
    std::string m_name;
    std::vector<std::string>* m_calls;
};

// Everything of the stencil and depth state a clip touches, as text.
std::string StencilState() {
    GLint v[9];
    glGetIntegerv(GL_STENCIL_WRITEMASK, &v[0]);
    glGetIntegerv(GL_STENCIL_FUNC, &v[1]);
    glGetIntegerv(GL_STENCIL_REF, &v[2]);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &v[3]);
    glGetIntegerv(GL_STENCIL_FAIL, &v[4]);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &v[5]);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &v[6]);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &v[7]);
    GLboolean depthMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    v[8] = depthMask;
    std::string out = glIsEnabled(GL_STENCIL_TEST) ? "on" : "off";
    for (GLint value : v) out += " " + std::to_string(value);
    return out;
}

class ClippingTest : public OffscreenTest {
protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The primitives keep the program of the shader cache an earlier
        // test's director purged.
        ccDrawInit();
        CCClippingNode::create();  // reads the stencil bits, once
        ASSERT_EQ(CCClippingNode::getStencilBits(), 8);
    }
    // A clip of the stencil over a full-view square of the colour.
    static CCClippingNode* ClipOver(CCNode* stencil, uint32_t rgb = 0xFF0000) {
        CCClippingNode* clip = CCClippingNode::create(stencil);
        clip->addChild(Square(rgb, -32, -32, 64, 64));
        return clip;
    }
    // One frame as the director draws it: colour and depth cleared, the
    // stencil left as it was.
    static RGBAImage Frame(CCNode* node) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        node->visit();
        return Capture();
    }
};

// The state a visit changes is put back exactly, whether the stencil test
// was on or off before it.
TEST_F(ClippingTest, AVisitLeavesTheStateItFound) {
    struct Case {
        const char* name;
        bool testOn;
        bool depthWrites;
        bool inverted;
    };
    const Case cases[] = {
        {"test off", false, true, false},
        {"test on, depth writes off", true, false, false},
        {"inverted, test on", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear(0, 0, 0);
        if (c.testOn) glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 3, 0x7F);
        glStencilOp(GL_KEEP, GL_INCR, GL_KEEP);
        glStencilMask(0xF3);
        glClearStencil(6);
        glDepthMask(c.depthWrites ? GL_TRUE : GL_FALSE);
        const std::string before = StencilState();

        CCClippingNode* clip = ClipOver(Disc::make(0, 0, 10));
        clip->setInverted(c.inverted);
        clip->visit();
        EXPECT_EQ(StencilState(), before);
        EXPECT_EQ(CCClippingNode::getCurrentLayer(), -1);

        glDisable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 0, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilMask(0xFF);
        glClearStencil(0);
        glDepthMask(GL_TRUE);
        EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
    }
}

// Without a stencil to draw, nothing shows, or everything when inverted; a
// hidden clip draws nothing and touches no GL state.
TEST_F(ClippingTest, AMissingOrHiddenStencil) {
    struct Case {
        const char* name;
        bool stencil;
        bool inverted;
        uint32_t centre;
    };
    const Case cases[] = {
        {"hidden stencil", true, false, kBlack},
        {"hidden stencil, inverted", true, true, kRed},
        {"no stencil", false, false, kBlack},
        {"no stencil, inverted", false, true, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* stencil = nullptr;
        if (c.stencil) {
            stencil = Disc::make(0, 0, 10);
            stencil->setVisible(false);
        }
        CCClippingNode* clip = ClipOver(stencil);
        clip->setInverted(c.inverted);
        ResetGLCallCounts();
        const RGBAImage frame = Frame(clip);
        EXPECT_EQ(PixelAt(frame, 32, 32), c.centre);
        EXPECT_EQ(PixelAt(frame, 2, 2), c.centre);
        EXPECT_EQ(GLCallCount(kGLStencilFunc), 0u) << "no stencil work";
    }
    CCClippingNode* hidden = ClipOver(Disc::make(0, 0, 10));
    hidden->setVisible(false);
    ResetGLCallCounts();
    EXPECT_EQ(PixelAt(Frame(hidden), 32, 32), kBlack);
    EXPECT_EQ(GLCallCount(kGLEnable) + GLCallCount(kGLStencilMask), 0u);
}

// A stencil that moves across the view for ten frames, under a parent at
// the world's origin, leaves no bit behind: the last frame shows the content
// only inside the last stencil, whatever earlier frames wrote.
TEST_F(ClippingTest, AMovingStencilLeavesNoGhost) {
    CCNode* parent = CCNode::create();
    CCLayerColor* stencil = Square(0xFFFFFF, 0, 0, 8, 8);
    CCClippingNode* clip = ClipOver(stencil);
    parent->addChild(clip);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    RGBAImage frame;
    for (int f = 0; f < 10; ++f) {
        stencil->setPosition(ccp(-30 + 6 * f, -30 + 6 * f));
        frame = Frame(parent);
    }
    // The last square spans world (24, 24) to (32, 32): the view's top
    // right corner, x 56..63, y 0..7 from the top.
    int red = 0;
    bool outside = false;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (PixelAt(frame, x, y) != kRed) continue;
            ++red;
            outside = outside || x < 56 || y > 7;
        }
    }
    EXPECT_EQ(red, 64);
    EXPECT_FALSE(outside) << "a ghost of an earlier frame";
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

// The node's own notifications (which reach its children) come first on
// the way in and last on the way out; the stencil's sit between.
TEST_F(ClippingTest, NotificationsReachTheStencil) {
    std::vector<std::string> calls;
    CCClippingNode* clip = CCClippingNode::create();
    NotedNode* child = new NotedNode("child", &calls);
    clip->addChild(child);
    child->release();
    NotedNode* stencil = new NotedNode("stencil", &calls);
    clip->setStencil(stencil);
    stencil->release();
    EXPECT_EQ(stencil->retainCount(), 1u) << "the clip holds its stencil";
    clip->onEnter();
    clip->onEnterTransitionDidFinish();
    clip->onExitTransitionDidStart();
    clip->onExit();
    EXPECT_EQ(calls, (std::vector<std::string>{"child.onEnter", "stencil.onEnter", "child.onEnterTransitionDidFinish",
                                               "stencil.onEnterTransitionDidFinish", "stencil.onExitTransitionDidStart",
                                               "child.onExitTransitionDidStart", "stencil.onExit", "child.onExit"}));
    EXPECT_FALSE(stencil->isRunning());
    clip->setStencil(clip->getStencil());
    EXPECT_EQ(stencil->retainCount(), 1u) << "setting the same stencil keeps it";
}

// Eight levels of nested discs, each drawing a full-view square of its own
// colour: rings of eight colours. A ninth level inside has no bit left: its
// square fills all of the eighth disc, its own small disc ignored.
TEST_F(ClippingTest, PictureOfNinefoldNesting) {
    const uint32_t colours[9] = {0xFF0000, 0xFF8000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                 0x0000FF, 0x8000FF, 0xFF00FF, 0xFFFFFF};
    CCNode* root = CCNode::create();
    CCNode* parent = root;
    for (int level = 0; level < 9; ++level) {
        CCClippingNode* clip = ClipOver(Disc::make(level * 0.75f, 0, level < 8 ? 30.0f - 3 * level : 3.0f),
                                        colours[level]);
        parent->addChild(clip);
        parent = clip;
    }
    EXPECT_MATCHES_GOLDEN(Frame(root), "ClippingGolden.nested");
    EXPECT_EQ(CCClippingNode::getCurrentLayer(), -1);
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

// Inverted, the content shows everywhere but inside the disc.
TEST_F(ClippingTest, PictureOfAnInvertedDisc) {
    CCClippingNode* clip = ClipOver(Disc::make(4, -2, 18), 0x00A0FF);
    clip->setInverted(true);
    EXPECT_MATCHES_GOLDEN(Frame(clip), "ClippingGolden.inverted");
}

// Threshold 0.5 on a sprite whose alpha falls from the centre to nothing
// at its edge, and on its child, half its size, up and right: only the
// inner half of each radius clips. Both keep the alpha-test program.
TEST_F(ClippingTest, PictureOfAnAlphaThreshold) {
    CCTexture2D* soft = MakeTexture(
        48, 48,
        [](int x, int y) {
            const float dx = x - 23.5f, dy = y - 23.5f;
            const float a = std::fmax(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) / 24.0f);
            return 0xFFFFFF00u | uint32_t(a * 255);
        },
        false);
    CCSprite* stencil = CCSprite::createWithTexture(soft);
    CCSprite* child = CCSprite::createWithTexture(soft);
    child->setPosition(ccp(44, 44));  // its centre at the world's (20, 20)
    child->setScale(0.5f);
    stencil->addChild(child);
    CCClippingNode* clip = ClipOver(stencil, 0x40FF40);
    clip->setAlphaThreshold(0.5f);
    EXPECT_MATCHES_GOLDEN(Frame(clip), "ClippingGolden.threshold");
    CCGLProgram* alphaTest = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest);
    EXPECT_EQ(stencil->getShaderProgram(), alphaTest);
    EXPECT_EQ(child->getShaderProgram(), alphaTest);
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace test
}  // namespace kite
