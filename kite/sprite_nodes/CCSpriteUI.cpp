#include "kite/sprite_nodes/CCSpriteUI.h"

namespace kite {

CCSpriteUI* CCSpriteUI::createWithResCSpriteLoader(const char* resName, const char* imageName) {
    if (!resName || !imageName) return nullptr;
    CCSpriteUI* sprite = new CCSpriteUI();
    sprite->init();
    sprite->m_pszTypeName = "CCSpriteUI";
    sprite->m_resName = resName;
    sprite->m_imageName = imageName;
    sprite->autorelease();
    return sprite;
}

}  // namespace kite
