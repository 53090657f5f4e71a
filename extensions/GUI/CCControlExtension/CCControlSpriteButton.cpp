// The sprite button's types: its body is CCPushButtonBase.inl, instantiated
// here for plain sprite backgrounds; its pool is in extensions/mem_pool, the
// scale action's here.
#include "extensions/GUI/CCControlExtension/CCControlSpriteButton.h"

#include "extensions/GUI/CCControlExtension/CCPushButtonBase.inl"

KITE_MEM_POOL_DEFINE(CCSpriteButtonScaleAction, 8);

CCSpriteButtonScaleAction* CCSpriteButtonScaleAction::create(int event, kite::CCTouch* touch, float duration,
                                                             float scale) {
    CCSpriteButtonScaleAction* action = new CCSpriteButtonScaleAction();
    action->initWithDuration(event, touch, duration, scale);
    action->autorelease();
    return action;
}

namespace kite {
namespace extension {

const char* const CCControlSpriteButton::TypeName = "CCControlSpriteButton";

CCControlSpriteButton::CCControlSpriteButton() { m_pszTypeName = TypeName; }

template class PushButtonBase<CCControlSpriteButton, CCSprite, CCSpriteButtonScaleAction>;

}  // namespace extension
}  // namespace kite

template class kite::extension::ButtonScaleActionBase<kite::extension::CCControlSpriteButton>;
