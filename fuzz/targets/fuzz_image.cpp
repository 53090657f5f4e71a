// Picture decoding as the texture decoder does it: the bytes of a PNG or a
// JPEG into CCImage, or (first byte odd) a csprite picture whose colour and
// alpha JPEGs are the two halves of the input cut where the second byte says.
// Seeds: small pictures made by the engine's own encoders. Properties: a
// decoded image is not empty, and saved as PNG below the scratch folder it
// reads back at the same size.
#include "fuzz/fuzz_target.h"
#include "kite/platform/CCImage.h"
#include "kite/platform/linux/ImageCodec.h"

namespace {

std::vector<uint8_t> Pixels(uint32_t w, uint32_t h, int channels) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * channels);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 37 + i / 5);
    return p;
}

std::string Png(uint32_t w, uint32_t h, bool alpha) {
    std::vector<uint8_t> out;
    kite::EncodePng(Pixels(w, h, alpha ? 4 : 3).data(), w, h, alpha, &out);
    return std::string(out.begin(), out.end());
}

std::string Jpeg(uint32_t w, uint32_t h, int quality) {
    std::vector<uint8_t> out;
    kite::EncodeJpeg(Pixels(w, h, 3).data(), w, h, quality, &out);
    return std::string(out.begin(), out.end());
}

// A JPEG whose frame header claims `side` square over the data of a small
// picture: the decoder once allocated (and filled) the claimed size.
std::string Claiming(std::string jpeg, int side) {
    const size_t sof = jpeg.find("\xff\xc0");
    if (sof == std::string::npos || sof + 9 > jpeg.size()) return jpeg;
    for (size_t at : {sof + 5, sof + 7}) {
        jpeg[at] = static_cast<char>(side >> 8);
        jpeg[at + 1] = static_cast<char>(side & 0xFF);
    }
    return jpeg;
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    seeds.Add("png-alpha", std::string(1, '\0') + Png(3, 2, true));
    seeds.Add("png-rgb", std::string(1, '\0') + Png(5, 1, false));
    seeds.Add("jpeg", std::string(1, '\0') + Jpeg(9, 7, 80));
    seeds.Add("finding-jpeg-claims-8000-square", std::string(1, '\0') + Claiming(Jpeg(16, 16, 80), 8000));
    const std::string colour = Jpeg(8, 8, 50), alpha = Jpeg(8, 8, 90);
    seeds.Add("csprite", std::string(1, '\1') + static_cast<char>(colour.size() % 256) + colour + alpha);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kite::fuzz::FuzzInput in(data, size);
    const bool csprite = in.Flag();
    kite::CCImage* image = new kite::CCImage();
    bool ok;
    if (csprite) {
        const size_t cut = in.Byte();
        const std::string rest = in.Rest();
        // The cut is taken modulo 256 from the start of the rest, so a seed
        // with a colour picture longer than that still splits near it.
        size_t at = cut;
        while (at + 256 <= rest.size() && rest.compare(at, 2, "\xff\xd8") != 0) at += 256;
        if (at > rest.size()) at = rest.size();
        ok = image->initWithTwoJpgForCsprite(rest.data(), static_cast<int>(at), rest.data() + at,
                                             static_cast<int>(rest.size() - at));
    } else {
        const std::string rest = in.Rest();
        ok = image->initWithImageData(rest.data(), static_cast<int>(rest.size()));
    }
    if (ok && image->getWidth() > 0 && image->getHeight() > 0) {
        const std::string path = kite::fuzz::ScratchRoot() + "/saved.png";
        KITE_FUZZ_CHECK(image->saveToFile(path.c_str(), false));
        kite::CCImage* back = new kite::CCImage();
        KITE_FUZZ_CHECK(back->initWithImageFileThreadSafe(path.c_str(), kite::CCImage::kFmtPng));
        KITE_FUZZ_CHECK(back->getWidth() == image->getWidth() && back->getHeight() == image->getHeight());
        back->release();
    }
    image->release();
    return 0;
}
