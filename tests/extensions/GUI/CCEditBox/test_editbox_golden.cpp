// Pictures of a 300 x 60 edit box on a dark grey background, drawn alone
// into a 320 x 80 target over black: idle with its text (white, left,
// vertically centred), idle showing its placeholder (in its own colour,
// yellow), idle in secure entry (a dot a byte), and editing (the label
// standing for the field shows the typed text in the box colour, the idle
// labels hidden). Text is rendered by the system's font library, whose
// anti-aliasing may move by a step between versions: a channel may differ
// by 8.
#include <gtest/gtest.h>

#include "kite/sprite_nodes/CCSprite.h"
#include "kite/textures/CCTexture2D.h"
#include "tests/extensions/GUI/CCEditBox/editbox_fixture.h"
#include "tests/extensions/GUI/offscreen_picture.h"

namespace kite {
namespace test {
namespace {

using namespace extension;

constexpr int kTextTolerance = 8;

class EditBoxGolden : public EditBoxTest {
protected:
    CCEditBox* DarkBox() {
        const int w = 30, h = 30;
        std::vector<uint8_t> pixels(size_t(w) * h * 4, 0x40);
        for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xFF;
        CCTexture2D* texture = new CCTexture2D();
        texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, w, h, CCSize(w, h));
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        texture->release();
        CCEditBox* box = CCEditBox::create(CCSize(300, 60), CCScale9Sprite::createWithSpriteFrame(sprite->displayFrame()));
        box->setPlaceHolder("placeholder");
        box->setPlaceholderFontColor(ccc3(255, 220, 0));
        scene->addChild(box);
        return box;
    }
};

TEST_F(EditBoxGolden, IdleWithText) {
    CCEditBox* box = DarkBox();
    box->setText("Kite 42");
    Frame();
    EXPECT_MATCHES_GOLDEN_TOL(OffscreenPicture(box, 320, 80), "EditBoxGolden.idle_text", kTextTolerance);
}

TEST_F(EditBoxGolden, IdleWithThePlaceholder) {
    CCEditBox* box = DarkBox();
    box->setText("");
    Frame();
    EXPECT_MATCHES_GOLDEN_TOL(OffscreenPicture(box, 320, 80), "EditBoxGolden.idle_placeholder", kTextTolerance);
}

TEST_F(EditBoxGolden, IdlePassword) {
    CCEditBox* box = DarkBox();
    box->setInputFlag(kEditBoxInputFlagPassword);
    box->setText("pw\xC3\xA9");
    Frame();
    EXPECT_MATCHES_GOLDEN_TOL(OffscreenPicture(box, 320, 80), "EditBoxGolden.idle_password", kTextTolerance);
}

TEST_F(EditBoxGolden, Editing) {
    CCEditBox* box = DarkBox();
    box->setFontColor(ccc3(120, 200, 255));
    Tap(box);
    HostInput::insertText("typing");
    Frame();
    EXPECT_MATCHES_GOLDEN_TOL(OffscreenPicture(box, 320, 80), "EditBoxGolden.editing", kTextTolerance);
}

}  // namespace
}  // namespace test
}  // namespace kite
