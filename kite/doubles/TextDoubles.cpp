#include "kite/doubles/TextDoubles.h"

#include <cstdio>

#include "kite/doubles/Record.h"

namespace kite {

namespace {
int s_nextLabel = 1;
}

CCLabelTTF::CCLabelTTF() : m_serial(s_nextLabel++) {}

CCLabelTTF* CCLabelTTF::create(const char* text, const char* fontName, float fontSize, int option) {
    CCLabelTTF* label = new CCLabelTTF();
    label->initWithString(text, fontName, fontSize, option);
    label->autorelease();
    return label;
}

bool CCLabelTTF::initWithString(const char* text, const char* fontName, float fontSize, int) {
    m_fontName = fontName ? fontName : "";
    m_fontSize = fontSize;
    m_text = text ? text : "";
    setContentSize(CCSizeMake(fontSize / 2 * m_text.size(), fontSize));
    doubles::Note(Tag() + "('" + m_text + "', " + m_fontName + ", " + std::to_string(static_cast<int>(fontSize)) +
                  ")");
    return true;
}

bool CCLabelTTF::initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                                CCTextAlignment alignment, int option) {
    m_dimensions = dimensions;
    m_alignment = alignment;
    return initWithString(text, fontName, fontSize, option);
}

CCLabelTTF::~CCLabelTTF() { doubles::Note("~" + Tag()); }

std::string CCLabelTTF::Tag() const { return "CCLabelTTF#" + std::to_string(m_serial); }

void CCLabelTTF::setString(const char* text) {
    m_text = text ? text : "";
    doubles::Note(Tag() + "::setString '" + m_text + "'");
}

void CCLabelTTF::initTexture() { doubles::Note(Tag() + "::initTexture"); }

void CCLabelTTF::draw() {
    char colour[32];
    std::snprintf(colour, sizeof colour, " %d,%d,%d", m_color.r, m_color.g, m_color.b);
    doubles::Note(Tag() + "::draw '" + m_text + "'" + colour);
}

void CCLabelTTF::visit() { doubles::Note(Tag() + "::visit"); }

void CCLabelTTF::setPosition(const CCPoint& position) {
    CCNode::setPosition(position);
    char text[64];
    std::snprintf(text, sizeof text, "::setPosition %g,%g", position.x, position.y);
    doubles::Note(Tag() + text);
}

CCRenderTexture* CCRenderTexture::create(int width, int height) {
    doubles::Note("CCRenderTexture(" + std::to_string(width) + ", " + std::to_string(height) + ")");
    if (width < 1 || height < 1) return nullptr;
    CCRenderTexture* target = new CCRenderTexture();
    target->m_pSprite = CCSprite::create();
    target->m_pSprite->retain();
    target->m_pSprite->setTexture(
        CCTexture2D::create(static_cast<unsigned int>(width), static_cast<unsigned int>(height)));
    target->setContentSize(CCSize(static_cast<float>(width), static_cast<float>(height)));
    target->autorelease();
    return target;
}

CCRenderTexture::~CCRenderTexture() {
    doubles::Note("~CCRenderTexture");
    if (m_pSprite) m_pSprite->release();
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a) {
    char text[96];
    std::snprintf(text, sizeof text, "CCRenderTexture::beginWithClear %g,%g,%g,%g", r, g, b, a);
    doubles::Note(text);
}

void CCRenderTexture::end() { doubles::Note("CCRenderTexture::end"); }

void CCLabelBMFont::purgeCachedData() { doubles::Note("CCLabelBMFont::purgeCachedData"); }

}  // namespace kite
