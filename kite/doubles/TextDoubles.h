// Stand-in doubles of the text labels behind the director's statistics and
// of the bitmap-font cache, until text nodes land. A label keeps its text and
// takes a made-up content size (half the font size per character, one font
// size high); each label is numbered in creation order, and its calls are
// recorded as "CCLabelTTF#<n>..." (see Record.h).
#pragma once

#include <string>

#include "kite/base_nodes/CCNode.h"

namespace kite {

// mempool-roster: stand-in double
class CCLabelTTF : public CCNode {
public:
    ~CCLabelTTF() override;

    static CCLabelTTF* create(const char* text, const char* fontName, float fontSize, int option);

    void setString(const char* text);
    const char* getString() const { return m_text.c_str(); }
    void initTexture();
    void visit() override;
    void setPosition(const CCPoint& position) override;

    int getSerial() const { return m_serial; }
    float getFontSize() const { return m_fontSize; }
    const std::string& getFontName() const { return m_fontName; }

private:
    CCLabelTTF() {}
    std::string Tag() const;

    std::string m_text;
    std::string m_fontName;
    float m_fontSize = 0;
    int m_serial = 0;
};

// mempool-roster: stand-in double
class CCLabelBMFont {
public:
    static void purgeCachedData();
};

}  // namespace kite
