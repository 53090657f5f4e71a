// The value controls.
//
//   switch_tap     a switch "sw" centred in the window (pixel (480, 320)):
//                  a 48 x 24 mask, 40 x 24 on and off images, a 16 x 24
//                  thumb (trace keys slider: the slide position, and on)
//   stepper_hold   a stepper "st" centred in the window: a 40 x 30 minus
//                  part (pixels 435 to 475 across) and a 50 x 30 plus part
//                  (475 to 525), rows 305 to 335 (trace key value)
//   colour_picker  the colour panel "picker" centred in the window on the
//                  fixtures' sheet, its ring "ring" (centre pixel (470, 320),
//                  band 59 to 80) and square "square" (value box pixels
//                  445 to 505 across, rows 285 to 345) (trace keys colour:
//                  "r,g,b", and hue)
//
// The switch's and stepper's images are made in memory, one colour a part.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "extensions/GUI/CCControlExtension/CCControlColourPicker.h"
#include "extensions/GUI/CCControlExtension/CCControlHuePicker.h"
#include "extensions/GUI/CCControlExtension/CCControlSaturationBrightnessPicker.h"
#include "extensions/GUI/CCControlExtension/CCControlStepper.h"
#include "extensions/GUI/CCControlExtension/CCControlSwitch.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/textures/CCTexture2D.h"
#include "tools/ui/ui_scenario.h"

namespace {

using kite::CCSprite;
using kite::CCTexture2D;
using kite::extension::CCControlColourPicker;
using kite::extension::CCControlStepper;
using kite::extension::CCControlSwitch;
using kite_ui::SolidSprite;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void BuildSwitchTap(kite_ui::Stage& stage) {
    CCControlSwitch* control = CCControlSwitch::create(SolidSprite(48, 24, 0xFFFFFFFFu), SolidSprite(40, 24, 0x20C040FFu),
                                                       SolidSprite(40, 24, 0xD02020FFu), SolidSprite(16, 24, 0x3050F0FFu));
    if (!control) return;
    stage.scene()->addChild(control);
    stage.Control(control, "sw");
    stage.Trace("slider", control,
                [control] { return Number(control->getSwitchSprite()->getSliderXPosition()); });
    stage.Trace("on", control, [control] { return std::string(control->isOn() ? "1" : "0"); });
}
KITE_UI_SCENARIO(switch_tap, "an on/off switch in the window's centre", BuildSwitchTap);

void BuildStepperHold(kite_ui::Stage& stage) {
    CCControlStepper* stepper = CCControlStepper::create(SolidSprite(40, 30, 0x808080FFu), SolidSprite(50, 30, 0x606060FFu));
    if (!stepper) return;
    stage.scene()->addChild(stepper);
    stage.Control(stepper, "st");
    stage.Trace("value", stepper, [stepper] { return Number(stepper->getValue()); });
}
KITE_UI_SCENARIO(stepper_hold, "a stepper from 0 to 100 in the window's centre", BuildStepperHold);

void BuildColourPicker(kite_ui::Stage& stage) {
    // The sheet is found as "extensions/..." under the bundle.
    kite::PlatformPaths::SetBundlePath(stage.dataPath(""));
    CCControlColourPicker* panel = CCControlColourPicker::create();
    stage.scene()->addChild(panel);
    stage.Control(panel, "picker");
    if (panel->getHuePicker()) stage.Control(panel->getHuePicker(), "ring");
    if (panel->getcolourPicker()) stage.Control(panel->getcolourPicker(), "square");
    stage.Trace("colour", panel, [panel] {
        const kite::ccColor3B c = panel->getColor();
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    });
    stage.Trace("hue", panel, [panel] { return Number(panel->getHSV().h); });
}
KITE_UI_SCENARIO(colour_picker, "the colour picker panel in the window's centre", BuildColourPicker);

}  // namespace
