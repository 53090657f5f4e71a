// The layout loader.
//
// LayoutCases: a table of small layout texts, each built from memory on a
// running director with the real factories and property sets, compared with
// its expected dump (layout_files.h, the format kite_layoutdump prints) and
// with the value read back of chosen properties.
// LayoutModel: seeded generated layouts (depth up to 6, every type and
// types without a factory, repeated and missing names, known and unknown
// properties, a random cut) against a reference model of the loader's rules.
// LayoutFile: loads through the real resource service over a scratch loose
// pack (files stored compressed, as the service inflates every ".layout"),
// frames stepped until the callback has gone; the scripts are the recording
// script engine, so the handler call and its removal show in its journal;
// a handler that re-enters the loader (clones, loads again) among them.
// LayoutBadInput: hostile texts (random bytes, cuts, deep nesting, a huge
// attribute, a SYSTEM entity) give no crash and no log line; the sanitizers
// watch the rest.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlAuxiliary/CCControlLayoutAuxiliary.h"
#include "extensions/GUI/CCControlAuxiliary/CCLanguageManager.h"
#include "extensions/GUI/GUIProperty/ControlPropertyManager.h"
#include "extensions/GUI/GUIProperty/PropertySet.h"
#include "tests/extensions/GUI/GUIProperty/propcontrols_fixture.h"
#include "tests/extensions/GUI/language_files.h"
#include "tests/extensions/GUI/layout_files.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using extension::CCControlLayoutAuxiliary;

// Fixture for every test below. The engine, dir, Tick and TickUntil members used later are not
// declared here, so they come from the base fixture.
class LayoutTest : public test::PropControlsTest {
protected:
    void TearDown() override {
        // The language manager is freed before the base tears down. This way a key a test sets,
        // such as "k", never resolves in a later test.
        CCLanguageManager::Free();
        test::PropControlsTest::TearDown();
    }

    // A new layout built from the text; the caller releases it.
    CCControlLayoutAuxiliary* Build(const std::string& text, bool* built = nullptr) {
        // The layout is handed back even when the load fails, so callers can inspect what a
        // rejected text leaves behind. Its one reference belongs to the caller.
        auto* layout = new CCControlLayoutAuxiliary();
        // The text's bytes and length go in as-is, with no terminator. The length is cast to int,
        // which is the loader's length type.
        const bool ok = CCControlLayoutAuxiliary::LoadControlLayoutforData(
            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()), *layout);
        // The loader's own verdict is reported separately from the layout, since an empty layout
        // is a valid result.
        if (built) *built = ok;
        return layout;
    }

    // The property as the control's set reads it back.
    static std::string Read(CCControlLayoutAuxiliary& layout, const char* name, const std::string& property) {
        // Looks up the registered node by name and the property set for its registered type. The
        // set, not the node, turns the value into the string compared below.
        CCNode* node = layout.getControl(name);
        const extension::PropertySet* set =
            extension::ControlPropertyManager::sharePropManger()->getPropertySet(layout.getControlType(name));
        // A missing control or set gives a marker naming the control. A failed lookup then shows
        // up as a value mismatch instead of a null dereference.
        if (!node || !set) return "<no control " + std::string(name) + ">";
        return set->getProperty(node, property);
    }
};

// ---------------------------------------------------------------- cases

struct Check {
    // Registry name of the control whose property is read back.
    const char* control;
    const char* property;
    // Expected string exactly as the property set prints it. For example, Position prints as
    // "{1.000000, 2.000000}" even when the text says "{1, 2}".
    const char* value;
};

struct LayoutCase {
    // Shown by SCOPED_TRACE so a failure names its row.
    const char* name;
    std::string text;
    // Expected DumpLayout output: the attached tree indented by depth, then the sorted registered
    // names, then "detached" lines for registered nodes outside the tree.
    std::string dump;
    std::vector<Check> checks;
};

// Smallest layout with a parent and a child. It is reused as file content and as a clone source
// below.
const char* const kControlButton =
    "<Window Type=\"CCControl\" Name=\"panel\" ><Window Type=\"CCButton\" Name=\"ok\" /></Window>";

// A button titled by the value, under a panel.
std::string TitledButton(const std::string& title, const std::string& property = "StateNormalTitle") {
    // The title is pasted in unescaped, so entity and "#key:" syntax in it reach the parser
    // untouched. The property name defaults to the normal-state title but can name any property.
    return "<Window Type=\"CCControl\" Name=\"panel\"><Window Type=\"CCButton\" Name=\"ok\"><Property Name=\"" +
           property + "\" Value=\"" + title + "\"/></Window></Window>";
}
// Every TitledButton row builds this same tree. The numbers are the registered types, matching
// positions in kTypeNames below: CCControl is 1 and CCButton is 5.
const char* const kButtonDump = "panel 1 CCControl\n  ok 5 CCControlButton\nnames: ok panel\n";

// A new vector is built on each call. LayoutCaseTexts reuses the same texts, so rows added here
// are also loaded by the round trip.
std::vector<LayoutCase> Cases() {
    // Rows worth tracing. A second window named "a" is built but not registered, while its child
    // in2 is registered, detached, under that copy. A second unnamed window repeats the name ""
    // and is dropped. A later top-level window becomes a child of the first. A cut tag keeps
    // everything before it. "&quot;" ends a title at "a". Only a fully closed "#key:k#" resolves,
    // and an absent key resolves to "". A key on Position leaves the default. A property outside
    // any window is ignored.
    return {
        {"control holding a button", kControlButton, kButtonDump, {}},
        {"siblings of one name",
         "<Window Type=\"CCControl\" Name=\"root\">"
         "<Window Type=\"CCControl\" Name=\"a\"><Property Name=\"Position\" Value=\"{1, 1}\"/>"
         "<Window Type=\"CCControl\" Name=\"in1\"/></Window>"
         "<Window Type=\"CCControl\" Name=\"a\"><Property Name=\"Position\" Value=\"{2, 2}\"/>"
         "<Window Type=\"CCControl\" Name=\"in2\"/></Window></Window>",
         "root 1 CCControl\n  a 1 CCControl\n    in1 1 CCControl\nnames: a in1 in2 root\ndetached in2 parent=a\n",
         {{"a", "Position", "{1.000000, 1.000000}"}, {"in2", "Position", "{0.000000, 0.000000}"}}},
        {"two unnamed windows",
         "<Window Type=\"CCControl\" Name=\"root\"><Window Type=\"CCControl\"/><Window Type=\"CCLabelTTF\"/></Window>",
         "root 1 CCControl\n  \"\" 1 CCControl\nnames: \"\" root\n",
         {}},
        {"second top-level window",
         "<Screen><Window Type=\"CCControl\" Name=\"first\"/><Window Type=\"CCSprite\" Name=\"second\"/></Screen>",
         "first 1 CCControl\n  second 2 CCSpriteUI\nnames: first second\n",
         {}},
        {"malformed tail",
         "<Window Type=\"CCControl\" Name=\"root\"><Window Type=\"CCButton\" Name=\"ok\"/><Window Type=\"CC",
         "root 1 CCControl\n  ok 5 CCControlButton\nnames: ok root\n",
         {}},
        {"ampersand in a title", TitledButton("a&amp;b"), kButtonDump, {{"ok", "StateNormalTitle", "a&b"}}},
        {"quote cuts a title", TitledButton("a&quot;b"), kButtonDump, {{"ok", "StateNormalTitle", "a"}}},
        {"single-quoted value",
         "<Window Type='CCControl' Name='root'><Property Name='Position' Value='{1, 2}'/></Window>",
         "root 1 CCControl\nnames: root\n",
         {{"root", "Position", "{1.000000, 2.000000}"}}},
        {"language key", TitledButton("#key:k#"), kButtonDump, {{"ok", "StateNormalTitle", "Key text"}}},
        {"key without its closing mark", TitledButton("#key:k"), kButtonDump, {{"ok", "StateNormalTitle", "#key:k"}}},
        {"key prefix alone", TitledButton("#key:"), kButtonDump, {{"ok", "StateNormalTitle", "#key:"}}},
        {"text after the key", TitledButton("#key:k#tail"), kButtonDump, {{"ok", "StateNormalTitle", "Key text"}}},
        {"missing key", TitledButton("#key:absent#"), kButtonDump, {{"ok", "StateNormalTitle", ""}}},
        {"key on a selected title", TitledButton("#key:k#", "StateSelectedTitle"), kButtonDump,
         {{"ok", "StateSelectedTitle", "Key text"}}},
        {"key on a position", TitledButton("#key:k#", "Position"), kButtonDump,
         {{"ok", "Position", "{0.000000, 0.000000}"}}},
        {"label string key",
         "<Window Type=\"CCLabelTTF\" Name=\"l\"><Property Name=\"String\" Value=\"#key:k#\"/></Window>",
         "l 3 CCLabelTTF\nnames: l\n",
         {{"l", "String", "Key text"}}},
        {"property outside any window",
         "<Screen><Property Name=\"Position\" Value=\"{5, 5}\"/><Window Type=\"CCControl\" Name=\"root\"/></Screen>",
         "root 1 CCControl\nnames: root\n",
         {{"root", "Position", "{0.000000, 0.000000}"}}},
        {"name the set lacks",
         "<Window Type=\"CCControl\" Name=\"root\"><Property Name=\"String\" Value=\"x\"/>"
         "<Property Name=\"Position\" Value=\"{3, 4}\"/></Window>",
         "root 1 CCControl\nnames: root\n",
         {{"root", "Position", "{3.000000, 4.000000}"}}},
        // The nested window takes the unknown one's place (registered, no
        // parent) and its end closes it: the unknown window's property then
        // lands on "a", its end tag ends "a", and the sibling joins the root.
        {"unknown type at depth two",
         "<Window Type=\"CCControl\" Name=\"root\"><Window Type=\"CCControl\" Name=\"a\">"
         "<Window Type=\"Mystery\" Name=\"m\"><Window Type=\"CCControl\" Name=\"n\"/>"
         "<Property Name=\"Position\" Value=\"{7, 7}\"/></Window>"
         "<Window Type=\"CCControl\" Name=\"sib\"/></Window></Window>",
         "root 1 CCControl\n  a 1 CCControl\n  sib 1 CCControl\nnames: a n root sib\ndetached n parent=-\n",
         {{"a", "Position", "{7.000000, 7.000000}"}, {"n", "Position", "{0.000000, 0.000000}"}}},
        {"unknown top-level type",
         "<Window Type=\"Mystery\" Name=\"m\"><Window Type=\"CCControl\" Name=\"first\"/>"
         "<Window Type=\"CCControl\" Name=\"second\"/></Window>",
         "first 1 CCControl\n  second 1 CCControl\nnames: first second\n",
         {}},
    };
}

// Table-driven and direct checks of loading from memory.
class LayoutCases : public LayoutTest {};

TEST_F(LayoutCases, Table) {
    // The key is set before the loop, because the key rows expect it to resolve to "Key text".
    CCLanguageManager::sharedInstance()->updateStringForKey("k", "Key text");
    for (const LayoutCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Each row gets its own capture: no row may log anything.
        test::LogCapture log;
        bool built = false;
        CCControlLayoutAuxiliary* layout = Build(c.text, &built);
        // Every row in the table builds at least one control, so the loader must report success
        // for each.
        EXPECT_TRUE(built);
        EXPECT_EQ(test::DumpLayout(*layout), c.dump);
        for (const Check& check : c.checks)
            EXPECT_EQ(Read(*layout, check.control, check.property), check.value) << check.control;
        // The root is never attached to a parent, even when a later top-level window joins it as a
        // child.
        EXPECT_EQ(layout->getRootCtrl() ? layout->getRootCtrl()->getParent() : nullptr, nullptr);
        // Each registered node must carry its registry name as the name LayoutNameOf finds. A node
        // registered under one name but tagged with another fails here.
        for (const auto& entry : layout->getControls()) {
            const char* name = test::LayoutNameOf(entry.second.node);
            EXPECT_EQ(name ? std::string(name) : "<none>", entry.first) << "user object of " << entry.first;
        }
        EXPECT_EQ(log.Count(), 0u) << (log.Count() ? log.Lines()[0].text : "");
        // The layout is released and then one frame is stepped, so objects held only by the
        // autorelease pool are gone before the next row.
        layout->release();
        Tick();
    }
}

TEST_F(LayoutCases, TextBuildingNoControlGivesFalse) {
    // Empty input, a document with no window, a window of unknown type only, a property only, and
    // non-XML. None of these registers a control, so all must report false.
    const std::vector<std::string> texts = {"", "<Screen/>", "<Window Type=\"Mystery\" Name=\"x\"/>",
                                            "<Property Name=\"Position\" Value=\"{1, 1}\"/>", "not xml"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        bool built = true;
        CCControlLayoutAuxiliary* layout = Build(text, &built);
        EXPECT_FALSE(built);
        EXPECT_EQ(layout->getRootCtrl(), nullptr);
        // A layout built from memory keeps no text, so clone has nothing to rebuild from.
        EXPECT_EQ(layout->clone(), nullptr) << "no text held";
        layout->release();
    }
    CCControlLayoutAuxiliary* layout = Build("");
    const unsigned char* none = nullptr;
    // A null buffer is rejected even with a positive length, and a negative length is rejected
    // even with a good buffer.
    EXPECT_FALSE(CCControlLayoutAuxiliary::LoadControlLayoutforData(none, 10, *layout));
    EXPECT_FALSE(CCControlLayoutAuxiliary::LoadControlLayoutforData(
        reinterpret_cast<const unsigned char*>(kControlButton), -1, *layout));
    // Null names are answered as absent: a null control, the kGUITypeNone type and false.
    EXPECT_EQ(layout->getControl(nullptr), nullptr);
    EXPECT_EQ(layout->getControlType(nullptr), extension::kGUITypeNone);
    EXPECT_FALSE(layout->isControlPresent(nullptr));
    layout->release();
}

// The registry: a second control under a registered name is not taken (nor
// retained), and removal lets go of exactly what was taken.
TEST_F(LayoutCases, RegistryKeepsTheFirstOfAName) {
    auto* layout = new CCControlLayoutAuxiliary();
    CCNode* first = CCNode::create();
    CCNode* second = CCNode::create();
    // The second node's count before registration, to show the refused entry is not retained.
    const unsigned int before = second->retainCount();
    layout->addControl("x", extension::kGUITypeControl, first);
    // The same name with a different type and node is refused. Neither the type nor the node
    // replaces the first entry.
    layout->addControl("x", extension::kGUITypeButton, second);
    EXPECT_EQ(layout->getControl("x"), first);
    EXPECT_EQ(layout->getControlType("x"), extension::kGUITypeControl);
    EXPECT_EQ(second->retainCount(), before);
    // Taken after registration, so it includes the registry's hold on the first node.
    const unsigned int held = first->retainCount();
    layout->removeControl("x");
    // Removing a name twice drops the registry's hold only once. The count ends at held - 1, not
    // held - 2.
    layout->removeControl("x");
    EXPECT_EQ(first->retainCount(), held - 1);
    EXPECT_FALSE(layout->isControlPresent("x"));
    layout->release();
}

TEST_F(LayoutCases, CloneBuildsFreshControlsFromSharedText) {
    const std::string text = TitledButton("#key:k#");
    CCLanguageManager::sharedInstance()->updateStringForKey("k", "Key text");
    CCControlLayoutAuxiliary* layout = Build(text);
    // Before clone data is attached, clone returns null even though the layout has controls.
    EXPECT_EQ(layout->clone(), nullptr) << "built from memory, the layout holds no text";
    auto* data = new CCControlLayoutAuxiliary::CloneData(reinterpret_cast<const unsigned char*>(text.data()),
                                                         static_cast<int>(text.size()));
    layout->addCloneData(data);
    // The test drops its own reference right after handing the data over. From here the clones
    // depend only on the layout's hold on it.
    data->release();

    // The journal is cleared so that any script call made while cloning would show below.
    engine->ClearCalls();
    CCControlLayoutAuxiliary* copies[2] = {layout->clone(), layout->clone()};
    // Starts with the original's nodes. Each copy must then share no node with the original or
    // with an earlier copy.
    std::set<const CCNode*> seen;
    test::CollectNodes(layout->getRootCtrl(), seen);
    for (CCControlLayoutAuxiliary* copy : copies) {
        ASSERT_NE(copy, nullptr);
        // Copies share the one clone data object instead of each taking its own.
        EXPECT_EQ(copy->getCloneData(), layout->getCloneData());
        EXPECT_EQ(test::DumpLayout(*copy), test::DumpLayout(*layout));
        // Each copy parses the text again, so the key resolves again in every copy.
        EXPECT_EQ(Read(*copy, "ok", "StateNormalTitle"), "Key text");
        std::set<const CCNode*> nodes;
        test::CollectNodes(copy->getRootCtrl(), nodes);
        for (const CCNode* node : nodes) EXPECT_EQ(seen.count(node), 0u) << "a node shared between copies";
        seen.insert(nodes.begin(), nodes.end());
    }
    EXPECT_TRUE(engine->Calls().empty()) << "a clone calls no handler";
    layout->release();
    Tick();
}

// ---------------------------------------------------------------- model

// A reference model of the loader's rules, fed the same elements as the
// text: what it registers, each control's parent and type, the root, and the
// last "Position" applied to each control.
class ReferenceModel {
public:
    // One entry per window of a known type, in text order. Its index is what parent and the
    // contexts refer to.
    struct Control {
        std::string name;
        int type;
        // Set only for the first window of a name. A repeated name always gets -1, because the
        // copy is built but never attached.
        int parent;  // control index, -1 for none
        bool registered;
        std::string position;  // last value applied, "" for none
    };

    // The parent is the innermost open context's control. A new context is pushed only when that
    // control exists. Otherwise the open context is reused, so a window inside an unknown type, or
    // at the very top, takes over its place. For example, in "<Mystery><A/><B/>", A takes the
    // bottom context and becomes the root, and B, after A's end, finds control 0 there and becomes
    // A's child.
    void Start(int type, const std::string& name) {
        const int parent = m_contexts.back().control;
        if (parent >= 0) m_contexts.push_back(Context());
        Context& context = m_contexts.back();
        context.type = type;
        context.control = -1;
        // Type 0 has no factory. The context stays open with no control, so its properties go
        // nowhere until a nested window takes it over.
        if (type == 0) return;
        // An unnamed window counts as the name "". Only the first window of each name is
        // registered.
        const bool fresh = m_names.insert(name).second;
        context.control = static_cast<int>(controls.size());
        controls.push_back({name, type, fresh && parent >= 0 ? parent : -1, fresh, ""});
    }
    // Only Position is tracked. A property whose context has no control is dropped, as the loader
    // drops it.
    void Property(const std::string& name, const std::string& value) {
        const int control = m_contexts.back().control;
        if (control >= 0 && name == "Position") controls[static_cast<size_t>(control)].position = value;
    }
    // The bottom context is never popped. Extra end tags therefore leave the root's context open,
    // and later top-level windows attach under the root.
    void End() {
        if (m_contexts.size() > 1) m_contexts.pop_back();
    }
    // -1 when no known-type window was ever started, which is exactly when the loader must report
    // failure.
    int Root() const { return m_contexts.front().control; }

    std::vector<Control> controls;

private:
    struct Context {
        int control = -1;
        int type = 0;
    };
    // One context with no control stands for the document level before any window.
    std::vector<Context> m_contexts = {Context()};
    std::set<std::string> m_names;
};

// One element of a generated layout: its text and what it tells the model.
struct Token {
    // kOther marks text the model ignores, such as the Layout wrapper tags.
    enum Kind { kStart, kProperty, kEnd, kOther } kind;
    std::string text;
    // The registered type number: 0 for a window with no factory.
    int type = 0;
    std::string name, value;
};

// The index is the type number the loader registers. Entry 0 is the no-factory type.
const char* const kTypeNames[] = {"",          "CCControl",     "CCSprite",      "CCLabelTTF",  "CCScale9Sprite",
                                  "CCButton",  "CCSpriteButton", "CCCheckButton", "CCRadioButton", "CCEditbox",
                                  "CCSwitch",  "CCSlider",      "CCScrollView",  "CCControlRichLabel"};

// Emits one window and its contents, recursing for children. The shared budget drops by one per
// window and is checked before each recursion and each top-level call, so a round emits at most 30
// windows.
void Generate(std::mt19937& random, int depth, int& budget, std::vector<Token>& out) {
    // Picks 1 to 13 map to a known type. For example, 5 gives "CCButton" with type 5. Picks 0, 14
    // and 15 give type 0, spelled "ccbutton" or "Mystery".
    const int pick = static_cast<int>(random() % 16);  // 14, 15: no factory
    const int type = pick < 14 && pick > 0 ? pick : 0;
    const char* typeName = pick == 14 ? "Mystery" : pick == 15 || pick == 0 ? "ccbutton" : kTypeNames[type];
    // One window in six is unnamed. Names come from n0 to n9, so repeated names are common.
    const bool named = random() % 6 != 0;
    const std::string name = named ? "n" + std::to_string(random() % 10) : "";
    --budget;
    out.push_back({Token::kStart,
                   std::string("<Window Type=\"") + typeName + "\"" + (named ? " Name=\"" + name + "\"" : "") + ">",
                   type, name, ""});
    // Zero to four items. Of five equal outcomes, two are a Position, one is the unknown property
    // "Nothing", and two are a child, if depth and budget allow.
    const int items = static_cast<int>(random() % 5);
    for (int i = 0; i < items; ++i) {
        const int what = static_cast<int>(random() % 5);
        if (what < 2) {
            // Written in the set's output format, e.g. "{37.000000, 5.000000}", so the value read
            // back compares as an equal string.
            const std::string value =
                "{" + std::to_string(random() % 100) + ".000000, " + std::to_string(random() % 100) + ".000000}";
            out.push_back({Token::kProperty, "<Property Name=\"Position\" Value=\"" + value + "\"/>", 0, "Position",
                           value});
        } else if (what == 2) {
            out.push_back({Token::kProperty, "<Property Name=\"Nothing\" Value=\"1\"/>", 0, "Nothing", "1"});
        } else if (depth < 6 && budget > 0) {
            Generate(random, depth + 1, budget, out);
        }
    }
    out.push_back({Token::kEnd, "</Window>", 0, "", ""});
}

// Names a model control the way the layout-side Where names a node, appending "(copy)" for an
// unregistered duplicate.
std::string Where(const ReferenceModel& model, int control) {
    if (control < 0) return "-";
    const ReferenceModel::Control& c = model.controls[static_cast<size_t>(control)];
    return c.name + (c.registered ? "" : "(copy)");
}

// The control a node is attached under: the nearest named ancestor, since a
// scroll view puts what it is given into a container of its own.
std::string Where(CCControlLayoutAuxiliary& layout, CCNode* node) {
    while (node && !test::LayoutNameOf(node)) node = node->getParent();
    // The node has no named ancestor, or there is no node at all.
    if (!node) return "-";
    const char* name = test::LayoutNameOf(node);
    // A named node that is not the one registered under its name is a duplicate's copy.
    return std::string(name) + (layout.getControl(name) == node ? "" : "(copy)");
}

class LayoutModel : public LayoutTest {};

// The seed is fixed, so each round's text is the same on every run and the trace reproduces a
// failure.
TEST_F(LayoutModel, Random) {
    std::mt19937 random(1101);
    for (int round = 0; round < 60; ++round) {
        std::vector<Token> tokens = {{Token::kOther, "<Layout>", 0, "", ""}};
        int budget = 30;
        // One to three top-level windows. The model attaches the later ones under the first.
        const int tops = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < tops && budget > 0; ++i) Generate(random, 1, budget, tokens);
        tokens.push_back({Token::kOther, "</Layout>", 0, "", ""});

        // A cut keeps whole elements before it and a piece of the next.
        size_t keep = tokens.size();
        std::string text;
        if (random() % 3 != 0) keep = random() % tokens.size();
        ReferenceModel model;
        // The model sees only whole tokens. The partial piece appended below must add nothing to
        // what the loader builds.
        for (size_t i = 0; i < keep; ++i) {
            const Token& token = tokens[i];
            text += token.text;
            if (token.kind == Token::kStart) model.Start(token.type, token.name);
            if (token.kind == Token::kProperty) model.Property(token.name, token.value);
            if (token.kind == Token::kEnd) model.End();
        }
        // The piece is strictly shorter than the token, since its length is taken modulo the
        // token's size, so a cut element is never complete.
        if (keep < tokens.size()) text += tokens[keep].text.substr(0, random() % tokens[keep].text.size());
        SCOPED_TRACE("round " + std::to_string(round) + ": " + text);

        bool built = false;
        CCControlLayoutAuxiliary* layout = Build(text, &built);
        const int root = model.Root();
        // The loader reports success exactly when the model has a root.
        EXPECT_EQ(built, root >= 0);
        EXPECT_EQ(Where(*layout, layout->getRootCtrl()), Where(model, root));

        std::set<std::string> names;
        // Only registered controls can be looked up by name. Unregistered copies are checked
        // indirectly through their registered children's parents.
        for (const ReferenceModel::Control& c : model.controls) {
            if (!c.registered) continue;
            names.insert(c.name);
            SCOPED_TRACE("control " + c.name);
            CCNode* node = layout->getControl(c.name.c_str());
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(static_cast<int>(layout->getControlType(c.name.c_str())), c.type);
            EXPECT_EQ(Where(*layout, node->getParent()), Where(model, c.parent));
            if (c.parent < 0) {
                // The name comparison alone cannot tell no parent from an unnamed container, so a
                // control with no model parent must have no parent at all.
                EXPECT_EQ(node->getParent(), nullptr);
            }
            // An untouched control reads back the default position.
            EXPECT_EQ(Read(*layout, c.name.c_str(), "Position"),
                      c.position.empty() ? "{0.000000, 0.000000}" : c.position);
        }
        std::set<std::string> loaded;
        for (const auto& entry : layout->getControls()) loaded.insert(entry.first);
        // The registry must hold exactly the model's names: no copies and nothing from the cut
        // piece.
        EXPECT_EQ(loaded, names);
        layout->release();
        Tick();
    }
}

// ---------------------------------------------------------------- file loads

class LayoutFile : public LayoutTest {
protected:
    // Writes the scratch pack. The base's skip or fatal failure stops setup early, since dir and
    // engine are then not usable.
    void SetUp() override {
        LayoutTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Two compressed forms of the same layout, each expected to yield kButtonDump.
        dir.Write("ui/screen.layout", test::Compressed(kControlButton, false));
        dir.Write("ui/screen_gz.layout", test::Compressed(kControlButton, true));
        // Sixty characters end at "CCButto", inside the button's Type attribute, so only panel is
        // built.
        dir.Write("ui/cut.layout", test::Compressed(std::string(kControlButton).substr(0, 60), false));
        dir.Write("ui/empty.layout", "");
        // Stored uncompressed. The service inflates every ".layout", so this load fails and must
        // be logged.
        dir.Write("ui/plain.layout", kControlButton);
        // Parses cleanly but builds no control, so the load fails without a loader log line.
        dir.Write("ui/nothing.layout", test::Compressed("<Screen><Window Type=\"Mystery\"/></Screen>", false));
        // Calls made during setup are dropped so each test's journal starts empty.
        engine->ClearCalls();
    }

    // Loads the path with handler 7 and steps frames until the callback is
    // gone (its removal of the handler shows it), bounded.
    CCControlLayoutAuxiliary* Load(const char* path) {
        // The load completes on a later frame. The test retains the returned layout so it survives
        // the frames stepped below.
        CCControlLayoutAuxiliary* layout = CCControlLayoutAuxiliary::LoadControlLayoutforfile(path, 7);
        layout->retain();
        // Nothing is built and no text is held until the callback runs.
        EXPECT_EQ(layout->getRootCtrl(), nullptr) << "empty until delivered";
        EXPECT_EQ(layout->clone(), nullptr);
        // The removal of handler 7 is the last journal entry on success and the only one on
        // failure, so its appearance marks the callback as done.
        EXPECT_TRUE(TickUntil([this] { return !engine->CallsTo("removeScriptHandler").empty(); }));
        return layout;
    }
};

TEST_F(LayoutFile, HandlerCalledOnceWithTheLayoutThenRemoved) {
    for (const char* path : {"/ui/screen.layout", "/ui/screen_gz.layout", "/ui/cut.layout"}) {
        SCOPED_TRACE(path);
        engine->ClearCalls();
        test::LogCapture log;
        CCControlLayoutAuxiliary* layout = Load(path);
        const std::vector<test::ScriptCall> calls = engine->Calls();
        // Exactly five calls: the stack is saved, the function pushed, called and the stack
        // restored, and then the handler removed.
        ASSERT_EQ(calls.size(), 5u);
        EXPECT_EQ(calls[0].slot, "SaveStackTop");
        EXPECT_EQ(calls[1].slot, "pushFunction");
        EXPECT_EQ(calls[2].slot, "CallFunctionInStackTop");
        EXPECT_EQ(calls[2].name, "LayoutFileLoadCallback:OperationCompleted");
        // The format "n" passes one node pointer. The pointer must be the layout itself, seen as a
        // CCNode.
        EXPECT_EQ(calls[2].format, "n");
        ASSERT_EQ(calls[2].args.size(), 1u);
        EXPECT_EQ(calls[2].args[0].p, static_cast<const void*>(static_cast<CCNode*>(layout)));
        EXPECT_STREQ(layout->getTypeName(), "CCControlLayoutAuxiliary");
        EXPECT_EQ(calls[3].slot, "RestoreStackTop");
        EXPECT_EQ(calls[4].slot, "removeScriptHandler");
        // The handler removed is the one given to the load.
        EXPECT_EQ(calls[4].args[0].i, 7);
        EXPECT_TRUE(engine->Balanced()) << engine->Problems();
        // Successful loads log nothing under the callback's prefix.
        EXPECT_FALSE(log.Contains("LayoutFileLoadCallback"));

        const std::string dump =
            std::string(path) == "/ui/cut.layout" ? "panel 1 CCControl\nnames: panel\n" : kButtonDump;
        EXPECT_EQ(test::DumpLayout(*layout), dump);
        // A file-loaded layout keeps its text, so cloning works here, unlike a layout built from
        // memory.
        CCControlLayoutAuxiliary* copy = layout->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getCloneData(), layout->getCloneData());
        EXPECT_EQ(test::DumpLayout(*copy), dump);
        EXPECT_NE(copy->getRootCtrl(), layout->getRootCtrl());
        // Still five calls: cloning adds no script call.
        EXPECT_EQ(engine->Calls().size(), 5u) << "the clone called nobody";
        layout->release();
        Tick();
    }
}

TEST_F(LayoutFile, FailedLoadsCallNobodyAndSayWhichFile) {
    struct Case {
        const char* path;
        bool logged;
    };
    for (const Case& c : {Case{"/ui/missing.layout", true}, Case{"/ui/empty.layout", true},
                          Case{"/ui/plain.layout", true}, Case{"/ui/nothing.layout", false}}) {
        SCOPED_TRACE(c.path);
        engine->ClearCalls();
        test::LogCapture log;
        CCControlLayoutAuxiliary* layout = Load(c.path);
        // The only call is the handler's removal: a failed load never calls the handler.
        EXPECT_EQ(engine->Calls().size(), 1u);
        EXPECT_EQ(engine->CallsTo("removeScriptHandler").size(), 1u);
        EXPECT_EQ(layout->getRootCtrl(), nullptr);
        EXPECT_TRUE(layout->getControls().empty());
        EXPECT_EQ(layout->clone(), nullptr);
        int loaderLines = 0;
        for (const test::LogCapture::Line& line : log.Lines()) {
            // The resource service and the inflater speak for themselves.
            if (line.text.rfind("LayoutFileLoadCallback", 0) != 0) continue;
            ++loaderLines;
            // Each loader line has level 1 and names the requested path, leading slash included.
            EXPECT_EQ(line.level, 1);
            EXPECT_NE(line.text.find(c.path), std::string::npos) << line.text;
        }
        EXPECT_EQ(loaderLines, c.logged ? 1 : 0);
        layout->release();
    }
}

// The handler re-enters the loader: it clones the layout it is given (a
// parse from inside the completion step), starts another load and drops
// the script's hold; the callback's own hold keeps the layout alive until
// the callback is freed.
TEST_F(LayoutFile, HandlerMayCloneAndLoadAgain) {
    CCControlLayoutAuxiliary* seen = nullptr;
    std::string cloned;
    CCControlLayoutAuxiliary* again = nullptr;
    engine->SetObserver([&](const test::ScriptCall& call) {
        // Acts only on the first handler call. The second load's call then passes through
        // untouched.
        if (call.slot != "CallFunctionInStackTop" || seen) return;
        seen = static_cast<CCControlLayoutAuxiliary*>(
            static_cast<CCNode*>(const_cast<void*>(call.args.at(0).p)));
        // The observer runs inside the engine call, so this clone parses while the first load is
        // still completing.
        if (CCControlLayoutAuxiliary* copy = seen->clone()) cloned = test::DumpLayout(*copy);
        // Handler 8 tells the second load's removal apart from the first one's.
        again = CCControlLayoutAuxiliary::LoadControlLayoutforfile("/ui/screen_gz.layout", 8);
        again->retain();
    });
    CCControlLayoutAuxiliary* layout = CCControlLayoutAuxiliary::LoadControlLayoutforfile("/ui/screen.layout", 7);
    // Waits until the second load has built its root, which means both callbacks have at least
    // run.
    EXPECT_TRUE(TickUntil([&] { return again && again->getRootCtrl(); }));
    engine->SetObserver(nullptr);
    EXPECT_EQ(seen, layout);
    EXPECT_EQ(cloned, kButtonDump);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(test::DumpLayout(*again), kButtonDump);
    // One more frame so the second callback's removal is journaled before counting.
    Tick();
    // Both handlers, 7 and 8, are removed once each.
    EXPECT_EQ(engine->CallsTo("removeScriptHandler").size(), 2u);
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
    // Only the second layout is retained by the test, and only it is released here.
    again->release();
}

// A null path is asked for as the empty one: it fails like a missing file.
TEST_F(LayoutFile, NullPathFailsLikeAMissingFile) {
    test::LogCapture log;
    CCControlLayoutAuxiliary* layout = CCControlLayoutAuxiliary::LoadControlLayoutforfile(nullptr, 7);
    layout->retain();
    EXPECT_TRUE(TickUntil([this] { return !engine->CallsTo("removeScriptHandler").empty(); }));
    // Only the removal is recorded, as for a missing file.
    EXPECT_EQ(engine->Calls().size(), 1u);
    EXPECT_EQ(layout->getRootCtrl(), nullptr);
    EXPECT_TRUE(log.Contains("LayoutFileLoadCallback"));
    layout->release();
}

// A duplicate window is held by nothing but the frame's autorelease pool:
// the controls registered inside it stay registered, without a parent.
TEST_F(LayoutCases, DuplicateGoesWithTheFrame) {
    const std::string text =
        "<Window Type=\"CCControl\" Name=\"root\"><Window Type=\"CCControl\" Name=\"a\"/>"
        "<Window Type=\"CCControl\" Name=\"a\"><Window Type=\"CCButton\" Name=\"inner\"/></Window></Window>";
    CCControlLayoutAuxiliary* layout = Build(text);
    const std::string tree = "root 1 CCControl\n  a 1 CCControl\nnames: a inner root\n";
    // Before the frame ends, the duplicate "a" is still alive as inner's parent.
    EXPECT_EQ(test::DumpLayout(*layout), tree + "detached inner parent=a\n");
    Tick();
    // After one frame, the duplicate is gone and inner stays registered with no parent.
    EXPECT_EQ(test::DumpLayout(*layout), tree + "detached inner parent=-\n");
    layout->release();
}

// A handler of 0 is neither called nor removed.
TEST_F(LayoutFile, NoHandlerNoCalls) {
    // Handler 0 leaves no removal to wait for, so the wait watches for the root instead.
    CCControlLayoutAuxiliary* layout = CCControlLayoutAuxiliary::LoadControlLayoutforfile("/ui/screen.layout", 0);
    layout->retain();
    EXPECT_TRUE(TickUntil([layout] { return layout->getRootCtrl() != nullptr; }));
    // An extra frame gives any late script call a chance to show.
    Tick();
    EXPECT_TRUE(engine->Calls().empty());
    EXPECT_EQ(test::DumpLayout(*layout), kButtonDump);
    layout->release();
}

// ---------------------------------------------------------------- bad input

// n nested windows, each with a property.
std::string Nested(int n) {
    // Opens all n windows, each holding a Zorder property and the next window, then closes them
    // all.
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "<Window Type=\"CCControl\" Name=\"w" + std::to_string(i) +
                "\"><Property Name=\"Zorder\" Value=\"1\"/>";
    for (int i = 0; i < n; ++i) text += "</Window>";
    return text;
}

// Follows the first child down from the node, counting every node including the start. A null node
// gives 0.
int ChainDepth(CCNode* node) {
    int depth = 0;
    while (node) {
        CCArray* children = node->getChildren();
        node = children && children->count() ? dynamic_cast<CCNode*>(children->objectAtIndex(0)) : nullptr;
        ++depth;
    }
    return depth;
}

class LayoutBadInput : public LayoutTest {};

// At 10000 levels, only the first 256 windows are built and registered, w0 to w255. The load still
// reports success and logs nothing.
TEST_F(LayoutBadInput, DeepNestingStopsAtTheDepthLimit) {
    test::LogCapture log;
    bool built = false;
    CCControlLayoutAuxiliary* layout = Build(Nested(10000), &built);
    EXPECT_TRUE(built);
    EXPECT_EQ(layout->getControls().size(), 256u);
    EXPECT_TRUE(layout->isControlPresent("w255"));
    EXPECT_FALSE(layout->isControlPresent("w256"));
    EXPECT_EQ(ChainDepth(layout->getRootCtrl()), 256);
    EXPECT_EQ(log.Count(), 0u);
    layout->release();
    Tick();

    // Exactly at the limit, everything is built and closes normally.
    layout = Build("<Screen>" + Nested(256) + "</Screen>", &built);
    EXPECT_TRUE(built);
    EXPECT_EQ(layout->getControls().size(), 256u);
    // The chain of first children runs 256 nodes deep from the root.
    EXPECT_EQ(ChainDepth(layout->getRootCtrl()), 256);
    layout->release();
    Tick();
}

TEST_F(LayoutBadInput, HostileTextsBuildWithoutTrouble) {
    test::LogCapture log;
    // A file the layout names must never reach a title.
    const std::string secret = dir.Write("secret.txt", "SECRET");
    const std::string entity = "<!DOCTYPE Window [<!ENTITY x SYSTEM \"file://" + secret +
                               "\">]><Window Type=\"CCControl\" Name=\"p\"><Window Type=\"CCButton\" Name=\"ok\">"
                               "<Property Name=\"StateNormalTitle\" Value=\"a&x;b\"/></Window></Window>";
    CCControlLayoutAuxiliary* layout = Build(entity);
    // The title may be anything but must not contain the file's content.
    EXPECT_EQ(Read(*layout, "ok", "StateNormalTitle").find("SECRET"), std::string::npos);
    layout->release();

    // One MiB, used both as a control name and as a property value.
    const std::string huge(1 << 20, 'x');
    layout = Build("<Window Type=\"CCLabelTTF\" Name=\"" + huge + "\"><Property Name=\"Position\" Value=\"" + huge +
                   "\"/></Window>");
    // Such a long name is still registered and found under its full text.
    EXPECT_TRUE(layout->isControlPresent(huge.c_str()));
    layout->release();

    // Every cut of a layout with every type, and random bytes.
    std::string full = "<Screen>";
    for (const char* type : {"CCControl", "CCSprite", "CCLabelTTF", "CCScale9Sprite", "CCButton", "CCSpriteButton",
                             "CCCheckButton", "CCRadioButton", "CCEditbox", "CCSwitch", "CCSlider", "CCScrollView",
                             "CCControlRichLabel"})
        full += std::string("<Window Type=\"") + type + "\" Name=\"" + type +
                "\"><Property Name=\"Position\" Value=\"{1, 2}\"/>";
    full += "</Window></Window></Window></Window></Window></Window></Window></Window></Window></Window></Window>"
            "</Window></Window></Screen>";
    // Every seventh prefix, starting from the empty one. Only the text's build must not crash or
    // log.
    for (size_t cut = 0; cut <= full.size(); cut += 7) {
        layout = Build(full.substr(0, cut));
        layout->release();
    }
    // The seed is fixed. Lengths range from 0 to 399, and odd rounds put random bytes after a cut
    // of the full layout.
    std::mt19937 random(110);
    for (int round = 0; round < 50; ++round) {
        std::string bytes(random() % 400, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        if (round % 2) bytes = full.substr(0, random() % full.size()) + bytes;
        layout = Build(bytes);
        layout->release();
    }
    // One frame drains objects held by the autorelease pool before the log is checked.
    Tick();
    // No line mentioning "Layout" may appear, whatever the input was.
    for (const test::LogCapture::Line& line : log.Lines())
        EXPECT_EQ(line.text.find("Layout"), std::string::npos) << line.text;
}

}  // namespace

namespace test {

// The table's layout texts: the layout round trip loads them too.
std::vector<std::string> LayoutCaseTexts() {
    // Texts come in table order.
    std::vector<std::string> texts;
    for (const LayoutCase& c : Cases()) texts.push_back(c.text);
    return texts;
}

}  // namespace test
}  // namespace kite
