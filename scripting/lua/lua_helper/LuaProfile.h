// LuaProfile: how long the scripts' Lua functions run and how often they are
// called, through the debug hook (call and return events only).
//
// On each call of a Lua-kind function (not native functions, not main chunks)
// the hook opens a record stamped with the process-wide profiler timer; on its
// return the record closes and its milliseconds and one call are added to the
// result keyed by short source and defining line ("%s%d"). Nested calls count
// in their callers' totals.
//
// LuaJIT calls hooks only from interpreted code, so profiling flushes compiled
// code and switches the JIT off until it ends. Calls whose return never comes
// (errors, yields, tail calls that replaced them) are closed as ending at the
// next return that shows they are gone, so their callers keep being counted.
//
// The results and the open calls are one set for the process (the hook has no
// user data); one engine profiles at a time. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "lua.hpp"

namespace kite {

struct CallFuncInfo {
    std::string source;
    int32_t line = 0;
    int32_t total_time = 0;
    int32_t start_time = 0;
    int32_t call_count = 0;
};

class LuaProfile {
public:
    // Resets the profiler timer.
    LuaProfile();
    ~LuaProfile() = default;
    LuaProfile(const LuaProfile&) = delete;
    LuaProfile& operator=(const LuaProfile&) = delete;

    void Init(lua_State* L) { m_state = L; }
    // Clears the results and hooks calls and returns of the state.
    void StartProfile();
    // Unhooks, logs the results (when profiling was on) and clears them.
    void EndProfile();
    // Unhooks, clears the results and forgets the state.
    void Stop();
    void SetHooksFlag(int mask);
    // A level-4 "lua" line "[profile] N functions", then one line per result
    // in key order.
    void PrintProfiles();

    lua_State* GetState() const { return m_state; }
    bool IsRunning() const { return m_running; }
    // The results so far, keyed by short source and defining line.
    static const std::map<std::string, CallFuncInfo>& Results();

private:
    void SetJit(bool on);

    lua_State* m_state = nullptr;
    bool m_running = false;
};

}  // namespace kite
