// States, the manager and the module with native ends. A recording setter
// writes every value, end notice and its own death into a journal, and a
// ramp getter's value is the state's time, so one line of the journal shows
// what a state did in an update. Tables cover advancing (end, wrap, speed,
// stop); then names and update order, creation refused inside a value, the
// module's clock on a fake clock, and the re-entry cases: a handler that
// clears, releases or frees the module, or updates it again.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kite/animation/AnimationManager.h"
#include "kite/animation/AnimationState.h"
#include "kite/animation/GameAnimationModule.h"
#include "kite/animation/LuaAnimAccessors.h"
#include "kite/script_support/CCScriptSupport.h"
#include "tests/kite/animation/anim_recorder.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using test::AnimJournal;
using test::Ramp;
using test::RecordingSetter;

// One row of the advancing table: a ramp of the given length and loop flag, run at speed and
// updated by each step in turn; journal is the expected text, and alive says whether the state can
// still be found by name afterwards.
struct StateCase {
    const char* name;
    double length;
    bool loop;
    double speed;
    std::vector<double> steps;
    int stopOnValue;  // the value (1-based) whose setter answers true; 0 never
    const char* journal;
    bool alive;
};

TEST(AnimationStateTest, AdvancingEndsWrapsAndStops) {
    // Traces: a loop advanced 0.75 three times reads 0.75, then 1.5 wraps to 0.5, then 2.25 wraps
    // to 0.25; a non-loop at 1.2 of 1 delivers the held end value 1, then the end notice and the
    // free in the same update.
    const StateCase cases[] = {
        {"0.6 + 0.6 of 1: the value past the end, then the end, then gone", 1, false, 1,
         {0.6, 0.6}, 0, "s=0.6 s=1 s:end s:freed", false},
        {"a loop advanced 2.5 comes to 0.5", 1, true, 1, {2.5}, 0, "s=0.5", true},
        {"a loop landing on a multiple stays at the period", 1, true, 1, {2.0}, 0, "s=1", true},
        {"a loop never ends", 1, true, 1, {0.75, 0.75, 0.75}, 0, "s=0.75 s=0.5 s=0.25", true},
        {"speed 2", 1, false, 2, {0.25, 0.25}, 0, "s=0.5 s=1", true},
        {"speed 0 freezes", 1, false, 0, {5, 5}, 0, "s=0 s=0", true},
        {"a stop: nothing more, no end", 1, false, 1, {0.25, 0.25}, 1, "s=0.25 s:freed", false},
        {"a stop in the update that ends: the end still comes", 1, false, 1, {0.5, 0.75}, 2,
         "s=0.5 s=1 s:end s:freed", false},
        {"exactly the length is not past it", 1, false, 1, {1.0}, 0, "s=1", true},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the manager's block, so the freed line the setter writes when the
        // manager goes still has a journal to land in.
        AnimJournal journal;
        {
            AnimationManager manager;
            RecordingSetter* setter = new RecordingSetter(&journal, "s");
            int values = 0;
            // The count starts at 1, so a stopOnValue of 0 never matches and the setter never
            // answers true.
            setter->onValue = [&](const AnimValue&) { return ++values == c.stopOnValue; };
            // The state takes the getter and setter: the setter's freed line appears when the
            // state goes.
            AnimationState* state = manager.CreateAnimStateAdv("s", Ramp(c.length, c.loop), setter, c.speed);
            ASSERT_NE(state, nullptr);
            for (double step : c.steps) manager.Update(step);
            EXPECT_EQ(journal.Text(), c.journal);
            EXPECT_EQ(manager.FindState("s") != nullptr, c.alive);
        }
    }
}

TEST(AnimationStateTest, ALoopOfLengthZeroWrapsByAHundredth) {
    AnimJournal journal;
    AnimationManager manager;
    AnimationState* state = manager.CreateAnimStateAdv("s", Ramp(0, true), new RecordingSetter(&journal, "s"), 1.0);
    // A zero-length loop wraps with a period of one hundredth, so 0.025 comes to 0.005.
    manager.Update(0.025);
    EXPECT_NEAR(state->GetTimePosition(), 0.005, 1e-12);
    // A gap of days costs one step, not millions.
    manager.Update(4.0e6 + 0.003);
    // However large the step, the position stays within one period: above 0 and at most 0.01.
    EXPECT_GT(state->GetTimePosition(), 0.0);
    EXPECT_LE(state->GetTimePosition(), 0.01);
}

TEST(AnimationStateTest, SetTimePositionAppliesAtOnce) {
    AnimJournal journal;
    AnimationManager manager;
    AnimationState* state = manager.CreateAnimStateAdv("s", Ramp(2, false), new RecordingSetter(&journal, "s"), 1.0);
    // The value is delivered inside SetTimePosition itself, with no Update.
    state->SetTimePosition(1.5);
    EXPECT_EQ(journal.Text(), "s=1.5");
}

TEST(AnimationManagerTest, UnnamedStatesAreNumberedFromTheClassWideCounter) {
    AnimJournal journal;
    AnimationManager manager;
    // The expected names are built from the counter's next value read here, so names used by
    // earlier tests do not matter.
    const uint64_t next = AnimationManager::m_state_name_gen.GetNext();
    AnimationState* first = manager.CreateAnimStateAdv(Ramp(1, false), new RecordingSetter(&journal, "a"), 1.0);
    AnimationManager other;
    AnimationState* second = other.CreateAnimStateAdv(Ramp(1, false), new RecordingSetter(&journal, "b"), 1.0);
    EXPECT_EQ(first->GetName(), "_unname_anim_state_" + std::to_string(next) + "_split_");
    EXPECT_EQ(second->GetName(), "_unname_anim_state_" + std::to_string(next + 1) + "_split_")
        << "one counter for every manager";
}

TEST(AnimationManagerTest, StatesAreUpdatedInByteOrderOfTheirNames) {
    AnimJournal journal;
    AnimationManager manager;
    // A local generator counts from 1 on its own, apart from the manager's class-wide counter.
    NameGenerator names("_unname_anim_state_");
    std::vector<std::string> made;
    for (int i = 1; i <= 10; ++i) {
        made.push_back(names.generate());
        manager.CreateAnimStateAdv(made.back(), Ramp(5, false),
                                   new RecordingSetter(&journal, std::to_string(i)), 1.0);
    }
    EXPECT_EQ(made[0], "_unname_anim_state_1_split_");
    manager.Update(1.0);
    // Names compare byte by byte: "_10_split_" sorts before "_1_split_" because '0' is below '_',
    // so tag 10 comes first and 2 to 9 follow 1.
    EXPECT_EQ(journal.Text(), "10=1 1=1 2=1 3=1 4=1 5=1 6=1 7=1 8=1 9=1");
}

TEST(AnimationManagerTest, TakenNamesAndMissingTemplatesAreRefused) {
    test::LogCapture log;
    AnimJournal journal;
    AnimationManager manager;
    const AnimValue frames[2] = {};
    KeyFrameAnimValGetter* first = manager.CreateKeyAnimGetterAsTemplate("t", ADT_NUMERIC, frames, 2, false, false);
    ASSERT_NE(first, nullptr);
    // A second template under "t" is refused even with another type and loop flag.
    EXPECT_EQ(manager.CreateKeyAnimGetterAsTemplate("t", ADT_VECTOR3, frames, 2, true, false), nullptr);
    EXPECT_EQ(manager.FindTemplate("t"), first) << "the first template stays";
    EXPECT_TRUE(log.Contains("template 't' exists"));

    RecordingSetter* kept = new RecordingSetter(&journal, "x");
    // kept goes to the state; every later call reuses refused, which none of them takes.
    ASSERT_NE(manager.CreateAnimStateFromTemplateGetter("s", "t", kept, 1.0), nullptr);
    RecordingSetter* refused = new RecordingSetter(&journal, "y");
    EXPECT_EQ(manager.CreateAnimStateFromTemplateGetter("s", "t", refused, 1.0), nullptr);
    EXPECT_EQ(manager.CreateAnimStateFromTemplateGetter("nothing", refused, 1.0), nullptr);
    EXPECT_TRUE(log.Contains("no template 'nothing'"));
    KeyFrameAnimValGetter* getter = Ramp(1, false);
    // The name "s" is taken now, so this call is refused; the getter and setter stay with the
    // caller and are freed at the end of the test.
    EXPECT_EQ(manager.CreateAnimStateAdv("s", getter, refused, 1.0), nullptr);
    // A NaN speed is refused: the state could never end or wrap.
    EXPECT_EQ(manager.CreateAnimStateAdv("n", getter, refused, std::nan("")), nullptr);
    EXPECT_TRUE(log.Contains("speed ratio nan")) << "a state that could never end or wrap";
    EXPECT_EQ(manager.GetStateCount(), 1u);
    // kept is not freed while the manager lives, and refused was never taken, so no line has been
    // written.
    EXPECT_EQ(journal.Text(), "") << "refused setters stay with the caller";
    refused->Free();
    getter->Free();
}

TEST(AnimationManagerTest, StatesMadeDuringAnUpdateWaitForTheNextAndTheQueueIgnoresUnknownNames) {
    AnimJournal journal;
    AnimationManager manager;
    RecordingSetter* first = new RecordingSetter(&journal, "a");
    first->onEnd = [&] {
        EXPECT_NE(manager.CreateAnimStateAdv("b", Ramp(1, false), new RecordingSetter(&journal, "b"), 1.0), nullptr)
            << "an end notice may start an animation";
    };
    manager.CreateAnimStateAdv("a", Ramp(0.5, false), first, 1.0);
    AnimationState* ghost = manager.CreateAnimStateAdv("ghost", Ramp(9, false), new RecordingSetter(&journal, "g"), 1.0);
    // ghost is queued for deletion and the clear then removes every state, so the name still in
    // the queue is unknown to the next Update, which must pass over it.
    manager.SafeDeleteAnimationState(ghost);
    manager.ClearAllAnimationInfo();
    // Drops the lines written by the clear, so only the second run below is checked.
    journal.Clear();
    manager.CreateAnimStateAdv("a", Ramp(0.5, false), first = new RecordingSetter(&journal, "a"), 1.0);
    first->onEnd = [&] {
        manager.CreateAnimStateAdv("b", Ramp(1, false), new RecordingSetter(&journal, "b"), 1.0);
    };
    // 0.75 takes a past its 0.5 length: value 0.5, then the end notice, whose handler makes b,
    // then the free; b gets no value in this pass.
    manager.Update(0.75);
    EXPECT_EQ(journal.Text(), "a=0.5 a:end a:freed") << "b is not advanced in the pass that made it";
    manager.Update(0.25);
    // The next update advances b by 0.25 from its start.
    EXPECT_EQ(journal.lines.back(), "b=0.25");
}

TEST(AnimationManagerTest, NoStateIsMadeWhileASetterRunsButTemplatesAre) {
    test::LogCapture log;
    AnimJournal journal;
    GameAnimationModule* module = GameAnimationModule::Create();
    AnimationManager& manager = *module->GetManager();
    const AnimValue frames[2] = {};
    int freedGetters = 0;
    std::vector<std::string> answers;
    RecordingSetter* setter = new RecordingSetter(&journal, "s");
    setter->onValue = [&](const AnimValue&) {
        RecordingSetter* extra = new RecordingSetter(&journal, "x");
        KeyFrameAnimValGetter* ramp = Ramp(1, false);
        // Inside a setter, CreateAnimStateAdv refuses and leaves ramp with the caller; the
        // module's two creation calls refuse as well, but they free the getter they were given or
        // made.
        answers.push_back(manager.CreateAnimStateAdv("n", ramp, extra, 1.0) ? "made" : "null");
        ramp->Free();  // the manager leaves a refused getter with its caller
        answers.push_back(module->CreateAnimationByCustomGetter(new test::CountingGetter(&freedGetters), extra, 1.0) ? "true" : "false");
        answers.push_back(module->CreateAnimationByKeyFrameData(extra, 1.0, ADT_NUMERIC, frames, 2, false, false) ? "true" : "false");
        answers.push_back(module->CreateKeyFrameAnimGetterAsTemplate("t", ADT_NUMERIC, frames, 2, false, false) ? "template" : "no template");
        // Every call refused extra, so it is still the caller's to free.
        extra->Free();
        return false;
    };
    ASSERT_TRUE(module->CreateAnimationByCustomGetterWithName("s", Ramp(1, false), setter, 1.0));
    // Updating the manager directly delivers s its value at 0.5, which runs the hook once.
    manager.Update(0.5);
    // The module frees the getters it was given or made.
    EXPECT_EQ(answers, (std::vector<std::string>{"null", "false", "false", "template"}));
    // Only the counting getter passed to CreateAnimationByCustomGetter is counted here.
    EXPECT_EQ(freedGetters, 1);
    EXPECT_TRUE(log.Contains("refused while a value is being delivered"));
    module->Release();
    module->Free();
}

TEST(GameAnimationModuleTest, ManualUpdateAdvancesByTheWholeMillisecondsOfItsClock) {
    test::FakeClock clock;
    AnimJournal journal;
    GameAnimationModule* module = GameAnimationModule::Create();
    ASSERT_TRUE(module->CreateAnimationByCustomGetterWithName("s", Ramp(100, false), new RecordingSetter(&journal, "s"), 1.0));
    clock.AdvanceMillis(50);
    module->ManualUpdate();  // from the clock's creation
    clock.AdvanceMillis(50);
    module->ManualUpdate();
    clock.AdvanceSeconds(3);
    module->ManualUpdate();
    clock.AdvanceMicros(1999);
    module->ManualUpdate();
    // The 1999 microseconds add one whole millisecond, so 3.1 becomes 3.101.
    EXPECT_EQ(journal.Text(), "s=0.05 s=0.1 s=3.1 s=3.101");
    module->Release();
    module->Free();
    // Freeing the module freed the live state and its setter.
    EXPECT_EQ(journal.lines.back(), "s:freed");
}

TEST(GameAnimationModuleTest, ATemplateOfTwoSecondsEndsAfterItsLastValueAndEndNotice) {
    test::FakeClock clock;
    AnimJournal journal;
    GameAnimationModule* module = GameAnimationModule::Instance();
    AnimValue frames[2];
    frames[1].SetTime(2.0);
    frames[1].Set(0, 20.0);
    ASSERT_TRUE(module->CreateKeyFrameAnimGetterAsTemplate("two", ADT_NUMERIC, frames, 2, false, false));
    ASSERT_TRUE(module->CreateAnimationByTemplateGetterWithName("s", "two", new RecordingSetter(&journal, "s"), 1.0));
    RecordingSetter* refused = new RecordingSetter(&journal, "r");
    EXPECT_FALSE(module->CreateAnimationByTemplateGetter("none", refused, 1.0));
    refused->Free();
    journal.Clear();
    for (int i = 0; i < 3; ++i) {
        clock.AdvanceSeconds(1);
        module->ManualUpdate();
    }
    // Each second moves 10 along the ramp from 0 to 20; the third second passes 2, so 20 comes
    // again, followed by the end notice and the free.
    EXPECT_EQ(journal.Text(), "s=10 s=20 s=20 s:end s:freed");
    EXPECT_EQ(module->GetManager()->GetStateCount(), 0u);
    EXPECT_EQ(module->GetManager()->GetTemplateCount(), 1u) << "the template outlives its states";
    module->Release();
    module->Free();
}

// Three states a, b, c (update order); b's setter clears on its value or
// its end. Nothing may touch what the clear took out, the names are free
// again, and c is skipped.
struct ClearCase {
    const char* name;
    bool onEnd;
    const char* journal;
};

// From a value: at length 5 an update of 1 gives a=1 and b=1, whose hook clears; c is skipped, and
// all three are freed when the pass ends. From an end notice: at length 0.5, a and b both end, b's
// hook clears and makes b2, and b2 waits for the next update, 0.5.
TEST(AnimationManagerTest, AClearFromInsideAnUpdateSkipsTheRestAndFreesAtTheEnd) {
    const ClearCase cases[] = {
        {"from a value", false, "a=1 b=1 clear a:freed b:freed c:freed b2=0.5"},
        {"from an end notice", true, "a=0.5 a:end b=0.5 b:end clear a:freed b:freed c:freed b2=0.5"},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        AnimJournal journal;
        AnimationManager manager;
        const double length = c.onEnd ? 0.5 : 5.0;
        manager.CreateAnimStateAdv("a", Ramp(length, false), new RecordingSetter(&journal, "a"), 1.0);
        RecordingSetter* b = new RecordingSetter(&journal, "b");
        auto clear = [&] {
            journal.Add("clear");
            manager.ClearAllAnimationInfo();
            // The counts read zero at once, even though the frees come only after "clear" in the
            // journal.
            EXPECT_EQ(manager.GetStateCount(), 0u);
            EXPECT_EQ(manager.GetTemplateCount(), 0u);
        };
        if (c.onEnd) {
            b->onEnd = [&] {
                clear();
                EXPECT_NE(manager.CreateAnimStateAdv("b", Ramp(1, false), new RecordingSetter(&journal, "b2"), 1.0), nullptr)
                    << "the name is free again";
            };
        } else {
            b->onValue = [&](const AnimValue&) {
                clear();
                return true;
            };
        }
        const AnimValue frames[1] = {};
        manager.CreateKeyAnimGetterAsTemplate("t", ADT_NUMERIC, frames, 1, false, false);
        manager.CreateAnimStateAdv("b", Ramp(length, false), b, 1.0);
        manager.CreateAnimStateFromTemplateGetter("c", "t", new RecordingSetter(&journal, "c"), 1.0);
        manager.Update(1.0);
        // In this row the hook only clears, so b2 is made outside the update, before the second
        // step.
        if (!c.onEnd) manager.CreateAnimStateAdv("b", Ramp(1, false), new RecordingSetter(&journal, "b2"), 1.0);
        manager.Update(0.5);
        EXPECT_EQ(journal.Text(), c.journal);
        // Only b2's state, named "b", is left.
        EXPECT_EQ(manager.GetStateNames(), std::vector<std::string>{"b"});
    }
}

TEST(GameAnimationModuleTest, AHandlerMayReleaseOrFreeTheModule) {
    test::FakeClock clock;
    for (bool free : {false, true}) {
        SCOPED_TRACE(free ? "Release and Free" : "Release");
        AnimJournal journal;
        GameAnimationModule* module = GameAnimationModule::Create();
        RecordingSetter* a = new RecordingSetter(&journal, "a");
        // b is updated after a, so releasing the module in a's value means b gets no value; both
        // setters are freed in that same update.
        a->onValue = [&](const AnimValue&) {
            module->Release();
            if (free) module->Free();
            return false;
        };
        module->CreateAnimationByCustomGetterWithName("a", Ramp(5, false), a, 1.0);
        module->CreateAnimationByCustomGetterWithName("b", Ramp(5, false), new RecordingSetter(&journal, "b"), 1.0);
        clock.AdvanceMillis(100);
        module->ManualUpdate();
        EXPECT_EQ(journal.Text(), "a=0.1 a:freed b:freed");
        if (!free) {
            test::LogCapture log;
            RecordingSetter* late = new RecordingSetter(&journal, "late");
            // A released module that has not yet been freed refuses new animations and logs the
            // reason.
            EXPECT_FALSE(module->CreateAnimationByTemplateGetter("t", late, 1.0));
            EXPECT_TRUE(log.Contains("after Release"));
            late->Free();
            module->Free();
        }
        // What comes next is a fresh module: it holds none of the freed one's
        // animations and takes new ones, which a released module refuses.
        // (Its address may well be the freed one's: the allocator's choice.)
        GameAnimationModule* fresh = GameAnimationModule::Instance();
        // The module from Instance holds none of the freed one's states.
        EXPECT_EQ(fresh->GetManager()->GetStateCount(), 0u);
        EXPECT_TRUE(fresh->CreateAnimationByCustomGetterWithName("a", Ramp(5, false),
                                                                  new RecordingSetter(&journal, "fresh"), 1.0));
        EXPECT_EQ(fresh->GetManager()->GetStateCount(), 1u);
        fresh->Release();
        fresh->Free();
    }
}

TEST(GameAnimationModuleTest, AnUpdateFromInsideAnUpdateIsRefused) {
    test::FakeClock clock;
    test::LogCapture log;
    AnimJournal journal;
    GameAnimationModule* module = GameAnimationModule::Create();
    RecordingSetter* a = new RecordingSetter(&journal, "a");
    a->onValue = [&](const AnimValue&) {
        clock.AdvanceMillis(100);
        // Both nested updates are refused and logged; the 100 ms moved here is kept on the clock.
        module->ManualUpdate();
        module->GetManager()->Update(1.0);
        return false;
    };
    module->CreateAnimationByCustomGetterWithName("a", Ramp(5, false), a, 1.0);
    module->CreateAnimationByCustomGetterWithName("b", Ramp(5, false), new RecordingSetter(&journal, "b"), 1.0);
    clock.AdvanceMillis(100);
    module->ManualUpdate();
    EXPECT_EQ(journal.Text(), "a=0.1 b=0.1");
    EXPECT_TRUE(log.Contains("ManualUpdate called from inside an update"));
    clock.AdvanceMillis(100);
    module->ManualUpdate();
    // b's third reading is 0.3: the next ManualUpdate counts the 100 ms moved inside the refused
    // update together with its own 100.
    EXPECT_EQ(journal.lines.back(), "b=0.3") << "the clock kept the refused step";
    module->Release();
    module->Free();
}

TEST(LuaAnimSetterTest, WithoutAnInstalledEngineTheAnimationStops) {
    test::LogCapture log;
    CCScriptEngineManager::sharedManager()->removeScriptEngine();
    AnimationManager manager;
    manager.CreateAnimStateAdv("s", Ramp(5, false), new LuaAnimSetter(7, 8), 1.0);
    // With no script engine the state is gone after one update, and the lack is logged.
    manager.Update(0.5);
    EXPECT_EQ(manager.GetStateCount(), 0u);
    EXPECT_TRUE(log.Contains("no script engine installed"));
}

}  // namespace
}  // namespace kite
