// The action as the node and its manager see it, a stand-in until actions
// land: an object with a tag that the action manager keeps per target. It
// never steps.
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

enum {
    kCCActionTagInvalid = -1,
};

// mempool-roster: stand-in double
class CCAction : public CCObject {
public:
    static CCAction* create();
    int getTag() const { return m_nTag; }
    void setTag(int tag) { m_nTag = tag; }
    // The class name scripts see the action under; each action class that
    // scripts can reach answers with its own.
    virtual const char* getActionType() const { return "CCAction"; }

private:
    CCAction() {}
    int m_nTag = kCCActionTagInvalid;
};

}  // namespace kite
