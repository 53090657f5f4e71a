// The frame driver and the host's run loop: the interval in display
// refreshes, one live display link, the order inside a tick (also while the
// director is paused), the run ending by itself after the director's end,
// and the pacing on absolute deadlines.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kite/platform/linux/CCDirectorCaller.h"
#include "kite/platform/linux/HostRunLoop.h"
#include "tests/kite/core/director_fixture.h"

namespace kite {
namespace {

using Calls = std::vector<std::string>;

TEST(FrameDriver, IntervalInDisplayRefreshes) {
    struct Case {
        double seconds;
        int refreshes;
    };
    const Case cases[] = {
        {1.0 / 60, 1},
        {1.0 / 45, 1},
        {1.0 / 40, 1},
        {1.0 / 30, 2},
        {0.25, 15},
        // Faster than the display, or no time at all: every refresh.
        {1.0 / 120, 1},
        {0, 1},
        {-1, 1},
        {std::numeric_limits<double>::quiet_NaN(), 1},
    };
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    for (const Case& c : cases) {
        caller->setAnimationInterval(c.seconds);
        EXPECT_EQ(caller->interval(), c.refreshes) << c.seconds;
        ASSERT_NE(caller->displayLink(), nullptr);
        EXPECT_EQ(caller->displayLink()->frameInterval(), c.refreshes) << c.seconds;
    }
    CCDirectorCaller::destroy();
}

TEST(FrameDriver, ExactlyOneLiveDisplayLinkUntilDestroyed) {
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    caller->setAnimationInterval(1.0 / 60);
    caller->setAnimationInterval(0.25);
    EXPECT_EQ(HostRunLoop::main().displayLinkCount(), 1u);
    caller->startMainLoop();
    EXPECT_EQ(HostRunLoop::main().displayLinkCount(), 1u);
    EXPECT_EQ(caller->displayLink()->frameInterval(), 15) << "a restart keeps the interval";

    CCDirectorCaller::destroy();
    EXPECT_EQ(caller->displayLink(), nullptr);
    EXPECT_EQ(HostRunLoop::main().displayLinkCount(), 0u);
    EXPECT_FALSE(HostRunLoop::main().runOnce()) << "nothing left to tick";
}

// Notes each frame update and leaves an object for the director's drain.
class RecordingApplication : public test::FixtureApplication {
public:
    void frameUpdate() override {
        doubles::Note("frameUpdate");
        test::Sentinel::Autorelease("pool");
    }
};

class FrameDriverTest : public test::DirectorTest {
protected:
    void TearDown() override {
        HostRunLoop::main().setUnpaced(false);
        for (int token : m_sources) HostRunLoop::main().removeEventSource(token);
        DirectorTest::TearDown();
    }
    // Runs `what` after the given tick of the run loop.
    void AfterTick(uint64_t tick, std::function<void()> what) {
        HostRunLoop& loop = HostRunLoop::main();
        const uint64_t at = loop.tickCount() + tick;
        m_sources.push_back(loop.addEventSource([&loop, at, what] {
            if (loop.tickCount() == at) what();
        }));
    }

    RecordingApplication recording;
    std::vector<int> m_sources;
};

TEST_F(FrameDriverTest, EachTickUpdatesThenRunsTheMainLoopUntilTheDirectorEnds) {
    Start();
    AttachView();
    director->runWithScene(test::Scene::make("A"));
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    AfterTick(2, [&] { director->pause(); });
    AfterTick(3, [&] { EXPECT_EQ(caller->interval(), 15) << "paused: 4 ticks a second"; });
    AfterTick(4, [&] { director->resume(); });
    AfterTick(5, [&] { director->end(); });

    HostRunLoop::main().setUnpaced(true);
    const uint64_t before = HostRunLoop::main().tickCount();
    const size_t mark = Mark();
    HostRunLoop::main().run();
    director = nullptr;  // purged by the sixth tick

    EXPECT_EQ(HostRunLoop::main().tickCount() - before, 6u) << "the run ended by itself";
    EXPECT_EQ(caller->displayLink(), nullptr);
    EXPECT_EQ(Since(mark, {"frameUpdate", "A.visit", "pool.drained", "view.~"}),
              (Calls{"frameUpdate", "A.visit", "pool.drained",   // 1
                     "frameUpdate", "A.visit", "pool.drained",   // 2, then paused
                     "frameUpdate", "pool.drained",              // 3: the update runs, nothing drawn
                     "frameUpdate", "pool.drained",              // 4, then resumed
                     "frameUpdate", "A.visit", "pool.drained",   // 5, then ended
                     "frameUpdate", "view.~", "pool.drained"}))  // 6: the purge
        << "frameUpdate before mainLoop on every tick";
}

TEST(RunLoop, SourcesArePumpedAroundTicksButNotAfterTheLast) {
    HostRunLoop loop;
    loop.setUnpaced(true);
    Calls calls;
    int ticks = 0;
    DisplayLink link([&] {
        calls.push_back("tick");
        if (++ticks == 3) link.invalidate();
    });
    link.addToRunLoop(loop);
    int once = 0;
    once = loop.addEventSource([&] {
        calls.push_back("once");
        loop.removeEventSource(once);
    });
    loop.addEventSource([&] { calls.push_back("pump"); });
    loop.run();
    EXPECT_EQ(calls, (Calls{"once", "pump", "tick", "pump", "tick", "pump", "tick"}));
    EXPECT_EQ(loop.tickCount(), 3u);
}

TEST(RunLoop, TicksKeepAbsoluteDeadlinesAndALateOneStartsAFreshSchedule) {
    const double period = 2.0 / 60;
    HostRunLoop loop;
    std::vector<int64_t> at;
    DisplayLink link([&] {
        at.push_back(HostRunLoop::NowNs());
        if (at.size() == 3) {
            // A slow frame: six periods.
            timespec pause{0, 200000000};
            nanosleep(&pause, nullptr);
        }
        if (at.size() == 6) link.invalidate();
    });
    link.setFrameInterval(2);
    const int64_t start = HostRunLoop::NowNs();
    link.addToRunLoop(loop);
    loop.run();
    ASSERT_EQ(at.size(), 6u);
    const double ns = 1e9;
    for (int k = 0; k < 3; ++k)
        EXPECT_GE((at[k] - start) / ns, (k + 1) * period - 1e-6) << "tick " << k + 1 << " came early";
    // After the slow third tick the fourth fires at once, and the schedule
    // starts from there rather than firing the missed deadlines in a burst.
    EXPECT_GE((at[4] - at[3]) / ns, period - 1e-6);
    EXPECT_GE((at[5] - at[3]) / ns, 2 * period - 1e-6);
}

TEST(RunLoop, ATickAskedForAtOnceSkipsItsDeadlineAndTheScheduleRestartsFromIt) {
    // Two seconds a tick: a tick that waited for its deadline shows.
    const double period = 120.0 / 60;
    HostRunLoop loop;
    std::vector<int64_t> at;
    DisplayLink link([&] {
        at.push_back(HostRunLoop::NowNs());
        if (at.size() == 2) loop.tickAtOnce();
        if (at.size() == 3) link.invalidate();
    });
    link.setFrameInterval(120);
    const int64_t start = HostRunLoop::NowNs();
    link.addToRunLoop(loop);
    loop.tickAtOnce();
    loop.run();
    ASSERT_EQ(at.size(), 3u);
    const double ns = 1e9;
    // A tick that waited for its deadline comes a whole period (2 s) after;
    // one that came at once, milliseconds after, however busy the machine.
    EXPECT_LT((at[0] - start) / ns, period) << "the first tick waited for its deadline";
    EXPECT_GE((at[1] - at[0]) / ns, period - 1e-6) << "the tick after it keeps the pace, counted from it";
    EXPECT_LT((at[2] - at[1]) / ns, period) << "asked for inside a tick, the next one comes at once";
}

}  // namespace
}  // namespace kite
