// PerformanceModule: the process-wide statistics object.
//
// It counts the particle work drawn per frame (for the director's statistics
// label), measures the display rate every second and derives from the last
// ten seconds the client quality level (SC level 0 best .. 2 worst), and
// keeps named stopwatches. Its many recording operations (texture presence,
// resource timing, memory marks, timing lines) accept their arguments and do
// nothing, so any subsystem may call them at any time.
//
// Times are the module timer's 32-bit microseconds, which wrap every 71.6
// minutes; every comparison is made on differences so a wrap is harmless.
// Main thread only; created on first use and never destroyed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kite/cocoa/CCObject.h"
#include "kite/support/CCTime.h"

class LogModule;

namespace kite {

class CCScriptEngineProtocol;

enum SCLevel {
    SC_HIGH = 0,
    SC_LOW = 1,
    SC_VERY_LOW = 2,
};

struct StatInterval {
    uint32_t first;
    uint32_t second;
};

struct TimeMarkInfo {
    // Shown on the statistics panel whatever its key.
    bool flag = false;
    std::string name;
    std::vector<uint32_t> values;
    std::vector<uint32_t> frames;
    std::vector<StatInterval> intervals;
};

// The keyed counters of resource statistics; inert in this engine.
class StatQueue {
public:
    static const char kSeparator = '$';
    static const int kDepth = 4;

    int Get(const std::string&) const { return 0; }
    void Set(const std::string&, int) {}
    void Add(const std::string&, int) {}
    void AddImpl(const std::string&, int) {}
    void Delete(const std::string&) {}
    void Clear() {}
    void GetChildQueue(const std::string&, std::map<std::string, int>&) const {}
    void DeleteChildren(const std::string&) {}
    std::string ParseKeyByIndex(const std::string&, int) const { return std::string(); }
    std::string GenerateKey(const std::string&, const std::string&, const std::string&, const std::string&) const {
        return std::string();
    }
    std::string GenerateMatchKey(const std::string&, int) const { return std::string(); }
    bool IsChildKey(const std::string&, const std::string&) const { return false; }
    int GetKeyCount() const { return 0; }

private:
    std::map<std::string, int> m_values;
};

enum ResMemType {
    kResMemTexture = 0,
    kResMemFont = 1,
    kResMemShader = 2,
    kResMemOther = 3,
};

class PerformanceModule : public CCObject {
public:
    PerformanceModule();

    static PerformanceModule* sharePerformance();

    // Statistic switches; nothing depends on them.
    void Start() {}
    void StartFrameStatic() {}
    void StarrMemStatic() {}
    void startResourceStatusStatic() {}
    void Stop() {}

    // Once per display tick, drawn or not.
    void ManualUpdate();
    void UpdatePerFrame() {}

    int GetClientSCLevel() const { return m_scLevel; }
    // A test seam: tests and tools pin the quality level a device would
    // reach (0 high, 1 low, 2 very low) without a frame history.
    void SetClientSCLevelForTest(int level) { m_scLevel = level; }
    // Keeps the level where it is for the next 15 s.
    void IgnoreSCLevelFTS();
    void ResetSCLevel();
    void StopSCLevel() { m_levelStopped = true; }
    void ResumeSCLevel();
    void NotifyIsInBackGround(bool inBackground) { m_inBackground = inBackground; }

    void IncreasePSTechCount(unsigned n) { m_psTechCount += n; }
    void IncreasePSNodeCount(unsigned n) { m_psNodeCount += n; }
    void ClearParticleSystemCounter() {
        m_psTechCount = 0;
        m_psNodeCount = 0;
    }
    unsigned GetPSTechCount() const { return m_psTechCount; }
    unsigned GetPSNodeCount() const { return m_psNodeCount; }
    unsigned GetPSTexCount() const { return m_psTexBytes; }

    void StartSimpleTimer(const std::string& name);
    // Microseconds since the name was started, or 4294967295 for a name that
    // is not running.
    uint32_t StopSimpleTimer(const std::string& name);

    std::map<int, TimeMarkInfo>& GetTimeMarkInfo() { return m_timeMarks; }
    StatQueue& GetStatQueue() { return m_statQueue; }

    // Recording operations kept for their callers; they do nothing.
    void SetLogModule(LogModule*, const char*) {}
    void SetLuaEngine(CCScriptEngineProtocol*) {}
    void printf(const char*, ...) {}
    void TimePrintf(const char*, ...) {}
    void TexturePresent(const char*, unsigned) {}
    void TextureUnpresent(const char*, unsigned) {}
    void BeginForRecord(int, const char*, int) {}
    void EndForRecord(int) {}
    void StartMarkTime(int, const char*, int) {}
    void EndMarkTime(int) {}
    void StartLuaMarkTime(int, const char*) {}
    void EndLuaMarkTime(int) {}
    void PushMarkTime(int, unsigned) {}
    void BeginTimingBlock(const char*) {}
    void EndTimingBlock(const char*) {}
    void ProccessMemMark(const char*) {}
    void RecordQueue(const char*, int) {}
    void ResStatMarkTime(const char*, int) {}
    void ResRecordUpdate() {}
    void FontPresent(int) {}
    void FontUnPresent(int) {}
    void LayoutCachedAdd(const char*, int) {}
    void LayoutCachedDel(const char*, int) {}
    void ResMemCache(const char*, int, int) {}
    void ResMemUncache(const char*, int, int) {}
    void ObjIncrease(int) {}
    void ObjIncrease(const std::string&) {}
    void ObjDecrease(int) {}
    void ObjDecrease(const std::string&) {}
    void SystemMemStat() {}
    void QueueStatAdd(const char*, const char*, const char*, const char*, int) {}
    void CollectMemStat() {}
    int GetResTypeHelp(const char*) { return 0; }

private:
    static const int kHistory = 10;

    Timer m_timer;
    int32_t m_framesThisSecond;
    int32_t m_lastRate;
    uint32_t m_windowStart;
    int32_t m_rateHistory[kHistory];  // newest first
    int32_t m_scLevel;
    uint32_t m_levelStamp;
    uint32_t m_ignoreUntil;
    // Whether m_ignoreUntil still lies ahead. A deadline once passed is
    // dropped: compared by signed difference, a stale one would read as "in
    // the future" again for half of every 71.6-minute wrap.
    bool m_ignoring;
    bool m_inBackground;
    bool m_levelStopped;
    unsigned m_psTechCount;
    unsigned m_psNodeCount;
    unsigned m_psTexBytes;
    std::map<std::string, uint32_t> m_simpleTimers;
    std::map<int, TimeMarkInfo> m_timeMarks;
    StatQueue m_statQueue;
};

// Scope objects that once fed the statistics; they keep their texts only.
class AscendingResCounter {
public:
    AscendingResCounter(const char* name, ResMemType /*type*/) : m_name(name ? name : "") {}
    AscendingResCounter(const char* a, const char* b, const char* c, const char* d)
        : m_name(a ? a : ""), m_texts{b ? b : "", c ? c : "", d ? d : ""} {}

private:
    std::string m_name;
    std::string m_texts[3];
};

class AscendingCPUStat {
public:
    AscendingCPUStat(const char* a, const char* b, const char* c) : m_texts{a ? a : "", b ? b : "", c ? c : ""} {}

private:
    std::string m_texts[3];
    Timer m_timer;
};

// 3 minus the number of trailing decimal zeros of n; 3 for 0.
int GetPrintLevel(int n);

}  // namespace kite
