/*
 * Keeps one particle data manager, made on first request, and notes its construction, destruction,
 * purge and each update in the call record.
 */
#include "kite/doubles/EffectDoubles.h"

#include "kite/support/StandInRecord.h"

namespace kite {

namespace {
CCParticleDataManager* s_particleDataManager = nullptr;
}

CCParticleDataManager::CCParticleDataManager() { doubles::Note("CCParticleDataManager()"); }
CCParticleDataManager::~CCParticleDataManager() { doubles::Note("~CCParticleDataManager"); }

CCParticleDataManager* CCParticleDataManager::SharedParticleDataMgr() {
    // After a purge the next call builds a fresh manager, noting its construction again.
    if (!s_particleDataManager) s_particleDataManager = new CCParticleDataManager();
    return s_particleDataManager;
}

void CCParticleDataManager::PurgeParticleDataMgr() {
    doubles::Note("CCParticleDataManager::PurgeParticleDataMgr");
    // The singleton's reference is given up with release and the pointer forgotten.
    if (s_particleDataManager) s_particleDataManager->release();
    s_particleDataManager = nullptr;
}

void CCParticleDataManager::update(float) { doubles::Note("CCParticleDataManager::update"); }

}  // namespace kite
