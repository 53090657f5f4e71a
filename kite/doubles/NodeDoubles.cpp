/*
 * Purging the water-effect manager only notes the call in the record.
 */
#include "kite/doubles/NodeDoubles.h"

#include "kite/support/StandInRecord.h"

namespace kite {

void CCWaterEffectManager::PurgeWaterEffectMgr() { doubles::Note("CCWaterEffectManager::PurgeWaterEffectMgr"); }

}  // namespace kite
