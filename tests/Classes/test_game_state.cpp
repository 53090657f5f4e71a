// One game state on its own: its three kinds of callback (Lua functions, the
// members of a Lua table, a native listener) with their debug names and
// arguments, script errors inside them, the release of what a replaced
// setting held, its flags (a compose state answering for its sub state) and
// the rule of which state it may follow. A real LuaJIT state runs the
// callbacks, which append "event:arguments" to a Lua list.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "tests/Classes/game_state_fixture.h"

namespace {

using kite::GameStateMachine;
using kite::IGameStateListner;

// Writes its calls into the Lua list `calls`, as the Lua recorders do, and
// counts its releases.
class JournalListener : public IGameStateListner {
public:
    explicit JournalListener(lua_State* L) : m_L(L) {}
    void OnStateEnter(kite::GameState* state) override { Append("enter:" + state->GetName()); }
    void OnStateExit(kite::GameState* state) override { Append("exit:" + state->GetName()); }
    void OnStateExcute(kite::GameState* state, float dt) override {
        char time[32];
        std::snprintf(time, sizeof time, "%.14g", dt);
        Append("update:" + state->GetName() + "," + time);
    }
    void Release() override { ++released; }

    int released = 0;

private:
    void Append(const std::string& line) {
        lua_getglobal(m_L, "calls");
        lua_pushstring(m_L, line.c_str());
        lua_rawseti(m_L, -2, static_cast<int>(lua_objlen(m_L, -2)) + 1);
        lua_pop(m_L, 1);
    }
    lua_State* m_L;
};

class GameState : public kite::test::GameStateFixture {
protected:
    void SetUp() override {
        GameStateFixture::SetUp();
        machine = new GameStateMachine();
        ASSERT_TRUE(machine->CreateSink("main"));
        walk = machine->CreateNormalState("walk", "main");
        ASSERT_NE(walk, nullptr);
    }
    // Enter, one execute of 0.5 and exit, through the machine.
    void RunOnce() {
        ASSERT_TRUE(machine->ChangeState("walk", false));
        machine->Update(0.5f);
        machine->SinkToNullState("main");
    }

    kite::GameState* walk = nullptr;
};

TEST_F(GameState, EachKindOfCallbackGetsTheNameAndTheTime) {
    JournalListener listener(L);
    struct Case {
        const char* label;
        std::function<void()> set;
        const char* calls;
        // Events whose table member is no function: one log line each.
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {"three functions",
         [&] { walk->SetCallbackAsMultiFuctions(Fn("rec('enter')"), Fn("rec('update')"), Fn("rec('exit')")); },
         "enter:walk update:walk,0.5 exit:walk", {}},
        {"functions with handler 0 for execute",
         [&] { walk->SetCallbackAsMultiFuctions(Fn("rec('enter')"), 0, Fn("rec('exit')")); },
         "enter:walk exit:walk", {}},
        {"table members, without the table as first argument",
         [&] {
             walk->SetCallbackAsTable(Table(
                 "{StateEnter = rec('enter'), StateUpdate = rec('update'), StateQuit = rec('exit')}"));
         },
         "enter:walk update:walk,0.5 exit:walk", {}},
        {"table members reached through __index are not called",
         [&] {
             walk->SetCallbackAsTable(Table(
                 "setmetatable({StateEnter = rec('enter')},"
                 " {__index = {StateUpdate = rec('update'), StateQuit = rec('exit')}})"));
         },
         "enter:walk", {"Sys:GameStateExcute", "Sys:GameStateExit"}},
        {"native listener", [&] { walk->SetCallbackAsCListner(&listener); },
         "enter:walk update:walk,0.5 exit:walk", {}},
        {"no callback", [&] { walk->ClearCallbackInfo(); }, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.set();
        RunOnce();
        EXPECT_EQ(Calls(), c.calls);
        std::vector<std::string> expected;
        for (const std::string& name : c.missing)
            expected.push_back("VCallFunctionInStackTop Failed! Stack top is not function! name is " + name);
        std::vector<std::string> errors = Errors();
        for (std::string& e : errors) e = e.substr(e.find("VCall") == std::string::npos ? 0 : e.find("VCall"));
        EXPECT_EQ(errors, expected);
        log.Clear();
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

// The engine's reports of a failed call name the callback; the transition
// and the callbacks after the failing one still happen.
TEST_F(GameState, ALuaErrorIsReportedAndTheTransitionGoesOn) {
    const std::string boom = "function(...) rec('boom')(...) error('no ' .. (...)) end";
    struct Case {
        const char* label;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"functions", [&] { walk->SetCallbackAsMultiFuctions(Fn(boom), Fn(boom), Fn(boom)); }},
        {"table",
         [&] {
             walk->SetCallbackAsTable(Table("{StateEnter = " + boom + ", StateUpdate = " + boom +
                                            ", StateQuit = " + boom + "}"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.set();
        log.Clear();
        ASSERT_TRUE(machine->ChangeState("walk", false));
        EXPECT_EQ(machine->GetSinkRunState("main"), "walk");
        machine->Update(0.5f);
        machine->SinkToNullState("main");
        EXPECT_EQ(Calls(), "boom:walk boom:walk,0.5 boom:walk");
        for (const char* name : {"Sys:GameStateEnter", "Sys:GameStateExcute", "Sys:GameStateExit"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(Errors(std::string("Call Function[Fuction_name:") + name + "] Error info stack top").size(), 1u);
        }
        EXPECT_EQ(Errors("no walk").size(), 3u);
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(GameState, ANewSettingReleasesWhatTheOldOneHeld) {
    const int functions = FunctionRefs();
    const int tables = TableRefs();
    walk->SetCallbackAsMultiFuctions(Fn("rec('enter')"), Fn("rec('update')"), Fn("rec('exit')"));
    EXPECT_EQ(FunctionRefs(), functions + 3);

    walk->SetCallbackAsTable(Table("{}"));
    EXPECT_EQ(FunctionRefs(), functions) << "the three function references";
    EXPECT_EQ(TableRefs(), tables + 1);

    JournalListener first(L), second(L);
    walk->SetCallbackAsCListner(&first);
    EXPECT_EQ(TableRefs(), tables);
    walk->SetCallbackAsCListner(&second);
    EXPECT_EQ(first.released, 1);
    EXPECT_EQ(second.released, 0);

    // A null listener drops the setting and is refused with a log line.
    walk->SetCallbackAsCListner(nullptr);
    EXPECT_EQ(second.released, 1);
    EXPECT_EQ(walk->GetCallbackKind(), 0);
    EXPECT_TRUE(log.Contains("null listener for state 0 'walk'"));
    RunOnce();
    EXPECT_EQ(Calls(), "");

    // The state's end drops its setting too.
    walk->SetCallbackAsMultiFuctions(Fn("rec('enter')"), Fn("rec('update')"), Fn("rec('exit')"));
    machine->CreateNormalState("run", "main")->SetCallbackAsCListner(&first);
    delete machine;
    machine = nullptr;
    EXPECT_EQ(FunctionRefs(), functions);
    EXPECT_EQ(first.released, 2);
    EXPECT_EQ(Calls(), "") << "no exit on the machine's end";
}

// A listener that hands the state on to Lua functions from inside its own
// exit, and ends its life when the state lets it go there.
class HandOverListener final : public IGameStateListner {
public:
    HandOverListener(int* ended, std::function<void(kite::GameState*)> onExit)
        : m_ended(ended), m_onExit(std::move(onExit)) {}
    void OnStateEnter(kite::GameState*) override {}
    void OnStateExit(kite::GameState* state) override { m_onExit(state); }
    void OnStateExcute(kite::GameState*, float) override {}
    void Release() override {
        ++*m_ended;
        delete this;
    }

private:
    int* m_ended;
    std::function<void(kite::GameState*)> m_onExit;
};

TEST_F(GameState, AListenerReleasedInsideItsOwnCallback) {
    int ended = 0;
    walk->SetCallbackAsCListner(new HandOverListener(&ended, [&](kite::GameState* state) {
        Record(state);
    }));
    RunOnce();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(walk->GetCallbackKind(), 1);
    RunOnce();
    EXPECT_EQ(Calls(), "enter:walk update:walk,0.5 exit:walk");
}

TEST_F(GameState, ComposeStatesAnswerFlagsForTheirSubState) {
    kite::GameState* fresh = machine->CreateNormalState("fresh", "main");
    EXPECT_EQ(fresh->GetActionFlag(), 0xFFFFFFFFu);
    fresh->SetSingleActionFlag(0x4, false);
    EXPECT_EQ(fresh->GetActionFlag(), 0xFFFFFFFBu);
    fresh->SetSingleActionFlag(0x4, true);
    EXPECT_EQ(fresh->GetActionFlag(), 0xFFFFFFFFu);

    kite::GameState* fight = machine->CreateComposeState("fight", "main");
    fight->SetActionFlag(0x10);
    fight->SetIsStateLock(true);
    fight->SetStateCanReEnter(false);
    kite::GameState* aim = machine->CreateSubState("aim", "main", "fight");
    aim->SetActionFlag(0x20);
    aim->SetIsStateLock(true);
    aim->SetStateCanReEnter(false);

    // No current sub state: its own flags, never locked, always re-entered.
    EXPECT_EQ(fight->GetActionFlag(), 0x10u);
    EXPECT_FALSE(fight->IsStateLock());
    EXPECT_TRUE(fight->IsStateReEnter());

    ASSERT_TRUE(machine->ChangeStateForce("aim"));
    EXPECT_EQ(fight->GetActionFlag(), 0x20u);
    EXPECT_TRUE(fight->IsStateLock());
    EXPECT_FALSE(fight->IsStateReEnter());
    aim->SetIsStateLock(false);
    aim->SetStateCanReEnter(true);
    EXPECT_FALSE(fight->IsStateLock());
    EXPECT_TRUE(fight->IsStateReEnter());
}

// The rules live on the state being left.
TEST_F(GameState, MayFollowOnlyWhatTheLeftStateLists) {
    ASSERT_TRUE(machine->CreateSink("side"));
    kite::GameState* run = machine->CreateNormalState("run", "main");
    kite::GameState* other = machine->CreateNormalState("other", "side");
    other->AddOutStateId(run->GetId());
    other->AddOutStateName("run");

    struct Case {
        const char* label;
        std::function<void()> rules;
        unsigned short from;
        bool allowed;
    };
    const Case cases[] = {
        {"no state", [] {}, 0xFFFF, true},
        {"an id without a state", [] {}, 40, true},
        {"another sink, even when it lists the state", [] {}, other->GetId(), false},
        {"nothing listed", [] {}, walk->GetId(), false},
        {"listed by id", [&] { walk->AddOutStateId(run->GetId()); }, walk->GetId(), true},
        {"listed by name", [&] { walk->AddOutStateName("run"); }, walk->GetId(), true},
        {"listed the other way round only", [&] { run->AddOutStateId(walk->GetId()); },
         walk->GetId(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        walk->RemoveOutStateId(run->GetId());
        walk->RemoveOutStateName("run");
        run->RemoveOutStateId(walk->GetId());
        c.rules();
        EXPECT_EQ(run->CanChangeFromState(c.from), c.allowed);
    }
}

}  // namespace
