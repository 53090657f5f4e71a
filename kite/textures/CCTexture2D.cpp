#include "kite/textures/CCTexture2D.h"

#include <string>

#include "kite/support/StandInRecord.h"

namespace kite {

CCTexture2D* CCTexture2D::create(unsigned int pixelsWide, unsigned int pixelsHigh) {
    CCTexture2D* texture = new CCTexture2D();
    texture->m_uPixelsWide = pixelsWide;
    texture->m_uPixelsHigh = pixelsHigh;
    texture->m_obContentSize = CCSize(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    texture->autorelease();
    return texture;
}

void CCTexture2D::setPickCell(unsigned int col, unsigned int row, bool opaque) {
    if (m_pickBits.empty()) m_pickBits.assign(static_cast<size_t>(CellsPerRow()) * (m_uPixelsHigh / 20 + 1), false);
    const size_t cell = static_cast<size_t>(row) * CellsPerRow() + col;
    if (col < CellsPerRow() && cell < m_pickBits.size()) m_pickBits[cell] = opaque;
}

bool CCTexture2D::hitTest(unsigned int x, unsigned int y) {
    if (doubles::IsRecording()) doubles::Note("CCTexture2D::hitTest " + std::to_string(x) + "," + std::to_string(y));
    if (m_pickBits.empty()) return true;
    if (x >= m_uPixelsWide || y >= m_uPixelsHigh) return false;
    return m_pickBits[static_cast<size_t>(y / 20) * CellsPerRow() + x / 20];
}

CCTexture2D* CCTexture2D::createDouble(const CCSize& contentSize, bool premultipliedAlpha) {
    CCTexture2D* texture = new CCTexture2D();
    texture->m_obContentSize = contentSize;
    texture->m_uPixelsWide = static_cast<unsigned int>(contentSize.width);
    texture->m_uPixelsHigh = static_cast<unsigned int>(contentSize.height);
    texture->m_bHasPremultipliedAlpha = premultipliedAlpha;
    texture->autorelease();
    return texture;
}

}  // namespace kite
