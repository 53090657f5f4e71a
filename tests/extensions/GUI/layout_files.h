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
// property system, every property its sets write, as an editor saves one.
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
    // The text so far; open tags stay open.
    std::string Text() const { return m_out.str(); }

private:
    std::ostringstream m_out;
    extension::XMLSerializer* m_writer;
};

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
// writes, as a layout editor saves a screen.
inline std::string WriteLayoutText(extension::CCControlLayoutAuxiliary& layout) {
    LayoutWriter w;
    if (CCNode* root = layout.getRootCtrl()) WriteLayoutWindow(w, layout, root);
    return w.Text();
}

}  // namespace test
}  // namespace kite
