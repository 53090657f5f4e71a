#include "kite/label_nodes/CCLabelTTF.h"

#include <cstdio>

#include "kite/base_nodes/CCProtocols.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/sprite_nodes/CCSpriteBase.h"
#include "kite/support/StandInRecord.h"
#include "kite/textures/CCTextureBase.h"

namespace kite {

namespace {
int s_nextLabel = 1;
CCLabelTTF::Renderer s_renderer = nullptr;

bool SameColor(const ccColor3B& a, const ccColor3B& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
}  // namespace

void CCLabelTTF::setRenderer(Renderer renderer) { s_renderer = renderer; }

CCLabelTTF::Renderer CCLabelTTF::getRenderer() { return s_renderer; }

CCLabelTTF::CCLabelTTF() : m_serial(s_nextLabel++) {}

CCLabelTTF* CCLabelTTF::create(const char* text, const char* fontName, float fontSize, int fontWeight) {
    CCLabelTTF* label = new CCLabelTTF();
    label->initWithString(text, fontName, fontSize, fontWeight);
    label->autorelease();
    return label;
}

bool CCLabelTTF::initWithString(const char* text, const char* fontName, float fontSize, int fontWeight) {
    m_fontName = fontName ? fontName : "";
    m_fontSize = fontSize;
    m_fontWeight = fontWeight;
    m_text = text ? text : "";
    if (doubles::IsRecording())
        doubles::Note(Tag() + "('" + m_text + "', " + m_fontName + ", " +
                      std::to_string(static_cast<int>(fontSize)) + ")");
    Render();
    return true;
}

bool CCLabelTTF::initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                                CCTextAlignment alignment, int fontWeight) {
    m_dimensions = dimensions;
    m_alignment = alignment;
    return initWithString(text, fontName, fontSize, fontWeight);
}

CCLabelTTF::~CCLabelTTF() {
    if (m_picture) m_picture->release();
    if (doubles::IsRecording()) doubles::Note("~" + Tag());
}

std::string CCLabelTTF::Tag() const { return "CCLabelTTF#" + std::to_string(m_serial); }

CCTextureBase* CCLabelTTF::getTexture() const { return m_picture ? m_picture->getTexture() : nullptr; }

void CCLabelTTF::Render() {
    if (m_picture) {
        m_picture->release();
        m_picture = nullptr;
    }
    if (!s_renderer) {
        setContentSize(CCSizeMake(m_fontSize / 2 * m_text.size(), m_fontSize));
        return;
    }
    ++m_renders;
    CCTextureBase* texture = nullptr;
    if (!m_text.empty()) {
        const RenderRequest request = {m_text.c_str(), m_fontName.c_str(), m_fontSize, m_fontWeight, m_dimensions,
                                       m_alignment,    m_color,           m_shadow,   m_stroke,     m_strokeColor,
                                       m_strokeSize};
        texture = s_renderer(request);
    }
    // An empty text (or one the renderer refused) shows nothing and takes
    // no room.
    m_picture = texture ? CCSpriteBase::createWithTexture(texture) : nullptr;
    if (!m_picture) {
        setContentSize(CCSizeZero);
        return;
    }
    m_picture->retain();
    m_picture->setAnchorPoint(CCPointZero);
    m_picture->setPosition(CCPointZero);
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_picture)) rgba->setOpacity(m_opacity);
    setContentSize(m_picture->getContentSize());
}

void CCLabelTTF::setString(const char* text) {
    const char* next = text ? text : "";
    if (doubles::IsRecording()) doubles::Note(Tag() + "::setString '" + next + "'");
    if (m_text == next) return;
    m_text = next;
    Render();
}

void CCLabelTTF::setColor(const ccColor3B& color) {
    if (SameColor(color, m_color)) return;
    m_color = color;
    Render();
}

void CCLabelTTF::setOpacity(GLubyte opacity) {
    m_opacity = opacity;
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_picture)) rgba->setOpacity(opacity);
}

void CCLabelTTF::setFontWeight(int weight, bool update) {
    if (weight == m_fontWeight) return;
    m_fontWeight = weight;
    if (update) Render();
}

void CCLabelTTF::enableShadow(bool update) {
    if (m_shadow) return;
    m_shadow = true;
    if (update) Render();
}

void CCLabelTTF::disableShadow(bool update) {
    if (!m_shadow) return;
    m_shadow = false;
    if (update) Render();
}

void CCLabelTTF::enableStroke(const ccColor3B& color, float size, bool update) {
    if (m_stroke && SameColor(color, m_strokeColor) && size == m_strokeSize) return;
    m_stroke = true;
    m_strokeColor = color;
    m_strokeSize = size;
    if (update) Render();
}

void CCLabelTTF::disableStroke(bool update) {
    if (!m_stroke) return;
    m_stroke = false;
    if (update) Render();
}

void CCLabelTTF::initTexture() {
    if (doubles::IsRecording()) doubles::Note(Tag() + "::initTexture");
}

void CCLabelTTF::draw() {
    if (!doubles::IsRecording()) return;
    char colour[32];
    std::snprintf(colour, sizeof colour, " %d,%d,%d", m_color.r, m_color.g, m_color.b);
    doubles::Note(Tag() + "::draw '" + m_text + "'" + colour);
}

void CCLabelTTF::visit() {
    if (doubles::IsRecording()) doubles::Note(Tag() + "::visit");
    if (!m_picture || !isVisible()) return;
    kmGLPushMatrix();
    transform();
    m_picture->visit();
    kmGLPopMatrix();
}

void CCLabelTTF::setPosition(const CCPoint& position) {
    CCNode::setPosition(position);
    if (!doubles::IsRecording()) return;
    char text[64];
    std::snprintf(text, sizeof text, "::setPosition %g,%g", position.x, position.y);
    doubles::Note(Tag() + text);
}

}  // namespace kite
