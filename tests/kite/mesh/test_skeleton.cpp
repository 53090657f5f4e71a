// Skeletons and animation states: time wrapping and key look-up (around the
// end of an animation too), single-key tracks, how enabled states weigh and
// blend onto bones, scale blending, the binding pose's identity matrices and
// the empty bone entries a file with gaps leaves; then the states' time,
// looping, enabling order and dirty number. Zero-length animations stay at
// time 0 instead of poisoning the pose with NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kite/mesh/CCAnimationState.h"
#include "kite/mesh/CCSkeleton.h"

namespace kite {
namespace {

// Adds a key at `time` that moves along x only; the default rotation {0, 0, 0, 1} is the identity
// in x, y, z, w order and the default scale is unit, so a case sets just what it varies.
CCTransformKeyFrame* Key(NodeAnimationTrack* track, float time, float tx, kmQuaternion q = {0, 0, 0, 1},
                         kmVec3 scale = {1, 1, 1}) {
    CCTransformKeyFrame* k = track->createKeyFrame(time);
    k->m_translate = {tx, 0, 0};
    k->m_rotate = q;
    k->m_scale = scale;
    return k;
}

// Wrapping keeps the sign of the time, as fmod does: with length 2, a time of 5 gives 1 and 4
// gives 0, while -1 stays -1 instead of becoming 1; a zero length gives 0.
TEST(SkeletonAnimation, TimeWrapsByTruncation) {
    struct Case {
        float length, time, pos;
    } cases[] = {{2, 5, 1}, {2, -1, -1}, {2, 1.5f, 1.5f}, {2, 4, 0}, {0, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << " at " << c.time);
        CCSkeletonAnimation animation("a", c.length);
        EXPECT_EQ(animation._getTimeIndex(c.time).getTimePos(), c.pos);
    }
}

TEST(SkeletonAnimation, KeysAroundTheEndBlendIntoTheFirst) {
    CCSkeletonAnimation animation("a", 2);
    NodeAnimationTrack* track = animation.createNodeTrack(0);
    Key(track, 0, 0);
    Key(track, 1, 10);
    // Keys sit at 0 and 1 in an animation of length 2, so from 1 to 2 the pair is the last key and
    // then the first one again: at 1.5 that is keys 1 then 0, half way, and 3.5 wraps to the same
    // place. On a key the factor is 0 and both keys are that key.
    struct Case {
        float time;
        float first, second, factor;
    } cases[] = {{1.5f, 1, 0, 0.5f}, {0.5f, 0, 1, 0.5f}, {1, 1, 1, 0}, {0, 0, 0, 0}, {3.5f, 1, 0, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.time);
        CCTransformKeyFrame* k1 = nullptr;
        CCTransformKeyFrame* k2 = nullptr;
        // With the time index's key index, and by searching without one.
        for (const TimeIndex& index : {animation._getTimeIndex(c.time), TimeIndex(c.time)}) {
            float factor = track->getKeyFramesAtTime(index, &k1, &k2);
            EXPECT_EQ(k1->getTime(), c.first);
            EXPECT_EQ(k2->getTime(), c.second);
            EXPECT_FLOAT_EQ(factor, c.factor);
        }
        CCTransformKeyFrame out(0);
        track->getInterpolatedKeyFrame(animation._getTimeIndex(c.time), &out);
        // Translate x is 10 times the key's time for both keys, so the expected value is their
        // linear blend: at 1.5 it is 10 + (0 - 10) * 0.5 = 5.
        float expected = c.first == c.second ? c.first * 10 : 10 * c.first + (10 * c.second - 10 * c.first) * c.factor;
        EXPECT_FLOAT_EQ(out.m_translate.x, expected);
    }
}

// One key at 0.5 holding translate 3, scale 2 and a quarter turn about z ({0, 0, h, h} with h =
// sqrt(0.5)) is returned whole before, on and after its time.
TEST(SkeletonAnimation, ASingleKeyHoldsAtEveryTime) {
    CCSkeletonAnimation animation("a", 2);
    NodeAnimationTrack* track = animation.createNodeTrack(0);
    const float h = std::sqrt(0.5f);
    Key(track, 0.5f, 3, {0, 0, h, h}, {2, 2, 2});
    for (float t : {0.0f, 0.5f, 1.0f, 1.99f}) {
        SCOPED_TRACE(t);
        CCTransformKeyFrame out(0);
        track->getInterpolatedKeyFrame(animation._getTimeIndex(t), &out);
        EXPECT_FLOAT_EQ(out.m_translate.x, 3);
        EXPECT_FLOAT_EQ(out.m_scale.y, 2);
        EXPECT_NEAR(out.m_rotate.z, h, 1e-6);
        EXPECT_NEAR(out.m_rotate.w, h, 1e-6);
    }
}

// A skeleton of two bones with animations "a" (bone 0) and "b" (bone 1),
// each a single key moving its bone by (1, 0, 0) with the given scale.
struct Rig {
    CCSkeleton skeleton;
    CCAnimationStateSet states;
    // The states are made last, after both animations exist, so each animation has one; bone x
    // positions the tests read are the keyed 1 times the weight each state ends up with.
    explicit Rig(kmVec3 scale = {1, 1, 1}) {
        skeleton.createBone();
        skeleton.createBone();
        Key(skeleton.createAnimation("a", 1)->createNodeTrack(0, skeleton.getBone(0)), 0, 1, {0, 0, 0, 1}, scale);
        Key(skeleton.createAnimation("b", 1)->createNodeTrack(1, skeleton.getBone(1)), 0, 1, {0, 0, 0, 1}, scale);
        skeleton.SetBindingPose();
        skeleton._initAnimationState(&states);
    }
    // Enabling moves a state to the end of the enabled list even when it is already enabled, which
    // the shared-bone test uses to pick the state applied last.
    void Play(const char* name, float weight) {
        states.getAnimationState(name)->setWeight(weight);
        states.getAnimationState(name)->setEnabled(true);
    }
};

// Weights of enabled states are divided by their sum only when it exceeds 1: 1 + 1 gives 0.5 each,
// 3 + 1 gives 0.75 and 0.25, and 0.3 + 0.3 stays as set.
TEST(Skeleton, EnabledWeightsAreScaledDownOnlyPastOne) {
    struct Case {
        float wa, wb, xa, xb;
    } cases[] = {{1, 1, 0.5f, 0.5f}, {0.3f, 0.3f, 0.3f, 0.3f}, {3, 1, 0.75f, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wa << " + " << c.wb);
        Rig rig;
        rig.Play("a", c.wa);
        rig.Play("b", c.wb);
        rig.skeleton.setAnimationState(rig.states);
        EXPECT_FLOAT_EQ(rig.skeleton.getBone(0)->m_position.x, c.xa);
        EXPECT_FLOAT_EQ(rig.skeleton.getBone(1)->m_position.x, c.xb);
    }
}

TEST(Skeleton, KeyedScaleBlendsByWeightUnlessNearOne) {
    struct Case {
        kmVec3 scale;
        float weight;
        kmVec3 expected;
    } cases[] = {{{2, 2, 2}, 0.5f, {1.5f, 1.5f, 1.5f}},
                 {{1.01f, 1, 1}, 0.5f, {1.01f, 1, 1}},
                 {{2, 1, 1}, 1, {2, 1, 1}},
                 {{1, 1, 0.5f}, 0.5f, {1, 1, 0.75f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale.x << "," << c.scale.z << " at " << c.weight);
        Rig rig(c.scale);
        rig.Play("a", c.weight);
        rig.skeleton.setAnimationState(rig.states);
        const kmVec3& s = rig.skeleton.getBone(0)->m_scale;
        EXPECT_FLOAT_EQ(s.x, c.expected.x);
        EXPECT_FLOAT_EQ(s.y, c.expected.y);
        EXPECT_FLOAT_EQ(s.z, c.expected.z);
    }
}

// Bone 0 is expected at 2.5, b's 5 at weight 0.5, not 0.5 + 2.5 = 3, so the later state overwrites
// the bone instead of adding to it.
TEST(Skeleton, TheStateAppliedLastDecidesASharedBoneAndBonesAreNotReset) {
    Rig rig;
    Key(rig.skeleton.getAnimation("b")->createNodeTrack(0, rig.skeleton.getBone(0)), 0, 5);
    rig.Play("a", 0.5f);
    rig.Play("b", 0.5f);
    rig.skeleton.setAnimationState(rig.states);
    EXPECT_FLOAT_EQ(rig.skeleton.getBone(0)->m_position.x, 2.5f) << "b, enabled last, replaced a's pose";
    rig.Play("a", 0.5f);  // enabled again: now last
    rig.states.getAnimationState("b")->setEnabled(false);
    rig.skeleton.setAnimationState(rig.states);
    EXPECT_FLOAT_EQ(rig.skeleton.getBone(0)->m_position.x, 0.5f);
    EXPECT_FLOAT_EQ(rig.skeleton.getBone(1)->m_position.x, 0.5f) << "untouched bones keep their last pose";
}

// Indices 0, 5, 10 and 15 are the diagonal of 16 floats in either row or column order, so the
// check holds for both layouts.
bool IsIdentity(const kmMat4& m) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(m.mat[i] - (i % 5 == 0 ? 1.0f : 0.0f)) > 1e-6f) return false;
    return true;
}

// The mask has a single entry, 0.25 for bone 0, so a's x of 1 on bone 0 lands at 0.25.
TEST(Skeleton, ABlendMaskScalesItsBonesAndLeavesBonesPastItsEndUnmasked) {
    Rig rig;
    Key(rig.skeleton.getAnimation("a")->createNodeTrack(1, rig.skeleton.getBone(1)), 0, 2);
    rig.Play("a", 1);
    rig.states.getAnimationState("a")->createBlendMask(1, 0.25f);
    rig.skeleton.setAnimationState(rig.states);
    EXPECT_FLOAT_EQ(rig.skeleton.getBone(0)->m_position.x, 0.25f);
    EXPECT_FLOAT_EQ(rig.skeleton.getBone(1)->m_position.x, 2) << "no mask entry for bone 1";
}

TEST(Skeleton, BindingPoseAndEmptyEntriesGiveIdentityMatrices) {
    CCSkeleton skeleton;
    CCBone* a = skeleton.createBone(0);
    CCBone* b = skeleton.createBone(2);  // handle 1 left empty
    a->m_position = {1, 2, 3};
    a->m_orientation = {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
    b->m_scale = {2, 3, 4};
    b->m_orientation = {0, 0, 0, 2};  // not unit: the inverse divides by the length once
    skeleton.SetBindingPose();
    // getNumBones counts the empty handle 1 too, giving three slots; right after SetBindingPose
    // each pose equals its bind pose, so every matrix, the empty one included, is expected to be
    // the identity.
    std::vector<kmMat4> m(skeleton.getNumBones());
    skeleton._getBoneMatrices(m.data());
    ASSERT_EQ(m.size(), 3u);
    for (const kmMat4& matrix : m) EXPECT_TRUE(IsIdentity(matrix));
    EXPECT_EQ(b->m_bindDerivedInverseOrientation.w, 1.0f) << "divided by the length, not its square";
}

TEST(Skeleton, AZeroLengthAnimationPosesAtTimeZero) {
    CCSkeleton skeleton;
    CCBone* bone = skeleton.createBone();
    NodeAnimationTrack* track = skeleton.createAnimation("still", 0)->createNodeTrack(0, bone);
    Key(track, 0, 4);
    skeleton.SetBindingPose();
    CCAnimationStateSet states;
    skeleton._initAnimationState(&states);
    CCAnimationState* state = states.getAnimationState("still");
    state->setEnabled(true);
    // A zero length makes addTime leave the time at 0, and apply at 0.7 still reads the key at 0,
    // giving x = 4.
    state->addTime(0.7f);
    EXPECT_EQ(state->getTimePosition(), 0);
    skeleton.getAnimation("still")->apply(&skeleton, 0.7f, 1);
    EXPECT_FLOAT_EQ(bone->m_position.x, 4);
    kmMat4 m;
    bone->_getOffsetTransform(m);
    for (float v : m.mat) EXPECT_TRUE(std::isfinite(v));
}

TEST(AnimationState, TimeLoopsOrClamps) {
    struct Case {
        bool loop;
        float start, add, expected;
        bool ended;
    } cases[] = {{true, 1.5f, 1, 0.5f, false},  {true, 0.5f, -3, 1.5f, false}, {false, 1.5f, 1, 2, true},
                 {false, 1.5f, -5, 0, false}, {true, 1, 1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.loop ? "looping " : "once ") << c.start << " + " << c.add);
        CCAnimationStateSet set;
        CCAnimationState* s = set.createAnimationState("a", c.start, 2);
        s->setLoop(c.loop);
        s->addTime(c.add);
        EXPECT_FLOAT_EQ(s->getTimePosition(), c.expected);
        EXPECT_EQ(s->hasEnded(), c.ended);
    }
}

TEST(AnimationState, EnablingOrderAndDirtyNumber) {
    CCAnimationStateSet set;
    // Starts at 0xFFFFFFFF and creating a state adds one, so the first creation wraps it to 0.
    EXPECT_EQ(set.getDirtyFrameNumber(), 0xFFFFFFFFu);
    CCAnimationState* a = set.createAnimationState("A", 0, 2);
    EXPECT_EQ(set.getDirtyFrameNumber(), 0u) << "wrapped";
    CCAnimationState* b = set.createAnimationState("B", 0, 2);
    a->setEnabled(true);
    b->setEnabled(true);
    a->setEnabled(true);
    // A was enabled first but enabled again after B, which moved it behind B.
    EXPECT_EQ(set.GetEnabledAnimationStateList(), (CCAnimationStateSet::EnabledAnimationStateList{b, a}));

    b->setEnabled(false);
    uint32_t dirty = set.getDirtyFrameNumber();
    b->setWeight(0.5f);
    b->setTimePosition(1);
    EXPECT_EQ(set.getDirtyFrameNumber(), dirty) << "a disabled state's changes are not seen";
    EXPECT_EQ(b->getWeight(), 0.5f);
    EXPECT_TRUE(set.hasAnimationState("B")) << "disabling keeps the state";
    a->setWeight(0.5f);
    EXPECT_EQ(set.getDirtyFrameNumber(), dirty + 1);
    a->setTimePosition(0);
    EXPECT_EQ(set.getDirtyFrameNumber(), dirty + 1) << "an equal time changes nothing";

    // A copy has its own states, enabled in the same order.
    CCAnimationStateSet copy(set);
    ASSERT_EQ(copy.GetEnabledAnimationStateList().size(), 1u);
    EXPECT_EQ(copy.GetEnabledAnimationStateList().front(), copy.getAnimationState("A"));
    EXPECT_NE(copy.getAnimationState("A"), a);
}

TEST(AnimationState, ReplacingOrRemovingAnEnabledStateLeavesNoDanglingEntry) {
    CCAnimationStateSet set;
    set.createAnimationState("A", 0, 2)->setEnabled(true);
    // Creating a second state named A replaces the first, and the replaced state's entry leaves
    // the enabled list; removal clears the entry the same way.
    CCAnimationState* fresh = set.createAnimationState("A", 1, 2);
    EXPECT_TRUE(set.GetEnabledAnimationStateList().empty());
    EXPECT_EQ(set.getAnimationState("A"), fresh);
    fresh->setEnabled(true);
    set.removeAnimationState("A");
    EXPECT_TRUE(set.GetEnabledAnimationStateList().empty());
}

TEST(Skeleton, RefreshKeepsStatesAndClampsTheirTime) {
    CCSkeleton skeleton;
    skeleton.createAnimation("a", 2);
    CCAnimationStateSet states;
    skeleton._initAnimationState(&states);
    states.getAnimationState("a")->setLoop(false);
    states.getAnimationState("a")->setTimePosition(1.5f);
    states.createAnimationState("orphan", 0, 1);
    skeleton.createAnimation("a", 1);  // replaces the first
    skeleton.createAnimation("b", 3);
    // Refresh takes a's length from the new animation, clamping its non-looping time 1.5 to 1,
    // adds a state for the new b, and keeps orphan although no animation has that name.
    skeleton._refreshAnimationState(&states);
    EXPECT_EQ(states.getAnimationState("a")->getLength(), 1);
    EXPECT_EQ(states.getAnimationState("a")->getTimePosition(), 1);
    ASSERT_NE(states.getAnimationState("b"), nullptr);
    EXPECT_EQ(states.getAnimationState("b")->getLength(), 3);
    EXPECT_TRUE(states.hasAnimationState("orphan"));
}

}  // namespace
}  // namespace kite
