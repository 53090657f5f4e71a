// kite_transition CLASS [--duration D] [--push] [--backwards] [--size WxH]
//                 [--orientation N] [--colour R,G,B] [--seed N]
//                 [--trace] [--shot SECONDS:FILE.png]...
//
// Runs one scene transition on a headless director stepped at 60 Hz: the
// outgoing scene red with a white square, the incoming one blue with a
// yellow square. The transition starts with replaceScene (pushScene with
// --push) on frame 0; --shot writes the frame drawn SECONDS after that.
// --trace prints "frame F: EVENT" for the scenes' calls, finish, the
// hand-over and touch dispatch going off and on. Ends with
// "ok CLASS frames=N" once the incoming scene runs, else "failed", exit 1.
// --orientation is the flips' (their own default without it), --colour the
// fade's; --seed calls srand first (the tile turn-off shuffles with rand).
// A size above GL's largest texture is drawn on a context of at most
// 4096 x 4096: the window keeps the size asked for.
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
#include "kite/layers_scenes_transitions_nodes/CCTransitionProgress.h"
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

struct Options {
    bool backwards = false;
    int orientation = -1;  // the class's own
    bool hasColour = false;
    ccColor3B colour = ccBLACK;
};

using Maker = std::function<CCTransitionScene*(float, CCScene*, const Options&)>;

template <class T>
Maker Plain() {
    return [](float d, CCScene* s, const Options&) -> CCTransitionScene* { return T::create(d, s); };
}

template <class T>
Maker Flip() {
    return [](float d, CCScene* s, const Options& o) -> CCTransitionScene* {
        return o.orientation < 0 ? T::create(d, s) : T::create(d, s, static_cast<tOrientation>(o.orientation));
    };
}

const std::map<std::string, Maker>& Makers() {
    static const std::map<std::string, Maker> makers = {
        {"RotoZoom", Plain<CCTransitionRotoZoom>()},
        {"JumpZoom", Plain<CCTransitionJumpZoom>()},
        {"MoveInL", Plain<CCTransitionMoveInL>()},
        {"MoveInR", Plain<CCTransitionMoveInR>()},
        {"MoveInT", Plain<CCTransitionMoveInT>()},
        {"MoveInB", Plain<CCTransitionMoveInB>()},
        {"SlideInL", Plain<CCTransitionSlideInL>()},
        {"SlideInR", Plain<CCTransitionSlideInR>()},
        {"SlideInT", Plain<CCTransitionSlideInT>()},
        {"SlideInB", Plain<CCTransitionSlideInB>()},
        {"ShrinkGrow", Plain<CCTransitionShrinkGrow>()},
        {"PageTurn", [](float d, CCScene* s, const Options& o) -> CCTransitionScene* {
             return CCTransitionPageTurn::create(d, s, o.backwards);
         }},
        {"FlipX", Flip<CCTransitionFlipX>()},
        {"FlipY", Flip<CCTransitionFlipY>()},
        {"FlipAngular", Flip<CCTransitionFlipAngular>()},
        {"ZoomFlipX", Flip<CCTransitionZoomFlipX>()},
        {"ZoomFlipY", Flip<CCTransitionZoomFlipY>()},
        {"ZoomFlipAngular", Flip<CCTransitionZoomFlipAngular>()},
        {"Fade", [](float d, CCScene* s, const Options& o) -> CCTransitionScene* {
             return o.hasColour ? CCTransitionFade::create(d, s, o.colour) : CCTransitionFade::create(d, s);
         }},
        {"CrossFade", Plain<CCTransitionCrossFade>()},
        {"TurnOffTiles", Plain<CCTransitionTurnOffTiles>()},
        {"SplitCols", Plain<CCTransitionSplitCols>()},
        {"SplitRows", Plain<CCTransitionSplitRows>()},
        {"FadeTR", Plain<CCTransitionFadeTR>()},
        {"FadeBL", Plain<CCTransitionFadeBL>()},
        {"FadeUp", Plain<CCTransitionFadeUp>()},
        {"FadeDown", Plain<CCTransitionFadeDown>()},
        {"Progress", Plain<CCTransitionProgress>()},
        {"ProgressRadialCCW", Plain<CCTransitionProgressRadialCCW>()},
        {"ProgressRadialCW", Plain<CCTransitionProgressRadialCW>()},
        {"ProgressHorizontal", Plain<CCTransitionProgressHorizontal>()},
        {"ProgressVertical", Plain<CCTransitionProgressVertical>()},
        {"ProgressInOut", Plain<CCTransitionProgressInOut>()},
        {"ProgressOutIn", Plain<CCTransitionProgressOutIn>()},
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
                 "usage: kite_transition CLASS [--duration D] [--push] [--backwards] [--size WxH] [--orientation N] "
                 "[--colour R,G,B] [--seed N] [--trace] [--shot SECONDS:FILE.png]...\n");
    return 2;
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
    bool push = false, trace = false;
    Options options;
    std::vector<Shot> shots;
    for (int i = 2; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(arg, "--push")) {
            push = true;
        } else if (!std::strcmp(arg, "--backwards")) {
            options.backwards = true;
        } else if (!std::strcmp(arg, "--orientation") && hasValue) {
            float v = 0;
            if (!ParseFloat(argv[++i], 0, 1, &v)) return Usage("--orientation wants 0 or 1");
            options.orientation = static_cast<int>(v);
        } else if (!std::strcmp(arg, "--seed") && hasValue) {
            float v = 0;
            if (!ParseFloat(argv[++i], 0, 65535, &v)) return Usage("--seed wants 0 to 65535");
            std::srand(static_cast<unsigned>(v));
        } else if (!std::strcmp(arg, "--colour") && hasValue) {
            int r = 0, g = 0, b = 0;
            char tail = 0;
            if (std::sscanf(argv[++i], "%d,%d,%d%c", &r, &g, &b, &tail) != 3 || r < 0 || r > 255 || g < 0 ||
                g > 255 || b < 0 || b > 255)
                return Usage("--colour wants R,G,B, each from 0 to 255");
            options.hasColour = true;
            options.colour = ccc3(uint8_t(r), uint8_t(g), uint8_t(b));
        } else if (!std::strcmp(arg, "--trace")) {
            trace = true;
        } else if (!std::strcmp(arg, "--duration") && hasValue) {
            if (!ParseFloat(argv[++i], 0, 3600, &duration)) return Usage("--duration wants seconds from 0 to 3600");
        } else if (!std::strcmp(arg, "--size") && hasValue) {
            std::string v = argv[++i];
            size_t x = v.find('x');
            if (x == std::string::npos || !ParseFloat(v.substr(0, x).c_str(), 1, 32768, &width) ||
                !ParseFloat(v.substr(x + 1).c_str(), 1, 32768, &height))
                return Usage("--size wants WxH, each from 1 to 32768");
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

    const int w = std::min(static_cast<int>(width), 4096), h = std::min(static_cast<int>(height), 4096);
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
        CCTransitionScene* transition = maker->second(duration, in, options);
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
