// The control, sprite, nine-slice sprite, label and rich label sets.
//
//   - PropertyManifest.*: each set against its hand-written rows.
//   - PropertyCases.FromTheTable: the rows of property_cases.tsv (read by
//     property_table.h), texts set on a fresh node of the kind (made as its
//     factory makes it, on a running scene), frames stepped, readings
//     compared. Beside it, the
//     cases that need the node itself: touch priority, images shown, the
//     label's effect actions and render marks, the rich label's layouts.
//   - PropertyRoundTrip.*: seeded runs of edge texts, then every property
//     set to its own reading must read the same ("TouchPriority" reads and
//     writes two values by design).
//   - PropertyLayout.HostileTextsComeBackOrAreRefused: every property a set
//     writes given each hostile text of HostileLayoutValues, its readings
//     written as a layout (a window of the kind between a parent and a
//     sibling) and loaded: the loaded control reads the same and the sibling
//     is there, or the writer refused the layout, writing nothing, because a
//     reading held what layouts cannot carry.
//   - PropSetsBadInput.*: a node of another class given to every property a
//     set adds over the node set, and edge texts on every property of every
//     set: nothing changes where it should not, and the property code
//     logs nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "extensions/GUI/CCControlAuxiliary/CCControlLayoutAuxiliary.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlRichLabel.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "extensions/GUI/GUIProperty/Property.h"
#include "kite/actions/sprite/CCActionStroke.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "kite/textures/CCTexture2D.h"
#include "tests/extensions/GUI/GUIProperty/propsets_fixture.h"
#include "tests/extensions/GUI/layout_files.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControl;
using extension::CCControlRichLabel;
using extension::CCScale9SpriteUI;
using extension::PropertySet;

const char* const kKinds[] = {"CCControl", "CCSprite", "CCScale9Sprite", "CCLabelTTF", "CCControlRichLabel"};

// ---- the manifest -----------------------------------------------------------

TEST(PropertyManifest, EachSetHoldsItsRowsAndItsBaseSets) {
    // The node set's twelve and each set's own.
    ExpectKindsMatchManifest(KITE_PROPERTY_MANIFEST, {{"CCControl", 23},
                                                      {"CCSprite", 18},
                                                      {"CCScale9Sprite", 17},
                                                      {"CCLabelTTF", 27},
                                                      {"CCControlRichLabel", 15}});
}

// ---- the table of cases ------------------------------------------------------

class PropertyCases : public PropSetsTest {};

TEST_F(PropertyCases, FromTheTable) { RunCaseTable("property_cases.tsv"); }

// "TouchPriority" reads the priority the layer registers with and writes the
// control's default priority: what is written does not come back.
// A control off the scene has priority 0, the default; on a running scene
// the layer takes its priority from the draw order.
TEST_F(PropertyCases, TouchPriorityReadsTheLayerAndWritesTheDefault) {
    const PropertySet& set = SetOf("CCControl");
    CCControl* fresh = CCControl::create();
    EXPECT_EQ(set.getProperty(fresh, "TouchPriority"), "0");
    EXPECT_TRUE(set.isPropertyDefault(fresh, "TouchPriority"));

    CCControl* control = static_cast<CCControl*>(Make("CCControl"));
    control->setTouchPriority(1);
    set.setProperty(control, "TouchPriority", "5");
    EXPECT_EQ(set.getProperty(control, "TouchPriority"), "1");
    EXPECT_EQ(control->getTouchPriority(), 1);
    EXPECT_EQ(control->getDefaultTouchPriority(), 5);
    EXPECT_FALSE(set.isPropertyWriteXml("TouchPriority"));
}

// The image names read back at once; the picture comes frames later. A
// one-letter resource records the names and loads nothing.
TEST_F(PropertyCases, AnImageShowsOnceItsResourceHasLoaded) {
    const PropertySet& set = SetOf("CCSprite");
    CCSpriteUI* sprite = static_cast<CCSpriteUI*>(Make("CCSprite"));
    set.setProperty(sprite, "Image", "/ui/arrow.png:main");
    EXPECT_EQ(set.getProperty(sprite, "Image"), "/ui/arrow.png:main");
    EXPECT_EQ(sprite->getTexture(), nullptr) << "shown before it was read";
    ASSERT_TRUE(TickUntilLoaded(sprite));
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(set.getProperty(sprite, "ContentSize"), "{24.000000, 16.000000}");

    // A one-letter resource name: recorded, nothing loaded, the picture kept.
    CCTexture2D* shown = sprite->getTexture();
    set.setProperty(sprite, "Image", "x:btn");
    EXPECT_EQ(set.getProperty(sprite, "Image"), "x:btn");
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(sprite->getTexture(), shown);
}

// The image name without the leading slash is the same resource.
TEST_F(PropertyCases, AnImageNameWithoutTheRootSlashLoadsToo) {
    const PropertySet& set = SetOf("CCSprite");
    CCSpriteUI* sprite = static_cast<CCSpriteUI*>(Make("CCSprite"));
    set.setProperty(sprite, "Image", "ui/arrow.png:main");
    EXPECT_EQ(set.getProperty(sprite, "Image"), "ui/arrow.png:main");
    ASSERT_TRUE(TickUntilLoaded(sprite));
    EXPECT_EQ(set.getProperty(sprite, "ContentSize"), "{24.000000, 16.000000}");
}

CCActionStroke* Effect(CCLabelTTF* label, int tag) { return dynamic_cast<CCActionStroke*>(label->getActionByTag(tag)); }

std::string Rgb(const ccColor4B& c) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

// The shadow values only store; "ShadowEnable" true restarts the shadow
// with them, false stops it. The stroke alike.
TEST_F(PropertyCases, OnlyTheEnableSwitchesActOnTheEffects) {
    const PropertySet& set = SetOf("CCLabelTTF");
    CCLabelTTF* label = static_cast<CCLabelTTF*>(Make("CCLabelTTF"));
    set.setProperty(label, "String", "Kite");
    set.setProperty(label, "ShadowColor", "FF102030");
    set.setProperty(label, "ShadowEnable", "true");
    set.setProperty(label, "StrokeColor", "FF405060");
    set.setProperty(label, "StrokeEnable", "true");
    CCActionStroke* shadow = Effect(label, kCCLabelShadowActionTag);
    CCActionStroke* stroke = Effect(label, kCCLabelStrokeActionTag);
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(Rgb(shadow->getStrokeColor()), "102030");
    EXPECT_EQ(Rgb(stroke->getStrokeColor()), "405060");

    set.setProperty(label, "ShadowColor", "FFA0B0C0");
    set.setProperty(label, "ShadowSize", "3");
    set.setProperty(label, "StrokeColor", "FF0000FF");
    EXPECT_EQ(Effect(label, kCCLabelShadowActionTag), shadow) << "a stored value restarted the shadow";
    EXPECT_EQ(Rgb(shadow->getStrokeColor()), "102030");
    EXPECT_EQ(Rgb(stroke->getStrokeColor()), "405060");

    set.setProperty(label, "ShadowEnable", "true");
    shadow = Effect(label, kCCLabelShadowActionTag);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(Rgb(shadow->getStrokeColor()), "A0B0C0");
    EXPECT_EQ(shadow->getStrokeWidth(), 3.0f);
    EXPECT_EQ(Effect(label, kCCLabelStrokeActionTag), stroke) << "the stroke is its own switch's";

    set.setProperty(label, "ShadowEnable", "false");
    set.setProperty(label, "StrokeEnable", "false");
    EXPECT_EQ(label->getActionByTag(kCCLabelShadowActionTag), nullptr);
    EXPECT_EQ(label->getActionByTag(kCCLabelStrokeActionTag), nullptr);
}

// On a text of spaces only the switch stores its flag and starts nothing;
// the effect starts at the render that gives the label a text.
TEST_F(PropertyCases, AnEffectSwitchedOnBeforeTheTextStartsWithIt) {
    const PropertySet& set = SetOf("CCLabelTTF");
    CCLabelTTF* label = static_cast<CCLabelTTF*>(Make("CCLabelTTF"));
    set.setProperty(label, "ShadowEnable", "true");
    set.setProperty(label, "StrokeEnable", "true");
    EXPECT_EQ(set.getProperty(label, "ShadowEnable"), "true");
    EXPECT_EQ(set.getProperty(label, "StrokeEnable"), "true");
    EXPECT_EQ(label->numberOfRunningActions(), 0u);
    Tick();
    EXPECT_EQ(label->numberOfRunningActions(), 0u);

    set.setProperty(label, "String", "Kite");
    Tick();
    EXPECT_NE(Effect(label, kCCLabelShadowActionTag), nullptr);
    EXPECT_NE(Effect(label, kCCLabelStrokeActionTag), nullptr);
}

// Every label setter passes update false: a rendered label is not marked,
// and the new value shows at the next render, which a new text asks for.
TEST_F(PropertyCases, LabelSettingsWaitForTheNextRender) {
    const PropertySet& set = SetOf("CCLabelTTF");
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"HorizontalAlignment", "kCCTextAlignmentRight"},
        {"VerticalAlignment", "kCCVerticalTextAlignmentBottom"},
        {"Dimensions", "{120, 30}"},
        {"FontName", "DejaVu Sans"},
        {"FontSize", "30"},
        {"FontWeight", "700"},
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.first);
        CCLabelTTF* label = static_cast<CCLabelTTF*>(Make("CCLabelTTF"));
        set.setProperty(label, "String", "Kite");
        Tick();
        CCTexture2D* rendered = label->getTexture();
        ASSERT_NE(rendered, nullptr);
        ASSERT_FALSE(label->isTextureDirty());
        set.setProperty(label, text.first, text.second);
        EXPECT_FALSE(label->isTextureDirty());
        Tick();
        EXPECT_EQ(label->getTexture(), rendered);

        set.setProperty(label, "String", "Kites");
        EXPECT_TRUE(label->isTextureDirty());
        Tick();
        EXPECT_NE(label->getTexture(), rendered);
        label->removeFromParent();
    }
}

// "String" is laid out on the next frame: several texts in one frame cost
// one layout, of the last text. The default font settings ask for none.
TEST_F(PropertyCases, RichLabelTextsWaitForTheFrame) {
    const PropertySet& set = SetOf("CCControlRichLabel");
    CCControlRichLabel* label = static_cast<CCControlRichLabel*>(Make("CCControlRichLabel"));
    Tick();
    const unsigned first = label->getLayoutCount();
    ASSERT_GE(first, 1u) << "the factory's text is laid out";

    set.setProperty(label, "String", "one");
    set.setProperty(label, "String", "two");
    set.setProperty(label, "String", "<b>three</b>");
    EXPECT_EQ(label->getLayoutCount(), first);
    Tick();
    EXPECT_EQ(label->getLayoutCount(), first + 1);
    EXPECT_EQ(set.getProperty(label, "String"), "<b>three</b>");

    // The name it has, then a new one and a new size: stored, no layout.
    set.setProperty(label, "DefaultFontName", "Helvetica");
    set.setProperty(label, "DefaultFontName", "DejaVu Sans");
    set.setProperty(label, "DefaultFontSize", "20");
    Tick();
    Tick();
    EXPECT_EQ(label->getLayoutCount(), first + 1);
    EXPECT_EQ(set.getProperty(label, "DefaultFontName"), "DejaVu Sans");
    EXPECT_EQ(set.getProperty(label, "DefaultFontSize"), "20.000000");
}

// ---- round trips -------------------------------------------------------------

class PropertyRoundTrip : public PropSetsTest {
protected:
    void Run(const std::string& kind, uint32_t seed, std::set<std::string> asymmetric = {}) {
        RoundTripPlan plan;
        plan.seed = seed;
        plan.runs = 30;
        plan.asymmetric = std::move(asymmetric);
        ExpectRoundTrip(SetOf(kind), [this, kind] {
            CCNode* node = Make(kind);
            if (node) node->retain();
            return node;
        }, plan);
        scene->removeAllChildren();
    }
};

TEST_F(PropertyRoundTrip, CCControl) { Run("CCControl", 111, {"TouchPriority"}); }
TEST_F(PropertyRoundTrip, CCSprite) { Run("CCSprite", 121); }
TEST_F(PropertyRoundTrip, CCScale9Sprite) { Run("CCScale9Sprite", 112); }
TEST_F(PropertyRoundTrip, CCLabelTTF) { Run("CCLabelTTF", 124); }
TEST_F(PropertyRoundTrip, CCControlRichLabel) { Run("CCControlRichLabel", 122); }

// ---- through a layout ----------------------------------------------------------

class PropertyLayout : public PropSetsTest {};

using Written = std::vector<std::pair<std::string, std::string>>;

// The node's readings of every property its set writes, in write order.
Written WrittenReadings(const PropertySet& set, CCNode* node) {
    Written out;
    for (const std::string& name : set.getPropertyWriteOrder()) out.emplace_back(name, set.getProperty(node, name));
    return out;
}

TEST_F(PropertyLayout, HostileTextsComeBackOrAreRefused) {
    for (const HostileLayoutValue& row : HostileLayoutValues()) {
        // Past the reader's limit is the writer's own check; given to every
        // property it would only make the label render ten megabytes.
        if (row.value.size() > 200000) continue;
        SCOPED_TRACE(row.name);
        for (const char* kind : kKinds) {
            SCOPED_TRACE(kind);
            const PropertySet& set = SetOf(kind);
            CCNode* node = Make(kind);
            ASSERT_NE(node, nullptr);
            for (const std::string& name : set.getPropertyWriteOrder()) set.setProperty(node, name, row.value);
            Tick();
            const Written readings = WrittenReadings(set, node);
            node->removeFromParent();

            LogCapture log;
            LayoutWriter w;
            w.Window("CCControl", "root");
            w.Window(kind, "n");
            for (const auto& reading : readings) w.Property(reading.first, reading.second);
            w.End();
            w.Window("CCControl", "after").Property("Position", "{7, 9}").End();
            w.End();
            const std::string text = w.Text();
            // A reading may keep the text as given (the labels' texts), or
            // make a number, a flag or a shorter text of it.
            bool kept = false;
            for (const auto& reading : readings) kept = kept || reading.second.find(row.value) != std::string::npos;
            if (w.Refused()) {
                EXPECT_FALSE(row.carried) << "refused a layout of values layouts carry";
                EXPECT_EQ(text, "");
                EXPECT_TRUE(log.Contains("XMLSerializer: attribute of <Property> \"Value\" refused"));
                continue;
            }
            EXPECT_TRUE(row.carried || !kept) << "wrote a text layouts cannot carry";
            auto* layout = new extension::CCControlLayoutAuxiliary();
            extension::CCControlLayoutAuxiliary::LoadControlLayoutforData(
                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()), *layout);
            CCNode* loaded = layout->getControl("n");
            CCNode* after = layout->getControl("after");
            ASSERT_TRUE(loaded && after);
            EXPECT_EQ(after->getParent(), layout->getRootCtrl());
            EXPECT_EQ(after->getPosition().x, 7.0f);
            scene->addChild(layout->getRootCtrl());
            Tick();
            const Written again = WrittenReadings(set, loaded);
            ASSERT_EQ(again.size(), readings.size());
            for (size_t i = 0; i < readings.size(); ++i) {
                if (again[i].second == readings[i].second) continue;
                ADD_FAILURE() << readings[i].first << " read \"" << readings[i].second.substr(0, 60)
                              << "\" before the layout and \"" << again[i].second.substr(0, 60) << "\" after it";
            }
            layout->getRootCtrl()->removeFromParent();
            layout->release();
        }
    }
}

// ---- bad input ---------------------------------------------------------------

class PropSetsBadInput : public PropSetsTest {};

// Every reading of a set on a node.
std::vector<std::string> Readings(const PropertySet& set, CCNode* node) {
    std::vector<std::string> out;
    for (const std::string& name : set.getPropertyNameArray()) out.push_back(name + "=" + set.getProperty(node, name));
    return out;
}

// Each set's own properties given a node they were not written for: each
// reads "", and the node, read through its own set, is as it was. The node
// properties still work on it.
TEST_F(PropSetsBadInput, ANodeOfAnotherClassIsLeftAlone) {
    const PropertySet& nodeSet = SetOf("node");
    // Each set with nodes it does not serve: the other kinds, and the plain
    // classes its own derive from.
    struct Stranger {
        const char* kind;  // the node's own kind, for its readings
        std::function<CCNode*()> make;
    };
    const std::vector<Stranger> strangers = {
        {"CCControl", [this] { return Make("CCControl"); }},
        {"CCSprite", [this] { return Make("CCSprite"); }},
        {"CCScale9Sprite", [this] { return Make("CCScale9Sprite"); }},
        {"CCLabelTTF", [this] { return Make("CCLabelTTF"); }},
        {"CCControlRichLabel", [this] { return Make("CCControlRichLabel"); }},
        {"node", [this] { return Make("node"); }},
        {"node", [this] {
             CCNode* sprite = CCSprite::create();
             scene->addChild(sprite);
             return sprite;
         }},
        {"node", [this] {
             CCNode* sprite = extension::CCScale9Sprite::create();
             scene->addChild(sprite);
             return sprite;
         }},
    };
    for (const char* kind : kKinds) {
        const PropertySet& set = SetOf(kind);
        for (const Stranger& stranger : strangers) {
            if (stranger.kind == std::string(kind)) continue;
            // The rich label is a control: the control set serves it too.
            if (std::string(kind) == "CCControl" && stranger.kind == std::string("CCControlRichLabel")) continue;
            CCNode* node = stranger.make();
            ASSERT_NE(node, nullptr);
            SCOPED_TRACE(std::string(kind) + " set on " + typeid(*node).name());
            const PropertySet& own = SetOf(stranger.kind);
            const std::vector<std::string> before = Readings(own, node);
            LogCapture log;
            for (const std::string& name : set.getPropertyNameArray()) {
                if (nodeSet.isPropertyPresent(name)) continue;
                for (const char* text : {"1", "true", "FF336699", "kCCTouchesOneByOne", "x:btn", "{5, 5}"})
                    set.setProperty(node, name, text);
                EXPECT_EQ(set.getProperty(node, name), "") << name;
            }
            EXPECT_EQ(Readings(own, node), before);
            EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
            set.setProperty(node, "ScaleX", "2");
            EXPECT_EQ(set.getProperty(node, "ScaleX"), "2.000000") << "the node properties work on any node";
            node->removeFromParent();
        }
    }
}

// What the nodes and the image loads report of their own about values the
// properties hand them (no property logs): a text the label cannot render
// (a size past every font's), a shadow opacity outside 0..1 the label
// clamps, a size the nine-slice sprite refuses, and an image path too long
// for the resource service or the csprite manager (the service's worker may
// say so while a later kind is being tried).
const char* const kNodeReports[] = {
    "CCLabelTTF: cannot render",   "CCLabelTTF: a shadow opacity", "CCScale9Sprite: the size",
    "PathTool::NormalizePath: path cut", "CCResCspriteManager::Create", "AddAnimatinPresentRequest",
    "res_load_info->request_type",
};

// Empty, garbage, huge, negative and 1,000-byte texts on every property of
// every set: no crash, and no line but the nodes' and loads' own (no frame
// runs here, so a load that fails later says nothing yet).
TEST_F(PropSetsBadInput, EdgeTextsOnEveryProperty) {
    const std::vector<std::string> texts = EdgeTexts();
    for (const char* kind : kKinds) {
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
        for (const LogCapture::Line& line : log.Lines()) {
            bool known = false;
            for (const char* prefix : kNodeReports) known = known || line.text.rfind(prefix, 0) == 0;
            if (!known) ADD_FAILURE() << "said: " << line.text;
        }
        node->removeFromParent();
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
