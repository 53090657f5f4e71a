// kite_tmxinfo [--tiles] FILE
//
// Prints the engine reader's view of a TMX map (CCTMXMapInfo), one line an
// item, so a map can be checked without drawing it:
//
//   map orientation=ortho|iso|hex size=WxH tile=WxH tilesets=T layers=L objectgroups=G
//   tileset NAME firstgid=G tile=WxH spacing=S margin=M image=PATH
//   layer NAME size=WxH visible=0|1 opacity=O offset=X,Y nonempty=N
//     row G G ...                  (with --tiles: the stored values, flags included)
//   objectgroup NAME offset=X,Y objects=N
//   object NAME x=X y=Y
//   property OWNER NAME=VALUE      OWNER: map, layer:NAME, group:NAME,
//                                  object:NAME (its other entries) or tile:GID
//
// Properties follow their owner, sorted by name. A map the reader refuses
// prints "refused: REASON" and exits with status 1; bad arguments (an
// option it does not know among them) print the usage and exit 2.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/CCInteger.h"
#include "kite/cocoa/CCString.h"
#include "kite/tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "kite/tilemap_parallax_nodes/CCTMXXMLParser.h"
#include "tools/tool_usage.h"

using namespace kite;

namespace {

const char kUsage[] = "usage: kite_tmxinfo [--tiles] FILE\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite_tmxinfo", why, kUsage); }

// Maps the reader's orientation value to the word printed after orientation=. Any value other than
// iso or hex prints as ortho.
const char* OrientationName(int orientation) {
    switch (orientation) {
        case CCTMXOrientationIso: return "iso";
        case CCTMXOrientationHex: return "hex";
        default: return "ortho";
    }
}

// Copies a dictionary's string-keyed entries into name/value pairs sorted by name, then by value,
// so property lines come out in a stable order whatever order the dictionary iterates in. A null
// dictionary gives an empty list, and an entry whose object is not a CCString gets an empty value.
std::vector<std::pair<std::string, std::string>> Sorted(CCDictionary* dictionary) {
    std::vector<std::pair<std::string, std::string>> entries;
    if (!dictionary) return entries;
    for (CCDictElement* element : *dictionary) {
        CCString* value = dynamic_cast<CCString*>(element->getObject());
        entries.emplace_back(element->getStrKey(), value ? value->getCString() : "");
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Prints one property line per entry and leaves out any name listed in skip. Objects pass name, x
// and y here, because those already appear on their object line.
void PrintProperties(const std::string& owner, CCDictionary* dictionary, const std::vector<std::string>& skip = {}) {
    for (const auto& entry : Sorted(dictionary)) {
        if (std::find(skip.begin(), skip.end(), entry.first) != skip.end()) continue;
        std::printf("property %s %s=%s\n", owner.c_str(), entry.first.c_str(), entry.second.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    bool tiles = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        // --tiles is matched only when the argument looks like an option. Any other option is
        // refused at once, so the first bad argument in order decides which usage message is
        // shown.
        if (kite_tools::LooksLikeOption(argv[i]) && std::strcmp(argv[i], "--tiles") == 0)
            tiles = true;
        else if (kite_tools::LooksLikeOption(argv[i]))
            return Usage(kite_tools::Unexpected(argv[i]));
        else if (file)
            return Usage(std::string("one FILE only, not '") + argv[i] + "' too");
        else
            file = argv[i];
    }
    if (!file) return Usage("a FILE is needed");

    // Both exits release info and then purge the autorelease pool, so that objects autoreleased
    // while reading are freed as well.
    CCTMXMapInfo* info = new CCTMXMapInfo();
    if (!info->initWithTMXFile(file)) {
        std::printf("refused: %s\n", info->getErrorText().c_str());
        info->release();
        CCPoolManager::purgePoolManager();
        return 1;
    }

    // Sizes are floats printed with %g, so a 20 by 15 map prints size=20x15 with no decimals.
    const CCSize& size = info->getMapSize();
    const CCSize& tile = info->getTileSize();
    std::printf("map orientation=%s size=%gx%g tile=%gx%g tilesets=%u layers=%u objectgroups=%u\n",
                OrientationName(info->getOrientation()), size.width, size.height, tile.width, tile.height,
                info->getTilesets()->count(), info->getLayers()->count(), info->getObjectGroups()->count());

    for (CCObject* object : *info->getTilesets()) {
        CCTMXTilesetInfo* t = static_cast<CCTMXTilesetInfo*>(object);
        std::printf("tileset %s firstgid=%u tile=%gx%g spacing=%u margin=%u image=%s\n", t->m_sName.c_str(),
                    t->m_uFirstGid, t->m_tTileSize.width, t->m_tTileSize.height, t->m_uSpacing, t->m_uMargin,
                    t->m_sSourceImage.c_str());
    }
    for (CCObject* object : *info->getLayers()) {
        CCTMXLayerInfo* l = static_cast<CCTMXLayerInfo*>(object);
        // The float layer size is truncated into unsigned. Tiles are stored row by row at index x
        // + y * w, so in a 4-wide layer the tile at x=1, y=2 is index 9.
        const unsigned int w = static_cast<unsigned int>(l->m_tLayerSize.width);
        const unsigned int h = static_cast<unsigned int>(l->m_tLayerSize.height);
        unsigned int nonEmpty = 0;
        // Counts stored values other than 0, so a value carrying only flag bits counts as
        // non-empty. A layer with no tile array reports nonempty=0 and prints no rows even with
        // --tiles.
        for (unsigned int i = 0; l->m_pTiles && i < w * h; ++i) nonEmpty += l->m_pTiles[i] != 0;
        std::printf("layer %s size=%ux%u visible=%d opacity=%u offset=%g,%g nonempty=%u\n", l->m_sName.c_str(), w, h,
                    l->m_bVisible ? 1 : 0, l->m_cOpacity, l->m_tOffset.x, l->m_tOffset.y, nonEmpty);
        if (tiles && l->m_pTiles) {
            for (unsigned int y = 0; y < h; ++y) {
                std::printf("  row");
                for (unsigned int x = 0; x < w; ++x) std::printf(" %u", l->m_pTiles[x + y * w]);
                std::printf("\n");
            }
        }
        // Each layer's properties follow its own line, but the map's properties are printed only
        // after every layer, just before the object groups.
        PrintProperties("layer:" + l->m_sName, l->getProperties());
    }
    PrintProperties("map", info->getProperties());
    for (CCObject* object : *info->getObjectGroups()) {
        CCTMXObjectGroup* g = static_cast<CCTMXObjectGroup*>(object);
        std::printf("objectgroup %s offset=%g,%g objects=%u\n", g->getGroupName(), g->getPositionOffset().x,
                    g->getPositionOffset().y, g->getObjects()->count());
        PrintProperties(std::string("group:") + g->getGroupName(), g->getProperties());
        for (CCObject* entry : *g->getObjects()) {
            CCDictionary* o = static_cast<CCDictionary*>(entry);
            // An object is itself a dictionary. Its name, x and y are printed as the stored text,
            // and its remaining entries are printed as its properties.
            const std::string name = o->valueForKey("name")->getCString();
            std::printf("object %s x=%s y=%s\n", name.c_str(), o->valueForKey("x")->getCString(),
                        o->valueForKey("y")->getCString());
            PrintProperties("object:" + name, o, {"name", "x", "y"});
        }
    }
    // Tile properties are keyed by integer gid. The keys are collected and sorted so tiles print
    // in ascending gid order, and each is looked up again for its dictionary. dynamic_cast yields
    // null for a value that is not a dictionary, and Sorted then treats it as empty.
    std::vector<int> gids;
    for (CCDictElement* element : *info->getTileProperties()) gids.push_back(element->getIntKey());
    std::sort(gids.begin(), gids.end());
    for (int gid : gids)
        PrintProperties("tile:" + std::to_string(gid),
                        dynamic_cast<CCDictionary*>(info->getTileProperties()->objectForKey(gid)));

    // Released only after all printing, since every pointer used above was reached through info.
    info->release();
    CCPoolManager::purgePoolManager();
    return 0;
}
