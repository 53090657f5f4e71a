// CCScene: the root of what the director shows.
//
// The director makes a scene running with onEnter, onEnterTransitionDidFinish
// and then resetSap; the game scene overrides resetSap.
//
// A scene also numbers the touch-receiving layers by draw order. Whenever the
// tree changes (a node adds or reorders a child) the running scene is marked
// dirty; during its next visit every touch-enabled layer, as the visit reaches
// it, takes getPriorityNumber() as its touch priority:
//
//   counter 2147483647 -> first layer drawn 2147483646
//                         next layer drawn  2147483645 ...
//
// so the layer drawn last, the one on top, holds the smallest number and is
// offered a touch first. After the visit the counter is back at 2147483647
// and the flag off: numbers stay until the tree changes again. A new scene
// starts dirty. Only the director's running scene hands out numbers; layers
// drawn elsewhere (a scene rendered into a texture) ask the running scene.
//
// Main thread only.
#pragma once

#include <climits>

#include "kite/base_nodes/CCNode.h"

namespace kite {

class CCScene : public CCNode {
public:
    CCScene();
    ~CCScene() override;

    static CCScene* create();
    static CCScene* node() { return create(); }
    // The scene covers the director's window.
    bool init() override;

    // The node's visit, then the numbering is reset.
    void visit() override;

    virtual void setPriorityDirty(bool dirty) { m_bPriorityDirty = dirty; }
    virtual bool isPriorityDirty() const { return m_bPriorityDirty; }
    // The next number of the current pass: 2147483646 first after a reset.
    virtual int getPriorityNumber();
    virtual void resetSap() {}
    // The director hands over differently to and from a transition.
    virtual bool isTransition() const { return false; }

protected:
    // Ends a numbering pass: the counter starts over and the flag is off.
    void resetPriorityNumbering();

    bool m_bPriorityDirty;
    int m_nPriorityCounter;
};

}  // namespace kite
