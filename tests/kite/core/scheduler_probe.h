// A schedulable object that writes "<name>.<call>" into a shared log for each
// call it receives, and runs an optional action inside the call, so tests can
// change the scheduler from inside a tick.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kite/CCScheduler.h"
#include "kite/cocoa/CCObject.h"

namespace kite {
namespace test {

class Probe : public CCObject {
public:
    Probe(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    ~Probe() override {
        if (onDestroy) onDestroy();
    }

    void update(float dt) override { Call("update", dt, onUpdate); }
    void a(float dt) { Call("a", dt, onA); }
    void b(float dt) { Call("b", dt, onB); }
    void c(float dt) { Call("c", dt, onC); }

    std::function<void()> onUpdate, onA, onB, onC, onDestroy;
    float lastDt = -1;

private:
    void Call(const char* what, float dt, const std::function<void()>& action) {
        lastDt = dt;
        m_log->push_back(m_name + "." + what);
        if (action) action();
    }
    std::string m_name;
    std::vector<std::string>* m_log;
};

}  // namespace test
}  // namespace kite
