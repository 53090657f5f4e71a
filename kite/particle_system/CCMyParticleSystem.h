// CCMyParticleSystem: one visible particle effect, a node that owns an
// ordered list of techniques, runs them every frame, loops or ends after a
// time-out (then tells a Lua handler), and places its techniques in the
// render groups of a game scene.
//
// Two kinds share the class: templates, built from a parsed script and kept
// by the data manager under their name (never shown, never scheduled), and
// instances, copies of a template that are scheduled and placed. Create
// clones a cached template at once, or makes an empty instance and asks the
// resource service for "<script root><name>.xml"; the instance fills itself
// when the script arrives.
//
// Render groups: a technique draws in the effect's group shifted by its
// queue offset ("diff_group_id"; -1, 0 and 1 keep the group and only sort
// behind or in front). Groups 89 to 121 are interface groups: the
// techniques go under the group's container node (tag 8877), which keeps
// their order; others go into the group directly. Techniques whose group is
// 88 to 122, or of an effect that forces it, are drawn from the effect's own
// visit instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/kazmath/aabb.h"
#include "kite/kazmath/mat4.h"
#include "kite/kazmath/quaternion.h"
#include "kite/particle_system/EngineSdkXml.h"

namespace kite {

class CCGameScene;
class CCParticleTechnique;

class CCMyParticleSystem : public CCNode {
public:
    static constexpr float DEFAULT_CYCLETIME = 3.0f;
    // The tag of the container node in interface groups.
    static const int kGroupContainerTag = 8877;

    KITE_MEM_POOL_DECLARE();

    explicit CCMyParticleSystem(const std::string& name);
    ~CCMyParticleSystem() override;

    // ----- creation and loading
    static CCMyParticleSystem* Create(const std::string& name, CCGameScene* scene);
    static CCMyParticleSystem* CopyData(CCMyParticleSystem* source, CCGameScene* scene);
    static CCMyParticleSystem* ParticleWithFile(const std::string& path, CCGameScene* scene);
    static CCMyParticleSystem* ParticleWithFileBuffer(const char* text, unsigned long length,
                                                      CCMyParticleSystem* effect);
    static CCMyParticleSystem* ParticleWithDocument(engine_sdk::TiXmlDocument* document,
                                                    CCMyParticleSystem* effect);
    void AssociateCustomPS(const std::string& path);
    void OnXmlFileFinish(const char* data, unsigned long length);
    void OnXmlFileFinish(engine_sdk::TiXmlDocument* document);
    // The script's load ended without a script: the effect stays empty.
    void OnXmlFileFailed() { m_bLoading = false; }
    CCMyParticleSystem& operator=(const CCMyParticleSystem& source);

    // ----- techniques
    CCParticleTechnique* CreateTechnique();
    CCParticleTechnique* CreateTechnique(CCParticleTechnique* source);
    unsigned int GetNumTechniques() const { return static_cast<unsigned int>(m_vTechniques.size()); }
    CCParticleTechnique* GetTechnique(unsigned int index) { return m_vTechniques[index]; }
    int GetIndexTechnique(const std::string& name);
    bool DestoryTechnique(unsigned int index);
    void DestroyAllTechniques();
    bool InsertTechnique(unsigned int from, unsigned int to);

    // ----- playback and timing
    void update(float dt) override;
    void UpdateAllTechnique(float time);
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_bEnabled; }
    void SetCycle(bool cycle);
    bool IsCycle() const { return m_bCycle; }
    void SetCycleCustom(bool cycle);
    void ReSetCycle();
    void SetCycleTotalTime(float seconds);
    float GetCycleTotalTime() const { return m_fCycleTotalTime; }
    void SetTimeOut(float seconds) { m_fTimeOut = seconds; }
    float GetTimeOut() const { return m_fTimeOut; }
    void SetLoopTime(float factor) { m_fTimeOut = factor * m_fCycleTotalTime; }
    void SetScaleTime(float scale);
    float GetScaleTime() const { return m_fScaleTime; }
    void SetScaleSpeed(float scale);
    float GetScaleSpeed() const { return m_fScaleSpeed; }
    void ResetData();
    void SetStopEmitted(bool stop);
    void SetLocalSpace(bool local);
    void SetPlayEndListener(int handler);
    // Gives the handler back to the script engine and forgets it.
    void ClearPlayEndListener();
    int GetPlayEndListener() const { return m_nPlayEndHandler; }
    float GetSinceStartTime() const { return m_fElapsed; }

    // ----- transform and placement
    using CCNode::setPosition;
    void setPosition(float x, float y, float z);
    void SetRotation(const kmQuaternion& rotation);
    void SetZRotation(float radians);
    void SetParticleSystemScale(float x, float y, float z);
    float GetScaleZ() const { return m_fScaleZ; }
    const kmMat4& GetWorldMatrix() const { return m_WorldMatrix; }
    const kmAABB& GetSapAABB() const { return m_SapAABB; }
    const CCRect& GetCustomBox() const { return m_Bound; }
    virtual void _updateFromParent(bool unused);
    void SetWorldTransform(const kmMat4& matrix);
    void SetRenderGroupID(int id);
    int GetRenderGroupID() const { return m_uRenderGroupID; }
    void SetGameScene(CCGameScene* scene) { m_pGameScene = scene; }
    CCGameScene* GetGameScene() const { return m_pGameScene; }
    void AddToCustomCCNode(CCNode* node);
    void setVisible(bool visible) override;
    void SetVisibleBeforeBoneUpdate(bool visible) override;
    void visit() override;
    bool checkParticleRootVisible();
    const kmMat4* GetCurCameraTransorm();
    virtual void SetForceDrawFromPs(bool force) { m_bForceDrawFromPs = force; }
    virtual bool IsForceDrawFromPs() const { return m_bForceDrawFromPs; }

    // ----- script values
    bool SetAttribute(const char* name, const char* value);
    bool GetAttribute(const char* name, char* buffer, unsigned long size);
    void ChangeTexExtension(const std::string& extension);
    unsigned long GetTotalNum();
    unsigned long GetTotalActiveNum();
    void SetIsTemplate(bool isTemplate) { m_bIsTemplate = isTemplate; }
    bool IsTemplate() const { return m_bIsTemplate; }
    void SetLoadFinish(bool finished) { m_bLoadFinished = finished; }
    bool IsLoadFinish() const { return m_bLoadFinished; }
    bool IsLoading() const { return m_bLoading; }
    void SetFirstFlag(bool first) { m_bFirstFlag = first; }
    void UpdateLastCreateTime(uint32_t ms) { m_uLastCreateTime = ms; }
    uint32_t GetLastCreateTime() const { return m_uLastCreateTime; }
    const std::string& GetTemplateName() const { return m_strName; }

private:
    // Puts one technique of an instance into its group (or the group's
    // container).
    void PlaceTechnique(CCParticleTechnique* technique);
    void ReleaseTechnique(CCParticleTechnique* technique);

    std::string m_strName;
    int m_nPlayEndHandler;
    CCRect m_Bound;
    kmAABB m_SapAABB;
    kmMat4 m_LocalMatrix;
    kmMat4 m_WorldMatrix;
    kmQuaternion m_Rotation;
    std::vector<CCParticleTechnique*> m_vTechniques;
    float m_fTimeOut;
    float m_fCycleTotalTime;
    float m_fScaleTime;
    float m_fScaleSpeed;
    float m_fScaleZ;
    float m_fElapsed;
    uint8_t m_uRenderGroupID;
    bool m_bEnabled;
    bool m_bIsTemplate;
    bool m_bCycle;
    bool m_bCustomCycleValue;
    bool m_bCustomCycleSet;
    uint64_t m_uLoadHandle;
    bool m_bLoading;
    bool m_bLoadFinished;
    bool m_bFirstFlag;
    bool m_bForceDrawFromPs;
    bool m_bWorldLocked;
    uint32_t m_uLastCreateTime;
    CCGameScene* m_pGameScene;  // not owned
};

}  // namespace kite
