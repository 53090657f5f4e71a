// The TGA reader over a file, then what the tile-map atlas does with a
// loaded image (rows turned the right way up, colour to grey). Seeds: the
// reader's test fixtures, written by kite_tgawrite (fuzz/CMakeLists.txt).
// Property: a loaded image has its pixels.
#include "fuzz/fuzz_target.h"
#include "kite/support/TGAImage.h"

void KiteFuzzSeeds(kite::fuzz::Seeds&) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        kite::fuzz::WriteScratchFile("image.tga", std::string(reinterpret_cast<const char*>(data), size));
    kite::sImageTGA* image = kite::tgaLoad(path.c_str());
    KITE_FUZZ_CHECK(image != nullptr);
    if (image->status == kite::kTgaOk) {
        KITE_FUZZ_CHECK(image->imageData != nullptr && image->width > 0 && image->height > 0);
        if (image->flipped) kite::tgaFlipImage(image);
        kite::tgaRGBtogreyscale(image);
    }
    kite::tgaDestroy(image);
    return 0;
}
