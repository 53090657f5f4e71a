// The world map of a game scene (CCMapInstance.h).
#include "kite/terrain/CCMapInstance.h"

#include <algorithm>
#include <cmath>

#include "kite/CCScheduler.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/platform/CCCommon.h"
#include "kite/actions/sprite/CCResSpriteAnimate.h"
#include "kite/kazmath/quaternion.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/resource/CCResCspriteLoader.h"
#include "kite/resource/CCResService.h"
#include "kite/resource/pathtool.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/stat/PerformanceModule.h"
#include "kite/terrain/CCTerrain.h"
#include "kite/terrain/StraightLine.h"
#include "kite/terrain/TerrianResLoader.h"
#include "kite/water/CCWaterEffectManager.h"

using kite::kmAABB;
using kite::kmVec2;
using kite::SweepAndPrune::ArraySAP;

namespace {

// One Lua call in the engine's callback sequence; skipped for handler 0 or
// without a script engine.
template <typename... Args>
void CallLua(unsigned int handler, const char* name, const char* format, Args... args) {
    // Handler 0 stands for "no handler set". The stack top is saved before the push and restored
    // afterwards, whether or not the push found a function, so a call leaves the script stack at
    // the height it found.
    if (handler == 0) return;
    kite::CCScriptEngineProtocol* engine = kite::CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (!engine) return;
    engine->SaveStackTop();
    if (engine->pushFunction(static_cast<int>(handler))) engine->CallFunctionInStackTop(name, format, args...);
    engine->RestoreStackTop();
}

// A float coordinate as the int a cell or an extent needs: truncated,
// clamped to the int range (NaN gives 0).
int TruncToInt(double value) {
    // NaN is the only value not equal to itself, so this catches NaN alone. Other values truncate
    // toward zero: 2.9 gives 2, -2.9 gives -2, and 3e9 is pinned to 2147483647.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}

// The node's rotation in degrees (clockwise-positive about +z as the nodes
// read it) from the tile's orientation.
float RotationDegrees(const kite::kmQuaternion& orient) {
    // The angle comes back in radians and is turned into degrees, signed by the axis: an axis with
    // z below 0 and an angle of pi/2 gives -90, while z of 0 or above gives +90.
    kite::kmVec3 axis;
    kite::kmScalar angle = 0.0f;
    kite::kmQuaternionToAxisAngle(&orient, &axis, &angle);
    const double sign = axis.z < 0.0f ? -1.0 : 1.0;
    return static_cast<float>(sign * angle * 180.0 / 3.14159265358979323846);
}

// A box cleared by kmAABBZero. It is the starting box of both fixed boxes and of every tile until
// SetTileBox gives it one.
kmAABB ZeroBox() {
    kmAABB box;
    kite::kmAABBZero(&box);
    return box;
}

// Forwards every MapEnsureService call unchanged to the engine's shared resource service, looked
// up again on each call. It is what Ensure() uses when no service was set on the map.
class SharedResEnsure final : public MapEnsureService {
public:
    uint64_t RequestAsyncLoad(const char* path, kite::IResourceLoadListner* listener, uint16_t priority,
                              kite::ResRequestType type, kite::ResHttpRetryType retry,
                              const std::string& md5) override {
        return Service()->RequestAsyncLoad(path, listener, priority, type, retry, md5);
    }
    void AbortAsyncLoad(uint64_t handle) override { Service()->AbortAsyncLoad(handle); }
    void BathEnsureFileList2(const std::vector<std::string>& paths, std::vector<std::string>& out) override {
        Service()->BathEnsureFileList2(paths, out);
    }
    const std::map<std::string, kite::LoadingFileInfo>& GetDiffSouceInfo() override {
        return Service()->GetDiffSouceInfo();
    }
    double GetGloablSpeed() override { return Service()->GetGloablSpeed(); }
    double GetCurrentSpeed() override { return Service()->GetCurrentSpeed(); }
    void ResetCalculateData() override { Service()->ResetCalculateData(); }

private:
    static kite::ResService* Service() { return kite::ResService::sharedResService(); }
};

// Holds a reference for the length of a scope: a script handler run inside
// may release the map's last other reference. Not during destruction.
class KeepAlive {
public:
    // When `destroying` is true, nothing is retained and so nothing is released at the end of the
    // scope.
    KeepAlive(kite::CCObject* object, bool destroying) : m_object(destroying ? nullptr : object) {
        if (m_object) m_object->retain();
    }
    ~KeepAlive() {
        if (m_object) m_object->release();
    }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    kite::CCObject* m_object;
};

}  // namespace

// A function-local static, built on the first call and shared by every map that has no service of
// its own.
MapEnsureService* MapEnsureService::Shared() {
    static SharedResEnsure shared;
    return &shared;
}

// ------------------------------------------------------------ callbacks

void LuaTerrianObjectAOICallBack::ObjectEnterAOI(int first, int second) {
    // Each event forwards its two ints as "ii" to the script handler registered for that event.
    // Any handler left at 0 is skipped by CallLua.
    CallLua(m_enter, "SceneObjectEnterAOI", "ii", first, second);
}
void LuaTerrianObjectAOICallBack::ObjectLeaveAOI(int first, int second) {
    CallLua(m_leave, "SceneObjectLeaveAOI", "ii", first, second);
}
// Both zone events pass the same name to the engine; only the handler differs.
void LuaTerrianObjectAOICallBack::MainRoleEnterZone(int first, int second) {
    CallLua(m_enterZone, "LuaTerrianObjectAOICallBack", "ii", first, second);
}
void LuaTerrianObjectAOICallBack::MainRoleLeaveZone(int first, int second) {
    CallLua(m_leaveZone, "LuaTerrianObjectAOICallBack", "ii", first, second);
}
// Removes all four script handlers and then deletes the object, so the caller must not touch it
// after Free returns.
void LuaTerrianObjectAOICallBack::Free() {
    for (unsigned int handler : {m_enter, m_leave, m_enterZone, m_leaveZone})
        kite::RemoveScriptHandler(static_cast<int>(handler));
    delete this;
}

void TerrainCSpriteListner::OnPreparedCompleted(kite::ResObj* resource) {
    // A failed or missing resource only logs, and the tile stays without a node. A resource that
    // is not a CCResCsprite casts to null, and RenderListnerCSprite ignores null.
    if (!resource || resource->GetCurrentState() != kite::kResStateOk) {
        kite::CCLog(kite::kLogWarning, "CCMapInstance: the csprite of the tile %s did not load; it shows nothing",
                    m_tile->name.c_str());
        return;
    }
    m_map->RenderListnerCSprite(dynamic_cast<kite::CCResCsprite*>(resource), m_tile);
}

// The empty format string passes no arguments to the handler.
void ScriptTerrianLoadCallBack::LoadTerrianFinish() { CallLua(m_handler, "ScriptTerrianLoadCallBack", ""); }

// Removes the one handler and deletes the object; nothing may use it afterwards.
void ScriptTerrianLoadCallBack::Free() {
    kite::RemoveScriptHandler(static_cast<int>(m_handler));
    delete this;
}

void EnsureResListner::OperationCompleted(uint64_t handle, kite::ResLoadInfo& info) {
    // A listener whose map is null drops the result. OnEnsureResult further drops handles the map
    // no longer tracks.
    if (m_map) m_map->OnEnsureResult(handle, m_tag, info);
}

// ------------------------------------------------------------ pair listener

const MapBoxOwner* CCMapInstance::TerrianSAPListener::OwnerOf(const void* a, const void* b) {
    // Exactly one side is a fixed box (no owner); pairs of two owners or of
    // none are not the map's business.
    if ((a == nullptr) == (b == nullptr)) return nullptr;
    // Example: the camera box (owner null) paired with a tile returns the tile; two tiles, or the
    // camera with the role box, return null and are ignored.
    return static_cast<const MapBoxOwner*>(a ? a : b);
}

// Returns null as the pair's user data, whatever happens. A listener bound to no map, as
// DropRemaining leaves it, reports nothing.
void* CCMapInstance::TerrianSAPListener::OnPairCreate(const void* a, const void* b) {
    if (!m_map) return nullptr;
    if (const MapBoxOwner* owner = OwnerOf(a, b)) m_map->OnPair(owner, true);
    return nullptr;
}

void CCMapInstance::TerrianSAPListener::OnPairDelete(const void* a, const void* b, void*) {
    if (!m_map) return;
    if (const MapBoxOwner* owner = OwnerOf(a, b)) m_map->OnPair(owner, false);
}

// A tile meeting the camera box is drawn on creation and cleared on deletion. Objects and zones
// are reported to the callbacks. The tile name is taken as a copy before the draw or clear runs.
void CCMapInstance::OnPair(const MapBoxOwner* owner, bool created) {
    switch (owner->kind) {
        case MapBoxOwner::kTile: {
            const std::string name = static_cast<const TerrianSegInfo*>(owner)->name;
            if (created)
                RenderTile(name);
            else
                ClearRenderTile(name);
            break;
        }
        case MapBoxOwner::kObject:
        case MapBoxOwner::kZone: {
            // The set hands owners back as const. The record itself belongs to m_objects, and
            // Report writes its active flag.
            SceneObjectInfo* record = const_cast<SceneObjectInfo*>(static_cast<const SceneObjectInfo*>(owner));
            // A record queued for deletion gets no new enter, and a leave only
            // when it is in (its deletion's own delivery sends that one).
            if (record->doomed && (created || !record->active)) {
                // Covers a doomed record's enter, and its leave while inactive. Neither is
                // reported, and the record stays marked inactive.
                record->active = false;
                break;
            }
            Report(*record, created);
            break;
        }
        default:
            break;
    }
}

// ------------------------------------------------------------ life

CCMapInstance* CCMapInstance::create(kite::CCGameScene* scene, kite::CCScheduler* scheduler) {
    // Autoreleased, so the caller must retain the map to keep it. Init retains the scene, and
    // setScheduler retains the scheduler and schedules update.
    CCMapInstance* map = new CCMapInstance();
    map->autorelease();
    map->Init(scene);
    map->setScheduler(scheduler);
    return map;
}

CCMapInstance::CCMapInstance() {
    // The listener is bound to this map before any box is added, so every pair the set creates
    // from now on reaches OnPair.
    m_listener.Init(this);
    m_sap.SetCommonListner(&m_listener);
    // The two fixed boxes take the set's first handles; both start as the
    // zero box, which the set widens, so a zone over (0, 0) meets the main
    // role at the first delivery.
    m_cameraBox = ZeroBox();
    m_roleBox = ZeroBox();
    // A null owner marks a fixed box. OwnerOf relies on it to tell which side of a pair is the
    // map's record.
    m_cameraId = m_sap.AddObject(nullptr, m_cameraBox, kCameraGroup, kCameraMask);
    m_roleId = m_sap.AddObject(nullptr, m_roleBox, kRoleGroup, kRoleMask);
}

CCMapInstance::~CCMapInstance() {
    // Set first, so the reports run by the clear below are refused by setScheduler,
    // AsyncLoadTerrianFile, LoadTerrainData, RenderTile and update. The map is unscheduled before
    // anything else is torn down.
    m_destroying = true;
    if (m_pScheduler) {
        m_pScheduler->unscheduleAllForTarget(this);
        m_pScheduler->release();
        m_pScheduler = nullptr;
    }
    ClearAllTile();
    // Deletes whatever the clear left, for instance records still queued when the clear ran inside
    // a delivery.
    DropRemaining();
    // The ensure handlers are held by the map until it goes, and are removed only here or when a
    // new script load replaces them.
    kite::RemoveScriptHandler(static_cast<int>(m_ensureFinishHandler));
    kite::RemoveScriptHandler(static_cast<int>(m_ensureProgressHandler));
    // After the clear: the tiles' and the terrain's nodes sit in the scene's
    // groups, and any report above may still have read the scene.
    if (m_pScene) m_pScene->release();
    m_pScene = nullptr;
}

void CCMapInstance::DropRemaining() {
    // Nothing reports from here on: the set goes with the map.
    m_listener.Init(nullptr);
    for (auto& object : m_objects) delete object.second;
    m_objects.clear();
    for (auto& tile : m_tiles) {
        ReleaseDrawing(tile.second);
        delete tile.second;
    }
    m_tiles.clear();
    m_lastTile = nullptr;
    std::vector<ITerrianObjectAOICallBack*> callbacks;
    // Swapped out before any Free runs, so a Free that reaches back into the map finds an empty
    // list.
    callbacks.swap(m_callbacks);
    for (ITerrianObjectAOICallBack* callback : callbacks) callback->Free();
}

void CCMapInstance::Init(kite::CCGameScene* scene) {
    // Setting the same scene again is a no-op. For a new scene, the new one is retained before the
    // old one is released.
    if (scene == m_pScene) return;
    // Retained: the map reads its scene every frame, and a map can outlive
    // the scene's other owners while it is still scheduled.
    if (scene) scene->retain();
    if (m_pScene) m_pScene->release();
    m_pScene = scene;
}

void CCMapInstance::setScheduler(kite::CCScheduler* scheduler) {
    // Re-setting the same scheduler does nothing. Otherwise the map leaves the old scheduler,
    // holds a reference on the new one, and asks it for update at priority 0, not paused.
    if (scheduler == m_pScheduler) return;
    if (m_destroying && scheduler) {
        // A report run by the last clear: the scheduler would call a map
        // that is gone by the time it runs.
        kite::CCLog(kite::kLogWarning, "CCMapInstance::setScheduler: the map is being destroyed; not scheduled");
        return;
    }
    if (m_pScheduler) m_pScheduler->unscheduleAllForTarget(this);
    if (scheduler) scheduler->retain();
    if (m_pScheduler) m_pScheduler->release();
    m_pScheduler = scheduler;
    if (m_pScheduler) m_pScheduler->scheduleUpdateForTarget(this, 0, false);
}

void CCMapInstance::unscheduleAllSelectors() {
    // Unschedules only; the map keeps its reference to the scheduler until the scheduler is
    // replaced or the map is destroyed.
    if (m_pScheduler) m_pScheduler->unscheduleAllForTarget(this);
}

// ------------------------------------------------------------ frame

void CCMapInstance::update(float dt) {
    (void)dt;
    // A frame may run the delivery and script handlers, so the map holds itself for the length of
    // the frame.
    if (m_destroying) {
        kite::CCLog(kite::kLogWarning, "CCMapInstance::update: the map is being destroyed; no frame runs");
        return;
    }
    KeepAlive hold(this, m_destroying);
    if (m_pScene) {
        const kite::CCRect& rect = m_pScene->GetVisibleWorldRect();
        kmAABB box;
        // Example: a visible rect at (100, 200) of 960 by 640 gives the box (100, 200, -0.5) to
        // (1060, 840, 0.5). The z span covers the z of 0 that object and role boxes use.
        box.min = {rect.origin.x, rect.origin.y, -0.5f};
        box.max = {rect.origin.x + rect.size.width, rect.origin.y + rect.size.height, 0.5f};
        SetCameraBox(box);
    }
    // Pairs are delivered before EnsureStep, so tiles entering view add their draws in the same
    // frame the ensure requests go out.
    UpdateTerrianNode();
    EnsureStep();
}

void CCMapInstance::SetCameraBox(const kmAABB& box) {
    // The margin is the terrain's load extent, or kDefaultLoadExtent when there is no terrain.
    // Example: a margin of 64 grows (100, 200)-(1060, 840) to (36, 136)-(1124, 904). The terrain
    // gets the unwidened box.
    float margin = kDefaultLoadExtent;
    if (m_pTerrain) {
        m_pTerrain->setCameraBox(&box);
        margin = m_pTerrain->getLoadExtent();
    }
    m_cameraBox = box;
    m_cameraBox.min.x -= margin;
    m_cameraBox.min.y -= margin;
    m_cameraBox.max.x += margin;
    m_cameraBox.max.y += margin;
    MoveBox(m_cameraId, m_cameraBox);
}

void CCMapInstance::UpdateTerrianNode() {
    // A call made from inside a delivery returns at once. The caller of that delivery,
    // UpdateTerrianNode or ApplyQueued, applies what was queued once the delivery returns.
    if (m_delivering) return;
    KeepAlive hold(this, m_destroying);
    Deliver();
    ApplyQueued();
}

void CCMapInstance::Deliver() {
    // While the flag is set, MoveBox queues instead of moving, DelTile and DelObjectInfo do not
    // recurse, and ClearAllTile leaves its work queued. DumpPairs sends each pair created or
    // deleted since the last dump to the listener.
    m_delivering = true;
    m_sap.DumpPairs();
    m_delivering = false;
}

void CCMapInstance::MoveBox(unsigned int handle, const kmAABB& box) {
    // An invalid handle is ignored. During a delivery, a move is queued rather than changing the
    // set mid-dump.
    if (handle == ArraySAP::kInvalidHandle) return;
    if (m_delivering)
        m_queuedMoves.emplace_back(handle, box);
    else
        m_sap.UpdateObject(handle, box);
}

void CCMapInstance::ApplyQueued() {
    // The loop returns only when nothing is queued. Each turn does the same steps in order: apply
    // the moves, remove the doomed boxes, deliver once so leaves and clears run, delete the
    // records, and, if that queued nothing new, finish the clear and end the callbacks, which may
    // queue more for the next turn.
    for (;;) {
        if (m_queuedMoves.empty() && m_queuedObjects.empty() && m_queuedTiles.empty() && m_callbacksToEnd == 0 &&
            !m_clearRest)
            return;
        // Moved out and then cleared, because a moved-from vector is valid but not surely empty.
        // Whatever handlers queue during the delivery below lands in the emptied vectors for the
        // next turn.
        const std::vector<std::pair<unsigned int, kmAABB>> moves = std::move(m_queuedMoves);
        m_queuedMoves.clear();
        for (const auto& move : moves) m_sap.UpdateObject(move.first, move.second);

        const std::vector<SceneObjectInfo*> objects = std::move(m_queuedObjects);
        m_queuedObjects.clear();
        const std::vector<std::string> tiles = std::move(m_queuedTiles);
        m_queuedTiles.clear();
        // From here on the set may give these handles to new boxes (a box
        // still waiting for creation frees its handle at once, a live one at
        // the delivery below).
        for (SceneObjectInfo* record : objects) m_sap.RemoveObject(record->sapId);
        for (const std::string& name : tiles) m_sap.RemoveObject(m_tiles[name]->sapId);
        // Leaves and clears run while the records still exist; what their
        // handlers queue waits for the next turn of this loop.
        if (!moves.empty() || !objects.empty() || !tiles.empty()) Deliver();
        for (SceneObjectInfo* record : objects) {
            // The id may name a record made since; that one stays.
            auto found = m_objects.find(record->sapId);
            // The pointer is compared as well as the id, so a new record holding the same id is
            // left in the map.
            if (found != m_objects.end() && found->second == record) m_objects.erase(found);
            delete record;
        }
        for (const std::string& name : tiles) {
            // Only names that passed QueueTileDeletion are here, and each was a live tile.
            // Dropping the name from m_doomedTiles lets a tile of that name be made, and deleted,
            // again.
            auto found = m_tiles.find(name);
            ReleaseDrawing(found->second);
            if (found->second == m_lastTile) m_lastTile = nullptr;
            delete found->second;
            m_tiles.erase(found);
            m_doomedTiles.erase(name);
        }
        // A clear ends its callbacks only once its deletions have run.
        if (!m_queuedMoves.empty() || !m_queuedObjects.empty() || !m_queuedTiles.empty()) continue;
        if (m_clearRest) {
            m_clearRest = false;
            // A clear also drops the editor pick entries and the path finder's grid.
            m_pickInfos.clear();
            m_pathFinder.Clear();
        }
        if (m_callbacksToEnd > 0) {
            // Only the callbacks that were present when the clear ran are ended. Example: 3 set
            // before the clear and 1 added by a leave handler gives count 3; the fourth stays. The
            // min keeps count within the list.
            const size_t count = std::min(m_callbacksToEnd, m_callbacks.size());
            m_callbacksToEnd = 0;
            // The list is cut before any Free runs, so a Free that runs a script sees the list
            // without the ending callbacks.
            const std::vector<ITerrianObjectAOICallBack*> ending(m_callbacks.begin(), m_callbacks.begin() + count);
            m_callbacks.erase(m_callbacks.begin(), m_callbacks.begin() + count);
            for (ITerrianObjectAOICallBack* callback : ending) callback->Free();
        }
    }
}

void CCMapInstance::QueueObjectDeletion(SceneObjectInfo* record) {
    // The doomed flag makes queuing a record a second time a no-op.
    if (record->doomed) return;
    record->doomed = true;
    m_queuedObjects.push_back(record);
}

void CCMapInstance::QueueTileDeletion(const std::string& name) {
    // A name already in m_doomedTiles is not queued twice.
    if (!m_doomedTiles.insert(name).second) return;
    m_queuedTiles.push_back(name);
}

void CCMapInstance::Trace(MapInstanceEvent::Kind kind, unsigned int id, const std::string& tile, int first,
                          int second) {
    // The optional observer hears every draw, clear and report. Object and zone events carry an
    // empty tile name.
    if (m_trace) m_trace(MapInstanceEvent{kind, id, tile, first, second});
}

// ------------------------------------------------------------ clearing

void CCMapInstance::RemoveTerrain() {
    // The terrain is taken out of its group, and the map's reference goes.
    if (!m_pTerrain) return;
    m_pTerrain->removeFromParent();
    m_pTerrain->release();
    m_pTerrain = nullptr;
}

void CCMapInstance::ClearAllTile() {
    RemoveTerrain();
    if (m_pLoader) {
        // The member is cleared before Destroy runs, so anything Destroy reaches sees no loader.
        TerrianResLoader* loader = m_pLoader;
        m_pLoader = nullptr;
        TerrianResLoader::Destroy(loader);
    }
    // Queues every tile and record and marks the current callbacks to end. Inside a delivery, the
    // running ApplyQueued loop or UpdateTerrianNode picks this up when the delivery returns.
    for (const auto& tile : m_tiles) QueueTileDeletion(tile.first);
    for (const auto& object : m_objects) QueueObjectDeletion(object.second);
    m_callbacksToEnd = m_callbacks.size();
    m_clearRest = true;
    if (!m_delivering) {
        KeepAlive hold(this, m_destroying);
        ApplyQueued();
    }
    // Runs after the deletions, so the ensure requests of the cleared map are aborted and every
    // counter starts at zero.
    ResetEnsure();
}

// ------------------------------------------------------------ loading

void CCMapInstance::AsyncLoadTerrianFile(const char* path, ITerrianLoadCallBack* callback) {
    if (m_destroying) {
        // A report run by the last clear: the loader would outlive the map
        // and hand the file to it when it arrives.
        kite::CCLog(kite::kLogWarning, "CCMapInstance::AsyncLoadTerrianFile: the map is being destroyed; %s not loaded",
                    path ? path : "(no path)");
        // The callback was never used, so it is freed here rather than handed to a loader.
        if (callback) callback->Free();
        return;
    }
    // The clear ends the report handlers with the old map. A script that set
    // its handlers just before starting the load would otherwise hear
    // nothing from the new map and never learn why.
    if (!m_callbacks.empty())
        kite::CCLog(kite::kLogWarning,
                    "CCMapInstance::AsyncLoadTerrianFile: %zu area-of-interest handler(s) set before this load end "
                    "with the old map; set them after starting the load",
                    m_callbacks.size());
    // Runs before the path check, so a null path still clears the old map.
    ClearAllTile();
    if (!path) {
        kite::CCLog(kite::kLogWarning, "CCMapInstance::AsyncLoadTerrianFile: no file path");
        if (callback) callback->Free();
        return;
    }
    // The map owns the loader; the next ClearAllTile destroys it.
    m_pLoader = new TerrianResLoader();
    m_pLoader->Init(this, kite::ResService::sharedResService());
    m_pLoader->AsyncLoad(path, callback);
}

// Without a loader there is nothing to cancel, and the call does nothing.
void CCMapInstance::CancelAsyncLoad() {
    if (m_pLoader) m_pLoader->CancelAsyncLoad();
}

bool CCMapInstance::CreateWaterEffect(const std::string& name, float value) {
    // The call is passed on as it is, and true comes back whatever the manager did with it.
    kite::CCWaterEffectManager::SharedWaterEffectMgr()->CreateWaterEffect(m_pScene, name, value);
    return true;
}

bool CCMapInstance::SetWaterSpeedRadio(const std::string& name, float ratio) {
    // As with CreateWaterEffect, true is returned whatever the manager did.
    kite::CCWaterEffectManager::SharedWaterEffectMgr()->SetWaterSpeedRadio(m_pScene, name, ratio);
    return true;
}

void CCMapInstance::AsyncLoadTerrianFile(const char* path, unsigned int finish, unsigned int spare,
                                         unsigned int ensureFinish, unsigned int ensureProgress) {
    (void)spare;
    if (m_destroying) {
        // Refused (the form above says so); the map keeps none of the
        // handlers, and those it holds go with it.
        AsyncLoadTerrianFile(path, new ScriptTerrianLoadCallBack(finish));
        for (unsigned int handler : {ensureFinish, ensureProgress})
            if (handler != m_ensureFinishHandler && handler != m_ensureProgressHandler)
                kite::RemoveScriptHandler(static_cast<int>(handler));
        return;
    }
    AsyncLoadTerrianFile(path, new ScriptTerrianLoadCallBack(finish));
    // The earlier load's ensure is over (the clear above ended it): its
    // handlers go. Taken out first, in case releasing one runs a script.
    const unsigned int oldFinish = m_ensureFinishHandler, oldProgress = m_ensureProgressHandler;
    // The new handlers are stored before the old ones are removed. A handler passed again is kept
    // rather than removed.
    m_ensureFinishHandler = ensureFinish;
    m_ensureProgressHandler = ensureProgress;
    if (oldFinish != ensureFinish) kite::RemoveScriptHandler(static_cast<int>(oldFinish));
    if (oldProgress != ensureProgress) kite::RemoveScriptHandler(static_cast<int>(oldProgress));
}

void CCMapInstance::AddSceneResInfo(const char* path) {
    if (!path) {
        kite::CCLog(kite::kLogWarning, "CCMapInstance::AddSceneResInfo: no path");
        return;
    }
    // The normalized path goes to AddResource, which keeps the first listing of each path and
    // drops later duplicates.
    AddResource(kite::PathTool::NormalizePath(path));
}

void CCMapInstance::AddResource(const std::string& path) {
    // m_resListed removes duplicates, while m_resList keeps the order in which paths were first
    // added.
    if (m_resListed.insert(path).second) m_resList.push_back(path);
}

void CCMapInstance::SetSceneInfo(int width, int height, int tileSize) {
    // The three values are stored as given; nothing is checked.
    m_sceneWidth = width;
    m_sceneHeight = height;
    m_tileSize = tileSize;
}

void CCMapInstance::SetMiniMapInfo(int width, int height, const char* path) {
    m_miniMapWidth = width;
    m_miniMapHeight = height;
    // A null path is stored as empty.
    m_miniMapRes = path ? path : "";
}

void CCMapInstance::SetBackGroundInfo(const char* name, int, int, float, int, int, int, int) {
    // Only the name is kept; the other arguments are ignored.
    m_backgroundName = name ? name : "";
}

void CCMapInstance::SetAlphaSpriteValue(float value) {
    if (std::isnan(value)) {
        kite::CCLog(kite::kLogWarning, "CCMapInstance::SetAlphaSpriteValue: not a number, taken as 0");
        value = 0.0f;
    }
    // Clamped to 0..1 and scaled to 0..255. For example 0.5 stores 127.5, -1 stores 0 and 2 stores
    // 255. GetAlphaSpriteOpacity feeds this to csprite tiles.
    m_alphaSpriteValue = std::min(std::max(value, 0.0f), 1.0f) * 255.0f;
}

bool CCMapInstance::AddGridResInfo(const SGlobalTerrainData& data, const SGridInfo& grid) {
    // The slice file of one grid cell joins the resource list that SetTerrianLoadFinish ensures.
    AddResource(kite::PathTool::NormalizePath(data.generateSliceName(grid.x, grid.y, grid.flags)));
    return true;
}

bool CCMapInstance::LoadTerrainData(const SGlobalTerrainData& data, const SGridInfo* grids, int count) {
    if (m_destroying) {
        // The terrain would stay in the scene, loading its slices, after the
        // map that owns it.
        kite::CCLog(kite::kLogWarning, "CCMapInstance::LoadTerrainData: the map is being destroyed; no terrain");
        return false;
    }
    // The terrain is made once, retained by the map and added to the terrain group. Later calls
    // reuse it, running setup and loading the given grids.
    if (!m_pTerrain) {
        if (!m_pScene) {
            kite::CCLog(kite::kLogError, "CCMapInstance::LoadTerrainData: the map has no scene");
            return false;
        }
        m_pTerrain = CCTerrain::create();
        m_pTerrain->retain();
        m_pTerrain->setLoadExtent(kDefaultLoadExtent);
        m_pScene->addToRenderGroup(m_pTerrain, kTerrainGroup, 0, 0);
    }
    m_pTerrain->setup(&data);
    return m_pTerrain->loadgrid(grids, count);
}

// ------------------------------------------------------------ tiles

TerrianSegInfo* CCMapInstance::FindTile(const std::string& name) {
    // A one-entry cache. ApplyQueued and DropRemaining clear it when that tile is deleted, so it
    // never points at a freed tile.
    if (m_lastTile && m_lastTile->name == name) return m_lastTile;
    auto found = m_tiles.find(name);
    if (found == m_tiles.end()) return nullptr;
    m_lastTile = found->second;
    return m_lastTile;
}

TerrianSegInfo* CCMapInstance::CreateTile(TerrianType type, const std::string& name, const std::string& resPath) {
    // One walk of the tree: the slot is taken first and given back when the
    // set has no room.
    if (!HasRoomForBox()) {
        kite::CCLog(kite::kLogError, "CCMapInstance::CreateTile: no room for the tile '%s'", name.c_str());
        return nullptr;
    }
    // A duplicate name returns null without a log, and the tile already stored is left as it was.
    const auto slot = m_tiles.emplace(name, nullptr);
    if (!slot.second) return nullptr;
    // Held by unique_ptr, so every return before the release below frees the new tile.
    std::unique_ptr<TerrianSegInfo> tile(new TerrianSegInfo());
    tile->type = type;
    tile->name = name;
    tile->resPath = resPath;
    tile->box = ZeroBox();
    // The tile is the box's owner, so OnPair receives it. Tiles start at the zero box until
    // SetTileBox moves them.
    tile->sapId = m_sap.AddObject(tile.get(), tile->box, kViewGroup, kViewMask);
    if (tile->sapId == ArraySAP::kInvalidHandle) {
        m_tiles.erase(slot.first);
        kite::CCLog(kite::kLogError, "CCMapInstance::CreateTile: no room for the tile '%s'", name.c_str());
        return nullptr;
    }
    // Only these three types list their resource file for the ensure.
    if (type == TERRIAN_ANIMATION || type == TERRIAN_UNUSED || type == TERRIAN_CSPRITE)
        AddResource(kite::PathTool::NormalizePath(resPath));
    TerrianSegInfo* stored = tile.release();
    // The slot held null until now; it is filled only once the box exists.
    slot.first->second = stored;
    m_lastTile = stored;
    return stored;
}

bool CCMapInstance::SetTileBox(const std::string& name, const kmAABB& box) {
    TerrianSegInfo* tile = FindTile(name);
    if (!tile) return false;
    // The stored box changes even for a doomed tile, but its box in the set does not.
    tile->box = box;
    // A tile on its way out keeps its box: its handle may be free again by
    // the time a queued move would run.
    if (!m_doomedTiles.count(name)) MoveBox(tile->sapId, box);
    return true;
}

void CCMapInstance::UpdateObject(TerrianSegInfo* tile) {
    // Re-sends the tile's stored box to the set. It does nothing for null or doomed tiles.
    if (!tile || m_doomedTiles.count(tile->name)) return;
    MoveBox(tile->sapId, tile->box);
}

bool CCMapInstance::SetTileScale(const std::string& name, const kmVec2& scale) {
    TerrianSegInfo* tile = FindTile(name);
    if (!tile) return false;
    tile->scale = scale;
    // Applied to the node only while drawn. RenderTile applies the stored scale, orientation and
    // position when it draws.
    if (tile->rendered && tile->node) {
        tile->node->setScaleX(scale.x);
        tile->node->setScaleY(scale.y);
    }
    return true;
}

bool CCMapInstance::SetTileOrient(const std::string& name, const kite::kmQuaternion& orient) {
    TerrianSegInfo* tile = FindTile(name);
    if (!tile) return false;
    tile->orient = orient;
    if (tile->rendered && tile->node) tile->node->setRotation(RotationDegrees(orient));
    return true;
}

bool CCMapInstance::SetTilePosition(const std::string& name, const kmVec2& position) {
    TerrianSegInfo* tile = FindTile(name);
    if (!tile) return false;
    tile->position = position;
    if (tile->rendered && tile->node) tile->node->setPosition(kite::CCPoint(position.x, position.y));
    return true;
}

bool CCMapInstance::SetTileOutLayer(const std::string& name, unsigned int group) {
    TerrianSegInfo* tile = FindTile(name);
    if (!tile) return false;
    // Only stored; RenderTile reads it as the render group when it draws.
    tile->outLayer = group;
    return true;
}

bool CCMapInstance::SetTileShowLevel(const std::string& name, int level) {
    TerrianSegInfo* tile = FindTile(name);
    if (!tile) return false;
    tile->showLevel = level;
    return true;
}

// The level is stored; true comes back whatever the value.
bool CCMapInstance::SetCurShowLevel(int level) {
    m_curShowLevel = level;
    return true;
}

bool CCMapInstance::SetTilePickInfo(const std::string& name, unsigned int value, unsigned int type) {
    // Outside editor mode nothing is stored, so PlaceCommon finds no entry.
    if (!m_editorMode) return false;
    // Creates the entry on first use and overwrites it later.
    TerrianPickInfo& info = m_pickInfos[name];
    info.name = name;
    info.pickValue = value;
    info.pickType = type;
    return true;
}

const TerrianPickInfo* CCMapInstance::FindPickInfo(const std::string& name) const {
    auto found = m_pickInfos.find(name);
    return found == m_pickInfos.end() ? nullptr : &found->second;
}

int CCMapInstance::GetPickObject(float x, float y, int flag) {
    if (!m_pScene) return 0;
    kite::IntersectResult result;
    m_pScene->IntersectQuery(x, y, result, flag);
    // The pick info of the first node the scene's query returns, or 0 when there is no scene or no
    // hit.
    return result.nodes.empty() ? 0 : result.nodes.front()->getPickInfo();
}

bool CCMapInstance::DelTile(const std::string& name) {
    // An unknown name counts as deleted. Outside a delivery, the deletion and its clear run at
    // once.
    if (!FindTile(name)) return true;
    QueueTileDeletion(name);
    if (!m_delivering) UpdateTerrianNode();
    return true;
}

bool CCMapInstance::QualityAllowsEffects() const {
    const int level = kite::PerformanceModule::sharePerformance()->GetClientSCLevel();
    // Only these two quality levels load water and particle effects.
    return level == kite::SC_HIGH || level == kite::SC_LOW;
}

bool CCMapInstance::RenderTile(const std::string& name) {
    TerrianSegInfo* tile = FindTile(name);
    if (!tile) return false;
    if (m_destroying) {
        // Its csprite, water element or effect would be loaded for a map
        // that is going.
        kite::CCLog(kite::kLogWarning, "CCMapInstance::RenderTile: the map is being destroyed; %s not drawn",
                    name.c_str());
        return false;
    }
    // Drawn twice without a clear: the first drawing goes, not leaks.
    ReleaseDrawing(tile);
    // The flag and the trace are set even without a scene, so a scene-less map still tracks what
    // is in view.
    tile->rendered = true;
    Trace(MapInstanceEvent::kTileDrawn, tile->sapId, name, 0, 0);
    if (!m_pScene) return true;
    switch (tile->type) {
        case TERRIAN_ANIMATION: {
            // The sprite runs the animation when it could be made, and RenderBuild retains it and
            // places it.
            kite::CCSprite* sprite = kite::CCSprite::create();
            if (!sprite) break;
            if (kite::CCAction* animate = kite::CCResSpriteAnimate::create(tile->resPath.c_str(), "*", false))
                sprite->runAction(animate);
            RenderBuild(sprite, tile);
            m_pScene->addToRenderGroup(sprite, static_cast<int>(tile->outLayer), 0, 0);
            break;
        }
        case TERRIAN_CSPRITE:
            // The tile owns the loader. When the csprite arrives, its listener calls
            // RenderListnerCSprite, and ReleaseDrawing deletes the loader.
            tile->loader = new kite::CCResCspriteLoader(tile->resPath, new TerrainCSpriteListner(this, tile),
                                                        kTileCspritePriority);
            break;
        case TERRIAN_WATER:
            // The element is keyed by path and truncated position, so (10.7, -3.2) gives (10, -3).
            // ClearRenderTile removes it with the same key.
            if (QualityAllowsEffects())
                kite::CCWaterEffectManager::SharedWaterEffectMgr()->AddWaterElement(
                    m_pScene, tile->resPath, TruncToInt(tile->position.x), TruncToInt(tile->position.y));
            break;
        case TERRIAN_PARTICLE:
            if (QualityAllowsEffects()) {
                // Looped without end, placed at the tile's position by RenderObject, and drawn in
                // the tile's group.
                kite::CCMyParticleSystem* effect = kite::CCMyParticleSystem::Create(tile->resPath, m_pScene);
                if (!effect) break;
                effect->SetCycle(true);
                RenderObject(effect, tile);
                effect->SetRenderGroupID(static_cast<int>(tile->outLayer));
            }
            break;
        default:
            break;
    }
    return true;
}

bool CCMapInstance::ClearRenderTile(const std::string& name) {
    TerrianSegInfo* tile = FindTile(name);
    if (!tile) return false;
    tile->rendered = false;
    Trace(MapInstanceEvent::kTileCleared, tile->sapId, name, 0, 0);
    // Whatever the quality level: the level may have dropped since it drew.
    if (tile->type == TERRIAN_WATER && m_pScene)
        kite::CCWaterEffectManager::SharedWaterEffectMgr()->DelWaterElement(
            m_pScene, tile->resPath, TruncToInt(tile->position.x), TruncToInt(tile->position.y));
    ReleaseDrawing(tile);
    return true;
}

void CCMapInstance::ReleaseDrawing(TerrianSegInfo* tile) {
    // The loader first: deleting it cancels a csprite not yet delivered.
    if (kite::CCResCspriteLoader* loader = tile->loader) {
        tile->loader = nullptr;
        delete loader;
    }
    if (kite::CCNode* node = tile->node) {
        tile->node = nullptr;
        // The field is cleared first. The node then leaves its parent and loses the map's
        // reference.
        node->removeFromParent();
        node->release();
    }
}

void CCMapInstance::PlaceCommon(kite::CCNode* node, TerrianSegInfo* tile) {
    node->setScaleX(tile->scale.x);
    node->setScaleY(tile->scale.y);
    node->setRotation(RotationDegrees(tile->orient));
    // Pick entries exist only in editor mode.
    if (const TerrianPickInfo* pick = FindPickInfo(tile->name)) {
        node->setPickInfo(static_cast<int>(pick->pickValue));
        node->setPickType(static_cast<int>(pick->pickType));
    }
}

void CCMapInstance::RenderBuild(kite::CCNode* node, TerrianSegInfo* tile) {
    if (!node || !tile) return;
    // Retained before any earlier node is released, then stored in the tile.
    node->retain();
    if (tile->node) tile->node->release();
    tile->node = node;
    const int height = TruncToInt(static_cast<double>(tile->box.max.y) - tile->box.min.y);
    node->setAnchorPoint(kite::CCPoint(0.0f, 0.0f));
    // Anchored at the bottom left and lowered by the box height. Example: position (100, 500) with
    // a box 200.7 high puts the node at (100, 300).
    node->setPosition(kite::CCPoint(tile->position.x, static_cast<float>(double(tile->position.y) - height)));
    PlaceCommon(node, tile);
}

void CCMapInstance::RenderObject(kite::CCNode* node, TerrianSegInfo* tile) {
    if (!node || !tile) return;
    node->retain();
    if (tile->node) tile->node->release();
    tile->node = node;
    // Placed at the tile position as it is; the node keeps its own anchor.
    node->setPosition(kite::CCPoint(tile->position.x, tile->position.y));
    PlaceCommon(node, tile);
}

void CCMapInstance::RenderListnerCSprite(kite::CCResCsprite* csprite, TerrianSegInfo* tile) {
    // Only csprite tiles take a csprite, and a csprite without a texture shows nothing.
    if (!csprite || !tile || tile->type != TERRIAN_CSPRITE) return;
    kite::CCTexture2D* texture = csprite->GetFirstTexture2D();
    if (!texture) {
        kite::CCLog(kite::kLogWarning, "CCMapInstance: the csprite of the tile %s has no texture", tile->name.c_str());
        return;
    }
    RenderCSprite(kite::CCSprite::createWithTexture(texture), tile, csprite->GetSortPoint());
}

void CCMapInstance::RenderCSprite(kite::CCSprite* sprite, TerrianSegInfo* tile, const kite::CCPoint& sortPoint) {
    if (!sprite || !tile || !m_pScene) return;
    // The new sprite joins its group before the earlier node is removed.
    m_pScene->addToRenderGroup(sprite, static_cast<int>(tile->outLayer), 0, 0);
    sprite->retain();
    if (tile->node) {
        tile->node->removeFromParent();
        tile->node->release();
    }
    tile->node = sprite;
    // Integer extents, as the sprites were laid out; done in 64 bits since
    // the box comes from the file.
    const int64_t w = TruncToInt(static_cast<double>(tile->box.max.x) - tile->box.min.x);
    const int64_t h = TruncToInt(static_cast<double>(tile->box.max.y) - tile->box.min.y);
    const double px = sortPoint.x, py = sortPoint.y;
    // A flat box has no sort point to anchor by: that axis takes the centre.
    const double anchorX = w == 0 ? 0.5 : (double(w) - px) / double(w);
    const double anchorY = h == 0 ? 0.5 : (double(h) - py) / double(h);
    sprite->setAnchorPoint(kite::CCPoint(static_cast<float>(anchorX), static_cast<float>(anchorY)));
    sprite->setPosition(kite::CCPoint(static_cast<float>(tile->position.x + (double(w) - px) - double(w / 2)),
                                      static_cast<float>(tile->position.y + (double(h) - py) - double(h / 2))));
    sprite->setScaleX(tile->scale.x);
    sprite->setScaleY(tile->scale.y);
    sprite->setOpacity(GetAlphaSpriteOpacity());
    sprite->setRotation(RotationDegrees(tile->orient));
}

// ------------------------------------------------------------ objects and zones

unsigned int CCMapInstance::CreateObjectInfo(int first, int second, const kmVec2& position, const kmVec2& halfSize,
                                             SAPObjType type) {
    // Example: position (50, 80) with half size (10, 5) gives the box (40, 75, 0) to (60, 85, 0).
    // Objects share the tiles' view group; zones take their own group.
    std::unique_ptr<SceneObjectInfo> record(new SceneObjectInfo(type));
    record->first = first;
    record->second = second;
    record->position = position;
    record->halfSize = halfSize;
    record->box.min = {position.x - halfSize.x, position.y - halfSize.y, 0.0f};
    record->box.max = {position.x + halfSize.x, position.y + halfSize.y, 0.0f};
    const bool object = type == SAP_OBJECT;
    record->sapId = m_sap.AddObject(record.get(), record->box, object ? kViewGroup : kZoneGroup,
                                    object ? kViewMask : kZoneMask);
    // When the set refuses the box, the record is freed by its unique_ptr and the invalid handle
    // is returned.
    if (record->sapId == ArraySAP::kInvalidHandle) return ArraySAP::kInvalidHandle;
    const unsigned int id = record->sapId;
    // The id may still name a record queued for deletion whose handle the
    // set has freed already; the queue holds that record, the id is ours.
    SceneObjectInfo*& slot = m_objects[id];
    // A doomed record in the slot is overwritten. The deletion queue still holds it, and
    // ApplyQueued's pointer check keeps the new record.
    if (slot && !slot->doomed) {
        // The set never hands out a handle a live record holds.
        kite::CCLog(kite::kLogError, "CCMapInstance::CreateObjectInfo: id %u is still in use", id);
        m_sap.RemoveObject(id);
        return ArraySAP::kInvalidHandle;
    }
    slot = record.release();
    return id;
}

unsigned int CCMapInstance::CreateObjectInfo(int first, int second, const kmVec2& position,
                                             const kmVec2& halfSize) {
    return CreateObjectInfo(first, second, position, halfSize, SAP_OBJECT);
}

unsigned int CCMapInstance::CreateZoneInfo(int first, int second, const kmVec2& position, const kmVec2& halfSize) {
    return CreateObjectInfo(first, second, position, halfSize, SAP_ZONE);
}

bool CCMapInstance::CreateZoneInfo(const void* bytes, size_t available, int width, int height) {
    return m_pathFinder.Init(bytes, available, width, height);
}

const SceneObjectInfo* CCMapInstance::FindObject(unsigned int id) const {
    auto found = m_objects.find(id);
    return found == m_objects.end() ? nullptr : found->second;
}

bool CCMapInstance::DelObjectInfo(unsigned int id) {
    auto found = m_objects.find(id);
    // A record already queued for deletion returns false.
    if (found == m_objects.end() || found->second->doomed) return false;
    QueueObjectDeletion(found->second);
    if (!m_delivering) UpdateTerrianNode();
    return true;
}

bool CCMapInstance::IsObjectActive(unsigned int id) {
    const SceneObjectInfo* record = FindObject(id);
    return record && record->active;
}

void CCMapInstance::Report(SceneObjectInfo& record, bool enter) {
    // The flag is set before any handler runs, so IsObjectActive inside a handler already sees the
    // new state.
    record.active = enter;
    const bool object = record.type == SAP_OBJECT;
    const MapInstanceEvent::Kind kind = object ? (enter ? MapInstanceEvent::kObjectEnter : MapInstanceEvent::kObjectLeave)
                                               : (enter ? MapInstanceEvent::kZoneEnter : MapInstanceEvent::kZoneLeave);
    // Copies: a handler may delete the record (queued, so it lives on) or
    // register more callbacks (the list may move).
    const unsigned int id = record.sapId;
    const int first = record.first;
    const int second = record.second;
    Trace(kind, id, std::string(), first, second);
    // Indexed and re-sized each turn because a handler may add callbacks, and the vector may
    // reallocate; callbacks added during the loop are called too.
    for (size_t i = 0; i < m_callbacks.size(); ++i) {
        ITerrianObjectAOICallBack* callback = m_callbacks[i];
        if (object && enter)
            callback->ObjectEnterAOI(first, second);
        else if (object)
            callback->ObjectLeaveAOI(first, second);
        else if (enter)
            callback->MainRoleEnterZone(first, second);
        else
            callback->MainRoleLeaveZone(first, second);
    }
}

void CCMapInstance::SceneObjectEnterAOI(unsigned int id) {
    auto found = m_objects.find(id);
    // A manual enter skips doomed records; a manual leave is reported even for them.
    if (found != m_objects.end() && !found->second->doomed) Report(*found->second, true);
}

void CCMapInstance::SceneObjectLeaveAOI(unsigned int id) {
    auto found = m_objects.find(id);
    if (found != m_objects.end()) Report(*found->second, false);
}

bool CCMapInstance::SetMainRolePos(int x, int y) {
    // The role box spans half a logic tile on each side of (x, y), at z 0.
    const float halfWidth = static_cast<float>(m_logicTileWidth / 2);
    const float halfHeight = static_cast<float>(m_logicTileHeight / 2);
    m_roleBox.min = {static_cast<float>(x) - halfWidth, static_cast<float>(y) - halfHeight, 0.0f};
    m_roleBox.max = {static_cast<float>(x) + halfWidth, static_cast<float>(y) + halfHeight, 0.0f};
    MoveBox(m_roleId, m_roleBox);
    return true;
}

void CCMapInstance::SetObjectAOICallback(ITerrianObjectAOICallBack* callback) {
    if (!callback) {
        kite::CCLog(kite::kLogWarning, "CCMapInstance::SetObjectAOICallback: no callback");
        return;
    }
    // The map frees the callback when a clear ends it or when the map goes.
    m_callbacks.push_back(callback);
}

void CCMapInstance::SetObjectAOICallback(unsigned int enter, unsigned int leave, unsigned int enterZone,
                                         unsigned int leaveZone) {
    SetObjectAOICallback(new LuaTerrianObjectAOICallBack(enter, leave, enterZone, leaveZone));
}

bool CCMapInstance::HasRoomForBox() const {
    // The two fixed boxes, then a box a tile, object and zone record: records
    // leave their maps only after their boxes have left the set.
    return 2 + m_tiles.size() + m_objects.size() < ArraySAP::kMaxHandles;
}

// ------------------------------------------------------------ zone grid and paths

uint8_t CCMapInstance::GetZoneInfo(const kmVec2& cell) {
    // With zone info off, the answer is 2 for every cell. A coordinate that does not truncate to a
    // cell gives 1. Every other cell is answered by the path finder's grid.
    if (!m_useZoneInfo) return 2;
    int32_t x = 0, y = 0;
    if (!AStar::TruncateToCell(cell.x, x) || !AStar::TruncateToCell(cell.y, y)) return 1;
    return m_pathFinder.GetZoneInfo(x, y);
}

bool CCMapInstance::FindWay(const AStar::Point& start, const AStar::Point& end, std::vector<AStar::Point>& path,
                            float distance) {
    path.clear();
    if (!m_useZoneInfo) {
        // Without zone info the path is just the goal then the start, the same goal-first order
        // the search answers in.
        path.push_back(end);
        path.push_back(start);
        return true;
    }
    if (!m_pathFinder.FindWay(start, end)) return false;
    m_pathFinder.GenerateInflexPoint(path, distance);
    return true;
}

const std::vector<kmVec2>& CCMapInstance::FindWay(const kmVec2& start, const kmVec2& end, float distance) {
    m_path.clear();
    AStar::Point from, to;
    if (!AStar::TruncateToCell(start.x, from.x) || !AStar::TruncateToCell(start.y, from.y) ||
        !AStar::TruncateToCell(end.x, to.x) || !AStar::TruncateToCell(end.y, to.y))
        return m_path;
    // Start and goal in one cell give two copies of that cell.
    if (from == to) {
        m_path.push_back(kmVec2{static_cast<float>(from.x), static_cast<float>(from.y)});
        m_path.push_back(kmVec2{static_cast<float>(to.x), static_cast<float>(to.y)});
        return m_path;
    }
    std::vector<AStar::Point> points;
    if (!FindWay(from, to, points, distance)) return m_path;
    // The search answers goal first.
    for (auto it = points.rbegin(); it != points.rend(); ++it)
        m_path.push_back(kmVec2{static_cast<float>(it->x), static_cast<float>(it->y)});
    return m_path;
}

bool CCMapInstance::HandleStraightLine(const kmVec2& start, const kmVec2& direction, float length,
                                       AStar::Point& out) {
    // All three straight-line helpers test blocking by IsBlock at the integer cell.
    return ::HandleStraightLine(start, direction, length, out,
                                [this](int x, int y) { return IsBlock(kmVec2{float(x), float(y)}); });
}

bool CCMapInstance::IsStraightLine(const kmVec2& a, const kmVec2& b) {
    return ::IsStraightLine(a, b, [this](int x, int y) { return IsBlock(kmVec2{float(x), float(y)}); });
}

kmVec2 CCMapInstance::FindStraightEnd(const kmVec2& start, const kmVec2& direction, float length) {
    return ::FindStraightEnd(start, direction, length,
                             [this](int x, int y) { return IsBlock(kmVec2{float(x), float(y)}); });
}

// ------------------------------------------------------------ resource ensure

MapEnsureService& CCMapInstance::Ensure() { return m_pEnsureService ? *m_pEnsureService : *MapEnsureService::Shared(); }

void CCMapInstance::SetEnsureService(MapEnsureService* service) { m_pEnsureService = service; }

void CCMapInstance::ResEnsureProcesss(double doneMiB, double totalMiB, double speed, unsigned int finished,
                                      unsigned int total) {
    // The two counts pass as ints in the "dddii" call.
    CallLua(m_ensureProgressHandler, "SceneInfoLoadProcessCallBack", "dddii", doneMiB, totalMiB, speed,
            static_cast<int>(finished), static_cast<int>(total));
}

void CCMapInstance::ResEnsureFinish(bool success) {
    CallLua(m_ensureFinishHandler, "SceneInfoLoadCallBack", "b", success ? 1 : 0);
}

void CCMapInstance::SetTerrianLoadFinish() {
    if (m_destroying) {
        kite::CCLog(kite::kLogWarning, "CCMapInstance::SetTerrianLoadFinish: the map is being destroyed; no ensure");
        return;
    }
    KeepAlive hold(this, m_destroying);
    m_ensuring = true;
    const std::map<std::string, kite::LoadingFileInfo>& diff = Ensure().GetDiffSouceInfo();
    // With no diff info the ensure reports success at once. The list stays empty, so EnsureStep
    // does nothing.
    if (diff.empty()) {
        ResEnsureFinish(true);
        return;
    }
    std::vector<std::string> missing;
    Ensure().BathEnsureFileList2(m_resList, missing);
    // The collected list is used up here; the next load collects its own.
    m_resList.clear();
    m_resListed.clear();
    m_ensureList.clear();
    // One request and one share of the totals a file, whatever the service
    // answered.
    std::unordered_set<std::string> listed;
    for (const std::string& path : missing) {
        auto found = diff.find(path);
        // Paths missing from the diff are skipped, and repeats count once. Example: missing [a, b,
        // a, c] with c absent gives the list [a, b] and adds the sizes of a and b to the total.
        if (found == diff.end() || !listed.insert(path).second) continue;
        m_totalBytes += found->second.size;
        m_ensureList.push_back(found->second);
    }
    Ensure().ResetCalculateData();
    if (m_ensureList.empty()) ResEnsureFinish(true);
}

void CCMapInstance::EnsureStep() {
    if (!m_ensuring || m_ensureList.empty()) return;
    // The speed figures restart on the first step of an ensure.
    if (m_nextFile == 0) Ensure().ResetCalculateData();
    // At most kMaxEnsureInFlight requests are outstanding. Each result frees a slot in
    // onEnsureFinish, and the next frame fills it.
    while (m_inFlight < kMaxEnsureInFlight && m_nextFile < m_ensureList.size()) {
        // A copy: nothing below may change the list, but the request is
        // cheap next to a download.
        const kite::LoadingFileInfo file = m_ensureList[m_nextFile];
        ++m_nextFile;
        ++m_inFlight;
        const uint64_t handle = Ensure().RequestAsyncLoad(file.name.c_str(), new EnsureResListner(0, this),
                                                          kEnsurePriority, kite::RES_REQUEST_HTTP, kEnsureRetry,
                                                          file.md5);
        if (handle != 0) m_ensureHandles.insert(handle);
    }
    if (m_finished < m_ensureList.size()) {
        // Weighted 4 to 1 toward the overall speed: 100 overall and 200 current give 120.
        const double speed = 0.8 * Ensure().GetGloablSpeed() + 0.2 * Ensure().GetCurrentSpeed();
        // Bytes become MiB, so 5242880 bytes report as 5.0.
        ResEnsureProcesss(static_cast<double>(m_finishedBytes) / 1048576.0,
                          static_cast<double>(m_totalBytes) / 1048576.0, speed, m_finished,
                          static_cast<unsigned int>(m_ensureList.size()));
    }
}

void CCMapInstance::OnEnsureResult(uint64_t handle, int tag, kite::ResLoadInfo& info) {
    // A result of a request this map no longer waits for (a clear aborted
    // it, or the service answered one it was not asked) counts for nothing.
    if (m_ensureHandles.erase(handle) == 0) return;
    onEnsureFinish(tag, info);
}

void CCMapInstance::onEnsureFinish(int tag, kite::ResLoadInfo& info) {
    (void)tag;
    // A result with no ensure running, or with no request outstanding, is ignored.
    if (!m_ensuring || m_inFlight == 0) return;
    KeepAlive hold(this, m_destroying);
    --m_inFlight;
    ++m_finished;
    // kEnsureAlsoOk counts as a success too. Bytes are added only for a success with a positive
    // length.
    if (info.load_result == kite::kResLoadOk || info.load_result == kEnsureAlsoOk) {
        ++m_succeeded;
        if (info.data_len > 0) m_finishedBytes += static_cast<uint64_t>(info.data_len);
    }
    // The finish is reported once, when the last file answers. It is a success only if every file
    // succeeded, so 10 files with 9 ok report false.
    if (m_finished == m_ensureList.size()) ResEnsureFinish(m_finished == m_succeeded);
}

void CCMapInstance::ResetEnsure() {
    // Aborted first: their listeners then hear nothing more but Free.
    const std::unordered_set<uint64_t> handles = std::move(m_ensureHandles);
    m_ensureHandles.clear();
    for (uint64_t handle : handles) Ensure().AbortAsyncLoad(handle);
    m_ensuring = false;
    m_ensureList.clear();
    m_resList.clear();
    m_resListed.clear();
    // Every counter returns to zero, so the next SetTerrianLoadFinish starts its totals afresh.
    m_nextFile = m_inFlight = m_finished = m_succeeded = 0;
    m_totalBytes = m_finishedBytes = 0;
}
