// The start every drawing benchmark shares: a headless GL context of the
// view's size made current, and the director drawing on a view of that size
// with the 2D projection. A machine without GL skips the run with the reason.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "kite/CCDirector.h"
#include "kite/doubles/Record.h"
#include "linux/gl/GLContext.h"
#include "tests/support/test_view.h"

namespace bench {

inline std::unique_ptr<kite::GLContext> OpenDirectorStage(benchmark::State& state, int width, int height,
                                                          kite::CCDirector** director) {
    std::string error;
    kite::GLContextConfig config;
    config.width = width;
    config.height = height;
    std::unique_ptr<kite::GLContext> context = kite::GLContext::Create(config, &error);
    if (!context) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return nullptr;
    }
    context->MakeCurrent();
    kite::doubles::SetRecording(false);
    *director = kite::CCDirector::sharedDirector();
    (*director)->setOpenGLView(new kite::test::SizedTestView(float(width), float(height)));
    (*director)->setProjection(kite::kCCDirectorProjection2D);
    return context;
}

}  // namespace bench
