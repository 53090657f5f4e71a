// CCControlSpriteButton: the push button with plain sprites as backgrounds
// (CCSprite, or CCSpriteUI whose image arrives later), sized by their
// content size, and CCSpriteButtonScaleAction, the end of its release
// bounce. Everything else is the push button's (CCPushButtonBase.h).
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlExtension/CCPushButtonBase.h"

namespace kite {
namespace extension {
class CCControlSpriteButton;
}
}  // namespace kite

// Delivers only to a CCControlSpriteButton.
class CCSpriteButtonScaleAction
    : public kite::extension::ButtonScaleActionBase<kite::extension::CCControlSpriteButton> {
public:
    KITE_MEM_POOL_DECLARE();
    // Autoreleased; the initialisation's result is not looked at.
    static CCSpriteButtonScaleAction* create(int event, kite::CCTouch* touch, float duration, float scale);
};

namespace kite {
namespace extension {

class CCControlSpriteButton : public PushButtonBase<CCControlSpriteButton, CCSprite, CCSpriteButtonScaleAction> {
public:
    static const char* const TypeName;
    KITE_MEM_POOL_DECLARE();
    CCControlSpriteButton();
};

extern template class PushButtonBase<CCControlSpriteButton, CCSprite, CCSpriteButtonScaleAction>;

}  // namespace extension
}  // namespace kite

extern template class kite::extension::ButtonScaleActionBase<kite::extension::CCControlSpriteButton>;
