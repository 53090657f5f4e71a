// kite_layoutdump: a layout file loaded as the client loads it, and the
// control tree it built.
//
//   kite_layoutdump [--data DIR] [--lang FILE] [--frames N] [--clone N]
//                   [--png OUT] PATH
//
// Starts a headless director (GL context, host view, resource, texture and
// sprite services), serves DIR as a loose-file pack under "/", loads FILE
// into the language table at once, asks for PATH with
// LoadControlLayoutforfile and steps frames until the layout has arrived
// (at most 600, fewer when the load ends without one; exit status 1 when it
// never arrives), then until the images it names have arrived (within the
// same bound), then N more (10 unless given). Prints the tree from the root, one line per named node indented
// two spaces per depth, "name type typename"; then "names: ..." and a
// "detached NAME parent=P" line per registered control the root does not
// reach (tests/extensions/GUI/layout_files.h). --clone N prints N clones'
// trees the same way, each after a "clone K" line, then "distinct=yes" when
// no clone shares a node with another or the original ("distinct=no"
// otherwise). --png draws the root alone on a 480 x 320 scene after the
// frames (the view's origin is its centre) and writes the picture. A DIR
// that is no folder or a language FILE that cannot be read gives status 1
// before anything starts; usage errors give status 2.
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "extensions/GUI/CCControlAuxiliary/CCControlLayoutAuxiliary.h"
#include "extensions/GUI/CCControlAuxiliary/CCLanguageManager.h"
#include "extensions/GUI/GUIProperty/ControlPropertyManager.h"
#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/EAGLViewInput.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/CCUIResUser.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/CCTextureBase.h"
#include "kite/textures/TextureServices.h"
#include "linux/gl/FrameCapture.h"
#include "linux/gl/GLContext.h"
#include "tests/extensions/GUI/layout_files.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_view.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"

using namespace kite;
using extension::CCControlLayoutAuxiliary;

namespace {

const int kWidth = 480;
const int kHeight = 320;
const int kFrameMicros = 16667;
// Frames the layout may take to arrive: ten seconds at the display's pace.
const int kArrivalFrames = 600;

const char kUsage[] = "usage: kite_layoutdump [--data DIR] [--lang FILE] [--frames N] [--clone N] [--png OUT] PATH\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite_layoutdump", why, kUsage); }

// Every image-bound sprite under the node has its image.
bool ImagesArrived(CCNode* root) {
    std::set<const CCNode*> nodes;
    test::CollectNodes(root, nodes);
    for (const CCNode* node : nodes) {
        const auto* user = dynamic_cast<const CCUIResUser*>(node);
        if (user && !user->IsResOk()) return false;
    }
    return true;
}

struct Options {
    std::string data, lang, png, path;
    int frames = 10;
    int clones = 0;
};

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool takesValue = kite_tools::LooksLikeOption(argv[i]) &&
                                (arg == "--data" || arg == "--lang" || arg == "--frames" || arg == "--clone" ||
                                 arg == "--png");
        if (takesValue) {
            const char* value = kite_tools::OptionValue(argc, argv, &i);
            if (!value) return Usage(arg + " needs a value");
            if (arg == "--data") options.data = value;
            if (arg == "--lang") options.lang = value;
            if (arg == "--png") options.png = value;
            int* count = arg == "--frames" ? &options.frames : arg == "--clone" ? &options.clones : nullptr;
            if (count && !kite_tools::ParseInt(value, 0, 100000, count))
                return Usage(arg + " wants a count from 0 to 100000, not '" + value + "'");
        } else if (kite_tools::LooksLikeOption(argv[i])) {
            return Usage(kite_tools::Unexpected(argv[i]));
        } else if (!options.path.empty()) {
            return Usage("one PATH only, not '" + arg + "' too");
        } else {
            options.path = arg;
        }
    }
    if (options.path.empty()) return Usage("a PATH is needed");

    // What the load reads is there before anything starts: a missing folder
    // or language file would only show as a layout that never arrives, or
    // one with its keys for texts.
    std::string why;
    if (!options.data.empty() && !kite_tools::IsFolder(options.data, &why))
        return kite_tools::Failed("kite_layoutdump", why);
    if (!options.lang.empty() && !kite_tools::IsFile(options.lang, &why))
        return kite_tools::Failed("kite_layoutdump", why);
    GLContextConfig config;
    config.width = kWidth;
    config.height = kHeight;
    std::unique_ptr<GLContext> context = GLContext::Create(config, &why);
    if (!context) {
        std::fprintf(stderr, "kite_layoutdump: no GL context: %s\n", why.c_str());
        return 1;
    }
    test::FakeClock clock;
    ResService::RegisterWithDirector();
    RegisterTextureServices();
    RegisterSpriteServices();
    CCDirector* director = CCDirector::sharedDirector();
    director->setContentScaleFactor(1.0f);
    director->setOpenGLView(new test::SizedTestView(kWidth, kHeight));
    director->setProjection(kCCDirectorProjection2D);
    if (!options.data.empty()) {
        ResService* service = ResService::sharedResService();
        service->SetGameRootPath(options.data);
        service->AddDevelopFilePack("/", "layout");
    }
    EAGLViewInput hostView(CCRectMake(0, 0, kWidth, kHeight), 1.0f);
    hostView.didMoveToWindow();
    if (!options.data.empty()) PlatformPaths::SetBundlePath(options.data);
    if (!options.lang.empty()) CCLanguageManager::sharedInstance()->SyncLoadLanguageFile(options.lang.c_str());

    CCScene* scene = CCScene::create();
    director->runWithScene(scene);
    auto deadline = std::chrono::steady_clock::now();
    auto step = [&] {
        // Reads and decodes run on workers: keep the display's pace.
        deadline += std::chrono::microseconds(kFrameMicros);
        std::this_thread::sleep_until(deadline);
        clock.AdvanceMicros(kFrameMicros);
        director->mainLoop();
    };

    CCControlLayoutAuxiliary* layout = CCControlLayoutAuxiliary::LoadControlLayoutforfile(options.path.c_str(), 0);
    layout->retain();
    int status = 0;
    // The load's callback holds the layout until it is done with it: once
    // only this tool holds it, nothing more will arrive.
    for (int frame = 0; frame < kArrivalFrames && !layout->getRootCtrl() && layout->retainCount() > 1; ++frame)
        step();
    if (!layout->getRootCtrl()) {
        std::fprintf(stderr, "kite_layoutdump: %s built no layout within %d frames\n", options.path.c_str(),
                     kArrivalFrames);
        status = 1;
    } else {
        if (!options.png.empty()) scene->addChild(layout->getRootCtrl());
        // The images the layout names load on workers: wait for them (within
        // the same bound), so the N frames and the picture see them.
        for (int frame = 0; frame < kArrivalFrames && !ImagesArrived(layout->getRootCtrl()); ++frame) step();
        for (int frame = 0; frame < options.frames; ++frame) step();
        std::printf("%s", test::DumpLayout(*layout).c_str());

        std::vector<CCControlLayoutAuxiliary*> clones;
        std::set<const CCNode*> seen;
        test::CollectNodes(layout->getRootCtrl(), seen);
        bool distinct = true;
        for (int i = 0; i < options.clones; ++i) {
            CCControlLayoutAuxiliary* copy = layout->clone();
            if (!copy) {
                std::printf("clone %d\nnone\n", i + 1);
                distinct = false;
                continue;
            }
            copy->retain();
            clones.push_back(copy);
            std::printf("clone %d\n%s", i + 1, test::DumpLayout(*copy).c_str());
            std::set<const CCNode*> nodes;
            test::CollectNodes(copy->getRootCtrl(), nodes);
            for (const CCNode* node : nodes)
                if (!seen.insert(node).second) distinct = false;
        }
        if (options.clones > 0) std::printf("distinct=%s\n", distinct ? "yes" : "no");
        for (CCControlLayoutAuxiliary* copy : clones) copy->release();

        if (!options.png.empty()) {
            step();
            const RGBAImage image = CaptureFrame(kWidth, kHeight);
            if (!WritePNG(options.png, image, &why)) {
                std::fprintf(stderr, "kite_layoutdump: %s\n", why.c_str());
                status = 1;
            }
        }
    }
    std::fflush(stdout);

    layout->release();
    director->end();
    director->mainLoop();
    CCLanguageManager::Free();
    extension::ClearKiteExt();
    CCPoolManager::purgePoolManager();
    CCClearEngineServices();
    CCTextureBase::setMakers(CCTextureBase::Makers());
    CCTextureBase::setCachedMaker(nullptr);
    context.reset();
    return status;
}
