// Sequences and spawns are walked without recursion; this suite holds their
// timing to the reviewed trace tests/golden/action_pairs_trace.txt, recorded
// from the recursive pairs they replaced. Seeded trees of lists (folded by
// CCSequence::create and CCSpawn::create), pairs, reverses and copies around
// probe actions run on a node under the action manager, with frame times of
// zero, tiny, ordinary and jumps over several children, some stopped half
// way; every start, update (with its exact time) and stop a probe sees is
// journalled. The same trees must give the same lines, to the last bit of
// every time. On a difference the trace is written to the test's output
// folder; diff it against the golden.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kite/actions/CCActionInterval.h"
#include "kite/cocoa/CCArray.h"
#include "tests/kite/actions/action_fixture.h"
#include "tests/support/interval_probe.h"

namespace kite {
namespace test {
namespace {

// A small generator of its own: the trace must not depend on a standard
// library's distributions.
class Dice {
public:
    explicit Dice(uint32_t seed) : m_state(seed * 2654435761u + 1) {}
    uint32_t Below(uint32_t n) {
        m_state = m_state * 1664525u + 1013904223u;
        return (m_state >> 8) % n;
    }

private:
    uint32_t m_state;
};

class TreeWriter {
public:
    TreeWriter(uint32_t seed, std::vector<std::string>* journal) : m_dice(seed), m_journal(journal) {}

    CCFiniteTimeAction* Tree(int depth) {
        const uint32_t pick = depth <= 0 ? 0 : m_dice.Below(8);
        CCFiniteTimeAction* action = nullptr;
        switch (pick) {
        case 0:
        case 1:
            action = Probe();
            break;
        case 2:
        case 3:
            action = CCSequence::create(List(depth));
            break;
        case 4:
            action = CCSpawn::create(List(depth));
            break;
        case 5:
        case 6: {
            // Named one after the other: the order a compiler evaluates two
            // arguments in is its own, and the probes' names follow the dice.
            CCFiniteTimeAction* first = Tree(depth - 1);
            CCFiniteTimeAction* second = Tree(depth - 1);
            action = pick == 5 ? static_cast<CCFiniteTimeAction*>(CCSequence::createWithTwoActions(first, second))
                               : static_cast<CCFiniteTimeAction*>(CCSpawn::createWithTwoActions(first, second));
            break;
        }
        default:
            action = Tree(depth - 1);
            break;
        }
        // Now and then the reverse or a copy stands in for it.
        const uint32_t turn = m_dice.Below(6);
        if (turn == 0) {
            if (CCFiniteTimeAction* back = action->reverse()) action = back;
        } else if (turn == 1) {
            action = static_cast<CCFiniteTimeAction*>(action->copy());
            action->autorelease();
        }
        return action;
    }

    // A long list, as the scripts and documents make them.
    CCArray* LongList(int length) {
        CCArray* list = CCArray::create();
        for (int i = 0; i < length; ++i) list->addObject(Probe());
        return list;
    }

private:
    CCArray* List(int depth) {
        CCArray* list = CCArray::create();
        const uint32_t length = 1 + m_dice.Below(7);
        for (uint32_t i = 0; i < length; ++i) list->addObject(Tree(depth - 1));
        return list;
    }

    IntervalProbe* Probe() {
        static const float kDurations[] = {0.0f, 0.05f, 0.1f, 0.25f, 0.3f, 1.0f};
        char name[16];
        std::snprintf(name, sizeof name, "p%d", m_probes++);
        return IntervalProbe::make(name, kDurations[m_dice.Below(6)], m_journal);
    }

    Dice m_dice;
    std::vector<std::string>* m_journal;
    int m_probes = 0;
};

class PairTrace : public ActionTest {
protected:
    // Runs `root` on a running node for up to `frames` frames from the dice,
    // stopping it after `stopAfter` frames (never when negative).
    void Run(CCFiniteTimeAction* root, Dice& dice, int frames, int stopAfter) {
        static const float kFrames[] = {0.0f, 0.001f, 1.0f / 60, 0.05f, 0.3f, 1.5f};
        CCNode* node = RunningNode();
        manager->addAction(root, node, false);
        for (int frame = 0; frame < frames && manager->numberOfRunningActionsInTarget(node) > 0; ++frame) {
            if (frame == stopAfter) {
                trace.push_back("stop all");
                node->stopAllActions();
                break;
            }
            const float dt = kFrames[dice.Below(6)];
            char line[48];
            std::snprintf(line, sizeof line, "frame %.9g", dt);
            trace.push_back(line);
            manager->update(dt);
        }
        node->stopAllActions();
    }

    std::vector<std::string> trace;
};

TEST_F(PairTrace, TreesOfListsPairsReversesAndCopiesKeepTheReviewedTiming) {
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        char line[32];
        std::snprintf(line, sizeof line, "tree %u", seed);
        trace.push_back(line);
        TreeWriter writer(seed, &trace);
        Dice frames(seed + 1000);
        CCFiniteTimeAction* root = writer.Tree(4);
        Run(root, frames, 40, seed % 4 == 0 ? static_cast<int>(frames.Below(6)) : -1);
    }
    // Long lists: a sequence, its reverse, and a spawn of unequal lengths.
    for (int kind = 0; kind < 3; ++kind) {
        trace.push_back(kind == 0 ? "long sequence" : kind == 1 ? "long sequence reversed" : "long spawn");
        TreeWriter writer(100 + kind, &trace);
        Dice frames(200 + kind);
        CCFiniteTimeAction* root = kind == 2 ? CCSpawn::create(writer.LongList(40)) : CCSequence::create(writer.LongList(60));
        if (kind == 1) root = root->reverse();
        Run(root, frames, 40, -1);
    }

    std::string text;
    for (const std::string& l : trace) text += l + "\n";
    const std::string golden = std::string(KITE_TEST_SOURCE_DIR) + "/golden/action_pairs_trace.txt";
    std::ifstream in(golden);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text != expected) {
        const std::string actual = std::string(KITE_TEST_OUTPUT_DIR) + "/action_pairs_trace.txt";
        std::filesystem::create_directories(KITE_TEST_OUTPUT_DIR);
        std::ofstream(actual) << text;
        FAIL() << "the trace differs from " << golden << "; this run's is " << actual;
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
