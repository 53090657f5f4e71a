// kite_transition CLASS [--duration D] [--push] [--backwards] [--size WxH]
//                 [--trace] [--shot SECONDS:FILE.png]...
//
// Runs one scene transition on a headless director stepped at 60 Hz: the
// outgoing scene red with a white square, the incoming one blue with a
// yellow square. The transition starts with replaceScene (pushScene with
// --push) on frame 0; --shot writes the frame drawn SECONDS after that.
// --trace prints "frame F: EVENT" for the scenes' calls, finish, the
// hand-over and touch dispatch going off and on. Ends with
// "ok CLASS frames=N" once the incoming scene runs, else "failed", exit 1.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/doubles/StandIns.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/layers_scenes_transitions_nodes/CCTransition.h"
#include "kite/layers_scenes_transitions_nodes/CCTransitionPageTurn.h"
#include "kite/textures/TextureServices.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"
#include "linux/gl/FrameCapture.h"
#include "linux/gl/GLContext.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_view.h"

using namespace kite;

namespace {

int g_frame = 0;
bool g_trace = false;

// Looks for changes the trace cannot hook (dispatch, finish); called after
// each frame and before each scene call, so events keep their order.
std::function<void()> g_look;

void Trace(const std::string& event) {
    if (g_trace) std::printf("frame %d: %s\n", g_frame, event.c_str());
}

// A scene that reports the calls the transition makes on it.
class TracedScene : public CCScene {
public:
    static TracedScene* make(const char* name, ccColor4B back, ccColor4B square, float w, float h) {
        TracedScene* scene = new TracedScene(name);
        scene->init();
        scene->autorelease();
        scene->addChild(CCLayerColor::create(back, w, h));
        float side = std::min(w, h) / 2;
        CCLayerColor* box = CCLayerColor::create(square, side, side);
        box->setPosition(CCPoint((w - side) / 2, (h - side) / 2));
        scene->addChild(box);
        return scene;
    }
    void onEnter() override {
        if (g_look) g_look();
        Trace(m_name + ".onEnter");
        CCScene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        if (g_look) g_look();
        Trace(m_name + ".onEnterTransitionDidFinish");
        CCScene::onEnterTransitionDidFinish();
    }
    void onExit() override {
        if (g_look) g_look();
        Trace(m_name + ".onExit");
        CCScene::onExit();
    }
    void cleanup() override {
        if (g_look) g_look();
        Trace(m_name + ".cleanup");
        CCScene::cleanup();
    }

private:
    explicit TracedScene(const char* name) : m_name(name) {}
    std::string m_name;
};

using Maker = std::function<CCTransitionScene*(float, CCScene*, bool)>;

const std::map<std::string, Maker>& Makers() {
    static const std::map<std::string, Maker> makers = {
        {"RotoZoom", [](float d, CCScene* s, bool) { return CCTransitionRotoZoom::create(d, s); }},
        {"JumpZoom", [](float d, CCScene* s, bool) { return CCTransitionJumpZoom::create(d, s); }},
        {"MoveInL", [](float d, CCScene* s, bool) { return CCTransitionMoveInL::create(d, s); }},
        {"MoveInR", [](float d, CCScene* s, bool) { return CCTransitionMoveInR::create(d, s); }},
        {"MoveInT", [](float d, CCScene* s, bool) { return CCTransitionMoveInT::create(d, s); }},
        {"MoveInB", [](float d, CCScene* s, bool) { return CCTransitionMoveInB::create(d, s); }},
        {"SlideInL", [](float d, CCScene* s, bool) { return CCTransitionSlideInL::create(d, s); }},
        {"SlideInR", [](float d, CCScene* s, bool) { return CCTransitionSlideInR::create(d, s); }},
        {"SlideInT", [](float d, CCScene* s, bool) { return CCTransitionSlideInT::create(d, s); }},
        {"SlideInB", [](float d, CCScene* s, bool) { return CCTransitionSlideInB::create(d, s); }},
        {"ShrinkGrow", [](float d, CCScene* s, bool) { return CCTransitionShrinkGrow::create(d, s); }},
        {"PageTurn", [](float d, CCScene* s, bool back) { return CCTransitionPageTurn::create(d, s, back); }},
    };
    return makers;
}

struct Shot {
    int frame;
    std::string file;
};

int Usage(const char* why) {
    if (why) std::fprintf(stderr, "kite_transition: %s\n", why);
    std::fprintf(stderr,
                 "usage: kite_transition CLASS [--duration D] [--push] [--backwards] [--size WxH] [--trace] "
                 "[--shot SECONDS:FILE.png]...\n");
    return 1;
}

bool ParseFloat(const char* text, float low, float high, float* out) {
    char* end = nullptr;
    float v = std::strtof(text, &end);
    if (end == text || *end != '\0' || !(v >= low) || !(v <= high)) return false;
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage(nullptr);
    std::string name = argv[1];
    if (name.rfind("CCTransition", 0) == 0) name = name.substr(12);
    auto maker = Makers().find(name);
    if (maker == Makers().end()) return Usage(("no transition class '" + name + "'").c_str());

    float duration = 1, width = 480, height = 320;
    bool push = false, backwards = false, trace = false;
    std::vector<Shot> shots;
    for (int i = 2; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(arg, "--push")) {
            push = true;
        } else if (!std::strcmp(arg, "--backwards")) {
            backwards = true;
        } else if (!std::strcmp(arg, "--trace")) {
            trace = true;
        } else if (!std::strcmp(arg, "--duration") && hasValue) {
            if (!ParseFloat(argv[++i], 0, 3600, &duration)) return Usage("--duration wants seconds from 0 to 3600");
        } else if (!std::strcmp(arg, "--size") && hasValue) {
            std::string v = argv[++i];
            size_t x = v.find('x');
            if (x == std::string::npos || !ParseFloat(v.substr(0, x).c_str(), 1, 4096, &width) ||
                !ParseFloat(v.substr(x + 1).c_str(), 1, 4096, &height))
                return Usage("--size wants WxH, each from 1 to 4096");
        } else if (!std::strcmp(arg, "--shot") && hasValue) {
            std::string v = argv[++i];
            size_t colon = v.find(':');
            float seconds = 0;
            if (colon == std::string::npos || colon + 1 >= v.size() ||
                !ParseFloat(v.substr(0, colon).c_str(), 0, 3600, &seconds))
                return Usage("--shot wants SECONDS:FILE.png");
            shots.push_back({static_cast<int>(std::lround(seconds * 60)), v.substr(colon + 1)});
        } else {
            return Usage(("unknown option '" + std::string(arg) + "'").c_str());
        }
    }

    const int w = static_cast<int>(width), h = static_cast<int>(height);
    GLContextConfig config;
    config.width = w;
    config.height = h;
    std::string error;
    std::unique_ptr<GLContext> context = GLContext::Create(config, &error);
    if (!context) {
        std::fprintf(stderr, "kite_transition: no GL context: %s\n", error.c_str());
        return 1;
    }
    bool ok = true;
    int frames = 0;
    {
        test::FakeClock clock;
        doubles::SetRecording(false);
        RegisterTextureServices();  // the grids grab their scene into a texture
        doubles::RegisterStandIns();
        CCDirector* director = CCDirector::sharedDirector();
        director->setOpenGLView(new test::SizedTestView(width, height));
        // The perspective the client runs with: window origin bottom left, and
        // depth for the page turn.
        director->setProjection(kCCDirectorProjection3D);
        CCTouchDispatcher* touches = director->getTouchDispatcher();
        auto frame = [&] {
            clock.AdvanceMicros(16667);
            director->mainLoop();
        };

        CCScene* out = TracedScene::make("out", ccc4(255, 0, 0, 255), ccc4(255, 255, 255, 255), width, height);
        CCScene* in = TracedScene::make("in", ccc4(0, 0, 255, 255), ccc4(255, 255, 0, 255), width, height);
        out->retain();
        in->retain();
        // The out-scene's own start is not part of the trace.
        director->runWithScene(out);
        frame();
        g_trace = trace;

        g_frame = 0;
        bool dispatching = touches->isDispatchEvents();
        CCTransitionScene* transition = maker->second(duration, in, backwards);
        if (!transition) {
            ok = false;
        } else {
            if (push)
                director->pushScene(transition);
            else
                director->replaceScene(transition);
        }
        bool finished = false;
        const int limit = static_cast<int>(duration * 60) + 240;
        // What changed in the frame just drawn (or, for frame 0, at creation).
        auto look = [&] {
            if (dispatching != touches->isDispatchEvents()) {
                dispatching = !dispatching;
                if (dispatching && finished) Trace("setNewScene");
                Trace(dispatching ? "dispatch on" : "dispatch off");
            }
            if (!finished && !out->isVisible()) {
                finished = true;
                Trace("finish");
            }
        };
        g_look = look;
        look();
        for (g_frame = 0; ok && g_frame <= limit; ++g_frame) {
            frame();
            look();
            for (const Shot& shot : shots) {
                if (shot.frame != g_frame) continue;
                if (!WritePNG(shot.file, CaptureFrame(w, h), &error)) {
                    std::fprintf(stderr, "kite_transition: %s\n", error.c_str());
                    ok = false;
                }
            }
            if (director->getRunningScene() == in) {
                frames = g_frame + 1;
                break;
            }
        }
        g_trace = false;
        g_look = nullptr;
        if (director->getRunningScene() != in) ok = false;
        out->release();
        in->release();
        director->end();
        director->mainLoop();
        CCPoolManager::purgePoolManager();
        CCClearEngineServices();
    }
    context.reset();
    if (!ok) {
        std::printf("failed\n");
        return 1;
    }
    std::printf("ok %s frames=%d\n", name.c_str(), frames);
    return 0;
}
