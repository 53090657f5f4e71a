// CCProgressTimer: part of a sprite shown as a progress indicator.
//
// The timer holds a sprite (not as a child) and draws, with the sprite's
// texture, blend function and colour, a small vertex array of its own that
// it rebuilds when the percentage (0 to 100) changes. Shapes are made in
// alpha coordinates, the unit square over the sprite, (0, 0) at its bottom
// left and (1, 1) at its top right; a vertex takes its position and its
// texture coordinate from the sprite's quad at the same alpha point.
//
// Radial: a triangle fan around the midpoint from twelve o'clock, clockwise
// (counter-clockwise when the direction is reversed), through the corners
// passed to the point where the ray at the percentage leaves the square:
//
//   (0,1) ┌────────●topMid──────┐ (1,1)      vertex 0  midpoint
//         │  edge 4    edge 0   │            vertex 1  topMid (midpoint.x, 1)
//         │edge 3   ●mid   edge1│            vertex 2… the corners passed
//         │                     │            last      the hit point
//   (0,0) └────────edge 2───────┘ (1,0)
//
// The top edge is split at x = 1 − midpoint.x in both directions; counter-
// clockwise that split point is not topMid unless midpoint.x is 0.5. A
// radial update whose corner count stays the same rewrites only the hit
// vertex (and the colours): the first vertices stay as they were.
//
// Bar: a rectangle grown from the midpoint; each axis follows the percentage
// by its change rate (1 fully, 0 not at all) and is slid back inside the
// square. Reversed, the parts left and right of the bar are drawn, as two
// strips of four vertices.
//
// Vertex layout (20 bytes, as GL reads it from client memory):
//
//   byte  0        8          12       20
//         │x  y    │r g b a   │u  v     │
//         float×2   ubyte×4    float×2
//          (normalised colour)
//
// The data is discarded (and rebuilt by the next progress update) when the
// type, the direction, the midpoint, the bar rate or the sprite changes;
// `draw` runs the update whenever there is no data. Without a textured
// sprite nothing is built or drawn; without a sprite the colour getters
// answer white and 255 and the colour setters do nothing.
//
// Needs the director's shader cache and, to draw, a current GL context.
// Main thread only.
#pragma once

#include <GLES2/gl2.h>

#include "kite/base_nodes/CCNode.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCSprite;

// Scripts may set any int: a fixed underlying type keeps a value outside the
// names a defined value (drawn as neither kind).
enum CCProgressTimerType : int {
    kCCProgressTimerTypeRadial = 0,
    kCCProgressTimerTypeBar = 1,
};

class CCProgressTimer : public CCNode, public CCRGBAProtocol {
public:
    CCProgressTimer();
    ~CCProgressTimer() override;

    // Autoreleased.
    static CCProgressTimer* create(CCSprite* sprite);
    static CCProgressTimer* progressWithSprite(CCSprite* sprite) { return create(sprite); }
    // Radial, 0 %, midpoint (0.5, 0.5), bar rate (1, 1), anchor (0.5, 0.5),
    // the sprite's content size. A null sprite leaves a timer that draws
    // nothing.
    bool initWithSprite(CCSprite* sprite);

    void draw() override;
    // The children's, then the timer's own opacity.
    void SetRecuOpacity(unsigned char opacity) override;
    void setAnchorPoint(const CCPoint& point) override;

    // ----- colour, forwarded to the sprite (CCRGBAProtocol)
    void setColor(const ccColor3B& color) override;
    const ccColor3B& getColor() override;
    GLubyte getOpacity() override;
    void setOpacity(GLubyte opacity) override;
    // The timer takes the sprite's colours as they are: always false.
    void setOpacityModifyRGB(bool value) override { (void)value; }
    bool isOpacityModifyRGB() override { return false; }
    using CCRGBAProtocol::isOpacityModifyRGB;

    virtual CCPoint getMidpoint() { return m_tMidpoint; }
    // Each coordinate is kept within 0 to 1.
    virtual void setMidpoint(CCPoint point);
    virtual CCPoint getBarChangeRate() { return m_tBarChangeRate; }
    // Not clamped.
    virtual void setBarChangeRate(CCPoint rate);

    // Clamped to 0 to 100; an equal value does nothing at all.
    void setPercentage(float percentage);
    float getPercentage() const { return m_fPercentage; }
    void setType(CCProgressTimerType type);
    CCProgressTimerType getType() const { return m_eType; }
    void setReverseProgress(bool reverse);
    void setReverseDirection(bool reverse);
    bool isReverseDirection() const { return m_bReverseDirection; }
    // Retains the new sprite and takes its content size; null lets go of it.
    void setSprite(CCSprite* sprite);
    CCSprite* getSprite() { return m_pSprite; }

    // The vertices as built (null when not built), for tools and tests.
    int getVertexCount() const { return m_nVertexDataCount; }
    const ccV2F_C4B_T2F* getVertexData() const { return m_pVertexData; }

protected:
    void updateProgress();
    void updateRadial();
    void updateBar();
    void updateColor();
    ccTex2F textureCoordFromAlphaPoint(const CCPoint& alpha);
    ccVertex2F vertexFromAlphaPoint(const CCPoint& alpha);
    // The corner `index` of the unit square in sweep order; (0, 0) from 4 on.
    CCPoint boundaryTexCoord(unsigned int index);
    void writeVertex(int index, const CCPoint& alpha);
    // Frees the vertex data; the next update builds it anew.
    void discardVertexData();
    // A new array of `count` vertices, or false (reported) when there is
    // no memory; the count is 0 then.
    bool allocVertexData(int count);

    CCProgressTimerType m_eType;
    float m_fPercentage;
    CCSprite* m_pSprite;  // retained
    int m_nVertexDataCount;
    ccV2F_C4B_T2F* m_pVertexData;  // malloc'd, owned
    CCPoint m_tMidpoint;
    CCPoint m_tBarChangeRate;
    bool m_bReverseDirection;
    bool m_bBuilt;
};

}  // namespace kite
