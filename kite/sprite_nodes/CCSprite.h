// The sprite, a stand-in until sprites land.
#pragma once

#include <string>

#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/textures/CCTextureBase.h"

namespace kite {

// A sprite as nodes read it: the texture rectangle and the unflipped offset
// of its image (bones place attached nodes on top of it), its tint and its
// opacity; as picking reads it: its texture (retained), quad, horizontal
// flip and offset position; and both flips, as the flip actions set them. It
// draws nothing.
// mempool-roster: stand-in double
class CCSprite : public CCNode {
public:
    static CCSprite* create();
    ~CCSprite() override;

    CCTextureBase* getTexture() { return m_pTexture; }
    void setTexture(CCTextureBase* texture);
    // Corners top left, bottom left, top right, bottom right.
    ccV3F_C4B_T2F_Quad getQuad() const { return m_sQuad; }
    void setQuad(const ccV3F_C4B_T2F_Quad& quad) { m_sQuad = quad; }
    bool isFlipX() const { return m_bFlipX; }
    void setFlipX(bool flip) { m_bFlipX = flip; }
    bool isFlipY() const { return m_bFlipY; }
    void setFlipY(bool flip) { m_bFlipY = flip; }
    const CCPoint& getOffsetPosition() const { return m_obOffsetPosition; }
    void setOffsetPosition(const CCPoint& offset);
    // The custom box when on, else the offset position with the content size.
    CCRect getMyRect() override;

    const CCRect& getTextureRect() const { return m_obRect; }
    void setTextureRect(const CCRect& rect) { m_obRect = rect; }
    const CCPoint& getUnflippedOffsetPositionFromCenter() const { return m_obUnflippedOffsetPositionFromCenter; }
    void setUnflippedOffsetPositionFromCenter(const CCPoint& offset) { m_obUnflippedOffsetPositionFromCenter = offset; }

    // Pass the call to the children, then take the program the real sprite
    // takes: "ShaderPositionGray", "ShaderPositionRed" or
    // "ShaderPositionTextureColor" (read back with getTint).
    void ToGray() override;
    void UnGray() override;
    void ToRed() override;
    void UnRed() override;
    void SetRecuOpacity(unsigned char opacity) override;

    const std::string& getTint() const { return m_tint; }
    unsigned char getOpacity() const { return m_cOpacity; }

protected:
    CCSprite() {}

private:

    CCRect m_obRect;
    CCPoint m_obUnflippedOffsetPositionFromCenter;
    CCTextureBase* m_pTexture = nullptr;
    ccV3F_C4B_T2F_Quad m_sQuad = {};
    bool m_bFlipX = false;
    bool m_bFlipY = false;
    CCPoint m_obOffsetPosition;
    std::string m_tint = "ShaderPositionTextureColor";
    unsigned char m_cOpacity = 255;
};

}  // namespace kite
