// CCControlButton: the interface's push button, with nine-slice backgrounds
// (CCScale9Sprite, or CCScale9SpriteUI whose image arrives later), and
// CCButtonScaleAction, the end of its release bounce that delivers the
// touch-up event. The button's behaviour is PushButtonBase's
// (CCPushButtonBase.h); the sprite button is its twin with plain sprites.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlExtension/CCPushButtonBase.h"

namespace kite {
namespace extension {
class CCControlButton;
}
}  // namespace kite

// Delivers only to a CCControlButton.
class CCButtonScaleAction : public kite::extension::ButtonScaleActionBase<kite::extension::CCControlButton> {
public:
    KITE_MEM_POOL_DECLARE();
    // Autoreleased; the initialisation's result is not looked at.
    static CCButtonScaleAction* create(int event, kite::CCTouch* touch, float duration, float scale);
};

namespace kite {
namespace extension {

class CCControlButton : public PushButtonBase<CCControlButton, CCScale9Sprite, CCButtonScaleAction> {
public:
    static const char* const TypeName;
    KITE_MEM_POOL_DECLARE();
    CCControlButton();
};

extern template class PushButtonBase<CCControlButton, CCScale9Sprite, CCButtonScaleAction>;

}  // namespace extension
}  // namespace kite

extern template class kite::extension::ButtonScaleActionBase<kite::extension::CCControlButton>;
