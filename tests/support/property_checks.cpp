/*
 * Checks property sets against a tab-separated manifest and drives their setters with edge texts
 * and random bytes. PropertyKinds pairs each kind name with its set's class name, a factory for a
 * filled set and a maker of a node the caller must release; FindPropertyKind looks names up in
 * that table. PropertyManifest::Load parses the manifest into rows per set and one parent per set,
 * Compose walks the parents up to the root to gather every row a set holds, and
 * ExpectSetMatchesManifest compares those rows with the live Property objects. ExpectPropertyCases
 * and ExpectRoundTrip write texts on fresh nodes and read them back, the latter requiring that
 * writing what a property reads leaves that reading unchanged.
 */
#include "tests/support/property_checks.h"

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <typeinfo>
#include <utility>

#include "extensions/GUI/CCControlFactory/CCControlFactory.h"
#include "extensions/GUI/GUIProperty/CCButtonPropertySet.h"
#include "extensions/GUI/GUIProperty/CCCheckButtonPropertySet.h"
#include "extensions/GUI/GUIProperty/CCControlPropertySet.h"
#include "extensions/GUI/GUIProperty/CCControlRichLabelPropertySet.h"
#include "extensions/GUI/GUIProperty/CCEditboxPropertySet.h"
#include "extensions/GUI/GUIProperty/CCLabelTTFPropertySet.h"
#include "extensions/GUI/GUIProperty/CCNodePropertySet.h"
#include "extensions/GUI/GUIProperty/CCScale9SpritePropertySet.h"
#include "extensions/GUI/GUIProperty/CCScrollViewPropertySet.h"
#include "extensions/GUI/GUIProperty/CCSliderPropertySet.h"
#include "extensions/GUI/GUIProperty/CCSpriteButtonPropertySet.h"
#include "extensions/GUI/GUIProperty/CCSpritePropertySet.h"
#include "extensions/GUI/GUIProperty/CCSwitchPropertySet.h"
#include "extensions/GUI/GUIProperty/Property.h"
#include "extensions/GUI/GUIProperty/PropertySet.h"
#include "kite/base_nodes/CCNode.h"

namespace kite {
namespace test {

namespace {

// A row with this in its name column is not a property: its class column names the parent of the
// set in its first column.
const char kParentRow[] = "(parent)";
// The base of every set: it holds no property of its own.
const char kRootSet[] = "PropertySet";

// Keeps empty cells: "a\t\tb" gives {"a", "", "b"}, and a line without a tab gives one cell; with
// tab at npos, substr clamps the count to the rest of the line.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return cells;
        start = tab + 1;
    }
}

// Accepts only a whole decimal from 0 to 3: "2" passes, while "", "2x", "4" and "-1" fail; on
// failure *out keeps its value.
bool ReadCode(const std::string& cell, int* out) {
    if (cell.empty()) return false;
    char* end = nullptr;
    const long value = std::strtol(cell.c_str(), &end, 10);
    if (*end != '\0' || value < 0 || value > 3) return false;
    *out = static_cast<int>(value);
    return true;
}

// Joins with bare commas, the spelling of the manifest's options column: {"a", "b"} gives "a,b"
// and no texts give "".
std::string Joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : ",") + t;
    return out;
}

// A text as a failure message can show it: escapes, and cut when long.
std::string Shown(const std::string& text) {
    std::string out;
    for (unsigned char c : text.substr(0, 80)) {
        // Backslash is escaped too, so a literal "\x41" in the text cannot be confused with an
        // escaped byte; a tab shows as "\x09" and an inner NUL as "\x00".
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    // The count is of the whole text, so a 1000-byte text shows its first 80 bytes, escaped, then
    // "...(1000 bytes)".
    if (text.size() > 80) out += "...(" + std::to_string(text.size()) + " bytes)";
    return "\"" + out + "\"";
}

template <class Set>
extension::PropertySet* FilledSet() {
    // Init is what fills the set with its properties; the caller owns the set, as
    // ExpectKindsMatchManifest does through unique_ptr.
    extension::PropertySet* set = new Set();
    set->Init();
    return set;
}

// One reference of an autoreleased node, or null.
CCNode* Held(CCNode* node) {
    // The retain keeps an autoreleased node alive past the pool's drain; ExpectPropertyCases and
    // ExpectRoundTrip give this reference back with release.
    if (node) node->retain();
    return node;
}
// Not passed through Held: the node is not autoreleased, and the callers release it once.
CCNode* BareNode() { return new CCNode(); }
// A control as the layouts make it: by the factory of its type.
template <extension::GUIType Type>
CCNode* Made() {
    extension::CCControlFactory* factory =
        extension::CCControlFactoryManager::shareCCControlFactoryMgr()->getFactory(Type);
    // Null when no factory is registered for the type.
    return factory ? Held(factory->CreateControl()) : nullptr;
}

}  // namespace

const std::vector<PropertyKind>& PropertyKinds() {
    using namespace extension;
    // Built once, on first call; `name` is what FindPropertyKind and the counts map use, `setName`
    // what the manifest's set column must hold for that kind.
    static const std::vector<PropertyKind> kinds = {
        {"node", "CCNodePropertySet", FilledSet<CCNodePropertySet>, BareNode},
        {"CCControl", "CCControlPropertySet", FilledSet<CCControlPropertySet>, Made<kGUITypeControl>},
        {"CCSprite", "CCSpritePropertySet", FilledSet<CCSpritePropertySet>, Made<kGUITypeSprite>},
        {"CCScale9Sprite", "CCScale9SpritePropertySet", FilledSet<CCScale9SpritePropertySet>,
         Made<kGUITypeScale9Sprite>},
        {"CCLabelTTF", "CCLabelTTFPropertySet", FilledSet<CCLabelTTFPropertySet>, Made<kGUITypeLabelTTF>},
        {"CCControlRichLabel", "CCControlRichLabelPropertySet", FilledSet<CCControlRichLabelPropertySet>,
         Made<kGUITypeRichLabel>},
        {"CCButton", "CCButtonPropertySet", FilledSet<CCButtonPropertySet>, Made<kGUITypeButton>},
        {"CCSpriteButton", "CCSpriteButtonPropertySet", FilledSet<CCSpriteButtonPropertySet>,
         Made<kGUITypeSpriteButton>},
        {"CCCheckButton", "CCCheckButtonPropertySet", FilledSet<CCCheckButtonPropertySet>, Made<kGUITypeCheckButton>},
        {"CCRadioButton", "CCRadioButtonPropertySet", FilledSet<CCRadioButtonPropertySet>, Made<kGUITypeRadioButton>},
        {"CCEditbox", "CCEditboxPropertySet", FilledSet<CCEditboxPropertySet>, Made<kGUITypeEditbox>},
        {"CCSwitch", "CCSwitchPropertySet", FilledSet<CCSwitchPropertySet>, Made<kGUITypeSwitch>},
        {"CCSlider", "CCSliderPropertySet", FilledSet<CCSliderPropertySet>, Made<kGUITypeSlider>},
        {"CCScrollView", "CCScrollViewPropertySet", FilledSet<CCScrollViewPropertySet>, Made<kGUITypeScrollView>},
    };
    return kinds;
}

const PropertyKind* FindPropertyKind(const std::string& name) {
    // A linear scan; unknown names give null, which ExpectKindsMatchManifest asserts against.
    for (const PropertyKind& kind : PropertyKinds())
        if (name == kind.name) return &kind;
    return nullptr;
}

std::string PropertyClassName(const extension::Property& property) {
    // typeid on a reference to a polymorphic type gives the dynamic class, so a derived property
    // reports its own name, not Property.
    const char* mangled = typeid(property).name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free as deleter; when demangling fails
    // the mangled name is used as it is.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    const std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // The last "::" outside template arguments ends the namespace.
    size_t cut = 0;
    int depth = 0;
    // For "kite::extension::Foo<kite::Bar>" the "::" inside the angle brackets sits at depth 1 and
    // is skipped, so the cut lands after "extension::" and "Foo<kite::Bar>" is returned.
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        if (name[i] == '>') --depth;
        if (depth == 0 && name[i] == ':' && name[i + 1] == ':') cut = i + 2;
    }
    return name.substr(cut);
}

bool PropertyManifest::Load(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    bool header = false;
    // Blank and comment lines still advance `number`, so error messages and ManifestRow::line name
    // the file's real line.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> cells = SplitTabs(line);
        const std::string where = path + ":" + std::to_string(number) + ": ";
        // The first line that is neither blank nor a comment must be exactly the nine-column
        // header.
        if (!header) {
            header = true;
            if (line != "set\tname\tclass\tdefault\tshow\tclasstype\txml\toptions\thelp") {
                *error = where + "the header row is not the nine columns";
                return false;
            }
            continue;
        }
        // Tested before the nine-cell check, so a parent row needs only three cells; emplace fails
        // on a second parent row for the same set.
        if (cells.size() >= 3 && cells[1] == kParentRow) {
            if (cells[2].empty() || !m_parent.emplace(cells[0], cells[2]).second) {
                *error = where + "a set needs exactly one parent row";
                return false;
            }
            continue;
        }
        ManifestRow row;
        // Only set, name and class must be non-empty; default, options and help may be empty
        // cells, but all nine must be there.
        if (cells.size() != 9 || cells[0].empty() || cells[1].empty() || cells[2].empty() ||
            !ReadCode(cells[4], &row.showType) || !ReadCode(cells[5], &row.classType) ||
            (cells[6] != "yes" && cells[6] != "no")) {
            *error = where + "a property row is set, name, class, default, show 0-3, class type 0-3, yes/no, "
                             "options, help";
            return false;
        }
        row.set = cells[0];
        row.name = cells[1];
        row.className = cells[2];
        row.defaultText = cells[3];
        row.writeXml = cells[6] == "yes";
        row.options = cells[7];
        row.help = cells[8];
        row.line = number;
        // Duplicate names within a set are not refused here; Compose refuses them when it merges
        // the rows.
        m_rows[row.set].push_back(row);
    }
    // A file holding only blank or comment lines fails here.
    if (!header) {
        *error = path + ": no header row";
        return false;
    }
    return true;
}

bool PropertyManifest::Compose(const std::string& set, std::map<std::string, ManifestRow>* rows,
                               std::string* error) const {
    rows->clear();
    std::set<std::string> seen;
    // The root set needs no parent row and its rows are never read; `seen` stops a parent cycle,
    // and a set without a parent row fails even when it has property rows.
    for (std::string at = set; at != kRootSet;) {
        if (!seen.insert(at).second) {
            *error = "the parents of " + set + " loop at " + at;
            return false;
        }
        auto parent = m_parent.find(at);
        if (parent == m_parent.end()) {
            *error = "the manifest has no parent row for " + at;
            return false;
        }
        auto own = m_rows.find(at);
        if (own != m_rows.end()) {
            for (const ManifestRow& row : own->second) {
                // The set itself is visited first, so a clash means a name listed twice: in a set
                // and again in one of its ancestors, or twice in one set.
                if (!rows->emplace(row.name, row).second) {
                    *error = "\"" + row.name + "\" is held by " + at + " and by a set below it";
                    return false;
                }
            }
        }
        at = parent->second;
    }
    return true;
}

void ExpectSetMatchesManifest(const extension::PropertySet& set, const std::string& setName,
                              const PropertyManifest& manifest) {
    std::map<std::string, ManifestRow> rows;
    std::string error;
    ASSERT_TRUE(manifest.Compose(setName, &rows, &error)) << error;

    std::vector<std::string> expected;
    // std::map iterates its keys in byte order, so the set must list its names in that order, not
    // in declaration order.
    for (const auto& entry : rows) expected.push_back(entry.first);
    EXPECT_EQ(set.getPropertyNameArray(), expected) << "the names of " << setName << ", in byte order";

    for (const auto& entry : rows) {
        const ManifestRow& row = entry.second;
        SCOPED_TRACE(setName + " \"" + row.name + "\", manifest line " + std::to_string(row.line));
        const extension::Property* property = set.getPropertyByName(row.name);
        if (!property) continue;  // the names' comparison above reports it
        // Class, default, show and class types, XML flag, options and help are each compared
        // separately, so one mismatch does not hide the others.
        EXPECT_EQ(PropertyClassName(*property), row.className);
        EXPECT_EQ(property->getName(), row.name);
        EXPECT_EQ(property->getDefault(), row.defaultText);
        EXPECT_EQ(property->getShowType(), row.showType);
        EXPECT_EQ(property->getClassType(), row.classType);
        EXPECT_EQ(property->isWriteXml(), row.writeXml);
        EXPECT_EQ(Joined(property->getOptionSelect()), row.options);
        EXPECT_EQ(property->getHelp(), row.help);
    }
}

void ExpectKindsMatchManifest(const std::string& manifestPath, const std::map<std::string, size_t>& counts) {
    PropertyManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Load(manifestPath, &error)) << error;
    // The count is checked apart from the manifest, so a property missing both from the set and
    // from its rows is still caught.
    for (const auto& [name, count] : counts) {
        SCOPED_TRACE(name);
        const PropertyKind* kind = FindPropertyKind(name);
        ASSERT_NE(kind, nullptr);
        std::unique_ptr<extension::PropertySet> set(kind->makeSet());
        EXPECT_EQ(set->getPropertyNameArray().size(), count);
        ExpectSetMatchesManifest(*set, kind->setName, manifest);
    }
}

void ExpectPropertyCases(const extension::PropertySet& set, const NodeMaker& makeNode,
                         const std::vector<PropertyCase>& cases) {
    for (const PropertyCase& c : cases) {
        SCOPED_TRACE(c.form + " \"" + c.property + "\" set to " + Shown(c.text));
        // A missing property fails this case only; the other cases still run.
        if (!set.isPropertyPresent(c.property)) {
            ADD_FAILURE() << "the set has no such property";
            continue;
        }
        // A fresh node per case, so no earlier case's write affects this read.
        CCNode* node = makeNode();
        set.setProperty(node, c.property, c.text);
        EXPECT_EQ(set.getProperty(node, c.property), c.reads);
        node->release();
    }
}

std::vector<std::string> EdgeTexts() {
    std::vector<std::string> texts = {
        // empty, blanks, signs
        "", " ", "   ", "\t", "\n", "+", "-", "+-", "-0", "+0", "0", "1", "-1", "3.7", "-3.7", " 12", "12abc",
        // numbers past every range, odd spellings
        "1e3", "1e39", "-1e39", "1e-39", "99999999999999999999", "-99999999999999999999", "2147483648",
        "-2147483649", "4294967295", "4294967296", "340282366920938463463374607431768211456", "0x1F", ".5",
        "1.0005", "0.0004",
        // not a number at all
        "nan", "-nan", "NaN", "inf", "-inf", "INF", "infinity", "abc",
        // braces, lone and crossed
        "{", "}", "{}", "}{", "{,}", "{1}", "{1,}", "{,1}", "{1,2", "1,2}", "1, 2", "{1, 2}", "{1,2,3}",
        "{{1,2}}", "{10, 20}", "{ 10 , 20 }", "{nan, inf}", "{1e39, -1e39}", "{-inf, 5}", "{a, b}",
        // colons
        ":", "::", "a:", ":b", "a:b", "a::b", "a:b:c",
        // bools and colours
        "true", "TRUE", "yes", "no", "false", " true", "10", "FF336699", "12336699", "#FFFFFF", "ffffffff",
        "FFFFFFFFF",
        // enumeration spellings
        "kCCTouchesAllAtOnce", "kCCTouchesOneByOne", "kcctouchesallatonce",
        // bytes outside ASCII, an inner NUL
        "\xE7\x95\x8C\xE9\x9D\xA2", "\xFF\xFE", std::string("1\0" "2", 3),
    };
    // Texts of about a thousand bytes: long digit runs, deep braces, many colons and a long colon
    // pair.
    texts.push_back(std::string(1000, '9'));
    texts.push_back("-" + std::string(999, '9'));
    texts.push_back(std::string(1000, '{'));
    texts.push_back("{" + std::string(996, '1') + ", 1}");
    texts.push_back(std::string(1000, ':'));
    texts.push_back(std::string(500, 'a') + ":" + std::string(499, 'b'));
    return texts;
}

std::string RandomBytes(std::mt19937& rng, size_t most) {
    // Length is uniform from 0 to `most` inclusive, and the bytes cover all 256 values, NUL
    // included.
    std::string bytes(rng() % (most + 1), '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
    return bytes;
}

void ExpectRoundTrip(const extension::PropertySet& set, const NodeMaker& makeNode, const RoundTripPlan& plan) {
    std::vector<std::string> names;
    for (const std::string& name : set.getPropertyNameArray())
        if (!plan.asymmetric.count(name)) names.push_back(name);
    for (const std::string& name : plan.asymmetric)
        EXPECT_TRUE(set.isPropertyPresent(name)) << "the exclusion \"" << name << "\" names no property of the set";
    // Stops the test when every property is excluded, since the picks below take a modulo of
    // names.size().
    ASSERT_FALSE(names.empty());

    const std::vector<std::string> corpus = EdgeTexts();
    // std::mt19937 gives the same sequence for the same seed, so the seed printed with a failure
    // replays the run.
    std::mt19937 rng(plan.seed);
    for (int run = 0; run < plan.runs; ++run) {
        CCNode* node = makeNode();
        std::vector<std::pair<std::string, std::string>> journal;
        for (int step = 0; step < plan.steps; ++step) {
            const std::string& name = names[rng() % names.size()];
            // Mostly edge texts, every fourth step random bytes.
            std::string text = rng() % 4 == 0 ? RandomBytes(rng, 64) : corpus[rng() % corpus.size()];
            set.setProperty(node, name, text);
            journal.emplace_back(name, std::move(text));
        }
        // After the random writes, each property must be a fixed point: writing back what it reads
        // must read the same. The whole journal is printed because the state read may depend on
        // any earlier step.
        for (const std::string& name : names) {
            const std::string before = set.getProperty(node, name);
            set.setProperty(node, name, before);
            const std::string after = set.getProperty(node, name);
            if (after == before) continue;
            std::ostringstream steps;
            for (const auto& s : journal) steps << "\n  " << s.first << " = " << Shown(s.second);
            ADD_FAILURE() << "seed " << plan.seed << ", run " << run << ": \"" << name << "\" read "
                          << Shown(before) << ", was set to that and then read " << Shown(after)
                          << "; the run's steps:" << steps.str();
        }
        // Releases the one reference the maker handed over, ending the run's node.
        node->release();
    }
}

}  // namespace test
}  // namespace kite
