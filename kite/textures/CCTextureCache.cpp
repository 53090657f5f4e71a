/*
 * Keeps one process-wide dictionary that maps an image path to its CCTexture2D, so each picture is
 * decoded and uploaded once. The synchronous adds read the file through the file utilities, decode
 * it with CCImage, build the texture and store it under its key. addImageAsync queues a request
 * for one loader thread, signalled through a semaphore, and that thread decodes into a second
 * queue; both queues share one mutex. A scheduler callback on the main thread takes one decoded
 * image per tick, makes the texture and ends the request. m_asyncRefCount keeps that callback
 * scheduled while any request is open.
 */
#include "kite/textures/CCTextureCache.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCString.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/textures/CCTexture2D.h"

namespace kite {

namespace {

// Set lazily by sharedTextureCache and cleared by purgeSharedTextureCache and the destructor.
CCTextureCache* g_sharedTextureCache = nullptr;

// Falls back to the caller's path when the file utilities resolve nothing, so a key always exists.
std::string FullPath(const char* path) {
    const char* full = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(path);
    return full ? full : path;
}

// The caller's extension from its last '.', lower-cased; empty without one.
std::string LowerExtension(const char* path) {
    std::string text(path);
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos) return std::string();
    std::string ext = text.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The extension includes its dot. Anything not listed becomes kFmtUnKnown, which addImage still
// passes on to the decoder.
CCImage::EImageFormat FormatOf(const std::string& ext) {
    if (ext == ".png") return CCImage::kFmtPng;
    if (ext == ".jpg" || ext == ".jpeg") return CCImage::kFmtJpg;
    if (ext == ".tif" || ext == ".tiff") return CCImage::kFmtTiff;
    if (ext == ".tga") return CCImage::kFmtTga;
    return CCImage::kFmtUnKnown;
}

// The loader thread's kinds: ".tif" is not among them.
CCImage::EImageFormat AsyncFormatOf(const std::string& ext) {
    // So ".tiff" still decodes on the thread as TIFF, while a ".tif" request comes back with no
    // image and ends as a failure.
    if (ext == ".tif") return CCImage::kFmtUnKnown;
    return FormatOf(ext);
}

}  // namespace

CCTextureCache::CCTextureCache() {
    // The constructor is public, so this check only catches a second instance made while a shared
    // one is registered.
    KITE_ASSERT(g_sharedTextureCache == nullptr, "Attempted to allocate a second instance of a singleton.");
    m_pTextures = new CCDictionary();
}

CCTextureCache::~CCTextureCache() {
    // m_semReady becomes true only after startLoader has succeeded, so a loader thread can exist
    // only in this branch.
    if (m_semReady) {
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            // Set under the lock because the loader reads it under the same lock after each wake.
            m_needQuit = true;
        }
        // One post wakes a thread that is blocked in sem_wait, so it can see the quit flag and
        // return.
        sem_post(&m_sem);
        // The thread reads this object's queues: it must end before they go.
        if (m_loader.joinable()) m_loader.join();
        sem_destroy(&m_sem);
        // Requests the thread never took still hold the target retain taken in addImageAsync.
        for (AsyncStruct* request : m_requests) {
            if (request->target) request->target->release();
            delete request;
        }
        // Images that were decoded but never turned into textures. Each one carries its request
        // and that request's retained target.
        for (ImageInfo& info : m_images) {
            if (info.image) info.image->release();
            if (info.request->target) info.request->target->release();
            delete info.request;
        }
        // While requests were outstanding the scheduler held the cache, so
        // its end comes from the scheduler letting go: nothing to unschedule.
    }
    // Dropping the dictionary drops the cache's hold on every texture. Textures that others retain
    // stay alive.
    m_pTextures->release();
    // purgeSharedTextureCache clears the global before releasing, so it is cleared here only when
    // it still names this object.
    if (g_sharedTextureCache == this) g_sharedTextureCache = nullptr;
}

// Created on first use and never autoreleased: the global holds its only reference.
CCTextureCache* CCTextureCache::sharedTextureCache() {
    if (!g_sharedTextureCache) g_sharedTextureCache = new CCTextureCache();
    return g_sharedTextureCache;
}

CCTextureCache* CCTextureCache::existingTextureCache() { return g_sharedTextureCache; }

// The global is cleared first, so the next sharedTextureCache builds a fresh cache even if this
// one lives on in the scheduler.
void CCTextureCache::purgeSharedTextureCache() {
    CCTextureCache* cache = g_sharedTextureCache;
    g_sharedTextureCache = nullptr;
    if (cache) cache->release();
}

std::string CCTextureCache::description() {
    char text[64];
    // 64 bytes hold the fixed text plus a ten-digit count.
    snprintf(text, sizeof text, "<CCTextureCache | Number of textures = %u>", m_pTextures->count());
    return text;
}

CCTexture2D* CCTextureCache::addImage(const char* path) {
    // KITE_ASSERT yields its condition, so when the assert does not stop the program a null path
    // returns null.
    if (!KITE_ASSERT(path != NULL, "TextureCache: fileimage MUST not be NULL")) return nullptr;
    // The key is the resolved path, so a relative and a full spelling of one file share an entry.
    const std::string key = FullPath(path);
    if (CCTexture2D* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(key))) return cached;

    const std::string ext = LowerExtension(path);
    // The resolved path goes on as the key, so a .pvr file added here sits where textureForKey
    // looks for it.
    if (ext == ".pvr") return addPVRImage(key.c_str());

    unsigned long size = 0;
    // The buffer comes from new[], so it is freed with delete[].
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->getFileData(key.c_str(), "rb", &size);
    if (!bytes) return nullptr;
    CCImage* image = new CCImage();
    // The bounds stop the cast to int from overflowing; for example 0x80000000 bytes fails, and so
    // does an empty file.
    const bool decoded = size > 0 && size <= 0x7FFFFFFFul &&
                         image->initWithImageData(bytes, static_cast<int>(size), FormatOf(ext), 0, 0, 8);
    delete[] bytes;
    if (!decoded) {
        image->release();
        return nullptr;
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->SetTextureName(key);
    const bool made = texture->initWithImage(image);  // releases the texture on failure
    image->release();
    if (!made) {
        CCLog(kLogError, "CCTextureCache: no texture made of %s", key.c_str());
        return nullptr;
    }
    // The dictionary takes its own reference and release then drops the one from new. The cache is
    // left as sole owner, the result is not autoreleased, and removeUnusedTextures can drop it at
    // any time.
    m_pTextures->setObject(texture, key);
    texture->release();
    return texture;
}

CCTexture2D* CCTextureCache::addPVRImage(const char* path) {
    if (!KITE_ASSERT(path != NULL, "TextureCache: fileimage MUST not be nil")) return nullptr;
    // The key is the unresolved path. textureForKey resolves its key, so it finds this entry only
    // when the caller passed a full path.
    const std::string key = path;
    if (CCTexture2D* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(key))) return cached;
    CCTexture2D* texture = new CCTexture2D();
    const std::string full = FullPath(path);
    // On failure this path releases the texture itself.
    if (!texture->initWithPVRFile(full.c_str())) {
        texture->release();
        return nullptr;
    }
    m_pTextures->setObject(texture, key);
    // The dictionary now holds one reference and the one from new goes to the autorelease pool.
    // The caller can use the texture this frame even if it is removed.
    texture->autorelease();
    return texture;
}

CCTexture2D* CCTextureCache::addPVRTCImage(const char* path, int bpp, bool hasAlpha, int width) {
    if (!KITE_ASSERT(path != NULL, "TextureCache: fileimage MUST not be nil")) return nullptr;
    // The bpp value chooses the pixel format below: 2 gives PVRTC2, 4 gives PVRTC4.
    if (!KITE_ASSERT(bpp == 2 || bpp == 4, "TextureCache: bpp must be either 2 or 4")) return nullptr;
    const std::string key = path;
    if (CCTexture2D* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(key))) return cached;
    const std::string full = FullPath(path);
    unsigned long size = 0;
    unsigned char* bytes = CCFileUtils::sharedFileUtils()->getFileData(full.c_str(), "rb", &size);
    if (!bytes) return nullptr;
    CCTexture2D* texture = new CCTexture2D();
    const bool made = texture->initWithPVRTCData(
        bytes, 0, bpp, hasAlpha, width, bpp == 2 ? kCCTexture2DPixelFormat_PVRTC2 : kCCTexture2DPixelFormat_PVRTC4);
    delete[] bytes;
    if (!made) return nullptr;  // released itself
    m_pTextures->setObject(texture, key);
    texture->autorelease();
    return texture;
}

CCTexture2D* CCTextureCache::addUIImage(CCImage* image, const char* key) {
    if (!KITE_ASSERT(image != NULL, "TextureCache: image MUST not be nil")) return nullptr;
    std::string full;
    if (key) {
        full = FullPath(key);
        // On a cache hit the given image is ignored.
        if (CCTexture2D* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(full))) return cached;
    }
    CCTexture2D* texture = new CCTexture2D();
    if (!texture->initWithImage(image)) {
        CCLog(kLogError, "CCTextureCache: no texture made of the image for %s", key ? key : "(no key)");
        return nullptr;
    }
    // Without a key the caller keeps the reference from new.
    if (key) {
        texture->SetTextureName(full);
        m_pTextures->setObject(texture, full);
        texture->autorelease();
    }
    return texture;
}

CCTexture2D* CCTextureCache::textureForKey(const char* key) {
    if (!key) return nullptr;
    // Resolved the same way as in addImage.
    return static_cast<CCTexture2D*>(m_pTextures->objectForKey(FullPath(key)));
}

void CCTextureCache::removeTexture(CCTexture2D* texture) {
    if (!texture) return;
    // One texture can sit under several keys, and all of them are removed. A null or empty key
    // array removes nothing.
    CCArray* keys = m_pTextures->allKeysForObject(texture);
    for (unsigned int i = 0; keys && i < keys->count(); ++i) {
        CCString* key = static_cast<CCString*>(keys->objectAtIndex(i));
        m_pTextures->removeObjectForKey(key->getCString());
    }
}

void CCTextureCache::removeTextureForKey(const char* key) {
    if (!key) return;
    m_pTextures->removeObjectForKey(FullPath(key));
}

void CCTextureCache::removeAllTextures() { m_pTextures->removeAllObjects(); }

void CCTextureCache::removeUnusedTextures() {
    if (m_pTextures->count() == 0) return;
    std::vector<std::string> unused;
    CCArray* keys = m_pTextures->allKeys();
    for (unsigned int i = 0; keys && i < keys->count(); ++i) {
        const std::string key = static_cast<CCString*>(keys->objectAtIndex(i))->getCString();
        CCObject* texture = m_pTextures->objectForKey(key);
        // A count of 1 means only the dictionary holds the texture. Keys are collected first and
        // removed afterwards, so the dictionary does not change while it is being walked.
        if (texture && texture->retainCount() == 1) unused.push_back(key);
    }
    for (const std::string& key : unused) m_pTextures->removeObjectForKey(key);
}

CCDictionary* CCTextureCache::snapshotTextures() {
    // The copy retains each texture again, so removing an entry from the cache later leaves it
    // alive in the snapshot.
    CCDictionary* copy = new CCDictionary();
    CCArray* keys = m_pTextures->allKeys();
    for (unsigned int i = 0; keys && i < keys->count(); ++i) {
        const std::string key = static_cast<CCString*>(keys->objectAtIndex(i))->getCString();
        copy->setObject(m_pTextures->objectForKey(key), key);
    }
    return copy;
}

void CCTextureCache::dumpCachedTextureInfo() {
    CCArray* keys = m_pTextures->allKeys();
    (void)keys;
}

// ---- asynchronous path

bool CCTextureCache::startLoader() {
    // Runs only once per cache, so there is a single loader thread.
    if (m_semReady) return true;
    // Not shared between processes, with a starting count of 0, so the thread blocks until a
    // request is posted.
    if (sem_init(&m_sem, 0, 0) != 0) {
        CCLog(kLogError, "CCTextureCache: no semaphore for the loader thread (errno %d)", errno);
        return false;
    }
    m_semReady = true;
    m_needQuit = false;
    // The thread runs loadImage until the quit flag is set; the destructor joins it.
    m_loader = std::thread([this] { loadImage(); });
    return true;
}

void CCTextureCache::addImageAsync(const char* path, CCObject* target, SEL_CallFuncO selector) {
    if (!KITE_ASSERT(path != NULL, "TextureCache: fileimage MUST not be NULL")) return;
    const std::string key = FullPath(path);
    if (CCTexture2D* cached = static_cast<CCTexture2D*>(m_pTextures->objectForKey(key))) {
        // On a cache hit the selector is called at once, before this call returns.
        if (target && selector) (target->*selector)(cached);
        return;
    }
    if (!startLoader()) return;
    // The first open request schedules the callback for every frame (interval 0). endRequest
    // unschedules it when the count falls back to 0.
    if (m_asyncRefCount == 0)
        CCDirector::sharedDirector()->getScheduler()->scheduleSelector(
            schedule_selector(CCTextureCache::addImageAsyncCallBack), this, 0, false);
    ++m_asyncRefCount;
    // The target is retained until endRequest, which releases it whether or not a texture was
    // made.
    if (target) target->retain();
    AsyncStruct* request = new AsyncStruct{key, target, selector};
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_requests.push_back(request);
    }
    // One post per pushed request, so the semaphore count matches the queue length.
    sem_post(&m_sem);
}

// Loader thread: touches only the two queues and its own images.
void CCTextureCache::loadImage() {
    for (;;) {
        // A wait cut short by a signal is retried; any other error ends the thread.
        if (sem_wait(&m_sem) != 0) {
            if (errno == EINTR) continue;
            break;
        }
        AsyncStruct* request = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            // Quit is checked before a request is taken, so anything still queued is left for the
            // destructor to free.
            if (m_needQuit) break;
            if (m_requests.empty()) continue;
            request = m_requests.front();
            m_requests.pop_front();
        }
        CCImage* image = nullptr;
        bool ok = false;
        // The kind comes from the resolved path's extension. An unknown kind pushes a null image
        // with ok false.
        const CCImage::EImageFormat format = AsyncFormatOf(LowerExtension(request->filename.c_str()));
        if (format != CCImage::kFmtUnKnown) {
            image = new CCImage();
            ok = image->initWithImageFileThreadSafe(request->filename.c_str(), format);
        }
        // A failed request still goes back, so that the main thread ends it
        // (and lets go of the image, an engine object, there).
        std::lock_guard<std::mutex> lock(m_queueLock);
        // The lock taken just above is held until the end of this loop pass.
        m_images.push_back(ImageInfo{request, image, ok});
    }
}

void CCTextureCache::addImageAsyncCallBack(float) {
    // Handles at most one decoded image per tick.
    ImageInfo info;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        if (m_images.empty()) return;
        info = m_images.front();
        m_images.pop_front();
    }
    CCTexture2D* texture = nullptr;
    // An image that exists but failed to decode is still released below, and the failure is
    // logged.
    if (info.image && info.ok) {
        texture = new CCTexture2D();
        texture->SetTextureName(info.request->filename);
        if (texture->initWithImage(info.image)) {
            // The filename is already the resolved path, the same key addImage would use.
            m_pTextures->setObject(texture, info.request->filename);
            texture->autorelease();
        } else {
            texture = nullptr;  // released itself
        }
    }
    if (info.image) info.image->release();
    if (!texture) CCLog(kLogError, "CCTextureCache: cannot load %s asynchronously", info.request->filename.c_str());
    // Ends the request whether or not a texture was made.
    endRequest(info.request, texture);
}

void CCTextureCache::endRequest(AsyncStruct* request, CCTexture2D* texture) {
    if (request->target) {
        // The selector runs only with a texture; on failure the target is just released.
        if (texture && request->selector) (request->target->*request->selector)(texture);
        request->target->release();
    }
    delete request;
    // The last open request stops the per-frame callback.
    if (--m_asyncRefCount == 0)
        CCDirector::sharedDirector()->getScheduler()->unscheduleSelector(
            schedule_selector(CCTextureCache::addImageAsyncCallBack), this);
}

}  // namespace kite
