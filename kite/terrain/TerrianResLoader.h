// TerrianResLoader: reads one map file for its map instance.
//
// The file comes through the resource service; its delivery (main thread,
// inside the service's per-frame hand-out) reads it with MapFileReader and
// hands every record, in file order, to the map instance:
//
//   SetSceneInfo, the water manager's UpdateSenceInfo, SetMiniMapInfo (for a
//   path), SetBackGroundInfo (for a name), AddGridResInfo per grid record,
//   LoadTerrainData once, the tile sprites ("ter_sprite_N"), the particles
//   ("ter_partical_N"), the water records and their cells
//   ("ter_water_<record>_<x>_<y>"), then the zone grid;
//
// then the listener's LoadTerrianFinish and Free, and the map's
// SetTerrianLoadFinish. A file the reader refuses (or no data at all) sets
// nothing: one log line, the listener is still told once, and the map hears
// ResEnsureFinish(false) instead of an ensure of resources that never came.
// Tiles the map has no room for (its box set is full, objects and zones
// counted) are skipped, with one log line for the file.
//
// Pixel y in the file counts downwards; H − y turns it upwards. All of that
// arithmetic is done in 64 bits or in double, since every number is the
// file's: nothing may overflow, and what becomes an int is clamped.
//
// Re-entry: the listener runs a script, which may start another load (the
// map then stops and deletes this loader) or drop the map. A loader stopped
// during its own delivery is deleted when the delivery returns and does
// nothing more; use Destroy, never delete, from the map.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kite/resource/ResRecords.h"

namespace kite {
class ResService;
}
class CCMapInstance;
class ITerrianLoadCallBack;
class TerrianResLoader;
struct MapFileContents;
struct TileSpriteInfo;
struct WaterObjectData;

// The world map's listener of the map file request (not the resource
// system's ResLoadCallback).
class ResLoadCallback final : public kite::IResourceLoadListner {
public:
    explicit ResLoadCallback(TerrianResLoader* loader) : m_loader(loader) {}
    // Worker thread: nothing of the map may be touched there.
    void ParserResource(kite::ResLoadInfo&) override {}
    void OperationCompleted(uint64_t handle, kite::ResLoadInfo& info) override;
    void Free() override { delete this; }

private:
    TerrianResLoader* m_loader;
};

class TerrianResLoader {
public:
    static constexpr uint16_t kRequestPriority = 0xFFE2;

    TerrianResLoader() = default;
    TerrianResLoader(const TerrianResLoader&) = delete;
    TerrianResLoader& operator=(const TerrianResLoader&) = delete;

    // Stops the loader and deletes it, at once or, inside its own delivery,
    // when the delivery returns.
    static void Destroy(TerrianResLoader* loader);

    // Retains the service (releasing the one held before).
    void Init(CCMapInstance* map, kite::ResService* service);
    // Drops a pending request and frees its listener untold, then asks for
    // the file at 0xFFE2, local first, no retries, no digest.
    void AsyncLoad(const std::string& path, ITerrianLoadCallBack* listener);
    void SyncLoad(const std::string&) {}
    void CancelAsyncLoad();
    void ClearListener();
    void Stop();

    // res/map/city01/city01.map -> res/map/minimap/city01.jpg.
    std::string GetMiniMapPath() const;
    static std::string MiniMapPathOf(const std::string& mapPath);

    // The delivery of the file: analysis, then the reports above.
    void OnAsyncLoadFinish(uint64_t handle, const kite::ResLoadInfo& info);
    void OnTextureLoadFinish() { ++m_texturesDone; }
    // Reads a whole map file and hands it to the map; false (one log line,
    // nothing handed in) when the file is refused.
    bool AnalyseFileToMgr(const unsigned char* data, size_t size);

    uint64_t GetRequestHandle() const { return m_requestHandle; }
    bool IsLoaded() const { return m_loaded; }
    const std::string& GetMapPath() const { return m_mapPath; }

private:
    ~TerrianResLoader();
    void AnalyseMapInfo(const MapFileContents& contents);
    void AnalyseTileSpriteInfo(const TileSpriteInfo& record, int index);
    void AnalyseParticleInfo(const TileSpriteInfo& record, int index);
    void AnalyseWaterInfo(const WaterObjectData& record, int cellSize, int index);
    // Whether the map can take one more tile; counts the refusal when not.
    bool RoomForTile();

    CCMapInstance* m_map = nullptr;           // not retained
    kite::ResService* m_service = nullptr;    // retained
    ITerrianLoadCallBack* m_listener = nullptr;
    uint64_t m_requestHandle = 0;
    bool m_loaded = false;
    std::string m_mapPath;
    std::string m_miniMapPath;
    int64_t m_sceneHeight = 0;
    unsigned int m_texturesDone = 0;
    // Tiles of the file being handed in that the map had no room for.
    size_t m_tilesRefused = 0;
    // Re-entry (see the banner).
    bool m_delivering = false;
    bool m_doomed = false;
};
