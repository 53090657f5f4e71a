// The headless GL path end to end: clear, draw, read back, compare with a
// reviewed golden image; and the comparison itself must catch a change.
#include <GLES2/gl2.h>

#include <fstream>

#include "tests/support/gl_test.h"

namespace kite {
namespace {

class GLGoldenTest : public test::GLTest {
protected:
    static GLuint Compile(GLenum type, const char* src) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        EXPECT_TRUE(ok);
        return s;
    }

    // An asymmetric triangle (right angle at bottom left), so a flipped
    // read-back shows in the comparison.
    void DrawTriangle(float r, float g, float b) {
        const char* vs = "attribute vec2 a_pos; void main(){ gl_Position = vec4(a_pos, 0.0, 1.0); }";
        const char* fs = "precision mediump float; uniform vec4 u_color; void main(){ gl_FragColor = u_color; }";
        GLuint prog = glCreateProgram();
        GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
        glAttachShader(prog, v);
        glAttachShader(prog, f);
        glBindAttribLocation(prog, 0, "a_pos");
        glLinkProgram(prog);
        glUseProgram(prog);
        glUniform4f(glGetUniformLocation(prog, "u_color"), r, g, b, 1.0f);
        const GLfloat verts[] = {-0.75f, -0.75f, 0.75f, -0.75f, -0.75f, 0.5f};
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, verts);
        glEnableVertexAttribArray(0);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDisableVertexAttribArray(0);
        glUseProgram(0);
        glDeleteProgram(prog);
        glDeleteShader(v);
        glDeleteShader(f);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    static void Clear(float r, float g, float b) {
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
};

TEST_F(GLGoldenTest, ClearedFrameMatchesGolden) {
    Clear(0.0f, 0.5f, 1.0f);
    EXPECT_MATCHES_GOLDEN(Capture(), "gl_clear");
}

TEST_F(GLGoldenTest, TriangleMatchesGolden) {
    Clear(0.0f, 0.0f, 0.0f);
    DrawTriangle(1.0f, 0.5f, 0.0f);
    EXPECT_MATCHES_GOLDEN(Capture(), "gl_triangle");
}

TEST_F(GLGoldenTest, ChangedColourFailsAndWritesDiff) {
    Clear(0.0f, 0.0f, 0.0f);
    DrawTriangle(0.0f, 0.5f, 1.0f);  // the golden triangle is orange
    const std::string outDir = std::string(KITE_TEST_OUTPUT_DIR) + "/changed";
    std::remove((outDir + "/gl_triangle.diff.png").c_str());
    EXPECT_FALSE(test::MatchesGolden(Capture(), KITE_GOLDEN("gl_triangle"), outDir));
    RGBAImage diff;
    ASSERT_TRUE(ReadPNG(outDir + "/gl_triangle.diff.png", &diff, nullptr));
    // Inside the triangle is red (differs); the corner far from it is not.
    const uint8_t* inside = &diff.pixels[(48 * kWidth + 16) * 4];
    const uint8_t* outside = &diff.pixels[(4 * kWidth + 60) * 4];
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(inside[1], 0);
    EXPECT_NE(outside[0], 255);
}

TEST_F(GLGoldenTest, ReadBackIsTopDown) {
    // Lower half red, upper half green: GL's row 0 is the bottom.
    Clear(0.0f, 1.0f, 0.0f);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, kWidth, kHeight / 2);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    RGBAImage img = Capture();
    EXPECT_EQ(img.pixels[1], 255);                             // top-left is green
    EXPECT_EQ(img.pixels[((kHeight - 1) * kWidth) * 4], 255);  // bottom-left is red
}

}  // namespace
}  // namespace kite
