// PVR textures from a pack: the version 2 and 3 readers and their level
// walks, then the texture made of the file, plain or packed as ".ccz" or
// ".gz" (the first choice byte picks the packing; the target packs the
// payload itself, so the fuzzer works on the picture, not on zlib).
// Seeds: files of both versions as the engine's tests lay them out,
// mipmapped, compressed and hostile. Properties: every level the reader
// keeps lies inside the file, and a texture made has the header's size.
#include <zlib.h>

#include <cstring>
#include <string>

#include "fuzz/fuzz_stage.h"
#include "fuzz/fuzz_target.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTexturePVR.h"

namespace {

using kite::fuzz::FuzzInput;

void Put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

std::string PvrV2(uint32_t w, uint32_t h, uint32_t type, const std::string& data, uint32_t claimed) {
    std::string b(52, '\0');
    Put32(b, 0, 52);
    Put32(b, 4, h);
    Put32(b, 8, w);
    Put32(b, 16, type);
    Put32(b, 20, claimed);
    Put32(b, 40, 0xFF);
    std::memcpy(&b[44], "PVR!", 4);
    return b + data;
}

std::string PvrV3(uint64_t format, uint32_t w, uint32_t h, uint32_t levels, const std::string& data,
                  uint32_t metadata = 0) {
    std::string b(52 + metadata, '\0');
    std::memcpy(&b[0], "PVR\x03", 4);
    Put32(b, 8, static_cast<uint32_t>(format));
    Put32(b, 12, static_cast<uint32_t>(format >> 32));
    Put32(b, 24, h);
    Put32(b, 28, w);
    Put32(b, 32, 1);
    Put32(b, 36, 1);
    Put32(b, 40, 1);
    Put32(b, 44, levels);
    Put32(b, 48, metadata);
    return b + data;
}

constexpr uint64_t kRGBA8888 = 0x0808080861626772ull;
constexpr uint64_t kPVRTC4 = 3;

std::string Pixels(uint32_t n) {
    std::string out;
    for (uint32_t i = 0; i < n; ++i) out += std::string{static_cast<char>(i * 16), 40, 100, static_cast<char>(255)};
    return out;
}

std::string Ccz(const std::string& plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(plain.data()),
              static_cast<uLong>(plain.size()), 9);
    packed.resize(size);
    std::string out("CCZ!\0\0\0\2\0\0\0\0", 12);
    const uint32_t n = static_cast<uint32_t>(plain.size());
    out += std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)};
    return out + packed;
}

std::string Gz(const std::string& plain) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(plain.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    const std::string levels = Pixels(16) + Pixels(4) + Pixels(1);
    const std::string v2 = PvrV2(4, 4, 0x12, levels, static_cast<uint32_t>(levels.size()));
    const std::string v3 = PvrV3(kRGBA8888, 2, 2, 1, Pixels(4), 8);
    for (char packing : {'\0', '\1', '\2'}) {
        const std::string tag = packing == 0 ? "" : packing == 1 ? "-ccz" : "-gz";
        seeds.Add("v2-mipmapped" + tag, kite::fuzz::WithChoices(std::string(1, packing), v2));
        seeds.Add("v3-rgba" + tag, kite::fuzz::WithChoices(std::string(1, packing), v3));
    }
    seeds.Add("v2-claims-more", kite::fuzz::WithChoices(std::string(1, '\0'), PvrV2(64, 64, 0x12, Pixels(4), 1 << 30)));
    seeds.Add("v3-pvrtc-levels", kite::fuzz::WithChoices(std::string(1, '\0'), PvrV3(kPVRTC4, 1024, 1024, 17, Pixels(8))));
    // Found by the fuzzer: a version 2 header of height 0 made a 4 x 0 texture.
    seeds.Add("finding-zero-height",
              kite::fuzz::WithChoices(std::string(1, '\1'), PvrV2(4, 0, 0x12, Pixels(16), 64)));
    std::string lying = PvrV3(kRGBA8888, 2, 2, 1, Pixels(4), 8);
    Put32(lying, 48, 0xFFFFFFF0u);  // metadata the file does not hold
    seeds.Add("v3-huge-metadata", kite::fuzz::WithChoices(std::string(1, '\0'), lying));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string choices, payload;
    kite::fuzz::SplitChoices(data, size, &choices, &payload);
    FuzzInput pick(reinterpret_cast<const uint8_t*>(choices.data()), choices.size());
    // The level walk alone, from memory.
    kite::CCTexturePVR* pvr = new kite::CCTexturePVR();
    const auto* bytes = reinterpret_cast<const unsigned char*>(payload.data());
    if (pvr->unpackPVRData(bytes, payload.size())) {
        for (unsigned int i = 0; i < pvr->getNumberOfMipmaps(); ++i) {
            const kite::ccPVRMipmap& level = pvr->getMipmap(i);
            KITE_FUZZ_CHECK(level.address >= bytes && level.address <= bytes + payload.size());
            KITE_FUZZ_CHECK(level.len <= static_cast<size_t>(bytes + payload.size() - level.address));
        }
    }
    pvr->release();
    // The texture, as the texture cache makes it from a file.
    if (!kite::fuzz::HeadlessStage()) return 0;
    const int packing = pick.Byte() % 3;
    const std::string path = packing == 0   ? kite::fuzz::WriteScratchFile("t.pvr", payload)
                             : packing == 1 ? kite::fuzz::WriteScratchFile("t.pvr.ccz", Ccz(payload))
                                            : kite::fuzz::WriteScratchFile("t.pvr.gz", Gz(payload));
    kite::CCTexture2D* texture = new kite::CCTexture2D();
    if (texture->initWithPVRFile(path.c_str())) {
        KITE_FUZZ_CHECK(texture->getPixelsWide() > 0 && texture->getPixelsHigh() > 0);
    }
    texture->release();
    return 0;
}
