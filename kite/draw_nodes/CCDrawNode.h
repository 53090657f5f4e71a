// CCDrawNode: a node that keeps coloured shapes (dots, thick segments with
// round ends, polygons with an optional border, rectangles) as triangles in
// one growing vertex buffer and draws them all with one draw call a frame.
// Shapes stay until clear(). The performance graph and the statistics panel
// draw with it.
//
// Vertex layout (ccV2F_C4B_T2F, 20 bytes, three per triangle):
//
//   0        8         12        20
//   | x  y   | r g b a | u  v    |
//
// u, v are no texture: they place the vertex against the shape's centre or
// centre line, length 1 at the shape's edge. The "ShaderPositionLengthTexture
// Color" program drops fragments whose (u, v) is longer than 1, which rounds
// the corners of dot squares into discs and segment ends into caps.
//
// When the buffer cannot grow, the append is reported and dropped whole; a
// polygon of fewer than 3 points is reported and appends nothing.
//
// Main thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstddef>

#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCDrawNode : public CCNode {
public:
    CCDrawNode();
    ~CCDrawNode() override;

    // Autoreleased, or null when init fails.
    static CCDrawNode* create();
    bool init() override;

    void draw() override;
    // Uploads the buffer when it changed, then one draw of all triangles.
    void render();

    // Room for `count` more vertices; false (reported) when memory ran out,
    // leaving buffer and count as they were.
    bool ensureCapacity(unsigned int count);

    void drawDot(const CCPoint& pos, float radius, const ccColor4F& color);
    void drawSegment(const CCPoint& from, const CCPoint& to, float radius, const ccColor4F& color);
    // Convex polygons only: the fill is a fan from the first point.
    void drawPolygon(const CCPoint* verts, unsigned int count, const ccColor4F& fillColor, float borderWidth,
                     const ccColor4F& borderColor);
    void drawRectangle(const CCRect& rect, const ccColor4F& fillColor, float borderWidth,
                       const ccColor4F& borderColor);
    // Forgets every shape; keeps the buffer for the next ones.
    void clear();

    ccBlendFunc getBlendFunc() const { return m_sBlendFunc; }
    void setBlendFunc(const ccBlendFunc& blendFunc) { m_sBlendFunc = blendFunc; }

    unsigned int getCapacity() const { return m_uBufferCapacity; }
    int getVertexCount() const { return m_nBufferCount; }
    const ccV2F_C4B_T2F* getVertices() const { return m_pBuffer; }

    // Test seam: the function the buffer grows with (null restores realloc).
    using ReallocFunction = void* (*)(void* block, size_t bytes);
    static void setReallocFunction(ReallocFunction function);

private:
    ccV2F_C4B_T2F* appendPlace(unsigned int count);

    GLuint m_uVao;
    GLuint m_uVbo;
    unsigned int m_uBufferCapacity;
    int m_nBufferCount;
    ccV2F_C4B_T2F* m_pBuffer;
    ccBlendFunc m_sBlendFunc;
    bool m_bDirty;
};

}  // namespace kite
