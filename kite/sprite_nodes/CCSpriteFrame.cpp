/*
 * Builds and keeps sprite frames whose geometry is stored both in points and in pixels.
 * Point-based inits and setters multiply by the director's content scale factor to get pixels, and
 * pixel-based ones divide by it. Each call reads the factor at that moment, so values stored
 * earlier are not recomputed if the factor later changes. Every create and init ends in the full
 * pixel-based initWithTexture, which manages the single texture reference that setTexture and the
 * destructor release. A frame made from a file name holds no texture and asks the texture cache
 * for it on each getTexture.
 */
#include "kite/sprite_nodes/CCSpriteFrame.h"

#include "kite/CCDirector.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"

namespace kite {

namespace {

float ScaleFactor() { return CCDirector::sharedDirector()->getContentScaleFactor(); }

// Times converts points to pixels and Over converts pixels to points. With f = 2, the rect
// (10,20,30,40) becomes (20,40,60,80) under Times, and Over turns that back into (10,20,30,40).
CCRect Times(const CCRect& r, float f) { return CCRect(r.origin.x * f, r.origin.y * f, r.size.width * f, r.size.height * f); }
CCRect Over(const CCRect& r, float f) { return CCRect(r.origin.x / f, r.origin.y / f, r.size.width / f, r.size.height / f); }

}  // namespace

CCSpriteFrame::CCSpriteFrame() = default;

CCSpriteFrame::~CCSpriteFrame() {
    // Drops the one reference the frame keeps on its texture, taken in initWithTexture or
    // setTexture.
    if (m_pobTexture) m_pobTexture->release();
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* texture, const CCRect& rect) {
    CCSpriteFrame* frame = new CCSpriteFrame();
    frame->initWithTexture(texture, rect);
    frame->autorelease();
    return frame;
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* texture, const CCRect& rect, const CCRect& innerRect) {
    // The inner rect is given in points, and setInnerRect derives its pixel twin.
    CCSpriteFrame* frame = createWithTexture(texture, rect);
    frame->setInnerRect(innerRect);
    return frame;
}

CCSpriteFrame* CCSpriteFrame::createWithTexture(CCTexture2D* texture, const CCRect& rectInPixels, bool rotated,
                                                const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels) {
    CCSpriteFrame* frame = new CCSpriteFrame();
    frame->initWithTexture(texture, rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    frame->autorelease();
    return frame;
}

CCSpriteFrame* CCSpriteFrame::create(const char* fileName, const CCRect& rect) {
    CCSpriteFrame* frame = new CCSpriteFrame();
    frame->initWithTextureFilename(fileName, rect);
    frame->autorelease();
    return frame;
}

CCSpriteFrame* CCSpriteFrame::create(const char* fileName, const CCRect& rectInPixels, bool rotated,
                                     const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels) {
    CCSpriteFrame* frame = new CCSpriteFrame();
    frame->initWithTextureFilename(fileName, rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    frame->autorelease();
    return frame;
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* texture, const CCRect& rect) {
    // With f = 2, a rect of (10,20,30,40) points becomes (20,40,60,80) pixels. The original size
    // is then 60x80 pixels, there is no offset, and the frame is not rotated.
    const CCRect inPixels = Times(rect, ScaleFactor());
    return initWithTexture(texture, inPixels, false, CCPoint(0, 0), inPixels.size);
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* texture, const CCRect& rectInPixels, bool rotated,
                                    const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels) {
    // A frame set up again keeps one reference on its (new) texture.
    if (texture) texture->retain();
    // Retaining before releasing keeps the texture alive when it is the frame's current texture.
    if (m_pobTexture) m_pobTexture->release();
    m_pobTexture = texture;
    // The factor is read once, so the rect, offset and original size are all converted with the
    // same value.
    const float f = ScaleFactor();
    m_obRectInPixels = rectInPixels;
    m_obRect = Over(rectInPixels, f);
    m_obOffsetInPixels = offsetInPixels;
    m_obOffset = CCPoint(offsetInPixels.x / f, offsetInPixels.y / f);
    m_obOriginalSizeInPixels = originalSizeInPixels;
    m_obOriginalSize = CCSize(originalSizeInPixels.width / f, originalSizeInPixels.height / f);
    m_bRotated = rotated;
    // The reversed flag, centre flag, segment layout and inner-rect list are reset. The inner
    // rects and resource scale are left as they were.
    m_bReversed = false;
    m_bCenter = false;
    m_eSegType = kFileSegNone;
    m_rectArray.clear();
    return true;
}

bool CCSpriteFrame::initWithTextureFilename(const char* fileName, const CCRect& rect) {
    const CCRect inPixels = Times(rect, ScaleFactor());
    return initWithTextureFilename(fileName, inPixels, false, CCPoint(0, 0), inPixels.size);
}

bool CCSpriteFrame::initWithTextureFilename(const char* fileName, const CCRect& rectInPixels, bool rotated,
                                            const CCPoint& offsetInPixels, const CCSize& originalSizeInPixels) {
    // Passing a null texture releases any texture the frame held. The file name is set afterwards,
    // so getTexture resolves it on demand.
    initWithTexture(nullptr, rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    // A null name is stored as empty, and getTexture then returns null unless a texture is set
    // later.
    m_strTextureFilename = fileName ? fileName : "";
    return true;
}

CCObject* CCSpriteFrame::copyWithZone(CCZone*) {
    CCSpriteFrame* copy = new CCSpriteFrame();
    copy->initWithTextureFilename(m_strTextureFilename.c_str(), m_obRectInPixels, m_bRotated, m_obOffsetInPixels,
                                  m_obOriginalSizeInPixels);
    // setTexture retains, so the copy holds its own reference on the shared texture.
    copy->setTexture(m_pobTexture);
    copy->setReversed(m_bReversed);
    copy->setResScale(m_dResScale);
    return copy;
}

void CCSpriteFrame::setRect(const CCRect& rect) {
    m_obRect = rect;
    // Every setter pair keeps both twins in step. Setting (5,5,10,10) points with f = 2 stores
    // (10,10,20,20) pixels.
    m_obRectInPixels = Times(rect, ScaleFactor());
}

void CCSpriteFrame::setRectInPixels(const CCRect& rectInPixels) {
    m_obRectInPixels = rectInPixels;
    m_obRect = Over(rectInPixels, ScaleFactor());
}

void CCSpriteFrame::setOffset(const CCPoint& offset) {
    const float f = ScaleFactor();
    m_obOffset = offset;
    m_obOffsetInPixels = CCPoint(offset.x * f, offset.y * f);
}

void CCSpriteFrame::setOffsetInPixels(const CCPoint& offsetInPixels) {
    const float f = ScaleFactor();
    m_obOffsetInPixels = offsetInPixels;
    m_obOffset = CCPoint(offsetInPixels.x / f, offsetInPixels.y / f);
}

void CCSpriteFrame::setInnerRect(const CCRect& rect) {
    m_obInnerRect = rect;
    m_obInnerRectInPixels = Times(rect, ScaleFactor());
}

void CCSpriteFrame::setInnerRectInPixels(const CCRect& rect) {
    m_obInnerRectInPixels = rect;
    m_obInnerRect = Over(rect, ScaleFactor());
}

CCTexture2D* CCSpriteFrame::getTexture() {
    if (m_pobTexture) return m_pobTexture;
    // The cache's result is not stored, so the frame takes no reference on it, and each call
    // without a texture looks it up again.
    if (!m_strTextureFilename.empty())
        return CCTextureCache::sharedTextureCache()->addImage(m_strTextureFilename.c_str());
    return nullptr;
}

void CCSpriteFrame::setTexture(CCTexture2D* texture) {
    // Setting the same texture again returns early. Without this, the release on the next line
    // could free that texture before it is retained.
    if (texture == m_pobTexture) return;
    if (m_pobTexture) m_pobTexture->release();
    if (texture) texture->retain();
    m_pobTexture = texture;
}

}  // namespace kite
