// CCLayerBlendMap: the painting view of one channel of a draw chunk's blend
// pixels. The chunk keeps a 32-bit RGBA copy of its blend texture; a layer's
// weight is one byte of every pixel:
//
//   byte     0      1      2      3          pixel (x, y) starts at
//          layer0 layer1 layer2 layer3       4 * (x + y * width)
//            R      G      B      A
//
// The map holds that channel as one float a pixel (byte / 255), row by row.
// Painting changes floats only and grows the dirty box (right and bottom
// exclusive); update writes the dirty box back as bytes, the integer part of
// weight * 255 (its low 8 bits: 0.5 gives 127, 1.0 gives 255), and hands
// that part of the buffer to the texture.
//
// Coordinates outside the buffer are refused with a log line and dirty
// boxes are clipped to it, so no paint reaches memory past the pixels. A
// buffer that is not 4 bytes a pixel gives a map of no pixels.
//
// The pixels belong to the chunk: when it lets a map go it detaches it, and
// a map a script still holds then paints its floats only.
//
// Main thread only.
#pragma once

#include <memory>

#include "kite/cocoa/CCObject.h"
#include "kite/textures/CCTexture2D.h"

namespace kite {

class CCLayerBlendMap : public CCObject {
public:
    // Reads the channel's weights from `pixels` (not owned) and holds one
    // reference on `texture` (may be null).
    CCLayerBlendMap(PixelBox* pixels, CCTexture2D* texture, unsigned char channel);
    ~CCLayerBlendMap() override;
    CCLayerBlendMap(const CCLayerBlendMap&) = delete;
    CCLayerBlendMap& operator=(const CCLayerBlendMap&) = delete;

    // Every weight again from the channel's bytes.
    void download();
    // The weight at (x, y); 0, logged, outside the buffer.
    float getBlendValue(int x, int y) const;
    // width * height weights, row by row; null for a map of no pixels.
    float* getBlendPointer() { return m_weights.get(); }
    // Stores `value` as it is (outside 0..1 too) and marks the pixel dirty.
    void setBlendValue(int x, int y, float value);

    // The first mark since the last update replaces the box; later ones grow
    // it to the smallest box holding both.
    void dirtyRect(int left, int top, int right, int bottom);
    void dirtyRect(const Box& box);
    // The whole buffer.
    void dirty();
    // Writes the dirty box's weights into the channel and uploads that box.
    void update();
    using CCObject::update;

    bool isDirty() const { return m_dirty; }
    const Box& getDirtyBox() const { return m_dirtyBox; }
    unsigned char getChannel() const { return m_channel; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    CCTexture2D* getTexture() const { return m_texture; }

    // The chunk lets the pixels go: from now on update writes nothing.
    void detach() { m_pixels = nullptr; }

protected:
    // Hands the changed part of the buffer to the texture; a seam for tests,
    // as the texture's upload has nothing to watch.
    virtual void upload(const PixelBox& pixels, const Box& box);

private:
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    unsigned char* byteAt(int x, int y) const;

    CCTexture2D* m_texture;
    PixelBox* m_pixels;
    unsigned char m_channel;
    unsigned char m_channelByte;
    Box m_dirtyBox;
    bool m_dirty = false;
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<float[]> m_weights;
};

}  // namespace kite
