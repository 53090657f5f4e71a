// Actions under a real director: its action manager, nodes that are on stage
// (running) unless a test says otherwise, and a journal the probe actions
// write into.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/actions/CCActionManager.h"
#include "kite/base_nodes/CCNode.h"
#include "tests/kite/core/director_fixture.h"
#include "tests/support/action_probe.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {

using Lines = std::vector<std::string>;

// How many captured lines contain `needle`.
inline size_t CountLines(const LogCapture& log, const std::string& needle) {
    size_t n = 0;
    for (const LogCapture::Line& line : log.Lines()) n += line.text.find(needle) != std::string::npos;
    return n;
}

class ActionTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        Start();
        manager = director->getActionManager();
    }
    void TearDown() override {
        for (CCNode* node : m_entered) {
            node->onExit();
            node->release();
        }
        m_entered.clear();
        DirectorTest::TearDown();
    }

    // A node on stage: its actions run from the first update.
    CCNode* RunningNode() {
        CCNode* node = CCNode::create();
        node->retain();
        node->onEnter();
        m_entered.push_back(node);
        return node;
    }
    ProbeAction* Probe(const std::string& name, int priority = 0) {
        return ProbeAction::make(name, &journal, priority);
    }
    // The journal lines of one update, then the journal is empty again.
    Lines Update(float dt = 1.0f / 60) {
        journal.clear();
        manager->update(dt);
        Lines out;
        out.swap(journal);
        return out;
    }
    // Only the lines of one event ("step", "stop", ...).
    static Lines Only(const Lines& lines, const std::string& event) {
        Lines out;
        for (const std::string& line : lines)
            if (line.compare(0, event.size() + 1, event + " ") == 0) out.push_back(line);
        return out;
    }

    CCActionManager* manager = nullptr;
    Lines journal;

private:
    std::vector<CCNode*> m_entered;
};

}  // namespace test
}  // namespace kite
