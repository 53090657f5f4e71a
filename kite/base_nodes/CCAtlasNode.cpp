/*
 * Sets up and draws a node whose quads live in a retained CCTextureAtlas. initWithTileFile records
 * the tile size and loads the atlas. It fits the blend and tint handling to the texture's alpha,
 * works out the tile grid and binds a uniform-colour shader. Colour is kept twice, as set and as
 * drawn, so setOpacity can work out the drawn colour again from the unmodified one. draw sends the
 * drawn colour and the opacity as one uniform and draws the first m_uQuadsToDraw quads.
 */
#include "kite/base_nodes/CCAtlasNode.h"

#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/textures/CCTextureAtlas.h"

namespace kite {

CCAtlasNode::CCAtlasNode()
    : m_uItemsPerRow(0),
      m_uItemsPerColumn(0),
      m_uItemWidth(0),
      m_uItemHeight(0),
      m_tColorUnmodified{0, 0, 0},
      m_pTextureAtlas(nullptr),
      m_bIsOpacityModifyRGB(false),
      m_tBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      m_cOpacity(0),
      m_tColor{0, 0, 0},
      m_uQuadsToDraw(0),
      m_nUniformColor(0) {}

CCAtlasNode::~CCAtlasNode() {
    // The node holds one reference to the atlas, taken in setTextureAtlas.
    if (m_pTextureAtlas) m_pTextureAtlas->release();
}

CCAtlasNode* CCAtlasNode::create(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                                 unsigned int itemsToRender) {
    CCAtlasNode* node = new CCAtlasNode();
    if (node->initWithTileFile(tile, tileWidth, tileHeight, itemsToRender)) {
        node->autorelease();
        return node;
    }
    // Dropped through its reference count, so the destructor also releases any atlas that init had
    // already set.
    node->release();
    return nullptr;
}

bool CCAtlasNode::initWithTileFile(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                                   unsigned int itemsToRender) {
    if (!KITE_ASSERT(tile != NULL, "title should not be null")) return false;
    // The counts per row and column divide by the tile size.
    if (tileWidth == 0 || tileHeight == 0) {
        CCLog(kLogError, "CCAtlasNode: tile size %ux%u of %s has no area", tileWidth, tileHeight, tile);
        return false;
    }
    m_uItemWidth = tileWidth;
    m_uItemHeight = tileHeight;
    m_cOpacity = 255;
    m_tColor = m_tColorUnmodified = ccWHITE;
    m_bIsOpacityModifyRGB = true;
    m_tBlendFunc.src = GL_ONE;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;

    CCTextureAtlas* atlas = new CCTextureAtlas();
    const bool loaded = atlas->initWithFile(tile, itemsToRender);
    // Set even when loading failed, so the destructor releases the atlas; the reference from new
    // is dropped right after, and the node's retain keeps the atlas alive.
    setTextureAtlas(atlas);
    atlas->release();
    if (!loaded) return false;

    // All three read the texture the atlas has just loaded, so they must come after
    // setTextureAtlas.
    updateBlendFunc();
    updateOpacityModifyRGB();
    calculateMaxItems();
    m_uQuadsToDraw = itemsToRender;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture_uColor));
    m_nUniformColor = glGetUniformLocation(getShaderProgram()->getProgram(), "u_color");
    return true;
}

void CCAtlasNode::setTextureAtlas(CCTextureAtlas* atlas) {
    // Retain comes before release, so setting the same atlas again does not free it between the
    // two calls.
    if (atlas) atlas->retain();
    if (m_pTextureAtlas) m_pTextureAtlas->release();
    m_pTextureAtlas = atlas;
}

void CCAtlasNode::updateAtlasValues() {
    CCLog(kLogError, "assertion failed:(%s) %s", "false", "CCAtlasNode:Abstract updateAtlasValue not overridden");
}

CCTexture2D* CCAtlasNode::getTexture() { return m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr; }

void CCAtlasNode::setTexture(CCTexture2D* texture) {
    if (!m_pTextureAtlas) {
        CCLog(kLogError, "CCAtlasNode::setTexture: the node has no texture atlas");
        return;
    }
    m_pTextureAtlas->setTexture(texture);
    updateBlendFunc();
    updateOpacityModifyRGB();
}

void CCAtlasNode::updateBlendFunc() {
    CCTexture2D* texture = getTexture();
    // Only a texture without premultiplied alpha switches the blend; a premultiplied one keeps the
    // current blend function.
    if (texture && !texture->hasPremultipliedAlpha()) {
        m_tBlendFunc.src = GL_SRC_ALPHA;
        m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    }
}

void CCAtlasNode::updateOpacityModifyRGB() {
    CCTexture2D* texture = getTexture();
    m_bIsOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

void CCAtlasNode::calculateMaxItems() {
    CCTexture2D* texture = getTexture();
    if (!texture || m_uItemWidth == 0 || m_uItemHeight == 0) return;
    const CCSize& s = texture->getContentSize();
    // Counts whole tiles only: a 100x70 texture with 32x32 tiles gives 3 per row and 2 per column.
    m_uItemsPerColumn = static_cast<unsigned int>(s.height / m_uItemHeight);
    m_uItemsPerRow = static_cast<unsigned int>(s.width / m_uItemWidth);
}

const ccColor3B& CCAtlasNode::getColor() { return m_bIsOpacityModifyRGB ? m_tColorUnmodified : m_tColor; }

void CCAtlasNode::setColor(const ccColor3B& color) {
    m_tColor = m_tColorUnmodified = color;
    if (m_bIsOpacityModifyRGB) {
        // Premultiplies by opacity in integer arithmetic: red 200 at opacity 128 is drawn as
        // 200*128/255 = 100.
        m_tColor.r = static_cast<GLubyte>(color.r * m_cOpacity / 255);
        m_tColor.g = static_cast<GLubyte>(color.g * m_cOpacity / 255);
        m_tColor.b = static_cast<GLubyte>(color.b * m_cOpacity / 255);
    }
}

void CCAtlasNode::setOpacity(GLubyte opacity) {
    m_cOpacity = opacity;
    // Works from the unmodified colour, so repeated opacity changes do not compound.
    if (m_bIsOpacityModifyRGB) setColor(m_tColorUnmodified);
}

void CCAtlasNode::draw() {
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    // Reported and skipped: drawing on would use a program that is not there.
    if (!KITE_ASSERT(getShaderProgram(), "No shader program set for this node")) return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    const GLfloat colors[4] = {m_tColor.r / 255.0f, m_tColor.g / 255.0f, m_tColor.b / 255.0f, m_cOpacity / 255.0f};
    m_pShaderProgram->setUniformLocationWith4fv(m_nUniformColor, colors, 1);
    // Draws from quad 0; with no atlas the GL state is still set, but nothing is drawn.
    if (m_pTextureAtlas) m_pTextureAtlas->drawNumberOfQuads(m_uQuadsToDraw, 0);
}

}  // namespace kite
