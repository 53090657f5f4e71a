// The base of scene transitions, the least class until transitions land: a
// plain scene the director recognises by its type.
#pragma once

#include "kite/layers_scenes_transitions_nodes/CCScene.h"

namespace kite {

// The base of scene transitions; the director recognises it by type.
// mempool-roster: stand-in double
class CCTransitionScene : public CCScene {
public:
    static CCTransitionScene* create();
};

}  // namespace kite
