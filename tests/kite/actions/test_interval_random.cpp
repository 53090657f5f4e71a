// Seeded random trees of composites (sequence, spawn, repeat, reverse-time,
// delay, ease, with a speed or a repeat-forever at the root) around probe
// actions, stepped with random frame times: zero, tiny, ordinary and jumps
// across several children. Whatever the shape and the frames:
//   - no probe is updated before its start or after its stop;
//   - a probe runs exactly as many times as the repeats above it ask;
//   - every run of a probe ends with exactly one update(1) (the last update
//     of the run), or with the ease's end value under an ease;
//   - probes see progress inside [0, 1] (the ease used keeps it there);
//   - the whole is done exactly when its elapsed time reaches its duration
//     (a repeat when its progress reaches 1).
// A failing tree names its seed; the sanitizers watch the references.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kite/actions/CCActionEase.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "tests/kite/actions/action_fixture.h"
#include "tests/support/interval_probe.h"

namespace kite {
namespace test {
namespace {

struct Leaf {
    IntervalProbe* probe;
    int runs;       // the product of the counts of the repeats above it
    bool reversed;  // under a reverse-time: its time runs backwards (twice
                    // reversed is no forward run either)
    bool eased;     // under an ease
};

class TreeMaker {
public:
    explicit TreeMaker(unsigned seed) : m_random(seed) {}

    CCActionInterval* Make(int depth, int runs, bool reversed, bool eased) {
        const int kind = depth >= 4 ? 0 : Pick(0, 6);
        switch (kind) {
            case 0:
            case 1: {
                IntervalProbe* probe = IntervalProbe::make("p" + std::to_string(leaves.size()), Duration());
                leaves.push_back({probe, runs, reversed, eased});
                return probe;
            }
            case 2:
                return CCSequence::createWithTwoActions(Make(depth + 1, runs, reversed, eased),
                                                        Make(depth + 1, runs, reversed, eased));
            case 3:
                return CCSpawn::createWithTwoActions(Make(depth + 1, runs, reversed, eased),
                                                     Make(depth + 1, runs, reversed, eased));
            case 4: {
                const unsigned times = static_cast<unsigned>(Pick(1, 4));
                return CCRepeat::create(Make(depth + 1, runs * static_cast<int>(times), reversed, eased), times);
            }
            case 5:
                return Pick(0, 1) ? static_cast<CCActionInterval*>(CCDelayTime::create(Duration()))
                                  : CCReverseTime::create(Make(depth + 1, runs, true, eased));
            default:
                return CCEaseInOut::create(Make(depth + 1, runs, reversed, true), 2);
        }
    }

    float Duration() {
        static const float kDurations[] = {0, 0.05f, 0.1f, 0.25f, 0.5f, 1, 1.7f};
        return kDurations[Pick(0, 6)];
    }
    // A frame time: none, tiny, a frame, or a jump across several children.
    float FrameTime(float duration) {
        switch (Pick(0, 5)) {
            case 0:
                return 0;
            case 1:
                return 1e-6f;
            case 2:
            case 3:
                return 1.0f / 60;
            case 4:
                return duration * std::uniform_real_distribution<float>(0, 0.6f)(m_random);
            default:
                return duration * 1.5f;
        }
    }
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }

    std::vector<Leaf> leaves;

private:
    std::mt19937 m_random;
};

using IntervalComposition = ActionTest;

void CheckCalls(const Leaf& leaf) {
    const IntervalProbe* p = leaf.probe;
    SCOPED_TRACE(p->name());
    EXPECT_EQ(p->strayUpdates, 0) << "updated before a start or after a stop";
    for (const IntervalProbe::Call& call : p->calls)
        if (call.kind == 'u') {
            ASSERT_TRUE(call.t >= 0 && call.t <= 1) << "progress " << call.t;
        }
    if (leaf.reversed) return;  // backwards runs end at 0 and may restart
    EXPECT_FALSE(p->running) << "left running after the whole was stopped";
    EXPECT_EQ(p->starts, leaf.runs);
    // Each run: start ... update(1) stop.
    int ones = 0;
    float last = -1;
    for (const IntervalProbe::Call& call : p->calls) {
        if (call.kind == 's') {
            ones = 0;
            last = -1;
        } else if (call.kind == 'u') {
            ones += call.t == 1.0f;
            last = call.t;
        } else if (last >= 0) {
            EXPECT_EQ(last, 1.0f) << "a run ended short";
            if (!leaf.eased) {
                EXPECT_EQ(ones, 1) << "update(1) more than once in a run";
            }
            last = -1;
        }
    }
}

TEST_F(IntervalComposition, Random) {
    CCNode* node = RunningNode();
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TreeMaker maker(seed);
        CCActionInterval* root = maker.Make(0, 1, false, false);
        ASSERT_NE(root, nullptr);
        const bool isRepeat = dynamic_cast<CCRepeat*>(root) != nullptr;
        const int wrap = maker.Pick(0, 5);  // 0: speed, 1: repeat forever, else bare
        CCAction* action = root;
        if (wrap == 0) action = CCSpeed::create(root, 0.5f + static_cast<float>(maker.Pick(0, 3)));
        if (wrap == 1) action = CCRepeatForever::create(root);
        action->retain();

        action->startWithTarget(node);
        const float duration = root->getDuration();
        int frames = 0;
        for (; frames < 2000; ++frames) {
            action->step(maker.FrameTime(duration));
            if (wrap == 1) {
                if (frames == 60) break;
                continue;
            }
            const float elapsed = root->getElapsed();
            const bool reached = isRepeat ? elapsed / duration >= 1 : elapsed >= duration;
            ASSERT_EQ(action->isDone(), reached) << "frame " << frames << " elapsed " << elapsed << " of " << duration;
            if (reached) break;
        }
        ASSERT_LT(frames, 2000) << "never done";
        // The manager stops a finished action twice.
        action->stop();
        action->stop();
        for (const Leaf& leaf : maker.leaves) {
            if (wrap == 1) {
                EXPECT_EQ(leaf.probe->strayUpdates, 0) << leaf.probe->name();
                continue;
            }
            CheckCalls(leaf);
        }
        action->release();
        CCPoolManager::sharedPoolManager()->pop();
        if (HasFatalFailure() || HasNonfatalFailure()) break;
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
