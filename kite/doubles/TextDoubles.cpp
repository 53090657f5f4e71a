#include "kite/doubles/TextDoubles.h"

#include <cstdio>

#include "kite/doubles/Record.h"

namespace kite {

namespace {
int s_nextLabel = 1;
}

CCLabelTTF* CCLabelTTF::create(const char* text, const char* fontName, float fontSize, int) {
    CCLabelTTF* label = new CCLabelTTF();
    label->m_serial = s_nextLabel++;
    label->m_fontName = fontName ? fontName : "";
    label->m_fontSize = fontSize;
    label->m_text = text ? text : "";
    label->setContentSize(CCSizeMake(fontSize / 2 * label->m_text.size(), fontSize));
    doubles::Note(label->Tag() + "('" + label->m_text + "', " + label->m_fontName + ", " +
                  std::to_string(static_cast<int>(fontSize)) + ")");
    label->autorelease();
    return label;
}

CCLabelTTF::~CCLabelTTF() { doubles::Note("~" + Tag()); }

std::string CCLabelTTF::Tag() const { return "CCLabelTTF#" + std::to_string(m_serial); }

void CCLabelTTF::setString(const char* text) {
    m_text = text ? text : "";
    doubles::Note(Tag() + "::setString '" + m_text + "'");
}

void CCLabelTTF::initTexture() { doubles::Note(Tag() + "::initTexture"); }

void CCLabelTTF::visit() { doubles::Note(Tag() + "::visit"); }

void CCLabelTTF::setPosition(const CCPoint& position) {
    CCNode::setPosition(position);
    char text[64];
    std::snprintf(text, sizeof text, "::setPosition %g,%g", position.x, position.y);
    doubles::Note(Tag() + text);
}

void CCLabelBMFont::purgeCachedData() { doubles::Note("CCLabelBMFont::purgeCachedData"); }

}  // namespace kite
