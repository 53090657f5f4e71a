/*
 * Connects animation values to script functions through the installed script engine. The setter
 * passes each value through one static slot, and the getter calls its handler with the time and
 * reads four numbers back. Every call saves the script stack top first and restores it afterwards,
 * whether or not the push or the call succeeded.
 */
#include "kite/animation/LuaAnimAccessors.h"

#include "kite/platform/CCCommon.h"
#include "kite/script_support/CCScriptSupport.h"

namespace {

// Looked up again on every call, so a missing engine is logged each time, under the caller's name.
kite::CCScriptEngineProtocol* InstalledEngine(const char* caller) {
    kite::CCScriptEngineProtocol* engine =
        kite::CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (!engine) kite::CCLog(kite::kLogError, "%s: no script engine installed", caller);
    return engine;
}

// What a value handler is handed: see the header.
AnimValue& DeliverySlot() {
    static AnimValue slot;
    return slot;
}

}  // namespace

LuaAnimSetter::LuaAnimSetter(int valueHandler, int endHandler)
    : m_valueHandler(valueHandler), m_endHandler(endHandler), m_hasEndHandler(endHandler != 0) {}

LuaAnimSetter::~LuaAnimSetter() {
    kite::RemoveScriptHandler(m_valueHandler);
    kite::RemoveScriptHandler(m_endHandler);
}

void LuaAnimSetter::Free() { delete this; }

bool LuaAnimSetter::OnSetValue(const AnimValue& value) {
    kite::CCScriptEngineProtocol* engine = InstalledEngine("LuaAnimSetter");
    // True reports a failure, which ends the animation.
    if (!engine) return true;
    AnimValue& slot = DeliverySlot();
    slot = value;
    kite::CCScriptTypedObject record{"AnimValue", &slot};
    // Stays true when the handler id pushes no function; only a call that returns 0 clears it.
    bool failed = true;
    engine->SaveStackTop();
    if (engine->pushFunction(m_valueHandler))
        failed = engine->CallFunctionInStackTop("11windowTopSetterCreator", "u", &record) != 0;
    engine->RestoreStackTop();
    return failed;
}

void LuaAnimSetter::OnRegularEnd() {
    if (!m_hasEndHandler) return;
    kite::CCScriptEngineProtocol* engine = InstalledEngine("LuaAnimSetter");
    if (!engine) return;
    engine->SaveStackTop();
    if (engine->pushFunction(m_endHandler))
        engine->CallFunctionInStackTop("OnAnimEndCallBack", "");
    engine->RestoreStackTop();
}

LuaAnimGetter::LuaAnimGetter(int handler, bool loop, double period)
    : m_handler(handler), m_loop(loop), m_period(period) {}

LuaAnimGetter::~LuaAnimGetter() { kite::RemoveScriptHandler(m_handler); }

void LuaAnimGetter::Free() { delete this; }

AnimValue LuaAnimGetter::GetValue(double time) {
    AnimValue out;
    kite::CCScriptEngineProtocol* engine = InstalledEngine("LuaAnimGetter");
    if (!engine) return out;
    double v[4] = {0.0, 0.0, 0.0, 0.0};
    engine->SaveStackTop();
    if (engine->pushFunction(m_handler) &&
        engine->CallFunctionInStackTop("LuaAnimGetter", "d>dddd", time, &v[0], &v[1], &v[2],
                                       &v[3]) == 0) {
        // Components are copied only after a successful call; otherwise out is returned just as it
        // was constructed.
        for (int i = 0; i < 4; ++i) out.Set(i, v[i]);
    }
    engine->RestoreStackTop();
    return out;
}
