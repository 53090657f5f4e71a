// The control base and the joystick.
//
//   plain_control    one plain control "ctl" covering the window's left half
//                    (trace key state)
//   joystick_fixed   "joy" in fixed mode: centre (100, 100), radius 50, which
//                    is pixel (580, 220) of a 960 x 640 window (trace key
//                    stick: "dir=(x,y) vel=v")
//   joystick_follow  "joy" following the touch, radius 50 (trace keys stick
//                    and shown: 1 or 0)
//
// The joystick's images are the fixtures' "/ui/joystick.csprite" (animations
// base and thumb).
#include <cstdio>
#include <string>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCJoystick/CCJoystick.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "tools/ui/ui_scenario.h"

namespace {

using kite::CCPoint;
using kite::CCSize;
using kite::extension::CCControl;
using kite::extension::CCJoystick;

const char* const kJoystickPackage = "/ui/joystick.csprite";

void BuildPlainControl(kite_ui::Stage& stage) {
    CCControl* control = CCControl::create();
    control->setPosition(CCPoint(-stage.width() / 2, -stage.height() / 2));
    control->setContentSize(CCSize(stage.width() / 2, stage.height()));
    stage.scene()->addChild(control);
    stage.Control(control, "ctl");
    stage.Trace("state", control, [control] { return std::to_string(control->getState()); });
}
KITE_UI_SCENARIO(plain_control, "one control, the window's left half", BuildPlainControl);

// "dir=(x,y) vel=v" of the stick.
std::string StickText(CCJoystick* stick) {
    const CCPoint direction = stick->getDirection();
    char text[96];
    std::snprintf(text, sizeof text, "dir=(%.3f,%.3f) vel=%.3f", direction.x, direction.y, stick->getVelocity());
    return text;
}

void Traced(kite_ui::Stage& stage, CCJoystick* stick) {
    stage.scene()->addChild(stick);
    stage.Name(stick, "joy");
    stage.Trace("stick", stick, [stick] { return StickText(stick); });
    stage.Trace("shown", stick, [stick] { return std::string(stick->isVisible() ? "1" : "0"); });
    stage.WaitFor([stick] {
        return stick->getBaseSprite()->IsResOk() && stick->getThumbSprite()->IsResOk();
    });
}

void BuildJoystickFixed(kite_ui::Stage& stage) {
    // Fixed before init, which would otherwise move the centre to the
    // first touch.
    CCJoystick* stick = new CCJoystick();
    stick->setFollowTouch(false);
    if (!stick->init(CCPoint(100, 100), 50, kJoystickPackage, "base", "thumb")) {
        stick->release();
        return;
    }
    stick->autorelease();
    Traced(stage, stick);
}
KITE_UI_SCENARIO(joystick_fixed, "a fixed joystick at (100, 100), radius 50", BuildJoystickFixed);

void BuildJoystickFollow(kite_ui::Stage& stage) {
    CCJoystick* stick = CCJoystick::Create(CCPoint(0, 0), 50, kJoystickPackage, "base", "thumb");
    if (stick) Traced(stage, stick);
}
KITE_UI_SCENARIO(joystick_follow, "a joystick that shows where a touch begins, radius 50", BuildJoystickFollow);

}  // namespace
