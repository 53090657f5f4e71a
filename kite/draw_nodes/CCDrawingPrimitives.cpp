// Immediate drawing primitives: one draw call of client-side vertices with
// the uniform-colour program. See CCDrawingPrimitives.h for the contract.
#include "kite/draw_nodes/CCDrawingPrimitives.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/actions/CCActionCatmullRom.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"

namespace kite {

namespace {

bool s_bInitialized = false;
// Owned by the shader cache; a rebuilt cache needs ccDrawInit before the next draw.
CCGLProgram* s_pShader = nullptr;
int s_nColorLocation = -1;
ccColor4F s_tColor = {1.0f, 1.0f, 1.0f, 1.0f};
int s_nPointSizeLocation = -1;
float s_fPointSize = 1.0f;

// One buffer for every conversion from CCPoint objects to packed floats,
// grown as needed and kept: points are pooled objects and a draw per frame
// should not allocate. Each call fills it before its own draw.
std::vector<ccVertex2F> s_scratch;

bool LazyInit() {
    if (!s_bInitialized) {
        s_pShader = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
        if (!s_pShader) {
            CCLog(kLogError, "draw primitives: no program %s, nothing drawn", kCCShader_Position_uColor);
            return false;
        }
        s_nColorLocation = glGetUniformLocation(s_pShader->getProgram(), "u_color");
        s_nPointSizeLocation = glGetUniformLocation(s_pShader->getProgram(), "u_pointSize");
        s_bInitialized = true;
    }
    return true;
}

// Room for n vertices in the scratch buffer, or null (reported) when there
// is no memory for them.
ccVertex2F* Scratch(size_t n, const char* caller) {
    try {
        if (s_scratch.size() < n) s_scratch.resize(n);
    } catch (const std::bad_alloc&) {
        CCLog(kLogError, "%s: no memory for %zu vertices, nothing drawn", caller, n);
        return nullptr;
    }
    return s_scratch.data();
}

bool CheckSegments(unsigned int segments, const char* caller) {
    if (segments == 0 || segments > kMaxDrawSegments) {
        CCLog(kLogError, "%s: segment count %u outside 1..%u, nothing drawn", caller, segments, kMaxDrawSegments);
        return false;
    }
    return true;
}

bool CheckPoints(const CCPoint* points, unsigned int count, const char* caller) {
    if (!points || count == 0) {
        CCLog(kLogError, "%s: %s, nothing drawn", caller, points ? "no points" : "null point list");
        return false;
    }
    return true;
}

ccVertex2F* FromPoints(const CCPoint* points, unsigned int count, const char* caller) {
    ccVertex2F* v = Scratch(count, caller);
    if (!v) return nullptr;
    for (unsigned int i = 0; i < count; ++i) v[i] = ccVertex2F{points[i].x, points[i].y};
    return v;
}

// The one draw every primitive ends in. The vertices are client memory, so
// vertex array 0 must be current (ccGLEnableVertexAttribs binds it) and no
// array buffer bound: with one bound, GL reads the pointer as an offset
// into that buffer.
void DrawVertices(const ccVertex2F* vertices, size_t count, GLenum mode, const ccColor4F& colour,
                  bool withPointSize) {
    s_pShader->use();
    s_pShader->setUniformsForBuiltins();
    const GLfloat rgba[4] = {colour.r, colour.g, colour.b, colour.a};
    s_pShader->setUniformLocationWith4fv(s_nColorLocation, rgba, 1);
    if (withPointSize) s_pShader->setUniformLocationWith1f(s_nPointSizeLocation, s_fPointSize);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    ++g_uNumberOfDraws;
    ++g_uNumberOfChildDraws;
}

}  // namespace

void ccDrawInit() { s_bInitialized = false; }

void ccDrawPoint(const CCPoint& point) {
    if (!LazyInit()) return;
    const ccVertex2F v = {point.x, point.y};
    DrawVertices(&v, 1, GL_POINTS, s_tColor, true);
}

void ccDrawPoints(const CCPoint* points, unsigned int numberOfPoints) {
    if (!CheckPoints(points, numberOfPoints, "ccDrawPoints") || !LazyInit()) return;
    if (const ccVertex2F* v = FromPoints(points, numberOfPoints, "ccDrawPoints"))
        DrawVertices(v, numberOfPoints, GL_POINTS, s_tColor, true);
}

void ccDrawLine(const CCPoint& origin, const CCPoint& destination) {
    if (!LazyInit()) return;
    const ccVertex2F v[2] = {{origin.x, origin.y}, {destination.x, destination.y}};
    DrawVertices(v, 2, GL_LINES, s_tColor, false);
}

void ccDrawRect(CCPoint origin, CCPoint destination) {
    ccDrawLine(CCPoint(origin.x, origin.y), CCPoint(destination.x, origin.y));
    ccDrawLine(CCPoint(destination.x, origin.y), CCPoint(destination.x, destination.y));
    ccDrawLine(CCPoint(destination.x, destination.y), CCPoint(origin.x, destination.y));
    ccDrawLine(CCPoint(origin.x, destination.y), CCPoint(origin.x, origin.y));
}

void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color) {
    const CCPoint corners[4] = {origin, CCPoint(destination.x, origin.y), destination,
                                CCPoint(origin.x, destination.y)};
    ccDrawSolidPoly(corners, 4, color);
}

void ccDrawPoly(const CCPoint* vertices, unsigned int numOfVertices, bool closePolygon) {
    if (!CheckPoints(vertices, numOfVertices, "ccDrawPoly") || !LazyInit()) return;
    if (const ccVertex2F* v = FromPoints(vertices, numOfVertices, "ccDrawPoly"))
        DrawVertices(v, numOfVertices, closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, s_tColor, false);
}

void ccDrawSolidPoly(const CCPoint* poli, unsigned int numberOfPoints, ccColor4F color) {
    if (!CheckPoints(poli, numberOfPoints, "ccDrawSolidPoly") || !LazyInit()) return;
    if (const ccVertex2F* v = FromPoints(poli, numberOfPoints, "ccDrawSolidPoly"))
        DrawVertices(v, numberOfPoints, GL_TRIANGLE_FAN, color, false);
}

//   vertex 0 .. segments-1   the ring, from `angle` counter-clockwise
//   vertex segments          the ring's start again, closing it
//   vertex segments + 1      the centre, drawn only with the line to it
void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                  float scaleX, float scaleY) {
    if (!CheckSegments(segments, "ccDrawCircle") || !LazyInit()) return;
    const size_t count = static_cast<size_t>(segments) + 2;
    ccVertex2F* v = Scratch(count, "ccDrawCircle");
    if (!v) return;
    const float coef = 6.2831855f / static_cast<float>(segments);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float rads = static_cast<float>(i) * coef;
        v[i].x = radius * std::cos(rads + angle) * scaleX + center.x;
        v[i].y = radius * std::sin(rads + angle) * scaleY + center.y;
    }
    v[segments + 1] = ccVertex2F{center.x, center.y};
    DrawVertices(v, drawLineToCenter ? count : count - 1, GL_LINE_STRIP, s_tColor, false);
}

void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments, bool drawLineToCenter) {
    ccDrawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

// The last vertex is the destination itself, whatever the summed t reached.
void ccDrawQuadBezier(const CCPoint& origin, const CCPoint& control, const CCPoint& destination,
                      unsigned int segments) {
    if (!CheckSegments(segments, "ccDrawQuadBezier") || !LazyInit()) return;
    ccVertex2F* v = Scratch(static_cast<size_t>(segments) + 1, "ccDrawQuadBezier");
    if (!v) return;
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float a = std::pow(1 - t, 2.0f);
        const float b = 2.0f * (1 - t) * t;
        const float c = t * t;
        v[i].x = a * origin.x + b * control.x + c * destination.x;
        v[i].y = a * origin.y + b * control.y + c * destination.y;
        t += 1.0f / static_cast<float>(segments);
    }
    v[segments] = ccVertex2F{destination.x, destination.y};
    DrawVertices(v, static_cast<size_t>(segments) + 1, GL_LINE_STRIP, s_tColor, false);
}

void ccDrawCubicBezier(const CCPoint& origin, const CCPoint& control1, const CCPoint& control2,
                       const CCPoint& destination, unsigned int segments) {
    if (!CheckSegments(segments, "ccDrawCubicBezier") || !LazyInit()) return;
    ccVertex2F* v = Scratch(static_cast<size_t>(segments) + 1, "ccDrawCubicBezier");
    if (!v) return;
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float a = std::pow(1 - t, 3.0f);
        const float b = 3.0f * std::pow(1 - t, 2.0f) * t;
        const float c = 3.0f * (1 - t) * t * t;
        const float d = t * t * t;
        v[i].x = a * origin.x + b * control1.x + c * control2.x + d * destination.x;
        v[i].y = a * origin.y + b * control1.y + c * control2.y + d * destination.y;
        t += 1.0f / static_cast<float>(segments);
    }
    v[segments] = ccVertex2F{destination.x, destination.y};
    DrawVertices(v, static_cast<size_t>(segments) + 1, GL_LINE_STRIP, s_tColor, false);
}

// The curve's time runs over count pieces (not count - 1), so the last stretch
// lingers on the last point. Before the first point, p - 1 wraps as an
// unsigned index and the array hands back its last point for it.
void ccDrawCardinalSpline(CCPointArray* config, float tension, unsigned int segments) {
    if (!config || config->count() == 0) {
        CCLog(kLogError, "ccDrawCardinalSpline: %s point array, nothing drawn", config ? "empty" : "null");
        return;
    }
    if (!CheckSegments(segments, "ccDrawCardinalSpline") || !LazyInit()) return;
    ccVertex2F* v = Scratch(static_cast<size_t>(segments) + 1, "ccDrawCardinalSpline");
    if (!v) return;
    const unsigned int count = config->count();
    const float deltaT = 1.0f / static_cast<float>(count);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float dt = static_cast<float>(i) / static_cast<float>(segments);
        unsigned int p;
        float lt;
        if (dt == 1.0f) {
            p = count - 1;
            lt = 1.0f;
        } else {
            p = static_cast<unsigned int>(dt / deltaT);
            lt = (dt - deltaT * static_cast<float>(p)) / deltaT;
        }
        CCPoint pp0 = config->getControlPointAtIndex(p - 1);
        CCPoint pp1 = config->getControlPointAtIndex(p + 0);
        CCPoint pp2 = config->getControlPointAtIndex(p + 1);
        CCPoint pp3 = config->getControlPointAtIndex(p + 2);
        const CCPoint at = ccCardinalSplineAt(pp0, pp1, pp2, pp3, tension, lt);
        v[i] = ccVertex2F{at.x, at.y};
    }
    DrawVertices(v, static_cast<size_t>(segments) + 1, GL_LINE_STRIP, s_tColor, false);
}

void ccDrawCatmullRom(CCPointArray* points, unsigned int segments) { ccDrawCardinalSpline(points, 0.5f, segments); }

void ccDrawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { s_tColor = ccColor4F{r, g, b, a}; }

void ccDrawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
    s_tColor = ccColor4F{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

void ccPointSize(GLfloat pointSize) {
    s_fPointSize = pointSize * CCDirector::sharedDirector()->getContentScaleFactor();
}

}  // namespace kite
