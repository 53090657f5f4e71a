// Controls under a running director on a 480 x 320 design whose view scale
// a test sets (the world's origin at the window's centre), on a phone
// profile of 163 DPI, touched through the real touch dispatcher as the view
// delivers fingers. Scripts are a recording engine: what a control sends
// reaches it through executeControlEvent, so a test reads the events (and
// their locations) of a script handler as one journal.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/platform/linux/HostSystem.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_script_engine.h"
#include "tests/support/touch_injector.h"

namespace kite {
namespace test {

using Lines = std::vector<std::string>;

// A phone without retina: 163 dots per inch (the device reads it once per
// process, so every suite of this program uses this profile).
inline const DeviceProfile& PhoneAt163Dpi() {
    static const DeviceProfile profile = {"phone-163", 320, 480, 1, kDeviceIdiomPhone, "iPhone1,2", "6.1"};
    return profile;
}

class ControlTest : public ::testing::Test {
protected:
    static constexpr float kWidth = 480;
    static constexpr float kHeight = 320;

    void SetUp() override {
        HostSystem::setDevice(PhoneAt163Dpi());
        SetViewScale(1);
        director = CCDirector::sharedDirector();
        // The view the control measures its threshold with is the director's.
        director->setOpenGLView(CCEGLView::sharedOpenGLView());
        scene = CCScene::create();
        director->runWithScene(scene);
        Tick();
    }
    void TearDown() override {
        director->end();
        director->mainLoop();
        CCPoolManager::purgePoolManager();
    }
    // The design stays 480 x 320; the screen has `scale` pixels per point.
    static void SetViewScale(float scale) {
        CCEGLView* view = CCEGLView::sharedOpenGLView();
        view->setFrameSize(kWidth * scale, kHeight * scale);
        view->setDesignResolutionSize(kWidth, kHeight, kResolutionExactFit);
    }
    void Tick() {
        clock.AdvanceMicros(16667);
        director->mainLoop();
    }
    // A finger at a world point, as the view reports it.
    static Finger At(int id, float x, float y) {
        const CCPoint view = CCDirector::sharedDirector()->convertToUI(CCPoint(x, y));
        return Finger{id, view.x, view.y};
    }
    // A plain control of `size` with its lower-left corner at `origin` of
    // `parent` (the scene when null), handler 7 registered for every event.
    extension::CCControl* AddControl(const CCPoint& origin, const CCSize& size, CCNode* parent = nullptr) {
        extension::CCControl* control = extension::CCControl::create();
        control->setContentSize(size);
        control->setPosition(origin);
        control->addTargetWithActionForControlEvents(7, 0xFFF);
        (parent ? parent : scene)->addChild(control);
        return control;
    }
    // What the script handlers heard: "ev=<n>" each, with " at=(x,y)" when
    // `where` is set.
    Lines Heard(bool where = false) const {
        Lines out;
        for (const ScriptCall& call : engine->CallsTo("executeControlEvent")) {
            std::string line = "ev=" + std::to_string(call.args[1].i);
            if (where) {
                char at[64];
                std::snprintf(at, sizeof at, " at=(%.1f,%.1f)", call.args[3].d, call.args[4].d);
                line += at;
            }
            out.push_back(line);
        }
        return out;
    }

    FakeClock clock;
    ScopedRecordingEngine engine;
    TouchInjector fingers;
    CCDirector* director = nullptr;
    CCScene* scene = nullptr;
};

}  // namespace test
}  // namespace kite
