// A view of a given frame size for tests and benchmarks that give the
// director a view without the host: its GL calls reach whatever context is
// current, and swaps do nothing. The director's purge ends it, and since it
// lives on the heap it frees itself then.
#pragma once

#include "kite/platform/linux/CCEGLView.h"

namespace kite {
namespace test {

class SizedTestView : public CCEGLView {
public:
    SizedTestView(float width, float height) { setFrameSize(width, height); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void end() override {
        CCEGLView::end();
        delete this;
    }
};

}  // namespace test
}  // namespace kite
