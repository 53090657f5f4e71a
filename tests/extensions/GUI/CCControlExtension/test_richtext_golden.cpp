// The rich label's picture: a 160 x 68 label over a dark grey box of its own
// size, at (20, 16) of a 200 x 100 target (the view is the target's size,
// so the label's scissor, taken in the view, falls on the target's pixels),
// with real DejaVu metrics. Four lines: red, bold green and blue text; a
// centred line with a stroke and a shadow; a right-aligned link on its
// nine-slice background followed by the 16 x 16 picture; and a last line
// that the clip to bounds cuts through at the label's bottom edge (without
// the clip its lower half shows on the black below). Text is rendered by
// the system's font library, whose anti-aliasing may move by a step between
// versions: a channel may differ by 8.
#include <gtest/gtest.h>

#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlRichLabel.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "tests/extensions/GUI/CCControlExtension/scale9_fixture.h"
#include "tests/extensions/GUI/offscreen_picture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlRichLabel;

constexpr int kTextTolerance = 8;
constexpr float kTargetW = 200, kTargetH = 100;

class RichTextGolden : public Scale9Test {
protected:
    RichTextGolden() {
        viewWidth = kTargetW;
        viewHeight = kTargetH;
    }
};

// Every picture shows its image and every link its background.
bool Arrived(CCControlRichLabel* label) {
    for (unsigned i = 0; i < label->getSubControlCount(); ++i) {
        CCNode* node = label->getSubControlByIndex(i);
        if (CCSpriteUI* picture = dynamic_cast<CCSpriteUI*>(node))
            if (!picture->IsResOk()) return false;
        if (extension::CCControlButton* link = dynamic_cast<extension::CCControlButton*>(node)) {
            CCUIResUser* background = dynamic_cast<CCUIResUser*>(
                link->getBackgroundSpriteForState(extension::CCControlStateNormal));
            if (!background || !background->IsResOk()) return false;
        }
    }
    return label->getSubControlCount() > 0;
}

TEST_F(RichTextGolden, Sample) {
    CCNode* holder = CCNode::create();
    scene->addChild(holder);
    CCLayerColor* ground = CCLayerColor::create(ccColor4B{60, 60, 60, 255}, 160, 68);
    ground->setPosition(CCPoint(-80, -34));
    holder->addChild(ground);
    CCControlRichLabel* label = CCControlRichLabel::create(
        CCSize(160, 68),
        "<font color='#FFFF4040'>Red</font> <font color='#FF40FF40'><b>Green</b></font> <font "
        "color='#FF4080FF'>blue</font><br>"
        "<hori_alignment value='centre'><stroke color='#FF0000C0' size='2'>stroke</stroke> <shadow "
        "color='#FF000000' size='2'>shadow</shadow></hori_alignment><br>"
        "<hori_alignment value='right'><a href='go' bg='/ui/scale9.csprite:plain'>link</a><img "
        "name='/ui/joystick.csprite' image='thumb' width='16' height='16'/></hori_alignment><br>"
        "the clip cuts this line");
    label->setDefaultFontName("DejaVu Sans");
    label->setDefaultFontSize(14);
    label->setPosition(CCPoint(-80, -34));
    label->setIsClipToBound(true);
    holder->addChild(label);
    // The images load on workers: frames until they are in, bounded in time.
    ASSERT_TRUE(TickUntil([&] { return Arrived(label); })) << "the fixtures' images did not arrive";
    Tick();
    EXPECT_MATCHES_GOLDEN_TOL(OffscreenPicture(holder, int(kTargetW), int(kTargetH)), "RichTextGolden.sample",
                              kTextTolerance);
}

}  // namespace
}  // namespace test
}  // namespace kite
