/*
 * Lets one byte channel of a 4-byte-per-pixel buffer be painted as float weights. The constructor
 * checks the pixels, allocates one float per pixel and fills them from the channel. setBlendValue
 * writes a weight and grows a dirty box. update turns the boxed weights back into bytes and hands
 * that part of the buffer to the texture. The map retains the texture but never frees the pixel
 * buffer.
 */
#include "kite/terrain/CCLayerBlendMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

constexpr size_t kChunkPixelBytes = 4;

// The low 8 bits of the integer part of weight * 255. Weights are stored as
// given, so a script's 1e30 or NaN must not reach a float-to-int cast that
// cannot hold it: those write 0.
unsigned char WeightByte(float weight) {
    // Example: 0.5 gives 127.5, cut to 127; 1.2 gives 306, whose low byte is 50.
    const double scaled = static_cast<double>(weight) * 255.0;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18) return 0;
    return static_cast<unsigned char>(static_cast<uint64_t>(static_cast<int64_t>(scaled)) & 0xFFu);
}

}  // namespace

CCLayerBlendMap::CCLayerBlendMap(PixelBox* pixels, CCTexture2D* texture, unsigned char channel)
    : m_texture(texture), m_pixels(pixels), m_channel(channel), m_channelByte(channel & 3) {
    if (m_texture) m_texture->retain();
    if (pixels && pixels->data && pixels->getPixelSize() == kChunkPixelBytes && pixels->getWidth() > 0 &&
        pixels->getHeight() > 0) {
        m_width = pixels->getWidth();
        m_height = pixels->getHeight();
        m_weights.reset(new float[static_cast<size_t>(m_width) * m_height]());
    } else {
        CCLog(kLogMaintance, "CCLayerBlendMap: channel %u has no 4-byte pixels to paint", channel);
        // Without usable pixels the weights stay unallocated, and download and update write
        // nothing.
        m_pixels = nullptr;
    }
    download();
}

CCLayerBlendMap::~CCLayerBlendMap() {
    if (m_texture) m_texture->release();
}

unsigned char* CCLayerBlendMap::byteAt(int x, int y) const {
    // rowPitch counts pixels, so it is scaled by 4 bytes. Example: x 3, y 2, pitch 64, byte 1
    // gives offset 4 * (3 + 128) + 1 = 525.
    return static_cast<unsigned char*>(m_pixels->data) +
           kChunkPixelBytes * (static_cast<size_t>(x) + static_cast<size_t>(y) * m_pixels->rowPitch) + m_channelByte;
}

void CCLayerBlendMap::download() {
    if (!m_pixels) return;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            m_weights[static_cast<size_t>(y) * m_width + x] = static_cast<float>(*byteAt(x, y) / 255.0);
}

float CCLayerBlendMap::getBlendValue(int x, int y) const {
    if (!inside(x, y)) {
        CCLog(kLogMaintance, "CCLayerBlendMap: no weight at (%d, %d) in %d x %d", x, y, m_width, m_height);
        return 0.0f;
    }
    return m_weights[static_cast<size_t>(y) * m_width + x];
}

void CCLayerBlendMap::setBlendValue(int x, int y, float value) {
    if (!inside(x, y)) {
        CCLog(kLogMaintance, "CCLayerBlendMap: (%d, %d) is outside the %d x %d weights; nothing painted", x, y,
              m_width, m_height);
        return;
    }
    m_weights[static_cast<size_t>(y) * m_width + x] = value;
    // Each painted cell only widens the box; bytes and texture change at update.
    dirtyRect(x, y, x + 1, y + 1);
}

void CCLayerBlendMap::dirtyRect(int left, int top, int right, int bottom) {
    if (right < left || bottom < top) {
        CCLog(kLogMaintance, "CCLayerBlendMap: dirty box (%d, %d, %d, %d) is turned over; ignored", left, top,
              right, bottom);
        return;
    }
    // The box is half-open: right and bottom are one past the last cell.
    const int l = std::max(left, 0), t = std::max(top, 0);
    const int r = std::min(right, m_width), b = std::min(bottom, m_height);
    if (l != left || t != top || r != right || b != bottom)
        CCLog(kLogMaintance, "CCLayerBlendMap: dirty box (%d, %d, %d, %d) clipped to the %d x %d weights", left,
              top, right, bottom, m_width, m_height);
    // Nothing of it inside: there is nothing to write.
    if (l >= r || t >= b) return;
    // Boxes merge into their bounding box. Example: (2, 2, 3, 3) then (10, 0, 11, 1) gives (2, 0,
    // 11, 3).
    if (m_dirty) {
        m_dirtyBox.left = std::min(m_dirtyBox.left, l);
        m_dirtyBox.top = std::min(m_dirtyBox.top, t);
        m_dirtyBox.right = std::max(m_dirtyBox.right, r);
        m_dirtyBox.bottom = std::max(m_dirtyBox.bottom, b);
    } else {
        m_dirtyBox = Box(l, t, r, b);
        m_dirty = true;
    }
}

void CCLayerBlendMap::dirtyRect(const Box& box) { dirtyRect(box.left, box.top, box.right, box.bottom); }

void CCLayerBlendMap::dirty() { dirtyRect(0, 0, m_width, m_height); }

void CCLayerBlendMap::update() {
    if (!m_dirty) return;
    // The flag is cleared before the pixel check, so a map without pixels does not stay dirty.
    m_dirty = false;
    if (!m_pixels) return;
    const Box box = m_dirtyBox;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            *byteAt(x, y) = WeightByte(m_weights[static_cast<size_t>(y) * m_width + x]);
    // Only the boxed region goes to the texture, not the whole buffer.
    upload(m_pixels->getSubVolume(box), box);
}

void CCLayerBlendMap::upload(const PixelBox& pixels, const Box& box) {
    if (m_texture) m_texture->upload(pixels, box);
}

}  // namespace kite
