// CCScale9SpriteUI: a nine-slice sprite whose image is the first frame of a
// named animation of a csprite resource, loaded asynchronously.
//
// Until the frame arrives it is an empty nine-slice sprite that stores
// sizes, colours, gray requests and insets. The frame's segment layout (set
// by the csprite package) chooses the cap insets (ra: its inner rectangles):
//
//   type 0 (or unknown)   the default thirds
//   1, 2 with centre      ra[1]
//   1 without centre      (ra[1].x + ra[1].w, ra[1].y, 0, ra[1].h): a zero-width
//                         centre at the right edge of ra[1]
//   2 without centre      (ra[1].x, ra[1].y + ra[1].h, ra[1].w, 0)
//   3                     ra[4]
//
// (types 1 and 2 with fewer than 2 rectangles and 3 with fewer than 5 take
// the thirds). Then the pieces are built and the waiting callbacks of the
// resource-user part run, in registration order. A new load cancels the
// old one and keeps the old image until the new frame arrives; destroying
// the sprite cancels its load, so the listener never reaches it.
//
// Main thread only.
#pragma once

#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "kite/resource/CCResObject.h"
#include "kite/sprite_nodes/CCUIResUser.h"

namespace kite {

class CCResAnimatonCspriteLoader;
class CCSpriteFrame;

namespace extension {

class CCScale9SpriteUI : public CCScale9Sprite, public CCUIResUser {
public:
    static const char* const TypeName;

    KITE_MEM_POOL_DECLARE();

    CCScale9SpriteUI();
    // Deletes the loader first (cancelling a pending load).
    ~CCScale9SpriteUI() override;

    // Autoreleased; null when the initialiser fails (and while creation is
    // made to fail).
    static CCScale9SpriteUI* create();
    // Null for a null name. A file name shorter than 2 characters starts no
    // load: the sprite stays empty.
    static CCScale9SpriteUI* createWithResCSpriteLoader(const char* file, const char* animation);
    // Shows the frame at once; no resource is named, so it stays "not loaded".
    static CCScale9SpriteUI* createWithSpriteFrame(CCSpriteFrame* frame);

    // Into `into` when given, else a new one: the node-level properties,
    // then a load of the same animation of its own; a new one also takes
    // clones of the children other than the pieces' batch node.
    CCObject* clone(CCObject* into) override;

    // False for a null name; the loaded flag and the pieces stay as they are.
    bool initWithResCspriteLoader(const char* file, const char* animation);
    // The frame has arrived: cut by its segment layout, then the waiters.
    void OnTextureFinish(CCSpriteFrame* frame);

    // The cap insets a frame's segment layout asks for.
    static CCRect SegmentCapInsets(CCSpriteFrame* frame);

    // Test seam: while set, every creation returns null, so that callers'
    // failure paths can be driven.
    static void SetFailCreation(bool fail);

private:
    CCResAnimatonCspriteLoader* m_pLoader = nullptr;  // owned
};

// The listener of a CCScale9SpriteUI's load: finds the animation in the
// delivered resource and hands its first frame over. The sprite owns the
// loader, whose end cancels the load, so no reference is held; made with a
// plain new, and Free deletes it.
class ResScale9SpriteUILoadCallback final : public ResObj::Listner {
public:
    ResScale9SpriteUILoadCallback(CCScale9SpriteUI* sprite, const char* animation)
        : m_pSprite(sprite), m_animation(animation ? animation : "") {}
    void OnPreparedCompleted(ResObj* object) override;
    void Free() override { delete this; }

private:
    ~ResScale9SpriteUILoadCallback() = default;

    CCScale9SpriteUI* m_pSprite;
    std::string m_animation;
};

}  // namespace extension
}  // namespace kite
