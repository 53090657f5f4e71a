// The raw GLES2 reference of the mesh entity benchmark: what a hand-written
// skinned-mesh loop costs with no engine in between.
//
// Per entity and frame: its animation clock moves on; every bone is posed
// from its two key frames (normalised linear interpolation of the turn,
// translation held) and its offset matrix worked out against the binding
// pose; the positions are skinned with the matrix palette (up to four
// weights a vertex) into the entity's own copy of the vertices; the copy is
// sent whole with glBufferSubData and drawn with one glDrawElements of
// 16-bit triangles. The shader takes what the engine's model-blend program
// takes: position, texture coordinates and colour bytes at 0, 12 and 20 of
// a 24-byte vertex, the model-view-projection matrix, a texture offset and
// a blend colour. Texture, blend and projection are the caller's.
//
// Plain GL calls only. A frame ends with no program in use; it binds the
// caller's texture on unit 0 and enables attributes 0 to 2, so a caller
// drawing through the engine's GL state cache only has to tell the cache
// that no program is in use before it.
#pragma once

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

class RawEntities {
public:
    // A bone's binding place and its two key frames (turns as x, y, z, w).
    struct Bone {
        float bindPos[3];
        float key0[4];
        float key1[4];
        float keyTime;  // the second key's time; the first is at 0
    };
    // The mesh as flat arrays: 24-byte vertices, and four bone indices and
    // weights a vertex.
    struct Mesh {
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
        std::vector<uint32_t> bones;
        std::vector<float> weights;
        unsigned vertexCount = 0;
    };
    struct Entity {
        float pos[3];
        float scale[3];
        float colour[4];
    };

    bool Open(Mesh mesh, std::vector<Bone> bones, std::vector<Entity> entities, std::string* error) {
        m_mesh = std::move(mesh);
        m_bones = std::move(bones);
        m_entities = std::move(entities);
        static const char* vertex =
            "attribute vec4 a_position; attribute vec2 a_texCoord; attribute vec4 a_color;\n"
            "uniform mat4 u_mvp; uniform vec2 u_offset; varying lowp vec4 v_color; varying mediump vec2 v_uv;\n"
            "void main() { gl_Position = u_mvp * a_position; v_color = a_color; v_uv = a_texCoord + u_offset; }\n";
        static const char* fragment =
            "precision lowp float; varying vec4 v_color; varying mediump vec2 v_uv; uniform sampler2D u_tex;\n"
            "uniform vec4 u_blend;\n"
            "void main() { gl_FragColor = v_color * texture2D(u_tex, v_uv) * u_blend; }\n";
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
        m_offset = glGetUniformLocation(m_program, "u_offset");
        m_blend = glGetUniformLocation(m_program, "u_blend");
        m_sampler = glGetUniformLocation(m_program, "u_tex");
        m_palette.resize(m_bones.size() * 16);
        m_times.assign(m_entities.size(), 0.0f);
        for (size_t e = 0; e < m_entities.size(); ++e) {
            Buffers b;
            b.skinned = m_mesh.vertices;
            glGenBuffers(2, b.names);
            glBindBuffer(GL_ARRAY_BUFFER, b.names[0]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.skinned.size()), b.skinned.data(),
                         GL_DYNAMIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.names[1]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_mesh.indices.size() * 2),
                         m_mesh.indices.data(), GL_STATIC_DRAW);
            m_buffers.push_back(std::move(b));
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return true;
    }

    ~RawEntities() {
        for (Buffers& b : m_buffers) glDeleteBuffers(2, b.names);
        if (m_program) glDeleteProgram(m_program);
    }

    // One frame of every entity; `projection` is column-major.
    void Frame(float dt, float loopLength, const float* projection, GLuint texture) {
        glUseProgram(m_program);
        glUniform1i(m_sampler, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
        const GLsizei stride = 24;
        for (size_t e = 0; e < m_entities.size(); ++e) {
            float& time = m_times[e];
            time = std::fmod(time + dt, loopLength);
            Pose(time);
            Buffers& b = m_buffers[e];
            Skin(b.skinned.data());
            const Entity& entity = m_entities[e];
            float model[16] = {entity.scale[0], 0, 0, 0, 0, entity.scale[1], 0, 0, 0, 0, entity.scale[2], 0,
                               entity.pos[0], entity.pos[1], entity.pos[2], 1};
            float mvp[16];
            Multiply(projection, model, mvp);
            glUniformMatrix4fv(m_mvp, 1, GL_FALSE, mvp);
            glUniform2f(m_offset, 0, 0);
            glUniform4f(m_blend, entity.colour[0], entity.colour[1], entity.colour[2], entity.colour[3]);
            glBindBuffer(GL_ARRAY_BUFFER, b.names[0]);
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(b.skinned.size()), b.skinned.data());
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(12));
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(20));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.names[1]);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_mesh.indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glUseProgram(0);
    }

    // The first entity's skinned vertices, for a check against the engine.
    const std::vector<uint8_t>& FirstSkinned() const { return m_buffers.front().skinned; }

private:
    struct Buffers {
        GLuint names[2] = {0, 0};
        std::vector<uint8_t> skinned;
    };

    // Offset matrix of each bone: turn by q (the bind turn is none), about
    // the binding place, translation held at it.
    void Pose(float time) {
        for (size_t i = 0; i < m_bones.size(); ++i) {
            const Bone& bone = m_bones[i];
            float t = bone.keyTime > 0 ? time / bone.keyTime : 0;
            const float* a = bone.key0;
            const float* k = bone.key1;
            float q[4];
            if (t >= 1) {
                // Past the last key: back towards the first over the rest
                // of the loop.
                t = (time - bone.keyTime) / bone.keyTime;
                a = bone.key1;
                k = bone.key0;
            }
            float dot = a[0] * k[0] + a[1] * k[1] + a[2] * k[2] + a[3] * k[3];
            const float sign = dot < 0 ? -1.0f : 1.0f;
            for (int c = 0; c < 4; ++c) q[c] = a[c] + (sign * k[c] - a[c]) * t;
            const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            for (float& c : q) c /= len;
            const float x = q[0], y = q[1], z = q[2], w = q[3];
            const float r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w),
                                2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
                                2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)};
            float* m = &m_palette[i * 16];
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col) m[col * 4 + row] = r[row * 3 + col];
            const float* p = bone.bindPos;
            for (int row = 0; row < 3; ++row)
                m[12 + row] = p[row] - (r[row * 3] * p[0] + r[row * 3 + 1] * p[1] + r[row * 3 + 2] * p[2]);
            m[3] = m[7] = m[11] = 0;
            m[15] = 1;
        }
    }

    void Skin(uint8_t* out) const {
        const uint8_t* in = m_mesh.vertices.data();
        for (unsigned v = 0; v < m_mesh.vertexCount; ++v) {
            float p[3];
            std::memcpy(p, in + v * 24, sizeof p);
            float s[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const float w = m_mesh.weights[4 * v + k];
                if (!(w > 1e-6f)) break;
                const float* m = &m_palette[m_mesh.bones[4 * v + k] * 16];
                s[0] += w * (m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12]);
                s[1] += w * (m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13]);
                s[2] += w * (m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]);
            }
            std::memcpy(out + v * 24, s, sizeof s);
        }
    }

    static void Multiply(const float* a, const float* b, float* out) {
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) {
                float sum = 0;
                for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[col * 4 + k];
                out[col * 4 + row] = sum;
            }
    }
    static GLuint Compile(GLenum kind, const char* source) {
        const GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    Mesh m_mesh;
    std::vector<Bone> m_bones;
    std::vector<Entity> m_entities;
    std::vector<Buffers> m_buffers;
    std::vector<float> m_palette;
    std::vector<float> m_times;
    GLuint m_program = 0;
    GLint m_mvp = -1, m_offset = -1, m_blend = -1, m_sampler = -1;
};

}  // namespace bench
