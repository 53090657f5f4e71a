// The texture atlas, a stand-in until textures land.
#pragma once

#include "kite/cocoa/CCObject.h"
#include "kite/textures/CCTextureBase.h"

namespace kite {

// A texture atlas that notes its draws ("CCTextureAtlas::drawNumberOfQuads(n, start)")
// instead of drawing.
// mempool-roster: stand-in double
class CCTextureAtlas : public CCObject {
public:
    CCTextureAtlas();
    ~CCTextureAtlas() override;

    // The texture of an image file, made by the texture layer; false, logged,
    // when the file cannot be read or decoded, or no texture layer is there.
    bool initWithFile(const char* file, unsigned int capacity);
    CCTextureBase* getTexture() { return m_pTexture; }
    // Retained.
    void setTexture(CCTextureBase* texture);
    unsigned int getCapacity() const { return m_uCapacity; }
    void drawNumberOfQuads(unsigned int n, unsigned int start);

private:
    CCTextureBase* m_pTexture;
    unsigned int m_uCapacity;
};

}  // namespace kite
