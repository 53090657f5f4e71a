// The toggles and value bars.
//
//   radio_two_layers  radio buttons "r1" and "r2" in one layer and "r3" in
//                     another, all of group 1, each a 60 x 60 box with no
//                     title, centred at pixels (200, 200), (400, 200) and
//                     (200, 500) (trace key selected: the three flags, as
//                     "r1r2r3" digits)
//   check_box         a check button "cb", a 30 x 30 box with a 60 x 20
//                     title, its box centred at pixel (480, 320) (trace key
//                     selected)
//   slider            a slider "s" of 200 x 20 centred in the window (track
//                     pixels 380 to 580 across, rows 310 to 330) with a
//                     20 x 30 thumb (trace key value)
//
// Images are made in memory, one colour a part.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControlCheckButton.h"
#include "extensions/GUI/CCControlExtension/CCControlRadioButton.h"
#include "extensions/GUI/CCControlExtension/CCControlSlider.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/textures/CCTexture2D.h"
#include "tools/ui/ui_scenario.h"

namespace {

using kite::CCLabelTTF;
using kite::CCLayer;
using kite::CCPoint;
using kite::CCSprite;
using kite::CCTexture2D;
using kite::extension::CCControlCheckButton;
using kite::extension::CCControlRadioButton;
using kite::extension::CCControlSlider;
using kite::extension::CCScale9Sprite;
using kite_ui::SolidSprite;

CCScale9Sprite* Bar(int w, int h, uint32_t rgba) {
    CCSprite* image = SolidSprite(w, h, rgba);
    CCScale9Sprite* bar = CCScale9Sprite::create();
    bar->initWithBatchNode(kite::CCSpriteBatchNode::createWithTexture(image->getTexture(), 9),
                           kite::CCRect(0, 0, float(w), float(h)), false, kite::CCRect());
    return bar;
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The scene's point of a window pixel (origin at the window's centre, y up).
CCPoint Scene(kite_ui::Stage& stage, float x, float y) {
    return CCPoint(x - stage.width() / 2, stage.height() / 2 - y);
}

void BuildRadioTwoLayers(kite_ui::Stage& stage) {
    // Window-sized layers over the window: their own points are the
    // window's pixels, y up (a layer takes no touch outside itself).
    CCLayer* first = CCLayer::create();
    CCLayer* second = CCLayer::create();
    first->setPosition(Scene(stage, 0, stage.height()));
    second->setPosition(Scene(stage, 0, stage.height()));
    stage.scene()->addChild(first);
    stage.scene()->addChild(second);
    struct Place {
        const char* name;
        CCLayer* layer;
        float x, y;
    };
    const Place places[] = {{"r1", first, 200, 200}, {"r2", first, 400, 200}, {"r3", second, 200, 500}};
    std::vector<CCControlRadioButton*> buttons;
    for (const Place& p : places) {
        CCControlRadioButton* button = CCControlRadioButton::create(
            CCLabelTTF::create("", "Helvetica", 12, 0), SolidSprite(60, 60, 0x606060FFu), SolidSprite(20, 20, 0x20C040FFu));
        // Placed by its lower left corner.
        button->setPosition(CCPoint(p.x - 30, stage.height() - p.y - 30));
        p.layer->addChild(button);
        stage.Control(button, p.name);
        buttons.push_back(button);
    }
    stage.Trace("selected", buttons[0], [buttons] {
        std::string flags;
        for (CCControlRadioButton* b : buttons) flags += b->isSelected() ? "1" : "0";
        return flags;
    });
}
KITE_UI_SCENARIO(radio_two_layers, "three radio buttons of group 1 in two layers", BuildRadioTwoLayers);

void BuildCheckBox(kite_ui::Stage& stage) {
    CCControlCheckButton* button = CCControlCheckButton::create(
        CCLabelTTF::create("Sound", "Helvetica", 16, 0), SolidSprite(30, 30, 0x606060FFu), SolidSprite(12, 12, 0x20C040FFu));
    button->setPosition(Scene(stage, 465, 335));
    stage.scene()->addChild(button);
    stage.Control(button, "cb");
    stage.Trace("selected", button, [button] { return std::string(button->isSelected() ? "1" : "0"); });
}
KITE_UI_SCENARIO(check_box, "a check button with a title in the window's centre", BuildCheckBox);

void BuildSlider(kite_ui::Stage& stage) {
    CCControlSlider* slider =
        CCControlSlider::create(Bar(200, 20, 0x404040FFu), Bar(200, 20, 0xF08020FFu), SolidSprite(20, 30, 0xFFFFFFFFu));
    slider->setPosition(CCPoint(0, 0));
    stage.scene()->addChild(slider);
    stage.Control(slider, "s");
    stage.Trace("value", slider, [slider] { return Number(slider->getValue()); });
}
KITE_UI_SCENARIO(slider, "a slider from 0 to 1 in the window's centre", BuildSlider);

}  // namespace
