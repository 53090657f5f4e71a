// The scroll view in a 960 x 640 window at scale 1 (DPI 163: 0.04375 inch
// is 7.13 points), fingers through the touch dispatcher, frames at 1/60 s,
// the delegate's notices as a journal. Covered: the offset limits (short,
// long, empty and scaled content); the drag threshold and the crossing move;
// the glide after a flick, step by step, to an inset or to rest, and the
// slide back; the clamping of a view that does not bounce; zooms (a table
// of setZoomScale calls); which touches the view and what it holds refuse;
// touch switched off mid-drag; pinches with a second, third and fourth
// finger; animated offsets and their notices; what being initialised as a
// layer leaves of the control; the three mended faults (a view hidden
// mid-drag, a null container, visibility under a scaled parent); and bad
// input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "extensions/GUI/CCScrollView/CCScrollView.h"
#include "kite/cocoa/CCArray.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"
#include "tests/extensions/GUI/CCScrollView/scroll_view_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControl;
using extension::CCScrollView;
using extension::kCCScrollViewDirectionBoth;
using extension::kCCScrollViewDirectionHorizontal;
using extension::kCCScrollViewDirectionVertical;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

class ScrollView : public ScrollFixture {
protected:
    // One finger from `from` through each of `to`, then lifted.
    void Drag(CCPoint from, const std::vector<CCPoint>& to, bool lift = true) {
        fingers.Began({At(1, from.x, from.y)});
        for (const CCPoint& p : to) fingers.Moved({At(1, p.x, p.y)});
        if (lift) fingers.Ended({At(1, to.empty() ? from.x : to.back().x, to.empty() ? from.y : to.back().y)});
    }
    // The offsets after each of `frames` ticks.
    std::vector<CCPoint> Offsets(CCScrollView* view, int frames) {
        std::vector<CCPoint> out;
        for (int i = 0; i < frames; ++i) {
            Tick();
            out.push_back(view->getContentOffset());
        }
        return out;
    }
};

TEST_F(ScrollView, LimitsPinShortContentToTheTopLeft) {
    struct Case {
        const char* name;
        CCSize content;
        float scale;
        CCPoint low, high;
    };
    const Case cases[] = {
        {"taller and wider than the view", {300, 600}, 1, {-100, -400}, {0, 0}},
        {"shorter and narrower: one place, against the top", {100, 50}, 1, {0, 150}, {0, 150}},
        {"empty", {0, 0}, 1, {0, 200}, {0, 200}},
        {"scaled by the container's own scale", {100, 100}, 3, {-100, -100}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCScrollView* view = Make(c.content);
        view->getContainer()->setScale(c.scale);
        const CCPoint low = view->minContainerOffset();
        const CCPoint high = view->maxContainerOffset();
        EXPECT_FLOAT_EQ(low.x, c.low.x);
        EXPECT_FLOAT_EQ(low.y, c.low.y);
        EXPECT_FLOAT_EQ(high.x, c.high.x);
        EXPECT_FLOAT_EQ(high.y, c.high.y);
    }
}

TEST_F(ScrollView, AFingerDragsOnlyPastTheThresholdAndTheCrossingMoveStays) {
    struct Case {
        const char* name;
        extension::CCScrollViewDirection direction;
        std::vector<CCPoint> moves;  // from (0, 0)
        CCPoint offset;              // after the moves, from (0, -200)
        bool moved;
    };
    const Case cases[] = {
        {"7 points is under 0.04375 inch: nothing", kCCScrollViewDirectionVertical, {{0, 7}}, {0, -200}, false},
        {"the crossing move does not move, the next does by its own step", kCCScrollViewDirectionVertical,
         {{0, 8}, {0, 18}}, {0, -190}, true},
        {"a vertical view measures y alone", kCCScrollViewDirectionVertical, {{30, 0}}, {0, -200}, false},
        {"after the crossing, the other axis is dropped", kCCScrollViewDirectionVertical, {{0, 8}, {25, 18}},
         {0, -190}, true},
        {"both directions measure the length and move on both axes", kCCScrollViewDirectionBoth,
         {{6, 6}, {16, 1}}, {10, -205}, true},
        {"horizontal: x alone", kCCScrollViewDirectionHorizontal, {{-8, 0}, {-20, 30}}, {-12, -200}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCScrollView* view = Make(CCSize(400, 1000), c.direction);
        view->setContentOffset(CCPoint(0, -200));
        notices.lines.clear();
        Drag(CCPointZero, c.moves, false);
        EXPECT_EQ(view->isTouchMoved(), c.moved);
        EXPECT_NEAR(view->getContentOffset().x, c.offset.x, 1e-3);
        EXPECT_NEAR(view->getContentOffset().y, c.offset.y, 1e-3);
        fingers.Ended({At(1, c.moves.back().x, c.moves.back().y)});
        if (!c.moved) {
            // No glide either.
            Tick(30);
            EXPECT_EQ(notices.lines, Lines{});
            EXPECT_FLOAT_EQ(view->getContentOffset().y, -200);
        }
        view->removeFromParentAndCleanup(true);
    }
}

TEST_F(ScrollView, AFlickGlidesByShrinkingStepsThenSlidesBackInNineFrames) {
    struct Case {
        const char* name;
        float step;       // the last drag step
        bool toTheInset;  // the glide ends at the inset, not at rest
    };
    const Case cases[] = {
        {"a fast flick up: to the inset 40 points past the top, then back to it", 30, true},
        {"a slow one: to rest (a step of at most 1 point), inside the limits, no slide", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Content 1000 high: offsets from -800 to 0, insets -840 and 40.
        CCScrollView* view = Make(CCSize(200, 1000));
        view->setContentOffset(CCPoint(0, -400));
        Drag(CCPointZero, {{0, 8}, {0, 8 + c.step}});
        const float released = view->getContentOffset().y;
        EXPECT_NEAR(released, -400 + c.step, 1e-3);
        const std::vector<CCPoint> after = Offsets(view, 80);
        // The glide: each frame's step 0.95 of the one before, from the
        // drag's last step.
        float expected = c.step;
        float previous = released;
        // The glide's schedule fires from the frame after the release.
        size_t i = 0;
        while (i < after.size() && after[i].y == released) ++i;
        ASSERT_EQ(i, 1u);
        for (; i < after.size(); ++i) {
            const float moved = after[i].y - previous;
            if (std::fabs(moved - expected) > 1e-3f * c.step) break;
            previous = after[i].y;
            expected *= 0.95f;
            // It stops at the frame that reaches the inset, or whose next
            // step would be at most 1 point.
            if (after[i].y >= 40 || expected <= 1.0f) {
                ++i;
                break;
            }
        }
        ASSERT_GT(i, 5u) << "the glide did not follow the 0.95 decay";
        const float glideEnd = after[i - 1].y;
        EXPECT_EQ(glideEnd >= 40, c.toTheInset);
        if (c.toTheInset) {
            // The slide back: nine frames of movement, then nothing.
            size_t moving = 0;
            for (size_t k = i; k < after.size(); ++k) {
                if (after[k].y != after[k - 1].y) ++moving;
            }
            EXPECT_EQ(moving, 9u);
            EXPECT_FLOAT_EQ(after.back().y, 0);
        } else {
            EXPECT_FLOAT_EQ(after.back().y, glideEnd) << "a glide that ends inside the limits stays";
            EXPECT_TRUE(WithinLimits(view));
        }
        view->removeFromParentAndCleanup(true);
    }
}

TEST_F(ScrollView, AViewThatDoesNotBounceStaysWithinItsLimits) {
    CCScrollView* view = Make(CCSize(400, 1000), kCCScrollViewDirectionBoth, false);
    // Dragged far past the top and the left.
    Drag(CCPointZero, {{8, 8}, {60, 60}, {90, 90}}, false);
    EXPECT_TRUE(WithinLimits(view));
    fingers.Ended({At(1, 90, 90)});
    // A fast flick down and right, glided out.
    Drag(CCPointZero, {{-8, -8}, {-80, -80}});
    for (int i = 0; i < 60; ++i) {
        Tick();
        ASSERT_TRUE(WithinLimits(view)) << "frame " << i;
    }
    // A zoom about the centre of a container the script scaled down.
    view->getContainer()->setScale(0.5f);
    view->setZoomScale(2);
    EXPECT_TRUE(WithinLimits(view));
    view->setContentOffset(CCPoint(500, -5000));
    EXPECT_TRUE(WithinLimits(view));
}

TEST_F(ScrollView, SetZoomScaleEndsAtOneOrDoesNothing) {
    struct Case {
        const char* name;
        float before;  // the container's own scale
        float scale;
        float after;
        Lines heard;
    };
    const Case cases[] = {
        {"the current scale: nothing, no notice", 1, 1, 1, {}},
        {"another scale: 1.0 within the limits, with both notices", 1, 2, 1, {"zoom 1.00", "scroll (0.00,0.00)"}},
        {"from 0.5: to 1.0 about the window's centre", 0.5f, 3, 1, {"zoom 1.00", "scroll (-100.00,-100.00)"}},
        {"0.5 again: nothing", 0.5f, 0.5f, 0.5f, {}},
        {"not a number: refused", 1, kNaN, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCScrollView* view = Make(CCSize(400, 400), kCCScrollViewDirectionBoth);
        view->getContainer()->setScale(c.before);
        notices.lines.clear();
        view->setZoomScale(c.scale);
        EXPECT_FLOAT_EQ(view->getContainer()->getScaleX(), c.after);
        EXPECT_EQ(notices.lines, c.heard);
        view->removeFromParentAndCleanup(true);
    }
}

TEST_F(ScrollView, AnAnimatedZoomTweensThroughSetZoomScale) {
    CCScrollView* view = Make(CCSize(400, 400), kCCScrollViewDirectionBoth);
    view->getContainer()->setScale(0.5f);
    view->setZoomScale(2, true);
    // Each value of the tween goes through setZoomScale, which sets 1.0:
    // the container never shows the tween's own values.
    Tick(12);
    EXPECT_FLOAT_EQ(view->getContainer()->getScaleX(), 1);
    EXPECT_GT(notices.Count("zoom"), 0u);
    EXPECT_EQ(notices.Count("zoom"), notices.Count("zoom 1.00"));
}

TEST_F(ScrollView, TouchesOutsideTheWindowAreRefusedThoughTheContainerCoversThem) {
    struct Case {
        const char* name;
        CCPoint at;
        bool taken;
    };
    const Case cases[] = {
        {"inside the window", {50, 50}, true},
        {"on the container, outside the window", {150, 50}, false},
        {"on the button in the container, outside the window", {250, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines caught;
        TouchCatcher* catcher = TouchCatcher::make(&caught);
        scene->addChild(catcher);
        CCScrollView* view = Make(CCSize(600, 600), kCCScrollViewDirectionBoth);
        view->setContentOffset(CCPoint(0, -300));
        // A button in the container, reaching past the window's right edge.
        AddControl(CCPoint(320, 350), CCSize(100, 100), 7, view->getContainer());
        Tick();
        engine->ClearCalls();
        fingers.Tap(1, At(1, c.at.x, c.at.y).x, At(1, c.at.x, c.at.y).y);
        EXPECT_EQ(caught, c.taken ? Lines{} : Lines{"catcher"});
        EXPECT_EQ(Heard(), Lines{});
        view->removeFromParentAndCleanup(true);
        catcher->removeFromParentAndCleanup(true);
    }
}

TEST_F(ScrollView, SwitchingTouchOffMidDragLetsGoOfTheFingers) {
    CCScrollView* view = Make(CCSize(200, 1000));
    view->setContentOffset(CCPoint(0, -400));
    Drag(CCPointZero, {{0, 8}, {0, 30}}, false);
    ASSERT_TRUE(view->isDragging() && view->isTouchMoved());
    view->setTouchEnabled(false);
    EXPECT_FALSE(view->isDragging());
    EXPECT_FALSE(view->isTouchMoved());
    const float held = view->getContentOffset().y;
    fingers.Moved({At(1, 0, 60)});
    fingers.Ended({At(1, 0, 60)});
    Tick(30);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, held) << "no move, no glide";
    // On again, the view holds no finger of before: a new one drags.
    view->setTouchEnabled(true);
    Drag(CCPointZero, {{0, 8}, {0, 20}}, false);
    EXPECT_NEAR(view->getContentOffset().y, held + 12, 1e-3);
    fingers.Ended({At(1, 0, 20)});
}

TEST_F(ScrollView, PinchesHoldUpToThreeFingers) {
    struct Action {
        char phase;  // b, m, e
        int id;
        float x, y;
    };
    struct Case {
        const char* name;
        std::vector<Action> actions;
        Lines caught;   // fingers the view refused
        size_t zooms;   // zoom notices
        bool dragging;  // after the actions
        float offsetY;  // from -400
    };
    const Case cases[] = {
        {"two fingers pinch; one lifted leaves the other inert",
         {{'b', 1, -20, 0}, {'b', 2, 20, 0}, {'m', 1, -40, 0}, {'e', 2, 20, 0}, {'m', 1, -40, 40}, {'m', 1, -40, 80}},
         {}, 1, false, -400},
        {"a third finger is taken; moves do nothing while three are held, and the pinch goes on after",
         {{'b', 1, -20, 0}, {'b', 2, 20, 0}, {'b', 3, 0, 50}, {'m', 1, -40, 0}, {'m', 2, 40, 0}, {'e', 3, 0, 50},
          {'m', 1, -30, 0}},
         {}, 1, false, -400},
        {"back at the first distance after the third finger: no zoom (the length of the pinch's start)",
         {{'b', 1, -20, 0}, {'b', 2, 20, 0}, {'b', 3, 0, 50}, {'m', 1, -40, 0}, {'e', 3, 0, 50}, {'m', 1, -20, 0}},
         {}, 0, false, -400},
        {"a fourth finger is refused", {{'b', 1, -20, 0}, {'b', 2, 20, 0}, {'b', 3, 0, 50}, {'b', 4, 0, -50}},
         {"catcher"}, 0, false, -400},
        {"a second finger after the threshold is refused; the drag goes on",
         {{'b', 1, 0, 0}, {'m', 1, 0, 8}, {'b', 2, 20, 0}, {'m', 1, 0, 18}}, {"catcher"}, 0, true, -390},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines caught;
        TouchCatcher* catcher = TouchCatcher::make(&caught);
        scene->addChild(catcher);
        CCScrollView* view = Make(CCSize(200, 1000));
        view->setContentOffset(CCPoint(0, -400));
        notices.lines.clear();
        std::vector<int> down;
        for (const Action& a : c.actions) {
            const std::vector<Finger> f{At(a.id, a.x, a.y)};
            if (a.phase == 'b') {
                fingers.Began(f);
                down.push_back(a.id);
            }
            if (a.phase == 'm') fingers.Moved(f);
            if (a.phase == 'e') {
                fingers.Ended(f);
                down.erase(std::find(down.begin(), down.end(), a.id));
            }
        }
        EXPECT_EQ(caught, c.caught);
        EXPECT_EQ(notices.Count("zoom"), c.zooms);
        EXPECT_EQ(view->isDragging(), c.dragging);
        EXPECT_NEAR(view->getContentOffset().y, c.offsetY, 1e-3);
        for (int id : down) fingers.Ended({At(id, 0, 0)});
        EXPECT_FALSE(view->isDragging());
        view->removeFromParentAndCleanup(true);
        catcher->removeFromParentAndCleanup(true);
    }
}

TEST_F(ScrollView, AnimatedOffsetsNotifyEveryFrameUntilADragBegins) {
    struct Case {
        const char* name;
        int dragAt;       // the frame a finger goes down, -1 for none
        size_t perFrame;  // notices before the end's
    };
    const Case cases[] = {
        // A schedule fires from the frame after the one it was made in, as
        // the move starts its way then.
        {"undisturbed: a notice each frame of the way, then the end's", -1, 8},
        {"a finger down before the fourth frame: the frame notices stop, the move ends all the same", 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCScrollView* view = Make(CCSize(200, 1000));
        notices.lines.clear();
        view->setContentOffset(CCPoint(0, -90), true);
        for (int frame = 0; frame < 15; ++frame) {
            if (frame == c.dragAt) fingers.Began({At(1, 0, 0)});
            Tick();
        }
        // The end's notice comes from the move's own end: its offset is the
        // target.
        ASSERT_EQ(notices.lines.size(), c.perFrame + 1);
        EXPECT_EQ(notices.lines.back(), "scroll (0.00,-90.00)");
        EXPECT_FLOAT_EQ(view->getContentOffset().y, -90);
        if (c.dragAt >= 0) fingers.Ended({At(1, 0, 0)});
        view->removeFromParentAndCleanup(true);
    }
}

TEST_F(ScrollView, InitialisedAsALayerTheControlPartStaysUnused) {
    LogCapture log;
    CCScrollView* view = Make(CCSize(200, 1000));
    EXPECT_FALSE(view->isEnabled());
    EXPECT_EQ(view->getDefaultTouchPriority(), 0);
    EXPECT_TRUE(view->isEventClipping());
    // A registration has no table to go to: it is lost, and the script
    // function given back.
    view->addTargetWithActionForControlEvents(7, 0xFFF);
    EXPECT_TRUE(log.Contains("lost"));
    Drag(CCPointZero, {{0, 8}, {0, 30}});
    fingers.Tap(2, At(2, 0, 0).x, At(2, 0, 0).y);
    Tick();  // the lost registrations go with the frame's pool
    EXPECT_EQ(Heard(), Lines{});
    bool givenBack = false;
    for (const ScriptCall& call : engine->CallsTo("removeScriptHandler")) givenBack |= call.args[0].i == 7;
    EXPECT_TRUE(givenBack);
    // Its copy is the control base's: a plain control.
    CCObject* copy = view->clone(nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(static_cast<CCControl*>(copy)->getTypeName(), "CCControl");
}

TEST_F(ScrollView, AViewHiddenMidDragLetsGoOfTheFingerAndTakesTheNext) {
    struct Case {
        const char* name;
        bool cancelled;
    };
    for (const Case& c : {Case{"ended while hidden", false}, Case{"cancelled while hidden", true}}) {
        SCOPED_TRACE(c.name);
        Lines caught;
        TouchCatcher* catcher = TouchCatcher::make(&caught);
        scene->addChild(catcher);
        CCScrollView* view = Make(CCSize(200, 1000));
        view->setContentOffset(CCPoint(0, -400));
        Drag(CCPointZero, {{0, 8}, {0, 30}}, false);
        view->setVisible(false);
        if (c.cancelled) fingers.Cancelled({At(1, 0, 30)});
        else fingers.Ended({At(1, 0, 30)});
        EXPECT_FALSE(view->isDragging());
        EXPECT_FALSE(view->isTouchMoved());
        const float held = view->getContentOffset().y;
        Tick(20);
        EXPECT_FLOAT_EQ(view->getContentOffset().y, held) << "hidden, it does not glide";
        view->setVisible(true);
        Tick();
        fingers.Began({At(2, 0, 0)});
        EXPECT_EQ(caught, Lines{}) << "the view takes the next finger";
        EXPECT_TRUE(view->isDragging());
        fingers.Ended({At(2, 0, 0)});
        view->removeFromParentAndCleanup(true);
        catcher->removeFromParentAndCleanup(true);
    }
}

// A cached panel closed while a finger is on its view: no cancel reaches
// the view, which must not hold the fingers of before once it is back.
TEST_F(ScrollView, AViewTakenOffTheSceneMidGestureTakesTheNextFingerBack) {
    struct Case {
        const char* name;
        std::vector<Finger> down;  // the fingers on the view when it goes
    };
    const Case cases[] = {
        {"mid-drag", {At(1, 0, 0)}},
        {"mid-pinch", {At(1, -20, 0), At(2, 20, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines caught;
        TouchCatcher* catcher = TouchCatcher::make(&caught);
        scene->addChild(catcher);
        CCScrollView* view = Make(CCSize(200, 1000));
        view->setContentOffset(CCPoint(0, -400));
        for (const Finger& f : c.down) fingers.Began({f});
        if (c.down.size() == 1) {
            fingers.Moved({At(1, 0, 8)});
            fingers.Moved({At(1, 0, 30)});
            ASSERT_TRUE(view->isDragging() && view->isTouchMoved());
        }
        view->retain();
        view->removeFromParentAndCleanup(false);
        EXPECT_FALSE(view->isDragging());
        EXPECT_FALSE(view->isTouchMoved());
        fingers.Ended(c.down);
        scene->addChild(view);
        view->release();
        Tick();
        const float held = view->getContentOffset().y;
        fingers.Began({At(3, 0, 0)});
        EXPECT_EQ(caught, Lines{}) << "the view takes the next finger";
        EXPECT_TRUE(view->isDragging());
        fingers.Moved({At(3, 0, 8)});
        fingers.Moved({At(3, 0, 20)});
        EXPECT_NEAR(view->getContentOffset().y, held + 12, 1e-3) << "and drags with it";
        fingers.Ended({At(3, 0, 20)});
        view->removeFromParentAndCleanup(true);
        catcher->removeFromParentAndCleanup(true);
        Tick();
    }
}

TEST_F(ScrollView, ANullContainerIsReplacedByAnEmptyOne) {
    CCScrollView* view = Make(CCSize(200, 1000));
    view->addChild(CCNode::create());
    view->setContainer(nullptr);
    CCNode* container = view->getContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->getParent(), view);
    EXPECT_EQ(view->getChildrenCount(), 1u);
    EXPECT_EQ(container->getChildrenCount(), 0u);
    EXPECT_FLOAT_EQ(container->getAnchorPoint().x, 0);
    EXPECT_FLOAT_EQ(container->getAnchorPoint().y, 0);
    // Everything that reads the container works on the new one.
    view->setContentSize(CCSize(200, 600));
    EXPECT_FLOAT_EQ(view->minContainerOffset().y, -400);
    Drag(CCPointZero, {{0, -8}, {0, -20}});
    EXPECT_NEAR(view->getContentOffset().y, -12, 1e-3);
    Tick(60);
    EXPECT_TRUE(WithinLimits(view));
    view->setZoomScale(2);
    view->addChild(CCNode::create());
    EXPECT_EQ(container->getChildrenCount(), 1u);
}

TEST_F(ScrollView, VisibilityUnderAScaledParentDividesByTheContainersOwnScale) {
    CCNode* parent = CCNode::create();
    parent->setScale(2);
    scene->addChild(parent);
    CCScrollView* view = CCScrollView::create(CCSize(200, 200));
    view->setContentSize(CCSize(400, 400));
    parent->addChild(view);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2);
    // The window shows the container's (0, 0) to (200, 200); a zoom of 2
    // would make it (0, 0) to (100, 100).
    CCNode* node = CCNode::create();
    node->setContentSize(CCSize(20, 20));
    node->setPosition(CCPoint(150, 50));
    view->addChild(node);
    EXPECT_TRUE(view->isNodeVisible(node));
    node->setPosition(CCPoint(210, 50));
    EXPECT_FALSE(view->isNodeVisible(node));
}

TEST_F(ScrollView, BadInputIsRefusedWithALogLine) {
    LogCapture log;
    CCScrollView* view = Make(CCSize(200, 1000));
    view->setContentOffset(CCPoint(0, -100));
    notices.lines.clear();
    struct Case {
        const char* name;
        std::function<void()> act;
        const char* logged;
    };
    const Case cases[] = {
        {"a new view of negative size", [] { EXPECT_EQ(CCScrollView::create(CCSize(-1, 10)), nullptr); },
         "initWithViewSize"},
        {"a negative view size", [view] { view->setViewSize(CCSize(10, -1)); }, "setViewSize"},
        {"a view size not a number", [view] { view->setViewSize(CCSize(kNaN, 1)); }, "setViewSize"},
        {"an offset not a number", [view] { view->setContentOffset(CCPoint(kNaN, 0)); }, "setContentOffset"},
        {"an animated offset not a number", [view] { view->setContentOffset(CCPoint(0, kNaN), true); },
         "setContentOffset"},
        {"a duration not a number", [view] { view->setContentOffsetInDuration(CCPoint(0, 0), kNaN); },
         "setContentOffsetInDuration"},
        {"an infinite zoom", [view] { view->setZoomScale(std::numeric_limits<float>::infinity()); }, "setZoomScale"},
        {"a zoom tween to a scale not a number", [view] { view->setZoomScaleInDuration(kNaN, 1); },
         "setZoomScaleInDuration"},
        {"no child", [view] { view->addChild(nullptr); }, "addChild"},
        {"no node to test", [view] { EXPECT_FALSE(view->isNodeVisible(nullptr)); }, "isNodeVisible"},
        {"an unknown direction",
         [view] { view->setDirection(static_cast<extension::CCScrollViewDirection>(7)); }, "setDirection"},
        {"a container that has a parent elsewhere",
         [this, view] {
             CCNode* elsewhere = CCNode::create();
             scene->addChild(elsewhere);
             view->setContainer(elsewhere);
         },
         "setContainer"},
        {"the view as its own container", [view] { view->setContainer(view); }, "setContainer"},
        {"an ancestor as the container", [this, view] { view->setContainer(scene); }, "setContainer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        c.act();
        bool found = false;
        for (const LogCapture::Line& line : log.Lines()) found |= line.level == 1 && line.text.find(c.logged) != std::string::npos;
        EXPECT_TRUE(found);
    }
    // Nothing of it reached the view.
    EXPECT_EQ(notices.lines, Lines{});
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -100);
    EXPECT_FLOAT_EQ(view->getViewSize().width, 200);
    EXPECT_EQ(view->getDirection(), kCCScrollViewDirectionVertical);
    EXPECT_EQ(view->getContainer()->getParent(), view);
    Tick(20);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -100);

    // Empty content and no delegate: a flick glides and settles without
    // trouble.
    view->setDelegate(nullptr);
    view->setContentSize(CCSizeZero);
    Drag(CCPointZero, {{0, 8}, {0, 40}});
    Tick(60);
    EXPECT_TRUE(WithinLimits(view));
}

}  // namespace
}  // namespace test
}  // namespace kite
