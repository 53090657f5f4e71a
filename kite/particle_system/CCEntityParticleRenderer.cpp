/*
 * Draws each visual particle of a technique as a mesh entity lent from a fixed pool, and reads and
 * writes this renderer's script settings. Setters push their values to every pooled entity through
 * the Update helpers. NotifyParticleQuota rebuilds the pool with Clear then Init and detaches
 * every active particle from its old slot. Draw lends a free slot to each particle that has none,
 * builds its model matrix and draws it; UpdateParticleSystem scrolls each lent entity's texture by
 * particle age; ParticleExpired and ResetData free slots. The animation reaches the entities only
 * once the mesh handle names a loaded mesh with a skeleton, retried from CanRender.
 */
#include "kite/particle_system/CCEntityParticleRenderer.h"

#include <cmath>
#include <cstring>

#include "kite/kazmath/GL/matrix.h"
#include "kite/kazmath/mat4.h"
#include "kite/mesh/CCEnt3D.h"
#include "kite/mesh/CCMesh.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/particle_system/DynamicAttribute.h"
#include "kite/platform/CCCommon.h"

namespace kite {

// The unit Y axis: SetAxis falls back to it, and SaveScript leaves out an axis equal to it.
const kmVec3 CCEntityParticleRenderer::DEFAULT_AXIS = {0, 1, 0};
// Passed to SetAnimationEnable on every entity unless SetAnimName changes it.
const char* const CCEntityParticleRenderer::DEFAULT_ANIM_NAME = "action";

namespace {

// Particle rotation is in degrees: 90 * 0.017453 ≈ 1.5708 radians.
const float kDegToRad = 0.017453f;
// Every entity keeps GL buffers and, skinned, a copy of the mesh's vertices:
// a quota from a script is not trusted to size that. Particles past the
// pool are not drawn, as with any full pool.
const unsigned long kMaxEntities = 1024;
// The frame time an entity animates by when it has no technique to ask.
const float kFallbackFrameTime = 0.0167f;

// Appends <name>text</name> under parent; TinyXML's InsertEndChild copies the stack-built child,
// so it may go out of scope afterwards.
void AddText(engine_sdk::TiXmlElement* parent, const char* name, const std::string& text) {
    engine_sdk::TiXmlElement child(name);
    child.InsertEndChild(engine_sdk::TiXmlText(text.c_str()));
    parent->InsertEndChild(child);
}

// Writes a <dyn type="name"> element whose content comes from the attribute's own SaveScript.
void AddDyn(engine_sdk::TiXmlElement* parent, const char* name, DynamicAttribute* attribute) {
    // A fixed 0 is the default: nothing to write.
    if (!attribute || (attribute->GetType() == DynamicAttribute::DAT_FIXED &&
                       CCParticleHelper::IsEqual(attribute->GetValue(0.0f), 0.0f)))
        return;
    engine_sdk::TiXmlElement child("dyn");
    child.SetAttribute("type", name);
    attribute->SaveScript(&child);
    parent->InsertEndChild(child);
}

// Handle 0, a missing manager, or a resource that is not a CCMesh all give null, which CanRender
// and UpdateAnimData read as not ready.
CCMesh* MeshByHandle(unsigned int handle) {
    if (!g_sharedMeshManger || !handle) return nullptr;
    return dynamic_cast<CCMesh*>(g_sharedMeshManger->GetByHandle(handle));
}

// Rotation q, then the scale along each axis, then the translation:
// column-major, element (row, column) at column * 4 + row.
void ModelMatrix(const kmVec3& axis, float radians, const kmVec3& scale, const kmVec3& position, kmMat4* out) {
    // Unit quaternion from axis and half angle; the axis must be unit length, which SetAxis keeps.
    // Example: axis (0,1,0) at 90° gives s ≈ 0.7071, so y = w ≈ 0.7071 and r[0][2] = 1, r[2][0] =
    // -1.
    const float s = std::sin(radians * 0.5f);
    const float x = axis.x * s, y = axis.y * s, z = axis.z * s, w = std::cos(radians * 0.5f);
    const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                           {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                           {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    const float k[3] = {scale.x, scale.y, scale.z};
    // Row i of the rotation is scaled by k[i], giving S·R: the mesh turns first, then stretches
    // along the world-aligned axes.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) out->mat[col * 4 + row] = k[row] * r[row][col];
    // The bottom row under the 3×3 block is zero; the translation then fills the fourth column, so
    // the result is T·S·R.
    out->mat[3] = out->mat[7] = out->mat[11] = 0;
    out->mat[12] = position.x;
    out->mat[13] = position.y;
    out->mat[14] = position.z;
    out->mat[15] = 1;
}

// A size over a default of 0 would scale by infinity: such a default counts
// as 1.
float Ratio(float size, float byDefault) { return byDefault != 0.0f ? size / byDefault : size; }

}  // namespace

// Both scroll speeds start as owned fixed attributes, so neither is ever null. The animation
// starts dirty so that the first UpdateAnimData call with a loaded mesh pushes it. No entities
// exist until Init.
CCEntityParticleRenderer::CCEntityParticleRenderer(CCParticleTechnique* technique)
    : CCParticleRenderer(technique),
      m_uMeshHandle(0),
      m_pScrollSpeedU(new DynamicAttributeFixed()),
      m_pScrollSpeedV(new DynamicAttributeFixed()),
      m_bULoop(true),
      m_bVLoop(true),
      m_fOffsetU(0),
      m_fOffsetV(0),
      m_uNextSlot(0),
      m_vAxis(DEFAULT_AXIS),
      m_bAnimLoop(false),
      m_strAnimName(DEFAULT_ANIM_NAME),
      m_bAnimDirty(true) {
    // The same name the factory's GetType reports.
    m_strRendererType = "Entity";
}

// Clear deletes the pooled entities; the two scroll attributes are owned by this renderer.
CCEntityParticleRenderer::~CCEntityParticleRenderer() {
    Clear();
    delete m_pScrollSpeedU;
    delete m_pScrollSpeedV;
}

// ----- settings

bool CCEntityParticleRenderer::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "mesh_name")) {
        // A template, or a renderer without a technique, records only the name; SetMeshName would
        // also build the full path and push the mesh to entities.
        if (!m_pTechnique || m_pTechnique->IsTemplate())
            m_strMeshName = value;
        else
            SetMeshName(value);
    } else if (!std::strcmp(name, "scroll_u")) {
        // The parsed attribute becomes owned by this renderer.
        SetTextureScrollSpeedU(ParseDynamicAttribute(value));
    } else if (!std::strcmp(name, "scroll_v")) {
        SetTextureScrollSpeedV(ParseDynamicAttribute(value));
    } else if (!std::strcmp(name, "entity_axis")) {
        // Starts from X for whatever ParseVec3 leaves unset; SetAxis then normalises the result,
        // and a zero or non-finite axis becomes DEFAULT_AXIS.
        kmVec3 axis = {1, 0, 0};
        CCParticleHelper::ParseVec3(value, &axis);
        SetAxis(axis);
    } else if (!std::strcmp(name, "u_cycle")) {
        SetULoop(CCParticleHelper::ParseBool(value));
    } else if (!std::strcmp(name, "v_cycle")) {
        SetVLoop(CCParticleHelper::ParseBool(value));
    } else if (!std::strcmp(name, "offset_u")) {
        SetOffsetU(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "offset_v")) {
        SetOffsetV(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "anim_loop")) {
        SetAnimLoop(CCParticleHelper::ParseBool(value));
    } else {
        // Unknown names go to the base renderer, and its result is returned unchanged.
        return CCParticleRenderer::SetAttribute(name, value);
    }
    return true;
}

// Builds the text for its own names and copies it, truncated, into buffer. It returns true even
// when buffer is null or size is 0, in which case nothing is copied.
bool CCEntityParticleRenderer::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    std::string text;
    if (!std::strcmp(name, "mesh_name"))
        text = m_strMeshName;
    else if (!std::strcmp(name, "scroll_u"))
        GetDynamicAttribute(m_pScrollSpeedU, text);
    else if (!std::strcmp(name, "scroll_v"))
        GetDynamicAttribute(m_pScrollSpeedV, text);
    else if (!std::strcmp(name, "entity_axis"))
        text = CCParticleHelper::ToString(m_vAxis);
    else if (!std::strcmp(name, "u_cycle"))
        text = CCParticleHelper::ToString(m_bULoop);
    else if (!std::strcmp(name, "v_cycle"))
        text = CCParticleHelper::ToString(m_bVLoop);
    else if (!std::strcmp(name, "offset_u"))
        text = CCParticleHelper::ToString(m_fOffsetU);
    else if (!std::strcmp(name, "offset_v"))
        text = CCParticleHelper::ToString(m_fOffsetV);
    else if (!std::strcmp(name, "anim_loop"))
        text = CCParticleHelper::ToString(m_bAnimLoop);
    else if (!std::strcmp(name, "anim_name"))
        text = m_strAnimName;
    else
        return CCParticleRenderer::GetAttribute(name, buffer, size);
    if (buffer && size) {
        // Truncation example: with size 4, "action" becomes "act" plus the terminator.
        std::strncpy(buffer, text.c_str(), size - 1);
        buffer[size - 1] = '\0';
    }
    return true;
}

// Ownership passes only when true is returned; for any other name the caller keeps the attribute.
bool CCEntityParticleRenderer::SetDynAttrib(const char* name, DynamicAttribute* attribute) {
    if (!name || !attribute) return false;
    if (!std::strcmp(name, "scroll_u")) {
        SetTextureScrollSpeedU(attribute);
        return true;
    }
    if (!std::strcmp(name, "scroll_v")) {
        SetTextureScrollSpeedV(attribute);
        return true;
    }
    return false;
}

// After the base settings, each value is written only when it differs from the constructor
// default: the loops only when false, anim_loop only when true, offsets only when non-zero, and
// the mesh only when named.
void CCEntityParticleRenderer::SaveScript(engine_sdk::TiXmlElement* element) {
    if (!element) return;
    CCParticleRenderer::SaveScript(element);
    if (!m_strMeshName.empty()) AddText(element, "mesh_name", m_strMeshName);
    AddDyn(element, "scroll_u", m_pScrollSpeedU);
    AddDyn(element, "scroll_v", m_pScrollSpeedV);
    if (!CCParticleHelper::IsEqual(m_vAxis, DEFAULT_AXIS))
        AddText(element, "entity_axis", CCParticleHelper::ToString(m_vAxis));
    if (!m_bULoop) AddText(element, "u_cycle", CCParticleHelper::ToString(m_bULoop));
    if (!m_bVLoop) AddText(element, "v_cycle", CCParticleHelper::ToString(m_bVLoop));
    if (!CCParticleHelper::IsEqual(m_fOffsetU, 0.0f)) AddText(element, "offset_u", CCParticleHelper::ToString(m_fOffsetU));
    if (!CCParticleHelper::IsEqual(m_fOffsetV, 0.0f)) AddText(element, "offset_v", CCParticleHelper::ToString(m_fOffsetV));
    if (m_bAnimLoop) AddText(element, "anim_loop", CCParticleHelper::ToString(m_bAnimLoop));
}

// Base settings go to any renderer; the entity settings only to another entity renderer. Scroll
// attributes are cloned because each renderer deletes its own.
void CCEntityParticleRenderer::CopyAttributesTo(CCParticleRenderer* target) {
    if (!target) return;
    CCParticleRenderer::CopyAttributesTo(target);
    CCEntityParticleRenderer* entity = dynamic_cast<CCEntityParticleRenderer*>(target);
    if (!entity) return;
    entity->SetMeshName(m_strMeshName);
    entity->SetTextureScrollSpeedU(CloneDynamicAttribute(m_pScrollSpeedU));
    entity->SetTextureScrollSpeedV(CloneDynamicAttribute(m_pScrollSpeedV));
    entity->SetAxis(m_vAxis);
    entity->SetULoop(m_bULoop);
    entity->SetVLoop(m_bVLoop);
    entity->SetOffsetU(m_fOffsetU);
    entity->SetOffsetV(m_fOffsetV);
    entity->SetAnimLoop(m_bAnimLoop);
    entity->SetAnimName(m_strAnimName);
}

void CCEntityParticleRenderer::SetTextureScrollSpeedU(DynamicAttribute* attribute) {
    // Passing the current pointer must not delete it: storing it afterwards would leave a freed
    // attribute in the field.
    if (attribute == m_pScrollSpeedU) return;
    delete m_pScrollSpeedU;
    m_pScrollSpeedU = attribute ? attribute : new DynamicAttributeFixed();
}

void CCEntityParticleRenderer::SetTextureScrollSpeedV(DynamicAttribute* attribute) {
    if (attribute == m_pScrollSpeedV) return;
    delete m_pScrollSpeedV;
    m_pScrollSpeedV = attribute ? attribute : new DynamicAttributeFixed();
}

// The new wrap mode reaches every pooled entity at once through UpdateTexWrap.
void CCEntityParticleRenderer::SetULoop(bool loop) {
    m_bULoop = loop;
    UpdateTexWrap();
}

void CCEntityParticleRenderer::SetVLoop(bool loop) {
    m_bVLoop = loop;
    UpdateTexWrap();
}

void CCEntityParticleRenderer::SetAxis(const kmVec3& axis) {
    const bool finite = std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z);
    m_vAxis = !finite || CCParticleHelper::IsEqual(axis, kmVec3{0, 0, 0}) ? DEFAULT_AXIS : axis;
    // Example: (0,3,4) has length 5 and becomes (0,0.6,0.8).
    const float length = std::sqrt(m_vAxis.x * m_vAxis.x + m_vAxis.y * m_vAxis.y + m_vAxis.z * m_vAxis.z);
    // Huge components overflow the length: such an axis is the default too.
    if (!(length > 0.0f) || !std::isfinite(length)) {
        m_vAxis = DEFAULT_AXIS;
        return;
    }
    m_vAxis = kmVec3{m_vAxis.x / length, m_vAxis.y / length, m_vAxis.z / length};
}

// Marks the animation dirty and tries to push it; if the mesh is not ready, CanRender retries
// later.
void CCEntityParticleRenderer::SetAnimName(const std::string& name) {
    m_strAnimName = name;
    m_bAnimDirty = true;
    UpdateAnimData();
}

void CCEntityParticleRenderer::SetAnimLoop(bool loop) {
    m_bAnimLoop = loop;
    m_bAnimDirty = true;
    UpdateAnimData();
}

// The name and full path always change. Without a pool, as for templates or before Init, that is
// all; otherwise every entity gets the mesh and the handle is refreshed for CanRender and
// UpdateAnimData.
void CCEntityParticleRenderer::SetMeshName(const std::string& name) {
    m_strMeshName = name;
    m_strFullMeshPath = CCParticleDataManager::SharedParticleDataMgr()->GetMeshRootPath() + name;
    if (m_vEntities.empty()) return;
    if (name.empty()) {
        // No name, no mesh: the mesh folder is not a file to ask for.
        for (Entity& e : m_vEntities) e.entity->ReleaseMeshRes();
        // Handle 0 makes MeshByHandle return null, so CanRender is false and nothing is drawn.
        m_uMeshHandle = 0;
        return;
    }
    for (Entity& e : m_vEntities) e.entity->SetMesh(m_strFullMeshPath);
    m_uMeshHandle = CCMeshManager::sharedCCMeshManger()->GetResourceHandleByName(m_strFullMeshPath);
}

void CCEntityParticleRenderer::SetMaterialTexture(const std::string& name) {
    CCParticleRenderer::SetMaterialTexture(name);
    UpdateTextureData();
}

void CCEntityParticleRenderer::SetMaterialType(MaterialType type) {
    CCParticleRenderer::SetMaterialType(type);
    UpdateMaterial();
}

void CCEntityParticleRenderer::UpdateTextureData() {
    // No name, no texture: the texture folder is not a picture to ask for.
    const std::string path = m_strTextureName.empty() ? std::string() : m_strFullTexturePath;
    for (Entity& e : m_vEntities) e.entity->SetMaterialTexture(path);
}

void CCEntityParticleRenderer::UpdateMaterial() {
    for (Entity& e : m_vEntities) e.entity->SetMaterialType(m_nMaterialType);
}

void CCEntityParticleRenderer::UpdateTexWrap() {
    for (Entity& e : m_vEntities) {
        e.entity->SetWrapS(m_bULoop ? kWrapRepeat : kWrapClampToEdge);
        e.entity->SetWrapT(m_bVLoop ? kWrapRepeat : kWrapClampToEdge);
    }
}

// The dirty flag clears only after the animation reaches the entities. A missing, unloaded or
// skeleton-less mesh therefore leaves it set, and every CanRender call tries again.
void CCEntityParticleRenderer::UpdateAnimData() {
    if (!m_bAnimDirty) return;
    CCMesh* mesh = MeshByHandle(m_uMeshHandle);
    // Tried again from CanRender until the mesh is there.
    if (!mesh || !mesh->IsOk() || !mesh->HasSkeleton()) return;
    for (Entity& e : m_vEntities) e.entity->SetAnimationEnable(m_strAnimName, true, m_bAnimLoop);
    m_bAnimDirty = false;
}

// ----- the pool

void CCEntityParticleRenderer::NotifyParticleQuota(unsigned long quota) {
    // The same quota keeps the pool and every particle's slot.
    if (quota == m_uParticleQuota) return;
    CCParticleRenderer::NotifyParticleQuota(quota);
    // Templates and renderers without a technique store the quota but build no entities.
    if (!m_pTechnique || m_pTechnique->IsTemplate()) return;
    // Clear must come first: Init appends to m_vEntities.
    Clear();
    Init();
    // The entities the technique's particles held are gone with the old pool.
    for (CCParticle* p : m_pTechnique->GetActiveParticles()) p->m_nRendererSlot = -1;
}

// Builds min(quota, kMaxEntities) free entities with zero scroll; a quota of 3000, for example,
// gives 1024 and a log line. It then pushes the current texture, material, wrap and animation, and
// rewinds the search slot. A quota of 0 leaves the pool empty, so CanRender is false.
void CCEntityParticleRenderer::Init() {
    m_strFullMeshPath = CCParticleDataManager::SharedParticleDataMgr()->GetMeshRootPath() + m_strMeshName;
    m_bAnimDirty = true;
    unsigned long count = m_uParticleQuota;
    if (count > kMaxEntities) {
        CCLog(kLogMaintance, "entity renderer of technique %s: a quota of %lu is drawn with %lu meshes",
              m_pTechnique ? m_pTechnique->GetName().c_str() : "", count, kMaxEntities);
        count = kMaxEntities;
    }
    m_vEntities.reserve(count);
    for (unsigned long i = 0; i < count; ++i) {
        Entity entry = {new CCEnt3D(), 0.0f, 0.0f, false};
        if (!m_strMeshName.empty()) entry.entity->SetMesh(m_strFullMeshPath);
        m_vEntities.push_back(entry);
    }
    // A handle is fetched only when at least one entity asked for the mesh.
    if (count && !m_strMeshName.empty())
        m_uMeshHandle = CCMeshManager::sharedCCMeshManger()->GetResourceHandleByName(m_strFullMeshPath);
    UpdateTextureData();
    UpdateMaterial();
    UpdateTexWrap();
    UpdateAnimData();
    m_uNextSlot = 0;
}

// Particles may still hold old slot numbers; Draw and the other users treat any number past the
// new pool size as no slot.
void CCEntityParticleRenderer::Clear() {
    for (Entity& e : m_vEntities) delete e.entity;
    m_vEntities.clear();
}

// Searches round-robin from m_uNextSlot, checking each slot at most once. Example: with 4 slots,
// next slot 2, and slots 2 and 3 lent, the search checks 2, 3, wraps, and returns 0. m_uNextSlot
// is left on the returned slot, and Draw marks that slot in use before the next search. An empty
// pool gives -1.
int CCEntityParticleRenderer::FindFirstNoneVisible() {
    const size_t count = m_vEntities.size();
    for (size_t looked = 0; looked < count; ++looked) {
        if (m_uNextSlot >= count) m_uNextSlot = 0;
        if (!m_vEntities[m_uNextSlot].inUse) return static_cast<int>(m_uNextSlot);
        ++m_uNextSlot;
    }
    return -1;
}

// The first entity's texture stands for all of them, since each entity gets the same path.
bool CCEntityParticleRenderer::CanRender() {
    if (m_vEntities.empty() || !m_vEntities[0].entity->getTexture()) return false;
    CCMesh* mesh = MeshByHandle(m_uMeshHandle);
    if (!mesh || !mesh->IsOk()) return false;
    UpdateAnimData();
    return true;
}

bool CCEntityParticleRenderer::IsLoading() const {
    for (const Entity& e : m_vEntities)
        if (e.entity->IsLoading()) return true;
    return false;
}

// ----- frame

void CCEntityParticleRenderer::Draw(std::list<CCParticle*>& particles) {
    if (!CanRender()) return;
    // This time is handed to each entity's PreDraw.
    const float dt = m_pTechnique ? m_pTechnique->GetLastFrameTime() : kFallbackFrameTime;
    // These defaults are the sizes a particle is divided by for its scale.
    const kmVec3 defaults = m_pTechnique ? kmVec3{m_pTechnique->GetDefaultWidth(), m_pTechnique->GetDefaultHeight(),
                                                  m_pTechnique->GetDefaultDepth()}
                                         : kmVec3{CCParticleTechnique::DEFAULT_WIDTH, CCParticleTechnique::DEFAULT_HEIGHT,
                                                  CCParticleTechnique::DEFAULT_DEPTH};
    const bool world = m_pTechnique && !m_pTechnique->IsLocalSpace();
    kmMat4 turn;
    if (world) {
        // The derived matrix without its translation keeps only the technique's turn and scale.
        turn = m_pTechnique->GetDerivedMatrix();
        turn.mat[12] = turn.mat[13] = turn.mat[14] = 0;
    }
    for (CCParticle* p : particles) {
        if (p->m_nParticleType != CCParticle::PT_VISUAL) continue;
        // A negative slot, or one past a rebuilt pool, gets a fresh slot. The fresh entity gets
        // the base offset at once so it shows no earlier scroll.
        if (p->m_nRendererSlot < 0 || static_cast<size_t>(p->m_nRendererSlot) >= m_vEntities.size()) {
            const int slot = FindFirstNoneVisible();
            // Every entity is lent: later particles wait, even those that
            // hold one, so a frame never shows a gap in list order.
            if (slot < 0) break;
            p->m_nRendererSlot = slot;
            m_vEntities[slot].entity->SetTextureOffsetUV(m_fOffsetU, m_fOffsetV);
        }
        Entity& entry = m_vEntities[static_cast<size_t>(p->m_nRendererSlot)];
        // Marked every frame, also for slots a particle already held.
        entry.inUse = true;
        const kmVec3 scale = {Ratio(p->m_fWidth, defaults.x), Ratio(p->m_fHeight, defaults.y),
                              Ratio(p->m_fDepth, defaults.z)};
        kmMat4 model;
        ModelMatrix(m_vAxis, p->m_fRotation * kDegToRad, scale, p->m_vPosition, &model);
        entry.entity->SetBlendColor(p->m_Color);
        kmGLPushMatrix();
        if (world) {
            // The technique's turn and scale apply to the mesh, not to the
            // particle's place: that is in the world already, and turning
            // it again would draw the mesh away from its particle (about the
            // world's origin) as soon as the effect turns or scales.
            kmMat4 turned;
            // turn · model would also turn the translation, so the translation is put back to the
            // particle's own position.
            kmMat4Multiply(&turned, &turn, &model);
            turned.mat[12] = p->m_vPosition.x;
            turned.mat[13] = p->m_vPosition.y;
            turned.mat[14] = p->m_vPosition.z;
            model = turned;
        }
        // The push/pop pair keeps one particle's matrix from leaking into the next.
        kmGLMultMatrix(&model);
        if (entry.entity->PreDraw(dt)) entry.entity->Draw();
        kmGLPopMatrix();
    }
}

// phase is the fraction of life spent: a total of 2 with 0.5 left gives 0.75; a total of 0 or less
// gives 0. Only particles holding a slot are scrolled.
void CCEntityParticleRenderer::UpdateParticleSystem(std::list<CCParticle*>& particles, float timeElapsed) {
    for (CCParticle* p : particles) {
        if (p->m_nParticleType != CCParticle::PT_VISUAL) continue;
        if (p->m_nRendererSlot < 0 || static_cast<size_t>(p->m_nRendererSlot) >= m_vEntities.size()) continue;
        const float total = p->m_fTotalTimeToLive;
        const float phase = total > 0.0f ? (total - p->m_fTimeToLive) / total : 0.0f;
        UpdateMeshUVOffset(static_cast<size_t>(p->m_nRendererSlot), phase, timeElapsed);
    }
}

// The scroll accumulates speed at this phase times elapsed time, for example 0.5 per second over
// 0.1 s adds 0.05. The base offset is added on top, not accumulated.
void CCEntityParticleRenderer::UpdateMeshUVOffset(size_t slot, float phase, float timeElapsed) {
    Entity& entry = m_vEntities[slot];
    entry.scrollU += AttributeCalculate(m_pScrollSpeedU, phase, 0.0f) * timeElapsed;
    entry.scrollV += AttributeCalculate(m_pScrollSpeedV, phase, 0.0f) * timeElapsed;
    entry.entity->SetTextureOffsetUV(entry.scrollU + m_fOffsetU, entry.scrollV + m_fOffsetV);
}

// Frees the slot, zeroes its scroll and offset, and detaches the particle so it takes a new slot
// if it is drawn again.
void CCEntityParticleRenderer::ParticleExpired(CCParticle* particle) {
    if (!particle || particle->m_nRendererSlot < 0 ||
        static_cast<size_t>(particle->m_nRendererSlot) >= m_vEntities.size())
        return;
    Entity& entry = m_vEntities[static_cast<size_t>(particle->m_nRendererSlot)];
    if (!entry.entity) return;
    entry.inUse = false;
    entry.scrollU = entry.scrollV = 0.0f;
    entry.entity->SetTextureOffsetUV(0.0f, 0.0f);
    particle->m_nRendererSlot = -1;
}

// Frees every slot and rewinds the search, but particles keep their slot numbers.
void CCEntityParticleRenderer::ResetData() {
    m_uNextSlot = 0;
    for (Entity& entry : m_vEntities) {
        entry.inUse = false;
        entry.scrollU = entry.scrollV = 0.0f;
        entry.entity->SetTextureOffsetUV(0.0f, 0.0f);
    }
}

// ----- factory

CCParticleRenderer* CCEntityParticleRendererFactory::CreateRenderer(CCParticleTechnique* technique) {
    // A new renderer bound to the given technique.
    return new CCEntityParticleRenderer(technique);
}

}  // namespace kite
