// The action base: defaults, the copy contract, stop, the speed wrapper and
// the follow action's clamping under the centred 2D projection (the screen's
// middle is the world origin).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kite/actions/CCAction.h"
#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/support/CCPointMath.h"
#include "tests/kite/actions/action_fixture.h"

namespace kite {
namespace test {
namespace {

using BaseTest = ActionTest;

// A subclass whose constructor gives it its own priority, copied through the
// zone chain as every action class copies itself.
class Ranked : public CCAction {
public:
    Ranked() { m_nPriority = 4; }
    CCObject* copyWithZone(CCZone* pZone) override {
        CCZone* made = nullptr;
        Ranked* copy;
        // A zone that already holds a copy target comes from a subclass copying itself; the copy
        // is then filled into that object rather than into a new one.
        if (pZone && pZone->m_pCopyTarget) {
            copy = static_cast<Ranked*>(pZone->m_pCopyTarget);
        } else {
            copy = new Ranked();
            // Without a caller's zone, a zone pointing at the new object is built so the base
            // class can write its fields into it.
            pZone = made = new CCZone(copy);
        }
        CCAction::copyWithZone(pZone);
        // `made` is non-null only when this call built the zone, so only that zone is deleted and
        // a caller's zone is left alone.
        delete made;
        return copy;
    }
};

// A fresh CCAction has the invalid tag (-1) and priority 0, and its description prints the current
// tag.
TEST_F(BaseTest, ANewActionAndItsCopy) {
    CCAction* plain = CCAction::create();
    EXPECT_EQ(plain->getTag(), kCCActionTagInvalid);
    EXPECT_EQ(plain->getPriority(), 0);
    EXPECT_EQ(plain->description(), "<CCAction | Tag = -1>");
    plain->setTag(12);
    EXPECT_EQ(plain->description(), "<CCAction | Tag = 12>");

    CCNode* node = RunningNode();
    Ranked* source = new Ranked();
    source->setTag(9);
    // The source is started so that the checks below show that its target and original target do
    // not reach the copy.
    source->startWithTarget(node);
    CCAction* copy = static_cast<CCAction*>(source->copy());
    EXPECT_EQ(copy->getTag(), 9);
    EXPECT_EQ(copy->getPriority(), 4) << "the constructor's";
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(copy->getOriginalTarget(), nullptr);
    EXPECT_EQ(copy->retainCount(), 1u) << "the caller's one reference, no pool's";
    copy->release();

    CCAction* base = static_cast<CCAction*>(plain->copy());
    EXPECT_EQ(base->getTag(), 12);
    base->release();
    source->release();
}

// The type name is "CCAction" for every class here, including the function-call actions made with
// a null selector.
TEST_F(BaseTest, EveryClassNamesItselfCCActionToScripts) {
    CCNode* node = RunningNode();
    CCAction* actions[] = {CCAction::create(), CCSpeed::create(Probe("inner"), 1), CCFollow::create(node),
                           CCShow::create(), CCHide::create(), CCToggleVisibility::create(), CCFlipX::create(true),
                           CCFlipY::create(true), CCPlace::create(CCPoint(1, 2)), CCCallFunc::create(0),
                           CCCallFuncN::create(0), CCCallFuncND::create(nullptr, nullptr, nullptr),
                           CCCallFuncO::create(nullptr, nullptr, nullptr)};
    for (CCAction* action : actions) EXPECT_STREQ(action->getActionType(), "CCAction");
}

TEST_F(BaseTest, StopClearsTheTargetOnlyAndGivesTheSameResultTwice) {
    CCNode* node = RunningNode();
    CCNode* followed = RunningNode();
    ProbeAction* inner = Probe("inner");
    CCAction* actions[] = {CCAction::create(), CCSpeed::create(inner, 1), CCFollow::create(followed),
                           CCShow::create(), CCCallFuncN::create(0)};
    for (CCAction* action : actions) {
        action->startWithTarget(node);
        // The second stop must give the same state as the first: the target is cleared and the
        // original target is kept.
        for (int i = 0; i < 2; ++i) {
            action->stop();
            EXPECT_EQ(action->getTarget(), nullptr);
            EXPECT_EQ(action->getOriginalTarget(), node);
        }
    }
    EXPECT_EQ(inner->getTarget(), nullptr) << "the speed stops its inner action";
    EXPECT_EQ(inner->getOriginalTarget(), node);
}

// At speed 2, an update of 0.25 s steps the inner action by 0.5 s. The inner action is done at its
// third step, so the node runs 1 action after frames 1 and 2 and none after frame 3.
TEST_F(BaseTest, SpeedStepsItsInnerActionWithScaledTimeAndEndsWithIt) {
    CCNode* node = RunningNode();
    ProbeAction* inner = Probe("inner");
    inner->stepsToDone = 3;
    CCSpeed* speed = CCSpeed::create(inner, 2);
    node->runAction(speed);
    EXPECT_EQ(inner->getTarget(), node) << "started with the speed";
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        manager->update(0.25f);
        EXPECT_FLOAT_EQ(inner->lastDt, 0.5f);
        EXPECT_EQ(node->numberOfRunningActions(), frame < 3 ? 1u : 0u) << "done exactly when the inner is";
    }
    EXPECT_EQ(inner->stops, 2) << "the speed's two stops reach it";

    // A copy speeds a copy of the inner action.
    CCSpeed* copy = static_cast<CCSpeed*>(speed->copy());
    EXPECT_NE(copy->getInnerAction(), inner);
    EXPECT_FLOAT_EQ(copy->getSpeed(), 2);
    EXPECT_EQ(static_cast<ProbeAction*>(copy->getInnerAction())->stepsToDone, 3);
    copy->release();

    // The capture must exist before the call so that it records the assertion message.
    LogCapture log;
    EXPECT_EQ(CCSpeed::create(nullptr, 2), nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(pAction != NULL)"));
    EXPECT_EQ(speed->reverse(), nullptr) << "the probe has no reverse";
    // The reverse wraps the reverse of the delay, which keeps the duration of 2, and keeps the
    // speed of 3.
    CCSpeed* reversed = CCSpeed::create(CCDelayTime::create(2), 3)->reverse();
    ASSERT_NE(reversed, nullptr);
    ASSERT_NE(dynamic_cast<CCDelayTime*>(reversed->getInnerAction()), nullptr);
    EXPECT_FLOAT_EQ(reversed->getInnerAction()->getDuration(), 2);
    EXPECT_FLOAT_EQ(reversed->getSpeed(), 3);
}

class FollowTest : public ActionTest {
protected:
    void SetUp() override {
        ActionTest::SetUp();
        // The screen is 960 x 640 points, so half the width is 480 and half the height is 320.
        AttachView();  // 960 x 640 points
        layer = RunningNode();
        followed = CCNode::create();
        layer->addChild(followed);
    }
    // Where the followed node shows, relative to the middle of the screen.
    CCPoint OnScreen() { return followed->convertToWorldSpace(CCPointZero); }
    void Follow(const CCRect& rect) { layer->runAction(CCFollow::create(followed, rect)); }
    void MoveTo(float x, float y) {
        followed->setPosition(CCPoint(x, y));
        // A single update of 1/60 s lets the follow action react to the new position.
        manager->update(1.0f / 60);
    }

    CCNode* layer = nullptr;
    CCNode* followed = nullptr;
};

// Here the layer's position is minus the followed node's: (100, 50) gives (-100, -50), so the node
// shows at the origin.
TEST_F(FollowTest, WithoutABoundaryTheFollowedNodeStaysInTheMiddle) {
    ASSERT_FLOAT_EQ(director->getWinSize().width, 960);
    Follow(CCRectZero);
    for (CCPoint p : {CCPoint(100, 50), CCPoint(-3000, 720)}) {
        MoveTo(p.x, p.y);
        EXPECT_NEAR(OnScreen().x, 0, 1e-3);
        EXPECT_NEAR(OnScreen().y, 0, 1e-3);
        EXPECT_NEAR(layer->getPosition().x, -p.x, 1e-3);
    }
}

TEST_F(FollowTest, ABoundaryKeepsTheScreenInsideTheWorld) {
    // 400 wide (narrower than the screen), 2000 high (taller).
    Follow(CCRect(0, 0, 400, 2000));
    // y = 100 would put the layer at -100, which puts the world's bottom 220 above the screen's
    // bottom at -320, so the layer is clamped to -320. At the top, 2000 - 320 = 1680 gives -1680.
    struct Case {
        float x, y;       // the followed node
        float lx, ly;     // the layer
    } cases[] = {
        {100, 1000, -200, -1000},   // x held on the rectangle's middle; y free
        {390, 100, -200, -320},     // y clamped: the screen's bottom at the world's
        {-50, 1990, -200, -1680},   // y clamped at the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        MoveTo(c.x, c.y);
        EXPECT_FLOAT_EQ(layer->getPosition().x, c.lx);
        EXPECT_FLOAT_EQ(layer->getPosition().y, c.ly);
    }
}

// The rectangle fits inside the screen on both axes, so the layer keeps the position set before
// the follow started.
TEST_F(FollowTest, AFullyCoveredBoundaryNeverMoves) {
    layer->setPosition(CCPoint(7, 8));
    Follow(CCRect(10, 10, 100, 100));
    MoveTo(500, 500);
    EXPECT_FLOAT_EQ(layer->getPosition().x, 7);
    EXPECT_FLOAT_EQ(layer->getPosition().y, 8);
}

TEST_F(FollowTest, EndsWhenTheFollowedNodeLeavesTheStage) {
    CCFollow* follow = CCFollow::create(followed);
    layer->runAction(follow);
    EXPECT_FALSE(follow->isDone());
    followed->retain();
    followed->removeFromParentAndCleanup(false);
    EXPECT_TRUE(follow->isDone());
    // A follow that is done is taken from the layer at the next update.
    manager->update(0.1f);
    EXPECT_EQ(layer->numberOfRunningActions(), 0u);
    followed->release();

    // A copy follows nothing: done, and stepping it does nothing.
    CCFollow* copy = static_cast<CCFollow*>(follow->copy());
    copy->startWithTarget(layer);
    copy->step(0.1f);
    EXPECT_TRUE(copy->isDone());
    copy->release();

    // CCFollow::create(nullptr) reports a failed assertion and returns null.
    LogCapture log;
    EXPECT_EQ(CCFollow::create(nullptr), nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(pFollowedNode != NULL)"));
}

}  // namespace
}  // namespace test
}  // namespace kite
