// Nodes under a real director: probes that write their name when they draw,
// so a test reads the draw order of a visit as one list.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/base_nodes/CCNode.h"
#include "kite/kazmath/GL/matrix.h"
#include "tests/kite/core/director_fixture.h"

namespace kite {
namespace test {

inline std::vector<std::string>& Drawn() {
    static std::vector<std::string> drawn;
    return drawn;
}

class Probe : public CCNode {
public:
    static Probe* make(const std::string& name) {
        Probe* probe = new Probe(name);
        probe->autorelease();
        return probe;
    }
    void draw() override { Drawn().push_back(m_name); }
    const std::string& name() const { return m_name; }

private:
    explicit Probe(std::string name) : m_name(std::move(name)) {}
    std::string m_name;
};

class NodeTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        Start();
        kmGLFreeAll();
        Drawn().clear();
    }
    void TearDown() override {
        DirectorTest::TearDown();
        kmGLFreeAll();
    }
    // The names drawn by one visit of `root`.
    static std::vector<std::string> Visit(CCNode* root) {
        Drawn().clear();
        root->visit();
        return Drawn();
    }
};

using Names = std::vector<std::string>;

}  // namespace test
}  // namespace kite
