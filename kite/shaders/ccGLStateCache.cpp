#include "kite/shaders/ccGLStateCache.h"

#include "kite/kazmath/GL/matrix.h"

namespace kite {

namespace {
// -1 (all bits) is no GL value, so the first call always reaches GL.
GLenum s_eBlendingSource = static_cast<GLenum>(-1);
GLenum s_eBlendingDest = static_cast<GLenum>(-1);
int s_nProjectionStamp = -1;

void SetBlending(GLenum sfactor, GLenum dfactor) {
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}
}  // namespace

void ccGLBlendFunc(GLenum sfactor, GLenum dfactor) {
    if (sfactor != s_eBlendingSource || dfactor != s_eBlendingDest) {
        s_eBlendingSource = sfactor;
        s_eBlendingDest = dfactor;
        SetBlending(sfactor, dfactor);
    }
}

void ccGLInvalidateStateCache() {
    kmGLFreeAll();
    s_nProjectionStamp = -1;
    s_eBlendingSource = static_cast<GLenum>(-1);
    s_eBlendingDest = static_cast<GLenum>(-1);
}

void ccSetProjectionMatrixDirty() { s_nProjectionStamp = -1; }

}  // namespace kite
