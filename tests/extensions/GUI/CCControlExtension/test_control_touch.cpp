// The control base's touches, with fingers injected through the director's
// touch dispatcher: which events a sequence of fingers raises (a table
// against the script handler's journal, with the state left behind), the
// move threshold on both sides of 0.175 inch at view scales 1 and 2 (DPI
// 163), and the touches a control refuses, which go on to a layer below it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "tests/extensions/GUI/CCControlExtension/control_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControl;

// A layer below the control that takes whatever reaches it.
class Catcher : public CCLayer {
public:
    static Catcher* make(Lines* journal) {
        Catcher* catcher = new Catcher(journal);
        catcher->init();
        catcher->setEventClipping(false);
        catcher->setTouchMode(kCCTouchesOneByOne);
        catcher->setTouchEnabled(true);
        catcher->autorelease();
        return catcher;
    }
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        m_journal->push_back("catcher");
        return true;
    }
    void ccTouchMoved(CCTouch*, CCEvent*) override {}
    void ccTouchEnded(CCTouch*, CCEvent*) override {}
    void ccTouchCancelled(CCTouch*, CCEvent*) override {}

private:
    explicit Catcher(Lines* journal) : m_journal(journal) {}
    Lines* m_journal;
};

struct Step {
    char phase;  // b(egan), m(oved), e(nded), c(ancelled)
    float x, y;  // world
};

class ControlTouch : public ControlTest {
protected:
    // The catcher, then a 100 x 50 control at the origin (drawn later, so
    // asked first), under `holder` when one is given.
    void Build(CCNode* holder = nullptr) {
        // Each case of a table on a clean scene and journal.
        scene->removeAllChildrenWithCleanup(true);
        engine->ClearCalls();
        caught.clear();
        scene->addChild(Catcher::make(&caught));
        if (holder) scene->addChild(holder);
        control = AddControl(CCPointZero, CCSize(100, 50), holder);
        Tick();  // the draw order numbers the touch priorities
    }
    void Play(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            const std::vector<Finger> f{At(1, s.x, s.y)};
            switch (s.phase) {
                case 'b': fingers.Began(f); break;
                case 'm': fingers.Moved(f); break;
                case 'e': fingers.Ended(f); break;
                case 'c': fingers.Cancelled(f); break;
            }
        }
    }

    CCControl* control = nullptr;
    Lines caught;
};

TEST_F(ControlTouch, FingerSequencesRaiseTheirEvents) {
    struct Case {
        const char* name;
        std::function<void(CCControl*)> prepare;
        std::vector<Step> steps;
        Lines events;
        unsigned int state;
    };
    auto none = [](CCControl*) {};
    // As a push button sets it at touch down.
    auto highlighted = [](CCControl* c) { c->setHighlighted(true); };
    const Case cases[] = {
        {"a tap: down, then up inside", none, {{'b', 50, 25}, {'e', 50, 25}}, {"ev=1", "ev=32"}, 1},
        {"each move inside enters again, writing state 2 (the base sets no highlight)", none,
         {{'b', 10, 25}, {'m', 20, 25}, {'m', 30, 25}, {'e', 30, 25}},
         {"ev=1", "ev=8", "ev=8", "ev=32"}, 2},
        {"outside within the threshold: drag outside, up outside, the state kept", none,
         {{'b', 90, 25}, {'m', 105, 25}, {'e', 105, 25}}, {"ev=1", "ev=4", "ev=64"}, 1},
        {"a drag past the threshold that ends inside is up outside; no drag after the crossing move", none,
         {{'b', 10, 25}, {'m', 20, 25}, {'m', 80, 25}, {'m', 85, 25}, {'m', 90, 25}, {'e', 90, 25}},
         {"ev=1", "ev=8", "ev=8", "ev=64"}, 2},
        {"highlighted: drag inside, then drag exit writing state 1", highlighted,
         {{'b', 50, 45}, {'m', 60, 45}, {'m', 60, 55}, {'e', 60, 55}}, {"ev=1", "ev=2", "ev=16", "ev=64"}, 1},
        {"the crossing move clears the highlight and enters", highlighted,
         {{'b', 10, 25}, {'m', 80, 25}, {'e', 80, 25}}, {"ev=1", "ev=8", "ev=64"}, 2},
        {"a selected control raises no drag events", [](CCControl* c) { c->setSelected(true); },
         {{'b', 10, 25}, {'m', 20, 25}, {'m', 120, 25}, {'m', 20, 25}, {'e', 20, 25}}, {"ev=1", "ev=32"}, 1},
        {"a cancelled touch", none, {{'b', 50, 25}, {'c', 50, 25}}, {"ev=1", "ev=128"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        c.prepare(control);
        Play(c.steps);
        EXPECT_EQ(Heard(), c.events);
        EXPECT_EQ(control->getState(), c.state);
        EXPECT_EQ(caught, Lines{}) << "the control swallows what it takes";
    }
}

TEST_F(ControlTouch, TheThresholdIsASixthOfAnInchAtTheViewsScale) {
    struct Case {
        float scale;
        float move;  // points
        bool crosses;
    };
    // DPI 163: 0.175 inch is 28.525 points at scale 1, half that at scale 2.
    const Case cases[] = {{1, 28.5f, false}, {1, 28.6f, true}, {2, 14.25f, false}, {2, 14.3f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", " << c.move << " points");
        SetViewScale(c.scale);
        Build();
        // The second move to the same place raises nothing once the first crossed.
        Play({{'b', 10, 25}, {'m', 10 + c.move, 25}, {'m', 10 + c.move, 25}, {'e', 10 + c.move, 25}});
        EXPECT_EQ(Heard(), c.crosses ? (Lines{"ev=1", "ev=8", "ev=64"}) : (Lines{"ev=1", "ev=8", "ev=8", "ev=32"}));
    }
}

TEST_F(ControlTouch, RefusedTouchesGoOnToTheLayerBelow) {
    struct Case {
        const char* name;
        std::function<void(CCControl*, CCNode*)> prepare;
        Step at;
    };
    auto none = [](CCControl*, CCNode*) {};
    const Case cases[] = {
        {"outside the box", none, {'b', 101, 25}},
        {"disabled", [](CCControl* c, CCNode*) { c->setEnabled(false); }, {'b', 50, 25}},
        {"hidden", [](CCControl* c, CCNode*) { c->setVisible(false); }, {'b', 50, 25}},
        {"under a hidden ancestor", [](CCControl*, CCNode* holder) { holder->setVisible(false); }, {'b', 50, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* holder = CCNode::create();
        Build(holder);
        c.prepare(control, holder);
        Play({c.at, {'e', c.at.x, c.at.y}});
        EXPECT_EQ(Heard(), Lines{});
        EXPECT_EQ(caught, Lines{"catcher"});
    }
}

TEST_F(ControlTouch, AControlWithoutAParentTakesNoTouch) {
    CCControl* control = CCControl::create();
    control->setContentSize(CCSize(100, 50));
    control->addTargetWithActionForControlEvents(7, 0xFFF);
    CCTouch* touch = new CCTouch();
    const Finger f = At(1, 50, 25);
    touch->setTouchInfo(0, f.x, f.y);
    EXPECT_FALSE(control->isTouchInside(touch));
    EXPECT_FALSE(control->ccTouchBegan(touch, nullptr));
    EXPECT_EQ(Heard(), Lines{});
    touch->release();
}

TEST_F(ControlTouch, HandlersGetTheLocationInTheControlsSpace) {
    control = AddControl(CCPoint(-100, -40), CCSize(200, 80));
    Tick();
    Play({{'b', 0, 0}, {'m', 10, 5}, {'e', 10, 5}});
    EXPECT_EQ(Heard(true), (Lines{"ev=1 at=(100.0,40.0)", "ev=8 at=(110.0,45.0)", "ev=32 at=(110.0,45.0)"}));
}

}  // namespace
}  // namespace test
}  // namespace kite
