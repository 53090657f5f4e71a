// The input layer: registrations that follow its running state, priorities
// from the draw order, event clipping, and its script handlers.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "kite/keypad_dispatcher/CCKeypadDispatcher.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"
#include "kite/platform/linux/CCAccelerometer.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"
#include "kite/touch_dispatcher/CCTouchHandler.h"
#include "tests/kite/layers_scenes_transitions_nodes/game_scene_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_script_engine.h"
#include "tests/support/touch_injector.h"

namespace kite {
namespace test {
namespace {

// The first number a running scene hands out after a visit starts its pass. Each later
// touch-enabled node in draw order takes one less, so the layer drawn last ends with the smallest
// number.
const int kFirst = INT_MAX - 1;

// A layer that notes the touches it is offered and claims them.
class Pad : public CCLayer {
public:
    // Builds like a create function: it constructs, initialises, then autoreleases. A pad that is
    // not added to a parent or retained goes away when the pool drains.
    static Pad* make(const std::string& name, Names& journal) {
        Pad* pad = new Pad(name, journal);
        pad->init();
        pad->autorelease();
        return pad;
    }
    // Returning true claims the touch. In one-by-one mode that is what lets the upper pad keep a
    // touch from the pad below it.
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        m_journal.push_back(m_name + " began");
        return true;
    }
    // The capital "Began" tells the all-at-once callback apart from the targeted one in the shared
    // journal.
    void ccTouchesBegan(CCSet*, CCEvent*) override { m_journal.push_back(m_name + " Began"); }

private:
    Pad(std::string name, Names& journal) : m_name(std::move(name)), m_journal(journal) {}
    std::string m_name;
    // A reference, so the journal must outlive the pad. The fixture's member does.
    Names& m_journal;
};

class LayerTest : public GameSceneTest {
protected:
    CCTouchDispatcher* Touches() { return director->getTouchDispatcher(); }
    // Runs the scene and draws one frame, which numbers its layers.
    void Show(CCScene* scene) {
        // replaceScene needs a scene already running, so the first call of a test goes through
        // runWithScene instead.
        if (director->getRunningScene()) director->replaceScene(scene);
        else director->runWithScene(scene);
        Frame();
    }
    // A touch at a world point of the running view.
    static CCTouch* TouchAt(float x, float y) {
        // setTouchInfo takes view coordinates, so the world point is converted before it is
        // stored.
        const CCPoint view = CCDirector::sharedDirector()->convertToUI(CCPoint(x, y));
        CCTouch* touch = new CCTouch();
        touch->setTouchInfo(0, view.x, view.y);
        touch->autorelease();
        return touch;
    }

    LogCapture log;  // outlives the director's workers
    // Pads append here in the order they are offered touches. The tests compare whole sequences.
    Names journal;
};

TEST_F(LayerTest, TargetedLayersTakePrioritiesFromTheDrawOrderAndTheUpperOneSwallows) {
    CCScene* scene = CCScene::create();
    Pad* lower = Pad::make("lower", journal);
    Pad* upper = Pad::make("upper", journal);
    // The lower pad is added first, so it is drawn first and takes the larger number.
    for (Pad* pad : {lower, upper}) {
        pad->setTouchMode(kCCTouchesOneByOne);
        pad->setTouchEnabled(true);
        scene->addChild(pad);
    }
    Show(scene);
    EXPECT_EQ(lower->getTouchPriority(), kFirst);
    EXPECT_EQ(upper->getTouchPriority(), kFirst - 1);
    // The dispatcher's handler holds the same number as the layer, so numbering reaches the
    // registration as well as the stored value.
    EXPECT_EQ(Touches()->findHandler(upper)->getPriority(), kFirst - 1);

    // Both cover the window's upper right quarter, where world (10, 10) is.
    const CCPoint view = director->convertToUI(CCPoint(10, 10));
    TouchInjector fingers;
    // The upper pad has the smaller number, so it is asked first. It claims the touch, and the
    // lower pad is never offered "began".
    fingers.Tap(1, view.x, view.y);
    EXPECT_EQ(journal, (Names{"upper began"}));
}

TEST_F(LayerTest, EventClippingKeepsTouchesInsideTheScaledRectangleOfEveryClippingAncestor) {
    struct Case {
        const char* name;
        std::function<CCLayer*(CCNode* root)> build;  // answers the layer asked
        CCPoint inside, outside;
    };
    // The layer's position is the bottom left corner of its rectangle. For example, (50, 50) with
    // size 100 covers 50 to 150 on each axis.
    auto layer = [](CCNode* parent, float x, float y, float w, float h) {
        CCLayer* l = CCLayer::create();
        l->setPosition(x, y);
        l->setContentSize(CCSize(w, h));
        parent->addChild(l);
        return l;
    };
    const Case cases[] = {
        {"100 x 100 at (50, 50)", [&](CCNode* root) { return layer(root, 50, 50, 100, 100); }, CCPoint(120, 120),
         CCPoint(160, 120)},
        {"parent scaled by 2: 200 x 200",
         [&](CCNode* root) {
             // The scale of 2 doubles both the offset and the size of the child. The layer at (25,
             // 25) of size 100 then covers world 50 to 250, so 240 is inside and 260 is outside.
             CCNode* parent = CCNode::create();
             parent->setScale(2);
             root->addChild(parent);
             return layer(parent, 25, 25, 100, 100);
         },
         CCPoint(240, 240), CCPoint(260, 120)},
        {"scale X of -2 keeps the width times 1.0",
         [&](CCNode* root) {
             CCLayer* l = layer(root, 50, 50, 100, 100);
             l->setAnchorPoint(CCPoint(0, 0));  // scaled about its origin, which stays at (50, 50)
             l->setScaleX(-2);
             return l;
         },
         CCPoint(120, 120), CCPoint(200, 120)},
        {"a clipping ancestor that the touch misses",
         [&](CCNode* root) { return layer(layer(root, 0, 0, 100, 100), 0, 0, 300, 300); }, CCPoint(90, 90),
         CCPoint(120, 120)},
        {"clipping off: only the ancestors count",
         [&](CCNode* root) {
             // (190, 190) misses the 10 x 10 layer but lies in its 200 x 200 parent, and is
             // accepted because the layer's own rectangle is not checked. (210, 100) falls outside
             // the parent.
             CCLayer* l = layer(layer(root, 0, 0, 200, 200), 50, 50, 10, 10);
             l->setEventClipping(false);
             return l;
         },
         CCPoint(190, 190), CCPoint(210, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root for each case, not attached to the running scene, so the cases do not see
        // each other's nodes.
        CCNode* root = CCNode::create();
        CCLayer* asked = c.build(root);
        // In the fourth case, (120, 120) would lie in the 300 x 300 layer, but it misses the 100 x
        // 100 clipping parent, so the outside point is refused there.
        EXPECT_TRUE(asked->ccTouchInside(TouchAt(c.inside.x, c.inside.y)));
        EXPECT_FALSE(asked->ccTouchInside(TouchAt(c.outside.x, c.outside.y)));
    }
}

TEST_F(LayerTest, RegistrationsFollowTheRunningState) {
    CCScene* scene = CCScene::create();
    Pad* pad = Pad::make("pad", journal);
    pad->setTouchEnabled(true);
    pad->setKeypadEnabled(true);
    scene->addChild(pad);
    // Enabling touches and the keypad registers nothing until the layer enters the running scene.
    EXPECT_EQ(Touches()->findHandler(pad), nullptr) << "not running yet";
    EXPECT_EQ(director->getKeypadDispatcher()->getDelegates()->count(), 0u);

    Show(scene);
    CCTouchHandler* handler = Touches()->findHandler(pad);
    ASSERT_NE(handler, nullptr);
    // The default touch mode registers one standard handler for all touches, not a targeted one.
    EXPECT_EQ(dynamic_cast<CCTargetedTouchHandler*>(handler), nullptr) << "mode 0 registers all at once";
    EXPECT_EQ(handler->getPriority(), kFirst) << "numbered by the first frame";
    // The layer only reports swallowing through a targeted registration. In standard mode it
    // answers false even if the stored flag says otherwise.
    EXPECT_FALSE(pad->isSwallowTouchEvents()) << "no targeted registration, whatever the stored flag";
    EXPECT_EQ(director->getKeypadDispatcher()->getDelegates()->count(), 1u);

    pad->setSwallowTouchEvents(false);
    // Changing the mode while running re-registers the layer as targeted. It keeps the number
    // already assigned and the swallow flag set just before.
    pad->setTouchMode(kCCTouchesOneByOne);
    handler = Touches()->findHandler(pad);
    ASSERT_NE(dynamic_cast<CCTargetedTouchHandler*>(handler), nullptr);
    EXPECT_EQ(handler->getPriority(), kFirst);
    EXPECT_FALSE(pad->isSwallowTouchEvents());
    // The old standard registration is removed, not left alongside the new one.
    EXPECT_EQ(Touches()->getStandardHandlers()->count(), 0u);

    pad->setTouchPriority(-3);
    // The handler fetched before the change is the one updated, so a priority set on a running
    // layer reaches its existing registration.
    EXPECT_EQ(handler->getPriority(), -3);

    // Leaving the running scene drops both the touch registration and the keypad delegate.
    pad->removeFromParent();
    EXPECT_EQ(Touches()->findHandler(pad), nullptr);
    EXPECT_EQ(director->getKeypadDispatcher()->getDelegates()->count(), 0u);
}

// Counts the samples the accelerometer hands it.
class Tilt : public CCLayer {
public:
    static Tilt* make() {
        Tilt* tilt = new Tilt();
        tilt->init();
        tilt->autorelease();
        return tilt;
    }
    // Each delivered sample adds one, so the count equals the number of deliveries.
    void didAccelerate(CCAcceleration*) override { ++samples; }
    int samples = 0;
};

TEST_F(LayerTest, TheAccelerometerReachesAnEnabledLayerOnlyWhileItRuns) {
    AccelerometerDispatcher* sensor = AccelerometerDispatcher::sharedAccelerometerDispather();
    CCScene* scene = CCScene::create();
    Show(scene);
    Tilt* tilt = Tilt::make();
    tilt->setAccelerometerEnabled(true);
    // The layer is enabled but not yet in the running scene, so this sample must not arrive.
    sensor->didAccelerate(0, 0, 1, 1);
    EXPECT_EQ(tilt->samples, 0) << "not running";

    // Entering the running scene while enabled registers the layer with the accelerometer.
    scene->addChild(tilt);
    sensor->didAccelerate(0, 0, 1, 2);
    EXPECT_EQ(tilt->samples, 1);

    tilt->setAccelerometerEnabled(false);
    sensor->didAccelerate(0, 0, 1, 3);
    // Re-enabling while running registers it again. The removal that follows must unregister it,
    // or the fourth sample would be counted.
    tilt->setAccelerometerEnabled(true);
    tilt->removeFromParent();
    sensor->didAccelerate(0, 0, 1, 4);
    EXPECT_EQ(tilt->samples, 1) << "switched off, then gone";
}

TEST_F(LayerTest, AScriptTouchHandlersWishesHoldUntilTheNextNumbering) {
    ScopedRecordingEngine engine(1);
    CCScene* scene = CCScene::create();
    Show(scene);
    CCLayer* layer = CCLayer::create();
    // The entry asks for one-by-one delivery at priority -5 without swallowing. The checks below
    // show that it overrides the layer's own mode, priority and swallow flag.
    layer->registerScriptTouchHandler(7, false, -5, false);
    layer->setTouchEnabled(true);  // mode 0, but the script entry decides
    scene->addChild(layer);        // entered at once; numbered by the next frame

    CCTouchHandler* handler = Touches()->findHandler(layer);
    ASSERT_NE(dynamic_cast<CCTargetedTouchHandler*>(handler), nullptr);
    EXPECT_EQ(handler->getPriority(), -5);
    EXPECT_FALSE(layer->isSwallowTouchEvents());

    // The next frame renumbers the layer, replacing the script's -5 with the draw-order number.
    Frame();
    EXPECT_EQ(handler->getPriority(), kFirst);

    // Touch calls go to the script; a non-zero answer claims.
    engine->ClearCalls();
    engine->SetAnswer("executeLayerTouchEvent", 1);
    const CCPoint view = director->convertToUI(CCPoint(10, 10));
    TouchInjector fingers;
    fingers.Tap(1, view.x, view.y);
    const std::vector<ScriptCall> calls = engine->CallsTo("executeLayerTouchEvent");
    // The script reports "began" as 0 and "ended" as 2, and names the layer as its first argument.
    ASSERT_EQ(calls.size(), 2u) << "began claimed, so ended follows";
    EXPECT_EQ(calls[0].args[0], ScriptArg::Pointer(layer));
    EXPECT_EQ(calls[0].args[1], ScriptArg::Int(0));
    EXPECT_EQ(calls[1].args[1], ScriptArg::Int(2));

    layer->unregisterScriptTouchHandler();
    EXPECT_EQ(layer->getScriptTouchHandlerEntry(), nullptr);
    // Unregistering clears the entry and asks the engine to remove the script handler exactly
    // once.
    EXPECT_EQ(engine->CallsTo("removeScriptHandler").size(), 1u);
    layer->removeFromParent();
}

TEST_F(LayerTest, WithoutScriptOrOverrideABeganTouchIsReportedAndClaimed) {
    CCLayer* layer = CCLayer::create();
    // With neither a script nor an override, the base method logs an assertion instead of aborting
    // and still claims the touch.
    EXPECT_TRUE(layer->ccTouchBegan(TouchAt(0, 0), nullptr));
    EXPECT_TRUE(log.Contains("assertion failed:(false) Layer#ccTouchBegan override me"));
}

TEST_F(LayerTest, KeysAndAccelerationsReachTheScriptHandlers) {
    CCLayer* early = CCLayer::create();
    // Created before the engine is installed and retained so it lives until the end of the test.
    // That is what fixes its script type.
    early->retain();
    ScopedRecordingEngine engine(1);
    CCLayer* layer = CCLayer::create();
    CCAcceleration sample;
    sample.x = 0.5;
    sample.y = -1;
    sample.z = 0.25;
    sample.timestamp = 7;

    layer->keyBackClicked();
    layer->didAccelerate(&sample);
    // Keys and samples with no registered handler reach the engine not at all.
    EXPECT_TRUE(engine->Calls().empty()) << "no handlers yet";

    layer->registerScriptKeypadHandler(11);
    layer->keyBackClicked();
    layer->keyMenuClicked();
    const std::vector<ScriptCall> keys = engine->CallsTo("executeLayerKeypadEvent");
    ASSERT_EQ(keys.size(), 2u);
    // The back key reaches the script as 1 and the menu key as 2.
    EXPECT_EQ(keys[0].args[1], ScriptArg::Int(1));
    EXPECT_EQ(keys[1].args[1], ScriptArg::Int(2));

    layer->registerScriptAccelerateHandler(12);
    ASSERT_NE(layer->getScriptAccelerateHandlerEntry(), nullptr);
    EXPECT_EQ(layer->getScriptAccelerateHandlerEntry()->getHandler(), 12);
    engine->ClearCalls();
    layer->didAccelerate(&sample);
    std::vector<std::string> slots;
    for (const ScriptCall& call : engine->Calls()) slots.push_back(call.slot);
    // The accelerate event runs as save, push, call, restore on the script stack. The call itself
    // is the third entry.
    EXPECT_EQ(slots, (std::vector<std::string>{"SaveStackTop", "pushFunction", "CallFunctionInStackTop",
                                               "RestoreStackTop"}));
    const ScriptCall& call = engine->Calls()[2];
    EXPECT_EQ(call.name, "CCLuaEngine::executeAccelerometerEvent");
    // One node pointer followed by four doubles: x, y, z and the timestamp, in that order.
    EXPECT_EQ(call.format, "ndddd");
    EXPECT_EQ(call.args, (std::vector<ScriptArg>{ScriptArg::Pointer(layer), ScriptArg::Double(0.5),
                                                  ScriptArg::Double(-1), ScriptArg::Double(0.25),
                                                  ScriptArg::Double(7)}));
    // Every push made during the call was popped again by the restore.
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();

    // Made before the engine: its script type is 0 for good.
    early->registerScriptAccelerateHandler(13);
    engine->ClearCalls();
    early->didAccelerate(&sample);
    // A handler is registered on the early layer, yet no call reaches the engine.
    EXPECT_TRUE(engine->Calls().empty());

    layer->unregisterScriptAccelerateHandler();
    EXPECT_EQ(layer->getScriptAccelerateHandlerEntry(), nullptr);
    layer->unregisterScriptAccelerateHandler();  // twice is harmless
    // Balances the retain taken when the early layer was made.
    early->release();
}

TEST_F(LayerTest, CloneCopiesTheSwitchesIntoAnExistingLayerOnly) {
    CCLayer* layer = CCLayer::create();
    layer->setTouchMode(kCCTouchesOneByOne);
    layer->setTouchPriority(9);
    layer->setEventClipping(false);
    layer->setTouchEnabled(true);

    // Cloning with no target logs an assertion and gives null instead of a new layer.
    EXPECT_EQ(layer->clone(nullptr), nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(false) clone is not implemeted in CCLayer"));

    CCLayer* copy = CCLayer::create();
    EXPECT_EQ(copy->clone(nullptr), nullptr);
    // Cloning into an existing layer copies the touch and clipping switches and returns that
    // target.
    EXPECT_EQ(layer->clone(copy), copy);
    EXPECT_TRUE(copy->isTouchEnabled());
    EXPECT_EQ(copy->getTouchMode(), kCCTouchesOneByOne);
    EXPECT_EQ(copy->getTouchPriority(), 9);
    EXPECT_FALSE(copy->isEventClipping());
}

}  // namespace
}  // namespace test
}  // namespace kite
