// Stand-in double of the particle data manager, until particle effects
// land. It records what the director does to it (see
// kite/support/StandInRecord.h).
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

// mempool-roster: stand-in double
class CCParticleDataManager : public CCObject {
public:
    static CCParticleDataManager* SharedParticleDataMgr();
    // Destroys the manager if it exists.
    static void PurgeParticleDataMgr();
    void update(float dt) override;
    ~CCParticleDataManager() override;

private:
    CCParticleDataManager();
};

}  // namespace kite
