// The push buttons under touches on a running director, stepped at 1/60 s:
// the press animation (shrink while held, the bounce on release and the
// touch-up sent at its end with its touch), zoom off, drags out and back in
// and past the threshold, a cancel, a second touch during a bounce, a scale
// change after the first press, a button disabled while held, the sprite
// button's own scale action and the targets it refuses; then clones, and
// seeded sequences of touches, enables and zoom switches that check every
// taken touch ends in exactly one touch-up or cancel event.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "kite/label_nodes/CCLabelTTF.h"
#include "tests/extensions/GUI/CCControlExtension/button_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlStateHighlighted;
using extension::CCControlStateNormal;
using Lines = std::vector<std::string>;

// One frame of a run: the button's scale and highlight after it, and what
// it sent in it.
struct Frame {
    float scale;
    bool highlighted;
    Lines heard;  // "ev=<n>"
    Lines at;     // the same with the location each carried
};

class ButtonTouch : public ButtonTest {
protected:
    // The button's centre for a 30 x 10 title: 46 x 14 with the margins.
    static constexpr float kX = 23;
    static constexpr float kY = 7;

    std::vector<Frame> Run(extension::CCControl* button, int frames) {
        std::vector<Frame> out;
        for (int i = 0; i < frames; ++i) {
            Tick();
            Lines at = Heard(true);
            Lines heard;
            for (const std::string& line : at) heard.push_back(line.substr(0, line.find(' ')));
            out.push_back({button->getScaleX(), button->isHighlighted(), heard, at});
        }
        return out;
    }
    // The frame (from 1) in which `line` was heard; 0 when never.
    static int FrameOf(const std::vector<Frame>& frames, const std::string& line) {
        for (size_t i = 0; i < frames.size(); ++i)
            for (const std::string& heard : frames[i].heard)
                if (heard == line) return int(i) + 1;
        return 0;
    }
    template <class B>
    B* Centred(B* button) {
        button->setPosition(CCPoint(32, 32));
        return button->getParent() ? button : Place(button);
    }
};

TEST_F(ButtonTouch, ZoomShrinksWhileHeldAndSendsTouchUpAfterTheBounce) {
    const struct {
        const char* name;
        bool sprite;
    } cases[] = {{"push button", false}, {"sprite button", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        extension::CCControl* button =
            c.sprite ? static_cast<extension::CCControl*>(
                           Centred(CCControlSpriteButton::create(BoxLabel::create(30, 10), CCSprite::create())))
                     : static_cast<extension::CCControl*>(
                           Centred(CCControlButton::create(BoxLabel::create(30, 10), extension::CCScale9Sprite::create())));
        fingers.Began({On(button, 1, kX, kY)});
        EXPECT_EQ(Heard(), Lines({"ev=1"}));
        EXPECT_TRUE(button->isHighlighted());
        std::vector<Frame> held = Run(button, 7);
        EXPECT_NEAR(held[6].scale, 0.9f, 1e-4) << "0.9 of the base in 0.1 s";

        fingers.Ended({On(button, 1, kX, kY)});
        EXPECT_TRUE(Heard().empty()) << "nothing until the bounce ends";
        std::vector<Frame> bounce = Run(button, 16);
        float peak = 0;
        for (const Frame& f : bounce) peak = std::max(peak, f.scale);
        EXPECT_NEAR(peak, 1.1f, 1e-4);
        const int up = FrameOf(bounce, "ev=32");
        EXPECT_GE(up, 11);
        EXPECT_LE(up, 13) << "0.2 s after the release";
        ASSERT_GT(up, 1);
        EXPECT_NE(bounce[up - 1].at[0], "ev=32 at=(0,0)") << "sent with the touch";
        EXPECT_TRUE(bounce[up - 2].highlighted) << "the highlight stays until the event";
        EXPECT_FALSE(bounce[up - 1].highlighted);
        EXPECT_NEAR(bounce.back().scale, 1.0f, 1e-4);
        button->removeFromParent();
    }
}

TEST_F(ButtonTouch, ZoomOffSendsAtOnceWithoutScaling) {
    CCControlButton* button = Centred(Button());
    button->setZoomOnTouchDown(false);
    fingers.Began({On(button, 1, kX, kY)});
    EXPECT_EQ(Heard(), Lines({"ev=1"}));
    Run(button, 3);
    fingers.Ended({On(button, 1, kX, kY)});
    EXPECT_EQ(Heard(), Lines({"ev=32"}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(button->getScaleX(), 1.0f);
}

TEST_F(ButtonTouch, DragsOutAndBackInWhileHeld) {
    CCControlButton* button = Centred(Button());
    fingers.Began({On(button, 1, kX, kY)});
    fingers.Moved({On(button, 1, -3, kY)});
    EXPECT_EQ(button->getState(), CCControlStateNormal) << "the state only";
    EXPECT_TRUE(button->isHighlighted());
    fingers.Moved({On(button, 1, -4, kY)});
    fingers.Moved({On(button, 1, 20, kY)});
    EXPECT_EQ(Heard(), Lines({"ev=1", "ev=16", "ev=16", "ev=2"}));

    // Far past the threshold inside a wide button: drags go on, the end is
    // outside.
    CCControlButton* wide = Centred(Button());
    wide->setPreferredSize(CCSize(400, 30));
    button->removeFromParent();
    fingers.Ended({On(wide, 1, 20, kY)});
    Run(wide, 20);
    Heard();
    fingers.Began({On(wide, 2, 10, 15)});
    fingers.Moved({On(wide, 2, 390, 15)});
    fingers.Moved({On(wide, 2, 380, 15)});
    EXPECT_TRUE(wide->isHighlighted());
    fingers.Ended({On(wide, 2, 380, 15)});
    std::vector<Frame> end = Run(wide, 16);
    EXPECT_GT(FrameOf(end, "ev=64"), 0);
    EXPECT_EQ(FrameOf(end, "ev=32"), 0);
}

TEST_F(ButtonTouch, CancelLeavesTheButtonShrunkAndSendsCancelWithTheTouch) {
    CCControlButton* button = Centred(Button());
    fingers.Began({On(button, 1, kX, kY)});
    Run(button, 3);
    Heard();
    fingers.Cancelled({On(button, 1, 10, kY)});
    const Lines cancel = Heard(true);
    ASSERT_EQ(cancel.size(), 1u);
    EXPECT_EQ(cancel[0].substr(0, 7), "ev=128 ");
    EXPECT_NE(cancel[0], "ev=128 at=(0,0)") << "sent with the touch";
    EXPECT_EQ(button->getState(), CCControlStateNormal);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->isPushed());
    std::vector<Frame> after = Run(button, 30);
    EXPECT_NEAR(after.back().scale, 0.9f, 1e-4);
    for (const Frame& f : after) EXPECT_TRUE(f.heard.empty());
}

// A touch that comes down while the release bounce of an outside release
// runs: the bounce's own event (touch up outside, with the first touch) is
// delivered, once, before the new touch's down.
TEST_F(ButtonTouch, SecondTouchDuringBounceDeliversTheFirstTouchsOwnEvent) {
    CCControlButton* button = Centred(Button());
    fingers.Began({On(button, 1, kX, kY)});
    Run(button, 8);
    fingers.Moved({On(button, 1, -3, kY)});
    fingers.Ended({On(button, 1, -3, kY)});
    Heard();
    Run(button, 3);
    fingers.Began({On(button, 2, 40, kY)});
    Lines heard = Heard(true);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].substr(0, 6), "ev=64 ") << heard[0];
    EXPECT_NE(heard[0], "ev=64 at=(0,0)");
    EXPECT_EQ(heard[1].substr(0, 5), "ev=1 ");
    fingers.Ended({On(button, 2, 40, kY)});
    std::vector<Frame> rest = Run(button, 20);
    Lines later;
    for (const Frame& f : rest) later.insert(later.end(), f.heard.begin(), f.heard.end());
    EXPECT_EQ(later, Lines({"ev=32"})) << "the first bounce delivers nothing more";
}

TEST_F(ButtonTouch, BaseScaleIsTakenOnceAndDisablingWhileHeldStillDelivers) {
    CCControlButton* button = Centred(Button());
    fingers.Began({On(button, 1, kX, kY)});
    fingers.Ended({On(button, 1, kX, kY)});
    Run(button, 20);
    Heard();
    button->setScale(2);
    fingers.Began({On(button, 1, kX / 2, kY / 2)});
    std::vector<Frame> held = Run(button, 8);
    EXPECT_NEAR(held.back().scale, 0.9f, 1e-4) << "the base read at the first press stays";

    // Disabled while held: the short settle alone, then the event.
    button->setEnabled(false);
    fingers.Ended({On(button, 1, kX / 2, kY / 2)});
    std::vector<Frame> settle = Run(button, 6);
    const int up = FrameOf(settle, "ev=32");
    EXPECT_GE(up, 2);
    EXPECT_LE(up, 4) << "0.05 s";
    EXPECT_NEAR(settle.back().scale, 1.0f, 1e-4);
}

// A button taken off the scene while a finger holds it (its panel closed
// without cleanup) hears no end of that finger: put back, it looks as at
// rest and takes the next tap as any other.
TEST_F(ButtonTouch, AButtonTakenOffMidPressIsAtRestWhenPutBack) {
    const struct {
        const char* name;
        bool sprite;
        bool zoom;
    } cases[] = {{"push button", false, true}, {"sprite button", true, true}, {"push button, zoom off", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        extension::CCControl* button =
            c.sprite ? static_cast<extension::CCControl*>(
                           Centred(CCControlSpriteButton::create(BoxLabel::create(30, 10), CCSprite::create())))
                     : static_cast<extension::CCControl*>(Centred(Button()));
        if (!c.sprite) static_cast<CCControlButton*>(button)->setZoomOnTouchDown(c.zoom);
        fingers.Began({On(button, 1, kX, kY)});
        Run(button, 4);
        button->retain();
        button->removeFromParentAndCleanup(false);
        fingers.Ended({On(button, 1, kX, kY)});
        scene->addChild(button);
        button->release();
        std::vector<Frame> back = Run(button, 20);
        EXPECT_NEAR(back.back().scale, 1.0f, 1e-4);
        EXPECT_FALSE(back.back().highlighted);
        EXPECT_EQ(button->getState(), CCControlStateNormal);
        for (const Frame& f : back) EXPECT_TRUE(f.heard.empty());
        Heard();
        fingers.Began({On(button, 2, kX, kY)});
        fingers.Ended({On(button, 2, kX, kY)});
        std::vector<Frame> tap = Run(button, 20);
        EXPECT_GT(FrameOf(tap, "ev=32"), 0) << "the next tap is a tap";
        EXPECT_FALSE(tap.back().highlighted);
        button->removeFromParent();
    }
}

TEST_F(ButtonTouch, ScaleActionsDeliverOnlyToTheirOwnButtonClass) {
    CCControlButton* nine = Centred(Button());
    CCControlSpriteButton* plain = Centred(CCControlSpriteButton::create(BoxLabel::create(30, 10), CCSprite::create()));
    CCNode* node = CCNode::create();
    scene->addChild(node);
    CCTouch* touch = new CCTouch();
    const struct {
        const char* name;
        CCNode* target;
        bool sprite;
    } cases[] = {{"sprite action on a plain node", node, true},
                 {"sprite action on a push button", nine, true},
                 {"push action on a sprite button", plain, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCAction* action = nullptr;
        if (c.sprite) {
            CCSpriteButtonScaleAction* a = CCSpriteButtonScaleAction::create(32, touch, 0.05f, 1);
            a->CCButtonScaleEndCallBack(true);
            action = a;
        } else {
            CCButtonScaleAction* a = CCButtonScaleAction::create(32, touch, 0.05f, 1);
            a->CCButtonScaleEndCallBack(true);
            action = a;
        }
        c.target->runAction(action);
        for (const Frame& f : Run(nine, 6)) EXPECT_TRUE(f.heard.empty());
    }
    CCSpriteButtonScaleAction* own = CCSpriteButtonScaleAction::create(32, touch, 0.05f, 1);
    own->CCButtonScaleEndCallBack(true);
    plain->runAction(own);
    Lines delivered;
    for (const Frame& f : Run(plain, 6)) delivered.insert(delivered.end(), f.heard.begin(), f.heard.end());
    EXPECT_EQ(delivered, Lines({"ev=32"}));
    CCSpriteButtonScaleAction* unarmed = CCSpriteButtonScaleAction::create(32, touch, 0.05f, 1);
    plain->runAction(unarmed);
    CCSpriteButtonScaleAction* zero = CCSpriteButtonScaleAction::create(0, touch, 0.05f, 1);
    zero->CCButtonScaleEndCallBack(true);
    plain->runAction(zero);
    for (const Frame& f : Run(plain, 6)) EXPECT_TRUE(f.heard.empty()) << "neither an unarmed action nor event 0 delivers";
    touch->release();
}

// A handler that takes the button off the scene (and so stops its actions)
// while the delayed touch-up is being delivered from inside the action's
// own stop, with nothing else holding the button.
class Remover : public CCObject {
public:
    void On(CCObject* sender, unsigned int) {
        ++calls;
        static_cast<CCNode*>(sender)->removeFromParentAndCleanup(true);
    }
    int calls = 0;
};

TEST_F(ButtonTouch, HandlerMayDropTheButtonDuringTheDelayedTouchUp) {
    Remover remover;
    for (bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted ? "delivered by the next touch" : "delivered at the bounce's end");
        CCControlButton* button = Centred(Button());
        button->addTargetWithActionForControlEvents(
            &remover, static_cast<extension::SEL_CCControlHandler>(&Remover::On),
            extension::CCControlEventTouchUpInside);
        const int before = remover.calls;
        fingers.Began({On(button, 1, kX, kY)});
        fingers.Ended({On(button, 1, kX, kY)});
        if (interrupted) {
            Tick(3);
            fingers.Began({On(button, 2, kX, kY)});
            fingers.Ended({On(button, 2, kX, kY)});
        }
        Tick(20);
        EXPECT_EQ(remover.calls, before + 1);
        Heard();
    }
}

using ButtonClone = ButtonTest;

TEST_F(ButtonClone, NormalOnlySourceGivesOwnCopiesForEveryState) {
    CCControlButton* source = CCControlButton::create("Go", "Helvetica", 12);
    Place(source);
    source->setTitleStrokeColor(ccc3(1, 2, 3));
    source->setTitleStrokeSize(4);
    source->setIsTitleStroke(false);
    source->setIsTitleShadow(true);
    source->setTitleShadoweSize(5);
    source->setMargins(20, 10);
    source->setPreferredSize(CCSize(100, 50));

    CCControlButton* copy = dynamic_cast<CCControlButton*>(source->clone(nullptr));
    ASSERT_NE(copy, nullptr);
    std::vector<CCObject*> seen;
    for (unsigned int state : {1u, 2u, 4u, 8u}) {
        SCOPED_TRACE(state);
        CCObject* background = copy->getBackgroundSpriteDispatchTable()->objectForKey(int(state));
        CCObject* label = copy->getTitleLabelDispatchTable()->objectForKey(int(state));
        ASSERT_NE(background, nullptr) << "an entry of its own";
        ASSERT_NE(label, nullptr);
        EXPECT_NE(background, source->getBackgroundSpriteForState(state));
        EXPECT_NE(label, source->getTitleLabelForState(state));
        for (CCObject* other : seen) {
            EXPECT_NE(other, background);
            EXPECT_NE(other, label);
        }
        seen.push_back(background);
        seen.push_back(label);
        EXPECT_STREQ(copy->getTitleForState(state)->getCString(), "Go");
        EXPECT_EQ(static_cast<CCNode*>(label)->getParent(), copy);
    }
    EXPECT_EQ(copy->getTitleStrokeColor().b, 3);
    EXPECT_EQ(copy->getTitleStrokeSize(), 4);
    EXPECT_FALSE(copy->getIsTitleStroke());
    EXPECT_FALSE(copy->getIsTitleShadow());
    EXPECT_EQ(copy->getTitleShadowSize(), 1);
    EXPECT_EQ(copy->getHorizontalMargin(), 8);
    EXPECT_EQ(copy->getVerticalMargin(), 2);
    EXPECT_EQ(copy->getPreferredSize().width, 0);
    EXPECT_TRUE(copy->doesAdjustBackgroundImage());

    CCControlSpriteButton* sprite = Place(CCControlSpriteButton::create(BoxLabel::create(30, 10), CCSprite::create()));
    CCControlSpriteButton* twin = dynamic_cast<CCControlSpriteButton*>(sprite->clone(nullptr));
    ASSERT_NE(twin, nullptr);
    EXPECT_NE(twin->getBackgroundSpriteForState(4), sprite->getBackgroundSprite());
    EXPECT_EQ(source->clone(CCNode::create()), nullptr) << "no button to copy into";
}

// Seeded runs of one finger at a time: down, moves in and out, up, cancel,
// second touches during bounces, enable and disable, zoom on and off,
// stepped by random tick counts. Even touches stay left of the centre (in
// and out), odd ones right of it, so the side of an event's location says
// which touch it belongs to whatever the button's scale. Every taken touch
// ends in exactly one of 32, 64 or 128 with its own touch; 0.25 s after the
// last one the highlight is off and the scale is as the last end left it.
class ButtonPressInvariants : public ButtonTouch {
protected:
    void Go(int seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        auto pick = [&random](int n) { return int(random() % unsigned(n)); };
        CCControlButton* button = Centred(Button());
        int touches = 0;
        bool down = false;
        int pending[2] = {0, 0};  // taken touches without their end, by side
        enum { kNone, kZoomEnd, kZoomCancel, kOther } last = kNone;
        auto Check = [&]() {
            for (const std::string& line : Heard(true)) {
                const int event = std::atoi(line.c_str() + 3);
                const float x = std::strtof(line.c_str() + line.find('(') + 1, nullptr);
                const int side = x < kX ? 0 : 1;
                if (event == 1) ++pending[side];
                if (event == 32 || event == 64 || event == 128) {
                    ASSERT_GT(pending[side], 0) << "an end without its touch: " << line;
                    --pending[side];
                }
            }
        };
        auto Point = [&](bool inside) {
            const float x = touches % 2 == 0 ? (inside ? 8.f : -20.f) : (inside ? 38.f : 66.f);
            return On(button, 1, x, kY);
        };
        auto End = [&](bool cancel, bool inside) {
            const bool taken = button->isPushed();
            const bool zoom = button->getZoomOnTouchDown();
            const bool shrinks = zoom && button->isEnabled();
            if (cancel)
                fingers.Cancelled({Point(inside)});
            else
                fingers.Ended({Point(inside)});
            if (taken) last = cancel ? (shrinks ? kZoomCancel : kOther) : (zoom ? kZoomEnd : kOther);
            down = false;
            ++touches;
        };
        for (int step = 0; step < 60; ++step) {
            switch (pick(8)) {
                case 0:
                    if (!down) {
                        fingers.Began({Point(true)});
                        down = true;
                    }
                    break;
                case 1:
                    if (down) fingers.Moved({Point(pick(2) == 0)});
                    break;
                case 2:
                case 3:
                    if (down) End(false, pick(3) != 0);
                    break;
                case 4:
                    if (down) End(true, true);
                    break;
                case 5:
                    button->setEnabled(pick(4) != 0);
                    break;
                case 6:
                    button->setZoomOnTouchDown(pick(3) != 0);
                    break;
                default:
                    break;
            }
            Check();
            if (HasFatalFailure()) return;
            for (int t = pick(9); t > 0; --t) Tick();
            Check();
            if (HasFatalFailure()) return;
        }
        if (down) End(false, true);
        Tick(15);
        Check();
        EXPECT_EQ(pending[0] + pending[1], 0) << "a taken touch without its end";
        EXPECT_FALSE(button->isHighlighted());
        if (last == kZoomEnd) {
            EXPECT_NEAR(button->getScaleX(), 1.0f, 1e-4);
        }
        if (last == kZoomCancel) {
            EXPECT_NEAR(button->getScaleX(), 0.9f, 1e-4);
        }
        button->removeFromParent();
    }
};

TEST_F(ButtonPressInvariants, Random) {
    const int rounds = std::getenv("KITE_SOAK") ? 400 : 40;
    for (int seed = 1; seed <= rounds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Go(seed);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
