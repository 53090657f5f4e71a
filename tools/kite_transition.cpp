// kite_transition CLASS [--duration D] [--push] [--backwards] [--size WxH]
//                 [--orientation N] [--colour R,G,B] [--seed N]
//                 [--trace] [--shot SECONDS:FILE.png]...
//
// Runs one scene transition on a headless director stepped at 60 Hz: the
// outgoing scene red with a white square, the incoming one blue with a
// yellow square. The transition starts with replaceScene (pushScene with
// --push) on frame 0; --shot writes the frame drawn SECONDS after that. A
// transition of D seconds finishes in the frame after its F = ceil(60 D)
// frames (at least one) and hands over in the next, F + 2, a little later
// for a long one (the engine adds up frame times in float: a frame late at
// 60 s): a shot past F + 2 and a hundredth of F is refused with the command
// line. One that does not come all the same (the base progress transition
// and a cross-fade wider than a texture hand over at once) fails the run:
// "failed", exit 1, the shot named on stderr, and no picture written, as
// pictures are kept until the run has drawn every one.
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
#include "tools/tool_usage.h"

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

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// The shot as --shot gives it, its time rounded to its frame.
std::string Given(const Shot& shot) { return Seconds(shot.frame / 60.0) + ":" + shot.file; }

const char kUsage[] =
    "usage: kite_transition CLASS [--duration D] [--push] [--backwards] [--size WxH] [--orientation N] "
    "[--colour R,G,B] [--seed N] [--trace] [--shot SECONDS:FILE.png]...\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite_transition", why, kUsage); }

// "WxH", each side from 1 to 32768 (a fraction of a point is kept).
bool ParseSize(const std::string& text, float* width, float* height) {
    double sides[2];
    if (kite_tools::ParseNumbers(text.c_str(), 'x', 2, 2, 1, 32768, sides) != 2) return false;
    *width = static_cast<float>(sides[0]);
    *height = static_cast<float>(sides[1]);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    if (argc < 2) return Usage("a CLASS is needed");
    if (kite_tools::LooksLikeOption(argv[1])) return Usage("a CLASS comes first");
    std::string name = argv[1];
    if (name.rfind("CCTransition", 0) == 0) name = name.substr(12);
    auto maker = Makers().find(name);
    if (maker == Makers().end()) return Usage("no transition class '" + name + "'");

    float duration = 1, width = 480, height = 320;
    bool push = false, trace = false;
    int seed = -1;  // none: rand's own start
    Options options;
    std::vector<Shot> shots;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i])) return Usage(kite_tools::Unexpected(argv[i]));
        if (arg == "--push") {
            push = true;
            continue;
        }
        if (arg == "--backwards") {
            options.backwards = true;
            continue;
        }
        if (arg == "--trace") {
            trace = true;
            continue;
        }
        if (arg != "--orientation" && arg != "--seed" && arg != "--colour" && arg != "--duration" && arg != "--size" &&
            arg != "--shot")
            return Usage(kite_tools::Unexpected(argv[i]));
        const char* given = kite_tools::OptionValue(argc, argv, &i);
        if (!given) return Usage(arg + " needs a value");
        const std::string value = given;
        double seconds = 0;
        if (arg == "--orientation") {
            if (!kite_tools::ParseInt(value.c_str(), 0, 1, &options.orientation))
                return Usage("--orientation wants 0 or 1, not '" + value + "'");
        } else if (arg == "--seed") {
            if (!kite_tools::ParseInt(value.c_str(), 0, 65535, &seed))
                return Usage("--seed wants 0 to 65535, not '" + value + "'");
        } else if (arg == "--colour") {
            unsigned char rgb[3];
            if (!kite_tools::ParseRgb(value.c_str(), rgb))
                return Usage("--colour wants R,G,B, each from 0 to 255, not '" + value + "'");
            options.colour = ccc3(rgb[0], rgb[1], rgb[2]);
            options.hasColour = true;
        } else if (arg == "--duration") {
            if (!kite_tools::ParseNumber(value.c_str(), 0, 3600, &seconds))
                return Usage("--duration wants seconds from 0 to 3600, not '" + value + "'");
            duration = static_cast<float>(seconds);
        } else if (arg == "--size") {
            if (!ParseSize(value, &width, &height))
                return Usage("--size wants WxH, each from 1 to 32768, not '" + value + "'");
        } else {
            // A FILE that reads as an option is a mistake, never a file to write.
            const size_t colon = value.find(':');
            const std::string file = colon == std::string::npos ? std::string() : value.substr(colon + 1);
            if (file.empty() || kite_tools::LooksLikeOption(file.c_str()) ||
                !kite_tools::ParseNumber(value.substr(0, colon).c_str(), 0, 3600, &seconds))
                return Usage("--shot wants SECONDS:FILE.png, not '" + value + "'");
            shots.push_back({static_cast<int>(std::lround(seconds * 60)), file});
        }
    }
    // The last frame a transition of this length can draw (above).
    const int durationFrames = std::max(1, static_cast<int>(std::ceil(duration * 60.0)));
    const int lastFrame = durationFrames + 2 + durationFrames / 100;
    for (const Shot& shot : shots) {
        if (shot.frame > lastFrame)
            return Usage("--shot " + Given(shot) + " is past the end of a transition of " + Seconds(duration) +
                         " s, drawn by " + Seconds(lastFrame / 60.0) + " s");
    }
    if (seed >= 0) std::srand(static_cast<unsigned>(seed));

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
    // Kept until every shot is taken: a run that ends before one writes none.
    std::vector<RGBAImage> pictures(shots.size());
    std::vector<bool> taken(shots.size(), false);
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
            for (size_t k = 0; k < shots.size(); ++k) {
                if (shots[k].frame != g_frame) continue;
                pictures[k] = CaptureFrame(w, h);
                taken[k] = true;
            }
            if (director->getRunningScene() == in) {
                frames = g_frame + 1;
                break;
            }
        }
        g_trace = false;
        g_look = nullptr;
        if (director->getRunningScene() != in) ok = false;
        for (size_t k = 0; k < shots.size(); ++k) {
            if (ok && !taken[k]) {
                std::fprintf(stderr, "kite_transition: --shot %s: the transition handed over in frame %d, before it\n",
                             Given(shots[k]).c_str(), frames - 1);
                ok = false;
            }
        }
        for (size_t k = 0; k < shots.size(); ++k) {
            if (ok && !WritePNG(shots[k].file, pictures[k], &error)) {
                std::fprintf(stderr, "kite_transition: %s\n", error.c_str());
                ok = false;
            }
        }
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
