// CCTerrianHelper: answers "is this position blocked?" for a map other than
// the one on show, without building a map instance. It keeps a map file's
// scene record and zone grid only (MapFileReader's scene-and-zone view, cells
// of 32 pixels), keeps each map's grid for 30 seconds after its last question
// and answers through a callback: at once for a map it holds, else when the
// file has arrived through the resource service.
//
//   CheckBlockZone(path, cell, cb)
//     ├─ busy or empty path ──────────► cb: blocked, Free
//     ├─ path cached ─────────────────► old pending cb freed untold;
//     │                                 cb answered from the grid (blocked
//     │                                 without one), Free
//     └─ else: busy; the file requested (priority 0xFFE2, local first);
//        entry made with cb pending
//   delivery ─► grid read ─► entry keeps it, answers its pending cb; idle
//   unreadable file ─► idle; the pending cb stays until the next question
//                      for the map or Update frees it untold
//   Update ─► entries asked more than 30 s ago dropped, cbs freed untold
//
// One map file is loaded at a time: a question while one is loading is
// answered "blocked" at once, never queued. Entries are keyed by the
// normalised path, so "res//a.map" and "/res/a.map" are one map.
//
// A callback may call back into the helper, or release it, from inside its
// answer: the helper holds itself while it calls out and touches no entry
// afterwards. Destroying the helper aborts a pending load (its request is
// dropped undelivered) and frees every grid and every pending callback
// untold. A request dropped undelivered while the helper lives (the service
// stopped) ends the busy state as an unreadable file does.
//
// Main thread only; the file arrives in the service's per-frame delivery.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "kite/cocoa/CCObject.h"
#include "kite/kazmath/vec2.h"
#include "kite/resource/ResRecords.h"
#include "kite/support/CCTime.h"
#include "kite/terrain/AStarFindPath.h"

namespace kite {
class ResService;
}

// The receiver of one answer. The helper calls LoadFileFinish at most once,
// then Free, or only Free when the question is dropped.
class IMapFileLoadCallBack {
public:
    virtual void LoadFileFinish(bool blocked) = 0;
    virtual void Free() = 0;

protected:
    virtual ~IMapFileLoadCallBack() = default;
};

// An answer for a Lua handler: "ScriptMapFileLoadCallBack" with format "b".
// The handler stays registered: it belongs to the script that gave it.
class ScriptMapFileLoadCallBack : public IMapFileLoadCallBack {
public:
    explicit ScriptMapFileLoadCallBack(int handler) : m_handler(handler) {}

    // Calls the handler when it is not 0 and a script engine is installed;
    // without either, nothing (and nothing logged).
    void LoadFileFinish(bool blocked) override;
    void Free() override { delete this; }

    int GetHandler() const { return m_handler; }

private:
    int m_handler;
};

// One cached map.
struct MapData {
    // Null until the file has been read (and for a file that could not be).
    AStarFindPath* zone = nullptr;
    // The question waiting for the file; owned until its Free.
    IMapFileLoadCallBack* callback = nullptr;
    // Helper clock microseconds of the last question.
    uint32_t lastTime = 0;
    // The last question's position, in zone cells.
    kite::kmVec2 position = {0.0f, 0.0f};
};

class CCTerrianHelper;

// The resource listener of the helper's one pending load. It holds the
// helper unretained; the helper detaches it when it goes first.
class MapFileLoadCallback final : public kite::IResourceLoadListner {
public:
    explicit MapFileLoadCallback(CCTerrianHelper* helper) : m_helper(helper) {}

    void ParserResource(kite::ResLoadInfo&) override {}
    void OperationCompleted(uint64_t handle, kite::ResLoadInfo& info) override;
    // Frees the listener; when it was never delivered and the helper still
    // waits on it, the helper's load ends as an unreadable file's does.
    void Free() override;

    void Detach() { m_helper = nullptr; }

private:
    CCTerrianHelper* m_helper;
};

class CCTerrianHelper : public kite::CCObject {
public:
    // The request of a map file, as every map-file reader of the engine asks.
    static constexpr uint16_t kLoadPriority = 0xFFE2;
    // A cached grid is dropped this long after its last question.
    static constexpr uint32_t kKeepMicros = 30000000;

    static CCTerrianHelper* create();
    ~CCTerrianHelper() override;

    // Asks whether `position` (zone cells) on the map file `path` is blocked;
    // the answer goes to `callback`, which the helper frees afterwards.
    void CheckBlockZone(const char* path, const kite::kmVec2& position, IMapFileLoadCallBack* callback);
    // The same, answered to a Lua handler.
    void CheckBlockZone(const char* path, const kite::kmVec2& position, int handler);
    // Answers the entry's pending question from its grid: bit 0 of the cell
    // at the truncated position; blocked without a grid, outside it, or for a
    // position that is NaN or outside the int range.
    void CheckBlock(MapData& entry);
    // Drops the entries whose last question lies more than 30 s back
    // (unsigned 32-bit clock arithmetic). The owner calls it regularly.
    void Update();

    // The delivery of the pending load (MapFileLoadCallback).
    void OnAsyncLoadFinish(uint64_t handle, const kite::ResLoadInfo& info);
    // Reads the file and, when the map is still cached, gives its entry the
    // grid and answers the pending question.
    void AnalyseFileToMgr(const char* path, const unsigned char* data, unsigned int size);

    // The helper's reading of a map file: the scene record and the zone grid
    // (found where the map instance finds it, MapFileReader.h) as a grid of
    // 32-pixel cells. Null (and one log line) for a file it cannot use.
    static std::unique_ptr<AStarFindPath> ReadZoneGrid(const char* path, const void* data, size_t size);

    bool IsBusy() const { return m_busy; }
    size_t GetCachedCount() const { return m_cache.size(); }
    // The entry of a cached map (by any spelling of its path), or null.
    const MapData* FindEntry(const char* path) const;

private:
    friend class MapFileLoadCallback;

    CCTerrianHelper() = default;
    // The pending load ended without a delivery (its listener was freed).
    void OnLoadDropped();
    // Ends the busy state and lets go of the request's service.
    void EndLoad();

    std::map<std::string, MapData> m_cache;
    kite::Timer m_clock;
    bool m_busy = false;
    // The pending load: its listener (detached when the helper dies first),
    // its handle and the service that took it. The service outlives the
    // listener (stopping it frees every pending listener, which ends the
    // load here), so it is not retained.
    MapFileLoadCallback* m_listener = nullptr;
    uint64_t m_handle = 0;
    kite::ResService* m_service = nullptr;
};
