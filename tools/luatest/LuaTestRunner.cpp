#include "tools/luatest/LuaTestRunner.h"

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "enginesrc/common/syspath.h"
#include "kite/common/DataDeflate.h"
#include "enginesrc/log/_logmodule.h"
#include "extensions/network/HttpClient.h"
#include "Classes/AppDelegate.h"
#include "Classes/Network/CCNetManager.h"
#include "enginesrc/networkmanager.h"
#include "kite/CCDirector.h"
#include "kite/actions/CCAction.h"
#include "kite/draw_nodes/CCDrawNode.h"
#include "kite/keypad_dispatcher/CCKeypadDispatcher.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/kazmath/mat4.h"
#include "kite/kazmath/quaternion.h"
#include "kite/kazmath/vec2.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCImage.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/platform/linux/CCAccelerometer.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/platform/linux/LocationService.h"
#include "kite/platform/linux/NotificationService.h"
#include "kite/platform/linux/SoundRecorder.h"
#include "kite/platform/linux/SoundRecord/VoiceCapture.h"
#include "kite/platform/linux/EAGLView.h"
#include "kite/platform/linux/HostInput.h"
#include "kite/platform/linux/HostKeyboard.h"
#include "kite/resource/CCResService.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/TextureServices.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "linux/HostOptions.h"
#include "linux/gl/FrameCapture.h"
#include "linux/gl/GLContext.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/LuaBindingPackages.h"
#include "scripting/lua/kite_support/runtime/kite_luabind.h"
#include "scripting/lua/kite_support/tolua_fix.h"
#include "tests/support/fake_clock.h"
#include "tests/support/game_peer.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/http_test_server.h"
#include "tests/support/gl_test.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_application.h"
#include "tests/support/test_view.h"
#include "tolua++.h"
#include "tools/tool_usage.h"

namespace kite {
namespace luatest {

namespace {

const char kLibrary[] =
#include "tools/luatest/KiteTestLib.lua.inc"
    ;

constexpr int kViewSize = 64;

// Every log line of the run, for KiteTest.logLines; nothing goes to files.
// The engine's worker threads (the resource service's, for one) log too, so
// the lists are kept under a lock.
class CaptureLog : public LogModule {
public:
    int RegisterCatagory(const char* name, const char* target, bool synchronous,
                         bool keepOld) override {
        (void)target;
        const int index = LogModule::RegisterCatagory(name, "0", synchronous, keepOld);
        std::lock_guard<std::mutex> hold(lock);
        if (index >= 0 && name) names[index] = name;
        return index;
    }
    void vprintf(int level, int catagory, const char* format, va_list args) override {
        char text[4096];
        std::vsnprintf(text, sizeof text, format, args);
        print(level, catagory, text);
    }
    void print(int level, int catagory, const char* text) override {
        (void)catagory;
        if (level >= 0 && level > GetLogLevel()) return;
        if (text && std::strncmp(text, "[threadid]", 10) == 0) return;
        std::lock_guard<std::mutex> hold(lock);
        lines.push_back(text ? text : "");
        // The category and level as the client log's prefix names them.
        auto name = names.find(catagory);
        tagged.push_back((name == names.end() ? std::string("?") : name->second) + " (" +
                         GetLevelStr(level) + "): " + lines.back());
    }
    // The lines of one list, emptying both lists when `clear`.
    std::vector<std::string> Take(bool tagged_lines, bool clear) {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<std::string> out = tagged_lines ? tagged : lines;
        if (clear) {
            lines.clear();
            tagged.clear();
        }
        return out;
    }
    std::mutex lock;
    std::vector<std::string> lines;
    std::vector<std::string> tagged;
    std::map<int, std::string> names;
};

// The server side a script talks to: the listener and the connection it
// accepted last, with every frame body read from it so far.
struct ScriptPeer {
    test::GamePeer listener;
    std::unique_ptr<test::PeerConnection> conn;
    std::vector<std::string> frames;
};

struct ScriptHttpServer {
    explicit ScriptHttpServer(const std::string& root) : tree(root), server(tree.Handler()) {}
    test::HttpFileTree tree;
    test::HttpTestServer server;
};

struct Run {
    CaptureLog log;
    test::FakeClock clock;
    std::unique_ptr<GLContext> context;
    RGBAImage lastFrame;
    bool haveFrame = false;
    std::string outputDir;
    std::string goldenDir;
    std::vector<std::unique_ptr<char[]>> fakes;
    // The platform view injected touches go through; made at the first one.
    EAGLView* platformView = nullptr;
    // The run's data folder (the resource service's game root), with a
    // trailing slash.
    std::string dataDir;
    // Game-server peers the scripts made; they live until the run ends.
    std::vector<std::unique_ptr<ScriptPeer>> peers;
    // HTTP servers the scripts made, each over its folder; they live until
    // the run ends.
    std::vector<std::unique_ptr<ScriptHttpServer>> httpServers;
    // --device-token, which the device service reads as the push token.
    std::string deviceToken;
};

Run* s_run = nullptr;

void Step(double dt) {
    // What the host's frame driver does between ticks: the device's timed
    // input, the position the next frame polls, the recorder's results.
    HostInput::pump();
    LocationService::update();
    SoundRecorder::PumpEvents();
    s_run->clock.AdvanceMicros(static_cast<int64_t>(std::llround(dt * 1e6)));
    CCDirector::sharedDirector()->mainLoop();
}

void Capture() {
    if (!s_run->context) return;
    s_run->lastFrame = CaptureFrame(kViewSize, kViewSize);
    s_run->haveFrame = true;
}

int StepFrames(lua_State* L) {
    const int n = static_cast<int>(luaL_optnumber(L, 1, 1));
    const double dt = luaL_optnumber(L, 2, 1.0 / 60);
    for (int i = 0; i < n; ++i) Step(dt);
    if (n > 0) Capture();
    return 0;
}

// stepUntil(fn [, seconds]): steps frames of 1/60 s until fn() is true and
// gives the number of frames. Files and pictures load on worker threads,
// which run in wall time: the frames leave them a millisecond each, and
// the wall-time limit (30 s unless given) only guards against a hang.
int StepUntil(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const double limit = luaL_optnumber(L, 2, 30);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    for (int frames = 1;; ++frames) {
        Step(1.0 / 60);
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        const bool done = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        if (done) {
            Capture();
            lua_pushnumber(L, frames);
            return 1;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return luaL_error(L, "stepUntil: not done after %d frames (%f s)", frames, limit);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int DrainAutorelease(lua_State*) {
    CCPoolManager::sharedPoolManager()->pop();
    return 0;
}

int FullGC(lua_State* L) {
    // Twice: a collected box may hold the last reference to another.
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

int PoolInUse(lua_State* L) {
    lua_pushnumber(L, luabind::OwnedCount(luaL_checkstring(L, 1)));
    return 1;
}

int HandlerCount(lua_State* L) {
    lua_pushnumber(L, toluafix_count_entries(L, "toluafix_refid_function_mapping"));
    return 1;
}

int TableHandlerCount(lua_State* L) {
    lua_pushnumber(L, toluafix_count_entries(L, "toluafix_refid_table_mapping"));
    return 1;
}

int OwnedTotal(lua_State* L) {
    lua_pushnumber(L, luabind::OwnedTotal());
    return 1;
}

int ObjectCount(lua_State* L) {
    lua_pushnumber(L, toluafix_count_entries(L, "toluafix_refid_ptr_mapping"));
    return 1;
}

// The log lines since the last call with `true`, or since the start. Taken
// as a copy first: a push may run a collector whose finalizer logs, which
// would add to the list while it is read.
int PushLines(lua_State* L, bool tagged) {
    const std::vector<std::string> lines = s_run->log.Take(tagged, lua_toboolean(L, 1) != 0);
    lua_newtable(L);
    int i = 0;
    for (const std::string& line : lines) {
        lua_pushstring(L, line.c_str());
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

int LogLines(lua_State* L) { return PushLines(L, false); }

// The same lines as "category (Level): text".
int LogTagged(lua_State* L) { return PushLines(L, true); }

// A box of a registered type over zeroed memory of its own: for checks that
// must fail before a call reaches the engine. Each box gets fresh memory, so
// two fakes never share a box.
int FakeBox(lua_State* L) {
    const char* type = luaL_checkstring(L, 1);
    luaL_getmetatable(L, type);
    const bool known = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!known) return luaL_error(L, "fakeBox: '%s' is not a registered type", type);
    s_run->fakes.emplace_back(new char[256]());
    tolua_pushusertype(L, s_run->fakes.back().get(), type);
    return 1;
}

// A box of a registered type whose object the engine has removed, as the
// script host leaves a box when its object dies: it holds null.
int FreedBox(lua_State* L) {
    FakeBox(L);
    *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
    return 1;
}

// A Lua-owned zero matrix: no binding makes one, and the matrix-stack
// functions want one to read into or load from.
int MakeMat4(lua_State* L) {
    luabind::PushOwned(L, new kmMat4(), "kmMat4");
    return 1;
}

// makeVec2(x, y) and makeQuat(x, y, z, w): records the script owns, as the
// math functions hand back; no bound member makes them.
int MakeVec2(lua_State* L) {
    auto* v = new kmVec2();
    v->x = static_cast<float>(luaL_checknumber(L, 1));
    v->y = static_cast<float>(luaL_checknumber(L, 2));
    luabind::PushOwned(L, v, "kmVec2");
    return 1;
}

int MakeQuat(lua_State* L) {
    auto* q = new kmQuaternion();
    q->x = static_cast<float>(luaL_checknumber(L, 1));
    q->y = static_cast<float>(luaL_checknumber(L, 2));
    q->z = static_cast<float>(luaL_checknumber(L, 3));
    q->w = static_cast<float>(luaL_checknumber(L, 4));
    luabind::PushOwned(L, q, "kmQuaternion");
    return 1;
}

int Isa(lua_State* L) {
    tolua_Error err;
    const char* type = luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushboolean(L, !lua_isnil(L, 1) && tolua_isusertype(L, 1, type, 0, &err));
    return 1;
}

int MatchGolden(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const int tolerance = static_cast<int>(luaL_optnumber(L, 2, 0));
    if (!s_run->haveFrame) return luaL_error(L, "matchGolden: no frame drawn yet");
    ::testing::AssertionResult result =
        test::MatchesGolden(s_run->lastFrame, s_run->goldenDir + "/" + name + ".png",
                            s_run->outputDir, tolerance);
    if (!result) return luaL_error(L, "matchGolden: %s", result.message());
    return 0;
}

bool WriteFixture(const std::string& path, const void* bytes, size_t length);

// matchText(name, text): compares text with the golden file <golden>/<name>.
// On a mismatch (or with no golden yet) the text is written to
// <output>/<name>, ready to be reviewed and copied over, and the error names
// the first line that differs.
int MatchText(lua_State* L) {
    const std::string name = luaL_checkstring(L, 1);
    size_t length = 0;
    const char* text = luaL_checklstring(L, 2, &length);
    const std::string actual(text, length);
    std::string golden;
    bool found = false;
    if (FILE* f = std::fopen((s_run->goldenDir + "/" + name).c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) golden.append(buffer, n);
        std::fclose(f);
        found = true;
    }
    if (found && golden == actual) return 0;
    const std::string written = s_run->outputDir + "/" + name;
    WriteFixture(written, actual.data(), actual.size());
    if (!found)
        return luaL_error(L, "matchText: no golden %s; this run's text is in %s", name.c_str(),
                          written.c_str());
    size_t line = 1, at = 0;
    while (at < golden.size() && at < actual.size() && golden[at] == actual[at]) {
        if (golden[at] == '\n') ++line;
        ++at;
    }
    auto lineAt = [](const std::string& s, size_t pos) {
        const size_t begin = s.rfind('\n', pos == 0 ? 0 : pos - 1);
        const size_t from = begin == std::string::npos || pos == 0 ? 0 : begin + 1;
        return s.substr(from, s.find('\n', from) - from);
    };
    return luaL_error(L, "matchText: %s differs at line %d: expected \"%s\", got \"%s\" (all of it in %s)",
                      name.c_str(), static_cast<int>(line), lineAt(golden, at).c_str(),
                      lineAt(actual, at).c_str(), written.c_str());
}

// The platform view the host's touches arrive on, made on first use (it
// brings a GL context of its own, which scripts that never touch do not
// need) and handing its touches to the director's view. The runner's own
// context stays current.
EAGLView* PlatformView() {
    if (s_run->platformView) return s_run->platformView;
    EAGLView* view =
        EAGLView::viewWithFrame(CCRectMake(0, 0, 16, 16), kEAGLColorFormatRGBA8, 0, false, nullptr, false, 0);
    if (!view) return nullptr;
    view->setEngineView(CCDirector::sharedDirector()->getOpenGLView());
    // In the window, as the shell puts it: the keyboard's notices reach it.
    view->didMoveToWindow();
    if (s_run->context) s_run->context->MakeCurrent();
    s_run->platformView = view;
    return view;
}

// injectTouch(phase, id, x, y [, id, x, y ...]): one event of the platform
// view, phase 0 to 3 (began, moved, ended, cancelled), places in view pixels
// with the origin at the top left, as the host's input hands them over.
int InjectTouch(lua_State* L) {
    const int phase = static_cast<int>(luaL_checknumber(L, 1));
    const int args = lua_gettop(L) - 1;
    if (phase < 0 || phase > 3) return luaL_error(L, "injectTouch: phase %d is not 0 to 3", phase);
    if (args < 3 || args % 3 != 0) return luaL_error(L, "injectTouch: want (phase, id, x, y [, id, x, y ...])");
    std::vector<HostInput::TouchPoint> points;
    for (int i = 2; i + 2 <= lua_gettop(L); i += 3) {
        points.push_back({static_cast<int>(luaL_checknumber(L, i)), static_cast<float>(luaL_checknumber(L, i + 1)),
                          static_cast<float>(luaL_checknumber(L, i + 2))});
    }
    if (!PlatformView()) return luaL_error(L, "injectTouch: no platform view (no GL context)");
    static const HostInput::TouchPhase kPhases[] = {HostInput::TouchPhase::kBegin, HostInput::TouchPhase::kMove,
                                                    HostInput::TouchPhase::kEnd, HostInput::TouchPhase::kCancel};
    HostInput::touches(kPhases[phase], points);
    return 0;
}

// typeText(text) and pressReturn(): the keyboard's text and its return key,
// to the text field holding the focus (a tapped edit box opens one), else to
// the platform view. The keyboard's notices follow on the next frames.
int TypeText(lua_State* L) {
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    if (!PlatformView()) return luaL_error(L, "typeText: no platform view (no GL context)");
    lua_pushboolean(L, HostInput::insertText(std::string(text, size)));
    return 1;
}

int PressReturn(lua_State* L) {
    if (!PlatformView()) return luaL_error(L, "pressReturn: no platform view (no GL context)");
    lua_pushboolean(L, HostInput::returnKey());
    return 1;
}

// injectKey(1 | 2): the back or the menu key.
int InjectKey(lua_State* L) {
    const int key = static_cast<int>(luaL_checknumber(L, 1));
    if (key != kTypeBackClicked && key != kTypeMenuClicked) return luaL_error(L, "injectKey: %d is not 1 or 2", key);
    CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(static_cast<ccKeypadMSGType>(key));
    return 0;
}

// injectAccel(x, y, z, t): a sample in the screen's axes, as a layer is
// handed it, delivered at once. The device reports its own axes and the
// host turns them to the screen (landscape right: screen x = -device y,
// screen y = device x), so the device sample is the inverse turn.
int InjectAccel(lua_State* L) {
    const double x = luaL_checknumber(L, 1), y = luaL_checknumber(L, 2), z = luaL_checknumber(L, 3);
    const double t = luaL_checknumber(L, 4);
    AccelerometerDispatcher* accel = AccelerometerDispatcher::sharedAccelerometerDispather();
    accel->setOrientation(AccelerometerDispatcher::kLandscapeRight);
    accel->didAccelerate(y, -x, z, t);
    return 0;
}

// makeAction(tag): a plain action with the tag, pushed under "CCAction";
// no script class creates the base action itself.
int MakeAction(lua_State* L) {
    CCAction* action = CCAction::create();
    action->setTag(static_cast<int>(luaL_checknumber(L, 1)));
    luabind::PushObject(L, action, action->getActionType(), "CCAction");
    return 1;
}

// makeLabel(): an autoreleased empty system-font label, pushed under its
// type name; the label's own bindings do not make one yet.
int MakeLabel(lua_State* L) {
    CCLabelTTF* label = CCLabelTTF::create();
    luabind::PushObject(L, label, label->getTypeName(), "CCNode");
    return 1;
}

// makeTouch(): an autoreleased touch, pushed as an engine object under
// "CCTouch"; no binding makes one.
int MakeTouch(lua_State* L) {
    CCTouch* touch = new CCTouch();
    touch->autorelease();
    luabind::PushObject(L, touch, "CCTouch", "CCTouch");
    return 1;
}

// drawVertexCount(node): the vertices a draw node holds; its bindings do not
// tell.
int DrawVertexCount(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CCDrawNode", 0, &err)) return luaL_error(L, "drawVertexCount: want a draw node");
    auto* node = static_cast<CCDrawNode*>(tolua_tousertype(L, 1, nullptr));
    if (!node) return luaL_error(L, "drawVertexCount: the node was removed");
    lua_pushnumber(L, node->getVertexCount());
    return 1;
}

// glCount(name): how many calls of one GL entry (its GL name, such as
// "glTexImage2D") the run has made so far; a script compares two readings.
int GLCount(lua_State* L) {
    static const struct {
        const char* name;
        test::GLEntry entry;
    } kEntries[] = {
        {"glUseProgram", test::kGLUseProgram},     {"glBlendFunc", test::kGLBlendFunc},
        {"glEnable", test::kGLEnable},             {"glDisable", test::kGLDisable},
        {"glBindTexture", test::kGLBindTexture},   {"glDeleteTextures", test::kGLDeleteTextures},
        {"glUniform", test::kGLUniform},           {"glDrawArrays", test::kGLDrawArrays},
        {"glDrawElements", test::kGLDrawElements}, {"glBufferData", test::kGLBufferData},
        {"glClear", test::kGLClear},               {"glTexImage2D", test::kGLTexImage2D},
        {"glBindFramebuffer", test::kGLBindFramebuffer}, {"glViewport", test::kGLViewport},
        {"glReadPixels", test::kGLReadPixels},     {"glScissor", test::kGLScissor},
    };
    const char* name = luaL_checkstring(L, 1);
    for (const auto& e : kEntries) {
        if (std::strcmp(e.name, name) == 0) {
            lua_pushnumber(L, test::GLCallCount(e.entry));
            return 1;
        }
    }
    return luaL_error(L, "glCount: '%s' is not a counted GL entry", name);
}

// sendControlEvents(control, events): what a control does when it has
// something to tell and no touch to tell it with (a value set from code).
int SendControlEvents(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CCControl", 0, &err)) return luaL_error(L, "sendControlEvents: want a control");
    auto* control = static_cast<extension::CCControl*>(tolua_tousertype(L, 1, nullptr));
    if (!control) return luaL_error(L, "sendControlEvents: the control was removed");
    const auto events = static_cast<unsigned int>(luaL_checknumber(L, 2));
    lua_settop(L, 0);
    control->sendActionsForControlEvents(events);
    return 0;
}

// RGBA bytes of a w x h picture in four quadrants (top left, top right,
// bottom left, bottom right), each colour 0xRRGGBBAA; opaque white unless
// given. Rows run from the top.
bool QuadrantPixels(lua_State* L, int first, std::vector<uint8_t>* pixels, int* w, int* h) {
    *w = static_cast<int>(luaL_checknumber(L, first));
    *h = static_cast<int>(luaL_checknumber(L, first + 1));
    if (*w < 1 || *h < 1 || *w > 1024 || *h > 1024) return false;
    uint32_t colours[4];
    for (int i = 0; i < 4; ++i)
        colours[i] = static_cast<uint32_t>(luaL_optnumber(L, first + 2 + i, 4294967295.0));
    pixels->resize(static_cast<size_t>(*w) * *h * 4);
    for (int y = 0; y < *h; ++y) {
        for (int x = 0; x < *w; ++x) {
            const uint32_t c = colours[(y >= *h / 2 ? 2 : 0) + (x >= *w / 2 ? 1 : 0)];
            uint8_t* p = &(*pixels)[(static_cast<size_t>(y) * *w + x) * 4];
            p[0] = static_cast<uint8_t>(c >> 24);
            p[1] = static_cast<uint8_t>(c >> 16);
            p[2] = static_cast<uint8_t>(c >> 8);
            p[3] = static_cast<uint8_t>(c);
        }
    }
    return true;
}

// makeImage(w, h [, tl, tr, bl, br]): an autoreleased CCImage of that
// picture, pushed as "CCImage"; the bindings make none before render
// textures.
int MakeImage(lua_State* L) {
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    if (!QuadrantPixels(L, 1, &pixels, &w, &h)) return luaL_error(L, "makeImage: sides 1 to 1024");
    CCImage* image = new CCImage();
    if (!image->initWithImageData(pixels.data(), static_cast<int>(pixels.size()), CCImage::kFmtRawData, w, h)) {
        image->release();
        return luaL_error(L, "makeImage: the image refused the pixels");
    }
    image->autorelease();
    luabind::PushObject(L, image, "CCImage", "CCImage");
    return 1;
}

// imagePixel(image, x, y): the four bytes of one pixel of a CCImage box
// (rows from the top), as numbers; a render texture's image has no member
// that tells them.
int ImagePixel(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "CCImage", 0, &err)) return luaL_error(L, "imagePixel: want an image");
    auto* image = static_cast<CCImage*>(tolua_tousertype(L, 1, nullptr));
    if (!image || !image->getData()) return luaL_error(L, "imagePixel: no image");
    const int x = static_cast<int>(luaL_checknumber(L, 2));
    const int y = static_cast<int>(luaL_checknumber(L, 3));
    if (x < 0 || y < 0 || x >= image->getWidth() || y >= image->getHeight())
        return luaL_error(L, "imagePixel: (%d, %d) outside %d x %d", x, y, image->getWidth(), image->getHeight());
    const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
    for (int i = 0; i < 4; ++i) lua_pushnumber(L, p[i]);
    return 4;
}

// The run's data folder: relative paths of the helpers below are in it.
std::string DataPath(const char* path) {
    return path[0] == '/' ? std::string(path) : s_run->dataDir + path;
}

// Writes a fixture file, making its folder first.
bool WriteFixture(const std::string& path, const void* bytes, size_t length) {
    std::string folder = path;
    if (SysPath::Up(folder)) SysPath::CreateDir(folder.c_str());
    return WriteFileAtomically(path, bytes, length);
}

int DataDir(lua_State* L) {
    lua_pushstring(L, s_run->dataDir.c_str());
    return 1;
}

// writePng(path, w, h [, tl, tr, bl, br]): the quadrant picture as a PNG
// with alpha, straight colours as given.
int WritePng(lua_State* L) {
    const std::string path = DataPath(luaL_checkstring(L, 1));
    std::vector<uint8_t> pixels, png;
    int w = 0, h = 0;
    if (!QuadrantPixels(L, 2, &pixels, &w, &h)) return luaL_error(L, "writePng: sides 1 to 1024");
    if (!EncodePng(pixels.data(), static_cast<uint32_t>(w), static_cast<uint32_t>(h), true, &png) ||
        !WriteFixture(path, png.data(), png.size()))
        return luaL_error(L, "writePng: cannot write %s", path.c_str());
    return 0;
}

// writeJpeg(path, w, h): an opaque JPEG of that size (sides 1 to 4096), a
// gradient so it is no flat colour.
int WriteJpeg(lua_State* L) {
    const std::string path = DataPath(luaL_checkstring(L, 1));
    const int w = static_cast<int>(luaL_checknumber(L, 2)), h = static_cast<int>(luaL_checknumber(L, 3));
    if (w < 1 || h < 1 || w > 4096 || h > 4096) return luaL_error(L, "writeJpeg: sides 1 to 4096");
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3), jpeg;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(x * 255 / w);
            p[1] = static_cast<uint8_t>(y * 255 / h);
            p[2] = 128;
        }
    }
    if (!EncodeJpeg(rgb.data(), static_cast<uint32_t>(w), static_cast<uint32_t>(h), 90, &jpeg) ||
        !WriteFixture(path, jpeg.data(), jpeg.size()))
        return luaL_error(L, "writeJpeg: cannot write %s", path.c_str());
    return 0;
}

// useMic(path): the sound file (or raw 16-bit mono PCM at 8,000 Hz) the
// microphone hears from now on, as --mic gives it; false when refused.
int UseMic(lua_State* L) {
    lua_pushboolean(L, VoiceInput::SetInputFile(DataPath(luaL_checkstring(L, 1))));
    return 1;
}

// cachesDir(): the caches folder (recordings, downloads), with a trailing
// slash.
int CachesDir(lua_State* L) {
    std::string caches = PlatformPaths::GetCachesPath();
    if (!caches.empty() && caches.back() != '/') caches += '/';
    lua_pushstring(L, caches.c_str());
    return 1;
}

// pictureSize(path): the width and height of a PNG or JPEG file, or nil.
int PictureSize(lua_State* L) {
    const std::string path = DataPath(luaL_checkstring(L, 1));
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t chunk[65536];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(f);
    }
    DecodedPicture picture;
    if (bytes.empty() || !DecodePicture(bytes.data(), bytes.size(), &picture)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, picture.width);
    lua_pushnumber(L, picture.height);
    return 2;
}

// writeFile(path, text): a text fixture (a property list, a description).
int WriteText(lua_State* L) {
    const std::string path = DataPath(luaL_checkstring(L, 1));
    size_t length = 0;
    const char* text = luaL_checklstring(L, 2, &length);
    if (!WriteFixture(path, text, length)) return luaL_error(L, "writeFile: cannot write %s", path.c_str());
    return 0;
}

// writeDeflated(path, text): the text deflated, as the update server serves
// effect scripts to the resource service.
int WriteDeflated(lua_State* L) {
    const std::string path = DataPath(luaL_checkstring(L, 1));
    size_t length = 0;
    const char* text = luaL_checklstring(L, 2, &length);
    // zlib's worst case for stored blocks, with room for its header.
    std::string packed(length + length / 1000 + 64, '\0');
    const int n = DataDeflate::Deflate(&packed[0], static_cast<unsigned int>(packed.size()), text,
                                       static_cast<unsigned int>(length));
    if (n < 0 || !WriteFixture(path, packed.data(), static_cast<size_t>(n)))
        return luaL_error(L, "writeDeflated: cannot write %s", path.c_str());
    return 0;
}

// buildCsprite(spec, out): writes the package the description gives with
// kite_csprite (the description's file names are relative to the data
// folder); raises with the tool's status on failure.
int BuildCsprite(lua_State* L) {
    size_t length = 0;
    const char* spec = luaL_checklstring(L, 1, &length);
    const std::string out = DataPath(luaL_checkstring(L, 2));
    const std::string specPath = out + ".csspec";
    if (!WriteFixture(specPath, spec, length)) return luaL_error(L, "buildCsprite: cannot write %s", specPath.c_str());
    const std::string command = std::string("'") + KITE_CSPRITE_TOOL + "' build '" + specPath + "' '" + out + "'";
    const int status = std::system(command.c_str());
    if (status != 0) return luaL_error(L, "buildCsprite: %s exited with %d", KITE_CSPRITE_TOOL, status);
    return 0;
}

// writeMap(spec, out): writes the world map the spec gives (and its
// pictures, beside it) with kite_map; raises with the tool's status on
// failure.
int WriteMap(lua_State* L) {
    size_t length = 0;
    const char* spec = luaL_checklstring(L, 1, &length);
    const std::string out = DataPath(luaL_checkstring(L, 2));
    const std::string specPath = out + ".mapspec";
    if (!WriteFixture(specPath, spec, length)) return luaL_error(L, "writeMap: cannot write %s", specPath.c_str());
    const std::string command = std::string("'") + KITE_MAP_TOOL + "' write '" + specPath + "' '" + out + "'";
    const int status = std::system(command.c_str());
    if (status != 0) return luaL_error(L, "writeMap: %s exited with %d", KITE_MAP_TOOL, status);
    return 0;
}

// setBundle(dir): the bundle folder relative file names resolve in.
int SetBundle(lua_State* L) {
    PlatformPaths::SetBundlePath(DataPath(luaL_checkstring(L, 1)));
    return 0;
}

// servePack(roots): the resource service serves those virtual roots
// ("/res|/ui") from loose files of the data folder.
int ServePack(lua_State* L) {
    const char* roots = luaL_checkstring(L, 1);
    ResService* service = ResService::sharedResService();
    if (!service) return luaL_error(L, "servePack: no resource service");
    service->AddDevelopFilePack(roots, std::string("luatest:") + roots);
    return 0;
}

ScriptPeer* PeerOf(lua_State* L) {
    return static_cast<ScriptPeer*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// peer:accept([ms]): waits for the client's next connection (5 s unless
// given); true once one is held.
int PeerAccept(lua_State* L) {
    ScriptPeer* peer = PeerOf(L);
    const int ms = static_cast<int>(luaL_optnumber(L, 2, 5000));
    std::unique_ptr<test::PeerConnection> conn = peer->listener.Accept(ms);
    if (conn) peer->conn = std::move(conn);
    lua_pushboolean(L, peer->conn != nullptr);
    return 1;
}

// peer:frames([count [, ms]]): reads frames until count have come in all
// told (waiting at most ms, 5 s unless given) and gives every body so far.
int PeerFrames(lua_State* L) {
    ScriptPeer* peer = PeerOf(L);
    const size_t want = static_cast<size_t>(luaL_optnumber(L, 2, 0));
    const int ms = static_cast<int>(luaL_optnumber(L, 3, 5000));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (peer->conn && peer->frames.size() < want) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        std::string body;
        if (!peer->conn->ReadFrame(&body, static_cast<int>(left.count()))) break;
        peer->frames.push_back(body);
    }
    lua_createtable(L, static_cast<int>(peer->frames.size()), 0);
    for (size_t i = 0; i < peer->frames.size(); ++i) {
        lua_pushlstring(L, peer->frames[i].data(), peer->frames[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// peer:send(body): one frame to the connection held; false without one.
int PeerSend(lua_State* L) {
    ScriptPeer* peer = PeerOf(L);
    size_t n = 0;
    const char* body = luaL_checklstring(L, 2, &n);
    lua_pushboolean(L, peer->conn && peer->conn->Write(test::Frame(std::string(body, n))));
    return 1;
}

// peer:sendRaw(bytes): the bytes as they are, no frame around them, to the
// connection held; false without one.
int PeerSendRaw(lua_State* L) {
    ScriptPeer* peer = PeerOf(L);
    size_t n = 0;
    const char* bytes = luaL_checklstring(L, 2, &n);
    lua_pushboolean(L, peer->conn && peer->conn->Write(std::string(bytes, n)));
    return 1;
}

// peer:close(): drops the connection held.
int PeerClose(lua_State* L) {
    PeerOf(L)->conn.reset();
    return 0;
}

// gamePeer(): a game-server peer on 127.0.0.1, as a table: port, accept,
// frames, send, sendRaw, close.
int GamePeerNew(lua_State* L) {
    s_run->peers.push_back(std::make_unique<ScriptPeer>());
    ScriptPeer* peer = s_run->peers.back().get();
    if (!peer->listener.ok()) return luaL_error(L, "gamePeer: cannot listen on 127.0.0.1");
    lua_newtable(L);
    lua_pushnumber(L, peer->listener.Port());
    lua_setfield(L, -2, "port");
    const luaL_Reg methods[] = {{"accept", PeerAccept}, {"frames", PeerFrames}, {"send", PeerSend},
                                {"sendRaw", PeerSendRaw}, {"close", PeerClose}, {nullptr, nullptr}};
    for (const luaL_Reg* m = methods; m->name; ++m) {
        lua_pushlightuserdata(L, peer);
        lua_pushcclosure(L, m->func, 1);
        lua_setfield(L, -2, m->name);
    }
    return 1;
}

// netWaiting(): the events the network manager holds for its next Update
// (jobs, and finished connects not yet among them), so that a script can
// let a connection's events all arrive before it delivers any. Makes the
// manager when there is none.
int NetWaiting(lua_State* L) {
    const Network* net = NetworkManager::GetSingleton()->GetNetwork();
    lua_pushnumber(L, net->GetJobCount() + net->GetConnectResultCount());
    return 1;
}

// server:lines(): the request line of every request so far.
int HttpServerLines(lua_State* L) {
    auto* server = static_cast<ScriptHttpServer*>(lua_touserdata(L, lua_upvalueindex(1)));
    const std::vector<std::string> lines = server->server.RequestLines();
    lua_createtable(L, static_cast<int>(lines.size()), 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        lua_pushstring(L, lines[i].c_str());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// httpServer(dir): an HTTP server on 127.0.0.1 serving the files below dir
// (404 for a missing one), as a table: url (the base, no trailing slash)
// and lines.
int HttpServerNew(lua_State* L) {
    const char* root = luaL_checkstring(L, 1);
    s_run->httpServers.push_back(std::make_unique<ScriptHttpServer>(root));
    ScriptHttpServer* server = s_run->httpServers.back().get();
    lua_newtable(L);
    lua_pushstring(L, server->server.Url("").c_str());
    lua_setfield(L, -2, "url");
    lua_pushlightuserdata(L, server);
    lua_pushcclosure(L, HttpServerLines, 1);
    lua_setfield(L, -2, "lines");
    return 1;
}

// notifications(): the scheduled local notifications, each a table of id,
// fireTime (seconds since 1970), body, badge and repeat ("none", "hour",
// "day", "week", "month" or "year").
int Notifications(lua_State* L) {
    static const char* const kRepeat[] = {"none", "hour", "day", "week", "month", "year"};
    const std::vector<LocalNotification>& list = NotificationService::Scheduled();
    lua_createtable(L, static_cast<int>(list.size()), 0);
    for (size_t i = 0; i < list.size(); ++i) {
        const LocalNotification& n = list[i];
        lua_createtable(L, 0, 5);
        lua_pushnumber(L, n.id);
        lua_setfield(L, -2, "id");
        lua_pushnumber(L, static_cast<lua_Number>(n.fireTime));
        lua_setfield(L, -2, "fireTime");
        lua_pushlstring(L, n.body.data(), n.body.size());
        lua_setfield(L, -2, "body");
        lua_pushnumber(L, n.badge);
        lua_setfield(L, -2, "badge");
        lua_pushstring(L, kRepeat[static_cast<int>(n.repeat)]);
        lua_setfield(L, -2, "repeat");
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// injectLocation(latitude, longitude): a position from the device, as the
// host gives one; false when no running location manager took it (the run
// needs --location-auth authorised and updating started).
int InjectLocation(lua_State* L) {
    const double latitude = luaL_checknumber(L, 1), longitude = luaL_checknumber(L, 2);
    lua_pushboolean(L, HostInput::location(latitude, longitude));
    return 1;
}

// Seeds the C library's rand, which the particle simulation draws its spread
// from: a script that seeds before it starts a system gets the same
// particles on every run.
int Srand(lua_State* L) {
    std::srand(static_cast<unsigned int>(luaL_checknumber(L, 1)));
    return 0;
}

const luaL_Reg kNative[] = {
    {"stepFrames", StepFrames},   {"drainAutorelease", DrainAutorelease},
    {"fullGC", FullGC},           {"poolInUse", PoolInUse},
    {"handlerCount", HandlerCount}, {"objectCount", ObjectCount},
    {"tableHandlerCount", TableHandlerCount}, {"ownedTotal", OwnedTotal},
    {"logLines", LogLines},       {"logTagged", LogTagged},
    {"fakeBox", FakeBox},         {"freedBox", FreedBox},         {"makeMat4", MakeMat4},
    {"makeVec2", MakeVec2},       {"makeQuat", MakeQuat},
    {"isa", Isa},                 {"matchGolden", MatchGolden},
    {"matchText", MatchText},
    {"injectTouch", InjectTouch}, {"injectKey", InjectKey},
    {"typeText", TypeText},       {"pressReturn", PressReturn},
    {"sendControlEvents", SendControlEvents},
    {"injectAccel", InjectAccel}, {"makeAction", MakeAction},
    {"makeLabel", MakeLabel},
    {"makeTouch", MakeTouch},     {"drawVertexCount", DrawVertexCount},
    {"glCount", GLCount},
    {"makeImage", MakeImage},     {"dataDir", DataDir},
    {"writePng", WritePng},       {"writeFile", WriteText},
    {"writeDeflated", WriteDeflated},
    {"imagePixel", ImagePixel},
    {"buildCsprite", BuildCsprite}, {"writeMap", WriteMap}, {"servePack", ServePack},
    {"setBundle", SetBundle},     {"stepUntil", StepUntil},
    {"gamePeer", GamePeerNew},    {"netWaiting", NetWaiting},    {"notifications", Notifications},
    {"httpServer", HttpServerNew},
    {"injectLocation", InjectLocation}, {"writeJpeg", WriteJpeg},
    {"pictureSize", PictureSize}, {"useMic", UseMic},
    {"cachesDir", CachesDir},
    {"srand", Srand},
    {nullptr, nullptr},
};

bool OpenKiteTest(lua_State* L) {
    lua_newtable(L);
    for (const luaL_Reg* r = kNative; r->name; ++r) {
        lua_pushcfunction(L, r->func);
        lua_setfield(L, -2, r->name);
    }
    lua_pushvalue(L, -1);
    lua_setglobal(L, "KiteTest");
    if (luaL_loadbuffer(L, kLibrary, std::strlen(kLibrary), "=KiteTest") != 0 ||
        (lua_insert(L, -2), lua_pcall(L, 1, 0, 0)) != 0) {
        std::fprintf(stderr, "kite_luatest: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    return true;
}

void CallLib(lua_State* L, const char* fn, const char* arg) {
    lua_getglobal(L, "KiteTest");
    lua_getfield(L, -1, fn);
    lua_pushstring(L, arg);
    if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
    lua_pop(L, 1);
}

int Traceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_pushstring(L, message ? message : "(error object is not a string)");
    lua_pushnumber(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

void RunFile(lua_State* L, const std::string& path) {
    std::string shown = path;
    const size_t slash = shown.find_last_of('/');
    if (slash != std::string::npos) shown = shown.substr(slash + 1);
    CallLib(L, "_setFile", shown.c_str());
    const int top = lua_gettop(L);
    lua_pushcfunction(L, Traceback);
    if (luaL_loadfile(L, path.c_str()) != 0 || lua_pcall(L, 0, 0, top + 1) != 0) {
        CallLib(L, "failOutside", lua_tostring(L, -1));
    }
    lua_settop(L, top);
}

void Counts(lua_State* L, int* passed, int* failed) {
    lua_getglobal(L, "KiteTest");
    lua_getfield(L, -1, "_counts");
    lua_call(L, 0, 2);
    *passed = static_cast<int>(lua_tonumber(L, -2));
    *failed = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 3);
}

const char kUsage[] =
    "usage: kite_luatest [HOST OPTIONS] [--golden DIR] [--output DIR] FILE.lua...\n"
    "HOST OPTIONS are the client's (kite --help lists them).\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite_luatest", why, kUsage); }

}  // namespace

int RunLuaTests(int argc, char** argv, int (*extraOpen)(lua_State* L)) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    std::vector<std::string> files;
    std::vector<char*> hostArgs{argv[0]};
    std::string golden = "tests/golden", output = "test-output/kite_luatest";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool option = kite_tools::LooksLikeOption(argv[i]);
        if (option && (arg == "--golden" || arg == "--output")) {
            const char* value = kite_tools::OptionValue(argc, argv, &i);
            if (!value) return Usage(arg + " needs a DIR");
            std::string& folder = arg == "--golden" ? golden : output;
            folder = value;
        } else if (kite_tools::IsOperand(argv[i]) ||
                   (!option && arg.size() > 4 && arg.compare(arg.size() - 4, 4, ".lua") == 0)) {
            files.push_back(arg);
        } else if (option && i + 1 < argc && kite_tools::AttachedValue(argv[i + 1])) {
            // The client's parser splits an option and its value at '=' itself.
            hostArgs.push_back(argv[++i]);
        } else {
            hostArgs.push_back(argv[i]);
        }
    }
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(static_cast<int>(hostArgs.size()), hostArgs.data(), &options, &error)) return Usage(error);
    if (files.empty()) return Usage("wants a FILE.lua");
    // Without --data each run gets a folder of its own, so runs in parallel
    // never share stored settings or logs; it goes when the run ends.
    test::ScratchDir scratch;
    if (options.data.empty()) options.data = scratch.path();
    test::UseDataFolder(options.data);
    if (!ApplyHostOptions(options, &error)) {
        std::fprintf(stderr, "kite_luatest: %s\n", error.c_str());
        return 1;
    }

    Run run;
    s_run = &run;
    // The keyboard comes and goes on the frames' clock, so its notices
    // arrive on the frames a script steps, not after wall time.
    HostKeyboard::shared().setClock([] {
        cc_timeval now;
        s_run->clock.WallTime(&now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1e6;
    });
    // The token the shell would have received from the system; the client
    // answers registrations with it, the runner has it known from the start.
    if (!options.deviceToken.empty()) {
        run.deviceToken = options.deviceToken;
        CCDevice::deviceToken = run.deviceToken.c_str();
    }
    run.dataDir = options.data;
    if (run.dataDir.empty() || run.dataDir.back() != '/') run.dataDir += '/';
    run.goldenDir = golden;
    run.outputDir = output;
    GLContextConfig config;
    config.width = kViewSize;
    config.height = kViewSize;
    run.context = GLContext::Create(config, &error);
    if (!run.context) std::fprintf(stderr, "kite_luatest: no GL context (%s); frames are not drawn\n", error.c_str());

    // As the launch does: the resource service registers before the director
    // is made (IsFileExist asks it), and the director carries the revision.
    ResService::RegisterWithDirector();
    RegisterTextureServices();
    RegisterSpriteServices();
    CCDirector* director = CCDirector::sharedDirector();
    director->setEngineRevision(gRevision);
    if (ResService* resources = ResService::sharedResService()) resources->SetGameRootPath(options.data);
    if (run.context) {
        run.context->MakeCurrent();
        director->setOpenGLView(new test::SizedTestView(kViewSize, kViewSize));
    }
    RegisterBindingPackages();
    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    CCOpenLog(&run.log, "/kite_luatest");
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    if (run.context) director->runWithScene(CCScene::create());
    lua_State* L = engine->getLuaState();
    if (extraOpen) {
        extraOpen(L);
        toluafix_guard_class_events(L);
        lua_settop(L, 0);
    }

    int passed = 0, failed = 0;
    if (OpenKiteTest(L)) {
        for (const std::string& file : files) RunFile(L, file);
        Counts(L, &passed, &failed);
    } else {
        failed = 1;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);

    // The scripts' network manager stops its threads while the state its
    // handlers live in is still there.
    CCNetManager::DeleteMe();
    engine->Close();
    CCScriptEngineManager::purgeSharedManager();
    director->RegistScriptsLoader(nullptr);
    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    CCCloseLog();
    extension::CCHttpClient::destroyInstance();
    CCDevice::deviceToken = nullptr;
    HostKeyboard::shared().setClock(nullptr);
    s_run = nullptr;
    // The GL context lives on, reachable: tearing Mesa down leaves driver
    // allocations that read as leaks to LSan.
    static GLContext* s_context = nullptr;
    s_context = run.context.release();
    (void)s_context;
    return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace luatest
}  // namespace kite
