// The check button on a running director, touched through the dispatcher,
// its events journalled through script handlers. A 30 x 30 box, a 10 x 10
// mark and a 60 x 20 title double make the layout's numbers plain: the box
// centred on itself, the title from box width + interval, the size their
// union, all one layout behind. Covered: the empty button, the layout and
// its interval, touch flips and refusals, selection from code, per-state
// fallbacks and refusals, clones, and the two faults mended (enabling a
// selected button, a cancelled touch), plus the system-font title that
// renders lazily and missing parts.
#include <gtest/gtest.h>

#include <string>

#include "extensions/GUI/CCControlExtension/CCControlCheckButton.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "tests/extensions/GUI/CCControlExtension/toggle_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlCheckButton;
using extension::CCControlStateDisabled;
using extension::CCControlStateHighlighted;
using extension::CCControlStateNormal;
using extension::CCControlStateSelected;

class CheckButton : public ToggleTest {
protected:
    // Box 30 x 30, mark 10 x 10, title 60 x 20; in the scene, watched as "cb".
    CCControlCheckButton* Make(CCNode* parent = nullptr) {
        box = Solid(30, 30, 0x404040FFu);
        mark = Solid(10, 10, 0x20C040FFu);
        title = FixedLabel::create(60, 20);
        title->setString("Sound");
        CCControlCheckButton* button = CCControlCheckButton::create(title, box, mark);
        (parent ? parent : scene)->addChild(button);
        Watch(button, "cb");
        return button;
    }
    static std::string Where(CCNode* node) {
        return "(" + std::to_string(int(node->getPosition().x)) + "," + std::to_string(int(node->getPosition().y)) +
               ")";
    }
    CCSprite* box = nullptr;
    CCSprite* mark = nullptr;
    FixedLabel* title = nullptr;
};

TEST_F(CheckButton, ANewButtonIsAnEmptyUnselectedToggle) {
    CCControlCheckButton* button = CCControlCheckButton::create();
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->getTypeName(), "CCControlCheckButton");
    EXPECT_FALSE(button->isSelected());
    EXPECT_EQ(button->getState(), CCControlStateNormal);
    EXPECT_STREQ(button->getTitleForState(CCControlStateNormal)->getCString(), "");
    EXPECT_STREQ(button->getTitleTTFForState(CCControlStateNormal), "Helvetica");
    EXPECT_EQ(button->getTitleTTFSizeForState(CCControlStateNormal), 12);
    EXPECT_EQ(button->getTextInterval(), 2);
    EXPECT_TRUE(button->isIgnoreAnchorPointForPosition()) << "placed by its lower left corner";
    EXPECT_EQ(button->getAnchorPoint().x, 0);
    EXPECT_EQ(button->getAnchorPoint().y, 0);
    ASSERT_NE(button->getSelectedSprite(), nullptr);
    EXPECT_EQ(button->getSelectedSprite()->getZOrder(), 2);
    EXPECT_FALSE(button->getSelectedSprite()->isVisible());
    EXPECT_EQ(button->getTitleLabel()->getZOrder(), 1);
    EXPECT_EQ(button->getBackgroundSprite()->getZOrder(), 0);
    EXPECT_EQ(ErrorLines(""), 0u) << LogText();
}

TEST_F(CheckButton, TheLayoutSettlesOnTheSecondPass) {
    CCControlCheckButton* button = Make();
    // Initialisation lays out several times: settled already.
    EXPECT_EQ(Where(box), "(15,15)");
    EXPECT_EQ(Where(title), "(32,15)") << "interval 2 right of the box, centred on it";
    EXPECT_EQ(title->getAnchorPoint().x, 0);
    EXPECT_EQ(title->getAnchorPoint().y, 0.5f);
    EXPECT_EQ(button->getContentSize().width, 92);
    EXPECT_EQ(button->getContentSize().height, 30);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(title->isVisible());
    EXPECT_FALSE(mark->isVisible()) << "the mark only shows when selected";

    // The same interval lays nothing out: a title moved by hand stays.
    title->setPosition(CCPoint(50, 50));
    button->setTextInterval(2);
    EXPECT_EQ(Where(title), "(50,50)");
    button->setTextInterval(6);
    EXPECT_EQ(Where(title), "(36,15)");

    // A larger box: the one layout of the change measures the title and the
    // new box where they were (the box not placed yet), the next settles.
    button->setTextInterval(2);
    CCSprite* large = Solid(40, 40, 0x808080FFu);
    button->setBackgroundSpriteForState(large, CCControlStateNormal);
    EXPECT_EQ(Where(large), "(20,20)");
    EXPECT_EQ(Where(title), "(42,20)");
    EXPECT_NE(button->getContentSize().width, 102);
    button->needsLayout();
    EXPECT_EQ(button->getContentSize().width, 102);
    EXPECT_EQ(button->getContentSize().height, 40);
    EXPECT_EQ(box->getParent(), nullptr) << "the old normal box left the children";
}

TEST_F(CheckButton, ATouchDownFlipsAndReportsWithTheTouch) {
    CCControlCheckButton* button = Make();
    button->needsLayout();
    fingers.Began({On(button, 1, 10, 12)});
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(button->getState(), CCControlStateSelected);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(Where(mark), "(15,15)");
    EXPECT_EQ(Events(), (Lines{"cb ev=256 at=(10,12)"})) << "before the finger moves";
    fingers.Moved({On(button, 1, 20, 12)});
    fingers.Ended({On(button, 1, 20, 12)});
    EXPECT_EQ(Events(), Lines{}) << "moves and the lift do nothing";

    TapOn(button, 50, 15);
    EXPECT_FALSE(button->isSelected());
    EXPECT_EQ(button->getState(), CCControlStateNormal);
    EXPECT_FALSE(mark->isVisible());
    EXPECT_EQ(Events(), (Lines{"cb ev=256 at=(50,15)"}));
}

TEST_F(CheckButton, RefusedTouchesChangeNothing) {
    struct Case {
        const char* what;
        float x, y;
        bool disable, hideParent;
    };
    const Case cases[] = {
        {"outside, right of the title", 95, 15, false, false},
        {"outside, below", 10, -3, false, false},
        {"disabled", 10, 10, true, false},
        {"under a hidden ancestor", 10, 10, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCNode* holder = CCNode::create();
        scene->addChild(holder);
        CCControlCheckButton* button = Make(holder);
        button->needsLayout();
        if (c.disable) button->setEnabled(false);
        if (c.hideParent) holder->setVisible(false);
        const unsigned int state = button->getState();
        TapOn(button, c.x, c.y);
        EXPECT_FALSE(button->isSelected());
        EXPECT_EQ(button->getState(), state);
        EXPECT_EQ(Events(), Lines{});
        holder->removeFromParent();
    }
}

TEST_F(CheckButton, SelectingFromCodeShowsTheMarkSilently) {
    CCControlCheckButton* button = Make();
    button->setSelected(true);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(button->getState(), CCControlStateSelected);
    mark->setVisible(false);
    button->setSelected(true);
    EXPECT_FALSE(mark->isVisible()) << "the flag agreed: no layout";
    EXPECT_EQ(Events(), Lines{});

    // The mark shown is the one held at the time, once it is a child.
    CCSprite* other = Solid(6, 6, 0xFF0000FFu);
    button->addChild(other, 2);
    button->setSelectedSprite(other);
    button->needsLayout();
    EXPECT_TRUE(other->isVisible());
    EXPECT_EQ(Where(other), "(15,15)");
}

TEST_F(CheckButton, PerStateEntriesFallBackToNormal) {
    CCControlCheckButton* button = Make();
    button->setTitleColorForState(ccc3(10, 20, 30), CCControlStateNormal);
    const ccColor3B selected = button->getTitleColorForState(CCControlStateSelected);
    EXPECT_EQ(selected.r, 10);
    EXPECT_EQ(selected.b, 30);
    EXPECT_STREQ(button->getTitleForState(CCControlStateHighlighted)->getCString(), "Sound");
    EXPECT_EQ(button->getBackgroundSpriteForState(CCControlStateDisabled), box);
    EXPECT_EQ(button->getTitleLabelForState(CCControlStateSelected), title);

    // The selected state's own title shows while selected, and the colour
    // reaches the label.
    button->setTitleForState(CCString::create("On"), CCControlStateSelected);
    button->setTitleColorForState(ccc3(200, 0, 0), CCControlStateSelected);
    button->setSelected(true);
    EXPECT_STREQ(button->getCurrentTitle()->getCString(), "On");
    EXPECT_STREQ(title->getString(), "On");
    EXPECT_EQ(title->getColor().r, 200);
    button->setSelected(false);
    EXPECT_STREQ(title->getString(), "Sound");
    EXPECT_EQ(title->getColor().r, 10);

    // A label that is no system-font or bitmap-font label has no font.
    EXPECT_STREQ(button->getTitleTTFForState(CCControlStateNormal), "");
    EXPECT_EQ(button->getTitleTTFSizeForState(CCControlStateNormal), 0);
    EXPECT_STREQ(button->getTitleBMFontForState(CCControlStateNormal), "");

    // A state that is none of the four is refused with a line.
    log.Clear();
    button->setTitleForState(CCString::create("x"), 3);
    button->setBackgroundSpriteForState(Solid(4, 4, 0xFFFFFFFFu), 16);
    EXPECT_EQ(ErrorLines("no control state"), 2u) << LogText();
    EXPECT_STREQ(button->getTitleForState(3)->getCString(), "Sound") << "read as normal";
}

TEST_F(CheckButton, TheSystemFontTitleIsMeasuredAtOnce) {
    CCLabelTTF* label = CCLabelTTF::create("ab", "DejaVu Sans", 12, 0);
    CCControlCheckButton* button = CCControlCheckButton::create(label, Solid(20, 20, 0x404040FFu),
                                                                Solid(8, 8, 0xFFFFFFFFu));
    scene->addChild(button);
    button->needsLayout();
    const float shortWidth = button->getContentSize().width;
    button->setTitleForState(CCString::create("a much longer title"), CCControlStateSelected);
    button->setSelected(true);
    button->needsLayout();
    // Measured from the new text, not from the last drawn one.
    EXPECT_FLOAT_EQ(button->getContentSize().width, 22 + label->getContentSize().width);
    EXPECT_GT(button->getContentSize().width, shortWidth + 20);
}

TEST_F(CheckButton, AClonedSelectedButtonHasItsOwnParts) {
    CCControlCheckButton* button = Make();
    button->setTitleColorForState(ccc3(1, 2, 3), CCControlStateNormal);
    button->setBackgroundSpriteForState(Solid(30, 30, 0x0000FFFFu), CCControlStateSelected);
    button->setTextInterval(9);
    button->setSelected(true);
    CCControlCheckButton* copy = static_cast<CCControlCheckButton*>(button->clone(nullptr));
    ASSERT_NE(copy, nullptr);
    scene->addChild(copy);
    EXPECT_TRUE(copy->isSelected());
    EXPECT_EQ(copy->getState(), CCControlStateSelected);
    EXPECT_EQ(copy->getTextInterval(), 2) << "the interval is not copied";
    for (unsigned int state : {CCControlStateNormal, CCControlStateHighlighted, CCControlStateDisabled,
                               CCControlStateSelected}) {
        SCOPED_TRACE(state);
        ASSERT_NE(copy->getBackgroundSpriteForState(state), nullptr);
        EXPECT_NE(copy->getBackgroundSpriteForState(state), button->getBackgroundSpriteForState(state));
        EXPECT_EQ(copy->getBackgroundSpriteForState(state)->getParent(), copy);
        ASSERT_NE(copy->getTitleLabelForState(state), nullptr);
        EXPECT_NE(copy->getTitleLabelForState(state), button->getTitleLabelForState(state));
        EXPECT_EQ(copy->getTitleColorForState(state).b, 3);
    }
    ASSERT_NE(copy->getSelectedSprite(), mark);
    EXPECT_EQ(copy->getSelectedSprite()->getParent(), copy);
    EXPECT_EQ(copy->getSelectedSprite()->getZOrder(), 2);
    copy->needsLayout();
    EXPECT_TRUE(copy->getSelectedSprite()->isVisible()) << "its own mark shows from its next layout";
    EXPECT_EQ(copy->getBackgroundSprite(), copy->getBackgroundSpriteForState(CCControlStateSelected));
}

// Mended: the base writes normal when enabled whatever the selection, so a
// selected button showed unselected while it said it was selected.
TEST_F(CheckButton, EnablingASelectedButtonShowsItSelected) {
    CCControlCheckButton* button = Make();
    button->setSelected(true);
    button->setEnabled(false);
    EXPECT_EQ(button->getState(), CCControlStateDisabled);
    EXPECT_FALSE(mark->isVisible());
    button->setEnabled(true);
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(button->getState(), CCControlStateSelected);
    EXPECT_TRUE(mark->isVisible());
    TapOn(button, 5, 5);
    EXPECT_FALSE(button->isSelected()) << "the next touch deselects it";
}

// Mended: a cancel deselected the button whatever the touch down did and
// without telling, after the touch down had reported a selection.
TEST_F(CheckButton, ACancelPutsBackTheSelectionBeforeTheTouch) {
    struct Case {
        bool selectedBefore;
        Lines events;
    };
    const Case cases[] = {
        {false, {"cb ev=256 at=(5,5)", "cb ev=256 at=(5,5)", "cb ev=128 at=(5,5)"}},
        {true, {"cb ev=256 at=(5,5)", "cb ev=256 at=(5,5)", "cb ev=128 at=(5,5)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selectedBefore ? "from selected" : "from unselected");
        CCControlCheckButton* button = Make();
        button->setSelected(c.selectedBefore);
        fingers.Began({On(button, 1, 5, 5)});
        EXPECT_NE(button->isSelected(), c.selectedBefore);
        fingers.Cancelled({On(button, 1, 5, 5)});
        EXPECT_EQ(button->isSelected(), c.selectedBefore);
        EXPECT_EQ(button->getState(), c.selectedBefore ? CCControlStateSelected : CCControlStateNormal);
        EXPECT_EQ(mark->isVisible(), c.selectedBefore);
        EXPECT_EQ(Events(), c.events);
        button->removeFromParent();
    }
}

TEST_F(CheckButton, MissingPartsAreReportedAndLeftOut) {
    struct Case {
        const char* what;
        bool label, box, mark;
        const char* line;
    };
    const Case cases[] = {
        {"no label", false, true, true, "Label must not be nil."},
        {"no box", true, false, true, "Background sprite must not be nil."},
        {"no mark", true, true, false, "SelectedSprite sprite must not be nil."},
        {"nothing", false, false, false, "label != NULL || rgbaLabel!=NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.Clear();
        CCControlCheckButton* button =
            CCControlCheckButton::create(c.label ? FixedLabel::create(60, 20) : nullptr,
                                         c.box ? Solid(30, 30, 0x404040FFu) : nullptr,
                                         c.mark ? Solid(10, 10, 0xFFFFFFFFu) : nullptr);
        ASSERT_NE(button, nullptr);
        EXPECT_GE(ErrorLines(c.line), 1u) << LogText();
        scene->addChild(button);
        if (!c.label) {
            EXPECT_EQ(button->getTitleForState(CCControlStateNormal), nullptr);
            EXPECT_EQ(button->getTitleColorForState(CCControlStateNormal).g, 255);
            EXPECT_EQ(button->getTitleLabel(), nullptr);
        }
        button->needsLayout();
        button->setSelected(true);
        TapOn(button, 1, 1);
        button->clone(nullptr);
        button->removeFromParent();
    }
    // A node that is no label lays out as a plain node, with no title.
    CCControlCheckButton* plain = CCControlCheckButton::create(CCNode::create(), Solid(30, 30, 0x404040FFu),
                                                               Solid(10, 10, 0xFFFFFFFFu));
    EXPECT_EQ(plain->getTitleForState(CCControlStateNormal), nullptr);
    plain->needsLayout();
    EXPECT_EQ(plain->getContentSize().height, 30);
}

}  // namespace
}  // namespace test
}  // namespace kite
