// The push button's states in one picture: three buttons side by side, in
// the normal, highlighted and disabled states, each state with its own
// nine-slice background (a 1-pixel dark frame round a fill: green, blue,
// grey, so a stretched or wrong-state background shows) and its own title
// colour (white, yellow, dark grey), the title stroke on. Drawn into an
// offscreen target whose origin is its centre and compared with a reviewed
// golden; the tolerance of 2 covers the rasteriser's anti-aliasing of the
// title's glyph edges, which may round differently on another FreeType.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kite/label_nodes/CCLabelTTF.h"
#include "tests/extensions/GUI/CCControlExtension/button_fixture.h"
#include "tests/extensions/GUI/offscreen_picture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlStateDisabled;
using extension::CCControlStateHighlighted;
using extension::CCControlStateNormal;
using extension::CCScale9Sprite;

class ButtonGolden : public ButtonTest {
protected:
    // A 12 x 12 nine-slice picture: a dark frame round `fill` (0xRRGGBBAA).
    CCScale9Sprite* Framed(uint32_t fill) {
        const int w = 12;
        std::vector<uint8_t> pixels(size_t(w) * w * 4);
        for (int y = 0; y < w; ++y)
            for (int x = 0; x < w; ++x) {
                const bool edge = x == 0 || y == 0 || x == w - 1 || y == w - 1;
                const uint32_t c = edge ? 0x101010FFu : fill;
                uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
                p[0] = uint8_t(c >> 24);
                p[1] = uint8_t(c >> 16);
                p[2] = uint8_t(c >> 8);
                p[3] = uint8_t(c);
            }
        CCTexture2D* texture = new CCTexture2D();
        texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, unsigned(w), unsigned(w),
                              CCSize(float(w), float(w)));
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        texture->release();
        return CCScale9Sprite::createWithSpriteFrame(sprite->displayFrame(), CCRect(4, 4, 4, 4));
    }
    CCControlButton* Make() {
        CCControlButton* button = CCControlButton::create("On", "Helvetica", 16);
        button->setBackgroundSpriteForState(Framed(0x2E9E44FFu), CCControlStateNormal);
        button->setBackgroundSpriteForState(Framed(0x2F5FD0FFu), CCControlStateHighlighted);
        button->setBackgroundSpriteForState(Framed(0x808080FFu), CCControlStateDisabled);
        button->setTitleColorForState(ccc3(255, 255, 255), CCControlStateNormal);
        button->setTitleColorForState(ccc3(255, 230, 0), CCControlStateHighlighted);
        button->setTitleColorForState(ccc3(60, 60, 60), CCControlStateDisabled);
        button->setPreferredSize(CCSize(56, 28));
        return button;
    }
};

TEST_F(ButtonGolden, States) {
    CCNode* row = CCNode::create();
    scene->addChild(row);
    CCControlButton* normal = Make();
    CCControlButton* pressed = Make();
    CCControlButton* off = Make();
    pressed->setHighlighted(true);
    off->setEnabled(false);
    const CCControlButton* buttons[] = {normal, pressed, off};
    for (int i = 0; i < 3; ++i) {
        CCControlButton* b = const_cast<CCControlButton*>(buttons[i]);
        b->setPosition(CCPoint(-64.0f + 64.0f * i, 0));
        row->addChild(b);
    }
    ASSERT_EQ(pressed->getState(), CCControlStateHighlighted);
    ASSERT_EQ(off->getState(), CCControlStateDisabled);
    Tick();
    EXPECT_MATCHES_GOLDEN_TOL(OffscreenPicture(row, 192, 40), "ButtonGolden.states", 2);
}

}  // namespace
}  // namespace test
}  // namespace kite
