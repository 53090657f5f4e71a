// The effect grid a node draws through, a stand-in until grid effects land:
// off until a test switches it on, it records its draws (see
// kite/support/StandInRecord.h) and draws nothing.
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
