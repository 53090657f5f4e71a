/*
 * Fills a layer's content rectangle with colour. CCLayerColor keeps four vertex positions and four
 * corner colours in fixed arrays, and draw hands both to the position-colour program as a
 * four-vertex triangle strip. setContentSize rewrites the far corner coordinates, and every colour
 * or opacity setter goes through the virtual updateColor, so CCLayerGradient overrides only that
 * step to blend the corners between its start and end colours.
 */
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"

#include <cmath>

#include "kite/CCDirector.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"

namespace kite {

namespace {

// The created layer autoreleased, or released and null when init failed.
template <class Layer>
Layer* Made(Layer* layer, bool ok) {
    if (ok) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

CCSize WindowSize() { return CCDirector::sharedDirector()->getWinSize(); }

}  // namespace

// ------------------------------------------------------------ colour layer

CCLayerColor::CCLayerColor()
    : m_pSquareVertices{}, m_pSquareColors{}, m_cOpacity(0), m_tColor{0, 0, 0}, m_tBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA} {}

CCLayerColor::~CCLayerColor() {}

CCLayerColor* CCLayerColor::create() {
    CCLayerColor* layer = new CCLayerColor();
    return Made(layer, layer->init());
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color, GLfloat width, GLfloat height) {
    CCLayerColor* layer = new CCLayerColor();
    return Made(layer, layer->initWithColor(color, width, height));
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color) {
    CCLayerColor* layer = new CCLayerColor();
    return Made(layer, layer->initWithColor(color));
}

bool CCLayerColor::init() {
    const CCSize size = WindowSize();
    return initWithColor(ccc4(0, 0, 0, 0), size.width, size.height);
}

bool CCLayerColor::initWithColor(const ccColor4B& color, GLfloat width, GLfloat height) {
    // Without its layer part the layer would go out without a program.
    if (!CCLayer::init()) return false;
    // The constructor's GL_ONE source factor is replaced here: the corner colours are not
    // premultiplied, so GL_SRC_ALPHA lets blending apply the opacity.
    m_tBlendFunc.src = GL_SRC_ALPHA;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    m_tColor = ccc3(color.r, color.g, color.b);
    m_cOpacity = color.a;
    // setContentSize writes only x of vertex 1, y of vertex 2 and both of vertex 3; zeroing all
    // four first keeps vertex 0 at the origin and the remaining coordinates at 0.
    for (ccVertex2F& v : m_pSquareVertices) v = vertex2(0, 0);
    // updateColor is virtual, so on a gradient this runs the gradient's version.
    updateColor();
    setContentSize(CCSize(width, height));
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));
    return true;
}

bool CCLayerColor::initWithColor(const ccColor4B& color) {
    const CCSize size = WindowSize();
    return initWithColor(color, size.width, size.height);
}

void CCLayerColor::setOpacity(GLubyte opacity) {
    m_cOpacity = opacity;
    updateColor();
}

void CCLayerColor::setColor(const ccColor3B& color) {
    m_tColor = color;
    updateColor();
}

void CCLayerColor::updateColor() {
    // Example: colour (255, 128, 0) with opacity 128 gives every corner (1.0, about 0.502, 0.0,
    // about 0.502).
    for (ccColor4F& corner : m_pSquareColors) {
        corner.r = m_tColor.r / 255.0f;
        corner.g = m_tColor.g / 255.0f;
        corner.b = m_tColor.b / 255.0f;
        corner.a = m_cOpacity / 255.0f;
    }
}

void CCLayerColor::setContentSize(const CCSize& size) {
    // Indices follow the strip order. For 100 by 50 the strip is (0,0), (100,0), (0,50), (100,50),
    // which makes the two triangles (0,1,2) and (1,2,3).
    m_pSquareVertices[1].x = size.width;
    m_pSquareVertices[2].y = size.height;
    m_pSquareVertices[3].x = size.width;
    m_pSquareVertices[3].y = size.height;
    CCLayer::setContentSize(size);
}

// The unchanged side keeps its current content size, and all three go through the override, so the
// vertices follow.
void CCLayerColor::changeWidthAndHeight(GLfloat width, GLfloat height) { setContentSize(CCSize(width, height)); }

void CCLayerColor::changeWidth(GLfloat width) { setContentSize(CCSize(width, m_obContentSize.height)); }

void CCLayerColor::changeHeight(GLfloat height) { setContentSize(CCSize(m_obContentSize.width, height)); }

void CCLayerColor::draw() {
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    // Reported and skipped: drawing on would use a program that is not there.
    if (!KITE_ASSERT(getShaderProgram(), "No shader program set for this node")) return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();

    // Both pointers read the member arrays when the draw call runs: two floats per position and
    // four per colour, tightly packed (stride 0).
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pSquareVertices);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, m_pSquareColors);
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++g_uNumberOfDraws;
    ++g_uNumberOfChildDraws;
}

// ------------------------------------------------------------ gradient

CCLayerGradient::CCLayerGradient()
    : m_endColor{0, 0, 0}, m_cStartOpacity(0), m_cEndOpacity(0), m_AlongVector(0, 0), m_bCompressedInterpolation(false) {}

CCLayerGradient* CCLayerGradient::create(const ccColor4B& start, const ccColor4B& end) {
    CCLayerGradient* layer = new CCLayerGradient();
    return Made(layer, layer->initWithColor(start, end));
}

CCLayerGradient* CCLayerGradient::create(const ccColor4B& start, const ccColor4B& end, const CCPoint& v) {
    CCLayerGradient* layer = new CCLayerGradient();
    return Made(layer, layer->initWithColor(start, end, v));
}

CCLayerGradient* CCLayerGradient::create() {
    CCLayerGradient* layer = new CCLayerGradient();
    return Made(layer, layer->init());
}

bool CCLayerGradient::init() { return initWithColor(ccc4(0, 0, 0, 255), ccc4(0, 0, 0, 255)); }

bool CCLayerGradient::initWithColor(const ccColor4B& start, const ccColor4B& end) {
    return initWithColor(start, end, CCPoint(0, -1));
}

bool CCLayerGradient::initWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& v) {
    // Every gradient field is set before the base init, because that init calls updateColor, which
    // dispatches to the gradient's version and reads them.
    m_endColor = ccc3(end.r, end.g, end.b);
    m_cEndOpacity = end.a;
    m_cStartOpacity = start.a;
    m_AlongVector = v;
    m_bCompressedInterpolation = true;
    // The layer colour is the start colour at opacity 255, so the start and end opacities at first
    // pass through unscaled.
    return CCLayerColor::initWithColor(ccc4(start.r, start.g, start.b, 255));
}

void CCLayerGradient::updateColor() {
    // The base pass fills every corner with the plain colour. That colour stays when the vector
    // has zero length and the early return skips the gradient.
    CCLayerColor::updateColor();

    const float h = std::sqrt(m_AlongVector.x * m_AlongVector.x + m_AlongVector.y * m_AlongVector.y);
    if (h == 0) return;

    // With the unit vector u, corner i sits at t_i / (2c) of the way from the
    // end colour to the start colour, t_i = c ± u.x ± u.y. Compressing scales
    // u so that |u.x| + |u.y| = c: a diagonal gradient then reaches both
    // colours exactly at the corners instead of short of them.
    const float c = std::sqrt(2.0f);
    float ux = m_AlongVector.x / h;
    float uy = m_AlongVector.y / h;
    // Example for the default (0, -1): compressed, u becomes (0, -√2) and the corner fractions are
    // 0, 0, 1, 1, so the bottom edge is exactly the end colour and the top exactly the start.
    // Uncompressed, they are about 0.15, 0.15, 0.85, 0.85.
    if (m_bCompressedInterpolation) {
        const float scale = c / (std::fabs(ux) + std::fabs(uy));
        ux *= scale;
        uy *= scale;
    }

    // Example: start opacity 200 with layer opacity 128 gives a start alpha of 200 × 0.502 / 255,
    // about 0.39.
    const float opacity = m_cOpacity / 255.0f;
    const ccColor4F s = {m_tColor.r / 255.0f, m_tColor.g / 255.0f, m_tColor.b / 255.0f,
                         m_cStartOpacity * opacity / 255.0f};
    const ccColor4F e = {m_endColor.r / 255.0f, m_endColor.g / 255.0f, m_endColor.b / 255.0f,
                         m_cEndOpacity * opacity / 255.0f};
    const float t[4] = {c + ux + uy, c - ux + uy, c + ux - uy, c - ux - uy};
    for (int i = 0; i < 4; ++i) {
        // f runs from 0 (end colour) to 1 (start colour). Each channel, alpha included, is a
        // straight mix at that fraction.
        const float f = t[i] / (2.0f * c);
        m_pSquareColors[i].r = e.r + (s.r - e.r) * f;
        m_pSquareColors[i].g = e.g + (s.g - e.g) * f;
        m_pSquareColors[i].b = e.b + (s.b - e.b) * f;
        m_pSquareColors[i].a = e.a + (s.a - e.a) * f;
    }
}

void CCLayerGradient::setEndColor(const ccColor3B& color) {
    m_endColor = color;
    updateColor();
}

void CCLayerGradient::setStartOpacity(GLubyte opacity) {
    m_cStartOpacity = opacity;
    updateColor();
}

void CCLayerGradient::setEndOpacity(GLubyte opacity) {
    m_cEndOpacity = opacity;
    updateColor();
}

void CCLayerGradient::setVector(const CCPoint& v) {
    m_AlongVector = v;
    updateColor();
}

void CCLayerGradient::setCompressedInterpolation(bool compress) {
    m_bCompressedInterpolation = compress;
    updateColor();
}

}  // namespace kite
