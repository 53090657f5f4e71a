// CCResSpriteAnimate: plays a named animation of a csprite resource on a
// sprite. The map's animated tiles, the water's elements, pictures in rich
// text and the scripts' animations all use it.
//
// Creating it asks the csprite manager for the resource (one animation, or
// the whole file for "*" and "default") at the sprites' priority; time runs
// from the first step while the load goes on, so an animation that arrives
// late starts at the frame that belongs to the time since the start:
//
//   init ─► loading (time runs, nothing shown) ─► delivery (_OnResLoaded,
//   at the earliest in the manager's next update)
//     ├─ usable, animation found ─► frames by elapsed time ─► done (play
//     │                             once, TimeOut) or stopped from outside
//     └─ failed, or the named animation missing ─► done at the next step
//
// Frame index = (elapsed x speed-up) x frames per second, by loop type:
//   0 repeat   wraps; the end event at the end of the first pass
//   1 once     the end event and done when the index passes the last frame
//   2 hold     stays on the last frame; the end event once it is reached
//   other      nothing shown, nothing sent
// The end event goes once per action, through the script engine's
// executeCCResCspriteAnimateEndEvent with the animation name; the step that
// sends it leaves the frame alone. With custom frames the caller picks the
// frame (setCurFrameByIndex; one past the end, or -1, is frame 0) and the
// action never ends by itself.
//
// The first step after the delivery calls at most one of the two load
// handlers: the load handler (with this action) when the load ended while
// the action had a target, else the ready handler (with the target); both
// are then let go.
//
// The elapsed time is kept in double: a float would lose the frame time of
// an animation that runs for hours (a map's water) and, after about three
// days, count each 1/60 s as 1/32 s. getElapsed still answers a float.
//
// A listener holds the action until the delivery (or until the manager lets
// the request go), so an action dropped while loading lives until then,
// calls no handler and is freed with everything it held.
//
// Priority -1: the manager steps it before the target's other actions.
// Composites that only call update (sequence, spawn, repeat) show nothing of
// it; CCRepeatForever and CCSpeed call step and play it. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/CCActionInterval.h"

namespace kite {

class CCAnimation;
class CCResCsprite;
class CCResCspriteManager;
class CCSprite;

class CCResSpriteAnimate : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    // The priority the resource is asked for at.
    static constexpr uint16_t kLoadPriority = 0xFFDF;
    // The duration until a named animation arrives.
    static constexpr float kLoadingDuration = 10.0f;

    CCResSpriteAnimate();
    // Cancels a pending load, lets go of the handlers, the animation and the
    // resource.
    ~CCResSpriteAnimate() override;

    // Autoreleased. A null name is reported; the action is then done at its
    // first step, as after a failed load.
    static CCResSpriteAnimate* create(const char* resName, const char* animName, bool customFrames = false);
    bool init(const char* resName, const char* animName, bool customFrames);

    // A new request for the same names and mode; no handler, speed-up,
    // delay release time or time-out.
    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float t) override;
    const char* getActionType() override { return "CCResSpriteAnimate"; }
    bool isDone() override { return m_bDone; }
    // The interval's start; notes whether the target is a sprite, once.
    void startWithTarget(CCNode* pTarget) override;
    // A sprite target is left empty, unless the action is still loading or
    // has timed out.
    void stop() override;
    void step(float dt) override;
    // A copy.
    CCActionInterval* reverse() override;

    virtual float getSpeedUpRatio() { return m_fSpeedUpRatio; }
    virtual void setSpeedUpRatio(float ratio) { m_fSpeedUpRatio = ratio; }

    // Custom frames only.
    void setCurFrameByIndex(int index);
    // Applied to the resource once it is usable; negative: none.
    void setMainSpriteDelayReleaseTime(int time);
    // Lets go of the previous end handler.
    void setAnimEndFuncId(int handler);
    int getAnimEndFuncId() const { return m_nAnimEndFuncId; }
    // Lets go of the previous load handlers.
    void RegisterLuaCallBackFunc(int loadHandler, int readyHandler);
    void ClearLuaFuncHandle();
    // The next step ends the action, the sprite keeping its frame.
    void TimeOut();

    void LoadFinishCallBack();
    void stepForNormalAnimation();
    void stepForCustomAnimation();
    // The listener's delivery.
    void _OnResLoaded();

    const std::string& getResName() const { return m_strResName; }
    const std::string& getAnimName() const { return m_strAnimName; }
    CCAnimation* getAnimation() const { return m_pAnimation; }
    bool isLoading() const { return m_bLoading; }
    int getCurFrame() const { return m_nCurFrame; }
    double getElapsedTime() const { return m_dElapsed; }
    // Sets the time already run, in double, after the start: the next step
    // adds its frame time to it rather than starting from 0. Animations set
    // to the engine time this way show the same frame whenever they began.
    void setElapsed(double elapsed);

private:
    // "*" and "default" name the whole resource.
    bool IsWholeResource() const { return m_strAnimName == "*" || m_strAnimName == "default"; }
    // Whether the manager of the load is still the csprite manager: one
    // that has gone destroyed its resources with it.
    bool ManagerLives() const;
    void SendEndEvent();

    std::string m_strResName;
    std::string m_strAnimName;
    CCResCsprite* m_pResource;        // retained
    CCAnimation* m_pAnimation;        // retained
    int m_nCurFrame;
    uint32_t m_uLoadRequestId;
    bool m_bLoading;
    bool m_bEndArmed;
    bool m_bDone;
    bool m_bCustomFrames;
    int m_nAnimEndFuncId;
    int m_nLoadHandler;
    int m_nReadyHandler;
    int m_nDelayReleaseTime;
    bool m_bLoadedWhileRunning;
    bool m_bTimedOut;
    float m_fSpeedUpRatio;
    double m_dElapsed;
    CCResCspriteManager* m_pManager;  // the manager the request went to
    // The target as a sprite while started, or null: the cast is made once
    // a start, not at every step of every animated tile.
    CCSprite* m_pSprite;
};

}  // namespace kite
