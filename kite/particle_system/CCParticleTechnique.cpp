/*
 * Runs one technique of an effect. It owns its emitters, its affectors, one renderer, a pool of
 * visual particles, and pools of emitter copies that other emitters launch as particles. Update
 * drives each frame: it grows the pools, builds the derived matrix from the parent's world matrix
 * and the local axis-angle-position transform, expires particles, emits new ones, runs affectors
 * in weight order, moves everything, and hands the active list to the renderer. Particles are not
 * allocated per frame; they move between free and active lists by splice. Emitter copies also hold
 * a node in m_lActiveEmitted, taken from m_lSpareEmittedNodes. Drawing goes from visit or
 * visitFromPS through DrawGate and DrawInCamera to draw.
 */
#include "kite/particle_system/CCParticleTechnique.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "kite/kazmath/GL/matrix.h"
#include "kite/platform/CCCommon.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleAffector.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/particle_system/CCParticleEmitter.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/particle_system/CCParticleRenderer.h"
#include "kite/sap/ArraySAP.h"
#include "kite/stat/PerformanceModule.h"

namespace kite {

namespace {

const kmVec3 kDefaultAxis = {1, 0, 0};
const kmVec3 kDefaultPos = {0, 0, 0};
// Degrees to radians, about pi / 180, so 90 degrees becomes 1.5708.
const float kDegToRad = 0.017453f;
// Quotas come from effect scripts; a pool is allocated to the quota, so a
// value beyond any real effect is refused rather than allocated.
const int kMaxQuota = 65535;

void AddText(engine_sdk::TiXmlElement* parent, const char* name, const std::string& text) {
    engine_sdk::TiXmlElement child(name);
    child.InsertEndChild(engine_sdk::TiXmlText(text.c_str()));
    parent->InsertEndChild(child);
}

// Valid only for particles whose objects are emitter copies, that is, those of type PT_EMITTER
// taken from the emitted pools.
CCParticleEmitter* AsEmitter(CCParticle* particle) { return static_cast<CCParticleEmitter*>(particle); }

}  // namespace

// The quota starts at 0 and is then set through the setter. With no renderer yet, nothing is
// notified, and the pool is filled by PrepareRenderer on the first Update. 0.0167 s is one frame
// at 60 per second.
CCParticleTechnique::CCParticleTechnique(CCMyParticleSystem* parent)
    : m_vTechAxis(kDefaultAxis),
      m_fTechAngle(DEFAULT_ANGLE),
      m_vDerivedPosition{0, 0, 0},
      m_uVisualParticleQuota(0),
      m_uEmittedEmitterQuota(DEFAULT_EMITTER_QUOTA),
      m_fDefaultWidth(DEFAULT_WIDTH),
      m_fDefaultHeight(DEFAULT_HEIGHT),
      m_fDefaultDepth(DEFAULT_DEPTH),
      m_fLastFrameTime(0.0167f),
      m_nRenderQueueOffset(0),
      m_pParentSystem(parent),
      m_pRenderer(nullptr),
      m_bStopEmitted(false),
      m_bEmittedPrepared(false),
      m_bEnabled(true),
      m_bLocalSpace(true) {
    kmMat4Identity(&m_LocalMatrix);
    kmMat4Identity(&m_DerivedMatrix);
    SetVisualParticleQuota(DEFAULT_PARTICLE_QUOTA);
}

CCParticleTechnique::~CCParticleTechnique() {
    DestoryAllEmitter();
    DestoryAllAffector();
    // Emitter copies are owned by m_mEmittedPool alone. The free and active lists only point into
    // it, so they are cleared, not deleted.
    for (auto& entry : m_mEmittedPool) {
        for (CCParticleEmitter* copy : entry.second) delete copy;
    }
    m_mEmittedPool.clear();
    m_mFreeEmitted.clear();
    m_lActiveEmitted.clear();
    // Every visual particle lives in m_vParticlePool, whichever list it is on.
    for (CCParticle* particle : m_vParticlePool) delete particle;
    m_vParticlePool.clear();
    DestoryRender();
}

// ----- emitters

CCParticleEmitter* CCParticleTechnique::CreateEmitter(const std::string& type) {
    CCParticleEmitter* emitter = CCParticleDataManager::SharedParticleDataMgr()->CreateEmitter(type, this);
    // An unknown type gives null, and nothing is added.
    if (emitter) m_vEmitters.push_back(emitter);
    return emitter;
}

CCParticleEmitter* CCParticleTechnique::GetEmitter(const std::string& name) {
    if (name.empty()) return nullptr;
    // The lookup ignores case, and an empty name never matches.
    for (CCParticleEmitter* e : m_vEmitters)
        if (CCParticleHelper::EqualsNoCase(e->GetName(), name)) return e;
    return nullptr;
}

int CCParticleTechnique::IndexOfEmitter(const std::string& name) {
    for (size_t i = 0; i < m_vEmitters.size(); ++i)
        if (CCParticleHelper::EqualsNoCase(m_vEmitters[i]->GetName(), name)) return static_cast<int>(i);
    return -1;
}

bool CCParticleTechnique::DestoryEmitter(CCParticleEmitter* emitter) {
    auto it = std::find(m_vEmitters.begin(), m_vEmitters.end(), emitter);
    if (it == m_vEmitters.end()) return false;
    delete *it;
    m_vEmitters.erase(it);
    return true;
}

bool CCParticleTechnique::DestoryEmitter(unsigned int index) {
    // The index must be below the emitter count; nothing checks the range here.
    delete m_vEmitters[index];
    m_vEmitters.erase(m_vEmitters.begin() + index);
    return true;
}

bool CCParticleTechnique::DestoryEmitter(const std::string& name) {
    // Unlike GetEmitter, this match is case-sensitive.
    for (size_t i = 0; i < m_vEmitters.size(); ++i)
        if (m_vEmitters[i]->GetName() == name) return DestoryEmitter(static_cast<unsigned int>(i));
    return false;
}

bool CCParticleTechnique::IsExistEmitter(const std::string& name) {
    for (CCParticleEmitter* e : m_vEmitters)
        if (e->GetName() == name) return true;
    return false;
}

void CCParticleTechnique::DestoryAllEmitter() {
    for (CCParticleEmitter* e : m_vEmitters) delete e;
    m_vEmitters.clear();
}

// ----- affectors

CCParticleAffector* CCParticleTechnique::CreateAffector(const std::string& type, int* index, bool sorted) {
    CCParticleAffector* affector = CCParticleDataManager::SharedParticleDataMgr()->CreateAffector(type, this);
    if (!affector) return nullptr;
    if (sorted) {
        // lower_bound puts the new affector before any affector of equal weight: weights 1, 3, 3,
        // 5 with a new 3 give index 1. Update runs affectors in this vector order.
        auto it = std::lower_bound(m_vAffectors.begin(), m_vAffectors.end(), affector->GetAffectorWeight(),
                                   [](CCParticleAffector* a, unsigned long w) { return a->GetAffectorWeight() < w; });
        it = m_vAffectors.insert(it, affector);
        // index is written only on the sorted path.
        if (index) *index = static_cast<int>(it - m_vAffectors.begin());
    } else {
        m_vAffectors.push_back(affector);
    }
    return affector;
}

CCParticleAffector* CCParticleTechnique::GetAffector(const std::string& name) {
    if (name.empty()) return nullptr;
    for (CCParticleAffector* a : m_vAffectors)
        if (CCParticleHelper::EqualsNoCase(a->GetName(), name)) return a;
    return nullptr;
}

int CCParticleTechnique::IndexOfAffector(const std::string& name) {
    for (size_t i = 0; i < m_vAffectors.size(); ++i)
        if (CCParticleHelper::EqualsNoCase(m_vAffectors[i]->GetName(), name)) return static_cast<int>(i);
    return -1;
}

bool CCParticleTechnique::DestoryAffector(CCParticleAffector* affector) {
    auto it = std::find(m_vAffectors.begin(), m_vAffectors.end(), affector);
    if (it == m_vAffectors.end()) return false;
    delete *it;
    m_vAffectors.erase(it);
    return true;
}

bool CCParticleTechnique::DestoryAffector(unsigned int index) {
    delete m_vAffectors[index];
    m_vAffectors.erase(m_vAffectors.begin() + index);
    return true;
}

bool CCParticleTechnique::DestoryAffector(const std::string& name) {
    for (size_t i = 0; i < m_vAffectors.size(); ++i)
        if (m_vAffectors[i]->GetName() == name) return DestoryAffector(static_cast<unsigned int>(i));
    return false;
}

bool CCParticleTechnique::IsExistAffector(const std::string& name) {
    for (CCParticleAffector* a : m_vAffectors)
        if (a->GetName() == name) return true;
    return false;
}

void CCParticleTechnique::DestoryAllAffector() {
    for (CCParticleAffector* a : m_vAffectors) delete a;
    m_vAffectors.clear();
}

// ----- renderer

CCParticleRenderer* CCParticleTechnique::CreateRender(const std::string& type, bool notify) {
    // The old renderer is dropped first, so an empty type leaves the technique with none.
    DestoryRender();
    if (type.empty()) return nullptr;
    m_strRendererType = type;
    m_pRenderer = CCParticleDataManager::SharedParticleDataMgr()->CreateRenderer(type, this);
    // With notify off, the new renderer does not hear the quota until SetVisualParticleQuota is
    // next called.
    if (m_pRenderer && notify) m_pRenderer->NotifyParticleQuota(m_uVisualParticleQuota);
    return m_pRenderer;
}

void CCParticleTechnique::SetRender(CCParticleRenderer* renderer, bool notify) {
    // Passing the current renderer returns early, so that renderer is not deleted.
    if (renderer == m_pRenderer) return;
    DestoryRender();
    m_pRenderer = renderer;
    if (!renderer) return;
    m_strRendererType = renderer->GetRendererType();
    if (notify) renderer->NotifyParticleQuota(m_uVisualParticleQuota);
}

void CCParticleTechnique::DestoryRender() {
    delete m_pRenderer;
    m_pRenderer = nullptr;
}

// ----- settings

void CCParticleTechnique::SetVisualParticleQuota(unsigned long quota) {
    m_uVisualParticleQuota = quota;
    // The pool grows to the new quota on the next Update; a lower quota keeps the existing pool.
    if (m_pRenderer) m_pRenderer->NotifyParticleQuota(quota);
}

void CCParticleTechnique::SetTechAxis(const kmVec3& axis) {
    m_vTechAxis = axis;
    needUpdate();
}

void CCParticleTechnique::SetTechAngle(float degrees) {
    m_fTechAngle = degrees;
    needUpdate();
}

void CCParticleTechnique::setPosition(float x, float y, float z) {
    CCNode::setPosition(CCPoint(x, y));
    setVertexZ(z);
    needUpdate();
}

void CCParticleTechnique::NotityLocalSpace(bool local) {
    m_bLocalSpace = local;
    if (m_pRenderer) m_pRenderer->NotityLocalSpace(local);
}

int CCParticleTechnique::GetRenderGropuID() {
    int base = m_pParentSystem ? m_pParentSystem->GetRenderGroupID() : 0;
    // Offsets of -1, 0 and 1 keep the parent's group and only shift the z-order y. Other offsets
    // are added and wrap to 0 to 255, so 250 + 10 gives 4.
    if (m_nRenderQueueOffset >= -1 && m_nRenderQueueOffset <= 1) return base;
    return (base + m_nRenderQueueOffset) & 0xFF;
}

float CCParticleTechnique::GetYOffset() {
    if (!m_pParentSystem) return 0.0f;
    // Offset -1 raises the z-order y by 1 and offset 1 lowers it by 1, through getPosForZOrder.
    if (m_nRenderQueueOffset == -1) return -1.0f;
    if (m_nRenderQueueOffset == 1) return 1.0f;
    return 0.0f;
}

void CCParticleTechnique::getPosForZOrder(float* x, float* y) {
    if (!m_pParentSystem) {
        CCNode::getPosForZOrder(x, y);
        return;
    }
    const kmMat4& world = m_pParentSystem->GetWorldMatrix();
    // The position comes from the translation column of the parent's world matrix.
    if (x) *x = world.mat[12];
    if (y) *y = world.mat[13] - GetYOffset();
}

// A technique without a parent counts as a template.
bool CCParticleTechnique::IsTemplate() { return m_pParentSystem ? m_pParentSystem->IsTemplate() : true; }

bool CCParticleTechnique::HasLiveForeverEmitter() {
    for (CCParticleEmitter* e : m_vEmitters)
        if (e->IsLiveForever()) return true;
    return false;
}

// ----- frame

void CCParticleTechnique::Update(float timeElapsed) {
    // Both pools are prepared before the early return, so they fill even while no renderer is set.
    PrepareRenderer();
    PrepareEmitted();
    m_fLastFrameTime = timeElapsed;
    // A quota of 0 leaves the pool empty and the technique idle.
    if (m_vParticlePool.empty() || !m_pRenderer) return;
    UpdateTransform();
    // The derived matrix is parent world × local, rebuilt every frame so it follows the parent.
    if (m_pParentSystem)
        kmMat4Multiply(&m_DerivedMatrix, &m_pParentSystem->GetWorldMatrix(), &m_LocalMatrix);
    else
        m_DerivedMatrix = m_LocalMatrix;
    m_vDerivedPosition = kmVec3{m_DerivedMatrix.mat[12], m_DerivedMatrix.mat[13], m_DerivedMatrix.mat[14]};
    // Expiring first frees slots that this frame's emission can reuse. Affectors run after
    // emission, so new particles are affected in their first frame.
    Expire(timeElapsed);
    if (!m_bStopEmitted) EmitParticles(timeElapsed);
    for (CCParticleAffector* affector : m_vAffectors) affector->ProcessParticles(timeElapsed);
    ApplyMotion(timeElapsed);
    m_pRenderer->UpdateParticleSystem(m_lActiveParticles, timeElapsed);
}

void CCParticleTechnique::PrepareRenderer() {
    if (m_vParticlePool.size() >= m_uVisualParticleQuota) return;
    size_t old = m_vParticlePool.size();
    // The pool only grows. Each new particle starts with no renderer slot and goes onto the free
    // list.
    m_vParticlePool.resize(m_uVisualParticleQuota);
    for (size_t i = old; i < m_vParticlePool.size(); ++i) {
        CCParticle* particle = new CCParticle();
        particle->m_nRendererSlot = -1;
        m_vParticlePool[i] = particle;
        m_lFreeParticles.push_back(particle);
    }
}

void CCParticleTechnique::InitOnceEmitted() {
    for (CCParticleEmitter* e : m_vEmitters) {
        // operator[] creates an empty pool for each name that some emitter launches; duplicate
        // names share one entry.
        if (!e->GetEmittedName().empty()) m_mEmittedPool[e->GetEmittedName()];
    }
    for (CCParticleEmitter* e : m_vEmitters) {
        bool emitted = false;
        if (!e->GetName().empty()) {
            for (CCParticleEmitter* other : m_vEmitters)
                if (other->GetEmittedName() == e->GetName()) emitted = true;
        }
        e->SetEmitted(emitted);
    }
    // Set even when no names were found, so the scan runs only once.
    m_bEmittedPrepared = true;
}

void CCParticleTechnique::PrepareEmitted() {
    if (m_mEmittedPool.empty() && !m_bEmittedPrepared) InitOnceEmitted();
    if (m_mEmittedPool.empty()) return;
    size_t count = 0;
    for (auto& entry : m_mEmittedPool) count += entry.second.size();
    // Compared against the copies made so far, not against those in use.
    if (count < m_uEmittedEmitterQuota) IncreaseEmittedEmitterPool();
}

void CCParticleTechnique::IncreaseEmittedEmitterPool() {
    // PrepareEmitted calls this only with a non-empty map, so the divisor is never 0. The split
    // truncates: a quota of 10 over three names gives 3 each, and since the total of 9 stays below
    // 10, each later call adds nothing.
    const size_t perName = m_uEmittedEmitterQuota / m_mEmittedPool.size();
    for (auto& entry : m_mEmittedPool) {
        // The model is found case-insensitively; a name with no emitter gets no copies.
        CCParticleEmitter* model = GetEmitter(entry.first);
        if (!model) continue;
        std::vector<CCParticleEmitter*>& pool = entry.second;
        auto freeIt = m_mFreeEmitted.find(entry.first);
        if (freeIt == m_mFreeEmitted.end()) freeIt = m_mFreeEmitted.emplace(entry.first, std::list<CCParticle*>()).first;
        while (pool.size() < perName) {
            CCParticleEmitter* copy =
                CCParticleDataManager::SharedParticleDataMgr()->CreateEmitter(model->GetEmitterType(), this);
            if (!copy) break;
            model->CopyAttributesTo(copy);
            copy->SetEmitted(model->IsEmitted());
            pool.push_back(copy);
            freeIt->second.push_back(copy);
            // Each copy adds one spare node, so m_lActiveEmitted can take a node by splice without
            // allocating.
            m_lSpareEmittedNodes.push_back(nullptr);
        }
    }
}

void CCParticleTechnique::UpdateTransform() {
    if (!m_bTransformDirty) return;
    kmVec3 axis = m_vTechAxis;
    // Example: axis (1, 0, 0) and 90 degrees rotate by 1.5708 rad about x. The node position and
    // vertex z fill the translation.
    kmMat4RotationAxisAngle(&m_LocalMatrix, &axis, m_fTechAngle * kDegToRad);
    m_LocalMatrix.mat[12] = getPosition().x;
    m_LocalMatrix.mat[13] = getPosition().y;
    m_LocalMatrix.mat[14] = getVertexZ();
    m_bTransformDirty = false;
}

// Puts a finished copy back. It is reset, its m_lActiveEmitted node returns to the spares, and its
// active-list node moves onto the free list of its name. Splicing moves it, so callers take the
// next iterator first.
void CCParticleTechnique::ReleaseEmitted(std::list<CCParticle*>::iterator it) {
    CCParticleEmitter* copy = AsEmitter(*it);
    copy->ResetData();
    auto freeIt = m_mFreeEmitted.find(copy->GetName());
    // The search is linear because the copy's position in m_lActiveEmitted is not stored.
    for (auto a = m_lActiveEmitted.begin(); a != m_lActiveEmitted.end(); ++a) {
        if (*a == *it) {
            m_lSpareEmittedNodes.splice(m_lSpareEmittedNodes.end(), m_lActiveEmitted, a);
            break;
        }
    }
    if (freeIt != m_mFreeEmitted.end())
        freeIt->second.splice(freeIt->second.end(), m_lActiveParticles, it);
    else
        m_lActiveParticles.erase(it);  // a copy whose model was renamed; it stays in its pool
}

void CCParticleTechnique::Expire(float timeElapsed) {
    if (!m_pRenderer) return;
    // next is taken first because a splice moves the current node to another list.
    for (auto it = m_lActiveParticles.begin(); it != m_lActiveParticles.end();) {
        auto next = std::next(it);
        CCParticle* particle = *it;
        // A particle with at least the frame's time left lives on; for example, 0.01 s left in a
        // 0.0167 s frame expires. Live-forever particles restart their full life when it runs out.
        if (particle->m_bLiveForever || particle->m_fTimeToLive >= timeElapsed) {
            particle->m_fTimeToLive -= timeElapsed;
            if (particle->m_bLiveForever && particle->m_fTimeToLive < 0.0f)
                particle->m_fTimeToLive = particle->m_fTotalTimeToLive;
        } else if (!m_pRenderer->FadeOutParticle(particle, timeElapsed)) {
            m_pRenderer->ParticleExpired(particle);
            if (particle->m_nParticleType == CCParticle::PT_VISUAL)
                m_lFreeParticles.splice(m_lFreeParticles.end(), m_lActiveParticles, it);
            else
                ReleaseEmitted(it);
        }
        it = next;
    }
}

void CCParticleTechnique::EmitParticles(float timeElapsed) {
    // The active count includes emitter copies, so they take room from visual particles; the room
    // is also capped by the free list.
    size_t room = m_uVisualParticleQuota > m_lActiveParticles.size()
                      ? m_uVisualParticleQuota - m_lActiveParticles.size()
                      : 0;
    room = std::min(room, m_lFreeParticles.size());
    unsigned long wanted = 0;
    for (CCParticleEmitter* e : m_vEmitters)
        if (!e->IsEmitted()) wanted += e->GetEmissionCount(timeElapsed);
    for (CCParticle* copy : m_lActiveEmitted) wanted += AsEmitter(copy)->GetEmissionCount(timeElapsed);
    if (room == 0) return;
    // When more is wanted than fits, every emitter is scaled by the same ratio and truncated. Room
    // 10 with 40 wanted gives 0.25, so an emitter wanting 8 emits 2.
    const float ratio = wanted > room ? static_cast<float>(room) / static_cast<float>(wanted) : 1.0f;
    for (size_t i = 0; i < m_vEmitters.size(); ++i) {
        CCParticleEmitter* e = m_vEmitters[i];
        // Launched emitters act only through their copies, handled below.
        if (e->IsEmitted()) continue;
        ExecuteTriggerEmitters(e, static_cast<unsigned>(e->GetLastCreateCount() * ratio), timeElapsed);
    }
    // Copies emitted just now join the end of the list; they wait for the
    // next frame, as they were not asked for a count.
    size_t copies = m_lActiveEmitted.size();
    auto it = m_lActiveEmitted.begin();
    for (size_t i = 0; i < copies && it != m_lActiveEmitted.end(); ++i, ++it) {
        CCParticleEmitter* copy = AsEmitter(*it);
        ExecuteTriggerEmitters(copy, static_cast<unsigned>(copy->GetLastCreateCount() * ratio), timeElapsed);
    }
}

void CCParticleTechnique::ExecuteTriggerEmitters(CCParticleEmitter* emitter, unsigned count, float timeElapsed) {
    if (count == 0 || !m_pParentSystem) return;
    // Spreads the particles over the frame: 4 particles in 0.02 s get offsets of 0, 0.005, 0.01
    // and 0.015 along their direction.
    const float step = timeElapsed / static_cast<float>(count);
    float offset = 0.0f;
    // An emitter that launches no name makes visual particles; otherwise it takes copies from the
    // pool of the name it launches.
    const bool visual = emitter->GetEmittedName().empty();
    for (unsigned k = 0; k < count; ++k) {
        CCParticle* particle = nullptr;
        if (visual) {
            // Emission stops once the needed list is empty, and the rest of the count is dropped.
            if (m_lFreeParticles.empty()) return;
            m_lActiveParticles.splice(m_lActiveParticles.end(), m_lFreeParticles, m_lFreeParticles.begin());
            particle = m_lActiveParticles.back();
        } else {
            auto freeIt = m_mFreeEmitted.find(emitter->GetEmittedName());
            if (freeIt == m_mFreeEmitted.end() || freeIt->second.empty() || m_lSpareEmittedNodes.empty()) return;
            particle = freeIt->second.front();
            // Marked as emitter type here, so expiry, reset and motion treat the particle as a
            // copy.
            particle->m_nParticleType = CCParticle::PT_EMITTER;
            m_lActiveParticles.splice(m_lActiveParticles.end(), freeIt->second, freeIt->second.begin());
            // A spare node is moved over and then pointed at the copy.
            m_lActiveEmitted.splice(m_lActiveEmitted.end(), m_lSpareEmittedNodes, m_lSpareEmittedNodes.begin());
            m_lActiveEmitted.back() = particle;
        }
        emitter->InitParticle(particle);
        // Outside local space, visual particles are placed in world coordinates through the
        // derived matrix; copies keep their coordinates.
        if (!m_bLocalSpace && visual) {
            kmVec3 p = particle->m_vPosition;
            kmVec3Transform(&particle->m_vPosition, &p, &m_DerivedMatrix);
            kmVec3 d = particle->m_vDirection;
            kmVec3TransformNormal(&particle->m_vDirection, &d, &m_DerivedMatrix);
        }
        // Forced emission skips the offset, so every particle stays at its start position.
        if (!emitter->IsForceEmit()) {
            particle->m_vPosition.x += particle->m_vDirection.x * offset;
            particle->m_vPosition.y += particle->m_vDirection.y * offset;
            particle->m_vPosition.z += particle->m_vDirection.z * offset;
        }
        for (CCParticleAffector* affector : m_vAffectors)
            if (affector->IsFitParticle(particle)) affector->InitParticle(particle);
        offset += step;
        // The copy's own emission origin follows its particle position.
        if (!visual) AsEmitter(particle)->SetRelativePosition(particle->m_vPosition);
    }
}

void CCParticleTechnique::ApplyMotion(float timeElapsed) {
    for (CCParticle* particle : m_lActiveParticles) {
        // Particles with no life left, such as those still fading, are not moved.
        if (particle->m_fTimeToLive <= 0.0f) continue;
        // The step is capped at the remaining life, so a particle never moves past the point where
        // its life ends.
        const float step = std::min(timeElapsed, particle->m_fTimeToLive);
        particle->m_vPosition.x += particle->m_vDirection.x * step;
        particle->m_vPosition.y += particle->m_vDirection.y * step;
        particle->m_vPosition.z += particle->m_vDirection.z * step;
        if (particle->m_nParticleType == CCParticle::PT_EMITTER)
            AsEmitter(particle)->SetRelativePosition(particle->m_vPosition);
    }
}

void CCParticleTechnique::ResetData() {
    for (CCParticleEmitter* e : m_vEmitters) e->ResetData();
    for (auto it = m_lActiveParticles.begin(); it != m_lActiveParticles.end();) {
        auto next = std::next(it);
        // Visual particles return to the free list; copies go through ReleaseEmitted.
        if ((*it)->m_nParticleType == CCParticle::PT_VISUAL)
            m_lFreeParticles.splice(m_lFreeParticles.end(), m_lActiveParticles, it);
        else
            ReleaseEmitted(it);
        it = next;
    }
    for (CCParticleAffector* a : m_vAffectors) a->ResetData();
    if (m_pRenderer) m_pRenderer->ResetData();
}

// ----- drawing

bool CCParticleTechnique::DrawGate(bool fromEffect) {
    const int group = GetRenderGropuID();
    // Counted before any gate, so techniques that are not drawn still report their particles.
    PerformanceModule::sharePerformance()->IncreasePSNodeCount(GetActiveNum());
    if (!m_pParentSystem || !m_bEnabled || !m_bVisibleBeforeBoneUpdate) return false;
    if (m_bStopEmitted && HasLiveForeverEmitter()) return false;
    // Groups 88 to 122, or a parent that forces it, are drawn only through visitFromPS; all others
    // only through visit. For example, group 100 is skipped by visit.
    const bool fromEffectOnly = m_pParentSystem->IsForceDrawFromPs() || (group >= 88 && group <= 122);
    if (fromEffect != fromEffectOnly) return false;
    if (!m_pParentSystem->checkParticleRootVisible()) return false;
    // The spatial index gets the parent's current box whenever the technique passes the gate.
    if (isInSAP()) getSAP()->UpdateObject(getSAPHandle(), m_pParentSystem->GetSapAABB());
    return true;
}

void CCParticleTechnique::visit() {
    if (DrawGate(false)) DrawInCamera();
}

void CCParticleTechnique::visitFromPS() {
    if (DrawGate(true)) DrawInCamera();
}

void CCParticleTechnique::DrawInCamera() {
    kmGLPushMatrix();
    kmMat4 matrix;
    const kmMat4* camera = m_pParentSystem->GetCurCameraTransorm();
    if (camera)
        matrix = *camera;
    else
        kmMat4Identity(&matrix);
    // A ribbon keeps its trail in world space and is drawn without the
    // technique's transform.
    if (m_bLocalSpace && !(m_pRenderer && m_pRenderer->GetRendererType() == "RibbonTrail")) {
        kmMat4 withLocal;
        kmMat4Multiply(&withLocal, &matrix, &m_DerivedMatrix);
        matrix = withLocal;
    }
    kmGLLoadMatrix(&matrix);
    // Depth test and depth writes are turned off for the draw and are not turned back on here.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    draw();
    kmGLPopMatrix();
}

void CCParticleTechnique::draw() {
    // A stopped technique with a live-forever emitter draws nothing.
    if (!m_bEnabled || (m_bStopEmitted && HasLiveForeverEmitter()) || !m_pRenderer || m_lActiveParticles.empty())
        return;
    m_pRenderer->Draw(m_lActiveParticles);
}

// ----- script

bool CCParticleTechnique::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "name")) {
        m_strName = value;
    } else if (!std::strcmp(name, "particle_quota") || !std::strcmp(name, "emitter_quota")) {
        const int quota = CCParticleHelper::ParseInt(value);
        // An out-of-range quota is logged and the old value kept. True is still returned because
        // the name was handled. For example, 70000 is refused.
        if (quota < 0 || quota > kMaxQuota) {
            CCLog(kLogWarning, "particle technique %s: %s \"%s\" is not a count from 0 to %d; kept %lu",
                  m_strName.c_str(), name, value, kMaxQuota,
                  name[0] == 'p' ? m_uVisualParticleQuota : m_uEmittedEmitterQuota);
            return true;
        }
        // The first letter tells particle_quota apart from emitter_quota.
        if (name[0] == 'p')
            SetVisualParticleQuota(static_cast<unsigned long>(quota));
        else
            SetEmittedEmitterQuota(static_cast<unsigned long>(quota));
    } else if (!std::strcmp(name, "tech_pos")) {
        // Starts from the default, so any component ParseVec3 does not write keeps the default.
        kmVec3 pos = kDefaultPos;
        CCParticleHelper::ParseVec3(value, &pos);
        setPosition(pos.x, pos.y, pos.z);
    } else if (!std::strcmp(name, "default_width")) {
        m_fDefaultWidth = CCParticleHelper::ParseFloat(value);
    } else if (!std::strcmp(name, "default_height")) {
        m_fDefaultHeight = CCParticleHelper::ParseFloat(value);
    } else if (!std::strcmp(name, "default_depth")) {
        m_fDefaultDepth = CCParticleHelper::ParseFloat(value);
    } else if (!std::strcmp(name, "tech_axis")) {
        kmVec3 axis = kDefaultAxis;
        CCParticleHelper::ParseVec3(value, &axis);
        SetTechAxis(axis);
    } else if (!std::strcmp(name, "tech_angle")) {
        SetTechAngle(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "diff_group_id")) {
        SetDiffRenderQueue(CCParticleHelper::ParseInt(value));
    } else if (!std::strcmp(name, "tech_enable")) {
        SetEnabled(CCParticleHelper::ParseBool(value));
    } else if (!std::strcmp(name, "is_local")) {
        NotityLocalSpace(CCParticleHelper::ParseBool(value));
    } else {
        // Unknown names return false so callers can tell them apart.
        return false;
    }
    return true;
}

bool CCParticleTechnique::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    std::string text;
    char number[32];
    if (!std::strcmp(name, "name")) {
        text = m_strName;
    } else if (!std::strcmp(name, "particle_quota")) {
        std::snprintf(number, sizeof number, "%d", static_cast<int>(m_uVisualParticleQuota));
        text = number;
    } else if (!std::strcmp(name, "emitter_quota")) {
        std::snprintf(number, sizeof number, "%d", static_cast<int>(m_uEmittedEmitterQuota));
        text = number;
    } else if (!std::strcmp(name, "tech_pos")) {
        text = CCParticleHelper::ToString(kmVec3{getPosition().x, getPosition().y, getVertexZ()});
    } else if (!std::strcmp(name, "default_width")) {
        text = CCParticleHelper::ToString(m_fDefaultWidth);
    } else if (!std::strcmp(name, "default_height")) {
        text = CCParticleHelper::ToString(m_fDefaultHeight);
    } else if (!std::strcmp(name, "default_depth")) {
        text = CCParticleHelper::ToString(m_fDefaultDepth);
    } else if (!std::strcmp(name, "tech_axis")) {
        text = CCParticleHelper::ToString(m_vTechAxis);
    } else if (!std::strcmp(name, "tech_angle")) {
        text = CCParticleHelper::ToString(m_fTechAngle);
    } else if (!std::strcmp(name, "diff_group_id")) {
        text = CCParticleHelper::ToString(m_nRenderQueueOffset);
    } else if (!std::strcmp(name, "tech_enable")) {
        text = CCParticleHelper::ToString(m_bEnabled);
    } else if (!std::strcmp(name, "is_local")) {
        text = CCParticleHelper::ToString(m_bLocalSpace);
    } else if (!std::strcmp(name, "render_type")) {
        text = m_strRendererType;
    } else {
        return false;
    }
    // Copies at most size - 1 characters and always ends with a zero. A null buffer or zero size
    // writes nothing but still returns true.
    if (buffer && size) {
        std::strncpy(buffer, text.c_str(), size - 1);
        buffer[size - 1] = '\0';
    }
    return true;
}

void CCParticleTechnique::ParseScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    for (engine_sdk::TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string tag = child->Value();
        // Elements are handled in document order, so each setting takes effect when its element is
        // reached.
        if (tag == "Emitter" || tag == "Affector" || tag == "render") {
            const char* type = child->Attribute("type");
            if (!type) {
                CCLog(kLogWarning, "particle technique %s: <%s> without a type skipped", m_strName.c_str(), tag.c_str());
                continue;
            }
            CCParticleAttribute* object = nullptr;
            if (tag == "Emitter") {
                object = CreateEmitter(type);
            } else if (tag == "Affector") {
                int index = 0;
                // The affector is inserted by the weight it has before its element is parsed.
                CCParticleAffector* affector = CreateAffector(type, &index, true);
                if (affector) {
                    const unsigned long weight = affector->GetAffectorWeight();
                    affector->ParseScript(child);
                    // A weight read from the element moves it to its place.
                    if (affector->GetAffectorWeight() != weight) {
                        m_vAffectors.erase(m_vAffectors.begin() + index);
                        auto it = std::lower_bound(
                            m_vAffectors.begin(), m_vAffectors.end(), affector->GetAffectorWeight(),
                            [](CCParticleAffector* a, unsigned long w) { return a->GetAffectorWeight() < w; });
                        m_vAffectors.insert(it, affector);
                    }
                    // Affectors were parsed above, so they skip the shared parse below.
                    continue;
                }
            } else {
                // The renderer is created without the quota notice.
                object = CreateRender(type, false);
            }
            if (!object) {
                CCLog(kLogWarning, "particle technique %s: no %s type \"%s\"; skipped", m_strName.c_str(), tag.c_str(),
                      type);
                continue;
            }
            object->ParseScript(child);
            continue;
        }
        const char* text = child->GetText();
        // Children with text become settings; a false result for an unknown name is ignored.
        if (text) SetAttribute(tag.c_str(), text);
    }
}

void CCParticleTechnique::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    char number[32];
    if (!m_strName.empty()) AddText(element, "name", m_strName);
    // Each setting is written only when it differs from its default.
    if (m_uVisualParticleQuota != DEFAULT_PARTICLE_QUOTA) {
        std::snprintf(number, sizeof number, "%d", static_cast<int>(m_uVisualParticleQuota));
        AddText(element, "particle_quota", number);
    }
    if (m_uEmittedEmitterQuota != DEFAULT_EMITTER_QUOTA) {
        std::snprintf(number, sizeof number, "%d", static_cast<int>(m_uEmittedEmitterQuota));
        AddText(element, "emitter_quota", number);
    }
    const kmVec3 pos = {getPosition().x, getPosition().y, getVertexZ()};
    if (!CCParticleHelper::IsEqual(pos, kDefaultPos)) AddText(element, "tech_pos", CCParticleHelper::ToString(pos));
    if (!CCParticleHelper::IsEqual(m_fDefaultWidth, DEFAULT_WIDTH))
        AddText(element, "default_width", CCParticleHelper::ToString(m_fDefaultWidth));
    if (!CCParticleHelper::IsEqual(m_fDefaultHeight, DEFAULT_HEIGHT))
        AddText(element, "default_height", CCParticleHelper::ToString(m_fDefaultHeight));
    if (!CCParticleHelper::IsEqual(m_fDefaultDepth, DEFAULT_DEPTH))
        AddText(element, "default_depth", CCParticleHelper::ToString(m_fDefaultDepth));
    if (!CCParticleHelper::IsEqual(m_vTechAxis, kDefaultAxis))
        AddText(element, "tech_axis", CCParticleHelper::ToString(m_vTechAxis));
    if (!CCParticleHelper::IsEqual(m_fTechAngle, DEFAULT_ANGLE))
        AddText(element, "tech_angle", CCParticleHelper::ToString(m_fTechAngle));
    if (m_nRenderQueueOffset != 0) AddText(element, "diff_group_id", CCParticleHelper::ToString(m_nRenderQueueOffset));
    // Written only when off, because on is the constructor's value.
    if (!m_bLocalSpace) AddText(element, "is_local", "false");
    if (m_pRenderer) {
        engine_sdk::TiXmlElement render("render");
        render.SetAttribute("type", m_pRenderer->GetRendererType().c_str());
        m_pRenderer->SaveScript(&render);
        element->InsertEndChild(render);
    }
    for (CCParticleEmitter* e : m_vEmitters) {
        engine_sdk::TiXmlElement child("Emitter");
        child.SetAttribute("type", e->GetEmitterType().c_str());
        e->SaveScript(&child);
        element->InsertEndChild(child);
    }
    // Affectors are written in their current weight order.
    for (CCParticleAffector* a : m_vAffectors) {
        engine_sdk::TiXmlElement child("Affector");
        child.SetAttribute("type", a->GetType().c_str());
        a->SaveScript(&child);
        element->InsertEndChild(child);
    }
}

void CCParticleTechnique::CopyAttributesTo(CCParticleTechnique* target) {
    if (!target) return;
    // The target is emptied first, so its lists end up as copies of this technique's lists.
    target->DestoryAllEmitter();
    target->DestoryAllAffector();
    target->DestoryRender();
    if (m_pRenderer) {
        CCParticleRenderer* renderer =
            CCParticleDataManager::SharedParticleDataMgr()->CreateRenderer(m_pRenderer->GetRendererType(), target);
        if (renderer) {
            m_pRenderer->CopyAttributesTo(renderer);
            // The renderer is set before the quota below, so SetVisualParticleQuota notifies it.
            target->SetRender(renderer, false);
        }
    }
    target->m_strName = m_strName;
    target->m_fDefaultWidth = m_fDefaultWidth;
    target->m_fDefaultHeight = m_fDefaultHeight;
    target->m_fDefaultDepth = m_fDefaultDepth;
    target->SetVisualParticleQuota(m_uVisualParticleQuota);
    target->SetEmittedEmitterQuota(m_uEmittedEmitterQuota);
    target->SetTechAxis(m_vTechAxis);
    target->SetTechAngle(m_fTechAngle);
    target->SetDiffRenderQueue(m_nRenderQueueOffset);
    target->setPosition(getPosition().x, getPosition().y, getVertexZ());
    target->SetEnabled(m_bEnabled);
    target->NotityLocalSpace(m_bLocalSpace);
    for (CCParticleEmitter* e : m_vEmitters) {
        CCParticleEmitter* copy = target->CreateEmitter(e->GetEmitterType());
        if (!copy) continue;
        e->CopyAttributesTo(copy);
        // Each copy is reparented to the target after its attributes are copied.
        copy->SetParent(target);
    }
    for (CCParticleAffector* a : m_vAffectors) {
        // Unsorted insertion keeps this technique's affector order.
        CCParticleAffector* copy = target->CreateAffector(a->GetType(), nullptr, false);
        if (!copy) continue;
        a->CopyAttributesTo(copy);
        copy->SetParent(target);
    }
}

}  // namespace kite
