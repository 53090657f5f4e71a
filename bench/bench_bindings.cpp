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
// headless director with the script engine installed (dead sprites leave the
// object-id tables); the layer is let go outside the timing. One untimed
// round of each comes first.
//
// TileQuery: ns per layer:tileGIDAt(p) from a Lua loop over every cell of a
// 64 x 64 TMX layer (the 4096 points made before timing, kept in a table),
// 250 rounds, against the same loop in C++ over the same layer in the same
// run. lua_ns and cpp_ns are per query; per_call_ns is their difference,
// what the binding adds to the query (the self check, the const point
// argument's checks, the conversion and the push). noarg_ns times the same
// loop calling layer:getLayerOrientation(), a member without arguments, so
// the point argument's share shows as lua_ns - noarg_ns.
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
// NetUpdate: 10,000 frames of a 16-byte body from a loopback peer, written
// at once, drained by the script's net:Update() until its OnNetRecv has seen
// them all: us per OnNetRecv over the time spent in the Updates,
// max_update_ms for the longest Update (the frame budget keeps it near
// 8 ms), against 10,000 calls of an empty Lua function from C in the same
// run (us_empty_call).
//
// ControlEvent/N: us per handler call of one CCControlEventTouchDown
// dispatched by a button to N = 1, 10 and 100 Lua handlers (the invocations
// collected, the event, the sender under its own type and a new point that
// Lua owns pushed for each, the call through the function registry),
// against lua_pcall of the same Lua function from C with a number, the
// button's box and a new point pushed by hand, same number of calls, same
// run; both count the collection that frees the points.
//
// DeepCall/setPosition: ns per editbox:setPosition(x, y) from a Lua loop of
// 10^6 calls, a member found four classes up (CCEditBox, CCControlButton,
// CCControl, CCLayer, then CCNode), against node:setPosition(x, y) on a
// plain node and the bare lua_CFunction of the Setter case on the edit box,
// same run (deep_ns, direct_ns, bare_ns; ratio is deep to bare). The edit
// box's own setPosition also moves its text field, which the bare call
// pays too.
//
// ServiceCall: ns per CCDevice:isWifiConnected() from a Lua loop of 10^6
// class calls, against a bare lua_CFunction making the same engine call, same
// run; the Wi-Fi answer is fixed so that neither asks the system.
//
// StateUpdate/M: a state machine's Update, called from C++, with 16 sinks
// each running a state whose update handler is one Lua function (M = 0) or
// the StateUpdate member of a handler table (M = 1): ns per handler call over
// 10^4 Updates, against lua_pcall of the same function with a string and a
// number pushed by hand, same run.
//
// MathCall: ns per kmVec2Dot(a, b) from a Lua loop of 10^6 calls on two
// vector records, against a bare lua_CFunction that reads both boxes and
// calls the same function, same run.
//
// AnimUpdate/N: the animation module's ManualUpdate, called from C++, with
// N looping animations each handing its value to one Lua handler that reads
// the number: ns per animation per update over 1,000 updates, against
// lua_pcall of a handler taking the number itself, pushed by hand, same run.
//
// GroupCall: ns per group:isNeedSort() from a Lua loop of 10^6 calls on a
// render group, against a bare lua_CFunction that reads the box and calls
// the same accessor, same run: the generated call through a box.
//
// IntersectQuery: us per scene:intersectQuery(x, y, 0) from Lua over a game
// scene of 1,000 sprites of which 10 lie under the point (10,000 queries),
// against the engine's IntersectQuery alone on the same scene in the same
// run; per_query_us is the difference, the table and the records the
// binding makes, with their collection counted in.
//
// LabelSetters: ms per cycle of label:setFontName, setFontSize,
// setDimensions and setHorizontalAlignment (each a new value, so each marks
// the label for rendering, update true) and one visit of a TTF label with
// text, from Lua (setters_ms), against one CCLabelTTF:create with all four
// and its visit from Lua (create_ms) and the four setters and the visit in
// C++ (cpp_ms), 200 cycles each in the same run, by the thread's CPU time.
// The visit renders the text once for the four: uploads is the texture
// uploads per Lua cycle (expected 1), ratio the Lua cycle over the C++ one:
// the render is the same on both sides, so what it leaves above 1 is the
// four generated calls and the visit's.
//
// CellScroll: a 1,000-cell control scroll view (cells of 320 x 40 in a
// 320 x 480 window) scrolled from its top to its bottom in 60 frames, the
// offset set from C++ each frame as a drag would: ms per frame and Lua cell
// calls per frame with a cell handler that tags the cell it is given,
// against the same view without a cell handler, same run (frame_ms,
// bare_frame_ms, calls_per_frame, ratio).
//
// SliderSet: ns per slider:setValue(v) from a Lua loop of 10^6 calls on a
// slider without handlers and on one with a value-changed handler (which
// the setter calls before it returns), against a bare lua_CFunction that
// reads the box and the number and calls setValue on the first, same run
// (ns_method, ns_handler, ns_bare; method_to_bare).
//
// DrawDots: us per frame of node:clear(), 1,000 node:drawDot(p, 5, c) (one
// point and one colour reused) and one visit of the draw node from Lua,
// against the same calls from C++, over 500 frames each in the same run, by
// the thread's CPU time. per_call_ns is the difference per binding call (the
// clear and the 1,000 dots); the calls_ counters are the same frames without
// the visit, where the rasteriser's share does not blur the difference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/GameStateMachine.h"
#include "kite/animation/GameAnimationModule.h"
#include "bench/grid_stage.h"
#include "kite/CCDirector.h"
#include "kite/actions/CCActionEase.h"
#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/actions/CCActionManager.h"
#include "kite/base_nodes/CCNode.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCControlExtension/CCControlSlider.h"
#include "extensions/GUI/CCScrollView/CCControlScrollView.h"
#include "extensions/GUI/CCEditBox/CCEditBox.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/draw_nodes/CCDrawNode.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/layers_scenes_transitions_nodes/CCRenderGroup.h"
#include "kite/layers_scenes_transitions_nodes/CCTransitionProgress.h"
#include "kite/kazmath/vec2.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/LuaBindingPackages.h"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "scripting/lua/kite_support/tolua_fix.h"
#include "tests/support/game_peer.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/scratch_dir.h"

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

// The default engine installed as the shared one, for the cases whose
// calls reach the scripts through the engine manager (the network manager,
// the state machine, the animation module); the manager owns it and
// destroys it when the case ends.
struct SharedEngine {
    CCLuaEngine* engine;
    SharedEngine() {
        kite::RegisterBindingPackages();
        engine = CCLuaEngine::defaultEngine();
        kite::CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    }
    ~SharedEngine() { kite::CCScriptEngineManager::sharedManager()->removeScriptEngine(); }
    lua_State* L() { return engine->getLuaState(); }
};

// The chunk compiled and kept in the registry; LUA_NOREF, with the error set
// on the state, when it does not compile.
int LoadRef(benchmark::State& state, lua_State* L, const char* chunk) {
    if (luaL_loadstring(L, chunk) == 0) return luaL_ref(L, LUA_REGISTRYINDEX);
    state.SkipWithError(lua_tostring(L, -1));
    return LUA_NOREF;
}

void RunChunk(benchmark::State& state, const char* chunk, const char* liveType) {
    Engine e;
    lua_State* L = e.L();
    const int fn = LoadRef(state, L, chunk);
    if (fn == LUA_NOREF) return;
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

// DeepCall/getTag: ns per e:getTag() on a CCEaseBounceIn, whose getTag is
// registered five classes up (on CCAction), and per e:getDuration() (three
// up), from Lua loops of 10^6 calls, against node:getTag() on a CCNode and
// the Getter case's bare lua_CFunction on that node, in the same run: what a
// member found far up the class chain, and the self check of a box of a
// derived class, add. deep_ns, duration_ns, direct_ns, bare_ns; ratio is
// deep_ns / direct_ns.
//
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

// Loads `count` chunks and runs them in turn every iteration, so that all see
// the same machine state; chunk i gets kCalls and the registry value boxes[i].
// Adds each one's seconds into seconds[i]; false after a failure, which skips
// the case.
bool TimeChunksInTurn(benchmark::State& state, lua_State* L, const char* const* chunks, const int* boxes,
                      int count, double* seconds) {
    std::vector<int> refs(count);
    for (int i = 0; i < count; ++i) {
        refs[i] = LoadRef(state, L, chunks[i]);
        if (refs[i] == LUA_NOREF) return false;
    }
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const double t = TimeChunk(L, refs[i], boxes[i]);
            if (t < 0) {
                state.SkipWithError(lua_tostring(L, -1));
                return false;
            }
            seconds[i] += t;
        }
    }
    return true;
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
        ("local n = ...\nlocal o = {tag = 3}\nfunction o:getTag() return self.tag end\n"
         "local s = 0\nfor i = 1, n do s = s + o:getTag() end\nreturn s\n"),
    };
    const int boxes[] = {nodeRef, nodeRef, nodeRef, nodeRef};
    double seconds[4] = {};
    if (!TimeChunksInTurn(state, L, chunks, boxes, 4, seconds)) return;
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
    const char* const chunks[] = {method, bare};
    const int boxes[] = {boxRef, boxRef};
    double seconds[2] = {};
    if (!TimeChunksInTurn(state, L, chunks, boxes, 2, seconds)) return;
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

void BM_DeepCall(benchmark::State& state) {
    Engine e;
    lua_State* L = e.L();
    kite::CCActionInterval* ease = kite::CCEaseBounceIn::create(kite::CCMoveBy::create(1.0f, kite::CCPoint(1, 0)));
    kite::CCNode* node = kite::CCNode::create();
    if (!ease || !node) {
        state.SkipWithError("the objects could not be made");
        return;
    }
    ease->retain();
    ease->setTag(3);
    node->retain();
    node->setTag(3);
    kite::luabind::PushObject(L, ease, "CCEaseBounceIn", "CCEaseBounceIn");
    const int easeRef = luaL_ref(L, LUA_REGISTRYINDEX);
    kite::luabind::PushObject(L, node, "CCNode", "CCNode");
    const int nodeRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, BareGetTag);
    lua_setglobal(L, "bareGetTag");
    // chunk, the box it is given
    const struct {
        const char* chunk;
        int box;
    } runs[] = {
        {"local n, o = ...\nlocal s = 0\nfor i = 1, n do s = s + o:getTag() end\nreturn s\n", easeRef},
        {"local n, o = ...\nlocal s = 0\nfor i = 1, n do s = s + o:getDuration() end\nreturn s\n", easeRef},
        {"local n, o = ...\nlocal s = 0\nfor i = 1, n do s = s + o:getTag() end\nreturn s\n", nodeRef},
        {"local n, o = ...\nlocal f, s = bareGetTag, 0\nfor i = 1, n do s = s + f(o) end\nreturn s\n", nodeRef},
    };
    const char* chunks[4];
    int boxes[4];
    for (int i = 0; i < 4; ++i) {
        chunks[i] = runs[i].chunk;
        boxes[i] = runs[i].box;
    }
    double seconds[4] = {};
    if (!TimeChunksInTurn(state, L, chunks, boxes, 4, seconds)) return;
    const double calls = static_cast<double>(state.iterations()) * kCalls;
    const char* const names[] = {"deep_ns", "duration_ns", "direct_ns", "bare_ns"};
    for (int i = 0; i < 4; ++i) state.counters[names[i]] = seconds[i] * 1e9 / calls;
    state.counters["ratio"] = seconds[0] / seconds[2];
    luaL_unref(L, LUA_REGISTRYINDEX, easeRef);
    luaL_unref(L, LUA_REGISTRYINDEX, nodeRef);
    ease->release();
    node->release();
    kite::CCPoolManager::sharedPoolManager()->pop();
}
BENCHMARK(BM_DeepCall)->Name("DeepCall/getTag")->Unit(benchmark::kMillisecond)->Iterations(5);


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
    // Installed, as in the game: a sprite that dies leaves the object-id
    // tables and its box is cleared. A bare engine would keep every sprite
    // of every round in those tables, growing them without end.
    SharedEngine e;
    lua_State* L = e.L();
    kite::CCTexture2D* texture = new kite::CCTexture2D();
    const unsigned char pixels[4 * 4 * 4] = {};
    texture->initWithData(pixels, kite::kCCTexture2DPixelFormat_RGBA8888, 4, 4, kite::CCSize(4, 4));
    const int fn = LoadRef(state, L, "local n, tex, layer = ...\n"
                                     "local create = CCSprite.createWithTexture\n"
                                     "for i = 1, n do layer:addChild(create(CCSprite, tex)) end\n");
    if (fn == LUA_NOREF) return;
    // One round of each: seconds, or a negative value once the script failed.
    auto luaRound = [&] {
        kite::CCLayer* layer = kite::CCLayer::create();
        layer->retain();
        const auto start = std::chrono::steady_clock::now();
        lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
        lua_pushnumber(L, kSprites);
        kite::luabind::PushObject(L, texture, "CCTexture2D", "CCTexture2D");
        kite::luabind::PushObject(L, layer, "CCLayer", "CCLayer");
        const bool ok = lua_pcall(L, 3, 0, 0) == 0;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        layer->release();
        kite::CCPoolManager::sharedPoolManager()->pop();
        lua_gc(L, LUA_GCCOLLECT, 0);
        return ok ? seconds : -1.0;
    };
    auto cppRound = [&] {
        kite::CCLayer* layer = kite::CCLayer::create();
        layer->retain();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSprites; ++i) layer->addChild(kite::CCSprite::createWithTexture(texture));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        layer->release();
        kite::CCPoolManager::sharedPoolManager()->pop();
        return seconds;
    };
    // A round of each first, untimed: the first round of the run grows the
    // heap and faults its pages in, and whichever side ran first would pay
    // for both.
    if (luaRound() < 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    cppRound();
    double luaSeconds = 0, cppSeconds = 0;
    for (auto _ : state) {
        const double lua = luaRound();
        if (lua < 0) {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        luaSeconds += lua;
        cppSeconds += cppRound();
    }
    const double sprites = static_cast<double>(state.iterations()) * kSprites;
    state.counters["us_lua"] = luaSeconds * 1e6 / sprites;
    state.counters["us_cpp"] = cppSeconds * 1e6 / sprites;
    state.counters["lua_to_cpp"] = luaSeconds / cppSeconds;
    texture->release();
}
BENCHMARK(BM_SpriteCreate)->Name("SpriteCreate")->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int kTileSide = 64;
constexpr int kTileRounds = 250;

// A 64 x 64 orthogonal map of one 8-pixel tile everywhere, its sheet written
// beside it.
kite::CCTMXTiledMap* TileQueryMap(const kite::test::ScratchDir& dir) {
    std::vector<uint8_t> pixels(8 * 8 * 4, 255), png;
    if (!kite::EncodePng(pixels.data(), 8, 8, true, &png)) return nullptr;
    dir.Write("sheet.png", std::string(png.begin(), png.end()));
    std::string cells;
    for (int i = 0; i < kTileSide * kTileSide; ++i) cells += i ? ",1" : "1";
    const std::string side = std::to_string(kTileSide);
    const std::string tmx =
        "<?xml version=\"1.0\"?><map version=\"1.0\" orientation=\"orthogonal\" width=\"" + side +
        "\" height=\"" + side + "\" tilewidth=\"8\" tileheight=\"8\">"
        "<tileset firstgid=\"1\" name=\"s\" tilewidth=\"8\" tileheight=\"8\">"
        "<image source=\"sheet.png\" width=\"8\" height=\"8\"/></tileset>"
        "<layer name=\"ground\" width=\"" + side + "\" height=\"" + side + "\"><data encoding=\"csv\">" +
        cells + "</data></layer></map>";
    return kite::CCTMXTiledMap::createWithXML(tmx.c_str(), dir.path().c_str());
}

void BM_TileQuery(benchmark::State& state) {
    bench::GridStage stage;
    if (!stage.Start(state, 64, 64)) return;
    kite::RegisterSpriteServices();
    kite::test::ScratchDir dir;
    kite::CCTMXTiledMap* map = TileQueryMap(dir);
    kite::CCTMXLayer* layer = map ? map->layerNamed("ground") : nullptr;
    if (!layer) {
        state.SkipWithError("the 64 x 64 map was not built");
        return;
    }
    map->retain();
    Engine e;
    lua_State* L = e.L();
    // The points are made before any timing.
    if (luaL_loadstring(L, "local side = ...\n"
                           "local points = {}\n"
                           "for y = 0, side - 1 do for x = 0, side - 1 do points[#points + 1] = ccp(x, y) end end\n"
                           "return points\n") != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    lua_pushnumber(L, kTileSide);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    const int pointsRef = luaL_ref(L, LUA_REGISTRYINDEX);
    const int fn =
        LoadRef(state, L,
                "local rounds, layer, points = ...\n"
                "local s = 0\n"
                "for r = 1, rounds do for i = 1, #points do s = s + layer:tileGIDAt(points[i]) end end\n"
                "return s\n");
    if (fn == LUA_NOREF) return;
    // The same loop over a member without arguments: what the call costs
    // before the point argument.
    const int bareFn =
        LoadRef(state, L,
                "local rounds, layer, points = ...\n"
                "local s = 0\n"
                "for r = 1, rounds do for i = 1, #points do s = s + layer:getLayerOrientation() end end\n"
                "return s\n");
    if (bareFn == LUA_NOREF) return;
    std::vector<kite::CCPoint> points;
    for (int y = 0; y < kTileSide; ++y)
        for (int x = 0; x < kTileSide; ++x) points.emplace_back(static_cast<float>(x), static_cast<float>(y));
    double luaSeconds = 0, cppSeconds = 0, noArgSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
        lua_pushnumber(L, kTileRounds);
        kite::luabind::PushObject(L, layer, "CCTMXLayer", "CCTMXLayer");
        lua_rawgeti(L, LUA_REGISTRYINDEX, pointsRef);
        if (lua_pcall(L, 3, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        luaSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double luaSum = lua_tonumber(L, -1);
        lua_pop(L, 1);

        start = std::chrono::steady_clock::now();
        lua_rawgeti(L, LUA_REGISTRYINDEX, bareFn);
        lua_pushnumber(L, kTileRounds);
        kite::luabind::PushObject(L, layer, "CCTMXLayer", "CCTMXLayer");
        lua_rawgeti(L, LUA_REGISTRYINDEX, pointsRef);
        if (lua_pcall(L, 3, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        noArgSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        lua_pop(L, 1);

        start = std::chrono::steady_clock::now();
        unsigned long long sum = 0;
        for (int r = 0; r < kTileRounds; ++r)
            for (const kite::CCPoint& p : points) sum += layer->tileGIDAt(p);
        benchmark::DoNotOptimize(sum);
        cppSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (static_cast<double>(sum) != luaSum) {
            state.SkipWithError("the Lua and C++ loops read different tiles");
            return;
        }
    }
    const double queries = static_cast<double>(state.iterations()) * kTileRounds * kTileSide * kTileSide;
    state.counters["lua_ns"] = luaSeconds * 1e9 / queries;
    state.counters["cpp_ns"] = cppSeconds * 1e9 / queries;
    state.counters["per_call_ns"] = (luaSeconds - cppSeconds) * 1e9 / queries;
    state.counters["noarg_ns"] = noArgSeconds * 1e9 / queries;
    luaL_unref(L, LUA_REGISTRYINDEX, pointsRef);
    lua_gc(L, LUA_GCCOLLECT, 0);
    map->release();
    kite::CCPoolManager::sharedPoolManager()->pop();
}
BENCHMARK(BM_TileQuery)->Name("TileQuery")->Unit(benchmark::kMillisecond)->Iterations(5);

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
    const int fn = LoadRef(state, L, "local n, node, step = ...\n"
                                     "local hits = 0\n"
                                     "local function f(target) hits = hits + 1 end\n"
                                     "local p = ccp(0, 0)\n"
                                     "for i = 1, n do\n"
                                     "  node:runAction(CCSequence:createWithTwoActions(CCMoveBy:create(0, p), "
                                     "CCCallFuncN:create(f)))\n"
                                     "  step()\n"
                                     "end\n"
                                     "step()\n"
                                     "return hits\n");
    if (fn == LUA_NOREF) return;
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
    const int fn = LoadRef(state, L, "local frames, dots, node, draw = ...\n"
                                     "local p, c = ccp(1, 2), ccc4f(1, 0.5, 0, 1)\n"
                                     "for f = 1, frames do\n"
                                     "  node:clear()\n"
                                     "  for i = 1, dots do node:drawDot(p, 5, c) end\n"
                                     "  if draw then node:visit() end\n"
                                     "end\n");
    if (fn == LUA_NOREF) return;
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


constexpr int kLabelCycles = 200;

void BM_LabelSetters(benchmark::State& state) {
    bench::GridStage stage;
    if (!stage.Start(state, 64, 64)) return;
    Engine e;
    lua_State* L = e.L();
    // Counted, not timed: the clock reads would weigh on both sides.
    kite::test::SetGLCallTiming(false);
    kite::CCLabelTTF* label = kite::CCLabelTTF::create("Kite 123", "DejaVu Sans", 16, 0);
    if (!label) {
        state.SkipWithError("no label");
        return;
    }
    label->retain();
    const int setters = LoadRef(state, L, "local n, label = ...\n"
                                          "local names, sizes = {'DejaVu Sans', 'DejaVu Serif'}, {16, 18}\n"
                                          "local dims = {CCSizeMake(80, 30), CCSizeMake(90, 30)}\n"
                                          "for i = 1, n do\n"
                                          "  local k = i % 2 + 1\n"
                                          "  label:setFontName(names[k])\n"
                                          "  label:setFontSize(sizes[k])\n"
                                          "  label:setDimensions(dims[k])\n"
                                          "  label:setHorizontalAlignment(k)\n"
                                          "  label:visit()\n"
                                          "end\n");
    const int creates = LoadRef(state, L, "local n = ...\n"
                                          "local names, sizes = {'DejaVu Sans', 'DejaVu Serif'}, {16, 18}\n"
                                          "local dims = {CCSizeMake(80, 30), CCSizeMake(90, 30)}\n"
                                          "for i = 1, n do\n"
                                          "  local k = i % 2 + 1\n"
                                          "  CCLabelTTF:create('Kite 123', names[k], sizes[k], dims[k], k):visit()\n"
                                          "end\n");
    if (setters == LUA_NOREF || creates == LUA_NOREF) return;
    const char* const names[] = {"DejaVu Sans", "DejaVu Serif"};
    const float sizes[] = {16, 18};
    const kite::CCSize dims[] = {kite::CCSize(80, 30), kite::CCSize(90, 30)};
    double luaSeconds = 0, createSeconds = 0, cppSeconds = 0;
    unsigned uploads = 0, cppUploads = 0;
    for (auto _ : state) {
        const unsigned before = kite::test::GLCallCount(kite::test::kGLTexImage2D);
        double start = ThreadSeconds();
        lua_rawgeti(L, LUA_REGISTRYINDEX, setters);
        lua_pushnumber(L, kLabelCycles);
        kite::luabind::PushObject(L, label, "CCLabelTTF", "CCLabelTTF");
        if (lua_pcall(L, 2, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        luaSeconds += ThreadSeconds() - start;
        uploads += kite::test::GLCallCount(kite::test::kGLTexImage2D) - before;

        start = ThreadSeconds();
        lua_rawgeti(L, LUA_REGISTRYINDEX, creates);
        lua_pushnumber(L, kLabelCycles);
        if (lua_pcall(L, 1, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        createSeconds += ThreadSeconds() - start;
        kite::CCPoolManager::sharedPoolManager()->pop();
        lua_gc(L, LUA_GCCOLLECT, 0);

        const unsigned cppBefore = kite::test::GLCallCount(kite::test::kGLTexImage2D);
        start = ThreadSeconds();
        for (int i = 1; i <= kLabelCycles; ++i) {
            const int k = i % 2;
            label->setFontName(names[k], true);
            label->setFontSize(sizes[k], true);
            label->setDimensions(dims[k], true);
            label->setHorizontalAlignment(static_cast<kite::CCTextAlignment>(k + 1), true);
            label->visit();
        }
        cppSeconds += ThreadSeconds() - start;
        cppUploads += kite::test::GLCallCount(kite::test::kGLTexImage2D) - cppBefore;
    }
    const double cycles = static_cast<double>(state.iterations()) * kLabelCycles;
    state.counters["setters_ms"] = luaSeconds * 1e3 / cycles;
    state.counters["create_ms"] = createSeconds * 1e3 / cycles;
    state.counters["cpp_ms"] = cppSeconds * 1e3 / cycles;
    state.counters["uploads"] = uploads / cycles;
    state.counters["cpp_uploads"] = cppUploads / cycles;
    state.counters["ratio"] = luaSeconds / cppSeconds;
    kite::test::SetGLCallTiming(true);
    label->release();
}
BENCHMARK(BM_LabelSetters)->Name("LabelSetters")->Unit(benchmark::kMillisecond)->Iterations(3);


constexpr int kFrames = 10000;

// Runs a chunk that leaves nothing on the stack; false (and the error set on
// the state) when it fails.
bool Do(benchmark::State& state, lua_State* L, const char* chunk) {
    if (luaL_dostring(L, chunk) == 0) return true;
    state.SkipWithError(lua_tostring(L, -1));
    return false;
}

void BM_NetUpdate(benchmark::State& state) {
    SharedEngine e;
    lua_State* L = e.L();
    kite::test::GamePeer peer;
    if (!peer.ok()) {
        state.SkipWithError("no loopback peer");
        return;
    }
    const std::string connect = "received = 0\nfunction OnNetRecv(t) received = received + 1 end\n"
                                "net = CCNetManager:sharedNetManager()\nnet:Start()\n"
                                "function OnNetAsyncConnected(ok) connected = ok end\n"
                                "net:ConnectAsyn('127.0.0.1', " +
                                std::to_string(peer.Port()) + ", 2000)\n";
    if (!Do(state, L, connect.c_str())) return;
    std::unique_ptr<kite::test::PeerConnection> conn = peer.Accept();
    for (int i = 0; conn && i < 2000; ++i) {
        if (!Do(state, L, "net:Update()")) return;
        lua_getglobal(L, "connected");
        const bool connected = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        if (connected) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!conn) {
        state.SkipWithError("the manager did not connect");
        return;
    }
    std::string frames;
    // Message type 7 (a plain message, no scene wrapper), then 12 bytes.
    for (int i = 0; i < kFrames; ++i)
        frames += kite::test::Frame(std::string("\x07\0\0\0", 4) + kite::test::PatternBody(12, i));
    const int update = LoadRef(state, L, "net:Update()\nreturn received\n");
    const int empty = LoadRef(state, L, "");
    if (update == LUA_NOREF || empty == LUA_NOREF) return;

    double inUpdates = 0, longest = 0, emptyCalls = 0;
    long updates = 0;
    for (auto _ : state) {
        if (!Do(state, L, "received = 0")) return;
        if (!conn->Write(frames)) {
            state.SkipWithError("the peer could not write its frames");
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int received = 0; received < kFrames;) {
            const auto start = std::chrono::steady_clock::now();
            lua_rawgeti(L, LUA_REGISTRYINDEX, update);
            if (lua_pcall(L, 0, 1, 0) != 0) {
                state.SkipWithError(lua_tostring(L, -1));
                return;
            }
            const int now = static_cast<int>(lua_tonumber(L, -1));
            lua_pop(L, 1);
            const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (now > received) {
                inUpdates += spent;
                longest = std::max(longest, spent);
                ++updates;
            } else {
                // Nothing read yet: the socket thread is behind.
                std::this_thread::yield();
            }
            received = now;
            if (std::chrono::steady_clock::now() > deadline) {
                state.SkipWithError(("the frames did not all arrive: " + std::to_string(received)).c_str());
                return;
            }
        }
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, empty);
            lua_pcall(L, 0, 0, 0);
        }
        emptyCalls += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double recvs = static_cast<double>(state.iterations()) * kFrames;
    state.counters["us_per_recv"] = inUpdates * 1e6 / recvs;
    state.counters["us_empty_call"] = emptyCalls * 1e6 / recvs;
    state.counters["recv_to_empty"] = inUpdates / emptyCalls;
    state.counters["max_update_ms"] = longest * 1e3;
    state.counters["updates"] = static_cast<double>(updates) / static_cast<double>(state.iterations());
    Do(state, L, "net:DeleteMe()");
}
BENCHMARK(BM_NetUpdate)->Name("NetUpdate")->Unit(benchmark::kMillisecond)->Iterations(5);

// The least a class call of the device's Wi-Fi query can do.
int BareIsWifiConnected(lua_State* L) {
    lua_pushboolean(L, kite::CCDevice::isWifiConnected());
    return 1;
}

void BM_ServiceCall(benchmark::State& state) {
    Engine e;
    lua_State* L = e.L();
    kite::CCDevice::setWifiOverride(1);
    lua_pushcfunction(L, BareIsWifiConnected);
    lua_setglobal(L, "bareIsWifiConnected");
    lua_pushnil(L);
    const int nothing = luaL_ref(L, LUA_REGISTRYINDEX);
    CompareChunks(state, L,
                  "local n = ...\nlocal s = 0\nfor i = 1, n do if CCDevice:isWifiConnected() then s = s + 1 end end\n"
                  "return s\n",
                  "local n = ...\nlocal f, s = bareIsWifiConnected, 0\nfor i = 1, n do if f() then s = s + 1 end end\n"
                  "return s\n",
                  nothing);
    kite::CCDevice::setWifiOverride(-1);
}
BENCHMARK(BM_ServiceCall)->Name("ServiceCall")->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int kStateUpdates = 10000;
constexpr int kSinks = 16;

void BM_StateUpdate(benchmark::State& state) {
    SharedEngine e;
    lua_State* L = e.L();
    const bool tableMode = state.range(0) == 1;
    const std::string chunk = std::string("tableMode = ") + (tableMode ? "true" : "false") + "\n" +
                              "calls = 0\n"
                              "function tick(name, dt) calls = calls + 1 end\n"
                              "local handlers = {StateEnter = function() end, StateUpdate = tick,\n"
                              "                  StateQuit = function() end}\n"
                              "m = GameStateMachine:new_local()\n"
                              "for i = 1, 16 do\n"
                              "  local sink, name = 'sink' .. i, 'state' .. i\n"
                              "  m:CreateSink(sink)\n"
                              "  local s = m:CreateNormalState(name, sink)\n"
                              "  if tableMode then s:SetCallbackAsTable(handlers)\n"
                              "  else s:SetCallbackAsMultiFuctions(nil, tick, nil) end\n"
                              "  assert(m:ChangeState(name))\n"
                              "end\n";
    if (!Do(state, L, chunk.c_str())) return;
    lua_getglobal(L, "m");
    auto* machine = static_cast<kite::GameStateMachine*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    lua_getglobal(L, "tick");
    const int tick = luaL_ref(L, LUA_REGISTRYINDEX);
    if (!machine) {
        state.SkipWithError("no machine");
        return;
    }
    double inUpdates = 0, inCalls = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kStateUpdates; ++i) machine->Update(1.0f / 60);
        inUpdates += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kStateUpdates * kSinks; ++i) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, tick);
            lua_pushstring(L, "state1");
            lua_pushnumber(L, 1.0 / 60);
            lua_pcall(L, 2, 0, 0);
        }
        inCalls += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    lua_getglobal(L, "calls");
    const double calls = lua_tonumber(L, -1);
    lua_pop(L, 1);
    const double expected = 2.0 * static_cast<double>(state.iterations()) * kStateUpdates * kSinks;
    const double handlerCalls = static_cast<double>(state.iterations()) * kStateUpdates * kSinks;
    state.counters["ns_handler"] = inUpdates * 1e9 / handlerCalls;
    state.counters["ns_pcall"] = inCalls * 1e9 / handlerCalls;
    state.counters["handler_to_pcall"] = inUpdates / inCalls;
    state.counters["missed_calls"] = expected - calls;
    Do(state, L, "m = nil\ncollectgarbage()");
}
BENCHMARK(BM_StateUpdate)->Name("StateUpdate")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The least a binding of kmVec2Dot can do: both records read from their
// boxes, no checks.
int BareVec2Dot(lua_State* L) {
    const auto* a = static_cast<const kite::kmVec2*>(*static_cast<void**>(lua_touserdata(L, 1)));
    const auto* b = static_cast<const kite::kmVec2*>(*static_cast<void**>(lua_touserdata(L, 2)));
    lua_pushnumber(L, kite::kmVec2Dot(a, b));
    return 1;
}

void BM_MathCall(benchmark::State& state) {
    Engine e;
    lua_State* L = e.L();
    lua_pushcfunction(L, BareVec2Dot);
    lua_setglobal(L, "bareVec2Dot");
    // The pair of records travels as one table argument.
    lua_createtable(L, 2, 0);
    for (int i = 1; i <= 2; ++i) {
        auto* v = new kite::kmVec2();
        v->x = static_cast<float>(i);
        v->y = 3;
        kite::luabind::PushOwned(L, v, "kmVec2");
        lua_rawseti(L, -2, i);
    }
    const int pair = luaL_ref(L, LUA_REGISTRYINDEX);
    CompareChunks(state, L,
                  "local n, p = ...\nlocal a, b, s = p[1], p[2], 0\nfor i = 1, n do s = s + kmVec2Dot(a, b) end\n"
                  "return s\n",
                  "local n, p = ...\nlocal f, a, b, s = bareVec2Dot, p[1], p[2], 0\n"
                  "for i = 1, n do s = s + f(a, b) end\nreturn s\n",
                  pair);
    luaL_unref(L, LUA_REGISTRYINDEX, pair);
}
BENCHMARK(BM_MathCall)->Name("MathCall")->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int kAnimUpdates = 1000;

void BM_AnimUpdate(benchmark::State& state) {
    SharedEngine e;
    lua_State* L = e.L();
    const int animations = static_cast<int>(state.range(0));
    const std::string chunk = "sum = 0\n"
                              "function onValue(v) sum = sum + v:GetAsNumeric() end\n"
                              "function onNumber(x) sum = sum + x end\n"
                              "module = GameAnimationModule:Create()\n"
                              "agent = AnimCoreSAgent:New()\n"
                              "agent:Init(module)\n"
                              "for i = 1, " +
                              std::to_string(animations) +
                              " do assert(agent:CreateFastAnimTwoOther(onValue, 0, 1, 1, true, false)) end\n";
    if (!Do(state, L, chunk.c_str())) return;
    lua_getglobal(L, "onNumber");
    const int onNumber = luaL_ref(L, LUA_REGISTRYINDEX);
    kite::GameAnimationModule* module = kite::GameAnimationModule::Instance();
    double inUpdates = 0, inCalls = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kAnimUpdates; ++i) module->ManualUpdate();
        inUpdates += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kAnimUpdates * animations; ++i) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, onNumber);
            lua_pushnumber(L, 0.5);
            lua_pcall(L, 1, 0, 0);
        }
        inCalls += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double deliveries = static_cast<double>(state.iterations()) * kAnimUpdates * animations;
    state.counters["ns_per_anim"] = inUpdates * 1e9 / deliveries;
    state.counters["ns_pcall"] = inCalls * 1e9 / deliveries;
    state.counters["anim_to_pcall"] = inUpdates / inCalls;
    Do(state, L, "agent:delete()\nagent = nil\ncollectgarbage()");
}
BENCHMARK(BM_AnimUpdate)->Name("AnimUpdate")->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The bare form of group:isNeedSort(): the box's pointer, the call, the push.
int BareIsNeedSort(lua_State* L) {
    void** box = static_cast<void**>(lua_touserdata(L, 1));
    lua_pushboolean(L, static_cast<kite::CCRenderGroup*>(*box)->isNeedSort());
    return 1;
}

void BM_GroupCall(benchmark::State& state) {
    Engine e;
    lua_State* L = e.L();
    kite::CCRenderGroup* group = kite::CCRenderGroup::create(60);
    group->retain();
    kite::luabind::PushObject(L, group, "CCRenderGroup", "CCRenderGroup");
    const int groupRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, BareIsNeedSort);
    lua_setglobal(L, "bareIsNeedSort");
    CompareChunks(state, L,
                  "local n, g = ...\nlocal s = 0\nfor i = 1, n do if g:isNeedSort() then s = s + 1 end end\n"
                  "return s\n",
                  "local n, g = ...\nlocal f, s = bareIsNeedSort, 0\nfor i = 1, n do if f(g) then s = s + 1 end end\n"
                  "return s\n",
                  groupRef);
    luaL_unref(L, LUA_REGISTRYINDEX, groupRef);
    group->release();
}
BENCHMARK(BM_GroupCall)->Name("GroupCall")->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int kQueries = 10000;

void BM_IntersectQuery(benchmark::State& state) {
    bench::GridStage stage;
    if (!stage.Start(state, 64, 64)) return;
    Engine e;
    lua_State* L = e.L();
    kite::CCGameScene* scene = kite::CCGameScene::create();
    scene->retain();
    // The scene is never visited: screen (x, y) is world (x, 16383 - y). Ten
    // sprites over world (5, 5), the rest in a row beside them.
    for (int i = 0; i < 1000; ++i) {
        kite::CCSprite* sprite = kite::CCSprite::create();
        sprite->setContentSize(kite::CCSize(10, 10));
        sprite->setAnchorPoint(kite::CCPoint(0, 0));
        sprite->setPosition(i < 10 ? kite::CCPoint(0, 0) : kite::CCPoint(100.0f + 20.0f * i, 0));
        sprite->setPickType(1);
        sprite->setPickInfo(i + 1);
        scene->addToRenderGroup(sprite, 60, 0, 0);
    }
    kite::luabind::PushObject(L, scene, "CCGameScene", "CCGameScene");
    const int sceneRef = luaL_ref(L, LUA_REGISTRYINDEX);
    const char* chunk =
        "local n, scene = ...\nlocal s = 0\nfor i = 1, n do s = s + #scene:intersectQuery(5, 16378, 0) end\n"
        "collectgarbage()\nreturn s\n";
    const int fn = LoadRef(state, L, chunk);
    if (fn == LUA_NOREF) return;
    double luaSeconds = 0, cppSeconds = 0;
    size_t hits = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
        lua_pushnumber(L, kQueries);
        lua_rawgeti(L, LUA_REGISTRYINDEX, sceneRef);
        if (lua_pcall(L, 2, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        hits = static_cast<size_t>(lua_tonumber(L, -1)) / kQueries;
        lua_pop(L, 1);
        luaSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kQueries; ++i) {
            kite::IntersectResult result;
            scene->IntersectQuery(5, 16378, result, 0);
            benchmark::DoNotOptimize(result.nodes.data());
        }
        cppSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double queries = static_cast<double>(state.iterations()) * kQueries;
    state.counters["lua_us"] = luaSeconds * 1e6 / queries;
    state.counters["cpp_us"] = cppSeconds * 1e6 / queries;
    state.counters["per_query_us"] = (luaSeconds - cppSeconds) * 1e6 / queries;
    state.counters["hits"] = static_cast<double>(hits);
    luaL_unref(L, LUA_REGISTRYINDEX, fn);
    luaL_unref(L, LUA_REGISTRYINDEX, sceneRef);
    scene->release();
}
BENCHMARK(BM_IntersectQuery)->Name("IntersectQuery")->Unit(benchmark::kMillisecond)->Iterations(3);


namespace {

constexpr int kControlCalls = 100000;

void BM_ControlEvent(benchmark::State& state) {
    const int handlers = static_cast<int>(state.range(0));
    SharedEngine e;
    lua_State* L = e.L();
    kite::extension::CCControlButton* button = kite::extension::CCControlButton::create();
    button->retain();
    kite::luabind::PushObject(L, button, "CCControlButton", "CCControlButton");
    const int boxRef = luaL_ref(L, LUA_REGISTRYINDEX);
    const char* chunk =
        "local button, n = ...\n"
        "calls = 0\n"
        "local function h(event, sender, point) calls = calls + 1 end\n"
        "for i = 1, n do button:addTargetWithActionForControlEvents(h, 1) end\n"
        "return h\n";
    if (luaL_loadstring(L, chunk) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, boxRef);
    lua_pushnumber(L, handlers);
    if (lua_pcall(L, 2, 1, 0) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    const int fnRef = luaL_ref(L, LUA_REGISTRYINDEX);
    const int dispatches = kControlCalls / handlers;
    double seconds[2] = {0, 0};
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < dispatches; ++i) button->sendActionsForControlEvents(kite::extension::CCControlEventTouchDown);
        lua_gc(L, LUA_GCCOLLECT, 0);
        seconds[0] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < dispatches * handlers; ++i) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, fnRef);
            lua_pushnumber(L, kite::extension::CCControlEventTouchDown);
            lua_rawgeti(L, LUA_REGISTRYINDEX, boxRef);
            kite::luabind::PushOwned(L, new kite::CCPoint(0, 0), "CCPoint");
            if (lua_pcall(L, 3, 1, 0) != 0) {
                state.SkipWithError(lua_tostring(L, -1));
                return;
            }
            lua_pop(L, 1);
        }
        lua_gc(L, LUA_GCCOLLECT, 0);
        seconds[1] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    lua_getglobal(L, "calls");
    const double expected = 2.0 * static_cast<double>(state.iterations()) * dispatches * handlers;
    if (lua_tonumber(L, -1) != expected) state.SkipWithError("a handler call went missing");
    lua_pop(L, 1);
    const double calls = static_cast<double>(state.iterations()) * dispatches * handlers;
    state.counters["us_per_handler"] = seconds[0] * 1e6 / calls;
    state.counters["us_pcall"] = seconds[1] * 1e6 / calls;
    state.counters["ratio"] = seconds[0] / seconds[1];
    button->removeTargetWithActionForControlEvents(-1, kite::extension::CCControlEventTouchDown);
    luaL_unref(L, LUA_REGISTRYINDEX, fnRef);
    luaL_unref(L, LUA_REGISTRYINDEX, boxRef);
    button->release();
    kite::CCPoolManager::sharedPoolManager()->pop();
}
BENCHMARK(BM_ControlEvent)
    ->Name("ControlEvent")
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_DeepCallEditBox(benchmark::State& state) {
    bench::GridStage stage;
    if (!stage.Start(state, 64, 64)) return;
    kite::RegisterSpriteServices();
    Engine e;
    lua_State* L = e.L();
    kite::extension::CCEditBox* box = kite::extension::CCEditBox::create(
        kite::CCSize(40, 16), kite::extension::CCScale9Sprite::create());
    kite::CCNode* node = kite::CCNode::create();
    if (!box || !node) {
        state.SkipWithError("the edit box could not be made");
        return;
    }
    box->retain();
    node->retain();
    kite::luabind::PushObject(L, box, "CCEditBox", "CCEditBox");
    const int boxRef = luaL_ref(L, LUA_REGISTRYINDEX);
    kite::luabind::PushObject(L, node, "CCNode", "CCNode");
    const int nodeRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, BareSetPosition);
    lua_setglobal(L, "bareSetPosition");
    const char* const chunks[] = {
        "local n, o = ...\nfor i = 1, n do o:setPosition(i, 2) end\nreturn 0\n",
        "local n, o = ...\nfor i = 1, n do o:setPosition(i, 2) end\nreturn 0\n",
        "local n, o = ...\nlocal f = bareSetPosition\nfor i = 1, n do f(o, i, 2) end\nreturn 0\n",
    };
    const int boxes[] = {boxRef, nodeRef, boxRef};
    double seconds[3] = {};
    if (!TimeChunksInTurn(state, L, chunks, boxes, 3, seconds)) return;
    const double calls = static_cast<double>(state.iterations()) * kCalls;
    state.counters["deep_ns"] = seconds[0] * 1e9 / calls;
    state.counters["direct_ns"] = seconds[1] * 1e9 / calls;
    state.counters["bare_ns"] = seconds[2] * 1e9 / calls;
    state.counters["ratio"] = seconds[0] / seconds[2];
    luaL_unref(L, LUA_REGISTRYINDEX, boxRef);
    luaL_unref(L, LUA_REGISTRYINDEX, nodeRef);
    box->release();
    node->release();
    kite::CCPoolManager::sharedPoolManager()->pop();
}
BENCHMARK(BM_DeepCallEditBox)->Name("DeepCall/setPosition")->Unit(benchmark::kMillisecond)->Iterations(5);

// ------------------------------------------------------------ list and slider

constexpr unsigned int kListCells = 1000;
constexpr int kListFrames = 60;

// One pass over the list: offsets from the top to the bottom in kListFrames
// steps, each followed by the frame's drain. Seconds of the whole pass.
double ScrollThrough(kite::extension::CCControlScrollView* view) {
    const kite::CCPoint low = view->minContainerOffset();
    const kite::CCPoint high = view->maxContainerOffset();
    view->setContentOffset(low, false);
    kite::CCPoolManager::sharedPoolManager()->pop();
    const auto start = std::chrono::steady_clock::now();
    for (int f = 1; f <= kListFrames; ++f) {
        const float y = low.y + (high.y - low.y) * static_cast<float>(f) / kListFrames;
        view->setContentOffset(kite::CCPoint(0, y), false);
        kite::CCPoolManager::sharedPoolManager()->pop();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CellScroll(benchmark::State& state) {
    bench::GridStage stage;
    if (!stage.Start(state, 320, 480)) return;
    SharedEngine e;
    lua_State* L = e.L();
    kite::extension::CCControlScrollView* views[2];
    for (auto*& view : views) {
        view = kite::extension::CCControlScrollView::create(kite::CCSize(320, 480), kite::CCSize(320, 40),
                                                            kListCells);
        if (!view) {
            state.SkipWithError("the list could not be made");
            return;
        }
        view->retain();
    }
    kite::luabind::PushObject(L, views[0], "CCControlScrollView", "CCControlScrollView");
    const int boxRef = luaL_ref(L, LUA_REGISTRYINDEX);
    const char* chunk =
        "local view = ...\n"
        "cellCalls = 0\n"
        "view:registerCellAtIndexScriptCallback(function(index, cell)\n"
        "  cellCalls = cellCalls + 1\n"
        "  cell:setTag(index)\n"
        "end)\n";
    if (luaL_loadstring(L, chunk) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, boxRef);
    if (lua_pcall(L, 1, 0, 0) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    for (auto* view : views) view->reloadData();
    double seconds[2] = {0, 0};
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) seconds[i] += ScrollThrough(views[i]);
    }
    lua_getglobal(L, "cellCalls");
    const double calls = lua_tonumber(L, -1);
    lua_pop(L, 1);
    const double frames = static_cast<double>(state.iterations()) * kListFrames;
    if (calls < frames) state.SkipWithError("the cell handler was not called each frame");
    state.counters["frame_ms"] = seconds[0] * 1e3 / frames;
    state.counters["bare_frame_ms"] = seconds[1] * 1e3 / frames;
    state.counters["calls_per_frame"] = calls / frames;
    state.counters["ratio"] = seconds[0] / seconds[1];
    views[0]->unregisterCellAtIndexScriptCallback();
    luaL_unref(L, LUA_REGISTRYINDEX, boxRef);
    for (auto* view : views) view->release();
    kite::CCPoolManager::sharedPoolManager()->pop();
}
BENCHMARK(BM_CellScroll)->Name("CellScroll")->Unit(benchmark::kMillisecond)->Iterations(5);

// The least a binding of setValue can do: the box's pointer, the number
// narrowed as the generated call narrows it, the call.
int BareSetValue(lua_State* L) {
    void** box = static_cast<void**>(lua_touserdata(L, 1));
    static_cast<kite::extension::CCControlSlider*>(*box)->setValue(static_cast<float>(lua_tonumber(L, 2)));
    return 0;
}

void BM_SliderSet(benchmark::State& state) {
    bench::GridStage stage;
    if (!stage.Start(state, 64, 64)) return;
    SharedEngine e;
    lua_State* L = e.L();
    kite::extension::CCControlSlider* sliders[2];
    int boxes[2];
    for (int i = 0; i < 2; ++i) {
        sliders[i] = kite::extension::CCControlSlider::create(
            kite::extension::CCScale9Sprite::create(), kite::extension::CCScale9Sprite::create(),
            kite::CCSprite::create());
        if (!sliders[i]) {
            state.SkipWithError("the slider could not be made");
            return;
        }
        sliders[i]->retain();
        kite::luabind::PushObject(L, sliders[i], "CCControlSlider", "CCControlSlider");
        boxes[i] = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_pushcfunction(L, BareSetValue);
    lua_setglobal(L, "bareSetValue");
    const char* hook =
        "local slider = ...\n"
        "changes = 0\n"
        "slider:addTargetWithActionForControlEvents(function() changes = changes + 1 end, 256)\n";
    if (luaL_loadstring(L, hook) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, boxes[1]);
    if (lua_pcall(L, 1, 0, 0) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    // Values in the slider's range 0 to 1, a new one each call.
    const char* const chunks[] = {
        "local n, s = ...\nfor i = 1, n do s:setValue((i % 100) * 0.01) end\nreturn 0\n",
        "local n, s = ...\nfor i = 1, n do s:setValue((i % 100) * 0.01) end\nreturn 0\n",
        "local n, s = ...\nlocal f = bareSetValue\nfor i = 1, n do f(s, (i % 100) * 0.01) end\nreturn 0\n",
    };
    const int targets[] = {boxes[0], boxes[1], boxes[0]};
    double seconds[3] = {};
    if (!TimeChunksInTurn(state, L, chunks, targets, 3, seconds)) return;
    const double calls = static_cast<double>(state.iterations()) * kCalls;
    lua_getglobal(L, "changes");
    if (lua_tonumber(L, -1) != calls) state.SkipWithError("a value-changed call went missing");
    lua_pop(L, 1);
    state.counters["ns_method"] = seconds[0] * 1e9 / calls;
    state.counters["ns_handler"] = seconds[1] * 1e9 / calls;
    state.counters["ns_bare"] = seconds[2] * 1e9 / calls;
    state.counters["method_to_bare"] = seconds[0] / seconds[2];
    sliders[1]->removeTargetWithActionForControlEvents(-1, kite::extension::CCControlEventValueChanged);
    for (int i = 0; i < 2; ++i) {
        luaL_unref(L, LUA_REGISTRYINDEX, boxes[i]);
        sliders[i]->release();
    }
    kite::CCPoolManager::sharedPoolManager()->pop();
}
BENCHMARK(BM_SliderSet)->Name("SliderSet")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
