/*
 * Keeps a process-wide table from frame names to sprite frames, a table from alias names to frame
 * names, and the set of sheet file names already loaded. Sheets are property-list dictionaries
 * read through readSheet. addSpriteFramesWithDictionary turns their "frames" entries into frames
 * on the given texture, using one of four formats (0–3) taken from the sheet metadata, and never
 * replaces a name already cached. Lookups try the frame table first and then resolve an alias to
 * its frame name. The loaded-file set lets addSpriteFramesWithFile skip a sheet it has already
 * read. Several removals clear that set, or erase the sheet's name, so a sheet can be read again.
 * The shared instance is made on first access and released by purgeSharedSpriteFrameCache.
 */
#include "kite/sprite_nodes/CCSpriteFrameCache.h"

#include <cstdlib>
#include <vector>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCString.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCSpriteFrameCache, 8);

namespace {

CCSpriteFrameCache* g_sharedSpriteFrameCache = nullptr;

const char* Text(CCDictionary* entry, const char* key) { return entry->valueForKey(key)->getCString(); }
float Float(CCDictionary* entry, const char* key) { return entry->valueForKey(key)->floatValue(); }
bool Bool(CCDictionary* entry, const char* key) { return entry->valueForKey(key)->boolValue(); }
// Made absolute in 64 bits: the most negative int has no positive twin.
float AbsoluteInt(CCDictionary* entry, const char* key) {
    // A stored width of -64 is read as 64, so negative sizes in a sheet become positive.
    return static_cast<float>(std::llabs(static_cast<long long>(entry->valueForKey(key)->intValue())));
}

}  // namespace

CCSpriteFrameCache::CCSpriteFrameCache()
    : m_pSpriteFrames(new CCDictionary()),
      m_pSpriteFramesAliases(new CCDictionary()),
      m_pLoadedFileNames(new std::set<std::string>()) {}

CCSpriteFrameCache::~CCSpriteFrameCache() {
    m_pSpriteFrames->release();
    m_pSpriteFramesAliases->release();
    delete m_pLoadedFileNames;
    // If the shared cache is destroyed, the pointer is cleared so the next sharedSpriteFrameCache
    // makes a new one.
    if (g_sharedSpriteFrameCache == this) g_sharedSpriteFrameCache = nullptr;
}

CCSpriteFrameCache* CCSpriteFrameCache::sharedSpriteFrameCache() {
    if (!g_sharedSpriteFrameCache) {
        g_sharedSpriteFrameCache = new CCSpriteFrameCache();
        g_sharedSpriteFrameCache->init();
    }
    return g_sharedSpriteFrameCache;
}

void CCSpriteFrameCache::purgeSharedSpriteFrameCache() {
    CCSpriteFrameCache* cache = g_sharedSpriteFrameCache;
    // The pointer is cleared before release, so the destructor's own check finds it already null.
    g_sharedSpriteFrameCache = nullptr;
    if (cache) cache->release();
}

bool CCSpriteFrameCache::init() {
    // Calling init again empties all three tables.
    m_pSpriteFrames->removeAllObjects();
    m_pSpriteFramesAliases->removeAllObjects();
    m_pLoadedFileNames->clear();
    return true;
}

void CCSpriteFrameCache::addSpriteFramesWithDictionary(CCDictionary* dictionary, CCTexture2D* texture) {
    if (!dictionary) return;
    CCDictionary* metadata = dynamic_cast<CCDictionary*>(dictionary->objectForKey("metadata"));
    CCDictionary* frames = dynamic_cast<CCDictionary*>(dictionary->objectForKey("frames"));
    // A sheet without metadata is read as format 0.
    const int format = metadata ? metadata->valueForKey("format")->intValue() : 0;
    // A format outside 0–3 is rejected before any frame is added.
    if (!KITE_ASSERT(format >=0 && format <= 3,
                     "format is not supported for CCSpriteFrameCache addSpriteFramesWithDictionary:textureFilename:"))
        return;
    if (!frames) {
        // An unreadable list arrives empty, already reported by its reader.
        if (dictionary->count() != 0)
            CCLog(kLogError, "CCSpriteFrameCache: the sprite sheet has no \"frames\" dictionary; nothing added");
        return;
    }

    for (CCDictElement* element : *frames) {
        const std::string name = element->getStrKey();
        // The first frame added under a name wins: a later sheet's entry of the same name is
        // skipped, aliases included, since they are read below.
        if (m_pSpriteFrames->objectForKey(name)) continue;
        CCDictionary* entry = dynamic_cast<CCDictionary*>(element->getObject());
        if (!entry) {
            CCLog(kLogError, "CCSpriteFrameCache: the sheet entry \"%s\" is not a dictionary; skipped", name.c_str());
            continue;
        }

        CCRect rect;
        bool rotated = false;
        CCPoint offset;
        CCSize original;
        switch (format) {
            // Format 0 stores each value under its own numeric key. The original size is made
            // positive, and a zero width or height only logs a warning; the frame is still added.
            case 0:
                rect = CCRect(Float(entry, "x"), Float(entry, "y"), Float(entry, "width"), Float(entry, "height"));
                offset = CCPoint(Float(entry, "offsetX"), Float(entry, "offsetY"));
                original = CCSize(AbsoluteInt(entry, "originalWidth"), AbsoluteInt(entry, "originalHeight"));
                if (original.width == 0 || original.height == 0)
                    CCLog(kLogWarning,
                          "kite: WARNING: originalWidth/Height not found on the CCSpriteFrame. AnchorPoint won't work "
                          "as expected. Regenrate the .plist");
                break;
            // Formats 1 and 2 store rect, offset and source size as text parsed by the FromString
            // helpers. Only format 2 reads "rotated", so a format 1 frame is never rotated.
            case 1:
            case 2:
                rect = CCRectFromString(Text(entry, "frame"));
                rotated = format == 2 && Bool(entry, "rotated");
                offset = CCPointFromString(Text(entry, "offset"));
                original = CCSizeFromString(Text(entry, "sourceSize"));
                break;
            // Format 3 takes the size from "spriteSize" and only the origin from "textureRect". It
            // is also the only format that registers aliases.
            default: {
                const CCSize size = CCSizeFromString(Text(entry, "spriteSize"));
                const CCRect textureRect = CCRectFromString(Text(entry, "textureRect"));
                rect = CCRect(textureRect.origin.x, textureRect.origin.y, size.width, size.height);
                rotated = Bool(entry, "textureRotated");
                offset = CCPointFromString(Text(entry, "spriteOffset"));
                original = CCSizeFromString(Text(entry, "spriteSourceSize"));
                if (CCArray* aliases = dynamic_cast<CCArray*>(entry->objectForKey("aliases"))) {
                    // One text of the frame name serves all its aliases.
                    CCString* target = CCString::create(name);
                    for (unsigned int i = 0; i < aliases->count(); ++i) {
                        CCString* alias = dynamic_cast<CCString*>(aliases->objectAtIndex(i));
                        if (!alias) continue;
                        // A duplicate alias is only warned about and is then pointed at this
                        // frame, so the last sheet read wins.
                        if (m_pSpriteFramesAliases->objectForKey(alias->getCString()))
                            CCLog(kLogWarning, "kite: WARNING: an alias with name %s already exists",
                                  alias->getCString());
                        m_pSpriteFramesAliases->setObject(target, alias->getCString());
                    }
                }
                break;
            }
        }

        CCSpriteFrame* frame = new CCSpriteFrame();
        // The sheet's numbers go to the pixel-based init, so they are taken as pixels, and point
        // values follow from the current scale factor.
        frame->initWithTexture(texture, rect, rotated, offset, original);
        m_pSpriteFrames->setObject(frame, name);
        // This release drops the reference taken by new, leaving the frame held by the table;
        // removeUnusedSpriteFrames relies on that when it tests for a count of 1.
        frame->release();
    }
}

CCDictionary* CCSpriteFrameCache::readSheet(const char* pszPlist, std::string* fullPath) {
    *fullPath = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(pszPlist);
    return CCDictionary::createWithContentsOfFileThreadSafe(fullPath->c_str());
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* pszPlist, CCTexture2D* texture) {
    if (!KITE_ASSERT(pszPlist, "plist filename should not be NULL")) return;
    std::string fullPath;
    CCDictionary* dict = readSheet(pszPlist, &fullPath);
    addSpriteFramesWithDictionary(dict, texture);
    // The loaded-file set is neither checked nor updated here, so the name-only overload may read
    // this sheet again.
    dict->release();
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* pszPlist, const char* textureFileName) {
    if (!KITE_ASSERT(textureFileName, "texture name should not be null")) return;
    // If the texture cannot be loaded, nothing is added and nothing is logged.
    if (CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(textureFileName))
        addSpriteFramesWithFile(pszPlist, texture);
}

void CCSpriteFrameCache::addSpriteFramesWithFile(const char* pszPlist) {
    if (!KITE_ASSERT(pszPlist, "plist filename should not be NULL")) return;
    // The check uses the name as given, not the full path, so the same sheet named by another
    // relative path is read again.
    if (m_pLoadedFileNames->count(pszPlist)) return;

    std::string fullPath;
    CCDictionary* dict = readSheet(pszPlist, &fullPath);
    std::string texturePath;
    if (CCDictionary* metadata = dynamic_cast<CCDictionary*>(dict->objectForKey("metadata")))
        texturePath = metadata->valueForKey("textureFileName")->getCString();
    // The texture comes from the metadata name, resolved against the sheet. Otherwise the sheet
    // path's extension is swapped, so "ui/icons.plist" gives "ui/icons.png", and a name without a
    // dot just gets ".png" appended.
    if (!texturePath.empty()) {
        texturePath = CCFileUtils::sharedFileUtils()->fullPathFromRelativeFile(texturePath.c_str(), fullPath.c_str());
    } else {
        texturePath = fullPath;
        const size_t dot = texturePath.rfind('.');
        if (dot != std::string::npos) texturePath.erase(dot);
        texturePath += ".png";
    }

    if (CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(texturePath.c_str())) {
        addSpriteFramesWithDictionary(dict, texture);
        // The sheet is marked loaded only once its texture loaded, so a failed texture lets a
        // later call try again.
        m_pLoadedFileNames->insert(pszPlist);
    }
    dict->release();
}

void CCSpriteFrameCache::addSpriteFrame(CCSpriteFrame* frame, const char* pszFrameName) {
    if (!KITE_ASSERT(frame && pszFrameName, "CCSpriteFrameCache::addSpriteFrame needs a frame and a name")) return;
    m_pSpriteFrames->setObject(frame, pszFrameName);
}

CCSpriteFrame* CCSpriteFrameCache::spriteFrameByName(const char* pszName) {
    if (!pszName) return nullptr;
    // A frame name wins over an alias of the same text. An alias whose frame has been removed
    // gives null.
    if (CCSpriteFrame* frame = static_cast<CCSpriteFrame*>(m_pSpriteFrames->objectForKey(pszName))) return frame;
    CCString* target = static_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(pszName));
    return target ? static_cast<CCSpriteFrame*>(m_pSpriteFrames->objectForKey(target->getCString())) : nullptr;
}

void CCSpriteFrameCache::removeSpriteFrames() {
    m_pSpriteFrames->removeAllObjects();
    m_pSpriteFramesAliases->removeAllObjects();
    m_pLoadedFileNames->clear();
}

void CCSpriteFrameCache::removeUnusedSpriteFrames() {
    bool removed = false;
    for (CCDictElement* element : *m_pSpriteFrames) {
        // A count of 1 means the table holds the only reference to the frame.
        if (element->getObject()->retainCount() != 1) continue;
        m_pSpriteFrames->removeObjectForElememt(element);
        removed = true;
    }
    // Clearing the loaded set after any removal lets affected sheets be read again.
    if (removed) m_pLoadedFileNames->clear();
}

void CCSpriteFrameCache::removeSpriteFrameByName(const char* pszName) {
    if (!pszName) return;
    // Given an alias, the frame it names is removed.
    if (CCString* target = static_cast<CCString*>(m_pSpriteFramesAliases->objectForKey(pszName))) {
        // Copied first: the alias table may hold the last reference to it.
        const std::string frameName = target->getCString();
        m_pSpriteFrames->removeObjectForKey(frameName);
        m_pSpriteFramesAliases->removeObjectForKey(frameName);
    } else {
        m_pSpriteFrames->removeObjectForKey(pszName);
    }
    // The loaded set is cleared even when no frame matched the name.
    m_pLoadedFileNames->clear();
}

void CCSpriteFrameCache::removeSpriteFramesFromFile(const char* pszPlist) {
    if (!KITE_ASSERT(pszPlist, "plist filename should not be NULL")) return;
    std::string fullPath;
    CCDictionary* dict = readSheet(pszPlist, &fullPath);
    removeSpriteFramesFromDictionary(dict);
    // Only this sheet's name leaves the loaded set; other sheets stay marked.
    m_pLoadedFileNames->erase(pszPlist);
    dict->release();
}

void CCSpriteFrameCache::removeSpriteFramesFromDictionary(CCDictionary* dictionary) {
    if (!dictionary) return;
    CCDictionary* frames = dynamic_cast<CCDictionary*>(dictionary->objectForKey("frames"));
    if (!frames) return;
    // Only names this cache holds are collected. Aliases that point at them stay in the alias
    // table.
    std::vector<std::string> doomed;
    for (CCDictElement* element : *frames)
        if (m_pSpriteFrames->objectForKey(element->getStrKey())) doomed.push_back(element->getStrKey());
    for (const std::string& name : doomed) m_pSpriteFrames->removeObjectForKey(name);
}

void CCSpriteFrameCache::removeSpriteFramesFromTexture(CCTexture2D* texture) {
    std::vector<std::string> doomed;
    for (CCDictElement* element : *m_pSpriteFrames) {
        CCSpriteFrame* frame = static_cast<CCSpriteFrame*>(element->getObject());
        // getTexture on a frame built from a file asks the texture cache, which may load the
        // image. A frame with neither texture nor file name gives null, so it matches a null
        // argument.
        if (frame->getTexture() == texture) doomed.push_back(element->getStrKey());
    }
    for (const std::string& name : doomed) m_pSpriteFrames->removeObjectForKey(name);
}

}  // namespace kite
