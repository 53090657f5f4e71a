#include "kite/actions/CCAction.h"

namespace kite {

CCAction* CCAction::create() {
    CCAction* action = new CCAction();
    action->autorelease();
    return action;
}

}  // namespace kite
