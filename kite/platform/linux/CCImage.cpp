// CCImage on Linux: decoding, the csprite merge and saving, on the codecs of
// ImageCodec.h. Text rendering is in CCImageString.cpp.
#include "kite/platform/CCImage.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/platform/linux/ImageCodec.h"

namespace kite {

CCImage::CCImage() = default;
CCImage::~CCImage() = default;

// The name is resolved against the bundle first. A name not found there is read as given.
bool CCImage::initWithImageFile(const char* path, EImageFormat format) {
    if (!path) return false;
    // Copied at once: the resolved path lives only until the pool drains.
    const std::string full = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(path);
    return initWithImageFileThreadSafe(full.c_str(), format);
}

bool CCImage::initWithImageFileThreadSafe(const char* fullPath, EImageFormat format) {
    if (!fullPath) return false;
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data(
        CCFileUtils::sharedFileUtils()->getFileData(fullPath, "rb", &size));
    // A missing or empty file fails, and so does one over 0x7FFFFFFF bytes, because the length
    // must fit the int that initWithImageData takes.
    if (!data || size == 0 || size > 0x7FFFFFFFul) return false;
    // Width and height are read only for raw data. A decoded format takes its size from the
    // picture itself.
    return initWithImageData(data.get(), static_cast<int>(size), format, 0, 0, 8);
}

bool CCImage::initWithImageData(const void* data, int length, EImageFormat format, int width,
                                int height, int bitsPerComponent) {
    if (!data || length <= 0) return false;

    // Raw data is taken as already laid-out pixels of 4 bytes each, and is copied, not decoded.
    if (format == kFmtRawData) {
        if (width <= 0 || height <= 0 || width > static_cast<int>(kMaxPictureSide) ||
            height > static_cast<int>(kMaxPictureSide))
            return false;
        // Example: 100×50 needs 100·50·4 = 20000 bytes, so a 19999-byte buffer is refused below.
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
        // Reading `bytes` from a shorter buffer would run past its end.
        if (static_cast<size_t>(length) < bytes) {
            CCLog(kLogError, "CCImage: raw pixels of %dx%d need %zu bytes, got %d", width, height,
                  bytes, length);
            return false;
        }
        std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[bytes]);
        if (!pixels) return false;
        std::memcpy(pixels.get(), data, bytes);
        m_pData = std::move(pixels);
        m_nBitsPerComponent = bitsPerComponent;
        m_nWidth = static_cast<uint16_t>(width);
        m_nHeight = static_cast<uint16_t>(height);
        // Raw pixels are marked as having alpha, and m_bPreMulti is left as it was.
        m_bHasAlpha = true;
        return true;
    }

    DecodedPicture picture;
    if (!DecodePicture(static_cast<const uint8_t*>(data), static_cast<size_t>(length), &picture))
        return false;
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    // Only pictures with alpha are premultiplied. An opaque picture's colours stay as decoded, and
    // m_bPreMulti records which case applied.
    if (picture.hasAlpha) PremultiplyRGBA(picture.pixels.get(), count);
    m_nWidth = static_cast<uint16_t>(picture.width);
    m_nHeight = static_cast<uint16_t>(picture.height);
    // Every decoded picture is stored as 8-bit RGBA with an alpha channel, opaque or not.
    m_nBitsPerComponent = 8;
    m_bHasAlpha = true;
    m_bPreMulti = picture.hasAlpha;
    m_pData = std::move(picture.pixels);
    return true;
}

// The same decode as initWithImageData, but the pixels are never premultiplied. This matches
// saveStraightToFile, which writes the pixels to PNG unchanged.
bool CCImage::initWithStraightImageData(const void* data, int length) {
    if (!data || length <= 0) return false;
    DecodedPicture picture;
    if (!DecodePicture(static_cast<const uint8_t*>(data), static_cast<size_t>(length), &picture)) return false;
    m_nWidth = static_cast<uint16_t>(picture.width);
    m_nHeight = static_cast<uint16_t>(picture.height);
    m_nBitsPerComponent = 8;
    m_bHasAlpha = true;
    m_bPreMulti = false;
    m_pData = std::move(picture.pixels);
    return true;
}

// The texture decoder judges a merge by the size: a failed one leaves
// nothing behind.
bool CCImage::FailMerge() {
    // Every early exit of the merge returns through here, so width and height read 0 after any
    // failure.
    m_pData.reset();
    m_nWidth = 0;
    m_nHeight = 0;
    return false;
}

bool CCImage::initWithTwoJpgForCsprite(const void* colourData, int colourLength,
                                       const void* alphaData, int alphaLength) {
    DecodedPicture colour;
    if (!colourData || colourLength <= 0 || !alphaData || alphaLength <= 0 ||
        !DecodePicture(static_cast<const uint8_t*>(colourData), static_cast<size_t>(colourLength),
                       &colour))
        return FailMerge();
    const auto* alphaBytes = static_cast<const uint8_t*>(alphaData);
    const size_t alphaSize = static_cast<size_t>(alphaLength);

    // The result takes the colour picture's size, and the alpha picture is scaled to it when the
    // sizes differ.
    const uint32_t width = colour.width;
    const uint32_t height = colour.height;
    const size_t count = static_cast<size_t>(width) * height;
    uint8_t* out = colour.pixels.get();

    if (colour.hasAlpha) {
        // A colour picture with alpha is drawn over the alpha picture drawn
        // at its size, which needs all of that picture's channels; its own
        // alpha, if any, darkens it as drawing onto an empty bitmap would.
        DecodedPicture alpha;
        if (!DecodePicture(alphaBytes, alphaSize, &alpha)) return FailMerge();
        if (alpha.hasAlpha) PremultiplyRGBA(alpha.pixels.get(), static_cast<size_t>(alpha.width) * alpha.height);
        std::unique_ptr<uint8_t[]> under(new (std::nothrow) uint8_t[count * 4]);
        if (!under) return FailMerge();
        ScaleRGBABilinear(alpha.pixels.get(), alpha.width, alpha.height, under.get(), width, height);
        PremultiplyRGBA(out, count);
        // Each colour channel gains the underlying channel times what the colour's alpha leaves.
        // Example: alpha 64 leaves 191, so an underlying 200 adds (200·191+127)/255 = 150.
        for (size_t k = 0; k < count; ++k) {
            const unsigned keep = 255u - out[4 * k + 3];
            for (int c = 0; c < 3; ++c)
                out[4 * k + c] = static_cast<uint8_t>(out[4 * k + c] + (under[4 * k + c] * keep + 127) / 255);
            // The new alpha is the scaled alpha picture's red channel, which is byte 0 of each
            // pixel.
            out[4 * k + 3] = under[4 * k];
        }
    } else {
        // An opaque colour picture (every JPEG) covers the alpha picture
        // entirely: only the alpha picture's red is left to read.
        RedPlane red;
        if (!DecodeRedPlane(alphaBytes, alphaSize, &red)) return FailMerge();
        const uint8_t* plane = red.pixels.get();
        std::unique_ptr<uint8_t[]> scaled;
        // A plane of the same size is read in place. Only a plane of a different size is scaled
        // into a new buffer.
        if (red.width != width || red.height != height) {
            scaled.reset(new (std::nothrow) uint8_t[count]);
            if (!scaled) return FailMerge();
            ScalePlaneBilinear(plane, red.width, red.height, scaled.get(), width, height);
            plane = scaled.get();
        }
        // Only the alpha byte is replaced, and the colour bytes stay as decoded.
        for (size_t k = 0; k < count; ++k) out[4 * k + 3] = plane[k];
    }

    m_nBitsPerComponent = 8;
    m_nWidth = static_cast<uint16_t>(width);
    m_nHeight = static_cast<uint16_t>(height);
    m_bHasAlpha = true;
    // Premultiplied only on the alpha path, which premultiplied the colour. The opaque path's
    // colours stay straight.
    m_bPreMulti = colour.hasAlpha;
    m_pData = std::move(colour.pixels);
    return true;
}

bool CCImage::saveToFile(const char* path, bool toRGB) {
    if (!path || !m_pData || m_nWidth == 0 || m_nHeight == 0) {
        CCLog(kLogError, "CCImage::saveToFile: nothing to save to %s", path ? path : "(null)");
        return false;
    }
    // A path containing ".png" anywhere counts as PNG, and every other path is written as JPEG.
    const bool png = std::strstr(path, ".png") != nullptr;
    // Alpha is kept only for PNG with toRGB false. JPEG output and toRGB both drop it.
    const bool withAlpha = png && m_bHasAlpha && !toRGB;
    const size_t count = static_cast<size_t>(m_nWidth) * m_nHeight;

    std::vector<uint8_t> encoded;
    bool ok = false;
    if (withAlpha) {
        // PNG stores straight alpha; the pixels are taken as premultiplied.
        std::vector<uint8_t> straight(m_pData.get(), m_pData.get() + count * 4);
        UnpremultiplyRGBA(straight.data(), count);
        ok = EncodePng(straight.data(), m_nWidth, m_nHeight, true, &encoded);
    } else {
        std::vector<uint8_t> rgb(count * 3);
        // The first three bytes of each RGBA pixel are copied, which drops alpha without
        // unpremultiplying.
        for (size_t k = 0; k < count; ++k) std::memcpy(&rgb[3 * k], &m_pData[4 * k], 3);
        ok = png ? EncodePng(rgb.data(), m_nWidth, m_nHeight, false, &encoded)
                 : EncodeJpeg(rgb.data(), m_nWidth, m_nHeight, 100, &encoded);
    }
    if (!ok) {
        CCLog(kLogError, "CCImage::saveToFile: cannot encode %ux%u for %s", m_nWidth, m_nHeight, path);
        return false;
    }
    if (!WriteFileAtomically(path, encoded.data(), encoded.size())) {
        CCLog(kLogError, "CCImage::saveToFile: cannot write %s", path);
        return false;
    }
    return true;
}

bool CCImage::saveStraightToFile(const char* path) {
    // Unlike saveToFile, this accepts only a .png path and writes the pixels exactly as stored,
    // with no unpremultiply step.
    if (!path || !m_pData || m_nWidth == 0 || m_nHeight == 0 || !std::strstr(path, ".png")) {
        CCLog(kLogError, "CCImage::saveStraightToFile: nothing to save as PNG to %s", path ? path : "(null)");
        return false;
    }
    std::vector<uint8_t> encoded;
    if (!EncodePng(m_pData.get(), m_nWidth, m_nHeight, true, &encoded)) {
        CCLog(kLogError, "CCImage::saveStraightToFile: cannot encode %ux%u for %s", m_nWidth, m_nHeight, path);
        return false;
    }
    if (!WriteFileAtomically(path, encoded.data(), encoded.size())) {
        CCLog(kLogError, "CCImage::saveStraightToFile: cannot write %s", path);
        return false;
    }
    return true;
}

}  // namespace kite
