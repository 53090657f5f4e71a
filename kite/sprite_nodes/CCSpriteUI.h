// CCSpriteUI: a sprite bound to an image of a csprite resource, as interface
// screens name their images: the resource and, inside it, an animation whose
// first frame is the image. It loads through an animation loader of the
// csprite manager at priority 0xFFE1, shows the frame when the load
// completes, then calls whoever waits for it (CCUIResUser).
//
// Names shorter than 2 characters bind nothing. Binding again destroys the
// old loader (cancelling its load). A resource that fails, or lacks the
// animation, leaves the sprite empty and its waiters waiting; they are freed
// with the sprite.
//
// Main thread only.
#pragma once

#include <string>

#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCUIResUser.h"

namespace kite {

class CCResAnimatonCspriteLoader;
class CCSpriteFrame;

class CCSpriteUI : public CCSprite, public CCUIResUser {
public:
    CCSpriteUI();
    ~CCSpriteUI() override;

    // Autoreleased; null when the init fails.
    static CCSpriteUI* create();
    // Not bound to a resource.
    static CCSpriteUI* createWithSpriteFrame(CCSpriteFrame* frame);
    // Null when either name is null.
    static CCSpriteUI* createWithResCSpriteLoader(const char* resName, const char* imageName);

    // Into `into` when given, else a new interface sprite: the sprite's
    // clone (the same texture rectangle at once), then a load of its own.
    CCObject* clone(CCObject* into) override;

    // Null names bind as empty ones. Always true.
    bool initWithResCspriteLoader(const char* resName, const char* imageName);
    // The image has arrived: shown, then the waiters are called.
    void OnTextureFinish(CCSpriteFrame* frame);
    bool isLoaderBound() const { return m_pLoader != nullptr; }

private:
    CCResAnimatonCspriteLoader* m_pLoader = nullptr;  // owned
};

// The completion of a CCSpriteUI's load. The sprite owns the loader, whose
// end cancels the load, so no reference is held; Free deletes it.
class SpriteUILoadCallback final : public ResObj::Listner {
public:
    SpriteUILoadCallback(CCSpriteUI* sprite, const std::string& imageName)
        : m_pSprite(sprite), m_imageName(imageName) {}
    void OnPreparedCompleted(ResObj* object) override;
    void Free() override { delete this; }

private:
    ~SpriteUILoadCallback() = default;

    CCSpriteUI* m_pSprite;
    std::string m_imageName;
};

}  // namespace kite
