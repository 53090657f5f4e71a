// The records of a world map file and their stream readers.
//
// A map file is a 12-byte header and one zlib stream (MapFileReader.h). The
// inflated body holds, in this order, with no gaps (little-endian; a string
// is a u32 byte count and the bytes):
//
//   SceneInfo        i32 tileSize, str name, i32 height, i32 width,
//                    i32 reserved0, u32 reserved1, u32 reserved2,
//                    i32 tileSpriteCount, i32 particleCount,
//                    u32 zoneByteCount, i32 waterCount, i32 gridCount,
//                    str brushList ("," between brush names)
//   MiniMapInfo      i32 height, i32 width, str path
//   BackGroundInfo   str name, i32 value1, i32 value2, f32 value3,
//                    i32 value4 .. value7
//   gridCount        x SGridInfo (16 bytes each, SGridInfo.h)
//   tileSpriteCount  x TileSpriteInfo: i32 kind, str path, u32 outLayer,
//                    i32 centreX, i32 centreY, i32 left, top, right, bottom,
//                    i32 rotation (degrees), f32 scaleX, f32 scaleY,
//                    i32 showLevel   (52 bytes and the path)
//   particleCount    x TileSpriteInfo, the same layout
//   waterCount       x WaterObjectData: str name, f32 effectValue,
//                    str cellList ("x,y;x,y;..."), f32 speedRatio
//   zoneByteCount    bytes of the zone grid, column by column, last
//
// Note the orders that are easy to get wrong: the scene and the mini map give
// the height before the width. Pixel y in the tile records counts downwards
// from the top edge; the map's own y grows upwards.
//
// The stream readers read the fields in file order and trust the stream:
// they are the whole reading of a record once MapFileReader has checked that
// its bytes are there. Their field lists (ReadRecordFields) are also what
// MapFileReader's checked cursor reads. Each record is a plain base holding the fields and a
// derived record of the same content that the stream reads. Numbers start at
// 0, strings empty.
#pragma once

#include <cstdint>
#include <string>

#include "kite/common/OrvikXFile.h"
#include "kite/terrain/SGridInfo.h"

struct SceneBase {
    int32_t tileSize = 0;
    std::string name;
    int32_t height = 0;
    int32_t width = 0;
    // Carried by the format; nothing in the engine reads them.
    int32_t reserved0 = 0;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    int32_t tileSpriteCount = 0;
    int32_t particleCount = 0;
    uint32_t zoneByteCount = 0;
    int32_t waterCount = 0;
    int32_t gridCount = 0;
    std::string brushList;
};
struct SceneInfo : SceneBase {};

struct MiniMapBase {
    int32_t height = 0;
    int32_t width = 0;
    std::string path;
};
struct MiniMapInfo : MiniMapBase {};

// The seven values are handed on to the map instance as they stand.
struct BackGroundBase {
    std::string name;
    int32_t value1 = 0;
    int32_t value2 = 0;
    float value3 = 0.0f;
    int32_t value4 = 0;
    int32_t value5 = 0;
    int32_t value6 = 0;
    int32_t value7 = 0;
};
struct BackGroundInfo : BackGroundBase {};

// A tile sprite or a particle tile. Pixel coordinates, y downwards.
struct TileSpriteBase {
    int32_t kind = 0;
    std::string path;
    uint32_t outLayer = 0;
    int32_t centreX = 0;
    int32_t centreY = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t rotation = 0;
    float scaleX = 0.0f;
    float scaleY = 0.0f;
    int32_t showLevel = 0;
};
struct TileSpriteInfo : TileSpriteBase {};

struct WaterObjectBase {
    std::string name;
    float effectValue = 0.0f;
    std::string cellList;
    float speedRatio = 0.0f;
};
struct WaterObjectData : WaterObjectBase {};

// The fields of each record in file order, over any stream whose >> reads
// int32_t, uint32_t, float and std::string: the engine's XReadStream below,
// and MapFileReader's own cursor, which checks each field against the bytes
// left as it reads it. One list of the fields serves both.
template <class In>
In& ReadRecordFields(In& in, SceneInfo& scene) {
    in >> scene.tileSize >> scene.name >> scene.height >> scene.width >> scene.reserved0 >> scene.reserved1 >>
        scene.reserved2 >> scene.tileSpriteCount >> scene.particleCount >> scene.zoneByteCount >>
        scene.waterCount >> scene.gridCount >> scene.brushList;
    return in;
}

template <class In>
In& ReadRecordFields(In& in, MiniMapInfo& miniMap) {
    in >> miniMap.height >> miniMap.width >> miniMap.path;
    return in;
}

template <class In>
In& ReadRecordFields(In& in, BackGroundInfo& background) {
    in >> background.name >> background.value1 >> background.value2 >> background.value3 >> background.value4 >>
        background.value5 >> background.value6 >> background.value7;
    return in;
}

template <class In>
In& ReadRecordFields(In& in, TileSpriteInfo& tile) {
    in >> tile.kind >> tile.path >> tile.outLayer >> tile.centreX >> tile.centreY >> tile.left >> tile.top >>
        tile.right >> tile.bottom >> tile.rotation >> tile.scaleX >> tile.scaleY >> tile.showLevel;
    return in;
}

template <class In>
In& ReadRecordFields(In& in, WaterObjectData& water) {
    in >> water.name >> water.effectValue >> water.cellList >> water.speedRatio;
    return in;
}

kite::XReadStream& operator>>(kite::XReadStream& in, SceneInfo& scene);
kite::XReadStream& operator>>(kite::XReadStream& in, MiniMapInfo& miniMap);
kite::XReadStream& operator>>(kite::XReadStream& in, BackGroundInfo& background);
kite::XReadStream& operator>>(kite::XReadStream& in, TileSpriteInfo& tile);
kite::XReadStream& operator>>(kite::XReadStream& in, WaterObjectData& water);
