#include "scripting/lua/lua_helper/LuaProfile.h"

#include <cstdio>
#include <cstring>
#include <deque>

#include "kite/platform/CCCommon.h"
#include "kite/support/CCTime.h"

namespace kite {

namespace {

// The hook has no user data, so the profiler's state is the process's.
Timer& ProfileTimer() {
    static Timer timer;
    return timer;
}
std::deque<CallFuncInfo> m_call_func_info_current;  // open calls, back = innermost
std::map<std::string, CallFuncInfo> m_call_func_info_finish;

int32_t NowMs() { return static_cast<int32_t>(ProfileTimer().getMilliseconds()); }

bool Matches(const CallFuncInfo& record, const char* source, int line) {
    return record.line == line && record.source == source;
}

void ClearAll() {
    m_call_func_info_current.clear();
    m_call_func_info_finish.clear();
}

// Adds the finished call of the record to the results.
void Finish(const CallFuncInfo& record, int32_t now) {
    char key[256] = {0};
    std::snprintf(key, sizeof key, "%s%d", record.source.c_str(), record.line);
    const int32_t elapsed = now - record.start_time;
    auto found = m_call_func_info_finish.find(key);
    if (found == m_call_func_info_finish.end()) {
        CallFuncInfo result = record;
        result.total_time = elapsed;
        result.call_count = 1;
        m_call_func_info_finish.emplace(key, result);
    } else {
        found->second.call_count += 1;
        found->second.total_time += elapsed;
    }
}

// A script's function. LuaJIT reports some library functions written in its
// own bytecode ("[builtin:len]") as Lua functions defined at line -1; they are
// the library's, not the scripts', and stay out like native ones.
bool IsScriptFunction(const lua_Debug* ar) {
    return ar->what && std::strcmp(ar->what, "Lua") == 0 && ar->linedefined >= 0;
}

void LuaHookCall(lua_Debug* ar) {
    if (!IsScriptFunction(ar)) return;
    CallFuncInfo record;
    record.source = ar->short_src;
    record.line = ar->linedefined;
    record.start_time = NowMs();
    m_call_func_info_current.push_back(record);
}

void LuaHookRet(lua_State* L, lua_Debug* ar) {
    if (!IsScriptFunction(ar)) return;
    const int32_t now = NowMs();
    auto& open = m_call_func_info_current;
    // The nearest open record of the returning function. Records above it
    // belong to calls that left without returning (an error thrown through
    // them, a coroutine that yielded): they end now.
    size_t match = open.size();
    while (match > 0 && !Matches(open[match - 1], ar->short_src, ar->linedefined)) --match;
    if (match == 0) return;  // a call that was never recorded
    while (open.size() > match) {
        Finish(open.back(), now);
        open.pop_back();
    }
    Finish(open.back(), now);
    open.pop_back();

    // A function that ended in a tail call never returns: its frame was
    // replaced. The open records above the caller's live frame are such
    // functions, and end with this return. Native frames between are skipped;
    // with no Lua frame below there is nothing to compare with.
    lua_Debug caller;
    for (int level = 1; lua_getstack(L, level, &caller); ++level) {
        if (!lua_getinfo(L, "S", &caller)) return;
        if (std::strcmp(caller.what, "C") == 0 || (std::strcmp(caller.what, "Lua") == 0 && caller.linedefined < 0))
            continue;
        if (std::strcmp(caller.what, "Lua") != 0) return;
        while (!open.empty() && !Matches(open.back(), caller.short_src, caller.linedefined)) {
            Finish(open.back(), now);
            open.pop_back();
        }
        return;
    }
}

void LuaHook(lua_State* L, lua_Debug* ar) {
    if (!lua_getinfo(L, "Sn", ar)) return;
    switch (ar->event) {
        case LUA_HOOKCALL: LuaHookCall(ar); break;
        case LUA_HOOKRET: LuaHookRet(L, ar); break;
        default: break;  // line, count and tail-return events are not asked for
    }
}

}  // namespace

LuaProfile::LuaProfile() { ProfileTimer().reset(); }

const std::map<std::string, CallFuncInfo>& LuaProfile::Results() { return m_call_func_info_finish; }

void LuaProfile::SetJit(bool on) {
    if (!m_state) return;
    if (on) {
        luaJIT_setmode(m_state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
    } else {
        // Compiled code never calls the hook: drop it and stay interpreted.
        luaJIT_setmode(m_state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
        luaJIT_setmode(m_state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    }
}

void LuaProfile::StartProfile() {
    ClearAll();
    if (!m_state) return;
    SetJit(false);
    SetHooksFlag(LUA_MASKCALL | LUA_MASKRET);
    m_running = true;
}

void LuaProfile::EndProfile() {
    SetHooksFlag(0);
    if (m_running) {
        SetJit(true);
        PrintProfiles();
    }
    m_running = false;
    ClearAll();
}

void LuaProfile::Stop() {
    if (m_state) {
        lua_sethook(m_state, LuaHook, 0, 0);
        if (m_running) SetJit(true);
    }
    m_running = false;
    ClearAll();
    m_state = nullptr;
}

void LuaProfile::SetHooksFlag(int mask) {
    if (!m_state) return;
    lua_sethook(m_state, LuaHook, mask, 0);
}

void LuaProfile::PrintProfiles() {
    char line[512];
    std::snprintf(line, sizeof line, "[profile] %u functions",
                  static_cast<unsigned>(m_call_func_info_finish.size()));
    CCLuaLog(kLogInfo, line);
    for (const auto& entry : m_call_func_info_finish) {
        const CallFuncInfo& r = entry.second;
        std::snprintf(line, sizeof line, "[profile] %s:%d calls=%d total_ms=%d", r.source.c_str(), r.line,
                      r.call_count, r.total_time);
        CCLuaLog(kLogInfo, line);
    }
}

}  // namespace kite
