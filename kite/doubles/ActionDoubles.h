// Stand-in double of the action manager, until actions land. It records what
// the director does to it (see Record.h) and runs no actions.
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

// mempool-roster: stand-in double
class CCActionManager : public CCObject {
public:
    CCActionManager();
    ~CCActionManager() override;
    void update(float dt) override;
};

}  // namespace kite
