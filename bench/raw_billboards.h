// The raw GLES2 reference of the billboard benchmark: what a hand-written
// particle loop costs with no engine in between.
//
// Plain particle structs with the engine's motion (position += direction x
// dt, rotation += speed x dt wrapped past 360), the "point" billboard's
// corner maths (axes from the camera once a frame, each quad turned about
// Y x X by its rotation, corners c0..c3 with the texture's right/left
// swapped as the engine maps them), 24-byte vertices written into one client
// array per technique (colours clamped to bytes) and sent with glBufferSubData into a buffer sized
// once, static quad indices, one glDrawElements per technique. Its own
// shader; texture, blend and matrix are the caller's.
//
// Plain GL calls only. A frame ends with no program in use; it binds the
// caller's texture on unit 0, enables attributes 0 to 2 and blends as the
// engine's billboards do, so a caller drawing through the engine's GL state
// cache only has to tell the cache that no program is in use before it.
#pragma once

#include <GLES2/gl2.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace bench {

class RawBillboards {
public:
    struct Particle {
        float pos[3];
        float dir[3];
        float rot;
        float w, h;
        float col[4];
    };
    struct Vertex {
        float x, y, z;
        unsigned char r, g, b, a;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 24, "24-byte vertices, as the engine's");

    // One technique per list; the GL buffers are sized for each list.
    bool Open(std::vector<std::vector<Particle>> techniques, float turnSpeed, std::string* error) {
        m_techniques = std::move(techniques);
        m_turnSpeed = turnSpeed;
        static const char* vertex =
            "attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_texCoord;\n"
            "uniform mat4 u_mvp; varying lowp vec4 v_color; varying mediump vec2 v_uv;\n"
            "void main() { gl_Position = u_mvp * a_position; v_color = a_color; v_uv = a_texCoord; }\n";
        static const char* fragment =
            "precision lowp float; varying vec4 v_color; varying mediump vec2 v_uv; uniform sampler2D u_tex;\n"
            "void main() { gl_FragColor = v_color * texture2D(u_tex, v_uv); }\n";
        m_program = glCreateProgram();
        const GLuint shaders[2] = {Compile(GL_VERTEX_SHADER, vertex), Compile(GL_FRAGMENT_SHADER, fragment)};
        for (GLuint s : shaders) glAttachShader(m_program, s);
        glBindAttribLocation(m_program, 0, "a_position");
        glBindAttribLocation(m_program, 1, "a_color");
        glBindAttribLocation(m_program, 2, "a_texCoord");
        glLinkProgram(m_program);
        for (GLuint s : shaders) glDeleteShader(s);
        GLint linked = 0;
        glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
        if (!linked) {
            *error = "the reference shader did not link";
            return false;
        }
        m_mvp = glGetUniformLocation(m_program, "u_mvp");
        m_sampler = glGetUniformLocation(m_program, "u_tex");
        for (const std::vector<Particle>& list : m_techniques) {
            Buffers b;
            b.vertices.resize(list.size() * 4);
            std::vector<unsigned short> indices(list.size() * 6);
            for (size_t q = 0; q < list.size(); ++q) {
                const unsigned short v = static_cast<unsigned short>(q * 4);
                const unsigned short quad[6] = {v, static_cast<unsigned short>(v + 1), static_cast<unsigned short>(v + 3),
                                                static_cast<unsigned short>(v + 3), static_cast<unsigned short>(v + 2),
                                                static_cast<unsigned short>(v + 1)};
                for (int i = 0; i < 6; ++i) indices[q * 6 + i] = quad[i];
            }
            glGenBuffers(2, b.names);
            glBindBuffer(GL_ARRAY_BUFFER, b.names[0]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.vertices.size() * sizeof(Vertex)), nullptr,
                         GL_DYNAMIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.names[1]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                         GL_STATIC_DRAW);
            m_buffers.push_back(std::move(b));
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return true;
    }

    ~RawBillboards() {
        for (Buffers& b : m_buffers) glDeleteBuffers(2, b.names);
        if (m_program) glDeleteProgram(m_program);
    }

    // One frame: move and turn, write the quads, draw each technique. The
    // camera is the one the engine's effect sees (column-major 4 x 4), the
    // matrix the projection times the model view.
    void Frame(float dt, const float* camera, const float* mvp, GLuint texture) {
        const float ax[3] = {-camera[0], -camera[1], -camera[2]};
        const float ay[3] = {-camera[4], -camera[5], -camera[6]};
        glUseProgram(m_program);
        glUniformMatrix4fv(m_mvp, 1, GL_FALSE, mvp);
        glUniform1i(m_sampler, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        // As the engine's techniques draw: blended, no depth.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
        for (size_t t = 0; t < m_techniques.size(); ++t) {
            std::vector<Particle>& list = m_techniques[t];
            Buffers& b = m_buffers[t];
            Vertex* out = b.vertices.data();
            for (Particle& p : list) {
                for (int c = 0; c < 3; ++c) p.pos[c] += p.dir[c] * dt;
                p.rot += m_turnSpeed * dt;
                if (p.rot > 360.0f) p.rot -= 360.0f;
                float x[3] = {ax[0], ax[1], ax[2]};
                float y[3] = {ay[0], ay[1], ay[2]};
                if (p.rot != 0.0f) {
                    float axis[3];
                    Cross(y, x, axis);
                    const float len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
                    const float half = p.rot * 0.017453f * 0.5f;
                    const float s = len > 0 ? std::sin(half) / len : 0.0f;
                    const float u[3] = {axis[0] * s, axis[1] * s, axis[2] * s};
                    const float w = std::cos(half);
                    Turn(u, w, x);
                    Turn(u, w, y);
                }
                const float l = -p.w * 0.5f, r = p.w * 0.5f, top = -p.h * 0.5f, bottom = p.h * 0.5f;
                const float cx[4] = {x[0] * l + y[0] * top, x[0] * r + y[0] * top, x[0] * r + y[0] * bottom,
                                     x[0] * l + y[0] * bottom};
                const float cy[4] = {x[1] * l + y[1] * top, x[1] * r + y[1] * top, x[1] * r + y[1] * bottom,
                                     x[1] * l + y[1] * bottom};
                const float cz[4] = {x[2] * l + y[2] * top, x[2] * r + y[2] * top, x[2] * r + y[2] * bottom,
                                     x[2] * l + y[2] * bottom};
                const unsigned char rgba[4] = {Byte(p.col[0]), Byte(p.col[1]), Byte(p.col[2]), Byte(p.col[3])};
                static const float us[4] = {1, 0, 0, 1};
                static const float vs[4] = {0, 0, 1, 1};
                for (int c = 0; c < 4; ++c) {
                    *out++ = Vertex{p.pos[0] + cx[c], p.pos[1] + cy[c], p.pos[2] + cz[c],
                                    rgba[0], rgba[1], rgba[2], rgba[3], us[c], vs[c]};
                }
            }
            const GLsizei stride = sizeof(Vertex);
            glBindBuffer(GL_ARRAY_BUFFER, b.names[0]);
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(list.size() * 4 * sizeof(Vertex)),
                            b.vertices.data());
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(12));
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.names[1]);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(list.size() * 6), GL_UNSIGNED_SHORT, nullptr);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glUseProgram(0);
    }

private:
    struct Buffers {
        GLuint names[2] = {0, 0};
        std::vector<Vertex> vertices;
    };

    static void Cross(const float* a, const float* b, float* out) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    }
    static unsigned char Byte(float c) {
        return c > 0.0f ? (c >= 1.0f ? 255 : static_cast<unsigned char>(c * 255.0f)) : 0;
    }
    // v turned by the unit quaternion (u, w).
    static void Turn(const float* u, float w, float* v) {
        float uv[3], uuv[3];
        Cross(u, v, uv);
        Cross(u, uv, uuv);
        for (int c = 0; c < 3; ++c) v[c] += 2.0f * (w * uv[c] + uuv[c]);
    }
    static GLuint Compile(GLenum kind, const char* source) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    std::vector<std::vector<Particle>> m_techniques;
    std::vector<Buffers> m_buffers;
    float m_turnSpeed = 0;
    GLuint m_program = 0;
    GLint m_mvp = -1;
    GLint m_sampler = -1;
};

}  // namespace bench
