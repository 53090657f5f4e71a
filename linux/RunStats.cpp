/*
 * Registers the events file's "stats" verb. Its action collects Lua garbage, then logs the frame
 * driver's tick, the live engine object count, the held script references and the resident memory
 * in one line.
 */
#include "linux/RunStats.h"

#include <cinttypes>
#include <string>

#include "kite/cocoa/CCObjectCount.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/platform/linux/HostRunLoop.h"
#include "kite/script_support/CCScriptSupport.h"
#include "linux/EventScript.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/tolua_fix.h"

namespace kite {

namespace {

void LogStats() {
    int refs = -1;
    // The installed engine, not a new one: a run without scripts has no refs.
    CCScriptEngineProtocol* installed = CCScriptEngineManager::sharedManager()->getScriptEngine();
    // The cast is made only when the engine reports script type 1; any other engine, or none,
    // leaves refs at -1 in the line.
    CCLuaEngine* engine = installed && installed->getScriptType() == 1 ? static_cast<CCLuaEngine*>(installed) : nullptr;
    if (lua_State* L = engine ? engine->getLuaState() : nullptr) {
        // A full collection first, so references held only by unreachable Lua values are dropped
        // before counting.
        lua_gc(L, LUA_GCCOLLECT, 0);
        refs = toluafix_live_refs(L);
    }
    // The heap figure is in bytes; dividing by 1024 gives the kilobytes the line reports.
    CCLog(kLogInfo, "kite: stats frame=%" PRIu64 " objects=%u refs=%d rss_kb=%" PRIu64,
          static_cast<uint64_t>(HostRunLoop::main().tickCount()), CCLiveObjectCount(), refs,
          CCDevice::getHeapAllocateSize() / 1024);
}

}  // namespace

void RegisterStatsVerb() {
    EventScript::RegisterVerb("stats", [](const std::string& args, EventScript::Action* action, std::string* error) {
        // A line such as "stats 5" is refused with this error when the events file is read, not
        // when the frame comes.
        if (!args.empty()) {
            *error = "takes no arguments";
            return false;
        }
        *action = LogStats;
        return true;
    });
}

}  // namespace kite
