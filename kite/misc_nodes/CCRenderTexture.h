// The render texture of the render-to-texture helper, a stand-in until text
// and effect nodes land.
#pragma once

#include "kite/base_nodes/CCNode.h"
#include "kite/sprite_nodes/CCSpriteBase.h"

namespace kite {

// A render texture that draws nothing: its sprite (made by the sprite
// layer's maker, see CCSpriteBase) shows a blank texture of its size, and
// it notes "CCRenderTexture(w, h)", "CCRenderTexture::beginWithClear
// r,g,b,a", "CCRenderTexture::end" and "~CCRenderTexture". A size below 1
// fails, as a real one fails to make its frame buffer.
// mempool-roster: stand-in double
class CCRenderTexture : public CCNode {
public:
    ~CCRenderTexture() override;

    static CCRenderTexture* create(int width, int height);

    void beginWithClear(float r, float g, float b, float a);
    void end();
    // Null when no sprite maker is registered.
    CCSpriteBase* getSprite() { return m_pSprite; }

private:
    CCRenderTexture() {}

    CCSpriteBase* m_pSprite = nullptr;  // retained
};

}  // namespace kite
