// The text label behind the director's statistics and the text field, the
// least class until text nodes land. A label keeps its text and colour and
// takes a made-up content size (half the font size per character, one font
// size high); each label is numbered in construction order, and its calls are
// recorded as "CCLabelTTF#<n>..." (see kite/support/StandInRecord.h). Its
// draw notes the text it shows and the colour it would draw in:
// "CCLabelTTF#<n>::draw 'text' r,g,b".
#pragma once

#include <string>

#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

// mempool-roster: stand-in double
class CCLabelTTF : public CCNode {
public:
    ~CCLabelTTF() override;

    static CCLabelTTF* create(const char* text, const char* fontName, float fontSize, int option);

    // Both note "CCLabelTTF#<n>('text', font, size)"; the second form also
    // keeps the dimensions and alignment. Always true.
    bool initWithString(const char* text, const char* fontName, float fontSize, int option);
    bool initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment alignment, int option);

    virtual void setString(const char* text);
    virtual const char* getString() { return m_text.c_str(); }
    void initTexture();
    void draw() override;
    void visit() override;
    void setPosition(const CCPoint& position) override;

    virtual const ccColor3B& getColor() { return m_color; }
    virtual void setColor(const ccColor3B& color) { m_color = color; }

    int getSerial() const { return m_serial; }
    float getFontSize() const { return m_fontSize; }
    const std::string& getFontName() const { return m_fontName; }
    const CCSize& getDimensions() const { return m_dimensions; }
    CCTextAlignment getHorizontalAlignment() const { return m_alignment; }

protected:
    CCLabelTTF();

private:
    std::string Tag() const;

    std::string m_text;
    std::string m_fontName;
    float m_fontSize = 0;
    CCSize m_dimensions;
    CCTextAlignment m_alignment = kCCTextAlignmentCenter;
    ccColor3B m_color = ccWHITE;
    int m_serial = 0;
};

}  // namespace kite
