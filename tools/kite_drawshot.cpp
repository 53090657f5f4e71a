// kite_drawshot --out FILE.png [--scale-factor F]
//
// Draws the drawing primitives' and the draw node's reference scenes side by
// side on a 160 x 120 headless view (the primitives left, the draw node
// right), writes the frame as a PNG and prints "ok draws=N", N being the
// draw calls the scenes made. The scale factor is the director's content
// scale factor (point sizes follow it). Errors go to stderr: bad arguments
// with the usage and exit status 2, a failed draw or write with status 1.
#include <cstdio>
#include <memory>
#include <string>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/doubles/StandIns.h"
#include "kite/draw_nodes/CCDrawingPrimitives.h"
#include "linux/gl/FrameCapture.h"
#include "linux/gl/GLContext.h"
#include "tests/support/test_view.h"
#include "tools/drawshot/draw_scene.h"
#include "tools/tool_usage.h"

using namespace kite;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

const char kUsage[] = "usage: kite_drawshot --out FILE.png [--scale-factor F]\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite_drawshot", why, kUsage); }

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    std::string out;
    float scale = 1.0f;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i]) || (arg != "--out" && arg != "--scale-factor"))
            return Usage(kite_tools::Unexpected(argv[i]));
        const char* value = kite_tools::OptionValue(argc, argv, &i);
        if (!value) return Usage(arg + " needs a value");
        double factor = 0;
        if (arg == "--out") {
            out = value;
        } else if (kite_tools::ParseNumber(value, 0, 16, &factor) && factor > 0) {
            scale = static_cast<float>(factor);
        } else {
            return Usage(std::string("--scale-factor wants a number in (0, 16], not '") + value + "'");
        }
    }
    if (out.empty()) return Usage("--out is needed");

    GLContextConfig config;
    config.width = kWidth;
    config.height = kHeight;
    std::string error;
    std::unique_ptr<GLContext> context = GLContext::Create(config, &error);
    if (!context) {
        std::fprintf(stderr, "kite_drawshot: no GL context: %s\n", error.c_str());
        return 1;
    }
    doubles::SetRecording(false);
    doubles::RegisterStandIns();
    CCDirector* director = CCDirector::sharedDirector();
    director->setContentScaleFactor(scale);
    director->setOpenGLView(new test::SizedTestView(kWidth, kHeight));
    director->setProjection(kCCDirectorProjection2D);
    ccDrawInit();

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const unsigned before = g_uNumberOfDraws;
    bool drawn = false;
    {
        CCNode* primitives = drawshot::CreatePrimitivesScene();
        CCNode* node = drawshot::CreateDrawNodeScene();
        if (primitives && node) {
            primitives->setPosition(CCPoint(-40, 0));
            node->setPosition(CCPoint(40, 0));
            primitives->visit();
            node->visit();
            drawn = true;
        }
    }
    const unsigned draws = g_uNumberOfDraws - before;
    const bool written = drawn && WritePNG(out, CaptureFrame(kWidth, kHeight), &error);

    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    CCClearEngineServices();
    context.reset();
    if (!drawn) {
        std::fprintf(stderr, "kite_drawshot: the scene could not be made\n");
        return 1;
    }
    if (!written) {
        std::fprintf(stderr, "kite_drawshot: %s\n", error.c_str());
        return 1;
    }
    std::printf("ok draws=%u\n", draws);
    return 0;
}
