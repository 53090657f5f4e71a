// The edit box, slider, switch and scroll view sets on a running director:
// the property sets' fixture, with the host's view (the edit box's text
// field lives in it), the bundle the factories look their own pictures up
// in (the scratch folder is the bundle), and these pictures, written with the image
// codec:
//
//   extensions/switch-mask.png   40 x 20, opaque but for a clear 4 x 4
//                                corner at the top left: what shows.
//   extensions/switch-on.png     40 x 20 green, a yellow 6-point band on
//                                its left edge.
//   extensions/switch-off.png    40 x 20 red, a magenta band on its right.
//   extensions/switch-thumb.png  16 x 20 white in a 2-point grey rim.
//   ui/track.png                 30 x 12, dark blue in a 2-point white rim:
//                                the slider's background.
//   ui/bar.png                   30 x 12, orange: its progress bar.
//   ui/knob.png                  12 x 16, cyan with a magenta top half: the
//                                thumb, so a flip shows.
//
// Control events go to the recording script engine: Watch a control and
// Events(code) counts what it sent of that code.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/EAGLViewInput.h"
#include "tests/extensions/GUI/GUIProperty/propsets_fixture.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace test {

inline void WriteSwitchPictures(const ScratchDir& dir) {
    WritePicture(dir, "extensions/switch-mask.png", 40, 20, [](uint32_t x, uint32_t y) -> Rgba {
        return x < 4 && y < 4 ? Rgba{0, 0, 0, 0} : Rgba{255, 255, 255, 255};
    });
    WritePicture(dir, "extensions/switch-on.png", 40, 20, [](uint32_t x, uint32_t) -> Rgba {
        return x < 6 ? Rgba{255, 255, 0, 255} : Rgba{0, 200, 0, 255};
    });
    WritePicture(dir, "extensions/switch-off.png", 40, 20, [](uint32_t x, uint32_t) -> Rgba {
        return x >= 34 ? Rgba{255, 0, 255, 255} : Rgba{220, 0, 0, 255};
    });
    WritePicture(dir, "extensions/switch-thumb.png", 16, 20, [](uint32_t x, uint32_t y) -> Rgba {
        const bool rim = x < 2 || y < 2 || x >= 14 || y >= 18;
        return rim ? Rgba{128, 128, 128, 255} : Rgba{255, 255, 255, 255};
    });
}

inline void WriteSliderPictures(const ScratchDir& dir) {
    WritePicture(dir, "ui/track.png", 30, 12, [](uint32_t x, uint32_t y) -> Rgba {
        const bool rim = x < 2 || y < 2 || x >= 28 || y >= 10;
        return rim ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 120, 255};
    });
    WritePicture(dir, "ui/bar.png", 30, 12, [](uint32_t, uint32_t) -> Rgba { return {255, 140, 0, 255}; });
    WritePicture(dir, "ui/knob.png", 12, 16, [](uint32_t, uint32_t y) -> Rgba {
        return y < 8 ? Rgba{255, 0, 255, 255} : Rgba{0, 255, 255, 255};
    });
}

class PropControlsTest : public PropSetsTest {
protected:
    void SetUp() override {
        PropSetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        WriteSwitchPictures(dir);
        WriteSliderPictures(dir);
        PlatformPaths::SetBundlePath(dir.path());
        hostView.reset(new EAGLViewInput(CCRectMake(0, 0, viewWidth, viewHeight), 1.0f));
        hostView->didMoveToWindow();
        engine->SetObserver([this](const ScriptCall& call) {
            if (call.slot == "executeControlEvent") ++events[static_cast<int>(call.args[1].i)];
        });
    }
    void TearDown() override {
        engine->SetObserver(nullptr);
        PropSetsTest::TearDown();
        hostView.reset();
        PlatformPaths::SetBundlePath("");
    }

    // Sends every event of the control to the recording engine.
    static void Watch(extension::CCControl* control) { control->addTargetWithActionForControlEvents(1, 0xFFF); }
    // How many events of `code` the watched controls sent since the last
    // call, which starts the count again.
    int Events(int code) {
        const int count = events[code];
        events.clear();
        return count;
    }

    std::unique_ptr<EAGLViewInput> hostView;
    ScopedRecordingEngine engine{1};
    std::map<int, int> events;
};

}  // namespace test
}  // namespace kite
