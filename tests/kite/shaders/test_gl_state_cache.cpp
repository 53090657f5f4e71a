// The GL state cache and the uniform memory of a program: which requests
// reach GL, counted at GL's entry points, and the GL state they leave.
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <vector>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_test.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using test::GLCallCount;

class GLStateCacheTest : public test::GLTest {
protected:
    // A skipped or broken GL setup leaves no context to touch; otherwise the cache forgets all it
    // believes and the counts start from zero, so every count in a test is measured from here.
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ccGLInvalidateStateCache();
        test::ResetGLCallCounts();
    }
    void TearDown() override {
        // Drops the shaders and pooled objects, then invalidates the cache so the next test does
        // not inherit what this one bound.
        CCShaderCache::purgeSharedShaderCache();
        CCPoolManager::purgePoolManager();
        ccGLInvalidateStateCache();
    }
    // GL's own flag for the array at index, read back rather than taken from the cache; 1 when on.
    static GLint AttribEnabled(GLuint index) {
        GLint on = 0;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        return on;
    }
};

TEST_F(GLStateCacheTest, UniformReachesGLOnlyWhenItsValueChanges) {
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    program->use();
    const GLint color = glGetUniformLocation(program->getProgram(), "u_color");
    ASSERT_GE(color, 0);
    const GLfloat red[4] = {1, 0, 0, 1};
    const GLfloat green[4] = {0, 1, 0, 1};

    // Each step resets the counts, runs its setter and expects this many glUniform calls.
    struct Step {
        const char* what;
        void (*set)(CCGLProgram*, GLint, const GLfloat*);
        const GLfloat* value;
        unsigned calls;
    };
    auto with4f = [](CCGLProgram* p, GLint l, const GLfloat* v) { p->setUniformLocationWith4f(l, v[0], v[1], v[2], v[3]); };
    auto with4fv = [](CCGLProgram* p, GLint l, const GLfloat* v) { p->setUniformLocationWith4fv(l, v, 1); };
    auto with2fv = [](CCGLProgram* p, GLint l, const GLfloat* v) { p->setUniformLocationWith2fv(l, v, 1); };
    // The program remembers the bytes last sent per location: the same four floats through 4fv
    // count as unchanged, two floats replace the stored value, and four after two differ in
    // length, so they are sent.
    const Step steps[] = {
        {"first value", with4f, red, 1},
        {"same value again", with4f, red, 0},
        {"same bytes through another setter", with4fv, red, 0},
        {"other value", with4f, green, 1},
        {"back", with4f, red, 1},
        {"and forth", with4f, green, 1},
        {"shorter value replaces the stored one", with2fv, green, 1},
        {"which is then remembered", with2fv, green, 0},
        {"the longer one counts as changed", with4f, green, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        test::ResetGLCallCounts();
        s.set(program, color, s.value);
        EXPECT_EQ(GLCallCount(test::kGLUniform), s.calls);
    }
    glGetError();  // the 2-float sets are a type mismatch to GL; only the counts matter here

    test::ResetGLCallCounts();
    program->setUniformLocationWith4f(-1, 1, 2, 3, 4);
    program->setUniformLocationWith1i(-7, 1);
    EXPECT_EQ(GLCallCount(test::kGLUniform), 0u) << "locations below 0 are skipped";
}

TEST_F(GLStateCacheTest, ProgramsDoNotShareUniformMemory) {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    CCGLProgram* a = cache->programForKey(kCCShader_Position_uColor);
    CCGLProgram* b = cache->programForKey(kCCShader_PositionTexture_uColor);
    const GLint la = glGetUniformLocation(a->getProgram(), "u_color");
    const GLint lb = glGetUniformLocation(b->getProgram(), "u_color");
    a->use();
    a->setUniformLocationWith4f(la, 0.25f, 0.5f, 0.75f, 1);
    b->use();
    test::ResetGLCallCounts();
    // Same uniform name and values as on a, but b keeps its own memory, so its first set still
    // reaches GL; the read back confirms GL holds the value.
    b->setUniformLocationWith4f(lb, 0.25f, 0.5f, 0.75f, 1);
    EXPECT_EQ(GLCallCount(test::kGLUniform), 1u);
    GLfloat read[4] = {};
    glGetUniformfv(b->getProgram(), lb, read);
    EXPECT_FLOAT_EQ(read[2], 0.75f);
}

TEST_F(GLStateCacheTest, BuiltinMatrixIsProjectionTimesModelView) {
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor);
    kmMat4 projection, modelView;
    kmMat4Scaling(&projection, 2, 3, 1);
    kmMat4Translation(&modelView, 5, 7, 0);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(&projection);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadMatrix(&modelView);

    program->use();
    // Sends the product of the loaded projection and modelview to the MVP uniform.
    program->setUniformsForBuiltins();
    GLfloat mvp[16] = {};
    glGetUniformfv(program->getProgram(), program->getBuiltinUniformLocation(kCCUniformMVPMatrix), mvp);
    // Scaling after translating moves the origin to (10, 21); the other order
    // would give (5, 7).
    EXPECT_FLOAT_EQ(mvp[12], 10.0f);
    EXPECT_FLOAT_EQ(mvp[13], 21.0f);
    // The projection's x scale survives in the first column.
    EXPECT_FLOAT_EQ(mvp[0], 2.0f);

    test::ResetGLCallCounts();
    program->setUniformsForBuiltins();
    EXPECT_EQ(GLCallCount(test::kGLUniform), 0u) << "unchanged matrices are not sent again";
}

TEST_F(GLStateCacheTest, ProgramBindsOnceAndAgainAfterDelete) {
    const GLuint p = glCreateProgram();
    ccGLUseProgram(p);
    // The repeat of the same name is answered by the cache.
    ccGLUseProgram(p);
    EXPECT_EQ(GLCallCount(test::kGLUseProgram), 1u);
    // Deleting the bound program makes the cache forget it, so the switch to 0 reaches GL once and
    // its repeat does not: 2 calls in all.
    ccGLDeleteProgram(p);
    ccGLUseProgram(0);
    ccGLUseProgram(0);
    EXPECT_EQ(GLCallCount(test::kGLUseProgram), 2u);
}

TEST_F(GLStateCacheTest, TextureBindsSkipTheCachedName) {
    ccGLBindTexture2DN(0, 7);
    // ccGLBindTexture2D shares unit 0's cached name, so binding 7 there again is skipped.
    ccGLBindTexture2D(7);
    EXPECT_EQ(GLCallCount(test::kGLBindTexture), 1u);

    ccGLDeleteTexture(7);
    ccGLBindTexture2D(7);
    EXPECT_EQ(GLCallCount(test::kGLBindTexture), 2u) << "a deleted name is bound again";

    // The same name on unit 3 is bound anew and leaves unit 3 active in GL.
    ccGLBindTexture2DN(3, 7);
    EXPECT_EQ(GLCallCount(test::kGLBindTexture), 3u) << "units are cached apart";
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0 + 3);
}

TEST_F(GLStateCacheTest, DeletingForgetsTheNameOnEveryUnit) {
    GLuint name = 0;
    glGenTextures(1, &name);
    ccGLBindTexture2DN(1, name);
    ccGLDeleteTexture(name);  // through unit 0, where it was never bound

    GLuint reused = 0;
    glGenTextures(1, &reused);  // GL may hand the same name out again
    test::ResetGLCallCounts();
    // Unit 1 must no longer believe it holds name, even if reused equals it, so the bind reaches
    // GL and GL's binding on unit 1 matches.
    ccGLBindTexture2DN(1, name);
    EXPECT_EQ(GLCallCount(test::kGLBindTexture), 1u);
    // GL_TEXTURE_BINDING_2D is read per unit, so unit 1 is made active before reading it.
    glActiveTexture(GL_TEXTURE1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), name);
    glDeleteTextures(1, &reused);
}

TEST_F(GLStateCacheTest, UnitPastTheLastBindsNothing) {
    test::LogCapture log;
    // A unit past the range logs the failed check and reaches neither glActiveTexture nor
    // glBindTexture.
    ccGLBindTexture2DN(kCCMaxActiveTexture, 5);
    EXPECT_EQ(GLCallCount(test::kGLBindTexture) + GLCallCount(test::kGLActiveTexture), 0u);
    EXPECT_TRUE(log.Contains("textureUnit < kCCMaxActiveTexture"));
    EXPECT_TRUE(log.Contains("textureUnit is too big"));
    // The last valid unit still binds.
    ccGLBindTexture2DN(kCCMaxActiveTexture - 1, 5);
    EXPECT_EQ(GLCallCount(test::kGLBindTexture), 1u);
}

TEST_F(GLStateCacheTest, OneZeroSwitchesBlendingOff) {
    struct Case {
        GLenum src, dst;
        bool blending;
        unsigned blendFuncCalls;
    };
    // One-zero switches blending off without sending the pair; another pair switches it on and is
    // sent once, and a repeated pair is not sent again.
    const Case cases[] = {
        {GL_ONE, GL_ZERO, false, 0},
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, 1},
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, 0},
        {GL_ONE, GL_ZERO, false, 0},
        {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.src << ", " << c.dst);
        test::ResetGLCallCounts();
        ccGLBlendFunc(c.src, c.dst);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, c.blending);
        EXPECT_EQ(GLCallCount(test::kGLBlendFunc), c.blendFuncCalls);
    }
    // GL holds the last pair sent, GL_ONE with GL_ONE_MINUS_SRC_ALPHA.
    GLint src = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    EXPECT_EQ(src, GL_ONE);

    // Blend state changed behind the cache: resetting applies the cached pair.
    glBlendFunc(GL_ZERO, GL_ONE);
    ccGLBlendResetToCache();
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    EXPECT_EQ(src, GL_ONE);
}

TEST_F(GLStateCacheTest, AttributeArraysFollowTheFlags) {
    // Start with the position and color arrays on.
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    test::ResetGLCallCounts();
    // Swapping color for texture coordinates takes one enable and one disable; the position array
    // is left alone.
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    EXPECT_EQ(GLCallCount(test::kGLEnableVertexAttribArray), 1u);
    EXPECT_EQ(GLCallCount(test::kGLDisableVertexAttribArray), 1u);
    // The indices read back are position 0, color 1 and texture coordinates 2; index 3 stays off.
    EXPECT_EQ(AttribEnabled(0), 1);
    EXPECT_EQ(AttribEnabled(1), 0);
    EXPECT_EQ(AttribEnabled(2), 1);
    EXPECT_EQ(AttribEnabled(3), 0);

    test::ResetGLCallCounts();
    // The same flags again cause no GL call of any kind.
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    EXPECT_EQ(test::GLCallTotal(), 0u);
}

TEST_F(GLStateCacheTest, AttributesGoToVertexArrayZero) {
    // The vertex array functions come from the OES extension through EGL, and the test stops
    // without them.
    auto gen = reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(eglGetProcAddress("glGenVertexArraysOES"));
    auto del = reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(eglGetProcAddress("glDeleteVertexArraysOES"));
    ASSERT_TRUE(gen && del);
    GLuint vao = 0;
    gen(1, &vao);

    ccGLBindVAO(vao);
    // Bound twice, sent once.
    ccGLBindVAO(vao);
    EXPECT_EQ(GLCallCount(test::kGLBindVertexArrayOES), 1u);
    ccGLInvalidateStateCache();
    ccGLBindVAO(vao);
    EXPECT_EQ(GLCallCount(test::kGLBindVertexArrayOES), 1u) << "invalidation keeps the vertex array";

    // Enabling attributes binds vertex array 0 first, so the flags land there rather than on vao,
    // and GL then reports binding 0.
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    EXPECT_EQ(GLCallCount(test::kGLBindVertexArrayOES), 2u);
    GLint bound = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(AttribEnabled(0), 1);
    del(1, &vao);
}

TEST_F(GLStateCacheTest, InvalidationSendsEverythingAgain) {
    // Everything is set once, forgotten, then requested again with identical values.
    ccGLUseProgram(0);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ccGLBindTexture2DN(2, 9);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    ccGLInvalidateStateCache();
    test::ResetGLCallCounts();

    ccGLUseProgram(0);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ccGLBindTexture2DN(2, 9);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    // After invalidation, each repeated request reaches GL exactly once.
    EXPECT_EQ(GLCallCount(test::kGLUseProgram), 1u);
    EXPECT_EQ(GLCallCount(test::kGLBlendFunc), 1u);
    EXPECT_EQ(GLCallCount(test::kGLBindTexture), 1u);
    // The cache now believes every array is off, so only the wanted one is
    // switched (on, though GL already had it on).
    EXPECT_EQ(GLCallCount(test::kGLEnableVertexAttribArray), 1u);
}

}  // namespace
}  // namespace kite
