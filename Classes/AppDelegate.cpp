#include "Classes/AppDelegate.h"

#include "kite/CCConfiguration.h"
#include "kite/CCDirector.h"
#include "kite/doubles/StandIns.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/mesh/MeshLayer.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/resource/CCResService.h"
#include "scripting/lua/kite_support/LuaBindingPackages.h"

namespace kite {

AppDelegate::AppDelegate() {}

AppDelegate::~AppDelegate() {}

bool AppDelegate::applicationDidFinishLaunching() {
    // The director runs the services of the layers above it that registered
    // before it was made; the doubles stand in for those not built yet.
    ResService::RegisterWithDirector();
    mesh::RegisterWithDirector();
    doubles::RegisterStandIns();
    // Every script engine made from here on opens the binding packages.
    RegisterBindingPackages();
    CCDirector* director = CCDirector::sharedDirector();
    CCOpenLog(director->GetLogMoule(), getResourceRootPath().c_str());
    CCLog(kLogInfo, "kite: %s", kiteVersion());

    CCEGLView* view = CCEGLView::sharedOpenGLView();
    if (!view->isOpenGLReady()) {
        CCLog(kLogCritical, "kite: cannot open the view: no OpenGL ES context");
        // No tick will come to purge the director: do it here, so its
        // workers stop and the client log is written out.
        director->end();
        director->mainLoop();
        return false;
    }
    director->setOpenGLView(view);
    CCConfiguration::sharedConfiguration();
    director->runWithScene(CCScene::create());
    return true;
}

void AppDelegate::applicationDidEnterBackground() {}

void AppDelegate::applicationWillEnterForeground() {}

void AppDelegate::frameUpdate() {
    if (!m_exitRequested || m_stopped) return;
    m_stopped = true;
    Stop();
    CCDirector::sharedDirector()->end();
}

void AppDelegate::ExitGame() { m_exitRequested = true; }

}  // namespace kite
