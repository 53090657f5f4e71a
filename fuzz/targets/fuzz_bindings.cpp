// Every bound row as a hostile script calls it. The rows come from the
// binding tables (scripting/lua/kite_support/generated/fuzz/rows.inc, which
// the generator writes), so a row bound later joins by being in a table.
// The input is a program: each step calls a row, drains the autorelease
// pool, draws a frame, or lets a kept object go. A call's arguments are of
// the right type or of a wrong one, each picked by the input: freed boxes,
// nil, objects of sibling classes, NaN, infinities, 2^53, negative and huge
// counts, empty and huge texts, handlers that fail or collect, handlers that
// call back into the engine (a row of the object they were called for, so a
// control's handler sets its own value, an item activates itself, a state
// machine changes state), handlers that drop their object (removed from
// its parent, let go of by the slots, collected) and handlers that move
// their node or its ancestors in the tree (removed, unlinked, linked or
// added under one another, circles among them). Objects the rows make are
// kept in a pool of slots for later calls. Every call runs in a protected
// call: a Lua error is an answer; a crash, a sanitizer report, a leak or an
// oversized allocation is a finding.
// The picture named in the text list is a real file in the scratch folder,
// so rows that make sprites, sliders and joysticks from files build them.
// What would leave the process goes to stand-ins: the network manager's and
// the HTTP manager's addresses become loopback on a port held closed, paths
// that rows write to (cookies, downloads, resized pictures) become names in
// the scratch folder, sound plays on OpenAL Soft's null output, and the
// channel adapter is a front that answers without a channel kit.
// Seeds: programs that make objects of the bound classes and call rows
// over them, and the reproducers of faults found (named finding-...).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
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
#include "kite/platform/linux/ImageCodec.h"
#include "kite/resource/CCResService.h"
#include "kite/script_support/CCScriptSupport.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/LuaBindingPackages.h"
#include "scripting/lua/kite_support/custom/PlatformAdapterFront.h"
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
// How deep the fuzzer's own handlers call back into the engine. The engine
// answers a script that recurses without end with a Lua error; this keeps
// the inputs' time on the rows rather than on deep handler chains.
constexpr int kMaxReentry = 3;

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
    function(...) return fuzz_reenter(...) end,
    function(...) return fuzz_drop(...) end,
    function(...) return fuzz_reparent(...) end,
  },
}
)LUA";

// The stand-ins, over the class tables once the packages are open: each
// wrapped row gets its arguments with what would leave the process
// replaced, values of other types passed on for the row's own checks.
// `scratch` is the scratch folder, `closed` a loopback port held closed.
const char kStandIns[] = R"LUA(
local scratch, closed = ...
local function named(v)
  if type(v) ~= "string" and type(v) ~= "number" then return v end
  return (tostring(v):gsub("[^%w]", "_"):sub(1, 32))
end
local function placed(v)
  if type(v) ~= "string" and type(v) ~= "number" then return v end
  return scratch .. "/written/" .. named(v)
end
local function host(v)
  if type(v) == "number" then return 2130706433 end
  if type(v) == "string" then return "127.0.0.1" end
  return v
end
local function port(v) return type(v) == "number" and closed or v end
local function brief(v) return type(v) == "number" and v > 200 and 200 or v end
local function boxed(v)
  if type(v) ~= "userdata" or tolua.type(v) ~= "CCString" or tolua.isnull(v) then return v end
  return CCString:create(placed(v:getCString()))
end
local function url(v)
  if type(v) ~= "string" and type(v) ~= "number" then return v end
  return "http://127.0.0.1:" .. closed .. "/" .. named(v)
end
-- fixes[class][name][position] = replacement; position 1 is self or the
-- class table.
local fixes = {
  CCNetManager = {
    Listen = {[2] = function(v) return type(v) == "number" and 0 or v end,
              [4] = function(v) return (type(v) == "string" or type(v) == "number") and "127.0.0.1" or v end},
    Connect = {[2] = host, [3] = port, [4] = brief},
    ConnectAsyn = {[2] = host, [3] = port, [4] = brief},
  },
  HttpManager = {
    SetUrl = {[2] = url},
    SetUploadFilePath = {[3] = placed},
    SetDownloadPath = {[2] = placed},
  },
  CCookieManager = {
    CreateCookie = {[2] = named, [3] = placed},
    WriteAllCookie = {[2] = placed},
    WriteSingleCookie = {[2] = named, [4] = placed},
  },
  ImagePicker = {ResizeJpegImage = {[3] = boxed}},
}
for cls, rows in pairs(fixes) do
  local class = _G[cls]
  for name, fix in pairs(rows) do
    local row = class and class[name]
    if type(row) == "function" then
      class[name] = function(...)
        local n, a = select("#", ...), {...}
        for i, f in pairs(fix) do if i <= n then a[i] = f(a[i]) end end
        return row(unpack(a, 1, n))
      end
    end
  end
end
)LUA";

// The channel adapter's front without a channel kit: what a kit would
// answer, nothing leaving the process.
class StandInFront : public kite::PlatformAdapterFront {
protected:
    void SetPayInfo(int, int, int, int, int, int, const char*, const char*, const char*, const char*, float,
                    const char*, const char*, const char*, const char*, const char*) override {}
    void SetUserInfo(int, int, int, const char*, const char*, const char*, const char*, int,
                     const char*) override {}
    std::string OpenPay() override { return std::string(); }
    std::string OpenUserPanel() override { return std::string(); }
    std::string GetPlatformAppId() override { return "fuzz"; }
    std::string GetChannelId() override { return "0"; }
    void SendStatistic(int, const char*) override {}
};

// A loopback port bound and never listened on, held for the process's life:
// a connection to it is refused at once, and nothing else can take it.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::perror("fuzz_bindings: no closed port");
        std::abort();
    }
    return ntohs(addr.sin_port);
}

void Quiet(int, const char*, void*) {}

struct State {
    lua_State* L = nullptr;
    int values = LUA_NOREF;  // registry ref of the table above
    int pool = LUA_NOREF;    // registry ref of the slots
    std::vector<std::vector<char>> records;  // zeroed memory of value boxes
    size_t nextRecord = 0;
    kite::fuzz::FuzzInput* input = nullptr;  // the running input, for the handlers
    int depth = 0;                           // handler calls into the engine now open
};

int Reenter(lua_State* L);
int Drop(lua_State* L);
int Reparent(lua_State* L);

// A file the engine reads, made before the first input.
void WritePicture(const std::string& name) {
    std::vector<uint8_t> pixels(16 * 16 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37);
    std::vector<uint8_t> png;
    if (!kite::EncodePng(pixels.data(), 16, 16, true, &png)) std::abort();
    kite::fuzz::WriteScratchFile(name, std::string(png.begin(), png.end()));
}

void RunChunk(lua_State* L, const char* chunk, const char* name, int args) {
    if (luaL_loadbuffer(L, chunk, std::strlen(chunk), name) != 0) std::abort();
    lua_insert(L, -1 - args);
    if (lua_pcall(L, args, 1, 0) != 0) {
        std::fprintf(stderr, "fuzz_bindings: %s\n", lua_tostring(L, -1));
        std::abort();
    }
}

State& Engine() {
    static State state = [] {
        State s;
        kite::CCSetLogObserver(&Quiet, nullptr);
        const std::string root = kite::fuzz::ScratchRoot();
        // Sound plays on no device; requests go nowhere but where the
        // stand-ins point them.
        const std::string alsoft = kite::fuzz::WriteScratchFile("alsoft.conf", "[general]\ndrivers = null\n");
        setenv("ALSOFT_CONF", alsoft.c_str(), 1);
        for (const char* proxy : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(proxy);
        WritePicture("tex.png");
        ::mkdir((root + "/written").c_str(), 0700);
        kite::PlatformPaths::SetCachesPath(root);
        kite::test::UseDataFolder(root);
        kite::fuzz::HeadlessStage();
        if (kite::ResService* resources = kite::ResService::sharedResService()) resources->SetGameRootPath(root + "/");
        static StandInFront front;
        kite::PlatformAdapterFront::Register(&front);
        kite::RegisterBindingPackages();
        kite::CCLuaEngine* engine = kite::CCLuaEngine::defaultEngine();
        kite::CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        engine->SetCookiePath(root.c_str());
        s.L = engine->getLuaState();
        lua_register(s.L, "fuzz_reenter", Reenter);
        lua_register(s.L, "fuzz_drop", Drop);
        lua_register(s.L, "fuzz_reparent", Reparent);
        RunChunk(s.L, kValues, "=fuzz_values", 0);
        s.values = luaL_ref(s.L, LUA_REGISTRYINDEX);
        lua_pushstring(s.L, root.c_str());
        lua_pushinteger(s.L, ClosedPort());
        RunChunk(s.L, kStandIns, "=fuzz_stand_ins", 2);
        lua_pop(s.L, 1);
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

// Calls `row`; a member's self is the value at `self` when that is given,
// else one PushSelf picks.
void CallRow(State& s, const Row& row, kite::fuzz::FuzzInput& in, int self = 0) {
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
        } else if (self != 0) {
            lua_pushvalue(L, self);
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

// The object a handler acts on: the first of its arguments that is a box
// of a bound class, else a kept one; its stack index, or 0.
int HandlerObject(State& s, lua_State* L, kite::fuzz::FuzzInput& in) {
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i)
        if (lua_isuserdata(L, i) && !lua_islightuserdata(L, i) && lua_getmetatable(L, i)) {
            lua_pop(L, 1);
            return i;
        }
    PushSlot(s, in.Byte());
    if (lua_isuserdata(L, -1)) return lua_gettop(L);
    lua_pop(L, 1);
    return 0;
}

// fuzz_reenter(...): a handler calling back into the engine, as scripts'
// handlers do: a row of its object's class with that object as self (a
// control's setter, an item's activate, a state machine's change), or any
// row when the object has none.
int Reenter(lua_State* L) {
    State& s = Engine();
    // The rows run on the main state: a handler on another thread is left be.
    if (!s.input || s.depth >= kMaxReentry || L != s.L) return 0;
    kite::fuzz::FuzzInput& in = *s.input;
    const int object = HandlerObject(s, L, in);
    const size_t start = ((size_t{in.Byte()} << 8) | in.Byte()) % kRowCount;
    const Row* chosen = nullptr;
    for (size_t i = 0; object && !chosen && i < kRowCount; ++i) {
        const Row& row = kRows[(start + i) % kRowCount];
        tolua_Error err;
        if (*row.cls && !row.isStatic && tolua_isusertype(L, object, row.cls, 0, &err)) chosen = &row;
    }
    ++s.depth;
    if (chosen) CallRow(s, *chosen, in, object);
    else CallRow(s, kRows[start], in);
    --s.depth;
    return 0;
}

// fuzz_drop(...): a handler letting go of its object: removed from its
// parent when it is a node, gone from the slots, and a collection.
int Drop(lua_State* L) {
    State& s = Engine();
    if (!s.input || L != s.L) return 0;
    const int object = HandlerObject(s, L, *s.input);
    if (!object) return 0;
    tolua_Error err;
    if (tolua_isusertype(L, object, "CCNode", 0, &err)) {
        lua_getfield(L, object, "removeFromParentAndCleanup");
        lua_pushvalue(L, object);
        lua_pushboolean(L, 1);
        if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, s.pool);
    for (int i = 1; i <= kSlots; ++i) {
        lua_rawgeti(L, -1, i);
        const bool same = lua_rawequal(L, -1, object) != 0;
        lua_pop(L, 1);
        if (same) {
            lua_pushnil(L);
            lua_rawseti(L, -2, i);
        }
    }
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

// o:name(...) for a Lua function `invoke(o, name, ...)`: a freed box or a
// missing member is an error inside the protected call.
const char kInvoke[] = "local o, name = ... return o[name](select(3, ...))";

// Pushes the first result of object:name(args) (the `args` values on the
// top), or nil when the call fails.
void Invoke(lua_State* L, int object, const char* name, int args) {
    static int invoke = LUA_NOREF;
    if (invoke == LUA_NOREF) {
        if (luaL_loadstring(L, kInvoke) != 0) std::abort();
        invoke = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    const int first = lua_gettop(L) - args + 1;
    lua_rawgeti(L, LUA_REGISTRYINDEX, invoke);
    lua_pushvalue(L, object);
    lua_pushstring(L, name);
    lua_pushvalue(L, object);
    for (int i = 0; i < args; ++i) lua_pushvalue(L, first + i);
    if (lua_pcall(L, 3 + args, 1, 0) != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    lua_insert(L, first);
    lua_settop(L, first);
}

// fuzz_reparent(...): a handler moving its node in the tree, as scripts'
// handlers do, while the engine is inside an event of that node (its entry
// or exit, say): the node, one of up to three of its ancestors or the
// running scene is removed, unlinked, linked to another of them, given
// another as a child (its own ancestor among the choices, which the engine
// refuses) or loses its children.
int Reparent(lua_State* L) {
    State& s = Engine();
    if (!s.input || s.depth >= kMaxReentry || L != s.L) return 0;
    kite::fuzz::FuzzInput& in = *s.input;
    const int top = lua_gettop(L);
    const int object = HandlerObject(s, L, in);
    tolua_Error err;
    if (!object || !tolua_isusertype(L, object, "CCNode", 0, &err)) {
        lua_settop(L, top);
        return 0;
    }
    int nodes[5] = {object};
    int count = 1;
    while (count < 4) {
        Invoke(L, nodes[count - 1], "getParent", 0);
        if (!lua_isuserdata(L, -1)) break;
        nodes[count++] = lua_gettop(L);
    }
    lua_getglobal(L, "CCDirector");
    Invoke(L, lua_gettop(L), "sharedDirector", 0);
    Invoke(L, lua_gettop(L), "getRunningScene", 0);
    if (lua_isuserdata(L, -1)) nodes[count++] = lua_gettop(L);
    const int a = nodes[in.Byte() % count];
    const int b = nodes[in.Byte() % count];
    const uint8_t op = in.Byte() % 6;
    ++s.depth;
    switch (op) {
        case 0:
            lua_pushboolean(L, in.Flag());
            Invoke(L, a, "removeFromParentAndCleanup", 1);
            break;
        case 1:
            lua_pushnil(L);
            Invoke(L, a, "setParent", 1);
            break;
        case 2:
            lua_pushvalue(L, b);
            Invoke(L, a, "setParent", 1);
            break;
        case 3:
            lua_pushvalue(L, b);
            Invoke(L, a, "addChild", 1);
            break;
        case 4:
            lua_pushboolean(L, in.Flag());
            Invoke(L, a, "removeAllChildrenWithCleanup", 1);
            break;
        default:
            lua_pushvalue(L, b);
            lua_pushboolean(L, in.Flag());
            Invoke(L, a, "removeChild", 2);
            break;
    }
    --s.depth;
    lua_settop(L, top);
    return 0;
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
    // Found by the fuzzer: a label of the text "12" at the font size 16384
    // (the ninth listed text, the sixteenth listed number) asked for a
    // bitmap of over a gigabyte.
    seeds.Add("finding-text-bitmap",
              Call(RowIndex("CCLabelTTF", "create"), Program({0, 8, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
    // Found by the fuzzer: a script's release of a value Lua's collector
    // owns (a size, from the first listed numbers) freed it, and the
    // collection freed it again.
    seeds.Add("finding-release-owned-value",
              Call(RowIndex("", "CCSizeMake"), Program({0, 0, 0, 0, 0, 0})) +
                  Call(RowIndex("CCObject", "release"), Program({0, 0, 0})) + Program({3, 0, 1}));
    // A handler that moves its node or an ancestor while the engine is in
    // the node's event: its entry, as the scene it is in starts to run, and
    // its exit, as its parent leaves that scene. Each (op, a, b) of
    // fuzz_reparent: a and b index the node, its parent, the scene and the
    // running scene.
    {
        const int node = RowIndex("CCNode", "create");
        const int director = RowIndex("CCDirector", "sharedDirector");
        const int runWith = RowIndex("CCDirector", "runWithScene");
        const int handler = RowIndex("CCNode", "registerScriptHandler");
        const int leave = RowIndex("CCNode", "removeFromParentAndCleanup");
        const int kReparent = 5;  // the sixth listed handler
        // Slots: 0 the parent, 1 the node, 2 the director, 3 the scene; the
        // parent in the scene, the node in the parent, its handler set.
        // The next frame runs the scene (and drains the pool, which held
        // them until the tree did).
        const std::string stage =
            Call(node, Program({0, 0})) + Call(node, Program({0, 1})) + Call(director, Program({0, 2})) +
            Call(scene, Program({0, 3})) + Call(runWith, Program({0, 2, 0, 3, 0})) +
            Call(addChild, Program({0, 3, 0, 0, 0})) + Call(addChild, Program({0, 0, 0, 1, 0})) +
            Call(handler, Program({0, 1, 0, kReparent, 0}));
        const int pairs[][2] = {{0, 1}, {1, 0}, {2, 0}, {0, 3}};
        for (int op = 0; op < 6; ++op) {
            for (const auto& pair : pairs) {
                // The handler's node is the kept object of slot 1 (its event
                // names no node), then its moves.
                const std::string moves = Program({1, pair[0], pair[1], op, 1});
                const std::string name = std::to_string(op) + "-" + std::to_string(pair[0]) + std::to_string(pair[1]);
                seeds.Add("reparent-on-enter-" + name, stage + Program({2}) + moves + Program({2, 2}));
                // The tree the only owner (the pool drained first): a node
                // its handler frees is not used after.
                seeds.Add("reparent-owned-on-enter-" + name, stage + Program({1, 2}) + moves + Program({2, 2}));
                // Here the entry's moves leave the tree as it is (the scene's
                // link set to none, which it is).
                seeds.Add("reparent-on-exit-" + name, stage + Program({2}) + Program({1, 2, 1, 1, 1}) +
                                                          Call(leave, Program({0, 0, 0, 1, 0})) + moves +
                                                          Program({2, 2}));
            }
        }
    }
    // Releases and autoreleases inside handlers, of references the script
    // never took: the handler's own object, the node it was called for, an
    // ancestor of a node. A handler's fuzz_reenter picks the first row of
    // its object's class from the start it reads, and every object is a
    // CCObject, so the start of CCObject's release or autorelease picks that
    // row. Each program first keeps the director (slot 0) and a scene of its
    // own (slot 1), which it pushes and shows for a frame (an earlier input
    // may have ended the one the stage ran), and adds a node (slot 2) to the
    // scene; bytes a handler reads follow the step whose call runs it.
    // The tap handler's program comes first: it runs no action, and every
    // one of these leaves its director to end at the reset after it, so the
    // two that run actions start on a fresh director, whose action manager
    // ticks (a reset unschedules everything the old one scheduled).
    {
        const int release = RowIndex("CCObject", "release");
        const int autorelease = RowIndex("CCObject", "autorelease");
        const int addChildOne = RowIndex("CCNode", "addChild");
        const int nodeCreate = RowIndex("CCNode", "create");
        const int runAction = RowIndex("CCNode", "runAction");
        const auto start = [](int row) { return Program({row >> 8, row & 0xFF}); };
        // The fourth listed handler is fuzz_reenter.
        const int reenter = 3;
        const std::string stage = Program({2}) + Call(RowIndex("CCDirector", "sharedDirector"), Program({0, 0})) +
                                  Call(RowIndex("CCScene", "create"), Program({0, 1})) +
                                  Call(RowIndex("CCDirector", "pushScene"), Program({0, 0, 0, 1, 0})) +
                                  Program({2}) + Call(nodeCreate, Program({0, 2})) +
                                  Call(addChildOne, Program({0, 1, 0, 2, 0}));
        // A menu item (slot 7) in a menu (slot 8) on the scene releases
        // itself in its tap handler, then the menu, its parent, does.
        const int item = RowIndex("CCMenuItemFont", "create");
        seeds.Add("release-item-in-tap-handler",
                  stage + Call(item, Program({0, 1, 0, 7})) +
                      Call(RowIndex("CCMenu", "createWithItem"), Program({0, 7, 0, 8})) +
                      Call(addChildOne, Program({0, 1, 0, 8, 0})) +
                      Call(RowIndex("CCMenuItem", "registerScriptTapHandler"), Program({0, 7, 0, reenter, 0})) +
                      Program({1}) + Call(RowIndex("CCMenuItem", "activate"), Program({0, 7, 0, 7})) +
                      start(release) + Program({0}) + Call(RowIndex("CCMenuItem", "activate"), Program({0, 7, 0, 8})) +
                      start(release) + Program({0, 2, 2}));
        // A CCCallFunc run by the node (slot 3, its run in slot 4) releases
        // itself (read from slot 3) once the drain left the manager the only
        // holder; the frame then draws.
        seeds.Add("release-own-callfunc",
                  stage + Call(RowIndex("CCCallFunc", "create"), Program({0, reenter, 0, 3})) +
                      Call(runAction, Program({0, 2, 0, 3, 0, 4})) + Program({1, 2, 3}) + start(release) +
                      Program({0, 2, 2}));
        // A CCCallFuncN autoreleases the node it is called with: the drain
        // would take the scene's reference.
        seeds.Add("autorelease-handler-node",
                  stage + Call(RowIndex("CCCallFuncN", "create"), Program({0, reenter, 0, 3})) +
                      Call(runAction, Program({0, 2, 0, 3, 0, 4})) + Program({1, 2}) + start(autorelease) +
                      Program({0, 5, 1, 2, 2}));
        // A function scheduled every frame (first called on the second)
        // releases the parent (slot 2) of a child (slot 5), then autoreleases
        // it; the child is drawn through it.
        seeds.Add("release-ancestor-in-schedule",
                  stage + Call(nodeCreate, Program({0, 5})) + Call(addChildOne, Program({0, 2, 0, 5, 0})) +
                      Call(RowIndex("CCDirector", "getScheduler"), Program({0, 0, 0, 6})) +
                      Call(RowIndex("CCScheduler", "scheduleScriptFunc"), Program({0, 6, 0, reenter, 0, 0, 0, 0, 0})) +
                      Program({1, 2, 2, 2}) + start(release) + Program({0, 2, 2}) + start(autorelease) +
                      Program({0, 6, 1}));
    }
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
    s.input = &in;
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
    // Handlers the engine still holds may run in the reset's frames: they
    // find no input and do nothing.
    s.input = nullptr;
    Reset(s);
    return 0;
}
