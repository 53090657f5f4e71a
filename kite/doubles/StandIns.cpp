#include "kite/doubles/StandIns.h"

#include "kite/CCEngineServices.h"
#include "kite/doubles/NodeDoubles.h"

namespace kite {
namespace doubles {

void RegisterStandIns() {
    CCEngineService water;
    water.end = [](CCObject*) { CCWaterEffectManager::PurgeWaterEffectMgr(); };
    CCRegisterEngineService(kCCServiceWaterEffect, water);
}

}  // namespace doubles
}  // namespace kite
