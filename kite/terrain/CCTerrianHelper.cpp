// The map file helper and its callbacks (CCTerrianHelper.h).
#include "kite/terrain/CCTerrianHelper.h"

#include <vector>

#include "kite/platform/CCCommon.h"
#include "kite/resource/CCResService.h"
#include "kite/resource/pathtool.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/terrain/MapFileReader.h"

// Handler 0 means no script function is set. The saved and restored stack top keep the script
// stack balanced whether or not the push succeeds.
void ScriptMapFileLoadCallBack::LoadFileFinish(bool blocked) {
    if (m_handler == 0) return;
    kite::CCScriptEngineProtocol* engine = kite::CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (!engine) return;
    engine->SaveStackTop();
    if (engine->pushFunction(m_handler)) engine->CallFunctionInStackTop("ScriptMapFileLoadCallBack", "b", blocked ? 1 : 0);
    engine->RestoreStackTop();
}

// m_helper is cleared before the call, so the later Free does not also report a drop. The helper
// gets exactly one of OnAsyncLoadFinish or OnLoadDropped.
void MapFileLoadCallback::OperationCompleted(uint64_t handle, kite::ResLoadInfo& info) {
    // Delivered: from here on this listener's Free is only its own end.
    CCTerrianHelper* helper = m_helper;
    m_helper = nullptr;
    if (helper) helper->OnAsyncLoadFinish(handle, info);
}

// A listener freed before delivery reports the load as dropped, so the helper stops being busy. In
// both cases the listener deletes itself.
void MapFileLoadCallback::Free() {
    CCTerrianHelper* helper = m_helper;
    m_helper = nullptr;
    if (helper) helper->OnLoadDropped();
    delete this;
}

CCTerrianHelper* CCTerrianHelper::create() {
    CCTerrianHelper* helper = new CCTerrianHelper();
    helper->autorelease();
    return helper;
}

CCTerrianHelper::~CCTerrianHelper() {
    if (m_listener) {
        // The service is alive while it holds the listener (stopping frees
        // every pending one, which would have cleared m_listener).
        m_listener->Detach();
        m_listener = nullptr;
        if (m_service && m_handle) m_service->AbortAsyncLoad(m_handle);
    }
    m_service = nullptr;
    // The cache is swapped out first, so a Free that reaches back into the helper finds an empty
    // cache rather than the map being walked.
    std::map<std::string, MapData> cache;
    cache.swap(m_cache);
    for (auto& entry : cache) {
        delete entry.second.zone;
        if (entry.second.callback) entry.second.callback->Free();
    }
}

void CCTerrianHelper::CheckBlockZone(const char* path, const kite::kmVec2& position, int handler) {
    CheckBlockZone(path, position, new ScriptMapFileLoadCallBack(handler));
}

// Each callback is freed exactly once: at once when refused, after its answer in CheckBlock, or
// when it is replaced, expired by Update or dropped by the destructor.
void CCTerrianHelper::CheckBlockZone(const char* path, const kite::kmVec2& position, IMapFileLoadCallBack* callback) {
    if (!callback) {
        kite::CCLog(kite::kLogError, "CheckBlockZone: no callback for %s", path ? path : "(null)");
        return;
    }
    // One file loads at a time; an empty path names no map.
    if (m_busy || !path || !*path) {
        callback->LoadFileFinish(true);
        callback->Free();
        return;
    }
    const uint32_t now = m_clock.getMicroseconds();
    const std::string key = kite::PathTool::NormalizePath(path);
    auto found = m_cache.find(key);
    // On a cache hit no load is pending, because m_busy was false. The stored zone answers at
    // once, and a missing zone answers blocked.
    if (found != m_cache.end()) {
        IMapFileLoadCallBack* replaced = found->second.callback;
        found->second.callback = callback;
        found->second.lastTime = now;
        found->second.position = position;
        // The retain keeps the helper alive while the replaced callback's Free and the answer run,
        // since either may release it.
        retain();
        if (replaced) replaced->Free();
        // Freeing the old callback may have changed the cache: look again.
        found = m_cache.find(key);
        if (found != m_cache.end()) CheckBlock(found->second);
        release();
        return;
    }

    m_busy = true;
    // The entry is created before the request, so AnalyseFileToMgr finds it by normalised path
    // when the data arrives.
    MapData& entry = m_cache[key];
    entry.callback = callback;
    entry.lastTime = now;
    entry.position = position;
    m_service = kite::ResService::sharedResService();
    m_listener = new MapFileLoadCallback(this);
    m_handle = m_service->RequestAsyncLoad(path, m_listener, kLoadPriority, kite::RES_REQUEST_LOCAL, 0, "");
}

void CCTerrianHelper::CheckBlock(MapData& entry) {
    bool blocked = true;
    int32_t x = 0, y = 0;
    // The answer is blocked when there is no zone or when a coordinate does not truncate to a
    // cell. Otherwise bit 0 of the cell's zone info decides.
    if (entry.zone && AStar::TruncateToCell(entry.position.x, x) && AStar::TruncateToCell(entry.position.y, y))
        blocked = (entry.zone->GetZoneInfo(x, y) & 1) != 0;
    IMapFileLoadCallBack* callback = entry.callback;
    // The callback is taken out before the call, so a reentrant CheckBlockZone for the same key
    // finds nothing to free.
    entry.callback = nullptr;
    if (!callback) return;
    // The answer may call back in or release the helper; `entry` is not
    // touched after this point.
    retain();
    callback->LoadFileFinish(blocked);
    callback->Free();
    release();
}

void CCTerrianHelper::Update() {
    const uint32_t now = m_clock.getMicroseconds();
    std::vector<MapData> dropped;
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        // The unsigned subtraction survives the clock wrapping: a lastTime of 0xFFFFFF00 and a now
        // of 0x100 give an age of 0x200.
        if (static_cast<uint32_t>(now - it->second.lastTime) > kKeepMicros) {
            // Expired entries are copied out and erased first and freed after the loop, so a Free
            // that re-enters cannot invalidate the iterator.
            dropped.push_back(it->second);
            it = m_cache.erase(it);
        } else {
            ++it;
        }
    }
    if (dropped.empty()) return;
    retain();
    for (MapData& data : dropped) {
        delete data.zone;
        if (data.callback) data.callback->Free();
    }
    release();
}

void CCTerrianHelper::OnAsyncLoadFinish(uint64_t, const kite::ResLoadInfo& info) {
    m_listener = nullptr;
    m_handle = 0;
    retain();
    AnalyseFileToMgr(info.path_info.path, info.data, info.data ? static_cast<unsigned int>(info.data_len) : 0);
    // m_busy stays true until here, so a callback that asks again during the analysis is answered
    // blocked.
    EndLoad();
    release();
}

// Nothing is analysed, so the entry keeps a null zone and an unanswered callback. That callback is
// answered by a later request for the same path, or freed by Update or the destructor.
void CCTerrianHelper::OnLoadDropped() {
    m_listener = nullptr;
    m_handle = 0;
    EndLoad();
}

void CCTerrianHelper::EndLoad() {
    m_busy = false;
    m_service = nullptr;
}

void CCTerrianHelper::AnalyseFileToMgr(const char* path, const unsigned char* data, unsigned int size) {
    if (!data) {
        kite::CCLog(kite::kLogError, "CCTerrianHelper: map file %s did not load", path ? path : "");
        return;
    }
    std::unique_ptr<AStarFindPath> grid = ReadZoneGrid(path, data, size);
    // On a parse failure the entry's callback stays pending, just as when the load is dropped.
    if (!grid) return;
    // The service's path text selects the entry: the normalised path.
    auto found = m_cache.find(kite::PathTool::NormalizePath(path));
    if (found == m_cache.end()) return;
    // Replaces any zone already parsed for this path before the stored position is answered.
    delete found->second.zone;
    found->second.zone = grid.release();
    CheckBlock(found->second);
}

std::unique_ptr<AStarFindPath> CCTerrianHelper::ReadZoneGrid(const char* path, const void* data, size_t size) {
    MapFileContents contents;
    if (!MapFileReader::Read(data, size, MapFileView::kSceneAndZone, contents, path)) return nullptr;
    // Each count comes from MapFileReader::CellsAlong, applied to the scene size on that axis with
    // kHelperZoneCell.
    const int64_t columns = MapFileReader::CellsAlong(contents.scene.width, MapFileReader::kHelperZoneCell);
    const int64_t rows = MapFileReader::CellsAlong(contents.scene.height, MapFileReader::kHelperZoneCell);
    std::unique_ptr<AStarFindPath> grid(new AStarFindPath());
    // The reader keeps width and height in the int range, so both counts fit.
    if (!grid->Init(contents.zone.data(), contents.zone.size(), static_cast<int>(columns), static_cast<int>(rows)))
        return nullptr;
    return grid;
}

const MapData* CCTerrianHelper::FindEntry(const char* path) const {
    auto found = m_cache.find(kite::PathTool::NormalizePath(path));
    // The pointer stays valid only until the next change to the cache: CheckBlockZone, Update or
    // the destructor.
    return found == m_cache.end() ? nullptr : &found->second;
}
