// Reading a map file into its map instance (TerrianResLoader.h).
#include "kite/terrain/TerrianResLoader.h"

#include <algorithm>
#include <climits>
#include <string>

#include "kite/kazmath/quaternion.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/CCResService.h"
#include "kite/support/StrConv.h"
#include "kite/support/StrUtil.h"
#include "kite/terrain/CCMapInstance.h"
#include "kite/terrain/MapFileReader.h"
#include "kite/water/CCWaterEffectManager.h"

using kite::kmAABB;
using kite::kmVec2;

namespace {

// Clamps a 64-bit count into int: 3,000,000,000 gives INT_MAX.
int ClampToInt(int64_t value) {
    return static_cast<int>(std::min<int64_t>(std::max<int64_t>(value, INT_MIN), INT_MAX));
}

float F(int64_t value) { return static_cast<float>(value); }

// The file's degrees as the orientation about the screen normal; the
// factor is the float the map files were made with.
kite::kmQuaternion Orientation(int32_t degrees) {
    kite::kmQuaternion q;
    const kite::kmVec3 axis = {0.0f, 0.0f, 1.0f};
    // Degrees times the float pi/180, a rotation about the z axis.
    kite::kmQuaternionRotationAxis(&q, &axis, static_cast<float>(degrees) * 0.017453292f);
    return q;
}

// Pixel boxes with y downwards, as the map's boxes with y upwards.
kmAABB FlippedBox(int64_t left, int64_t top, int64_t right, int64_t bottom, int64_t sceneHeight) {
    kmAABB box;
    // y becomes sceneHeight - y, so the bottom edge gives min and the top edge gives max. With
    // height 1000, top 100 and bottom 300, y spans 700 to 900. The math is 64-bit, so no int
    // overflows.
    box.min = {F(left), F(sceneHeight - bottom), 0.0f};
    box.max = {F(right), F(sceneHeight - top), 0.0f};
    return box;
}

TerrianType TypeOf(int32_t kind, const std::string& name) {
    // Kinds from TERRIAN_NONE to TERRIAN_PARTICLE pass through; any other kind is logged once per
    // tile and becomes TERRIAN_NONE.
    if (kind >= TERRIAN_NONE && kind <= TERRIAN_PARTICLE) return static_cast<TerrianType>(kind);
    kite::CCLog(kite::kLogMaintance, "TerrianResLoader: the tile %s has the unknown kind %d; it draws nothing",
                name.c_str(), kind);
    return TERRIAN_NONE;
}

}  // namespace

void ResLoadCallback::OperationCompleted(uint64_t handle, kite::ResLoadInfo& info) {
    if (m_loader) m_loader->OnAsyncLoadFinish(handle, info);
}

// ------------------------------------------------------------ life

void TerrianResLoader::Destroy(TerrianResLoader* loader) {
    // Called during a delivery, for example from a listener, the loader is only marked;
    // OnAsyncLoadFinish deletes it once it stops using its members.
    if (!loader) return;
    loader->Stop();
    if (loader->m_delivering)
        loader->m_doomed = true;
    else
        delete loader;
}

TerrianResLoader::~TerrianResLoader() { Stop(); }

void TerrianResLoader::Init(CCMapInstance* map, kite::ResService* service) {
    // The new service is retained before the old one is released, so passing the current service
    // again cannot free it in between.
    if (service) service->retain();
    if (m_service) m_service->release();
    m_service = service;
    m_map = map;
    m_requestHandle = 0;
}

void TerrianResLoader::CancelAsyncLoad() {
    if (m_requestHandle == 0) return;
    // The service then drops the delivery and only frees the callback.
    if (m_service) m_service->AbortAsyncLoad(m_requestHandle);
    m_requestHandle = 0;
}

void TerrianResLoader::ClearListener() {
    if (!m_listener) return;
    // The member is cleared before Free, so a call that re-enters ClearListener finds no listener
    // and cannot free it twice.
    ITerrianLoadCallBack* listener = m_listener;
    m_listener = nullptr;
    listener->Free();
}

void TerrianResLoader::Stop() {
    // The request is cancelled first because cancelling needs m_service, which is released last.
    CancelAsyncLoad();
    ClearListener();
    if (m_service) m_service->release();
    m_service = nullptr;
}

void TerrianResLoader::AsyncLoad(const std::string& path, ITerrianLoadCallBack* listener) {
    // A new load replaces a pending one: that request is aborted and its listener is freed without
    // being told.
    CancelAsyncLoad();
    ClearListener();
    m_listener = listener;
    m_mapPath = path;
    // m_mapPath is set first because the mini-map path comes from it.
    m_miniMapPath = GetMiniMapPath();
    m_loaded = false;
    if (!m_service) {
        kite::CCLog(kite::kLogError, "TerrianResLoader: no resource service to read %s", path.c_str());
        return;
    }
    // The callback points back at this loader; the service delivers through it or, after an abort,
    // only frees it.
    m_requestHandle = m_service->RequestAsyncLoad(path.c_str(), new ResLoadCallback(this), kRequestPriority,
                                                  kite::RES_REQUEST_LOCAL, 0, std::string());
}

std::string TerrianResLoader::GetMiniMapPath() const { return MiniMapPathOf(m_mapPath); }

std::string TerrianResLoader::MiniMapPathOf(const std::string& mapPath) {
    // "maps/city/city01.map" gives "maps/minimap/city01.jpg". A dot before the last slash is not
    // an extension. With one folder level the folder is its own parent: "city/x.map" gives
    // "city/minimap/x.jpg". With no slash the result is "/minimap/x.jpg".
    const size_t slash = mapPath.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = mapPath.rfind('.');
    const size_t nameEnd = dot == std::string::npos || dot < nameStart ? mapPath.size() : dot;
    const std::string base = mapPath.substr(nameStart, nameEnd - nameStart);
    const std::string folder = slash == std::string::npos ? std::string() : mapPath.substr(0, slash);
    const size_t up = folder.rfind('/');
    const std::string parent = up == std::string::npos ? folder : folder.substr(0, up);
    return parent + "/minimap/" + base + ".jpg";
}

// ------------------------------------------------------------ delivery

void TerrianResLoader::OnAsyncLoadFinish(uint64_t handle, const kite::ResLoadInfo& info) {
    (void)handle;
    // The flag makes Destroy defer deletion while this call runs.
    m_delivering = true;
    // Null data or a non-positive length becomes size 0, which AnalyseFileToMgr refuses.
    const bool read = AnalyseFileToMgr(info.data, info.data && info.data_len > 0 ? size_t(info.data_len) : 0);
    m_requestHandle = 0;
    m_loaded = true;
    // Taken before it is told: a script that starts another load would
    // otherwise free it a second time through Stop.
    if (ITerrianLoadCallBack* listener = m_listener) {
        m_listener = nullptr;
        listener->LoadTerrianFinish();
        listener->Free();
    }
    // The map learns the outcome only when the loader was not destroyed during the listener's
    // callback.
    if (!m_doomed && m_map) {
        if (read)
            m_map->SetTerrianLoadFinish();
        else
            m_map->ResEnsureFinish(false);
    }
    m_delivering = false;
    // Deferred deletion comes last; nothing after it touches a member.
    if (m_doomed) delete this;
}

bool TerrianResLoader::AnalyseFileToMgr(const unsigned char* data, size_t size) {
    if (!data || size == 0) {
        kite::CCLog(kite::kLogError, "TerrianResLoader: %s refused: no data", m_mapPath.c_str());
        return false;
    }
    MapFileContents contents;
    // Read logs its own refusal and fills contents only when it succeeds.
    if (!MapFileReader::Read(data, size, MapFileView::kWhole, contents, m_mapPath.c_str())) return false;
    AnalyseMapInfo(contents);
    return true;
}

void TerrianResLoader::AnalyseMapInfo(const MapFileContents& contents) {
    // Without a map nothing is applied, but the load still counts as read.
    if (!m_map) return;
    const SceneInfo& scene = contents.scene;
    // The map takes width before height; the file stores height first.
    m_map->SetSceneInfo(scene.width, scene.height, scene.tileSize);
    kite::CCWaterEffectManager::SharedWaterEffectMgr()->UpdateSenceInfo(scene.width, scene.height);
    if (!contents.miniMap.path.empty())
        m_map->SetMiniMapInfo(contents.miniMap.width, contents.miniMap.height, contents.miniMap.path.c_str());
    const BackGroundInfo& bg = contents.background;
    if (!bg.name.empty())
        m_map->SetBackGroundInfo(bg.name.c_str(), bg.value1, bg.value2, bg.value3, bg.value4, bg.value5, bg.value6,
                                 bg.value7);
    m_sceneHeight = scene.height;

    SGlobalTerrainData data;
    // The reader caps the slices at a million, so both fit an int.
    data.columns = ClampToInt(MapFileReader::SliceColumns(scene));
    data.rows = ClampToInt(MapFileReader::SliceRows(scene));
    data.sliceSize = scene.tileSize;
    data.name = scene.name;
    // Brush names are comma-separated, and brush id n is entry n - 1.
    data.brushes = kite::StrUtil::split(scene.brushList, ",");
    for (const SGridInfo& grid : contents.grids) m_map->AddGridResInfo(data, grid);
    m_map->LoadTerrainData(data, contents.grids.data(), static_cast<int>(contents.grids.size()));

    // Reset for each file, so the log line below counts only this file's refusals.
    m_tilesRefused = 0;
    int index = 0;
    // Each list numbers its records from 1 in its own count; the number becomes part of the tile's
    // name.
    for (const TileSpriteInfo& record : contents.tileSprites) AnalyseTileSpriteInfo(record, ++index);
    index = 0;
    for (const TileSpriteInfo& record : contents.particles) AnalyseParticleInfo(record, ++index);
    index = 0;
    for (const WaterObjectData& record : contents.waters) AnalyseWaterInfo(record, scene.tileSize, ++index);
    // The reader keeps the tile and particle counts within what a map holds,
    // but water cells and the objects scripts made take boxes too. One line
    // for the file, not one a tile.
    if (m_tilesRefused > 0)
        kite::CCLog(kite::kLogError,
                    "TerrianResLoader: %s: %zu tiles refused: the map's %u boxes are taken (objects and zones "
                    "included)",
                    m_mapPath.c_str(), m_tilesRefused, kite::SweepAndPrune::ArraySAP::kMaxHandles);

    // The zone grid uses the map's logic cell, not the tile size: width 1000 with cells of 32
    // gives 32 columns (ceil of 31.25). A cell below 1 gives 0.
    const int64_t cellWidth = m_map->GetLogicTileWidth();
    const int64_t cellHeight = m_map->GetLogicTileHeight();
    const int columns = ClampToInt(MapFileReader::CellsAlong(scene.width, cellWidth));
    const int rows = ClampToInt(MapFileReader::CellsAlong(scene.height, cellHeight));
    m_map->CreateZoneInfo(contents.zone.data(), contents.zone.size(), columns, rows);
}

bool TerrianResLoader::RoomForTile() {
    // Tiles, particles and water cells each take a box; a refusal is counted here instead of
    // logged.
    if (m_map->HasRoomForBox()) return true;
    ++m_tilesRefused;
    return false;
}

void TerrianResLoader::AnalyseTileSpriteInfo(const TileSpriteInfo& record, int index) {
    if (!RoomForTile()) return;
    const std::string name = "ter_sprite_" + std::to_string(index);
    TerrianSegInfo* tile = m_map->CreateTile(TypeOf(record.kind, name), name, record.path);
    // When no tile is made, none of its fields are set.
    if (!tile) return;
    m_map->SetTileOutLayer(name, record.outLayer);
    tile->outLayer = record.outLayer;
    // The stored centre is not trusted: the box's is.
    const int64_t centreX = (int64_t(record.left) + record.right) / 2;
    const int64_t centreY = (int64_t(record.top) + record.bottom) / 2;
    tile->box = FlippedBox(record.left, record.top, record.right, record.bottom, m_sceneHeight);
    tile->position = {F(centreX), F(m_sceneHeight - centreY)};
    tile->scale = {record.scaleX, record.scaleY};
    tile->orient = Orientation(record.rotation);
    // Called once every field is set.
    m_map->UpdateObject(tile);
}

void TerrianResLoader::AnalyseParticleInfo(const TileSpriteInfo& record, int index) {
    if (!RoomForTile()) return;
    const std::string name = "ter_partical_" + std::to_string(index);
    const kmAABB box = FlippedBox(record.left, record.top, record.right, record.bottom, m_sceneHeight);
    // Unlike sprite tiles, particles keep the file's stored centre, are set up through the map by
    // name and also take the show level.
    const kmVec2 position = {F(record.centreX), F(m_sceneHeight - record.centreY)};
    m_map->CreateTile(TypeOf(record.kind, name), name, record.path);
    m_map->SetTileBox(name, box);
    m_map->SetTilePosition(name, position);
    m_map->SetTileScale(name, kmVec2{record.scaleX, record.scaleY});
    m_map->SetTileOrient(name, Orientation(record.rotation));
    m_map->SetTileOutLayer(name, record.outLayer);
    m_map->SetTileShowLevel(name, record.showLevel);
}

void TerrianResLoader::AnalyseWaterInfo(const WaterObjectData& record, int cellSize, int index) {
    m_map->CreateWaterEffect(record.name, record.effectValue);
    m_map->SetWaterSpeedRadio(record.name, record.speedRatio);
    const int64_t size = cellSize;
    // Each "x,y" cell becomes one water tile covering one tile-sized square.
    for (const std::string& cell : kite::StrUtil::split(record.cellList, ";")) {
        const kite::StrUtil::StringVector pieces = kite::StrUtil::split(cell, ",");
        // A cell without a y is skipped before it takes a box.
        if (pieces.size() < 2) {
            kite::CCLog(kite::kLogMaintance, "TerrianResLoader: %s: the water cell '%s' of %s has no y; skipped",
                        m_mapPath.c_str(), cell.c_str(), record.name.c_str());
            continue;
        }
        if (!RoomForTile()) continue;
        const int64_t x = kite::StrConv::parseInt(pieces[0], 0);
        const int64_t y = kite::StrConv::parseInt(pieces[1], 0);
        // The name carries the water's index and the raw x and y text: "3,4" in water 2 gives
        // ter_water_2_3_4.
        const std::string name = "ter_water_" + std::to_string(index) + "_" + pieces[0] + "_" + pieces[1];
        m_map->CreateTile(TERRIAN_WATER, name, record.name);
        kmAABB box;
        // Cell rows count down from the top, as pixels do: tile size 64, height 1000 and cell
        // (3,4) give x 192..256 and y 680..744. The position keeps the cell numbers, not pixels.
        box.min = {F(x * size), F(m_sceneHeight - (y + 1) * size), 0.0f};
        box.max = {F((x + 1) * size), F(m_sceneHeight - y * size), 0.0f};
        m_map->SetTileBox(name, box);
        m_map->SetTilePosition(name, kmVec2{F(x), F(y)});
    }
}
