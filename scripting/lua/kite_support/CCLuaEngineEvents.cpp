// Engine events to their script handlers.
//
// Each slot finds the handler id in its source object, empties the Lua stack
// (or, raised from inside a running Lua function, keeps that function's
// values below its own), pushes the event's arguments and runs the handler
// through executeFunctionByHandler, whose answer it returns (0 without a
// handler); the stack is then as the slot found it:
//
//   node          {name = "enter"} / {name = "exit"}; other actions call nothing
//   menu item     the item's tag
//   notification  the name
//   call-func     the target under the given type name, or nil
//   schedule      the elapsed time
//   touches       event, {x1, y1, x2, y2, ...} in view coordinates
//   touch         event, x, y in OpenGL coordinates
//   keypad        event
//   accelerometer x, y, z, timestamp
//   animation end the animation name
//   control       event, the node under its type name or nil, a new CCPoint
//                 that Lua's collector deletes
//
// A script-defined global "__G__TRACKBACK__" function becomes the error
// handler of the call and the engine then reports nothing itself. It is read
// raw, from the globals table itself: a strict-globals metatable would raise
// for it, outside any protected call, in a script that never defined it.
//
// The dispatch* workers below are the whole of each slot once the handler
// id and the values have been read.
#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/actions/CCActionInstant.h"
#include "kite/actions/sprite/CCResSpriteAnimate.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCSet.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"
#include "kite/menu_nodes/CCMenuItem.h"
#include "kite/platform/CCCommon.h"
#include "kite/support/CCNotificationCenter.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/CCLuaError.h"
#include "scripting/lua/kite_support/LuaConvert.h"
#include "scripting/lua/kite_support/NodeScriptFields.h"
#include "scripting/lua/kite_support/tolua_fix.h"

namespace kite {

namespace {

// ".collector" of the "CCPoint" class when the bindings give it none:
// tolua++'s default collector would free() a pooled object.
int CollectPoint(lua_State* L) {
    delete static_cast<CCPoint*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// The handler id of a layer's script entry; 0 without one.
int LayerHandler(CCScriptHandlerEntry* entry) { return entry ? entry->getHandler() : 0; }

// Pushes a point that Lua owns from now on; nil (and the point deleted) when
// "CCPoint" is not a bound class.
void PushOwnedPoint(lua_State* L, CCPoint* point) {
    luaL_getmetatable(L, "CCPoint");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, ".collector");
        lua_rawget(L, -2);
        const bool collector = lua_isfunction(L, -1);
        lua_pop(L, 1);
        if (!collector) {
            lua_pushstring(L, ".collector");
            lua_pushcfunction(L, CollectPoint);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
    if (!toluafix_pushusertype_checked(L, point, "CCPoint")) {
        delete point;
        return;
    }
    tolua_register_gc(L, lua_gettop(L));
}

}  // namespace

// ---- pushes ----

int CCLuaEngine::pushInt(int intValue) {
    if (!HasState("pushInt")) return 0;
    lua_pushinteger(m_state, intValue);
    return lua_gettop(m_state);
}

int CCLuaEngine::pushFloat(float floatValue) {
    if (!HasState("pushFloat")) return 0;
    lua_pushnumber(m_state, floatValue);
    return lua_gettop(m_state);
}

int CCLuaEngine::pushBoolean(bool boolValue) {
    if (!HasState("pushBoolean")) return 0;
    lua_pushboolean(m_state, boolValue);
    return lua_gettop(m_state);
}

int CCLuaEngine::pushString(const char* stringValue) {
    if (!HasState("pushString")) return 0;
    if (stringValue) lua_pushstring(m_state, stringValue);
    else lua_pushnil(m_state);
    return lua_gettop(m_state);
}

int CCLuaEngine::pushString(const char* stringValue, int length) {
    if (!HasState("pushString")) return 0;
    if (length < 0 || (!stringValue && length > 0)) {
        CCLog(kLogWarning, "CCLuaEngine::pushString: bad length %d, nil pushed", length);
        lua_pushnil(m_state);
    } else {
        lua_pushlstring(m_state, stringValue ? stringValue : "", static_cast<size_t>(length));
    }
    return lua_gettop(m_state);
}

int CCLuaEngine::pushNil() {
    if (!HasState("pushNil")) return 0;
    lua_pushnil(m_state);
    return lua_gettop(m_state);
}

int CCLuaEngine::pushCCObject(CCObject* objectValue, const char* typeName) {
    if (!HasState("pushCCObject")) return 0;
    if (objectValue)
        toluafix_pushusertype_ccobject(m_state, static_cast<int>(objectValue->m_uObjectId),
                                       &objectValue->m_nScriptId, objectValue, typeName);
    else lua_pushnil(m_state);
    return lua_gettop(m_state);
}

int CCLuaEngine::pushCCLuaValue(const CCLuaValue& value) {
    if (!HasState("pushCCLuaValue")) return 0;
    switch (value.getType()) {
    case CCLuaValueTypeInt: return pushInt(value.intValue());
    case CCLuaValueTypeFloat: return pushFloat(value.floatValue());
    case CCLuaValueTypeBoolean: return pushBoolean(value.booleanValue());
    case CCLuaValueTypeString: {
        const std::string& text = value.stringValue();
        return pushString(text.data(), static_cast<int>(text.size()));
    }
    case CCLuaValueTypeDict: return pushCCLuaValueDict(value.dictValue());
    case CCLuaValueTypeArray: return pushCCLuaValueArray(value.arrayValue());
    case CCLuaValueTypeCCObject:
        return pushCCObject(value.ccobjectValue(), value.getCCObjectTypename().c_str());
    }
    return pushNil();
}

int CCLuaEngine::pushCCLuaValueDict(const CCLuaValueDict& dict) {
    if (!HasState("pushCCLuaValueDict")) return 0;
    lua_State* L = m_state;
    lua_newtable(L);
    for (const auto& entry : dict) {
        lua_pushlstring(L, entry.first.data(), entry.first.size());
        pushCCLuaValue(entry.second);
        lua_rawset(L, -3);
    }
    return lua_gettop(L);
}

int CCLuaEngine::pushCCLuaValueArray(const CCLuaValueArray& array) {
    if (!HasState("pushCCLuaValueArray")) return 0;
    lua_State* L = m_state;
    lua_newtable(L);
    int index = 1;
    for (const CCLuaValue& value : array) {
        pushCCLuaValue(value);
        lua_rawseti(L, -2, index++);
    }
    return lua_gettop(L);
}

void CCLuaEngine::cleanStack() {
    if (!HasState("cleanStack")) return;
    lua_settop(m_state, 0);
}

int CCLuaEngine::EventBase() {
    // Level 0 exists while a function runs on the state: the event comes
    // from a native function called by Lua, whose values are still in use.
    lua_Debug running;
    if (lua_getstack(m_state, 0, &running)) return lua_gettop(m_state);
    lua_settop(m_state, 0);
    return 0;
}

// ---- the common worker ----

int CCLuaEngine::executeFunctionByHandler(int nHandler, int nArgs) {
    if (!HasState("executeFunctionByHandler")) return 0;
    lua_State* L = m_state;
    if (nArgs < 0 || nArgs > lua_gettop(L)) {
        CCLog(kLogError, "CCLuaEngine::executeFunctionByHandler: %d arguments, %d on the stack",
              nArgs, lua_gettop(L));
        return 0;
    }
    const int base = lua_gettop(L) - nArgs;
    if (!pushFunction(nHandler)) {
        lua_settop(L, base);
        return 0;
    }
    lua_insert(L, base + 1);

    int handler = 0;
    // Read raw: a strict-globals metatable would raise here, outside any
    // protected call, for a script that never defined the name.
    lua_pushstring(L, "__G__TRACKBACK__");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_isfunction(L, -1)) {
        lua_insert(L, base + 1);
        handler = base + 1;
    } else {
        lua_pop(L, 1);
    }

    int answer = 0;
    const int status = ProtectedCall(nArgs, 1, handler);
    if (status != 0) {
        // A script handler has had its say; without one the engine reports
        // (a refusal while a cut chain unwinds was said once already).
        if (!handler && status != kCallRefused) LUA_ERROR("[LUA ERROR] %s", LuaErrorText(L, -1));
    } else if (lua_isnumber(L, -1)) {
        answer = LuaNumberTo<int>(lua_tonumber(L, -1));
    } else if (lua_isboolean(L, -1)) {
        answer = lua_toboolean(L, -1) ? 1 : 0;
    }
    // The result (or error value) and the script's error handler.
    lua_settop(L, base);
    return answer;
}

// ---- workers ----

int CCLuaEngine::dispatchNodeEvent(int nHandler, int nAction) {
    // Only a handler's enter and exit reach the scripts: a node without one,
    // or another event, has nothing to call, closed state or not.
    const char* name = nAction == 0 ? "enter" : nAction == 1 ? "exit" : nullptr;
    if (!nHandler || !name || !HasState("executeNodeEvent")) return 0;
    EventBase();
    lua_newtable(m_state);
    lua_pushstring(m_state, name);
    lua_setfield(m_state, -2, "name");
    return executeFunctionByHandler(nHandler, 1);
}

int CCLuaEngine::dispatchIntEvent(int nHandler, int nValue) {
    if (!nHandler || !HasState("dispatchIntEvent")) return 0;
    EventBase();
    pushInt(nValue);
    return executeFunctionByHandler(nHandler, 1);
}

int CCLuaEngine::dispatchStringEvent(int nHandler, const char* pszText) {
    if (!nHandler || !HasState("dispatchStringEvent")) return 0;
    EventBase();
    pushString(pszText);
    return executeFunctionByHandler(nHandler, 1);
}

int CCLuaEngine::dispatchObjectEvent(int nHandler, CCObject* pObject, const char* pszTypeName) {
    if (!nHandler || !HasState("dispatchObjectEvent")) return 0;
    EventBase();
    pushCCObject(pObject, pszTypeName);
    return executeFunctionByHandler(nHandler, 1);
}

int CCLuaEngine::dispatchNumberEvent(int nHandler, double value) {
    if (!nHandler || !HasState("dispatchNumberEvent")) return 0;
    EventBase();
    lua_pushnumber(m_state, value);
    return executeFunctionByHandler(nHandler, 1);
}

int CCLuaEngine::dispatchTouchesEvent(int nHandler, int eventType,
                                      const std::vector<kmVec2>& viewLocations) {
    if (!nHandler || !HasState("executeLayerTouchesEvent")) return 0;
    EventBase();
    lua_State* L = m_state;
    lua_pushinteger(L, eventType);
    lua_createtable(L, static_cast<int>(viewLocations.size() * 2), 0);
    int index = 1;
    for (const kmVec2& location : viewLocations) {
        lua_pushnumber(L, location.x);
        lua_rawseti(L, -2, index++);
        lua_pushnumber(L, location.y);
        lua_rawseti(L, -2, index++);
    }
    return executeFunctionByHandler(nHandler, 2);
}

int CCLuaEngine::dispatchTouchEvent(int nHandler, int eventType, const kmVec2& viewLocation) {
    if (!nHandler || !HasState("executeLayerTouchEvent")) return 0;
    const CCPoint gl =
        CCDirector::sharedDirector()->convertToGL(CCPoint(viewLocation.x, viewLocation.y));
    EventBase();
    lua_State* L = m_state;
    lua_pushinteger(L, eventType);
    lua_pushnumber(L, gl.x);
    lua_pushnumber(L, gl.y);
    return executeFunctionByHandler(nHandler, 3);
}

int CCLuaEngine::dispatchAccelerationEvent(int nHandler, double x, double y, double z,
                                           double timestamp) {
    if (!nHandler || !HasState("executeAccelerometerEvent")) return 0;
    EventBase();
    lua_State* L = m_state;
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    lua_pushnumber(L, z);
    lua_pushnumber(L, timestamp);
    return executeFunctionByHandler(nHandler, 4);
}

// ---- the slots ----

int CCLuaEngine::executeNodeEvent(CCNode* pNode, int nAction) {
    if (!pNode) return 0;
    return dispatchNodeEvent(NodeScriptHandler(pNode), nAction);
}

int CCLuaEngine::executeMenuItemEvent(CCMenuItem* pMenuItem) {
    if (!pMenuItem || !HasState("executeMenuItemEvent")) return 0;
    return dispatchIntEvent(pMenuItem->getScriptTapHandler(), pMenuItem->getTag());
}

int CCLuaEngine::executeNotificationEvent(CCNotificationCenter* pNotificationCenter,
                                          const char* pszName) {
    if (!pNotificationCenter || !HasState("executeNotificationEvent")) return 0;
    return dispatchStringEvent(pNotificationCenter->getScriptHandler(), pszName);
}

int CCLuaEngine::executeCallFuncActionEvent(CCCallFunc* pAction, CCObject* pTarget,
                                            const char* pszTypeName) {
    if (!pAction) return 0;
    return dispatchObjectEvent(pAction->getScriptHandler(), pTarget, pszTypeName);
}

int CCLuaEngine::executeSchedule(CCTimer* pTimer, float dt, CCNode* pNode) {
    (void)pNode;
    if (!pTimer || !HasState("executeSchedule")) return 0;
    return dispatchNumberEvent(pTimer->getScriptHandler(), dt);
}

int CCLuaEngine::executeLayerTouchesEvent(CCLayer* pLayer, int eventType, CCSet* pTouches) {
    const int handler = LayerHandler(pLayer ? pLayer->getScriptTouchHandlerEntry() : nullptr);
    if (!handler || !pTouches) return 0;
    std::vector<kmVec2> locations;
    for (CCSetIterator it = pTouches->begin(); it != pTouches->end(); ++it) {
        const CCPoint view = static_cast<CCTouch*>(*it)->getLocationInView();
        locations.push_back(kmVec2{view.x, view.y});
    }
    return dispatchTouchesEvent(handler, eventType, locations);
}

int CCLuaEngine::executeLayerTouchEvent(CCLayer* pLayer, int eventType, CCTouch* pTouch) {
    const int handler = LayerHandler(pLayer ? pLayer->getScriptTouchHandlerEntry() : nullptr);
    if (!handler || !pTouch) return 0;
    const CCPoint view = pTouch->getLocationInView();
    return dispatchTouchEvent(handler, eventType, kmVec2{view.x, view.y});
}

int CCLuaEngine::executeLayerKeypadEvent(CCLayer* pLayer, int eventType) {
    return dispatchIntEvent(LayerHandler(pLayer ? pLayer->getScriptKeypadHandlerEntry() : nullptr), eventType);
}

int CCLuaEngine::executeAccelerometerEvent(CCLayer* pLayer, CCAcceleration* pAccelerationValue) {
    const int handler = LayerHandler(pLayer ? pLayer->getScriptAccelerateHandlerEntry() : nullptr);
    if (!handler || !pAccelerationValue) return 0;
    return dispatchAccelerationEvent(handler, pAccelerationValue->x, pAccelerationValue->y, pAccelerationValue->z,
                                     pAccelerationValue->timestamp);
}

int CCLuaEngine::executeCCResCspriteAnimateEndEvent(CCResSpriteAnimate* pAction,
                                                    const char* pszAnimationName) {
    if (!pAction) return 0;
    return dispatchStringEvent(pAction->getAnimEndFuncId(), pszAnimationName);
}

int CCLuaEngine::executeControlEvent(int nHandler, int nEvent, CCNode* pSender,
                                     const CCPoint& location) {
    if (!nHandler || !HasState("executeControlEvent")) return 0;
    EventBase();
    lua_State* L = m_state;
    lua_pushinteger(L, nEvent);
    if (pSender) pushCCObject(pSender, NodeScriptTypeName(pSender));
    else lua_pushnil(L);
    if (s_ownedValuePusher) s_ownedValuePusher(L, new CCPoint(location), "CCPoint");
    else PushOwnedPoint(L, new CCPoint(location));
    return executeFunctionByHandler(nHandler, 3);
}

}  // namespace kite
