#include "kite/doubles/EffectDoubles.h"

#include "kite/support/StandInRecord.h"

namespace kite {

CCSkeleton3DManager::CCSkeleton3DManager() { doubles::Note("CCSkeleton3DManager()"); }
CCSkeleton3DManager::~CCSkeleton3DManager() { doubles::Note("~CCSkeleton3DManager"); }
void CCSkeleton3DManager::update(float) { doubles::Note("CCSkeleton3DManager::update"); }

CCMeshManager::CCMeshManager() { doubles::Note("CCMeshManager()"); }
CCMeshManager::~CCMeshManager() { doubles::Note("~CCMeshManager"); }
void CCMeshManager::update(float) { doubles::Note("CCMeshManager::update"); }

namespace {
CCParticleDataManager* s_particleDataManager = nullptr;
}

CCParticleDataManager::CCParticleDataManager() { doubles::Note("CCParticleDataManager()"); }
CCParticleDataManager::~CCParticleDataManager() { doubles::Note("~CCParticleDataManager"); }

CCParticleDataManager* CCParticleDataManager::SharedParticleDataMgr() {
    if (!s_particleDataManager) s_particleDataManager = new CCParticleDataManager();
    return s_particleDataManager;
}

CCParticleDataManager* CCParticleDataManager::Existing() { return s_particleDataManager; }

void CCParticleDataManager::PurgeParticleDataMgr() {
    doubles::Note("CCParticleDataManager::PurgeParticleDataMgr");
    if (s_particleDataManager) s_particleDataManager->release();
    s_particleDataManager = nullptr;
}

void CCParticleDataManager::update(float) { doubles::Note("CCParticleDataManager::update"); }

}  // namespace kite
