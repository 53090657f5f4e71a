// The layout loader: the layout holder, the parse over the interface's
// libxml2 reader (GUISaxParser.h) and the resource service's callback.
//
// The parse's context is the address of the current-context pointer: each
// nested window with a control above it pushes a context, its end tag pops
// it, and a window with no control above it (the first top-level one, or one
// inside a window whose type built nothing) takes the current context over.
// An XML error or the depth stop leaves contexts open: they are freed once
// the parse returns.
#include "extensions/GUI/CCControlAuxiliary/CCControlLayoutAuxiliary.h"

#include <cstring>
#include <string>

#include "extensions/GUI/CCControlAuxiliary/CCLanguageManager.h"
#include "extensions/GUI/CCControlAuxiliary/GUISaxParser.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/GUIProperty/ControlPropertyManager.h"
#include "extensions/GUI/GUIProperty/PropertySet.h"
#include "kite/cocoa/CCString.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/platform/CCCommon.h"
#include "kite/script_support/CCScriptSupport.h"

namespace kite {
namespace extension {

namespace {

// The layout loads ahead of most files: its screen waits for it.
const uint16_t kLayoutLoadPriority = 65507;
// Open "Window" elements a parse allows. Walking a control tree (drawing,
// visiting, the final release) recurses once per level; a real screen nests
// a dozen deep, a hostile file ten thousand.
const int kMaxWindowDepth = 256;

// Both hooks are optional and checked one by one, so a bench may set only begin or only end.
LayoutStepHooks s_hooks;

// Times one step of a window for the bench; free when no hook is set.
class StepTimer {
public:
    // Begin runs on construction and end when the scope closes, so the two stay paired even on an
    // early return. Copying is deleted so end cannot run twice for one step.
    explicit StepTimer(int step) : m_step(step) {
        if (s_hooks.begin) s_hooks.begin(step);
    }
    ~StepTimer() {
        if (s_hooks.end) s_hooks.end(m_step);
    }
    StepTimer(const StepTimer&) = delete;
    StepTimer& operator=(const StepTimer&) = delete;

private:
    int m_step;
};

// Climbs m_pParent to the context that has none, which is the one holding the window depth. The
// context passed in must not be null.
LayoutParseContext* Outermost(LayoutParseContext* context) {
    while (context->m_pParent) context = context->m_pParent;
    return context;
}

// The five properties whose value may name a language key.
bool TakesLanguageKey(const std::string& name) {
    // Exact, case-sensitive match; any other property keeps its value as written.
    return name == "String" || name == "StateNormalTitle" || name == "StateHighlightedTitle" ||
           name == "StateDisabledTitle" || name == "StateSelectedTitle";
}

// "#key:KEY#" (and anything after the closing "#") becomes the key's text,
// "" for a key the table lacks; without a closing "#" the value stands.
std::string WithLanguageText(const std::string& name, const std::string& value) {
    // Example: "#key:ok#" has length 8, above the prefix length of 5. Its closing "#" is at index
    // 7, so the key is "ok" and the result is that key's text. "#key:ok#tail" gives the same
    // result, while "#key:ok" with no closing "#" is kept as written.
    static const char kPrefix[] = "#key:";
    const size_t prefix = sizeof kPrefix - 1;
    if (!TakesLanguageKey(name) || value.size() <= prefix || value.compare(0, prefix, kPrefix) != 0) return value;
    const size_t close = value.find('#', prefix);
    if (close == std::string::npos) return value;
    const char* text = CCLanguageManager::sharedInstance()->getStringByKey(value.substr(prefix, close - prefix));
    return text ? std::string(text) : std::string();
}

bool StopAtDepth(void* user, const char* name) {
    auto** current = static_cast<LayoutParseContext**>(user);
    // Only "Window" tags count, and only once 256 are open, so the 257th nested window is refused.
    // Other tags never trigger the stop.
    if (!current || !*current || std::strcmp(name, "Window") != 0) return false;
    return Outermost(*current)->m_nDepth >= kMaxWindowDepth;
}

CCScriptEngineProtocol* InstalledEngine() { return CCScriptEngineManager::sharedManager()->getScriptEngine(); }

}  // namespace

void SetLayoutStepHooks(const LayoutStepHooks& hooks) { s_hooks = hooks; }

// ---------------------------------------------------------------- the holder

const char* const CCControlLayoutAuxiliary::TypeName = "CCControlLayoutAuxiliary";

CCControlLayoutAuxiliary::CloneData::CloneData(const unsigned char* data, int size) : m_pData(nullptr), m_nSize(0) {
    // Null data or a size of 0 or less leaves the copy empty with a null pointer, which clone()
    // treats as having no text.
    if (!data || size <= 0) return;
    m_pData = new unsigned char[static_cast<size_t>(size)];
    std::memcpy(m_pData, data, static_cast<size_t>(size));
    m_nSize = size;
}

CCControlLayoutAuxiliary::CloneData::~CloneData() { delete[] m_pData; }

CCControlLayoutAuxiliary::CCControlLayoutAuxiliary() : m_pRootCtrl(nullptr), m_pCloneData(nullptr) {
    m_pszTypeName = TypeName;
}

CCControlLayoutAuxiliary::~CCControlLayoutAuxiliary() {
    // The root holds its own retain from setRootCtrl, separate from the one addControl takes when
    // it is registered, so both releases are needed.
    if (m_pCloneData) m_pCloneData->release();
    m_pCloneData = nullptr;
    if (m_pRootCtrl) m_pRootCtrl->release();
    m_pRootCtrl = nullptr;
    removeAllControl();
}

CCNode* CCControlLayoutAuxiliary::getRootCtrl() { return m_pRootCtrl; }

void CCControlLayoutAuxiliary::setRootCtrl(CCNode* node) {
    // For the same node there is nothing to do. Otherwise the new node is retained before the old
    // one is released.
    if (node == m_pRootCtrl) return;
    if (node) node->retain();
    if (m_pRootCtrl) m_pRootCtrl->release();
    m_pRootCtrl = node;
}

CCControlLayoutAuxiliary* CCControlLayoutAuxiliary::LoadControlLayoutforfile(const char* path, int handler) {
    // The layout is autoreleased, but the callback retains it, so it survives until the callback
    // is freed. It stays empty if the load fails.
    auto* layout = new CCControlLayoutAuxiliary();
    layout->autorelease();
    ResService::sharedResService()->RequestAsyncLoad(path, new LayoutFileLoadCallback(handler, layout),
                                                     kLayoutLoadPriority, RES_REQUEST_LOCAL, 0, "");
    return layout;
}

bool CCControlLayoutAuxiliary::LoadControlLayoutforData(const unsigned char* data, int size,
                                                       CCControlLayoutAuxiliary& layout) {
    if (!data || size <= 0) return false;
    // The outermost context lives on this stack frame. The handlers get the address of current so
    // they can push and pop contexts through it.
    LayoutParseContext outermost(&layout);
    LayoutParseContext* current = &outermost;
    GUISaxHandlers handlers;
    create_window_sax_handler(handlers);
    // Set after create_window_sax_handler, because that call resets every handler.
    handlers.stopAt = &StopAtDepth;
    GUISaxParse(data, static_cast<size_t>(size), handlers, &current);
    // Contexts left open by an XML error or the depth stop are deleted from the innermost
    // outwards. The outermost is never deleted here because it is not on the heap.
    while (current && current != &outermost) {
        LayoutParseContext* enclosing = current->m_pParent;
        delete current;
        current = enclosing;
    }
    // No control on the outermost context means no window built one, and the layout's root is then
    // left unchanged.
    if (!outermost.m_pControl) return false;
    layout.setRootCtrl(outermost.m_pControl);
    return true;
}

CCControlLayoutAuxiliary* CCControlLayoutAuxiliary::clone() {
    if (!m_pCloneData || !m_pCloneData->getData()) return nullptr;
    auto* copy = new CCControlLayoutAuxiliary();
    copy->autorelease();
    // A failed rebuild returns null, and the autoreleased copy goes with the pool. On success the
    // copy shares and retains this layout's text, so it can be cloned in turn.
    if (!LoadControlLayoutforData(m_pCloneData->getData(), m_pCloneData->getSize(), *copy)) return nullptr;
    copy->addCloneData(m_pCloneData);
    return copy;
}

CCNode* CCControlLayoutAuxiliary::getControl(const char* name) {
    if (!name) return nullptr;
    auto found = m_controls.find(name);
    return found == m_controls.end() ? nullptr : found->second.node;
}

GUIType CCControlLayoutAuxiliary::getControlType(const char* name) {
    if (!name) return kGUITypeNone;
    auto found = m_controls.find(name);
    return found == m_controls.end() ? kGUITypeNone : found->second.type;
}

bool CCControlLayoutAuxiliary::isControlPresent(const char* name) { return name && m_controls.count(name) != 0; }

void CCControlLayoutAuxiliary::addControl(const char* name, GUIType type, CCNode* node) {
    // A duplicate name returns before the retain. start_window_element checks presence first and
    // attaches the node only when it was registered.
    if (!name || m_controls.count(name)) return;
    CtrlInfo info;
    info.type = type;
    info.node = node;
    if (node) node->retain();
    m_controls.emplace(name, info);
}

void CCControlLayoutAuxiliary::removeControl(const char* name) {
    if (!name) return;
    auto found = m_controls.find(name);
    if (found == m_controls.end()) return;
    CCNode* node = found->second.node;
    m_controls.erase(found);
    if (node) node->release();
}

void CCControlLayoutAuxiliary::removeAllControl() {
    std::map<std::string, CtrlInfo> controls;
    // Swapped out first, so each release runs with m_controls already empty and any call back into
    // the layout during a release sees no controls.
    controls.swap(m_controls);
    for (auto& entry : controls)
        if (entry.second.node) entry.second.node->release();
}

void CCControlLayoutAuxiliary::addCloneData(CloneData* data) {
    if (data == m_pCloneData) return;
    if (data) data->retain();
    if (m_pCloneData) m_pCloneData->release();
    m_pCloneData = data;
}

// ---------------------------------------------------------------- the parse

void create_window_sax_handler(GUISaxHandlers& handlers) {
    // Starts from a fresh GUISaxHandlers, so any handler set earlier, stopAt included, is cleared.
    handlers = GUISaxHandlers();
    handlers.startElement = &start_window_element;
    handlers.endElement = &end_window_element;
}

int find_endding_quote(const char* value) {
    if (!value) return 0;
    const char* quote = std::strchr(value, '"');
    return static_cast<int>(quote ? quote - value : std::strlen(value));
}

CCNode* CreateWindowForType(int type) {
    CCControlFactory* factory =
        CCControlFactoryManager::shareCCControlFactoryMgr()->getFactory(static_cast<GUIType>(type));
    return factory ? factory->CreateControl() : nullptr;
}

void start_window_element(void* user, const char* name, const GUISaxAttributes& attributes) {
    auto** current = static_cast<LayoutParseContext**>(user);
    if (!current || !*current || !name) return;

    if (std::strcmp(name, "Window") == 0) {
        const std::string typeName = attributes.Value("Type");
        const std::string controlName = attributes.Value("Name");
        const GUIType type = CCControlFactoryManager::shareCCControlFactoryMgr()->getTypeByName(typeName.c_str());
        // Counted before any control is built, so a window that builds nothing still counts
        // towards the limit.
        Outermost(*current)->m_nDepth += 1;

        CCNode* parent = (*current)->m_pControl;
        // A new context is pushed only under a built control. Without one, this window reuses the
        // current context and overwrites its control and type.
        if (parent) {
            auto* nested = new LayoutParseContext((*current)->m_pLayout);
            nested->m_pParent = *current;
            *current = nested;
        }
        LayoutParseContext* context = *current;
        CCNode* control = nullptr;
        {
            StepTimer timer(0);
            control = CreateWindowForType(type);
        }
        context->m_pControl = control;
        context->m_type = type;
        context->m_bStarted = true;
        // Properties that arrive while this context has no control are skipped.
        if (!control) return;

        control->setUserObject(CCString::create(controlName));
        CCControlLayoutAuxiliary* layout = context->m_pLayout;
        // A control whose name is already taken is neither registered nor attached, so the first
        // control of a name keeps it. With no parent, as for the root, the control is registered
        // but not attached.
        if (layout && !layout->isControlPresent(controlName.c_str())) {
            layout->addControl(controlName.c_str(), type, control);
            if (parent) parent->addChild(control);
        }
        return;
    }

    if (std::strcmp(name, "Property") == 0) {
        StepTimer timer(1);
        const std::string propertyName = attributes.Value("Name");
        const std::string value = WithLanguageText(propertyName, attributes.Value("Value"));
        LayoutParseContext* context = *current;
        PropertySet* set = ControlPropertyManager::sharePropManger()->getPropertySet(context->m_type);
        if (context->m_pControl && set && set->isPropertyPresent(propertyName))
            set->setProperty(context->m_pControl, propertyName, value);
    }
}

void end_window_element(void* user, const char* name) {
    auto** current = static_cast<LayoutParseContext**>(user);
    if (!current || !*current || !name || std::strcmp(name, "Window") != 0) return;
    LayoutParseContext* context = *current;
    LayoutParseContext* outermost = Outermost(context);
    if (outermost->m_nDepth > 0) outermost->m_nDepth -= 1;

    if (CCNode* control = context->m_pControl) {
        StepTimer timer(2);
        // These finishing steps run once all of the window's properties are set. A TTF label
        // updates its texture, and the button and rich-label types lay themselves out.
        switch (context->m_type) {
            case kGUITypeLabelTTF:
                if (auto* label = dynamic_cast<CCLabelTTF*>(control)) label->updateTexture(true);
                break;
            case kGUITypeButton:
            case kGUITypeSpriteButton:
            case kGUITypeRichLabel:
                if (auto* laidOut = dynamic_cast<CCControl*>(control)) laidOut->needsLayout();
                break;
            default:
                break;
        }
    }
    // Nested contexts are popped and freed here. The outermost has no parent and stays, keeping
    // the root as its control for any later top-level window.
    if (context->m_pParent) {
        *current = context->m_pParent;
        delete context;
    }
}

// ---------------------------------------------------------------- the file load

LayoutFileLoadCallback::LayoutFileLoadCallback(int handler, CCControlLayoutAuxiliary* layout)
    : m_pLayout(layout), m_nHandler(handler) {
    if (m_pLayout) m_pLayout->retain();
}

LayoutFileLoadCallback::~LayoutFileLoadCallback() {
    // A handler of 0 means none was given. Otherwise it is unregistered from the engine, when one
    // is installed.
    if (m_nHandler) {
        if (CCScriptEngineProtocol* engine = InstalledEngine()) engine->removeScriptHandler(m_nHandler);
    }
    if (m_pLayout) m_pLayout->release();
}

void LayoutFileLoadCallback::ParserResource(ResLoadInfo&) {}

void LayoutFileLoadCallback::OperationCompleted(uint64_t, ResLoadInfo& info) {
    // The path field may lack a terminator, so it is copied into a zeroed buffer one byte longer
    // before logging.
    if (info.load_result != kResLoadOk || !info.data || info.data_len <= 0) {
        char path[sizeof info.path_info.path + 1] = {};
        std::memcpy(path, info.path_info.path, sizeof info.path_info.path);
        CCLog(kLogError, "LayoutFileLoadCallback: layout %s not loaded (result %d)", path,
              static_cast<int>(info.load_result));
        return;
    }
    if (!m_pLayout) return;
    // A text that builds no root leaves the layout empty, stores no copy and calls no handler.
    if (!CCControlLayoutAuxiliary::LoadControlLayoutforData(info.data, info.data_len, *m_pLayout)) return;
    // The text is copied only after a successful build, so clone() can rebuild from the same
    // bytes.
    auto* text = new CCControlLayoutAuxiliary::CloneData(info.data, info.data_len);
    text->autorelease();
    m_pLayout->addCloneData(text);

    CCScriptEngineProtocol* engine = InstalledEngine();
    if (!m_nHandler || !engine) return;
    // The engine's stack is saved and restored around the call. If the handler cannot be pushed,
    // nothing is called.
    engine->SaveStackTop();
    if (engine->pushFunction(m_nHandler))
        engine->CallFunctionInStackTop("LayoutFileLoadCallback:OperationCompleted", "n", m_pLayout);
    engine->RestoreStackTop();
}

void LayoutFileLoadCallback::Free() { delete this; }

}  // namespace extension
}  // namespace kite
