// The push button's types: its body is CCPushButtonBase.inl, instantiated
// here for nine-slice backgrounds; its pool is in extensions/mem_pool, the
// scale action's here.
#include "extensions/GUI/CCControlExtension/CCControlButton.h"

#include "extensions/GUI/CCControlExtension/CCPushButtonBase.inl"

KITE_MEM_POOL_DEFINE(CCButtonScaleAction, 8);

CCButtonScaleAction* CCButtonScaleAction::create(int event, kite::CCTouch* touch, float duration, float scale) {
    CCButtonScaleAction* action = new CCButtonScaleAction();
    action->initWithDuration(event, touch, duration, scale);
    action->autorelease();
    return action;
}

namespace kite {
namespace extension {

const char* const CCControlButton::TypeName = "CCControlButton";

CCControlButton::CCControlButton() { m_pszTypeName = TypeName; }

template class PushButtonBase<CCControlButton, CCScale9Sprite, CCButtonScaleAction>;

}  // namespace extension
}  // namespace kite

template class kite::extension::ButtonScaleActionBase<kite::extension::CCControlButton>;
