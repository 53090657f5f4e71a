// The switch on a running director, touched through the dispatcher and
// stepped at 1/60 s. Its images: a 48 x 24 mask with cut corners and a clear
// slit down the middle, a green on image and a red off image (40 x 24, each
// with a marker bar on its outer edge) and a 16 x 24 blue thumb, so that the
// strip's place shows in a picture. Covered: the new switch's layout, a tap
// (one event, a 12-frame slide reusing one offscreen target, GL clean after
// every draw), drags ending on either side from either state and past
// either end, setOn to the same state, the disabled switch, cancelled taps
// and drags, the refusals (hidden ancestors, missing images) and clone; and
// goldens of the on, off and half-way pictures.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControlSwitch.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/misc_nodes/CCRenderTexture.h"
#include "tests/extensions/GUI/CCControlExtension/values_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlSwitch;
using extension::CCControlSwitchSprite;

// kOffPosition is the slider x at rest when off: -40 + 16/2 = -32. At rest when on it is 0.
const float kOnWidth = 40;
const float kThumbWidth = 16;
const float kOffPosition = -kOnWidth + kThumbWidth / 2;

// Clears 3 x 3 corners (columns 0..2 and 45..47, rows 0..2 and 21..23) and the two middle columns
// 23 and 24 of the 48 x 24 mask. Cleared pixels get 0x00000000u and every other pixel 0xFFFFFFFFu.
uint32_t MaskPixel(int x, int y) {
    const bool corner = (x < 3 || x > 44) && (y < 3 || y > 20);
    const bool slit = x == 23 || x == 24;
    return corner || slit ? 0x00000000u : 0xFFFFFFFFu;
}

class Switch : public ValuesTest {
protected:
    CCControlSwitch* Make() {
        // The arguments are the mask, the on image, the off image and the thumb. The on image's
        // marker is its columns 0..2, and the off image's marker is columns 37..39.
        CCControlSwitch* control = CCControlSwitch::create(
            Painted(48, 24, MaskPixel), Painted(40, 24, [](int x, int) { return x < 3 ? 0xFFFFFFFFu : 0x20C040FFu; }),
            Painted(40, 24, [](int x, int) { return x > 36 ? 0xFFFF00FFu : 0xD02020FFu; }),
            Solid(16, 24, 0x3050F0FFu));
        // Uses EXPECT rather than ASSERT because gtest's ASSERT can only be used in a function
        // returning void. Callers check for null themselves.
        EXPECT_NE(control, nullptr);
        if (!control) return nullptr;
        scene->addChild(control);
        journal.Listen(control);
        return control;
    }
    static CCControlSwitchSprite* Strip(CCControlSwitch* control) { return control->getSwitchSprite(); }
    // The strip's slide offset: 0 when resting on, kOffPosition when resting off.
    static float Slide(CCControlSwitch* control) { return Strip(control)->getSliderXPosition(); }
    // A frame, then GL's error flag, which must stay clear.
    void DrawnTick() {
        Tick();
        // glGetError reports and clears the error flag, so a failure points at the draw in this
        // frame.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    Journal journal;
};

TEST_F(Switch, ANewSwitchIsOnWithTheStripAtRestOnTheOnSide) {
    CCControlSwitch* control = Make();
    ASSERT_NE(control, nullptr);
    CCControlSwitchSprite* strip = Strip(control);
    EXPECT_STREQ(control->getTypeName(), "CCControlSwitch");
    EXPECT_STREQ(strip->getTypeName(), "CCControlSwitchSprite");
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(Slide(control), 0);
    EXPECT_EQ(strip->getOnPosition(), 0);
    EXPECT_EQ(strip->getOffPosition(), kOffPosition);
    EXPECT_EQ(control->getContentSize().width, 48);
    EXPECT_EQ(control->getContentSize().height, 24);
    EXPECT_EQ(strip->getContentSize().width, 48);
    // The strip is centred in the 48 x 24 switch, so its position is (24, 12).
    EXPECT_EQ(strip->getPosition().x, 24) << "the strip sits at the switch's centre";
    EXPECT_EQ(strip->getPosition().y, 12);
    // With the slide at 0, the on image's centre is half its width, 20.
    EXPECT_EQ(strip->getOnSprite()->getPosition().x, 20) << "the on image's left edge at the strip's";
    EXPECT_EQ(strip->getThumbSprite()->getPosition().x, kOnWidth) << "the thumb's centre at the on image's width";
    EXPECT_EQ(strip->getThumbSprite()->getPosition().y, 12);
    EXPECT_EQ(strip->getThumbSprite()->getParent(), strip);
    EXPECT_TRUE(strip->isFlipY());
    // The strip keeps two different texture locations, one for the image and one for the mask.
    EXPECT_NE(strip->getTextureLocation(), strip->getMaskLocation());
    EXPECT_TRUE(journal.lines.empty()) << "initialisation sends nothing";
    DrawnTick();
}

TEST_F(Switch, ATapTurnsItOffWithOneEventAndATwelveFrameSlideOnOneTarget) {
    CCControlSwitch* control = Make();
    ASSERT_NE(control, nullptr);
    // The strip's offscreen target is kept, to check that the slide reuses it.
    CCRenderTexture* target = Strip(control)->getRenderTarget();
    ASSERT_NE(target, nullptr);

    fingers.Began({On(control, 1, 30, 12)});
    EXPECT_EQ(Strip(control)->getThumbSprite()->getColor().r, 166) << "grey while held";
    fingers.Ended({On(control, 1, 30, 12)});
    EXPECT_EQ(Strip(control)->getThumbSprite()->getColor().r, 255);
    // hasMoved stays false, since the finger began and ended at the same place.
    EXPECT_FALSE(control->isOn()) << "the state changes at the slide's start";
    EXPECT_FALSE(control->hasMoved());
    EXPECT_EQ(journal.Take(), Lines{"ev=256"});

    // The tween's first step shows its start; then 0.2 s of frames move it.
    float last = Slide(control);
    int moves = 0;
    for (int frame = 1; frame <= 20; ++frame) {
        DrawnTick();
        EXPECT_LE(Slide(control), last) << "frame " << frame;
        // The comparison adds 1 for a frame that moved and 0 otherwise.
        moves += Slide(control) != last;
        last = Slide(control);
    }
    EXPECT_EQ(moves, 12) << "0.2 s at 60 frames a second";
    EXPECT_EQ(Slide(control), kOffPosition);
    // The thumb follows the slide: 40 + -32 = 8.
    EXPECT_EQ(Strip(control)->getThumbSprite()->getPosition().x, kOnWidth + kOffPosition);
    EXPECT_EQ(Strip(control)->getRenderTarget(), target) << "no new offscreen target after the first layout";
    EXPECT_TRUE(journal.lines.empty()) << "the slide itself sends nothing";
}

TEST_F(Switch, ADragEndsOnTheSideWhereTheFingerIsLifted) {
    struct Case {
        bool startOn;
        float endX;
        bool on;
        float rest;
    };
    // The middle of the 48-wide strip is 24: at or right of it is on.
    const Case cases[] = {
        {true, 23, false, kOffPosition},
        {true, 24, true, 0},
        {false, 40, true, 0},
        {false, 10, false, kOffPosition},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.startOn) + " to x " + std::to_string(c.endX));
        CCControlSwitch* control = Make();
        ASSERT_NE(control, nullptr);
        if (!c.startOn) {
            control->setOn(false);
            // Thirteen frames let the 12-frame slide finish before the drag.
            Tick(13);
        }
        journal.Take();
        fingers.Began({On(control, 1, 30, 12)});
        // The drag passes through a midpoint, so the switch sees a move before the final place and
        // hasMoved turns true.
        fingers.Moved({On(control, 1, (30 + c.endX) / 2, 12)});
        fingers.Moved({On(control, 1, c.endX, 12)});
        EXPECT_TRUE(control->hasMoved());
        fingers.Ended({On(control, 1, c.endX, 12)});
        EXPECT_EQ(control->isOn(), c.on);
        EXPECT_EQ(journal.Take(), Lines{"ev=256"});
        Tick(13);
        EXPECT_EQ(Slide(control), c.rest);
        control->removeFromParent();
    }
}

TEST_F(Switch, DraggingPastEitherEndHoldsTheStripThere) {
    CCControlSwitch* control = Make();
    ASSERT_NE(control, nullptr);
    fingers.Began({On(control, 1, 30, 12)});
    // The slide follows the finger's distance from where it began at 30, clamped to
    // kOffPosition..0. At 130 it would be +100, so it is held at 0; at -500 it is held at -32.
    fingers.Moved({On(control, 1, 130, 12)});
    EXPECT_EQ(Slide(control), 0) << "right of the on end";
    fingers.Moved({On(control, 1, -500, 12)});
    EXPECT_EQ(Slide(control), kOffPosition) << "left of the off end";
    // The off image's centre is 40 + 20 past the slide, so 60 - 32 = 28.
    EXPECT_EQ(Strip(control)->getOffSprite()->getPosition().x, kOnWidth + 20 + kOffPosition);
    fingers.Moved({On(control, 1, 20, 12)});
    // 20 - 30 = -10, measured from the began point even after the clamps.
    EXPECT_EQ(Slide(control), -10) << "the strip follows the finger from where it took it";
    // The finger lifts at 20, left of the middle at 24, so the switch ends off.
    fingers.Ended({On(control, 1, 20, 12)});
    EXPECT_FALSE(control->isOn());
    Strip(control)->setSliderXPosition(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Slide(control), 0) << "not a number rests the strip on the on side";
}

TEST_F(Switch, SetOnToTheSameStateStillSlidesFromWhereTheStripIsAndSends) {
    CCControlSwitch* control = Make();
    ASSERT_NE(control, nullptr);
    control->setOn(false);
    // Six of the 12 frames leave the strip between the two rest places.
    Tick(6);
    const float halfway = Slide(control);
    EXPECT_LT(halfway, 0);
    EXPECT_GT(halfway, kOffPosition);
    // Only the two-argument form is called here. It starts a second slide while the first runs,
    // and each setOn call sends one event.
    control->setOn(false, true);
    EXPECT_EQ(Strip(control)->numberOfRunningActions(), 2u) << "the running slide goes on beside the new one";
    EXPECT_EQ(journal.Take(), (Lines{"ev=256", "ev=256"}));
    Tick(13);
    EXPECT_EQ(Slide(control), kOffPosition);

    // At rest and already off, setOn still starts one new slide and sends an event.
    control->setOn(false);
    EXPECT_EQ(journal.Take(), Lines{"ev=256"}) << "at rest and unchanged, it still reports";
    EXPECT_EQ(Strip(control)->numberOfRunningActions(), 1u);
}

TEST_F(Switch, ADisabledSwitchRefusesTouchesIsHalfFadedAndStillTakesSetOn) {
    CCControlSwitch* control = Make();
    ASSERT_NE(control, nullptr);
    control->setEnabled(false);
    EXPECT_FALSE(control->isEnabled());
    // Disabling halves the strip's opacity to 128 but leaves the control state at normal.
    EXPECT_EQ(control->getState(), extension::CCControlStateNormal) << "only the flag changes";
    EXPECT_EQ(Strip(control)->getOpacity(), 128);
    TapOn(control, 30, 12);
    EXPECT_TRUE(control->isOn());
    EXPECT_TRUE(journal.lines.empty());
    // A disabled switch still takes setOn from code and reports it.
    control->setOn(false);
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(journal.Take(), Lines{"ev=256"});
    control->setEnabled(true);
    EXPECT_EQ(Strip(control)->getOpacity(), 255);
    TapOn(control, 30, 12);
    EXPECT_TRUE(control->isOn());
}

TEST_F(Switch, ACancelledTouchEndsLikeAnEndedOne) {
    CCControlSwitch* control = Make();
    ASSERT_NE(control, nullptr);
    fingers.Began({On(control, 1, 30, 12)});
    // A cancel is handled like an end: a tap that is cancelled still turns the switch off, and the
    // thumb's colour comes back.
    fingers.Cancelled({On(control, 1, 30, 12)});
    EXPECT_FALSE(control->isOn()) << "a cancelled tap toggles";
    EXPECT_EQ(journal.Take(), Lines{"ev=256"}) << "and no cancel event";
    EXPECT_EQ(Strip(control)->getThumbSprite()->getColor().g, 255);
    // Lets the slide finish before the drag.
    Tick(13);

    fingers.Began({On(control, 1, 10, 12)});
    // The drag ends at 40, right of the middle, so the cancel turns the switch on again.
    fingers.Moved({On(control, 1, 40, 12)});
    fingers.Cancelled({On(control, 1, 40, 12)});
    EXPECT_TRUE(control->isOn()) << "a cancelled drag ends on the finger's side";
    EXPECT_EQ(journal.Take(), Lines{"ev=256"});
}

TEST_F(Switch, ASwitchUnderAHiddenAncestorTakesNoTouch) {
    CCNode* parent = CCNode::create();
    scene->addChild(parent);
    CCControlSwitch* control = Make();
    ASSERT_NE(control, nullptr);
    // Moves the switch under a node that is then hidden. Unlike the stepper tests, a hidden
    // ancestor stops the switch from taking the tap.
    control->removeFromParentAndCleanup(false);
    parent->addChild(control);
    parent->setVisible(false);
    TapOn(control, 30, 12);
    EXPECT_TRUE(control->isOn());
    EXPECT_TRUE(journal.lines.empty());
}

TEST_F(Switch, MissingImagesAreNamedAndNoSwitchIsMade) {
    struct Case {
        bool mask, on, off, thumb;
        const char* line;
    };
    const Case cases[] = {
        {false, true, true, true, "assertion failed:(maskSprite) Mask must not be nil."},
        {true, false, true, true, "assertion failed:(onSprite) onSprite must not be nil."},
        {true, true, false, true, "assertion failed:(offSprite) offSprite must not be nil."},
        {true, true, true, false, "assertion failed:(thumbSprite) thumbSprite must not be nil."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        log.Clear();
        // The same 8 x 8 image fills every slot that is present in a case.
        CCSprite* image = Solid(8, 8, 0xFFFFFFFFu);
        EXPECT_EQ(CCControlSwitch::create(c.mask ? image : nullptr, c.on ? image : nullptr, c.off ? image : nullptr,
                                          c.thumb ? image : nullptr),
                  nullptr);
        EXPECT_TRUE(log.Contains(c.line));
        // One missing image gives exactly one line, and create returns null. With all four
        // missing, there are four lines.
        EXPECT_EQ(log.Count(), 1u);
    }
    log.Clear();
    EXPECT_EQ(CCControlSwitch::create(nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(log.Count(), 4u) << "every missing image is named";
}

// The layout visits the on and off images and labels outside the strip's
// children: one that draws the strip (the strip, the switch, a node above
// them) is refused with the setter's line and the strip keeps its own; and
// no image or label it keeps can take the switch below itself.
TEST_F(Switch, TheImagesItKeepsNeitherDrawItNorHoldIt) {
    CCControlSwitch* control = Make();
    ASSERT_NE(control, nullptr);
    CCControlSwitchSprite* strip = Strip(control);
    // Labels are set first, so the label setters have a node of their own to keep.
    CCLabelTTF* onLabel = CCLabelTTF::create("on", "Arial", 8, 0);
    CCLabelTTF* offLabel = CCLabelTTF::create("off", "Arial", 8, 0);
    strip->setOnLabel(onLabel);
    strip->setOffLabel(offLabel);
    struct Case {
        const char* setter;
        const char* what;
        void (*set)(CCControlSwitchSprite* strip, CCNode* node);
        CCNode* (*get)(CCControlSwitchSprite* strip);
    };
    const Case cases[] = {
        {"CCControlSwitchSprite::setOnSprite", "sprite",
         [](CCControlSwitchSprite* t, CCNode* n) { t->setOnSprite(static_cast<CCSprite*>(n)); },
         [](CCControlSwitchSprite* t) -> CCNode* { return t->getOnSprite(); }},
        {"CCControlSwitchSprite::setOffSprite", "sprite",
         [](CCControlSwitchSprite* t, CCNode* n) { t->setOffSprite(static_cast<CCSprite*>(n)); },
         [](CCControlSwitchSprite* t) -> CCNode* { return t->getOffSprite(); }},
        {"CCControlSwitchSprite::setOnLabel", "label",
         [](CCControlSwitchSprite* t, CCNode* n) { t->setOnLabel(static_cast<CCLabelTTF*>(n)); },
         [](CCControlSwitchSprite* t) -> CCNode* { return t->getOnLabel(); }},
        {"CCControlSwitchSprite::setOffLabel", "label",
         [](CCControlSwitchSprite* t, CCNode* n) { t->setOffLabel(static_cast<CCLabelTTF*>(n)); },
         [](CCControlSwitchSprite* t) -> CCNode* { return t->getOffLabel(); }},
    };
    // Sprites and labels above the strip, each of the setter's own type.
    CCSprite* aboveSprite = Solid(8, 8, 0xFFFFFFFFu);
    CCLabelTTF* aboveLabel = CCLabelTTF::create("top", "Arial", 8, 0);
    CCSprite* middle = Solid(8, 8, 0xFFFFFFFFu);
    aboveLabel->addChild(aboveSprite);
    aboveSprite->addChild(middle);
    control->removeFromParentAndCleanup(false);
    middle->addChild(control);
    scene->addChild(aboveLabel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setter);
        // The node the strip keeps now. After each refused setter call the getter must still
        // return it, and it is then tried as a parent.
        CCNode* own = c.get(strip);
        const bool label = std::string(c.what) == "label";
        for (CCNode* node : label ? std::vector<CCNode*>{aboveLabel}
                                  : std::vector<CCNode*>{strip, aboveSprite, middle}) {
            log.Clear();
            c.set(strip, node);
            EXPECT_TRUE(log.Contains(std::string(c.setter) + ": the " + c.what +
                                     " draws the switch itself (the node, an ancestor or a node kept by one)"));
            EXPECT_EQ(c.get(strip), own);
        }
        // What it keeps cannot take the switch, or a node holding it.
        control->retain();
        middle->removeChild(control, false);
        CCNode* holder = CCNode::create();
        // The second pass first puts the switch under a new holder node, so adding that holder
        // under the kept node would also put the switch below itself.
        for (CCNode* node : {static_cast<CCNode*>(control), holder}) {
            if (node == holder) holder->addChild(control);
            log.Clear();
            own->addChild(node);
            EXPECT_TRUE(log.Contains("a node can't be added under itself"));
            EXPECT_EQ(node->getParent(), nullptr);
        }
        holder->removeChild(control, false);
        middle->addChild(control);
        control->release();
    }
    // After all the refusals the layout still works: 15 drawn frames carry the slide to the off
    // rest.
    control->setOn(false);
    for (int i = 0; i < 15; ++i) DrawnTick();
    EXPECT_EQ(Slide(control), kOffPosition);
}

TEST_F(Switch, CloneIsRefusedWithALine) {
    CCControlSwitch* control = Make();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->clone(nullptr), nullptr);
    // The expected line is copied character for character from the library's assertion text.
    EXPECT_TRUE(log.Contains("assertion failed:(false) clone is not implemeted in CCControlSwitch"));
}

TEST_F(Switch, ResizingLaysTheStripOutAgain) {
    CCControlSwitch* control = Make();
    ASSERT_NE(control, nullptr);
    // Moves the on image away, so the resize's fresh layout can be seen putting it back at 20.
    Strip(control)->getOnSprite()->setPosition(CCPointZero);
    control->setContentSize(CCSize(60, 30));
    EXPECT_EQ(Strip(control)->getOnSprite()->getPosition().x, 20);
}

// The switch at the window's centre over a dark grey backdrop: the mask's
// cut corners and slit show the backdrop, the strip shows which image lies
// under the mask and where the thumb is.
class SwitchGolden : public Switch {
protected:
    CCControlSwitch* Staged() {
        // A window-sized layer shifted by half the window, so that the scene's origin, where the
        // switch is placed, is the window's centre.
        CCLayerColor* backdrop = CCLayerColor::create(ccc4(40, 40, 40, 255), kWidth, kHeight);
        backdrop->setPosition(CCPoint(-kWidth / 2, -kHeight / 2));
        scene->addChild(backdrop);
        CCControlSwitch* control = Make();
        if (control) control->setPosition(CCPointZero);
        return control;
    }
};

TEST_F(SwitchGolden, On) {
    ASSERT_NE(Staged(), nullptr);
    DrawnTick();
    // One drawn frame renders the new switch before the capture.
    EXPECT_MATCHES_GOLDEN(Capture(), "SwitchGolden.on");
}

TEST_F(SwitchGolden, Off) {
    CCControlSwitch* control = Staged();
    ASSERT_NE(control, nullptr);
    control->setOn(false);
    // Thirteen frames finish the slide, and a drawn frame then shows the rest position.
    Tick(13);
    DrawnTick();
    EXPECT_MATCHES_GOLDEN(Capture(), "SwitchGolden.off");
}

TEST_F(SwitchGolden, MidSlide) {
    CCControlSwitch* control = Staged();
    ASSERT_NE(control, nullptr);
    control->setOn(false);
    // Six frames leave the strip part way along its 12-frame slide when the drawn frame captures
    // it.
    Tick(6);
    DrawnTick();
    EXPECT_MATCHES_GOLDEN(Capture(), "SwitchGolden.midslide");
}

}  // namespace
}  // namespace test
}  // namespace kite
