// The menu items on their own (their pictures, and the items whose labels
// or images need GL to be made, are in test_menu_golden): the label item's
// zoom with the action manager stepped by hand, its disabled colour, the
// sprite item's images through its states (a table of states against the
// image shown), the toggle's sub-items, colour and opacity passed down from a
// menu, and bad input (null images, labels without the protocols, non-item
// children, an empty toggle).
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "kite/actions/CCActionManager.h"
#include "kite/cocoa/CCArray.h"
#include "tests/kite/menu_nodes/menu_fixture.h"

namespace kite {
namespace test {
namespace {

const ccColor3B kRed = {255, 0, 0};
const ccColor3B kGrey = {126, 126, 126};

std::string Rgb(const ccColor3B& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

class MenuItems : public MenuTest {
protected:
    // One step of every running action.
    void Step(float dt) { director->getActionManager()->update(dt); }
};

TEST_F(MenuItems, TheLabelZoomStartsFromTheRestingScaleEachTimeAndActivationRestoresIt) {
    CCMenuItemLabel* item = CCMenuItemLabel::create(TestLabel::make("Play"));
    item->setScale(0.5f);
    Show(MenuOf({item}));

    item->selected();
    Step(0);  // an action's first step is its start
    Step(0.05f);
    EXPECT_NEAR(item->getScaleX(), 0.55f, 1e-5f);
    ASSERT_NE(item->getActionByTag(kCCZoomActionTag), nullptr);

    // The finger leaves and comes back while the zooms still run: the second
    // zoom aims at 1.2 times the resting 0.5, not at 1.2 times a zoomed scale.
    item->unselected();
    Step(0);
    Step(0.05f);
    EXPECT_NEAR(item->getScaleX(), 0.525f, 1e-5f);
    item->selected();
    Step(0);
    Step(0.1f);
    EXPECT_NEAR(item->getScaleX(), 0.6f, 1e-5f);
    EXPECT_NEAR(item->getScaleY(), 0.6f, 1e-5f);

    // Resting again, a new selection remembers the scale found.
    item->unselected();
    Step(0);
    Step(0.1f);
    EXPECT_NEAR(item->getScaleX(), 0.5f, 1e-5f);
    item->selected();
    Step(0);
    Step(0.04f);
    item->activate();
    EXPECT_EQ(item->getScaleX(), 0.5f);
    EXPECT_EQ(item->numberOfRunningActions(), 0u);
}

TEST_F(MenuItems, ADisabledLabelShowsTheDisabledColourAndGetsItsOwnBack) {
    TestLabel* label = TestLabel::make("Quit", kRed);
    CCMenuItemLabel* item = CCMenuItemLabel::create(label);
    EXPECT_EQ(Rgb(item->getDisabledColor()), Rgb(kGrey));
    item->setEnabled(false);
    EXPECT_EQ(Rgb(label->getColor()), Rgb(kGrey));
    item->setEnabled(false);  // no change: the grey is not taken as the colour to restore
    item->setEnabled(true);
    EXPECT_EQ(Rgb(label->getColor()), Rgb(kRed));

    item->setDisabledColor(ccc3(1, 2, 3));
    item->setEnabled(false);
    EXPECT_EQ(Rgb(item->getColor()), "1,2,3");
    // A disabled label neither zooms nor fires.
    item->selected();
    EXPECT_EQ(item->getActionByTag(kCCZoomActionTag), nullptr);
    EXPECT_FALSE(item->isSelected());
}

TEST_F(MenuItems, TheLabelIsAChildAtItsOriginAndGivesTheItemItsSize) {
    TestLabel* label = TestLabel::make("Hello");
    CCMenuItemLabel* item = CCMenuItemLabel::create(label);
    EXPECT_EQ(label->getParent(), item);
    EXPECT_EQ(label->getAnchorPoint().x, 0);
    EXPECT_EQ(item->getContentSize().width, 40);
    EXPECT_EQ(item->getAnchorPoint().x, 0.5f);
    item->setString("Hi");
    EXPECT_EQ(item->getContentSize().width, 16);
    EXPECT_STREQ(label->getString(), "Hi");

    label->retain();
    TestLabel* other = TestLabel::make("Other");
    item->setLabel(other);
    EXPECT_EQ(label->getParent(), nullptr) << "the old label is removed";
    EXPECT_EQ(item->getLabel(), other);
    EXPECT_EQ(item->getContentSize().width, 40);
    item->setLabel(other);  // the same label again changes nothing
    EXPECT_EQ(other->getParent(), item);
    label->release();
}

TEST_F(MenuItems, TheSpriteItemShowsOneImageForEachState) {
    struct Case {
        const char* name;
        bool withSelected, withDisabled;
        std::function<void(CCMenuItemSprite*)> act;
        const char* shown;
    };
    auto nothing = [](CCMenuItemSprite*) {};
    const Case cases[] = {
        {"enabled", true, true, nothing, "N"},
        {"selected", true, true, [](CCMenuItemSprite* i) { i->selected(); }, "S"},
        {"selected without a selected image", false, true, [](CCMenuItemSprite* i) { i->selected(); }, "N"},
        {"unselected again", true, true, [](CCMenuItemSprite* i) { i->selected(); i->unselected(); }, "N"},
        {"disabled", true, true, [](CCMenuItemSprite* i) { i->setEnabled(false); }, "D"},
        {"disabled without a disabled image", true, false, [](CCMenuItemSprite* i) { i->setEnabled(false); }, "N"},
        {"enabled again", true, true, [](CCMenuItemSprite* i) { i->setEnabled(false); i->setEnabled(true); }, "N"},
        {"disabled image set later while disabled", true, false,
         [](CCMenuItemSprite* i) {
             i->setEnabled(false);
             i->setDisabledImage(TestLabel::make("d"));
         },
         "D"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CCNode* normal = TestLabel::make("normal");
        CCMenuItemSprite* item = CCMenuItemSprite::create(normal, k.withSelected ? TestLabel::make("s") : nullptr,
                                                          k.withDisabled ? TestLabel::make("d") : nullptr);
        k.act(item);
        std::string shown;
        const struct {
            const char* letter;
            CCNode* image;
        } images[] = {{"N", item->getNormalImage()}, {"S", item->getSelectedImage()}, {"D", item->getDisabledImage()}};
        for (const auto& image : images)
            if (image.image && image.image->isVisible()) shown += image.letter;
        EXPECT_EQ(shown, k.shown);
    }
}

TEST_F(MenuItems, SpriteItemImagesAreTaggedChildrenAndTheNormalOneSizesTheItem) {
    CCNode* normal = TestLabel::make("abc");  // 24 x 10
    CCNode* selected = TestLabel::make("x");
    CCMenuItemSprite* item = CCMenuItemSprite::create(normal, selected);
    EXPECT_EQ(item->getChildByTag(1), normal);
    EXPECT_EQ(item->getChildByTag(2), selected);
    EXPECT_EQ(item->getChildByTag(3), nullptr);
    EXPECT_EQ(normal->getAnchorPoint().x, 0);
    EXPECT_EQ(normal->getZOrder(), 0);
    EXPECT_EQ(item->getContentSize().width, 24);

    normal->retain();
    CCNode* wider = TestLabel::make("abcdef");
    item->setNormalImage(wider);
    EXPECT_EQ(normal->getParent(), nullptr);
    EXPECT_EQ(item->getChildByTag(1), wider);
    EXPECT_EQ(item->getContentSize().width, 48);
    normal->release();

    // A null normal image is reported; the item stays without a size.
    log.Clear();
    CCMenuItemSprite* bare = CCMenuItemSprite::create(nullptr, TestLabel::make("s"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(LogCount("CCMenuItemSprite needs a normal image"), 1u);
    EXPECT_EQ(bare->getContentSize().width, 0);
    bare->selected();
    bare->setEnabled(false);
    EXPECT_EQ(bare->getOpacity(), 0);
}

TEST_F(MenuItems, TheToggleShowsOneSubItemAndStepsToTheNextOnActivation) {
    CCMenuItemLabel* subs[] = {CCMenuItemLabel::create(TestLabel::make("a")),
                               CCMenuItemLabel::create(TestLabel::make("bb")),
                               CCMenuItemLabel::create(TestLabel::make("ccc"))};
    CCMenuItemToggle* toggle = CCMenuItemToggle::createWithTarget(&target, menu_selector(TapTarget::onTap), subs[0],
                                                                  subs[1], subs[2], nullptr);
    toggle->setTag(9);
    EXPECT_EQ(toggle->getSubItems()->count(), 3u);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getChildByTag(kCCCurrentItemTag), subs[0]);

    toggle->setSelectedIndex(2);
    EXPECT_EQ(toggle->getChildByTag(kCCCurrentItemTag), subs[2]);
    EXPECT_EQ(subs[0]->getParent(), nullptr);
    EXPECT_EQ(toggle->getChildrenCount(), 1u);
    EXPECT_EQ(toggle->getContentSize().width, 24);
    EXPECT_EQ(subs[2]->getPosition().x, 12);
    EXPECT_EQ(subs[2]->getPosition().y, 5);

    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->selectedItem(), subs[0]);
    EXPECT_EQ(toggle->getChildByTag(kCCCurrentItemTag), subs[0]);
    EXPECT_EQ(journal, (Names{"tap 9"})) << "the target sees the new index";

    toggle->selected();
    EXPECT_TRUE(subs[0]->isSelected());
    toggle->unselected();
    EXPECT_FALSE(subs[0]->isSelected());
    toggle->setEnabled(false);
    for (CCMenuItemLabel* sub : subs) EXPECT_FALSE(sub->isEnabled());
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u) << "a disabled toggle stays";

    toggle->setSelectedIndex(3);
    EXPECT_EQ(LogCount("CCMenuItemToggle::setSelectedIndex: index 3 past the 3 sub-items"), 1u);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);

    CCMenuItemToggle* single = CCMenuItemToggle::create(CCMenuItemLabel::create(TestLabel::make("one")));
    single->addSubItem(CCMenuItemLabel::create(TestLabel::make("two")));
    single->activate();
    EXPECT_EQ(single->getSelectedIndex(), 1u);
}

// A toggle with no sub-items is a plain item: tapped in a menu it fires its
// target; selection and activation have no sub-item to go to.
TEST_F(MenuItems, AnEmptyToggleIsAPlainItem) {
    CCMenuItemToggle* toggle = CCMenuItemToggle::create();
    toggle->setTarget(&target, menu_selector(TapTarget::onTap));
    toggle->setTag(4);
    toggle->setContentSize(CCSize(20, 20));
    EXPECT_EQ(toggle->getSelectedIndex(), UINT_MAX);
    Show(MenuOf({toggle}));
    TouchInjector fingers;
    fingers.Tap(1, At(1, 0, 0).x, At(1, 0, 0).y);
    EXPECT_EQ(journal, (Names{"tap 4"}));
    EXPECT_EQ(toggle->getSelectedIndex(), UINT_MAX);
    EXPECT_EQ(toggle->getChildrenCount(), 0u);
    EXPECT_EQ(toggle->selectedItem(), nullptr);
    EXPECT_EQ(LogCount("CCMenuItemToggle::selectedItem: no sub-item"), 1u);

    // A sub-item added later shows from the next activation.
    toggle->addSubItem(CCMenuItemLabel::create(TestLabel::make("late")));
    toggle->selected();
    toggle->unselected();
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_NE(toggle->getChildByTag(kCCCurrentItemTag), nullptr);
}

TEST_F(MenuItems, AMenuPassesColourAndOpacityToItsItems) {
    TestLabel* label = TestLabel::make("label");
    TestLabel* normal = TestLabel::make("n");
    TestLabel* pressed = TestLabel::make("p");
    TestLabel* first = TestLabel::make("1");
    TestLabel* second = TestLabel::make("2");
    CCMenuItemToggle* toggle = CCMenuItemToggle::createWithTarget(
        nullptr, nullptr, CCMenuItemLabel::create(first), CCMenuItemLabel::create(second), nullptr);
    CCMenu* menu = MenuOf({CCMenuItemLabel::create(label), CCMenuItemSprite::create(normal, pressed), toggle,
                           CCMenuItem::create()});
    EXPECT_EQ(Rgb(menu->getColor()), "255,255,255");
    EXPECT_EQ(menu->getOpacity(), 0);

    menu->setColor(ccc3(10, 20, 30));
    menu->setOpacity(99);
    EXPECT_EQ(Rgb(menu->getColor()), "10,20,30");
    EXPECT_EQ(menu->getOpacity(), 99);
    for (TestLabel* l : {label, normal, pressed, first, second}) {
        SCOPED_TRACE(l->getString());
        EXPECT_EQ(Rgb(l->getColor()), "10,20,30");
        EXPECT_EQ(l->getOpacity(), 99);
    }
    EXPECT_EQ(Rgb(toggle->getColor()), "10,20,30");
    EXPECT_EQ(toggle->getOpacity(), 99);
    menu->setOpacityModifyRGB(true);
    EXPECT_FALSE(menu->isOpacityModifyRGB());
}

// A label or an image becomes the item's child: the item itself or a node
// above it is refused with the setter's line, and the item keeps what it
// had (it would otherwise point at, and hide or show, a node it does not
// hold).
TEST_F(MenuItems, TheItemAndItsAncestorsAreNeitherLabelNorImage) {
    struct Case {
        const char* setter;
        const char* what;
        void (*set)(CCMenuItem* item, CCNode* node);
        CCNode* (*get)(CCMenuItem* item);
    };
    const Case cases[] = {
        {"CCMenuItemLabel::setLabel", "label",
         [](CCMenuItem* i, CCNode* n) { static_cast<CCMenuItemLabel*>(i)->setLabel(n); },
         [](CCMenuItem* i) { return static_cast<CCMenuItemLabel*>(i)->getLabel(); }},
        {"CCMenuItemSprite::setNormalImage", "image",
         [](CCMenuItem* i, CCNode* n) { static_cast<CCMenuItemSprite*>(i)->setNormalImage(n); },
         [](CCMenuItem* i) { return static_cast<CCMenuItemSprite*>(i)->getNormalImage(); }},
        {"CCMenuItemSprite::setSelectedImage", "image",
         [](CCMenuItem* i, CCNode* n) { static_cast<CCMenuItemSprite*>(i)->setSelectedImage(n); },
         [](CCMenuItem* i) { return static_cast<CCMenuItemSprite*>(i)->getSelectedImage(); }},
        {"CCMenuItemSprite::setDisabledImage", "image",
         [](CCMenuItem* i, CCNode* n) { static_cast<CCMenuItemSprite*>(i)->setDisabledImage(n); },
         [](CCMenuItem* i) { return static_cast<CCMenuItemSprite*>(i)->getDisabledImage(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setter);
        CCMenuItem* item = std::string(c.what) == "label"
                               ? static_cast<CCMenuItem*>(CCMenuItemLabel::create(TestLabel::make("l")))
                               : CCMenuItemSprite::create(TestLabel::make("n"), TestLabel::make("s"),
                                                          TestLabel::make("d"));
        CCNode* before = c.get(item);
        CCMenu* menu = MenuOf({item});
        TestLabel* top = TestLabel::make("top");
        top->addChild(menu);
        for (CCNode* node : {static_cast<CCNode*>(item), static_cast<CCNode*>(menu), static_cast<CCNode*>(top)}) {
            log.Clear();
            c.set(item, node);
            EXPECT_EQ(LogCount(std::string(c.setter) + ": the " + c.what +
                               " draws the menu item itself (the node, an ancestor or a node kept by one); the " +
                               c.what + " stays as it was"),
                      1u);
            EXPECT_EQ(c.get(item), before);
        }
        EXPECT_TRUE(top->isVisible());
        EXPECT_EQ(before->getParent(), item);
    }
}

// A toggle passes its selection, colour and opacity on to its sub-items and
// shows one as its child: itself or an ancestor is refused as a sub-item,
// and one its array holds anyway (the array is its own) gets each call once.
TEST_F(MenuItems, AToggleTakesNeitherItselfNorAnAncestorAsASubItem) {
    CCMenuItemLabel* first = CCMenuItemLabel::create(TestLabel::make("a"));
    CCMenuItemToggle* toggle = CCMenuItemToggle::create(first);
    CCMenuItemSprite* above = CCMenuItemSprite::create(TestLabel::make("n"), nullptr);
    above->addChild(toggle);
    for (CCMenuItem* item : {static_cast<CCMenuItem*>(toggle), static_cast<CCMenuItem*>(above)}) {
        log.Clear();
        toggle->addSubItem(item);
        CCArray* items = CCArray::create();
        items->addObject(CCMenuItemLabel::create(TestLabel::make("b")));
        items->addObject(item);
        toggle->setSubItems(items);
        EXPECT_EQ(LogCount("CCMenuItemToggle::addSubItem: the sub-item draws the toggle itself"), 1u);
        EXPECT_EQ(LogCount("CCMenuItemToggle::setSubItems: the sub-item draws the toggle itself"), 1u);
        EXPECT_EQ(toggle->getSubItems()->count(), 1u);
    }

    // Behind the setters' backs: shown as before, and every call passed once.
    toggle->getSubItems()->addObject(toggle);
    toggle->getSubItems()->addObject(above);
    log.Clear();
    toggle->setSelectedIndex(2);
    EXPECT_EQ(LogCount("CCMenuItemToggle::setSelectedIndex: the sub-item draws the toggle itself"), 1u);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(first->getParent(), toggle);
    toggle->setColor(kRed);
    toggle->setOpacity(77);
    toggle->selected();
    toggle->unselected();
    EXPECT_EQ(Rgb(first->getColor()), "255,0,0");
    EXPECT_EQ(first->getOpacity(), 77);
    EXPECT_EQ(toggle->getOpacity(), 77);
    toggle->getSubItems()->removeObject(toggle);
    toggle->getSubItems()->removeObject(above);
}

TEST_F(MenuItems, BadInputIsReportedAndChangesNothingElse) {
    // A label without text or colour.
    CCNode* bare = CCNode::create();
    CCMenuItemLabel* item = CCMenuItemLabel::create(bare);
    item->setString("x");
    item->setColor(kRed);
    item->setEnabled(false);
    EXPECT_EQ(LogCount("CCMenuItemLabel::setString: the label has no text to set"), 1u);
    EXPECT_EQ(LogCount("CCMenuItemLabel::setColor: the label has no colour or opacity"), 1u);
    EXPECT_EQ(LogCount("CCMenuItemLabel::setEnabled: the label has no colour or opacity"), 1u);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(Rgb(item->getColor()), "255,255,255");

    // A label that belongs to another node.
    CCNode* owner = CCNode::create();
    TestLabel* owned = TestLabel::make("owned");
    owner->addChild(owned);
    CCMenuItemLabel* refused = CCMenuItemLabel::create(owned);
    EXPECT_EQ(refused->getLabel(), nullptr);
    EXPECT_EQ(owned->getParent(), owner);
    EXPECT_EQ(LogCount("CCMenuItemLabel::setLabel: the label has a parent"), 1u);

    // A sub-item another toggle shows stays there; the second toggle shows
    // nothing and has nothing selected.
    CCMenuItemLabel* shared = CCMenuItemLabel::create(TestLabel::make("shared"));
    CCMenuItemToggle* holder = CCMenuItemToggle::create(shared);
    CCMenuItemToggle* second = CCMenuItemToggle::create(shared);
    EXPECT_EQ(shared->getParent(), holder);
    EXPECT_EQ(second->getChildrenCount(), 0u);
    EXPECT_EQ(second->getSelectedIndex(), UINT_MAX);
    EXPECT_EQ(LogCount("CCMenuItemToggle: the sub-item has a parent"), 1u);

    // A child that is not an item: reported, added all the same.
    CCMenu* menu = CCMenu::create();
    CCNode* stranger = CCNode::create();
    menu->addChild(stranger);
    menu->addChild(CCNode::create(), 3);
    menu->addChild(CCNode::create(), 3, 7);
    menu->addChild(CCMenuItem::create(), 1, 2);
    EXPECT_EQ(LogCount("assertion failed:(dynamic_cast<CCMenuItem*>(child) != NULL) Menu only supports MenuItem "
                       "objects as children"),
              3u);
    EXPECT_EQ(stranger->getParent(), menu);
    EXPECT_EQ(menu->getChildrenCount(), 4u);
    // Layouts take every child, items or not.
    menu->alignItemsVertically();
}

}  // namespace
}  // namespace test
}  // namespace kite
