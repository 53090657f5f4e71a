// CCParticleTechnique: one layer of an effect. A pool of particles with its
// own emitters, affectors (kept in weight order) and one renderer. Each
// Update grows the pools to their quotas, expires old particles, emits new
// ones, lets the affectors act, moves the particles and hands the living ones
// to the renderer; drawing sets up the camera and the technique's transform
// and lets the renderer draw.
//
// Pools grow to the quotas in the first Update and never shrink. After that a
// frame allocates nothing: particles move between the free and active lists
// by splicing list nodes. Emitted copies (emitters that are particles of
// another emitter) live in pools of their own, one per emitted name, and are
// in both the active list and the active-emitted list while they fly.
//
// It is a node so that render groups and the culling set can hold it; it has
// no children, and its position is its offset inside the effect.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "kite/base_nodes/CCNode.h"
#include "kite/kazmath/mat4.h"
#include "kite/kazmath/vec3.h"
#include "kite/particle_system/EngineSdkXml.h"

namespace kite {

class CCMyParticleSystem;
class CCParticle;
class CCParticleAffector;
class CCParticleEmitter;
class CCParticleRenderer;

class CCParticleTechnique : public CCNode {
public:
    static constexpr float DEFAULT_WIDTH = 64.0f;
    static constexpr float DEFAULT_HEIGHT = 64.0f;
    static constexpr float DEFAULT_DEPTH = 64.0f;
    static constexpr float DEFAULT_ANGLE = 0.0f;
    static const unsigned long DEFAULT_PARTICLE_QUOTA = 50;
    static const unsigned long DEFAULT_EMITTER_QUOTA = 0;

    explicit CCParticleTechnique(CCMyParticleSystem* parent);
    ~CCParticleTechnique() override;

    // ----- node slots
    void draw() override;
    void visit() override;
    void getPosForZOrder(float* x, float* y) override;

    // ----- added slots
    virtual void Update(float timeElapsed);
    virtual void CopyAttributesTo(CCParticleTechnique* target);
    virtual void ParseScript(engine_sdk::TiXmlElement* element);
    virtual void SaveScript(engine_sdk::TiXmlElement* element);
    // Drawing from the effect's own visit.
    virtual void visitFromPS();

    bool SetAttribute(const char* name, const char* value);
    bool GetAttribute(const char* name, char* buffer, unsigned long size);

    // ----- emitters (lookups ignore case; destroy and exist compare exactly)
    CCParticleEmitter* CreateEmitter(const std::string& type);
    CCParticleEmitter* GetEmitter(const std::string& name);
    CCParticleEmitter* GetEmitter(unsigned int index) { return m_vEmitters[index]; }
    unsigned int GetNumEmitter() const { return static_cast<unsigned int>(m_vEmitters.size()); }
    int IndexOfEmitter(const std::string& name);
    bool DestoryEmitter(CCParticleEmitter* emitter);
    bool DestoryEmitter(unsigned int index);
    bool DestoryEmitter(const std::string& name);
    bool IsExistEmitter(const std::string& name);
    void DestoryAllEmitter();

    // ----- affectors
    // Sorted: before the first of no lower weight (newest first among equal
    // weights), the index written to `index`; else appended.
    CCParticleAffector* CreateAffector(const std::string& type, int* index, bool sorted);
    CCParticleAffector* GetAffector(const std::string& name);
    CCParticleAffector* GetAffector(unsigned int index) { return m_vAffectors[index]; }
    unsigned int GetNumAffector() const { return static_cast<unsigned int>(m_vAffectors.size()); }
    int IndexOfAffector(const std::string& name);
    bool DestoryAffector(CCParticleAffector* affector);
    bool DestoryAffector(unsigned int index);
    bool DestoryAffector(const std::string& name);
    bool IsExistAffector(const std::string& name);
    void DestoryAllAffector();

    // ----- renderer
    CCParticleRenderer* CreateRender(const std::string& type, bool notify);
    void SetRender(CCParticleRenderer* renderer, bool notify);
    void DestoryRender();
    CCParticleRenderer* GetRender() { return m_pRenderer; }

    // ----- settings
    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }
    void SetVisualParticleQuota(unsigned long quota);
    unsigned long GetVisualParticleQuota() const { return m_uVisualParticleQuota; }
    void SetEmittedEmitterQuota(unsigned long quota) { m_uEmittedEmitterQuota = quota; }
    unsigned long GetEmittedEmitterQuota() const { return m_uEmittedEmitterQuota; }
    void SetDefaultWidth(float w) { m_fDefaultWidth = w; }
    void SetDefaultHeight(float h) { m_fDefaultHeight = h; }
    void SetDefaultDepth(float d) { m_fDefaultDepth = d; }
    float GetDefaultWidth() const { return m_fDefaultWidth; }
    float GetDefaultHeight() const { return m_fDefaultHeight; }
    float GetDefaultDepth() const { return m_fDefaultDepth; }
    void SetTechAxis(const kmVec3& axis);
    void SetTechAngle(float degrees);
    using CCNode::setPosition;
    void setPosition(float x, float y, float z);
    void SetDiffRenderQueue(int offset) { m_nRenderQueueOffset = offset; }
    int GetDiffRenderQueue() const { return m_nRenderQueueOffset; }
    void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    bool IsEnabled() const { return m_bEnabled; }
    void SetStopEmitted(bool stop) { m_bStopEmitted = stop; }
    bool IsStopEmitted() const { return m_bStopEmitted; }
    void NotityLocalSpace(bool local);
    bool IsLocalSpace() const { return m_bLocalSpace; }
    CCMyParticleSystem* GetParentSystem() const { return m_pParentSystem; }
    void SetParentSystem(CCMyParticleSystem* parent) { m_pParentSystem = parent; }
    float GetLastFrameTime() const { return m_fLastFrameTime; }
    const kmMat4& GetDerivedMatrix() const { return m_DerivedMatrix; }
    // The technique's place in the world, as of its last Update.
    const kmVec3& GetDerivedPos() const { return m_vDerivedPosition; }

    // ----- frame
    void ResetData();
    // The effect's group for offsets -1, 0 and 1, else shifted by the
    // offset, in 8 bits.
    int GetRenderGropuID();
    float GetYOffset();
    bool IsTemplate();
    bool HasLiveForeverEmitter();

    unsigned int GetActiveNum() const { return static_cast<unsigned int>(m_lActiveParticles.size()); }
    std::list<CCParticle*>& GetActiveParticles() { return m_lActiveParticles; }
    const std::list<CCParticle*>& GetFreeParticles() const { return m_lFreeParticles; }
    const std::vector<CCParticle*>& GetParticlePool() const { return m_vParticlePool; }
    const std::list<CCParticle*>& GetActiveEmitted() const { return m_lActiveEmitted; }
    const std::map<std::string, std::vector<CCParticleEmitter*>>& GetEmittedPool() const { return m_mEmittedPool; }
    const std::map<std::string, std::list<CCParticle*>>& GetFreeEmitted() const { return m_mFreeEmitted; }

private:
    void PrepareRenderer();
    void PrepareEmitted();
    void InitOnceEmitted();
    void IncreaseEmittedEmitterPool();
    void UpdateTransform();
    void Expire(float timeElapsed);
    void EmitParticles(float timeElapsed);
    void ExecuteTriggerEmitters(CCParticleEmitter* emitter, unsigned count, float timeElapsed);
    void ApplyMotion(float timeElapsed);
    // Takes an active emitted copy back to its name's free list.
    void ReleaseEmitted(std::list<CCParticle*>::iterator it);
    // The checks before drawing from a group (false) or from the effect.
    bool DrawGate(bool fromEffect);
    void DrawInCamera();

    kmVec3 m_vTechAxis;
    kmMat4 m_LocalMatrix;
    float m_fTechAngle;
    kmMat4 m_DerivedMatrix;
    kmVec3 m_vDerivedPosition;
    unsigned long m_uVisualParticleQuota;
    unsigned long m_uEmittedEmitterQuota;
    float m_fDefaultWidth;
    float m_fDefaultHeight;
    float m_fDefaultDepth;
    float m_fLastFrameTime;
    int m_nRenderQueueOffset;
    std::string m_strName;
    std::string m_strRendererType;
    CCMyParticleSystem* m_pParentSystem;  // not owned
    CCParticleRenderer* m_pRenderer;
    std::vector<CCParticleEmitter*> m_vEmitters;
    std::vector<CCParticleAffector*> m_vAffectors;
    std::list<CCParticle*> m_lActiveParticles;
    std::list<CCParticle*> m_lFreeParticles;
    std::vector<CCParticle*> m_vParticlePool;
    std::map<std::string, std::vector<CCParticleEmitter*>> m_mEmittedPool;
    std::map<std::string, std::list<CCParticle*>> m_mFreeEmitted;
    std::list<CCParticle*> m_lActiveEmitted;
    // List nodes for the active-emitted list, one per copy, so that an
    // emission needs no allocation.
    std::list<CCParticle*> m_lSpareEmittedNodes;
    bool m_bStopEmitted;
    bool m_bEmittedPrepared;
    bool m_bEnabled;
    bool m_bLocalSpace;
};

}  // namespace kite
