// The script agent on the real LuaJIT engine: handlers registered as
// handler ids receive values as "AnimValue" objects and end notices, the
// two-key, looping, saved and custom animations deliver what their key
// frames say, refused requests give their ids back (the registry's handler
// count returns to where it was), and handlers that fail, start animations
// or stop everything from inside an update leave nothing behind.
#include <gtest/gtest.h>

#include <string>

#include "kite/animation/AnimationManager.h"
#include "kite/animation/LuaAnimAccessors.h"
#include "tests/kite/animation/anim_lua_fixture.h"

namespace kite {
namespace {

using AgentTest = test::AnimLuaTest;

// Appends to the global list `log`.
const char* const kLogValue = "function(v) log[#log + 1] = v:GetAsNumeric() end";
// Like kLogValue, appends to the script list `log`; the fixture's C++ `log` is a separate host
// log.
const char* const kLogEnd = "function() log[#log + 1] = 'end' end";

// From 0 to 100 over 2 s in 500 ms steps: four updates give 25, 50, 75 and 100; the fifth passes 2
// s, delivers 100 again and removes the animation; the sixth delivers nothing.
TEST_F(AgentTest, ATwoKeyAnimationDeliversItsValuesThenHoldsTheLastOnceMore) {
    struct Case {
        const char* name;
        const char* endHandler;
        const char* log;
    };
    const Case cases[] = {
        {"no end handler", nullptr, "25 50 75 100 100"},
        {"an end handler, called once after the last value", kLogEnd, "25 50 75 100 100 end"},
        {"a raising end handler: reported, the animation ends anyway",
         "function() error('end handler broke') end", "25 50 75 100 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run("log = {}");
        // Two different logs are reset: the Lua global list and the fixture's host log that Errors
        // reads.
        log.Clear();
        const int value = Handler(kLogValue);
        if (c.endHandler)
            ASSERT_TRUE(agent.CreateFastAnimThreeOther(value, 0, 100, 2, false, false, Handler(c.endHandler)));
        else
            ASSERT_TRUE(agent.CreateFastAnimNoOther(value, 0, 100, 2));
        for (int i = 0; i < 4; ++i) Step(500);
        EXPECT_EQ(module->GetManager()->GetStateCount(), 1u);
        Step(500);
        EXPECT_EQ(module->GetManager()->GetStateCount(), 0u) << "gone after the update that passed 2 s";
        Step(500);
        EXPECT_EQ(Eval("table.concat(log, ' ')"), c.log);
        // An error is reported only in the case whose end handler raises.
        EXPECT_EQ(Errors("end handler broke").empty(), std::string(c.name).find("raising") == std::string::npos);
        EXPECT_EQ(HandlerCount(), 0);
    }
}

TEST_F(AgentTest, LoopsWrapAndFrameParamsFillAllFourComponents) {
    Run("log = {}");
    ASSERT_TRUE(agent.CreateFastAnimOneOther(Handler(kLogValue), 0, 100, 2, true));
    // 2.5 s on a 2 s loop wraps to 0.5 s, which gives 25.
    Step(2500);
    EXPECT_EQ(Eval("table.concat(log, ' ')"), "25");

    Run("quad = {}");
    FrameParam from{0, 10, 20, 30};
    FrameParam to{4, 14, 24, 34};
    ASSERT_TRUE(agent.CreateFastAnimNoOther(
        Handler("function(v) quad = {v:Get(0), v:Get(1), v:Get(2), v:Get(3), v:Get(4)} end"), from, to, 4));
    Step(1000);
    // A quarter of the 4 s adds 1 to each component; Get(4), past the four components, gives 0.
    EXPECT_EQ(Eval("table.concat(quad, ' ')"), "1 11 21 31 0");
    agent.Stop();
    EXPECT_EQ(HandlerCount(), 0);
}

TEST_F(AgentTest, SavedKeyFramesAreTemplatesByName) {
    KeyFrameSet set;
    set.AddTimeValue(0, 0);
    set.AddTimeValue(1, 10);
    set.AddTimeValue(2, FrameParam{30, 1, 2, 3});
    EXPECT_TRUE(agent.SaveKeyFrame("jump", set, false, false));
    // A duplicate name is refused and the first set stays.
    EXPECT_FALSE(agent.SaveKeyFrame("jump", KeyFrameSet(5, 6, 1), false, false));
    EXPECT_TRUE(log.Contains("template 'jump' exists"));

    EXPECT_FALSE(agent.CreateKeyAnimFromSave(Handler(kLogValue), "never saved", Handler(kLogEnd)));
    EXPECT_TRUE(log.Contains("no template 'never saved'"));
    EXPECT_EQ(HandlerCount(), 0) << "both ids of the refused request are given back";

    Run("log = {}");
    ASSERT_TRUE(agent.CreateKeyAnimFromSave(Handler(kLogValue), "jump", Handler(kLogEnd)));
    ASSERT_TRUE(agent.CreateKeyAnimFromSave(Handler(kLogValue), "jump", 0));
    // At 1.5 s both animations are halfway between the 10 and 30 keys, giving 20; at 2.5 s both
    // give 30 and only the first has an end handler.
    Step(1500);
    Step(1000);
    EXPECT_EQ(Eval("table.concat(log, ' ')"), "20 20 30 end 30") << "the first kept its key frames";
    EXPECT_EQ(HandlerCount(), 0);
}

TEST_F(AgentTest, AValueHandlerCannotStartAnAnimationButAnEndHandlerCan) {
    Run("answers = {}");
    const char* const start =
        "function() answers[#answers + 1] = tostring(TestAnim.NoOther(function() end, 0, 1, 1)) end";
    // The same handler serves as value and end handler; 0.5 s ends within the single 1000 ms step.
    ASSERT_TRUE(agent.CreateFastAnimThreeOther(Handler(start), 0, 1, 0.5, false, false, Handler(start)));
    Step(1000);
    EXPECT_EQ(Eval("table.concat(answers, ' ')"), "false true");
    EXPECT_EQ(module->GetManager()->GetStateCount(), 1u) << "the end handler's animation";
    // The one id left is the value handler of the animation the end handler started.
    EXPECT_EQ(HandlerCount(), 1) << "the refused request gave its id back";
    agent.Stop();
    EXPECT_EQ(HandlerCount(), 0);
}

TEST_F(AgentTest, ARaisingValueHandlerStopsItsAnimation) {
    Run("calls = 0");
    ASSERT_TRUE(agent.CreateFastAnimThreeOther(
        Handler("function(v) calls = calls + 1; error('broken handler') end"), 0, 1, 5, false, false,
        Handler(kLogEnd)));
    // The error removes the animation in the same update, and the end handler is released without
    // being called.
    Step(100);
    EXPECT_FALSE(Errors("broken handler").empty()) << "the host reports the error";
    EXPECT_EQ(module->GetManager()->GetStateCount(), 0u);
    Step(100);
    EXPECT_EQ(Eval("calls"), "1");
    EXPECT_EQ(Eval("log"), "nil") << "no end notice for a stopped animation";
    EXPECT_EQ(HandlerCount(), 0);
}

TEST_F(AgentTest, AValueKeptPastItsCallReadsTheLatestDeliveryNotFreedMemory) {
    ASSERT_TRUE(agent.CreateFastAnimNoOther(Handler("function(v) kept = v end"), 0, 100, 1));
    Step(500);
    Step(1000);
    EXPECT_EQ(module->GetManager()->GetStateCount(), 0u);
    // Over 1 s from 0 to 100, the second step delivers 100, which the kept object still reads
    // after the animation is gone.
    EXPECT_EQ(Eval("kept:GetAsNumeric()"), "100");
}

TEST_F(AgentTest, ACustomAnimationTakesItsValuesFromAScriptGetter) {
    Run("quad = {}");
    ASSERT_TRUE(agent.CreateCustomAnim(
        Handler("function(v) quad = {v:Get(0), v:Get(1), v:Get(2), v:Get(3)} end"),
        Handler("function(t) return t * 10, 1, 2, 3 end"), false, 1.0, 0));
    Step(500);
    // At t = 0.5 the getter gives 5, 1, 2, 3.
    EXPECT_EQ(Eval("table.concat(quad, ' ')"), "5 1 2 3");

    // A getter that gives less fills the rest with 0; a raising one gives zeros.
    struct Case {
        const char* getter;
        const char* quad;
    };
    for (const Case& c : {Case{"function(t) return 7 end", "7 0 0 0"},
                          Case{"function(t) error('bad getter') end", "0 0 0 0"}}) {
        SCOPED_TRACE(c.getter);
        agent.Stop();
        ASSERT_TRUE(agent.CreateCustomAnim(
            Handler("function(v) quad = {v:Get(0), v:Get(1), v:Get(2), v:Get(3)} end"),
            Handler(c.getter), true, 1.0, 0));
        Step(100);
        EXPECT_EQ(Eval("table.concat(quad, ' ')"), c.quad);
    }
    agent.Stop();
    EXPECT_EQ(HandlerCount(), 0);
}

// b stops everything from its value or end handler; a comes before it in
// name order and c after it. Nothing the clear took out is touched again.
TEST_F(AgentTest, StopFromAHandlerInsideTheUpdateIsSafe) {
    struct Case {
        const char* name;
        bool fromEnd;
        const char* log;
    };
    const Case cases[] = {
        {"from a value handler", false, "a b stop"},
        {"from an end handler", true, "a a:end b b:end stop started new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run("log = {}");
        auto setter = [&](const char* tag, bool stopper) {
            std::string value = std::string("function(v) log[#log + 1] = '") + tag + "'";
            std::string end = std::string("function() log[#log + 1] = '") + tag + ":end'";
            const char* stop =
                " log[#log + 1] = 'stop'; TestAnim.Stop();"
                " if TestAnim.NoOther(function() log[#log + 1] = 'new' end, 0, 1, 1) then"
                " log[#log + 1] = 'started' end";
            if (stopper && c.fromEnd) end += stop;
            if (stopper && !c.fromEnd) value += stop;
            return new LuaAnimSetter(Handler(value + " end"), Handler(end + " end"));
        };
        AnimValue frames[2];
        // At 0.05 s all three end in the first 100 ms step; at 5 s none does, and b's value
        // handler acts.
        frames[1].SetTime(c.fromEnd ? 0.05 : 5.0);
        for (const char* name : {"a", "b", "c"})
            ASSERT_TRUE(module->CreateAnimationByKeyFrameDataWithName(
                name, setter(name, name[0] == 'b'), 1.0, ADT_VECTOR4, frames, 2, false, false));
        // Saved just before the step, to show that a stop from a handler also drops templates.
        ASSERT_TRUE(agent.SaveKeyFrame("kept?", KeyFrameSet(0, 1, 1), false, false));
        Step(100);
        EXPECT_EQ(module->GetManager()->GetTemplateCount(), 0u);
        // The second step runs the animation the end handler started; after a stop from a value,
        // nothing is left to run.
        Step(100);
        // A value handler's request is refused; the end handler's animation
        // is made and runs in the next update.
        EXPECT_EQ(Eval("table.concat(log, ' ')"), c.log);
        EXPECT_EQ(lua_gettop(L), 0) << "the script stack is balanced";
        agent.Stop();
        EXPECT_EQ(HandlerCount(), 0);
    }
}

TEST_F(AgentTest, BadRequestsAreRefusedAndLeaveNothingBehind) {
    // Never initialized, so every request through it is refused.
    AnimCoreSAgent unbound;
    struct Case {
        const char* name;
        std::function<bool()> request;
        const char* line;
    };
    const Case cases[] = {
        {"an agent without Init", [&] { return unbound.CreateFastAnimThreeOther(Handler(kLogValue), 0, 1, 1, false, false, Handler(kLogEnd)); }, "before Init"},
        {"a custom animation of an agent without Init", [&] { return unbound.CreateCustomAnim(Handler(kLogValue), Handler("function() end"), false, 1, 0); }, "before Init"},
        {"a template of an agent without Init", [&] { return unbound.SaveKeyFrame("x", KeyFrameSet(0, 1, 1), false, false); }, "before Init"},
        {"a value handler that is no function", [&] { return agent.CreateFastAnimNoOther(Handler("42"), 0, 1, 1); }, "without a value handler"},
        {"a custom getter that is no function", [&] { return agent.CreateCustomAnim(Handler(kLogValue), Handler("{}"), false, 1, Handler(kLogEnd)); }, "without a getter"},
        {"an unknown template", [&] { return agent.CreateKeyAnimFromSave(Handler(kLogValue), "nothing", 0); }, "no template 'nothing'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        EXPECT_FALSE(c.request());
        // Each refusal writes exactly one error line and gives back every handler id it was
        // handed.
        EXPECT_EQ(Lines(kLogError, c.line).size(), 1u);
        EXPECT_EQ(HandlerCount(), 0);
    }
    unbound.Stop();
    EXPECT_EQ(module->GetManager()->GetStateCount(), 0u);
}

TEST_F(AgentTest, AHandlerIdThatNamesNoFunctionStopsItsAnimationAtItsFirstValue) {
    const int stale = Handler(kLogValue);
    // The id is released before use, so the first value call finds no function there.
    engine->removeScriptHandler(stale);
    ASSERT_TRUE(agent.CreateFastAnimNoOther(stale, 0, 1, 1)) << "the id is not looked at before use";
    Step(100);
    EXPECT_FALSE(Errors("does not reference a Lua function").empty());
    EXPECT_EQ(module->GetManager()->GetStateCount(), 0u);
}

TEST_F(AgentTest, AnUpdateFromAHandlerIsRefused) {
    Run("log = {}");
    // From 0 to 10 over 10 s, one 1000 ms step delivers 1, and the nested Update inside that call
    // is refused.
    ASSERT_TRUE(agent.CreateFastAnimNoOther(Handler("function(v) log[#log + 1] = v:GetAsNumeric(); TestAnim.Update() end"), 0, 10, 10));
    Step(1000);
    EXPECT_EQ(Eval("table.concat(log, ' ')"), "1");
    EXPECT_EQ(Lines(kLogError, "ManualUpdate called from inside an update").size(), 1u);
    agent.Stop();
}

}  // namespace
}  // namespace kite
