// Layout texts for the layout loader's tests, tools and benches: a writer
// over the XML writer, and the dump of a loaded layout that kite_layoutdump
// prints and the tests compare.
//
// The dump, one line per node carrying a name (a CCString user object),
// indented two spaces per depth below the root, then the registered names and
// the registered controls the root does not reach:
//
//   panel 1 CCControl
//     ok 5 CCButton
//   names: ok panel
//   detached lost parent=-
//
// The empty name shows as "" (two double quotes); a detached control's
// parent shows by name, "?" for a parent without one, "-" for none.
//
// WriteLayoutText writes a loaded layout back as a layout text through the
// property system, every property its sets write, as an editor saves one,
// or nothing when the XML writer refuses a value the layout cannot carry.
#pragma once

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "extensions/GUI/CCControlAuxiliary/CCControlLayoutAuxiliary.h"
#include "extensions/GUI/CCControlFactory/CCControlFactory.h"
#include "extensions/GUI/GUIProperty/ControlPropertyManager.h"
#include "extensions/GUI/GUIProperty/PropertySet.h"
#include "extensions/GUI/GUIProperty/XMLSerializer.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCString.h"

namespace kite {
namespace test {

// The name a layout gave the node, or null.
inline const char* LayoutNameOf(CCNode* node) {
    auto* name = node ? dynamic_cast<CCString*>(node->getUserObject()) : nullptr;
    return name ? name->getCString() : nullptr;
}

inline std::string ShownLayoutName(const std::string& name) { return name.empty() ? "\"\"" : name; }

inline void DumpLayoutNode(std::ostream& out, extension::CCControlLayoutAuxiliary& layout, CCNode* node, int depth,
                           std::set<const CCNode*>& reached) {
    reached.insert(node);
    if (const char* name = LayoutNameOf(node)) {
        out << std::string(static_cast<size_t>(depth) * 2, ' ') << ShownLayoutName(name) << ' '
            << static_cast<int>(layout.getControlType(name)) << ' ' << node->getTypeName() << '\n';
    }
    CCArray* children = node->getChildren();
    const unsigned int count = children ? children->count() : 0;
    for (unsigned int i = 0; i < count; ++i)
        if (auto* child = dynamic_cast<CCNode*>(children->objectAtIndex(i)))
            DumpLayoutNode(out, layout, child, depth + 1, reached);
}

// The tree under `root` (the layout's own root when null), the names and
// the detached controls.
inline std::string DumpLayout(extension::CCControlLayoutAuxiliary& layout, CCNode* root = nullptr) {
    std::ostringstream out;
    std::set<const CCNode*> reached;
    if (!root) root = layout.getRootCtrl();
    if (root) DumpLayoutNode(out, layout, root, 0, reached);
    out << "names:";
    for (const auto& entry : layout.getControls()) out << ' ' << ShownLayoutName(entry.first);
    out << '\n';
    for (const auto& entry : layout.getControls()) {
        CCNode* node = entry.second.node;
        if (!node || reached.count(node)) continue;
        CCNode* parent = node->getParent();
        const char* parentName = LayoutNameOf(parent);
        out << "detached " << ShownLayoutName(entry.first)
            << " parent=" << (!parent ? std::string("-") : parentName ? ShownLayoutName(parentName) : "?") << '\n';
    }
    return out.str();
}

// Every node of the tree under `node`, the node included.
inline void CollectNodes(CCNode* node, std::set<const CCNode*>& into) {
    if (!node) return;
    into.insert(node);
    CCArray* children = node->getChildren();
    const unsigned int count = children ? children->count() : 0;
    for (unsigned int i = 0; i < count; ++i) CollectNodes(dynamic_cast<CCNode*>(children->objectAtIndex(i)), into);
}

// Writes a layout text through the XML writer:
//
//   LayoutWriter w;
//   w.Window("CCControl", "panel").Property("Position", "{1, 2}");
//   w.Window("CCButton", "ok").End().End();
//   std::string text = w.Text();
class LayoutWriter {
public:
    LayoutWriter() : m_writer(new extension::XMLSerializer(m_out, 4)) {}
    ~LayoutWriter() { delete m_writer; }
    LayoutWriter(const LayoutWriter&) = delete;
    LayoutWriter& operator=(const LayoutWriter&) = delete;

    // A "Window"; a null type or name leaves that attribute out.
    LayoutWriter& Window(const char* type, const char* name) {
        m_writer->openTag("Window");
        if (type) m_writer->attribute("Type", type);
        if (name) m_writer->attribute("Name", name);
        return *this;
    }
    // The same with a name of any bytes (a NUL in it too).
    LayoutWriter& Window(const std::string& type, const std::string& name) {
        m_writer->openTag("Window").attribute("Type", type).attribute("Name", name);
        return *this;
    }
    LayoutWriter& Property(const std::string& name, const std::string& value) {
        m_writer->openTag("Property").attribute("Name", name).attribute("Value", value).closeTag();
        return *this;
    }
    // Any other element, closed with End like a window.
    LayoutWriter& Wrapper(const std::string& name) {
        m_writer->openTag(name);
        return *this;
    }
    LayoutWriter& End() {
        m_writer->closeTag();
        return *this;
    }
    // The text so far (open tags stay open), or "" once the writer has
    // refused something: an editor then writes no file at all, rather than
    // one that reads back otherwise.
    std::string Text() const { return m_writer->isFailed() ? std::string() : m_out.str(); }
    bool Refused() const { return m_writer->isFailed(); }

private:
    std::ostringstream m_out;
    extension::XMLSerializer* m_writer;
};

// Values a layout editor may be handed from a hostile screen, and whether a
// layout carries each: those it does come back from the layout loader as
// they were; those it does not (a double quote, where the reader ends a
// value; bytes XML has no character for; more than libxml2 takes) make the
// XML writer refuse the layout.
struct HostileLayoutValue {
    const char* name;
    std::string value;
    bool carried;
};

inline std::vector<HostileLayoutValue> HostileLayoutValues() {
    std::string longValue;
    while (longValue.size() < 100000) longValue += "'&<>\t\n\r \xE4\xB8\xAD ";
    return {
        {"double quote", "Say \"hi\" now", false},
        {"apostrophe", "it's", true},
        {"ampersand and references", "salt & pepper &amp; &#38;", true},
        {"less and greater than", "a < b > c ]]> <!-- x -->", true},
        {"rich label markup in double quotes", "<font color=\"#FF0000\">red</font>", false},
        {"rich label markup in apostrophes", "<font color='#FF0000'>red</font> plain", true},
        {"start of heading", "a\x01" "b", false},
        {"backspace", "a\bb", false},
        {"vertical tab and form feed", "a\v\f" "b", false},
        {"escape sequence", "\x1B[31mred", false},
        {"unit separator", "a\x1F", false},
        {"delete", "a\x7F" "b", true},
        {"C1 controls in UTF-8", "a\xC2\x80\xC2\x9F" "b", true},
        {"tab, line feed, carriage return", "\ta\nb\rc\r\n", true},
        {"NUL", std::string("a\0b", 3), false},
        {"lone continuation byte", "a\x80" "b", false},
        {"sequence cut at the end", "a\xE4\xB8", false},
        {"bytes FE and FF", "\xFE\xFF", false},
        {"Latin-1 byte", "caf\xE9", false},
        {"overlong two bytes", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"lone high surrogate", "\xED\xA0\x80", false},
        {"lone low surrogate", "a\xED\xBF\xBF", false},
        {"surrogate pair encoded apart", "\xED\xA0\xBD\xED\xB8\x80", false},
        {"U+FFFE", "\xEF\xBF\xBE", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"beyond ASCII", "\xE4\xB8\xAD\xF0\x9F\x98\x80\xEF\xBF\xBD", true},
        {"100,000 bytes", longValue, true},
        {"past what the reader takes", std::string(extension::XMLSerializer::kMaxValueBytes + 1, 'x'), false},
    };
}

// A control the layout registered under the name it carries (not a
// duplicate of a registered name, nor an inner node of a control).
inline bool IsLayoutControl(extension::CCControlLayoutAuxiliary& layout, CCNode* node) {
    const char* name = LayoutNameOf(node);
    return name && layout.getControl(name) == node;
}

// Every property the control's set writes to layouts, name and reading, in
// the set's write order.
inline std::vector<std::pair<std::string, std::string>> WrittenProperties(extension::CCControlLayoutAuxiliary& layout,
                                                                          CCNode* node) {
    std::vector<std::pair<std::string, std::string>> out;
    const extension::PropertySet* set =
        extension::ControlPropertyManager::sharePropManger()->getPropertySet(layout.getControlType(LayoutNameOf(node)));
    if (!set) return out;
    for (const std::string& name : set->getPropertyWriteOrder()) out.emplace_back(name, set->getProperty(node, name));
    return out;
}

inline void WriteLayoutWindow(LayoutWriter& w, extension::CCControlLayoutAuxiliary& layout, CCNode* node);

// The windows of the controls below `node`, down to the first control on
// each path: a scroll view holds its windows in a container of its own.
inline void WriteChildWindows(LayoutWriter& w, extension::CCControlLayoutAuxiliary& layout, CCNode* node) {
    CCArray* children = node->getChildren();
    const unsigned int count = children ? children->count() : 0;
    for (unsigned int i = 0; i < count; ++i) {
        auto* child = dynamic_cast<CCNode*>(children->objectAtIndex(i));
        if (!child) continue;
        if (IsLayoutControl(layout, child))
            WriteLayoutWindow(w, layout, child);
        else
            WriteChildWindows(w, layout, child);
    }
}

inline void WriteLayoutWindow(LayoutWriter& w, extension::CCControlLayoutAuxiliary& layout, CCNode* node) {
    const char* name = LayoutNameOf(node);
    const extension::CCControlFactory* factory =
        extension::CCControlFactoryManager::shareCCControlFactoryMgr()->getFactory(layout.getControlType(name));
    w.Window(factory ? factory->GetTypeName() : "", name);
    for (const auto& property : WrittenProperties(layout, node)) w.Property(property.first, property.second);
    WriteChildWindows(w, layout, node);
    w.End();
}

// The loaded layout written back through the property system: a "Window"
// for the root and for each control it reaches, with every property its set
// writes, as a layout editor saves a screen; "" when the XML writer refused
// a name or value the layout reader would not give back.
inline std::string WriteLayoutText(extension::CCControlLayoutAuxiliary& layout) {
    LayoutWriter w;
    if (CCNode* root = layout.getRootCtrl()) WriteLayoutWindow(w, layout, root);
    return w.Text();
}

}  // namespace test
}  // namespace kite
