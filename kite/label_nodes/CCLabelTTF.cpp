#include "kite/label_nodes/CCLabelTTF.h"

#include <cstdio>

#include "kite/support/StandInRecord.h"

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
    if (doubles::IsRecording())
        doubles::Note(Tag() + "('" + m_text + "', " + m_fontName + ", " +
                      std::to_string(static_cast<int>(fontSize)) + ")");
    return true;
}

bool CCLabelTTF::initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                                CCTextAlignment alignment, int option) {
    m_dimensions = dimensions;
    m_alignment = alignment;
    return initWithString(text, fontName, fontSize, option);
}

CCLabelTTF::~CCLabelTTF() {
    if (doubles::IsRecording()) doubles::Note("~" + Tag());
}

std::string CCLabelTTF::Tag() const { return "CCLabelTTF#" + std::to_string(m_serial); }

void CCLabelTTF::setString(const char* text) {
    m_text = text ? text : "";
    if (doubles::IsRecording()) doubles::Note(Tag() + "::setString '" + m_text + "'");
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
}

void CCLabelTTF::setPosition(const CCPoint& position) {
    CCNode::setPosition(position);
    if (!doubles::IsRecording()) return;
    char text[64];
    std::snprintf(text, sizeof text, "::setPosition %g,%g", position.x, position.y);
    doubles::Note(Tag() + text);
}

}  // namespace kite
