// CCMapInstance: the world map of one game scene.
//
// It keeps the map's tiles, objects and zones as boxes in a private
// sweep-and-prune set next to two fixed boxes, and turns the set's pair
// changes into drawing and area-of-interest (AOI) reports:
//
//   box            group  mask   meets
//   camera box       4      8    tiles, objects   (owner none)
//   main-role box   16     32    zones            (owner none)
//   tile / object    8      4    camera box
//   zone            32     16    main-role box
//
// Every frame (`update`, on the scheduler it was given):
//   1. box = the scene's visible rectangle, z -0.5..0.5 (as of the scene's
//      last visit, so reports lag the camera by one frame); the terrain gets
//      it as it is; the camera box is it grown by the terrain's load extent
//      (128 without terrain) in x and y;
//   2. one delivery of the set's pair changes: tiles drawn or cleared,
//      objects and zones reported to every callback in registration order;
//   3. the resource ensure: up to 50 downloads in flight, a progress report
//      every frame until the last one has finished.
//
// Re-entry. Reports run script handlers, which may create or delete objects,
// delete tiles, move boxes or clear the whole map while the set is walking
// its pairs. None of that touches the set during a delivery: deletions and
// moves are queued and applied right after it (a deleted record lives until
// its leave report has run; a record queued for deletion gets no further
// enter), and a clear queues every record it finds plus the end of every
// callback registered so far. Nothing ever starts a delivery inside another.
// The queue names records, not ids: the set hands a freed handle out again
// at once (a box still waiting for creation frees it on removal), so an
// object made in a later report may get the id of a record still queued,
// and the id then names the new record.
//
// Destruction. The last clear still reports every object and zone leaving,
// and a handler may then ask the going map to start something. Nothing
// starts: a load (its listener freed untold, its handlers released), a
// scheduler, a terrain, a tile's drawing, a frame or an ensure is refused
// with a log line, since each would call the map, or stay in its scene,
// after it is gone. Records and callbacks made there go with the map
// without reports.
//
// Ownership. The map retains its scene, its scheduler and its terrain; it
// owns its records, its AOI callbacks (ended with Free) and the listeners of
// its downloads until the resource service frees them. The script handler
// ids it is given are its own: a Lua AOI callback releases its four when it
// ends, a load's finish handler goes with its callback, and the ensure's two
// go when a later load replaces them or the map goes.
//
// Tiles. A tile in the camera box is drawn as a node in the scene's render
// group given by its out layer: type 1 a sprite playing the csprite's first
// animation, 3 the csprite's first texture (loaded first; a tile leaving
// before then shows nothing), 4 a water element of the shared water
// manager, 5 a looping particle effect (4 and 5 only at quality levels 0 and
// 1). Clearing it removes the node (and the water element, at any level).
// Map files come in through a TerrianResLoader the map owns.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kite/resource/CCResObject.h"
#include "kite/resource/LoadingFileInfo.h"
#include "kite/resource/ResRecords.h"
#include "kite/sap/ArraySAP.h"
#include "kite/terrain/IMapInstance.h"
#include "kite/terrain/SGlobalTerrainData.h"
#include "kite/terrain/SGridInfo.h"

namespace kite {
class CCNode;
class CCResCsprite;
class CCResCspriteLoader;
class CCScheduler;
class CCSprite;
class CCPoint;
}  // namespace kite
class CCTerrain;
class CCMapInstance;
class TerrianResLoader;

// The first field of every box owner in the map's set: what the pair
// listener reads to tell a tile from an object or a zone.
struct MapBoxOwner {
    enum Kind : int32_t { kTile = 0, kObject = 1, kZone = 2 };
    explicit MapBoxOwner(int32_t k) : kind(k) {}
    int32_t kind;
};

// One tile, owned by the map, keyed by its name.
struct TerrianSegInfo : MapBoxOwner {
    TerrianSegInfo() : MapBoxOwner(kTile) {}

    kite::kmAABB box = {};
    unsigned int sapId = kite::SweepAndPrune::ArraySAP::kInvalidHandle;
    TerrianType type = TERRIAN_NONE;
    std::string name;
    std::string resPath;
    kite::kmVec2 position = {0, 0};
    kite::kmVec2 scale = {1, 1};
    kite::kmQuaternion orient = {0, 0, 0, 1};
    unsigned int outLayer = 0;
    int showLevel = 1;
    bool rendered = false;
    kite::CCNode* node = nullptr;                 // retained while set
    kite::CCResCspriteLoader* loader = nullptr;   // a type-3 tile's pending csprite
};

// Hands a type-3 tile's loaded csprite to its map. The loader that owns it
// cancels it when the tile is cleared first, so the tile is alive whenever
// it is called.
class TerrainCSpriteListner final : public kite::ResObj::Listner {
public:
    TerrainCSpriteListner(CCMapInstance* map, TerrianSegInfo* tile) : m_map(map), m_tile(tile) {}
    void OnPreparedCompleted(kite::ResObj* resource) override;
    void Free() override { delete this; }

private:
    CCMapInstance* m_map;
    TerrianSegInfo* m_tile;
};

// A tile's pick entry, kept by name in editor mode.
struct TerrianPickInfo {
    std::string name;
    unsigned int pickType = 0;
    unsigned int pickValue = 0;
};

// One object or zone, owned by the map, keyed by its set id.
struct SceneObjectInfo : MapBoxOwner {
    explicit SceneObjectInfo(SAPObjType t) : MapBoxOwner(t == SAP_OBJECT ? kObject : kZone), type(t) {}

    SAPObjType type;
    int first = 0;
    int second = 0;
    kite::kmVec2 position = {0, 0};
    kite::kmVec2 halfSize = {0, 0};
    bool active = false;
    // Queued for deletion: no further enter, and its id may already name
    // another record.
    bool doomed = false;
    kite::kmAABB box = {};
    unsigned int sapId = kite::SweepAndPrune::ArraySAP::kInvalidHandle;
};

// Calls four Lua handlers (0: none) for the four reports, and releases them
// when it ends.
class LuaTerrianObjectAOICallBack : public ITerrianObjectAOICallBack {
public:
    LuaTerrianObjectAOICallBack(unsigned int enter, unsigned int leave, unsigned int enterZone,
                                unsigned int leaveZone)
        : m_enter(enter), m_leave(leave), m_enterZone(enterZone), m_leaveZone(leaveZone) {}
    void ObjectEnterAOI(int first, int second) override;
    void ObjectLeaveAOI(int first, int second) override;
    void MainRoleEnterZone(int first, int second) override;
    void MainRoleLeaveZone(int first, int second) override;
    void Free() override;

private:
    unsigned int m_enter;
    unsigned int m_leave;
    unsigned int m_enterZone;
    unsigned int m_leaveZone;
};

// The script's finish handler of a map-file load, released when it ends.
class ScriptTerrianLoadCallBack : public ITerrianLoadCallBack {
public:
    explicit ScriptTerrianLoadCallBack(unsigned int handler) : m_handler(handler) {}
    void LoadTerrianFinish() override;
    void LoadTerrianProgress(unsigned int, unsigned int, double) override {}
    void Free() override;

private:
    unsigned int m_handler;
};

// What the resource ensure asks of the resource service: the seven calls it
// makes. The default forwards to the shared ResService; tests put in their
// own to finish requests with chosen results in chosen frames.
class MapEnsureService {
public:
    virtual ~MapEnsureService() = default;
    virtual uint64_t RequestAsyncLoad(const char* path, kite::IResourceLoadListner* listener, uint16_t priority,
                                      kite::ResRequestType type, kite::ResHttpRetryType retry,
                                      const std::string& md5) = 0;
    virtual void AbortAsyncLoad(uint64_t handle) = 0;
    virtual void BathEnsureFileList2(const std::vector<std::string>& paths, std::vector<std::string>& out) = 0;
    virtual const std::map<std::string, kite::LoadingFileInfo>& GetDiffSouceInfo() = 0;
    virtual double GetGloablSpeed() = 0;
    virtual double GetCurrentSpeed() = 0;
    virtual void ResetCalculateData() = 0;

    // The shared ResService behind the interface.
    static MapEnsureService* Shared();
};

// The listener of one ensure download: hands the result to its map. Free
// touches nothing but itself, so a map that aborted its requests may be gone
// by then.
class EnsureResListner final : public kite::IResourceLoadListner {
public:
    EnsureResListner(int tag, CCMapInstance* map) : m_tag(tag), m_map(map) {}
    void ParserResource(kite::ResLoadInfo&) override {}
    void OperationCompleted(uint64_t handle, kite::ResLoadInfo& info) override;
    void Free() override { delete this; }

private:
    int m_tag;
    CCMapInstance* m_map;
};

// What the map did, for tests and tools that watch it.
struct MapInstanceEvent {
    enum Kind { kTileDrawn, kTileCleared, kObjectEnter, kObjectLeave, kZoneEnter, kZoneLeave };
    Kind kind;
    unsigned int id;   // the object's or zone's id; the tile's set id
    std::string tile;  // the tile's name
    int first;
    int second;
};

class CCMapInstance : public IMapInstance {
public:
    // The boxes' groups and masks (see the banner).
    static constexpr unsigned short kCameraGroup = 4, kCameraMask = 8;
    static constexpr unsigned short kRoleGroup = 16, kRoleMask = 32;
    static constexpr unsigned short kViewGroup = 8, kViewMask = 4;
    static constexpr unsigned short kZoneGroup = 32, kZoneMask = 16;
    // The camera box's margin without terrain, and the terrain's load extent.
    static constexpr float kDefaultLoadExtent = 128.0f;
    // The render group of the terrain.
    static constexpr int kTerrainGroup = 30;
    // Downloads in flight at once, and their request settings.
    static constexpr unsigned int kMaxEnsureInFlight = 50;
    static constexpr uint16_t kEnsurePriority = 0xFFE5;
    static constexpr kite::ResHttpRetryType kEnsureRetry = 6;
    // A download result the ensure counts as success besides 0.
    static constexpr int32_t kEnsureAlsoOk = 9;
    // The csprite load of a type-3 tile.
    static constexpr uint16_t kTileCspritePriority = 0xFFDC;

    // A new autoreleased map of the scene, updated on the scheduler.
    static CCMapInstance* create(kite::CCGameScene* scene, kite::CCScheduler* scheduler);

    CCMapInstance();
    ~CCMapInstance() override;

    // ----- frame
    void setScheduler(kite::CCScheduler* scheduler);
    void unscheduleAllSelectors();
    void update(float dt) override;
    void SetCameraBox(const kite::kmAABB& box);
    // Delivers the set's pair changes, then whatever the reports queued.
    // Inside a delivery it does nothing: the running one picks up the queue.
    void UpdateTerrianNode();

    // ----- IMapInstance
    void Init(kite::CCGameScene* scene) override;
    bool SetMainRolePos(int x, int y) override;
    void SetTileLogicWidth(int width) override { m_logicTileWidth = width; }
    void SetTileLogicHeight(int height) override { m_logicTileHeight = height; }
    void SetUseZoneInfo(int use) override { m_useZoneInfo = use != 0; }
    int GetLogicTileWidth() override { return m_logicTileWidth; }
    int GetLogicTileHeight() override { return m_logicTileHeight; }
    TerrianSegInfo* CreateTile(TerrianType type, const std::string& name, const std::string& resPath) override;
    bool SetTileBox(const std::string& name, const kite::kmAABB& box) override;
    bool SetTileScale(const std::string& name, const kite::kmVec2& scale) override;
    bool SetTileOrient(const std::string& name, const kite::kmQuaternion& orient) override;
    bool SetTilePosition(const std::string& name, const kite::kmVec2& position) override;
    bool SetTileOutLayer(const std::string& name, unsigned int group) override;
    bool SetTileShowLevel(const std::string& name, int level) override;
    void SetEditorMode(bool editor) override { m_editorMode = editor; }
    bool SetCurShowLevel(int level) override;
    bool SetTilePickInfo(const std::string& name, unsigned int value, unsigned int type) override;
    int GetPickObject(float x, float y, int flag) override;
    bool DelTile(const std::string& name) override;
    void ClearAllTile() override;
    // Clears the map first, ending the report callbacks set so far (a
    // warning says so): callbacks for the new map are set after this call.
    void AsyncLoadTerrianFile(const char* path, ITerrianLoadCallBack* callback) override;
    void CancelAsyncLoad() override;
    uint8_t GetZoneInfo(const kite::kmVec2& cell) override;
    unsigned int CreateObjectInfo(int first, int second, const kite::kmVec2& position, const kite::kmVec2& halfSize,
                                  SAPObjType type) override;
    bool DelObjectInfo(unsigned int id) override;
    bool IsObjectActive(unsigned int id) override;
    void SetObjectAOICallback(ITerrianObjectAOICallBack* callback) override;
    bool FindWay(const AStar::Point& start, const AStar::Point& end, std::vector<AStar::Point>& path,
                 float distance) override;
    int GetSceneHeight() override { return m_sceneHeight; }
    int GetSceneWidth() override { return m_sceneWidth; }
    int GetTileSize() override { return m_tileSize; }
    int GetMiniMapWidth() override { return m_miniMapWidth; }
    int GetMiniMapHeight() override { return m_miniMapHeight; }
    std::string GetMiniMapRes() override { return m_miniMapRes; }
    std::string GetMiniMapBaseRes() override { return m_miniMapBaseRes; }
    void SetBackGroundInfo(const char* name, int a, int b, float c, int d, int e, int f, int g) override;
    // Clamped to 0..1 and kept in opacity units (times 255).
    void SetAlphaSpriteValue(float value) override;

    // ----- loading
    // The script form: finish handler, a spare one (not used; the caller
    // keeps it), then the ensure's finish and progress handlers, which
    // replace (and release) those of an earlier load.
    void AsyncLoadTerrianFile(const char* path, unsigned int finish, unsigned int spare, unsigned int ensureFinish,
                              unsigned int ensureProgress);
    // What the map-file loader hands in is virtual, beside the IMapInstance
    // calls it also makes, so that a map can be watched receiving a file in
    // order (the tests' recording map).
    // The map file has been read: the resource ensure starts.
    virtual void SetTerrianLoadFinish();
    // Paths join the resource list once each, however many tiles, slices or
    // scripts name them.
    void AddSceneResInfo(const char* path);
    virtual void SetSceneInfo(int width, int height, int tileSize);
    virtual void SetMiniMapInfo(int width, int height, const char* path);
    virtual bool AddGridResInfo(const SGlobalTerrainData& data, const SGridInfo& grid);
    virtual bool LoadTerrainData(const SGlobalTerrainData& data, const SGridInfo* grids, int count);

    // ----- tiles
    virtual void UpdateObject(TerrianSegInfo* tile);
    bool RenderTile(const std::string& name);
    bool ClearRenderTile(const std::string& name);
    // The placement steps of drawing. RenderBuild: anchor (0, 0) at
    // (x, y - box height); RenderObject: at (x, y); RenderCSprite: into the
    // out layer, anchored by the sort point. Each takes the node (retained).
    void RenderBuild(kite::CCNode* node, TerrianSegInfo* tile);
    void RenderObject(kite::CCNode* node, TerrianSegInfo* tile);
    void RenderCSprite(kite::CCSprite* sprite, TerrianSegInfo* tile, const kite::CCPoint& sortPoint);
    void RenderListnerCSprite(kite::CCResCsprite* csprite, TerrianSegInfo* tile);
    // The shared water manager, for this map's scene; both answer true.
    virtual bool CreateWaterEffect(const std::string& name, float value);
    virtual bool SetWaterSpeedRadio(const std::string& name, float ratio);
    void SetParticalShowLevel(int level) { SetCurShowLevel(level); }

    // ----- objects, zones, main role
    unsigned int CreateObjectInfo(int first, int second, const kite::kmVec2& position, const kite::kmVec2& halfSize);
    unsigned int CreateZoneInfo(int first, int second, const kite::kmVec2& position, const kite::kmVec2& halfSize);
    // The zone grid: width x height cells, column by column, from the
    // `available` bytes (cells past them read blocked).
    virtual bool CreateZoneInfo(const void* bytes, size_t available, int width, int height);
    void SceneObjectEnterAOI(unsigned int id);
    void SceneObjectLeaveAOI(unsigned int id);
    void SetObjectAOICallback(unsigned int enter, unsigned int leave, unsigned int enterZone, unsigned int leaveZone);
    bool IsBlock(const kite::kmVec2& cell) { return (GetZoneInfo(cell) & 1) != 0; }
    bool IsSafeArea(const kite::kmVec2& cell) { return (GetZoneInfo(cell) & 4) != 0; }
    bool IsShadowArea(const kite::kmVec2& cell) { return (GetZoneInfo(cell) & 8) != 0; }

    // ----- path finding (cells)
    // The path from the start's cell to the end's, start first.
    const std::vector<kite::kmVec2>& FindWay(const kite::kmVec2& start, const kite::kmVec2& end, float distance);
    bool IsStraightLine(const kite::kmVec2& a, const kite::kmVec2& b);
    bool HandleStraightLine(const kite::kmVec2& start, const kite::kmVec2& direction, float length,
                            AStar::Point& out);
    kite::kmVec2 FindStraightEnd(const kite::kmVec2& start, const kite::kmVec2& direction, float length);

    // ----- resource ensure
    void ResEnsureProcesss(double doneMiB, double totalMiB, double speed, unsigned int finished,
                           unsigned int total);
    virtual void ResEnsureFinish(bool success);
    void onEnsureFinish(int tag, kite::ResLoadInfo& info);
    // Null goes back to the shared resource service. Not owned.
    void SetEnsureService(MapEnsureService* service);

    // Whether the set has a handle left for one more tile, object or zone
    // (it holds 65536 boxes, two of them the map's own). Exact outside a
    // delivery, which is where map files are handed in.
    bool HasRoomForBox() const;

    // ----- reading back
    const kite::kmAABB& GetCameraBox() const { return m_cameraBox; }
    kite::kmAABB GetMainRoleBox() const { return m_roleBox; }
    TerrianSegInfo* FindTile(const std::string& name);
    TerrianResLoader* GetLoader() const { return m_pLoader; }
    const SceneObjectInfo* FindObject(unsigned int id) const;
    const TerrianPickInfo* FindPickInfo(const std::string& name) const;
    const std::vector<std::string>& GetResList() const { return m_resList; }
    CCTerrain* GetTerrain() const { return m_pTerrain; }
    kite::CCGameScene* GetScene() const { return m_pScene; }
    kite::CCScheduler* GetScheduler() const { return m_pScheduler; }
    bool IsEditorMode() const { return m_editorMode; }
    int GetCurShowLevel() const { return m_curShowLevel; }
    // The opacity a sprite tile is drawn with.
    uint8_t GetAlphaSpriteOpacity() const { return static_cast<uint8_t>(m_alphaSpriteValue); }
    float GetAlphaSpriteValue() const { return m_alphaSpriteValue; }
    const std::string& GetBackGroundName() const { return m_backgroundName; }
    size_t GetCallbackCount() const { return m_callbacks.size(); }
    size_t GetTileCount() const { return m_tiles.size(); }
    size_t GetObjectCount() const { return m_objects.size(); }
    const std::vector<kite::kmVec2>& GetFindWayPath() const { return m_path; }
    // Downloads asked for and not yet finished or aborted.
    size_t GetEnsureRequestCount() const { return m_ensureHandles.size(); }
    bool IsEnsuring() const { return m_ensuring; }

    // Sees every tile drawn or cleared and every object or zone report.
    void SetTraceHook(std::function<void(const MapInstanceEvent&)> hook) { m_trace = std::move(hook); }

private:
    class TerrianSAPListener : public kite::SweepAndPrune::ArraySAP::SAPCommonListner,
                               public kite::SweepAndPrune::ArraySAP::SAPQueryListner {
    public:
        void Init(CCMapInstance* map) { m_map = map; }
        void* OnPairCreate(const void* a, const void* b) override;
        void OnPairDelete(const void* a, const void* b, void* pairData) override;
        void OnQueryObject(const void*, float, float) override {}

    private:
        // The one owner of the pair, or null when both or neither have one.
        static const MapBoxOwner* OwnerOf(const void* a, const void* b);
        CCMapInstance* m_map = nullptr;
    };
    friend class EnsureResListner;

    void OnPair(const MapBoxOwner* owner, bool created);
    void Report(SceneObjectInfo& record, bool enter);
    void Trace(MapInstanceEvent::Kind kind, unsigned int id, const std::string& tile, int first, int second);
    // Moves a box now, or after the running delivery.
    void MoveBox(unsigned int handle, const kite::kmAABB& box);
    void QueueObjectDeletion(SceneObjectInfo* record);
    // Adds a normalised path to the resource list unless it is there.
    void AddResource(const std::string& path);
    // The destructor's last step: records and callbacks that handlers made
    // while the map was being cleared for good go without reports.
    void DropRemaining();
    void QueueTileDeletion(const std::string& name);
    // Applies queued moves and deletions (delivering their pair changes),
    // clears what a clear left and ends the callbacks it ended, until
    // nothing is queued.
    void ApplyQueued();
    void Deliver();
    void RemoveTerrain();
    // Lets go of a tile's node and pending csprite.
    void ReleaseDrawing(TerrianSegInfo* tile);
    // The node's rotation, scale and pick entry from the tile.
    void PlaceCommon(kite::CCNode* node, TerrianSegInfo* tile);
    bool QualityAllowsEffects() const;
    void ResetEnsure();
    void EnsureStep();
    void OnEnsureResult(uint64_t handle, int tag, kite::ResLoadInfo& info);
    MapEnsureService& Ensure();

    // Tiles, the camera box, the set and its listener, pick infos.
    std::map<std::string, TerrianSegInfo*> m_tiles;
    // The tile last made or found: the loader and scripts make a tile, then
    // set its fields by name call after call, and each would walk the tree.
    TerrianSegInfo* m_lastTile = nullptr;
    kite::kmAABB m_cameraBox = {};
    unsigned int m_cameraId = kite::SweepAndPrune::ArraySAP::kInvalidHandle;
    unsigned int m_roleId = kite::SweepAndPrune::ArraySAP::kInvalidHandle;
    kite::kmAABB m_roleBox = {};
    kite::SweepAndPrune::ArraySAP m_sap;
    TerrianSAPListener m_listener;
    std::map<std::string, TerrianPickInfo> m_pickInfos;
    bool m_editorMode = false;
    int m_logicTileWidth = 32;
    int m_logicTileHeight = 32;
    AStarFindPath m_pathFinder;
    std::vector<kite::kmVec2> m_path;
    std::map<unsigned int, SceneObjectInfo*> m_objects;
    std::vector<ITerrianObjectAOICallBack*> m_callbacks;
    int m_miniMapHeight = 0;
    int m_miniMapWidth = 0;
    std::string m_miniMapRes;
    std::string m_miniMapBaseRes;
    int m_sceneWidth = 0;
    int m_sceneHeight = 0;
    int m_tileSize = 0;
    std::string m_backgroundName;
    bool m_useZoneInfo = true;
    // In opacity units: 178.5 draws at 178 of 255.
    float m_alphaSpriteValue = 178.5f;
    int m_curShowLevel = 10;
    kite::CCGameScene* m_pScene = nullptr;  // retained
    kite::CCScheduler* m_pScheduler = nullptr;  // retained
    CCTerrain* m_pTerrain = nullptr;  // retained
    TerrianResLoader* m_pLoader = nullptr;  // owned (TerrianResLoader::Destroy)

    // The resource ensure.
    bool m_ensuring = false;
    std::vector<kite::LoadingFileInfo> m_ensureList;
    std::vector<std::string> m_resList;
    std::unordered_set<std::string> m_resListed;
    uint32_t m_nextFile = 0;
    uint32_t m_inFlight = 0;
    uint32_t m_finished = 0;
    uint32_t m_succeeded = 0;
    uint64_t m_totalBytes = 0;
    uint64_t m_finishedBytes = 0;
    // Requests not yet finished: aborted by a clear and at destruction.
    std::unordered_set<uint64_t> m_ensureHandles;
    unsigned int m_ensureFinishHandler = 0;
    unsigned int m_ensureProgressHandler = 0;
    MapEnsureService* m_pEnsureService = nullptr;  // null: the shared one

    // Re-entry (see the banner).
    bool m_delivering = false;
    bool m_destroying = false;
    std::vector<std::pair<unsigned int, kite::kmAABB>> m_queuedMoves;
    std::vector<SceneObjectInfo*> m_queuedObjects;
    std::vector<std::string> m_queuedTiles;
    std::unordered_set<std::string> m_doomedTiles;
    // Callbacks registered before a clear: ended once its deletions ran.
    size_t m_callbacksToEnd = 0;
    bool m_clearRest = false;

    std::function<void(const MapInstanceEvent&)> m_trace;
};
