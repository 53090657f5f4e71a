// Stream readers of the map file's records, in file order (MapFileRecords.h).
#include "kite/terrain/MapFileRecords.h"

kite::XReadStream& operator>>(kite::XReadStream& in, SceneInfo& scene) {
    return in >> scene.tileSize >> scene.name >> scene.height >> scene.width >> scene.reserved0 >>
           scene.reserved1 >> scene.reserved2 >> scene.tileSpriteCount >> scene.particleCount >>
           scene.zoneByteCount >> scene.waterCount >> scene.gridCount >> scene.brushList;
}

kite::XReadStream& operator>>(kite::XReadStream& in, MiniMapInfo& miniMap) {
    return in >> miniMap.height >> miniMap.width >> miniMap.path;
}

kite::XReadStream& operator>>(kite::XReadStream& in, BackGroundInfo& background) {
    return in >> background.name >> background.value1 >> background.value2 >> background.value3 >>
           background.value4 >> background.value5 >> background.value6 >> background.value7;
}

kite::XReadStream& operator>>(kite::XReadStream& in, TileSpriteInfo& tile) {
    return in >> tile.kind >> tile.path >> tile.outLayer >> tile.centreX >> tile.centreY >> tile.left >>
           tile.top >> tile.right >> tile.bottom >> tile.rotation >> tile.scaleX >> tile.scaleY >>
           tile.showLevel;
}

kite::XReadStream& operator>>(kite::XReadStream& in, WaterObjectData& water) {
    return in >> water.name >> water.effectValue >> water.cellList >> water.speedRatio;
}
