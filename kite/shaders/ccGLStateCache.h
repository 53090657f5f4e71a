// The GL state cache: every change of the current program, the blend
// function, the texture bound to a texture unit, the vertex-array object and
// the enabled vertex attribute arrays goes through these functions, which call
// GL only when the requested value differs from the cached one.
//
// Process-wide, main thread only (the thread that owns the GL context). GL
// state changed behind the cache's back (a direct glUseProgram, glBindTexture
// or blend call) must be followed by ccGLInvalidateStateCache, or the cache
// will skip calls that are needed.
#pragma once

#include <GLES2/gl2.h>

namespace kite {

// Texture units the cache tracks.
constexpr unsigned int kCCMaxActiveTexture = 16;

// Attribute indices every program binds its attribute names to.
enum {
    kCCVertexAttrib_Position = 0,
    kCCVertexAttrib_Color = 1,
    kCCVertexAttrib_TexCoords = 2,
    kCCVertexAttrib_TexCoords1 = 3,
    kCCVertexAttrib_MAX = 4,
};

// Bits of ccGLEnableVertexAttribs, one per attribute index above.
enum {
    kCCVertexAttribFlag_None = 0,
    kCCVertexAttribFlag_Position = 1 << 0,
    kCCVertexAttribFlag_Color = 1 << 1,
    kCCVertexAttribFlag_TexCoords = 1 << 2,
    kCCVertexAttribFlag_TexCoords1 = 1 << 3,
    kCCVertexAttribFlag_PosColorTex =
        kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color | kCCVertexAttribFlag_TexCoords,
};

// Server-side GL capabilities a node asks for before it draws. No node needs
// one switched on, so ccGLEnable has nothing to do.
enum ccGLServerState {
    CC_GL_ALL = 0,
};

void ccGLUseProgram(GLuint program);
// Forgets the program when it is the current one, then deletes it.
void ccGLDeleteProgram(GLuint program);

// Applies the blend factors when they differ from the cached pair. GL_ONE
// with GL_ZERO switches blending off; any other pair switches it on.
void ccGLBlendFunc(GLenum sfactor, GLenum dfactor);
// Sets the blend equation back to GL_FUNC_ADD and applies the cached pair
// again, for code that changed either directly.
void ccGLBlendResetToCache();
// Applies a pair without looking at the cache.
void SetBlending(GLenum sfactor, GLenum dfactor);

// Binds to GL_TEXTURE_2D of unit 0, respectively of the given unit (0 to 15).
void ccGLBindTexture2D(GLuint textureId);
void ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId);
// Deletes the texture. GL unbinds a deleted name from every unit and hands it
// out again later, so the name is forgotten on every unit, whichever unit is
// given.
void ccGLDeleteTexture(GLuint textureId);
void ccGLDeleteTextureN(GLuint textureUnit, GLuint textureId);

// Binds a vertex-array object (OES_vertex_array_object). Without the
// extension the call is reported once and the cache still follows the value.
void ccGLBindVAO(GLuint vaoId);

void ccGLEnable(ccGLServerState flags);

// Binds vertex-array object 0, then enables exactly the attribute arrays
// whose bit is set (kCCVertexAttribFlag_*) and disables the others.
void ccGLEnableVertexAttribs(unsigned int flags);

// Forgets every cached value except the vertex-array object, and frees the
// matrix stacks.
void ccGLInvalidateStateCache();
// The projection matrix changed.
void ccSetProjectionMatrixDirty();

// Drawing code asks before it sets an optional uniform; the setters ignore
// locations below 0 themselves.
bool CheckUniformValid(GLint location);

}  // namespace kite
