// CCMotionStreak: a fading ribbon of a texture along the recent positions of
// a moving point, the head.
//
// Positioning the streak does not move the node: `setPosition` (by code, a
// script or a move action on the streak) only records the head. The node
// stays at its parent's origin with anchor (0, 0), so the ribbon's vertices
// are in the parent's coordinates. Once a frame while the streak is in a
// running scene, the scheduled update
//
//   1. ages every point by dt / fade and drops the ones at 0 or below,
//      moving the survivors down in place (positions, states, vertices and
//      the red, green and blue of their colours; alpha is then written
//      from the state; texture coordinates stay);
//   2. appends the head unless the arrays are full or it lies too near the
//      newest point (squared distance below minSeg²) or the second newest
//      (below 2·minSeg²);
//   3. builds vertices: in fast mode only the new point's two (the first
//      two points' four together when the second arrives), otherwise the
//      whole ribbon, every update;
//   4. lays the texture along the ribbon (v = i / count, u 0 and 1 across)
//      when the count changed.
//
// Point i owns vertices 2i and 2i + 1, drawn as one triangle strip:
//
//   oldest ── 0 ─ 2 ─ 4 ─ … ─ 2n-2 ── newest (alpha follows the state)
//             │ ╲ │ ╲ │         │
//             1 ─ 3 ─ 5 ─ … ─ 2n-1
//
// The five arrays hold int(fade · 60) + 2 points (one fade at 60 updates a
// second, plus two) and are never grown; a fade that is not positive and
// finite, or whose point count does not fit 32 bits, is refused. A streak
// that was never positioned is inert; one without texture ages and appends
// but draws nothing.
//
// Needs the director's scheduler and shader cache, the texture cache for a
// path and, to draw, a current GL context. Main thread only.
#pragma once

#include <GLES2/gl2.h>

#include "kite/base_nodes/CCNode.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCTexture2D;

class CCMotionStreak : public CCNode, public CCTextureProtocol, public CCRGBAProtocol {
public:
    CCMotionStreak();
    ~CCMotionStreak() override;

    // Autoreleased, or null when initialisation fails. `minSeg` −1 means a
    // fifth of the stroke.
    static CCMotionStreak* create(float fade, float minSeg, float stroke, const ccColor3B& color, const char* path);
    static CCMotionStreak* create(float fade, float minSeg, float stroke, const ccColor3B& color,
                                  CCTexture2D* texture);
    static CCMotionStreak* streakWithFade(float fade, float minSeg, float stroke, const ccColor3B& color,
                                          const char* path) {
        return create(fade, minSeg, stroke, color, path);
    }
    static CCMotionStreak* streakWithFade(float fade, float minSeg, float stroke, const ccColor3B& color,
                                          CCTexture2D* texture) {
        return create(fade, minSeg, stroke, color, texture);
    }
    // A null path is reported and the cache is not asked; the streak then
    // has no texture.
    bool initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color, const char* path);
    // False (reported) for a bad fade or when the arrays cannot be had.
    bool initWithFade(float fade, float minSeg, float stroke, const ccColor3B& color, CCTexture2D* texture);

    // New colour for later points, and the colour of every point built so
    // far, keeping its alpha.
    void tintWithColor(const ccColor3B& color);
    // Drops every point at once; the head stays, so the next update starts
    // a new ribbon there.
    void reset();

    // Records the head only.
    void setPosition(const CCPoint& position) override;
    using CCNode::setPosition;
    void update(float dt) override;
    void draw() override;
    // The update runs while the streak is in a running scene.
    void onEnter() override;
    void onExit() override;

    // ----- texture and blend (CCTextureProtocol)
    CCTextureBase* getTexture() override { return m_pTexture; }
    // Retains the new texture; the held one given again changes nothing.
    void setTexture(CCTextureBase* texture) override;
    void setBlendFunc(ccBlendFunc blendFunc) override { m_tBlendFunc = blendFunc; }
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }

    // ----- colour (CCRGBAProtocol); a streak has no opacity of its own
    void setColor(const ccColor3B& color) override { m_tColor = color; }
    const ccColor3B& getColor() override { return m_tColor; }
    // Reported; 0.
    GLubyte getOpacity() override;
    // Reported; nothing changes.
    void setOpacity(GLubyte opacity) override;
    void setOpacityModifyRGB(bool value) override { (void)value; }
    bool isOpacityModifyRGB() override { return false; }
    using CCRGBAProtocol::isOpacityModifyRGB;

    bool isFastMode() const { return m_bFastMode; }
    void setFastMode(bool fastMode) { m_bFastMode = fastMode; }
    bool isStartingPositionInitialized() const { return m_bStartingPositionInitialized; }
    void setStartingPositionInitialized(bool value) { m_bStartingPositionInitialized = value; }

    // ----- the ribbon as stored, for tools and tests
    unsigned int getMaxPoints() const { return m_uMaxPoints; }
    unsigned int getNumberOfPoints() const { return m_uNuPoints; }
    float getStroke() const { return m_fStroke; }
    // The squared minimum distance between stored points.
    float getMinSegSquared() const { return m_fMinSeg; }
    const CCPoint& getHeadPosition() const { return m_tPositionR; }
    const CCPoint* getPointPositions() const { return m_pPointVertexes; }
    const float* getPointStates() const { return m_pPointState; }
    const ccVertex2F* getVertices() const { return m_pVertices; }
    const ccColor4B* getVertexColors() const { return m_pColorPointer; }
    const ccTex2F* getTexCoords() const { return m_pTexCoords; }

protected:
    void freeArrays();

    bool m_bFastMode;
    bool m_bStartingPositionInitialized;
    CCTextureBase* m_pTexture;  // retained
    ccBlendFunc m_tBlendFunc;
    CCPoint m_tPositionR;
    ccColor3B m_tColor;
    float m_fStroke;
    float m_fFadeDelta;
    float m_fMinSeg;
    unsigned int m_uMaxPoints;
    unsigned int m_uNuPoints;
    unsigned int m_uPreviousNuPoints;
    CCPoint* m_pPointVertexes;
    float* m_pPointState;
    ccVertex2F* m_pVertices;
    ccColor4B* m_pColorPointer;
    ccTex2F* m_pTexCoords;
};

}  // namespace kite
