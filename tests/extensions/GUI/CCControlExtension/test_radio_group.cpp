// Radio buttons and their groups on a running director: touches through
// the dispatcher, events through script handlers, the shared manager's
// lists read directly. Each button is a 20 x 20 box with a 6 x 6 mark and
// a 2 x 2 title, placed so none overlaps another. Covered: exclusion under one
// parent and its event order, separate parents, no parent, group moves,
// clones, destruction and the manager's release, the cancel (mended: it
// kept no selected member), handlers that destroy members or release the
// manager during a selection (mended: the walk read freed buttons), and a
// seeded run against the group invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControlRadioButton.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"
#include "tests/extensions/GUI/CCControlExtension/toggle_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControl;
using extension::CCControlRadioButton;
using extension::CCControlRadioButtonManager;
using extension::CCControlStateSelected;

// Builds watched buttons and resets the shared group manager around each test.
class RadioGroup : public ToggleTest {
protected:
    void SetUp() override {
        ToggleTest::SetUp();
        // Each case starts with no groups.
        FreshManager();
    }
    void TearDown() override {
        ToggleTest::TearDown();
        // Released again after each test so that no groups carry over into the next one.
        FreshManager();
    }
    // Releasing the shared manager makes the next sharedRadioManager call start with no groups, as
    // AReleasedManagerStartsAgainEmpty checks.
    static void FreshManager() { CCControlRadioButtonManager::sharedRadioManager()->release(); }
    // Returns a copy of the group's list, or an empty one when the manager has no list for that
    // group, so callers may keep it while the group changes.
    static const std::vector<CCControl*> Members(int group) {
        const std::vector<CCControl*>* members = CCControlRadioButtonManager::sharedRadioManager()->membersOf(group);
        return members ? *members : std::vector<CCControl*>();
    }
    static bool Listed(int group, CCControl* control) {
        const std::vector<CCControl*> members = Members(group);
        return std::find(members.begin(), members.end(), control) != members.end();
    }
    // A button at (x, y) of `parent` (none when null), watched as `name`.
    CCControlRadioButton* Make(const std::string& name, CCNode* parent, float x, float y) {
        // A button made with no parent is held only by the autorelease pool; callers that need it
        // past a pool drain retain it.
        CCControlRadioButton* button =
            CCControlRadioButton::create(FixedLabel::create(2, 2), Solid(20, 20, 0x404040FFu), Solid(6, 6, 0xFFFFFFFFu));
        button->setPosition(CCPoint(x, y));
        if (parent) parent->addChild(button);
        Watch(button, name);
        return button;
    }
    CCNode* Layer() {
        CCNode* layer = CCNode::create();
        scene->addChild(layer);
        return layer;
    }
    // (10, 10) is the centre of the 20 x 20 box.
    void Tap(CCNode* button) { TapOn(button, 10, 10); }
};

TEST_F(RadioGroup, SelectingOneDeselectsItsPartnerUnderTheSameParent) {
    log.Clear();
    CCNode* layer = Layer();
    CCControlRadioButton* r1 = Make("r1", layer, 0, 0);
    CCControlRadioButton* r2 = Make("r2", layer, 30, 0);
    EXPECT_STREQ(r1->getTypeName(), "CCControlRadioButton");
    EXPECT_EQ(r1->getGroupID(), 1);
    // New buttons join group 1 in the order they were made.
    EXPECT_EQ(Members(1), (std::vector<CCControl*>{r1, r2}));
    Tap(r1);
    EXPECT_TRUE(r1->isSelected());
    EXPECT_EQ(Events(), (Lines{"r1 ev=256 at=(0,0)"})) << "no touch event, the selection's without a touch";
    Tap(r2);
    EXPECT_FALSE(r1->isSelected());
    EXPECT_TRUE(r2->isSelected());
    EXPECT_EQ(Events(), (Lines{"r1 ev=256 at=(0,0)", "r2 ev=256 at=(0,0)"})) << "the partner's first";
    Tap(r2);
    EXPECT_TRUE(r2->isSelected()) << "a touch never deselects";
    // A tap on the button that is already selected raises nothing.
    EXPECT_EQ(Events(), Lines{});
    // No error line was logged anywhere in the test.
    EXPECT_EQ(ErrorLines(""), 0u) << LogText();
}

TEST_F(RadioGroup, ParentsKeepScreensApart) {
    struct Case {
        const char* what;
        bool sameLayer, firstHasParent, secondHasParent;
        bool firstStays;
    };
    const Case cases[] = {
        {"one layer", true, true, true, false},
        {"two layers", false, true, true, true},
        {"the first without parent", false, false, true, true},
        {"the second without parent", false, true, false, true},
        {"neither with a parent", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCNode* a = Layer();
        // In the one-layer row both buttons go under a, so b is a as well.
        CCNode* b = c.sameLayer ? a : Layer();
        CCControlRadioButton* first = Make("a", c.firstHasParent ? a : nullptr, 0, 0);
        CCControlRadioButton* second = Make("b", c.secondHasParent ? b : nullptr, 30, 0);
        // Retained so that parentless buttons survive the whole row.
        first->retain();
        second->retain();
        first->setSelected(true);
        second->setSelected(true);
        // Only the one-layer row deselects the first button: exclusion needs a shared parent.
        EXPECT_EQ(first->isSelected(), c.firstStays);
        EXPECT_TRUE(second->isSelected());
        first->release();
        second->release();
        a->removeFromParent();
        b->removeFromParent();
        // Drains this row's events before the next row.
        Events();
    }
}

TEST_F(RadioGroup, AGroupMoveKeepsTheSelectionAndLeavesTheOldGroup) {
    CCNode* layer = Layer();
    CCControlRadioButton* r1 = Make("r1", layer, 0, 0);
    CCControlRadioButton* r2 = Make("r2", layer, 30, 0);
    r1->setSelected(true);
    // Moving the selected button to group 5 keeps it selected and takes it off group 1's list.
    r1->setGroupID(5);
    EXPECT_TRUE(r1->isSelected());
    EXPECT_FALSE(Listed(1, r1));
    EXPECT_EQ(Members(5), (std::vector<CCControl*>{r1}));
    r1->setGroupID(5);
    EXPECT_EQ(Members(5), (std::vector<CCControl*>{r1})) << "the same id changes nothing";
    Tap(r2);
    EXPECT_TRUE(r1->isSelected()) << "another group's member stays";
    EXPECT_TRUE(r2->isSelected());
}

TEST_F(RadioGroup, AClonedButtonIsInGroupOne) {
    CCNode* layer = Layer();
    CCControlRadioButton* r1 = Make("r1", layer, 0, 0);
    r1->setGroupID(3);
    r1->setSelected(true);
    // The copy joins group 1 whatever the source's group, but it keeps the source's selection.
    CCControlRadioButton* copy = dynamic_cast<CCControlRadioButton*>(r1->clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getGroupID(), 1);
    EXPECT_TRUE(Listed(1, copy));
    EXPECT_FALSE(Listed(3, copy));
    EXPECT_TRUE(copy->isSelected());
}

TEST_F(RadioGroup, DestroyedMembersLeaveTheirGroup) {
    CCNode* layer = Layer();
    CCControlRadioButton* r1 = Make("r1", layer, 0, 0);
    CCControlRadioButton* r2 = Make("r2", layer, 30, 0);
    CCControlRadioButton* r3 = Make("r3", layer, 60, 0);
    Tap(r2);
    r2->removeFromParent();
    // Draining the pool drops r2's last reference; once it is destroyed, it is gone from group 1's
    // list.
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(Members(1), (std::vector<CCControl*>{r1, r3}));
    Events();
    Tap(r3);
    Tap(r1);
    // Tapping r3 selects it with no partner to deselect. Tapping r1 then deselects r3, which
    // reports before r1 does.
    EXPECT_EQ(Events(), (Lines{"r3 ev=256 at=(0,0)", "r3 ev=256 at=(0,0)", "r1 ev=256 at=(0,0)"}));
}

TEST_F(RadioGroup, AReleasedManagerStartsAgainEmpty) {
    CCNode* layer = Layer();
    CCControlRadioButton* r1 = Make("r1", layer, 0, 0);
    // r1 stays alive and selected, but the new manager has no list that holds it.
    CCControlRadioButtonManager::sharedRadioManager()->release();
    EXPECT_EQ(CCControlRadioButtonManager::sharedRadioManager()->membersOf(1), nullptr);
    CCControlRadioButton* r2 = Make("r2", layer, 30, 0);
    EXPECT_EQ(Members(1), (std::vector<CCControl*>{r2}));
    r1->setSelected(true);
    Tap(r2);
    EXPECT_TRUE(r1->isSelected()) << "r1 is in no list any more";
    // Listed again once it moves.
    r1->setGroupID(2);
    r1->setGroupID(1);
    r1->setSelected(false);
    Tap(r1);
    EXPECT_FALSE(r2->isSelected());
}

// Mended: a cancel deselected the button the touch down selected, after
// the touch down had deselected its partner: the group kept no selection.
TEST_F(RadioGroup, ACancelChangesNoSelection) {
    CCNode* layer = Layer();
    CCControlRadioButton* r1 = Make("r1", layer, 0, 0);
    CCControlRadioButton* r2 = Make("r2", layer, 30, 0);
    r1->setSelected(true);
    Events();
    fingers.Began({On(r2, 1, 10, 10)});
    fingers.Cancelled({On(r2, 1, 10, 10)});
    EXPECT_FALSE(r1->isSelected());
    EXPECT_TRUE(r2->isSelected());
    EXPECT_EQ(r2->getState(), CCControlStateSelected);
    // The two selection changes come from the touch down; the cancel adds only its own event, at
    // the touch point.
    EXPECT_EQ(Events(), (Lines{"r1 ev=256 at=(0,0)", "r2 ev=256 at=(0,0)", "r2 ev=128 at=(10,10)"}));
}

// Mended: the walk went over the live list, so a handler that registered
// members moved the list under it (ASan: the freed old buffer), one that
// destroyed a member or released the manager left the walk reading freed
// objects, and a member moved to another group was still reset.
TEST_F(RadioGroup, HandlersMayChangeTheGroupDuringASelection) {
    enum class Change { kDestroy, kReleaseManager, kRegisterMany, kRegroup };
    struct Case {
        const char* what;
        Change change;
        bool r2Stays;  // selected after r3's selection
        Lines events;
    };
    const Lines r1r3 = {"r1 ev=256 at=(0,0)", "r3 ev=256 at=(0,0)"};
    const Case cases[] = {
        {"a member destroyed", Change::kDestroy, false, r1r3},
        {"the manager released", Change::kReleaseManager, false, r1r3},
        {"members registered", Change::kRegisterMany, false,
         {"r1 ev=256 at=(0,0)", "r2 ev=256 at=(0,0)", "r3 ev=256 at=(0,0)"}},
        {"a member moved to another group", Change::kRegroup, true, r1r3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCNode* layer = Layer();
        // r1 and r2 selected before they shared a parent.
        CCControlRadioButton* r1 = Make("r1", nullptr, 0, 0);
        CCControlRadioButton* r2 = Make("r2", nullptr, 30, 0);
        CCControlRadioButton* r3 = Make("r3", layer, 60, 0);
        // Parentless buttons don't exclude each other, so both stay selected and then sit selected
        // under one layer.
        r1->setSelected(true);
        r2->setSelected(true);
        layer->addChild(r1);
        layer->addChild(r2);
        CCPoolManager::sharedPoolManager()->pop();  // the layer's children only
        Events();
        // Runs while r1 is being deselected. r1 was listed before r2, so the change happens before
        // the walk reaches r2.
        onEvent = [&](const std::string& name, int event) {
            if (name != "r1" || event != 256) return;
            switch (c.change) {
                case Change::kDestroy:
                    r2->removeFromParent();  // its last owner: gone now
                    break;
                case Change::kReleaseManager:
                    CCControlRadioButtonManager::sharedRadioManager()->release();
                    r2->removeFromParent();
                    break;
                case Change::kRegisterMany:
                    // Forty new group-1 buttons register while the walk is under way; they stack
                    // at x = 100 from y = 0 to 1170, clear of the others.
                    for (int i = 0; i < 40; ++i) Make("new", layer, 100, float(30 * i));
                    break;
                case Change::kRegroup:
                    r2->setGroupID(5);
                    break;
            }
        };
        Tap(r3);
        // Cleared before the next row, because the handler captures this row's locals by
        // reference.
        onEvent = nullptr;
        EXPECT_FALSE(r1->isSelected());
        EXPECT_TRUE(r3->isSelected());
        // Only the regroup row reads r2 again; in the destroy and release rows r2 no longer
        // exists.
        if (c.r2Stays) {
            EXPECT_TRUE(r2->isSelected()) << "it left the group before the walk reached it";
        }
        EXPECT_EQ(Events(), c.events);
        // After the destroy, the list holds r1 and r3 and no entry for r2.
        if (c.change == Change::kDestroy) {
            EXPECT_EQ(Members(1), (std::vector<CCControl*>{r1, r3}));
        }
        // Each row tears down its layer, its pool and its manager, so the next row starts as the
        // first did.
        layer->removeFromParent();
        CCPoolManager::sharedPoolManager()->pop();
        FreshManager();
    }
}

// Random operations on up to 24 retained buttons in groups 1 and 2, each under one of three layers
// or under none. After every step, the manager must list only live buttons, and every registered
// button must be listed.
class RadioInvariants : public RadioGroup {
protected:
    void Run(unsigned seed) {
        // A fixed seed fixes the whole sequence of operations, so a failure can be repeated.
        std::mt19937 random(seed);
        auto pick = [&random](size_t n) { return size_t(random() % n); };
        CCNode* layers[3] = {Layer(), Layer(), Layer()};
        struct Live {
            CCControlRadioButton* button;  // one reference held here
            // Set false by a manager release, and true again once the button changes group and so
            // registers anew.
            bool registered;
        };
        std::map<int, Live> live;  // slot -> button
        int nextSlot = 0;
        auto check = [&](const char* after) {
            SCOPED_TRACE(after);
            std::set<CCControl*> alive;
            for (auto& entry : live) alive.insert(entry.second.button);
            for (int group : {1, 2}) {
                for (CCControl* member : Members(group))
                    ASSERT_TRUE(alive.count(member)) << "group " << group << " lists a destroyed button";
            }
            for (auto& entry : live) {
                if (!entry.second.registered) continue;
                ASSERT_TRUE(Listed(entry.second.button->getGroupID(), entry.second.button));
            }
        };
        // Only a selection excludes: a group move may bring two selected
        // members together, and that stays until one is selected again.
        auto exclusive = [&](CCControlRadioButton* chosen, bool wasSelected) {
            // Checked only when this step turned a parented, unselected button selected.
            if (wasSelected || !chosen->isSelected() || !chosen->getParent()) return;
            for (auto& entry : live) {
                CCControlRadioButton* other = entry.second.button;
                if (other == chosen || !entry.second.registered) continue;
                if (other->getGroupID() != chosen->getGroupID() || other->getParent() != chosen->getParent())
                    continue;
                ASSERT_FALSE(other->isSelected()) << "two selected under one parent in one group";
            }
        };
        for (int step = 0; step < 400; ++step) {
            // With no buttons alive the only operation is a create.
            const size_t op = live.empty() ? 0 : pick(8);
            CCControlRadioButton* some = nullptr;
            // Read before the operation, so that exclusive can tell a new selection from one that
            // was already there.
            bool wasSelected = false;
            if (!live.empty()) {
                auto it = live.begin();
                std::advance(it, pick(live.size()));
                some = it->second.button;
                wasSelected = some->isSelected();
            }
            switch (op) {
                case 0: {  // create, under a layer or none, in a free place
                    if (live.size() >= 24) break;
                    const int slot = nextSlot++;
                    // One create in five has no parent.
                    CCNode* parent = pick(5) == 0 ? nullptr : layers[pick(3)];
                    CCControlRadioButton* button =
                        Make("x", parent, float((slot % 12) * 25), float((slot / 12 % 20) * 25));
                    // The map's own reference, so the button outlives pool drains until the
                    // destroy operation releases it.
                    button->retain();
                    if (pick(2)) button->setGroupID(2);
                    live[slot] = {button, true};
                    break;
                }
                case 1: {  // destroy
                    for (auto it = live.begin(); it != live.end(); ++it) {
                        if (it->second.button != some) continue;
                        some->removeFromParent();
                        some->release();
                        live.erase(it);
                        break;
                    }
                    break;
                }
                case 2:  // regroup
                    // Flipping the group registers the button with whichever manager is current.
                    some->setGroupID(some->getGroupID() == 1 ? 2 : 1);
                    for (auto& entry : live)
                        if (entry.second.button == some) entry.second.registered = true;
                    break;
                case 3:  // a tap
                    if (some->getParent()) {
                        TapOn(some, 10, 10);
                        exclusive(some, wasSelected);
                    }
                    break;
                case 4:  // a cancelled touch
                    if (some->getParent()) {
                        fingers.Began({On(some, 1, 10, 10)});
                        // Exclusion is checked after the touch down and before the cancel.
                        exclusive(some, wasSelected);
                        fingers.Cancelled({On(some, 1, 10, 10)});
                    }
                    break;
                case 5:
                case 6:  // from code
                    // Two calls in three select the button; the rest deselect it.
                    some->setSelected(pick(3) != 0);
                    exclusive(some, wasSelected);
                    break;
                case 7:  // the manager released, now and then
                    // Each time op 7 comes up there is a one-in-six chance of a release; every
                    // button is then unregistered until it changes group.
                    if (pick(6) == 0) {
                        FreshManager();
                        for (auto& entry : live) entry.second.registered = false;
                    }
                    break;
            }
            // Drains the pool every step, so released buttons are destroyed at once and the checks
            // see it.
            CCPoolManager::sharedPoolManager()->pop();
            check("a step");
            // An ASSERT inside a lambda returns only from the lambda, so a fatal failure has to be
            // checked for here.
            if (HasFatalFailure()) return;
        }
        // Drops the map's references and detaches the buttons and layers before the fixture's
        // teardown.
        for (auto& entry : live) {
            entry.second.button->removeFromParent();
            entry.second.button->release();
        }
        for (CCNode* layer : layers) layer->removeFromParent();
    }
};

TEST_F(RadioInvariants, Random) {
    // Three fixed seeds; the first fatal failure ends the run.
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Run(seed);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
