// The progress actions on timers run by the director's action manager: where
// a run starts and ends, and when the finish handler is called, as a journal
// of the recording script engine (the call sequence, the debug name, the
// handler let go afterwards). Timers here have no texture: only their
// percentage matters, and no GL is needed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kite/actions/CCActionProgressTimer.h"
#include "kite/misc_nodes/CCProgressTimer.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "tests/kite/actions/action_fixture.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace test {
namespace {

class ProgressActionTest : public ActionTest {
protected:
    void TearDown() override {
        for (CCNode* node : m_staged) {
            node->onExit();
            node->release();
        }
        m_staged.clear();
        ActionTest::TearDown();
    }
    // The node on stage: its actions run from the first update.
    template <class T>
    T* Staged(T* node) {
        node->retain();
        node->onEnter();
        m_staged.push_back(node);
        return node;
    }
    // A timer on stage showing `percentage`.
    CCProgressTimer* StagedTimer(float percentage = 0) {
        CCProgressTimer* timer = Staged(CCProgressTimer::create(CCSprite::create()));
        timer->setPercentage(percentage);
        return timer;
    }
    // The steps (0 for the first) at which a handler was called, over a run
    // of 2 s in steps of 0.5 s (progress 0, 0.25, 0.5, 0.75, 1).
    std::vector<int> CallSteps(RecordingScriptEngine& engine, CCProgressTimer* timer, CCAction* action) {
        std::vector<int> steps;
        timer->runAction(action);
        for (int step = 0; step < 5; ++step) {
            const size_t before = engine.CallsTo("CallFunctionInStackTop").size();
            Update(0.5f);
            if (engine.CallsTo("CallFunctionInStackTop").size() > before) steps.push_back(step);
        }
        EXPECT_EQ(timer->numberOfRunningActions(), 0u) << "the run is over";
        return steps;
    }

private:
    std::vector<CCNode*> m_staged;
};

// A full timer counts as empty; any other value is where the run starts.
TEST_F(ProgressActionTest, ProgressToStartsFromTheTimerAtEachStart) {
    const struct {
        float shown, to, first, middle;
    } cases[] = {{100, 50, 0, 25}, {99.5f, 50, 99.5f, 74.75f}, {100, 100, 0, 50}, {20, 60, 20, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        CCProgressTimer* timer = StagedTimer(c.shown);
        timer->runAction(CCProgressTo::create(1, c.to));
        Update(0.5f);
        EXPECT_EQ(timer->getPercentage(), c.first);
        Update(0.5f);
        EXPECT_EQ(timer->getPercentage(), c.middle);
        Update(0.5f);
        EXPECT_EQ(timer->getPercentage(), c.to);
    }
}

TEST_F(ProgressActionTest, ProgressToCopiesAndHasNoReverse) {
    CCProgressTo* action = CCProgressTo::create(2, 40);
    action->setTag(7);
    CCProgressTo* copy = static_cast<CCProgressTo*>(action->copy());
    copy->autorelease();
    EXPECT_EQ(copy->getDuration(), 2);
    EXPECT_EQ(copy->getTag(), 7);
    CCProgressTimer* timer = StagedTimer(0);
    timer->runAction(copy);
    Update(1);
    Update(1);
    EXPECT_EQ(timer->getPercentage(), 20) << "the copy runs to the same end";

    LogCapture log;
    EXPECT_EQ(action->reverse(), nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(false) CCIntervalAction: reverse not implemented."));
    EXPECT_STREQ(action->getActionType(), "CCAction");
    EXPECT_STREQ(CCProgressFromTo::create(1, 0, 1)->getActionType(), "CCAction");
}

// Rising runs call at the step that ends them (also where the last value
// falls a unit in the last place short of an end above 32); falling and
// equal runs pass the finish test at once and call at their first step.
TEST_F(ProgressActionTest, TheFinishHandlerIsCalledOnce) {
    // The fault the end-of-run call mends: the last value misses the end.
    ASSERT_LT(2.17f + (34.3f - 2.17f) * 1.0f, 34.3f - 0.000001f);
    const struct {
        float from, to;
        std::vector<int> steps;
    } cases[] = {
        {0, 100, {4}}, {0, 150, {4}}, {2.17f, 34.3f, {4}}, {100, 0, {0}}, {30, 30, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        ScopedRecordingEngine engine;
        CCProgressTimer* timer = StagedTimer();
        CCProgressFromTo* action = CCProgressFromTo::create(2, c.from, c.to);
        action->RegistFinishCallBackFunc(11);
        EXPECT_EQ(CallSteps(*engine, timer, action), c.steps);

        std::vector<std::string> journal;
        for (const ScriptCall& call : engine->Calls())
            if (call.slot != "executeNodeEvent") journal.push_back(call.slot + " " + call.name);
        EXPECT_EQ(journal, (std::vector<std::string>{"SaveStackTop ", "pushFunction ",
                                                     "CallFunctionInStackTop CCProgressFromToCallBack",
                                                     "RestoreStackTop ", "removeScriptHandler "}));
        EXPECT_EQ(engine->CallsTo("CallFunctionInStackTop")[0].format, "");
        EXPECT_EQ(engine->CallsTo("removeScriptHandler")[0].args[0], ScriptArg::Int(11));
        EXPECT_TRUE(engine->Balanced()) << engine->Problems();
    }
}

TEST_F(ProgressActionTest, ZeroToOneHundredFiftyHoldsTheTimerAtOneHundred) {
    CCProgressTimer* timer = StagedTimer();
    timer->runAction(CCProgressFromTo::create(3, 0, 150));
    for (float expected : {0.f, 50.f, 100.f, 100.f}) {
        Update(1);
        EXPECT_EQ(timer->getPercentage(), expected);
    }
}

// A run stopped half-way calls nothing; the handler is let go when the
// action dies, and a second registration lets go of the first.
TEST_F(ProgressActionTest, HandlersNeverCalledAreLetGo) {
    ScopedRecordingEngine engine;
    CCProgressTimer* timer = StagedTimer();
    CCProgressFromTo* action = new CCProgressFromTo();  // the test's one reference
    action->initWithDuration(2, 0, 100);
    action->RegistFinishCallBackFunc(11);
    action->RegistFinishCallBackFunc(12);
    ASSERT_EQ(engine->CallsTo("removeScriptHandler").size(), 1u);
    EXPECT_EQ(engine->CallsTo("removeScriptHandler")[0].args[0], ScriptArg::Int(11));

    timer->runAction(action);
    Update(0.5f);
    Update(0.5f);
    timer->stopAction(action);
    EXPECT_EQ(engine->CallsTo("pushFunction").size(), 0u);
    EXPECT_EQ(engine->CallsTo("removeScriptHandler").size(), 1u) << "stopping keeps the handler";
    action->release();
    ASSERT_EQ(engine->CallsTo("removeScriptHandler").size(), 2u);
    EXPECT_EQ(engine->CallsTo("removeScriptHandler")[1].args[0], ScriptArg::Int(12));
}

TEST_F(ProgressActionTest, ReverseAndCopiesStartWithoutAHandler) {
    ScopedRecordingEngine engine;
    CCProgressFromTo* action = CCProgressFromTo::create(2, 10, 90);
    action->RegistFinishCallBackFunc(11);
    CCProgressFromTo* back = action->reverse();
    CCProgressFromTo* copy = static_cast<CCProgressFromTo*>(action->copy());
    copy->autorelease();
    EXPECT_EQ(back->getFinishHandler(), 0);
    EXPECT_EQ(copy->getFinishHandler(), 0);

    CCProgressTimer* timer = StagedTimer();
    EXPECT_TRUE(CallSteps(*engine, timer, back).empty());
    EXPECT_EQ(timer->getPercentage(), 10) << "the reverse runs from 90 to 10";
    EXPECT_TRUE(CallSteps(*engine, StagedTimer(), copy).empty());
}

TEST_F(ProgressActionTest, WithoutAnEngineTheHandlerIsDroppedUncalled) {
    CCProgressTimer* timer = StagedTimer();
    CCProgressFromTo* action = CCProgressFromTo::create(1, 0, 100);
    action->RegistFinishCallBackFunc(11);
    action->retain();
    timer->runAction(action);
    for (int i = 0; i < 3; ++i) Update(0.5f);
    EXPECT_EQ(timer->getPercentage(), 100);
    EXPECT_EQ(action->getFinishHandler(), 0);
    action->release();
}

// The script handler runs in the middle of the action's update: it may stop
// the action (which the manager then lets go) or register a new handler,
// which must survive the call and be called at the next step.
class HookedEngine : public RecordingScriptEngine {
public:
    int CallFunctionInStackTop(const char* name, const char* format, ...) override {
        if (onCall) {
            std::function<void()> hook = onCall;
            hook();
        }
        return RecordingScriptEngine::CallFunctionInStackTop(name, format);  // "" takes no arguments
    }
    std::function<void()> onCall;
};

// Installs the engine for its scope; the manager owns it.
struct Installed {
    explicit Installed(CCScriptEngineProtocol* engine) {
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    }
    ~Installed() { CCScriptEngineManager::sharedManager()->removeScriptEngine(); }
};

TEST_F(ProgressActionTest, AHandlerMayStopTheActionOrRegisterAnother) {
    HookedEngine* engine = new HookedEngine();
    Installed installed(engine);

    CCProgressTimer* timer = StagedTimer();
    CCProgressFromTo* falling = CCProgressFromTo::create(2, 100, 0);
    falling->RegistFinishCallBackFunc(21);
    engine->onCall = [&] {
        engine->onCall = nullptr;
        falling->RegistFinishCallBackFunc(22);
    };
    timer->runAction(falling);
    Update(0.5f);
    Update(0.5f);
    const std::vector<ScriptCall> pushed = engine->CallsTo("pushFunction");
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_EQ(pushed[0].args[0], ScriptArg::Int(21));
    EXPECT_EQ(pushed[1].args[0], ScriptArg::Int(22));

    CCProgressFromTo* stopping = CCProgressFromTo::create(2, 100, 0);
    stopping->RegistFinishCallBackFunc(23);
    engine->onCall = [&] { timer->stopAllActions(); };
    timer->runAction(stopping);
    Update(0.5f);
    EXPECT_EQ(timer->numberOfRunningActions(), 0u);
    EXPECT_EQ(engine->CallsTo("removeScriptHandler").back().args[0], ScriptArg::Int(23));
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
    engine->onCall = nullptr;
}

// A target that is no timer is reported once at start and left alone.
TEST_F(ProgressActionTest, ANodeThatIsNoTimerIsLeftAlone) {
    const struct {
        const char* name;
        std::function<CCAction*()> make;
    } cases[] = {
        {"CCProgressTo", [] { return CCProgressTo::create(1, 50); }},
        {"CCProgressFromTo", [] { return CCProgressFromTo::create(1, 0, 50); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CCSprite* sprite = Staged(CCSprite::create());
        sprite->setPosition(CCPoint(3, 4));
        sprite->runAction(c.make());
        for (int i = 0; i < 3; ++i) Update(0.5f);
        EXPECT_EQ(CountLines(log, "is no CCProgressTimer"), 1u);
        EXPECT_EQ(sprite->getPosition().x, 3);
        EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
