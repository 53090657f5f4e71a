// The timeline manager running a document's sequences. Documents are read
// into a running scene and the engine clock is stepped in frames, so what
// shows is what a player sees: values sampled at times, the actions a node
// runs, and completions recorded by a delegate in order. The eases are
// checked by the action classes a keyframe gets.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "enginesrc/common/memory/mempoolex.h"
#include "extensions/CCBReader/CCBSequence.h"
#include "extensions/CCBReader/CCBValue.h"
#include "kite/actions/CCActionEase.h"
#include "kite/cocoa/CCObjectCount.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "tests/extensions/CCBReader/ccbi_scene_fixture.h"

namespace kite {
namespace extension {
// These pools hold the timeline objects. The last test reads their chunk counts before and after a
// thousand reads, so these names must be the pools the timeline code allocates from.
extern MemPoolEx g_CCBAnimationManager_mem_pool;
extern MemPoolEx g_CCBKeyframe_mem_pool;
extern MemPoolEx g_CCBRotateTo_mem_pool;
extern MemPoolEx g_CCBSequence_mem_pool;
extern MemPoolEx g_CCBSequenceProperty_mem_pool;
extern MemPoolEx g_CCBValue_mem_pool;
}  // namespace extension
namespace test {
namespace {

// Records completions by name, in order.
class Finished : public CCObject, public CCBAnimationManagerDelegate {
public:
    // Copies each name into a std::string, so the order of completions can be compared after the
    // call has returned.
    void onSequenceFinished(const char* name) override { names.push_back(name); }
    std::vector<std::string> names;
};

// An empty subclass that gives these tests their own suite name. Reading, stepping and the manager
// lookup come from CcbiSceneTest.
class CcbiTimeline : public CcbiSceneTest {};

// A single keyframe at 0.5 in a 2 s sequence. On autoplay its value is set at once and no action
// is started. With a tween duration of 1, exactly one action tweens from the current value to the
// key's 45.
TEST_F(CcbiTimeline, OneKeyframeSetsOrTweensAndRunsNothing) {
    const char* spec =
        "sequence s duration=2 id=0\nautoplay 0\n"
        "node CCNode\n  node CCNode\n    animate 0 rotation degrees\n      key 0.5 0 45\n"
        "    prop degrees rotation 10\n";
    CCNode* root = ReadRunning(spec);
    ASSERT_NE(root, nullptr);
    CCNode* node = ChildOf(root, 0);
    // The key's 45 wins over the base value of 10, even though the key sits at 0.5 s rather than
    // 0.
    EXPECT_FLOAT_EQ(node->getRotation(), 45) << "set at once";
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    // Resetting to 0 fixes the tween's start, so the midpoint is 0 + (45 − 0) × 0.5 = 22.5.
    node->setRotation(0);
    ManagerOf(root)->runAnimationsForSequenceNamedTweenDuration("s", 1);
    EXPECT_EQ(node->numberOfRunningActions(), 1u) << "the tween alone";
    Step(0.5f);
    EXPECT_NEAR(node->getRotation(), 22.5f, 1);
    // With 1.1 s stepped in all, the 1 s tween is over and the end value holds exactly.
    Step(0.6f);
    EXPECT_FLOAT_EQ(node->getRotation(), 45);
}

// Keys at 1 s (x 0) and 3 s (x 100). Before the first key, x holds that key's value 0, not the
// base 50. A tween of 0.5 first moves from the current x to 0 and then shifts every key and the
// completion by 0.5.
TEST_F(CcbiTimeline, KeyframesWaitThenMoveAndTweenShiftsBothStartAndCompletion) {
    const char* spec =
        "sequence s duration=3 id=0\nautoplay -1\n"
        "node CCNode\n  animate 0 position position\n    key 1 0 0 0\n    key 3 0 100 0\n"
        "  prop position position 50 0 0\n";
    CCNode* node = ReadRunning(spec);
    ASSERT_NE(node, nullptr);
    auto* finished = new Finished();
    CCBAnimationManager* manager = ManagerOf(node);
    manager->setDelegate(finished);
    // The manager is given the delegate before this reference is released, and the delegate's
    // names are read after the release.
    finished->release();

    struct Sample {
        float at;
        float x;
    };
    manager->runAnimationsForSequenceNamed("s");
    // At 2.0 s the segment is half done: 0 + 100 × (2 − 1) / 2 = 50. Each sample may be off by 2,
    // which allows for frame stepping.
    const Sample plain[] = {{0.5f, 0}, {1.0f, 0}, {2.0f, 50}, {3.0f, 100}};
    float now = 0;
    for (const Sample& s : plain) {
        // Step takes the time since the previous sample, so each entry's time is absolute from the
        // start of the sequence.
        Step(s.at - now);
        now = s.at;
        EXPECT_NEAR(node->getPosition().x, s.x, 2) << "at " << s.at;
    }
    // 3.1 s is past the 3 s duration, so exactly one completion named "s" is expected.
    Step(0.1f);
    EXPECT_EQ(finished->names, std::vector<std::string>{"s"});

    finished->names.clear();
    // Starting at 50 makes the tween traceable: at 0.25 of the 0.5 tween, x is 50 + (0 − 50) × 0.5
    // = 25.
    node->setPosition(CCPoint(50, 0));
    manager->runAnimationsForSequenceNamedTweenDuration("s", 0.5f);
    // Keys now sit at 1.5 and 3.5. At 2.5 the segment is half done (50). At 3.45 it is (3.45 −
    // 1.5) / 2 = 0.975 done, which gives 97.5.
    const Sample tweened[] = {{0.25f, 25}, {0.5f, 0}, {1.5f, 0}, {2.5f, 50}, {3.45f, 97.5f}};
    now = 0;
    for (const Sample& s : tweened) {
        Step(s.at - now);
        now = s.at;
        EXPECT_NEAR(node->getPosition().x, s.x, 2) << "at " << s.at << " with tween 0.5";
    }
    // 3.45 s is short of duration 3 plus tween 0.5. The next 0.2 s reaches 3.65 and brings the
    // single completion.
    EXPECT_TRUE(finished->names.empty()) << "not before duration + tween";
    Step(0.2f);
    EXPECT_EQ(finished->names, std::vector<std::string>{"s"});
}

// Maps easing codes to the action class each one wraps. The option becomes the rate for codes 2–4
// and the period for codes 5–7. Codes 0, 1, 14 and −1 return the action unwrapped.
TEST_F(CcbiTimeline, EasingTypesWrapTheirActions) {
    auto* manager = new CCBAnimationManager();
    const struct {
        int type;
        float option;
        const std::type_info& wrapper;
        // Compared only when the result is a CCEaseRateAction or CCEaseElastic. Bounce and back
        // rows skip this check, so row 8's option of 9 is never tested.
        float parameter;  // rate or period; 0 when the ease has none
    } rows[] = {
        {0, 0, typeid(CCMoveTo), 0},
        {1, 0, typeid(CCMoveTo), 0},
        {2, 2, typeid(CCEaseIn), 2},
        {3, 3, typeid(CCEaseOut), 3},
        {4, 4, typeid(CCEaseInOut), 4},
        {5, 0.5f, typeid(CCEaseElasticIn), 0.5f},
        {6, 0.6f, typeid(CCEaseElasticOut), 0.6f},
        {7, 0.7f, typeid(CCEaseElasticInOut), 0.7f},
        {8, 9, typeid(CCEaseBounceIn), 0},
        {9, 0, typeid(CCEaseBounceOut), 0},
        {10, 0, typeid(CCEaseBounceInOut), 0},
        {11, 0, typeid(CCEaseBackIn), 0},
        {12, 0, typeid(CCEaseBackOut), 0},
        {13, 0, typeid(CCEaseBackInOut), 0},
        {14, 2, typeid(CCMoveTo), 0},
        {-1, 2, typeid(CCMoveTo), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        // Each row needs its own CCMoveTo, because an ease keeps the action it wraps.
        CCActionInterval* action = CCMoveTo::create(1, CCPoint(1, 1));
        CCActionInterval* eased = manager->getEaseAction(action, row.type, row.option);
        ASSERT_NE(eased, nullptr);
        // typeid of the dereferenced pointer gives the most-derived class. A CCEaseInOut therefore
        // cannot pass for CCEaseIn, even if they share a base.
        EXPECT_EQ(typeid(*eased), row.wrapper);
        if (auto* rate = dynamic_cast<CCEaseRateAction*>(eased)) {
            EXPECT_FLOAT_EQ(rate->getRate(), row.parameter);
        }
        if (auto* elastic = dynamic_cast<CCEaseElastic*>(eased)) {
            EXPECT_FLOAT_EQ(elastic->getPeriod(), row.parameter);
        }
        // With no ease, the same pointer comes back, not a copy.
        if (row.wrapper == typeid(CCMoveTo)) {
            EXPECT_EQ(eased, action) << "no ease: the action itself";
        }
    }
    // Only the manager came from new. The actions came from create and are not released here.
    manager->release();
}

// Ease in at rate 3 over the 0→100 segment: at 0.5 s, 100 × 0.5³ = 12.5. The next segment is
// linear: at 1.5 s, 100 + 100 × 0.5 = 150.
TEST_F(CcbiTimeline, TheEarlierKeyframesEaseDrivesItsSegment) {
    // Easing 2 (ease in, rate 3) on the first keyframe: the first segment is
    // slow at its start; the second (easing 0) is linear.
    const char* spec =
        "sequence s duration=2 id=0\nautoplay 0\n"
        "node CCNode\n  animate 0 rotation degrees\n    key 0 2 opt=3 0\n    key 1 0 100\n    key 2 0 200\n"
        "  prop degrees rotation 0\n";
    CCNode* node = ReadRunning(spec);
    ASSERT_NE(node, nullptr);
    Step(0.5f);
    EXPECT_NEAR(node->getRotation(), 100 * 0.125f, 3) << "0.5 cubed";
    Step(1.0f);
    EXPECT_NEAR(node->getRotation(), 150, 3);
}

// A visibility key is not interpolated; a false key applies only when its segment ends.
// setAnimatedProperty hides the node at once with tween 0, or after the tween otherwise.
TEST_F(CcbiTimeline, VisibleFalseHidesAtOnceOrAfterItsSegment) {
    CCNode* node = ReadRunning(
        "sequence s duration=2 id=0\nautoplay 0\n"
        "node CCNode\n  animate 0 visible check\n    key 0 0 1\n    key 1 0 0\n  prop check visible 1\n");
    ASSERT_NE(node, nullptr);
    // 0.9 s is before the false key at 1 s; the next step reaches 1.1 s, just past it.
    Step(0.9f);
    EXPECT_TRUE(node->isVisible());
    Step(0.2f);
    EXPECT_FALSE(node->isVisible()) << "after the segment";

    node->setVisible(true);
    ManagerOf(node)->setAnimatedProperty("visible", node, CCBValue::create(false), 0);
    EXPECT_FALSE(node->isVisible()) << "at once with tween 0";
    node->setVisible(true);
    // The last argument is the tween duration. A false value with a 0.5 s tween leaves the node
    // visible until the 0.5 s have passed.
    ManagerOf(node)->setAnimatedProperty("visible", node, CCBValue::create(false), 0.5f);
    EXPECT_TRUE(node->isVisible());
    Step(0.6f);
    EXPECT_FALSE(node->isVisible()) << "after the tween";
}

TEST_F(CcbiTimeline, RotationIsNotWrapped) {
    // A missing file gives an empty string, which the ASSERT_FALSE below catches before reading.
    std::ifstream in(std::string(KITE_TEST_SOURCE_DIR) + "/fixtures/ccbi/rotate.txt");
    const std::string spec((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(spec.empty());
    CCNode* node = ReadRunning(spec);
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->getRotation(), 350);
    float lowest = 1000, highest = -1000, previous = node->getRotation();
    bool passed180 = false;
    // 130 frames of 1/60 s cover about 2.17 s.
    for (int frame = 0; frame < 130; ++frame) {
        Step(1.0f / 60);
        const float r = node->getRotation();
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        // This is set only by a step that crosses 180 going down. A path wrapped through 360 from
        // 350 to 10 would never cross it.
        passed180 = passed180 || (previous >= 180 && r <= 180);
        // LE rather than LT lets a frame hold its value, for example after the last key.
        EXPECT_LE(r, previous) << "always back, frame " << frame;
        previous = r;
    }
    EXPECT_TRUE(passed180);
    EXPECT_LE(highest, 350);
    // The lowest sample must be exactly the final value of 10. Going from 350 to 10, the rotation
    // moves backwards and never above its start.
    EXPECT_FLOAT_EQ(lowest, 10);
}

TEST_F(CcbiTimeline, SelfChainedSequencesReplayUntilAnotherStarts) {
    CCNode* node = ReadRunning(
        "sequence loop duration=0.5 id=0 chained=0\nsequence other duration=0.5 id=1\nautoplay 0\n"
        "node CCNode\n  animate 0 rotation degrees\n    key 0 0 0\n    key 0.5 0 90\n  prop degrees rotation 0\n");
    ASSERT_NE(node, nullptr);
    auto* finished = new Finished();
    ManagerOf(node)->setDelegate(finished);
    finished->release();
    Step(2.1f);
    EXPECT_EQ(finished->names, std::vector<std::string>(4, "loop"));
    EXPECT_STREQ(ManagerOf(node)->getRunningSequenceName(), "loop");
    ManagerOf(node)->runAnimationsForSequenceNamed("other");
    // Cleared after starting "other", so any completion fired by that call alone is not counted.
    finished->names.clear();
    Step(1.0f);
    EXPECT_EQ(finished->names, std::vector<std::string>{"other"});
    EXPECT_EQ(ManagerOf(node)->getRunningSequenceName(), nullptr);
    EXPECT_EQ(ManagerOf(node)->getLastCompletedSequenceName(), "other");
}

// A delegate that drops the document, or starts another sequence, from its
// own completion call: the manager and its root outlive the call, and a
// sequence the delegate started is not replaced by the chained one.
class Reentrant : public CCObject, public CCBAnimationManagerDelegate {
public:
    // The order is: record, then start, then drop. The pointers are cleared after use, so each
    // action happens once and later completions only record.
    void onSequenceFinished(const char* name) override {
        names.push_back(name);
        if (start) manager->runAnimationsForSequenceNamed(start);
        if (drop) drop->removeFromParentAndCleanup(true);
        drop = nullptr;
        start = nullptr;
    }
    std::vector<std::string> names;
    CCBAnimationManager* manager = nullptr;
    const char* start = nullptr;
    CCNode* drop = nullptr;
};

// First half: "a" chains to itself, but its delegate starts "b" inside a's completion, so "b" must
// win. The names are "a" at about 0.5 s and "b" at about 1.1 s. Second half: a fresh document
// whose root the delegate removes at a's first completion.
TEST_F(CcbiTimeline, ADelegateMayStartAnotherSequenceOrDropTheDocument) {
    const char* spec =
        "sequence a duration=0.5 id=0 chained=0\nsequence b duration=0.5 id=1\nautoplay 0\n"
        "node CCNode\n  animate 0 rotation degrees\n    key 0 0 0\n    key 0.5 0 90\n  prop degrees rotation 0\n";
    CCNode* node = ReadRunning(spec);
    ASSERT_NE(node, nullptr);
    auto* delegate = new Reentrant();
    delegate->manager = ManagerOf(node);
    // start stays null after the first call, so in the second half the delegate only drops.
    delegate->start = "b";
    delegate->manager->setDelegate(delegate);
    Step(0.6f);
    EXPECT_STREQ(ManagerOf(node)->getRunningSequenceName(), "b") << "not the chained a";
    Step(0.6f);
    EXPECT_EQ(delegate->names, (std::vector<std::string>{"a", "b"}));

    // Drains the current autorelease pool, so the live count taken next excludes objects that were
    // only waiting for release.
    CCPoolManager::sharedPoolManager()->pop();
    const unsigned int live = CCLiveObjectCount();
    node = ReadRunning(spec);
    ASSERT_NE(node, nullptr);
    delegate->manager = ManagerOf(node);
    delegate->drop = node;
    delegate->manager->setDelegate(delegate);
    Step(0.6f);
    EXPECT_EQ(node->getParent(), nullptr);
    CCPoolManager::sharedPoolManager()->pop();
    Step(1.0f);
    // Two names from the first half plus one "a" from the dropped document. Another second passes
    // with no further completion.
    EXPECT_EQ(delegate->names.size(), 3u) << "the dropped document's loop ended with it";
    EXPECT_EQ(CCLiveObjectCount(), live) << "nothing of the dropped document is left";
    delegate->release();
}

// A zero-length sequence chained to itself would complete again at once. The bounds require at
// least one completion in 10/60 s, but no more than ten, rather than a loop inside one step.
TEST_F(CcbiTimeline, AZeroLengthSelfChainAdvancesOncePerFrame) {
    CCNode* node = ReadRunning(
        "sequence spin duration=0 id=0 chained=0\nautoplay 0\n"
        "node CCNode\n  animate 0 rotation degrees\n    key 0 0 5\n  prop degrees rotation 0\n");
    ASSERT_NE(node, nullptr);
    auto* finished = new Finished();
    ManagerOf(node)->setDelegate(finished);
    finished->release();
    Step(10.0f / 60);
    EXPECT_GE(finished->names.size(), 1u);
    EXPECT_LE(finished->names.size(), 10u) << "no completion loop inside one frame";
}

// A animates rotation; B animates position. At 0.5 s into A, rotation is 30 + 30 × 0.5 = 45.
// Position stays at its base 1 because only B animates it.
TEST_F(CcbiTimeline, StartingBResetsWhatAAnimatedAndSilencesA) {
    CCNode* node = ReadRunning(
        "sequence A duration=1 id=0\nsequence B duration=2 id=1\nautoplay 0\n"
        "node CCNode\n"
        "  animate 0 rotation degrees\n    key 0 0 30\n    key 1 0 60\n"
        "  animate 1 position position\n    key 0 0 10 10\n    key 2 0 20 20\n"
        "  prop degrees rotation 5\n  prop position position 1 2 0\n");
    ASSERT_NE(node, nullptr);
    auto* finished = new Finished();
    ManagerOf(node)->setDelegate(finished);
    finished->release();
    Step(0.5f);
    EXPECT_NEAR(node->getRotation(), 45, 1);
    EXPECT_FLOAT_EQ(node->getPosition().x, 1) << "A resets what only B animates";
    // Starting B resets A's rotation to its base of 5 and sets position to B's first key, 10. It
    // also cancels A's pending completion.
    ManagerOf(node)->runAnimationsForSequenceNamed("B");
    EXPECT_FLOAT_EQ(node->getRotation(), 5) << "back to its base value";
    EXPECT_FLOAT_EQ(node->getPosition().x, 10);
    // 2.2 s is past B's 2 s duration. The only name is B, and rotation stays at its base, since B
    // has no rotation timeline.
    Step(2.2f);
    EXPECT_EQ(finished->names, std::vector<std::string>{"B"}) << "A's completion was cancelled";
    EXPECT_FLOAT_EQ(node->getRotation(), 5);
}

// An unknown name logs the message and resets the rotation from mid-sequence (45) to its base of
// 5. It leaves no action running and no sequence name set.
TEST_F(CcbiTimeline, AnUnknownNameLogsResetsAndRunsNothing) {
    CCNode* node = ReadRunning(
        "sequence s duration=1 id=0\nautoplay 0\n"
        "node CCNode\n  animate 0 rotation degrees\n    key 0 0 30\n    key 1 0 60\n  prop degrees rotation 5\n");
    ASSERT_NE(node, nullptr);
    Step(0.5f);
    log.Clear();
    ManagerOf(node)->runAnimationsForSequenceNamed("nope");
    EXPECT_TRUE(log.Contains("Sequence id couldn't be found"));
    EXPECT_FLOAT_EQ(node->getRotation(), 5);
    EXPECT_EQ(node->numberOfRunningActions(), 0u) << "no completion step, no keyframes";
    EXPECT_EQ(ManagerOf(node)->getRunningSequenceName(), nullptr);
}

// Each row is a child node, indented under the root "node CCNode" line. The row must log its line
// and leave the child with no running action.
TEST_F(CcbiTimeline, PropertiesWithoutTheirValueOrNode) {
    struct Row {
        const char* spec;
        const char* logged;
    } rows[] = {
        // No keyframe and no base value.
        {"  node CCNode\n    animate 0 rotation degrees keys=0\n", "No baseValue found for property"},
        // Opacity on a node without it; colour on a node that is no sprite.
        {"  node CCNode\n    animate 0 opacity byte\n      key 0 0 10\n      key 1 0 20\n    prop byte opacity 5\n",
         "\"opacity\" needs a node with colour and opacity"},
        {"  node CCLayerColor\n    animate 0 color color3\n      key 0 0 1 2 3\n      key 1 0 4 5 6\n",
         "\"color\" needs a sprite"},
        // A timeline whose value is not of its property's kind.
        {"  node CCNode\n    animate 0 rotation color3\n      key 0 0 1 2 3\n      key 1 0 4 5 6\n",
         "a value of \"rotation\" is not of its kind"},
        {"  node CCNode\n    animate 0 skew degrees\n      key 0 0 1\n", "unsupported property now"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.spec);
        log.Clear();
        CCNode* root = ReadRunning(std::string("sequence s duration=1 id=0\nautoplay 0\nnode CCNode\n") + row.spec);
        ASSERT_NE(root, nullptr);
        // The row's node is the root's first child, since every spec line is indented one level.
        CCNode* node = ChildOf(root, 0);
        EXPECT_TRUE(log.Contains(row.logged));
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
        // Steps past the 1 s sequence, so it ends before the next row's document is read.
        Step(1.1f);
    }
}

// The frame key swaps the sprite's frame at 0.5 s; the test expects b.png's rect in ui.plist to
// start at x 4. Colour runs from 0,0,0 to the end key 200,100,0, which is reached by 1.1 s.
TEST_F(CcbiTimeline, SpriteFramesAndColoursAnimateOnSprites) {
    CCNode* node = ReadRunning(
        "sequence s duration=1 id=0\nautoplay 0\n"
        "node CCSprite\n"
        "  animate 0 displayFrame spriteframe\n    key 0 0 ui.plist a.png\n    key 0.5 0 ui.plist b.png\n"
        "  animate 0 color color3\n    key 0 0 0 0 0\n    key 1 0 200 100 0\n"
        "  prop spriteframe displayFrame ui.plist a.png\n");
    ASSERT_NE(node, nullptr);
    // The spec declares the root as CCSprite, so it can be cast to CCSprite.
    auto* sprite = static_cast<CCSprite*>(node);
    EXPECT_FLOAT_EQ(sprite->getTextureRect().origin.x, 0);
    Step(0.6f);
    EXPECT_FLOAT_EQ(sprite->getTextureRect().origin.x, 4) << "frame b after its segment";
    Step(0.5f);
    EXPECT_EQ(sprite->getColor().r, 200);
    EXPECT_EQ(sprite->getColor().g, 100);
}

// A document whose root loops a sequence, read into a running scene and
// dropped from it 1,000 times, leaves the engine's objects and the
// timelines' pools as they were.
TEST_F(CcbiTimeline, ReadingAndDroppingLoopingDocumentsLeavesNothing) {
    // Both the root's rotation and the child sprite's opacity loop over 0.05 s, so each round
    // covers several completions and restarts.
    const std::string spec =
        "sequence loop duration=0.05 id=0 chained=0\nautoplay 0\n"
        "node CCNode\n  animate 0 rotation degrees\n    key 0 0 0\n    key 0.05 1 90\n  prop degrees rotation 0\n"
        "  node CCSprite\n    animate 0 opacity byte\n      key 0 0 0\n      key 0.05 0 255\n"
        "    prop byte opacity 1\n";
    MemPoolEx* pools[] = {&g_CCBAnimationManager_mem_pool, &g_CCBKeyframe_mem_pool,         &g_CCBRotateTo_mem_pool,
                          &g_CCBSequence_mem_pool,         &g_CCBSequenceProperty_mem_pool, &g_CCBValue_mem_pool};
    // Each round reads the document, steps 0.1 s (two loop lengths), removes the root and drains
    // the autorelease pool, so the counts compare settled states.
    auto once = [&] {
        CCNode* node = ReadRunning(spec);
        ASSERT_NE(node, nullptr);
        Step(0.1f, 0.05f);
        scene->removeChild(node, true);
        CCPoolManager::sharedPoolManager()->pop();
    };
    // The first round is left out of the baseline, so objects and pool chunks created on first use
    // do not show as growth.
    once();
    const unsigned int live = CCLiveObjectCount();
    std::vector<unsigned int> chunks;
    for (MemPoolEx* p : pools) chunks.push_back(p->GetChunkCount());
    for (int i = 0; i < 1000; ++i) once();
    EXPECT_EQ(CCLiveObjectCount(), live);
    // No pool may hold more chunks after 1,000 rounds; GetName labels the failing pool.
    for (size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(pools[i]->GetChunkCount(), chunks[i]) << pools[i]->GetName();
}

}  // namespace
}  // namespace test
}  // namespace kite
