// CCLoginMudule: the login phase after the update flow.
//
// For now a least stand-in: its login scene is an empty scene, and the
// login completes on the frame after the listener was set (the module's
// update, scheduled then, calls LoginFinish and frees the listener). Calls
// are noted in the doubles' record. The login issue replaces it in place.
// Main thread only.
#pragma once

#include <string>

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCScene;

// Told once that the login phase is over, then freed through Free().
class ILoginListner {
public:
    virtual void LoginFinish() = 0;
    virtual void Free() = 0;

protected:
    virtual ~ILoginListner() {}
};

class CCLoginMudule : public CCObject {
public:
    static CCLoginMudule* sharedCCLoginMudule();
    // Lets the shared module go (autoreleased); the next call builds a new one.
    static void Free();

    void SetLoinLinstner(ILoginListner* listener, bool autoRelogin, bool reconnecting);
    void SetLoginAccount(const std::string& account) { m_account = account; }
    const std::string& GetLoginAccount() const { return m_account; }
    CCScene* GetLoginScene();

    void update(float dt) override;

private:
    CCLoginMudule();
    ~CCLoginMudule() override;

    CCScene* m_scene = nullptr;
    ILoginListner* m_listener = nullptr;
    // The scheduler the completion waits on (retained, as for the loading
    // manager).
    CCObject* m_scheduler = nullptr;
    void Unschedule();
    std::string m_account;
};

}  // namespace kite
