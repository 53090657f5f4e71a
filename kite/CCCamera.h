// CCCamera: a look-at camera (eye, centre, up) and the model-view matrix built
// from it.
//
// Beyond the plain look-at, the camera adds a two-dimensional offset to eye
// and centre, zooms by scaling the projection while it is active (begin/end),
// and snaps every vector to whole units before building the matrix, so that
// sprites drawn through it land on whole pixels:
//
//   v' = ceil(v - 0.0001)      3.00005 -> 3,  3.2 -> 4,  -0.5 -> 0
//
// but for a camera whose eye and centre snap to one point (an orbit in
// eye units of a float epsilon), which builds its look-at unsnapped.
//
// Getters answer the values that were set, not the snapped ones. The matrix
// is rebuilt lazily, by the first read after a change.
//
// A node may carry one; the game scene and render groups own theirs. Main
// thread only: begin, end and locate work on kazmath's matrix stacks.
#pragma once

#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"
#include "kite/kazmath/mat4.h"

namespace kite {

class CCCamera : public CCObject {
public:
    CCCamera();
    ~CCCamera() override;

    void init();
    // The default view: eye (0, 0, getZEye()), centre at the origin, up +y,
    // identity matrix, clean. Scale and offset stay.
    void restore();

    // The text "<CCCamera | center = (x,y,z)>".
    const char* description();

    // Multiplies the look-up matrix onto the model-view stack's top.
    void locate();
    // Before drawing through the camera: pushes the zoom onto the projection
    // (when the scale is not 1) and loads the look-up matrix. Pair each with
    // end() under the same scale.
    void begin();
    void end();

    // The float epsilon: the eye sits a hair in front of the origin.
    static float getZEye();

    void setEyeXYZ(float x, float y, float z);
    void setCenterXYZ(float x, float y, float z);
    void setUpXYZ(float x, float y, float z);
    void getEyeXYZ(float* x, float* y, float* z) const;
    void getCenterXYZ(float* x, float* y, float* z) const;
    void getUpXYZ(float* x, float* y, float* z) const;

    // An offset within 0.001 of the current one on both axes is ignored.
    void setOffset(const CCPoint& offset);
    const CCPoint& getOffset() const { return m_obOffset; }
    void setScale(float scale) { m_fScale = scale; }
    float getScale() const { return m_fScale; }
    bool isDirty() const { return m_bDirty; }
    void setDirty(bool dirty) { m_bDirty = dirty; }

    // The look-up matrix, rebuilt first when dirty.
    const kmMat4& getLookupMat();

private:
    void updateMat();
    bool isZoomed() const;

    float m_fEyeX, m_fEyeY, m_fEyeZ;
    float m_fCenterX, m_fCenterY, m_fCenterZ;
    float m_fUpX, m_fUpY, m_fUpZ;
    bool m_bDirty;
    kmMat4 m_lookupMatrix;
    float m_fScale;
    CCPoint m_obOffset;
};

}  // namespace kite
