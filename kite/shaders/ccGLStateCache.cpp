/*
 * Holds one process-wide record of the GL program, blend factors, per-unit 2D textures,
 * vertex-array object and enabled attribute arrays. Each setter compares the request with that
 * record and calls GL only on a change. All setters share the one StateCache, so state changed by
 * direct GL calls leaves it stale until ccGLInvalidateStateCache resets it to its defaults. The
 * vertex-array bind goes through an extension entry fetched from EGL on first use.
 */
#include "kite/shaders/ccGLStateCache.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

#include "kite/kazmath/GL/matrix.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// -1 (all bits) is no GL name or factor, so the first request of each value
// always reaches GL.
constexpr GLuint kNone = static_cast<GLuint>(-1);

struct StateCache {
    GLuint program = kNone;
    GLuint boundTextures[kCCMaxActiveTexture] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                                 kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
    GLenum blendSource = kNone;
    GLenum blendDest = kNone;
    // 0 matches GL's initial binding of the default vertex-array object.
    GLuint vao = 0;
    // All false matches GL's initial state, where every array is disabled, so a first request to
    // disable one is skipped.
    bool attribs[kCCVertexAttrib_MAX] = {false, false, false, false};
    // Cleared whenever the projection may have changed; kept for drawing code
    // that wants to know, read by nobody yet.
    int projectionStamp = -1;
};

StateCache s_state;

// The extension entry is looked up on first use; GLES2 does not export it.
PFNGLBINDVERTEXARRAYOESPROC BindVertexArrayEntry() {
    // A function-local static runs its initialiser once, so the lookup and the warning happen only
    // on the first call.
    static PFNGLBINDVERTEXARRAYOESPROC entry = [] {
        auto fn = reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(eglGetProcAddress("glBindVertexArrayOES"));
        if (!fn) CCLog(kLogWarning, "ccGLBindVAO: glBindVertexArrayOES is not available, nothing bound");
        return fn;
    }();
    return entry;
}

}  // namespace

void ccGLUseProgram(GLuint program) {
    if (program != s_state.program) {
        s_state.program = program;
        glUseProgram(program);
    }
}

void ccGLDeleteProgram(GLuint program) {
    // GL hands a deleted name out again; forgetting it here lets a later ccGLUseProgram of a new
    // program with the same name reach GL.
    if (program == s_state.program) s_state.program = kNone;
    glDeleteProgram(program);
}

void SetBlending(GLenum sfactor, GLenum dfactor) {
    // Source times 1 plus destination times 0 is just the source, the same result as drawing
    // without blending.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void ccGLBlendFunc(GLenum sfactor, GLenum dfactor) {
    if (sfactor != s_state.blendSource || dfactor != s_state.blendDest) {
        s_state.blendSource = sfactor;
        s_state.blendDest = dfactor;
        SetBlending(sfactor, dfactor);
    }
}

void ccGLBlendResetToCache() {
    glBlendEquation(GL_FUNC_ADD);
    SetBlending(s_state.blendSource, s_state.blendDest);
}

void ccGLBindTexture2D(GLuint textureId) { ccGLBindTexture2DN(0, textureId); }

void ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId) {
    // When the check fails, the call returns without binding or touching the cache.
    if (!KITE_ASSERT(textureUnit < kCCMaxActiveTexture, "textureUnit is too big")) return;
    if (s_state.boundTextures[textureUnit] != textureId) {
        s_state.boundTextures[textureUnit] = textureId;
        // The active unit is switched only when a bind reaches GL, so after a skipped call the
        // active unit is whatever an earlier call left.
        glActiveTexture(GL_TEXTURE0 + textureUnit);
        glBindTexture(GL_TEXTURE_2D, textureId);
    }
}

void ccGLDeleteTexture(GLuint textureId) { ccGLDeleteTextureN(0, textureId); }

void ccGLDeleteTextureN(GLuint textureUnit, GLuint textureId) {
    (void)textureUnit;
    // Every one of the 16 units is scanned, since the texture may be bound on several.
    for (GLuint& bound : s_state.boundTextures) {
        if (bound == textureId) bound = kNone;
    }
    glDeleteTextures(1, &textureId);
}

void ccGLBindVAO(GLuint vaoId) {
    if (s_state.vao != vaoId) {
        s_state.vao = vaoId;
        // The cache takes the new value even when the entry is missing, so repeated requests for
        // that value are skipped.
        if (PFNGLBINDVERTEXARRAYOESPROC bind = BindVertexArrayEntry()) bind(vaoId);
    }
}

void ccGLEnable(ccGLServerState flags) { (void)flags; }

void ccGLEnableVertexAttribs(unsigned int flags) {
    // Enabled-array state belongs to the bound vertex-array object, and the cached flags describe
    // object 0, so it must be bound first.
    ccGLBindVAO(0);
    for (GLuint index = 0; index < kCCVertexAttrib_MAX; ++index) {
        // Example: kCCVertexAttribFlag_PosColorTex (binary 0111) enables indices 0, 1 and 2 and
        // disables 3.
        const bool enabled = (flags & (1u << index)) != 0;
        if (enabled != s_state.attribs[index]) {
            if (enabled)
                glEnableVertexAttribArray(index);
            else
                glDisableVertexAttribArray(index);
            s_state.attribs[index] = enabled;
        }
    }
}

void ccGLInvalidateStateCache() {
    kmGLFreeAll();
    const GLuint vao = s_state.vao;
    // Resetting to the defaults makes the next request of every value reach GL.
    s_state = StateCache();
    s_state.vao = vao;
}

void ccSetProjectionMatrixDirty() { s_state.projectionStamp = -1; }

bool CheckUniformValid(GLint location) {
    (void)location;
    return true;
}

}  // namespace kite
