// IntervalProbe: a real timed action (the interval base's step, elapsed time
// and isDone) that records what its composite or ease does to it: every
// start, update (with the time given) and stop, in order, into its own list
// and, when given, into a shared journal as "start a", "update a 0.5",
// "stop a". It counts the faults a composite can make: an update while not
// started (before the first start or after a stop).
//
//   std::vector<std::string> journal;
//   IntervalProbe* a = IntervalProbe::make("a", 1.0f, &journal);
//   CCSequence::createWithTwoActions(a, b)->...
//
// Its reverse is a probe named "a'" of the same duration, its copy a probe of
// the same name, duration and journal, so composites that reverse or copy
// their inner actions can be built around it.
//
// Header only: the tests and the benchmarks share it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "kite/actions/CCActionInterval.h"

namespace kite {
namespace test {

class IntervalProbe : public CCActionInterval {
public:
    struct Call {
        char kind;  // 's' start, 'u' update, 'x' stop
        float t;
    };

    // Autoreleased.
    static IntervalProbe* make(std::string name, float duration, std::vector<std::string>* journal = nullptr) {
        IntervalProbe* probe = new IntervalProbe(std::move(name), journal);
        probe->initWithDuration(duration);
        probe->autorelease();
        return probe;
    }

    CCObject* copyWithZone(CCZone* pZone) override {
        CCZone* made = nullptr;
        IntervalProbe* copy;
        if (pZone && pZone->m_pCopyTarget) {
            copy = static_cast<IntervalProbe*>(pZone->m_pCopyTarget);
        } else {
            copy = new IntervalProbe(m_name, m_journal);
            made = new CCZone(copy);
            pZone = made;
        }
        CCActionInterval::copyWithZone(pZone);
        delete made;
        return copy;
    }
    CCActionInterval* reverse() override { return make(m_name + "'", m_fDuration, m_journal); }

    void startWithTarget(CCNode* pTarget) override {
        CCActionInterval::startWithTarget(pTarget);
        running = true;
        ++starts;
        Note('s', 0);
    }
    void update(float t) override {
        if (!running) ++strayUpdates;
        if (t == 1.0f) ++ones;
        last = t;
        Note('u', t);
    }
    void stop() override {
        if (running) ++stops;
        running = false;
        CCActionInterval::stop();
        Note('x', 0);
    }

    const std::string& name() const { return m_name; }

    bool keepCalls = true;
    std::vector<Call> calls;
    int starts = 0;
    int stops = 0;  // stops of a running probe
    int ones = 0;   // update(1) calls
    int strayUpdates = 0;
    bool running = false;
    float last = -1;

private:
    IntervalProbe(std::string name, std::vector<std::string>* journal) : m_name(std::move(name)), m_journal(journal) {}

    void Note(char kind, float t) {
        if (keepCalls) calls.push_back({kind, t});
        if (!m_journal) return;
        char line[96];
        if (kind == 'u')
            std::snprintf(line, sizeof line, "update %s %.9g", m_name.c_str(), t);
        else
            std::snprintf(line, sizeof line, "%s %s", kind == 's' ? "start" : "stop", m_name.c_str());
        m_journal->push_back(line);
    }

    std::string m_name;
    std::vector<std::string>* m_journal;
};

}  // namespace test
}  // namespace kite
