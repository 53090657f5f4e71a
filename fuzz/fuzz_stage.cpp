/*
 * Builds the headless stage lazily and only once, then drives the director through it.
 * HeadlessStage runs MakeStage on its first call and caches the result. StepFrame runs a frame
 * only when the stage exists, and DrainAutorelease pops the engine's autorelease pool.
 */
#include "fuzz/fuzz_stage.h"

#include <cstdio>
#include <memory>
#include <string>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/TextureServices.h"
#include "linux/gl/GLContext.h"

namespace kite {
namespace fuzz {

namespace {

constexpr int kSize = 64;

// The director's view: GL calls reach the current context, swaps do nothing.
class StageView : public CCEGLView {
public:
    // The frame matches the GL context's 64 by 64 size.
    StageView() { setFrameSize(kSize, kSize); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
};

bool MakeStage() {
    GLContextConfig config;
    config.width = kSize;
    config.height = kSize;
    std::string error;
    // Static, so the context is made once; release leaves it owned by nothing, and it lasts until
    // the process ends.
    static GLContext* context = GLContext::Create(config, &error).release();
    if (!context) {
        std::fprintf(stderr, "kite fuzz: no GL context (%s); nothing is drawn\n", error.c_str());
        return false;
    }
    context->MakeCurrent();
    ResService::RegisterWithDirector();
    RegisterTextureServices();
    RegisterSpriteServices();
    CCDirector* director = CCDirector::sharedDirector();
    // Reachable for as long as the process runs, as the director's view.
    static StageView* view = new StageView();
    director->setOpenGLView(view);
    director->runWithScene(CCScene::create());
    // A first main loop pass draws the empty scene before any target input arrives.
    director->mainLoop();
    return true;
}

}  // namespace

bool HeadlessStage() {
    // A function-local static, so MakeStage runs on the first call only. A failed context is
    // reported once, and later calls return the cached false.
    static const bool running = MakeStage();
    return running;
}

void StepFrame() {
    if (HeadlessStage()) CCDirector::sharedDirector()->mainLoop();
}

void DrainAutorelease() { CCPoolManager::sharedPoolManager()->pop(); }

}  // namespace fuzz
}  // namespace kite
