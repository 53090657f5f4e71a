#include "kite/rtt_scene/CCRenderToTextureHelper.h"

#include <cmath>

#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/misc_nodes/CCRenderTexture.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {
CCScheduler* Scheduler() { return CCDirector::sharedDirector()->getScheduler(); }
}  // namespace

CCRenderToTextureHelper::CCRenderToTextureHelper(int width, int height)
    : m_bRendering(false), m_pGameScene(nullptr), m_pRenderTexture(nullptr), m_fUpdateInterval(0) {
    m_pRenderTexture = CCRenderTexture::create(width, height);
    if (m_pRenderTexture) {
        m_pRenderTexture->retain();
    } else {
        CCLog(kLogError, "CCRenderToTextureHelper: no render texture of %d x %d; nothing will be drawn", width,
              height);
    }
}

// The scheduler holds the helper while it renders, so this runs after
// stopRender, or when the scheduler itself lets go (the director's end).
CCRenderToTextureHelper::~CCRenderToTextureHelper() {
    if (m_pRenderTexture) m_pRenderTexture->release();
    // Only a scene this helper entered is made to exit: a scene that was
    // never started, or was stopped, has no exit due (and may be running
    // somewhere else).
    if (m_pGameScene && m_bRendering) m_pGameScene->onExit();
    m_bRendering = false;
    if (m_pGameScene) m_pGameScene->release();
}

CCRenderToTextureHelper* CCRenderToTextureHelper::create(int width, int height) {
    CCRenderToTextureHelper* helper = new CCRenderToTextureHelper(width, height);
    helper->autorelease();
    return helper;
}

void CCRenderToTextureHelper::update(float) {
    if (!m_bRendering || !m_pGameScene || !m_pRenderTexture) return;
    kmGLPushMatrix();
    kmGLLoadIdentity();
    m_pRenderTexture->beginWithClear(0, 0, 0, 1);
    m_pGameScene->visit();
    m_pRenderTexture->end();
    kmGLPopMatrix();
}

void CCRenderToTextureHelper::startRender() {
    if (m_bRendering) return;
    m_bRendering = true;
    Scheduler()->scheduleSelector(schedule_selector(CCRenderToTextureHelper::update), this, m_fUpdateInterval, false);
    if (m_pGameScene) m_pGameScene->onEnter();
    update(0);
}

void CCRenderToTextureHelper::stopRender() {
    if (!m_bRendering) return;
    m_bRendering = false;
    // The scheduler may hold the last reference, which it drops in the
    // unschedule: the helper must live until its scene has exited.
    retain();
    Scheduler()->unscheduleSelector(schedule_selector(CCRenderToTextureHelper::update), this);
    if (m_pGameScene) m_pGameScene->onExit();
    release();
}

void CCRenderToTextureHelper::setGameScene(CCGameScene* scene) {
    if (scene == m_pGameScene) return;
    const bool wasRendering = m_bRendering;
    // Held across the stop, for the same reason as in stopRender.
    retain();
    if (wasRendering) stopRender();
    if (scene) scene->retain();
    if (m_pGameScene) m_pGameScene->release();
    m_pGameScene = scene;
    if (wasRendering) startRender();
    release();
}

void CCRenderToTextureHelper::setUpdateInterval(float seconds) {
    if (std::fabs(static_cast<double>(seconds) - static_cast<double>(m_fUpdateInterval)) > 0.000001 && m_bRendering)
        Scheduler()->scheduleSelector(schedule_selector(CCRenderToTextureHelper::update), this, seconds, false);
    m_fUpdateInterval = seconds;
}

CCTextureBase* CCRenderToTextureHelper::getTexture2D() const {
    return m_pRenderTexture ? m_pRenderTexture->getTexture() : nullptr;
}

}  // namespace kite
