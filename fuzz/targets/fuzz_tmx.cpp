// The TMX map reader over a file, as a tiled map reads it: every layer's
// tiles walked, every tileset's rectangle asked for each GID met. Seeds:
// the tile-map tests' maps written by kite_tmxgen (fuzz/CMakeLists.txt) and
// small maps of each encoding here. Property: an accepted map gives every
// layer exactly width x height tiles (ASan sees a short array).
#include <zlib.h>

#include <string>

#include "enginesrc/common/base64.h"
#include "fuzz/fuzz_target.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/tilemap_parallax_nodes/CCTMXXMLParser.h"

namespace {

std::string Base64(const std::string& bytes) {
    return engine_sdk::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<unsigned int>(bytes.size()));
}

std::string Map(const std::string& data) {
    return "<map version=\"1.0\" orientation=\"orthogonal\" width=\"3\" height=\"2\" tilewidth=\"8\" "
           "tileheight=\"8\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\" spacing=\"1\">"
           "<image source=\"t.png\"/><tile id=\"1\"><properties><property name=\"k\" value=\"v\"/></properties>"
           "</tile></tileset><layer name=\"l\" width=\"3\" height=\"2\" opacity=\"0.5\">" +
           data + "</layer><objectgroup name=\"g\" x=\"1\"><object name=\"o\" x=\"4\" y=\"5\" height=\"2\"/>"
                  "</objectgroup></map>";
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    const std::string gids("\x01\0\0\0\x02\0\0\0\x03\0\0\x80\x04\0\0\0\x05\0\0\x20\x06\0\0\0", 24);
    uLongf length = compressBound(gids.size());
    std::string packed(length, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &length, reinterpret_cast<const Bytef*>(gids.data()), gids.size(), 9);
    packed.resize(length);
    seeds.Add("plain.tmx", Map("<data encoding=\"base64\">" + Base64(gids) + "</data>"));
    seeds.Add("zlib.tmx", Map("<data encoding=\"base64\" compression=\"zlib\">" + Base64(packed) + "</data>"));
    seeds.Add("csv.tmx", Map("<data encoding=\"csv\">1,2,3,4,5,6</data>"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kite;
    const std::string path =
        kite::fuzz::WriteScratchFile("map.tmx", std::string(reinterpret_cast<const char*>(data), size));
    CCTMXMapInfo* info = new CCTMXMapInfo();
    if (info->initWithTMXFile(path.c_str())) {
        unsigned long long sum = 0;
        for (CCObject* object : *info->getLayers()) {
            CCTMXLayerInfo* layer = static_cast<CCTMXLayerInfo*>(object);
            KITE_FUZZ_CHECK(layer->m_pTiles != nullptr);
            const size_t n =
                static_cast<size_t>(layer->m_tLayerSize.width) * static_cast<size_t>(layer->m_tLayerSize.height);
            KITE_FUZZ_CHECK(n <= kMaxLayerTiles);
            for (size_t i = 0; i < n; ++i) {
                sum += layer->m_pTiles[i];
                // A handful of GIDs through every tileset, as layers ask.
                if (i < 16) {
                    for (CCObject* t : *info->getTilesets()) {
                        CCTMXTilesetInfo* tileset = static_cast<CCTMXTilesetInfo*>(t);
                        tileset->m_tImageSize = CCSize(64, 64);
                        tileset->rectForGID(layer->m_pTiles[i]);
                    }
                }
            }
        }
        (void)sum;
    }
    info->release();
    CCPoolManager::sharedPoolManager()->pop();
    return 0;
}
