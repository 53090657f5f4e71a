// Transform actions on real nodes, driven by update(t) or by steps: the
// rotate-to and skew-to reductions (the long turn from 720, the ±180 bound),
// jumps, blinks that give back the former visibility, fades and tints with
// their truncation and 8-bit wrap, scale-by and its reverse, the Bezier-to
// whose reverse before a start stays put, the tween's exact end, a jump-to
// repeated in place, the reverses of every family, and the targets that have
// nothing to drive (no colour, no tween delegate): reported or left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "kite/actions/CCActionInterval.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "tests/kite/actions/action_fixture.h"

namespace kite {
namespace test {
namespace {

using TransformTest = ActionTest;

// A node that records what tweens hand it.
class TweenNode : public CCNode, public CCActionTweenDelegate {
public:
    // Records every value and key in order. Keys are copied into strings, so they can still be
    // read after the action's own storage changes.
    void updateTweenAction(float value, const char* key) override {
        values.push_back(value);
        keys.push_back(key);
    }
    std::vector<float> values;
    std::vector<std::string> keys;
};

// Starts the action on the node, then updates it at each t.
void RunAt(CCActionInterval* action, CCNode* node, std::initializer_list<float> times) {
    // Calls update(t) directly with normalised times, skipping step and its elapsed-time
    // bookkeeping, so each t lands exactly.
    action->startWithTarget(node);
    for (float t : times) action->update(t);
}

TEST_F(TransformTest, RotateToTurnsTheShorterWayOnceCorrected) {
    struct Case {
        const char* name;
        float startX, startY, destination;
        float halfX, halfY;  // at t = 0.5
        float endX, endY;
    };
    // In the first case X stays 720, and 90 − 720 = −630 is corrected by a turn to −270, so X is
    // 585 at half and 450 at the end; Y reduces to 0 and turns +90. A change of 181 corrects to
    // 181 − 360 = −179. A start of −370 reduces to −10, so Y goes −10 → −5 → 0.
    const Case cases[] = {
        {"from 720/720: X unreduced turns -270, Y reduced", 720, 720, 90, 585, 45, 450, 90},
        {"change of exactly 180 kept", 0, 0, 180, 90, 90, 180, 180},
        {"change of exactly -180 kept", 0, 0, -180, -90, -90, -180, -180},
        {"change of 181 becomes -179", 0, 0, 181, -89.5f, -89.5f, -179, -179},
        {"negative Y reduced keeping its sign", 0, -370, 0, 0, -5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* node = RunningNode();
        node->setRotationX(c.startX);
        node->setRotationY(c.startY);
        CCRotateTo* rotate = CCRotateTo::create(1, c.destination);
        RunAt(rotate, node, {0.5f});
        EXPECT_FLOAT_EQ(node->getRotationX(), c.halfX);
        EXPECT_FLOAT_EQ(node->getRotationY(), c.halfY);
        rotate->update(1);
        EXPECT_FLOAT_EQ(node->getRotationX(), c.endX);
        EXPECT_FLOAT_EQ(node->getRotationY(), c.endY);
    }
}

TEST_F(TransformTest, SkewToReducesXByHalfATurnAndYByAWholeOne) {
    CCNode* node = RunningNode();
    node->setSkewX(200);
    node->setSkewY(200);
    CCSkewTo* skew = CCSkewTo::create(1, 30, 200);
    // X at 200 is reduced by 180 to 20 while Y at 200 stays, so the update at t = 0 already shows
    // the reduced start.
    RunAt(skew, node, {0});
    EXPECT_FLOAT_EQ(node->getSkewX(), 20);
    EXPECT_FLOAT_EQ(node->getSkewY(), 200);
    skew->update(1);
    EXPECT_FLOAT_EQ(node->getSkewX(), 30);
    EXPECT_FLOAT_EQ(node->getSkewY(), 200);

    // A skew-by moves from the reduced start by its amounts.
    node->setSkewX(190);
    CCSkewBy* by = CCSkewBy::create(1, 5, -5);
    RunAt(by, node, {1});
    EXPECT_FLOAT_EQ(node->getSkewX(), 15);
    EXPECT_FLOAT_EQ(node->getSkewY(), 195);
}

TEST_F(TransformTest, JumpsAreParabolasOverTheStraightLine) {
    struct Case {
        unsigned jumps;
        float t;
        CCPoint expected;  // from (10, 20), change (100, 40), height 30
    };
    // Expected points lie on the line from (10, 20) towards (110, 60), plus an arc of 30·4·f·(1 −
    // f), where f is the fractional part of t·jumps. One jump at 0.5 gives 40 + 30 = 70. Two jumps
    // at 0.5 give f = 0 and stay on the line at 40.
    const Case cases[] = {
        {0, 0.5f, CCPoint(60, 40)},  {0, 0.25f, CCPoint(35, 30)}, {1, 0.5f, CCPoint(60, 70)},
        {1, 1, CCPoint(110, 60)},    {2, 0.5f, CCPoint(60, 40)},  {2, 0.25f, CCPoint(35, 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.jumps << " jumps at " << c.t);
        CCNode* node = RunningNode();
        node->setPosition(CCPoint(10, 20));
        RunAt(CCJumpBy::create(1, CCPoint(100, 40), 30, c.jumps), node, {c.t});
        EXPECT_FLOAT_EQ(node->getPosition().x, c.expected.x);
        EXPECT_FLOAT_EQ(node->getPosition().y, c.expected.y);
    }
}

TEST_F(TransformTest, BlinkHidesFirstInEachSliceAndGivesTheVisibilityBack) {
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible ? "from visible" : "from hidden");
        CCNode* node = RunningNode();
        // Runs once from each visibility, so the restore on stop is seen both ways.
        node->setVisible(visible);
        CCBlink* blink = CCBlink::create(3, 3);
        blink->startWithTarget(node);
        blink->step(0);
        struct Step {
            float dt;
            bool shown;
        };
        // t = elapsed / 3; shown while t mod 1/3 > 1/6.
        for (Step s : {Step{0.3f, false}, Step{0.3f, true}, Step{0.6f, false}, Step{0.6f, true}, Step{0.6f, false}}) {
            // Elapsed runs 0.3, 0.6, 1.2, 1.8, 2.4, so t mod 1/3 is 0.1, 0.2, 0.067, 0.267, 0.133:
            // hidden, shown, hidden, shown, hidden.
            blink->step(s.dt);
            EXPECT_EQ(node->isVisible(), s.shown) << "elapsed " << blink->getElapsed();
        }
        blink->step(0.9f);  // the last step comes at the duration and is skipped
        EXPECT_TRUE(blink->isDone());
        blink->stop();
        // Stop restores the visibility found at start, hidden or shown, not simply visible.
        EXPECT_EQ(node->isVisible(), visible);
        blink->stop();
        EXPECT_EQ(node->isVisible(), visible) << "a second stop changes nothing";
    }

    CCNode* node = RunningNode();
    // With 0 blinks the node is hidden at every t. Stop shows it again because it was visible when
    // the blink started.
    CCBlink* never = CCBlink::create(1, 0);
    RunAt(never, node, {0, 0.4f, 0.9f});
    EXPECT_FALSE(node->isVisible()) << "no blinks: hidden until the stop";
    never->stop();
    EXPECT_TRUE(node->isVisible());
}

TEST_F(TransformTest, ColourIsTruncatedAndWrapsInEightBits) {
    struct Case {
        const char* name;
        std::function<CCActionInterval*()> make;
        float t;
        GLubyte opacity;
        ccColor3B color;
    };
    // The layer starts at colour (200, 10, 0), opacity 200.
    const Case cases[] = {
        {"fade-to halfway", [] { return CCFadeTo::create(1, 100); }, 0.5f, 150, ccc3(200, 10, 0)},
        {"fade-to truncates 100.1", [] { return CCFadeTo::create(1, 100); }, 0.999f, 100, ccc3(200, 10, 0)},
        {"fade-in ignores the opacity found", [] { return CCFadeIn::create(1); }, 0, 0, ccc3(200, 10, 0)},
        {"fade-out starts at 255", [] { return CCFadeOut::create(1); }, 0, 255, ccc3(200, 10, 0)},
        {"tint-to", [] { return CCTintTo::create(1, 100, 20, 255); }, 0.5f, 200, ccc3(150, 15, 127)},
        {"tint-by +100 on 200 wraps to 44", [] { return CCTintBy::create(1, 100, 0, 0); }, 1, 200, ccc3(44, 10, 0)},
        {"tint-by -20 on 10 wraps to 246", [] { return CCTintBy::create(1, 0, -20, 0); }, 1, 200, ccc3(200, 246, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh layer per case, so each case starts from the same colour and opacity.
        CCLayerColor* layer = CCLayerColor::create(ccc4(200, 10, 0, 200));
        // Fade-to at 0.5 gives 150, and at 0.999 gives 100.1, stored as 100. Tint-to blue 0 → 255
        // at 0.5 gives 127.5, stored as 127. Tint-by 200 + 100 = 300 becomes 300 − 256 = 44, and
        // 10 − 20 = −10 becomes 246.
        RunAt(c.make(), layer, {c.t});
        EXPECT_EQ(layer->getOpacity(), c.opacity);
        EXPECT_EQ(layer->getColor().r, c.color.r);
        EXPECT_EQ(layer->getColor().g, c.color.g);
        EXPECT_EQ(layer->getColor().b, c.color.b);
    }
}

TEST_F(TransformTest, TargetsWithNothingToDriveAreLeftAlone) {
    CCNode* plain = RunningNode();
    plain->setPosition(CCPoint(3, 4));
    // Fades and tints run against a plain CCNode, which has no colour or opacity; they must finish
    // without touching it, and the position is what is read back.
    for (CCActionInterval* action : std::vector<CCActionInterval*>{CCFadeIn::create(1), CCFadeTo::create(1, 9),
                                                                   CCTintTo::create(1, 1, 2, 3),
                                                                   CCTintBy::create(1, 1, 2, 3)})
        RunAt(action, plain, {0, 0.5f, 1});
    EXPECT_EQ(plain->getPosition().x, 3);

    // Captures the log so the tween's refusal of a target lacking CCActionTweenDelegate can be
    // checked as a message.
    LogCapture log;
    CCActionTween* tween = CCActionTween::create(1, "width", 0, 10);
    RunAt(tween, plain, {0, 1});
    EXPECT_TRUE(log.Contains(
        "assertion failed:(dynamic_cast<CCActionTweenDelegate*>(pTarget)) target must implement CCActionTweenDelegate"));

    log.Clear();
    TweenNode* delegate = new TweenNode();
    delegate->autorelease();
    // A null key is reported yet still yields an action, which hands the delegate an empty key.
    CCActionTween* keyless = CCActionTween::create(1, nullptr, 0, 1);
    ASSERT_NE(keyless, nullptr);
    EXPECT_TRUE(log.Contains("a null key"));
    RunAt(keyless, delegate, {1});
    EXPECT_EQ(delegate->keys, (std::vector<std::string>{""}));

    // Updates without a target change nothing and do not crash.
    for (CCActionInterval* action : std::vector<CCActionInterval*>{CCMoveTo::create(1, CCPoint(1, 1)),
                                                                   CCRotateBy::create(1, 5), CCBlink::create(1, 2),
                                                                   CCFadeOut::create(1)})
        action->update(0.5f);
}

TEST_F(TransformTest, TweenDeliversExactlyItsEndUnderItsOwnKey) {
    TweenNode* node = new TweenNode();
    node->autorelease();
    std::string key = "width";
    CCActionTween* tween = CCActionTween::create(1, key.c_str(), 0, 10);
    // The caller's string is overwritten after create; the deliveries below must still carry the
    // old key.
    key = "changed";
    // Linear from 0 to 10, so t = 0, 0.5 and 1 deliver 0, 5 and 10.
    RunAt(tween, node, {0, 0.5f, 1});
    EXPECT_EQ(node->values, (std::vector<float>{0, 5, 10}));
    EXPECT_EQ(node->keys.back(), "width") << "the action keeps its own copy of the key";

    // The reverse ends on the original start, so t = 1 delivers 0.
    CCActionInterval* back = tween->reverse();
    RunAt(back, node, {1});
    EXPECT_EQ(node->values.back(), 0);
}

TEST_F(TransformTest, ScaleByMultipliesAndReversesToTheInverseFactor) {
    CCNode* node = RunningNode();
    node->setScale(3);
    CCScaleBy* scale = CCScaleBy::create(1, 2);
    RunAt(scale, node, {1});
    EXPECT_FLOAT_EQ(node->getScaleX(), 6);
    EXPECT_FLOAT_EQ(node->getScaleY(), 6);
    // The reverse is a scale-by of 1/2 starting from 6: halfway gives 6 + (3 − 6)·0.5 = 4.5, and
    // the end gives 3.
    CCActionInterval* back = scale->reverse();
    ASSERT_NE(dynamic_cast<CCScaleBy*>(back), nullptr);
    RunAt(back, node, {0.5f});
    EXPECT_FLOAT_EQ(node->getScaleX(), 4.5f) << "by 0.5: from 6 towards 3";
    back->update(1);
    EXPECT_FLOAT_EQ(node->getScaleX(), 3);
}

TEST_F(TransformTest, PathsMeasuredAtStart) {
    CCNode* node = RunningNode();
    node->setPosition(CCPoint(50, 50));
    ccBezierConfig path;
    path.controlPoint_1 = CCPoint(0, 100);
    path.controlPoint_2 = CCPoint(100, 100);
    path.endPosition = CCPoint(100, 0);
    CCBezierTo* to = CCBezierTo::create(1, path);
    RunAt(to->reverse(), node, {0, 0.5f, 1});
    EXPECT_EQ(node->getPosition().x, 50) << "an unstarted Bezier-to's reverse runs a zero path";
    EXPECT_EQ(node->getPosition().y, 50);
    // Started from (50, 50), the path is taken as relative. At t = 0.5 the cubic weights are
    // 0.375, 0.375 and 0.125, so x = 50 − 18.75 + 18.75 + 6.25 = 56.25 and y = 50 + 18.75 + 18.75
    // − 6.25 = 81.25.
    RunAt(to, node, {0.5f});
    EXPECT_FLOAT_EQ(node->getPosition().x, 56.25f) << "relative path (-50, 50), (50, 50), (50, -50)";
    EXPECT_FLOAT_EQ(node->getPosition().y, 81.25f);
    to->update(1);
    EXPECT_FLOAT_EQ(node->getPosition().x, 100);
    EXPECT_FLOAT_EQ(node->getPosition().y, 0);
    // Reversed after the run: the same curve back to where it began.
    RunAt(to->reverse(), node, {1});
    EXPECT_FLOAT_EQ(node->getPosition().x, 50);
    EXPECT_FLOAT_EQ(node->getPosition().y, 50);

    // A jump-to repeated twice: the second run jumps in place.
    CCNode* jumper = RunningNode();
    jumper->setPosition(CCPoint(0, 0));
    // Each run lasts 0.5 s, so the two take 1 s, well within the 200 frames of 1/60 s below.
    CCRepeat* twice = CCRepeat::create(CCJumpTo::create(0.5f, CCPoint(100, 0), 20, 1), 2);
    jumper->runAction(twice);
    float minX = 1000;
    bool secondRun = false;
    for (int frame = 0; frame < 200 && jumper->numberOfRunningActions() > 0; ++frame) {
        manager->update(1.0f / 60);
        // Elapsed beyond 0.55 s falls in the second run. minX collects that run's lowest x, which
        // stays 100 only if it never leaves the destination.
        if (twice->getElapsed() > 0.55f) {
            secondRun = true;
            minX = std::min(minX, jumper->getPosition().x);
        }
    }
    EXPECT_TRUE(secondRun);
    EXPECT_FLOAT_EQ(minX, 100) << "the second run starts at the destination";
    EXPECT_FLOAT_EQ(jumper->getPosition().x, 100);
    EXPECT_FLOAT_EQ(jumper->getPosition().y, 0);
}

TEST_F(TransformTest, ReversesAndCopiesOfEachFamily) {
    struct Case {
        const char* name;
        std::function<CCActionInterval*()> make;
        std::type_index reverse;  // typeid(void): none
    };
    // JumpTo reverses into a JumpBy, and FadeIn and FadeOut reverse into each other. Every other
    // To has no reverse.
    const Case cases[] = {
        {"RotateTo", [] { return CCRotateTo::create(1, 10); }, typeid(void)},
        {"RotateBy", [] { return CCRotateBy::create(1, 10, 20); }, typeid(CCRotateBy)},
        {"MoveTo", [] { return CCMoveTo::create(1, CCPoint(1, 2)); }, typeid(void)},
        {"MoveBy", [] { return CCMoveBy::create(1, CCPoint(1, 2)); }, typeid(CCMoveBy)},
        {"SkewTo", [] { return CCSkewTo::create(1, 1, 2); }, typeid(void)},
        {"SkewBy", [] { return CCSkewBy::create(1, 1, 2); }, typeid(CCSkewBy)},
        {"JumpBy", [] { return CCJumpBy::create(1, CCPoint(1, 2), 3, 2); }, typeid(CCJumpBy)},
        {"JumpTo", [] { return CCJumpTo::create(1, CCPoint(1, 2), 3, 2); }, typeid(CCJumpBy)},
        {"ScaleTo", [] { return CCScaleTo::create(1, 2); }, typeid(void)},
        {"ScaleBy", [] { return CCScaleBy::create(1, 2); }, typeid(CCScaleBy)},
        {"Blink", [] { return CCBlink::create(1, 2); }, typeid(CCBlink)},
        {"FadeIn", [] { return CCFadeIn::create(1); }, typeid(CCFadeOut)},
        {"FadeOut", [] { return CCFadeOut::create(1); }, typeid(CCFadeIn)},
        {"FadeTo", [] { return CCFadeTo::create(1, 9); }, typeid(void)},
        {"TintTo", [] { return CCTintTo::create(1, 1, 2, 3); }, typeid(void)},
        {"TintBy", [] { return CCTintBy::create(1, 1, 2, 3); }, typeid(CCTintBy)},
        {"Tween", [] { return CCActionTween::create(1, "k", 1, 2); }, typeid(CCActionTween)},
    };
    CCNode* node = RunningNode();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCActionInterval* action = c.make();
        action->setTag(4);
        // A fresh capture per case, so the message checked comes from this reverse call.
        LogCapture log;
        CCActionInterval* reversed = action->reverse();
        if (c.reverse == std::type_index(typeid(void))) {
            EXPECT_EQ(reversed, nullptr);
            EXPECT_TRUE(log.Contains("reverse not implemented"));
        } else {
            ASSERT_NE(reversed, nullptr);
            EXPECT_EQ(std::type_index(typeid(*reversed)), c.reverse);
        }
        // A copy is of the same class, keeps the tag and is unstarted.
        node->setPosition(CCPoint(7, 7));
        // Started first, so the copy's null target shows it takes no run state from the original.
        action->startWithTarget(node);
        auto* copy = static_cast<CCActionInterval*>(action->copy());
        EXPECT_EQ(std::type_index(typeid(*copy)), std::type_index(typeid(*action)));
        EXPECT_EQ(copy->getTag(), 4);
        EXPECT_EQ(copy->getTarget(), nullptr);
        EXPECT_EQ(copy->getDuration(), 1);
        copy->release();
    }

    // The copy takes the parameters, not what the original captured.
    node->setPosition(CCPoint(0, 0));
    CCMoveBy* by = CCMoveBy::create(1, CCPoint(10, 0));
    // The node moves from 0 to 10; the copy, started from 10, adds its own (10, 0) to reach 20.
    RunAt(by, node, {1});
    auto* again = static_cast<CCMoveBy*>(by->copy());
    RunAt(again, node, {1});
    EXPECT_FLOAT_EQ(node->getPosition().x, 20);
    again->release();
}

}  // namespace
}  // namespace test
}  // namespace kite
