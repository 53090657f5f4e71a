#include "kite/stat/PerformanceModule.h"

namespace kite {

namespace {
// A window closes after this much time; its tick count is one rate sample.
const uint32_t kWindowMicros = 1000000;
// The level is evaluated only this long after its last change or reset.
const uint32_t kEvaluateAfterMicros = 10000000;
// A better level is taken only this long after the last change, so one good
// second after a bad spell does not flip the quality back and forth.
const uint32_t kRecoverAfterMicros = 120000000;
// IgnoreSCLevelFTS: the first seconds in the foreground are not representative.
const uint32_t kIgnoreMicros = 15000000;
const int32_t kFullRate = 60;
}  // namespace

PerformanceModule::PerformanceModule()
    : m_framesThisSecond(0),
      m_lastRate(0),
      m_windowStart(0),
      m_scLevel(SC_HIGH),
      m_levelStamp(0),
      m_ignoreUntil(m_timer.getMicroseconds()),
      m_ignoring(false),
      m_inBackground(false),
      m_levelStopped(false),
      m_psTechCount(0),
      m_psNodeCount(0),
      m_psTexBytes(0) {
    for (int32_t& rate : m_rateHistory) rate = kFullRate;
}

PerformanceModule* PerformanceModule::sharePerformance() {
    static PerformanceModule* s_module = new PerformanceModule();
    return s_module;
}

void PerformanceModule::ManualUpdate() {
    uint32_t now = m_timer.getMicroseconds();
    if (m_ignoring && static_cast<int32_t>(now - m_ignoreUntil) > 0) m_ignoring = false;
    if (now - m_windowStart <= kWindowMicros) {
        ++m_framesThisSecond;
        return;
    }
    // The tick that closes a window came after its second and opens the
    // next one: it is counted in neither, so N ticks a second read N (not
    // N + 1, which would lift a 30-tick display into the best level).

    m_lastRate = m_framesThisSecond;
    m_framesThisSecond = 0;
    for (int i = kHistory - 1; i > 0; --i) m_rateHistory[i] = m_rateHistory[i - 1];
    m_rateHistory[0] = m_lastRate;

    if (now - m_levelStamp > kEvaluateAfterMicros) {
        int32_t sum = 0;
        for (int32_t rate : m_rateHistory) sum += rate;
        int32_t average = sum / kHistory;
        int32_t target = average > 30 ? SC_HIGH : average >= 21 ? SC_LOW : SC_VERY_LOW;
        if (!m_ignoring && !m_inBackground && !m_levelStopped) {
            if (target > m_scLevel) {
                m_scLevel = target;
                m_levelStamp = now;
            } else if (now - m_levelStamp > kRecoverAfterMicros) {
                m_scLevel = target;
                m_levelStamp = now;
            }
        }
    }
    m_windowStart = now;
}

void PerformanceModule::IgnoreSCLevelFTS() {
    m_ignoreUntil = m_timer.getMicroseconds() + kIgnoreMicros;
    m_ignoring = true;
}

void PerformanceModule::ResetSCLevel() {
    m_scLevel = SC_HIGH;
    m_levelStamp = m_timer.getMicroseconds();
}

void PerformanceModule::ResumeSCLevel() {
    m_levelStopped = false;
    for (int32_t& rate : m_rateHistory) rate = kFullRate;
}

void PerformanceModule::StartSimpleTimer(const std::string& name) { m_simpleTimers[name] = m_timer.getMicroseconds(); }

uint32_t PerformanceModule::StopSimpleTimer(const std::string& name) {
    uint32_t elapsed = 0xFFFFFFFFu;
    auto it = m_simpleTimers.find(name);
    if (it != m_simpleTimers.end()) {
        elapsed = m_timer.getMicroseconds() - it->second;
        m_simpleTimers.erase(it);
    }
    printf("PerformanceModule::Timer %s %d", name.c_str(), static_cast<int>(elapsed));
    return elapsed;
}

int GetPrintLevel(int n) {
    if (n == 0 || n % 10 != 0) return 3;
    return GetPrintLevel(n / 10) - 1;
}

}  // namespace kite
