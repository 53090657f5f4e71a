// Stand-in doubles of the skeleton and mesh managers, until meshes land. They record what the director does to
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

}  // namespace kite
