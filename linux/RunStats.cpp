#include "linux/RunStats.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "kite/cocoa/CCObjectCount.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/HostRunLoop.h"
#include "kite/script_support/CCScriptSupport.h"
#include "linux/EventScript.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/tolua_fix.h"

namespace kite {

namespace {

// Resident pages from /proc/self/statm, in KiB; -1 when it cannot be read.
long ResidentKiB() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file) return -1;
    long size = 0, resident = -1;
    if (std::fscanf(file, "%ld %ld", &size, &resident) != 2) resident = -1;
    std::fclose(file);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void LogStats() {
    int refs = -1;
    // The installed engine, not a new one: a run without scripts has no refs.
    CCScriptEngineProtocol* installed = CCScriptEngineManager::sharedManager()->getScriptEngine();
    CCLuaEngine* engine = installed && installed->getScriptType() == 1 ? static_cast<CCLuaEngine*>(installed) : nullptr;
    if (lua_State* L = engine ? engine->getLuaState() : nullptr) {
        lua_gc(L, LUA_GCCOLLECT, 0);
        refs = toluafix_live_refs(L);
    }
    CCLog(kLogInfo, "kite: stats frame=%" PRIu64 " objects=%u refs=%d rss_kb=%ld",
          static_cast<uint64_t>(HostRunLoop::main().tickCount()), CCLiveObjectCount(), refs, ResidentKiB());
}

}  // namespace

void RegisterStatsVerb() {
    EventScript::RegisterVerb("stats", [](const std::string& args, EventScript::Action* action, std::string* error) {
        if (!args.empty()) {
            *error = "takes no arguments";
            return false;
        }
        *action = LogStats;
        return true;
    });
}

}  // namespace kite
