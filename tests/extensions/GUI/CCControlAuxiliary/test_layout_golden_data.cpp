// The files of the login panel that LayoutGolden.Panel (a CTest test) draws
// with kite_layoutdump --png and compares with tests/golden/layout_panel.png.
// This case writes them into the folder KITE_LAYOUT_PANEL_DIR names, and is
// skipped without it (CTest runs it first, as the golden test's set-up):
//
//   ui/frame.png  30 x 30 nine-slice frame: red corners, green edges, blue
//                 centre, stretched to the panel's 300 x 200 background;
//   ui/btn.png    a blue face in a white rim: the button's background;
//   ui/box.png, ui/mark.png  the check box and its red mark;
//   ui/track.png, ui/bar.png, ui/knob.png  the slider at 0.5;
//   ui/panel.layout  the layout, zlib-compressed as the service wants it;
//   lang.xml         the language file of the two labels' keys, compressed.
//
// What shows faults: the labels' texts come only from the language table
// (a key not replaced prints nothing), the background is under everything
// (order), the slider's thumb sits mid-track and the check box is marked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "extensions/GUI/CCControlAuxiliary/CCLanguageManager.h"
#include "tests/extensions/GUI/GUIProperty/propbuttons_fixture.h"
#include "tests/extensions/GUI/GUIProperty/propcontrols_fixture.h"
#include "tests/extensions/GUI/language_files.h"
#include "tests/extensions/GUI/layout_files.h"

namespace kite {
namespace test {

// The login panel's layout text (the layout round trip loads it too).
std::string PanelLayout() {
    LayoutWriter w;
    w.Window("CCControl", "login")
        .Property("AnchorPoint", "{0.5, 0.5}")
        .Property("ContentSize", "{300, 200}")
        .Property("Position", "{-150, -100}");
    w.Window("CCScale9Sprite", "background")
        .Property("AnchorPoint", "{0, 0}")
        .Property("Position", "{0, 0}")
        .Property("Image", "ui/frame.png:main")
        .Property("PreferredSize", "{300, 200}")
        .End();
    w.Window("CCLabelTTF", "title")
        .Property("FontName", "DejaVu Sans")
        .Property("FontSize", "20")
        .Property("Position", "{150, 172}")
        .Property("String", "#key:login.title#")
        .End();
    w.Window("CCLabelTTF", "hint")
        .Property("FontName", "DejaVu Sans")
        .Property("FontSize", "14")
        .Property("FontColor", "FFFFFF00")
        .Property("Position", "{150, 140}")
        .Property("String", "#key:login.hint#")
        .End();
    w.Window("CCSlider", "volume")
        .Property("AnchorPoint", "{0.5, 0.5}")
        .Property("Position", "{150, 105}")
        .Property("BackgroundSprite", "ui/track.png:main")
        .Property("ProgressSprite", "ui/bar.png:main")
        .Property("ThumbSprite", "ui/knob.png:main")
        .Property("Value", "0.5")
        .End();
    w.Window("CCCheckButton", "remember")
        .Property("Position", "{40, 60}")
        .Property("StateNormalBackgroundSprite", "ui/box.png:main")
        .Property("StateNormalTitle", "Keep")
        .Property("StateNormalTitleFont", "DejaVu Sans")
        .Property("StateNormalTitleSize", "14")
        .Property("TextInterval", "6")
        .Property("SelectedSprite", "ui/mark.png:main")
        .Property("Selected", "true")
        .End();
    w.Window("CCButton", "enter")
        .Property("Position", "{210, 40}")
        .Property("StateNormalBackgroundSprite", "ui/btn.png:main")
        .Property("StateNormalTitle", "Enter")
        .Property("StateNormalTitleFont", "DejaVu Sans")
        .Property("StateNormalTitleSize", "16")
        .Property("PreferredSize", "{96, 40}")
        .End();
    w.End();
    return w.Text();
}

namespace {

TEST(LayoutGoldenData, WritePanelFiles) {
    const char* target = std::getenv("KITE_LAYOUT_PANEL_DIR");
    if (!target || !*target) GTEST_SKIP() << "KITE_LAYOUT_PANEL_DIR names no folder";
    ScratchDir dir;
    WriteFrame(dir);
    WriteSliderPictures(dir);
    WriteRimmed(dir, "ui/btn.png", 24, 4, {0, 0, 200, 255});
    WriteRimmed(dir, "ui/box.png", 20, 2, {128, 128, 128, 255});
    WriteRimmed(dir, "ui/mark.png", 10, 0, {255, 0, 0, 255});
    dir.Write("ui/panel.layout", Compressed(PanelLayout(), false));

    CCLanguageManager* table = CCLanguageManager::sharedInstance();
    table->updateStringForKey("login.title", "Sign in");
    table->updateStringForKey("login.hint", "Name & key");
    dir.Write("lang.xml", Compressed(table->getFileContentString(), false));
    CCLanguageManager::Free();

    std::error_code error;
    std::filesystem::remove_all(target, error);
    std::filesystem::create_directories(target);
    std::filesystem::copy(dir.path(), target, std::filesystem::copy_options::recursive, error);
    EXPECT_FALSE(error) << error.message();
}

}  // namespace
}  // namespace test
}  // namespace kite
