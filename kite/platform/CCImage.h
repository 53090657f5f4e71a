// CCImage: a decoded bitmap of 8-bit RGBA pixels with its size and alpha
// flags. It is filled from PNG or JPEG data, from raw pixels, from the pair
// of JPEGs a csprite package stores for one picture (colour and alpha), or
// by rendering a string; it can be written back as PNG or JPEG.
//
// Pixel layout, whatever the source:
//
//     byte  0   1   2   3   4   5   6   7  ...
//           R0  G0  B0  A0  R1  G1  B1  A1 ...   rows top to bottom,
//                                                width * 4 bytes a row
//
// A picture with an alpha channel is stored premultiplied (colour =
// colour * alpha / 255, rounded) and says so; one without alpha, every JPEG
// and the csprite merge keep straight colour. Rendered text is premultiplied.
//
// On Linux PNG goes through libpng and JPEG through libjpeg; the kind of
// encoded data is read from its first bytes, never from the format argument.
// Text is drawn with FreeType on fonts from the bundle's "fonts" folder or
// from fontconfig (see CCFontUtil.h).
//
// An image is used by one thread at a time: decoding and saving run on any
// thread, text rendering on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCImage : public CCObject {
public:
    // Only kFmtRawData changes how the bytes are read; every other value
    // means encoded data whose kind the decoder recognises by itself.
    enum EImageFormat {
        kFmtJpg = 0,
        kFmtPng = 1,
        kFmtTiff = 2,
        kFmtRawData = 3,
        kFmtTga = 4,
        kFmtUnKnown = 5,
    };

    // Low nibble horizontal (1 left, 2 right, 3 centre), high nibble
    // vertical (1 top, 2 bottom, 3 centre).
    enum ETextAlign {
        kAlignCenter = 0x33,
        kAlignTop = 0x13,
        kAlignTopRight = 0x12,
        kAlignRight = 0x32,
        kAlignBottomRight = 0x22,
        kAlignBottom = 0x23,
        kAlignBottomLeft = 0x21,
        kAlignLeft = 0x31,
        kAlignTopLeft = 0x11,
    };

    CCImage();
    ~CCImage() override;
    CCImage(const CCImage&) = delete;
    CCImage& operator=(const CCImage&) = delete;

    // Resolves the path in the bundle, reads the whole file and decodes it.
    // False for a missing or empty file.
    bool initWithImageFile(const char* path, EImageFormat format = kFmtPng);
    // The same for a full path, without the bundle lookup; any thread.
    bool initWithImageFileThreadSafe(const char* fullPath, EImageFormat format = kFmtPng);

    // Encoded PNG or JPEG bytes, or with kFmtRawData width * height * 4
    // bytes of RGBA copied as they are (the premultiplied flag untouched).
    // On failure the image keeps what it had.
    bool initWithImageData(const void* data, int length, EImageFormat format = kFmtUnKnown,
                           int width = 0, int height = 0, int bitsPerComponent = 8);
    // Encoded PNG or JPEG bytes kept as stored: colour is not multiplied by
    // alpha, so every channel keeps its own value, for pictures that are
    // data rather than colour (a terrain blend image holds one layer's
    // weight a channel). The image says it is not premultiplied. On
    // failure the image keeps what it had.
    bool initWithStraightImageData(const void* data, int length);

    // A csprite picture: the colour stream decoded, the alpha stream drawn
    // at the colour picture's size, and the alpha byte of every pixel taken
    // from the red byte of the drawn alpha picture. Colour stays straight.
    // On failure the image is left empty, 0 x 0: the texture decoder judges
    // a decode by the size.
    bool initWithTwoJpgForCsprite(const void* colourData, int colourLength,
                                  const void* alphaData, int alphaLength);

    // Renders `text` into a premultiplied bitmap (see CCImageString.cpp for
    // the sizing rules). A box side of 0 leaves that side to the text.
    // Colours are 0..1. Shadow opacity is accepted and not used; the shadow
    // is black at a third of the glyphs' alpha. On failure the image is
    // unchanged.
    bool initWithStringShadowStroke(const char* text, int width, int height, ETextAlign align,
                                    const char* fontName, float fontSize, float tintR, float tintG,
                                    float tintB, bool shadow, float shadowOffsetX,
                                    float shadowOffsetY, float shadowOpacity, float shadowBlur,
                                    bool stroke, float strokeR, float strokeG, float strokeB,
                                    float strokeSize, int fontWeight);
    // Plain text; `tintRed` becomes the red of the fill colour, green and
    // blue are 1.
    bool initWithString(const char* text, int width = 0, int height = 0,
                        ETextAlign align = kAlignCenter, const char* fontName = nullptr,
                        int fontSize = 0, int tintRed = 0);

    // ".png" anywhere in the path writes PNG (with alpha unless `toRGB`; the
    // pixels are taken as premultiplied and stored straight), otherwise JPEG
    // at the best quality. The file is replaced atomically; false when the
    // image is empty or encoding, writing or renaming fails, and then the
    // target is untouched.
    bool saveToFile(const char* path, bool toRGB = true);
    // A PNG of the four bytes of every pixel exactly as held, for pictures
    // whose channels are data (initWithStraightImageData reads them back
    // unchanged). False, logged, for a path without ".png" and as above.
    bool saveStraightToFile(const char* path);

    virtual uint16_t getWidth() { return m_nWidth; }
    virtual uint16_t getHeight() { return m_nHeight; }
    virtual int getBitsPerComponent() { return m_nBitsPerComponent; }

    unsigned char* getData() { return m_pData.get(); }
    size_t getDataLen() const { return static_cast<size_t>(m_nWidth) * m_nHeight * 4; }
    bool hasAlpha() const { return m_bHasAlpha; }
    bool isPremultipliedAlpha() const { return m_bPreMulti; }

    // Unused entry points of the old decoder; always false.
    bool _initWithJpgData(const void*, int) { return false; }
    bool _initWithPngData(const void*, int) { return false; }
    bool _saveImageToPNG(const char*, bool) { return false; }
    bool _saveImageToJPG(const char*) { return false; }

private:
    bool FailMerge();

    uint16_t m_nWidth = 0;
    uint16_t m_nHeight = 0;
    int m_nBitsPerComponent = 0;
    std::unique_ptr<unsigned char[]> m_pData;
    bool m_bHasAlpha = false;
    bool m_bPreMulti = false;
};

}  // namespace kite
