// Stand-in doubles of the text labels behind the director's statistics, of
// the bitmap-font cache and of the render texture, until text nodes land. A
// label keeps its text and takes a made-up content size (half the font size
// per character, one font size high); each label is numbered in creation
// order, and its calls are recorded as "CCLabelTTF#<n>..." (see Record.h).
#pragma once

#include <string>

#include "kite/base_nodes/CCNode.h"
#include "kite/doubles/TextureDoubles.h"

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

// A render texture that draws nothing: its sprite shows a texture of its
// size, and it notes "CCRenderTexture(w, h)", "CCRenderTexture::beginWithClear
// r,g,b,a", "CCRenderTexture::end" and "~CCRenderTexture". A size below 1
// fails, as a real one fails to make its frame buffer.
// mempool-roster: stand-in double
class CCRenderTexture : public CCNode {
public:
    ~CCRenderTexture() override;

    static CCRenderTexture* create(int width, int height);

    void beginWithClear(float r, float g, float b, float a);
    void end();
    CCSprite* getSprite() { return m_pSprite; }

private:
    CCRenderTexture() {}

    CCSprite* m_pSprite = nullptr;  // retained
};

}  // namespace kite
