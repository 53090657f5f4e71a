/*
 * Builds and fires one control-event registration: a target with a member function, a script
 * function held through a ScriptHold that invocations may share, or neither. The handler-number
 * create wraps the number in a new hold and drops its own reference, so the invocation ends up as
 * the hold's only owner. The hold's destructor hands the number to RemoveScriptHandler. invoke
 * calls the member function first and the script function second.
 */
#include "extensions/GUI/CCControlExtension/CCInvocation.h"

#include "kite/base_nodes/CCNode.h"
#include "kite/script_support/CCScriptSupport.h"

namespace kite {
namespace extension {

CCInvocation::ScriptHold::~ScriptHold() { RemoveScriptHandler(m_nHandler); }

CCInvocation::CCInvocation(CCObject* target, SEL_CCControlHandler action, unsigned int controlEvent,
                           ScriptHold* hold)
    : m_action(action),
      m_pTarget(target),
      m_uControlEvent(controlEvent),
      m_nScriptTapHandler(hold ? hold->getHandler() : 0),
      m_pHold(hold) {
    // Pairs with the release in unregisterScriptTapHandler, which the destructor also calls.
    if (m_pHold) m_pHold->retain();
}

CCInvocation::~CCInvocation() { unregisterScriptTapHandler(); }

CCInvocation* CCInvocation::create(CCObject* target, SEL_CCControlHandler action, unsigned int controlEvent) {
    CCInvocation* invocation = new CCInvocation(target, action, controlEvent, nullptr);
    invocation->autorelease();
    return invocation;
}

CCInvocation* CCInvocation::create(int handler, unsigned int controlEvent) {
    // Handler 0 goes to the hold overload with null: no target, no action, handler 0.
    if (!handler) return create(static_cast<ScriptHold*>(nullptr), controlEvent);
    ScriptHold* hold = new ScriptHold(handler);
    CCInvocation* invocation = create(hold, controlEvent);
    // new gives a count of 1 and the constructor's retain makes it 2. Releasing here leaves the
    // count at 1.
    hold->release();  // the invocation's alone
    return invocation;
}

CCInvocation* CCInvocation::create(ScriptHold* hold, unsigned int controlEvent) {
    CCInvocation* invocation = new CCInvocation(nullptr, nullptr, controlEvent, hold);
    invocation->autorelease();
    return invocation;
}

void CCInvocation::unregisterScriptTapHandler() {
    if (!m_pHold) return;
    // The hold's end gives the function back, once, when the last holder lets go.
    ScriptHold* hold = m_pHold;
    // The fields are cleared before the release, so a later call (the destructor after an explicit
    // unregister) stops at the guard instead of releasing twice.
    m_pHold = nullptr;
    m_nScriptTapHandler = 0;
    hold->release();
}

void CCInvocation::invoke(CCObject* sender, const CCPoint& location) {
    if (m_pTarget && m_action) (m_pTarget->*m_action)(sender, m_uControlEvent);
    // A script function runs even when a target action has already run; 0 means there is none.
    if (!m_nScriptTapHandler) return;
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    // dynamic_cast hands the engine null when the sender is not a CCNode.
    if (engine)
        engine->executeControlEvent(m_nScriptTapHandler, static_cast<int>(m_uControlEvent),
                                    dynamic_cast<CCNode*>(sender), location);
}

}  // namespace extension
}  // namespace kite
