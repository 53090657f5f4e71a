#include "kite/doubles/TextureDoubles.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "kite/actions/CCActionInstant.h"
#include "kite/doubles/Record.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"

namespace kite {

namespace {

// The flip actions reach sprites through these.
bool FlipSpriteX(CCNode* node, bool flip) {
    CCSprite* sprite = dynamic_cast<CCSprite*>(node);
    if (sprite) sprite->setFlipX(flip);
    return sprite != nullptr;
}

bool FlipSpriteY(CCNode* node, bool flip) {
    CCSprite* sprite = dynamic_cast<CCSprite*>(node);
    if (sprite) sprite->setFlipY(flip);
    return sprite != nullptr;
}

[[maybe_unused]] const bool kSpriteFlipsRegistered = (RegisterSpriteFlips(&FlipSpriteX, &FlipSpriteY), true);

}  // namespace

TexDecoder::TexDecoder() { doubles::Note("TexDecoder()"); }
TexDecoder::~TexDecoder() { doubles::Note("~TexDecoder"); }
bool TexDecoder::Start() {
    doubles::Note("TexDecoder::Start");
    return true;
}
void TexDecoder::Stop() { doubles::Note("TexDecoder::Stop"); }
void TexDecoder::update(float) { doubles::Note("TexDecoder::update"); }

namespace {
CCTextureCache* s_textureCache = nullptr;
}

CCTextureCache* CCTextureCache::sharedTextureCache() {
    if (!s_textureCache) s_textureCache = new CCTextureCache();
    return s_textureCache;
}

void CCTextureCache::purgeSharedTextureCache() {
    doubles::Note("CCTextureCache::purgeSharedTextureCache");
    if (s_textureCache) s_textureCache->release();
    s_textureCache = nullptr;
}

void CCTextureCache::removeUnusedTextures() { doubles::Note("CCTextureCache::removeUnusedTextures"); }

void CCSpriteFrameCache::purgeSharedSpriteFrameCache() { doubles::Note("CCSpriteFrameCache::purgeSharedSpriteFrameCache"); }

void CCAnimationCache::purgeSharedAnimationCache() { doubles::Note("CCAnimationCache::purgeSharedAnimationCache"); }

CCResCspriteManager::CCResCspriteManager() { doubles::Note("CCResCspriteManager()"); }
CCResCspriteManager::~CCResCspriteManager() { doubles::Note("~CCResCspriteManager"); }
void CCResCspriteManager::update(float) { doubles::Note("CCResCspriteManager::update"); }

CCTexture2D* CCTexture2D::create(unsigned int pixelsWide, unsigned int pixelsHigh) {
    CCTexture2D* texture = new CCTexture2D();
    texture->m_uPixelsWide = pixelsWide;
    texture->m_uPixelsHigh = pixelsHigh;
    texture->m_obContentSize = CCSize(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    texture->autorelease();
    return texture;
}

void CCTexture2D::setPickCell(unsigned int col, unsigned int row, bool opaque) {
    if (m_pickBits.empty()) m_pickBits.assign(static_cast<size_t>(CellsPerRow()) * (m_uPixelsHigh / 20 + 1), false);
    const size_t cell = static_cast<size_t>(row) * CellsPerRow() + col;
    if (col < CellsPerRow() && cell < m_pickBits.size()) m_pickBits[cell] = opaque;
}

bool CCTexture2D::hitTest(unsigned int x, unsigned int y) {
    doubles::Note("CCTexture2D::hitTest " + std::to_string(x) + "," + std::to_string(y));
    if (m_pickBits.empty()) return true;
    if (x >= m_uPixelsWide || y >= m_uPixelsHigh) return false;
    return m_pickBits[static_cast<size_t>(y / 20) * CellsPerRow() + x / 20];
}

CCSprite* CCSprite::create() {
    CCSprite* sprite = new CCSprite();
    sprite->autorelease();
    return sprite;
}

CCSprite::~CCSprite() {
    if (m_pTexture) m_pTexture->release();
}

void CCSprite::setTexture(CCTexture2D* texture) {
    if (texture) texture->retain();
    if (m_pTexture) m_pTexture->release();
    m_pTexture = texture;
}

void CCSprite::setOffsetPosition(const CCPoint& offset) {
    m_obOffsetPosition = offset;
    needUpdate();
}

CCRect CCSprite::getMyRect() {
    if (m_bCustomBoundingBox) return m_obCustomBoundingBox;
    return CCRect(m_obOffsetPosition.x, m_obOffsetPosition.y, m_obContentSize.width, m_obContentSize.height);
}

void CCSprite::ToGray() {
    CCNode::ToGray();
    m_tint = "ShaderPositionGray";
}

void CCSprite::UnGray() {
    CCNode::UnGray();
    m_tint = "ShaderPositionTextureColor";
}

void CCSprite::ToRed() {
    CCNode::ToRed();
    m_tint = "ShaderPositionRed";
}

void CCSprite::UnRed() {
    CCNode::UnRed();
    m_tint = "ShaderPositionTextureColor";
}

void CCSprite::SetRecuOpacity(unsigned char opacity) {
    CCNode::SetRecuOpacity(opacity);
    m_cOpacity = opacity;
}

CCTexture2D* CCTexture2D::createDouble(const CCSize& contentSize, bool premultipliedAlpha) {
    CCTexture2D* texture = new CCTexture2D();
    texture->m_obContentSize = contentSize;
    texture->m_uPixelsWide = static_cast<unsigned int>(contentSize.width);
    texture->m_uPixelsHigh = static_cast<unsigned int>(contentSize.height);
    texture->m_bHasPremultipliedAlpha = premultipliedAlpha;
    texture->autorelease();
    return texture;
}

CCTextureAtlas::CCTextureAtlas() : m_pTexture(nullptr), m_uCapacity(0) {}

CCTextureAtlas::~CCTextureAtlas() {
    if (m_pTexture) m_pTexture->release();
}

bool CCTextureAtlas::initWithFile(const char* file, unsigned int capacity) {
    const std::string path = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(file ? file : "");
    // A PNG's width and height are the big-endian words at bytes 16 and 20.
    unsigned char header[24] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    const size_t got = f ? std::fread(header, 1, sizeof(header), f) : 0;
    if (f) std::fclose(f);
    if (got != sizeof(header) || header[1] != 'P' || header[2] != 'N' || header[3] != 'G') {
        CCLog(kLogError, "CCTextureAtlas: cannot load texture %s", path.c_str());
        return false;
    }
    auto word = [&header](int at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | header[at + i];
        return static_cast<float>(v);
    };
    setTexture(CCTexture2D::createDouble(CCSize(word(16), word(20)), true));
    m_uCapacity = capacity;
    return true;
}

void CCTextureAtlas::setTexture(CCTexture2D* texture) {
    if (texture) texture->retain();
    if (m_pTexture) m_pTexture->release();
    m_pTexture = texture;
}

void CCTextureAtlas::drawNumberOfQuads(unsigned int n, unsigned int start) {
    doubles::Note("CCTextureAtlas::drawNumberOfQuads(" + std::to_string(n) + ", " + std::to_string(start) + ")");
}

}  // namespace kite
