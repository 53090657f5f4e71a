// The container controls (panel, clipper, scroll view) under a running
// director whose view is the shared GL view at scale 1, 960 x 640 points
// unless a suite asks otherwise (the world's origin at the window's centre),
// on a phone of 163 DPI. A GL context is current, so a test reads the
// scissor state back from GL; fingers go through the real touch dispatcher
// as the view delivers them, frames are stepped at 1/60 s by a fake clock,
// and scripts are a recording engine, whose journal tells which control
// raised which event.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/platform/linux/HostSystem.h"
#include "tests/extensions/GUI/CCControlExtension/control_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gl_test.h"
#include "tests/support/recording_script_engine.h"
#include "tests/support/touch_injector.h"

namespace kite {
namespace test {

using Box = std::array<int, 4>;  // x, y, width, height in pixels

// A layer that takes, and journals, every touch that reaches it: put it
// below the controls to see what they let through.
class TouchCatcher : public CCLayer {
public:
    static TouchCatcher* make(Lines* journal, const char* name = "catcher") {
        TouchCatcher* catcher = new TouchCatcher(journal, name);
        catcher->init();
        catcher->setEventClipping(false);
        catcher->setTouchMode(kCCTouchesOneByOne);
        catcher->setTouchEnabled(true);
        catcher->autorelease();
        return catcher;
    }
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        m_journal->push_back(m_name);
        return true;
    }
    void ccTouchMoved(CCTouch*, CCEvent*) override {}
    void ccTouchEnded(CCTouch*, CCEvent*) override {}
    void ccTouchCancelled(CCTouch*, CCEvent*) override {}

private:
    TouchCatcher(Lines* journal, const char* name) : m_journal(journal), m_name(name) {}
    Lines* m_journal;
    std::string m_name;
};

// The scissor state GL has now.
inline Box ScissorBox() {
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    return {box[0], box[1], box[2], box[3]};
}
inline bool ScissorOn() { return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE; }
inline void SetScissor(bool on, const Box& box) {
    glScissor(box[0], box[1], box[2], box[3]);
    if (on) glEnable(GL_SCISSOR_TEST);
    else glDisable(GL_SCISSOR_TEST);
}

class ClipTest : public GLTest {
protected:
    explicit ClipTest(float width = 960, float height = 640) : m_width(width), m_height(height) {}

    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        HostSystem::setDevice(PhoneAt163Dpi());
        CCEGLView* view = CCEGLView::sharedOpenGLView();
        view->setFrameSize(m_width, m_height);
        view->setDesignResolutionSize(m_width, m_height, kResolutionExactFit);
        director = CCDirector::sharedDirector();
        director->setOpenGLView(view);
        director->setProjection(kCCDirectorProjection2D);
        // Whatever an earlier test left in the shared context.
        glDisable(GL_SCISSOR_TEST);
        glScissor(0, 0, static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height));
        scene = CCScene::create();
        director->runWithScene(scene);
        Tick();
    }
    void TearDown() override {
        if (director) {
            director->end();
            director->mainLoop();
            director = nullptr;
        }
        CCPoolManager::purgePoolManager();
        glDisable(GL_SCISSOR_TEST);
    }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            clock.AdvanceMicros(16667);
            director->mainLoop();
        }
    }
    // A finger at a world point, as the view reports it.
    static Finger At(int id, float x, float y) {
        const CCPoint view = CCDirector::sharedDirector()->convertToUI(CCPoint(x, y));
        return Finger{id, view.x, view.y};
    }
    // A plain control of `size` at `origin` of `parent` (the scene when
    // null), script handler `handler` registered for every event.
    extension::CCControl* AddControl(const CCPoint& origin, const CCSize& size, int handler, CCNode* parent = nullptr) {
        extension::CCControl* control = extension::CCControl::create();
        control->setContentSize(size);
        control->setPosition(origin);
        if (handler) control->addTargetWithActionForControlEvents(handler, 0xFFF);
        (parent ? parent : scene)->addChild(control);
        return control;
    }
    // What the script handlers heard, "h<handler> ev=<event>" each, in order.
    Lines Heard() const {
        Lines out;
        for (const ScriptCall& call : engine->CallsTo("executeControlEvent"))
            out.push_back("h" + std::to_string(call.args[0].i) + " ev=" + std::to_string(call.args[1].i));
        return out;
    }

    FakeClock clock;
    ScopedRecordingEngine engine;
    TouchInjector fingers;
    CCDirector* director = nullptr;
    CCScene* scene = nullptr;

private:
    float m_width;
    float m_height;
};

inline std::string BoxText(const Box& b) {
    char text[64];
    std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", b[0], b[1], b[2], b[3]);
    return text;
}

}  // namespace test
}  // namespace kite
