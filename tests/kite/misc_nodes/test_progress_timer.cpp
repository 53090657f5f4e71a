// The progress timer's vertex data, read back as the alpha points each
// vertex was made from (the sprite spans 0 to 16, so a position over 16 is
// its alpha point): the radial sweep in both directions with the split top
// edge, the bar with its rates, slides and reversed strips, what is kept
// and what is rebuilt between updates, and the colour. What reaches GL is
// counted by the GL call counter, and every draw must leave no GL error.
#include <gtest/gtest.h>

#include <string>

#include "kite/CCDirector.h"
#include "kite/shaders/CCShaderCache.h"
#include "tests/kite/misc_nodes/effect_fixture.h"
#include "tests/support/gl_call_counter.h"

namespace kite {
namespace test {
namespace {

using ProgressTimerTest = EffectTest;

TEST_F(ProgressTimerTest, PercentageIsClampedAndAnEqualValueDoesNothing) {
    CCProgressTimer* timer = Timer();
    const struct {
        float in, stored;
    } cases[] = {{150, 100}, {-5, 0}, {37.5f, 37.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        timer->setPercentage(c.in);
        EXPECT_EQ(timer->getPercentage(), c.stored);
    }
    // A moved midpoint drops the data; the same percentage again must not
    // rebuild it (only a draw or a new value does).
    timer->setMidpoint(CCPoint(0.4f, 0.5f));
    ASSERT_EQ(timer->getVertexData(), nullptr);
    timer->setPercentage(37.5f);
    EXPECT_EQ(timer->getVertexData(), nullptr);
    timer->setPercentage(40);
    EXPECT_NE(timer->getVertexData(), nullptr);
}

TEST_F(ProgressTimerTest, RadialSweeps) {
    const struct {
        const char* name;
        float percentage;
        bool reverse;
        CCPoint midpoint;
        const char* points;
    } cases[] = {
        {"0 %: midpoint, topMid, topMid", 0, false, CCPoint(0.5f, 0.5f), "0.5,0.5 0.5,1 0.5,1"},
        {"100 %: the whole sprite", 100, false, CCPoint(0.5f, 0.5f), "0.5,0.5 0.5,1 1,1 1,0 0,0 0,1 0.5,1"},
        {"25 %: out through the right edge", 25, false, CCPoint(0.5f, 0.5f), "0.5,0.5 0.5,1 1,1 1,0.5"},
        {"25 % reversed: out through the left edge", 25, true, CCPoint(0.5f, 0.5f), "0.5,0.5 0.5,1 0,1 0,0.5"},
        {"60 %: past the bottom edge", 60, false, CCPoint(0.5f, 0.5f),
         "0.5,0.5 0.5,1 1,1 1,0 0.1367,0"},
        // Counter-clockwise the top edge splits at 1 − 0.3 = 0.7, not at
        // topMid: a ray leaving right of 0.7 is the last edge (all corners
        // passed), one leaving between 0.3 and 0.7 the first edge, which
        // shows only the thin sector from topMid.
        {"87.5 % reversed, midpoint x 0.3: the last edge", 87.5f, true, CCPoint(0.3f, 0.5f),
         "0.3,0.5 0.3,1 0,1 0,0 1,0 1,1 0.8,1"},
        {"95 % reversed, midpoint x 0.3: the first edge", 95, true, CCPoint(0.3f, 0.5f), "0.3,0.5 0.3,1 0.4625,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCProgressTimer* timer = Timer();
        timer->setReverseDirection(c.reverse);
        timer->setMidpoint(c.midpoint);
        timer->setPercentage(c.percentage == 0 ? 1 : 0);  // so that the value below is a change
        timer->setPercentage(c.percentage);
        EXPECT_EQ(AlphaPoints(timer), c.points);
    }
}

TEST_F(ProgressTimerTest, Bars) {
    const struct {
        const char* name;
        CCPoint rate, midpoint;
        float percentage;
        bool reverse;
        const char* points;
    } cases[] = {
        {"rate (1, 0) from the left edge: slid to the left half", CCPoint(1, 0), CCPoint(0, 0.5f), 50, false,
         "0,1 0,0 0.5,1 0.5,0"},
        {"rate (0, 1): full width, grows only upward and downward", CCPoint(0, 1), CCPoint(0.5f, 0.5f), 30, false,
         "0,0.65 0,0.35 1,0.65 1,0.35"},
        {"rate (1, 1) at 50 %, reversed: the frame around the bar", CCPoint(1, 1), CCPoint(0.5f, 0.5f), 50, true,
         "0,1 0,0 0.25,0.75 0.25,0.25 0.75,0.75 0.75,0.25 1,1 1,0"},
        {"a reversed full bar: two empty strips", CCPoint(1, 1), CCPoint(0.5f, 0.5f), 100, true,
         "0,1 0,0 0,1 0,0 1,1 1,0 1,1 1,0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCProgressTimer* timer = Timer(kCCProgressTimerTypeBar);
        timer->setBarChangeRate(c.rate);
        timer->setMidpoint(c.midpoint);
        timer->setReverseDirection(c.reverse);
        timer->setPercentage(c.percentage);
        EXPECT_EQ(AlphaPoints(timer), c.points);
    }
}

TEST_F(ProgressTimerTest, MidpointIsClampedAndTheRateIsNot) {
    CCProgressTimer* timer = Timer();
    timer->setMidpoint(CCPoint(2, -1));
    EXPECT_EQ(timer->getMidpoint().x, 1);
    EXPECT_EQ(timer->getMidpoint().y, 0);
    timer->setBarChangeRate(CCPoint(3, -2));
    EXPECT_EQ(timer->getBarChangeRate().x, 3);
    EXPECT_EQ(timer->getBarChangeRate().y, -2);
}

// While the corner count stays, an update rewrites the hit vertex and the
// colours only: a sprite whose rectangle changed under a built timer shows
// in the last vertex alone until the count changes.
TEST_F(ProgressTimerTest, AnUnchangedCountRewritesOnlyTheHitVertexAndTheColours) {
    CCProgressTimer* timer = Timer();
    timer->setPercentage(30);
    const ccV2F_C4B_T2F* data = timer->getVertexData();
    ASSERT_EQ(timer->getVertexCount(), 4);
    timer->getSprite()->setTextureRect(CCRect(0, 0, 8, 8));
    timer->getSprite()->setColor(ccc3(0, 255, 0));

    timer->setPercentage(35);
    EXPECT_EQ(timer->getVertexData(), data) << "the allocation is kept";
    EXPECT_EQ(AlphaPoints(timer), "0.5,0.5 0.5,1 1,1 0.5,0.0684") << "the first three stay at the old size";
    for (int i = 0; i < timer->getVertexCount(); ++i) EXPECT_EQ(Rgba(data[i].colors), "0,255,0,255");

    timer->setPercentage(60);
    EXPECT_EQ(AlphaPoints(timer, 8), "0.5,0.5 0.5,1 1,1 1,0 0.1367,0") << "a new count rebuilds all";
}

// A frame stored turned in its texture: the vertices stand where the plain
// frame's stand; only the texture coordinates run along the other axis.
TEST_F(ProgressTimerTest, ARotatedFrameSwapsTextureCoordinatesOnly) {
    CCProgressTimer* plain = Timer();
    CCProgressTimer* turned = Timer();
    turned->getSprite()->setTextureRect(CCRect(0, 0, 16, 16), true, CCSize(16, 16));
    plain->setPercentage(30);
    turned->setPercentage(30);
    ASSERT_EQ(AlphaPoints(turned), AlphaPoints(plain));
    const ccV3F_C4B_T2F_Quad quad = turned->getSprite()->getQuad();
    const ccTex2F min = quad.bl.texCoords, max = quad.tr.texCoords;
    for (int i = 0; i < turned->getVertexCount(); ++i) {
        SCOPED_TRACE(i);
        const float x = turned->getVertexData()[i].vertices.x / 16, y = turned->getVertexData()[i].vertices.y / 16;
        EXPECT_FLOAT_EQ(turned->getVertexData()[i].texCoords.u, min.u * (1 - y) + max.u * y);
        EXPECT_FLOAT_EQ(turned->getVertexData()[i].texCoords.v, min.v * (1 - x) + max.v * x);
    }
}

// A built timer whose shape changes draws the new shape although its
// percentage stands still: the draw rebuilds whatever was discarded. A bar
// turned round gets the eight vertices of its reversed layout.
TEST_F(ProgressTimerTest, ADrawRebuildsWhatAChangeOfShapeDiscarded) {
    const struct {
        const char* name;
        void (*change)(CCProgressTimer*);
        int count;
        const char* points;
    } cases[] = {
        {"type", [](CCProgressTimer* t) { t->setType(kCCProgressTimerTypeRadial); }, 4, "0.5,0.5 0.5,1 1,1 1,0.5"},
        {"direction", [](CCProgressTimer* t) { t->setReverseDirection(true); }, 8,
         "0,1 0,0 0.375,0.625 0.375,0.375 0.625,0.625 0.625,0.375 1,1 1,0"},
        {"midpoint", [](CCProgressTimer* t) { t->setMidpoint(CCPoint(0, 0.5f)); }, 4,
         "0,0.625 0,0.375 0.25,0.625 0.25,0.375"},
        {"rate", [](CCProgressTimer* t) { t->setBarChangeRate(CCPoint(1, 0)); }, 4, "0.375,1 0.375,0 0.625,1 0.625,0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCProgressTimer* timer = Timer(kCCProgressTimerTypeBar);
        timer->setPercentage(25);
        DrawChecked(timer);
        c.change(timer);
        EXPECT_EQ(timer->getVertexData(), nullptr);
        DrawChecked(timer);
        EXPECT_EQ(timer->getVertexCount(), c.count);
        EXPECT_EQ(AlphaPoints(timer), c.points);
    }
}

TEST_F(ProgressTimerTest, DrawCallsPerShape) {
    const struct {
        const char* name;
        CCProgressTimerType type;
        bool reverse;
        unsigned draws;
    } cases[] = {
        {"radial: one fan", kCCProgressTimerTypeRadial, false, 1},
        {"bar: one strip", kCCProgressTimerTypeBar, false, 1},
        {"reversed bar: two strips, both counted", kCCProgressTimerTypeBar, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCProgressTimer* timer = Timer(c.type);
        timer->setReverseDirection(c.reverse);
        timer->setPercentage(40);
        ResetGLCallCounts();
        const unsigned draws = g_uNumberOfDraws;
        DrawChecked(timer);
        EXPECT_EQ(GLCallCount(kGLDrawArrays), c.draws);
        EXPECT_EQ(g_uNumberOfDraws - draws, c.draws);
    }
}

TEST_F(ProgressTimerTest, ATexturelessSpriteBuildsNothingUntilItHasATexture) {
    CCProgressTimer* timer = CCProgressTimer::create(CCSprite::create());
    timer->setPercentage(50);
    ResetGLCallCounts();
    DrawChecked(timer);
    EXPECT_EQ(timer->getVertexData(), nullptr);
    EXPECT_EQ(GLCallCount(kGLDrawArrays), 0u);

    timer->getSprite()->setTexture(picture);
    timer->getSprite()->setTextureRect(CCRect(0, 0, 16, 16));
    DrawChecked(timer);
    EXPECT_EQ(AlphaPoints(timer), "0.5,0.5 0.5,1 1,1 1,0 0.5,0") << "the first draw builds it";
    EXPECT_EQ(GLCallCount(kGLDrawArrays), 1u);
}

TEST_F(ProgressTimerTest, ColourAndOpacityGoThroughTheSprite) {
    CCProgressTimer* timer = Timer();
    CCSprite* child = CCSprite::createWithTexture(picture);
    timer->addChild(child);
    timer->setPercentage(50);
    timer->SetRecuOpacity(128);
    EXPECT_EQ(timer->getSprite()->getOpacity(), 128);
    EXPECT_EQ(child->getOpacity(), 128);
    // The premultiplied sprite keeps its colour with the opacity applied.
    EXPECT_EQ(Rgba(timer->getVertexData()[0].colors), "128,128,128,128");

    timer->setColor(ccc3(255, 0, 0));
    EXPECT_EQ(timer->getColor().r, 255);
    EXPECT_EQ(Rgba(timer->getVertexData()[2].colors), "128,0,0,128");

    timer->setOpacityModifyRGB(true);
    EXPECT_FALSE(timer->isOpacityModifyRGB());
}

// Without a sprite a timer is inert: nothing to colour, build or draw.
TEST_F(ProgressTimerTest, WithoutASpriteNothingHappens) {
    CCProgressTimer* timer = CCProgressTimer::create(nullptr);
    timer->setColor(ccc3(1, 2, 3));
    timer->setOpacity(7);
    EXPECT_EQ(timer->getColor().r, 255);
    EXPECT_EQ(timer->getOpacity(), 255);
    timer->setPercentage(50);
    ResetGLCallCounts();
    DrawChecked(timer);
    EXPECT_EQ(GLCallCount(kGLDrawArrays), 0u);

    CCProgressTimer* held = Timer();
    CCSprite* sprite = held->getSprite();
    sprite->retain();
    const unsigned refs = sprite->retainCount();
    held->setPercentage(50);
    held->setSprite(nullptr);
    EXPECT_EQ(sprite->retainCount(), refs - 1);
    EXPECT_EQ(held->getVertexData(), nullptr);
    EXPECT_EQ(held->getContentSize().width, 0);
    DrawChecked(held);
    EXPECT_EQ(GLCallCount(kGLDrawArrays), 0u);
    sprite->release();
}

TEST_F(ProgressTimerTest, WithoutAProgramTheDrawIsReportedAndSkipped) {
    CCProgressTimer* timer = Timer();
    timer->setPercentage(50);
    timer->setShaderProgram(nullptr);
    ResetGLCallCounts();
    DrawChecked(timer);
    EXPECT_TRUE(log.Contains("assertion failed:(getShaderProgram()) No shader program set for this node"));
    EXPECT_EQ(GLCallCount(kGLDrawArrays), 0u);
}

}  // namespace
}  // namespace test
}  // namespace kite
