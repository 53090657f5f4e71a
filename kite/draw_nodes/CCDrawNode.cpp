// CCDrawNode: shapes as triangles in one client buffer, uploaded whole when
// changed and drawn with one call. See CCDrawNode.h for the layout.
#include "kite/draw_nodes/CCDrawNode.h"

#include <GLES2/gl2ext.h>
#include <EGL/egl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/support/CCPointMath.h"

namespace kite {

namespace {

CCDrawNode::ReallocFunction s_realloc = nullptr;

struct V2 {
    float x, y;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator-(V2 a) { return {-a.x, -a.y}; }
inline V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
inline float Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline V2 Perp(V2 a) { return {-a.y, a.x}; }
// Zero length gives NaN (a zero-length segment draws nothing, harmlessly).
inline V2 Normalize(V2 a) {
    const CCPoint n = ccpNormalize(CCPoint(a.x, a.y));
    return {n.x, n.y};
}
inline V2 ToV2(const CCPoint& p) { return {p.x, p.y}; }

// Channel x 255, truncated; outside 0..1 (a script's number) it saturates
// rather than overflowing the byte.
GLubyte ToByte(float c) {
    if (!(c > 0.0f)) return 0;
    if (c >= 1.0f) return 255;
    return static_cast<GLubyte>(c * 255.0f);
}
ccColor4B ToBytes(const ccColor4F& c) { return ccColor4B{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

inline ccV2F_C4B_T2F Vertex(V2 pos, const ccColor4B& colour, V2 tex) {
    ccV2F_C4B_T2F v;
    v.vertices = ccVertex2F{pos.x, pos.y};
    v.colors = colour;
    v.texCoords = ccTex2F{tex.x, tex.y};
    return v;
}

using GenVertexArraysFn = void(GL_APIENTRY*)(GLsizei, GLuint*);
using DeleteVertexArraysFn = void(GL_APIENTRY*)(GLsizei, const GLuint*);

GenVertexArraysFn GenVertexArrays() {
    static auto fn = reinterpret_cast<GenVertexArraysFn>(eglGetProcAddress("glGenVertexArraysOES"));
    return fn;
}
DeleteVertexArraysFn DeleteVertexArrays() {
    static auto fn = reinterpret_cast<DeleteVertexArraysFn>(eglGetProcAddress("glDeleteVertexArraysOES"));
    return fn;
}

constexpr unsigned int kInitialCapacity = 512;

}  // namespace

void CCDrawNode::setReallocFunction(ReallocFunction function) { s_realloc = function; }

CCDrawNode::CCDrawNode()
    : m_uVao(0),
      m_uVbo(0),
      m_uBufferCapacity(0),
      m_nBufferCount(0),
      m_pBuffer(nullptr),
      m_sBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      m_bDirty(false) {}

CCDrawNode::~CCDrawNode() {
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    if (m_uVbo) glDeleteBuffers(1, &m_uVbo);
    m_uVbo = 0;
    if (m_uVao) {
        // The state cache must not believe a deleted array is still bound.
        ccGLBindVAO(0);
        if (DeleteVertexArraysFn del = DeleteVertexArrays()) del(1, &m_uVao);
    }
    m_uVao = 0;
}

CCDrawNode* CCDrawNode::create() {
    CCDrawNode* node = new CCDrawNode();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool CCDrawNode::init() {
    m_sBlendFunc = ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionLengthTexureColor);
    if (!program) {
        CCLog(kLogError, "CCDrawNode: no program %s", kCCShader_PositionLengthTexureColor);
        return false;
    }
    setShaderProgram(program);
    if (!ensureCapacity(kInitialCapacity)) return false;
    GenVertexArraysFn gen = GenVertexArrays();
    if (!gen) {
        CCLog(kLogError, "CCDrawNode: glGenVertexArraysOES is not available");
        return false;
    }
    gen(1, &m_uVao);
    ccGLBindVAO(m_uVao);
    glGenBuffers(1, &m_uVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(ccV2F_C4B_T2F) * m_uBufferCapacity), m_pBuffer,
                 GL_STREAM_DRAW);
    const GLsizei stride = sizeof(ccV2F_C4B_T2F);
    glEnableVertexAttribArray(kCCVertexAttrib_Position);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ccV2F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(kCCVertexAttrib_Color);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(ccV2F_C4B_T2F, colors)));
    glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ccV2F_C4B_T2F, texCoords)));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ccGLBindVAO(0);
    m_bDirty = true;
    return true;
}

bool CCDrawNode::ensureCapacity(unsigned int count) {
    const size_t needed = static_cast<size_t>(m_nBufferCount) + count;
    if (needed <= m_uBufferCapacity) return true;
    // At least doubling keeps appends amortised constant.
    const size_t grown = static_cast<size_t>(m_uBufferCapacity) + std::max<size_t>(m_uBufferCapacity, count);
    void* block = nullptr;
    // The count is a GLsizei at draw time, so the capacity stays inside int.
    if (grown <= static_cast<size_t>(INT32_MAX)) {
        const size_t bytes = grown * sizeof(ccV2F_C4B_T2F);
        block = s_realloc ? s_realloc(m_pBuffer, bytes) : std::realloc(m_pBuffer, bytes);
    }
    if (!block) {
        CCLog(kLogError, "CCDrawNode: cannot grow to %zu vertices, %u vertices dropped", grown, count);
        return false;
    }
    m_pBuffer = static_cast<ccV2F_C4B_T2F*>(block);
    m_uBufferCapacity = static_cast<unsigned int>(grown);
    return true;
}

ccV2F_C4B_T2F* CCDrawNode::appendPlace(unsigned int count) {
    if (!ensureCapacity(count)) return nullptr;
    return m_pBuffer + m_nBufferCount;
}

void CCDrawNode::draw() {
    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    CCGLProgram* program = getShaderProgram();
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins();
    render();
}

void CCDrawNode::render() {
    if (m_bDirty) {
        glBindBuffer(GL_ARRAY_BUFFER, m_uVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(ccV2F_C4B_T2F) * m_uBufferCapacity),
                     m_pBuffer, GL_STREAM_DRAW);
        m_bDirty = false;
    }
    ccGLBindVAO(m_uVao);
    glDrawArrays(GL_TRIANGLES, 0, m_nBufferCount);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ++g_uNumberOfDraws;
    ++g_uNumberOfChildDraws;
}

//   b ---- c      texture coordinates at the corners: (-1, 1)  (1, 1)
//   |    / |                                          (-1, -1) (1, -1)
//   |  /   |      triangles a b c and a c d
//   a ---- d
void CCDrawNode::drawDot(const CCPoint& pos, float radius, const ccColor4F& color) {
    ccV2F_C4B_T2F* out = appendPlace(6);
    if (!out) return;
    const ccColor4B c = ToBytes(color);
    const ccV2F_C4B_T2F a = Vertex({pos.x - radius, pos.y - radius}, c, {-1, -1});
    const ccV2F_C4B_T2F b = Vertex({pos.x - radius, pos.y + radius}, c, {-1, 1});
    const ccV2F_C4B_T2F cc = Vertex({pos.x + radius, pos.y + radius}, c, {1, 1});
    const ccV2F_C4B_T2F d = Vertex({pos.x + radius, pos.y - radius}, c, {1, -1});
    out[0] = a;
    out[1] = b;
    out[2] = cc;
    out[3] = a;
    out[4] = cc;
    out[5] = d;
    m_nBufferCount += 6;
    m_bDirty = true;
}

// A body quad along the centre line and a half-disc cap quad at each end:
//
//   S7 --- S5 ------------ S3 --- S1      n points left of a -> b,
//   |  cap |     body      |  cap |       t along it; S4..S5 at a,
//   S6 --- S4 ------------ S2 --- S0      S2..S3 at b
void CCDrawNode::drawSegment(const CCPoint& from, const CCPoint& to, float radius, const ccColor4F& color) {
    ccV2F_C4B_T2F* out = appendPlace(18);
    if (!out) return;
    const ccColor4B c = ToBytes(color);
    const V2 a = ToV2(from);
    const V2 b = ToV2(to);
    const V2 n = Normalize(Perp(b - a));
    const V2 t = Perp(n);
    const V2 nw = n * radius;
    const V2 tw = t * radius;
    const V2 s0 = b - (nw + tw);
    const V2 s1 = b + (nw - tw);
    const V2 s2 = b - nw;
    const V2 s3 = b + nw;
    const V2 s4 = a - nw;
    const V2 s5 = a + nw;
    const V2 s6 = a - (nw - tw);
    const V2 s7 = a + (nw + tw);
    const ccV2F_C4B_T2F triangles[18] = {
        Vertex(s0, c, -(n + t)), Vertex(s1, c, n - t),   Vertex(s2, c, -n),
        Vertex(s3, c, n),        Vertex(s1, c, n - t),   Vertex(s2, c, -n),
        Vertex(s3, c, n),        Vertex(s4, c, -n),      Vertex(s2, c, -n),
        Vertex(s3, c, n),        Vertex(s4, c, -n),      Vertex(s5, c, n),
        Vertex(s6, c, t - n),    Vertex(s4, c, -n),      Vertex(s5, c, n),
        Vertex(s6, c, t - n),    Vertex(s7, c, n + t),   Vertex(s5, c, n),
    };
    for (int i = 0; i < 18; ++i) out[i] = triangles[i];
    m_nBufferCount += 18;
    m_bDirty = true;
}

// Fill: a fan from point 0, 3 (count - 2) vertices. Then per edge two
// triangles, 6 count vertices: with a border, a band of borderWidth on each
// side of the edge in the border colour; without, a half-unit fringe in the
// fill colour that the shader fades out, the fill itself pushed out by half
// a unit so the two meet.
void CCDrawNode::drawPolygon(const CCPoint* verts, unsigned int count, const ccColor4F& fillColor,
                             float borderWidth, const ccColor4F& borderColor) {
    if (!verts || count < 3) {
        CCLog(kLogError, "CCDrawNode::drawPolygon: %u points (%s), at least 3 needed; nothing drawn", count,
              verts ? "list" : "null list");
        return;
    }
    const size_t vertexCount = 9 * static_cast<size_t>(count) - 6;
    if (vertexCount > static_cast<size_t>(INT32_MAX)) {
        CCLog(kLogError, "CCDrawNode::drawPolygon: %u points is too many; nothing drawn", count);
        return;
    }
    struct Extrude {
        V2 offset;
        V2 n;
    };
    std::vector<Extrude> extrude;
    try {
        extrude.resize(count);
    } catch (const std::bad_alloc&) {
        CCLog(kLogError, "CCDrawNode::drawPolygon: no memory for %u points; nothing drawn", count);
        return;
    }
    for (unsigned int i = 0; i < count; ++i) {
        const V2 v0 = ToV2(verts[(i + count - 1) % count]);
        const V2 v1 = ToV2(verts[i]);
        const V2 v2 = ToV2(verts[(i + 1) % count]);
        const V2 n1 = Normalize(Perp(v1 - v0));
        const V2 n2 = Normalize(Perp(v2 - v1));
        const float factor = static_cast<float>(1.0 / (static_cast<double>(Dot(n1, n2)) + 1.0));
        extrude[i] = Extrude{(n1 + n2) * factor, n2};
    }

    ccV2F_C4B_T2F* out = appendPlace(static_cast<unsigned int>(vertexCount));
    if (!out) return;
    const bool outline = fillColor.a > 0.0f && borderWidth > 0.0f;
    const float inset = outline ? 0.0f : 0.5f;
    const ccColor4B fill = ToBytes(fillColor);
    const V2 zero = {0, 0};

    for (unsigned int j = 0; j + 2 < count; ++j) {
        *out++ = Vertex(ToV2(verts[0]) - extrude[0].offset * inset, fill, zero);
        *out++ = Vertex(ToV2(verts[j + 1]) - extrude[j + 1].offset * inset, fill, zero);
        *out++ = Vertex(ToV2(verts[j + 2]) - extrude[j + 2].offset * inset, fill, zero);
    }

    const ccColor4B edgeColour = outline ? ToBytes(borderColor) : fill;
    const float w = outline ? borderWidth : 0.5f;
    for (unsigned int i = 0; i < count; ++i) {
        const unsigned int j = (i + 1) % count;
        const V2 v0 = ToV2(verts[i]);
        const V2 v1 = ToV2(verts[j]);
        const V2 n0 = extrude[i].n;
        const V2 o0 = extrude[i].offset;
        const V2 o1 = extrude[j].offset;
        const V2 m0 = v0 - o0 * w;
        const V2 m1 = v1 - o1 * w;
        const V2 p0 = v0 + o0 * w;
        const V2 p1 = v1 + o1 * w;
        // The inner side carries -n with a border (a band the shader keeps
        // whole) and (0, 0) for the fringe, which fades to the outer side.
        const V2 inner = outline ? -n0 : zero;
        *out++ = Vertex(m0, edgeColour, inner);
        *out++ = Vertex(m1, edgeColour, inner);
        *out++ = Vertex(p1, edgeColour, n0);
        *out++ = Vertex(m0, edgeColour, inner);
        *out++ = Vertex(p0, edgeColour, n0);
        *out++ = Vertex(p1, edgeColour, n0);
    }
    m_nBufferCount += static_cast<int>(vertexCount);
    m_bDirty = true;
}

// Corners counter-clockwise from the origin, so the polygon's normals point
// inwards in the y-up world.
void CCDrawNode::drawRectangle(const CCRect& rect, const ccColor4F& fillColor, float borderWidth,
                               const ccColor4F& borderColor) {
    const float x = rect.origin.x;
    const float y = rect.origin.y;
    const float w = rect.size.width;
    const float h = rect.size.height;
    const CCPoint corners[4] = {CCPoint(x, y), CCPoint(x + w, y), CCPoint(x + w, y + h), CCPoint(x, y + h)};
    drawPolygon(corners, 4, fillColor, borderWidth, borderColor);
}

void CCDrawNode::clear() {
    m_nBufferCount = 0;
    m_bDirty = true;
}

}  // namespace kite
