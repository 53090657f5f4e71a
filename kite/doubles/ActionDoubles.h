// Stand-in double of the effect grid, until grids land. The grid is off
// until a test switches it on, and records its draws (see Record.h).
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCNode;

// mempool-roster: stand-in double
class CCGridBase : public CCObject {
public:
    static CCGridBase* create();
    bool isActive() const { return m_bActive; }
    void setActive(bool active) { m_bActive = active; }
    // Noted as "CCGridBase::beforeDraw" and "CCGridBase::afterDraw".
    void beforeDraw();
    void afterDraw(CCNode* pTarget);

private:
    CCGridBase() {}
    bool m_bActive = false;
};

}  // namespace kite
