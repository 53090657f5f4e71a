/*
 * Every create goes through Made, which allocates the sprite, runs one initialiser and
 * autoreleases the result. initWithResCspriteLoader only names the resource and starts a loader.
 * The loader's callback picks the named animation's first frame and passes it to OnTextureFinish.
 * That method cuts the frame by the cap insets SegmentCapInsets reads from its segment layout,
 * marks the layout dirty and notifies the waiting users. clone copies the node-level state, then
 * starts a load of its own.
 */
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"

#include <vector>

#include "kite/cocoa/CCArray.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"

namespace kite {
namespace extension {

namespace {

// While true, Made returns null before allocating anything, so every create fails alike.
bool g_failCreation = false;

// A failed initialiser deletes the object at once, so a caller never receives a half-built sprite;
// only a successful one is autoreleased.
template <class Init>
CCScale9SpriteUI* Made(Init init) {
    if (g_failCreation) return nullptr;
    CCScale9SpriteUI* sprite = new CCScale9SpriteUI();
    if (!init(sprite)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

}  // namespace

const char* const CCScale9SpriteUI::TypeName = "CCScale9SpriteUI";

CCScale9SpriteUI::CCScale9SpriteUI() { m_pszTypeName = TypeName; }

CCScale9SpriteUI::~CCScale9SpriteUI() {
    delete m_pLoader;
    m_pLoader = nullptr;
}

void CCScale9SpriteUI::SetFailCreation(bool fail) { g_failCreation = fail; }

CCScale9SpriteUI* CCScale9SpriteUI::create() {
    return Made([](CCScale9SpriteUI* s) { return s->init(); });
}

CCScale9SpriteUI* CCScale9SpriteUI::createWithResCSpriteLoader(const char* file, const char* animation) {
    return Made([&](CCScale9SpriteUI* s) { return s->initWithResCspriteLoader(file, animation); });
}

CCScale9SpriteUI* CCScale9SpriteUI::createWithSpriteFrame(CCSpriteFrame* frame) {
    return Made([&](CCScale9SpriteUI* s) { return s->initWithSpriteFrame(frame); });
}

bool CCScale9SpriteUI::initWithResCspriteLoader(const char* file, const char* animation) {
    if (!file || !animation) return false;
    // Deleting the previous loader before making a new one ends its pending load, so only the
    // newest request can reach OnTextureFinish; the pieces already built stay until that frame
    // arrives.
    delete m_pLoader;
    m_pLoader = nullptr;
    m_resName = file;
    m_imageName = animation;
    // A name of one character names no resource.
    if (m_resName.size() >= 2) {
        // The callback holds a plain pointer back to this sprite; the loader that owns the
        // callback lives no longer than this sprite.
        m_pLoader = new CCResAnimatonCspriteLoader(m_resName, m_imageName,
                                                   new ResScale9SpriteUILoadCallback(this, animation),
                                                   CCResCspriteManager::kInterfacePriority);
    }
    return true;
}

CCRect CCScale9SpriteUI::SegmentCapInsets(CCSpriteFrame* frame) {
    const std::vector<CCRect> ra = frame->getRectArray();
    const uint32_t type = static_cast<uint32_t>(frame->getSegType());
    // A layout short of the rectangles it names is read as none.
    const size_t needed = type == kFileSegRow3 || type == kFileSegColumn3 ? 2 : type == kFileSegGrid9 ? 5 : 0;
    // Example: a grid-9 frame with 4 rectangles needs 5, so 4 < 5 and the default thirds are used.
    if (ra.size() < needed) {
        CCLog(kLogWarning, "CCScale9SpriteUI: segment type %u with %zu inner rectangles; the default thirds apply",
              type, ra.size());
        return CCRectZero;
    }
    switch (type) {
        case kFileSegRow3:
            if (frame->isCenter()) return ra[1];
            // Example: ra[1] = (10, 0, 20, 30) gives (30, 0, 0, 30), a zero-width centre at x 30,
            // so the width stretch factor stays 1.
            return CCRect(ra[1].origin.x + ra[1].size.width, ra[1].origin.y, 0, ra[1].size.height);
        case kFileSegColumn3:
            if (frame->isCenter()) return ra[1];
            // The same rule turned sideways: a zero-height centre starts at the bottom edge of
            // ra[1].
            return CCRect(ra[1].origin.x, ra[1].origin.y + ra[1].size.height, ra[1].size.width, 0);
        case kFileSegGrid9:
            return ra[4];
        default:
            return CCRectZero;
    }
}

void CCScale9SpriteUI::OnTextureFinish(CCSpriteFrame* frame) {
    if (!frame) return;
    // When the build fails, the dirty flag stays as it was and no waiter is notified.
    if (!initWithSpriteFrame(frame, SegmentCapInsets(frame))) return;
    // Forces visit to lay the new pieces out even when the content size did not change.
    m_positionsDirty = true;
    onUISourceLoaded();  // a waiter may release this sprite: nothing after it
}

CCObject* CCScale9SpriteUI::clone(CCObject* into) {
    CCScale9SpriteUI* target = into ? dynamic_cast<CCScale9SpriteUI*>(into) : CCScale9SpriteUI::create();
    if (!target) {
        // Another kind of node gets what every node copies.
        if (into) return CCScale9Sprite::clone(into);
        return nullptr;
    }
    CCScale9Sprite::clone(target);
    // The target builds its own pieces from this load, so it stays empty until its own frame
    // arrives.
    target->initWithResCspriteLoader(m_resName.c_str(), m_imageName.c_str());
    if (!into && getChildren()) {
        for (CCObject* object : *getChildren()) {
            // The batch node is skipped because the target makes its own from the load.
            if (object == getBatchNode()) continue;
            CCNode* copy = dynamic_cast<CCNode*>(static_cast<CCNode*>(object)->clone(nullptr));
            if (copy) target->addChild(copy);
        }
    }
    return target;
}

void ResScale9SpriteUILoadCallback::OnPreparedCompleted(ResObj* object) {
    CCResCsprite* csprite = dynamic_cast<CCResCsprite*>(object);
    // A delivery of another type, a failed resource or a missing sprite is dropped silently.
    if (!csprite || !m_pSprite || !csprite->IsOk()) return;
    CCAnimation* animation = csprite->GetAnimationByName(m_animation);
    if (!animation) {
        CCLog(kLogError, "!! no Animation found with name: %s", m_animation.c_str());
        return;
    }
    // Only frame 0 is used; any later frames of the animation are ignored.
    CCAnimationFrame* first = animation->getAnimFrameByIndex(0);
    CCSpriteFrame* frame = first ? first->getSpriteFrame() : nullptr;
    if (!frame) {
        CCLog(kLogError, "CCScale9SpriteUI: the animation %s has no frame; the sprite stays empty",
              m_animation.c_str());
        return;
    }
    m_pSprite->OnTextureFinish(frame);
}

}  // namespace extension
}  // namespace kite
