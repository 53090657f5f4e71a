// CCScene: the root of what the director shows.
//
// The director makes a scene running with onEnter, onEnterTransitionDidFinish
// and then resetSap; the game scene overrides resetSap. The touch numbering by
// draw order grows here with the layers.
#pragma once

#include "kite/base_nodes/CCNode.h"

namespace kite {

class CCScene : public CCNode {
public:
    CCScene();
    ~CCScene() override;

    static CCScene* create();
    // The scene covers the director's window.
    bool init() override;

    virtual void resetSap() {}
};

}  // namespace kite
