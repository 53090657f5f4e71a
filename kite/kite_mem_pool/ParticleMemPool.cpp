// Pools of the effect system's classes. Effects are made and dropped as the
// world and the screens show them, so they and their renderers come from
// pools of their own.
#include "enginesrc/common/memory/classmempool.h"
#include "kite/particle_system/CCBillboardParticleRenderer.h"
#include "kite/particle_system/CCEmittedPSParticleRenderer.h"
#include "kite/particle_system/CCEntityParticleRenderer.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCRibbonParticleRenderer.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCMyParticleSystem, 8);
KITE_MEM_POOL_DEFINE(CCBillboardParticleRenderer, 8);
KITE_MEM_POOL_DEFINE(CCRibbonParticleRenderer, 8);
KITE_MEM_POOL_DEFINE(CCEmittedPSParticleRenderer, 8);
KITE_MEM_POOL_DEFINE(CCEntityParticleRenderer, 8);

}  // namespace kite
