// CCTextureCache: the process-wide map from an image file to its texture, for
// everything that loads pictures by path rather than through a csprite
// resource. It decodes synchronously on the main thread.
//
// Keys: addImage, addUIImage, textureForKey and removeTextureForKey use the
// full path the file utilities resolve; addPVRImage and addPVRTCImage use the
// path exactly as the caller gave it. The image kind comes from the caller's
// extension, lower-cased.
//
// The asynchronous path (addImageAsync) has one loader thread fed through a
// process-private semaphore; each request ends exactly once on the main
// thread, with the texture or, for an unknown kind or a failed decode, by
// releasing its target (logged). The cache's end wakes the thread and joins
// it, so nothing of it outlives the cache.
//
// Main thread only, but for the loader thread's own queue work.
#pragma once

#include <semaphore.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCObject.h"
#include "kite/platform/CCImage.h"

namespace kite {

class CCTexture2D;

typedef void (CCObject::*SEL_CallFuncO)(CCObject*);

class CCTextureCache : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    CCTextureCache();
    ~CCTextureCache() override;

    static CCTextureCache* sharedTextureCache();
    static void purgeSharedTextureCache();
    // The instance, or null when none exists (no instance is made).
    static CCTextureCache* existingTextureCache();

    // Null when the path is null or the file cannot be read, decoded or made
    // into a texture; nothing is cached then.
    CCTexture2D* addImage(const char* path);
    CCTexture2D* addPVRImage(const char* path);
    CCTexture2D* addPVRTCImage(const char* path, int bpp, bool hasAlpha, int width);
    // With a key: cached under the key's full path, autoreleased. Without:
    // a new texture each call, neither cached nor autoreleased.
    CCTexture2D* addUIImage(CCImage* image, const char* key);
    CCTexture2D* textureForKey(const char* key);
    void removeTexture(CCTexture2D* texture);
    void removeTextureForKey(const char* key);
    void removeAllTextures();
    // Drops the textures only the cache holds.
    void removeUnusedTextures();
    // A new dictionary (the caller's reference) of every entry.
    CCDictionary* snapshotTextures();
    std::string description();
    void reloadAllTextures() {}
    void dumpCachedTextureInfo();
    unsigned int count() { return m_pTextures->count(); }

    void addImageAsync(const char* path, CCObject* target, SEL_CallFuncO selector);
    void addImageAsyncCallBack(float dt);
    // Requests not yet ended.
    int pendingAsyncCount() const { return m_asyncRefCount; }

private:
    struct AsyncStruct {
        std::string filename;
        CCObject* target;
        SEL_CallFuncO selector;
    };
    struct ImageInfo {
        AsyncStruct* request;
        CCImage* image;  // null for an unknown kind
        bool ok;         // decoded
    };

    bool startLoader();
    void loadImage();
    void endRequest(AsyncStruct* request, CCTexture2D* texture);

    CCDictionary* m_pTextures;

    // The loader thread's queues; the mutex guards both and need_quit.
    std::mutex m_queueLock;
    std::deque<AsyncStruct*> m_requests;
    std::deque<ImageInfo> m_images;
    bool m_needQuit = false;
    // Counts pushed requests; private to this process and this cache.
    sem_t m_sem;
    bool m_semReady = false;
    std::thread m_loader;
    int m_asyncRefCount = 0;
};

}  // namespace kite
