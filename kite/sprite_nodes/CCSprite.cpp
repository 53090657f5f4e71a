#include "kite/sprite_nodes/CCSprite.h"

namespace kite {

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

}  // namespace kite
