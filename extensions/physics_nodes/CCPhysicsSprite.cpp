/*
 * Factory functions that pair allocation with one of CCSprite's initialisers through one helper.
 */
#include "extensions/physics_nodes/CCPhysicsSprite.h"

namespace kite {
namespace extension {

namespace {
// Runs the initialiser on a fresh sprite. On failure the sprite is deleted directly, not
// autoreleased, so the caller gets null and nothing stays in the pool. On success, autorelease
// hands it to the pool, and a caller that keeps it must retain it.
template <class Init>
CCPhysicsSprite* Made(Init init) {
    CCPhysicsSprite* sprite = new CCPhysicsSprite();
    if (!init(sprite)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}
}  // namespace

CCPhysicsSprite* CCPhysicsSprite::create() {
    return Made([](CCPhysicsSprite* s) { return s->init(); });
}

CCPhysicsSprite* CCPhysicsSprite::create(const char* file) {
    // The lambda captures its arguments by reference and is called only inside Made, before create
    // returns.
    return Made([&](CCPhysicsSprite* s) { return s->initWithFile(file); });
}

CCPhysicsSprite* CCPhysicsSprite::create(const char* file, const CCRect& rect) {
    return Made([&](CCPhysicsSprite* s) { return s->initWithFile(file, rect); });
}

CCPhysicsSprite* CCPhysicsSprite::createWithTexture(CCTexture2D* texture) {
    return Made([&](CCPhysicsSprite* s) { return s->initWithTexture(texture); });
}

CCPhysicsSprite* CCPhysicsSprite::createWithTexture(CCTexture2D* texture, const CCRect& rect) {
    return Made([&](CCPhysicsSprite* s) { return s->initWithTexture(texture, rect); });
}

CCPhysicsSprite* CCPhysicsSprite::createWithSpriteFrame(CCSpriteFrame* frame) {
    return Made([&](CCPhysicsSprite* s) { return s->initWithSpriteFrame(frame); });
}

CCPhysicsSprite* CCPhysicsSprite::createWithSpriteFrameName(const char* name) {
    return Made([&](CCPhysicsSprite* s) { return s->initWithSpriteFrameName(name); });
}

}  // namespace extension
}  // namespace kite
