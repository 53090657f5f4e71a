// The services of later layers that the director runs.
//
// The director starts, ticks and ends services that live in layers built on
// top of it (the resource service, the texture decoder and caches, the
// csprite, skeleton, mesh and particle managers, the water effect, the
// bitmap-font cache). It cannot name them, so it keeps one place (a slot) for
// each in its start, tick and end sequence, and each layer fills its place by
// registering hooks before the director is made. The application's launch
// does that for the client; a test registers what it needs. A slot left
// empty is skipped, so the engine core runs on its own.
//
// The director calls, per slot and only where a hook is set:
//   init            start(director), in slot order; a non-null result is
//                   ticked at the system priority after the action manager
//   purgeDirector   stop(service), first of all, for every service that has
//   and ~CCDirector a hook: each is asked to end its threads without being
//                   waited for, so that all of them wind down side by side
//                   before the first end waits for any
//   ~CCDirector     end(service): csprites, skeletons, meshes, texture
//                   decoder, resources; later the water effect and the
//                   particle data (the order the threads and caches need)
//   purgeDirector   purge(): bitmap fonts, animations, sprite frames,
//                   textures, before the core's own caches
//   purgeCachedData trim(): bitmap fonts, then textures while a view exists
//   IsFileExist     fileExists(path), asked of the resources slot
// Registering while a director exists changes nothing until the next one.
// Main thread only.
#pragma once

namespace kite {

class CCDirector;
class CCObject;

enum CCEngineServiceSlot {
    kCCServiceResources = 0,
    kCCServiceTextureDecoder,
    kCCServiceCsprites,
    kCCServiceSkeletons,
    kCCServiceMeshes,
    kCCServiceParticleData,
    kCCServiceBitmapFonts,
    kCCServiceAnimations,
    kCCServiceSpriteFrames,
    kCCServiceTextures,
    kCCServiceWaterEffect,
    kCCServiceSlotCount
};

struct CCEngineService {
    // Makes and starts the service; what it returns (owned as the hooks
    // decide) is ticked and later handed to `end`.
    CCObject* (*start)(CCDirector* director) = nullptr;
    // Asks the service's threads to end and returns at once; `end` still
    // follows and waits for them. Null when it has no threads to ask.
    void (*stop)(CCObject* service) = nullptr;
    // Stops the service's threads and lets it go; null when start made none.
    void (*end)(CCObject* service) = nullptr;
    void (*purge)() = nullptr;
    void (*trim)() = nullptr;
    bool (*fileExists)(const char* path) = nullptr;
};

// Fills a slot; an empty CCEngineService clears it.
void CCRegisterEngineService(CCEngineServiceSlot slot, const CCEngineService& service);
// The slot's hooks (all null when nothing registered).
const CCEngineService& CCGetEngineService(CCEngineServiceSlot slot);
// Clears every slot.
void CCClearEngineServices();

}  // namespace kite
