// ProbeAction: an action that writes what the manager does to it into a
// journal, one "<event> <name>" line per call (start, step, update, stop and
// done when isDone answers true), and runs a hook from its step or stop, so
// that a test makes an action remove itself, its target or other actions from
// inside the manager's walk.
//
//   std::vector<std::string> journal;
//   ProbeAction* a = ProbeAction::make("a", &journal, -1);  // priority -1
//   a->stepsToDone = 2;                   // done after its second step
//   a->onStep = [&] { node->stopAllActions(); };
//   node->runAction(a);
//
// It is a timed action, so that it can also stand inside a speed, but it
// keeps its own step and isDone. A copy is a probe of the same name, journal,
// priority and length.
//
// Header only: the tests, the kite_fx tool and the benchmarks share it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kite/actions/CCActionInterval.h"
#include "kite/cocoa/CCObject.h"

namespace kite {
namespace test {

class ProbeAction : public CCActionInterval {
public:
    // Autoreleased.
    static ProbeAction* make(std::string name, std::vector<std::string>* journal, int priority = 0) {
        ProbeAction* probe = owned(std::move(name), journal, priority);
        probe->autorelease();
        return probe;
    }
    // The caller owns the one reference (no autorelease pool involved).
    static ProbeAction* owned(std::string name, std::vector<std::string>* journal, int priority = 0) {
        return new ProbeAction(std::move(name), journal, priority);
    }
    ~ProbeAction() override {
        if (onDestroy) onDestroy();
    }

    CCObject* copyWithZone(CCZone* pZone) override {
        ProbeAction* copy = nullptr;
        CCZone* made = nullptr;
        if (pZone && pZone->m_pCopyTarget) {
            copy = static_cast<ProbeAction*>(pZone->m_pCopyTarget);
        } else {
            copy = owned(m_name, m_journal, m_nPriority);
            made = new CCZone(copy);
            pZone = made;
        }
        CCActionInterval::copyWithZone(pZone);
        copy->stepsToDone = stepsToDone;
        delete made;
        return copy;
    }

    void startWithTarget(CCNode* pTarget) override {
        Note("start");
        CCActionInterval::startWithTarget(pTarget);
    }
    void step(float dt) override {
        lastDt = dt;
        ++steps;
        Note("step");
        if (stepsToDone > 0) update(static_cast<float>(steps) / static_cast<float>(stepsToDone));
        if (onStep) onStep();
    }
    void update(float time) override {
        (void)time;
        Note("update");
    }
    bool isDone() override {
        const bool done = stepsToDone > 0 && steps >= stepsToDone;
        if (done) Note("done");
        return done;
    }
    void stop() override {
        ++stops;
        Note("stop");
        CCActionInterval::stop();
        if (onStop) onStop();
    }

    const std::string& name() const { return m_name; }

    // Done once it has been stepped this many times; 0: never.
    int stepsToDone = 0;
    int steps = 0;
    int stops = 0;
    float lastDt = 0;
    std::function<void()> onStep;
    std::function<void()> onStop;
    std::function<void()> onDestroy;

private:
    ProbeAction(std::string name, std::vector<std::string>* journal, int priority)
        : m_name(std::move(name)), m_journal(journal) {
        m_nPriority = priority;
    }
    void Note(const char* event) {
        if (m_journal) m_journal->push_back(std::string(event) + " " + m_name);
    }

    std::string m_name;
    std::vector<std::string>* m_journal;
};

}  // namespace test
}  // namespace kite
