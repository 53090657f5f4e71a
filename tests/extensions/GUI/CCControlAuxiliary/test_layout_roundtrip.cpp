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
// LayoutRoundTrip.HostileValuesComeBackOrAreRefused: each value of
// HostileLayoutValues as a window's name and as the texts of a label and a
// rich label, with a sibling after them: a value the format carries comes
// back as it was and the sibling is there; one it cannot carry is refused
// by the writer with a log line, and no text is written.
// LayoutRoundTrip.StoredLayoutLoadsAndWritesAsBefore: the world's stored
// interface loads into the readings, and is written back to the bytes,
// kept in tests/extensions/GUI/data.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlAuxiliary/CCControlLayoutAuxiliary.h"
#include "extensions/GUI/CCControlAuxiliary/CCLanguageManager.h"
#include "tests/extensions/GUI/GUIProperty/propcontrols_fixture.h"
#include "tests/extensions/GUI/language_files.h"
#include "tests/extensions/GUI/layout_files.h"
#include "tests/support/log_capture.h"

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

TEST_F(LayoutRoundTrip, HostileValuesComeBackOrAreRefused) {
    const extension::PropertySet* labels =
        extension::ControlPropertyManager::sharePropManger()->getPropertySet(extension::kGUITypeLabelTTF);
    const extension::PropertySet* richLabels =
        extension::ControlPropertyManager::sharePropManger()->getPropertySet(extension::kGUITypeRichLabel);
    ASSERT_TRUE(labels && richLabels);
    for (const HostileLayoutValue& row : HostileLayoutValues()) {
        SCOPED_TRACE(row.name);
        const std::string& value = row.value;
        LogCapture log;
        LayoutWriter w;
        w.Window("CCControl", "root");
        w.Window(std::string("CCLabelTTF"), value).Property("String", value).End();
        w.Window("CCControlRichLabel", "rich").Property("String", value).End();
        w.Window("CCButton", "after").Property("Position", "{7, 9}").End();
        w.End();
        const std::string text = w.Text();
        if (!row.carried) {
            EXPECT_TRUE(w.Refused());
            EXPECT_EQ(text, "") << "a refused layout is not written at all";
            EXPECT_TRUE(log.Contains("XMLSerializer: attribute of <Window> \"Name\" refused"));
            continue;
        }
        ASSERT_FALSE(w.Refused());
        EXPECT_FALSE(log.Contains("XMLSerializer"));
        CCControlLayoutAuxiliary* layout = Build(text);
        CCNode* root = layout->getControl("root");
        CCNode* label = layout->getControl(value.c_str());
        CCNode* rich = layout->getControl("rich");
        CCNode* after = layout->getControl("after");
        ASSERT_TRUE(root && label && rich && after) << Brief(text);
        EXPECT_STREQ(LayoutNameOf(label), value.c_str());
        EXPECT_TRUE(labels->getProperty(label, "String") == value) << Brief(labels->getProperty(label, "String"));
        EXPECT_TRUE(richLabels->getProperty(rich, "String") == value)
            << Brief(richLabels->getProperty(rich, "String"));
        EXPECT_EQ(after->getParent(), root);
        EXPECT_EQ(after->getPosition().x, 7.0f);
        EXPECT_EQ(after->getPosition().y, 9.0f);
        layout->release();
        Tick();
    }
}

// Every registered control of the layout, in name order, with its type and
// every property its set writes, one reading a line.
std::string Readings(CCControlLayoutAuxiliary& layout) {
    std::string out;
    for (const auto& entry : layout.getControls()) {
        out += ShownLayoutName(entry.first) + " " + std::to_string(static_cast<int>(entry.second.type)) + "\n";
        for (const auto& property : WrittenProperties(layout, entry.second.node))
            out += "  " + property.first + "=" + property.second + "\n";
    }
    return out;
}

// `actual` equals the file's bytes; when not, it is left in the test's
// output folder beside the file's name, to compare or to take over.
void ExpectSameAsFile(const std::string& actual, const std::string& file) {
    const std::string expected = ReadFileBytes(KITE_TEST_SOURCE_DIR "/extensions/GUI/data/" + file);
    if (actual == expected) return;
    std::filesystem::create_directories(KITE_TEST_OUTPUT_DIR);
    std::ofstream(std::string(KITE_TEST_OUTPUT_DIR) + "/" + file, std::ios::binary) << actual;
    ADD_FAILURE() << file << " differs (" << expected.size() << " bytes expected, " << actual.size()
                  << " read); what was read is in " << KITE_TEST_OUTPUT_DIR;
}

// The world's stored interface loads into the same controls and readings,
// and is written back to the same bytes, as before the writer refused what
// layouts cannot carry: a stored file reads as it always has, and a layout
// of values the format carries is written as it always was.
TEST_F(LayoutRoundTrip, StoredLayoutLoadsAndWritesAsBefore) {
    CCLanguageManager::sharedInstance()->SyncLoadLanguageFile(KITE_TEST_SOURCE_DIR "/../samples/world/res/ui/words.xml");
    CCControlLayoutAuxiliary* layout = Build(ReadFileBytes(KITE_TEST_SOURCE_DIR "/../samples/world/res/ui/hud.layout"));
    ASSERT_NE(layout->getRootCtrl(), nullptr);
    ExpectSameAsFile(DumpLayout(*layout) + Readings(*layout), "hud_layout_readings.txt");
    ExpectSameAsFile(WriteLayoutText(*layout), "hud_layout_written.xml");
    layout->release();
    Tick();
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
