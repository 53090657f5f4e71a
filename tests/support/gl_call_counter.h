// Counts the calls that reach GL's entry points, so tests and benchmarks can
// check that the engine's state and uniform caches skip redundant calls
// without timing anything; and sums the time spent inside them, so that a
// benchmark can tell the engine's own time on the main thread from GL's.
//
// gl_call_counter.cpp defines the counted GL functions itself; an executable
// that uses this header links that file, and the engine's calls then land
// there, are counted and go on to the system's GL (found with
// dlsym(RTLD_NEXT)). glBindVertexArrayOES, which the engine fetches through
// eglGetProcAddress, is counted by handing out a counting wrapper (so are
// the buffer mapping calls).
//
// Main thread only, like GL itself.
#pragma once

#include <GLES2/gl2.h>

namespace kite {
namespace test {

enum GLEntry {
    kGLUseProgram,
    kGLDeleteProgram,
    kGLBlendFunc,
    kGLBlendEquation,
    kGLEnable,
    kGLDisable,
    kGLActiveTexture,
    kGLBindTexture,
    kGLDeleteTextures,
    kGLBindVertexArrayOES,
    kGLEnableVertexAttribArray,
    kGLDisableVertexAttribArray,
    kGLVertexAttribPointer,
    kGLUniform,  // every glUniform* call
    kGLDrawArrays,
    kGLGenBuffers,
    kGLBindBuffer,
    kGLBufferData,
    kGLBufferSubData,
    kGLMapBufferOES,  // fetched through eglGetProcAddress, like the VAO binding
    kGLGenVertexArraysOES,
    kGLDrawElements,
    kGLUnmapBufferOES,
    kGLClear,
    kGLFinish,
    kGLTexImage2D,
    kGLGet,  // glGetIntegerv, glGetFloatv, glGetBooleanv and glIsEnabled
    kGLStencilFunc,
    kGLStencilOp,
    kGLStencilMask,
    kGLDepthMask,
    kGLClearStencil,
    kGLBindFramebuffer,
    kGLViewport,
    kGLReadPixels,
    kGLScissor,
    kGLEntryCount,
};

// The arguments of the last glVertexAttribPointer of an index (0 to 7) and
// of the last glDrawArrays.
struct AttribPointerCall {
    GLint size = 0;
    GLenum type = 0;
    GLboolean normalized = 0;
    GLsizei stride = 0;
    const void* pointer = nullptr;
};
struct DrawArraysCall {
    GLenum mode = 0;
    GLint first = 0;
    GLsizei count = 0;
};
struct DrawElementsCall {
    GLenum mode = 0;
    GLsizei count = 0;
    GLenum type = 0;
    const void* offset = nullptr;
};

unsigned GLCallCount(GLEntry entry);
// Bytes handed to glBufferData and glBufferSubData since the last reset.
unsigned long long GLBufferBytes();
const AttribPointerCall& LastAttribPointer(GLuint index);
const DrawArraysCall& LastDrawArrays();
const DrawElementsCall& LastDrawElements();
// Bytes handed to glBufferData (with or without data) and glBufferSubData
// for GL_ARRAY_BUFFER since the last reset, and the size of the last
// glBufferData there.
unsigned long ArrayBufferBytesSpecified();
unsigned long LastArrayBufferDataSize();
// Bytes handed to glBufferSubData alone (any target) since the last reset.
unsigned long long BufferSubDataBytes();
// All counted entries together.
unsigned GLCallTotal();
// Nanoseconds spent inside the counted entries since the last reset (the
// call to the system's function, steady clock).
unsigned long long GLCallNanoseconds();
// The same for one entry.
unsigned long long GLCallNanoseconds(GLEntry entry);
// Clears the counts and the recorded arguments.
void ResetGLCallCounts();
// Whether the counted entries read the clock (on at start). A benchmark that
// times whole frames and only counts calls turns it off, so the two clock
// reads per call weigh on neither side.
void SetGLCallTiming(bool on);

}  // namespace test
}  // namespace kite
