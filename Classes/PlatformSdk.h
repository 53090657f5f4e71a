// PlatformSdk: the channel platform adapter, as far as the shell needs it
// until the application layer brings the real one.
//
// Linux has no channel platform kit, so every call only logs
// ("PlatformSdk: _VtInit") and notes itself in the doubles' record
// ("PlatformSdk::_VtInit"), where tests read the shell's order of calls.
// Main thread only.
#pragma once

namespace kite {

class PlatformSdk {
public:
    // The adapter, made on first use.
    static PlatformSdk* sharedVtSdk();

    void _VtInit();
    void _VtPushLogin();
    // The view controller the kit's screens would be shown on; not owned.
    void setRootViewController(void* controller);
    void* rootViewController() const { return m_rootViewController; }
    void _VtPause();
    void _VtResume();
    void _VtDidEnterBackground();
    void _VtWillEnterForeground();

private:
    PlatformSdk() {}
    void* m_rootViewController = nullptr;
};

}  // namespace kite
