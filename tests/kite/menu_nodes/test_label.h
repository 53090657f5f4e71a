// A small label for menu tests: text, colour and opacity (both label
// protocols) on a box of its colour, 8 units wide per character and 10 high,
// so items of known sizes can be made and drawn without fonts.
#pragma once

#include <string>

#include "kite/base_nodes/CCProtocols.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"

namespace kite {
namespace test {

class TestLabel : public CCLayerColor, public CCLabelProtocol {
public:
    static TestLabel* make(const std::string& text, const ccColor3B& colour = ccWHITE) {
        TestLabel* label = new TestLabel();
        label->initWithColor(ccc4(colour.r, colour.g, colour.b, 255));
        label->setString(text.c_str());
        label->autorelease();
        return label;
    }
    void setString(const char* text) override {
        m_text = text ? text : "";
        setContentSize(CCSize(8.0f * static_cast<float>(m_text.size()), 10));
    }
    const char* getString() override { return m_text.c_str(); }

private:
    std::string m_text;
};

}  // namespace test
}  // namespace kite
