// CCLoadingManager: the client's start-up update flow and its loading screen.
//
// For now a least stand-in that the application's launch, reconnection and
// foreground restart drive: it runs no flow, only records its calls (in the
// doubles' record, "CCLoadingManager::Start" and so on) and reports the
// outcome to its listener on the frame after a flow was started, as
// success unless a test asked for a failure (SetNextResultForTest). The
// update-flow issue replaces it in place. Main thread only.
#pragma once

#include <string>

#include "kite/cocoa/CCObject.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"

namespace kite {

// Told once whether a flow succeeded, then freed through Free().
class ILoadFinishListner {
public:
    virtual void batchLoadFinish(bool bSuccess) = 0;
    virtual void Free() = 0;

protected:
    virtual ~ILoadFinishListner() {}
};

// The loading screen: the manager holds its one reference.
class CCLoadingLayer : public CCLayer {
public:
    CCLoadingLayer();
    ~CCLoadingLayer() override;
    void AddParticle();
};

class CCLoadingManager : public CCObject {
public:
    enum WorkMode { kWorkModeDevelop = 1, kWorkModeSqlite = 3 };

    static CCLoadingManager* sharedLoadingManager();

    // The loading screen, made on first use. A screen still shown in an
    // older scene is taken out of it first, so the caller can place it anew.
    CCLoadingLayer* GetLoadingLayer();
    void Start();
    void Stop();
    void BeginWithFileRelease(ILoadFinishListner* listener, const std::string& versionListPath);
    void SendGetConfigFileRequest(ILoadFinishListner* listener, const std::string& versionListPath);
    void SetConfigCGI(const std::string& url);
    void SetWorkMode(WorkMode mode);
    int GetWorkMode() const { return m_workMode; }
    const std::string& GetConfigCGI() const { return m_configCgi; }

    void update(float dt) override;

    // The outcome the next finished flow reports (true after each report).
    static void SetNextResultForTest(bool success);

private:
    CCLoadingManager();
    ~CCLoadingManager() override;
    void Begin(const char* entry, ILoadFinishListner* listener, const std::string& versionListPath);
    void Unschedule();

    CCLoadingLayer* m_loadingLayer = nullptr;
    ILoadFinishListner* m_listener = nullptr;
    // The scheduler the report waits on (retained: a director may end while
    // a flow runs, and the next one must not be taken for it).
    CCObject* m_scheduler = nullptr;
    int m_workMode = 0;
    std::string m_configCgi;
};

}  // namespace kite
