// Stream readers of the map file's records, in file order (MapFileRecords.h).
#include "kite/terrain/MapFileRecords.h"

// Binds each record's shared field list to the engine's XReadStream, so a record read with >>
// takes its fields in file order and checks nothing itself; MapFileReader's cursor reads the same
// lists through ReadRecordFields.
kite::XReadStream& operator>>(kite::XReadStream& in, SceneInfo& scene) { return ReadRecordFields(in, scene); }

kite::XReadStream& operator>>(kite::XReadStream& in, MiniMapInfo& miniMap) { return ReadRecordFields(in, miniMap); }

kite::XReadStream& operator>>(kite::XReadStream& in, BackGroundInfo& background) {
    return ReadRecordFields(in, background);
}

kite::XReadStream& operator>>(kite::XReadStream& in, TileSpriteInfo& tile) { return ReadRecordFields(in, tile); }

kite::XReadStream& operator>>(kite::XReadStream& in, WaterObjectData& water) { return ReadRecordFields(in, water); }
