// Costs of the generated bindings as scripts see them.
//
// ValueCopy: one script call of ccp(i, i) (argument checks, a pooled point,
// a box registered with the collector) over 10^6 calls, with the full
// collection that frees them counted in, against the Lua table {x = i, y = i}
// a script could use instead (both kept in a small ring, so that LuaJIT
// cannot sink the allocation). Reports ns per value and checks that every
// collected point went back (live points after the collection, expected 0).
//
// Getter: ns per call of node:getTag() from a Lua loop of 10^6 calls, of the
// member fetched once (local f = CCNode.getTag; f(node)), of a bare
// lua_CFunction that reads the box's pointer and calls getTag() with no
// check, and of a pure-Lua method, all four in the same run; the ratios are
// to the bare function.
//
// MethodDepth/D: ns per obj:getTag() from a Lua loop of 10^6 calls on a
// CCNode (D = 0), a CCSprite (1), a CCLayerColor (2) and a
// CCTransitionProgressInOut (4 classes below CCNode, where getTag lives),
// against the Getter case's bare lua_CFunction on the same object in the
// same run: what the member lookup costs as the class chain grows.
//
// Setter: node:setPosition(1, 2) from a Lua loop (the overload chain tries
// the point form first) against a bare lua_CFunction that reads the box and
// both numbers and calls setPosition, same run.
//
// SpriteCreate: us per sprite for 10,000 CCSprite:createWithTexture(tex)
// and layer:addChild(s) from Lua, against the same loop in C++, on a
// headless director; the layer is let go outside the timing.
//
// ActionCycle: us per cycle of
// node:runAction(CCSequence:createWithTwoActions(CCMoveBy:create(0, p),
// CCCallFuncN:create(f))) and one stepped frame (the action manager's update
// and the autorelease pool's drain) from Lua, against the same engine calls
// with a C++ callback, over 10^5 cycles each in the same run. A frame fires
// the callback of the cycle before it (an action's first step starts it at
// time 0). Both are timed by the thread's CPU time. per_call_ns is the difference per binding call of a cycle (four:
// runAction and the three creates); leaked counts the object-id, type,
// handler and box-cache entries left once the cycles, a drain and a full
// collection are over (expected 0).
//
// DrawDots: us per frame of node:clear(), 1,000 node:drawDot(p, 5, c) (one
// point and one colour reused) and one visit of the draw node from Lua,
// against the same calls from C++, over 500 frames each in the same run, by
// the thread's CPU time. per_call_ns is the difference per binding call (the
// clear and the 1,000 dots); the calls_ counters are the same frames without
// the visit, where the rasteriser's share does not blur the difference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "bench/grid_stage.h"
#include "kite/CCDirector.h"
#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/actions/CCActionManager.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/draw_nodes/CCDrawNode.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/layers_scenes_transitions_nodes/CCTransitionProgress.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/CCTexture2D.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/LuaBindingPackages.h"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "scripting/lua/kite_support/tolua_fix.h"

namespace {

using kite::CCLuaEngine;

constexpr int kCalls = 1000000;

struct Engine {
    CCLuaEngine engine;
    Engine() {
        kite::RegisterBindingPackages();
        engine.init();
    }
    ~Engine() { engine.Close(); }
    lua_State* L() { return engine.getLuaState(); }
};

void RunChunk(benchmark::State& state, const char* chunk, const char* liveType) {
    Engine e;
    lua_State* L = e.L();
    if (luaL_loadstring(L, chunk) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_gc(L, LUA_GCCOLLECT, 0);
    const int base = liveType ? kite::luabind::OwnedCount(liveType) : 0;
    int live = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
        lua_pushnumber(L, kCalls);
        if (lua_pcall(L, 1, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        lua_gc(L, LUA_GCCOLLECT, 0);
        lua_gc(L, LUA_GCCOLLECT, 0);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (liveType) live = kite::luabind::OwnedCount(liveType) - base;
    }
    state.counters["ns_per_value"] =
        seconds * 1e9 / (static_cast<double>(state.iterations()) * kCalls);
    state.counters["live_after_gc"] = live;
}

void BM_ValueCopyPoint(benchmark::State& state) {
    RunChunk(state,
             "local n = ...\n"
             "local ccp, keep = ccp, {}\n"
             "for i = 1, n do keep[i % 64 + 1] = ccp(i, i) end\n",
             "CCPoint");
}
BENCHMARK(BM_ValueCopyPoint)->Name("ValueCopy/ccp")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ValueCopyTable(benchmark::State& state) {
    RunChunk(state,
             "local n = ...\n"
             "local keep = {}\n"
             "for i = 1, n do keep[i % 64 + 1] = {x = i, y = i} end\n",
             nullptr);
}
BENCHMARK(BM_ValueCopyTable)->Name("ValueCopy/table")->Unit(benchmark::kMillisecond)->Iterations(3);

// The least a binding can do: the box's pointer, the call, the push.
int BareGetTag(lua_State* L) {
    void** box = static_cast<void**>(lua_touserdata(L, 1));
    lua_pushnumber(L, static_cast<kite::CCNode*>(*box)->getTag());
    return 1;
}

// Seconds for one run of `chunk` (given kCalls and the node).
double TimeChunk(lua_State* L, int fn, int node) {
    const auto start = std::chrono::steady_clock::now();
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    lua_pushnumber(L, kCalls);
    lua_rawgeti(L, LUA_REGISTRYINDEX, node);
    if (lua_pcall(L, 2, 1, 0) != 0) return -1;
    lua_pop(L, 1);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Getter(benchmark::State& state) {
    Engine e;
    lua_State* L = e.L();
    kite::CCNode* node = kite::CCNode::create();
    node->retain();
    node->setTag(3);
    kite::luabind::PushObject(L, node, "CCNode", "CCNode");
    const int nodeRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, BareGetTag);
    lua_setglobal(L, "bareGetTag");
    const char* const chunks[] = {
        "local n, node = ...\nlocal s = 0\nfor i = 1, n do s = s + node:getTag() end\nreturn s\n",
        "local n, node = ...\nlocal f, s = CCNode.getTag, 0\nfor i = 1, n do s = s + f(node) end\nreturn s\n",
        "local n, node = ...\nlocal f, s = bareGetTag, 0\nfor i = 1, n do s = s + f(node) end\nreturn s\n",
        "local n = ...\nlocal o = {tag = 3}\nfunction o:getTag() return self.tag end\n"
        "local s = 0\nfor i = 1, n do s = s + o:getTag() end\nreturn s\n",
    };
    int refs[4];
    for (int i = 0; i < 4; ++i) {
        if (luaL_loadstring(L, chunks[i]) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        refs[i] = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    double seconds[4] = {0, 0, 0, 0};
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            const double t = TimeChunk(L, refs[i], nodeRef);
            if (t < 0) {
                state.SkipWithError(lua_tostring(L, -1));
                return;
            }
            seconds[i] += t;
        }
    }
    const double calls = static_cast<double>(state.iterations()) * kCalls;
    const char* const names[] = {"ns_method", "ns_cached", "ns_bare", "ns_lua"};
    for (int i = 0; i < 4; ++i) state.counters[names[i]] = seconds[i] * 1e9 / calls;
    state.counters["method_to_bare"] = seconds[0] / seconds[2];
    state.counters["cached_to_bare"] = seconds[1] / seconds[2];
    state.counters["lua_to_bare"] = seconds[3] / seconds[2];
    node->release();
}
BENCHMARK(BM_Getter)->Name("Getter")->Unit(benchmark::kMillisecond)->Iterations(5);

// Times `method` against `bare` (both given kCalls and the box), alternating
// so that both see the same machine state; sets the three counters.
void CompareChunks(benchmark::State& state, lua_State* L, const char* method, const char* bare,
                   int boxRef) {
    int refs[2];
    const char* const chunks[] = {method, bare};
    for (int i = 0; i < 2; ++i) {
        if (luaL_loadstring(L, chunks[i]) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        refs[i] = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    double seconds[2] = {0, 0};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            const double t = TimeChunk(L, refs[i], boxRef);
            if (t < 0) {
                state.SkipWithError(lua_tostring(L, -1));
                return;
            }
            seconds[i] += t;
        }
    }
    const double calls = static_cast<double>(state.iterations()) * kCalls;
    state.counters["ns_method"] = seconds[0] * 1e9 / calls;
    state.counters["ns_bare"] = seconds[1] * 1e9 / calls;
    state.counters["method_to_bare"] = seconds[0] / seconds[1];
}

void BM_MethodDepth(benchmark::State& state) {
    bench::GridStage stage;
    if (!stage.Start(state, 64, 64)) return;
    kite::RegisterSpriteServices();
    Engine e;
    lua_State* L = e.L();
    kite::CCNode* object = nullptr;
    const char* type = nullptr;
    switch (state.range(0)) {
    case 0:
        object = kite::CCNode::create();
        type = "CCNode";
        break;
    case 1:
        object = kite::CCSprite::create();
        type = "CCSprite";
        break;
    case 2:
        object = kite::CCLayerColor::create();
        type = "CCLayerColor";
        break;
    default:
        object = kite::CCTransitionProgressInOut::create(1.0f, kite::CCScene::create());
        type = "CCTransitionProgressInOut";
        break;
    }
    if (!object) {
        state.SkipWithError("the object could not be made");
        return;
    }
    object->retain();
    object->setTag(3);
    kite::luabind::PushObject(L, object, type, type);
    const int boxRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, BareGetTag);
    lua_setglobal(L, "bareGetTag");
    CompareChunks(state, L,
                  "local n, o = ...\nlocal s = 0\nfor i = 1, n do s = s + o:getTag() end\nreturn s\n",
                  "local n, o = ...\nlocal f, s = bareGetTag, 0\nfor i = 1, n do s = s + f(o) end\nreturn s\n",
                  boxRef);
    luaL_unref(L, LUA_REGISTRYINDEX, boxRef);
    object->release();
    kite::CCPoolManager::sharedPoolManager()->pop();
}
BENCHMARK(BM_MethodDepth)
    ->Name("MethodDepth")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The least a setPosition binding can do.
int BareSetPosition(lua_State* L) {
    void** box = static_cast<void**>(lua_touserdata(L, 1));
    static_cast<kite::CCNode*>(*box)->setPosition(static_cast<float>(lua_tonumber(L, 2)),
                                                  static_cast<float>(lua_tonumber(L, 3)));
    return 0;
}

void BM_Setter(benchmark::State& state) {
    Engine e;
    lua_State* L = e.L();
    kite::CCNode* node = kite::CCNode::create();
    node->retain();
    kite::luabind::PushObject(L, node, "CCNode", "CCNode");
    const int nodeRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, BareSetPosition);
    lua_setglobal(L, "bareSetPosition");
    CompareChunks(state, L,
                  "local n, o = ...\nfor i = 1, n do o:setPosition(1, 2) end\nreturn 0\n",
                  "local n, o = ...\nlocal f = bareSetPosition\nfor i = 1, n do f(o, 1, 2) end\nreturn 0\n",
                  nodeRef);
    luaL_unref(L, LUA_REGISTRYINDEX, nodeRef);
    node->release();
}
BENCHMARK(BM_Setter)->Name("Setter")->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int kSprites = 10000;

void BM_SpriteCreate(benchmark::State& state) {
    bench::GridStage stage;
    if (!stage.Start(state, 64, 64)) return;
    kite::RegisterSpriteServices();
    Engine e;
    lua_State* L = e.L();
    kite::CCTexture2D* texture = new kite::CCTexture2D();
    const unsigned char pixels[4 * 4 * 4] = {};
    texture->initWithData(pixels, kite::kCCTexture2DPixelFormat_RGBA8888, 4, 4, kite::CCSize(4, 4));
    if (luaL_loadstring(L, "local n, tex, layer = ...\n"
                           "local create = CCSprite.createWithTexture\n"
                           "for i = 1, n do layer:addChild(create(CCSprite, tex)) end\n") != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
    double luaSeconds = 0, cppSeconds = 0;
    for (auto _ : state) {
        kite::CCLayer* layer = kite::CCLayer::create();
        layer->retain();
        auto start = std::chrono::steady_clock::now();
        lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
        lua_pushnumber(L, kSprites);
        kite::luabind::PushObject(L, texture, "CCTexture2D", "CCTexture2D");
        kite::luabind::PushObject(L, layer, "CCLayer", "CCLayer");
        if (lua_pcall(L, 3, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        luaSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        layer->release();
        kite::CCPoolManager::sharedPoolManager()->pop();
        lua_gc(L, LUA_GCCOLLECT, 0);

        layer = kite::CCLayer::create();
        layer->retain();
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSprites; ++i) layer->addChild(kite::CCSprite::createWithTexture(texture));
        cppSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        layer->release();
        kite::CCPoolManager::sharedPoolManager()->pop();
    }
    const double sprites = static_cast<double>(state.iterations()) * kSprites;
    state.counters["us_lua"] = luaSeconds * 1e6 / sprites;
    state.counters["us_cpp"] = cppSeconds * 1e6 / sprites;
    state.counters["lua_to_cpp"] = luaSeconds / cppSeconds;
    texture->release();
}
BENCHMARK(BM_SpriteCreate)->Name("SpriteCreate")->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int kCycles = 100000;
constexpr int kCallsPerCycle = 4;

// The thread's own CPU time: the machine these run on is shared, and a
// descheduled thread would otherwise count its wait.
double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One frame of the cycle: what the director's loop does for actions.
void StepFrame() {
    kite::CCDirector::sharedDirector()->getActionManager()->update(1.0f / 60);
    kite::CCPoolManager::sharedPoolManager()->pop();
}

int LuaStepFrame(lua_State*) {
    StepFrame();
    return 0;
}

class HitCounter : public kite::CCObject {
public:
    void Hit(kite::CCNode*) { ++hits; }
    long hits = 0;
};

// Entries of a registry table, or of the box caches: the registry's own and
// every class's (told apart by table, so a shared one counts once).
int Entries(lua_State* L, int table) {
    int n = 0;
    lua_pushnil(L);
    while (lua_next(L, table)) {
        ++n;
        lua_pop(L, 1);
    }
    return n;
}

int BindingEntries(lua_State* L) {
    const int top = lua_gettop(L);
    int n = 0;
    for (const char* key : {"toluafix_refid_ptr_mapping", "toluafix_refid_type_mapping",
                            "toluafix_refid_function_mapping"}) {
        lua_getfield(L, LUA_REGISTRYINDEX, key);
        if (lua_istable(L, -1)) n += Entries(L, lua_gettop(L));
        lua_pop(L, 1);
    }
    lua_newtable(L);  // the box caches seen
    const int seen = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "tolua_ubox");
            if (lua_istable(L, -1)) {
                lua_pushvalue(L, -1);
                lua_rawget(L, seen);
                const bool counted = !lua_isnil(L, -1);
                lua_pop(L, 1);
                if (!counted) {
                    n += Entries(L, lua_gettop(L));
                    lua_pushvalue(L, -1);
                    lua_pushboolean(L, 1);
                    lua_rawset(L, seen);
                }
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_ubox");
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, -1);
        lua_rawget(L, seen);
        if (lua_isnil(L, -1)) n += Entries(L, lua_gettop(L) - 1);
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return n;
}

void BM_ActionCycle(benchmark::State& state) {
    bench::GridStage stage;
    if (!stage.Start(state, 64, 64)) return;
    kite::RegisterBindingPackages();
    kite::CCLuaEngine* engine = new kite::CCLuaEngine();
    engine->init();
    kite::CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    lua_State* L = engine->getLuaState();
    kite::CCNode* node = kite::CCNode::create();
    node->retain();
    node->onEnter();
    kite::luabind::PushObject(L, node, "CCNode", "CCNode");
    const int nodeRef = luaL_ref(L, LUA_REGISTRYINDEX);
    if (luaL_loadstring(L, "local n, node, step = ...\n"
                           "local hits = 0\n"
                           "local function f(target) hits = hits + 1 end\n"
                           "local p = ccp(0, 0)\n"
                           "for i = 1, n do\n"
                           "  node:runAction(CCSequence:createWithTwoActions(CCMoveBy:create(0, p), "
                           "CCCallFuncN:create(f)))\n"
                           "  step()\n"
                           "end\n"
                           "step()\n"
                           "return hits\n") != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
    StepFrame();
    lua_gc(L, LUA_GCCOLLECT, 0);
    const int before = BindingEntries(L);
    HitCounter* counter = new HitCounter();
    const kite::CCPoint p(0, 0);
    double luaSeconds = 0, cppSeconds = 0;
    for (auto _ : state) {
        double start = ThreadSeconds();
        lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
        lua_pushnumber(L, kCycles);
        lua_rawgeti(L, LUA_REGISTRYINDEX, nodeRef);
        lua_pushcfunction(L, LuaStepFrame);
        if (lua_pcall(L, 3, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        luaSeconds += ThreadSeconds() - start;
        const long luaHits = static_cast<long>(lua_tonumber(L, -1));
        lua_pop(L, 1);

        counter->hits = 0;
        start = ThreadSeconds();
        for (int i = 0; i < kCycles; ++i) {
            node->runAction(kite::CCSequence::createWithTwoActions(
                kite::CCMoveBy::create(0, p),
                kite::CCCallFuncN::create(counter, callfuncN_selector(HitCounter::Hit))));
            StepFrame();
        }
        StepFrame();
        cppSeconds += ThreadSeconds() - start;
        if (luaHits != kCycles || counter->hits != kCycles) {
            state.SkipWithError("a callback did not run once a cycle");
            return;
        }
    }
    kite::CCPoolManager::sharedPoolManager()->pop();
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    const double cycles = static_cast<double>(state.iterations()) * kCycles;
    state.counters["lua_us"] = luaSeconds * 1e6 / cycles;
    state.counters["cpp_us"] = cppSeconds * 1e6 / cycles;
    state.counters["ratio"] = luaSeconds / cppSeconds;
    state.counters["per_call_ns"] = (luaSeconds - cppSeconds) * 1e9 / (cycles * kCallsPerCycle);
    state.counters["leaked"] = BindingEntries(L) - before;
    node->onExit();
    node->release();
    counter->release();
    engine->Close();
    kite::CCScriptEngineManager::purgeSharedManager();
}
BENCHMARK(BM_ActionCycle)->Name("ActionCycle")->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int kDrawFrames = 500;
constexpr int kDotsPerFrame = 1000;

void BM_DrawDots(benchmark::State& state) {
    bench::GridStage stage;
    if (!stage.Start(state, 64, 64)) return;
    Engine e;
    lua_State* L = e.L();
    kite::CCDrawNode* node = kite::CCDrawNode::create();
    if (!node) {
        state.SkipWithError("no draw node");
        return;
    }
    node->retain();
    if (luaL_loadstring(L, "local frames, dots, node, draw = ...\n"
                           "local p, c = ccp(1, 2), ccc4f(1, 0.5, 0, 1)\n"
                           "for f = 1, frames do\n"
                           "  node:clear()\n"
                           "  for i = 1, dots do node:drawDot(p, 5, c) end\n"
                           "  if draw then node:visit() end\n"
                           "end\n") != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
    const kite::CCPoint p(1, 2);
    const kite::ccColor4F c = {1, 0.5f, 0, 1};
    // The frames with their visit, then the calls alone: the software
    // rasteriser's share of a frame varies more than the calls cost.
    double seconds[2][2] = {{0, 0}, {0, 0}};  // [visit][lua, cpp]
    for (auto _ : state) {
        for (int draw = 1; draw >= 0; --draw) {
            double start = ThreadSeconds();
            lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
            lua_pushnumber(L, kDrawFrames);
            lua_pushnumber(L, kDotsPerFrame);
            kite::luabind::PushObject(L, node, "CCDrawNode", "CCDrawNode");
            lua_pushboolean(L, draw);
            if (lua_pcall(L, 4, 0, 0) != 0) {
                state.SkipWithError(lua_tostring(L, -1));
                return;
            }
            seconds[draw][0] += ThreadSeconds() - start;
            const int luaVertices = node->getVertexCount();

            start = ThreadSeconds();
            for (int f = 0; f < kDrawFrames; ++f) {
                node->clear();
                for (int i = 0; i < kDotsPerFrame; ++i) node->drawDot(p, 5, c);
                if (draw) node->visit();
            }
            seconds[draw][1] += ThreadSeconds() - start;
            if (luaVertices != node->getVertexCount()) {
                state.SkipWithError("the two loops drew different shapes");
                return;
            }
        }
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
    const double frames = static_cast<double>(state.iterations()) * kDrawFrames;
    const double calls = frames * (kDotsPerFrame + 1);
    state.counters["lua_us"] = seconds[1][0] * 1e6 / frames;
    state.counters["cpp_us"] = seconds[1][1] * 1e6 / frames;
    state.counters["ratio"] = seconds[1][0] / seconds[1][1];
    state.counters["per_call_ns"] = (seconds[1][0] - seconds[1][1]) * 1e9 / calls;
    state.counters["calls_lua_us"] = seconds[0][0] * 1e6 / frames;
    state.counters["calls_cpp_us"] = seconds[0][1] * 1e6 / frames;
    state.counters["calls_per_call_ns"] = (seconds[0][0] - seconds[0][1]) * 1e9 / calls;
    node->release();
}
BENCHMARK(BM_DrawDots)->Name("DrawDots")->Unit(benchmark::kMillisecond)->Iterations(5);


}  // namespace
