#include "kite/doubles/EffectDoubles.h"

#include "kite/support/StandInRecord.h"

namespace kite {

CCSkeleton3DManager::CCSkeleton3DManager() { doubles::Note("CCSkeleton3DManager()"); }
CCSkeleton3DManager::~CCSkeleton3DManager() { doubles::Note("~CCSkeleton3DManager"); }
void CCSkeleton3DManager::update(float) { doubles::Note("CCSkeleton3DManager::update"); }

CCMeshManager::CCMeshManager() { doubles::Note("CCMeshManager()"); }
CCMeshManager::~CCMeshManager() { doubles::Note("~CCMeshManager"); }
void CCMeshManager::update(float) { doubles::Note("CCMeshManager::update"); }

}  // namespace kite
