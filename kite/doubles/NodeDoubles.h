// Stand-in doubles of the scene transition and the water-effect manager,
// until the two-dimensional scene nodes land (see Record.h).
#pragma once

#include "kite/layers_scenes_transitions_nodes/CCScene.h"

namespace kite {

// The base of scene transitions; the director recognises it by type.
// mempool-roster: stand-in double
class CCTransitionScene : public CCScene {
public:
    static CCTransitionScene* create();
};

// mempool-roster: stand-in double
class CCWaterEffectManager {
public:
    static void PurgeWaterEffectMgr();
};

}  // namespace kite
