// The layout loader: turns a layout text into a tree of interface controls
// and keeps every control it built under its name.
//
// A layout is XML that nests "Window" elements, one per control, each with
// its settings as "Property" elements:
//
//   <Window Type="CCControl" Name="panel" >
//       <Property Name="ContentSize" Value="{200, 100}" />
//       <Window Type="CCButton" Name="ok" >
//           <Property Name="StateNormalTitle" Value="#key:ok#" />
//       </Window>
//   </Window>
//
// Each control comes from the factory of its "Type" and is attached to the
// control of the enclosing window; each property goes to the property set of
// the control's type. The first top-level window is the root, which the
// layout holds but does not parent; a later top-level window becomes a child
// of the root. Only the first window of a name is registered and attached
// (a missing name is the empty name). "String" and the four state titles may
// name a language key as "#key:KEY#" (see LayoutParseContext for the rule).
//
// A window whose type has no factory builds nothing, and the first window
// nested in it takes its place in the chain of open windows: it is
// registered, attached to no parent, and its end tag closes the place, so
// the outer window's own later properties go to the window around it.
// Stored layouts were made against this rule; it stays as it is.
//
// Files come through the resource service, which inflates ".layout" files
// (a file that is not a zlib or gzip stream fails). The parse never cleans
// libxml2's state up, frees its whole chain of open windows after an XML
// error, and stops at the 257th nested window, so a hostile file cannot
// build a chain deep enough to exhaust the stack of whatever walks it.
//
// Main thread only. The only log line is the failed load's.
#pragma once

#include <map>
#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlFactory/CCControlFactory.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/resource/CCResService.h"

namespace kite {
namespace extension {

class GUISaxAttributes;
struct GUISaxHandlers;

class CCControlLayoutAuxiliary : public CCNode {
public:
    static const char* const TypeName;

    KITE_MEM_POOL_DECLARE();

    // One registered control and its type.
    struct CtrlInfo {
        GUIType type = kGUITypeNone;
        CCNode* node = nullptr;
    };

    // A private copy of a layout text, shared by a layout and its clones.
    class CloneData : public CCObject {
    public:
        // Copies the bytes when data is set and size above 0; else empty.
        CloneData(const unsigned char* data, int size);
        ~CloneData() override;
        CloneData(const CloneData&) = delete;
        CloneData& operator=(const CloneData&) = delete;

        const unsigned char* getData() const { return m_pData; }
        int getSize() const { return m_nSize; }

    private:
        unsigned char* m_pData;
        int m_nSize;
    };

    CCControlLayoutAuxiliary();
    // Releases the layout text, the root, then every registered control.
    ~CCControlLayoutAuxiliary() override;

    virtual CCNode* getRootCtrl();
    virtual void setRootCtrl(CCNode* node);

    // A new empty autoreleased layout, filled on the main thread once the
    // file has arrived; then the handler (when set) is called with it.
    static CCControlLayoutAuxiliary* LoadControlLayoutforfile(const char* path, int handler);
    // Builds the text into the layout at once; true when a root was built
    // (and stored). Null data or a size of 0 or less builds nothing.
    static bool LoadControlLayoutforData(const unsigned char* data, int size, CCControlLayoutAuxiliary& layout);

    // A new autoreleased layout built at once from this one's text; null
    // without a text or when it builds no root.
    CCControlLayoutAuxiliary* clone();
    using CCNode::clone;

    // Null, 0 and false for a null or unknown name.
    CCNode* getControl(const char* name);
    GUIType getControlType(const char* name);
    bool isControlPresent(const char* name);
    // Registers and retains the node; a name already registered keeps its
    // first control, and the second is not retained.
    void addControl(const char* name, GUIType type, CCNode* node);
    // Releases and forgets; the node stays where it is in the tree.
    void removeControl(const char* name);
    void removeAllControl();
    const std::map<std::string, CtrlInfo>& getControls() const { return m_controls; }

    // Releases the held text, then holds and retains this one.
    void addCloneData(CloneData* data);
    CloneData* getCloneData() const { return m_pCloneData; }

private:
    std::map<std::string, CtrlInfo> m_controls;
    CCNode* m_pRootCtrl;
    CloneData* m_pCloneData;
};

// One open "Window" during a parse. The outermost lives for the whole parse;
// each nested window with a control above it pushes a new one.
class LayoutParseContext {
public:
    explicit LayoutParseContext(CCControlLayoutAuxiliary* layout)
        : m_pControl(nullptr), m_pParent(nullptr), m_pLayout(layout), m_type(kGUITypeNone), m_bStarted(false),
          m_nDepth(0) {}

    CCNode* m_pControl;
    LayoutParseContext* m_pParent;
    CCControlLayoutAuxiliary* m_pLayout;
    GUIType m_type;
    bool m_bStarted;
    // Open "Window" elements, kept in the outermost context.
    int m_nDepth;
};

// Timing hooks for the layout bench: called around the factory, property
// and end steps of each window. Empty unless a bench installs them.
struct LayoutStepHooks {
    void (*begin)(int step) = nullptr;  // 0 factory, 1 property, 2 end step
    void (*end)(int step) = nullptr;
};
void SetLayoutStepHooks(const LayoutStepHooks& hooks);

// The resource service's listener of one layout file; frees itself.
class LayoutFileLoadCallback final : public IResourceLoadListner {
public:
    KITE_MEM_POOL_DECLARE();

    LayoutFileLoadCallback(int handler, CCControlLayoutAuxiliary* layout);
    // Unregisters the handler from the installed engine, releases the layout.
    ~LayoutFileLoadCallback();
    LayoutFileLoadCallback(const LayoutFileLoadCallback&) = delete;
    LayoutFileLoadCallback& operator=(const LayoutFileLoadCallback&) = delete;

    // On the worker: nothing.
    void ParserResource(ResLoadInfo& info) override;
    void OperationCompleted(uint64_t handle, ResLoadInfo& info) override;
    void Free() override;

private:
    CCControlLayoutAuxiliary* m_pLayout;
    int m_nHandler;
};

// The parser's plumbing.
void create_window_sax_handler(GUISaxHandlers& handlers);
void start_window_element(void* user, const char* name, const GUISaxAttributes& attributes);
void end_window_element(void* user, const char* name);
// Characters before the first double quote or the end.
int find_endding_quote(const char* value);
// A fresh control of the type, or null when it has no factory.
CCNode* CreateWindowForType(int type);

}  // namespace extension
}  // namespace kite
