// CCSpriteFrameCache: the process-wide table of named sprite frames.
//
// Frames arrive from sprite-sheet property lists (one texture, a "frames"
// dictionary of named rectangles in one of four layouts), and one by one
// from the animation cache's csprite reader, the image-set loader and
// scripts. A name may also be an alias (sheet layout 3) standing for a frame
// name; lookups try the frame first, then the alias.
//
//   sheet plist                           layouts ("metadata"/"format")
//     metadata  textureFileName, format    0  x y width height offsetX ...
//     frames    name -> entry             1  frame offset sourceSize (texts)
//                                          2  as 1, plus rotated
//                                          3  textureRect spriteSize
//                                             spriteOffset spriteSourceSize
//                                             textureRotated aliases
//
// Every value of a sheet is in pixels. An entry whose name is already cached
// is skipped (the cached frame wins); addSpriteFrame replaces.
//
// The one-argument addSpriteFramesWithFile remembers the list's name as
// given, so a second request costs nothing. Any removal by name, a
// removeUnusedSpriteFrames that removed something and removeSpriteFrames
// forget every remembered name, so the next request reads the list again
// and adds only what is missing.
//
// Main thread only.
#pragma once

#include <set>
#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCObject.h"

namespace kite {

class CCSpriteFrame;
class CCTexture2D;

class CCSpriteFrameCache : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    CCSpriteFrameCache();
    ~CCSpriteFrameCache() override;

    // Made and initialised on first use.
    static CCSpriteFrameCache* sharedSpriteFrameCache();
    // Lets the shared cache go; the next sharedSpriteFrameCache makes a new
    // one.
    static void purgeSharedSpriteFrameCache();

    bool init();

    // Every frame of a loaded sheet dictionary, on the texture.
    void addSpriteFramesWithDictionary(CCDictionary* dictionary, CCTexture2D* texture);
    // The sheet's frames on the given texture; the list is not remembered.
    void addSpriteFramesWithFile(const char* pszPlist, CCTexture2D* texture);
    // The sheet's frames on the image file's texture (through the texture
    // cache); nothing when it gives none. The list is not remembered.
    void addSpriteFramesWithFile(const char* pszPlist, const char* textureFileName);
    // The sheet's frames on the texture its metadata names (relative to the
    // list), else on the list's own name with ".png"; remembered.
    void addSpriteFramesWithFile(const char* pszPlist);

    // Stores the frame under the name, replacing one of that name.
    void addSpriteFrame(CCSpriteFrame* frame, const char* pszFrameName);
    // The frame of the name, else of the name the alias stands for; null.
    CCSpriteFrame* spriteFrameByName(const char* pszName);

    void removeSpriteFrames();
    // Drops the frames nothing but the cache holds.
    void removeUnusedSpriteFrames();
    // An alias removes the frame it stands for; the alias entry itself
    // stays, and its lookups then give null.
    void removeSpriteFrameByName(const char* pszName);
    // The frames the list names; forgets the list.
    void removeSpriteFramesFromFile(const char* pszPlist);
    void removeSpriteFramesFromDictionary(CCDictionary* dictionary);
    void removeSpriteFramesFromTexture(CCTexture2D* texture);

    // For tests and tools.
    unsigned int frameCount() { return m_pSpriteFrames->count(); }
    bool isFileLoaded(const char* pszPlist) const { return pszPlist && m_pLoadedFileNames->count(pszPlist) != 0; }

private:
    // The list at its full path, as a dictionary holding one reference.
    static CCDictionary* readSheet(const char* pszPlist, std::string* fullPath);

    CCDictionary* m_pSpriteFrames;
    CCDictionary* m_pSpriteFramesAliases;
    std::set<std::string>* m_pLoadedFileNames;
};

}  // namespace kite
