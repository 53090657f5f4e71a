// The game state machine: its limits and ids, the rules of the three kinds
// of change (as one table over sink, out lists, lock, force and re-enter),
// compose and sub states, the per-frame execute, and callbacks that change,
// destroy or delete from inside the machine's own operations. A real LuaJIT
// state runs the callbacks, which append "event:arguments" to a Lua list, so
// order and re-entry faults show as a wrong line; the Lua stack is checked
// balanced after each step.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/Classes/game_state_fixture.h"

namespace {

// The "no id" value: unknown sinks and names map to it, and a sink that runs nothing holds it as
// its run state.
constexpr unsigned short kNone = 0xFFFF;

// Each test starts from a new machine made after the fixture's own SetUp. The helpers below create
// through it and record each new state, so its callbacks add lines to the Lua list.
class GameStateMachine : public kite::test::GameStateFixture {
protected:
    void SetUp() override {
        GameStateFixture::SetUp();
        machine = new ::kite::GameStateMachine();
    }
    // A recorded normal state in the sink.
    kite::GameState* Normal(const std::string& name, const std::string& sink = "main") {
        // Only a created state is recorded; a refused creation returns null unchanged.
        kite::GameState* state = machine->CreateNormalState(name, sink);
        if (state) Record(state);
        return state;
    }
    kite::GameState* Compose(const std::string& name, const std::string& sink = "main") {
        kite::GameState* state = machine->CreateComposeState(name, sink);
        if (state) Record(state);
        return state;
    }
    // The sink comes last here, but CreateSubState takes it before the parent, so the helper
    // reorders them.
    kite::GameState* Sub(const std::string& name, const std::string& parent,
                         const std::string& sink = "main") {
        kite::GameState* state = machine->CreateSubState(name, sink, parent);
        if (state) Record(state);
        return state;
    }
    const kite::GameStateMachine::GameStateSink& Sink(const std::string& name) {
        // Dereferenced without a check, so it is only used on sinks the test has created.
        return *machine->FindSink(name);
    }
    // Returns kNone when no state has the name.
    unsigned short Id(const std::string& name) { return machine->GetStateIdFromName(name); }
};

TEST_F(GameStateMachine, LimitsIdsAndNames) {
    // Sixteen sinks fill ids 0 to 15, so a seventeenth by name and id 16 are both refused.
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(machine->CreateSink("sink" + std::to_string(i)));
    EXPECT_FALSE(machine->CreateSink("one too many"));
    EXPECT_FALSE(machine->CreateSink(static_cast<unsigned short>(16)));
    EXPECT_FALSE(machine->CreateSink(static_cast<unsigned short>(3))) << "a taken slot";
    EXPECT_EQ(machine->FindSink(static_cast<unsigned short>(16)), nullptr);
    EXPECT_EQ(machine->FindSink(kNone), nullptr);
    EXPECT_EQ(machine->GetSinkIdFromName("sink7"), 7);

    // Sixty-four states in sink0 fill ids 0 to 63; the sixty-fifth, by name or as id 64, gets
    // null.
    for (int i = 0; i < 64; ++i) ASSERT_NE(machine->CreateNormalState("s" + std::to_string(i), "sink0"), nullptr);
    EXPECT_EQ(machine->CreateNormalState("s64", "sink0"), nullptr);
    EXPECT_EQ(machine->CreateNormalState(64, 0), nullptr);
    EXPECT_EQ(machine->FindState(static_cast<unsigned short>(64)), nullptr);
    EXPECT_EQ(machine->FindState(kNone), nullptr);

    // Frees ids 9 and 5, one by name and one by id, so the next two creations show which free id
    // is taken first.
    machine->DestroyState("s9");
    machine->DestroyState(5);
    EXPECT_EQ(machine->FindState(5), nullptr);
    EXPECT_EQ(machine->CreateNormalState("again", "sink1")->GetId(), 5) << "the lowest free id";
    EXPECT_EQ(machine->CreateNormalState("again", "sink1")->GetId(), 9);
    // Two states now share the name "again", with ids 5 and 9; lookups by name return the lower
    // one.
    EXPECT_EQ(machine->GetStateIdFromName("again"), 5) << "first match in id order";
    EXPECT_EQ(machine->FindState("again")->GetId(), 5);
}

TEST_F(GameStateMachine, DefaultNamesAndUnknownNames) {
    ASSERT_TRUE(machine->CreateSink(static_cast<unsigned short>(2)));
    EXPECT_EQ(machine->GetSinkNameFromId(2), "_def_sink_2");
    kite::GameState* state = machine->CreateNormalState(12, 2);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetName(), "_def_state_12");
    EXPECT_EQ(state->GetSinkId(), 2);

    EXPECT_EQ(machine->CreateNormalState(13, 3), nullptr) << "no such sink";
    EXPECT_EQ(machine->CreateNormalState("x", "nowhere"), nullptr);
    // "_def_state_12" is a normal state, so no sub state can hang from it.
    EXPECT_EQ(machine->CreateSubState("x", "_def_sink_2", "_def_state_12"), nullptr)
        << "the parent is no compose state";
    EXPECT_FALSE(machine->ChangeState("nobody", true));
    EXPECT_FALSE(machine->ChangeStateForce("nobody"));
    EXPECT_FALSE(machine->ChangeStateTest("nobody", true));
    EXPECT_FALSE(machine->IsInState("nobody"));
    EXPECT_EQ(machine->FindState("nobody"), nullptr);
    EXPECT_EQ(machine->GetSinkRunState("nowhere"), "");
    EXPECT_EQ(machine->GetSinkRunState(static_cast<unsigned short>(9)), kNone);
    EXPECT_EQ(machine->GetStateNameFromId(kNone), "");
    EXPECT_EQ(machine->GetSinkNameFromId(16), "");
    EXPECT_EQ(machine->GetSinkIdFromName("nowhere"), kNone);
    // Destroying or nulling unknown names is a no-op: nothing is recorded and nothing fails.
    machine->DestroyState("nobody");
    machine->SinkToNullState("nowhere");
    EXPECT_EQ(machine->GetCurActionFlag(), 0xFFFFFFFFu);
    EXPECT_EQ(Calls(), "");
}

// Sink "main" holds A and B (and Z, which ran before A when A runs); the
// case sets up who runs and A's rules, then asks for B (or for A again).
TEST_F(GameStateMachine, ChangeRules) {
    // kChange runs the dry run and then ChangeState with the case's force flag; kForce calls
    // ChangeStateForce, which takes no flag, so its rows set force only for reading.
    enum Op { kChange, kForce };
    // changed is the expected return of every call made for the row, and calls is the expected
    // record, with "" for none.
    struct Case {
        const char* label;
        bool aRuns;
        std::function<void(kite::GameState* a, kite::GameState* b)> rules;
        const char* target;
        Op op;
        bool force;
        bool changed;
        const char* calls;
    };
    auto none = [](kite::GameState*, kite::GameState*) {};
    auto outId = [](kite::GameState* a, kite::GameState* b) { a->AddOutStateId(b->GetId()); };
    auto outName = [](kite::GameState* a, kite::GameState*) { a->AddOutStateName("B"); };
    auto locked = [](kite::GameState* a, kite::GameState* b) {
        a->AddOutStateId(b->GetId());
        a->SetIsStateLock(true);
    };
    auto lockedOnly = [](kite::GameState* a, kite::GameState*) { a->SetIsStateLock(true); };
    auto reEnter = [](kite::GameState* a, kite::GameState*) { a->SetStateCanReEnter(true); };
    auto lockedReEnter = [](kite::GameState* a, kite::GameState*) {
        a->SetStateCanReEnter(true);
        a->SetIsStateLock(true);
    };
    // Force alone passes the lock but not the out lists: "locked, with force, nothing listed"
    // still fails, while ChangeStateForce passes both. A running state is entered again only when
    // it may re-enter, whatever the force.
    const Case cases[] = {
        {"an empty sink takes any state", false, none, "B", kChange, false, true, "enter:B"},
        {"nothing listed", true, none, "B", kChange, false, false, ""},
        {"listed by id", true, outId, "B", kChange, false, true, "exit:A enter:B"},
        {"listed by name", true, outName, "B", kChange, false, true, "exit:A enter:B"},
        {"locked, without force", true, locked, "B", kChange, false, false, ""},
        {"locked, with force", true, locked, "B", kChange, true, true, "exit:A enter:B"},
        {"locked, with force, nothing listed", true, lockedOnly, "B", kChange, true, false, ""},
        {"forced past lock and lists", true, lockedOnly, "B", kForce, true, true, "exit:A enter:B"},
        {"forced, nothing listed", true, none, "B", kForce, true, true, "exit:A enter:B"},
        {"running, no re-enter", true, outId, "A", kChange, false, false, ""},
        {"running, no re-enter, with force", true, outId, "A", kChange, true, false, ""},
        {"running, no re-enter, forced", true, outId, "A", kForce, true, false, ""},
        {"running, re-enter", true, reEnter, "A", kChange, false, true, "exit:A enter:A"},
        {"running, re-enter, the lock not looked at", true, lockedReEnter, "A", kChange, false,
         true, "exit:A enter:A"},
        {"running, re-enter, forced", true, reEnter, "A", kForce, true, true, "exit:A enter:A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new machine per row keeps ids, run and previous states, and A's rules from leaking
        // into the next row.
        delete machine;
        machine = new ::kite::GameStateMachine();
        machine->CreateSink("main");
        kite::GameState* z = Normal("Z");
        kite::GameState* a = Normal("A");
        kite::GameState* b = Normal("B");
        if (c.aRuns) {
            // Z goes first so that A runs with Z's id as the previous state, which a re-entry must
            // keep.
            ASSERT_TRUE(machine->ChangeStateForce("Z"));
            ASSERT_TRUE(machine->ChangeStateForce("A"));
        }
        // The rules are applied after the forced setup, so they govern only the change under test.
        c.rules(a, b);
        // Discards the setup's enter and exit lines, leaving only the change under test in the
        // record.
        Calls();
        const unsigned short before = Sink("main").runState;
        const unsigned short previous = Sink("main").prevState;

        if (c.op == kChange) {
            // The dry run must predict the real result and call nothing, not even an exit.
            EXPECT_EQ(machine->ChangeStateTest(c.target, c.force), c.changed) << "the dry run";
            EXPECT_EQ(Calls(), "") << "the dry run";
            EXPECT_EQ(machine->ChangeState(c.target, c.force), c.changed);
        } else {
            EXPECT_EQ(machine->ChangeStateForce(c.target), c.changed);
        }
        EXPECT_EQ(Calls(), c.calls);
        // For example, "running, re-enter" asks for A while A runs: changed is true but the run
        // state stays A, so it is checked like a refusal.
        const bool reEntered = c.changed && std::string(c.target) == "A";
        if (!c.changed || reEntered) {
            EXPECT_EQ(Sink("main").runState, before);
            EXPECT_EQ(Sink("main").prevState, previous) << "a re-entry keeps the previous id";
            if (reEntered) {
                EXPECT_EQ(previous, z->GetId());
            }
        } else {
            EXPECT_EQ(Sink("main").runState, b->GetId());
            EXPECT_EQ(Sink("main").prevState, before);
        }
        // Each row must leave the Lua stack empty, whether the change passed or not.
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(GameStateMachine, ComposeAndSubStates) {
    machine->CreateSink("main");
    kite::GameState* idle = Normal("idle");
    kite::GameState* fight = Compose("fight");
    kite::GameState* aim = Sub("aim", "fight");
    kite::GameState* shoot = Sub("shoot", "fight");
    // reload is on no out list; aim lists only shoot.
    Sub("reload", "fight");
    idle->AddOutStateName("fight");
    aim->AddOutStateId(shoot->GetId());
    ASSERT_TRUE(machine->ChangeState("idle", false));
    Calls();

    // Into a sub state of a compose state that is not running.
    EXPECT_TRUE(machine->ChangeStateTest("aim", false));
    ASSERT_TRUE(machine->ChangeState("aim", false));
    EXPECT_EQ(Calls(), "exit:idle enter:fight enter:aim");
    // The sink reports the compose state as running; the sub state counts through IsInState.
    EXPECT_EQ(machine->GetSinkRunState("main"), "fight");
    EXPECT_TRUE(machine->IsInState("fight"));
    EXPECT_TRUE(machine->IsInState("aim"));
    EXPECT_FALSE(machine->IsInState("idle"));
    EXPECT_EQ(Sink("main").prevState, idle->GetId());

    // Between sub states of the running compose state, by the sub state's lists.
    EXPECT_FALSE(machine->ChangeStateTest("reload", false));
    // From aim only shoot is listed, so reload is refused until ChangeStateForce is used.
    EXPECT_FALSE(machine->ChangeState("reload", false));
    ASSERT_TRUE(machine->ChangeState("shoot", false));
    EXPECT_EQ(Calls(), "exit:aim enter:shoot");
    EXPECT_TRUE(machine->IsInState("shoot"));
    EXPECT_FALSE(machine->IsInState("aim"));
    EXPECT_EQ(fight->GetCurSubStateId(), shoot->GetId());
    EXPECT_EQ(fight->GetPrevSubStateId(), aim->GetId());
    EXPECT_EQ(machine->GetSinkRunState("main"), "fight");
    ASSERT_TRUE(machine->ChangeStateForce("reload"));
    EXPECT_EQ(Calls(), "exit:shoot enter:reload");

    // Parent first on the way in, child first on the way out.
    machine->Update(0.25f);
    EXPECT_EQ(Calls(), "update:fight,0.25 update:reload,0.25");
    machine->SinkToNullState("main");
    EXPECT_EQ(Calls(), "exit:reload exit:fight");
    EXPECT_EQ(Sink("main").runState, kNone);
    // The previous state is the compose state, not its sub state.
    EXPECT_EQ(Sink("main").prevState, fight->GetId());
    EXPECT_FALSE(machine->IsInState("reload"));

    // Entered again, the compose state brings its current sub state along.
    ASSERT_TRUE(machine->ChangeState("fight", false));
    EXPECT_EQ(Calls(), "enter:fight enter:reload");

    // A running sub state destroyed: it leaves, the compose state runs on
    // with no sub state.
    ASSERT_TRUE(machine->ChangeStateForce("aim"));
    machine->DestroyState("aim");
    EXPECT_EQ(Calls(), "exit:reload enter:aim exit:aim");
    EXPECT_TRUE(machine->IsInState("fight"));
    EXPECT_EQ(fight->GetCurSubStateId(), kNone);
    EXPECT_EQ(fight->GetPrevSubStateId(), kNone);
    machine->Update(1);
    // With no current sub state there is no list to pass, so reload enters unlisted.
    ASSERT_TRUE(machine->ChangeState("reload", false)) << "nothing to leave inside";
    EXPECT_EQ(Calls(), "update:fight,1 enter:reload");

    // Destroying the running compose state leaves it, then takes its sub
    // states along without calling them.
    machine->DestroyState("fight");
    EXPECT_EQ(Calls(), "exit:reload exit:fight");
    for (const char* name : {"fight", "aim", "shoot", "reload"}) EXPECT_EQ(machine->FindState(name), nullptr) << name;
    EXPECT_EQ(Sink("main").runState, kNone);
    EXPECT_EQ(Sink("main").prevState, kNone);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(GameStateMachine, UpdateExecutesEverySinkInIdOrder) {
    machine->CreateSink("first");
    machine->CreateSink("second");
    machine->CreateSink("idle");
    Normal("walk", "second");
    Compose("fight", "first");
    Sub("aim", "fight", "first");
    Normal("unused", "idle");
    // walk enters before aim, yet the update order below follows sink ids, with first before
    // second, not the order of entry.
    ASSERT_TRUE(machine->ChangeState("walk", false));
    ASSERT_TRUE(machine->ChangeState("aim", false));
    Calls();
    machine->Update(0.5f);
    // Sink "idle" runs nothing, so "unused" gets no update.
    EXPECT_EQ(Calls(), "update:fight,0.5 update:aim,0.5 update:walk,0.5");
}

TEST_F(GameStateMachine, CallbacksThatChangeDestroyOrDeleteFromInside) {
    struct Case {
        const char* label;
        const char* enterB;  // Lua body run after B's enter is recorded
        const char* exitA;   // after A's exit is recorded
        const char* calls;
        const char* running;  // afterwards, "" for none; "-" when the machine is gone
        bool changed;
    };
    // In these rows ChangeStateForce("B") returns true exactly when B still runs afterwards; a
    // deletion of the machine also returns false.
    const Case cases[] = {
        {"A's exit destroys A", "", "SM.destroy('A')", "exit:A enter:B", "B", true},
        {"B's enter changes the sink again", "SM.force('C')", "",
         "exit:A enter:B enter:C exit:B", "C", false},
        {"A's exit changes the sink itself", "", "SM.force('C')", "exit:A enter:C", "C", false},
        {"B's enter destroys B", "SM.destroy('B')", "", "exit:A enter:B", "", false},
        {"B's enter destroys every other state", "SM.destroy('A') SM.destroy('C')", "",
         "exit:A enter:B", "B", true},
        {"B's enter deletes the machine", "SM.delete()", "", "exit:A enter:B", "-", false},
        {"A's exit deletes the machine", "", "SM.delete()", "exit:A", "-", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        delete machine;
        machine = new ::kite::GameStateMachine();
        machine->CreateSink("main");
        Normal("A");
        // The arguments are enter, execute and exit; 0 leaves out the execute, so Update records
        // nothing for C.
        machine->CreateNormalState("C", "main")
            ->SetCallbackAsMultiFuctions(Fn("rec('enter')"), 0, Fn("rec('exit')"));
        kite::GameState* b = machine->CreateNormalState("B", "main");
        b->SetCallbackAsMultiFuctions(
            Fn(std::string("function(name) rec('enter')(name) ") + c.enterB + " end"), 0,
            Fn("rec('exit')"));
        machine->FindState("A")->SetCallbackAsMultiFuctions(
            Fn("rec('enter')"), 0, Fn(std::string("function(name) rec('exit')(name) ") + c.exitA + " end"));
        // A enters before the callbacks under test can fire against a running state.
        ASSERT_TRUE(machine->ChangeStateForce("A"));
        Calls();

        EXPECT_EQ(machine->ChangeStateForce("B"), c.changed);
        EXPECT_EQ(Calls(), c.calls);
        if (std::string(c.running) == "-") {
            EXPECT_EQ(machine, nullptr);
        } else {
            EXPECT_EQ(machine->GetSinkRunState("main"), c.running);
            machine->Update(1);
            EXPECT_EQ(Calls(), "") << "no state here records its execute";
        }
        // Any Lua error raised inside a callback during the step fails the row.
        EXPECT_TRUE(Errors().empty()) << Errors().front();
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(GameStateMachine, UpdateAndDestroyFromInsideCallbacks) {
    machine->CreateSink("first");
    machine->CreateSink("second");
    kite::GameState* walk = machine->CreateNormalState("walk", "first");
    Normal("swim", "second");
    // walk runs in "first" and swim in "second"; both must be running before the execute tests.
    ASSERT_TRUE(machine->ChangeState("walk", false));
    ASSERT_TRUE(machine->ChangeState("swim", false));

    // An execute that destroys its own running state: the state leaves.
    walk->SetCallbackAsMultiFuctions(
        0, Fn("function(name, dt) rec('update')(name, dt) SM.destroy(name) end"), Fn("rec('exit')"));
    Calls();
    // walk's execute destroys walk, so its exit follows its update at once, and sink "second" is
    // still updated in the same frame.
    machine->Update(1);
    EXPECT_EQ(Calls(), "update:walk,1 exit:walk update:swim,1");
    EXPECT_EQ(machine->GetSinkRunState("first"), "");

    // An execute that deletes the machine: the later sinks are not reached.
    Normal("walk", "first")->SetCallbackAsMultiFuctions(
        0, Fn("function(name, dt) rec('update')(name, dt) SM.delete() end"), 0);
    ASSERT_TRUE(machine->ChangeState("walk", false));
    Calls();
    machine->Update(2);
    // swim's sink comes after the deletion, so it gets no update.
    EXPECT_EQ(Calls(), "update:walk,2");
    EXPECT_EQ(machine, nullptr);
    EXPECT_EQ(lua_gettop(L), 0);
}

// A compose state keeps its current sub state when another state takes the
// sink. Destroying that sub state must clear it there too: its id goes to
// the next state created, here in another sink, which the compose state
// would otherwise enter, execute and leave as its own.
TEST_F(GameStateMachine, DestroyedSubStateIsForgottenByItsParentThatWasLeft) {
    machine->CreateSink("main");
    machine->CreateSink("other");
    kite::GameState* fight = Compose("fight");
    kite::GameState* aim = Sub("aim", "fight");
    // idle and fight list each other, so the sink can go from fight to idle and back by the rules.
    Normal("idle")->AddOutStateName("fight");
    fight->AddOutStateName("idle");
    // From an empty sink this enters fight and then aim.
    ASSERT_TRUE(machine->ChangeState("aim", false));
    // Leaving fight for idle leaves aim as fight's current sub state, which the check below
    // confirms.
    ASSERT_TRUE(machine->ChangeState("idle", false));
    EXPECT_EQ(fight->GetCurSubStateId(), aim->GetId());

    const unsigned short aimId = aim->GetId();
    machine->DestroyState("aim");
    // The lowest free id is the one aim held, so stranger reuses it in sink "other".
    kite::GameState* stranger = Normal("stranger", "other");
    ASSERT_EQ(stranger->GetId(), aimId);
    Calls();

    ASSERT_TRUE(machine->ChangeState("fight", false));
    machine->Update(1);
    machine->SinkToNullState("main");
    // fight enters, updates and leaves alone. Neither stranger nor any sub state appears in the
    // record.
    EXPECT_EQ(Calls(), "exit:idle enter:fight update:fight,1 exit:fight");
    EXPECT_EQ(fight->GetCurSubStateId(), kNone);
    EXPECT_EQ(fight->GetPrevSubStateId(), kNone);
    EXPECT_FALSE(machine->IsInState("stranger"));
}

}  // namespace
