// The sprite layer's place in the engine: RegisterSpriteServices fills the
// director's csprite slot (the csprite manager is made right after the
// texture decoder, ticked at the system priority and released at the
// director's end) and its texture-cache slot (purgeCachedData drops unused
// textures, the purge lets the cache go), gives the core's atlas the
// texture cache for image files and the core the sprite maker of
// CCSpriteBase; the animation and sprite-frame caches take their places in
// the director's purge, before the texture cache. The client's launch calls
// it before the director is made; so does a test that wants the real
// services.
#pragma once

namespace kite {

void RegisterSpriteServices();

}  // namespace kite
