// csprite packages from a pack: the record parser over the whole file,
// then the full synchronous loader (every embedded picture decoded into a
// texture, frames and animations registered) on a headless stage.
// Seeds: the packages of the engine's tests, written by kite_csprite from
// their descriptions (build time), and hostile headers made here.
// Properties: every table record the parser keeps points inside the file:
// pictures lie within its bytes and frames name a texture it has.
#include <cstring>
#include <string>

#include "fuzz/fuzz_stage.h"
#include "fuzz/fuzz_target.h"
#include "kite/sprite_nodes/CCAnimationCache.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"
#include "kite/textures/CCCspriteFormat.h"
#include "kite/textures/CCTextureCache.h"

namespace {

void Put(std::string& b, size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// A header of the given counts and table offsets over `size` bytes.
std::string Header(uint16_t sprites, uint16_t textures, uint32_t spriteTable, uint32_t textureTable, size_t size) {
    std::string b(size, '\0');
    std::memcpy(&b[0], "TNES", 4);
    Put(b, 4, 2, 4);
    Put(b, 73, sprites, 2);
    Put(b, 79, textures, 2);
    Put(b, 81, spriteTable, 4);
    Put(b, 113, textureTable, 4);
    return b;
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    seeds.Add("empty-tables", Header(0, 0, 0, 0, 141));
    seeds.Add("counts-past-the-file", Header(0xFFFF, 0xFFFF, 141, 141, 200));
    seeds.Add("tables-at-the-end", Header(1, 1, 0xFFFFFFF0u, 0xFFFFFFFFu, 160));
    seeds.Add("wrong-magic", std::string("TNEZ") + std::string(200, '\x01'));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kite::CspriteFile file;
    if (kite::ParseCspriteFile(data, size, &file, "fuzz")) {
        for (const kite::FileEmbedTexInfo& t : file.textures) {
            KITE_FUZZ_CHECK(t.colorOffset <= size && t.colorSize <= size - t.colorOffset);
            if (t.hasAlpha) KITE_FUZZ_CHECK(t.alphaOffset <= size && t.alphaSize <= size - t.alphaOffset);
        }
        for (const kite::FileEmbedSpriteInfo& s : file.sprites)
            for (const kite::FileEmbedFrameInfo& f : s.frames) KITE_FUZZ_CHECK(f.textureIndex < file.textures.size());
    }
    if (!kite::fuzz::HeadlessStage()) return 0;
    const std::string path =
        kite::fuzz::WriteScratchFile("fuzz.csprite", std::string(reinterpret_cast<const char*>(data), size));
    kite::CCAnimationCache::sharedAnimationCache()->addAnimationsWithCSpriteFile(path.c_str());
    // Each input starts from empty caches.
    kite::CCAnimationCache::purgeSharedAnimationCache();
    kite::CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
    kite::CCTextureCache::sharedTextureCache()->removeAllTextures();
    kite::fuzz::DrainAutorelease();
    return 0;
}
