// The text label behind the director's statistics, the text field, the
// opening film and the loading screen, the least class until text nodes
// land.
//
// A label keeps its text, font, weight, colour, opacity, stroke and shadow.
// It draws through a renderer that a layer able to rasterise text registers
// (setRenderer; the application registers one at launch): the renderer turns
// the label's settings into a texture, which the label shows through a
// sprite of the core's sprite maker, its bottom-left corner at the label's
// origin. The label renders again only when something it draws changed: a
// different text, weight, colour, stroke or shadow (with the update flag
// where the call has one); opacity only fades the picture. Without a renderer
// it takes a made-up content size (half the font size per character, one
// font size high) and shows nothing.
//
// Each label is numbered in construction order, and its calls are recorded
// as "CCLabelTTF#<n>..." (see kite/support/StandInRecord.h); its draw notes
// the text it shows and the colour it would draw in:
// "CCLabelTTF#<n>::draw 'text' r,g,b". Its visit notes "::visit" and draws
// the picture without going through draw.
#pragma once

#include <string>

#include "kite/base_nodes/CCNode.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCSpriteBase;
class CCTextureBase;

// mempool-roster: stand-in double
class CCLabelTTF : public CCNode {
public:
    // What a renderer draws: the fill in `color`, an outline when `stroke`,
    // a drop shadow when `shadow`. A zero side of `dimensions` follows the
    // text.
    struct RenderRequest {
        const char* text;
        const char* fontName;
        float fontSize;
        int fontWeight;
        CCSize dimensions;
        CCTextAlignment alignment;
        ccColor3B color;
        bool shadow;
        bool stroke;
        ccColor3B strokeColor;
        float strokeSize;
    };
    // An autoreleased texture of the text, or null when it cannot be made.
    using Renderer = CCTextureBase* (*)(const RenderRequest& request);
    // Null unregisters; labels made before keep their picture until they
    // render again.
    static void setRenderer(Renderer renderer);
    static Renderer getRenderer();

    ~CCLabelTTF() override;

    // The last argument is the font weight (0 the default). Null never.
    static CCLabelTTF* create(const char* text, const char* fontName, float fontSize, int fontWeight);

    // Both note "CCLabelTTF#<n>('text', font, size)"; the second form also
    // keeps the dimensions and alignment. Always true.
    bool initWithString(const char* text, const char* fontName, float fontSize, int fontWeight);
    bool initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment alignment, int fontWeight);

    // Notes every call; renders only when the text differs (null is "").
    virtual void setString(const char* text);
    virtual const char* getString() { return m_text.c_str(); }
    void initTexture();
    void draw() override;
    void visit() override;
    void setPosition(const CCPoint& position) override;

    virtual const ccColor3B& getColor() { return m_color; }
    virtual void setColor(const ccColor3B& color);
    virtual GLubyte getOpacity() { return m_opacity; }
    virtual void setOpacity(GLubyte opacity);

    void setFontWeight(int weight, bool update = true);
    int getFontWeight() const { return m_fontWeight; }
    void enableShadow(bool update = true);
    void disableShadow(bool update = true);
    bool isShadowEnabled() const { return m_shadow; }
    void enableStroke(const ccColor3B& color, float size, bool update = true);
    void disableStroke(bool update = true);
    bool isStrokeEnabled() const { return m_stroke; }
    const ccColor3B& getStrokeColor() const { return m_strokeColor; }
    float getStrokeSize() const { return m_strokeSize; }

    int getSerial() const { return m_serial; }
    float getFontSize() const { return m_fontSize; }
    const std::string& getFontName() const { return m_fontName; }
    const CCSize& getDimensions() const { return m_dimensions; }
    CCTextAlignment getHorizontalAlignment() const { return m_alignment; }
    // How often this label has asked the renderer for a picture.
    unsigned getRenderCount() const { return m_renders; }
    // The picture's texture, null when none is shown.
    CCTextureBase* getTexture() const;

protected:
    CCLabelTTF();

private:
    std::string Tag() const;
    // Asks the renderer for a new picture (and drops the old one).
    void Render();

    std::string m_text;
    std::string m_fontName;
    float m_fontSize = 0;
    CCSize m_dimensions;
    CCTextAlignment m_alignment = kCCTextAlignmentCenter;
    ccColor3B m_color = ccWHITE;
    GLubyte m_opacity = 255;
    int m_fontWeight = 0;
    bool m_shadow = false;
    bool m_stroke = false;
    ccColor3B m_strokeColor = ccBLACK;
    float m_strokeSize = 0;
    int m_serial = 0;
    unsigned m_renders = 0;
    CCSpriteBase* m_picture = nullptr;  // retained
};

}  // namespace kite
