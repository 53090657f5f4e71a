// The login module's stand-in (see its header).
#include "Classes/CCLoginMudule.h"

#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/support/StandInRecord.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"

namespace kite {

namespace {
// The shared module, made on first use by sharedCCLoginMudule and cleared by Free.
CCLoginMudule* g_shareLoginModule = nullptr;
}  // namespace

CCLoginMudule* CCLoginMudule::sharedCCLoginMudule() {
    if (!g_shareLoginModule) g_shareLoginModule = new CCLoginMudule();
    return g_shareLoginModule;
}

void CCLoginMudule::Free() {
    if (!g_shareLoginModule) return;
    doubles::Note("CCLoginMudule::Free");
    CCLoginMudule* module = g_shareLoginModule;
    // Cleared before anything else so a sharedCCLoginMudule call after Free makes a new module;
    // autorelease rather than delete leaves this one alive until the pool drains, unscheduled so
    // it reports nothing more.
    g_shareLoginModule = nullptr;
    module->Unschedule();
    module->autorelease();
}

CCLoginMudule::CCLoginMudule() {}

CCLoginMudule::~CCLoginMudule() {
    Unschedule();
    // A listener still waiting for its report is freed without one.
    if (m_listener) m_listener->Free();
    if (m_scene) m_scene->release();
}

void CCLoginMudule::SetLoinLinstner(ILoginListner* listener, bool autoRelogin, bool reconnecting) {
    doubles::Note(std::string("CCLoginMudule::SetLoinLinstner ") + (autoRelogin ? "1 " : "0 ") +
                  (reconnecting ? "1" : "0"));
    // The two flags are only recorded; a previous listener is freed unreported, and the report
    // comes one update later, scheduled once per scheduler.
    if (m_listener) m_listener->Free();
    m_listener = listener;
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    if (m_scheduler != scheduler) {
        Unschedule();
        scheduler->scheduleUpdateForTarget(this, 0, false);
        scheduler->retain();
        m_scheduler = scheduler;
    }
}

CCScene* CCLoginMudule::GetLoginScene() {
    if (!m_scene) {
        m_scene = CCScene::create();
        // Made once and retained until the module is destroyed.
        m_scene->retain();
    }
    return m_scene;
}

void CCLoginMudule::Unschedule() {
    if (!m_scheduler) return;
    static_cast<CCScheduler*>(m_scheduler)->unscheduleUpdateForTarget(this);
    m_scheduler->release();
    m_scheduler = nullptr;
}

void CCLoginMudule::update(float) {
    Unschedule();
    ILoginListner* listener = m_listener;
    // Cleared before the call so a listener set from inside LoginFinish is kept, and only the old
    // one is freed afterwards.
    m_listener = nullptr;
    if (!listener) return;
    doubles::Note("CCLoginMudule::LoginFinish");
    // The application frees this module from inside the call; the autorelease
    // keeps it alive until the frame's pool drain.
    listener->LoginFinish();
    listener->Free();
}

}  // namespace kite
