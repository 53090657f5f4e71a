// CCScene: the root of what the director shows.
//
// The director makes a scene running with onEnter, onEnterTransitionDidFinish
// and then resetSap; the game scene overrides resetSap. A scene carries the
// flag that its touch numbering by draw order must be renewed: a new scene
// starts dirty, and any node that adds or reorders a child marks the running
// scene. The numbering itself grows here with the layers.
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

    virtual void setPriorityDirty(bool dirty) { m_bPriorityDirty = dirty; }
    virtual bool isPriorityDirty() const { return m_bPriorityDirty; }
    virtual void resetSap() {}

protected:
    bool m_bPriorityDirty;
};

}  // namespace kite
