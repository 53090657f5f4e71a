/*
 * Plays the photo library on Linux by picking one fixed source file. openPhotoLibrary() only marks
 * a pick in progress, and on phones it covers the game. The next Pump() ends the pick, lifts the
 * cover, re-encodes the source as a JPEG in the cache folder, and tells ImagePicker whether that
 * worked and under which file name.
 */
#include "kite/platform/linux/HostPhotoPicker.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "kite/platform/linux/ImageCodec.h"

namespace kite {

namespace {

// The picture of the source as an opaque RGB JPEG at the best quality;
// false when the source cannot be read or decoded.
bool EncodeSourceAsJpeg(const std::string& path, std::vector<uint8_t>* jpeg) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DecodedPicture picture;
    if (!DecodePicture(bytes.data(), bytes.size(), &picture)) return false;
    // Each decoded pixel is four bytes, and the loop keeps the first three, so the JPEG is opaque;
    // a picture with alpha is premultiplied before its alpha is dropped.
    const size_t count = size_t(picture.width) * picture.height;
    if (picture.hasAlpha) PremultiplyRGBA(picture.pixels.get(), count);
    std::vector<uint8_t> rgb(count * 3);
    for (size_t i = 0; i < count; ++i)
        for (size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = picture.pixels[i * 4 + c];
    return EncodeJpeg(rgb.data(), picture.width, picture.height, 100, jpeg);
}

}  // namespace

HostPhotoPicker::HostPhotoPicker(std::string sourceFile, std::string cacheFolder, bool phoneIdiom,
                                 std::function<void(bool)> covered)
    : m_sourceFile(std::move(sourceFile)),
      m_cacheFolder(std::move(cacheFolder)),
      m_bPhone(phoneIdiom),
      m_covered(std::move(covered)) {}

bool HostPhotoPicker::openPhotoLibrary() {
    if (m_sourceFile.empty()) {
        std::fprintf(stderr,
                     "photo library unavailable on Linux: no picture source (--picker-source)\n");
        return false;
    }
    // A second open while a pick is pending succeeds without calling covered again, so
    // covered(true) and covered(false) stay paired.
    if (m_bPicking) return true;
    m_bPicking = true;
    if (m_bPhone && m_covered) m_covered(true);
    return true;
}

bool HostPhotoPicker::openCamera() {
    std::fprintf(stderr, "camera unavailable on Linux\n");
    return false;
}

void HostPhotoPicker::Pump(std::time_t now) {
    if (!m_bPicking) return;
    // The pick ends before the file work, so a picture that cannot be read or written is reported
    // once and never retried.
    m_bPicking = false;
    std::fprintf(stderr, "didFinishPickingMediaWithInfo\n");
    if (m_bPhone && m_covered) m_covered(false);

    char name[64];
    // At now = 12345 the file is imagepicker_12345.jpg; two picks in the same second get the same
    // name.
    std::snprintf(name, sizeof name, "imagepicker_%ld.jpg", static_cast<long>(now));
    std::vector<uint8_t> jpeg;
    bool saved = false;
    if (!EncodeSourceAsJpeg(m_sourceFile, &jpeg)) {
        std::fprintf(stderr, "picked picture %s cannot be read\n", m_sourceFile.c_str());
    } else if (!WriteFileAtomically(m_cacheFolder + "/" + name, jpeg.data(), jpeg.size())) {
        std::fprintf(stderr, "picked picture cannot be written to %s/%s\n", m_cacheFolder.c_str(),
                     name);
    } else {
        saved = true;
    }
    ImagePicker::Instance()->OnPickFinish(saved, saved ? name : "");
}

}  // namespace kite
