// Every bound row as a hostile script calls it. The rows come from the
// binding tables (scripting/lua/kite_support/generated/fuzz/rows.inc, which
// the generator writes), so a row bound later joins by being in a table.
// The input is a program: each step calls a row, drains the autorelease
// pool, draws a frame, or lets a kept object go. A call's arguments are of
// the right type or of a wrong one, each picked by the input: freed boxes,
// nil, objects of sibling classes, NaN, infinities, 2^53, negative and huge
// counts, empty and huge texts, handlers that fail or collect. Objects the
// rows make are kept in a pool of slots for later calls. Every call runs
// in a protected call: a Lua error is an answer; a crash, a sanitizer
// report, a leak or an oversized allocation is a finding.
// Seeds: programs that make objects of the bound classes and call rows
// over them, and the reproducers of faults found (named finding-...).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_stage.h"
#include "fuzz/fuzz_target.h"
#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/resource/CCResService.h"
#include "kite/script_support/CCScriptSupport.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/LuaBindingPackages.h"
#include "tests/support/test_application.h"
#include "tolua++.h"

namespace {

struct Row {
    const char* cls;     // empty for a global function
    const char* name;
    int isStatic;        // the class table comes first
    const char* params;  // n b s o:T v:T h t p, separated by '|'
};

const Row kRows[] = {
#include "scripting/lua/kite_support/generated/fuzz/rows.inc"
};
constexpr size_t kRowCount = sizeof kRows / sizeof kRows[0];
constexpr int kSlots = 16;
constexpr int kMaxSteps = 64;

// The values a step draws from, made once in the state.
const char kValues[] = R"LUA(
local huge = string.rep("x", 65536)
return {
  numbers = { 0, 1, -1, 0.5, -3.9, 0 / 0, 1 / 0, -1 / 0, 2 ^ 53, 4294967295, 2 ^ 31, -2 ^ 31,
              2 ^ 24 + 1, 1e300, -1e300, 16384, 65536, 3, 7, 255, 256 },
  strings = { "", "a", huge, "../../outside.png", "%s%s%s%n", "tex.png", "a\0b", "  ", "12" },
  handlers = {
    function() end,
    function() error("a handler's error") end,
    function(...) collectgarbage() return ... end,
  },
}
)LUA";

void Quiet(int, const char*, void*) {}

struct State {
    lua_State* L = nullptr;
    int values = LUA_NOREF;  // registry ref of the table above
    int pool = LUA_NOREF;    // registry ref of the slots
    std::vector<std::vector<char>> records;  // zeroed memory of value boxes
    size_t nextRecord = 0;
};

State& Engine() {
    static State state = [] {
        State s;
        kite::CCSetLogObserver(&Quiet, nullptr);
        const std::string root = kite::fuzz::ScratchRoot();
        kite::PlatformPaths::SetCachesPath(root);
        kite::test::UseDataFolder(root);
        kite::fuzz::HeadlessStage();
        if (kite::ResService* resources = kite::ResService::sharedResService()) resources->SetGameRootPath(root + "/");
        kite::RegisterBindingPackages();
        kite::CCLuaEngine* engine = kite::CCLuaEngine::defaultEngine();
        kite::CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        s.L = engine->getLuaState();
        if (luaL_loadbuffer(s.L, kValues, std::strlen(kValues), "=fuzz_values") != 0 ||
            lua_pcall(s.L, 0, 1, 0) != 0) {
            std::fprintf(stderr, "fuzz_bindings: %s\n", lua_tostring(s.L, -1));
            std::abort();
        }
        s.values = luaL_ref(s.L, LUA_REGISTRYINDEX);
        s.records.assign(64, std::vector<char>(512, 0));
        return s;
    }();
    return state;
}

// Pushes values[field][1 + pick % #]; nil when the list is empty.
void PushListed(State& s, const char* field, uint8_t pick) {
    lua_rawgeti(s.L, LUA_REGISTRYINDEX, s.values);
    lua_getfield(s.L, -1, field);
    const int n = static_cast<int>(lua_objlen(s.L, -1));
    lua_rawgeti(s.L, -1, n ? 1 + pick % n : 1);
    lua_replace(s.L, -3);
    lua_pop(s.L, 1);
}

void PushSlot(State& s, int slot) {
    lua_rawgeti(s.L, LUA_REGISTRYINDEX, s.pool);
    lua_rawgeti(s.L, -1, 1 + slot % kSlots);
    lua_remove(s.L, -2);
}

bool IsRegistered(lua_State* L, const char* type) {
    luaL_getmetatable(L, type);
    const bool known = lua_istable(L, -1);
    lua_pop(L, 1);
    return known;
}

// A box of `type` whose object is gone, as the script host leaves one.
void PushFreedBox(State& s, const std::string& type) {
    if (!IsRegistered(s.L, type.c_str())) {
        lua_pushnil(s.L);
        return;
    }
    std::vector<char>& record = s.records[s.nextRecord++ % s.records.size()];
    std::memset(record.data(), 0, record.size());
    tolua_pushusertype(s.L, record.data(), type.c_str());
    *static_cast<void**>(lua_touserdata(s.L, -1)) = nullptr;
}

// A value of `type`: the three that are objects through their makers, a
// record that holds objects (the Bezier configuration's points) made by its
// class, any other record as zeroed memory.
void PushValue(State& s, const std::string& type, kite::fuzz::FuzzInput& in) {
    if (type == "ccBezierConfig") {
        lua_getglobal(s.L, "ccBezierConfig");
        if (lua_pcall(s.L, 0, 1, 0) != 0) {
            lua_pop(s.L, 1);
            lua_pushnil(s.L);
        }
        return;
    }
    const char* maker = type == "CCPoint" ? "ccp" : type == "CCSize" ? "CCSizeMake" : type == "CCRect" ? "CCRectMake"
                                                                                                       : nullptr;
    if (maker) {
        lua_getglobal(s.L, maker);
        const int n = type == "CCRect" ? 4 : 2;
        for (int i = 0; i < n; ++i) PushListed(s, "numbers", in.Byte());
        if (lua_pcall(s.L, n, 1, 0) != 0) {
            lua_pop(s.L, 1);
            lua_pushnil(s.L);
        }
        return;
    }
    if (!IsRegistered(s.L, type.c_str())) {
        lua_pushnil(s.L);
        return;
    }
    std::vector<char>& record = s.records[s.nextRecord++ % s.records.size()];
    std::memset(record.data(), 0, record.size());
    tolua_pushusertype(s.L, record.data(), type.c_str());
}

// One argument for a parameter of kind `kind`: mostly of its type, else
// nil, a kept object or a value of another type.
void PushArgument(State& s, const std::string& kind, kite::fuzz::FuzzInput& in) {
    const uint8_t how = in.Byte();
    const uint8_t pick = in.Byte();
    switch (how % 10) {
        case 7:
            lua_pushnil(s.L);
            return;
        case 8:
            PushSlot(s, pick);
            return;
        case 9:
            if (pick & 1) PushListed(s, "numbers", pick >> 1);
            else PushListed(s, "strings", pick >> 1);
            return;
        default:
            break;
    }
    const char k = kind.empty() ? 'n' : kind[0];
    const std::string type = kind.size() > 2 ? kind.substr(2) : std::string();
    switch (k) {
        case 'n':
            if (how % 10 == 6) lua_pushnumber(s.L, static_cast<lua_Number>(static_cast<int8_t>(pick)));
            else PushListed(s, "numbers", pick);
            return;
        case 'b':
            lua_pushboolean(s.L, pick & 1);
            return;
        case 's':
            if (how % 10 == 6) {
                const std::string bytes = in.Take(pick % 24);
                lua_pushlstring(s.L, bytes.data(), bytes.size());
            } else {
                PushListed(s, "strings", pick);
            }
            return;
        case 'o':
            if (how % 10 < 4) PushSlot(s, pick);
            else if (how % 10 < 6) PushFreedBox(s, type);
            else lua_getglobal(s.L, type.c_str());  // the class table where an object belongs
            return;
        case 'v':
            if (how % 10 < 5) PushValue(s, type, in);
            else PushFreedBox(s, type);
            return;
        case 'h':
            PushListed(s, "handlers", pick);
            return;
        case 't':
            lua_newtable(s.L);
            return;
        default:  // 'p'
            PushSlot(s, pick);
            return;
    }
}

std::vector<std::string> Split(const char* params) {
    std::vector<std::string> out;
    std::string part;
    for (const char* c = params; *c; ++c) {
        if (*c == '|') {
            out.push_back(part);
            part.clear();
        } else {
            part += *c;
        }
    }
    if (!part.empty()) out.push_back(part);
    return out;
}

// Pushes a self for a member of `cls`: a kept object of the class when one
// is in the slots, else whatever the input picks.
void PushSelf(State& s, const char* cls, kite::fuzz::FuzzInput& in) {
    const uint8_t how = in.Byte();
    const uint8_t start = in.Byte();
    if (how % 8 < 6) {
        for (int i = 0; i < kSlots; ++i) {
            PushSlot(s, start + i);
            tolua_Error err;
            if (lua_isuserdata(s.L, -1) && tolua_isusertype(s.L, lua_gettop(s.L), cls, 0, &err)) return;
            lua_pop(s.L, 1);
        }
    }
    if (how % 8 == 6) PushFreedBox(s, cls);
    else PushSlot(s, start);
}

void CallRow(State& s, const Row& row, kite::fuzz::FuzzInput& in) {
    lua_State* L = s.L;
    const int top = lua_gettop(L);
    int args = 0;
    if (*row.cls) {
        lua_getglobal(L, row.cls);
        if (!lua_istable(L, -1)) {
            lua_settop(L, top);
            return;
        }
        lua_getfield(L, -1, row.name);
        lua_remove(L, -2);
        if (row.isStatic) {
            lua_getglobal(L, row.cls);
        } else {
            PushSelf(s, row.cls, in);
        }
        args = 1;
    } else {
        lua_getglobal(L, row.name);
    }
    if (!lua_isfunction(L, top + 1)) {
        lua_settop(L, top);
        return;
    }
    for (const std::string& kind : Split(row.params)) {
        PushArgument(s, kind, in);
        ++args;
    }
    // Now and then one argument too many, or one too few.
    const uint8_t shape = in.Byte();
    if (shape == 0xFF) {
        lua_pushnil(L);
        ++args;
    } else if (shape == 0xFE && args > 0) {
        lua_pop(L, 1);
        --args;
    }
    if (lua_pcall(L, args, 1, 0) == 0 && lua_isuserdata(L, -1)) {
        // What a row made is kept for later calls.
        lua_rawgeti(L, LUA_REGISTRYINDEX, s.pool);
        lua_pushvalue(L, -2);
        lua_rawseti(L, -2, 1 + in.Byte() % kSlots);
    }
    lua_settop(L, top);
}

// Each input starts from an empty scene, no kept objects and nothing
// scheduled, and leaves nothing behind.
void Reset(State& s) {
    kite::CCDirector* director = kite::CCDirector::sharedDirector();
    director->resume();
    director->getScheduler()->unscheduleAll();
    director->popToRootScene();
    if (kite::CCScene* scene = director->getRunningScene()) scene->removeAllChildrenWithCleanup(true);
    lua_newtable(s.L);
    if (s.pool != LUA_NOREF) luaL_unref(s.L, LUA_REGISTRYINDEX, s.pool);
    s.pool = luaL_ref(s.L, LUA_REGISTRYINDEX);
    lua_gc(s.L, LUA_GCCOLLECT, 0);
    kite::CCPoolManager::sharedPoolManager()->pop();
}

std::string Program(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

// The index of a row, or 0.
int RowIndex(const char* cls, const char* name) {
    for (size_t i = 0; i < kRowCount; ++i)
        if (!std::strcmp(kRows[i].cls, cls) && !std::strcmp(kRows[i].name, name)) return static_cast<int>(i);
    return 0;
}

// A call step of row `index`, then `rest`.
std::string Call(int index, const std::string& rest) {
    return Program({0, index >> 8, index & 0xFF}) + rest;
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    // Make a sprite and a batch node, keep both, free the sprite, call the
    // batch node with it; draw between.
    const int sprite = RowIndex("CCSprite", "create");
    const int batch = RowIndex("CCSpriteBatchNode", "create");
    const int highest = RowIndex("CCSpriteBatchNode", "highestAtlasIndexInChild");
    const int addChild = RowIndex("CCNode", "addChild");
    std::string program = Call(sprite, Program({0, 0, 0, 0, 0, 1}));
    program += Call(batch, Program({0, 3, 0, 5, 0, 2}));
    program += Call(addChild, Program({0, 2, 0, 1, 0, 0}));
    program += Program({1}) + Program({2});
    program += Call(highest, Program({0, 2, 5, 0, 0}));
    seeds.Add("batch-and-freed-sprite", program);
    // Found by the fuzzer: the box of a withdrawn reference (null) given
    // where a value is read, and an orientation no enumerator names (-3.9
    // is the fifth listed number).
    seeds.Add("finding-withdrawn-value",
              Call(RowIndex("", "__CCPointApplyAffineTransform"), Program({5, 0, 0, 0, 0})));
    const int flip = RowIndex("CCTransitionFlipX", "create");
    const int scene = RowIndex("CCScene", "create");
    const int replace = RowIndex("CCDirector", "replaceScene");
    seeds.Add("finding-flip-orientation",
              Call(scene, Program({0, 0})) + Call(flip, Program({0, 3, 0, 0, 0, 4, 0, 1})) +
                  Call(replace, Program({0, 0, 0, 1, 0})) + Program({2, 2}));
    // Every row once, with its arguments of the right type.
    for (size_t start = 0; start < kRowCount; start += 32) {
        std::string all;
        for (size_t i = start; i < start + 32 && i < kRowCount; ++i)
            all += Call(static_cast<int>(i), std::string(24, static_cast<char>(i % 5)));
        seeds.Add("rows-" + std::to_string(start), all);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    State& s = Engine();
    Reset(s);
    kite::fuzz::FuzzInput in(data, size);
    for (int step = 0; step < kMaxSteps && in.remaining() > 0; ++step) {
        switch (in.Byte() % 6) {
            case 1:
                kite::CCPoolManager::sharedPoolManager()->pop();
                break;
            case 2:
                kite::fuzz::StepFrame();
                break;
            case 3: {
                // A kept object let go: its box goes at the next collection.
                lua_rawgeti(s.L, LUA_REGISTRYINDEX, s.pool);
                lua_pushnil(s.L);
                lua_rawseti(s.L, -2, 1 + in.Byte() % kSlots);
                lua_pop(s.L, 1);
                lua_gc(s.L, LUA_GCCOLLECT, 0);
                break;
            }
            default: {
                const size_t hi = in.Byte();
                const size_t lo = in.Byte();
                CallRow(s, kRows[((hi << 8) | lo) % kRowCount], in);
                break;
            }
        }
    }
    Reset(s);
    return 0;
}
