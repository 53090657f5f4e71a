/*
 * Counts and times calls to GLES2 functions by exporting functions of the same names: each bumps
 * its entry in s_counts, records arguments for a few calls, then forwards to the next definition
 * found through dlsym(RTLD_NEXT) inside a TimedCall. Extension functions reached only through
 * eglGetProcAddress are covered by handing back local counting wrappers that call the real
 * pointers the lookup returned. Tests read the totals through the accessor functions and clear
 * them with ResetGLCallCounts. Every wrapper and accessor uses the same plain globals in the
 * anonymous namespace.
 */
#include "tests/support/gl_call_counter.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kite {
namespace test {

namespace {

// One counter per GLEntry, indexed by its value; several GL functions share an entry, so
// glUniform1f followed by glUniform4fv leaves kGLUniform at 2.
unsigned s_counts[kGLEntryCount];
// Only attribute indices below this are recorded; a glVertexAttribPointer call for index 8 or
// above is still counted but leaves no AttribPointerCall.
constexpr GLuint kRecordedAttribs = 8;
AttribPointerCall s_attribPointers[kRecordedAttribs];
DrawArraysCall s_lastDraw;
DrawElementsCall s_lastElements;
// Sums the sizes given to glBufferData and glBufferSubData on GL_ARRAY_BUFFER; s_lastArrayData
// keeps only the latest glBufferData size for that target.
unsigned long s_arrayBytes = 0;
unsigned long s_lastArrayData = 0;
// Sums positive sizes from both buffer calls on any target, while s_subDataBytes sums only
// glBufferSubData. glBufferData on GL_ELEMENT_ARRAY_BUFFER with 64 bytes, then glBufferSubData on
// GL_ARRAY_BUFFER with 16, gives 80 here, 16 in s_subDataBytes and 16 in s_arrayBytes.
unsigned long long s_bufferBytes = 0;
unsigned long long s_subDataBytes = 0;
// Nanoseconds spent in forwarded calls, summed over all entries here and kept per entry in
// s_entryNanoseconds, both filled by TimedCall.
unsigned long long s_glNanoseconds = 0;
unsigned long long s_entryNanoseconds[kGLEntryCount];
// On by default; while it is off, TimedCall reads no clock and adds nothing, so counts still rise
// but the times stay as they were.
bool s_timing = true;

// Adds the time from its making to its end to the GL total and the entry's.
class TimedCall {
public:
    // Created after the caller's counter bump and just before the forward, so the span it measures
    // is the system function's call and the wrapper's return.
    explicit TimedCall(GLEntry entry)
        : m_entry(entry), m_start(s_timing ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point()) {}
    // Timing is checked again here, so a call whose timing was switched off while it ran adds
    // nothing.
    ~TimedCall() {
        if (!s_timing) return;
        const auto spent = static_cast<unsigned long long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_start).count());
        s_glNanoseconds += spent;
        s_entryNanoseconds[m_entry] += spent;
    }
    TimedCall(const TimedCall&) = delete;
    TimedCall& operator=(const TimedCall&) = delete;

private:
    GLEntry m_entry;
    std::chrono::steady_clock::time_point m_start;
};

// Finds the next definition of name after this object in the dynamic linker's search order, the
// function these wrappers shadow; when there is none the process aborts instead of calling through
// null.
void* NextSymbol(const char* name) {
    void* next = dlsym(RTLD_NEXT, name);
    if (!next) {
        std::fprintf(stderr, "gl_call_counter: no %s to forward to\n", name);
        std::abort();
    }
    return next;
}

using BindVertexArrayFn = void(GL_APIENTRY*)(GLuint);
// Set by eglGetProcAddress from the real glBindVertexArrayOES pointer; the counting wrapper calls
// through it, so it is set before that wrapper is ever handed out.
BindVertexArrayFn s_bindVertexArray = nullptr;

// Handed out in place of the real function; it counts, times and forwards, and the three wrappers
// below follow the same pattern with their own saved pointers.
void GL_APIENTRY CountingBindVertexArray(GLuint array) {
    ++s_counts[kGLBindVertexArrayOES];
    TimedCall timed(kGLBindVertexArrayOES);
    s_bindVertexArray(array);
}

using MapBufferFn = void*(GL_APIENTRY*)(GLenum, GLenum);
MapBufferFn s_mapBuffer = nullptr;

// Returns whatever the real function returns, so a null mapping reaches the caller unchanged.
void* GL_APIENTRY CountingMapBuffer(GLenum target, GLenum access) {
    ++s_counts[kGLMapBufferOES];
    TimedCall timed(kGLMapBufferOES);
    return s_mapBuffer(target, access);
}

using UnmapBufferFn = GLboolean(GL_APIENTRY*)(GLenum);
UnmapBufferFn s_unmapBuffer = nullptr;

GLboolean GL_APIENTRY CountingUnmapBuffer(GLenum target) {
    ++s_counts[kGLUnmapBufferOES];
    TimedCall timed(kGLUnmapBufferOES);
    return s_unmapBuffer(target);
}

using GenVertexArraysFn = void(GL_APIENTRY*)(GLsizei, GLuint*);
GenVertexArraysFn s_genVertexArrays = nullptr;

void GL_APIENTRY CountingGenVertexArrays(GLsizei n, GLuint* arrays) {
    ++s_counts[kGLGenVertexArraysOES];
    TimedCall timed(kGLGenVertexArraysOES);
    s_genVertexArrays(n, arrays);
}

}  // namespace

// Indexes s_counts directly, so entry must be below kGLEntryCount.
unsigned GLCallCount(GLEntry entry) { return s_counts[entry]; }

unsigned long long GLBufferBytes() { return s_bufferBytes; }

unsigned long long GLCallNanoseconds() { return s_glNanoseconds; }

// Entries at or past kGLEntryCount read as 0.
unsigned long long GLCallNanoseconds(GLEntry entry) { return entry < kGLEntryCount ? s_entryNanoseconds[entry] : 0; }

// Sums every entry's counter; a call is counted once, under the one entry its wrapper uses.
unsigned GLCallTotal() {
    unsigned total = 0;
    for (unsigned c : s_counts) total += c;
    return total;
}

// Indices at or past kRecordedAttribs get a shared default record, the same value a recorded index
// shows before any call since the last reset.
const AttribPointerCall& LastAttribPointer(GLuint index) {
    static const AttribPointerCall none;
    return index < kRecordedAttribs ? s_attribPointers[index] : none;
}

// Each holds only the most recent call's arguments; a default value means no such call since the
// last reset.
const DrawArraysCall& LastDrawArrays() { return s_lastDraw; }
const DrawElementsCall& LastDrawElements() { return s_lastElements; }
unsigned long ArrayBufferBytesSpecified() { return s_arrayBytes; }
unsigned long LastArrayBufferDataSize() { return s_lastArrayData; }
unsigned long long BufferSubDataBytes() { return s_subDataBytes; }

// Clears every counter, record, byte total and time, but leaves the timing switch as it was;
// calling it right before the code under test makes the counts cover only that span.
void ResetGLCallCounts() {
    std::memset(s_counts, 0, sizeof(s_counts));
    for (AttribPointerCall& c : s_attribPointers) c = AttribPointerCall();
    s_lastDraw = DrawArraysCall();
    s_lastElements = DrawElementsCall();
    s_arrayBytes = 0;
    s_lastArrayData = 0;
    s_bufferBytes = 0;
    s_subDataBytes = 0;
    s_glNanoseconds = 0;
    std::memset(s_entryNanoseconds, 0, sizeof(s_entryNanoseconds));
}

void SetGLCallTiming(bool on) { s_timing = on; }

}  // namespace test
}  // namespace kite

using kite::test::s_counts;

// Each counted entry: bump its counter, then call the system's function,
// timed.
#define KITE_COUNTED(entry, ret, name, params, args)                              \
    extern "C" GL_APICALL ret GL_APIENTRY name params {                           \
        static auto next = reinterpret_cast<decltype(&name)>(kite::test::NextSymbol(#name)); \
        ++s_counts[kite::test::entry];                                            \
        kite::test::TimedCall timed(kite::test::entry);                           \
        return next args;                                                         \
    }

// Each line defines one exported function with the GL name and parameters. Its first call resolves
// the system function once into a function-local static; every call then bumps the entry, starts a
// TimedCall and returns the forwarded result. The glUniform variants all count under kGLUniform,
// the get and glIsEnabled calls under kGLGet.
KITE_COUNTED(kGLUseProgram, void, glUseProgram, (GLuint program), (program))
KITE_COUNTED(kGLDeleteProgram, void, glDeleteProgram, (GLuint program), (program))
KITE_COUNTED(kGLBlendFunc, void, glBlendFunc, (GLenum s, GLenum d), (s, d))
KITE_COUNTED(kGLBlendEquation, void, glBlendEquation, (GLenum mode), (mode))
KITE_COUNTED(kGLEnable, void, glEnable, (GLenum cap), (cap))
KITE_COUNTED(kGLDisable, void, glDisable, (GLenum cap), (cap))
KITE_COUNTED(kGLActiveTexture, void, glActiveTexture, (GLenum unit), (unit))
KITE_COUNTED(kGLBindTexture, void, glBindTexture, (GLenum target, GLuint texture), (target, texture))
KITE_COUNTED(kGLDeleteTextures, void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))
KITE_COUNTED(kGLEnableVertexAttribArray, void, glEnableVertexAttribArray, (GLuint index), (index))
KITE_COUNTED(kGLDisableVertexAttribArray, void, glDisableVertexAttribArray, (GLuint index), (index))
KITE_COUNTED(kGLUniform, void, glUniform1i, (GLint l, GLint v0), (l, v0))
KITE_COUNTED(kGLUniform, void, glUniform1f, (GLint l, GLfloat v0), (l, v0))
KITE_COUNTED(kGLUniform, void, glUniform2f, (GLint l, GLfloat v0, GLfloat v1), (l, v0, v1))
KITE_COUNTED(kGLUniform, void, glUniform3f, (GLint l, GLfloat v0, GLfloat v1, GLfloat v2), (l, v0, v1, v2))
KITE_COUNTED(kGLUniform, void, glUniform4f, (GLint l, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3),
             (l, v0, v1, v2, v3))
KITE_COUNTED(kGLUniform, void, glUniform2fv, (GLint l, GLsizei n, const GLfloat* v), (l, n, v))
KITE_COUNTED(kGLUniform, void, glUniform3fv, (GLint l, GLsizei n, const GLfloat* v), (l, n, v))
KITE_COUNTED(kGLUniform, void, glUniform4fv, (GLint l, GLsizei n, const GLfloat* v), (l, n, v))
KITE_COUNTED(kGLUniform, void, glUniformMatrix4fv, (GLint l, GLsizei n, GLboolean t, const GLfloat* v),
             (l, n, t, v))
KITE_COUNTED(kGLClear, void, glClear, (GLbitfield mask), (mask))
KITE_COUNTED(kGLFinish, void, glFinish, (void), ())
KITE_COUNTED(kGLTexImage2D, void, glTexImage2D,
             (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,
              GLenum format, GLenum type, const void* pixels),
             (target, level, internalformat, width, height, border, format, type, pixels))
KITE_COUNTED(kGLGet, void, glGetIntegerv, (GLenum pname, GLint* data), (pname, data))
KITE_COUNTED(kGLGet, void, glGetFloatv, (GLenum pname, GLfloat* data), (pname, data))
KITE_COUNTED(kGLGet, void, glGetBooleanv, (GLenum pname, GLboolean* data), (pname, data))
KITE_COUNTED(kGLGet, GLboolean, glIsEnabled, (GLenum cap), (cap))
KITE_COUNTED(kGLStencilFunc, void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask))
KITE_COUNTED(kGLStencilOp, void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass))
KITE_COUNTED(kGLStencilMask, void, glStencilMask, (GLuint mask), (mask))
KITE_COUNTED(kGLDepthMask, void, glDepthMask, (GLboolean flag), (flag))
KITE_COUNTED(kGLClearStencil, void, glClearStencil, (GLint s), (s))
KITE_COUNTED(kGLBindFramebuffer, void, glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))
KITE_COUNTED(kGLViewport, void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
KITE_COUNTED(kGLScissor, void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
KITE_COUNTED(kGLReadPixels, void, glReadPixels,
             (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels),
             (x, y, width, height, format, type, pixels))

extern "C" GL_APICALL void GL_APIENTRY glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized,
                                                            GLsizei stride, const void* pointer) {
    static auto next = reinterpret_cast<decltype(&glVertexAttribPointer)>(kite::test::NextSymbol("glVertexAttribPointer"));
    ++s_counts[kite::test::kGLVertexAttribPointer];
    // The arguments are stored before forwarding, so LastAttribPointer shows each request as made,
    // whatever the driver does with it.
    if (index < kite::test::kRecordedAttribs) kite::test::s_attribPointers[index] = {size, type, normalized, stride, pointer};
    kite::test::TimedCall timed(kite::test::kGLVertexAttribPointer);
    next(index, size, type, normalized, stride, pointer);
}

extern "C" GL_APICALL void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static auto next = reinterpret_cast<decltype(&glDrawArrays)>(kite::test::NextSymbol("glDrawArrays"));
    ++s_counts[kite::test::kGLDrawArrays];
    // Stored before the call, so it holds the last requested draw whatever the driver does with
    // it.
    kite::test::s_lastDraw = {mode, first, count};
    kite::test::TimedCall timed(kite::test::kGLDrawArrays);
    next(mode, first, count);
}

KITE_COUNTED(kGLGenBuffers, void, glGenBuffers, (GLsizei n, GLuint* buffers), (n, buffers))
KITE_COUNTED(kGLBindBuffer, void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))

extern "C" GL_APICALL void GL_APIENTRY glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    static auto next = reinterpret_cast<decltype(&glBufferData)>(kite::test::NextSymbol("glBufferData"));
    ++s_counts[kite::test::kGLBufferData];
    // Negative sizes are not added to the all-buffer total.
    if (size > 0) kite::test::s_bufferBytes += static_cast<unsigned long long>(size);
    // The last size is overwritten on each GL_ARRAY_BUFFER call: 256 bytes then 64 leave
    // s_lastArrayData at 64 and s_arrayBytes at 320.
    if (target == GL_ARRAY_BUFFER) {
        kite::test::s_arrayBytes += static_cast<unsigned long>(size);
        kite::test::s_lastArrayData = static_cast<unsigned long>(size);
    }
    kite::test::TimedCall timed(kite::test::kGLBufferData);
    next(target, size, data, usage);
}

extern "C" GL_APICALL void GL_APIENTRY glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size,
                                                      const void* data) {
    static auto next = reinterpret_cast<decltype(&glBufferSubData)>(kite::test::NextSymbol("glBufferSubData"));
    ++s_counts[kite::test::kGLBufferSubData];
    // Sub-data sizes go into both the all-buffer and sub-data totals; on GL_ARRAY_BUFFER they also
    // add to s_arrayBytes but never to s_lastArrayData, and the offset is not recorded.
    if (size > 0) kite::test::s_bufferBytes += static_cast<unsigned long long>(size);
    if (size > 0) kite::test::s_subDataBytes += static_cast<unsigned long long>(size);
    if (target == GL_ARRAY_BUFFER) kite::test::s_arrayBytes += static_cast<unsigned long>(size);
    kite::test::TimedCall timed(kite::test::kGLBufferSubData);
    next(target, offset, size, data);
}

extern "C" GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    static auto next = reinterpret_cast<decltype(&glDrawElements)>(kite::test::NextSymbol("glDrawElements"));
    ++s_counts[kite::test::kGLDrawElements];
    // Indices is stored as given, either a byte offset into the bound element buffer or a client
    // pointer, and is never read here.
    kite::test::s_lastElements = {mode, count, type, indices};
    kite::test::TimedCall timed(kite::test::kGLDrawElements);
    next(mode, count, type, indices);
}

// The OES extension functions are reached through this lookup rather than by name, so for the four
// names the real pointer is saved and a counting wrapper returned; other names, and lookups that
// return null, come back unchanged.
extern "C" EGLAPI __eglMustCastToProperFunctionPointerType EGLAPIENTRY eglGetProcAddress(const char* procname) {
    static auto next = reinterpret_cast<decltype(&eglGetProcAddress)>(kite::test::NextSymbol("eglGetProcAddress"));
    __eglMustCastToProperFunctionPointerType fn = next(procname);
    // Each saved pointer is a single global, so a later lookup of the same name replaces it and
    // the wrapper calls the most recently returned function.
    if (fn && procname && std::strcmp(procname, "glBindVertexArrayOES") == 0) {
        kite::test::s_bindVertexArray = reinterpret_cast<kite::test::BindVertexArrayFn>(fn);
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&kite::test::CountingBindVertexArray);
    }
    if (fn && procname && std::strcmp(procname, "glMapBufferOES") == 0) {
        kite::test::s_mapBuffer = reinterpret_cast<kite::test::MapBufferFn>(fn);
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&kite::test::CountingMapBuffer);
    }
    if (fn && procname && std::strcmp(procname, "glUnmapBufferOES") == 0) {
        kite::test::s_unmapBuffer = reinterpret_cast<kite::test::UnmapBufferFn>(fn);
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&kite::test::CountingUnmapBuffer);
    }
    if (fn && procname && std::strcmp(procname, "glGenVertexArraysOES") == 0) {
        kite::test::s_genVertexArrays = reinterpret_cast<kite::test::GenVertexArraysFn>(fn);
        return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(&kite::test::CountingGenVertexArrays);
    }
    return fn;
}
