// CCPhysicsSprite: the physics extension's sprite without a physics engine:
// a plain CCSprite that always counts as dirty, so inside a batch node its
// quad is rebuilt on every transform update of the batch, moved or not (a
// body would move it behind the node's back). Its ignore-body-rotation flag
// is only stored. Nothing in the engine makes one; code may.
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "kite/sprite_nodes/CCSprite.h"

namespace kite {

class CCSpriteFrame;
class CCTexture2D;

namespace extension {

class CCPhysicsSprite : public CCSprite {
public:
    KITE_MEM_POOL_DECLARE();

    ~CCPhysicsSprite() override = default;

    // Autoreleased; null (the object deleted) when the sprite's initialiser
    // fails.
    static CCPhysicsSprite* create();
    static CCPhysicsSprite* create(const char* file);
    static CCPhysicsSprite* create(const char* file, const CCRect& rect);
    static CCPhysicsSprite* createWithTexture(CCTexture2D* texture);
    static CCPhysicsSprite* createWithTexture(CCTexture2D* texture, const CCRect& rect);
    static CCPhysicsSprite* createWithSpriteFrame(CCSpriteFrame* frame);
    static CCPhysicsSprite* createWithSpriteFrameName(const char* name);

    // Always true, whatever setDirty was given.
    bool isDirty() const override { return true; }

    bool isIgnoreBodyRotation() const { return m_ignoreBodyRotation; }
    void setIgnoreBodyRotation(bool ignore) { m_ignoreBodyRotation = ignore; }

private:
    bool m_ignoreBodyRotation = false;
};

}  // namespace extension
}  // namespace kite
