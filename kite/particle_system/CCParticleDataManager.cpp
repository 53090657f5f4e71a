/*
 * Keeps the particle system's shared registries behind one lazily made instance: maps from type
 * name to emitter, affector and renderer factories, filled in the constructor; a name-keyed cache
 * of template effects; the script reader; and three root paths. Each Create call looks up a
 * factory by exact type name and passes the technique on. The script calls hand their input to the
 * reader. Templates are given up through release, while factories and the reader are deleted. Each
 * update drops at most one template whose last create time lies more than kTemplateLifeMillis
 * behind engine time.
 */
#include "kite/particle_system/CCParticleDataManager.h"

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticleAffector.h"
#include "kite/particle_system/CCParticleColourAffector.h"
#include "kite/particle_system/CCParticleDeflectorAffector.h"
#include "kite/particle_system/CCParticleForceAffectors.h"
#include "kite/particle_system/CCParticleRotationAffector.h"
#include "kite/particle_system/CCParticleScaleAffector.h"
#include "kite/particle_system/CCParticleTexAnimAffector.h"
#include "kite/particle_system/CCPathFollowerAffector.h"
#include "kite/particle_system/CCBillboardParticleRenderer.h"
#include "kite/particle_system/CCEmittedPSParticleRenderer.h"
#include "kite/particle_system/CCRibbonParticleRenderer.h"
#include "kite/particle_system/CCEntityParticleRenderer.h"
#include "kite/particle_system/CCParticleBoxEmitter.h"
#include "kite/particle_system/CCParticleCircleEmitter.h"
#include "kite/particle_system/CCParticleEmitter.h"
#include "kite/particle_system/CCParticleLineEmitter.h"
#include "kite/particle_system/CCParticlePointEmitter.h"
#include "kite/particle_system/CCParticlePositionEmitter.h"
#include "kite/particle_system/CCParticleSphereEmitter.h"
#include "kite/particle_system/CCParticleRenderer.h"
#include "kite/particle_system/CCParticleSystemReader.h"

namespace kite {

namespace {

// The shared instance: SharedParticleDataMgr makes it and PurgeParticleDataMgr clears it, while
// Existing only reads it.
CCParticleDataManager* s_particle_data_mgr = nullptr;

// Adds a forward slash unless the path is empty or already ends in either separator: "fx" becomes
// "fx/", while "fx\\" and "" come back unchanged.
std::string WithSeparator(const std::string& path) {
    if (path.empty() || path.back() == '/' || path.back() == '\\') return path;
    return path + "/";
}

// Gives null for an absent key, so callers need no end() check; the map's mapped type must accept
// nullptr.
template <class Map>
typename Map::mapped_type Find(Map& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

// Deletes the mapped object, then drops its entry; an absent key does nothing.
template <class Map>
void Erase(Map& map, const std::string& key) {
    auto it = map.find(key);
    if (it == map.end()) return;
    delete it->second;
    map.erase(it);
}

}  // namespace

// Each factory is keyed by its own GetType, so of two factories giving the same type name only the
// later one stays reachable.
CCParticleDataManager::CCParticleDataManager() : m_pReader(new CCParticleSystemReader()) {
    // The emitter, affector and renderer classes register their factories
    // here as they land, in the order of the script format's type table.
    AddEmitterFactory(new CCParticleCircleEmitterFactory());
    AddEmitterFactory(new CCParticleBoxEmitterFactory());
    AddEmitterFactory(new CCParticlePointEmitterFactory());
    AddEmitterFactory(new CCParticleLineEmitterFactory());
    AddEmitterFactory(new CCParticlePositionEmitterFactory());
    AddEmitterFactory(new CCParticleSphereEmitterFactory());
    AddAffectorFactory(new CCParticleColourAffectorFactory());
    AddAffectorFactory(new CCParticleLinearForceAffectorFactory());
    AddAffectorFactory(new CCParticleRandomiserAffectorFactory());
    AddAffectorFactory(new CCParticleRotationAffectorFactory());
    AddAffectorFactory(new CCParticleScaleAffectorFactory());
    AddAffectorFactory(new CCParticleTexAnimAffectorFactory());
    AddAffectorFactory(new CCPathFollowerAffectorFactory());
    AddAffectorFactory(new CCParticleElasticityAffectorFactory());
    AddAffectorFactory(new CCParticleDeflectorAffectorFactory());
    AddAffectorFactory(new CCParticleVortexAffectorFactory());
    AddAffectorFactory(new CCParticleSuctionAffectorFactory());
    AddRendererFactory(new CCBillboardParticleRendererFactory());
    AddRendererFactory(new CCRibbonParticleRendererFactory());
    AddRendererFactory(new CCEmittedPSParticleRendererFactory());
    AddRendererFactory(new CCEntityParticleRendererFactory());
}

// Templates are released before the factories and the reader are deleted.
CCParticleDataManager::~CCParticleDataManager() {
    DestoryAllTemplateSystem();
    for (auto& entry : m_mEmitterFactories) delete entry.second;
    for (auto& entry : m_mAffectorFactories) delete entry.second;
    for (auto& entry : m_mRendererFactories) delete entry.second;
    m_mEmitterFactories.clear();
    m_mAffectorFactories.clear();
    m_mRendererFactories.clear();
    delete m_pReader;
    m_pReader = nullptr;
}

// Makes the manager on the first call and returns the same one until PurgeParticleDataMgr runs; a
// call after a purge makes a fresh one.
CCParticleDataManager* CCParticleDataManager::SharedParticleDataMgr() {
    if (!s_particle_data_mgr) s_particle_data_mgr = new CCParticleDataManager();
    return s_particle_data_mgr;
}

CCParticleDataManager* CCParticleDataManager::Existing() { return s_particle_data_mgr; }

// The static pointer is cleared before release, so Existing already returns null while the manager
// is being released; a second purge finds null and returns.
void CCParticleDataManager::PurgeParticleDataMgr() {
    if (!s_particle_data_mgr) return;
    CCParticleDataManager* manager = s_particle_data_mgr;
    s_particle_data_mgr = nullptr;
    manager->release();
}

// The start hook makes or reuses the shared manager and the end hook purges it, so the director's
// start and end bracket its life.
void CCParticleDataManager::RegisterWithDirector() {
    CCEngineService service;
    service.start = [](CCDirector*) -> CCObject* { return SharedParticleDataMgr(); };
    service.end = [](CCObject*) { PurgeParticleDataMgr(); };
    CCRegisterEngineService(kCCServiceParticleData, service);
}

// ----- factories

void CCParticleDataManager::AddEmitterFactory(CCParticleEmitterFactory* factory) {
    // A null factory is ignored; a non-null one overwrites any entry with the same type name.
    if (factory) m_mEmitterFactories[factory->GetType()] = factory;
}

void CCParticleDataManager::AddAffectorFactory(CCParticleAffectorFactory* factory) {
    if (factory) m_mAffectorFactories[factory->GetType()] = factory;
}

void CCParticleDataManager::AddRendererFactory(CCParticleRendererFactory* factory) {
    if (factory) m_mRendererFactories[factory->GetType()] = factory;
}

CCParticleEmitterFactory* CCParticleDataManager::GetEmitterFactory(const std::string& type) {
    return Find(m_mEmitterFactories, type);
}

CCParticleAffectorFactory* CCParticleDataManager::GetAffectorFactory(const std::string& type) {
    return Find(m_mAffectorFactories, type);
}

CCParticleRendererFactory* CCParticleDataManager::GetRendererFactory(const std::string& type) {
    return Find(m_mRendererFactories, type);
}

void CCParticleDataManager::DestroyEmitterFactory(const std::string& type) { Erase(m_mEmitterFactories, type); }

void CCParticleDataManager::DestroyAffectorFactory(const std::string& type) { Erase(m_mAffectorFactories, type); }

void CCParticleDataManager::DestoryRendererFactory(const std::string& type) { Erase(m_mRendererFactories, type); }

// Null when no factory matches the type; otherwise whatever the factory builds for the given
// technique.
CCParticleEmitter* CCParticleDataManager::CreateEmitter(const std::string& type, CCParticleTechnique* technique) {
    CCParticleEmitterFactory* factory = GetEmitterFactory(type);
    return factory ? factory->CreateEmitter(technique) : nullptr;
}

CCParticleAffector* CCParticleDataManager::CreateAffector(const std::string& type, CCParticleTechnique* technique) {
    CCParticleAffectorFactory* factory = GetAffectorFactory(type);
    return factory ? factory->CreateAffector(technique) : nullptr;
}

CCParticleRenderer* CCParticleDataManager::CreateRenderer(const std::string& type, CCParticleTechnique* technique) {
    CCParticleRendererFactory* factory = GetRendererFactory(type);
    return factory ? factory->CreateRenderer(technique) : nullptr;
}

// ----- templates

CCMyParticleSystem* CCParticleDataManager::GetTemplate(const std::string& name) { return Find(m_mTemplates, name); }

bool CCParticleDataManager::IsParticleTemplateExist(const std::string& name) {
    return m_mTemplates.count(name) != 0;
}

// An empty name or a name already cached returns null, so an existing template is never
// overwritten.
CCMyParticleSystem* CCParticleDataManager::CreateTemplate(const std::string& name) {
    if (name.empty() || IsParticleTemplateExist(name)) return nullptr;
    CCMyParticleSystem* effect = new CCMyParticleSystem(name);
    m_mTemplates[name] = effect;
    return effect;
}

// The entry is erased before release, so the map never holds an effect that has already been
// released.
void CCParticleDataManager::DestoryTemplate(const std::string& name) {
    auto it = m_mTemplates.find(name);
    if (it == m_mTemplates.end()) return;
    CCMyParticleSystem* effect = it->second;
    m_mTemplates.erase(it);
    effect->release();
}

// Swapping into a local first leaves m_mTemplates empty while the releases run, and each effect is
// released once.
void CCParticleDataManager::DestoryAllTemplateSystem() {
    std::map<std::string, CCMyParticleSystem*> templates;
    templates.swap(m_mTemplates);
    for (auto& entry : templates) entry.second->release();
}

// Unsigned subtraction keeps the age right across a wrap of the engine clock: last 4294967000 and
// now 704 give 1000 ms. With the limit at 10000, an age of 10001 drops the template and exactly
// 10000 keeps it. The return right after erase is needed because erase invalidates the iterator,
// and it limits the work to the first expired template in name order.
void CCParticleDataManager::update(float) {
    const uint32_t now = CCDirector::sharedDirector()->getEngTimeI();
    for (auto it = m_mTemplates.begin(); it != m_mTemplates.end(); ++it) {
        if (static_cast<uint32_t>(now - it->second->GetLastCreateTime()) > kTemplateLifeMillis) {
            CCMyParticleSystem* effect = it->second;
            m_mTemplates.erase(it);
            effect->release();
            return;
        }
    }
}

// ----- scripts

CCMyParticleSystem* CCParticleDataManager::ParseScript(const std::string& path) {
    // Each script call gives null, or does nothing, when there is no reader.
    return m_pReader ? m_pReader->ParseFile(path) : nullptr;
}

CCMyParticleSystem* CCParticleDataManager::ParseScriptWithData(const char* text, unsigned long length,
                                                               const std::string& name) {
    return m_pReader ? m_pReader->ParseBuffer(text, name, length) : nullptr;
}

CCMyParticleSystem* CCParticleDataManager::ParseScript(engine_sdk::TiXmlDocument* document, const std::string& name) {
    return m_pReader ? m_pReader->ParseScript(document, name) : nullptr;
}

void CCParticleDataManager::SaveScript(CCMyParticleSystem* effect, const std::string& path) {
    if (m_pReader) m_pReader->SaveScript(effect, path);
}

// ----- roots

void CCParticleDataManager::SetScriptRootPath(const std::string& path) { m_strScriptRootPath = WithSeparator(path); }

// Each root setter stores the path through WithSeparator, so a file name can be appended directly;
// an empty path stays empty.
void CCParticleDataManager::SetMeshRootPath(const std::string& path) { m_strMeshRootPath = WithSeparator(path); }

void CCParticleDataManager::SetTextureRootPath(const std::string& path) { m_strTextureRootPath = WithSeparator(path); }

}  // namespace kite
