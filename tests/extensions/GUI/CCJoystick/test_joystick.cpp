// The joystick on a running director (64 x 64 view, world origin at its
// centre) with the client's resource, texture and sprite services, its
// images from a small csprite package (tests/data/gui/joystick.csspec),
// fingers injected through the touch dispatcher and frames stepped by a fake
// clock. Covered: the fixed mode's radius (refused, taken, clamped, the
// easing back after the release frame by frame), the follow mode's show and
// nine-frame fade, the track box, a cancelled touch (lets go of the thumb),
// a touch during a fade (ends it), what a scene change and a return to the
// scene do to its registrations and its life, bad arguments and a package
// that never loads; and one golden picture of the stick deflected.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "extensions/GUI/CCJoystick/CCJoystick.h"
#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/CCScheduler.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/TextureServices.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"
#include "kite/touch_dispatcher/CCTouchHandler.h"
#include "tests/extensions/GUI/CCControlExtension/scale9_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/touch_injector.h"

namespace kite {
namespace test {
namespace {

using extension::CCJoystick;

const char* const kPackage = "/ui/joystick.csprite";

// Notes its end, so a test sees whether anything still holds it.
class NotedJoystick : public CCJoystick {
public:
    explicit NotedJoystick(bool* gone) : m_gone(gone) {}
    ~NotedJoystick() override { *m_gone = true; }

private:
    bool* m_gone;
};

class Joystick : public Scale9Test {
protected:
    // A finger at a world point, as the view reports it.
    static Finger At(int id, float x, float y) {
        const CCPoint view = CCDirector::sharedDirector()->convertToUI(CCPoint(x, y));
        return Finger{id, view.x, view.y};
    }
    // A stick in fixed mode (follow off before init, so the centre stays).
    CCJoystick* Fixed(CCPoint centre, float radius, CCJoystick* stick = nullptr) {
        if (!stick) stick = new CCJoystick();
        stick->setFollowTouch(false);
        EXPECT_TRUE(stick->init(centre, radius, kPackage, "base", "thumb"));
        stick->autorelease();
        scene->addChild(stick);
        return stick;
    }
    CCJoystick* Follow(float radius) {
        CCJoystick* stick = CCJoystick::Create(CCPointZero, radius, kPackage, "base", "thumb");
        EXPECT_NE(stick, nullptr);
        scene->addChild(stick);
        return stick;
    }
    // The dispatcher's handlers at the stick's priority.
    int HandlersAtMinus10() {
        int count = 0;
        for (CCObject* object : *director->getTouchDispatcher()->getTargetedHandlers())
            count += static_cast<CCTouchHandler*>(object)->getPriority() == -10;
        return count;
    }
    // Frames until both images are in (the decoder and the file reads run
    // on workers).
    bool Loaded(CCJoystick* stick) {
        return TickUntil([stick] { return stick->getBaseSprite()->IsResOk() && stick->getThumbSprite()->IsResOk(); });
    }

    TouchInjector fingers;
};

TEST_F(Joystick, FixedModeTakesTouchesWithinTheRadiusAndClampsTheThumbToIt) {
    CCJoystick* stick = Fixed(CCPoint(100, 100), 50);
    EXPECT_STREQ(stick->getTypeName(), "CCJoystick");
    EXPECT_TRUE(stick->isVisible());
    EXPECT_EQ(stick->getDirection().x, 0) << "no direction at rest";
    EXPECT_EQ(stick->getDirection().y, 0);

    fingers.Began({At(1, 160, 100)});
    EXPECT_EQ(stick->getThumbPosition().x, 100) << "60 from the centre: refused";
    fingers.Ended({At(1, 160, 100)});

    fingers.Began({At(1, 130, 100)});
    EXPECT_NEAR(stick->getThumbPosition().x, 130, 1e-3);
    fingers.Moved({At(1, 200, 100)});
    EXPECT_NEAR(stick->getThumbPosition().x, 150, 1e-3);
    EXPECT_NEAR(stick->getThumbPosition().y, 100, 1e-3);
    EXPECT_NEAR(stick->getVelocity(), 50, 1e-3);
    EXPECT_NEAR(stick->getDirection().x, 1, 1e-6);
    EXPECT_NEAR(stick->getDirection().y, 0, 1e-6);
    for (int i = 0; i < 12; ++i) Tick();
    EXPECT_NEAR(stick->getThumbSprite()->getPositionX(), 150, 1e-3) << "the sprite caught up";

    fingers.Ended({At(1, 200, 100)});
    EXPECT_EQ(stick->getThumbPosition().x, 100);
    EXPECT_EQ(stick->getVelocity(), 0);
    std::vector<float> eased;
    for (int i = 0; i < 8; ++i) {
        Tick();
        eased.push_back(stick->getThumbSprite()->getPositionX());
    }
    // Half the way each frame; the last 0.78 in one step.
    EXPECT_EQ(eased, (std::vector<float>{125, 112.5f, 106.25f, 103.125f, 101.5625f, 100.78125f, 100, 100}));
    EXPECT_TRUE(stick->isVisible()) << "a fixed stick stays";
}

TEST_F(Joystick, FollowModeShowsUnderTheFingerAndFadesOutInNineFrames) {
    CCJoystick* stick = Follow(20);
    EXPECT_FALSE(stick->isVisible());
    EXPECT_EQ(stick->getCenter().x, 0);
    fingers.Began({At(1, 300, 200)});
    EXPECT_TRUE(stick->isVisible());
    EXPECT_EQ(stick->getCenter().x, 300);
    EXPECT_EQ(stick->getCenter().y, 200);
    EXPECT_EQ(stick->getBaseSprite()->getPositionX(), 300);
    EXPECT_EQ(stick->getThumbSprite()->getOpacity(), 255);
    fingers.Ended({At(1, 300, 200)});
    EXPECT_TRUE(stick->isFading());

    std::vector<std::string> frames;
    for (int i = 0; i < 10; ++i) {
        Tick();
        frames.push_back(stick->isVisible() ? std::to_string(stick->getThumbSprite()->getOpacity()) : "hidden");
        EXPECT_EQ(stick->getBaseSprite()->getOpacity(), stick->getThumbSprite()->getOpacity());
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"127", "63", "31", "15", "7", "3", "1", "0", "hidden", "hidden"}));
    EXPECT_FALSE(stick->isFading());
}

TEST_F(Joystick, TheTrackBoxSaysWhereATouchMayBegin) {
    CCJoystick* stick = Follow(20);
    EXPECT_TRUE(stick->getTrackBoundbox().equals(CCRect(-16383, -16383, 32766, 32766)));
    stick->setTrackBoundbox(CCRect(-16383, -16383, 16383, 32766));  // the left half
    fingers.Began({At(1, 10, 0)});
    EXPECT_FALSE(stick->isVisible());
    fingers.Ended({At(1, 10, 0)});
    fingers.Began({At(1, -10, 0)});
    EXPECT_TRUE(stick->isVisible());
    EXPECT_EQ(stick->getCenter().x, -10);
}

TEST_F(Joystick, ACancelledTouchLetsGoOfTheThumb) {
    CCJoystick* fixed = Fixed(CCPoint(100, 100), 50);
    fingers.Began({At(1, 130, 100)});
    fingers.Moved({At(1, 200, 100)});
    ASSERT_NEAR(fixed->getVelocity(), 50, 1e-3);
    fingers.Cancelled({At(1, 200, 100)});
    EXPECT_EQ(fixed->getVelocity(), 0) << "the character must not keep walking";
    fixed->removeFromParent();

    CCJoystick* follow = Follow(20);
    fingers.Began({At(2, 5, 5)});
    fingers.Cancelled({At(2, 5, 5)});
    EXPECT_TRUE(follow->isFading());
}

TEST_F(Joystick, ATouchDuringTheFadeEndsIt) {
    CCJoystick* stick = Follow(20);
    fingers.Began({At(1, 0, 0)});
    fingers.Ended({At(1, 0, 0)});
    for (int i = 0; i < 3; ++i) Tick();
    ASSERT_EQ(stick->getThumbSprite()->getOpacity(), 31);
    fingers.Began({At(1, 4, 4)});
    EXPECT_FALSE(stick->isFading());
    for (int i = 0; i < 20; ++i) Tick();
    EXPECT_TRUE(stick->isVisible()) << "held, it stays";
    EXPECT_EQ(stick->getThumbSprite()->getOpacity(), 255);
    fingers.Ended({At(1, 4, 4)});
}

TEST_F(Joystick, LeavingTheSceneLetsGoOfTheDispatcherAndTheSchedulerUntilItComesBack) {
    bool gone = false;
    CCJoystick* stick = Fixed(CCPoint(0, 0), 20, new NotedJoystick(&gone));
    EXPECT_EQ(HandlersAtMinus10(), 1);

    // Out and back into the tree: registered again, once, and updated.
    stick->retain();
    stick->removeFromParentAndCleanup(false);
    EXPECT_EQ(HandlersAtMinus10(), 0);
    scene->addChild(stick);
    stick->release();
    EXPECT_EQ(HandlersAtMinus10(), 1);
    fingers.Began({At(1, 10, 0)});
    Tick();
    EXPECT_NEAR(stick->getThumbSprite()->getPositionX(), 5, 1e-3) << "eased by the update";
    fingers.Ended({At(1, 10, 0)});

    // Inactive, it stays away when it comes back.
    stick->setActive(false);
    EXPECT_EQ(HandlersAtMinus10(), 0);
    stick->retain();
    stick->removeFromParentAndCleanup(false);
    scene->addChild(stick);
    stick->release();
    EXPECT_EQ(HandlersAtMinus10(), 0);
    stick->setActive(true);
    stick->setActive(true);
    EXPECT_EQ(HandlersAtMinus10(), 1) << "never twice";

    // A new scene: nothing of the old one's stick remains.
    director->replaceScene(CCScene::create());
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(HandlersAtMinus10(), 0) << "no stick asked before the new scene's layers";
    EXPECT_TRUE(gone) << "nothing holds it any more";
}

TEST_F(Joystick, BadArgumentsAndAMissingPackage) {
    LogCapture log;
    EXPECT_EQ(CCJoystick::Create(CCPointZero, 20, nullptr, "base", "thumb"), nullptr);
    EXPECT_TRUE(log.Contains("CCJoystick: cannot make the sprites base and thumb of (null)"));
    EXPECT_EQ(CCJoystick::Create(CCPointZero, 0, kPackage, "base", "thumb"), nullptr);
    EXPECT_EQ(CCJoystick::Create(CCPointZero, -5, kPackage, "base", "thumb"), nullptr);
    EXPECT_TRUE(log.Contains("CCJoystick: the radius -5 is not a positive number"));
    EXPECT_EQ(HandlersAtMinus10(), 0) << "a stick that failed holds nothing";

    // A package that is not there: the stick works without pictures.
    CCJoystick* stick = CCJoystick::Create(CCPointZero, 20, "/ui/none.csprite", "base", "thumb");
    ASSERT_NE(stick, nullptr);
    scene->addChild(stick);
    fingers.Began({At(1, 3, 4)});
    fingers.Moved({At(1, 30, 40)});
    EXPECT_NEAR(stick->getVelocity(), 20, 1e-3);
    fingers.Ended({At(1, 30, 40)});
    for (int i = 0; i < 30; ++i) Tick();
    EXPECT_FALSE(stick->isVisible());
    EXPECT_FALSE(stick->getThumbSprite()->IsResOk());
}

class JoystickGolden : public Joystick {};

TEST_F(JoystickGolden, Deflected) {
    // The finger far out along (3, 4): the thumb at the radius in that
    // direction, (9, 12) from the centre, so a wrong clamp, a swapped axis or
    // a flipped image shows; every edge on a whole pixel.
    CCJoystick* stick = Fixed(CCPoint(-4, -2), 15);
    ASSERT_TRUE(Loaded(stick));
    fingers.Began({At(1, -4, -2)});
    fingers.Moved({At(1, 26, 38)});
    for (int i = 0; i < 12; ++i) Tick();
    EXPECT_NEAR(stick->getThumbSprite()->getPositionX(), 5, 1e-3);
    EXPECT_NEAR(stick->getThumbSprite()->getPositionY(), 10, 1e-3);
    EXPECT_MATCHES_GOLDEN(Capture(), "joystick_deflected");
    fingers.Ended({At(1, 26, 38)});
}

}  // namespace
}  // namespace test
}  // namespace kite
