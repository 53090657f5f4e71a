// CCParticleDataManager: the one registry of the effect system.
//  - the factories that make emitters, affectors and renderers from the type
//    names of effect scripts (type names compare exactly);
//  - the cache of template effects by script name, from which effects are
//    cloned; a template unused for more than 10 s of engine time is dropped,
//    at most one a frame, the first in name order;
//  - the three root paths (scripts, meshes, textures), each ending in a
//    separator unless empty;
//  - the script reader, reached through it.
//
// The director runs it as its particle-data service once RegisterWithDirector
// has filled that slot: made on the director's start, updated at the system
// priority, purged at its end. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "kite/cocoa/CCObject.h"
#include "kite/particle_system/EngineSdkXml.h"

namespace kite {

class CCMyParticleSystem;
class CCParticleAffector;
class CCParticleAffectorFactory;
class CCParticleEmitter;
class CCParticleEmitterFactory;
class CCParticleRenderer;
class CCParticleRendererFactory;
class CCParticleSystemReader;
class CCParticleTechnique;

class CCParticleDataManager : public CCObject {
public:
    // Templates older than this (engine milliseconds) are dropped.
    static const uint32_t kTemplateLifeMillis = 10000;

    static CCParticleDataManager* SharedParticleDataMgr();
    static void PurgeParticleDataMgr();
    // The shared manager when one exists, else null: for callers that only
    // clear what is there (the update flow's stop) and must not make one.
    static CCParticleDataManager* Existing();
    // Fills the director's particle-data slot (kite/CCEngineServices.h).
    // Called by the application's launch before the director is made.
    static void RegisterWithDirector();

    ~CCParticleDataManager() override;

    // ----- factories: a second factory of a name replaces the first, which
    // is not deleted (its owner keeps it).
    void AddEmitterFactory(CCParticleEmitterFactory* factory);
    void AddAffectorFactory(CCParticleAffectorFactory* factory);
    void AddRendererFactory(CCParticleRendererFactory* factory);
    CCParticleEmitterFactory* GetEmitterFactory(const std::string& type);
    CCParticleAffectorFactory* GetAffectorFactory(const std::string& type);
    CCParticleRendererFactory* GetRendererFactory(const std::string& type);
    void DestroyEmitterFactory(const std::string& type);
    void DestroyAffectorFactory(const std::string& type);
    void DestoryRendererFactory(const std::string& type);
    // Null for a type without factory.
    CCParticleEmitter* CreateEmitter(const std::string& type, CCParticleTechnique* technique);
    CCParticleAffector* CreateAffector(const std::string& type, CCParticleTechnique* technique);
    CCParticleRenderer* CreateRenderer(const std::string& type, CCParticleTechnique* technique);

    // ----- templates
    CCMyParticleSystem* GetTemplate(const std::string& name);
    bool IsParticleTemplateExist(const std::string& name);
    // A new template owned by the manager; null for an empty or taken name.
    CCMyParticleSystem* CreateTemplate(const std::string& name);
    void DestoryTemplate(const std::string& name);
    void DestoryAllTemplateSystem();
    size_t GetTemplateCount() const { return m_mTemplates.size(); }
    // Drops the first expired template in name order.
    void update(float dt) override;

    // ----- scripts
    CCMyParticleSystem* ParseScript(const std::string& path);
    CCMyParticleSystem* ParseScriptWithData(const char* text, unsigned long length, const std::string& name);
    CCMyParticleSystem* ParseScript(engine_sdk::TiXmlDocument* document, const std::string& name);
    void SaveScript(CCMyParticleSystem* effect, const std::string& path);

    // ----- roots
    void SetScriptRootPath(const std::string& path);
    void SetMeshRootPath(const std::string& path);
    void SetTextureRootPath(const std::string& path);
    const std::string& GetScriptRootPath() const { return m_strScriptRootPath; }
    const std::string& GetMeshRootPath() const { return m_strMeshRootPath; }
    const std::string& GetTextureRootPath() const { return m_strTextureRootPath; }

private:
    CCParticleDataManager();

    std::map<std::string, CCMyParticleSystem*> m_mTemplates;
    std::map<std::string, CCParticleEmitterFactory*> m_mEmitterFactories;
    std::map<std::string, CCParticleAffectorFactory*> m_mAffectorFactories;
    std::map<std::string, CCParticleRendererFactory*> m_mRendererFactories;
    CCParticleSystemReader* m_pReader;
    std::string m_strTextureRootPath;
    std::string m_strMeshRootPath;
    std::string m_strScriptRootPath;
};

}  // namespace kite
