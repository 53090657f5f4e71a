#include "kite/doubles/StandIns.h"

#include "kite/CCEngineServices.h"
#include "kite/doubles/NodeDoubles.h"
#include "kite/doubles/TextDoubles.h"

namespace kite {
namespace doubles {

namespace {

CCEngineService PurgeOnly(void (*purge)()) {
    CCEngineService service;
    service.purge = purge;
    return service;
}

}  // namespace

void RegisterStandIns() {
    CCEngineService fonts = PurgeOnly(&CCLabelBMFont::purgeCachedData);
    fonts.trim = &CCLabelBMFont::purgeCachedData;
    CCRegisterEngineService(kCCServiceBitmapFonts, fonts);

    CCEngineService water;
    water.end = [](CCObject*) { CCWaterEffectManager::PurgeWaterEffectMgr(); };
    CCRegisterEngineService(kCCServiceWaterEffect, water);
}

}  // namespace doubles
}  // namespace kite
