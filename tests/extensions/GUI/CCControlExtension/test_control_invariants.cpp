// The control's registrations against a small model, under seeded random
// additions and removals (targets with actions, script handlers, -1, null
// and null) over random masks (bits past the twelfth among them), made
// between sends and from inside the handlers a send calls. After every step:
//   - each send called exactly the invocations registered at its start for
//     its bits, bit by bit in list order, at most 128;
//   - no script function was called after it was given back, none given
//     back twice, and outside a send a function is registered exactly while
//     the model holds an invocation of it.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "tests/extensions/GUI/CCControlExtension/control_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControl;
using extension::SEL_CCControlHandler;

const int kBits = 12;
const int kTargets = 3;
const int kHandlers = 4;  // script handlers 1 to 4

// One invocation as the model sees it: a target (0..2) with action 0 or 1,
// or a script handler.
struct Entry {
    int target;  // -1 for a script handler
    int action;
    int handler;
    std::string Name(unsigned int event) const {
        return (target >= 0 ? "T" + std::to_string(target) + "." + std::to_string(action) : "H" + std::to_string(handler)) +
               " ev=" + std::to_string(event);
    }
};

class RandomTarget;

class ControlDispatchInvariants : public ControlTest {
public:
    void Called(const std::string& line) {
        journal.push_back(line);
        // Inside a handler: now and then a change of the registrations.
        if (std::uniform_int_distribution<int>(0, 9)(rng) < 3) Change();
    }

protected:
    void SetUp() override;
    void TearDown() override {
        engine->SetObserver(nullptr);
        ControlTest::TearDown();
    }

    unsigned int Mask() {
        unsigned int mask = 0;
        const int bits = std::uniform_int_distribution<int>(1, 3)(rng);
        for (int i = 0; i < bits; ++i) mask |= 1u << std::uniform_int_distribution<int>(0, kBits + 1)(rng);
        return mask;
    }
    // One random addition or removal, on the control and the model alike.
    void Change();
    void Send();
    // Outside a send: every handler registered exactly while it has an
    // invocation.
    void CheckHolds() {
        for (int h = 1; h <= kHandlers; ++h) {
            int count = 0;
            for (const auto& list : model)
                for (const Entry& e : list) count += e.handler == h;
            EXPECT_EQ(registered[h], count > 0) << "handler " << h;
        }
    }

    std::mt19937 rng;
    std::vector<Entry> model[kBits];
    std::map<int, bool> registered;
    std::vector<RandomTarget*> targets;
    Lines journal;
    CCControl* control = nullptr;
    int changes = 0;
};

class RandomTarget : public CCObject {
public:
    RandomTarget(ControlDispatchInvariants* test, int id) : m_test(test), m_id(id) {}
    void Action0(CCObject*, unsigned int event) { Note(0, event); }
    void Action1(CCObject*, unsigned int event) { Note(1, event); }

private:
    void Note(int action, unsigned int event) { m_test->Called(Entry{m_id, action, 0}.Name(event)); }
    ControlDispatchInvariants* m_test;
    int m_id;
};

const SEL_CCControlHandler kActions[2] = {static_cast<SEL_CCControlHandler>(&RandomTarget::Action0),
                                          static_cast<SEL_CCControlHandler>(&RandomTarget::Action1)};

void ControlDispatchInvariants::SetUp() {
    ControlTest::SetUp();
    engine->SetObserver([this](const ScriptCall& call) {
        const int handler = static_cast<int>(call.args.empty() ? 0 : call.args[0].i);
        if (call.slot == "removeScriptHandler") {
            EXPECT_TRUE(registered[handler]) << "handler " << handler << " given back twice or never taken";
            registered[handler] = false;
        } else if (call.slot == "executeControlEvent") {
            EXPECT_TRUE(registered[handler]) << "handler " << handler << " called after it was given back";
            Called(Entry{-1, 0, handler}.Name(static_cast<unsigned int>(call.args[1].i)));
        }
    });
    control = CCControl::create();
    scene->addChild(control);
    for (int i = 0; i < kTargets; ++i) targets.push_back(new RandomTarget(this, i));
}

void ControlDispatchInvariants::Change() {
    ++changes;
    const unsigned int mask = Mask();
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
        case 0:
        case 1: {  // targets, now and then many at once
            const int t = std::uniform_int_distribution<int>(0, kTargets - 1)(rng);
            const int a = std::uniform_int_distribution<int>(0, 1)(rng);
            const int times = std::uniform_int_distribution<int>(0, 9)(rng) == 0 ? 40 : 1;
            for (int n = 0; n < times; ++n) {
                control->addTargetWithActionForControlEvents(targets[t], kActions[a], mask);
                for (int bit = 0; bit < kBits; ++bit)
                    if (mask & (1u << bit)) model[bit].push_back({t, a, 0});
            }
            break;
        }
        case 2: {  // a script handler, with a bit the control keeps
            const int h = std::uniform_int_distribution<int>(1, kHandlers)(rng);
            const unsigned int kept = mask | (1u << std::uniform_int_distribution<int>(0, kBits - 1)(rng));
            registered[h] = true;
            control->addTargetWithActionForControlEvents(h, kept);
            for (int bit = 0; bit < kBits; ++bit)
                if (kept & (1u << bit)) model[bit].push_back({-1, 0, h});
            break;
        }
        case 3: {  // by handler, -1 empties
            const int h = std::uniform_int_distribution<int>(-1, kHandlers + 1)(rng);
            control->removeTargetWithActionForControlEvents(h, mask);
            for (int bit = 0; bit < kBits && h != 0; ++bit) {
                if (!(mask & (1u << bit))) continue;
                auto& list = model[bit];
                if (h == -1) list.clear();
                else list.erase(std::remove_if(list.begin(), list.end(), [h](const Entry& e) { return e.handler == h; }),
                                list.end());
            }
            break;
        }
        default: {  // by target and action, either may be null
            const int t = std::uniform_int_distribution<int>(-1, kTargets - 1)(rng);
            const int a = std::uniform_int_distribution<int>(-1, 1)(rng);
            control->removeTargetWithActionForControlEvents(t >= 0 ? targets[t] : nullptr, a >= 0 ? kActions[a] : nullptr,
                                                            mask);
            for (int bit = 0; bit < kBits; ++bit) {
                if (!(mask & (1u << bit))) continue;
                auto& list = model[bit];
                if (t < 0 && a < 0) {
                    list.clear();
                    continue;
                }
                list.erase(std::remove_if(list.begin(), list.end(),
                                          [t, a](const Entry& e) {
                                              return e.target >= 0 && (t < 0 || e.target == t) && (a < 0 || e.action == a);
                                          }),
                           list.end());
            }
            break;
        }
    }
}

void ControlDispatchInvariants::Send() {
    const unsigned int mask = Mask() | Mask();
    Lines expected;
    for (int bit = 0; bit < kBits; ++bit) {
        if (!(mask & (1u << bit))) continue;
        for (const Entry& e : model[bit])
            if (expected.size() < CCControl::kMaxInvocationsPerSend) expected.push_back(e.Name(1u << bit));
    }
    journal.clear();
    control->sendActionsForControlEvents(mask);
    ASSERT_EQ(journal, expected) << "mask 0x" << std::hex << mask;
}

TEST_F(ControlDispatchInvariants, Random) {
    size_t longest = 0;
    for (unsigned int seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        rng.seed(seed);
        for (int step = 0; step < 300; ++step) {
            if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
                Send();
                if (HasFatalFailure()) return;
                longest = std::max(longest, journal.size());
            } else {
                Change();
            }
            CheckHolds();
            if (HasFailure()) return;
        }
        control->removeTargetWithActionForControlEvents(nullptr, nullptr, 0xFFF);
        for (auto& list : model) list.clear();
        CheckHolds();
    }
    EXPECT_EQ(longest, CCControl::kMaxInvocationsPerSend) << "some send reached the cap";
    EXPECT_GT(changes, 3000) << "changes from inside handlers too";
    for (RandomTarget* t : targets) t->release();
}

}  // namespace
}  // namespace test
}  // namespace kite
