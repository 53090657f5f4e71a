// The calls the game states and timer quests make into Lua, private to them.
//
// They follow the engine's calling sequence (keep the stack top, push the
// function, call it with a debug name and a format, put the top back) but
// keep the top in a local: the engine's own saved top is one value, and the
// callbacks here routinely call back into the state machine, whose callbacks
// would overwrite it and leave the outer caller's stack unbalanced.
//
// Everything goes to the installed script engine when it is the Lua engine;
// without one nothing is called.
#pragma once

#include "kite/script_support/CCScriptSupport.h"
#include "lua.hpp"
#include "scripting/lua/kite_support/CCLuaEngine.h"

namespace kite {

// The installed engine when it is the Lua engine with a live state.
inline CCLuaEngine* InstalledLuaEngine() {
    CCLuaEngine* engine =
        dynamic_cast<CCLuaEngine*>(CCScriptEngineManager::sharedManager()->getScriptEngine());
    return engine && engine->getLuaState() ? engine : nullptr;
}

// Calls the function of a handler id; nothing for 0.
template <typename... Args>
void CallScriptFunction(int handler, const char* debugName, const char* format, Args... args) {
    CCLuaEngine* engine = handler ? InstalledLuaEngine() : nullptr;
    if (!engine) return;
    lua_State* L = engine->getLuaState();
    const int top = lua_gettop(L);
    if (engine->pushFunction(handler)) engine->CallFunctionInStackTop(debugName, format, args...);
    lua_settop(L, top);
}

// Calls the member of the table behind a handle, read without metamethods;
// nothing for handle 0. A member that is no function (nil, or reachable only
// through __index) is not called: the engine logs that the stack top is not
// a function, naming the debug name, so a misspelt member shows in the log.
template <typename... Args>
void CallScriptTableMember(int tableHandle, const char* member, const char* debugName,
                           const char* format, Args... args) {
    CCLuaEngine* engine = tableHandle ? InstalledLuaEngine() : nullptr;
    if (!engine) return;
    lua_State* L = engine->getLuaState();
    const int top = lua_gettop(L);
    engine->PushMemberInTableHandle(tableHandle, member);
    engine->CallFunctionInStackTop(debugName, format, args...);
    lua_settop(L, top);
}

// Lets go of a table handle; nothing for 0.
inline void RemoveScriptTable(int tableHandle) {
    CCLuaEngine* engine = tableHandle ? InstalledLuaEngine() : nullptr;
    if (engine) engine->RemoveTableHandle(tableHandle);
}

}  // namespace kite
