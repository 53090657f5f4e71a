// The toggles and value bars (check and radio buttons, slider, progress
// bar) on the value controls' running director, with a recording script
// engine: every control a test watches reports all twelve events to a
// script handler of its own, journalled as "<name> ev=<n> at=(<x>,<y>)"
// (the location in the control's space, (0, 0) for an event without a
// touch). Parts are in-memory images of one colour each; a title is a fixed
// size label double unless a case needs the system font's lazy rendering.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "tests/extensions/GUI/CCControlExtension/values_fixture.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace test {

// A title of a fixed size that keeps the text and colour it is given.
class FixedLabel : public CCSprite, public CCLabelProtocol {
public:
    static FixedLabel* create(int w, int h, uint32_t rgba = 0xFFFFFFFFu) {
        CCSprite* image = Solid(w, h, rgba);
        FixedLabel* label = new FixedLabel();
        label->initWithTexture(image->getTexture());
        label->autorelease();
        return label;
    }
    void setString(const char* text) override { m_text = text ? text : ""; }
    const char* getString() override { return m_text.c_str(); }

private:
    std::string m_text;
};

class ToggleTest : public ValuesTest {
protected:
    void SetUp() override {
        ValuesTest::SetUp();
        engine->SetObserver([this](const ScriptCall& call) {
            if (call.slot != "executeControlEvent") return;
            auto name = names.find(static_cast<int>(call.args[0].i));
            char line[160];
            std::snprintf(line, sizeof line, "%s ev=%d at=(%g,%g)",
                          name == names.end() ? "?" : name->second.c_str(), static_cast<int>(call.args[1].i),
                          call.args[3].d, call.args[4].d);
            events.push_back(line);
            if (onEvent) onEvent(name == names.end() ? "?" : name->second, static_cast<int>(call.args[1].i));
        });
    }
    void TearDown() override {
        onEvent = nullptr;
        ValuesTest::TearDown();
    }
    // `control` reports every event to a handler journalled as `name`.
    void Watch(extension::CCControl* control, const std::string& name) {
        const int handler = 100 + static_cast<int>(names.size());
        names[handler] = name;
        control->addTargetWithActionForControlEvents(handler, 0xFFF);
    }
    Lines Events() {
        Lines out;
        out.swap(events);
        return out;
    }
    // Level-1 lines holding `needle`; all lines, for messages.
    size_t ErrorLines(const std::string& needle) const {
        size_t count = 0;
        for (const LogCapture::Line& line : log.Lines())
            if (line.level == kLogError && line.text.find(needle) != std::string::npos) ++count;
        return count;
    }
    std::string LogText() const {
        std::string text;
        for (const LogCapture::Line& line : log.Lines()) text += std::to_string(line.level) + " " + line.text + "\n";
        return text;
    }
    // A nine-slice bar of w x h in one colour.
    static extension::CCScale9Sprite* Bar(int w, int h, uint32_t rgba) {
        CCSprite* image = Solid(w, h, rgba);
        extension::CCScale9Sprite* bar = extension::CCScale9Sprite::create();
        bar->initWithBatchNode(CCSpriteBatchNode::createWithTexture(image->getTexture(), 9),
                               CCRect(0, 0, float(w), float(h)), false, CCRect());
        return bar;
    }

    ScopedRecordingEngine engine{1};
    std::map<int, std::string> names;
    Lines events;
    // Runs inside the handler call, after the line is journalled.
    std::function<void(const std::string& name, int event)> onEvent;
};

}  // namespace test
}  // namespace kite
