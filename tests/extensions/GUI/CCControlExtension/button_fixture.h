// Push buttons on a running director (the nine-slice fixture's: 64 x 64
// view, 2D projection, the resource, texture and sprite services, the
// interface packages under "/ui"), stepped by a fake clock at 1/60 s and
// touched through the real dispatcher. Scripts are a recording engine: a
// button's handler 7 registered for every event makes what it sends one
// journal, with the location each event carried ((0, 0) without a touch).
// BoxLabel is a title label of a fixed size with both label protocols, so
// that title boxes, and the sizes laid out from them, are exact.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlSpriteButton.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "tests/extensions/GUI/CCControlExtension/scale9_fixture.h"
#include "tests/support/recording_script_engine.h"
#include "tests/support/touch_injector.h"

namespace kite {
namespace test {

using extension::CCControlButton;
using extension::CCControlSpriteButton;

class BoxLabel : public CCNode, public CCLabelProtocol, public CCRGBAProtocol {
public:
    static BoxLabel* create(float w, float h, const char* text = "") {
        BoxLabel* label = new BoxLabel();
        label->init();
        label->setContentSize(CCSize(w, h));
        label->m_text = text;
        label->autorelease();
        return label;
    }
    void setString(const char* text) override { m_text = text ? text : ""; }
    const char* getString() override { return m_text.c_str(); }
    void setColor(const ccColor3B& color) override { m_color = color; }
    const ccColor3B& getColor() override { return m_color; }
    GLubyte getOpacity() override { return m_opacity; }
    void setOpacity(GLubyte opacity) override { m_opacity = opacity; }
    bool isOpacityModifyRGB() override { return false; }
    using CCRGBAProtocol::isOpacityModifyRGB;
    void setOpacityModifyRGB(bool) override {}

private:
    std::string m_text;
    ccColor3B m_color = {255, 255, 255};
    GLubyte m_opacity = 255;
};

class ButtonTest : public Scale9Test {
protected:
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) Scale9Test::Tick();
    }
    // A push button on an empty nine-slice background with a w x h title,
    // in the scene, handler 7 on every event.
    CCControlButton* Button(float w = 30, float h = 10) {
        CCControlButton* button = CCControlButton::create(BoxLabel::create(w, h, "go"),
                                                          extension::CCScale9Sprite::create());
        Place(button);
        return button;
    }
    template <class B>
    B* Place(B* button) {
        scene->addChild(button);
        button->addTargetWithActionForControlEvents(7, 0xFFF);
        return button;
    }
    // A finger on `node`'s own point (x, y), as the view reports it.
    static Finger On(CCNode* node, int id, float x, float y) {
        const CCPoint world = node->convertToWorldSpace(CCPoint(x, y));
        const CCPoint view = CCDirector::sharedDirector()->convertToUI(world);
        return Finger{id, view.x, view.y};
    }
    // The events heard since the last call: "ev=<n>", with " at=(x,y)"
    // (the location in the button's space) when `where` is set.
    std::vector<std::string> Heard(bool where = false) {
        std::vector<std::string> out;
        const std::vector<ScriptCall> calls = engine->CallsTo("executeControlEvent");
        for (size_t i = m_seen; i < calls.size(); ++i) {
            std::string line = "ev=" + std::to_string(calls[i].args[1].i);
            if (where) {
                char at[64];
                std::snprintf(at, sizeof at, " at=(%.0f,%.0f)", calls[i].args[3].d, calls[i].args[4].d);
                line += at;
            }
            out.push_back(line);
        }
        m_seen = calls.size();
        return out;
    }

    ScopedRecordingEngine engine;
    TouchInjector fingers;

private:
    size_t m_seen = 0;
};

}  // namespace test
}  // namespace kite
