// The map file's header check, inflation and checked body reading
// (MapFileReader.h).
//
// The few leading records are measured against the body from a table of their
// fields (fixed widths and strings) and then read through the stream readers
// of MapFileRecords.h, which then run only over bytes that are there. The
// thousands of tile and water records are read in one pass by a cursor that
// checks each field as it reads it; only when one does not fit is the table
// walked, to name the field in the refusal.
#include "kite/terrain/MapFileReader.h"

#include <zlib.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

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
constexpr uint64_t kGridBytes = kGridFields[0].size;
constexpr uint64_t kTileMinBytes = 52;
constexpr uint64_t kWaterMinBytes = 16;

// The name of a record in a refusal: "tile 12", "mini map", or nothing for
// the scene record. Made only when a refusal is written.
struct RecordName {
    const char* kind;
    int32_t index;  // 0: the kind alone
};

std::string FieldName(const RecordName& record, const char* field) {
    if (!record.kind || !*record.kind) return field;
    if (record.index == 0) return Format("%s %s", record.kind, field);
    return Format("%s %d %s", record.kind, record.index, field);
}

// Walks the body below `size` from `pos` over the record's fields. Answers the
// offset after the record, or false with the reason naming the first field
// that runs past the body. `offsets`, when given, gets each field's offset.
template <size_t N>
bool MeasureRecord(const uint8_t* body, uint64_t size, uint64_t pos, const Field (&fields)[N],
                   const RecordName& record, uint64_t& end, std::string& reason, uint64_t* offsets = nullptr) {
    for (size_t i = 0; i < N; ++i) {
        if (offsets) offsets[i] = pos;
        const uint64_t left = size - pos;
        if (fields[i].size != kString) {
            if (fields[i].size > left) {
                reason = Format("%s at body offset %" PRIu64 " runs past the body (%u bytes, %" PRIu64 " left)",
                                FieldName(record, fields[i].name).c_str(), pos, fields[i].size, left);
                return false;
            }
            pos += fields[i].size;
            continue;
        }
        if (left < 4) {
            reason = Format("%s at body offset %" PRIu64 " runs past the body (its length field, %" PRIu64 " left)",
                            FieldName(record, fields[i].name).c_str(), pos, left);
            return false;
        }
        const uint32_t length = LoadU32(body + pos);
        if (length > left - 4) {
            reason = Format("%s at body offset %" PRIu64 " runs past the body (length %u, %" PRIu64 " left)",
                            FieldName(record, fields[i].name).c_str(), pos, length, left - 4);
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

// Reads fields straight from the body, checking each against the bytes left
// before it is read (and a string's length before anything is copied). The
// first field that does not fit stops it: nothing more is read. This is the
// bulk records' one pass; measuring them first and then reading them through
// a stream walked every byte twice.
class BoundedCursor {
public:
    BoundedCursor(const uint8_t* body, uint64_t size, uint64_t pos) : m_body(body), m_size(size), m_pos(pos) {}

    template <typename T>
    BoundedCursor& operator>>(T& value) {
        static_assert(std::is_arithmetic<T>::value, "fixed-width fields only");
        if (!m_ok || m_size - m_pos < sizeof value) {
            m_ok = false;
            return *this;
        }
        std::memcpy(&value, m_body + m_pos, sizeof value);
        m_pos += sizeof value;
        return *this;
    }
    BoundedCursor& operator>>(std::string& text) {
        if (!m_ok || m_size - m_pos < 4) {
            m_ok = false;
            return *this;
        }
        const uint32_t length = LoadU32(m_body + m_pos);
        if (length > m_size - m_pos - 4) {
            m_ok = false;
            return *this;
        }
        text.assign(reinterpret_cast<const char*>(m_body + m_pos + 4), length);
        m_pos += 4 + uint64_t(length);
        return *this;
    }

    bool ok() const { return m_ok; }
    uint64_t pos() const { return m_pos; }

private:
    const uint8_t* m_body;
    uint64_t m_size;
    uint64_t m_pos;
    bool m_ok = true;
};

// Reads a record at `pos` in one checked pass and moves `pos` past it. When
// it does not fit, the field table names the field that runs past the body.
template <typename Record, size_t N>
bool ReadBounded(const uint8_t* body, uint64_t size, uint64_t& pos, const Field (&fields)[N],
                 const RecordName& name, Record& record, std::string& reason) {
    BoundedCursor in(body, size, pos);
    ReadRecordFields(in, record);
    if (in.ok()) {
        pos = in.pos();
        return true;
    }
    uint64_t end = 0;
    if (MeasureRecord(body, size, pos, fields, name, end, reason))
        reason = Format("%s at body offset %" PRIu64 " runs past the body", FieldName(name, "record").c_str(), pos);
    return false;
}

// What a scene record says of itself: sizes of 1 or more, no more slices than
// the reader takes, counts that are not negative, no more grid records than
// slices, no more tile and particle records than a map holds. `at` holds the
// body offsets of the scene's fields.
bool CheckScene(const SceneInfo& scene, const uint64_t* at, std::string& reason) {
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
    const int64_t columns = MapFileReader::SliceColumns(scene), rows = MapFileReader::SliceRows(scene);
    if (columns * rows > MapFileReader::kMaxSlices) {
        reason = Format("width %d at body offset %" PRIu64 " and height %d at body offset %" PRIu64
                        " give %" PRId64 " x %" PRId64 " slices of %d pixels, above %" PRId64,
                        scene.width, at[kSceneWidth], scene.height, at[kSceneHeight], columns, rows, scene.tileSize,
                        MapFileReader::kMaxSlices);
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
    if (scene.gridCount > columns * rows) {
        reason = Format("gridCount %d at body offset %" PRIu64 " is above the %" PRId64 " x %" PRId64
                        " slices of the scene, one record each",
                        scene.gridCount, at[kSceneGridCount], columns, rows);
        return false;
    }
    const int64_t tiles = int64_t(scene.tileSpriteCount) + scene.particleCount;
    if (tiles > MapFileReader::kMaxTileRecords) {
        reason = Format("tileSpriteCount %d at body offset %" PRIu64 " and particleCount %d at body offset %" PRIu64
                        " give %" PRId64 " tiles, above the %" PRId64 " a map holds",
                        scene.tileSpriteCount, at[kSceneTileCount], scene.particleCount, at[kSceneParticleCount],
                        tiles, MapFileReader::kMaxTileRecords);
        return false;
    }
    return true;
}

// The scene record at the start of `body`, when all of it lies in the first
// `size` bytes: true with `at` filled, else false (more bytes are needed, or
// the body is bad, which the full reading says).
bool MeasureScene(const uint8_t* body, uint64_t size, SceneInfo& scene, uint64_t* at, uint64_t& end) {
    std::string unused;
    if (!MeasureRecord(body, size, 0, kSceneFields, RecordName{"", 0}, end, unused, at)) return false;
    scene = ReadRecord<SceneInfo>(body, size, 0);
    return true;
}

// The first piece of the body inflated before the scene record is checked:
// enough for the scene record of any map with names of sane length; a longer
// one grows the piece fourfold until it fits.
constexpr size_t kFirstPiece = 64 * 1024;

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

    // The body is inflated into a piece that grows: first kFirstPiece bytes,
    // then, once the scene record in them has passed CheckScene, the stated
    // size. A file that breaks its own sizes is refused having inflated
    // kilobytes, not the stated body.
    size_t capacity = std::min<size_t>(stated, kFirstPiece);
    std::vector<uint8_t> out(capacity);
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
    stream.avail_out = static_cast<uInt>(capacity);
    bool sceneChecked = false;
    int ret;
    for (;;) {
        // A full piece below the stated size stops the inflation to be
        // checked and grown; at the stated size it runs to its end.
        do {
            ret = inflate(&stream, Z_NO_FLUSH);
        } while (ret == Z_OK && (stream.avail_out > 0 || capacity == stated));
        const bool progressing = ret == Z_OK || ret == Z_BUF_ERROR || ret == Z_STREAM_END;
        if (!sceneChecked && progressing) {
            SceneInfo scene;
            uint64_t at[kSceneFieldCount];
            uint64_t end = 0;
            if (MeasureScene(out.data(), stream.total_out, scene, at, end)) {
                sceneChecked = true;
                if (!CheckScene(scene, at, reason)) {
                    inflateEnd(&stream);
                    return false;
                }
            }
        }
        if (stream.avail_out > 0 || capacity == stated || !(ret == Z_OK || ret == Z_BUF_ERROR)) break;
        capacity = sceneChecked ? size_t(stated) : std::min<size_t>(stated, capacity * 4);
        out.resize(capacity);
        stream.next_out = out.data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(capacity - stream.total_out);
    }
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
    // The scene-and-zone view walks the same records and keeps none of them.
    const bool keep = view == MapFileView::kWhole;

    uint64_t at[kSceneFieldCount];
    uint64_t pos = 0;
    if (!MeasureRecord(body, size, 0, kSceneFields, RecordName{"", 0}, pos, reason, at)) return false;
    read.scene = ReadRecord<SceneInfo>(body, size, 0);
    const SceneInfo& scene = read.scene;
    if (!CheckScene(scene, at, reason)) return false;

    uint64_t end = 0;
    if (!MeasureRecord(body, size, pos, kMiniMapFields, RecordName{"mini map", 0}, end, reason)) return false;
    if (keep) read.miniMap = ReadRecord<MiniMapInfo>(body, size, pos);
    pos = end;
    if (!MeasureRecord(body, size, pos, kBackgroundFields, RecordName{"background", 0}, end, reason)) return false;
    if (keep) read.background = ReadRecord<BackGroundInfo>(body, size, pos);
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

    if (keep) {
        read.grids.resize(static_cast<size_t>(scene.gridCount));
        for (SGridInfo& grid : read.grids) {
            std::memcpy(&grid, body + pos, sizeof grid);
            pos += kGridBytes;
        }
    } else {
        pos += kGridBytes * uint64_t(scene.gridCount);
    }

    // The needs above bound these allocations by the bytes left. A record
    // walked and not kept is read into `scratch`.
    TileSpriteInfo tileScratch;
    const struct {
        std::vector<TileSpriteInfo>* list;
        int32_t count;
        const char* record;
    } tiles[] = {{&read.tileSprites, scene.tileSpriteCount, "tile"}, {&read.particles, scene.particleCount, "particle"}};
    for (const auto& t : tiles) {
        if (keep) t.list->resize(static_cast<size_t>(t.count));
        for (int32_t i = 0; i < t.count; ++i)
            if (!ReadBounded(body, size, pos, kTileFields, RecordName{t.record, i + 1},
                             keep ? (*t.list)[size_t(i)] : tileScratch, reason))
                return false;
    }
    WaterObjectData waterScratch;
    if (keep) read.waters.resize(static_cast<size_t>(scene.waterCount));
    for (int32_t i = 0; i < scene.waterCount; ++i)
        if (!ReadBounded(body, size, pos, kWaterFields, RecordName{"water", i + 1},
                         keep ? read.waters[size_t(i)] : waterScratch, reason))
            return false;

    if (scene.zoneByteCount > size - pos) {
        reason = Format("zoneByteCount %u at body offset %" PRIu64 " runs past the body (%" PRIu64
                        " bytes left after the water records)",
                        scene.zoneByteCount, at[kSceneZoneBytes], size - pos);
        return false;
    }
    read.zone.assign(body + pos, body + pos + scene.zoneByteCount);
    read.trailingBytes = size - pos - scene.zoneByteCount;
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
    } else if (out.trailingBytes > 0) {
        kite::CCLog(kite::kLogWarning, "map file %s: %" PRIu64 " bytes after the zone grid ignored", name ? name : "",
                    out.trailingBytes);
    }
    return ok;
}
