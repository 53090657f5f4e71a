// The edit box.
//
//   editbox   a 300 x 60 edit box "box" at the window's centre (pixel
//             (480, 320)) on a dark nine-slice background, with a script
//             handler (2000), so the transcript shows every keyboard notice
//             and editing event it reports (trace key text: the box's text)
#include <cstdint>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCEditBox/CCEditBox.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/textures/CCTexture2D.h"
#include "tools/ui/ui_scenario.h"

namespace {

using kite::extension::CCEditBox;
using kite::extension::CCScale9Sprite;

CCScale9Sprite* DarkBackground() {
    const int w = 30, h = 30;
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 0x30;
        pixels[i + 3] = 0xFF;
    }
    kite::CCTexture2D* texture = new kite::CCTexture2D();
    texture->initWithData(pixels.data(), kite::kCCTexture2DPixelFormat_RGBA8888, unsigned(w), unsigned(h),
                          kite::CCSize(float(w), float(h)));
    kite::CCSprite* sprite = kite::CCSprite::createWithTexture(texture);
    texture->release();
    return CCScale9Sprite::createWithSpriteFrame(sprite->displayFrame());
}

void BuildEditBox(kite_ui::Stage& stage) {
    CCEditBox* box = CCEditBox::create(kite::CCSize(300, 60), DarkBackground());
    box->setPosition(kite::CCPoint(0, 0));
    box->setPlaceHolder("name");
    box->registerEditBoxScriptHandler(2000);
    stage.scene()->addChild(box);
    stage.Name(box, "box");
    stage.Trace("text", box, [box] { return std::string(box->getText()); });
}

}  // namespace

KITE_UI_SCENARIO(editbox, "an edit box with a script handler at the window's centre", BuildEditBox);
