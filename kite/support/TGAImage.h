// A reader of TGA (Truevision) images into memory: uncompressed true-colour
// (type 2) and greyscale (type 3), and run-length true-colour (type 10), at
// 8 to 32 bits a pixel. Colour-mapped and other types are refused.
//
// Loaded pixels are stored bottom row first, each row width x bytes-per-pixel
// bytes, with the file's blue-green-red turned into red-green-blue (alpha
// stays last). Bytes per pixel are the whole bytes of the depth, so a 15- or
// 16-bit image keeps its packed two-byte pixels as they are.
//
// The file layout read (little-endian):
//
//   offset  size  field
//        0     1  identifier length (bytes skipped before the pixels)
//        1     1  colour-map type (1: a colour map precedes the pixels)
//        2     1  image type
//        5     2  colour-map entry count
//        7     1  colour-map entry size in bits
//       12     2  width, signed
//       14     2  height, signed
//       16     1  pixel depth in bits
//       17     1  descriptor: 0x20 set = rows stored top row first
//       18        identifier, colour map, then the pixels
//
// Files are hostile: an image whose pixel data cannot fill its claimed size
// (too few bytes, or run-length packets that cover too few pixels) is
// refused with kTgaShortData before its pixels are allocated.
//
// The tile-map atlas reads its layout from such images; the texture decoder
// uses tgaLoadHeader alone to recognise TGA data. Free functions, no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kite {

// sImageTGA::status. There is no code 1: an unreadable file gives no record.
enum TgaStatus {
    kTgaOk = 0,
    kTgaShortData = 2,     // fewer pixels in the file than the header promises
    kTgaColourMapped = 3,  // type 1
    kTgaBadHeader = 4,     // header short or bad, or no memory for the pixels
    kTgaUnsupported = 5,   // any other type, or a depth outside 8..32 bits
};

struct sImageTGA {
    int status;
    unsigned char type;
    unsigned char pixelDepth;
    short width;
    short height;
    // Owned by the record, allocated with malloc; null until allocated.
    unsigned char* imageData;
    // 1 while the rows still stand top row first.
    int flipped;
};

// Reads the whole file through CCFileUtils::getFileData. Null when the file
// cannot be read; otherwise a new record whose status tells the outcome, to
// be freed with tgaDestroy.
sImageTGA* tgaLoad(const char* fileName);

// Fills type, depth, width, height and flipped. False when the data is
// shorter than the 18-byte header. The sizes are not judged here: tgaLoad
// refuses a width or height below 1 with kTgaBadHeader.
bool tgaLoadHeader(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info);
// Copies the uncompressed pixels into info->imageData (allocated by the
// caller for the whole image); false when the data is too short for them.
bool tgaLoadImageData(const unsigned char* buffer, unsigned long bufSize, sImageTGA* info);
// Reverses the row order in place and clears flipped; nothing changes when
// no scratch row can be allocated.
void tgaFlipImage(sImageTGA* info);
// Turns 3- and 4-byte pixels into one grey byte each (0.30 R + 0.59 G +
// 0.11 B); the depth becomes 8 and the type 3. Other depths are left alone.
void tgaRGBtogreyscale(sImageTGA* info);
// Frees the pixels and the record; null is ignored.
void tgaDestroy(sImageTGA* info);

}  // namespace kite
