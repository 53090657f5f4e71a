/*
 * Creation, binding and load completion of the interface sprite. Each create function deletes the
 * object when its init fails and autoreleases it otherwise. initWithResCspriteLoader replaces any
 * loader with an animation loader that carries a SpriteUILoadCallback. When the package arrives,
 * the callback finds the animation's first frame and passes it to OnTextureFinish, which shows it
 * and then notifies the CCUIResUser waiters.
 */
#include "kite/sprite_nodes/CCSpriteUI.h"

#include <cstring>

#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"

namespace kite {

CCSpriteUI::CCSpriteUI() { m_pszTypeName = "CCSpriteUI"; }

CCSpriteUI::~CCSpriteUI() {
    // The callback holds this sprite by raw pointer, so the loader it belongs to goes with the
    // sprite.
    delete m_pLoader;
    m_pLoader = nullptr;
}

CCSpriteUI* CCSpriteUI::create() {
    CCSpriteUI* sprite = new CCSpriteUI();
    if (!sprite->init()) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

CCSpriteUI* CCSpriteUI::createWithSpriteFrame(CCSpriteFrame* frame) {
    CCSpriteUI* sprite = new CCSpriteUI();
    if (!sprite->initWithSpriteFrame(frame)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

CCSpriteUI* CCSpriteUI::createWithResCSpriteLoader(const char* resName, const char* imageName) {
    if (!resName || !imageName) return nullptr;
    CCSpriteUI* sprite = new CCSpriteUI();
    // init() must run first to give a plain sprite. The binding always returns true, so only init
    // can fail here.
    if (!sprite->init() || !sprite->initWithResCspriteLoader(resName, imageName)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

bool CCSpriteUI::initWithResCspriteLoader(const char* resName, const char* imageName) {
    // The old loader goes before the names are overwritten.
    delete m_pLoader;
    m_pLoader = nullptr;
    m_resName = resName ? resName : "";
    m_imageName = imageName ? imageName : "";
    // A one-letter name names no resource.
    if (m_resName.size() >= 2) {
        // The callback keeps its own copy of the image name. The names are stored even when no
        // loader is made (resName "a": no loader, still true), so a clone copies them.
        m_pLoader = new CCResAnimatonCspriteLoader(m_resName, m_imageName, new SpriteUILoadCallback(this, m_imageName),
                                                   CCResCspriteManager::kInterfacePriority);
    }
    return true;
}

void CCSpriteUI::OnTextureFinish(CCSpriteFrame* frame) {
    initWithSpriteFrame(frame);
    onUISourceLoaded();  // may release this sprite: nothing after it
}

CCObject* CCSpriteUI::clone(CCObject* into) {
    // If `into` is not an interface sprite, the cast yields null and the check returns null.
    CCSpriteUI* copy = into ? dynamic_cast<CCSpriteUI*>(into) : CCSpriteUI::create();
    if (!KITE_ASSERT(copy != nullptr, "CCSpriteUI::clone needs an interface sprite to copy into")) return nullptr;
    CCSprite::clone(copy);
    // The copy's own load starts only after the base clone has filled it.
    copy->initWithResCspriteLoader(m_resName.c_str(), m_imageName.c_str());
    return copy;
}

void SpriteUILoadCallback::OnPreparedCompleted(ResObj* object) {
    CCResCsprite* csprite = dynamic_cast<CCResCsprite*>(object);
    // These cases return silently: the sprite stays empty and its waiters keep waiting.
    if (!csprite || !m_pSprite || !csprite->IsOk()) return;
    CCAnimation* animation = csprite->GetAnimationByName(m_imageName);
    CCAnimationFrame* first = animation ? animation->getAnimFrameByIndex(0) : nullptr;
    // A missing animation, one with no frame at index 0, and a frame without a sprite frame all
    // get the same log message.
    if (!first || !first->getSpriteFrame()) {
        CCLog(kLogError, "!! no Animation found with name: %s", m_imageName.c_str());
        return;
    }
    m_pSprite->OnTextureFinish(first->getSpriteFrame());
}

}  // namespace kite
