// The menu's touch handling, with fingers injected as the view delivers them
// through the director's touch dispatcher: which item a touch selects and
// activates (a table of finger sequences against a journal of item calls),
// what refuses a touch, the menu's priority against a layer below it,
// onExit and wrong-state calls, and activations that remove their own item,
// the menu or the scene (run under ASan, so a freed item or menu shows).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kite/script_support/CCScriptSupport.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"
#include "kite/touch_dispatcher/CCTouchHandler.h"
#include "tests/kite/menu_nodes/menu_fixture.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace test {
namespace {

// Three items in menu space: A left of the centre, B over A's right part
// (added after A), C right of and below the centre.
//
//        A (-60..-20)
//            B (-50..-10)               C (40..80, -30..-10)
const CCRect kA(-60, -10, 40, 20);
const CCRect kB(-50, -10, 40, 20);
const CCRect kC(40, -30, 40, 20);

struct Step {
    enum Phase { kBegan, kMoved, kEnded, kCancelled } phase;
    int finger;
    float x, y;  // menu space
};

class MenuTouch : public MenuTest {
protected:
    // A menu of A, B and C under a plain parent node, shown in a new scene.
    void Build() {
        a = NotedItem::make(journal, "A", kA);
        b = NotedItem::make(journal, "B", kB);
        c = NotedItem::make(journal, "C", kC);
        menu = MenuOf({a, b, c});
        parent = CCNode::create();
        parent->addChild(menu);
        Show(parent);
    }
    void Play(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            const std::vector<Finger> f{At(s.finger, s.x, s.y)};
            switch (s.phase) {
                case Step::kBegan: fingers.Began(f); break;
                case Step::kMoved: fingers.Moved(f); break;
                case Step::kEnded: fingers.Ended(f); break;
                case Step::kCancelled: fingers.Cancelled(f); break;
            }
        }
    }

public:  // the case table's steps reach the menu and its items
    TouchInjector fingers;
    NotedItem* a = nullptr;
    NotedItem* b = nullptr;
    NotedItem* c = nullptr;
    CCMenu* menu = nullptr;
    CCNode* parent = nullptr;
};

TEST_F(MenuTouch, FingerSequencesSelectAndActivateTheItemUnderTheFinger) {
    using S = Step;
    struct Case {
        const char* name;
        std::function<void(MenuTouch*)> prepare;
        std::vector<Step> steps;
        Names journal;
    };
    auto none = [](MenuTouch*) {};
    const Case cases[] = {
        {"overlapping items: the one added first wins", none,
         {{S::kBegan, 1, -25, 0}, {S::kEnded, 1, -25, 0}},
         {"A selected", "A unselected", "A activated"}},
        {"an item left of and below the window's centre is hit", none,
         {{S::kBegan, 1, -58, -9}, {S::kEnded, 1, -58, -9}},
         {"A selected", "A unselected", "A activated"}},
        {"begin on an item, move off, end elsewhere: nothing fires", none,
         {{S::kBegan, 1, -40, 0}, {S::kMoved, 1, 0, 100}, {S::kEnded, 1, 0, 100}},
         {"A selected", "A unselected"}},
        {"move off and back reselects", none,
         {{S::kBegan, 1, -40, 0}, {S::kMoved, 1, 0, 100}, {S::kMoved, 1, -40, 5}, {S::kEnded, 1, -40, 5}},
         {"A selected", "A unselected", "A selected", "A unselected", "A activated"}},
        {"moving onto another item hands the selection over", none,
         {{S::kBegan, 1, -55, 0}, {S::kMoved, 1, 60, -20}, {S::kEnded, 1, 60, -20}},
         {"A selected", "A unselected", "C selected", "C unselected", "C activated"}},
        {"a cancelled touch fires nothing", none,
         {{S::kBegan, 1, 60, -20}, {S::kCancelled, 1, 60, -20}},
         {"C selected", "C unselected"}},
        {"a touch on no item is refused", none,
         {{S::kBegan, 1, 0, 100}, {S::kMoved, 1, -40, 0}, {S::kEnded, 1, -40, 0}},
         {}},
        {"a disabled item is passed over", [](MenuTouch* t) { t->a->setEnabled(false); },
         {{S::kBegan, 1, -25, 0}, {S::kEnded, 1, -25, 0}},
         {"B selected", "B unselected", "B activated"}},
        {"an invisible item is passed over", [](MenuTouch* t) { t->a->setVisible(false); },
         {{S::kBegan, 1, -25, 0}, {S::kEnded, 1, -25, 0}},
         {"B selected", "B unselected", "B activated"}},
        {"an invisible parent refuses the touch", [](MenuTouch* t) { t->parent->setVisible(false); },
         {{S::kBegan, 1, -40, 0}, {S::kEnded, 1, -40, 0}},
         {}},
        {"a disabled menu refuses the touch", [](MenuTouch* t) { t->menu->setEnabled(false); },
         {{S::kBegan, 1, -40, 0}, {S::kEnded, 1, -40, 0}},
         {}},
        {"an invisible menu refuses the touch", [](MenuTouch* t) { t->menu->setVisible(false); },
         {{S::kBegan, 1, -40, 0}, {S::kEnded, 1, -40, 0}},
         {}},
        {"a second finger while tracking is refused", none,
         {{S::kBegan, 1, -40, 0}, {S::kBegan, 2, 60, -20}, {S::kEnded, 2, 60, -20}, {S::kEnded, 1, -40, 0}},
         {"A selected", "A unselected", "A activated"}},
        {"a zoomed item is hit in its own scaled space", [](MenuTouch* t) { t->c->setScale(2); },
         {{S::kBegan, 1, 95, -20}, {S::kEnded, 1, 95, -20}},
         {"C selected", "C unselected", "C activated"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Build();
        journal.clear();
        k.prepare(this);
        Play(k.steps);
        EXPECT_EQ(journal, k.journal);
        for (NotedItem* item : {a, b, c}) EXPECT_FALSE(item->isSelected());
        EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
        EXPECT_EQ(menu->getSelectedItem(), nullptr);
    }
    EXPECT_EQ(LogCount("invalid state"), 0u);
}

// A layer that claims every touch it is offered, noting it.
class ClaimingLayer : public CCLayer {
public:
    static ClaimingLayer* make(Names& journal) {
        ClaimingLayer* layer = new ClaimingLayer(journal);
        layer->init();
        layer->setTouchMode(kCCTouchesOneByOne);
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    bool ccTouchBegan(CCTouch*, CCEvent*) override {
        m_journal.push_back("layer began");
        return true;
    }

private:
    explicit ClaimingLayer(Names& journal) : m_journal(journal) {}
    Names& m_journal;
};

// Entered by hand, without a frame: no visit renumbers the two by draw order.
TEST_F(MenuTouch, SwallowsItsTouchesAtMinus128AheadOfALayerAtZero) {
    CCNode* root = CCNode::create();
    ClaimingLayer* layer = ClaimingLayer::make(journal);
    root->addChild(layer);
    root->addChild(MenuOf({NotedItem::make(journal, "A", kA)}));
    root->onEnter();
    CCMenu* menu = static_cast<CCMenu*>(root->getChildren()->lastObject());
    CCTouchDispatcher* dispatcher = director->getTouchDispatcher();
    ASSERT_NE(dispatcher->findHandler(menu), nullptr);
    EXPECT_EQ(dispatcher->findHandler(menu)->getPriority(), kCCMenuHandlerPriority);
    EXPECT_TRUE(dispatcher->isTargetedHandlerSwallow(menu));
    EXPECT_EQ(dispatcher->findHandler(layer)->getPriority(), 0);

    fingers.Tap(1, At(1, -40, 0).x, At(1, -40, 0).y);
    EXPECT_EQ(journal, (Names{"A selected", "A unselected", "A activated"})) << "the layer below gets nothing";
    journal.clear();
    fingers.Tap(1, At(1, 100, 100).x, At(1, 100, 100).y);
    EXPECT_EQ(journal, (Names{"layer began"})) << "a touch the menu refuses goes on";

    menu->setHandlerPriority(5);
    EXPECT_EQ(dispatcher->findHandler(menu)->getPriority(), 5);
    journal.clear();
    fingers.Tap(1, At(1, -40, 0).x, At(1, -40, 0).y);
    EXPECT_EQ(journal, (Names{"layer began"})) << "below the layer now";
    root->onExit();
}

TEST_F(MenuTouch, OnExitWhileTrackingUnselectsAndWaitsAgain) {
    Build();
    menu->retain();
    fingers.Began({At(1, -40, 0)});
    ASSERT_EQ(menu->getState(), kCCMenuStateTrackingTouch);
    menu->removeFromParent();
    EXPECT_EQ(journal, (Names{"A selected", "A unselected"}));
    EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    fingers.Ended({At(1, -40, 0)});
    EXPECT_EQ(journal.size(), 2u) << "the menu left the dispatcher";
    EXPECT_EQ(LogCount("invalid state"), 0u);
    menu->release();
}

TEST_F(MenuTouch, CallsInTheWrongStateAreReportedAndChangeNothing) {
    Build();
    CCTouch* touch = new CCTouch();
    const Finger over = At(0, -40, 0);
    touch->setTouchInfo(0, over.x, over.y);
    const struct {
        const char* line;
        std::function<void()> call;
    } cases[] = {
        {"assertion failed:(m_eState == kCCMenuStateTrackingTouch) [Menu ccTouchMoved] -- invalid state",
         [&] { menu->ccTouchMoved(touch, nullptr); }},
        {"assertion failed:(m_eState == kCCMenuStateTrackingTouch) [Menu ccTouchEnded] -- invalid state",
         [&] { menu->ccTouchEnded(touch, nullptr); }},
        {"assertion failed:(m_eState == kCCMenuStateTrackingTouch) [Menu ccTouchCancelled] -- invalid state",
         [&] { menu->ccTouchCancelled(touch, nullptr); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.line);
        log.Clear();
        k.call();
        EXPECT_EQ(LogCount(k.line), 1u);
        EXPECT_TRUE(journal.empty());
        EXPECT_EQ(menu->getState(), kCCMenuStateWaiting);
        EXPECT_EQ(menu->getSelectedItem(), nullptr);
    }
    touch->release();
}

// The finger rests on A while A is taken out of the menu (by a script timer,
// say): the menu still holds it, so nothing dangles, and lifting the finger
// does not fire an item that is no longer there.
TEST_F(MenuTouch, AnItemRemovedWhileTheFingerRestsOnItDoesNotFire) {
    Build();
    fingers.Began({At(1, -55, 0)});
    menu->removeChild(a, true);
    Tick();  // drains the pool: only the menu holds A now
    fingers.Moved({At(1, -56, 0)});
    fingers.Ended({At(1, -56, 0)});
    EXPECT_EQ(journal, (Names{"A selected", "A unselected"}));
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
}

// Items whose own activation removes the item, the menu or the scene. A
// recording script engine is installed before the items are made, so every
// activation ends with the script event, after the target has run: the item
// must still be alive then.
TEST_F(MenuTouch, ActivationsThatRemoveTheirItemTheMenuOrTheScene) {
    ScopedRecordingEngine engine(1);
    struct Case {
        const char* name;
        std::function<void(CCNode* item, CCMenu* menu)> then;
    };
    const Case cases[] = {
        {"removes its own item", [](CCNode* item, CCMenu*) { item->removeFromParent(); }},
        {"removes the menu", [](CCNode*, CCMenu* menu) { menu->removeFromParent(); }},
        {"empties the menu", [](CCNode*, CCMenu* menu) { menu->removeAllChildrenWithCleanup(true); }},
        {"replaces the scene", [](CCNode*, CCMenu*) { CCDirector::sharedDirector()->replaceScene(CCScene::create()); }},
        {"disables the menu and the item", [](CCNode* item, CCMenu* menu) {
             menu->setEnabled(false);
             static_cast<CCMenuItem*>(item)->setEnabled(false);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        journal.clear();
        engine->ClearCalls();
        CCMenuItem* plain = CCMenuItem::create(&target, menu_selector(TapTarget::onTap));
        plain->setTag(1);
        plain->setContentSize(CCSize(40, 20));
        CCMenuItemToggle* toggle = CCMenuItemToggle::createWithTarget(
            &target, menu_selector(TapTarget::onTap), CCMenuItemLabel::create(TestLabel::make("on")),
            CCMenuItemLabel::create(TestLabel::make("off")), nullptr);
        toggle->setTag(2);
        toggle->setPosition(CCPoint(0, -40));
        CCMenu* menu = MenuOf({plain, toggle});
        target.then = [&](CCNode* item) { k.then(item, menu); };
        Show(menu);

        fingers.Tap(1, At(1, 0, 0).x, At(1, 0, 0).y);
        fingers.Tap(1, At(1, 0, -40).x, At(1, 0, -40).y);
        target.then = nullptr;
        Tick();
        Tick();

        // The second tap finds no menu or no toggle once the first removed
        // it, or a disabled menu.
        ASSERT_FALSE(journal.empty());
        EXPECT_EQ(journal[0], "tap 1");
        const std::vector<ScriptCall> events = engine->CallsTo("executeMenuItemEvent");
        EXPECT_EQ(events.size(), journal.size()) << "one script event after each target call";
    }
    // The toggle alone, removing itself inside its own step to the next
    // sub-item.
    journal.clear();
    CCMenuItemToggle* toggle = CCMenuItemToggle::createWithTarget(
        &target, menu_selector(TapTarget::onTap), CCMenuItemLabel::create(TestLabel::make("on")),
        CCMenuItemLabel::create(TestLabel::make("off")), nullptr);
    toggle->setTag(2);
    target.then = [](CCNode* item) { item->removeFromParent(); };
    Show(MenuOf({toggle}));
    fingers.Tap(1, At(1, 0, 0).x, At(1, 0, 0).y);
    target.then = nullptr;
    Tick();
    EXPECT_EQ(journal, (Names{"tap 2"}));
}

}  // namespace
}  // namespace test
}  // namespace kite
