// GLSceneTest: a GLTest with a running director whose view is the test's
// 64x64 context, for nodes that draw (nodes need a director to exist at
// all). The projection is the director's 2D one: the world's origin sits in
// the middle of the view, so the view spans (-32, -32) to (32, 32).
//
// The stand-in doubles record from a clean list; the director is ended and
// purged after each test, which also purges the shader cache and the GL
// state cache.
//
// The director's workers log from their own threads until it is purged, so
// a test reads the log through `log`, which outlives the director; a
// LogCapture of the test body's own would be gone while a worker may still
// be writing to it.
#pragma once

#include <GLES2/gl2.h>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/platform/linux/CCEGLView.h"
#include "tests/support/gl_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_view.h"

namespace kite {
namespace test {

class GLSceneTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        doubles::SetRecording(true);
        doubles::ClearRecord();
        director = CCDirector::sharedDirector();
        director->setOpenGLView(new SizedTestView(kWidth, kHeight));
        director->setProjection(kCCDirectorProjection2D);
    }
    void TearDown() override {
        if (director) {
            director->end();
            director->mainLoop();
            director = nullptr;
        }
        CCPoolManager::purgePoolManager();
    }
    static void Clear(float r, float g, float b) {
        glClearColor(r, g, b, 1.0f);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

    LogCapture log;
    CCDirector* director = nullptr;
};

}  // namespace test
}  // namespace kite
