// Counts the calls that reach GL's entry points, so tests and benchmarks can
// check that the engine's state and uniform caches skip redundant calls
// without timing anything.
//
// gl_call_counter.cpp defines the counted GL functions itself; an executable
// that uses this header links that file, and the engine's calls then land
// there, are counted and go on to the system's GL (found with
// dlsym(RTLD_NEXT)). glBindVertexArrayOES, which the engine fetches through
// eglGetProcAddress, is counted by handing out a counting wrapper.
//
// Main thread only, like GL itself.
#pragma once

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
    kGLEntryCount,
};

unsigned GLCallCount(GLEntry entry);
// All counted entries together.
unsigned GLCallTotal();
void ResetGLCallCounts();

}  // namespace test
}  // namespace kite
