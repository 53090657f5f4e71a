// CCInvocation: one registration of a control event (CCControl.h), either a
// target with one of its member functions or a script function of the Lua
// host, called with `invoke` when the control raises the event.
//
// The target is not retained: a target removes its registrations before it
// goes, or outlives the control. The script function is held through a
// ScriptHold that invocations may share: a control gives every invocation of
// one function the same hold, so the function is given back to the host
// when the last of them goes, not when the first does (one function
// registered for several events lives as long as one of its
// registrations). An invocation never changes after it is made.
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"

namespace kite {
namespace extension {

// A control's handler: (the control, the event bit).
typedef void (CCObject::*SEL_CCControlHandler)(CCObject* sender, unsigned int controlEvent);

class CCInvocation : public CCObject {
public:
    // A script function held for whoever retains it: its end gives the
    // function back to the installed engine (nothing without one). Made
    // with new, not autoreleased, so its count is exactly its holders.
    class ScriptHold : public CCObject {
    public:
        explicit ScriptHold(int handler) : m_nHandler(handler) {}
        ~ScriptHold() override;
        int getHandler() const { return m_nHandler; }

    private:
        int m_nHandler;
    };

    KITE_MEM_POOL_DECLARE();

    // Autoreleased; script handler 0.
    static CCInvocation* create(CCObject* target, SEL_CCControlHandler action, unsigned int controlEvent);
    // Autoreleased; target and action null. The invocation holds the
    // function alone; handler 0 holds nothing.
    static CCInvocation* create(int handler, unsigned int controlEvent);
    // Autoreleased; shares `hold` (retained) on its function. Null: as
    // handler 0.
    static CCInvocation* create(ScriptHold* hold, unsigned int controlEvent);
    ~CCInvocation() override;

    virtual SEL_CCControlHandler getAction() { return m_action; }
    virtual CCObject* getTarget() { return m_pTarget; }
    virtual unsigned int getControlEvent() { return m_uControlEvent; }
    int getScriptTapHandler() const { return m_nScriptTapHandler; }
    // The hold on the function, shared with other invocations; null for a
    // target registration.
    ScriptHold* getScriptHold() const { return m_pHold; }
    // Lets go of this invocation's hold (the host drops the function when no
    // other invocation holds it) and sets the handler to 0.
    void unregisterScriptTapHandler();

    // The target's action with (sender, event), then the script function
    // through the installed engine's executeControlEvent with (handler,
    // event, sender, location). Either is skipped when it is not set, and the
    // script call without an engine.
    void invoke(CCObject* sender, const CCPoint& location);

private:
    // The control makes its invocations without the autorelease pool, so
    // one lives exactly as long as its list (and a send) holds it.
    friend class CCControl;
    CCInvocation(CCObject* target, SEL_CCControlHandler action, unsigned int controlEvent, ScriptHold* hold);

    SEL_CCControlHandler m_action;
    CCObject* m_pTarget;
    unsigned int m_uControlEvent;
    int m_nScriptTapHandler;
    ScriptHold* m_pHold;  // retained
};

}  // namespace extension
}  // namespace kite
