// Layers that fill their content rectangle with colour:
//
//   CCLayerColor     one colour and opacity, drawn as a strip of four
//                    vertices with per-corner colours:
//
//                        2 (0, h) ---- 3 (w, h)
//                          |         /  |
//                          |       /    |
//                        0 (0, 0) ---- 1 (w, 0)
//
//   CCLayerGradient  a linear gradient between a start and an end colour,
//                    each with its own opacity, along a direction vector
//                    (default (0, -1): start at the top, end at the bottom).
//                    With compressed interpolation a diagonal direction
//                    still reaches both colours at the corners.
//
// Both draw with the "ShaderPositionColor" program and add one to the frame's
// draw counters. Main thread only.
#pragma once

#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"

namespace kite {

class CCLayerColor : public CCLayer, public CCRGBAProtocol, public CCBlendProtocol {
public:
    CCLayerColor();
    ~CCLayerColor() override;

    // Each answers the layer autoreleased, or null when init fails.
    static CCLayerColor* create();
    static CCLayerColor* node() { return create(); }
    static CCLayerColor* create(const ccColor4B& color, GLfloat width, GLfloat height);
    static CCLayerColor* layerWithColor(const ccColor4B& color, GLfloat width, GLfloat height) {
        return create(color, width, height);
    }
    static CCLayerColor* create(const ccColor4B& color);
    static CCLayerColor* layerWithColor(const ccColor4B& color) { return create(color); }

    // Transparent black over the window.
    bool init() override;
    // False when the layer part cannot be set up (no director).
    virtual bool initWithColor(const ccColor4B& color, GLfloat width, GLfloat height);
    // Over the window.
    virtual bool initWithColor(const ccColor4B& color);

    GLubyte getOpacity() override { return m_cOpacity; }
    void setOpacity(GLubyte opacity) override;
    const ccColor3B& getColor() override { return m_tColor; }
    void setColor(const ccColor3B& color) override;
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) override { m_tBlendFunc = blendFunc; }
    // The colour is never premultiplied: blending does that.
    void setOpacityModifyRGB(bool value) override { (void)value; }
    bool isOpacityModifyRGB() override { return false; }
    using CCRGBAProtocol::isOpacityModifyRGB;  // its const form keeps the default
    // Every corner gets the colour and opacity.
    virtual void updateColor();

    void setContentSize(const CCSize& size) override;
    void draw() override;

    void changeWidthAndHeight(GLfloat width, GLfloat height);
    void changeWidth(GLfloat width);
    void changeHeight(GLfloat height);

protected:
    ccVertex2F m_pSquareVertices[4];
    ccColor4F m_pSquareColors[4];
    GLubyte m_cOpacity;
    ccColor3B m_tColor;
    ccBlendFunc m_tBlendFunc;
};

class CCLayerGradient : public CCLayerColor {
public:
    CCLayerGradient();

    // Each answers the layer autoreleased, or null when init fails.
    static CCLayerGradient* create(const ccColor4B& start, const ccColor4B& end);
    static CCLayerGradient* layerWithColor(const ccColor4B& start, const ccColor4B& end) {
        return create(start, end);
    }
    static CCLayerGradient* create(const ccColor4B& start, const ccColor4B& end, const CCPoint& v);
    static CCLayerGradient* layerWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& v) {
        return create(start, end, v);
    }
    static CCLayerGradient* create();
    static CCLayerGradient* node() { return create(); }

    // Opaque black to opaque black.
    bool init() override;
    using CCLayerColor::initWithColor;
    // Direction (0, -1).
    virtual bool initWithColor(const ccColor4B& start, const ccColor4B& end);
    // Over the window, compressed interpolation on; false when the layer part
    // cannot be set up.
    virtual bool initWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& v);

    // The start colour is the layer's colour.
    virtual const ccColor3B& getStartColor() { return m_tColor; }
    virtual void setStartColor(const ccColor3B& color) { setColor(color); }
    virtual const ccColor3B& getEndColor() { return m_endColor; }
    virtual void setEndColor(const ccColor3B& color);
    virtual GLubyte getStartOpacity() { return m_cStartOpacity; }
    virtual void setStartOpacity(GLubyte opacity);
    virtual GLubyte getEndOpacity() { return m_cEndOpacity; }
    virtual void setEndOpacity(GLubyte opacity);
    virtual CCPoint getVector() { return m_AlongVector; }
    virtual void setVector(const CCPoint& v);
    virtual void setCompressedInterpolation(bool compress);
    virtual bool isCompressedInterpolation() { return m_bCompressedInterpolation; }

protected:
    // The plain colour first; then, unless the vector is (0, 0), the corners
    // along the gradient. The start and end opacities are scaled by the
    // layer's opacity.
    void updateColor() override;

    ccColor3B m_endColor;
    GLubyte m_cStartOpacity;
    GLubyte m_cEndOpacity;
    CCPoint m_AlongVector;
    bool m_bCompressedInterpolation;
};

}  // namespace kite
