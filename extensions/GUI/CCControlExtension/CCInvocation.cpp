#include "extensions/GUI/CCControlExtension/CCInvocation.h"

#include "kite/base_nodes/CCNode.h"
#include "kite/script_support/CCScriptSupport.h"

namespace kite {
namespace extension {

CCInvocation::CCInvocation(CCObject* target, SEL_CCControlHandler action, unsigned int controlEvent,
                           CCScriptHandlerEntry* entry)
    : m_action(action),
      m_pTarget(target),
      m_uControlEvent(controlEvent),
      m_nScriptTapHandler(entry ? entry->getHandler() : 0),
      m_pHandlerEntry(entry) {
    if (m_pHandlerEntry) m_pHandlerEntry->retain();
}

CCInvocation::~CCInvocation() { unregisterScriptTapHandler(); }

CCInvocation* CCInvocation::create(CCObject* target, SEL_CCControlHandler action, unsigned int controlEvent) {
    CCInvocation* invocation = new CCInvocation(target, action, controlEvent, nullptr);
    invocation->autorelease();
    return invocation;
}

CCInvocation* CCInvocation::create(int handler, unsigned int controlEvent) {
    return create(handler ? CCScriptHandlerEntry::create(handler) : nullptr, controlEvent);
}

CCInvocation* CCInvocation::create(CCScriptHandlerEntry* entry, unsigned int controlEvent) {
    CCInvocation* invocation = new CCInvocation(nullptr, nullptr, controlEvent, entry);
    invocation->autorelease();
    return invocation;
}

void CCInvocation::unregisterScriptTapHandler() {
    if (!m_pHandlerEntry) return;
    // The entry's end gives the function back, once, when the last holder lets go.
    CCScriptHandlerEntry* entry = m_pHandlerEntry;
    m_pHandlerEntry = nullptr;
    m_nScriptTapHandler = 0;
    entry->release();
}

void CCInvocation::invoke(CCObject* sender, const CCPoint& location) {
    if (m_pTarget && m_action) (m_pTarget->*m_action)(sender, m_uControlEvent);
    if (!m_nScriptTapHandler) return;
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (engine)
        engine->executeControlEvent(m_nScriptTapHandler, static_cast<int>(m_uControlEvent),
                                    dynamic_cast<CCNode*>(sender), location);
}

}  // namespace extension
}  // namespace kite
