// The OpenGL-style matrix stack of the maths kit: three process-wide stacks
// (model-view, projection, texture), each with a current top that the
// drawing code reads with kmGLGetMatrix and hands to its shaders.
//
// The stacks are created by the first call that needs them, each holding one
// identity matrix, with the model-view stack selected; kmGLFreeAll returns
// them to that uncreated state, and any later call creates them afresh. A pop
// that would remove a stack's last matrix is reported at level 1 and ignored,
// so an unbalanced script cannot leave a stack without a top.
//
// Main thread only: the stacks are shared with every node visit and take no
// lock.
#pragma once

#include "kite/kazmath/mat4.h"

namespace kite {

using kmGLEnum = unsigned int;

constexpr kmGLEnum KM_GL_MODELVIEW = 0x1700;
constexpr kmGLEnum KM_GL_PROJECTION = 0x1701;
constexpr kmGLEnum KM_GL_TEXTURE = 0x1702;

void kmGLFreeAll();
// Pushes a copy of the current stack's top.
void kmGLPushMatrix();
void kmGLPopMatrix();
// Selects the stack of one of the three modes; any other value changes nothing.
void kmGLMatrixMode(kmGLEnum mode);
void kmGLLoadIdentity();
void kmGLLoadMatrix(const kmMat4* pIn);
// top = top x pIn, and likewise for the three below.
void kmGLMultMatrix(const kmMat4* pIn);
void kmGLTranslatef(float x, float y, float z);
// Angle in degrees, counter-clockwise about the axis (x, y, z), which is
// normalised; a zero axis is reported and leaves the top unchanged.
void kmGLRotatef(float angle, float x, float y, float z);
void kmGLScalef(float x, float y, float z);
// Copies the top of the mode's stack; any other mode leaves pOut unchanged.
// The selected stack stays selected.
void kmGLGetMatrix(kmGLEnum mode, kmMat4* pOut);

}  // namespace kite
