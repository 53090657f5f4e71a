// LuaProfile: timing of the scripts' Lua functions through the debug hook.
//
// This build keeps the profiled state only and never hooks it; the profiler
// takes this class's place when it lands.
#pragma once

#include "lua.hpp"

namespace kite {

class LuaProfile {
public:
    void Init(lua_State* L) { m_state = L; }
    void StartProfile() {}
    void EndProfile() {}
    // Forgets the state.
    void Stop() { m_state = nullptr; }
    lua_State* GetState() const { return m_state; }

private:
    lua_State* m_state = nullptr;
};

}  // namespace kite
