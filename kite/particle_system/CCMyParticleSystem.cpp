/*
 * A particle effect node that owns an ordered list of techniques and takes its settings from an
 * XML script, either loaded asynchronously or copied from a template cached in the data manager.
 * Instances copy a template through operator=, which rebuilds the techniques by copy but keeps the
 * instance's own scale. Each frame, update rebuilds the transform, refreshes the broad-phase box
 * and updates every technique by scaled time. A non-cycling effect disables itself at its time-out
 * and calls a script handler. Techniques are placed into the game scene's render groups, and visit
 * draws them ordered by their render queue offset.
 */
#include "kite/particle_system/CCMyParticleSystem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "kite/CCCamera.h"
#include "kite/CCDirector.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/layers_scenes_transitions_nodes/CCRenderGroup.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/particle_system/CCParticleHelper.h"
#include "kite/particle_system/CCParticleRenderer.h"
#include "kite/particle_system/CCParticleSystemReader.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/CCResService.h"
#include "kite/sap/ArraySAP.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/stat/PerformanceModule.h"

namespace kite {

namespace {

// Floor for the time and speed scales: SetScaleTime(0) or a negative value gives 0.0001.
const float kMinScale = 0.0001f;
// Render group that Create and CopyData add new effects to.
const int kEffectGroup = 11;
// Priority of the asynchronous script request.
const uint16_t kScriptPriority = 11;

// Engine time in milliseconds, stamped on a template each time it is used.
uint32_t EngineMillis() { return CCDirector::sharedDirector()->getEngTimeI(); }

}  // namespace

// The 64×64 bound centred on the origin matches the initial SAP box from -32 to 32. The time-out
// starts equal to the cycle time.
CCMyParticleSystem::CCMyParticleSystem(const std::string& name)
    : m_strName(name),
      m_nPlayEndHandler(0),
      m_Bound(-32, -32, 64, 64),
      m_fTimeOut(DEFAULT_CYCLETIME),
      m_fCycleTotalTime(DEFAULT_CYCLETIME),
      m_fScaleTime(1.0f),
      m_fScaleSpeed(1.0f),
      m_fScaleZ(1.0f),
      m_fElapsed(0.0f),
      m_uRenderGroupID(60),
      m_bEnabled(true),
      m_bIsTemplate(false),
      m_bCycle(true),
      m_bCustomCycleValue(false),
      m_bCustomCycleSet(false),
      m_uLoadHandle(0),
      m_bLoading(false),
      m_bLoadFinished(false),
      m_bFirstFlag(false),
      m_bForceDrawFromPs(false),
      m_bWorldLocked(false),
      m_uLastCreateTime(0),
      m_pGameScene(nullptr) {
    m_SapAABB.min = kmVec3{-32, -32, 0};
    m_SapAABB.max = kmVec3{32, 32, 0};
    kmMat4Identity(&m_LocalMatrix);
    kmMat4Identity(&m_WorldMatrix);
    kmQuaternionIdentity(&m_Rotation);
}

CCMyParticleSystem::~CCMyParticleSystem() {
    // A pending script load is aborted first. Templates are never scheduled, so only instances are
    // unscheduled.
    if (m_bLoading) {
        ResService::sharedResService()->AbortAsyncLoad(m_uLoadHandle);
        m_bLoading = false;
    }
    if (!m_bIsTemplate) unscheduleUpdate();
    ClearPlayEndListener();
    DestroyAllTechniques();
}

// ----- creation and loading

CCMyParticleSystem* CCMyParticleSystem::Create(const std::string& name, CCGameScene* scene) {
    // A cached template yields a loaded copy at once. Otherwise the effect requests root + name +
    // ".xml" asynchronously, and update does nothing until OnXmlFileFinish copies a template into
    // it.
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    if (CCMyParticleSystem* cached = manager->GetTemplate(name)) {
        cached->UpdateLastCreateTime(EngineMillis());
        return CopyData(cached, scene);
    }
    CCMyParticleSystem* effect = new CCMyParticleSystem(name);
    effect->AssociateCustomPS(manager->GetScriptRootPath() + name + ".xml");
    effect->autorelease();
    effect->SetGameScene(scene);
    // AddToCustomCCNode schedules updates only when this flag is false; this effect is scheduled
    // by operator= once loaded.
    effect->SetFirstFlag(true);
    if (scene) scene->addToRenderGroup(effect, kEffectGroup, 0, 0);
    return effect;
}

CCMyParticleSystem* CCMyParticleSystem::CopyData(CCMyParticleSystem* source, CCGameScene* scene) {
    if (!source) return nullptr;
    CCMyParticleSystem* effect = new CCMyParticleSystem(source->GetTemplateName());
    // The scene is set before the copy because operator= places copied techniques only in an
    // instance that has a scene.
    effect->SetGameScene(scene);
    *effect = *source;
    effect->autorelease();
    if (scene) scene->addToRenderGroup(effect, kEffectGroup, 0, 0);
    effect->SetLoadFinish(true);
    return effect;
}

CCMyParticleSystem* CCMyParticleSystem::ParticleWithFile(const std::string& path, CCGameScene* scene) {
    // Parses the file into a template held by the data manager, then returns an instance copy, or
    // null if parsing fails.
    CCMyParticleSystem* tmpl = CCParticleDataManager::SharedParticleDataMgr()->ParseScript(path);
    return tmpl ? CopyData(tmpl, scene) : nullptr;
}

CCMyParticleSystem* CCMyParticleSystem::ParticleWithFileBuffer(const char* text, unsigned long length,
                                                               CCMyParticleSystem* effect) {
    if (!effect) return nullptr;
    return CCParticleDataManager::SharedParticleDataMgr()->ParseScriptWithData(text, length,
                                                                               effect->GetTemplateName());
}

CCMyParticleSystem* CCMyParticleSystem::ParticleWithDocument(engine_sdk::TiXmlDocument* document,
                                                             CCMyParticleSystem* effect) {
    if (!effect) return nullptr;
    return CCParticleDataManager::SharedParticleDataMgr()->ParseScript(document, effect->GetTemplateName());
}

void CCMyParticleSystem::AssociateCustomPS(const std::string& path) {
    // m_bLoading stays set until OnXmlFileFinish; while it is set, the destructor aborts this
    // handle.
    m_bLoading = true;
    ParticleSystemLoader* loader = new ParticleSystemLoader(this, path);
    m_uLoadHandle = ResService::sharedResService()->RequestAsyncLoad(path.c_str(), loader, kScriptPriority,
                                                                     RES_REQUEST_LOCAL, 0, "");
}

void CCMyParticleSystem::OnXmlFileFinish(const char* data, unsigned long length) {
    m_bLoading = false;
    // A template already cached under this name wins; the buffer is parsed only without one. A
    // failed parse leaves the effect unloaded and idle.
    CCMyParticleSystem* tmpl = CCParticleDataManager::SharedParticleDataMgr()->GetTemplate(m_strName);
    if (!tmpl) tmpl = ParticleWithFileBuffer(data, length, this);
    if (!tmpl) return;
    *this = *tmpl;
    // The copy overwrote the time-out; ReSetCycle reapplies a cycle choice made with
    // SetCycleCustom.
    ReSetCycle();
    tmpl->UpdateLastCreateTime(EngineMillis());
}

void CCMyParticleSystem::OnXmlFileFinish(engine_sdk::TiXmlDocument* document) {
    m_bLoading = false;
    // Same path as the buffer version, parsing the document instead.
    CCMyParticleSystem* tmpl = CCParticleDataManager::SharedParticleDataMgr()->GetTemplate(m_strName);
    if (!tmpl) tmpl = ParticleWithDocument(document, this);
    if (!tmpl) return;
    *this = *tmpl;
    ReSetCycle();
    tmpl->UpdateLastCreateTime(EngineMillis());
}

// Copies the techniques, name, time-out, cycle time, bound and scales; resets elapsed time, marks
// the effect loaded and schedules an instance. The cycle flag, enabled state, render group,
// handler and transform stay this effect's own.
CCMyParticleSystem& CCMyParticleSystem::operator=(const CCMyParticleSystem& source) {
    if (&source == this) return *this;
    // Old techniques go first so a reload does not pile them up.
    DestroyAllTechniques();
    for (CCParticleTechnique* technique : source.m_vTechniques) CreateTechnique(technique);
    m_strName = source.GetTemplateName();
    m_fElapsed = 0.0f;
    m_fTimeOut = source.m_fTimeOut;
    // The scale stays this effect's own: an instance is never scaled by its
    // script.
    SetParticleSystemScale(getScaleX(), getScaleY(), m_fScaleZ);
    // For a non-cycling effect, this sets the time-out once more, to the copied cycle time.
    SetCycleTotalTime(source.m_fCycleTotalTime);
    SetLoadFinish(true);
    m_Bound = source.m_Bound;
    m_fScaleSpeed = source.m_fScaleSpeed;
    m_fScaleTime = source.m_fScaleTime;
    if (!m_bIsTemplate) scheduleUpdateWithPriority(1);
    return *this;
}

// ----- techniques

CCParticleTechnique* CCMyParticleSystem::CreateTechnique() {
    // A bare technique, not placed in any scene.
    CCParticleTechnique* technique = new CCParticleTechnique(this);
    m_vTechniques.push_back(technique);
    return technique;
}

// Copies the source's settings, then places the new technique when this is an instance with a
// scene.
CCParticleTechnique* CCMyParticleSystem::CreateTechnique(CCParticleTechnique* source) {
    CCParticleTechnique* technique = new CCParticleTechnique(this);
    if (source) source->CopyAttributesTo(technique);
    m_vTechniques.push_back(technique);
    if (!m_bIsTemplate && m_pGameScene) PlaceTechnique(technique);
    return technique;
}

int CCMyParticleSystem::GetIndexTechnique(const std::string& name) {
    // Case-insensitive; the first match wins, and -1 means no match.
    for (size_t i = 0; i < m_vTechniques.size(); ++i)
        if (CCParticleHelper::EqualsNoCase(m_vTechniques[i]->GetName(), name)) return static_cast<int>(i);
    return -1;
}

void CCMyParticleSystem::ReleaseTechnique(CCParticleTechnique* technique) {
    // Only instances sit in the scene. The parent pointer is cleared before release so the
    // technique no longer points back at this effect.
    if (!m_bIsTemplate && technique->getParent()) technique->removeFromParentAndCleanup(true);
    technique->SetParentSystem(nullptr);
    technique->release();
}

bool CCMyParticleSystem::DestoryTechnique(unsigned int index) {
    if (index >= m_vTechniques.size()) return false;
    // Erased from the list before it is released.
    CCParticleTechnique* technique = m_vTechniques[index];
    m_vTechniques.erase(m_vTechniques.begin() + index);
    ReleaseTechnique(technique);
    return true;
}

void CCMyParticleSystem::DestroyAllTechniques() {
    std::vector<CCParticleTechnique*> techniques;
    // Swapped out first, so the member list is already empty while each technique is released.
    techniques.swap(m_vTechniques);
    for (CCParticleTechnique* technique : techniques) ReleaseTechnique(technique);
}

bool CCMyParticleSystem::InsertTechnique(unsigned int from, unsigned int to) {
    const size_t count = m_vTechniques.size();
    // Moves from to just before to. Example: [A,B,C,D] with from 0 and to 2 erases A, giving
    // [B,C,D]; at is 1, giving [B,A,C,D]. Since to = from + 1 is the same place, it is rejected.
    if (from == to || to == from + 1 || from >= count || to >= count) return false;
    CCParticleTechnique* technique = m_vTechniques[from];
    m_vTechniques.erase(m_vTechniques.begin() + from);
    // Before the technique that stood at `to`; it moved down by one when the
    // moved technique stood before it.
    const unsigned int at = from < to ? to - 1 : to;
    m_vTechniques.insert(m_vTechniques.begin() + at, technique);
    return true;
}

// ----- playback and timing

void CCMyParticleSystem::update(float dt) {
    // Disabled or unloaded effects do nothing, so a finished non-cycling effect stops until
    // SetEnabled(true).
    if (!m_bEnabled || !m_bLoadFinished) return;
    _updateFromParent(false);
    if (isInSAP()) {
        // The bound is mapped to world space and given a depth of ±0.5 for the SAP.
        const CCRect box = CCRectApplyAffineTransform(m_Bound, nodeToWorldTransform());
        m_SapAABB.min = kmVec3{box.getMinX(), box.getMinY(), -0.5f};
        m_SapAABB.max = kmVec3{box.getMaxX(), box.getMaxY(), 0.5f};
        getSAP()->UpdateObject(getSAPHandle(), m_SapAABB);
    }
    // Example: dt 0.016 at scale 0.5 advances by 0.008.
    UpdateAllTechnique(dt * m_fScaleTime);
}

void CCMyParticleSystem::UpdateAllTechnique(float time) {
    if (!m_bLoadFinished) return;
    // The play-end handler may release this effect or rebuild its
    // techniques: hold it for the frame and walk the list by index.
    retain();
    m_fElapsed += time;
    // Example: with a time-out of 3 s, once elapsed reaches 3.01 it resets, the effect disables,
    // and the handler runs once. The techniques are still updated this frame.
    if (!m_bCycle && m_fElapsed >= m_fTimeOut) {
        m_fElapsed = 0.0f;
        m_bEnabled = false;
        if (m_nPlayEndHandler) CallScriptHandler(m_nPlayEndHandler, "ParticalPlayEndListener", "");
    }
    // The size is re-read every step, so a list rebuilt by the handler is walked as it now stands.
    for (size_t i = 0; i < m_vTechniques.size(); ++i) m_vTechniques[i]->Update(time);
    release();
}

void CCMyParticleSystem::SetEnabled(bool enabled) {
    m_bEnabled = enabled;
    // Enabling restarts the time-out count.
    if (enabled) m_fElapsed = 0.0f;
}

void CCMyParticleSystem::SetCycle(bool cycle) {
    m_bCycle = cycle;
    // A non-cycling effect counts down the current cycle time; switching to cycling leaves the
    // time-out as it is.
    if (!cycle) m_fTimeOut = m_fCycleTotalTime;
}

void CCMyParticleSystem::SetCycleCustom(bool cycle) {
    // Remembered so that ReSetCycle can reapply it after a script load.
    m_bCustomCycleValue = cycle;
    SetCycle(cycle);
    m_bCustomCycleSet = true;
}

void CCMyParticleSystem::ReSetCycle() {
    if (m_bCustomCycleSet) SetCycle(m_bCustomCycleValue);
}

void CCMyParticleSystem::SetCycleTotalTime(float seconds) {
    m_fCycleTotalTime = seconds;
    // A non-cycling effect follows the new total at once.
    if (!m_bCycle) m_fTimeOut = seconds;
}

void CCMyParticleSystem::SetScaleTime(float scale) { m_fScaleTime = std::max(scale, kMinScale); }

void CCMyParticleSystem::SetScaleSpeed(float scale) { m_fScaleSpeed = std::max(scale, kMinScale); }

void CCMyParticleSystem::ResetData() {
    for (CCParticleTechnique* technique : m_vTechniques) technique->ResetData();
    m_fElapsed = 0.0f;
}

void CCMyParticleSystem::SetStopEmitted(bool stop) {
    for (CCParticleTechnique* technique : m_vTechniques) technique->SetStopEmitted(stop);
}

void CCMyParticleSystem::SetLocalSpace(bool local) {
    for (CCParticleTechnique* technique : m_vTechniques) technique->NotityLocalSpace(local);
}

void CCMyParticleSystem::SetPlayEndListener(int handler) {
    // The old handler is unregistered before it is replaced; 0 means none.
    if (m_nPlayEndHandler) RemoveScriptHandler(m_nPlayEndHandler);
    m_nPlayEndHandler = handler;
}

void CCMyParticleSystem::ClearPlayEndListener() {
    // Forgotten once given back: the id may name another function later,
    // and the destructor clears again.
    RemoveScriptHandler(m_nPlayEndHandler);
    m_nPlayEndHandler = 0;
}

// ----- transform and placement

void CCMyParticleSystem::setPosition(float x, float y, float z) {
    CCNode::setPosition(CCPoint(x, y));
    // Depth is kept as vertexZ, which _updateFromParent uses as the z translation.
    setVertexZ(z);
    needUpdate();
}

void CCMyParticleSystem::SetRotation(const kmQuaternion& rotation) {
    m_Rotation = rotation;
    needUpdate();
}

void CCMyParticleSystem::SetZRotation(float radians) {
    const kmVec3 axis = {0, 0, 1};
    // Replaces the whole rotation with a turn about Z alone.
    kmQuaternionRotationAxis(&m_Rotation, &axis, radians);
    needUpdate();
}

void CCMyParticleSystem::SetParticleSystemScale(float x, float y, float z) {
    setScaleX(x);
    setScaleY(y);
    // The node holds only x and y scale, so z lives in m_fScaleZ.
    m_fScaleZ = z;
    needUpdate();
}

// A locked world matrix skips everything. Otherwise the local matrix is rebuilt as T·R·S when
// dirty, and the world matrix is the parent's 2D transform widened to 4×4, times the local matrix;
// with no parent, world equals local.
void CCMyParticleSystem::_updateFromParent(bool) {
    if (m_bWorldLocked) return;
    if (m_bTransformDirty) {
        kmMat4 rotation;
        kmMat4RotationQuaternion(&rotation, &m_Rotation);
        const float scale[3] = {getScaleX(), getScaleY(), m_fScaleZ};
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row) rotation.mat[column * 4 + row] *= scale[column];
        rotation.mat[12] = getPosition().x;
        rotation.mat[13] = getPosition().y;
        rotation.mat[14] = getVertexZ();
        m_LocalMatrix = rotation;
        nodeToParentTransform();
    }
    CCNode* parent = getParent();
    if (!parent) {
        m_WorldMatrix = m_LocalMatrix;
        return;
    }
    // The 2D affine (a,b,c,d,tx,ty) fills the x/y block and translation; z stays identity.
    const CCAffineTransform& t = parent->nodeToWorldTransform();
    kmMat4 widened;
    kmMat4Identity(&widened);
    widened.mat[0] = t.a;
    widened.mat[1] = t.b;
    widened.mat[4] = t.c;
    widened.mat[5] = t.d;
    widened.mat[12] = t.tx;
    widened.mat[13] = t.ty;
    kmMat4Multiply(&m_WorldMatrix, &widened, &m_LocalMatrix);
}

void CCMyParticleSystem::SetWorldTransform(const kmMat4& matrix) {
    // Nothing in this file clears the lock, so _updateFromParent stops rebuilding from here on.
    m_WorldMatrix = matrix;
    m_bTransformDirty = false;
    m_bWorldLocked = true;
}

void CCMyParticleSystem::PlaceTechnique(CCParticleTechnique* technique) {
    if (!m_pGameScene) return;
    const int group = technique->GetRenderGropuID();
    // Techniques in groups 89 through 121 share one container node per group, tagged
    // kGroupContainerTag and created once with dynamic z-order off; other groups take techniques
    // directly.
    if (group < 89 || group > 121) {
        m_pGameScene->addToRenderGroup(technique, group, 0, 0);
        return;
    }
    CCRenderGroup* renderGroup = m_pGameScene->getRenderGroup(group);
    CCNode* container = renderGroup ? renderGroup->getChildByTag(kGroupContainerTag) : nullptr;
    if (!container) {
        container = CCNode::create();
        container->setUseDynamicZOrder(false);
        m_pGameScene->addToRenderGroup(container, group, 0, kGroupContainerTag);
    }
    container->addChild(technique);
}

void CCMyParticleSystem::SetRenderGroupID(int id) {
    if (id >= 88 && id <= 122) setUseDynamicZOrder(false);
    // Stored in a byte: an id of 300 becomes 44.
    const uint8_t stored = static_cast<uint8_t>(id);
    if (stored == m_uRenderGroupID) return;
    m_uRenderGroupID = stored;
    if (m_bIsTemplate || !m_pGameScene) return;
    for (CCParticleTechnique* technique : m_vTechniques) {
        // Techniques are detached without cleanup, which keeps their scheduled work, and then
        // placed again.
        if (technique->getParent()) technique->removeFromParentAndCleanup(false);
        PlaceTechnique(technique);
    }
}

void CCMyParticleSystem::AddToCustomCCNode(CCNode* node) {
    if (!KITE_ASSERT(node, "AddToCustomCCNode CCnode is null")) {
        CCLog(kLogInfo, "AddToCustomCCNode CCnode is null  %s", m_strName.c_str());
        return;
    }
    // Held across remove-then-add so the old parent's release cannot free it in between.
    retain();
    if (getParent()) removeFromParentAndCleanup(false);
    node->addChild(this, 0);
    release();
    // The first-created effect waits for operator= to schedule it.
    if (!m_bFirstFlag) scheduleUpdateWithPriority(1);
}

void CCMyParticleSystem::setVisible(bool visible) {
    CCNode::setVisible(visible);
    for (CCParticleTechnique* technique : m_vTechniques) technique->setVisible(visible);
}

void CCMyParticleSystem::SetVisibleBeforeBoneUpdate(bool visible) {
    for (CCParticleTechnique* technique : m_vTechniques) technique->SetVisibleBeforeBoneUpdate(visible);
}

void CCMyParticleSystem::visit() {
    PerformanceModule::sharePerformance()->IncreasePSTechCount(GetNumTechniques());
    // Techniques are drawn in passes for render queue offsets -2 through 2, in list order within
    // each pass; other offsets are not visited here.
    for (int offset = -2; offset <= 2; ++offset) {
        for (size_t i = 0; i < m_vTechniques.size(); ++i) {
            if (m_vTechniques[i]->GetDiffRenderQueue() == offset) m_vTechniques[i]->visitFromPS();
        }
    }
}

bool CCMyParticleSystem::checkParticleRootVisible() {
    // Visible only if this node and every ancestor are visible.
    for (CCNode* node = this; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

const kmMat4* CCMyParticleSystem::GetCurCameraTransorm() {
    if (!m_pGameScene) return nullptr;
    CCRenderGroup* group = m_pGameScene->getRenderGroup(m_uRenderGroupID);
    // A group's custom camera is preferred over the scene camera; null without a scene or camera.
    if (group && group->isUseCustomCamera() && group->getCustomCamera())
        return &group->getCustomCamera()->getLookupMat();
    CCCamera* camera = m_pGameScene->getCamera();
    return camera ? &camera->getLookupMat() : nullptr;
}

// ----- script values

bool CCMyParticleSystem::SetAttribute(const char* name, const char* value) {
    if (!name || !value) return false;
    if (!std::strcmp(name, "cycle_total_time")) {
        SetCycleTotalTime(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "is_cycle")) {
        SetCycle(CCParticleHelper::ParseBool(value));
    } else if (!std::strcmp(name, "template_name")) {
        m_strName = value;
    } else if (!std::strcmp(name, "ps_scale")) {
        kmVec3 scale = {1, 1, 1};
        CCParticleHelper::ParseVec3(value, &scale);
        SetParticleSystemScale(scale.x, scale.y, scale.z);
    } else if (!std::strcmp(name, "scale_speed")) {
        SetScaleSpeed(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "scale_time")) {
        SetScaleTime(CCParticleHelper::ParseFloat(value));
    } else if (!std::strcmp(name, "bound")) {
        CCParticleHelper::ParseRect(value, &m_Bound);
    } else {
        // Unknown names return false; there is no base-class fallback here.
        return false;
    }
    return true;
}

bool CCMyParticleSystem::GetAttribute(const char* name, char* buffer, unsigned long size) {
    if (!name) return false;
    std::string text;
    if (!std::strcmp(name, "cycle_total_time")) {
        text = CCParticleHelper::ToString(m_fCycleTotalTime);
    } else if (!std::strcmp(name, "is_cycle")) {
        text = CCParticleHelper::ToString(m_bCycle);
    } else if (!std::strcmp(name, "template_name")) {
        text = m_strName;
    } else if (!std::strcmp(name, "ps_scale")) {
        text = CCParticleHelper::ToString(kmVec3{getScaleX(), getScaleY(), m_fScaleZ});
    } else if (!std::strcmp(name, "scale_speed")) {
        text = CCParticleHelper::ToString(m_fScaleSpeed);
    } else if (!std::strcmp(name, "scale_time")) {
        text = CCParticleHelper::ToString(m_fScaleTime);
    } else if (!std::strcmp(name, "texture_list") || !std::strcmp(name, "mesh_list") ||
               !std::strcmp(name, "emitted_ps_list") || !std::strcmp(name, "tech_name_list")) {
        // Each entry ends in "|", for example "a|b|" for two techniques. The mesh and emitter
        // lists skip renderers of other types; the texture list takes any renderer.
        for (CCParticleTechnique* technique : m_vTechniques) {
            CCParticleRenderer* renderer = technique->GetRender();
            if (!std::strcmp(name, "tech_name_list")) {
                text += technique->GetName() + "|";
            } else if (!std::strcmp(name, "texture_list")) {
                if (renderer) text += renderer->GetTextureName() + "|";
            } else if (renderer) {
                const bool mesh = !std::strcmp(name, "mesh_list");
                if (renderer->GetRendererType() != (mesh ? "Entity" : "EmittedPS")) continue;
                // Names longer than 1023 characters are truncated.
                char value[1024] = {0};
                renderer->GetAttribute(mesh ? "mesh_name" : "ps_template", value, sizeof value);
                text += std::string(value) + "|";
            }
        }
    } else {
        return false;
    }
    if (buffer && size) {
        std::strncpy(buffer, text.c_str(), size - 1);
        buffer[size - 1] = '\0';
    }
    return true;
}

void CCMyParticleSystem::ChangeTexExtension(const std::string& extension) {
    for (CCParticleTechnique* technique : m_vTechniques) {
        CCParticleRenderer* renderer = technique->GetRender();
        if (!renderer || renderer->GetTextureName().empty()) continue;
        const std::string& name = renderer->GetTextureName();
        // Everything from the last dot is replaced: "spark.png" with "pvr" becomes "spark.pvr".
        // Names with no dot, or only a leading one, are skipped.
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot == 0) continue;
        renderer->SetMaterialTexture(name.substr(0, dot) + "." + extension);
    }
}

unsigned long CCMyParticleSystem::GetTotalNum() {
    unsigned long total = 0;
    // Sum of each technique's visual particle quota.
    for (CCParticleTechnique* technique : m_vTechniques) total += technique->GetVisualParticleQuota();
    return total;
}

unsigned long CCMyParticleSystem::GetTotalActiveNum() {
    unsigned long total = 0;
    // Sum of each technique's active particle count.
    for (CCParticleTechnique* technique : m_vTechniques) total += technique->GetActiveNum();
    return total;
}

}  // namespace kite
