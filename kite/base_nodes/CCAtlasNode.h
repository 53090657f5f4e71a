// CCAtlasNode: the base of nodes that draw a run of equal tiles cut from one
// texture in a single draw call (character-map labels, tile-map atlases).
// Subclasses fill the atlas's quads in updateAtlasValues; the node draws the
// first quadsToDraw of them with "ShaderPositionTexture_uColor", its tint
// and opacity passed as the "u_color" uniform.
//
// Premultiplied-alpha textures keep the blend function (GL_ONE,
// GL_ONE_MINUS_SRC_ALPHA) and have the opacity multiplied into the colour;
// others blend with (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA) and keep the
// colour as given.
//
// Main thread only.
#pragma once

#include "kite/base_nodes/CCNode.h"
#include "kite/base_nodes/CCProtocols.h"

namespace kite {

class CCTextureAtlas;

class CCAtlasNode : public CCNode, public CCRGBAProtocol, public CCTextureProtocol {
public:
    CCAtlasNode();
    ~CCAtlasNode() override;

    // Autoreleased, or null when init fails.
    static CCAtlasNode* create(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                               unsigned int itemsToRender);
    static CCAtlasNode* atlasWithTileFile(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                                          unsigned int itemsToRender) {
        return create(tile, tileWidth, tileHeight, itemsToRender);
    }

    // False, logged, for a missing tile file name, a tile of width or height
    // 0, or an image that cannot be loaded.
    bool initWithTileFile(const char* tile, unsigned int tileWidth, unsigned int tileHeight,
                          unsigned int itemsToRender);

    virtual CCTextureAtlas* getTextureAtlas() { return m_pTextureAtlas; }
    // Retains the new atlas, then releases the old one.
    virtual void setTextureAtlas(CCTextureAtlas* atlas);
    bool isOpacityModifyRGB() override { return m_bIsOpacityModifyRGB; }
    using CCRGBAProtocol::isOpacityModifyRGB;  // its const form keeps the default
    // Only the flag: the stored colour stays until the next setColor or
    // setOpacity.
    void setOpacityModifyRGB(bool value) override { m_bIsOpacityModifyRGB = value; }
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) override { m_tBlendFunc = blendFunc; }
    GLubyte getOpacity() override { return m_cOpacity; }
    void setOpacity(GLubyte opacity) override;
    // The colour as last set (not the premultiplied one drawn).
    const ccColor3B& getColor() override;
    void setColor(const ccColor3B& color) override;
    virtual unsigned int getQuadsToDraw() { return m_uQuadsToDraw; }
    virtual void setQuadsToDraw(unsigned int quadsToDraw) { m_uQuadsToDraw = quadsToDraw; }
    // Subclasses fill the atlas; this one only reports that it was called.
    virtual void updateAtlasValues();
    CCTextureBase* getTexture() override;
    // Blend function and opacity handling follow the texture's alpha.
    void setTexture(CCTextureBase* texture) override;

    void draw() override;

    unsigned int getItemsPerRow() const { return m_uItemsPerRow; }
    unsigned int getItemsPerColumn() const { return m_uItemsPerColumn; }

protected:
    void updateBlendFunc();
    void updateOpacityModifyRGB();
    void calculateMaxItems();

    unsigned int m_uItemsPerRow;
    unsigned int m_uItemsPerColumn;
    unsigned int m_uItemWidth;
    unsigned int m_uItemHeight;
    ccColor3B m_tColorUnmodified;
    CCTextureAtlas* m_pTextureAtlas;
    bool m_bIsOpacityModifyRGB;
    ccBlendFunc m_tBlendFunc;
    GLubyte m_cOpacity;
    ccColor3B m_tColor;
    unsigned int m_uQuadsToDraw;
    GLint m_nUniformColor;
};

}  // namespace kite
