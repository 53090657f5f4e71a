// Stand-in double of the water-effect manager the director purges, until the
// two-dimensional scene nodes land (see kite/support/StandInRecord.h).
#pragma once

namespace kite {

// mempool-roster: stand-in double
class CCWaterEffectManager {
public:
    static void PurgeWaterEffectMgr();
};

}  // namespace kite
