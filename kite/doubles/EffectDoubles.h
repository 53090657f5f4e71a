// Stand-in doubles of the skeleton, mesh and particle data managers, until
// particle effects and meshes land. They record what the director does to
// them (see
// kite/support/StandInRecord.h).
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

// mempool-roster: stand-in double
class CCSkeleton3DManager : public CCObject {
public:
    CCSkeleton3DManager();
    ~CCSkeleton3DManager() override;
    void update(float dt) override;
};

// mempool-roster: stand-in double
class CCMeshManager : public CCObject {
public:
    CCMeshManager();
    ~CCMeshManager() override;
    void update(float dt) override;
};

// mempool-roster: stand-in double
class CCParticleDataManager : public CCObject {
public:
    static CCParticleDataManager* SharedParticleDataMgr();
    // Destroys the manager if it exists.
    static void PurgeParticleDataMgr();
    // The shared manager when one exists (the update flow's Stop must not
    // make one).
    static CCParticleDataManager* Existing();
    // Drops the effect templates; counted for the update flow's tests.
    void DestoryAllTemplateSystem() { ++destroyedTemplates; }
    int destroyedTemplates = 0;
    void update(float dt) override;
    ~CCParticleDataManager() override;

private:
    CCParticleDataManager();
};

}  // namespace kite
