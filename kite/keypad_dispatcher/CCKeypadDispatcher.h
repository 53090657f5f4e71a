// CCKeypadDispatcher: delivers the back and menu keys to keypad delegates.
//
// The director creates one at start and releases it when it ends. On Linux
// nothing sends key messages; registration grows here with the input layer.
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCKeypadDispatcher : public CCObject {
public:
    CCKeypadDispatcher();
    ~CCKeypadDispatcher() override;
};

}  // namespace kite
