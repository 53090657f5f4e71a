// The texture atlas, a stand-in until textures land.
#pragma once

#include "kite/cocoa/CCObject.h"
#include "kite/textures/CCTexture2D.h"

namespace kite {

// A texture atlas that notes its draws ("CCTextureAtlas::drawNumberOfQuads(n, start)")
// instead of drawing.
// mempool-roster: stand-in double
class CCTextureAtlas : public CCObject {
public:
    CCTextureAtlas();
    ~CCTextureAtlas() override;

    // The texture of a PNG file (its size read from the file, alpha
    // premultiplied as the image loader does); false, logged, when the file
    // cannot be read or is no PNG.
    bool initWithFile(const char* file, unsigned int capacity);
    CCTexture2D* getTexture() { return m_pTexture; }
    // Retained.
    void setTexture(CCTexture2D* texture);
    unsigned int getCapacity() const { return m_uCapacity; }
    void drawNumberOfQuads(unsigned int n, unsigned int start);

private:
    CCTexture2D* m_pTexture;
    unsigned int m_uCapacity;
};

}  // namespace kite
