// CCSpriteFrame: one rectangle of one texture with what a sprite needs to
// place it (rotation, the trimmed image's offset in its untrimmed original,
// the original size), plus a horizontally reversed flag for mirrored csprite
// animations, the resource scale of the package it came from, an inner
// rectangle and a segment layout for nine-slice interface images.
//
// Every geometric value is kept in points and in pixels. A setter stores its
// value and recomputes the twin with the director's content scale factor at
// the time of the call (pixels = points x f), except the original size,
// whose setters store only their own field. The init operations reset the
// reversed flag and the segment layout but keep the inner rectangles and the
// resource scale. A copy keeps texture, geometry, reversed and resource
// scale, and drops the inner rectangles and the segment layout.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"

namespace kite {

class CCTexture2D;

// As stored by the package: any 32-bit value may come, the named ones are
// those a cut knows.
enum FileSegType : uint32_t {
    kFileSegNone = 0,
    kFileSegRow3 = 1,     // left, middle, right
    kFileSegColumn3 = 2,  // top, middle, bottom
    kFileSegGrid9 = 3,    // three by three, middle at 4
};

class CCSpriteFrame : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    CCSpriteFrame();
    ~CCSpriteFrame() override;

    // Autoreleased; the init's result is not looked at (it never fails).
    static CCSpriteFrame* createWithTexture(CCTexture2D* texture, const CCRect& rect);
    static CCSpriteFrame* createWithTexture(CCTexture2D* texture, const CCRect& rect, const CCRect& innerRect);
    static CCSpriteFrame* createWithTexture(CCTexture2D* texture, const CCRect& rectInPixels, bool rotated,
                                            const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels);
    static CCSpriteFrame* create(const char* fileName, const CCRect& rect);
    static CCSpriteFrame* create(const char* fileName, const CCRect& rectInPixels, bool rotated,
                                 const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels);
    static CCSpriteFrame* frameWithTexture(CCTexture2D* texture, const CCRect& rect) {
        return createWithTexture(texture, rect);
    }
    static CCSpriteFrame* frameWithTexture(CCTexture2D* texture, const CCRect& rectInPixels, bool rotated,
                                           const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels) {
        return createWithTexture(texture, rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    }
    static CCSpriteFrame* frameWithTextureFilename(const char* fileName, const CCRect& rect) {
        return create(fileName, rect);
    }
    static CCSpriteFrame* frameWithTextureFilename(const char* fileName, const CCRect& rectInPixels, bool rotated,
                                                   const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels) {
        return create(fileName, rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    }

    bool initWithTexture(CCTexture2D* texture, const CCRect& rect);
    bool initWithTexture(CCTexture2D* texture, const CCRect& rectInPixels, bool rotated,
                         const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels);
    bool initWithTextureFilename(const char* fileName, const CCRect& rect);
    bool initWithTextureFilename(const char* fileName, const CCRect& rectInPixels, bool rotated,
                                 const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels);

    // A new frame (one reference, not autoreleased).
    CCObject* copyWithZone(CCZone* zone) override;

    const CCRect& getRect() const { return m_obRect; }
    void setRect(const CCRect& rect);
    const CCRect& getRectInPixels() const { return m_obRectInPixels; }
    void setRectInPixels(const CCRect& rectInPixels);
    const CCPoint& getOffset() const { return m_obOffset; }
    void setOffset(const CCPoint& offset);
    const CCPoint& getOffsetInPixels() const { return m_obOffsetInPixels; }
    void setOffsetInPixels(const CCPoint& offsetInPixels);
    const CCSize& getOriginalSize() const { return m_obOriginalSize; }
    void setOriginalSize(const CCSize& size) { m_obOriginalSize = size; }
    const CCSize& getOriginalSizeInPixels() const { return m_obOriginalSizeInPixels; }
    void setOriginalSizeInPixels(const CCSize& size) { m_obOriginalSizeInPixels = size; }
    const CCRect& getInnerRect() const { return m_obInnerRect; }
    void setInnerRect(const CCRect& rect);
    const CCRect& getInnerRectInPixels() const { return m_obInnerRectInPixels; }
    void setInnerRectInPixels(const CCRect& rect);

    bool isRotated() const { return m_bRotated; }
    void setRotated(bool rotated) { m_bRotated = rotated; }
    bool isReversed() const { return m_bReversed; }
    void setReversed(bool reversed) { m_bReversed = reversed; }
    bool isCenter() const { return m_bCenter; }
    void setIsCenter(bool centre) { m_bCenter = centre; }
    FileSegType getSegType() const { return m_eSegType; }
    void setSegType(FileSegType type) { m_eSegType = type; }
    double getResScale() const { return m_dResScale; }
    void setResScale(double scale) { m_dResScale = scale; }
    void addInnerRect(const CCRect& rect) { m_rectArray.push_back(rect); }
    // A copy: changing it leaves the frame alone.
    std::vector<CCRect> getRectArray() const { return m_rectArray; }

    // The frame's texture; without one, the texture cache's texture of the
    // file name (not kept by the frame); null without either.
    CCTexture2D* getTexture();
    void setTexture(CCTexture2D* texture);
    const std::string& getTextureFileName() const { return m_strTextureFilename; }

private:
    CCPoint m_obOffset;
    CCSize m_obOriginalSize;
    CCRect m_obRectInPixels;
    bool m_bRotated = false;
    CCRect m_obRect;
    CCPoint m_obOffsetInPixels;
    CCSize m_obOriginalSizeInPixels;
    CCTexture2D* m_pobTexture = nullptr;
    std::string m_strTextureFilename;
    bool m_bReversed = false;
    CCRect m_obInnerRect;
    CCRect m_obInnerRectInPixels;
    std::vector<CCRect> m_rectArray;
    bool m_bCenter = false;
    FileSegType m_eSegType = kFileSegNone;
    double m_dResScale = 1.0;
};

}  // namespace kite
