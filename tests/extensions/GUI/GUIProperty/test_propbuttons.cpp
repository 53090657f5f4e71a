// The button, sprite-button, check-button and radio-button sets.
//
//   - PropertyManifest.*: the four sets against their hand-written rows.
//   - PropertyCases.ButtonTable: the rows of button_property_cases.tsv on
//     fresh buttons. Beside it, what needs the buttons themselves: when a
//     title colour shows, what a one-letter background name replaces, the
//     size taken from the background, the selected mark among the children,
//     radio groups and parents, titles missing altogether.
//   - PropertyRoundTrip.*: seeded runs of edge texts, then every property
//     set to its own reading must read the same ("TouchPriority", and the
//     push buttons' laid-out sizes, read and write two values by design).
//   - PropButtonsBadInput.*: edge texts on every property of the four sets,
//     and each set given the other buttons: no crash, nothing logged by the
//     property code.
//   - KitePropsButtons.*: kite_props on the four types.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControlRadioButton.h"
#include "extensions/GUI/GUIProperty/Property.h"
#include "kite/cocoa/CCArray.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "tests/extensions/GUI/GUIProperty/kite_props_run.h"
#include "tests/extensions/GUI/GUIProperty/propbuttons_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlButton;
using extension::CCControlCheckButton;
using extension::CCControlRadioButton;
using extension::CCControlRadioButtonManager;
using extension::CCControlSpriteButton;
using extension::PropertySet;

const char* const kButtonKinds[] = {"CCButton", "CCSpriteButton", "CCCheckButton", "CCRadioButton"};
const char* const kStates[] = {"Normal", "Highlighted", "Disabled", "Selected"};

// The per-state calls of the three control classes the tests look through.
struct Parts {
    std::function<CCNode*(CCNode*, unsigned)> background;
    std::function<CCNode*(CCNode*)> shownLabel;
    std::function<void(CCNode*)> layout;
    std::function<void(CCNode*, unsigned)> dropTitle;
};

template <class Control>
Parts PartsOf() {
    return {[](CCNode* n, unsigned s) -> CCNode* { return static_cast<Control*>(n)->getBackgroundSpriteForState(s); },
            [](CCNode* n) { return static_cast<Control*>(n)->getTitleLabel(); },
            [](CCNode* n) { static_cast<Control*>(n)->needsLayout(); },
            [](CCNode* n, unsigned s) { static_cast<Control*>(n)->setTitleForState(nullptr, s); }};
}

const Parts& PartsFor(const std::string& kind) {
    static const std::map<std::string, Parts> parts = {
        {"CCButton", PartsOf<CCControlButton>()},
        {"CCSpriteButton", PartsOf<CCControlSpriteButton>()},
        {"CCCheckButton", PartsOf<CCControlCheckButton>()},
        {"CCRadioButton", PartsOf<CCControlCheckButton>()},
    };
    return parts.at(kind);
}

bool IsChild(CCNode* parent, CCNode* node) {
    CCArray* children = parent->getChildren();
    return children && children->containsObject(node);
}

// ---- the manifest -----------------------------------------------------------

TEST(PropertyManifest, ButtonSetsHoldTheirRowsAndTheirBaseSets) {
    // The node set's twelve, the control set's eleven and each set's own; the
    // radio set holds the check set's as well.
    ExpectKindsMatchManifest(KITE_PROPERTY_MANIFEST, {
        {"CCButton", 57}, {"CCSpriteButton", 57}, {"CCCheckButton", 45}, {"CCRadioButton", 46}});
}

// ---- the table of cases and the cases beside it -------------------------------

class PropertyCases : public PropButtonsTest {};

TEST_F(PropertyCases, ButtonTable) { RunCaseTable("button_property_cases.tsv"); }

// The push buttons store a title colour for their next layout; the check
// button lays out at once when the state is the current one.
TEST_F(PropertyCases, ATitleColourShowsAtTheNextLayoutOrAtOnce) {
    struct Case {
        const char* kind;
        bool atOnce;
    };
    for (const Case& c : {Case{"CCButton", false}, Case{"CCSpriteButton", false}, Case{"CCCheckButton", true}}) {
        SCOPED_TRACE(c.kind);
        const PropertySet& set = SetOf(c.kind);
        const Parts& parts = PartsFor(c.kind);
        CCNode* button = Make(c.kind);
        set.setProperty(button, "StateNormalTitle", "OK");
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(parts.shownLabel(button));
        ASSERT_NE(label, nullptr);
        ASSERT_EQ(label->getString(), std::string("OK")) << "the Normal title is not shown";
        set.setProperty(button, "StateNormalTitleColor", "FF00FF00");
        EXPECT_EQ(set.getProperty(button, "StateNormalTitleColor"), "FF00FF00");
        const ccColor3B shown = label->getColor();
        EXPECT_EQ(shown.g == 255 && shown.r == 0, c.atOnce) << "shown " << int(shown.r) << "," << int(shown.g);
        parts.layout(button);
        EXPECT_EQ(label->getColor().r, 0);
        EXPECT_EQ(label->getColor().g, 255);
        button->removeFromParent();
    }
}

// A one-letter resource name installs a sprite with both names and loads
// nothing; the sprite it replaces has left the button.
TEST_F(PropertyCases, AOneLetterBackgroundReplacesTheOldOne) {
    for (const char* kind : {"CCButton", "CCSpriteButton", "CCCheckButton"}) {
        SCOPED_TRACE(kind);
        const PropertySet& set = SetOf(kind);
        const Parts& parts = PartsFor(kind);
        CCNode* button = Make(kind);
        set.setProperty(button, "StateNormalBackgroundSprite", "ui/btn.png:main");
        CCNode* old = parts.background(button, 1);
        ASSERT_TRUE(IsChild(button, old));
        set.setProperty(button, "StateNormalBackgroundSprite", "x:btn");
        CCNode* now = parts.background(button, 1);
        EXPECT_NE(now, old);
        EXPECT_TRUE(IsChild(button, now));
        EXPECT_FALSE(IsChild(button, old)) << "the old background stayed";
        for (int i = 0; i < 5; ++i) Tick();
        EXPECT_EQ(set.getProperty(button, "StateNormalBackgroundSprite"), "x:btn");
        EXPECT_FALSE(dynamic_cast<CCUIResUser*>(now)->IsResOk()) << "a one-letter resource loaded";
        button->removeFromParent();
    }
}

// A non-zero preferred size goes to every state's background, those set
// before it and after it.
TEST_F(PropertyCases, APreferredSizeSizesEveryBackground) {
    const PropertySet& set = SetOf("CCButton");
    CCControlButton* button = static_cast<CCControlButton*>(Make("CCButton"));
    set.setProperty(button, "StateNormalBackgroundSprite", "ui/btn.png:main");
    set.setProperty(button, "PreferredSize", "{100, 40}");
    set.setProperty(button, "StateHighlightedBackgroundSprite", "ui/btn_hi.png:main");
    ASSERT_TRUE(TickUntilAllLoaded({button->getBackgroundSpriteForState(1), button->getBackgroundSpriteForState(2)}));
    for (unsigned state : {1u, 2u}) {
        SCOPED_TRACE(state);
        EXPECT_EQ(CCSizeToString(button->getBackgroundSpriteForState(state)->getContentSize()),
                  "{100.000000, 40.000000}");
    }
    EXPECT_EQ(set.getProperty(button, "AdjustBackgroundImage"), "false");
}

// "AdjustSizeWithSprite" takes the Normal background's size once, when it
// is set: a background that arrives later changes nothing.
TEST_F(PropertyCases, AdjustSizeWithSpriteTakesTheBackgroundOnce) {
    for (const char* kind : {"CCButton", "CCSpriteButton"}) {
        SCOPED_TRACE(kind);
        const PropertySet& set = SetOf(kind);
        const Parts& parts = PartsFor(kind);
        // Not fitted to the title, the sprite button's background keeps its
        // picture's size.
        CCNode* loaded = Make(kind);
        set.setProperty(loaded, "AdjustBackgroundImage", "false");
        set.setProperty(loaded, "StateNormalBackgroundSprite", "ui/btn.png:main");
        ASSERT_TRUE(TickUntilLoaded(parts.background(loaded, 1)));
        set.setProperty(loaded, "AdjustSizeWithSprite", "true");
        EXPECT_EQ(set.getProperty(loaded, "AdjustSizeWithSprite"), "true");
        EXPECT_EQ(set.getProperty(loaded, "PreferredSize"), "{24.000000, 24.000000}");

        // Before the image: the size of the background held then.
        CCNode* early = Make(kind);
        set.setProperty(early, "AdjustSizeWithSprite", "true");
        const std::string before = set.getProperty(early, "PreferredSize");
        set.setProperty(early, "StateNormalBackgroundSprite", "ui/btn.png:main");
        ASSERT_TRUE(TickUntilLoaded(parts.background(early, 1)));
        EXPECT_EQ(set.getProperty(early, "PreferredSize"), before);
        loaded->removeFromParent();
        early->removeFromParent();
    }
}

// The sprite button's "PreferredSize" is the size its layout gave it.
TEST_F(PropertyCases, TheSpriteButtonReadsItsLaidOutSize) {
    const PropertySet& set = SetOf("CCSpriteButton");
    CCNode* button = Make("CCSpriteButton");
    EXPECT_EQ(set.getProperty(button, "PreferredSize"), set.getProperty(button, "ContentSize"));
    set.setProperty(button, "StateNormalBackgroundSprite", "ui/btn.png:main");
    set.setProperty(button, "PreferredSize", "{0, 0}");
    ASSERT_TRUE(TickUntilLoaded(PartsFor("CCSpriteButton").background(button, 1)));
    // Adjusting, the background takes the title and margins; the title
    // "OK" makes the button wider than the margins alone.
    set.setProperty(button, "StateNormalTitle", "OK");
    const std::string laidOut = set.getProperty(button, "PreferredSize");
    EXPECT_EQ(laidOut, set.getProperty(button, "ContentSize"));
    EXPECT_NE(laidOut, "{0.000000, 0.000000}");
}

// A caller may remove the Normal title: every title then reads "".
TEST_F(PropertyCases, TitlesReadEmptyWithoutANormalTitle) {
    for (const char* kind : kButtonKinds) {
        SCOPED_TRACE(kind);
        const PropertySet& set = SetOf(kind);
        CCNode* button = Make(kind);
        set.setProperty(button, "StateNormalTitle", "OK");
        PartsFor(kind).dropTitle(button, 1);
        for (const char* state : kStates) {
            const std::string name = std::string("State") + state + "Title";
            EXPECT_EQ(set.getProperty(button, name), "") << name;
            EXPECT_TRUE(set.isPropertyDefault(button, name)) << name;
        }
        // A font still makes a label, of the empty text.
        set.setProperty(button, "StateHighlightedTitleFont", "DejaVu Sans");
        EXPECT_EQ(set.getProperty(button, "StateHighlightedTitleFont"), "DejaVu Sans");
        button->removeFromParent();
    }
}

// The new mark is set up as the button's own: a child over the box,
// hidden until the button is selected, then at the box's centre. The mark
// it replaces leaves the children, so after two sets exactly one is left.
TEST_F(PropertyCases, ASelectedSpriteIsTheButtonsOneMark) {
    for (const char* kind : {"CCCheckButton", "CCRadioButton"}) {
        SCOPED_TRACE(kind);
        const PropertySet& set = SetOf(kind);
        CCControlCheckButton* button = static_cast<CCControlCheckButton*>(Make(kind));
        set.setProperty(button, "StateNormalBackgroundSprite", "ui/box.png:main");
        CCSprite* first = button->getSelectedSprite();
        set.setProperty(button, "SelectedSprite", "ui/mark.png:main");
        CCSprite* second = button->getSelectedSprite();
        set.setProperty(button, "SelectedSprite", "ui/mark.png:main");
        CCSprite* mark = button->getSelectedSprite();
        ASSERT_NE(mark, second);
        EXPECT_FALSE(IsChild(button, first));
        EXPECT_FALSE(IsChild(button, second));
        ASSERT_TRUE(IsChild(button, mark));
        EXPECT_EQ(mark->getZOrder(), 2);
        EXPECT_FALSE(mark->isVisible());
        EXPECT_EQ(CCPointToString(mark->getAnchorPoint()), "{0.500000, 0.500000}");

        ASSERT_TRUE(TickUntilAllLoaded({button->getBackgroundSpriteForState(1), mark}));
        set.setProperty(button, "Selected", "true");
        EXPECT_TRUE(mark->isVisible());
        EXPECT_EQ(CCPointToString(mark->getPosition()), "{10.000000, 10.000000}") << "not at the box's centre";
        set.setProperty(button, "Selected", "false");
        EXPECT_FALSE(mark->isVisible());
        EXPECT_EQ(set.getProperty(button, "SelectedSprite"), "ui/mark.png:main");
        button->removeFromParent();
    }
}

// Selecting a radio button clears the selected members of its group under
// the same parent; a button moved to another group by "GroupIDProperty"
// no longer takes part.
TEST_F(PropertyCases, RadioGroupsFollowGroupAndParent) {
    struct Case {
        const char* name;
        const char* firstGroup;
        const char* secondGroup;
        bool sameParent;
        bool firstStaysSelected;
    };
    const Case cases[] = {
        {"one group, one parent", "2", "2", true, false},
        {"one group, two parents", "2", "2", false, true},
        {"moved to group 3", "1", "3", true, true},
        {"moved there and back", "1", "1", true, false},
    };
    const PropertySet& set = SetOf("CCRadioButton");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* left = CCNode::create();
        CCNode* right = CCNode::create();
        scene->addChild(left);
        scene->addChild(right);
        CCControlRadioButton* first = CCControlRadioButton::create();
        CCControlRadioButton* second = CCControlRadioButton::create();
        left->addChild(first);
        (c.sameParent ? left : right)->addChild(second);
        set.setProperty(first, "GroupIDProperty", c.firstGroup);
        set.setProperty(second, "GroupIDProperty", "3");
        set.setProperty(second, "GroupIDProperty", c.secondGroup);
        set.setProperty(first, "Selected", "true");
        set.setProperty(second, "Selected", "true");
        EXPECT_EQ(set.getProperty(first, "Selected"), c.firstStaysSelected ? "true" : "false");
        EXPECT_EQ(set.getProperty(second, "Selected"), "true");
        left->removeFromParent();
        right->removeFromParent();
    }
}

// The group a button is in already: no second entry in its list.
TEST_F(PropertyCases, TheSameGroupChangesNothing) {
    const PropertySet& set = SetOf("CCRadioButton");
    CCNode* button = Make("CCRadioButton");
    set.setProperty(button, "GroupIDProperty", "5");
    set.setProperty(button, "GroupIDProperty", "5");
    const std::vector<extension::CCControl*>* members =
        CCControlRadioButtonManager::sharedRadioManager()->membersOf(5);
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(std::count(members->begin(), members->end(), button), 1);
}

// ---- round trips -------------------------------------------------------------

class PropertyRoundTrip : public PropButtonsTest {
protected:
    void Run(const std::string& kind, uint32_t seed, std::set<std::string> asymmetric) {
        RoundTripPlan plan;
        plan.seed = seed;
        plan.runs = 20;
        plan.asymmetric = std::move(asymmetric);
        ExpectRoundTrip(SetOf(kind), [this, kind] {
            CCNode* node = Make(kind);
            if (node) node->retain();
            return node;
        }, plan);
        scene->removeAllChildren();
    }
};

// A push button's node "ContentSize" reads the size of its last layout
// and writes through the button's setContentSize, which makes the size the
// preferred size and lays out again: title sizes, fonts and margins stored
// since the last layout show in the new size. The sprite button's
// "PreferredSize" is that same pair of calls.
TEST_F(PropertyRoundTrip, CCButton) { Run("CCButton", 115, {"TouchPriority", "ContentSize"}); }
TEST_F(PropertyRoundTrip, CCSpriteButton) {
    Run("CCSpriteButton", 117, {"TouchPriority", "ContentSize", "PreferredSize"});
}
TEST_F(PropertyRoundTrip, CCCheckButton) { Run("CCCheckButton", 119, {"TouchPriority"}); }
TEST_F(PropertyRoundTrip, CCRadioButton) { Run("CCRadioButton", 120, {"TouchPriority"}); }

// ---- bad input ---------------------------------------------------------------

class PropButtonsBadInput : public PropButtonsTest {};

// What the nodes and the image loads report of their own about values the
// properties hand them (no property logs): a title the label cannot render,
// and an image path too long for the resource service or the csprite
// manager.
const char* const kNodeReports[] = {
    "CCLabelTTF: cannot render",   "CCScale9Sprite: the size",  "PathTool::NormalizePath: path cut",
    "CCResCspriteManager::Create", "AddAnimatinPresentRequest", "res_load_info->request_type",
};

void ExpectOnlyNodeReports(const LogCapture& log) {
    for (const LogCapture::Line& line : log.Lines()) {
        bool known = false;
        for (const char* prefix : kNodeReports) known = known || line.text.rfind(prefix, 0) == 0;
        if (!known) ADD_FAILURE() << "said: " << line.text;
    }
}

// Empty, garbage, huge, negative and 1,000-byte texts on every property of
// the four sets, and the group's extreme numbers: no crash, and no line
// but the nodes' and loads' own.
TEST_F(PropButtonsBadInput, EdgeTextsOnEveryProperty) {
    std::vector<std::string> texts = EdgeTexts();
    texts.push_back(std::to_string(INT_MIN));
    texts.push_back(std::to_string(INT_MAX));
    for (const char* kind : kButtonKinds) {
        SCOPED_TRACE(kind);
        const PropertySet& set = SetOf(kind);
        CCNode* node = Make(kind);
        ASSERT_NE(node, nullptr);
        LogCapture log;
        for (const std::string& name : set.getPropertyNameArray()) {
            for (const std::string& text : texts) {
                set.setProperty(node, name, text);
                set.getProperty(node, name);
                set.isPropertyDefault(node, name);
            }
        }
        ExpectOnlyNodeReports(log);
        node->removeFromParent();
    }
    const PropertySet& radio = SetOf("CCRadioButton");
    CCNode* button = Make("CCRadioButton");
    for (int group : {INT_MIN, INT_MAX}) {
        radio.setProperty(button, "GroupIDProperty", std::to_string(group));
        EXPECT_EQ(radio.getProperty(button, "GroupIDProperty"), std::to_string(group));
        radio.setProperty(button, "Selected", "true");
        radio.setProperty(button, "Selected", "false");
    }
}

// Each set's properties given the other buttons (the push button and its
// sprite twin are apart; a check button is no radio button): each reads ""
// and changes nothing; a radio button is a check button and takes the check
// set.
TEST_F(PropButtonsBadInput, AButtonOfAnotherClassIsLeftAlone) {
    struct Case {
        const char* set;
        const char* node;
    };
    const Case cases[] = {{"CCButton", "CCSpriteButton"},      {"CCButton", "CCCheckButton"},
                          {"CCSpriteButton", "CCButton"},      {"CCSpriteButton", "CCRadioButton"},
                          {"CCCheckButton", "CCButton"},       {"CCCheckButton", "CCSpriteButton"},
                          {"CCRadioButton", "CCCheckButton"},  {"CCRadioButton", "CCControl"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " set on " + c.node);
        const PropertySet& set = SetOf(c.set);
        const PropertySet& own = SetOf(c.node);
        CCNode* node = Make(c.node);
        std::vector<std::string> before;
        for (const std::string& name : own.getPropertyNameArray()) before.push_back(own.getProperty(node, name));
        LogCapture log;
        for (const std::string& name : set.getPropertyNameArray()) {
            // A property the node's own set holds too (the node and control
            // ones, the check ones of the radio set) serves it.
            const extension::Property* mine = set.getPropertyByName(name);
            const extension::Property* theirs = own.getPropertyByName(name);
            if (theirs && typeid(*mine) == typeid(*theirs)) continue;
            for (const char* text : {"1", "true", "FF336699", "x:btn", "{5, 5}", "DejaVu Sans"})
                set.setProperty(node, name, text);
            EXPECT_EQ(set.getProperty(node, name), "") << name;
        }
        std::vector<std::string> after;
        for (const std::string& name : own.getPropertyNameArray()) after.push_back(own.getProperty(node, name));
        EXPECT_EQ(after, before);
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
        node->removeFromParent();
    }
    // The check set serves a radio button.
    const PropertySet& check = SetOf("CCCheckButton");
    CCNode* radio = Make("CCRadioButton");
    check.setProperty(radio, "StateNormalTitle", "Easy");
    EXPECT_EQ(check.getProperty(radio, "StateSelectedTitle"), "Easy");
}

// ---- kite_props --------------------------------------------------------------

// name|get|default|isDefault of a fresh button of each type, one frame on.
TEST(KitePropsButtons, FactoryButtonsReadAsTheyStart) {
    struct Case {
        const char* type;
        size_t properties;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"CCButton",
         57,
         {"EnableTitleStrokeColor|true|false|no", "StateHighlightedTitleFontWeight|0|400|no",
          "StateNormalBackgroundSprite|||yes"}},
        {"CCSpriteButton", 57, {"StateNormalTitleSize|12.000000||no", "ButtonTitleStrokeColor|FF001A5D|FFFFFFFF|no"}},
        {"CCCheckButton", 45, {"TextInterval|2|2|yes", "SelectedSprite|||yes", "StateSelectedTitleFont|Helvetica||no"}},
        {"CCRadioButton", 46, {"GroupIDProperty|1|1|yes", "SelectedSprite|||yes"}},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunProps({"get", c.type});
        SCOPED_TRACE(Shown(run));
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.lines.size(), c.properties);
        for (const std::string& line : c.lines)
            EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), line), run.lines.end()) << line;
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
