// CCDirector: the one object that runs the engine.
//
// It owns the scheduler, the action manager, the touch and keypad
// dispatchers, the accelerometer, the engine clock, the log module and the
// engine services that tick every frame (resource service, texture decoder,
// csprite, skeleton and mesh managers, particle data manager). Those services
// live in later layers and register with it (CCEngineServices.h); the host
// reaches it through the view protocol it is given and the application
// protocol it asks (CCApplicationProtocol.h). It keeps the
// stack of scenes and switches between them, sets the GL projection, draws
// one frame per display tick, shows the optional statistics labels, and ends
// the engine in a fixed order.
//
// The concrete director is CCDisplayLinkDirector, driven by the platform's
// frame driver, which calls mainLoop() once per display tick. Every tick ends
// with the performance sample and the autorelease pool drain, whether a frame
// was drawn or not. After end(), the next tick purges and destroys the
// director; the rest of that tick touches only the performance module and the
// pool manager, and the driver must not call sharedDirector() again (that
// would start a second engine).
//
// Main thread only, except getEngTimeI(), which worker threads may read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/support/CCTime.h"
#include "kite/support/TypeInfo.h"

class LogModule;

namespace kite {

class CCScene;
class CCNode;
class CCArray;
class CCString;
class CCScheduler;
class CCActionManager;
class CCTouchDispatcher;
class CCKeypadDispatcher;
class CCAccelerometer;
class CCEGLViewProtocol;
class CCScriptEngineProtocol;

enum ccDirectorProjection : int32_t {
    // Orthographic, the world's origin at the centre of the screen.
    kCCDirectorProjection2D = 0,
    // 60° perspective looking at the window from getZEye().
    kCCDirectorProjection3D = 1,
    // Whatever the projection delegate sets.
    kCCDirectorProjectionCustom = 2,
    kCCDirectorProjectionDefault = kCCDirectorProjection3D,
};

// Sets the matrices of the custom projection.
class CCDirectorDelegate {
public:
    virtual ~CCDirectorDelegate() {}
    virtual void updateProjection() = 0;
};

// GL draw calls of the current frame; every draw adds one, the statistics
// refresh resets it.
extern unsigned int g_uNumberOfDraws;
extern unsigned int g_uNumberOfChildDraws;

class CCDirector : public CCObject, public TypeInfo {
public:
    CCDirector();
    ~CCDirector() override;

    // The director, made (a CCDisplayLinkDirector) and initialised on first use.
    static CCDirector* sharedDirector();

    // The statistics labels are system-font labels, a class of a later
    // layer that registers how to make one (an autoreleased node that is a
    // CCLabelProtocol). Without a maker there are no labels; null forgets it.
    using StatsLabelMaker = CCNode* (*)(const char* text, const char* fontName, float fontSize);
    static void setStatsLabelMaker(StatsLabelMaker maker);
    static StatsLabelMaker getStatsLabelMaker();

    virtual bool init();
    long getClassTypeInfo() override;

    virtual void setAnimationInterval(double dValue) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    virtual void mainLoop() = 0;

    virtual CCScheduler* getScheduler() { return m_pScheduler; }
    virtual void setScheduler(CCScheduler* pScheduler);
    virtual CCActionManager* getActionManager() { return m_pActionManager; }
    virtual void setActionManager(CCActionManager* pActionManager);
    virtual CCTouchDispatcher* getTouchDispatcher() { return m_pTouchDispatcher; }
    virtual void setTouchDispatcher(CCTouchDispatcher* pTouchDispatcher);
    virtual CCKeypadDispatcher* getKeypadDispatcher() { return m_pKeypadDispatcher; }
    virtual void setKeypadDispatcher(CCKeypadDispatcher* pKeypadDispatcher);
    virtual CCAccelerometer* getAccelerometer() { return m_pAccelerometer; }
    virtual void setAccelerometer(CCAccelerometer* pAccelerometer);

    // ----- life
    // The purge happens at the start of the next mainLoop.
    void end();
    // The purge also closes the registered script engine (its Close), once
    // the scenes have exited and gone and before the services end: the
    // nodes' exit handlers are scripts and run while the scripts can still
    // answer them, and nothing calls a script after that.
    void closeScriptsAtPurge() { m_bCloseScriptsAtPurge = true; }
    void purgeDirector();

    // ----- scenes
    // Pushes the first scene and starts the display link; with a scene
    // already running it replaces that one.
    void runWithScene(CCScene* pScene);
    void replaceScene(CCScene* pScene);
    void pushScene(CCScene* pScene);
    // Ends the director when the last scene is popped.
    void popScene();
    void popToRootScene();
    CCScene* getRunningScene() { return m_pRunningScene; }
    bool isSendCleanupToScene() const { return m_bSendCleanupToScene; }

    // ----- frames
    void drawScene();
    double getAnimationInterval() const { return m_dAnimationInterval; }
    // A paused director ticks 4 times a second and draws nothing.
    void pause();
    void resume();
    bool isPaused() const { return m_bPaused; }
    void setNextDeltaTimeZero(bool bNextDeltaTimeZero) { m_bNextDeltaTimeZero = bNextDeltaTimeZero; }
    unsigned int getTotalFrames() const { return m_uTotalFrames; }
    // Seconds between the last two drawn frames.
    float getDeltaTime() const { return m_fDeltaTime; }

    // ----- view and projection
    // Takes ownership of the view (the one it replaces is deleted).
    void setOpenGLView(CCEGLViewProtocol* pobOpenGLView);
    CCEGLViewProtocol* getOpenGLView() { return m_pobOpenGLView; }
    void setGLDefaultValues();
    void setAlphaBlending(bool bOn);
    void setDepthTest(bool bOn);
    void setProjection(ccDirectorProjection kProjection);
    ccDirectorProjection getProjection() const { return m_eProjection; }
    // Distance of the 3D eye: window height × √3/2 (a 60° view fills it).
    float getZEye();
    void updateViewport();
    void setBackColor(const ccColor4F& color);
    const CCSize& getWinSize() const { return m_obWinSizeInPoints; }
    CCSize getWinSizeInPixels() const;
    CCSize getVisibleSize();
    CCPoint getVisibleOrigin();
    float getContentScaleFactor() const { return m_fContentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);
    // Between view points (origin top left, y down) and world points under
    // the current projection and model-view matrices.
    CCPoint convertToGL(const CCPoint& obPoint);
    CCPoint convertToUI(const CCPoint& obPoint);
    CCNode* getNotificationNode() { return m_pNotificationNode; }
    void setNotificationNode(CCNode* node);
    CCDirectorDelegate* getDelegate() const { return m_pProjectionDelegate; }
    void setDelegate(CCDirectorDelegate* pDelegate) { m_pProjectionDelegate = pDelegate; }

    // ----- engine additions
    // The engine clock as of the start of the current frame.
    double getEngTime() const;
    uint32_t getEngTimeI() const;
    LogModule* GetLogMoule() { return m_pLogModule; }
    void setEngineRevision(int nRevision) { m_nEngineRevision = nRevision; }
    int getEngineRevision() const { return m_nEngineRevision; }
    // While set the running scene is not visited; everything else of a frame
    // goes on.
    void RunAsRobot(bool bRobot) { m_bRunAsRobot = bRobot; }
    bool IsRunAsRobot() const { return m_bRunAsRobot; }
    void setDisplayStats(bool bDisplayStats);
    bool isDisplayStats() const { return m_bDisplayStats; }
    bool isDisplayStatsUserSeted() const { return m_bDisplayStatsUserSet; }
    void setUseAddToBatchNode(bool bUse) { m_bUseAddToBatchNode = bUse; }
    bool isUseAddToBatchNode() const { return m_bUseAddToBatchNode; }
    // 0: never sample texture pixels when picking; 2: only textures whose
    // name contains one of the keys; anything else: always.
    void SetPixelPickMode(int nMode) { m_nPixelPickMode = nMode; }
    int GetPixelPickMode() const { return m_nPixelPickMode; }
    void ClearEnablePixelPickMatchKeyList() { m_vPixelPickMatchKeys.clear(); }
    void AddEnablePixelPickMatchKey(const std::string& key) { m_vPixelPickMatchKeys.push_back(key); }
    const std::vector<std::string>& GetEnablePixelPickMatchKeyList() const { return m_vPixelPickMatchKeys; }
    void RegistScriptsLoader(CCScriptEngineProtocol* pEngine) { m_pScriptsLoader = pEngine; }
    // An engine that goes away takes itself back, so a reload asked for later
    // finds no engine instead of a freed one; no director is made for this.
    static void UnregistScriptsLoader(CCScriptEngineProtocol* pEngine);
    void ReloadAllScripts(bool bReport);
    std::string getResourceRootPath();
    std::string getCachePath();
    bool IsFileExist(CCString* pPath);
    void purgeCachedData();

protected:
    // Setting the design resolution writes the window size and rebuilds the
    // statistics labels.
    friend class CCEGLViewProtocol;

    void calculateDeltaTime();
    void setNextScene();
    void showStats();
    void createStatsLabel();
    void calculateMPF();
    void releaseStatsLabels();
    // Runs every slot's stop hook on what its start made: the services'
    // threads are told to end, none is waited for.
    void stopServiceThreads();
    // Runs the slot's end hook on what its start made, and forgets it.
    void endService(CCEngineServiceSlot slot);

    CCScheduler* m_pScheduler;
    CCActionManager* m_pActionManager;
    CCTouchDispatcher* m_pTouchDispatcher;
    CCKeypadDispatcher* m_pKeypadDispatcher;
    CCAccelerometer* m_pAccelerometer;
    bool m_bPurgeDirecotorInNextLoop;
    CCEGLViewProtocol* m_pobOpenGLView;
    double m_dAnimationInterval;
    double m_dOldAnimationInterval;
    bool m_bDisplayStats;
    bool m_bDisplayStatsUserSet;
    float m_fAccumDt;
    float m_fFrameRate;
    CCNode* m_pFPSLabel;
    CCNode* m_pSPFLabel;
    CCNode* m_pDrawsLabel;
    CCNode* m_pCPULabel;
    CCNode* m_pMemLabel;
    CCNode* m_pParticleLabel;
    bool m_bPaused;
    unsigned int m_uTotalFrames;
    unsigned int m_uFrames;
    float m_fSecondsPerFrame;
    CCScene* m_pRunningScene;
    CCScene* m_pNextScene;  // not retained
    bool m_bSendCleanupToScene;
    CCArray* m_pobScenesStack;
    cc_timeval* m_pLastUpdate;
    float m_fDeltaTime;
    bool m_bNextDeltaTimeZero;
    ccDirectorProjection m_eProjection;
    CCSize m_obWinSizeInPoints;
    float m_fContentScaleFactor;
    // Scratch text of the statistics labels, sized for the longest one (the
    // particles label: three ints and two separators).
    char* m_pszFPS;
    CCNode* m_pNotificationNode;
    CCDirectorDelegate* m_pProjectionDelegate;
    // The later layers' services as registered when init ran, and what
    // their start made.
    CCEngineService m_serviceHooks[kCCServiceSlotCount];
    CCObject* m_pServices[kCCServiceSlotCount];
    bool m_bServiceThreadsStopped = false;  // their stop hooks have run
    TimerHolder* m_pEngTime;
    ccColor4F m_obBackColor;
    CCScriptEngineProtocol* m_pScriptsLoader;
    bool m_bCloseScriptsAtPurge = false;
    LogModule* m_pLogModule;
    bool m_bRunAsRobot;
    bool m_bUseAddToBatchNode;
    int m_nEngineRevision;
    int m_nPixelPickMode;
    std::vector<std::string> m_vPixelPickMatchKeys;
};

// The director driven by the display link.
class CCDisplayLinkDirector : public CCDirector {
public:
    CCDisplayLinkDirector() : m_bInvalid(false) {}

    void mainLoop() override;
    // Stores the interval and, unless stopped, restarts the display link.
    void setAnimationInterval(double dValue) override;
    void startAnimation() override;
    // Only marks the director invalid: ticks go on but draw nothing.
    void stopAnimation() override;

protected:
    bool m_bInvalid;
};

}  // namespace kite
