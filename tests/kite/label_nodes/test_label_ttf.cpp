// The system-font label on the suite's GL context: which setters mark it for
// a render and when it renders (renders counted as glTexImage2D uploads),
// what it asks the texture for at a content scale of 2, the spaces-only
// rule, its shadow and stroke actions with the alphas they draw in, copies,
// font records, the director's statistics labels, and its pictures against
// reviewed goldens.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kite/actions/sprite/CCActionStroke.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/textures/CCTextureAtlas.h"
#include "tests/kite/misc_nodes/offscreen_fixture.h"
#include "tests/support/gl_call_counter.h"

namespace kite {
namespace test {
namespace {

const char* const kFont = "DejaVu Sans";

class LabelTest : public OffscreenTest {
protected:
    static CCLabelTTF* Label(const char* text, float size = 20) { return CCLabelTTF::create(text, kFont, size, 400); }
    // Renders during `work`.
    static unsigned RendersDuring(const std::function<void()>& work) {
        ResetGLCallCounts();
        work();
        return GLCallCount(kGLTexImage2D);
    }
    // The alpha the effect action of the tag draws its copies in, after a
    // step; -1 without one.
    int EffectAlpha(CCLabelTTF* label, int tag) {
        RunActions(label);
        CCActionStroke* action = dynamic_cast<CCActionStroke*>(label->getActionByTag(tag));
        if (!action || !action->getEffectNode()) return -1;
        CCTextureAtlas* atlas = action->getEffectNode()->getTextureAtlas();
        if (!atlas || atlas->getTotalQuads() == 0) return -1;
        return atlas->getQuadsReadOnly()[0].tl.colors.a;
    }
};

// Row by row, what marks a label for a render. The label starts clean with
// the text given ("" never rendered).
TEST_F(LabelTest, WhatMarksTheLabel) {
    using Change = std::function<void(CCLabelTTF*)>;
    struct Case {
        const char* name;
        const char* text;
        Change change;
        bool marked;
    };
    ccFontDefinition record;
    record.m_fontName = kFont;
    record.m_fontSize = 20;
    const Case cases[] = {
        {"vertical alignment", "Kite", [](CCLabelTTF* l) { l->setVerticalAlignment(kCCVerticalTextAlignmentBottom); }, true},
        {"vertical alignment without update", "Kite",
         [](CCLabelTTF* l) { l->setVerticalAlignment(kCCVerticalTextAlignmentBottom, false); }, false},
        {"the same vertical alignment", "Kite", [](CCLabelTTF* l) { l->setVerticalAlignment(kCCVerticalTextAlignmentTop); }, false},
        {"vertical alignment of no text", "", [](CCLabelTTF* l) { l->setVerticalAlignment(kCCVerticalTextAlignmentBottom); }, false},
        {"font name", "Kite", [](CCLabelTTF* l) { l->setFontName("DejaVu Serif"); }, true},
        {"the same font name", "Kite", [](CCLabelTTF* l) { l->setFontName(kFont); }, false},
        {"no font name", "Kite", [](CCLabelTTF* l) { l->setFontName(nullptr); }, false},
        {"font size", "Kite", [](CCLabelTTF* l) { l->setFontSize(30); }, true},
        {"font size of no text", "", [](CCLabelTTF* l) { l->setFontSize(30); }, false},
        {"font size of spaces", "  ", [](CCLabelTTF* l) { l->setFontSize(30); }, true},
        {"font size without update", "Kite", [](CCLabelTTF* l) { l->setFontSize(30, false); }, false},
        {"dimensions", "Kite", [](CCLabelTTF* l) { l->setDimensions(CCSize(0, 40)); }, true},
        {"dimensions of no text", "", [](CCLabelTTF* l) { l->setDimensions(CCSize(40, 0)); }, false},
        {"the same dimensions", "Kite", [](CCLabelTTF* l) { l->setDimensions(CCSize(0, 0)); }, false},
        {"weight of no text", "", [](CCLabelTTF* l) { l->setFontWeight(700); }, true},
        {"weight without update", "Kite", [](CCLabelTTF* l) { l->setFontWeight(700, false); }, false},
        {"the same weight", "Kite", [](CCLabelTTF* l) { l->setFontWeight(400); }, false},
        {"fill colour of no text", "", [](CCLabelTTF* l) { l->setFontFillColor(ccc3(1, 2, 3)); }, true},
        {"the same fill colour", "Kite", [](CCLabelTTF* l) { l->setFontFillColor(ccc3(255, 255, 255)); }, false},
        {"fill colour without update", "Kite", [](CCLabelTTF* l) { l->setFontFillColor(ccc3(1, 2, 3), false); }, false},
        {"a font record", "", [&record](CCLabelTTF* l) { l->setTextDefinition(&record); }, true},
        {"no font record", "Kite", [](CCLabelTTF* l) { l->setTextDefinition(nullptr); }, false},
        {"updateTexture", "", [](CCLabelTTF* l) { l->updateTexture(false); }, true},
        {"the same text", "Kite", [](CCLabelTTF* l) { l->setString("Kite"); }, false},
        {"a new text", "Kite", [](CCLabelTTF* l) { l->setString("Kites"); }, true},
        {"a new text at once", "Kite", [](CCLabelTTF* l) { l->setString("Kites", true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCLabelTTF* label = Label(c.text);
        ASSERT_FALSE(label->isTextureDirty());
        c.change(label);
        EXPECT_EQ(label->isTextureDirty(), c.marked);
        if (c.marked) {
            EXPECT_EQ(RendersDuring([&] { label->visit(); }), 1u) << "the next visit renders once";
            EXPECT_FALSE(label->isTextureDirty());
        }
    }
}

TEST_F(LabelTest, RendersOnceForManyChangesAndNeverForTheSameText) {
    CCLabelTTF* label = Label("Kite");
    EXPECT_EQ(RendersDuring([&] { label->setString("Kite"); }), 0u);
    EXPECT_EQ(RendersDuring([&] {
                  label->setString("Kite 2");
                  label->setFontSize(24);
                  label->setFontWeight(700);
                  label->visit();
                  label->draw();
                  label->visit();
              }),
              1u);
    CCTextureBase* texture = label->getTexture();
    EXPECT_EQ(RendersDuring([&] {
                  label->setString("Kite 2");
                  label->visit();
              }),
              0u);
    EXPECT_EQ(label->getTexture(), texture);
    // A label without texture renders its first text at once.
    CCLabelTTF* empty = Label("");
    EXPECT_EQ(empty->getTexture(), nullptr);
    EXPECT_EQ(RendersDuring([&] { empty->setString("x"); }), 1u);
    EXPECT_NE(empty->getTexture(), nullptr);
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

// setHorizontalAlignment renders a change made earlier, even when it does
// not change the alignment itself.
TEST_F(LabelTest, AligningRendersAPendingChangeAtOnce) {
    CCLabelTTF* label = Label("Kite");
    label->setFontSize(30);
    ASSERT_TRUE(label->isTextureDirty());
    const float before = label->getContentSize().height;
    EXPECT_EQ(RendersDuring([&] { label->setHorizontalAlignment(label->getHorizontalAlignment()); }), 1u);
    EXPECT_FALSE(label->isTextureDirty());
    EXPECT_GT(label->getContentSize().height, before) << "the new size shows";
    EXPECT_EQ(RendersDuring([&] { label->setHorizontalAlignment(kCCTextAlignmentRight); }), 1u);
    EXPECT_EQ(RendersDuring([&] { label->setHorizontalAlignment(kCCTextAlignmentRight); }), 0u);
}

// Text of spaces only (0x20) shows nothing and takes no shadow or stroke;
// any other character, a tab or a line break included, is text.
TEST_F(LabelTest, SpacesOnlyDrawNothingAndRefuseEffects) {
    struct Case {
        const char* text;
        bool empty;
    };
    const Case cases[] = {{"", true}, {"   ", true}, {" \t ", false}, {"\n", false}, {" a ", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        CCLabelTTF* label = Label(c.text);
        EXPECT_EQ(label->isTextEmpty(), c.empty);
        label->enableShadow(ccc3(1, 2, 3), 2, 0.25f);
        label->enableStroke(ccc3(4, 5, 6), 3);
        EXPECT_EQ(label->getShadowEnable(), !c.empty);
        EXPECT_EQ(label->getStrokeEnable(), !c.empty);
        EXPECT_EQ(label->getActionByTag(kCCLabelShadowActionTag) != nullptr, !c.empty);
        EXPECT_EQ(label->getActionByTag(kCCLabelStrokeActionTag) != nullptr, !c.empty);
        if (c.empty) {
            EXPECT_EQ(label->getShadowOpacity(), 0.5f) << "nothing is stored";
            EXPECT_EQ(label->getStrokeSize(), 1.0f);
            EXPECT_EQ(label->getShadowColor().b, 93);
        }
        ResetGLCallCounts();
        label->draw();
        EXPECT_EQ(GLCallCount(kGLDrawArrays), c.empty || !label->getTexture() ? 0u : 1u);
        label->stopAllActions();
    }
}

// At a content scale of 2 a label of size 12.5 in a 30 x 10 box asks for
// size 25 in a 60 x 20 box: its texture holds the very pixels of such a
// label at scale 1. Its record says what was set.
TEST_F(LabelTest, RendersInPixelsAndReportsPoints) {
    auto make = [](float size, const CCSize& box) {
        return CCLabelTTF::create("Kg", kFont, size, box, kCCTextAlignmentLeft, 400);
    };
    director->setContentScaleFactor(1);
    const std::vector<uint8_t> reference = TexturePixels(make(25, CCSize(60, 20))->getTexture());
    ASSERT_FALSE(reference.empty());
    ASSERT_NE(TexturePixels(make(24, CCSize(60, 20))->getTexture()), reference)
        << "size 24 must be told from 25 for this test to mean anything";

    director->setContentScaleFactor(2);
    CCLabelTTF* label = make(12.5f, CCSize(30, 10));
    EXPECT_EQ(TexturePixels(label->getTexture()), reference);
    EXPECT_EQ(label->getContentSize().width, label->getTexture()->getContentSizeInPixels().width / 2)
        << "the sprite keeps its size in points";

    std::unique_ptr<ccFontDefinition> record(label->getTextDefinition());
    EXPECT_EQ(record->m_fontSize, 12);
    EXPECT_EQ(record->m_dimensions.width, 30);
    EXPECT_EQ(record->m_dimensions.height, 10);
    EXPECT_EQ(record->m_fontName, kFont);
    EXPECT_EQ(record->m_alignment, kCCTextAlignmentLeft);
    EXPECT_EQ(record->m_fontWeight, 400);
    EXPECT_FALSE(record->m_shadow.m_shadowEnabled);
    EXPECT_FALSE(record->m_stroke.m_strokeEnabled);
    director->setContentScaleFactor(1);
}

TEST_F(LabelTest, MadeWithTheirDefaults) {
    CCLabelTTF* plain = CCLabelTTF::create();
    EXPECT_STREQ(plain->getFontName(), "Helvetica");
    EXPECT_EQ(plain->getFontSize(), 12.0f);
    EXPECT_EQ(plain->getFontWeight(), 0);
    EXPECT_EQ(plain->getHorizontalAlignment(), kCCTextAlignmentLeft);
    EXPECT_STREQ(plain->getTypeName(), "CCLabelTTF");
    EXPECT_STREQ(plain->description(), "<CCLabelTTF | FontName = Helvetica, FontSize = 12.0>");

    EXPECT_EQ(Label("a")->getHorizontalAlignment(), kCCTextAlignmentCenter) << "create of four centres";
    CCLabelTTF* made = new CCLabelTTF();
    ASSERT_TRUE(made->initWithString("a", kFont, 10, 400));
    EXPECT_EQ(made->getHorizontalAlignment(), kCCTextAlignmentLeft) << "initWithString of four aligns left";
    EXPECT_EQ(made->getVerticalAlignment(), kCCVerticalTextAlignmentTop);
    made->release();

    CCLabelTTF* boxed = CCLabelTTF::create("a", kFont, 10, CCSize(40, 30), kCCTextAlignmentRight,
                                           kCCVerticalTextAlignmentBottom, 700);
    EXPECT_EQ(boxed->getContentSize().width, 42.0f) << "the box, made even and 2 wider";
    EXPECT_EQ(boxed->getFontWeight(), 700);
}

// A record taken over gives its box, alignments, font and fill colour, and
// the opacity of its shadow with the label's own shadow colour and size;
// never its weight. Taken over at making, the text is still empty: its
// shadow and stroke are refused.
TEST_F(LabelTest, FontRecordsTakeTheLabelsShadowColour) {
    ccFontDefinition record;
    record.m_fontName = "DejaVu Serif";
    record.m_fontSize = 18;
    record.m_alignment = kCCTextAlignmentRight;
    record.m_vertAlignment = kCCVerticalTextAlignmentCenter;
    record.m_dimensions = CCSize(50, 30);
    record.m_fontFillColor = ccc3(10, 20, 30);
    record.m_fontWeight = 700;
    record.m_shadow.m_shadowEnabled = true;
    record.m_shadow.m_shadowOpacity = 0.25f;
    record.m_stroke.m_strokeEnabled = true;
    record.m_stroke.m_strokeColor = ccc3(7, 8, 9);
    record.m_stroke.m_strokeSize = 3;

    CCLabelTTF* made = CCLabelTTF::createWithFontDefinition("Kite", record);
    EXPECT_FALSE(made->getShadowEnable());
    EXPECT_FALSE(made->getStrokeEnable());
    EXPECT_EQ(made->getFontWeight(), 400);
    EXPECT_EQ(made->getFontFillColor().g, 20);
    EXPECT_STREQ(made->getFontName(), "DejaVu Serif");

    CCLabelTTF* label = Label("Kite");
    label->setShadowColor(ccc3(200, 100, 50));
    label->setShadowSize(4);
    label->setTextDefinition(&record);
    EXPECT_TRUE(label->isTextureDirty());
    EXPECT_EQ(label->getFontSize(), 18.0f);
    EXPECT_EQ(label->getVerticalAlignment(), kCCVerticalTextAlignmentCenter);
    EXPECT_EQ(label->getFontWeight(), 400);
    EXPECT_TRUE(label->getShadowEnable());
    EXPECT_EQ(label->getShadowOpacity(), 0.25f);
    EXPECT_EQ(label->getShadowColor().r, 200);
    EXPECT_EQ(label->getShadowSize(), 4.0f);
    EXPECT_TRUE(label->getStrokeEnable());
    EXPECT_EQ(label->getStrokeColor().g, 8);
    EXPECT_EQ(label->getStrokeSize(), 3.0f);
    label->stopAllActions();
}

// The switches keep their flag on a spaces-only text, where enableShadow
// and enableStroke refuse: the render that gives the label a text starts
// both effects.
TEST_F(LabelTest, EffectsSwitchedOnWhileBlankStartWithTheText) {
    CCLabelTTF* label = Label("  ");
    label->setShadowEnable(true);
    label->setStrokeEnable(true);
    EXPECT_TRUE(label->getShadowEnable());
    EXPECT_TRUE(label->getStrokeEnable());
    EXPECT_EQ(label->numberOfRunningActions(), 0u);
    label->setString("Kite");
    label->visit();
    EXPECT_NE(label->getActionByTag(kCCLabelShadowActionTag), nullptr);
    EXPECT_NE(label->getActionByTag(kCCLabelStrokeActionTag), nullptr);

    label->setShadowEnable(false);
    EXPECT_FALSE(label->getShadowEnable());
    EXPECT_EQ(label->getActionByTag(kCCLabelShadowActionTag), nullptr);
    label->stopAllActions();
}

// Each render makes new effect actions under their tags; their alphas
// follow the label's opacity, passed on to both.
TEST_F(LabelTest, EffectsAreActionsMadeAfreshByEachRender) {
    CCLabelTTF* label = Label("Kite");
    label->enableShadow(ccc3(0, 0, 0), 2, 0.5f);
    label->enableStroke(ccc3(255, 0, 0), 2);
    CCAction* shadow = label->getActionByTag(kCCLabelShadowActionTag);
    CCAction* stroke = label->getActionByTag(kCCLabelStrokeActionTag);
    ASSERT_NE(dynamic_cast<CCActionShadow*>(shadow), nullptr);
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(label->numberOfRunningActions(), 2u);

    label->enableShadow(ccc3(0, 0, 0), 2, 0.5f);
    EXPECT_EQ(label->getActionByTag(kCCLabelShadowActionTag), shadow) << "nothing changed: the same action";
    label->setString("Kites");
    label->visit();
    EXPECT_NE(label->getActionByTag(kCCLabelShadowActionTag), shadow);
    EXPECT_NE(label->getActionByTag(kCCLabelStrokeActionTag), stroke);
    EXPECT_EQ(label->numberOfRunningActions(), 2u);

    // Opacity 0.5 gives the shadow colour alpha 127, which the action
    // replaces by its own (127 at full opacity).
    EXPECT_EQ(EffectAlpha(label, kCCLabelShadowActionTag), 127);
    EXPECT_EQ(EffectAlpha(label, kCCLabelStrokeActionTag), 178);
    label->setOpacity(128);
    EXPECT_EQ(EffectAlpha(label, kCCLabelStrokeActionTag), 44);
    EXPECT_EQ(EffectAlpha(label, kCCLabelShadowActionTag), 31);
    label->setString("Kite");
    label->visit();
    EXPECT_EQ(EffectAlpha(label, kCCLabelShadowActionTag), 31) << "a new action starts at the label's opacity";

    label->disableShadow(false);
    EXPECT_FALSE(label->getShadowEnable());
    EXPECT_NE(label->getActionByTag(kCCLabelShadowActionTag), nullptr) << "asked to leave the action";
    label->setString("Kite!");
    label->visit();
    EXPECT_EQ(label->getActionByTag(kCCLabelShadowActionTag), nullptr) << "the next render drops it";
    label->setStrokeEnable(false);
    EXPECT_EQ(label->numberOfRunningActions(), 0u);
    label->setShadowEnable(true);
    EXPECT_NE(label->getActionByTag(kCCLabelShadowActionTag), nullptr);
    label->stopAllActions();
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

// A copy takes alignments, font, size, colour, weight and text, but not the
// box, the fill colour, the shadow or the stroke; it renders its own
// texture.
TEST_F(LabelTest, ACopyHasNoShadow) {
    CCLabelTTF* label = CCLabelTTF::create("Kite", kFont, 22, CCSize(80, 40), kCCTextAlignmentRight,
                                           kCCVerticalTextAlignmentBottom, 700);
    label->setColor(ccc3(9, 8, 7));
    label->setFontFillColor(ccc3(1, 2, 3));
    label->enableShadow(ccc3(0, 0, 0), 2, 0.5f);
    label->enableStroke(ccc3(255, 0, 0), 2);

    CCLabelTTF* copy = static_cast<CCLabelTTF*>(label->clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->getShadowEnable());
    EXPECT_FALSE(copy->getStrokeEnable());
    EXPECT_EQ(copy->numberOfRunningActions(), 0u);
    EXPECT_STREQ(copy->getString(), "Kite");
    EXPECT_STREQ(copy->getFontName(), kFont);
    EXPECT_EQ(copy->getFontSize(), 22.0f);
    EXPECT_EQ(copy->getFontWeight(), 700);
    EXPECT_EQ(copy->getHorizontalAlignment(), kCCTextAlignmentRight);
    EXPECT_EQ(copy->getVerticalAlignment(), kCCVerticalTextAlignmentBottom);
    EXPECT_EQ(copy->getColor().r, 9);
    EXPECT_EQ(copy->getDimensions().width, 0.0f);
    EXPECT_EQ(copy->getFontFillColor().r, 255);
    EXPECT_TRUE(copy->isTextureDirty());
    copy->visit();
    EXPECT_NE(copy->getTexture(), label->getTexture());
    label->stopAllActions();
}

// The director's statistics labels are these labels once registered.
TEST_F(LabelTest, TheDirectorsStatisticsAreLabels) {
    CCLabelTTF::RegisterWithDirector();
    CCNode* made = CCDirector::getStatsLabelMaker()("00.0", "Arial", 24);
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(made);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getString(), "00.0");
    EXPECT_STREQ(label->getFontName(), "Arial");
    EXPECT_EQ(label->getFontSize(), 24.0f);
    EXPECT_EQ(label->getFontWeight(), 0);
    EXPECT_EQ(label->getHorizontalAlignment(), kCCTextAlignmentCenter);
    EXPECT_NE(label->getTexture(), nullptr);
    CCDirector::setStatsLabelMaker(nullptr);
}

// A render that cannot make a picture leaves the label empty, said in the
// log.
TEST_F(LabelTest, AnUnrenderableTextShowsNothing) {
    CCLabelTTF* label = Label("Kite");
    label->setString(std::string(40000, 'W').c_str(), true);
    EXPECT_TRUE(log.Contains("CCLabelTTF: cannot render"));
    EXPECT_EQ(label->getTexture(), nullptr);
    EXPECT_EQ(label->getContentSize().width, 0.0f);
    ResetGLCallCounts();
    label->visit();
    EXPECT_EQ(GLCallCount(kGLDrawArrays), 0u);
    label->setString("Kite", true);
    EXPECT_NE(label->getTexture(), nullptr);
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

// "Kite 123" at 24 in white over grey: plain, stroked in red (2), with a
// black shadow (2, opacity 0.5), and both. Tolerance 2: glyph edges may
// differ by a step between FreeType builds.
TEST_F(LabelTest, Pictures) {
    struct Case {
        const char* golden;
        bool stroke;
        bool shadow;
    };
    const Case cases[] = {
        {"LabelTTFGolden.plain", false, false},
        {"LabelTTFGolden.stroked", true, false},
        {"LabelTTFGolden.shadowed", false, true},
        {"LabelTTFGolden.both", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        CCLabelTTF* label = Label("Kite 123", 24);
        if (c.stroke) label->enableStroke(ccc3(255, 0, 0), 2);
        if (c.shadow) label->enableShadow(ccc3(0, 0, 0), 2, 0.5f);
        RunActions(label);
        const RGBAImage picture = Offscreen(label, 128, 40, ccc4f(0.5f, 0.5f, 0.5f, 1));
        EXPECT_MATCHES_GOLDEN_TOL(picture, c.golden, 2);
        EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
        label->onExit();
        label->stopAllActions();
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
