#include "kite/CCCamera.h"

#include <cfloat>
#include <cmath>

#include "kite/cocoa/CCString.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/kazmath/vec3.h"

namespace kite {

namespace {

// The whole unit at or above v, except that v within 0.0001 above a whole
// unit keeps that unit: float noise must not push a sprite a pixel over.
float Snap(float v) { return static_cast<float>(std::ceil(static_cast<double>(v - 0.0001f))); }

}  // namespace

CCCamera::CCCamera() : m_fScale(1.0f), m_obOffset(0, 0) { init(); }

CCCamera::~CCCamera() {}

void CCCamera::init() { restore(); }

void CCCamera::restore() {
    m_fEyeX = m_fEyeY = 0.0f;
    m_fEyeZ = getZEye();
    m_fCenterX = m_fCenterY = m_fCenterZ = 0.0f;
    m_fUpX = 0.0f;
    m_fUpY = 1.0f;
    m_fUpZ = 0.0f;
    kmMat4Identity(&m_lookupMatrix);
    m_bDirty = false;
}

const char* CCCamera::description() {
    return CCString::createWithFormat("<CCCamera | center = (%.2f,%.2f,%.2f)>", m_fCenterX, m_fCenterY, m_fCenterZ)
        ->getCString();
}

float CCCamera::getZEye() { return FLT_EPSILON; }

void CCCamera::setEyeXYZ(float x, float y, float z) {
    m_fEyeX = x;
    m_fEyeY = y;
    m_fEyeZ = z;
    m_bDirty = true;
}

void CCCamera::setCenterXYZ(float x, float y, float z) {
    m_fCenterX = x;
    m_fCenterY = y;
    m_fCenterZ = z;
    m_bDirty = true;
}

void CCCamera::setUpXYZ(float x, float y, float z) {
    m_fUpX = x;
    m_fUpY = y;
    m_fUpZ = z;
    m_bDirty = true;
}

void CCCamera::getEyeXYZ(float* x, float* y, float* z) const {
    *x = m_fEyeX;
    *y = m_fEyeY;
    *z = m_fEyeZ;
}

void CCCamera::getCenterXYZ(float* x, float* y, float* z) const {
    *x = m_fCenterX;
    *y = m_fCenterY;
    *z = m_fCenterZ;
}

void CCCamera::getUpXYZ(float* x, float* y, float* z) const {
    *x = m_fUpX;
    *y = m_fUpY;
    *z = m_fUpZ;
}

void CCCamera::setOffset(const CCPoint& offset) {
    // Scripts pan by fractions every frame; a rebuild per thousandth of a
    // unit would buy nothing once the vectors snap to whole units.
    if (std::fabs(m_obOffset.x - offset.x) <= 0.001f && std::fabs(m_obOffset.y - offset.y) <= 0.001f) return;
    m_obOffset = offset;
    m_bDirty = true;
}

void CCCamera::updateMat() {
    if (!m_bDirty) return;
    const kmVec3 eye = {Snap(m_fEyeX + m_obOffset.x), Snap(m_fEyeY + m_obOffset.y), Snap(m_fEyeZ)};
    const kmVec3 center = {Snap(m_fCenterX + m_obOffset.x), Snap(m_fCenterY + m_obOffset.y), Snap(m_fCenterZ)};
    const kmVec3 up = {Snap(m_fUpX), Snap(m_fUpY), Snap(m_fUpZ)};
    if (kmVec3AreEqual(&eye, &center)) {
        // A node's own camera orbits in eye units of a float epsilon: eye and
        // centre snap to one point, and a look-at between them divides by a
        // zero length. Such a camera looks from where it really is.
        const kmVec3 rawEye = {m_fEyeX + m_obOffset.x, m_fEyeY + m_obOffset.y, m_fEyeZ};
        const kmVec3 rawCenter = {m_fCenterX + m_obOffset.x, m_fCenterY + m_obOffset.y, m_fCenterZ};
        const kmVec3 rawUp = {m_fUpX, m_fUpY, m_fUpZ};
        kmMat4LookAt(&m_lookupMatrix, &rawEye, &rawCenter, &rawUp);
    } else {
        kmMat4LookAt(&m_lookupMatrix, &eye, &center, &up);
    }
    m_bDirty = false;
}

const kmMat4& CCCamera::getLookupMat() {
    updateMat();
    return m_lookupMatrix;
}

void CCCamera::locate() {
    updateMat();
    // Onto the current matrix: a node's camera looks at the node where its
    // own and its ancestors' transforms put it. The game scene loads the
    // identity itself before it locates its camera.
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLMultMatrix(&m_lookupMatrix);
}

// A scale within a thousandth of 1 is no zoom: it would only blur the pixel
// grid the snapping keeps.
bool CCCamera::isZoomed() const { return std::fabs(static_cast<double>(m_fScale - 1.0f)) > 0.001; }

void CCCamera::begin() {
    if (isZoomed()) {
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLPushMatrix();
        kmMat4 zoom;
        kmMat4Scaling(&zoom, 1.0f / m_fScale, 1.0f / m_fScale, 1.0f);
        kmGLMultMatrix(&zoom);
        kmGLMatrixMode(KM_GL_MODELVIEW);
    }
    updateMat();
    kmGLLoadIdentity();
    kmGLMultMatrix(&m_lookupMatrix);
}

void CCCamera::end() {
    if (!isZoomed()) return;
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
}

}  // namespace kite
