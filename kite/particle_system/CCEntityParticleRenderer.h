// CCEntityParticleRenderer ("Entity"): every visual particle of a technique
// drawn as a mesh entity (CCEnt3D): placed at the particle, turned about one
// axis by the particle's rotation, scaled by its size over the technique's
// default size, tinted by its colour, its texture scrolled with its age, and
// optionally playing one skeletal animation.
//
// The renderer keeps one entity per slot of the technique's quota, made when
// the quota changes (templates keep settings only: no entities, no loads),
// and lends one to each particle for the particle's life:
//
//   Draw: particle without an entity ─► first free slot from the next slot
//         on (wrapping) ─► none free: nothing more drawn this frame
//   ParticleExpired / ResetData ─► the slot is free again, scroll 0
//
// Each particle's model matrix: rotate q (about the axis, by its rotation),
// then scale per axis, then translate to its position. In world space the
// technique's turn and scale (its derived matrix without translation) go
// before the translation, so the mesh turns with its technique and stays on
// its particle, whose position is a world one already.
//
// Nothing draws until the first entity has its texture and the mesh is
// loaded; the animation reaches the entities once the mesh (with a
// skeleton) is there, tried again at every draw until then.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/kazmath/vec3.h"
#include "kite/particle_system/CCParticleRenderer.h"

namespace kite {

class CCEnt3D;
class DynamicAttribute;

class CCEntityParticleRenderer : public CCParticleRenderer {
public:
    KITE_MEM_POOL_DECLARE();

    static const kmVec3 DEFAULT_AXIS;
    static const char* const DEFAULT_ANIM_NAME;
    static const unsigned int kWrapRepeat = 0x2901;       // GL_REPEAT
    static const unsigned int kWrapClampToEdge = 0x812F;  // GL_CLAMP_TO_EDGE

    // One pool entry.
    struct Entity {
        CCEnt3D* entity;  // owned
        float scrollU;
        float scrollV;
        bool inUse;
    };

    explicit CCEntityParticleRenderer(CCParticleTechnique* technique);
    ~CCEntityParticleRenderer() override;

    // "mesh_name", "scroll_u", "scroll_v", "entity_axis", "u_cycle",
    // "v_cycle", "offset_u", "offset_v", "anim_loop"; "anim_name" can only
    // be read.
    bool SetAttribute(const char* name, const char* value) override;
    bool GetAttribute(const char* name, char* buffer, unsigned long size) override;
    // "scroll_u" and "scroll_v".
    bool SetDynAttrib(const char* name, DynamicAttribute* attribute) override;
    void CopyAttributesTo(CCParticleRenderer* target) override;
    void Draw(std::list<CCParticle*>& particles) override;
    void NotifyParticleQuota(unsigned long quota) override;
    void SetMaterialTexture(const std::string& name) override;
    void SaveScript(engine_sdk::TiXmlElement* element) override;
    void ParticleExpired(CCParticle* particle) override;
    void SetMaterialType(MaterialType type) override;
    void ResetData() override;
    void UpdateParticleSystem(std::list<CCParticle*>& particles, float timeElapsed) override;

    // Owns the attribute from now on (null keeps a fixed 0).
    virtual void SetTextureScrollSpeedU(DynamicAttribute* attribute);
    virtual void SetTextureScrollSpeedV(DynamicAttribute* attribute);
    // Lent entities see a new offset at the next update.
    virtual void SetOffsetU(float offset) { m_fOffsetU = offset; }
    virtual void SetOffsetV(float offset) { m_fOffsetV = offset; }
    virtual void SetULoop(bool loop);
    virtual void SetVLoop(bool loop);
    // True when the first entity has its texture and the mesh has loaded.
    virtual bool CanRender();
    // A zero (or not finite) axis becomes DEFAULT_AXIS; kept normalised.
    virtual void SetAxis(const kmVec3& axis);
    virtual void SetAnimName(const std::string& name);
    virtual void SetAnimLoop(bool loop);

    void SetMeshName(const std::string& name);
    void UpdateTextureData();
    void UpdateMaterial();
    void UpdateTexWrap();
    void UpdateAnimData();
    void Init();
    void Clear();
    // The first free slot from the next slot on; -1 when all are lent.
    int FindFirstNoneVisible();

    const std::string& GetMeshName() const { return m_strMeshName; }
    const std::string& GetFullMeshPath() const { return m_strFullMeshPath; }
    unsigned int GetMeshHandle() const { return m_uMeshHandle; }
    const kmVec3& GetAxis() const { return m_vAxis; }
    float GetOffsetU() const { return m_fOffsetU; }
    float GetOffsetV() const { return m_fOffsetV; }
    bool GetULoop() const { return m_bULoop; }
    bool GetVLoop() const { return m_bVLoop; }
    const std::string& GetAnimName() const { return m_strAnimName; }
    bool GetAnimLoop() const { return m_bAnimLoop; }
    bool IsAnimDirty() const { return m_bAnimDirty; }
    unsigned int GetNextSlot() const { return m_uNextSlot; }
    const std::vector<Entity>& GetEntities() const { return m_vEntities; }
    // An entity still waiting for its mesh, skeleton or texture.
    bool IsLoading() const;

private:
    void UpdateMeshUVOffset(size_t slot, float phase, float timeElapsed);

    std::string m_strMeshName;
    std::string m_strFullMeshPath;
    unsigned int m_uMeshHandle;
    // A vector, not a list: particles find their entry by slot every frame.
    std::vector<Entity> m_vEntities;
    DynamicAttribute* m_pScrollSpeedU;
    DynamicAttribute* m_pScrollSpeedV;
    bool m_bULoop;
    bool m_bVLoop;
    float m_fOffsetU;
    float m_fOffsetV;
    unsigned int m_uNextSlot;
    kmVec3 m_vAxis;
    bool m_bAnimLoop;
    std::string m_strAnimName;
    bool m_bAnimDirty;
};

class CCEntityParticleRendererFactory : public CCParticleRendererFactory {
public:
    std::string GetType() const override { return "Entity"; }
    CCParticleRenderer* CreateRenderer(CCParticleTechnique* technique) override;
};

}  // namespace kite
