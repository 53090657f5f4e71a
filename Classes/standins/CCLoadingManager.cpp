// The loading manager's stand-in (see its header): records its calls and
// reports its outcome one frame after a flow was started.
#include "kite/layers_scenes_transitions_nodes/CCLoadingManager.h"

#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/doubles/Record.h"

namespace kite {

namespace {
// The outcome of the next report only: update resets it to true after reading it.
bool s_nextResult = true;
}  // namespace

CCLoadingLayer::CCLoadingLayer() { init(); }
CCLoadingLayer::~CCLoadingLayer() {}
void CCLoadingLayer::AddParticle() { doubles::Note("CCLoadingLayer::AddParticle"); }

CCLoadingManager* CCLoadingManager::sharedLoadingManager() {
    // Lives until the process ends, as the real manager does.
    static CCLoadingManager* manager = new CCLoadingManager();
    return manager;
}

CCLoadingManager::CCLoadingManager() {}

CCLoadingManager::~CCLoadingManager() {
    if (m_loadingLayer) m_loadingLayer->release();
}

void CCLoadingManager::SetNextResultForTest(bool success) { s_nextResult = success; }

CCLoadingLayer* CCLoadingManager::GetLoadingLayer() {
    // The layer is made once and kept by the manager, which releases it when destroyed; taking it
    // off its old parent without cleanup lets the caller add it again.
    if (!m_loadingLayer) m_loadingLayer = new CCLoadingLayer();
    if (m_loadingLayer->getParent()) m_loadingLayer->removeFromParentAndCleanup(false);
    return m_loadingLayer;
}

void CCLoadingManager::Start() { doubles::Note("CCLoadingManager::Start"); }

void CCLoadingManager::Stop() {
    doubles::Note("CCLoadingManager::Stop");
    // Unscheduled first so the pending report is not sent next frame.
    Unschedule();
    // A flow stopped before its end never reports.
    if (m_listener) {
        ILoadFinishListner* listener = m_listener;
        m_listener = nullptr;
        listener->Free();
    }
}

void CCLoadingManager::Unschedule() {
    // m_scheduler is set only while the update is scheduled and holds a retain, which the release
    // here pairs with.
    if (!m_scheduler) return;
    static_cast<CCScheduler*>(m_scheduler)->unscheduleUpdateForTarget(this);
    m_scheduler->release();
    m_scheduler = nullptr;
}

void CCLoadingManager::Begin(const char* entry, ILoadFinishListner* listener, const std::string& versionListPath) {
    doubles::Note(std::string("CCLoadingManager::") + entry + " " + versionListPath);
    // A flow already pending is dropped: its listener is freed without a report.
    if (m_listener) m_listener->Free();
    m_listener = listener;
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    // Scheduling only when not already on the director's scheduler keeps a second Begin in the
    // same frame from scheduling twice; the retain keeps the scheduler alive for the later
    // unschedule.
    if (m_scheduler != scheduler) {
        Unschedule();
        scheduler->scheduleUpdateForTarget(this, 0, false);
        scheduler->retain();
        m_scheduler = scheduler;
    }
}

void CCLoadingManager::BeginWithFileRelease(ILoadFinishListner* listener, const std::string& versionListPath) {
    Begin("BeginWithFileRelease", listener, versionListPath);
}

void CCLoadingManager::SendGetConfigFileRequest(ILoadFinishListner* listener, const std::string& versionListPath) {
    Begin("SendGetConfigFileRequest", listener, versionListPath);
}

void CCLoadingManager::SetConfigCGI(const std::string& url) {
    m_configCgi = url;
    doubles::Note("CCLoadingManager::SetConfigCGI " + url);
}

void CCLoadingManager::SetWorkMode(WorkMode mode) {
    m_workMode = mode;
    doubles::Note("CCLoadingManager::SetWorkMode " + std::to_string(mode));
}

void CCLoadingManager::update(float) {
    // Unscheduled first so the report goes out once, one frame after Begin.
    Unschedule();
    ILoadFinishListner* listener = m_listener;
    m_listener = nullptr;
    if (!listener) return;
    // Reading and resetting the result before the call means a flow restarted from inside it
    // reports true unless a test sets otherwise.
    const bool result = s_nextResult;
    s_nextResult = true;
    doubles::Note(std::string("CCLoadingManager::finish ") + (result ? "1" : "0"));
    // The listener may restart the manager from inside its call.
    listener->batchLoadFinish(result);
    // m_listener was cleared before the call, so a restart from inside it sets a fresh listener
    // and schedule, and only the old listener is freed here.
    listener->Free();
}

}  // namespace kite
