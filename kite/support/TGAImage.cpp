#include "kite/support/TGAImage.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "kite/platform/CCFileUtils.h"

namespace kite {

namespace {

constexpr unsigned long kHeaderSize = 18;
// A pixel buffer larger than this is refused rather than attempted: no image
// the engine uses comes near it, and it keeps every offset within 31 bits.
constexpr uint64_t kMaxImageBytes = uint64_t(1) << 31;
// Run-length packets repeat one pixel value of at most four bytes.
constexpr int kMaxBytesPerPixel = 4;

int bytesPerPixel(const sImageTGA* info) { return info->pixelDepth / 8; }

// width x height x bytes per pixel, in 64 bits: 32767 x 32767 x 4 does not
// fit in 32.
uint64_t imageBytes(const sImageTGA* info) {
    if (info->width <= 0 || info->height <= 0) return 0;
    return uint64_t(info->width) * uint64_t(info->height) * uint64_t(bytesPerPixel(info));
}

// Where the pixels begin in a buffer of at least kHeaderSize bytes: after the
// header, the identifier and, when present, the colour map, whose entries
// are packed at their bit size and padded to a whole byte.
uint64_t pixelOffset(const unsigned char* buffer) {
    uint64_t offset = kHeaderSize + buffer[0];
    if (buffer[1] == 1) {
        const uint64_t entries = buffer[5] | (buffer[6] << 8);
        offset += (entries * buffer[7] + 7) / 8;
    }
    return offset;
}

// The file stores blue, green, red (alpha); the engine wants red first.
void swapRedBlue(unsigned char* pixels, uint64_t count, int bpp) {
    if (bpp < 3) return;
    for (uint64_t i = 0; i < count; ++i) std::swap(pixels[i * bpp], pixels[i * bpp + 2]);
}

// Run-length pixels (type 10). Each packet starts with a byte whose bit 7
// marks a repeat packet (one pixel value used 1 + n times) and whose low
// seven bits n count the pixels after the first (a raw packet then holds
// 1 + n pixel values). decode has checked that the packets cover the
// image; the decoder still stops where the data does.
void loadRLE(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info) {
    const int bpp = bytesPerPixel(info);
    const uint64_t total = uint64_t(info->width) * uint64_t(info->height);
    uint64_t pos = pixelOffset(buffer);
    unsigned char pixel[kMaxBytesPerPixel] = {};
    unsigned int pending = 0;
    bool repeat = false;

    auto readPixel = [&]() {
        if (pos > bufSize || bufSize - pos < uint64_t(bpp)) return false;
        std::memcpy(pixel, buffer + pos, bpp);
        pos += bpp;
        swapRedBlue(pixel, 1, bpp);
        return true;
    };

    unsigned char* out = info->imageData;
    for (uint64_t i = 0; i < total; ++i, out += bpp) {
        if (pending > 0) {
            --pending;
            if (!repeat && !readPixel()) return;
        } else {
            if (pos >= bufSize) return;
            const unsigned char header = buffer[pos++];
            repeat = (header & 0x80) != 0;
            pending = header & 0x7f;
            if (!readPixel()) return;
        }
        std::memcpy(out, pixel, bpp);
    }
}

// How many pixels the packets present can fill, counting no further than
// `wanted`: walks the packet headers only, so it costs one step a packet.
// A packet cut short counts its whole pixels.
uint64_t rleCoverage(const unsigned char* buffer, unsigned long bufSize, int bpp, uint64_t wanted) {
    uint64_t pos = pixelOffset(buffer);
    uint64_t covered = 0;
    while (covered < wanted && pos < bufSize) {
        const unsigned char header = buffer[pos++];
        const uint64_t count = uint64_t(header & 0x7f) + 1;
        const uint64_t left = bufSize - pos;
        if (header & 0x80) {
            if (left < uint64_t(bpp)) break;
            covered += count;
            pos += bpp;
        } else {
            const uint64_t whole = left / bpp;
            covered += whole < count ? whole : count;
            if (whole < count) break;
            pos += count * bpp;
        }
    }
    return covered;
}

// Everything after reading the file: the outcome as a status code.
int decode(const unsigned char* buffer, unsigned long size, sImageTGA* info) {
    if (!tgaLoadHeader(buffer, size, info)) return kTgaBadHeader;
    // Sizes are signed in the file; zero or fewer rows or columns is no image.
    if (info->width <= 0 || info->height <= 0) return kTgaBadHeader;
    if (info->type == 1) return kTgaColourMapped;
    if (info->type != 2 && info->type != 3 && info->type != 10) return kTgaUnsupported;
    const int bpp = bytesPerPixel(info);
    if (bpp < 1 || bpp > kMaxBytesPerPixel) return kTgaUnsupported;

    const uint64_t bytes = imageBytes(info);
    if (bytes > kMaxImageBytes) return kTgaBadHeader;
    // The file must hold the pixels it claims before they are allocated: a
    // few bytes claiming 32767 x 16383 pixels would otherwise cost
    // gigabytes.
    if (info->type == 10) {
        if (rleCoverage(buffer, size, bpp, uint64_t(info->width) * uint64_t(info->height)) <
            uint64_t(info->width) * uint64_t(info->height))
            return kTgaShortData;
    } else {
        const uint64_t offset = pixelOffset(buffer);
        if (offset > size || size - offset < bytes) return kTgaShortData;
    }
    info->imageData = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (!info->imageData) return kTgaBadHeader;

    if (info->type == 10) {
        loadRLE(buffer, size, info);
    } else if (!tgaLoadImageData(buffer, size, info)) {
        return kTgaShortData;
    }

    if (info->flipped) {
        tgaFlipImage(info);
        if (info->flipped) return kTgaBadHeader;
    }
    return kTgaOk;
}

}  // namespace

bool tgaLoadHeader(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info) {
    if (!buffer || !info || bufSize < kHeaderSize) return false;
    info->type = buffer[2];
    info->width = static_cast<short>(buffer[12] | (buffer[13] << 8));
    info->height = static_cast<short>(buffer[14] | (buffer[15] << 8));
    info->pixelDepth = buffer[16];
    info->flipped = (buffer[17] & 0x20) ? 1 : 0;
    return true;
}

bool tgaLoadImageData(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info) {
    if (!buffer || !info || !info->imageData || bufSize < kHeaderSize) return false;
    const uint64_t total = imageBytes(info);
    const uint64_t offset = pixelOffset(buffer);
    if (offset > bufSize || bufSize - offset < total) return false;
    std::memcpy(info->imageData, buffer + offset, total);
    const int bpp = bytesPerPixel(info);
    if (bpp > 0) swapRedBlue(info->imageData, total / bpp, bpp);
    return true;
}

void tgaFlipImage(sImageTGA* info) {
    if (!info || !info->imageData || info->width <= 0 || info->height <= 0) return;
    const size_t rowBytes = size_t(info->width) * size_t(bytesPerPixel(info));
    unsigned char* scratch = static_cast<unsigned char*>(std::malloc(rowBytes ? rowBytes : 1));
    if (!scratch) return;
    for (int i = 0; i < info->height / 2; ++i) {
        unsigned char* top = info->imageData + size_t(i) * rowBytes;
        unsigned char* bottom = info->imageData + size_t(info->height - 1 - i) * rowBytes;
        std::memcpy(scratch, top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, scratch, rowBytes);
    }
    std::free(scratch);
    info->flipped = 0;
}

void tgaRGBtogreyscale(sImageTGA* info) {
    if (!info || !info->imageData || info->pixelDepth == 8) return;
    // Fewer than three bytes hold no red, green and blue to weigh.
    const int bpp = bytesPerPixel(info);
    if (bpp < 3 || info->width <= 0 || info->height <= 0) return;
    const size_t count = size_t(info->width) * size_t(info->height);
    unsigned char* grey = static_cast<unsigned char*>(std::malloc(count));
    if (!grey) return;
    const unsigned char* p = info->imageData;
    for (size_t i = 0; i < count; ++i, p += bpp)
        grey[i] = static_cast<unsigned char>(0.30 * p[0] + 0.59 * p[1] + 0.11 * p[2]);
    std::free(info->imageData);
    info->imageData = grey;
    info->pixelDepth = 8;
    info->type = 3;
}

void tgaDestroy(sImageTGA* info) {
    if (!info) return;
    std::free(info->imageData);
    delete info;
}

sImageTGA* tgaLoad(const char* fileName) {
    unsigned long size = 0;
    unsigned char* buffer = CCFileUtils::sharedFileUtils()->getFileData(fileName, "rb", &size);
    if (!buffer) return nullptr;
    sImageTGA* info = new sImageTGA();
    info->status = decode(buffer, size, info);
    delete[] buffer;
    return info;
}

}  // namespace kite
