// The map file's header check, inflation and checked body reading
// (MapFileReader.h).
//
// Every record is first measured against the body from a table of its fields
// (fixed widths and strings), so the stream readers of MapFileRecords.h then
// run only over bytes that are there, and a refusal can name the field.
#include "kite/terrain/MapFileReader.h"

#include <zlib.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "kite/platform/CCCommon.h"

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

uint32_t LoadU32(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// One field of a record's layout: a fixed number of bytes, or a string (a u32
// count and that many bytes) when `size` is 0.
struct Field {
    const char* name;
    uint32_t size;
};
constexpr uint32_t kString = 0;

constexpr Field kSceneFields[] = {
    {"tileSize", 4},  {"name", kString},        {"height", 4},       {"width", 4},
    {"reserved", 12}, {"tileSpriteCount", 4},   {"particleCount", 4}, {"zoneByteCount", 4},
    {"waterCount", 4}, {"gridCount", 4},        {"brushList", kString},
};
constexpr size_t kSceneTileSize = 0, kSceneHeight = 2, kSceneWidth = 3, kSceneTileCount = 5,
                 kSceneParticleCount = 6, kSceneZoneBytes = 7, kSceneWaterCount = 8, kSceneGridCount = 9;
constexpr size_t kSceneFieldCount = sizeof kSceneFields / sizeof kSceneFields[0];

constexpr Field kMiniMapFields[] = {{"height", 4}, {"width", 4}, {"path", kString}};
constexpr Field kBackgroundFields[] = {{"name", kString}, {"values", 28}};
constexpr Field kGridFields[] = {{"record", 16}};
constexpr Field kTileFields[] = {{"kind", 4}, {"path", kString}, {"values", 44}};
constexpr Field kWaterFields[] = {{"name", kString}, {"effectValue", 4}, {"cellList", kString}, {"speedRatio", 4}};

// The smallest size of a record of each kind (all its strings empty).
constexpr uint64_t kGridBytes = 16;
constexpr uint64_t kTileMinBytes = 52;
constexpr uint64_t kWaterMinBytes = 16;

// Walks the body below `size` from `pos` over the record's fields. Answers the
// offset after the record, or false with the reason naming the first field
// that runs past the body. `offsets`, when given, gets each field's offset.
template <size_t N>
bool MeasureRecord(const uint8_t* body, uint64_t size, uint64_t pos, const Field (&fields)[N],
                   const std::string& record, uint64_t& end, std::string& reason, uint64_t* offsets = nullptr) {
    for (size_t i = 0; i < N; ++i) {
        if (offsets) offsets[i] = pos;
        const uint64_t left = size - pos;
        const std::string what = record.empty() ? fields[i].name : record + " " + fields[i].name;
        if (fields[i].size != kString) {
            if (fields[i].size > left) {
                reason = Format("%s at body offset %" PRIu64 " runs past the body (%u bytes, %" PRIu64 " left)",
                                what.c_str(), pos, fields[i].size, left);
                return false;
            }
            pos += fields[i].size;
            continue;
        }
        if (left < 4) {
            reason = Format("%s at body offset %" PRIu64 " runs past the body (its length field, %" PRIu64 " left)",
                            what.c_str(), pos, left);
            return false;
        }
        const uint32_t length = LoadU32(body + pos);
        if (length > left - 4) {
            reason = Format("%s at body offset %" PRIu64 " runs past the body (length %u, %" PRIu64 " left)",
                            what.c_str(), pos, length, left - 4);
            return false;
        }
        pos += 4 + uint64_t(length);
    }
    end = pos;
    return true;
}

// Reads one record whose bytes were measured, from `pos`.
template <typename Record>
Record ReadRecord(const uint8_t* body, uint64_t size, uint64_t pos) {
    kite::XMemFileReadOnly stream(body, static_cast<uint32_t>(size));
    stream.Seek(static_cast<uint32_t>(pos));
    Record record;
    stream >> record;
    return record;
}

}  // namespace

bool MapFileReader::Inflate(const void* data, size_t size, std::vector<uint8_t>& body, std::string& reason) {
    if (!data || size < kHeaderSize) {
        reason = Format("the header is cut short (%zu of %u bytes)", data ? size : 0, kHeaderSize);
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const uint32_t magic = LoadU32(bytes);
    const uint32_t version = LoadU32(bytes + 4);
    const uint32_t stated = LoadU32(bytes + 8);
    const uint64_t compressed = size - kHeaderSize;
    if (magic != kMagic) {
        reason = Format("magic 0x%08X at file offset 0 is not 0x%08X", magic, kMagic);
        return false;
    }
    if (version != kVersion) {
        reason = Format("version %u at file offset 4 is not %u", version, kVersion);
        return false;
    }
    if (stated == 0) {
        reason = "stated body size 0 at file offset 8";
        return false;
    }
    if (stated > kMaxBodySize) {
        reason = Format("stated body size %u at file offset 8 is above %" PRIu64, stated, kMaxBodySize);
        return false;
    }
    if (stated > kMaxInflateRatio * compressed + kInflateSlack) {
        reason = Format("stated body size %u at file offset 8 is above %" PRIu64 " x the %" PRIu64
                        " compressed bytes + %" PRIu64,
                        stated, kMaxInflateRatio, compressed, kInflateSlack);
        return false;
    }

    std::vector<uint8_t> out(stated);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        reason = "the inflater cannot start";
        return false;
    }
    // A stream longer than 4 GiB cannot inflate to 256 MiB; only its start is
    // offered, and a stream that needs more fails as cut short.
    stream.next_in = const_cast<Bytef*>(bytes + kHeaderSize);
    stream.avail_in = static_cast<uInt>(std::min<uint64_t>(compressed, std::numeric_limits<uInt>::max()));
    stream.next_out = out.data();
    stream.avail_out = stated;
    int ret;
    do {
        ret = inflate(&stream, Z_NO_FLUSH);
    } while (ret == Z_OK);
    // The buffer is full but the stream goes on: one byte more tells a stream
    // that only has its end marker left from one that is longer than stated.
    if (ret == Z_BUF_ERROR && stream.avail_out == 0) {
        uint8_t probe = 0;
        stream.next_out = &probe;
        stream.avail_out = 1;
        do {
            ret = inflate(&stream, Z_NO_FLUSH);
        } while (ret == Z_OK && stream.avail_out == 1);
        if (stream.avail_out == 0) {
            inflateEnd(&stream);
            reason = Format("the body stream inflates past the stated %u bytes", stated);
            return false;
        }
    }
    const uint64_t produced = stream.total_out;
    const std::string zlibMessage = stream.msg ? stream.msg : "";
    inflateEnd(&stream);
    if (ret == Z_STREAM_END) {
        if (produced != stated) {
            reason = Format("the body stream ends at %" PRIu64 " of the stated %u bytes", produced, stated);
            return false;
        }
        body.swap(out);
        return true;
    }
    if (ret == Z_BUF_ERROR) {
        reason = Format("the body stream is cut short after %" PRIu64 " of the stated %u bytes", produced, stated);
    } else {
        reason = Format("the body stream is damaged after %" PRIu64 " bytes (%s)", produced,
                        zlibMessage.empty() ? "zlib error" : zlibMessage.c_str());
    }
    return false;
}

bool MapFileReader::ReadBody(const uint8_t* body, size_t bodySize, MapFileView view, MapFileContents& out,
                             std::string& reason) {
    const uint64_t size = bodySize;
    if (size > kMaxBodySize) {
        reason = Format("the body of %zu bytes is above %" PRIu64, bodySize, kMaxBodySize);
        return false;
    }
    MapFileContents read;
    read.bodySize = static_cast<uint32_t>(size);

    uint64_t at[kSceneFieldCount];
    uint64_t pos = 0;
    if (!MeasureRecord(body, size, 0, kSceneFields, "", pos, reason, at)) return false;
    read.scene = ReadRecord<SceneInfo>(body, size, 0);
    const SceneInfo& scene = read.scene;

    const struct {
        int64_t value;
        size_t field;
    } sizes[] = {{scene.tileSize, kSceneTileSize}, {scene.height, kSceneHeight}, {scene.width, kSceneWidth}};
    for (const auto& s : sizes) {
        if (s.value < 1) {
            reason = Format("%s %" PRId64 " at body offset %" PRIu64 " is below 1", kSceneFields[s.field].name,
                            s.value, at[s.field]);
            return false;
        }
    }
    const int64_t columns = SliceColumns(scene), rows = SliceRows(scene);
    if (columns * rows > kMaxSlices) {
        reason = Format("width %d at body offset %" PRIu64 " and height %d at body offset %" PRIu64
                        " give %" PRId64 " x %" PRId64 " slices of %d pixels, above %" PRId64,
                        scene.width, at[kSceneWidth], scene.height, at[kSceneHeight], columns, rows, scene.tileSize,
                        kMaxSlices);
        return false;
    }
    const struct {
        int32_t count;
        size_t field;
    } counts[] = {{scene.tileSpriteCount, kSceneTileCount},
                  {scene.particleCount, kSceneParticleCount},
                  {scene.waterCount, kSceneWaterCount},
                  {scene.gridCount, kSceneGridCount}};
    for (const auto& c : counts) {
        if (c.count < 0) {
            reason = Format("%s %d at body offset %" PRIu64 " is negative", kSceneFields[c.field].name, c.count,
                            at[c.field]);
            return false;
        }
    }

    if (view == MapFileView::kSceneAndZone) {
        // The zone grid is whatever the last zoneByteCount bytes are; they
        // must lie after the scene record.
        if (scene.zoneByteCount > size - pos) {
            reason = Format("zoneByteCount %u at body offset %" PRIu64 " runs past the body (%" PRIu64
                            " bytes after the scene record)",
                            scene.zoneByteCount, at[kSceneZoneBytes], size - pos);
            return false;
        }
        read.zone.assign(body + size - scene.zoneByteCount, body + size);
        out = std::move(read);
        return true;
    }

    uint64_t end = 0;
    if (!MeasureRecord(body, size, pos, kMiniMapFields, "mini map", end, reason)) return false;
    read.miniMap = ReadRecord<MiniMapInfo>(body, size, pos);
    pos = end;
    if (!MeasureRecord(body, size, pos, kBackgroundFields, "background", end, reason)) return false;
    read.background = ReadRecord<BackGroundInfo>(body, size, pos);
    pos = end;

    // Every count against the bytes left, at the smallest size its records
    // can have, before anything is allocated from it.
    const struct {
        uint64_t value;
        uint64_t recordBytes;
        size_t field;
    } needs[] = {{uint64_t(scene.gridCount), kGridBytes, kSceneGridCount},
                 {uint64_t(scene.tileSpriteCount), kTileMinBytes, kSceneTileCount},
                 {uint64_t(scene.particleCount), kTileMinBytes, kSceneParticleCount},
                 {uint64_t(scene.waterCount), kWaterMinBytes, kSceneWaterCount},
                 {uint64_t(scene.zoneByteCount), 1, kSceneZoneBytes}};
    uint64_t needed = 0;
    for (const auto& n : needs) {
        needed += n.value * n.recordBytes;
        if (needed > size - pos) {
            reason = Format("%s %" PRIu64 " at body offset %" PRIu64 ": its records need %" PRIu64
                            " bytes with those before them, %" PRIu64 " left after the background",
                            kSceneFields[n.field].name, n.value, at[n.field], needed, size - pos);
            return false;
        }
    }

    read.grids.resize(static_cast<size_t>(scene.gridCount));
    for (SGridInfo& grid : read.grids) {
        std::memcpy(&grid, body + pos, sizeof grid);
        pos += kGridBytes;
    }

    const struct {
        std::vector<TileSpriteInfo>* list;
        int32_t count;
        const char* record;
    } tiles[] = {{&read.tileSprites, scene.tileSpriteCount, "tile"}, {&read.particles, scene.particleCount, "particle"}};
    for (const auto& t : tiles) {
        t.list->reserve(static_cast<size_t>(t.count));
        for (int32_t i = 1; i <= t.count; ++i) {
            if (!MeasureRecord(body, size, pos, kTileFields, std::string(t.record) + " " + std::to_string(i), end,
                               reason))
                return false;
            t.list->push_back(ReadRecord<TileSpriteInfo>(body, size, pos));
            pos = end;
        }
    }
    read.waters.reserve(static_cast<size_t>(scene.waterCount));
    for (int32_t i = 1; i <= scene.waterCount; ++i) {
        if (!MeasureRecord(body, size, pos, kWaterFields, "water " + std::to_string(i), end, reason)) return false;
        read.waters.push_back(ReadRecord<WaterObjectData>(body, size, pos));
        pos = end;
    }

    if (scene.zoneByteCount > size - pos) {
        reason = Format("zoneByteCount %u at body offset %" PRIu64 " runs past the body (%" PRIu64
                        " bytes left after the water records)",
                        scene.zoneByteCount, at[kSceneZoneBytes], size - pos);
        return false;
    }
    read.zone.assign(body + pos, body + pos + scene.zoneByteCount);
    out = std::move(read);
    return true;
}

bool MapFileReader::Read(const void* data, size_t size, MapFileView view, MapFileContents& out, const char* name,
                         std::string* reason) {
    std::string why;
    std::vector<uint8_t> body;
    const bool ok = Inflate(data, size, body, why) && ReadBody(body.data(), body.size(), view, out, why);
    if (!ok) {
        kite::CCLog(kite::kLogError, "map file %s refused: %s", name ? name : "", why.c_str());
        if (reason) *reason = why;
    }
    return ok;
}
