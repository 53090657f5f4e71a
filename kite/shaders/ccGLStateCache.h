// The GL state cache: every change of blend function (and, with the shader
// layer, program, bound textures and vertex attributes) goes through these
// functions, which call GL only when the value changes.
//
// Process-wide, main thread only. GL state changed behind the cache's back
// must be followed by ccGLInvalidateStateCache.
#pragma once

#include <GLES2/gl2.h>

namespace kite {

// Applies the blend factors when they differ from the cached pair. GL_ONE
// with GL_ZERO switches blending off; any other pair switches it on.
void ccGLBlendFunc(GLenum sfactor, GLenum dfactor);
// Forgets every cached value and frees the matrix stacks.
void ccGLInvalidateStateCache();
// The projection matrix changed.
void ccSetProjectionMatrixDirty();

}  // namespace kite
