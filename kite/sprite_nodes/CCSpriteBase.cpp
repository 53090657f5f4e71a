/*
 * Keeps one registered maker function; createWithTexture calls it, or returns null when none is
 * registered.
 */
#include "kite/sprite_nodes/CCSpriteBase.h"

namespace kite {

namespace {
CCSpriteBase::Maker s_maker = nullptr;
}  // namespace

CCSpriteBase* CCSpriteBase::createWithTexture(CCTextureBase* texture) {
    return s_maker ? s_maker(texture) : nullptr;
}

void CCSpriteBase::setMaker(Maker maker) { s_maker = maker; }

}  // namespace kite
