// Stroke, shadow and highlight on real sprites, read back from their effect
// nodes' atlases (quads, colours, offsets, z-order, program and blend), and
// pictures of the three against reviewed goldens. Covered: the offset tables,
// the effective alpha at full and half opacity, the setters that mark a
// rebuild and those that do not, a rebuild only when the sprite changes,
// stops (by tag, twice) that take the effect node away, copies, targets that
// are no sprite, and the effect node taken from the action: a target that
// drops its children, and a batched sprite that refuses the node.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <functional>
#include <string>
#include <vector>

#include "kite/actions/CCActionManager.h"
#include "kite/actions/sprite/CCActionStroke.h"
#include "kite/shaders/CCShaderCache.h"
#include "tests/kite/sprite_nodes/sprite_fixture.h"

namespace kite {
namespace test {
namespace {

// 12 x 12, premultiplied: an opaque asymmetric "L" (a 3-wide bar down the
// left, a 3-high foot to the right at the bottom) and a transparent rest, so
// that the silhouettes and their offsets show.
uint32_t Ell(int x, int y) {
    const bool bar = x >= 2 && x < 5 && y >= 1 && y < 11;
    const bool foot = x >= 2 && x < 10 && y >= 8 && y < 11;
    return bar || foot ? 0xE0E0E0FFu : 0x00000000u;
}

class ViewEffectTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        texture = MakeTexture(12, 12, Ell, true);
        texture->retain();
        sprite = Staged(CCSprite::createWithTexture(texture));
    }
    void TearDown() override {
        if (texture) texture->release();
        for (CCNode* node : staged) {
            node->onExit();
            node->release();
        }
        staged.clear();
        SpriteTest::TearDown();
    }
    template <class T>
    T* Staged(T* node) {
        node->retain();
        node->onEnter();
        staged.push_back(node);
        return node;
    }
    // One frame of actions; the frame's autorelease pool is drained after
    // it, as the director drains it.
    void Step() {
        director->getActionManager()->update(1.0f / 60);
        CCPoolManager::sharedPoolManager()->pop();
        CCPoolManager::sharedPoolManager()->push();
    }
    static const ccV3F_C4B_T2F_Quad& Quad(CCSpriteBatchNode* effect, unsigned int i) {
        return effect->getTextureAtlas()->getQuadsReadOnly()[i];
    }

    CCTexture2D* texture = nullptr;
    CCSprite* sprite = nullptr;
    std::vector<CCNode*> staged;
};

TEST_F(ViewEffectTest, CopiesGoAtTheOffsetsInTheEffectColourBehindOrOverTheSprite) {
    struct Case {
        const char* name;
        std::function<CCAction*(CCNode*)> make;
        std::vector<std::pair<int, int>> offsets;
        GLubyte alpha;
        int zOrder;
        const char* program;
        ccBlendFunc blend;
    };
    const Case cases[] = {
        {"stroke",
         [](CCNode* n) {
             CCActionStroke* a = CCActionStroke::create(n);
             a->setStrokeWidth(2);
             return a;
         },
         {{-2, 2}, {0, 2}, {2, 2}, {2, 0}, {2, -2}, {0, -2}, {-2, -2}, {-2, 0}}, 178, -10,
         kCCShader_PositionTextureA8Color, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
        {"shadow",
         [](CCNode* n) {
             CCActionShadow* a = CCActionShadow::create(n);
             a->setShadowWidth(2);
             return a;
         },
         {{0, -2}, {2, 0}, {2, -2}}, 127, -10, kCCShader_PositionTextureA8Color,
         {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
        {"highlight", [](CCNode* n) { return CCActionHighlight::create(n); }, {{0, 0}}, 250, 100,
         kCCShader_PositionTextureColor, {GL_SRC_ALPHA, GL_ONE}},
    };
    const ccV3F_C4B_T2F_Quad own = sprite->getQuad();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCAction* action = c.make(sprite);
        sprite->runAction(action);
        Step();
        ASSERT_EQ(sprite->getChildrenCount(), 1u);
        CCSpriteBatchNode* effect = static_cast<CCSpriteBatchNode*>(sprite->getChildren()->objectAtIndex(0));
        EXPECT_EQ(effect->getZOrder(), c.zOrder);
        EXPECT_EQ(effect->getTexture(), texture);
        EXPECT_EQ(effect->getShaderProgram(), CCShaderCache::sharedShaderCache()->programForKey(c.program));
        EXPECT_EQ(effect->getBlendFunc().src, c.blend.src);
        EXPECT_EQ(effect->getBlendFunc().dst, c.blend.dst);
        EXPECT_EQ(effect->getAnchorPoint().x, 0);
        EXPECT_EQ(effect->getPosition().x, 0);
        EXPECT_EQ(effect->getContentSize().width, sprite->getContentSize().width);
        ASSERT_EQ(effect->getTextureAtlas()->getTotalQuads(), c.offsets.size());
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            SCOPED_TRACE(i);
            const ccV3F_C4B_T2F_Quad& q = Quad(effect, unsigned(i));
            EXPECT_EQ(q.tl.vertices.x, own.tl.vertices.x + c.offsets[i].first);
            EXPECT_EQ(q.br.vertices.y, own.br.vertices.y + c.offsets[i].second);
            EXPECT_EQ(q.bl.texCoords.u, own.bl.texCoords.u);
            for (const ccV3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br}) EXPECT_EQ(int(v->colors.a), int(c.alpha));
        }
        sprite->stopAction(action);
        EXPECT_EQ(sprite->getChildrenCount(), 0u);
    }
}

TEST_F(ViewEffectTest, TheEffectiveAlphaFollowsTheSquareOfTheOpacity) {
    struct Case {
        bool shadow;
        GLubyte opacity;
        GLubyte alpha;
    };
    for (const Case& c : {Case{false, 255, 178}, Case{false, 128, 44}, Case{true, 255, 127}, Case{true, 128, 31},
                          Case{false, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.shadow) + " " + std::to_string(c.opacity));
        CCActionStroke* action = c.shadow ? CCActionShadow::create(sprite) : CCActionStroke::create(sprite);
        action->setOpacity(c.opacity);
        EXPECT_EQ(action->isDirty(), c.opacity != 255);
        sprite->runAction(action);
        Step();
        EXPECT_EQ(action->getStrokeColor().a, c.alpha);
        EXPECT_EQ(Quad(action->getEffectNode(), 0).tl.colors.a, c.alpha);
        sprite->stopAction(action);
    }
}

TEST_F(ViewEffectTest, WhichSettersMarkARebuild) {
    CCActionStroke* stroke = CCActionStroke::create(sprite);
    struct Case {
        const char* what;
        std::function<void()> change;
        bool dirty;
    };
    const Case cases[] = {
        {"width 1.0 to 1.4", [&] { stroke->setStrokeWidth(1.4f); }, false},
        {"width 1.0 to 1.5", [&] { stroke->setStrokeWidth(1.5f); }, false},
        {"width 1.0 to 1.6", [&] { stroke->setStrokeWidth(1.6f); }, true},
        {"width 1.0 to 0.4", [&] { stroke->setStrokeWidth(0.4f); }, true},
        {"the same colour, any alpha", [&] { stroke->setStrokeColor(ccc4(255, 0, 0, 3)); }, false},
        {"another colour", [&] { stroke->setStrokeColor(ccc4(0, 0, 255, 255)); }, true},
        {"the same opacity", [&] { stroke->setOpacity(255); }, false},
        {"another opacity", [&] { stroke->setOpacity(254); }, true},
        {"the z-order", [&] { stroke->setStrokeZOrder(-3); }, false},
    };
    sprite->runAction(stroke);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to width 1, red, opacity 255, z -10, rebuilt.
        stroke->setStrokeWidth(stroke->getStrokeWidth() > 1 ? 0.4f : 1.6f);
        stroke->setStrokeWidth(1.0f);
        stroke->setStrokeColor(ccc4(255, 0, 0, 255));
        stroke->setOpacity(255);
        stroke->setStrokeZOrder(-10);
        Step();
        ASSERT_FALSE(stroke->isDirty());
        c.change();
        EXPECT_EQ(stroke->isDirty(), c.dirty);
    }
    // The z-order moved the effect node at once.
    EXPECT_EQ(stroke->getEffectNode()->getZOrder(), -3);
    EXPECT_EQ(stroke->getStrokeColor().a, 178) << "the base alpha replaces the alpha given";

    // After a rebuild a shadow at full opacity stores its alpha 127, so the
    // same colour again is a change; a stroke's 178 is not.
    CCActionShadow* shadow = CCActionShadow::create(sprite);
    sprite->runAction(shadow);
    Step();
    shadow->setShadowColor(ccc4(255, 0, 0, 0));
    EXPECT_TRUE(shadow->isDirty());
    EXPECT_EQ(shadow->getStrokeColor().a, 178);
}

TEST_F(ViewEffectTest, OnlyAChangedSpriteIsRebuilt) {
    CCActionStroke* stroke = CCActionStroke::create(sprite);
    CCActionHighlight* highlight = CCActionHighlight::create(sprite);
    sprite->runAction(stroke);
    sprite->runAction(highlight);
    Step();
    // A mark in each effect's first quad stays until a rebuild writes it.
    auto mark = [](CCSpriteBatchNode* effect) { effect->getTextureAtlas()->getQuads()[0].tl.colors.g = 77; };
    auto marked = [](CCSpriteBatchNode* effect) { return Quad(effect, 0).tl.colors.g == 77; };
    CCSpriteBatchNode* strokeNode = stroke->getEffectNode();
    CCSpriteBatchNode* highlightNode = highlight->getEffectNode();
    mark(strokeNode);
    mark(highlightNode);
    for (int i = 0; i < 5; ++i) {
        Step();
        sprite->visit();
    }
    EXPECT_TRUE(marked(strokeNode)) << "an unchanged sprite was rebuilt";
    EXPECT_TRUE(marked(highlightNode));

    sprite->setTextureRect(CCRect(0, 0, 6, 12));  // another frame of the texture
    Step();
    EXPECT_FALSE(marked(strokeNode));
    EXPECT_FALSE(marked(highlightNode));
    EXPECT_EQ(Quad(strokeNode, 0).tr.vertices.x, sprite->getQuad().tr.vertices.x - 1);
    mark(strokeNode);
    Step();
    EXPECT_TRUE(marked(strokeNode)) << "rebuilt once only";
    EXPECT_EQ(stroke->getEffectNode(), strokeNode) << "the effect node is reused";
}

TEST_F(ViewEffectTest, StopsByTagTakeTheEffectAway) {
    CCActionStroke* stroke = CCActionStroke::create(sprite);
    stroke->setTag(16448002);
    sprite->runAction(stroke);
    CCActionHighlight* highlight = CCActionHighlight::create(sprite);
    highlight->setTag(9);
    sprite->runAction(highlight);
    Step();
    EXPECT_EQ(sprite->getChildrenCount(), 2u);
    sprite->stopActionByTag(16448002);
    EXPECT_EQ(sprite->getChildrenCount(), 1u);
    sprite->stopActionByTag(9);
    EXPECT_EQ(sprite->getChildrenCount(), 0u);
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
}

TEST_F(ViewEffectTest, CopiesTakeTheSettingsButNotTheEffect) {
    CCActionStroke* stroke = CCActionStroke::create(sprite);
    stroke->setStrokeColor(ccc4(0, 255, 0, 1));
    stroke->setStrokeWidth(3);
    stroke->setStrokeZOrder(-4);
    stroke->setOpacity(100);
    stroke->setTag(12);
    sprite->runAction(stroke);
    Step();
    CCActionStroke* copy = static_cast<CCActionStroke*>(stroke->copy());
    copy->autorelease();
    EXPECT_EQ(copy->getStrokeColor().g, 255);
    EXPECT_EQ(copy->getStrokeColor().a, 178);
    EXPECT_EQ(copy->getStrokeWidth(), 3);
    EXPECT_EQ(copy->getStrokeZOrder(), -4);
    EXPECT_EQ(copy->getOpacity(), 255);
    EXPECT_EQ(copy->getTag(), 12);
    EXPECT_EQ(copy->getEffectNode(), nullptr);
    EXPECT_STREQ(copy->getActionType(), "CCActionStroke");

    CCActionShadow* shadow = CCActionShadow::create(sprite);
    shadow->setShadowWidth(4);
    CCObject* shadowCopy = shadow->copy();
    EXPECT_STREQ(static_cast<CCActionShadow*>(shadowCopy)->getActionType(), "CCActionShadow");
    EXPECT_EQ(static_cast<CCActionShadow*>(shadowCopy)->getStrokeWidth(), 4);
    shadowCopy->release();

    CCActionHighlight* highlight = CCActionHighlight::create(sprite);
    highlight->setHighlightColor(ccc4(1, 2, 3, 4));
    highlight->setHighlightZOrder(7);
    CCActionHighlight* highlightCopy = static_cast<CCActionHighlight*>(highlight->copy());
    EXPECT_EQ(highlightCopy->getHighlightColor().a, 4);
    EXPECT_EQ(highlightCopy->getHighlightZOrder(), 7);
    EXPECT_STREQ(highlightCopy->getActionType(), "CCActionHighlight");
    highlightCopy->release();

    EXPECT_EQ(CCActionBlackWhite::create(sprite), nullptr);
}

TEST_F(ViewEffectTest, TargetsThatAreNoSpriteOrHaveNoTextureAreLeftAlone) {
    CCNode* node = Staged(CCNode::create());
    CCSprite* empty = Staged(CCSprite::create());
    for (CCNode* target : {node, static_cast<CCNode*>(empty)}) {
        CCActionStroke* stroke = CCActionStroke::create(target);
        stroke->setStrokeWidth(3);
        CCActionHighlight* highlight = CCActionHighlight::create(target);
        target->runAction(stroke);
        target->runAction(highlight);
        Step();
        EXPECT_EQ(target->getChildrenCount(), 0u);
        EXPECT_TRUE(stroke->isDirty()) << "the rebuild waits for something to draw";
        target->stopAllActions();
    }
    // The empty sprite gets a picture: the effects arrive at the next step.
    CCActionStroke* stroke = CCActionStroke::create(empty);
    empty->runAction(stroke);
    Step();
    empty->setTexture(texture);
    empty->setTextureRect(CCRect(0, 0, 12, 12));
    Step();
    EXPECT_EQ(empty->getChildrenCount(), 1u);
}

TEST_F(ViewEffectTest, AnEffectNodeTakenAwayIsReplacedAndNeverDrawnStale) {
    // The target drops its children: the action's node is gone from the
    // scene but not freed under it; the next step makes a new one.
    CCActionStroke* stroke = CCActionStroke::create(sprite);
    sprite->runAction(stroke);
    Step();
    CCSpriteBatchNode* first = stroke->getEffectNode();
    ASSERT_NE(first, nullptr);
    sprite->removeAllChildren();
    Step();
    Step();
    ASSERT_EQ(sprite->getChildrenCount(), 1u);
    EXPECT_EQ(sprite->getChildren()->objectAtIndex(0), stroke->getEffectNode());
    EXPECT_EQ(Quad(stroke->getEffectNode(), 0).tl.colors.a, 178);
    Draw(sprite);
    sprite->stopAllActions();
    EXPECT_EQ(sprite->getChildrenCount(), 0u);
    Draw(sprite);
}

TEST_F(ViewEffectTest, ABatchedSpriteRefusesTheEffectNodeWithoutHarm) {
    CCSpriteBatchNode* batch = Staged(CCSpriteBatchNode::createWithTexture(texture, 4));
    CCSprite* batched = CCSprite::createWithTexture(texture);
    batch->addChild(batched);
    CCActionStroke* stroke = CCActionStroke::create(batched);
    stroke->retain();
    batched->runAction(stroke);
    Step();
    EXPECT_EQ(batched->getChildrenCount(), 0u);
    EXPECT_NE(stroke->getEffectNode(), nullptr) << "held by the action, attached nowhere";
    EXPECT_TRUE(log.Contains("CCSprite only supports CCSprites as children"));
    // The batch's first draw writes the sprite's quad, a change: one more try.
    Draw(batch);
    Step();
    const size_t refusals = log.Lines().size();
    for (int i = 0; i < 5; ++i) {
        Step();
        Draw(batch);
    }
    EXPECT_EQ(log.Lines().size(), refusals) << "no attempt a frame while the sprite is unchanged";
    batched->stopAllActions();
    EXPECT_EQ(stroke->getEffectNode(), nullptr);
    stroke->release();
    Draw(batch);
}

// The three effects over a dark grey view: a red stroke of width 2 at the
// top left, a blue shadow of width 2 at the top right and a highlight at the
// bottom, each around the "L" (asymmetric, so a wrong offset or a mirrored
// copy shows).
TEST_F(ViewEffectTest, GameFxGoldenLooks) {
    CCNode* root = Staged(CCNode::create());
    CCSprite* stroked = CCSprite::createWithTexture(texture);
    CCSprite* shadowed = CCSprite::createWithTexture(texture);
    CCSprite* lit = CCSprite::createWithTexture(texture);
    lit->setColor(ccc3(90, 90, 160));
    stroked->setPosition(-16, 12);
    shadowed->setPosition(14, 12);
    lit->setPosition(0, -14);
    for (CCSprite* s : {stroked, shadowed, lit}) root->addChild(s);
    CCActionStroke* stroke = CCActionStroke::create(stroked);
    stroke->setStrokeWidth(2);
    CCActionShadow* shadow = CCActionShadow::create(shadowed);
    shadow->setShadowWidth(2);
    shadow->setShadowColor(ccc4(0, 80, 255, 255));
    CCActionHighlight* highlight = CCActionHighlight::create(lit);
    highlight->setHighlightColor(ccc4(255, 200, 0, 160));
    stroked->runAction(stroke);
    shadowed->runAction(shadow);
    lit->runAction(highlight);
    Step();
    Clear(0.15f, 0.15f, 0.15f);
    root->visit();
    EXPECT_MATCHES_GOLDEN(Capture(), "gamefx_stroke_shadow_highlight");
    root->stopAllActions();
    for (CCSprite* s : {stroked, shadowed, lit}) s->stopAllActions();
}

}  // namespace
}  // namespace test
}  // namespace kite
