// CCBillboardParticleRenderer ("Billboard"): every visual particle of a
// technique as one textured, coloured, turned quad, all of them in one draw
// through a render buffer with fixed quad indices.
//
// The billboard type chooses the quad's axes X and Y:
//   point                 faces the camera: minus the camera matrix's first
//                         and second columns, once a frame
//   oriented_common       Y along the common direction, X = camera dir x Y
//   oriented_self         Y along the particle's direction
//   perpendicular_common  lying across the common direction, once a frame
//   perpendicular_self    lying across the particle's direction
// and the origin where the particle's position sits on the quad (top_left
// ... bottom_right, center by default). An unknown type draws as "point",
// an unknown origin as "top_left".
//
// Corners, with left/right along X and top/bottom along Y:
//
//    c0 = X*left  + Y*top     uv (right, top)
//    c1 = X*right + Y*top     uv (left,  top)
//    c2 = X*right + Y*bottom  uv (left,  bottom)
//    c3 = X*left  + Y*bottom  uv (right, bottom)
//
// Renderers of template techniques keep their settings only: no buffer, no
// texture, no drawing. A quota above the buffer's 16,384 quads is drawn as
// its newest 16,384 particles (logged once).
#pragma once

#include <list>
#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/kazmath/mat4.h"
#include "kite/kazmath/vec3.h"
#include "kite/particle_system/CCParticleRenderer.h"

namespace kite {

class CCParticleRenderBuffer;

class CCBillboardParticleRenderer : public CCParticleRenderer {
public:
    KITE_MEM_POOL_DECLARE();

    static const char* const DEFAULT_TYPE;
    static const char* const DEFAULT_ORIGIN;
    static const char* const DEFAULT_ROT;

    enum BillboardType {
        BBT_POINT = 0,
        BBT_ORIENTED_COMMON = 1,
        BBT_ORIENTED_SELF = 2,
        BBT_PERPENDICULAR_COMMON = 3,
        BBT_PERPENDICULAR_SELF = 4,
    };

    explicit CCBillboardParticleRenderer(CCParticleTechnique* technique);
    ~CCBillboardParticleRenderer() override;

    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    void CopyAttributesTo(CCParticleRenderer* target) override;
    void Draw(std::list<CCParticle*>& particles) override;
    void NotifyParticleQuota(unsigned long quota) override;
    void SetMaterialTexture(const std::string& name) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;
    void SetMaterialType(MaterialType type) override;

    void SetBillboardType(const std::string& name);
    void SetOrigionType(const std::string& name);
    void SetRotationType(const std::string& name);
    int GetBillboardType() const { return m_nBillboardType; }
    int GetOrigionType() const { return m_nOrigin; }
    int GetRotationType() const { return m_nRotationType; }
    void SetCommonDirection(const kmVec3& direction) { m_vCommonDirection = direction; }
    const kmVec3& GetCommonDirection() const { return m_vCommonDirection; }
    void SetCommonUpDirection(const kmVec3& direction) { m_vCommonUpDirection = direction; }
    const kmVec3& GetCommonUpDirection() const { return m_vCommonUpDirection; }

    // Null for a template technique's renderer.
    CCParticleRenderBuffer* GetRenderBuffer() const { return m_pRenderBuffer; }
    // What the last Draw wrote.
    unsigned long GetFrameVertexCount() const { return m_uFrameVertexCount; }
    unsigned long GetFrameIndexCount() const { return m_uFrameIndexCount; }

private:
    void PrepareFrame();
    // The axes of "oriented_*" and "perpendicular_*" for one particle, or of
    // the whole frame.
    void ComputeAxes(const CCParticle* particle);
    void SetCorners(int origin, float width, float height);

    int m_nBillboardType;
    std::string m_strBillboardType;
    std::string m_strOrigin;
    std::string m_strRotationType;
    kmVec3 m_vCommonDirection;
    kmVec3 m_vCommonUpDirection;
    kmVec3 m_vCurCommonDirection;
    kmVec3 m_vCurCommonUpDirection;
    int m_nOrigin;
    int m_nRotationType;
    CCParticleRenderBuffer* m_pRenderBuffer;
    // The effect's camera as last captured, and this frame's camera worked
    // out from it (brought into the technique's space when local).
    kmMat4 m_CameraMatrix;
    kmMat4 m_FrameCamera;
    kmVec3 m_vCameraDirection;
    kmVec3 m_vCurXAxis;
    kmVec3 m_vCurYAxis;
    unsigned long m_uFrameVertexCount;
    unsigned long m_uFrameIndexCount;
    float m_fLeft;
    float m_fRight;
    float m_fTop;
    float m_fBottom;
    // The quota past the buffer's reach has been reported.
    bool m_bQuotaCutLogged;
};

class CCBillboardParticleRendererFactory : public CCParticleRendererFactory {
public:
    std::string GetType() const override { return "Billboard"; }
    CCParticleRenderer* CreateRenderer(CCParticleTechnique* technique) override;
};

}  // namespace kite
