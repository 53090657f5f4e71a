// A running director with the platform view of a device standing in
// landscape (the iphone4 unless a test says otherwise: content scale 2;
// engine view scales 1) listening to the host's
// keyboard, the recording script engine installed, and a clock the
// keyboard's did-notices wait on that moves 1/60 s a frame.
#pragma once

#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCEditBox/CCEditBox.h"
#include "extensions/GUI/CCEditBox/CCEditBoxImplIOS.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/text_input_node/CCTextFieldTTF.h"
#include "kite/platform/linux/EAGLViewInput.h"
#include "kite/platform/linux/HostInput.h"
#include "kite/platform/linux/HostKeyboard.h"
#include "kite/platform/linux/HostSystem.h"
#include "tests/support/gl_scene_test.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace test {

// The base of every edit box test: each test gets a fresh device profile, host keyboard, platform
// view and running scene, and TearDown undoes SetUp so that no state carries over to the next
// test.
class EditBoxTest : public GLSceneTest {
protected:
    // If the base setup skipped or failed fatally, nothing here is built. The profile is set
    // before the view is built from its width, height and scale, and the keyboard is reset before
    // its clock is pointed at now. The closing Frame runs the new scene once.
    void SetUp() override {
        GLSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const DeviceProfile& profile = *FindDeviceProfile(device());
        HostSystem::setDevice(profile);
        HostKeyboard::shared().reset();
        HostKeyboard::shared().setClock([this] { return now; });
        view.reset(new EAGLViewInput(CCRectMake(0, 0, profile.width, profile.height), profile.scale));
        view->didMoveToWindow();
        scene = CCScene::create();
        director->runWithScene(scene);
        Frame();
    }
    // The scene pointer is dropped before the base teardown. The view, the keyboard and the system
    // are reset after it.
    void TearDown() override {
        scene = nullptr;
        GLSceneTest::TearDown();
        view.reset();
        HostKeyboard::shared().reset();
        HostSystem::reset();
    }
    // Overridden to pick another profile; the tablet tests use "ipad".
    virtual const char* device() const { return "iphone4"; }

    // Each frame adds one to tick, which heads every recorded line, and 1/60 s to the keyboard's
    // clock, so 15 frames are 0.25 s. Host input is pumped before the main loop so that queued
    // host events land in the same frame.
    void Frame() {
        ++tick;
        now += 1.0 / 60;
        HostInput::pump();
        director->mainLoop();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }

    extension::CCEditBox* Box(const CCSize& size = CCSize(300, 60)) {
        extension::CCEditBox* box = extension::CCEditBox::create(size, extension::CCScale9Sprite::create());
        scene->addChild(box);
        return box;
    }
    // Fires the touch-up-inside event directly, with no touch going through the view.
    static void Tap(extension::CCEditBox* box) {
        box->sendActionsForControlEvents(extension::CCControlEventTouchUpInside);
    }
    static extension::CCEditBoxImplIOS* Impl(extension::CCEditBox* box) {
        return static_cast<extension::CCEditBoxImplIOS*>(box->getImpl());
    }

    // "tick name format code [rise]" for every script call so far.
    std::vector<std::string> Calls() const {
        std::vector<std::string> out;
        for (const Seen& seen : seen) out.push_back(seen.line);
        return out;
    }
    // Keeps only CallFunctionInStackTop calls. The line is the tick, name and format, then each
    // UInt or Int argument in order, with other kinds left out, e.g. "1
    // CCEditBox::keyboardWillShow InI 1 324". The second argument's pointer is kept as the box.
    void Record() {
        engine->SetObserver([this](const ScriptCall& call) {
            if (call.slot != "CallFunctionInStackTop") return;
            std::string line = std::to_string(tick) + " " + call.name + " " + call.format;
            for (const ScriptArg& arg : call.args) {
                if (arg.kind == ScriptArg::Kind::UInt) line += " " + std::to_string(arg.u);
                if (arg.kind == ScriptArg::Kind::Int) line += " " + std::to_string(arg.i);
            }
            seen.push_back({line, call.args.size() > 1 ? call.args[1].p : nullptr});
        });
    }

    struct Seen {
        std::string line;
        const void* box;
    };
    double now = 100;
    int tick = 0;
    std::unique_ptr<EAGLViewInput> view;
    CCScene* scene = nullptr;
    ScopedRecordingEngine engine{1};
    std::vector<Seen> seen;
};

}  // namespace test
}  // namespace kite
