// Layouts written back through the property system and loaded again, as a
// layout editor saves a screen and the game loads it.
//
// LayoutRoundTrip.EveryFixture: every layout text of the tree (the world
// sample's interface, the login panel of the layout golden, the loader's
// table of small layouts, the scripts' panel) is built, written with the XML
// writer (WriteLayoutText: every property each set writes), built again from
// the written text, and compared: the same tree of names, and every written
// property of every control reading the same.
// LayoutRoundTrip.HostileValues: a control of each of the thirteen types
// given one value on every property it writes (XML's special characters,
// text beyond ASCII, line feeds, tabs, carriage returns, a 100,000-character
// text, numbers at their limits), then the same round trip.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlAuxiliary/CCControlLayoutAuxiliary.h"
#include "extensions/GUI/CCControlAuxiliary/CCLanguageManager.h"
#include "tests/extensions/GUI/GUIProperty/propcontrols_fixture.h"
#include "tests/extensions/GUI/language_files.h"
#include "tests/extensions/GUI/layout_files.h"

namespace kite {
namespace test {

// test_layout_golden_data.cpp and test_layout.cpp
std::string PanelLayout();
std::vector<std::string> LayoutCaseTexts();

namespace {

using extension::CCControlLayoutAuxiliary;

// A text short enough for a failure message.
std::string Brief(const std::string& text) {
    if (text.size() <= 80) return "\"" + text + "\"";
    return "\"" + text.substr(0, 60) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

class LayoutRoundTrip : public PropControlsTest {
protected:
    void TearDown() override {
        CCLanguageManager::Free();
        PropControlsTest::TearDown();
    }

    // A new layout built from the text; the caller releases it.
    static CCControlLayoutAuxiliary* Build(const std::string& text) {
        auto* layout = new CCControlLayoutAuxiliary();
        CCControlLayoutAuxiliary::LoadControlLayoutforData(reinterpret_cast<const unsigned char*>(text.data()),
                                                           static_cast<int>(text.size()), *layout);
        return layout;
    }

    // Writes the layout, builds the written text and compares the two.
    void ExpectSameAfterRoundTrip(CCControlLayoutAuxiliary& first) {
        const std::string written = WriteLayoutText(first);
        CCControlLayoutAuxiliary* second = Build(written);
        const std::string tree = DumpLayout(first);
        EXPECT_EQ(DumpLayout(*second), tree.substr(0, tree.find("names:")) + Names(first)) << Brief(written);

        std::set<const CCNode*> reached;
        CollectNodes(first.getRootCtrl(), reached);
        for (const CCNode* constNode : reached) {
            CCNode* node = const_cast<CCNode*>(constNode);
            if (!IsLayoutControl(first, node)) continue;
            const char* name = LayoutNameOf(node);
            SCOPED_TRACE(std::string("control ") + Brief(name));
            CCNode* again = second->getControl(name);
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(second->getControlType(name), first.getControlType(name));
            const auto before = WrittenProperties(first, node);
            const auto after = WrittenProperties(*second, again);
            ASSERT_EQ(after.size(), before.size());
            for (size_t i = 0; i < before.size(); ++i) {
                if (after[i] == before[i]) continue;
                ADD_FAILURE() << "\"" << before[i].first << "\" read " << Brief(before[i].second)
                              << ", written and loaded again it reads " << Brief(after[i].second);
            }
        }
        second->release();
    }

    // The "names:" line of the controls the root reaches: those written.
    static std::string Names(CCControlLayoutAuxiliary& layout) {
        std::set<const CCNode*> reached;
        CollectNodes(layout.getRootCtrl(), reached);
        std::string line = "names:";
        for (const auto& entry : layout.getControls())
            if (reached.count(entry.second.node)) line += " " + ShownLayoutName(entry.first);
        return line + "\n";
    }
};

std::vector<std::pair<std::string, std::string>> Fixtures() {
    std::vector<std::pair<std::string, std::string>> out = {
        {"world hud", ReadFileBytes(KITE_TEST_SOURCE_DIR "/../samples/world/res/ui/hud.layout")},
        {"login panel", PanelLayout()},
        {"scripts' panel",
         "<Window Type=\"CCControl\" Name=\"panel\"><Property Name=\"ContentSize\" Value=\"{200, 100}\"/>"
         "<Window Type=\"CCButton\" Name=\"ok\"/><Window Type=\"CCLabelTTF\" Name=\"title\"/></Window>"},
    };
    int n = 0;
    for (const std::string& text : LayoutCaseTexts()) out.emplace_back("loader case " + std::to_string(n++), text);
    return out;
}

TEST_F(LayoutRoundTrip, EveryFixture) {
    CCLanguageManager* table = CCLanguageManager::sharedInstance();
    table->SyncLoadLanguageFile((KITE_TEST_SOURCE_DIR "/../samples/world/res/ui/words.xml"));
    table->updateStringForKey("k", "Key text");
    table->updateStringForKey("login.title", "Sign in");
    table->updateStringForKey("login.hint", "Name & key");
    for (const auto& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.first);
        ASSERT_FALSE(fixture.second.empty());
        CCControlLayoutAuxiliary* layout = Build(fixture.second);
        ASSERT_NE(layout->getRootCtrl(), nullptr);
        ExpectSameAfterRoundTrip(*layout);
        layout->release();
        Tick();
    }
}

const char* const kTypes[] = {"CCControl",      "CCSprite",      "CCLabelTTF",        "CCScale9Sprite", "CCButton",
                              "CCSpriteButton", "CCCheckButton", "CCRadioButton",     "CCEditbox",      "CCSwitch",
                              "CCSlider",       "CCScrollView",  "CCControlRichLabel"};

std::vector<std::pair<std::string, std::string>> HostileValues() {
    std::string longText;
    while (longText.size() < 100000) longText += "A long & <winding> text, \xE4\xB8\xAD\xE6\x96\x87. ";
    return {
        {"special characters", "a&b<c>d'e&amp;f]]>g"},
        {"beyond ASCII", "\xE6\xAC\xA2\xE8\xBF\x8E \xC3\xA9\xF0\x9F\x98\x80 \xEF\xBF\xBD"},
        {"line feeds", "first\nsecond\n\nthird\n"},
        {"tabs", "\tcol1\tcol2\t"},
        {"carriage returns", "a\r\nb\rc"},
        {"leading and trailing spaces", "  x  "},
        {"100,000 characters", longText.substr(0, 100000)},
        {"int max", std::to_string(INT_MAX)},
        {"int min", std::to_string(INT_MIN)},
        {"unsigned max", std::to_string(UINT_MAX)},
        {"float max", "3.402823e+38"},
        {"float min", "-3.402823e+38"},
        // Floats are written with six decimals: the smallest they carry.
        {"smallest written float", "0.000001"},
        {"smallest written negative float", "-0.000001"},
        {"points at the limits", "{3.402823e+38, -3.402823e+38}"},
        {"image names", "ui/frame.png:main"},
    };
}

TEST_F(LayoutRoundTrip, HostileValues) {
    for (const auto& value : HostileValues()) {
        SCOPED_TRACE(value.first);
        for (const char* type : kTypes) {
            SCOPED_TRACE(type);
            CCControlLayoutAuxiliary* layout = Build(std::string("<Window Type=\"") + type + "\" Name=\"c\"/>");
            CCNode* control = layout->getRootCtrl();
            ASSERT_NE(control, nullptr);
            const extension::PropertySet* set =
                extension::ControlPropertyManager::sharePropManger()->getPropertySet(layout->getControlType("c"));
            ASSERT_NE(set, nullptr);
            for (const std::string& name : set->getPropertyNameArray())
                if (set->isPropertyWriteXml(name)) set->setProperty(control, name, value.second);
            ExpectSameAfterRoundTrip(*layout);
            layout->release();
            Tick();
        }
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
