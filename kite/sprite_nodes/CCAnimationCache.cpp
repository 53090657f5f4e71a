/*
 * Keeps a process-wide dictionary of named animations and fills it from three sources:
 * dictionaries in two formats, property-list files, and csprite packages. Plist loading first
 * loads any listed sprite sheets into the sprite-frame cache, then builds animations from frames
 * found there by name. Csprite loading instead decodes the package's pictures into the texture
 * cache and registers its own sprite frames under derived names. The parsers add to the shared
 * cache through sharedAnimationCache() rather than to the instance they run on. Frames that cannot
 * be found are logged and left out.
 */
#include "kite/sprite_nodes/CCAnimationCache.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCString.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/platform/CCImage.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"
#include "kite/textures/CCCspriteFormat.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCAnimationCache, 8);

namespace {

// Created on the first sharedAnimationCache call; cleared by purgeSharedAnimationCache or by the
// destructor of the instance it points to.
CCAnimationCache* g_sharedAnimationCache = nullptr;

// Byte stride of one record in the package's sprite table; the first kNameField bytes of each
// record hold the sprite name.
constexpr size_t kSpriteRecord = 164;
constexpr size_t kNameField = 64;

// An animation frame of the sprite frame, appended to `frames`.
void AppendFrame(CCArray* frames, CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo) {
    // The array retains the new frame; the release below balances new.
    CCAnimationFrame* frame = new CCAnimationFrame();
    frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
    frames->addObject(frame);
    frame->release();
}

// One picture of a package as an image: colour and alpha streams merged, or
// the colour stream alone when the record has no alpha picture (the merge
// needs both). Null when it does not decode.
CCImage* DecodePicture(const uint8_t* data, const FileEmbedTexInfo& record) {
    // Sizes above INT_MAX are refused because the decoders take int lengths.
    if (record.colorSize > INT_MAX || (record.hasAlpha && record.alphaSize > INT_MAX)) return nullptr;
    CCImage* image = new CCImage();
    if (record.hasAlpha) {
        image->initWithTwoJpgForCsprite(data + record.colorOffset, static_cast<int>(record.colorSize),
                                        data + record.alphaOffset, static_cast<int>(record.alphaSize));
    } else if (record.colorSize != 0) {
        image->initWithImageData(data + record.colorOffset, static_cast<int>(record.colorSize));
    }
    // A zero width or height means nothing decoded; the image is released so the caller only ever
    // owns a usable one.
    if (image->getWidth() == 0 || image->getHeight() == 0) {
        image->release();
        return nullptr;
    }
    return image;
}

}  // namespace

CCAnimationCache::CCAnimationCache() : m_pAnimations(new CCDictionary()) {}

CCAnimationCache::~CCAnimationCache() {
    m_pAnimations->release();
    // Clearing the global when it points here keeps a later sharedAnimationCache from returning a
    // freed pointer.
    if (g_sharedAnimationCache == this) g_sharedAnimationCache = nullptr;
}

CCAnimationCache* CCAnimationCache::sharedAnimationCache() {
    if (!g_sharedAnimationCache) {
        g_sharedAnimationCache = new CCAnimationCache();
        g_sharedAnimationCache->init();
    }
    return g_sharedAnimationCache;
}

// The global is cleared before the release, so the destructor's check and any call made during
// release find it null.
void CCAnimationCache::purgeSharedAnimationCache() {
    CCAnimationCache* cache = g_sharedAnimationCache;
    g_sharedAnimationCache = nullptr;
    if (cache) cache->release();
}

bool CCAnimationCache::init() {
    m_pAnimations->removeAllObjects();
    return true;
}

// A null animation or name trips the assert and nothing is stored.
void CCAnimationCache::addAnimation(CCAnimation* animation, const char* name) {
    if (!KITE_ASSERT(animation && name, "CCAnimationCache::addAnimation needs an animation and a name")) return;
    m_pAnimations->setObject(animation, name);
}

void CCAnimationCache::removeAnimationByName(const char* name) {
    if (!name) return;
    m_pAnimations->removeObjectForKey(name);
}

CCAnimation* CCAnimationCache::animationByName(const char* name) {
    if (!name) return nullptr;
    return static_cast<CCAnimation*>(m_pAnimations->objectForKey(name));
}

// Format 1: each entry holds a "frames" array of sprite-frame names and a "delay". Every frame
// gets one unit, so the delay is seconds per frame, and loops are fixed at 1. An animation with no
// cached frames left is not added.
void CCAnimationCache::parseVersion1(CCDictionary* animations) {
    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    for (CCDictElement* element : *animations) {
        const char* name = element->getStrKey();
        CCDictionary* entry = dynamic_cast<CCDictionary*>(element->getObject());
        CCArray* names = entry ? dynamic_cast<CCArray*>(entry->objectForKey("frames")) : nullptr;
        if (!names) {
            CCLog(kLogError, "CCAnimationCache: the animation %s has no frame list; not added", name);
            continue;
        }
        const float delay = entry->valueForKey("delay")->floatValue();
        CCArray* frames = CCArray::createWithCapacity(names->count());
        for (unsigned int i = 0; i < names->count(); ++i) {
            CCString* frameName = dynamic_cast<CCString*>(names->objectAtIndex(i));
            CCSpriteFrame* spriteFrame = frameName ? frameCache->spriteFrameByName(frameName->getCString()) : nullptr;
            if (!spriteFrame) {
                CCLog(kLogWarning, "CCAnimationCache: the animation %s names the frame %s, which is not cached; left out",
                      name, frameName ? frameName->getCString() : "(not a text)");
                continue;
            }
            AppendFrame(frames, spriteFrame, 1, nullptr);
        }
        if (frames->count() == 0) {
            CCLog(kLogError, "CCAnimationCache: none of the frames of the animation %s is cached; not added", name);
            continue;
        }
        // create autoreleases the animation, so the cache's reference is the lasting one.
        sharedAnimationCache()->addAnimation(CCAnimation::create(frames, delay, 1), name);
    }
}

// Format 2: each frame item names a "spriteframe" and carries its own "delayUnits" and an optional
// "notification" dictionary used as user info. The animation carries "delayPerUnit", "loops" and
// "restoreOriginalFrame". Unlike format 1, an animation whose frames are all missing is still
// added, with an empty list.
void CCAnimationCache::parseVersion2(CCDictionary* animations) {
    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    for (CCDictElement* element : *animations) {
        const char* name = element->getStrKey();
        CCDictionary* entry = dynamic_cast<CCDictionary*>(element->getObject());
        CCArray* list = entry ? dynamic_cast<CCArray*>(entry->objectForKey("frames")) : nullptr;
        if (!list) {
            CCLog(kLogError, "CCAnimationCache: the animation %s has no frame list; not added", name);
            continue;
        }
        // The cast to unsigned turns a negative count into a large one; for example -1 becomes
        // UINT_MAX.
        const unsigned int loops = static_cast<unsigned int>(entry->valueForKey("loops")->intValue());
        const bool restore = entry->valueForKey("restoreOriginalFrame")->boolValue();
        CCArray* frames = CCArray::createWithCapacity(list->count());
        for (unsigned int i = 0; i < list->count(); ++i) {
            CCDictionary* item = dynamic_cast<CCDictionary*>(list->objectAtIndex(i));
            // The placeholder text is only for the log; a non-dictionary item skips the lookup.
            const char* frameName = item ? item->valueForKey("spriteframe")->getCString() : "(not a dictionary)";
            CCSpriteFrame* spriteFrame = item ? frameCache->spriteFrameByName(frameName) : nullptr;
            if (!spriteFrame) {
                CCLog(kLogWarning, "CCAnimationCache: the animation %s names the frame %s, which is not cached; left out",
                      name, frameName);
                continue;
            }
            AppendFrame(frames, spriteFrame, item->valueForKey("delayUnits")->floatValue(),
                        dynamic_cast<CCDictionary*>(item->objectForKey("notification")));
        }
        // Made with new rather than create, so it can be released as soon as the cache has
        // retained it.
        CCAnimation* animation = new CCAnimation();
        animation->initWithAnimationFrames(frames, entry->valueForKey("delayPerUnit")->floatValue(), loops);
        animation->setRestoreOriginalFrame(restore);
        sharedAnimationCache()->addAnimation(animation, name);
        animation->release();
    }
}

void CCAnimationCache::addAnimationsWithDictionary(CCDictionary* dictionary) {
    if (!dictionary) return;
    CCDictionary* animations = dynamic_cast<CCDictionary*>(dictionary->objectForKey("animations"));
    if (!animations) {
        CCLog(kLogError, "CCAnimationCache: the animation list has no \"animations\" dictionary; nothing added");
        return;
    }
    // The format is 1 when there is no "properties" key and 0 when "properties" is not a
    // dictionary. Listed sprite sheets are loaded first so that the parsers can find their frames
    // by name.
    int format = 1;
    if (CCObject* present = dictionary->objectForKey("properties")) {
        // A "properties" of another type is as good as one without a format.
        CCDictionary* properties = dynamic_cast<CCDictionary*>(present);
        format = properties ? properties->valueForKey("format")->intValue() : 0;
        CCArray* sheets = properties ? dynamic_cast<CCArray*>(properties->objectForKey("spritesheets")) : nullptr;
        for (unsigned int i = 0; sheets && i < sheets->count(); ++i)
            if (CCString* sheet = dynamic_cast<CCString*>(sheets->objectAtIndex(i)))
                CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(sheet->getCString());
    }
    switch (format) {
        case 1:
            parseVersion1(animations);
            break;
        case 2:
            parseVersion2(animations);
            break;
        // Any other format, including the 0 from a non-dictionary "properties", asserts and adds
        // nothing.
        default:
            KITE_ASSERT(false, "Invalid animation format");
            break;
    }
}

void CCAnimationCache::addAnimationsWithFile(const char* plist) {
    if (!KITE_ASSERT(plist, "Invalid texture file name")) return;
    const char* path = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(plist);
    // The reader gives an unreadable list as an empty dictionary (and says
    // so); nothing can be read from one either way.
    CCDictionary* dict = CCDictionary::createWithContentsOfFile(path);
    // An empty dictionary is treated as a failed read, so the assert below reports it.
    if (dict && dict->count() == 0) dict = nullptr;
    if (!KITE_ASSERT(dict, "CCAnimationCache: File could not be found")) return;
    addAnimationsWithDictionary(dict);
}

// The package's layout and bounds are checked by ParseCspriteFile; this
// reader adds that every sprite name ends inside its 64-byte field, since
// the names it forms are the keys others look up.
void CCAnimationCache::addAnimationsWithCSpriteFile(const char* sprite_file) {
    if (!KITE_ASSERT(sprite_file, "Invalid csprite file name")) return;
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string path = files->fullPathFromRelativePath(sprite_file);
    unsigned long size = 0;
    // getFileData's buffer is owned by unique_ptr and freed on every return; an unreadable or
    // empty file adds nothing.
    std::unique_ptr<unsigned char[]> data(files->getFileData(path.c_str(), "rb", &size));
    if (!data || size == 0) return;

    CspriteFile file;
    if (!ParseCspriteFile(data.get(), size, &file, sprite_file)) return;
    // All names are checked before anything reaches any cache, so a refused package leaves the
    // caches unchanged.
    for (size_t i = 0; i < file.sprites.size(); ++i) {
        const unsigned char* field = data.get() + file.header.spriteTable + i * kSpriteRecord;
        if (!std::memchr(field, 0, kNameField)) {
            CCLog(kLogError, "csprite %s refused: sprite %zu name has no terminator in its 64 bytes", sprite_file, i);
            return;
        }
    }

    const std::string base = sprite_file;
    CCTextureCache* textureCache = CCTextureCache::sharedTextureCache();
    // One slot per package picture, indexed by each frame record's textureIndex; a null slot marks
    // a picture whose frames are skipped.
    std::vector<CCTexture2D*> textures(file.textures.size(), nullptr);
    for (size_t i = 0; i < file.textures.size(); ++i) {
        CCImage* image = DecodePicture(data.get(), file.textures[i]);
        const std::string key = base + "@" + std::to_string(i) + ".png";
        // The cache keeps the texture; a picture that fails to decode or is
        // larger than GL takes gets none, and its frames are left out below.
        textures[i] = image ? textureCache->addUIImage(image, key.c_str()) : nullptr;
        // Balances the reference DecodePicture returned.
        if (image) image->release();
        if (!textures[i]) CCLog(kLogError, "csprite %s: texture %zu could not be made; its frames are left out", sprite_file, i);
    }

    CCSpriteFrameCache* frameCache = CCSpriteFrameCache::sharedSpriteFrameCache();
    for (const FileEmbedSpriteInfo& sprite : file.sprites) {
        const std::string animationName = base + "@" + sprite.name;
        CCArray* frames = CCArray::createWithCapacity(static_cast<unsigned int>(sprite.frames.size()));
        for (size_t j = 0; j < sprite.frames.size(); ++j) {
            const FileEmbedFrameInfo& record = sprite.frames[j];
            CCTexture2D* texture = textures[record.textureIndex];
            if (!texture) continue;
            // Left and top are fractions of the texture's pixel size, while width and height are
            // pixels. Example: left 0.25 on a 512-pixel-wide texture gives x 128.
            const CCRect rect(record.left * texture->getPixelsWide(), record.top * texture->getPixelsHigh(),
                              record.width, record.height);
            if (record.originalWidth == 0 || record.originalHeight == 0)
                CCLog(kLogWarning,
                      "kite: WARNING: originalWidth/Height not found on the CCSpriteFrame. AnchorPoint won't work as "
                      "expected. Regenrate the .plist");
            // Negative original sizes are taken by magnitude; a zero size only draws the warning
            // above.
            const CCSize original(static_cast<float>(std::abs(record.originalWidth)),
                                  static_cast<float>(std::abs(record.originalHeight)));
            CCSpriteFrame* spriteFrame = new CCSpriteFrame();
            spriteFrame->initWithTexture(texture, rect, false, CCPoint(record.offsetX, record.offsetY), original);
            const std::string frameName = animationName + "@" + std::to_string(j);
            // The frame is registered under its derived name in the sprite-frame cache as well as
            // placed in the animation; the release below balances new.
            frameCache->addSpriteFrame(spriteFrame, frameName.c_str());
            AppendFrame(frames, spriteFrame, 1, nullptr);
            spriteFrame->release();
        }
        // A sprite with no frame records still gets an empty animation; only one whose every frame
        // was dropped is skipped.
        if (frames->count() == 0 && !sprite.frames.empty()) continue;  // every frame lost its texture
        CCAnimation* animation = new CCAnimation();
        // Each frame is one unit, so delayMs / 1000 gives seconds per frame. Example: 80 ms over
        // 10 frames gives 0.08 s per frame and 0.8 s per loop, with two loops.
        animation->initWithAnimationFrames(frames, static_cast<float>(sprite.delayMs / 1000.0), 2);
        animation->setRestoreOriginalFrame(true);
        sharedAnimationCache()->addAnimation(animation, animationName.c_str());
        animation->release();
    }
}

}  // namespace kite
