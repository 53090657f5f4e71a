// A headless GL context and a director with a 2D projection on a view of the
// given size, with the texture layer registered so grids get real textures:
// the stage the grid and tile benchmarks run on. Ended and purged with it.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/textures/CCTextureBase.h"
#include "kite/textures/TextureServices.h"
#include "linux/gl/GLContext.h"
#include "tests/support/test_view.h"

namespace bench {

struct GridStage {
    std::unique_ptr<kite::GLContext> context;
    kite::CCDirector* director = nullptr;

    bool Start(benchmark::State& state, float width = 960, float height = 640) {
        std::string error;
        context = kite::GLContext::Create(kite::GLContextConfig(), &error);
        if (!context) {
            state.SkipWithError(("no GL context: " + error).c_str());
            return false;
        }
        context->MakeCurrent();
        kite::doubles::SetRecording(false);
        kite::RegisterTextureServices();
        director = kite::CCDirector::sharedDirector();
        director->setOpenGLView(new kite::test::SizedTestView(width, height));
        director->setProjection(kite::kCCDirectorProjection2D);
        return true;
    }
    ~GridStage() {
        if (director) {
            director->end();
            director->mainLoop();
        }
        kite::CCPoolManager::purgePoolManager();
        kite::CCClearEngineServices();
        kite::CCTextureBase::setMakers(kite::CCTextureBase::Makers());
    }
};

}  // namespace bench
