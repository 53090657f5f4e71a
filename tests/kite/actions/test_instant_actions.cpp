// Instant actions: reverses and copies, one effect whatever the frame time,
// flips that reach only sprites, and the call actions: member callbacks of
// every kind, the script path through a recording engine, and the references
// the calls hold.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"
#include "kite/support/TypeInfo.h"
#include "tests/kite/actions/action_fixture.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace test {
namespace {

using InstantTest = ActionTest;

// What an instant is, as one short text.
std::string Describe(CCObject* action) {
    // Returns the first kind that matches and falls through to "?" for any other type, including
    // null, since dynamic_cast of a null pointer yields null; a wrong reverse or copy then fails
    // as a readable mismatch instead of crashing.
    if (dynamic_cast<CCShow*>(action)) return "Show";
    if (dynamic_cast<CCHide*>(action)) return "Hide";
    if (dynamic_cast<CCToggleVisibility*>(action)) return "Toggle";
    if (auto* flip = dynamic_cast<CCFlipX*>(action)) return flip->getFlip() ? "FlipX(1)" : "FlipX(0)";
    if (auto* flip = dynamic_cast<CCFlipY*>(action)) return flip->getFlip() ? "FlipY(1)" : "FlipY(0)";
    // The coordinates are truncated to int, so Place(3.7, 4) would also read "Place(3,4)"; the
    // cases use whole numbers.
    if (auto* place = dynamic_cast<CCPlace*>(action))
        return "Place(" + std::to_string(static_cast<int>(place->getPosition().x)) + "," +
               std::to_string(static_cast<int>(place->getPosition().y)) + ")";
    return "?";
}

// Show and Hide reverse into each other, a flip reverses to the opposite flag (FlipX(true) gives
// "FlipX(0)"), and Toggle and Place reverse to their own kind; a copy always keeps kind and flag.
TEST_F(InstantTest, ReversesAndCopies) {
    struct Case {
        std::function<CCActionInstant*()> make;
        const char* reverse;
        const char* copy;
    } cases[] = {
        {[] { return CCShow::create(); }, "Hide", "Show"},
        {[] { return CCHide::create(); }, "Show", "Hide"},
        {[] { return CCToggleVisibility::create(); }, "Toggle", "Toggle"},
        {[] { return CCFlipX::create(true); }, "FlipX(0)", "FlipX(1)"},
        {[] { return CCFlipY::create(false); }, "FlipY(1)", "FlipY(0)"},
        {[] { return CCPlace::create(CCPoint(3, 4)); }, "Place(3,4)", "Place(3,4)"},
    };
    for (const Case& c : cases) {
        CCActionInstant* action = c.make();
        SCOPED_TRACE(Describe(action));
        // The tag is set before copying so the check on the copy's tag shows that copy() carries
        // it over.
        action->setTag(21);
        CCFiniteTimeAction* reverse = action->reverse();
        // Even the kinds that reverse to themselves must hand back a new object, not the action
        // itself.
        EXPECT_NE(reverse, action);
        EXPECT_EQ(Describe(reverse), c.reverse);
        CCObject* copy = action->copy();
        EXPECT_EQ(Describe(copy), c.copy);
        EXPECT_EQ(static_cast<CCAction*>(copy)->getTag(), 21);
        // Only the copy is released here; the created action and its reverse are never released by
        // the test.
        copy->release();
    }
}

// Each case names a readout of the sprite and the text it must give before and after the single
// update; toggle starts visible and ends hidden, place moves x from 0 to 30.
TEST_F(InstantTest, OneEffectWhateverTheFrameTime) {
    struct Case {
        const char* label;
        std::function<CCActionInstant*()> make;
        std::function<std::string(CCSprite*)> state;
        const char* before;
        const char* after;
    } cases[] = {
        {"show", [] { return CCShow::create(); }, [](CCSprite* s) { return s->isVisible() ? "on" : "off"; }, "off", "on"},
        {"hide", [] { return CCHide::create(); }, [](CCSprite* s) { return s->isVisible() ? "on" : "off"; }, "on", "off"},
        {"toggle", [] { return CCToggleVisibility::create(); },
         [](CCSprite* s) { return s->isVisible() ? "on" : "off"; }, "on", "off"},
        {"place", [] { return CCPlace::create(CCPoint(30, -4)); },
         [](CCSprite* s) { return std::to_string(static_cast<int>(s->getPosition().x)); }, "0", "30"},
        {"flip x", [] { return CCFlipX::create(true); }, [](CCSprite* s) { return s->isFlipX() ? "x" : "-"; }, "-", "x"},
        {"flip y", [] { return CCFlipY::create(true); }, [](CCSprite* s) { return s->isFlipY() ? "y" : "-"; }, "-", "y"},
    };
    for (const Case& c : cases) {
        // A zero step, one frame and a 100-second jump must all give the same single effect.
        for (float dt : {0.0f, 1.0f / 60, 100.0f}) {
            SCOPED_TRACE(std::string(c.label) + " dt " + std::to_string(dt));
            CCSprite* sprite = CCSprite::create();
            // Only the show case starts hidden; every other case starts from a visible sprite.
            sprite->setVisible(std::string(c.before) != "off");
            // The sprite is entered before running so that the fixture's manager steps its action
            // on update.
            sprite->onEnter();
            sprite->runAction(c.make());
            // runAction alone must not apply the effect; it only comes with the first update, even
            // one of zero time.
            EXPECT_EQ(c.state(sprite), c.before) << "nothing before the first step";
            manager->update(dt);
            EXPECT_EQ(c.state(sprite), c.after);
            // After that one update the instant is finished and no longer counted as running.
            EXPECT_EQ(sprite->numberOfRunningActions(), 0u) << "done at once";
            sprite->onExit();
        }
    }
}

// Flips on a plain node log one error each naming its class, change nothing, and still finish.
TEST_F(InstantTest, AFlipOnANodeThatIsNoSpriteIsReportedAndDoesNothing) {
    CCNode* node = RunningNode();
    LogCapture log;
    node->runAction(CCFlipX::create(true));
    node->runAction(CCFlipY::create(true));
    manager->update(0.1f);
    std::vector<std::string> lines;
    // Only error-level lines are compared, so other log output cannot break the expectation.
    for (const LogCapture::Line& line : log.Lines())
        if (line.level == kLogError) lines.push_back(line.text);
    EXPECT_EQ(lines, (Lines{"CCFlipX: the target (CCNode) is no sprite; nothing flipped",
                            "CCFlipY: the target (CCNode) is no sprite; nothing flipped"}));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    // Updated outside a run, an instant has no target: reported, no crash.
    log.Clear();
    // Calling update without startWithTarget leaves the instant with no target; each of these two
    // must report once.
    CCShow::create()->update(1);
    CCPlace::create(CCPoint(1, 1))->update(1);
    EXPECT_EQ(CountLines(log, "the action has no target"), 2u);
}

// Member callbacks of every kind note what they were given.
class Receiver : public CCObject {
public:
    // Each callback records a label and compares its argument by pointer with the expected one, so
    // a wrong argument shows up as "other node", "other object" or "+?".
    void Plain() { calls.push_back("plain"); }
    void WithNode(CCNode* node) { calls.push_back(node == expectedNode ? "node" : "other node"); }
    void WithData(CCNode* node, void* data) {
        calls.push_back(std::string(node == expectedNode ? "node" : "other node") + (data == &kData ? "+data" : "+?"));
    }
    void WithObject(CCObject* object) { calls.push_back(object == expectedObject ? "object" : "other object"); }

    // Only its address matters: WithData checks that the data pointer is &kData, never the value
    // 5.
    static int kData;
    std::vector<std::string> calls;
    CCNode* expectedNode = nullptr;
    CCObject* expectedObject = nullptr;
};
int Receiver::kData = 5;

TEST_F(InstantTest, MemberCallbacksOfEveryKindAlsoRunFromCopies) {
    CCNode* node = RunningNode();
    Receiver* receiver = new Receiver();
    CCObject* object = new CCObject();
    receiver->expectedNode = node;
    receiver->expectedObject = object;
    struct Case {
        const char* label;
        // The factory takes the selector target so one case builds both the targeted action and
        // the one with a null target.
        std::function<CCCallFunc*(CCObject* selectorTarget)> make;
        const char* call;
    } cases[] = {
        {"plain", [](CCObject* t) { return CCCallFunc::create(t, callfunc_selector(Receiver::Plain)); }, "plain"},
        {"N", [](CCObject* t) { return CCCallFuncN::create(t, callfuncN_selector(Receiver::WithNode)); }, "node"},
        {"ND",
         [](CCObject* t) { return CCCallFuncND::create(t, callfuncND_selector(Receiver::WithData), &Receiver::kData); },
         "node+data"},
        {"O", [&](CCObject* t) { return CCCallFuncO::create(t, callfuncO_selector(Receiver::WithObject), object); },
         "object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        receiver->calls.clear();
        CCCallFunc* call = c.make(receiver);
        // The copy is made before either runs, so it must carry the selector, target and extra
        // argument itself.
        CCCallFunc* copy = static_cast<CCCallFunc*>(call->copy());
        node->runAction(call);
        node->runAction(copy);
        // The test releases the copy at once yet expects it to run below, so the running action
        // must still hold it.
        copy->release();
        manager->update(0.1f);
        // Original and copy each call once, in the order they were run.
        EXPECT_EQ(receiver->calls, (Lines{c.call, c.call}));

        // Without a selector target the callback is not called.
        receiver->calls.clear();
        // With a null selector target the action still runs and finishes, but records nothing.
        node->runAction(c.make(nullptr));
        manager->update(0.1f);
        EXPECT_TRUE(receiver->calls.empty());
    }
    object->release();
    receiver->release();
}

// The pushed pool collects the autoreleased call; popping it is expected to free the call and,
// with it, the object and target it holds.
TEST_F(InstantTest, CallsHoldTheirTargetAndObjectForTheirWholeLife) {
    struct Case {
        const char* label;
        bool run;
    } cases[] = {{"never run", false}, {"run", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        bool objectGone = false;
        bool targetGone = false;
        struct Sentinel : CCObject {
            explicit Sentinel(bool* gone) : m_gone(gone) {}
            ~Sentinel() override { *m_gone = true; }
            void Take(CCObject*) {}
            bool* m_gone;
        };
        Sentinel* object = new Sentinel(&objectGone);
        Sentinel* target = new Sentinel(&targetGone);
        CCPoolManager::sharedPoolManager()->push();
        CCCallFuncO* call = CCCallFuncO::create(target, callfuncO_selector(Sentinel::Take), object);
        // After these releases the call holds the only references, so both sentinels surviving
        // until the pop proves that the call retains them.
        object->release();
        target->release();
        // Setting the same selector target again must not let it go.
        call->initWithTarget(call->getTargetCallback());
        // In the run case the finished action leaves the node, and the pool pop is still expected
        // to be the last release.
        if (c.run) {
            CCNode* node = RunningNode();
            node->runAction(call);
            manager->update(0.1f);
        }
        EXPECT_FALSE(objectGone);
        EXPECT_FALSE(targetGone);
        CCPoolManager::sharedPoolManager()->pop();
        EXPECT_TRUE(objectGone) << "released with the action";
        EXPECT_TRUE(targetGone);
    }
}

// A plain sprite reports the type name "CCNode" while a layer reports "CCLayer"; with no target
// the node passed is null and the name stays "CCNode", and a plain call passes null with "(null)".
TEST_F(InstantTest, ScriptCallsPassTheTargetUnderItsTypeName) {
    ScopedRecordingEngine engine(1);
    CCSprite* sprite = CCSprite::create();
    CCLayer* layer = CCLayer::create();
    struct Case {
        const char* label;
        CCNode* target;  // null: the action is updated outside a run
        bool withNode;   // CCCallFuncN, else CCCallFunc
        const void* passed;
        const char* typeName;
    } cases[] = {
        // A plain sprite declares no type name of its own.
        {"N on a sprite", sprite, true, sprite, "CCNode"},
        {"N on a layer", layer, true, layer, "CCLayer"},
        {"N without target", nullptr, true, nullptr, "CCNode"},
        {"plain", sprite, false, nullptr, "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        engine->ClearCalls();
        // The cast gives the conditional a common pointer type, since CCCallFuncN and CCCallFunc
        // differ.
        CCCallFunc* call = c.withNode ? static_cast<CCCallFunc*>(CCCallFuncN::create(41)) : CCCallFunc::create(41);
        if (c.target) {
            c.target->onEnter();
            c.target->runAction(call);
            manager->update(0.1f);
            c.target->onExit();
        } else {
            // Updated straight to 1 without a start, the action has no target to pass.
            call->update(1);
        }
        const std::vector<ScriptCall> calls = engine->CallsTo("executeCallFuncActionEvent");
        ASSERT_EQ(calls.size(), 1u);
        // Arguments run in order: the action itself, the node passed, then the type name.
        EXPECT_EQ(calls[0].args, (std::vector<ScriptArg>{ScriptArg::Pointer(call), ScriptArg::Pointer(c.passed),
                                                         ScriptArg::Text(c.typeName)}));
    }
}

// Copy and reverse get script handler 0 and call nothing; the handler number given at create is
// removed exactly once.
TEST_F(InstantTest, ACopyOfAScriptCallCallsNothingAndTheHandlerGoesOnce) {
    ScopedRecordingEngine engine(1);
    CCPoolManager::sharedPoolManager()->push();
    CCCallFuncN* call = CCCallFuncN::create(52);
    CCCallFuncN* copy = static_cast<CCCallFuncN*>(call->copy());
    CCFiniteTimeAction* reverse = call->reverse();
    EXPECT_EQ(copy->getScriptHandler(), 0);
    EXPECT_EQ(static_cast<CCCallFunc*>(reverse)->getScriptHandler(), 0);
    CCNode* node = RunningNode();
    node->runAction(copy);
    node->runAction(reverse);
    copy->release();
    manager->update(0.1f);
    EXPECT_TRUE(engine->CallsTo("executeCallFuncActionEvent").empty());
    // Popping the pool frees the original call, and only then is its handler expected to be
    // removed.
    CCPoolManager::sharedPoolManager()->pop();
    const std::vector<ScriptCall> removed = engine->CallsTo("removeScriptHandler");
    ASSERT_EQ(removed.size(), 1u);
    // The removed handler is the number passed to create.
    EXPECT_EQ(removed[0].args[0].i, 52);
}

// The callback stops every action on its own node and detaches it during the same update; the
// action queued after it must be stopped once and never stepped.
TEST_F(InstantTest, ACallThatStopsItsOwnNodeFinishesCleanly) {
    CCNode* parent = RunningNode();
    CCNode* node = CCNode::create();
    parent->addChild(node);
    struct Stopper : CCObject {
        void Leave(CCNode* n) {
            n->stopAllActions();
            n->removeFromParent();
        }
    };
    Stopper* stopper = new Stopper();
    node->runAction(CCCallFuncN::create(stopper, callfuncN_selector(Stopper::Leave)));
    ProbeAction* other = Probe("other");
    node->runAction(other);
    manager->update(0.1f);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // The callback ran first in this update and stopped the probe before its step.
    EXPECT_EQ(other->steps, 0) << "stopped before its turn";
    EXPECT_EQ(other->stops, 1);
    stopper->release();
}

TEST_F(InstantTest, TheCallsWithAnObjectFaceShareOneTypeId) {
    // The three call types with an object face must report the hash of CCCallFunc's typeid name,
    // not their own.
    const long expected = static_cast<long>(getHashCodeByString(typeid(CCCallFunc).name()));
    TypeInfo* faces[] = {CCCallFuncN::create(0), CCCallFuncND::create(nullptr, nullptr, nullptr),
                         CCCallFuncO::create(nullptr, nullptr, nullptr)};
    for (TypeInfo* face : faces) EXPECT_EQ(face->getClassTypeInfo(), expected);
}

// A composite may update an instant more than once in one run: a sequence
// whose first share is a spawn of instants (lengthened to the smallest
// duration) updates it at 0 and again at 1, a reversed or targeted instant is
// updated every frame. The effect still happens once per run, and once per
// repetition of a repeat.
TEST_F(InstantTest, AnInstantTakesEffectOncePerRunHoweverOftenItIsUpdated) {
    ScopedRecordingEngine engine(1);
    struct Case {
        const char* label;
        std::function<CCFiniteTimeAction*(CCFiniteTimeAction* call)> wrap;
        size_t calls;
    };
    const std::vector<Case> cases = {
        {"spawn first in a sequence",
         [](CCFiniteTimeAction* call) {
             // The spawn is stretched to its shortest member, so the call is updated at 0 and at 1
             // before the 0.5 s delay.
             return CCSequence::createWithTwoActions(CCSpawn::createWithTwoActions(call, CCShow::create()),
                                                     CCDelayTime::create(0.5f));
         },
         1},
        {"reversed in time", [](CCFiniteTimeAction* call) { return CCReverseTime::create(call); }, 1},
        {"targeted", [](CCFiniteTimeAction* call) { return CCTargetedAction::create(nullptr, call); }, 1},
        {"repeated three times",
         [](CCFiniteTimeAction* call) {
             // Three repetitions of the 0.1 s sequence must call the script three times, once
             // each.
             return CCRepeat::create(CCSequence::createWithTwoActions(
                                         CCSpawn::createWithTwoActions(call, CCShow::create()), CCDelayTime::create(0.1f)),
                                     3);
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        engine->ClearCalls();
        CCNode* node = RunningNode();
        node->runAction(c.wrap(CCCallFunc::create(41)));
        // At most 120 frames of 1/60 s (two seconds), ending early once the node has nothing left
        // to run.
        for (int i = 0; i < 120 && node->numberOfRunningActions() > 0; ++i) manager->update(1.0f / 60);
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
        EXPECT_EQ(engine->CallsTo("executeCallFuncActionEvent").size(), c.calls);
    }
    // A toggle updated twice in one run would cancel itself out.
    CCNode* node = RunningNode();
    // The node starts visible, so a toggle that ran twice would leave it visible and fail the
    // check below.
    node->setVisible(true);
    node->runAction(CCSequence::createWithTwoActions(
        CCSpawn::createWithTwoActions(CCToggleVisibility::create(), CCPlace::create(CCPoint(3, 4))),
        CCDelayTime::create(0.1f)));
    // 30 frames make 0.5 s, well past the 0.1 s sequence.
    for (int i = 0; i < 30; ++i) manager->update(1.0f / 60);
    EXPECT_FALSE(node->isVisible());
    // Place must still land once at x 3 alongside the toggle.
    EXPECT_EQ(node->getPosition().x, 3);
}

}  // namespace
}  // namespace test
}  // namespace kite
