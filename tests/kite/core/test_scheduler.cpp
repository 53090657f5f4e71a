// The scheduler: update order, timer firing, and changes made from inside a
// tick. Probes log every call they receive, so each case reads as the calls
// of one tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>

#include <string>
#include <vector>

#include "kite/CCScheduler.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/CCSet.h"
#include "kite/script_support/CCScriptSupport.h"
#include "tests/kite/core/scheduler_probe.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace {

using test::Probe;
using Calls = std::vector<std::string>;

// Each test gets a fresh scheduler. Probes made through Make all log into the shared log, and the
// fixture keeps each probe's creation reference, so an unscheduled probe has a retain count of 1.
// TearDown releases the scheduler before the probes, so the scheduler's own retains are gone by
// the time the fixture drops its references.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { sched = new CCScheduler(); }
    void TearDown() override {
        sched->release();
        for (Probe* p : probes) p->release();
        probes.clear();
        // Drains whatever was autoreleased during the test, such as the sets returned by the pause
        // calls, so nothing leaks into the next test.
        CCPoolManager::purgePoolManager();
    }
    // The returned probe starts with one reference, owned by the probes list. Tests compare retain
    // counts against that baseline.
    Probe* Make(const std::string& name) {
        Probe* p = new Probe(name, &log);
        probes.push_back(p);
        return p;
    }
    // Clears the log first, so the result holds only the calls made during this one update. For
    // example, a second Tick never repeats the first one's calls.
    Calls Tick(float dt = 0.1f) {
        log.clear();
        sched->update(dt);
        return log;
    }

    CCScheduler* sched = nullptr;
    Calls log;
    std::vector<Probe*> probes;
};

// The expected order puts the system priority first, then ascending priority. Entries of equal
// priority keep their scheduling order: z1 comes before z2, and p1 before q1.
TEST_F(SchedulerTest, UpdatesRunByPriorityThenInSchedulingOrder) {
    struct Entry {
        const char* name;
        int priority;
    };
    // Scheduling order; seven engine services at the system priority come
    // first even though one priority -1 entry was scheduled before them.
    const Entry entries[] = {{"n1", -1},    {"s1", kCCPrioritySystem}, {"z1", 0},
                             {"s2", kCCPrioritySystem}, {"p5", 5},     {"s3", kCCPrioritySystem},
                             {"s4", kCCPrioritySystem}, {"p1", 1},     {"z2", 0},
                             {"s5", kCCPrioritySystem}, {"n5", -5},    {"s6", kCCPrioritySystem},
                             {"q1", 1},                 {"s7", kCCPrioritySystem}};
    for (const Entry& e : entries) sched->scheduleUpdateForTarget(Make(e.name), e.priority, false);

    EXPECT_EQ(Tick(), (Calls{"s1.update", "s2.update", "s3.update", "s4.update", "s5.update", "s6.update",
                             "s7.update", "n5.update", "n1.update", "z1.update", "z2.update", "p1.update",
                             "q1.update", "p5.update"}));
}

// A second scheduleUpdateForTarget for a target that already has an entry does not move it. So a
// stays at 5 and runs after b at 0, not before it at -5.
TEST_F(SchedulerTest, SchedulingAnUpdateTwiceKeepsTheFirstPriority) {
    Probe* a = Make("a");
    Probe* b = Make("b");
    sched->scheduleUpdateForTarget(a, 5, false);
    sched->scheduleUpdateForTarget(b, 0, false);
    sched->scheduleUpdateForTarget(a, -5, false);
    EXPECT_EQ(Tick(), (Calls{"b.update", "a.update"}));
    // The count of 2 is the fixture's reference plus one reference from the scheduler.
    EXPECT_EQ(a->retainCount(), 2u) << "one retain for one entry";
}

// Repeat counts the firings after the first one, so repeat 2 fires three times. Each dt is one
// frame, and firingFrames lists the 1-based frames in which the timer fired.
struct FiringCase {
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    float timeScale;
    std::vector<float> dts;
    std::vector<int> firingFrames;  // 1-based
};

std::vector<float> Frames(float dt, int n) { return std::vector<float>(n, dt); }

// Traces at dt 0.25. Interval 0.5 with repeat 2: frame 1 only starts the timer, and 0.5 s has
// built up by frames 3, 5 and 7. A delay of 1.0 is reached at frame 5. A delay of 0.5 fires at
// frame 3, then every 4 frames, giving 7 and 11. In the "first frame only starts" case the 100 s
// first frame is ignored, and 0.5 + 0.5 reaches 1.0 at frame 3.
TEST_F(SchedulerTest, TimersFireByIntervalRepeatAndDelay) {
    const FiringCase cases[] = {
        // A frame's time is scaled before it reaches the timer: 2 s of frames
        // for a 1 s timer at scale 0.5.
        {"time scale 0.5", 1.0f, kCCRepeatForever, 0, 0.5f, Frames(0.25f, 20), {9, 17}},
        {"repeat 2 fires three times", 0.5f, 2, 0, 1, Frames(0.25f, 20), {3, 5, 7}},
        {"repeat 0 with a delay fires once", 0.5f, 0, 1.0f, 1, Frames(0.25f, 20), {5}},
        {"repeat 1 with a delay", 0.5f, 1, 1.0f, 1, Frames(0.25f, 20), {5, 7}},
        {"forever after a delay", 1.0f, kCCRepeatForever, 0.5f, 1, Frames(0.25f, 12), {3, 7, 11}},
        {"first frame only starts", 1.0f, kCCRepeatForever, 0, 1, {100, 0.5f, 0.5f, 0.5f}, {3}},
        {"interval 0 fires every later frame", 0, kCCRepeatForever, 0, 1, Frames(0.1f, 4), {2, 3, 4}},
    };
    for (const FiringCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own scheduler and probe, so the time scale and timers of one case
        // cannot affect the next.
        CCScheduler* s = new CCScheduler();
        s->setTimeScale(c.timeScale);
        Calls fired;
        Probe* p = new Probe("t", &fired);
        s->scheduleSelector(schedule_selector(Probe::a), p, c.interval, c.repeat, c.delay, false);
        std::vector<int> frames;
        for (size_t i = 0; i < c.dts.size(); ++i) {
            size_t before = fired.size();
            s->update(c.dts[i]);
            // A frame counts as a firing frame when it added at least one call, whatever the
            // number.
            if (fired.size() > before) frames.push_back(static_cast<int>(i + 1));
        }
        EXPECT_EQ(frames, c.firingFrames);
        s->release();
        p->release();
    }
}

// At scale 0.5 each 0.25 s frame adds 0.125 s. The first Tick only starts the timer, and seven
// more frames reach 0.875. The ninth frame reaches 1.0 and fires. The selector receives the
// accumulated 1.0 s, not the frame's 0.125.
TEST_F(SchedulerTest, SelectorGetsTheElapsedTimeBeforeItIsReset) {
    Probe* p = Make("p");
    sched->setTimeScale(0.5f);
    sched->scheduleSelector(schedule_selector(Probe::a), p, 1.0f, false);
    Tick(0.25f);
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(Tick(0.25f).empty());
    EXPECT_EQ(Tick(0.25f), Calls{"p.a"});
    EXPECT_FLOAT_EQ(p->lastDt, 1.0f);
}

TEST_F(SchedulerTest, SchedulingASelectorAgainOnlyChangesItsInterval) {
    Probe* p = Make("p");
    sched->scheduleSelector(schedule_selector(Probe::a), p, 1.0f, 2, 0, false);
    // This overload takes no repeat or delay, yet the timer keeps its earlier repeat of 2. Only
    // the interval becomes 0.25.
    sched->scheduleSelector(schedule_selector(Probe::a), p, 0.25f, false);
    Tick(0.25f);
    // Still one timer, still repeat 2: three firings, one per frame.
    Calls all;
    // At an interval of 0.25 the timer fires once in each of the six frames until its three
    // firings are used up. The remaining frames add nothing.
    for (int i = 0; i < 6; ++i)
        for (const std::string& call : Tick(0.25f)) all.push_back(call);
    EXPECT_EQ(all, (Calls{"p.a", "p.a", "p.a"}));
}

// One target with timers a, b and c. On the first frame that fires, one of
// them changes the target's timers; the walk must neither skip nor repeat a
// timer, and a timer removed while it runs stays alive until it returns.
TEST_F(SchedulerTest, TimersChangedFromInsideTheirOwnTick) {
    // Actor selects which of a, b or c runs the action. firstTick is the frame in which it acts,
    // and nextTick is the following frame.
    struct Case {
        const char* name;
        char actor;  // which callback acts
        std::function<void(CCScheduler*, Probe*)> action;
        Calls firstTick;
        Calls nextTick;
    };
    // Builds an action that unschedules one selector of the target it is given.
    const auto unsched = [](SEL_SCHEDULE sel) {
        return [sel](CCScheduler* s, Probe* t) { s->unscheduleSelector(sel, t); };
    };
    const Case cases[] = {
        {"a removes itself", 'a', unsched(schedule_selector(Probe::a)), {"t.a", "t.b", "t.c"}, {"t.b", "t.c"}},
        {"b removes the earlier a", 'b', unsched(schedule_selector(Probe::a)), {"t.a", "t.b", "t.c"},
         {"t.b", "t.c"}},
        {"a removes the later b", 'a', unsched(schedule_selector(Probe::b)), {"t.a", "t.c"}, {"t.a", "t.c"}},
        {"b removes and re-adds itself", 'b',
         [](CCScheduler* s, Probe* t) {
             s->unscheduleSelector(schedule_selector(Probe::b), t);
             s->scheduleSelector(schedule_selector(Probe::b), t, 0, false);
         },
         {"t.a", "t.b", "t.c"},
         {"t.a", "t.c", "t.b"}},
        {"c removes a and b", 'c',
         [](CCScheduler* s, Probe* t) {
             s->unscheduleSelector(schedule_selector(Probe::a), t);
             s->unscheduleSelector(schedule_selector(Probe::b), t);
         },
         {"t.a", "t.b", "t.c"},
         {"t.c"}},
        {"a unschedules everything of its target", 'a',
         [](CCScheduler* s, Probe* t) { s->unscheduleAllForTarget(t); }, {"t.a"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCScheduler* s = new CCScheduler();
        Calls calls;
        Probe* t = new Probe("t", &calls);
        // Scheduled in the order a, b, c, each with interval 0, so after the starting frame all
        // three fire every frame in this order.
        s->scheduleSelector(schedule_selector(Probe::a), t, 0, false);
        s->scheduleSelector(schedule_selector(Probe::b), t, 0, false);
        s->scheduleSelector(schedule_selector(Probe::c), t, 0, false);
        // No hook is installed yet, so this frame cannot trigger the action.
        s->update(0.1f);  // starts the timers
        // The action runs only on the first call of the chosen callback, even though that callback
        // fires again on the next frame.
        bool armed = true;
        auto act = [&] {
            if (!armed) return;
            armed = false;
            c.action(s, t);
        };
        (c.actor == 'a' ? t->onA : c.actor == 'b' ? t->onB : t->onC) = act;

        calls.clear();
        s->update(0.1f);
        EXPECT_EQ(calls, c.firstTick);
        calls.clear();
        s->update(0.1f);
        EXPECT_EQ(calls, c.nextTick);
        s->release();
        t->release();
    }
}

// Update entries x(-1), y(0), z(0), w(1); y acts during the first tick.
TEST_F(SchedulerTest, UpdatesChangedFromInsideATick) {
    // In the re-scheduling case the expected next tick still has y between x and z. So y keeps its
    // priority 0 slot rather than moving to 5, as with a repeated scheduleUpdateForTarget.
    struct Case {
        const char* name;
        std::function<void(CCScheduler*, Probe* y, Probe* z)> action;
        Calls firstTick;
        Calls nextTick;
    };
    const Case cases[] = {
        {"y unschedules itself", [](CCScheduler* s, Probe* y, Probe*) { s->unscheduleUpdateForTarget(y); },
         {"x.update", "y.update", "z.update", "w.update"},
         {"x.update", "z.update", "w.update"}},
        {"y unschedules the later z", [](CCScheduler* s, Probe*, Probe* z) { s->unscheduleUpdateForTarget(z); },
         {"x.update", "y.update", "w.update"},
         {"x.update", "y.update", "w.update"}},
        {"y unschedules and reschedules itself elsewhere",
         [](CCScheduler* s, Probe* y, Probe*) {
             s->unscheduleUpdateForTarget(y);
             s->scheduleUpdateForTarget(y, 5, false);
         },
         {"x.update", "y.update", "z.update", "w.update"},
         {"x.update", "y.update", "z.update", "w.update"}},
        {"y pauses z", [](CCScheduler* s, Probe*, Probe* z) { s->pauseTarget(z); },
         {"x.update", "y.update", "w.update"},
         {"x.update", "y.update", "w.update"}},
        {"y unschedules everything", [](CCScheduler* s, Probe*, Probe*) { s->unscheduleAll(); },
         {"x.update", "y.update"},
         {}},
    };
    // In the first two cases y always runs in its own frame. An entry removed or paused after y
    // (z, w) is skipped in that same frame, and unscheduleAll also stops z and w at once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCScheduler* s = new CCScheduler();
        Calls calls;
        Probe* x = new Probe("x", &calls);
        Probe* y = new Probe("y", &calls);
        Probe* z = new Probe("z", &calls);
        Probe* w = new Probe("w", &calls);
        s->scheduleUpdateForTarget(x, -1, false);
        s->scheduleUpdateForTarget(y, 0, false);
        s->scheduleUpdateForTarget(z, 0, false);
        s->scheduleUpdateForTarget(w, 1, false);
        bool armed = true;
        // Here armed is cleared after every call, so the action still runs only once.
        y->onUpdate = [&] {
            if (armed) c.action(s, y, z);
            armed = false;
        };
        s->update(0.1f);
        EXPECT_EQ(calls, c.firstTick);
        calls.clear();
        s->update(0.1f);
        EXPECT_EQ(calls, c.nextTick);
        s->release();
        for (Probe* p : {x, y, z, w}) p->release();
    }
}

// The probe starts with one reference and the scheduler takes a second one. After the release, the
// scheduler's reference is the only one left.
TEST_F(SchedulerTest, AnEntryUnscheduledInATickKeepsItsTargetUntilTheTickEnds) {
    bool destroyed = false;
    Probe* y = new Probe("y", &log);
    y->onDestroy = [&] { destroyed = true; };
    sched->scheduleUpdateForTarget(y, 0, false);
    y->release();  // the scheduler holds the only reference now
    y->onUpdate = [&] {
        // Unscheduling here must not drop the last reference while y's own update is still
        // running. The check on the next line shows y is still alive at that point.
        sched->unscheduleUpdateForTarget(y);
        EXPECT_FALSE(destroyed);
    };
    Tick();
    EXPECT_TRUE(destroyed) << "released in the sweep at the end of the tick";
}

// Entries: s (system), n (-1), z (0), p (3), and t (-5) which also has a timer.
class MinPriorityTest : public SchedulerTest {
protected:
    // Five targets: s at the system priority, n at -1, z at 0, p at 3, and t at -5. Only t also
    // has a timer, with interval 0.
    void SetUp() override {
        SchedulerTest::SetUp();
        s = Make("s");
        n = Make("n");
        z = Make("z");
        p = Make("p");
        t = Make("t");
        sched->scheduleUpdateForTarget(s, kCCPrioritySystem, false);
        sched->scheduleUpdateForTarget(n, -1, false);
        sched->scheduleUpdateForTarget(z, 0, false);
        sched->scheduleUpdateForTarget(p, 3, false);
        sched->scheduleUpdateForTarget(t, -5, false);
        sched->scheduleSelector(schedule_selector(Probe::a), t, 0, false);
        // Starts t's timer so later frames fire t.a. The calls this frame logged are discarded by
        // the next Tick.
        Tick();
    }
    Probe *s, *n, *z, *p, *t;
};

// With minimum 0, z and p go, and so does t at -5 because it has a timer. Minimum -1 also removes
// n, and minimum 1 keeps z. Minimum 4 keeps p at 3, while kCCPrioritySystem removes everything, s
// included.
TEST_F(MinPriorityTest, UnscheduleAllWithMinPriority) {
    struct Case {
        int minimum;
        Calls remaining;
    };
    // A target with timers loses its update entry too, whatever its priority.
    const Case cases[] = {{0, {"s.update", "n.update"}},
                          {-1, {"s.update"}},
                          {1, {"s.update", "n.update", "z.update"}},
                          {4, {"s.update", "n.update", "z.update", "p.update"}},
                          {kCCPrioritySystem, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        // Rebuilds the scheduler and probes through the fixture, so each case starts from the same
        // five entries.
        TearDown();
        SetUp();
        sched->unscheduleAllWithMinPriority(c.minimum);
        EXPECT_EQ(Tick(), c.remaining);
    }
}

// With minimum 0 the pause takes z, p and t, but not n at -1 or s. t is paused only because of its
// timer.
TEST_F(MinPriorityTest, PauseAllWithMinPriorityAndResume) {
    CCSet* paused = sched->pauseAllTargetsWithMinPriority(0);
    EXPECT_EQ(paused->count(), 3u);
    EXPECT_TRUE(paused->containsObject(t)) << "every target with timers";
    EXPECT_TRUE(paused->containsObject(z));
    EXPECT_TRUE(paused->containsObject(p));
    // t's timers are paused, its priority -5 update is not.
    EXPECT_EQ(Tick(), (Calls{"s.update", "t.update", "n.update"}));
    EXPECT_TRUE(sched->isTargetPaused(t)) << "the timers decide for a target that has them";
    EXPECT_FALSE(sched->isTargetPaused(n));
    EXPECT_TRUE(sched->isTargetPaused(z));

    sched->resumeTargets(paused);
    // Timers run after all update entries, so t.a comes last.
    EXPECT_EQ(Tick(), (Calls{"s.update", "t.update", "n.update", "z.update", "p.update", "t.a"}));

    // pauseAllTargets covers all five targets.
    EXPECT_EQ(sched->pauseAllTargets()->count(), 5u);
    EXPECT_TRUE(Tick().empty());
    // t was paused for its timers and for its update entry: the drained set
    // must give back every reference it took.
    CCPoolManager::sharedPoolManager()->pop();
    // The 3 is the fixture's reference, one for t's update entry and one for its timers.
    EXPECT_EQ(t->retainCount(), 3u);
}

// The scheduler holds one reference for the update entry and one for all of a target's timers
// together. A second selector adds nothing, and the timers' reference goes only when the last
// timer is removed.
TEST_F(SchedulerTest, ATargetIsRetainedWhileScheduled) {
    Probe* p = Make("p");
    sched->scheduleUpdateForTarget(p, 0, false);
    sched->scheduleSelector(schedule_selector(Probe::a), p, 1, false);
    sched->scheduleSelector(schedule_selector(Probe::b), p, 1, false);
    EXPECT_EQ(p->retainCount(), 3u) << "once for the update entry, once for the timers";
    sched->unscheduleSelector(schedule_selector(Probe::a), p);
    EXPECT_EQ(p->retainCount(), 3u);
    sched->unscheduleSelector(schedule_selector(Probe::b), p);
    EXPECT_EQ(p->retainCount(), 2u);
    sched->unscheduleUpdateForTarget(p);
    EXPECT_EQ(p->retainCount(), 1u);
}

// Releasing a target inside unscheduleAll may run its destructor, which may
// unschedule the very entry the walk would visit next.
TEST_F(SchedulerTest, ADestructorThatUnschedulesAnotherTargetDuringUnscheduleAll) {
    // second is not added to the probes list. first's destructor releases it.
    Probe* first = new Probe("first", &log);
    Probe* second = new Probe("second", &log);
    sched->scheduleUpdateForTarget(first, 0, false);
    sched->scheduleUpdateForTarget(second, 0, false);
    sched->scheduleSelector(schedule_selector(Probe::a), first, 1, false);
    sched->scheduleSelector(schedule_selector(Probe::a), second, 1, false);
    first->onDestroy = [this, second] {
        sched->unscheduleAllForTarget(second);
        second->release();
    };
    // After this release the scheduler holds first's only reference. So unscheduleAll runs the
    // destructor partway through its walk, and the destructor removes second's entries.
    first->release();
    sched->unscheduleAll();
    // Passes only if the walk survives losing its next entry and nothing is left to run.
    EXPECT_TRUE(Tick().empty());
}

// Each case either logs the given assertion or logs nothing. Either way no entry is left scheduled
// and p keeps only the fixture's reference.
TEST_F(SchedulerTest, BadArgumentsAreReportedAndChangeNothing) {
    Probe* p = Make("p");
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* logged;  // null: nothing is logged
    };
    const Case cases[] = {
        {"empty selector", [&] { sched->scheduleSelector(nullptr, p, 0, false); },
         "assertion failed:(pfnSelector) Argument selector must be non-NULL"},
        {"null target", [&] { sched->scheduleSelector(schedule_selector(Probe::a), nullptr, 0, false); },
         "assertion failed:(pTarget) Argument target must be non-NULL"},
        {"null update target", [&] { sched->scheduleUpdateForTarget(nullptr, 0, false); },
         "assertion failed:(pTarget) Argument target must be non-NULL"},
        {"pause null", [&] { sched->pauseTarget(nullptr); }, "assertion failed:(pTarget != NULL) "},
        {"resume null", [&] { sched->resumeTarget(nullptr); }, "assertion failed:(pTarget != NULL) "},
        {"is null paused", [&] { EXPECT_FALSE(sched->isTargetPaused(nullptr)); },
         "assertion failed:(pTarget != NULL) target must be non nil"},
        {"unschedule empty selector", [&] { sched->unscheduleSelector(nullptr, p); }, nullptr},
        {"unschedule null target", [&] { sched->unscheduleSelector(schedule_selector(Probe::a), nullptr); },
         nullptr},
        {"unschedule null update", [&] { sched->unscheduleUpdateForTarget(nullptr); }, nullptr},
        {"unschedule all of null", [&] { sched->unscheduleAllForTarget(nullptr); }, nullptr},
        {"unknown script entry", [&] { sched->unscheduleScriptEntry(12345); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture cap;
        c.call();
        if (c.logged)
            EXPECT_TRUE(cap.Contains(c.logged));
        else
            EXPECT_EQ(cap.Count(), 0u);
        EXPECT_TRUE(Tick().empty());
        EXPECT_EQ(p->retainCount(), 1u);
    }
}

// The target's timers are first created paused. A later schedule asking for unpaused reports the
// mismatch and leaves the target paused.
TEST_F(SchedulerTest, ADifferentPauseStateForAnExistingTargetIsReported) {
    Probe* p = Make("p");
    sched->scheduleSelector(schedule_selector(Probe::a), p, 0, true);
    test::LogCapture cap;
    sched->scheduleSelector(schedule_selector(Probe::b), p, 0, false);
    EXPECT_TRUE(cap.Contains("assertion failed:(pElement->paused == bPaused) "));
    // The first frame only starts the timers, so the second frame is where an unpaused timer would
    // fire.
    Tick();
    EXPECT_TRUE(Tick().empty()) << "the target keeps its first pause state";
}

}  // namespace
}  // namespace kite

// ------------------------------------------------------------ script timers

namespace kite {
namespace {

// Records every script timer that fires (by handler) and can act from inside
// the call, as a script would.
class ActingEngine : public test::RecordingScriptEngine {
public:
    // Records the call through the base engine, then the handler. The hook then runs while the
    // scheduler is still inside this timer's firing.
    int executeSchedule(CCTimer* pTimer, float dt, CCNode* pNode) override {
        int result = RecordingScriptEngine::executeSchedule(pTimer, dt, pNode);
        fired.push_back(pTimer->getScriptHandler());
        if (onSchedule) onSchedule(pTimer->getScriptHandler());
        return result;
    }
    std::vector<int> fired;
    std::function<void(int handler)> onSchedule;
};

// The engine is installed before the scheduler is made. TearDown releases the scheduler while the
// engine is still installed, then purges the manager and the pool.
class ScriptTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = new ActingEngine();
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        sched = new CCScheduler();
    }
    void TearDown() override {
        sched->release();
        CCScriptEngineManager::purgeSharedManager();
        CCPoolManager::purgePoolManager();
    }
    // One frame: the tick, then the pool drain that ends every frame (the
    // entries are autoreleased when made).
    std::vector<int> Tick(float dt = 0.25f) {
        // fired is cleared, but the base engine's call record keeps growing across frames. CallsTo
        // therefore counts calls since SetUp.
        engine->fired.clear();
        sched->update(dt);
        CCPoolManager::sharedPoolManager()->pop();
        return engine->fired;
    }
    // Counts the recorded removeScriptHandler calls whose first argument is the given handler.
    size_t HandlerRemovals(int handler) const {
        size_t n = 0;
        for (const test::ScriptCall& call : engine->CallsTo("removeScriptHandler"))
            if (call.args[0].i == handler) ++n;
        return n;
    }

    ActingEngine* engine = nullptr;
    CCScheduler* sched = nullptr;
};

TEST_F(ScriptTimerTest, ScriptTimersFireEveryIntervalFromTheLastEntryToTheFirst) {
    sched->scheduleScriptFunc(11, 0.5f, false);
    sched->scheduleScriptFunc(12, 0.5f, false);
    sched->scheduleScriptFunc(13, 0.5f, true);  // paused
    EXPECT_TRUE(Tick().empty()) << "the first frame only starts the timers";
    EXPECT_TRUE(Tick().empty());
    EXPECT_EQ(Tick(), (std::vector<int>{12, 11}));
    ASSERT_EQ(engine->CallsTo("executeSchedule").size(), 2u);
    // The script receives the accumulated 0.5 s, not the frame's 0.25.
    EXPECT_DOUBLE_EQ(engine->CallsTo("executeSchedule")[0].args[1].d, 0.5);
    EXPECT_TRUE(Tick().empty());
    EXPECT_EQ(Tick(), (std::vector<int>{12, 11}));
}

TEST_F(ScriptTimerTest, AnUnscheduledEntryIsDroppedAtTheNextTick) {
    unsigned int first = sched->scheduleScriptFunc(21, 0, false);
    unsigned int second = sched->scheduleScriptFunc(22, 0, false);
    // Entry ids are handed out consecutively.
    EXPECT_EQ(second, first + 1);
    Tick();
    Tick();
    sched->unscheduleScriptEntry(first);
    EXPECT_EQ(HandlerRemovals(21), 0u) << "only marked";
    EXPECT_EQ(Tick(), std::vector<int>{22});
    // EXPECT_GE is used because dropping both the entry and its timer may remove the handler more
    // than once.
    EXPECT_GE(HandlerRemovals(21), 1u) << "the entry and its timer are gone";
    EXPECT_EQ(Tick(), std::vector<int>{22});
}

// A script that calls unscheduleAll from its own timer: the entries are
// walked while it runs, so they are marked; the walk drops them and none of
// them fires again. Removing them at once would free the running timer.
TEST_F(ScriptTimerTest, UnscheduleAllFromInsideAScriptTimer) {
    // Three entries with interval 0. The following Tick only starts them.
    sched->scheduleScriptFunc(31, 0, false);
    sched->scheduleScriptFunc(32, 0, false);
    sched->scheduleScriptFunc(33, 0, false);
    Tick();
    engine->onSchedule = [this](int handler) {
        if (handler == 32) sched->unscheduleAll();
    };
    // Entries run from last to first: 33 fires, then 32 calls unscheduleAll, and 31 is skipped in
    // the same frame.
    EXPECT_EQ(Tick(), (std::vector<int>{33, 32}));
    EXPECT_TRUE(Tick().empty());
    for (int handler : {31, 32, 33}) EXPECT_GE(HandlerRemovals(handler), 1u) << handler;
}

TEST_F(ScriptTimerTest, UnscheduleAllOutsideATickRemovesScriptEntriesAtOnce) {
    sched->scheduleScriptFunc(41, 1, false);
    // Drains the creation pool, so the scheduler is the only owner of the entry.
    CCPoolManager::sharedPoolManager()->pop();
    // Outside a tick the removal happens immediately. The handler's removal is recorded before any
    // Tick runs.
    sched->unscheduleAll();
    EXPECT_GE(HandlerRemovals(41), 1u);
    EXPECT_TRUE(Tick().empty());
}

}  // namespace
}  // namespace kite

// ------------------------------------------------------------ allocations

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*))
    __attribute__((weak));

namespace kite {
namespace {

// Counts the allocations of the thread that turned counting on: threads an
// earlier case of the suite started may allocate meanwhile.
thread_local bool g_counting = false;
// Atomic because the hook may run on any thread. Only calls on the thread whose thread_local flag
// is set actually add to it.
std::atomic<int> g_allocations{0};
void CountMalloc(const volatile void*, size_t) {
    if (g_counting) g_allocations.fetch_add(1);
}
// Frees are not counted, since the test checks only that nothing is allocated.
void IgnoreFree(const volatile void*) {}

// Targets do nothing in their callbacks, so every allocation would be the
// scheduler's own.
class Quiet : public CCObject {
public:
    void update(float) override {}
    void tick(float) {}
};

// Every target has an update entry and two schedulings of the same selector, and there are two
// script entries. Fifty steady frames must then allocate nothing.
TEST(SchedulerAllocations, ASteadyTickAllocatesNothing) {
    // The hook installer is a weak symbol, so it is null when the sanitizer runtime is not linked
    // in. The test is skipped in that case.
    if (!__sanitizer_install_malloc_and_free_hooks) GTEST_SKIP() << "needs the sanitizer allocation hooks";
    __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree);

    CCScheduler* sched = new CCScheduler();
    std::vector<Quiet*> targets;
    // Covers the system priority, a negative priority, two equal priorities and a positive one.
    const int priorities[] = {kCCPrioritySystem, -3, 0, 0, 2};
    for (int priority : priorities) {
        Quiet* q = new Quiet();
        sched->scheduleUpdateForTarget(q, priority, false);
        sched->scheduleSelector(schedule_selector(Quiet::tick), q, 0, false);
        sched->scheduleSelector(schedule_selector(Quiet::tick), q, 0.5f, 3, 0.25f, false);
        targets.push_back(q);
    }
    sched->scheduleScriptFunc(1, 0, false);
    sched->scheduleScriptFunc(2, 0.1f, false);
    // This warm-up frame starts every timer, and any first-frame allocations happen before
    // counting begins.
    sched->update(0.1f);
    // Made once on first use, as in a running engine.
    CCScriptEngineManager::sharedManager();

    // The window covers only the steady frames. The flag is cleared before the check, so the
    // assertion itself is not counted.
    g_counting = true;
    for (int i = 0; i < 50; ++i) sched->update(0.1f);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);

    // The scheduler is released before the targets, as in the fixtures above.
    sched->release();
    for (Quiet* q : targets) q->release();
    CCPoolManager::purgePoolManager();
}

}  // namespace
}  // namespace kite
