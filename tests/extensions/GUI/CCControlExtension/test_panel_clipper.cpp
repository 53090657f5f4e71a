// The panel and the clipper in a 960 x 640 window at scale 1 (DPI 163),
// touched through the touch dispatcher. Panel: it takes touches without a
// handler, keeps raising drag events past the threshold where a plain
// control stops (a table of drags), and its copy. Clipper: the scissor box
// its children draw in and the state left after its visit, read back from
// GL by a probe child (a table of arrangements: alone, nested in a scissor
// set outside, apart from it, scaled, anchored, a clipper and a scroll view
// inside a clipper); its view rectangle (mirrored and scaled); which touches
// reach its children, itself and the layer below; its drawing order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControlClipper.h"
#include "extensions/GUI/CCControlExtension/CCControlPanel.h"
#include "extensions/GUI/CCScrollView/CCScrollView.h"
#include "kite/cocoa/CCArray.h"
#include "tests/extensions/GUI/CCControlExtension/clip_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControl;
using extension::CCControlClipper;
using extension::CCControlPanel;
using extension::CCScrollView;

// One event of the single finger a table plays; Play ignores any phase letter other than b, m or
// e.
struct Step {
    char phase;  // b(egan), m(oved), e(nded)
    float x, y;  // world
};

// Adds a per-row reset and touch playback to the clip fixture; caught gathers what a TouchCatcher
// below the controls receives.
class PanelClipper : public ClipTest {
protected:
    // Each case of a table on a clean scene and journal.
    void Clear() {
        // Removes the previous row's nodes so that their touch handlers and draws cannot reach the
        // next row.
        scene->removeAllChildrenWithCleanup(true);
        engine->ClearCalls();
        caught.clear();
    }
    void Play(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            // Every step uses finger id 1, so a table describes one continuous touch.
            const std::vector<Finger> f{At(1, s.x, s.y)};
            if (s.phase == 'b') fingers.Began(f);
            if (s.phase == 'm') fingers.Moved(f);
            if (s.phase == 'e') fingers.Ended(f);
        }
    }

    Lines caught;
};

TEST_F(PanelClipper, AnEnabledPanelTakesTouchesWithoutAHandler) {
    struct Case {
        const char* name;
        bool enabled;
        Lines button;
    };
    const Case cases[] = {
        {"enabled: the panel takes the tap, the button under it hears nothing", true, {}},
        {"disabled: the tap goes on to the button", false, {"h7 ev=1", "h7 ev=32"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        // The button covers (0, 0) to (100, 50); the panel, 200 x 100 from (−50, −25), is added
        // after it, covers it, and covers the tap at (50, 25).
        AddControl(CCPointZero, CCSize(100, 50), 7);
        CCControlPanel* panel = CCControlPanel::create();
        panel->setContentSize(CCSize(200, 100));
        panel->setPosition(CCPoint(-50, -25));
        panel->setEnabled(c.enabled);
        scene->addChild(panel);
        Tick();
        Play({{'b', 50, 25}, {'e', 50, 25}});
        // An enabled panel keeps the whole tap, so handler 7 on the button hears nothing.
        EXPECT_EQ(Heard(), c.button);
    }
}

TEST_F(PanelClipper, APanelKeepsRaisingDragEventsPastTheThreshold) {
    // 0.175 inch at 163 DPI is 28.5 points: the third step of 10 crosses.
    std::vector<Step> across{{'b', 10, 25}};
    // Ten moves, at x = 20, 30, ..., 110; whole numbers step exactly in float, so the loop ends at
    // 110.
    for (float x = 20; x <= 110; x += 10) across.push_back({'m', x, 25});
    across.push_back({'e', 110, 25});
    // One drag-enter line per move, to match the ten moves of across.
    const Lines tenEntries(10, "h7 ev=8");
    Lines panelAcross{"h7 ev=1"};
    panelAcross.insert(panelAcross.end(), tenEntries.begin(), tenEntries.end());
    panelAcross.push_back("h7 ev=64");

    struct Case {
        const char* name;
        std::function<CCControl*()> make;
        std::vector<Step> steps;
        Lines heard;
        // The control's state after the touch ends, compared as a raw number.
        unsigned int state;
    };
    // Each row builds a fresh control, since Clear removes the previous one.
    auto panel = [] { return static_cast<CCControl*>(CCControlPanel::create()); };
    // In the plain row the moves to 20, 30 and 40 are 10, 20 and 30 points from the start, so only
    // the third passes 28.5 and the entries stop there. In the last row the moves to 210 and 230
    // leave the 200-wide control and give ev=4.
    const Case cases[] = {
        {"a panel: an entry on every move of a 100-point drag, then up outside", panel, across, panelAcross, 2},
        {"a plain control: entries until the crossing move only", [] { return CCControl::create(); }, across,
         {"h7 ev=1", "h7 ev=8", "h7 ev=8", "h7 ev=8", "h7 ev=64"}, 2},
        {"a selected panel: no drag events, so no threshold either: up inside",
         [] {
             CCControl* p = CCControlPanel::create();
             p->setSelected(true);
             return p;
         },
         across, {"h7 ev=1", "h7 ev=32"}, 1},
        {"a panel left after the threshold: drag outside, never exit (no highlight)", panel,
         {{'b', 150, 25}, {'m', 170, 25}, {'m', 190, 25}, {'m', 210, 25}, {'m', 230, 25}, {'e', 230, 25}},
         {"h7 ev=1", "h7 ev=8", "h7 ev=8", "h7 ev=4", "h7 ev=4", "h7 ev=64"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        CCControl* control = c.make();
        control->setContentSize(CCSize(200, 50));
        // Handler 7 with mask 0xFFF, which takes in every event value from 1 to 256 that these
        // tables expect.
        control->addTargetWithActionForControlEvents(7, 0xFFF);
        scene->addChild(control);
        Tick();
        Play(c.steps);
        EXPECT_EQ(Heard(), c.heard);
        EXPECT_EQ(control->getState(), c.state);
    }
}

TEST_F(PanelClipper, APanelsCopyTakesItsFlagsButNotItsChildren) {
    CCControlPanel* panel = CCControlPanel::create();
    panel->addChild(CCNode::create());
    panel->setPosition(CCPoint(3, 4));
    panel->setTouchEnabled(false);
    panel->setEnabled(false);
    // clone with no target builds a new panel; it takes the position and both flags, but not the
    // panel's one child.
    CCControlPanel* copy = dynamic_cast<CCControlPanel*>(panel->clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isTouchEnabled());
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_EQ(copy->getChildrenCount(), 0u);
    EXPECT_FLOAT_EQ(copy->getPositionX(), 3);
    EXPECT_FLOAT_EQ(copy->getPositionY(), 4);
    // Into a control that has both flags on.
    CCControl* into = CCControl::create();
    // Given a target, clone fills that target and returns the same pointer, turning off both flags
    // that the target had on.
    EXPECT_EQ(panel->clone(into), into);
    EXPECT_FALSE(into->isTouchEnabled());
    EXPECT_FALSE(into->isEnabled());
}

// Notes, when drawn, its name and the scissor state GL has at that moment.
struct Seen {
    std::string name;
    bool on;
    // The scissor box in force when the probe drew, read from GL.
    Box box;
};

// A node whose draw records its name and the GL scissor state at that moment, so it shows the box
// its subtree is clipped to.
class DrawProbe : public CCNode {
public:
    // Follows the engine's create pattern: init, then autorelease, so the node lasts only as long
    // as a parent holds it.
    static DrawProbe* make(std::vector<Seen>* seen, const char* name) {
        DrawProbe* probe = new DrawProbe(seen, name);
        probe->init();
        probe->autorelease();
        return probe;
    }
    // Appends to the caller's vector, which must outlive every draw of the probe.
    void draw() override { m_seen->push_back({m_name, ScissorOn(), ScissorBox()}); }

private:
    DrawProbe(std::vector<Seen>* seen, const char* name) : m_seen(seen), m_name(name) {}
    std::vector<Seen>* m_seen;
    std::string m_name;
};

// Sets only position and size; anchor and scale keep the clipper's defaults unless a row changes
// them.
CCControlClipper* Clipper(const CCPoint& position, const CCSize& size) {
    CCControlClipper* clipper = CCControlClipper::create();
    clipper->setPosition(position);
    clipper->setContentSize(size);
    return clipper;
}

TEST_F(PanelClipper, ChildrenDrawInTheNestedScissorBoxWhichIsPutBackAfter) {
    struct Case {
        const char* name;
        bool enclosingOn;
        Box enclosing;
        // Builds under the scene; returns the node the probe goes into.
        std::function<CCNode*(CCNode* scene)> build;
        Box during;
        bool onAfter;
        Box after;
    };
    // The scene's origin is at the window's centre (480, 320), so an unscaled clipper at local (x,
    // y) has its frame at (480 + x, 320 + y).
    const Box window{0, 0, 960, 640};
    // Second row: the frame (450, 350, 100, 100) meets the box (0, 0, 500, 400) in (450, 350, 50,
    // 50). Third row: the frame (680, 420, 50, 50) misses (0, 0, 100, 100) entirely.
    const Case cases[] = {
        {"alone at the origin: the frame from the window's centre, then off (the box left at the frame)", false,
         window,
         [](CCNode* s) {
             CCNode* c = Clipper(CCPointZero, CCSize(100, 50));
             s->addChild(c);
             return c;
         },
         {480, 320, 100, 50}, false, {480, 320, 100, 50}},
        {"inside a box set outside: the intersection, then that box again", true, {0, 0, 500, 400},
         [](CCNode* s) {
             CCNode* c = Clipper(CCPoint(-30, 30), CCSize(100, 100));
             s->addChild(c);
             return c;
         },
         {450, 350, 50, 50}, true, {0, 0, 500, 400}},
        {"apart from the box set outside: that box alone", true, {0, 0, 100, 100},
         [](CCNode* s) {
             CCNode* c = Clipper(CCPoint(200, 100), CCSize(50, 50));
             s->addChild(c);
             return c;
         },
         {0, 0, 100, 100}, true, {0, 0, 100, 100}},
        {"under a parent at scale 2: the position through the parent, the size doubled", false, window,
         [](CCNode* s) {
             CCNode* parent = CCNode::create();
             // Scale 2 at the origin doubles the clipper's position to (20, 10) and its size to 60
             // x 40, giving (500, 330, 60, 40).
             parent->setScale(2);
             s->addChild(parent);
             CCNode* c = Clipper(CCPoint(10, 5), CCSize(30, 20));
             parent->addChild(c);
             return c;
         },
         {500, 330, 60, 40}, false, {500, 330, 60, 40}},
        {"an anchor that takes part in placing does not move the frame", false, window,
         [](CCNode* s) {
             CCNode* c = Clipper(CCPointZero, CCSize(100, 50));
             c->ignoreAnchorPointForPosition(false);
             c->setAnchorPoint(CCPoint(0.5f, 0.5f));
             s->addChild(c);
             return c;
         },
         {480, 320, 100, 50}, false, {480, 320, 100, 50}},
        {"a clipper in a clipper: both frames' intersection; the outer frame is what the inner puts back", false,
         window,
         [](CCNode* s) {
             CCNode* outer = Clipper(CCPoint(-100, -100), CCSize(200, 200));
             s->addChild(outer);
             // The outer frame is (380, 220, 200, 200); the inner one at (150, 150) inside it
             // lands at (530, 370, 100, 100), cut at x 580 and y 420 to 50 x 50.
             CCNode* inner = Clipper(CCPoint(150, 150), CCSize(100, 100));
             outer->addChild(inner);
             return inner;
         },
         {530, 370, 50, 50}, false, {380, 220, 200, 200}},
        {"a scroll view in a clipper: the view's window within the clipper's", false, window,
         [](CCNode* s) {
             CCNode* outer = Clipper(CCPoint(-100, -100), CCSize(200, 200));
             s->addChild(outer);
             CCScrollView* view = CCScrollView::create(CCSize(100, 60));
             // The view's 100 x 60 window lands at x 530 to 630 and y 240 to 300; the outer
             // clipper cuts x at 580, leaving 50 x 60.
             view->setPosition(CCPoint(150, 20));
             outer->addChild(view);
             return view->getContainer();
         },
         {530, 240, 50, 60}, false, {380, 220, 200, 200}},
        {"a scroll view not clipping to bounds leaves the box set outside", true, {0, 0, 500, 400},
         [](CCNode* s) {
             CCScrollView* view = CCScrollView::create(CCSize(100, 60));
             view->setClippingToBounds(false);
             s->addChild(view);
             return view->getContainer();
         },
         {0, 0, 500, 400}, true, {0, 0, 500, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        std::vector<Seen> seen;
        // The probe goes under the node the row built, so its draw shows the box in force inside
        // that subtree.
        c.build(scene)->addChild(DrawProbe::make(&seen, "probe"));
        // Sets the scissor state the scene is drawn under; the after columns check what the
        // clippers leave when they finish.
        SetScissor(c.enclosingOn, c.enclosing);
        Tick();
        // The probe must draw exactly once, or the checks below would read the wrong entry.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0].on);
        // Compared as text so that a mismatch prints the whole box.
        EXPECT_EQ(BoxText(seen[0].box), BoxText(c.during));
        EXPECT_EQ(ScissorOn(), c.onAfter);
        EXPECT_EQ(BoxText(ScissorBox()), BoxText(c.after));
    }
}

TEST_F(PanelClipper, TheViewRectangleIsInTheWorldWithAPositiveExtent) {
    struct Case {
        const char* name;
        CCPoint parentScale;
        CCPoint ownScale;
        CCRect rect;
    };
    // The clipper at (10, 20) of a parent at the origin, 100 x 50, turning
    // about its lower-left corner.
    const Case cases[] = {
        {"plain", {1, 1}, {1, 1}, {10, 20, 100, 50}},
        {"mirrored across: the origin moves left by the width", {1, 1}, {-1, 1}, {-90, 20, 100, 50}},
        {"scales multiply up to the root; a mirrored parent flips y", {2, -1}, {1, 1}, {20, -70, 200, 50}},
        {"two mirrors cancel", {-1, 1}, {-1, 1}, {-10, 20, 100, 50}},
    };
    // Mirrored own x: the clipper spans x from 10 down to 10 − 100 = −90, reported as origin −90
    // and width 100. Parent (2, −1): the position maps to (20, −20) and the height to −50, so y
    // spans −70 to −20.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        CCNode* parent = CCNode::create();
        parent->setScaleX(c.parentScale.x);
        parent->setScaleY(c.parentScale.y);
        scene->addChild(parent);
        CCControlClipper* clipper = Clipper(CCPoint(10, 20), CCSize(100, 50));
        clipper->setAnchorPoint(CCPointZero);
        clipper->setScaleX(c.ownScale.x);
        clipper->setScaleY(c.ownScale.y);
        parent->addChild(clipper);
        const CCRect r = clipper->getViewRect();
        EXPECT_FLOAT_EQ(r.origin.x, c.rect.origin.x);
        EXPECT_FLOAT_EQ(r.origin.y, c.rect.origin.y);
        EXPECT_FLOAT_EQ(r.size.width, c.rect.size.width);
        EXPECT_FLOAT_EQ(r.size.height, c.rect.size.height);
    }
}

TEST_F(PanelClipper, TouchesReachTheSubtreeOnlyInsideTheRectangle) {
    struct Case {
        const char* name;
        CCPoint at;
        Lines heard;
        Lines caught;
    };
    // The clipper (handler 1) at the origin, 100 x 50; a button (handler 2)
    // inside it at (80, 0), 60 x 50, so that it reaches 40 points out.
    const Case cases[] = {
        {"on the button inside the rectangle", {90, 25}, {"h2 ev=1", "h2 ev=32"}, {}},
        {"on the button on the rectangle's edge", {100, 25}, {"h2 ev=1", "h2 ev=32"}, {}},
        {"on the button outside the rectangle: neither takes it", {120, 25}, {}, {"catcher"}},
        {"inside the rectangle on no child: the clipper takes it", {20, 25}, {"h1 ev=1", "h1 ev=32"}, {}},
        {"outside both", {-20, 25}, {}, {"catcher"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        // The catcher is added first, so it lies below the clipper and records only touches that
        // nothing above it takes.
        scene->addChild(TouchCatcher::make(&caught));
        CCControlClipper* clipper = Clipper(CCPointZero, CCSize(100, 50));
        clipper->addTargetWithActionForControlEvents(1, 0xFFF);
        scene->addChild(clipper);
        AddControl(CCPoint(80, 0), CCSize(60, 50), 2, clipper);
        Tick();
        Play({{'b', c.at.x, c.at.y}, {'e', c.at.x, c.at.y}});
        EXPECT_EQ(Heard(), c.heard);
        // The edge row at x = 100 counts as inside. At x = 120 the touch passes both the button
        // and the clipper and reaches the catcher.
        EXPECT_EQ(caught, c.caught);
    }
}

TEST_F(PanelClipper, NegativeZChildrenDrawFirstInTheOrderStored) {
    // A clipper whose own draw is recorded, so its place among its children's draws can be seen.
    class JournalledClipper : public CCControlClipper {
    public:
        explicit JournalledClipper(std::vector<Seen>* seen) : m_seen(seen) {}
        // Only the name is checked in this test; on and box are placeholders.
        void draw() override { m_seen->push_back({"clipper", true, {}}); }

    private:
        std::vector<Seen>* m_seen;
    };
    std::vector<Seen> seen;
    JournalledClipper* clipper = new JournalledClipper(&seen);
    // Built with new rather than create, so init and autorelease are done here by hand.
    ASSERT_TRUE(clipper->init());
    clipper->autorelease();
    clipper->setContentSize(CCSize(100, 50));
    scene->addChild(clipper);
    // Stored in this order; a sort would put d before b.
    clipper->addChild(DrawProbe::make(&seen, "a"), 0);
    clipper->addChild(DrawProbe::make(&seen, "b"), -1);
    clipper->addChild(DrawProbe::make(&seen, "c"), 2);
    clipper->addChild(DrawProbe::make(&seen, "d"), -3);
    Tick();
    Lines order;
    for (const Seen& s : seen) order.push_back(s.name);
    // The negative-z children, b then d, draw before the clipper's own draw; a and c follow it.
    EXPECT_EQ(order, (Lines{"b", "d", "clipper", "a", "c"}));
}

}  // namespace
}  // namespace test
}  // namespace kite
