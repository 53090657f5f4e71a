// The node set and the value forms every set is built from.
//
//   - PropertyManifest.CCNode: the node set against its hand-written rows.
//   - What a fresh bare node reads, and which readings are its defaults.
//   - A table of value texts per form: the text set through a property and
//     what the property reads back. The node starts away from every
//     fallback (z-order 9, scale 2, position (7, 8), ...), so a text that
//     falls back to 0, false or (0, 0) shows as a change. The forms no node
//     property uses yet (unsigned, colour, enumeration, text, image) run
//     over a probe node of the test's own, through properties made from the
//     same templates the later sets use.
//   - PropertyRoundTrip.CCNode: seeded runs of edge texts, then every
//     property set to its own reading must read the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extensions/GUI/GUIProperty/CCNodePropertySet.h"
#include "extensions/GUI/GUIProperty/PropertyForms.h"
#include "kite/base_nodes/CCNode.h"
#include "tests/support/property_checks.h"

namespace kite {
namespace {

using extension::CCNodePropertySet;
using extension::PropertyRow;
using extension::PropertySet;
using test::PropertyCase;

CCNode* BareNode() { return new CCNode(); }

// A node whose every node value is away from its form's fallback, from the
// texts the cases set, and from its twin on the other axis.
CCNode* MovedNode() {
    CCNode* node = new CCNode();
    node->setZOrder(9);
    node->setScaleX(1.5f);
    node->setScaleY(2.5f);
    node->setPosition(CCPoint(7, 8));
    node->setSkewX(5);
    node->setSkewY(6);
    node->setAnchorPoint(CCPoint(0.25f, 0.75f));
    node->setContentSize(CCSize(3, 4));
    node->setRotationX(30);
    node->setRotationY(40);
    return node;
}

CCNodePropertySet* FilledNodeSet() {
    CCNodePropertySet* set = new CCNodePropertySet();
    set->Init();
    return set;
}

TEST(PropertyManifest, CCNode) {
    test::PropertyManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Load(KITE_PROPERTY_MANIFEST, &error)) << error;
    std::unique_ptr<CCNodePropertySet> set(FilledNodeSet());
    test::ExpectSetMatchesManifest(*set, "CCNodePropertySet", manifest);
}

TEST(NodeProperties, AFreshBareNodeIsDefaultForAllButContentSizeAndAnchorPoint) {
    std::unique_ptr<CCNodePropertySet> set(FilledNodeSet());
    CCNode* node = BareNode();
    for (const std::string& name : set->getPropertyNameArray()) {
        SCOPED_TRACE(name);
        const bool expected = name != "ContentSize" && name != "AnchorPoint";
        EXPECT_EQ(set->isPropertyDefault(node, name), expected) << "reads " << set->getProperty(node, name);
    }
    // The empty default never matches; a bare node's anchor is its corner,
    // while the layouts' default is the centre.
    EXPECT_EQ(set->getProperty(node, "ContentSize"), "{0.000000, 0.000000}");
    EXPECT_EQ(set->getProperty(node, "AnchorPoint"), "{0.000000, 0.000000}");
    node->release();
}

TEST(NodeProperties, TheNodesOwnRulesDecideWhatChanges) {
    std::unique_ptr<CCNodePropertySet> set(FilledNodeSet());
    CCNode* node = BareNode();

    set->setProperty(node, "Visible", "abc");
    EXPECT_FALSE(node->isVisible()) << "an unreadable bool is false, and hides the node";
    EXPECT_EQ(set->getProperty(node, "Visible"), "false");

    set->setProperty(node, "Zorder", "3.7");
    EXPECT_EQ(node->getZOrder(), 3);
    EXPECT_EQ(set->getProperty(node, "Zorder"), "3");

    // The node ignores a scale change of a thousandth or less.
    set->setProperty(node, "ScaleX", "1.0005");
    EXPECT_EQ(set->getProperty(node, "ScaleX"), "1.000000");
    EXPECT_TRUE(set->isPropertyDefault(node, "ScaleX"));
    set->setProperty(node, "RotationY", "0.0009");
    EXPECT_EQ(set->getProperty(node, "RotationY"), "0.000000");
    // Skew has no such threshold.
    set->setProperty(node, "SkewX", "0.0009");
    EXPECT_EQ(set->getProperty(node, "SkewX"), "0.000900");
    node->release();
}

// Each property reaches its own value of the node and no other.
TEST(NodeProperties, EachPropertySetsItsOwnValueOnly) {
    std::unique_ptr<CCNodePropertySet> set(FilledNodeSet());
    const std::vector<std::string> names = set->getPropertyNameArray();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        CCNode* node = MovedNode();
        std::vector<std::string> before;
        for (const std::string& n : names) before.push_back(set->getProperty(node, n));
        const std::string now = set->getProperty(node, name);
        const std::string text = now == "true" ? "false" : now == "false" ? "true" : now[0] == '{' ? "{11, 12}" : "11";
        set->setProperty(node, name, text);
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string after = set->getProperty(node, names[i]);
            if (names[i] == name)
                EXPECT_NE(after, before[i]) << "set to " << text;
            else
                EXPECT_EQ(after, before[i]) << names[i] << " moved too";
        }
        node->release();
    }
}

TEST(NodeProperties, ValueTextsThroughTheNodeSet) {
    std::unique_ptr<CCNodePropertySet> set(FilledNodeSet());
    const std::string zero = "{0.000000, 0.000000}";
    const std::vector<PropertyCase> cases = {
        // bool: prefixes, case folded; anything else is false. The moved
        // node ignores its anchor point for nothing and is visible, so true
        // rows read IgnoreAnchorPoint and false rows read Visible.
        {"bool", "IgnoreAnchorPoint", "TRUE", "true"},
        {"bool", "IgnoreAnchorPoint", "yes", "true"},
        {"bool", "IgnoreAnchorPoint", "1", "true"},
        {"bool", "IgnoreAnchorPoint", "10", "true"},
        {"bool", "IgnoreAnchorPoint", "Yesterday", "true"},
        {"bool", "Visible", "no", "false"},
        {"bool", "Visible", "0", "false"},
        {"bool", "Visible", "FALSE", "false"},
        {"bool", "Visible", " true", "false"},
        {"bool", "Visible", "abc", "false"},
        {"bool", "Visible", "", "false"},
        // int: the leading number
        {"int", "Zorder", "3.7", "3"},
        {"int", "Zorder", "12abc", "12"},
        {"int", "Zorder", " -4", "-4"},
        {"int", "Zorder", "abc", "0"},
        {"int", "Zorder", "", "0"},
        // float: always six decimals
        {"float", "ScaleX", "2", "2.000000"},
        {"float", "ScaleY", "0.5", "0.500000"},
        {"float", "SkewY", "-1.25e1", "-12.500000"},
        {"float", "RotationX", "45deg", "45.000000"},
        {"float", "ScaleX", "abc", "0.000000"},
        {"float", "SkewX", "", "0.000000"},
        // point: exactly two numbers between the first braces
        {"point", "Position", "{10, 20}", "{10.000000, 20.000000}"},
        {"point", "Position", "at {-1.5,2} here", "{-1.500000, 2.000000}"},
        {"point", "AnchorPoint", "{0.5, 0.5}", "{0.500000, 0.500000}"},
        {"point", "Position", "{1}", zero},
        {"point", "Position", "1, 2", zero},
        {"point", "Position", "{1,}", zero},
        {"point", "Position", "}{", zero},
        {"point", "Position", "{1,2,3}", zero},
        {"point", "AnchorPoint", "", zero},
        // size: the same reading
        {"size", "ContentSize", "{30, 40}", "{30.000000, 40.000000}"},
        {"size", "ContentSize", "{30}", zero},
        {"size", "ContentSize", "{{30, 40}}", zero},
    };
    test::ExpectPropertyCases(*set, MovedNode, cases);
}

// ---- the forms without a node property yet --------------------------------

enum ProbeMode { kProbeFirst = 0, kProbeSecond = 1, kProbeFifth = 5 };

class ProbeNode : public CCNode {
public:
    const ccColor3B& getColor() const { return m_color; }
    void setColor(const ccColor3B& color) { m_color = color; }
    unsigned int getCount() const { return m_count; }
    void setCount(unsigned int count) { m_count = count; }
    ProbeMode getMode() const { return m_mode; }
    void setMode(ProbeMode mode) { m_mode = mode; }
    const std::string& getTitle() const { return m_title; }
    void setTitle(const std::string& title) { m_title = title; }
    const char* getLabel() const { return m_label.empty() ? nullptr : m_label.c_str(); }
    void setLabel(const char* label) { m_label = label ? label : ""; }
    const std::string& getResName() const { return m_res; }
    const std::string& getImageName() const { return m_image; }
    void setImage(const char* res, const char* image) {
        m_res = res;
        m_image = image;
    }

private:
    ccColor3B m_color = {0x10, 0x20, 0x30};
    unsigned int m_count = 7;
    ProbeMode m_mode = kProbeFifth;
    std::string m_title = "start";
    std::string m_label;
    std::string m_res = "r0";
    std::string m_image = "i0";
};

const extension::PropertyEnumOption kProbeOptions[] = {
    {"kProbeFirst", kProbeFirst}, {"kProbeSecond", kProbeSecond}, {"kProbeFifth", kProbeFifth}};
// A value without an option reads "kProbeFifth"; a text without one sets
// kProbeSecond.
constexpr extension::PropertyEnumTable kProbeModes = {kProbeOptions, 3, 2, kProbeSecond};

PropertyRow Row(const char* name) { return {name, "", "", true, 0, 2}; }

using ProbeColor = extension::ColorForm<ProbeNode, &ProbeNode::getColor, &ProbeNode::setColor>;
using ProbeCount = extension::UnsignedForm<ProbeNode, &ProbeNode::getCount, &ProbeNode::setCount>;
using ProbeModeForm = extension::EnumForm<ProbeNode, &ProbeNode::getMode, &ProbeNode::setMode, kProbeModes>;
using ProbeTitle = extension::TextForm<ProbeNode, &ProbeNode::getTitle, &ProbeNode::setTitle>;
using ProbeLabel = extension::TextForm<ProbeNode, &ProbeNode::getLabel, &ProbeNode::setLabel>;
using ProbeImage =
    extension::ImageForm<ProbeNode, &ProbeNode::getResName, &ProbeNode::getImageName, &ProbeNode::setImage>;

class ProbeSet : public PropertySet {
public:
    void Init() override {
        addProperty(new ProbeColor(Row("Color")));
        addProperty(new ProbeCount(Row("Count")));
        addProperty(new ProbeModeForm(Row("Mode")));
        addProperty(new ProbeTitle(Row("Title")));
        addProperty(new ProbeLabel(Row("Label")));
        addProperty(new ProbeImage(Row("Image")));
    }
};

CCNode* MakeProbe() { return new ProbeNode(); }

TEST(ValueForms, TextsThroughTheFormsOfLaterSets) {
    ProbeSet set;
    set.Init();
    const std::string kilobyte(1000, 'x');
    const std::vector<PropertyCase> cases = {
        // colour: "FF" and six upper-case digits; the top two digits are dropped
        {"colour", "Color", "336699", "FF336699"},
        {"colour", "Color", "12336699", "FF336699"},
        {"colour", "Color", "ffffff", "FFFFFFFF"},
        {"colour", "Color", "  0000ff", "FF0000FF"},
        {"colour", "Color", "#FFFFFF", "FF000000"},
        {"colour", "Color", "", "FF000000"},
        // unsigned: as sscanf's "%u" reads, a minus wraps
        {"unsigned", "Count", "12", "12"},
        {"unsigned", "Count", "4294967295", "4294967295"},
        {"unsigned", "Count", "-1", "4294967295"},
        {"unsigned", "Count", "abc", "0"},
        // enumeration: the exact text of an option, else the table's fallback
        {"enum", "Mode", "kProbeFirst", "kProbeFirst"},
        {"enum", "Mode", "kProbeSecond", "kProbeSecond"},
        {"enum", "Mode", "kprobefirst", "kProbeSecond"},
        {"enum", "Mode", "kProbeFirst ", "kProbeSecond"},
        {"enum", "Mode", "", "kProbeSecond"},
        // text: unchanged, whatever it holds; a null C string reads ""
        {"text", "Title", "", ""},
        {"text", "Title", "a b\tc{}:", "a b\tc{}:"},
        {"text", "Title", kilobyte, kilobyte},
        {"text", "Label", "label", "label"},
        {"text", "Label", "", ""},
        // image: exactly two names between colons, else nothing applied
        {"image", "Image", "ui:button", "ui:button"},
        {"image", "Image", "ui::button", "ui:button"},
        {"image", "Image", ":ui:button:", "ui:button"},
        {"image", "Image", "", "r0:i0"},
        {"image", "Image", ":", "r0:i0"},
        {"image", "Image", "ui:", "r0:i0"},
        {"image", "Image", ":button", "r0:i0"},
        {"image", "Image", "ui:button:x", "r0:i0"},
        {"image", "Image", "ui", "r0:i0"},
    };
    test::ExpectPropertyCases(set, MakeProbe, cases);
}

TEST(ValueForms, AnEnumerationListsItsOptionsAndNamesAnUnlistedValue) {
    ProbeSet set;
    set.Init();
    EXPECT_EQ(set.getPropertyByName("Mode")->getOptionSelect(),
              (std::vector<std::string>{"kProbeFirst", "kProbeSecond", "kProbeFifth"}));
    EXPECT_TRUE(set.getPropertyByName("Color")->getOptionSelect().empty());

    ProbeNode* node = new ProbeNode();
    node->setMode(kProbeFirst);
    EXPECT_EQ(set.getProperty(node, "Mode"), "kProbeFirst");
    node->setMode(static_cast<ProbeMode>(3));
    EXPECT_EQ(set.getProperty(node, "Mode"), "kProbeFifth");
    node->release();
}

TEST(ValueForms, AFormOverANarrowerNodeLeavesOtherNodesAlone) {
    ProbeSet set;
    set.Init();
    CCNode* plain = new CCNode();
    for (const std::string& name : set.getPropertyNameArray()) {
        SCOPED_TRACE(name);
        set.setProperty(plain, name, "ui:button");
        EXPECT_EQ(set.getProperty(plain, name), "");
    }
    plain->release();
}

TEST(ValueForms, TheImageTextSplitsIntoTwoNamesOrNothing) {
    struct Case {
        const char* text;
        bool applies;
        const char* res;
        const char* image;
    };
    const Case cases[] = {
        {"ui:button", true, "ui", "button"},
        {"ui::button", true, "ui", "button"},
        {"::ui:::button::", true, "ui", "button"},
        {"u:b", true, "u", "b"},
        {"a b:c d", true, "a b", "c d"},
        {"", false, "", ""},
        {":", false, "", ""},
        {"ui:", false, "", ""},
        {":button", false, "", ""},
        {"ui", false, "", ""},
        {"ui:button:x", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string res = "untouched", image = "untouched";
        EXPECT_EQ(extension::SplitImageText(c.text, &res, &image), c.applies);
        if (c.applies) {
            EXPECT_EQ(res, c.res);
            EXPECT_EQ(image, c.image);
        }
    }
}

TEST(PropertyRoundTrip, CCNode) {
    std::unique_ptr<CCNodePropertySet> set(FilledNodeSet());
    test::RoundTripPlan plan;
    plan.seed = 105;
    plan.runs = 300;
    test::ExpectRoundTrip(*set, BareNode, plan);
}

}  // namespace
}  // namespace kite
