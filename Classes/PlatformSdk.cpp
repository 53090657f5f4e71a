#include "Classes/PlatformSdk.h"

#include <string>

#include "kite/platform/CCCommon.h"
#include "kite/support/StandInRecord.h"

namespace kite {

namespace {
void Said(const char* call) {
    CCLog(kLogInfo, "PlatformSdk: %s", call);
    if (doubles::IsRecording()) doubles::Note(std::string("PlatformSdk::") + call);
}
}  // namespace

PlatformSdk* PlatformSdk::sharedVtSdk() {
    static PlatformSdk sdk;
    return &sdk;
}

void PlatformSdk::_VtInit() { Said("_VtInit"); }
void PlatformSdk::_VtPushLogin() { Said("_VtPushLogin"); }

void PlatformSdk::setRootViewController(void* controller) {
    m_rootViewController = controller;
    Said("setRootViewController");
}

void PlatformSdk::_VtPause() { Said("_VtPause"); }
void PlatformSdk::_VtResume() { Said("_VtResume"); }
void PlatformSdk::_VtDidEnterBackground() { Said("_VtDidEnterBackground"); }
void PlatformSdk::_VtWillEnterForeground() { Said("_VtWillEnterForeground"); }

}  // namespace kite
