#include "kite/doubles/NodeDoubles.h"

#include "kite/doubles/Record.h"

namespace kite {

CCTransitionScene* CCTransitionScene::create() {
    CCTransitionScene* scene = new CCTransitionScene();
    if (scene->init()) {
        scene->autorelease();
        return scene;
    }
    scene->release();
    return nullptr;
}

void CCWaterEffectManager::PurgeWaterEffectMgr() { doubles::Note("CCWaterEffectManager::PurgeWaterEffectMgr"); }

}  // namespace kite
