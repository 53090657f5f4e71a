/*
 * Plays a frame animation from a csprite resource on a sprite target while the resource loads in
 * the background. init asks the shared manager for either the whole resource or one named
 * animation, through a listener that keeps the action alive until the manager frees it. The
 * manager's completion runs _OnResLoaded, which picks a playable animation, takes its duration and
 * notes whether the action was already running. Each step adds time in double precision and waits
 * while loading. After the load it runs the script handlers once, then shows the frame for the
 * elapsed time, or the frame a script chose in custom mode. The destructor cancels a pending load
 * and lets go of the resource only while the manager that made it still exists.
 */
#include "kite/actions/sprite/CCResSpriteAnimate.h"

#include <cmath>
#include <cstdint>

#include "kite/actions/ActionCopy.h"
#include "kite/cocoa/CCArray.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/CCResObject.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "kite/sprite_nodes/CCSprite.h"

namespace kite {

namespace {

const char* const kLoadCallName = "CCResSpriteAnimate::_OnResLoaded";

// Logs a failed condition instead of stopping and returns it, so init carries on with whatever it
// was given.
bool Check(bool held, const char* condition, const char* message) {
    if (!held) CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
    return held;
}

// The completion of one load request: it holds the action from the request
// to its Free.
class SpriteResListner final : public ResObj::Listner {
public:
    // The retain pairs with the release in the private destructor, which only Free reaches, so a
    // script dropping the action during the load cannot free it under the manager.
    explicit SpriteResListner(CCResSpriteAnimate* action) : m_pAction(action) { m_pAction->retain(); }
    void OnPreparedCompleted(ResObj* object) override {
        (void)object;
        // The object passed in is ignored: the action reads the resource init stored.
        m_pAction->_OnResLoaded();
    }
    void Free() override { delete this; }

private:
    ~SpriteResListner() { m_pAction->release(); }

    CCResSpriteAnimate* m_pAction;
};

// An animation the frame index can be computed for.
bool Playable(CCAnimation* animation) {
    // A positive duration and at least one frame are needed, because FrameIndex divides by the
    // duration and the cyclic case takes the index modulo the frame count.
    return animation && animation->getFrames() && animation->getFrames()->count() > 0 &&
           animation->getDuration() > 0;
}

// (elapsed x speed-up) x frames per second as a whole frame count; a
// negative or not-a-number product is frame 0, and one past the range of
// the count stays at its end.
unsigned int FrameIndex(double elapsed, float speedUp, unsigned int frames, float duration) {
    // Example: 10 frames over 2 s give a rate of 5; 1.3 s elapsed at speed-up 1 gives 6.5, so
    // frame 6. A NaN product fails the test below and gives frame 0.
    const float rate = static_cast<float>(frames) / duration;
    const double index = (elapsed * speedUp) * rate;
    if (!(index >= 0)) return 0;
    if (index >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<unsigned int>(index);
}

}  // namespace

CCResSpriteAnimate::CCResSpriteAnimate()
    : m_pResource(nullptr),
      m_pAnimation(nullptr),
      m_nCurFrame(-1),
      m_uLoadRequestId(0),
      m_bLoading(false),
      m_bEndArmed(true),
      m_bDone(false),
      m_bCustomFrames(false),
      m_nAnimEndFuncId(0),
      m_nLoadHandler(0),
      m_nReadyHandler(0),
      m_nDelayReleaseTime(-1),
      m_bLoadedWhileRunning(false),
      m_bTimedOut(false),
      m_fSpeedUpRatio(1.0f),
      m_dElapsed(0),
      m_pManager(nullptr),
      m_pSprite(nullptr) {
    m_nPriority = -1;
}

CCResSpriteAnimate::~CCResSpriteAnimate() {
    // Read once, so that the cancel and the release both rest on the same answer about the
    // manager.
    const bool managerLives = ManagerLives();
    if (m_bLoading && managerLives) m_pManager->CancelAsyncLoad(m_strResName, m_uLoadRequestId);
    m_bLoading = false;
    m_uLoadRequestId = 0;
    if (m_nAnimEndFuncId) RemoveScriptHandler(m_nAnimEndFuncId);
    m_nAnimEndFuncId = 0;
    ClearLuaFuncHandle();
    if (m_pAnimation) m_pAnimation->release();
    m_pAnimation = nullptr;
    if (m_pResource && managerLives) {
        // A single-animation load also takes its named animation back out of the resource before
        // releasing it.
        if (!IsWholeResource()) m_pResource->RemoveBackAnimatinByName(m_strAnimName);
        m_pResource->release();
    }
    m_pResource = nullptr;
}

bool CCResSpriteAnimate::ManagerLives() const {
    // Compares against the manager that exists now, so a manager destroyed or replaced since init
    // is never called through the stale pointer.
    return m_pManager && m_pManager == CCResCspriteManager::existingManager();
}

CCResSpriteAnimate* CCResSpriteAnimate::create(const char* resName, const char* animName, bool customFrames) {
    CCResSpriteAnimate* action = new CCResSpriteAnimate();
    if (!action->init(resName, animName, customFrames)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CCResSpriteAnimate::init(const char* resName, const char* animName, bool customFrames) {
    const bool haveRes = Check(resName != nullptr, "res_name !=0", "CCResSpriteAnimate::init res_name is null");
    const bool haveAnim = Check(animName != nullptr, "anim_name != 0", "CCResSpriteAnimate::init anim_name is null");
    if (haveRes) m_strResName = resName;
    if (haveAnim) m_strAnimName = animName;
    // A .csprite asked for "*" plays the animation named "default" instead.
    if (m_strResName.find(".csprite") != std::string::npos && m_strAnimName == "*") m_strAnimName = "default";
    m_bCustomFrames = customFrames;
    // Stands in as the duration until _OnResLoaded takes the animation's own.
    initWithDuration(kLoadingDuration);
    if (!haveRes || !haveAnim) {
        // Nothing to load: done at the first step, like a failed load.
        m_bDone = true;
        return true;
    }

    ResObj* resource = nullptr;
    m_pManager = CCResCspriteManager::sharedCCResCspriteManger();
    // The listener holds this action; set loading first, as a manager that
    // refuses the request frees the listener inside the call.
    m_bLoading = true;
    ResObj::Listner* listener = new SpriteResListner(this);
    if (IsWholeResource()) {
        m_uLoadRequestId = m_pManager->AsyncLoad(m_strResName, listener, &resource, kLoadPriority,
                                                 ResObj::kNoLoadTimeout, false);
    } else {
        m_uLoadRequestId = m_pManager->AsyncAnimatinLoad(m_strResName, m_strAnimName, listener, &resource,
                                                         kLoadPriority, ResObj::kNoLoadTimeout, false);
    }
    // A resource of any other type counts as none.
    m_pResource = dynamic_cast<CCResCsprite*>(resource);
    if (m_pResource) {
        m_pResource->retain();
    } else {
        // The manager made no resource and let the listener go: nothing will
        // be delivered.
        CCLog(kLogError, "CCResSpriteAnimate: no resource for %s; the action ends at its first step",
              m_strResName.c_str());
        // Cleared so that the destructor cancels nothing and step does not wait for a load that
        // will never come.
        m_bLoading = false;
        m_uLoadRequestId = 0;
        m_bDone = true;
    }
    return true;
}

CCObject* CCResSpriteAnimate::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCResSpriteAnimate* copy = ActionCopyTarget<CCResSpriteAnimate>(pZone, made);
    // Copies the tag; the copy then makes its own load request, with no handlers, elapsed time or
    // delay-release time carried over.
    CCActionInterval::copyWithZone(pZone);
    copy->init(m_strResName.c_str(), m_strAnimName.c_str(), m_bCustomFrames);
    delete made;
    return copy;
}

void CCResSpriteAnimate::update(float t) { (void)t; }

CCActionInterval* CCResSpriteAnimate::reverse() {
    // The copy plays forward like the original.
    CCResSpriteAnimate* copy = static_cast<CCResSpriteAnimate*>(this->copy());
    copy->autorelease();
    return copy;
}

void CCResSpriteAnimate::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_pSprite = dynamic_cast<CCSprite*>(pTarget);
}

void CCResSpriteAnimate::stop() {
    // The frame is cleared only if the load finished and the action did not time out.
    if (m_pTarget && m_pSprite && !m_bLoading && !m_bTimedOut) m_pSprite->setDisplayFrameToNull();
    m_pSprite = nullptr;
    CCActionInterval::stop();
}

void CCResSpriteAnimate::_OnResLoaded() {
    m_bLoading = false;
    m_uLoadRequestId = 0;
    // Set first so that every early return, whether there is no resource or it is not OK, ends the
    // action at the next step.
    m_bDone = true;
    if (!m_pResource || !m_pResource->IsOk()) return;
    if (m_nDelayReleaseTime >= 0) m_pResource->SetDelayReleaseTime(static_cast<uint32_t>(m_nDelayReleaseTime));

    CCAnimation* animation = nullptr;
    // A package asked for one named animation ends unless that animation is playable. Otherwise
    // the first animation plays, and the action runs on even without one.
    if (m_pResource->GetResCspriteType() == kCspriteTypePackage && !IsWholeResource()) {
        animation = m_pResource->GetAnimationByName(m_strAnimName);
        if (Playable(animation)) {
            m_fDuration = animation->getDuration();
            m_bDone = false;
        } else {
            animation = nullptr;
        }
    } else {
        // The whole resource plays its first animation; without one it runs
        // on, showing nothing, until stopped.
        animation = m_pResource->GetFirstAnimation();
        if (!Playable(animation)) animation = nullptr;
        m_bDone = false;
    }
    if (animation) {
        animation->retain();
        if (m_pAnimation) m_pAnimation->release();
        m_pAnimation = animation;
    } else {
        CCLog(kLogInfo, "GET ANIMATION ERROR %s", m_strResName.c_str());
    }
    // Decides which handler LoadFinishCallBack runs. A load completed after start runs the load
    // handler with the action; one completed before start runs the ready handler with the target.
    if (m_pTarget) m_bLoadedWhileRunning = true;
}

void CCResSpriteAnimate::setElapsed(double elapsed) {
    m_dElapsed = elapsed;
    m_elapsed = static_cast<float>(elapsed);
    // With the first tick cleared, the next step adds its dt to this time instead of resetting it
    // to 0.
    m_bFirstTick = false;
}

void CCResSpriteAnimate::step(float dt) {
    if (m_bTimedOut) {
        m_bDone = true;
        return;
    }
    // The first step starts the clock at 0 without adding its dt; a NaN dt adds nothing.
    if (m_bFirstTick) {
        m_bFirstTick = false;
        m_dElapsed = 0;
    } else if (!std::isnan(dt)) {
        m_dElapsed += dt;
    }
    m_elapsed = static_cast<float>(m_dElapsed);
    // While loading only the clock moves; the handlers and frames wait.
    if (m_bLoading) return;

    // The handlers and the end event run scripts, which may stop or drop
    // this action: it stays alive until the step is over.
    retain();
    LoadFinishCallBack();
    if (m_pAnimation) {
        if (m_bCustomFrames) stepForCustomAnimation();
        else stepForNormalAnimation();
        // The small divisor guards against a zero duration. Example: duration 2 and elapsed 3 give
        // 1.5, clamped to 1; a NaN result fails the test below and becomes 0.
        double progress = m_dElapsed / (m_fDuration > 0 ? m_fDuration : 1.1920929e-7f);
        if (progress > 1) progress = 1;
        if (!(progress > 0)) progress = 0;
        update(static_cast<float>(progress));
    }
    release();
}

void CCResSpriteAnimate::LoadFinishCallBack() {
    const int load = m_nLoadHandler;
    const int ready = m_nReadyHandler;
    if (m_bLoadedWhileRunning) {
        if (load) {
            CCScriptTypedObject self = {getActionType(), this};
            CallScriptHandler(load, kLoadCallName, "u", &self);
        }
    } else if (ready) {
        CCScriptTypedObject target = {"CCNode", m_pTarget};
        CallScriptHandler(ready, kLoadCallName, "u", &target);
    }
    // Clearing the handlers after the first call means each registered handler runs at most once,
    // though this is called at every step.
    ClearLuaFuncHandle();
}

void CCResSpriteAnimate::SendEndEvent() {
    m_bEndArmed = false;
    if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
        engine->executeCCResCspriteAnimateEndEvent(this, m_strAnimName.c_str());
}

void CCResSpriteAnimate::stepForNormalAnimation() {
    CCArray* frames = m_pAnimation->getFrames();
    const unsigned int count = frames->count();
    unsigned int index = FrameIndex(m_dElapsed, m_fSpeedUpRatio, count, m_pAnimation->getDuration());
    bool show = false;
    bool sent = false;
    switch (m_pAnimation->getLoopType()) {
        case kFrameLoopCyclic:
            // The end event is sent when the index first passes the end. That step shows no frame;
            // with 10 frames, index 23 then shows frame 3 at the next step.
            if (index >= count && m_bEndArmed) {
                SendEndEvent();
                sent = true;
            }
            index %= count;
            show = true;
            break;
        // Past the end, the action is done and the sprite's frame is cleared, unless the end event
        // went out this step.
        case kFrameLoopOnce:
            if (index < count) {
                show = true;
            } else {
                if (m_bEndArmed) {
                    SendEndEvent();
                    sent = true;
                }
                m_bDone = true;
            }
            break;
        // Past the end it keeps showing the last frame.
        case kFrameLoopOnceHold:
            if (index >= count) {
                index = count - 1;
                if (m_bEndArmed) {
                    SendEndEvent();
                    sent = true;
                }
            }
            show = true;
            break;
        default:
            break;
    }
    if (sent) return;
    CCSprite* sprite = m_pSprite;
    if (show) {
        // An unchanged index skips setDisplayFrame, so an idle frame costs one comparison.
        if (static_cast<int>(index) == m_nCurFrame) return;
        m_nCurFrame = static_cast<int>(index);
        if (sprite) sprite->setDisplayFrame(m_pAnimation->getAnimFrameByIndex(index)->getSpriteFrame());
    } else if (sprite) {
        sprite->setDisplayFrame(nullptr);
    }
}

void CCResSpriteAnimate::stepForCustomAnimation() {
    const unsigned int count = m_pAnimation->getFrames()->count();
    // The index comes from setCurFrameByIndex. -1 or an index past the end becomes 0; with 5
    // frames, 7 shows frame 0.
    if (m_nCurFrame == -1 || static_cast<unsigned int>(m_nCurFrame) >= count) m_nCurFrame = 0;
    if (m_pSprite)
        m_pSprite->setDisplayFrame(m_pAnimation->getAnimFrameByIndex(static_cast<unsigned int>(m_nCurFrame))->getSpriteFrame());
}

void CCResSpriteAnimate::setCurFrameByIndex(int index) {
    // Has no effect unless the action was created with custom frames.
    if (m_bCustomFrames) m_nCurFrame = index;
}

void CCResSpriteAnimate::setMainSpriteDelayReleaseTime(int time) {
    m_nDelayReleaseTime = time;
    // Applied at once if the resource is ready; otherwise _OnResLoaded applies the stored value.
    if (time >= 0 && m_pResource && m_pResource->IsOk()) m_pResource->SetDelayReleaseTime(static_cast<uint32_t>(time));
}

void CCResSpriteAnimate::setAnimEndFuncId(int handler) {
    // Setting the handler it holds again keeps it: letting it go first would
    // leave a reference to a function the script engine has dropped.
    if (m_nAnimEndFuncId && m_nAnimEndFuncId != handler) RemoveScriptHandler(m_nAnimEndFuncId);
    m_nAnimEndFuncId = handler;
}

void CCResSpriteAnimate::RegisterLuaCallBackFunc(int loadHandler, int readyHandler) {
    // As for the end handler, a handler registered again is kept.
    if (m_nLoadHandler && m_nLoadHandler != loadHandler && m_nLoadHandler != readyHandler)
        RemoveScriptHandler(m_nLoadHandler);
    if (m_nReadyHandler && m_nReadyHandler != loadHandler && m_nReadyHandler != readyHandler)
        RemoveScriptHandler(m_nReadyHandler);
    m_nLoadHandler = loadHandler;
    m_nReadyHandler = readyHandler;
}

void CCResSpriteAnimate::ClearLuaFuncHandle() {
    // Cleared before the engine hears of it, so that nothing reached from
    // the removal finds them still set.
    const int load = m_nLoadHandler;
    const int ready = m_nReadyHandler;
    m_nLoadHandler = 0;
    m_nReadyHandler = 0;
    if (load) RemoveScriptHandler(load);
    // A handler registered as both load and ready is removed only once.
    if (ready && ready != load) RemoveScriptHandler(ready);
}

// The next step ends the action, and stop then leaves the sprite's frame as it is.
void CCResSpriteAnimate::TimeOut() { m_bTimedOut = true; }

}  // namespace kite
