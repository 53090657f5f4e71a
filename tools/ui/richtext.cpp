// The rich label.
//
//   richtext_links   a 240 x 120 label "rich" whose top-left corner is at
//                    pixel (360, 260): Helvetica 24 text with two links,
//                    "quest" (split over the first two lines) and "shop",
//                    then the joystick fixture's 16 x 16 picture. The link
//                    handler is script handler 2000, so each tap on a link
//                    prints "call CCControlRichLabel::linkTouched s
//                    <target>". The lines, in pixels from the top left:
//                    "Ask the [quest give" at y 262-290 (the link's first
//                    half from x 462), "[r at the gate] or vis" at y
//                    294-322 (x 366-516), "it the [shop]" and the picture
//                    at y 326-354 (the link x 436-494).
#include "extensions/GUI/CCControlExtension/CCControlRichLabel.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "tools/ui/ui_scenario.h"

namespace {

using kite::extension::CCControlRichLabel;

// Laid out again after the picture's arrival, and showing it.
bool Settled(CCControlRichLabel* label) {
    if (label->getLayoutCount() < 2) return false;
    for (unsigned i = 0; i < label->getSubControlCount(); ++i) {
        kite::CCSpriteUI* picture = dynamic_cast<kite::CCSpriteUI*>(label->getSubControlByIndex(i));
        if (picture && !picture->IsResOk()) return false;
    }
    return true;
}

void BuildRichTextLinks(kite_ui::Stage& stage) {
    CCControlRichLabel* label = CCControlRichLabel::create(
        kite::CCSize(240, 120),
        "Ask the <a href='quest'>quest giver at the gate</a> or visit the <a href='shop'>shop</a><img "
        "name='/ui/joystick.csprite' image='thumb' width='16' height='16'/>");
    if (!label) return;
    label->setDefaultFontSize(24);
    label->setPosition(kite::CCPoint(-120, -60));
    label->addLinkTouchEventHandler(2000);
    stage.scene()->addChild(label);
    stage.Name(label, "rich");
    stage.WaitFor([label] { return Settled(label); });
}

KITE_UI_SCENARIO(richtext_links, "a rich label with two links, one split over two lines, and a picture",
                 BuildRichTextLinks);

}  // namespace
