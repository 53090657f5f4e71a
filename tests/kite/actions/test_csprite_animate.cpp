// The csprite animation action end to end: the real csprite manager over
// loose files delivers anim.csprite (the decoder held where a test needs
// the load to stay pending), the director's action manager steps the action
// frame by frame on a sprite, and a recording script engine journals the
// end events and the load handlers. Covered: the frame that belongs to the
// elapsed time when the load arrives late, the end event once per action in
// each loop type, the speed-up, time-out and custom frames, what stop leaves
// on the sprite, the step order before earlier actions, which load handler
// is called, composites that step it and those that do not, whole-resource
// names, missing animations and files, null names, and the action's life
// when it is dropped while loading or its load is still pending when the
// manager goes.
#include "tests/kite/actions/gamefx_fixture.h"

#include <functional>
#include <string>
#include <vector>

#include "kite/actions/CCActionInterval.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "tests/kite/sprite_nodes/sprite_fixture.h"
#include "tests/support/action_probe.h"

namespace kite {
namespace test {
namespace {

using Strings = std::vector<std::string>;

class CspriteAnimateTest : public GameFxTest {
protected:
    // Ticks until `done` answers true, at most `limit` of them.
    bool TickUntil(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Tick();
        }
        return done();
    }
    // The running action's elapsed time at the tick that sent the first end
    // event; -1 when none came within `limit` ticks.
    double ElapsedAtEndEvent(CCResSpriteAnimate* action, int limit = 600) {
        const size_t before = EndEvents().size();
        for (int i = 0; i < limit; ++i) {
            Tick();
            if (EndEvents().size() > before) return action->getElapsedTime();
        }
        return -1;
    }
};

TEST_F(CspriteAnimateTest, ALateLoadStartsAtTheFrameOfItsTimeAndRepeatsWithOneEndEvent) {
    HoldDecodes();
    CCSprite* sprite = OnStage(CCSprite::create());
    CCResSpriteAnimate* action = Animate("rep");
    sprite->runAction(action);
    EXPECT_EQ(action->getPriority(), -1);
    ASSERT_TRUE(TickUntil([&] { return action->getElapsedTime() >= 0.34; }));
    EXPECT_TRUE(action->isLoading());
    EXPECT_EQ(Shown(sprite), -1);

    ReleaseDecodes();
    ASSERT_TRUE(Delivered(action));
    EXPECT_EQ(Shown(sprite), -1) << "the delivery itself shows nothing";
    Tick();
    EXPECT_GE(action->getElapsedTime(), 0.35);
    EXPECT_LT(action->getElapsedTime(), 0.40);
    EXPECT_EQ(Shown(sprite), 3);
    EXPECT_FLOAT_EQ(action->getDuration(), 1.0f);

    // Through the end of the first pass and well into the third.
    int framesAtEvent[2] = {-1, -1};
    double previous = action->getElapsedTime();
    double eventAt = -1;
    for (int i = 0; i < 110; ++i) {
        const size_t events = EndEvents().size();
        const int before = Shown(sprite);
        Tick();
        if (EndEvents().size() > events && eventAt < 0) {
            eventAt = action->getElapsedTime();
            framesAtEvent[0] = before;
            framesAtEvent[1] = Shown(sprite);
            EXPECT_LT(previous, 1.0);
        }
        previous = action->getElapsedTime();
    }
    EXPECT_EQ(EndEvents(), Strings{"rep"});
    EXPECT_GE(eventAt, 1.0);
    EXPECT_EQ(framesAtEvent[0], 9);
    EXPECT_EQ(framesAtEvent[1], 9) << "the step sending the event leaves the frame alone";
    EXPECT_FALSE(action->isDone());
    EXPECT_EQ(Shown(sprite), int(action->getElapsedTime() * 10) % 10);
    EXPECT_EQ(script->CallsTo("executeCCResCspriteAnimateEndEvent").at(0).args.at(0).p, action);
}

TEST_F(CspriteAnimateTest, TheSpeedUpBringsTheEndEventForward) {
    for (float speed : {1.0f, 2.0f, 0.5f}) {
        SCOPED_TRACE(speed);
        CCSprite* sprite = OnStage(CCSprite::create());
        CCResSpriteAnimate* action = Animate("rep");
        action->setSpeedUpRatio(speed);
        ASSERT_TRUE(Delivered(action));
        sprite->runAction(action);
        const double at = ElapsedAtEndEvent(action, 200);
        EXPECT_GE(at * speed, 1.0 - 1e-6);
        EXPECT_LT((at - 1.0 / 60) * speed, 1.0);
        script->ClearCalls();
    }
}

TEST_F(CspriteAnimateTest, AfterThreeDaysAFrameTimeStillCountsAsItself) {
    // At three days a float's step is 1/32 s: a 1/60 s frame would count
    // twice. Six frames of 1/60 s must advance the 100 ms frames by one.
    CCSprite* sprite = OnStage(CCSprite::create());
    CCResSpriteAnimate* action = Animate("rep");
    ASSERT_TRUE(Delivered(action));
    sprite->runAction(action);
    Tick();
    Tick(3 * 86400.0f + 0.01f);
    const int first = Shown(sprite);
    const double start = action->getElapsedTime();
    for (int i = 0; i < 6; ++i) Tick();
    EXPECT_EQ(Shown(sprite), (first + 1) % 10);
    EXPECT_NEAR(action->getElapsedTime() - start, 6 * double(1.0f / 60), 1e-9);
}

TEST_F(CspriteAnimateTest, EachLoopTypeEndsItsOwnWay) {
    struct Case {
        const char* animation;
        bool doneByItself;
        int shownAtTwoSeconds;  // -1: the manager's stop emptied the sprite
    };
    const Case cases[] = {{"rep", false, 0}, {"once", true, -1}, {"hold", false, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animation);
        script->ClearCalls();
        CCSprite* sprite = OnStage(CCSprite::create());
        CCResSpriteAnimate* action = Animate(c.animation);
        ASSERT_TRUE(Delivered(action));
        sprite->runAction(action);
        for (int i = 0; i <= 120; ++i) Tick();  // elapsed 2 s
        EXPECT_EQ(EndEvents(), Strings{c.animation});
        EXPECT_EQ(action->isDone(), c.doneByItself);
        EXPECT_EQ(sprite->numberOfRunningActions(), c.doneByItself ? 0u : 1u);
        EXPECT_EQ(Shown(sprite), c.shownAtTwoSeconds);
        // Stopping from outside empties the sprite; a second stop changes
        // nothing.
        sprite->stopAction(action);
        EXPECT_EQ(Shown(sprite), -1);
        action->stop();
        EXPECT_EQ(Shown(sprite), -1);
    }
}

TEST_F(CspriteAnimateTest, ATimeOutEndsItKeepingItsFrame) {
    CCSprite* sprite = OnStage(CCSprite::create());
    CCResSpriteAnimate* action = Animate("rep");
    ASSERT_TRUE(Delivered(action));
    sprite->runAction(action);
    for (int i = 0; i < 20; ++i) Tick();
    const int shown = Shown(sprite);
    EXPECT_GT(shown, 0);
    action->TimeOut();
    Tick();
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
    EXPECT_EQ(Shown(sprite), shown);
    EXPECT_TRUE(EndEvents().empty());
}

TEST_F(CspriteAnimateTest, ItStepsBeforeAnActionOfPriorityZeroAddedEarlier) {
    CCSprite* sprite = OnStage(CCSprite::create());
    CCResSpriteAnimate* action = Animate("rep");
    ASSERT_TRUE(Delivered(action));
    Strings journal;
    ProbeAction* probe = ProbeAction::make("p", &journal, 0);
    int seen = -2;
    probe->onStep = [&] { seen = Shown(sprite); };
    sprite->runAction(probe);
    sprite->runAction(action);
    Tick();
    EXPECT_EQ(seen, 0) << "the probe stepped before the animation showed its first frame";
}

TEST_F(CspriteAnimateTest, CustomFramesShowTheChosenFrameInEveryStep) {
    struct Case {
        bool custom;
        int index;
        int shown;
    };
    // Ten frames: 10 is one past the last, -1 none; both show frame 0.
    // Without custom frames the choice is ignored and time decides.
    const Case cases[] = {{true, 5, 5}, {true, 9, 9}, {true, 10, 0}, {true, -1, 0}, {true, 1000, 0}, {false, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.custom) + " " + std::to_string(c.index));
        CCSprite* sprite = OnStage(CCSprite::create());
        CCResSpriteAnimate* action = Animate("rep", c.custom);
        ASSERT_TRUE(Delivered(action));
        sprite->runAction(action);
        action->setCurFrameByIndex(c.index);
        Tick();
        EXPECT_EQ(Shown(sprite), c.shown);
        // Shown again in every step, whatever set the sprite meanwhile.
        sprite->setTextureRect(CCRect(12, 0, 4, 8));
        Tick();
        EXPECT_EQ(Shown(sprite), c.custom ? c.shown : 3);
    }
    // Custom frames never end, not even past the end of the animation.
    CCSprite* sprite = OnStage(CCSprite::create());
    CCResSpriteAnimate* action = Animate("once", true);
    ASSERT_TRUE(Delivered(action));
    sprite->runAction(action);
    script->ClearCalls();  // the time-driven case above is still running
    for (int i = 0; i < 120; ++i) Tick();
    EXPECT_EQ(sprite->numberOfRunningActions(), 1u);
    for (const std::string& name : EndEvents()) EXPECT_NE(name, "once");
}

TEST_F(CspriteAnimateTest, TheFirstStepAfterTheLoadCallsOneOfTheTwoLoadHandlersOnce) {
    struct Case {
        bool runningWhenLoaded;
        int handler;           // the one called
        const char* typeName;  // its argument's script class
    };
    for (const Case& c : {Case{true, 21, "CCResSpriteAnimate"}, Case{false, 22, "CCNode"}}) {
        SCOPED_TRACE(c.typeName);
        script->ClearCalls();
        CCSprite* sprite = OnStage(CCSprite::create());
        CCResSpriteAnimate* action = Animate("rep");
        action->RegisterLuaCallBackFunc(21, 22);
        if (c.runningWhenLoaded) sprite->runAction(action);
        ASSERT_TRUE(Delivered(action));
        if (!c.runningWhenLoaded) sprite->runAction(action);
        EXPECT_TRUE(script->CallsTo("CallFunctionInStackTop").empty()) << "called inside the delivery";
        for (int i = 0; i < 5; ++i) Tick();

        const std::vector<ScriptCall> calls = script->CallsTo("CallFunctionInStackTop");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, "CCResSpriteAnimate::_OnResLoaded");
        EXPECT_EQ(calls[0].format, "u");
        const void* object = c.runningWhenLoaded ? static_cast<const void*>(action) : sprite;
        EXPECT_EQ(calls[0].args, std::vector<ScriptArg>{ScriptArg::Typed(c.typeName, object)});
        EXPECT_EQ(script->CallsTo("pushFunction").at(0).args.at(0).i, c.handler);
        // Both let go once called.
        std::vector<int64_t> removed;
        for (const ScriptCall& call : script->CallsTo("removeScriptHandler")) removed.push_back(call.args.at(0).i);
        EXPECT_EQ(removed, (std::vector<int64_t>{21, 22}));
        EXPECT_TRUE(script->Balanced()) << script->Problems();
    }
}

TEST_F(CspriteAnimateTest, OnlyCompositesThatStepItPlayIt) {
    struct Case {
        const char* name;
        std::function<CCAction*(CCResSpriteAnimate*)> wrap;
        bool plays;
    };
    const Case cases[] = {
        {"sequence", [](CCResSpriteAnimate* a) { return CCSequence::createWithTwoActions(a, CCDelayTime::create(5)); },
         false},
        {"spawn", [](CCResSpriteAnimate* a) { return CCSpawn::createWithTwoActions(a, CCDelayTime::create(5)); }, false},
        {"repeat", [](CCResSpriteAnimate* a) { return CCRepeat::create(a, 3); }, false},
        {"repeat forever", [](CCResSpriteAnimate* a) { return CCRepeatForever::create(a); }, true},
        {"speed", [](CCResSpriteAnimate* a) { return CCSpeed::create(a, 2); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCSprite* sprite = OnStage(CCSprite::create());
        CCResSpriteAnimate* action = Animate("rep");
        sprite->runAction(c.wrap(action));
        ASSERT_TRUE(Delivered(action));
        std::vector<int> shown;
        for (int i = 0; i < 30; ++i) {
            Tick();
            if (shown.empty() || shown.back() != Shown(sprite)) shown.push_back(Shown(sprite));
        }
        if (c.plays) {
            EXPECT_GT(shown.size(), 2u);
        } else {
            EXPECT_EQ(shown, std::vector<int>{-1});
        }
    }
}

TEST_F(CspriteAnimateTest, DefaultAndStarPlayTheFirstAnimationOfTheWholeResource) {
    for (const char* name : {"default", "*"}) {
        SCOPED_TRACE(name);
        script->ClearCalls();
        CCSprite* sprite = OnStage(CCSprite::create());
        CCResSpriteAnimate* action = Animate(name);
        EXPECT_EQ(action->getAnimName(), "default");
        EXPECT_FLOAT_EQ(action->getDuration(), 10.0f);
        ASSERT_TRUE(Delivered(action));
        sprite->runAction(action);
        for (int i = 0; i <= 90; ++i) Tick();
        // "hold" sorts first: it stays on its last frame.
        EXPECT_EQ(Shown(sprite), 9);
        EXPECT_EQ(EndEvents(), Strings{"default"});
        EXPECT_FLOAT_EQ(action->getDuration(), 10.0f) << "a whole load keeps the duration";
    }
    // A name that is not a ".csprite" keeps its "*".
    CCResSpriteAnimate* plain = Keep(CCResSpriteAnimate::create("/res/none.png", "*", false));
    EXPECT_EQ(plain->getAnimName(), "*");
}

TEST_F(CspriteAnimateTest, MissingAnimationsFilesAndNamesEndTheActionAtItsFirstStep) {
    struct Case {
        const char* resource;
        const char* animation;
        const char* logged;
    };
    const Case cases[] = {
        {kAnimPackage, "nope", "GET ANIMATION ERROR /res/anim.csprite"},
        {"/res/none.csprite", "rep", nullptr},
        {"/res/none.csprite", "*", nullptr},
        {nullptr, "rep", "CCResSpriteAnimate::init res_name is null"},
        {kAnimPackage, nullptr, "CCResSpriteAnimate::init anim_name is null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.resource ? c.resource : "null") + " " + (c.animation ? c.animation : "null"));
        script->ClearCalls();
        CCSprite* sprite = OnStage(CCSprite::createWithTexture(PlainTexture(8, 8)));
        CCResSpriteAnimate* action = Keep(CCResSpriteAnimate::create(c.resource, c.animation, false));
        ASSERT_NE(action, nullptr);
        action->RegisterLuaCallBackFunc(31, 32);
        ASSERT_TRUE(Delivered(action));
        sprite->runAction(action);
        Tick();
        EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
        EXPECT_EQ(Shown(sprite), -1) << "stopped after its load: the sprite is emptied";
        // The ready handler is still called, with the target.
        const std::vector<ScriptCall> calls = script->CallsTo("CallFunctionInStackTop");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args, std::vector<ScriptArg>{ScriptArg::Typed("CCNode", sprite)});
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
        EXPECT_TRUE(EndEvents().empty());
    }
}

TEST_F(CspriteAnimateTest, CopiesAskAgainWithoutTheSettingsAndTheDelayReleaseTimeReachesTheResource) {
    CCResSpriteAnimate* action = Animate("rep", true);
    action->setTag(8);
    action->setSpeedUpRatio(3);
    action->setAnimEndFuncId(60);
    action->RegisterLuaCallBackFunc(61, 62);
    action->setMainSpriteDelayReleaseTime(1234);
    action->TimeOut();
    for (int reversed = 0; reversed < 2; ++reversed) {
        SCOPED_TRACE(reversed ? "reverse" : "copy");
        CCResSpriteAnimate* copy = nullptr;
        if (reversed) {
            copy = Keep(static_cast<CCResSpriteAnimate*>(action->reverse()));
        } else {
            copy = Keep(static_cast<CCResSpriteAnimate*>(action->copy()));
            copy->release();
        }
        EXPECT_EQ(copy->getTag(), 8);
        EXPECT_EQ(copy->getResName(), kAnimPackage);
        EXPECT_EQ(copy->getAnimName(), "rep");
        EXPECT_TRUE(copy->isLoading()) << "a request of its own";
        EXPECT_EQ(copy->getSpeedUpRatio(), 1.0f);
        EXPECT_EQ(copy->getAnimEndFuncId(), 0);
        ASSERT_TRUE(Delivered(copy));
        // Custom frames are copied; the time-out is not: it plays on.
        CCSprite* sprite = OnStage(CCSprite::create());
        sprite->runAction(copy);
        copy->setCurFrameByIndex(4);
        Tick();
        Tick();
        EXPECT_EQ(Shown(sprite), 4);
        EXPECT_EQ(sprite->numberOfRunningActions(), 1u);
        EXPECT_TRUE(script->CallsTo("pushFunction").empty());
    }
    ResObj* resource = manager->GetByHandle(manager->GetResourceHandleByName(kAnimPackage));
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetDelayReleaseTime(), 1234u);
}

TEST_F(CspriteAnimateTest, StoppingWhileLoadingLeavesTheSpriteAsItWas) {
    HoldDecodes();
    CCTexture2D* texture = PlainTexture(8, 8);
    CCSprite* sprite = OnStage(CCSprite::createWithTexture(texture, CCRect(2, 2, 4, 4)));
    CCResSpriteAnimate* action = Animate("rep");
    sprite->runAction(action);
    Tick();
    Tick();
    sprite->stopAction(action);
    EXPECT_EQ(sprite->getTexture(), texture);
    EXPECT_EQ(sprite->getTextureRect().origin.x, 2);
    ReleaseDecodes();
}

TEST_F(CspriteAnimateTest, AnActionDroppedWhileLoadingLivesUntilTheDeliveryAndCallsNoHandler) {
    HoldDecodes();
    CCSprite* sprite = OnStage(CCSprite::create());
    CCResSpriteAnimate* action = CCResSpriteAnimate::create(kAnimPackage, "rep", false);
    action->setAnimEndFuncId(40);
    action->RegisterLuaCallBackFunc(41, 42);
    sprite->runAction(action);
    Tick();
    sprite->stopAction(action);
    Tick();  // drains the pool: only the load's listener holds the action now
    EXPECT_TRUE(script->CallsTo("removeScriptHandler").empty()) << "the action went before its delivery";
    EXPECT_EQ(manager->AnimationQueueSizeForTest(), 0u);

    ReleaseDecodes();
    ASSERT_TRUE(Pump([&] { return !script->CallsTo("removeScriptHandler").empty(); }));
    std::vector<int64_t> removed;
    for (const ScriptCall& call : script->CallsTo("removeScriptHandler")) removed.push_back(call.args.at(0).i);
    EXPECT_EQ(removed, (std::vector<int64_t>{40, 41, 42}));
    EXPECT_TRUE(script->CallsTo("pushFunction").empty());
    EXPECT_TRUE(EndEvents().empty());
    // It gave its animation back to the resource, which now times it out.
    EXPECT_EQ(manager->AnimationQueueSizeForTest(), 1u);
    EXPECT_EQ(Shown(sprite), -1);
}

TEST_F(CspriteAnimateTest, ALoadStillPendingWhenTheManagerGoesFreesItsAction) {
    // One action dropped while loading, one still running on its sprite:
    // the manager's end frees the first with its listener; the second goes
    // with the director, touching nothing of the manager that has gone.
    // LeakSanitizer and AddressSanitizer hold the rest.
    HoldDecodes();
    CCSprite* sprite = OnStage(CCSprite::create());
    CCResSpriteAnimate* dropped = CCResSpriteAnimate::create(kAnimPackage, "rep", false);
    dropped->setAnimEndFuncId(50);
    CCResSpriteAnimate* running = CCResSpriteAnimate::create(kAnimPackage, "rep", false);
    sprite->runAction(dropped);
    sprite->runAction(running);
    Tick();
    sprite->stopAction(dropped);
    Tick();
    ReleaseDecodes();
    manager->release();
    manager = nullptr;
    EXPECT_EQ(script->CallsTo("removeScriptHandler").size(), 1u);
    EXPECT_TRUE(running->isLoading());
    Tick();
    EXPECT_EQ(sprite->numberOfRunningActions(), 1u);
}

}  // namespace
}  // namespace test
}  // namespace kite
