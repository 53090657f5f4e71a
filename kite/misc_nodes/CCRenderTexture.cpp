#include "kite/misc_nodes/CCRenderTexture.h"

#include <cstdio>
#include <string>

#include "kite/support/StandInRecord.h"

namespace kite {

CCRenderTexture* CCRenderTexture::create(int width, int height) {
    if (doubles::IsRecording())
        doubles::Note("CCRenderTexture(" + std::to_string(width) + ", " + std::to_string(height) + ")");
    if (width < 1 || height < 1) return nullptr;
    CCRenderTexture* target = new CCRenderTexture();
    target->m_pSprite = CCSpriteBase::createWithTexture(
        CCTextureBase::createBlank(static_cast<unsigned int>(width), static_cast<unsigned int>(height)));
    if (target->m_pSprite) target->m_pSprite->retain();
    target->setContentSize(CCSize(static_cast<float>(width), static_cast<float>(height)));
    target->autorelease();
    return target;
}

CCRenderTexture::~CCRenderTexture() {
    doubles::Note("~CCRenderTexture");
    if (m_pSprite) m_pSprite->release();
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a) {
    if (!doubles::IsRecording()) return;
    char text[96];
    std::snprintf(text, sizeof text, "CCRenderTexture::beginWithClear %g,%g,%g,%g", r, g, b, a);
    doubles::Note(text);
}

void CCRenderTexture::end() { doubles::Note("CCRenderTexture::end"); }

}  // namespace kite
