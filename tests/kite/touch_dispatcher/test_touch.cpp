// A touch's coordinate forms: the view position and the one before it, the
// GL location through the director, and the UI-world location of the running
// game scene's interface camera.
#include <gtest/gtest.h>

#include <functional>

#include "kite/touch_dispatcher/CCTouch.h"
#include "tests/kite/layers_scenes_transitions_nodes/game_scene_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using TouchTest = GameSceneTest;

void ExpectPoint(const CCPoint& actual, float x, float y) {
    EXPECT_NEAR(actual.x, x, 0.01f);
    EXPECT_NEAR(actual.y, y, 0.01f);
}

TEST_F(TouchTest, UIWorldLocationFollowsTheRunningGameScenesInterfaceCamera) {
    struct Case {
        const char* name;
        std::function<void()> run;  // makes the running scene and draws one frame
        CCPoint ui;                 // of the view point (0, 0)
    };
    // Shown by the next frame, which also draws it once.
    auto show = [this](CCScene* scene) {
        if (director->getRunningScene()) director->replaceScene(scene);
        else director->runWithScene(scene);
        Frame();
    };
    const Case cases[] = {
        {"no running scene", [] {}, CCPoint(-480, 320)},
        {"game scene, interface camera over (10, 20)",
         [show] {
             CCGameScene* scene = CCGameScene::create();
             LookAt(scene->getRenderGroup(100)->getCustomCamera(), 10, 20);
             show(scene);
         },
         CCPoint(-470, 340)},
        {"plain scene", [show] { show(CCScene::create()); }, CCPoint(-480, 320)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        CCTouch* touch = new CCTouch();
        touch->setTouchInfo(3, 0, 0);
        EXPECT_EQ(touch->getID(), 3);
        ExpectPoint(touch->getLocationUI(), c.ui.x, c.ui.y);
        ExpectPoint(touch->getLocation(), -480, 320);

        // The next update moves both forms to their previous values.
        touch->setTouchInfo(3, 30, 40);
        ExpectPoint(touch->getPreviousLocationUI(), c.ui.x, c.ui.y);
        ExpectPoint(touch->getLocationUI(), c.ui.x + 30, c.ui.y - 40);
        ExpectPoint(touch->getPreviousLocationInView(), 0, 0);
        ExpectPoint(touch->getLocationInView(), 30, 40);
        ExpectPoint(touch->getDelta(), 30, -40);
        touch->release();
    }
}

TEST_F(TouchTest, ANodeTakesTheTouchInItsOwnSpaceFromEitherLocation) {
    CCGameScene* scene = CCGameScene::create();
    LookAt(scene->getRenderGroup(100)->getCustomCamera(), 10, 20);
    director->runWithScene(scene);
    Frame();
    // Its origin sits at (80, 40), its anchor 20, 10 further in.
    CCNode* node = CCNode::create();
    node->setContentSize(CCSize(40, 20));
    node->setAnchorPoint(CCPoint(0.5f, 0.5f));
    node->setPosition(100, 50);
    CCTouch* touch = new CCTouch();
    touch->setTouchInfo(0, 0, 0);  // GL (-480, 320), UI world (-470, 340)

    struct Case {
        const char* name;
        CCPoint (CCNode::*convert)(CCTouch*);
        CCPoint expected;
    };
    const Case cases[] = {
        {"GL location, from the origin", &CCNode::convertTouchToNodeSpace, CCPoint(-560, 280)},
        {"GL location, from the anchor", &CCNode::convertTouchToNodeSpaceAR, CCPoint(-580, 270)},
        {"UI-world location, from the origin", &CCNode::convertTouchToNodeSpaceUI, CCPoint(-550, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPoint((node->*c.convert)(touch), c.expected.x, c.expected.y);
        LogCapture log;
        ExpectPoint((node->*c.convert)(nullptr), 0, 0);
        EXPECT_TRUE(log.Contains("assertion failed:(touch != NULL)"));
    }
    touch->release();
}

}  // namespace
}  // namespace test
}  // namespace kite
