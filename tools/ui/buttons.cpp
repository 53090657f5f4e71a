// The push buttons.
//
//   button_zoom    one push button "btn" at the window's centre (pixel
//                  (480, 320)): a "Press" title (Helvetica 24) on a grey
//                  nine-slice background, the press animation on (trace
//                  keys scale: the button's scale X, and hl: its highlight
//                  flag)
//   button_plain   the same with the press animation off
//   sprite_button  a sprite button "sbtn" at the window's centre on a grey
//                  120 x 48 sprite, the press animation on (same keys)
#include <cstdint>
#include <cstdio>
#include <string>

#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlSpriteButton.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "tools/ui/ui_scenario.h"

namespace {

using kite::CCSprite;
using kite::extension::CCControl;
using kite::extension::CCControlButton;
using kite::extension::CCControlSpriteButton;
using kite::extension::CCScale9Sprite;
using kite_ui::SolidSprite;

std::string Fixed3(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    return text;
}

void Watch(kite_ui::Stage& stage, CCControl* button, const char* name) {
    stage.scene()->addChild(button);
    stage.Control(button, name);
    stage.Trace("scale", button, [button] { return Fixed3(button->getScaleX()); });
    stage.Trace("hl", button, [button] { return std::string(button->isHighlighted() ? "1" : "0"); });
}

void BuildButton(kite_ui::Stage& stage, bool zoom) {
    CCSprite* grey = SolidSprite(30, 30, 0x707070FFu);
    CCScale9Sprite* background = CCScale9Sprite::createWithSpriteFrame(grey->displayFrame());
    CCControlButton* button = CCControlButton::create("Press", "Helvetica", 24);
    if (!button) return;
    if (background) button->setBackgroundSpriteForState(background, kite::extension::CCControlStateNormal);
    button->setZoomOnTouchDown(zoom);
    Watch(stage, button, "btn");
}

void BuildButtonZoom(kite_ui::Stage& stage) { BuildButton(stage, true); }
void BuildButtonPlain(kite_ui::Stage& stage) { BuildButton(stage, false); }
KITE_UI_SCENARIO(button_zoom, "a push button that shrinks while held, at the window's centre", BuildButtonZoom);
KITE_UI_SCENARIO(button_plain, "a push button without the press animation, at the window's centre", BuildButtonPlain);

void BuildSpriteButton(kite_ui::Stage& stage) {
    CCControlSpriteButton* button = CCControlSpriteButton::create(SolidSprite(120, 48, 0x707070FFu));
    if (!button) return;
    button->setTitleForState(kite::CCString::create("Press"), kite::extension::CCControlStateNormal);
    button->setPreferredSize(kite::CCSize(120, 48));
    Watch(stage, button, "sbtn");
}
KITE_UI_SCENARIO(sprite_button, "a sprite button that shrinks while held, at the window's centre", BuildSpriteButton);

}  // namespace
