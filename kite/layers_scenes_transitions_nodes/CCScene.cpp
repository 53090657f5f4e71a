#include "kite/layers_scenes_transitions_nodes/CCScene.h"

#include "kite/CCDirector.h"

namespace kite {

CCScene::CCScene() : m_bPriorityDirty(true) {}

CCScene::~CCScene() {}

CCScene* CCScene::create() {
    CCScene* scene = new CCScene();
    if (scene->init()) {
        scene->autorelease();
        return scene;
    }
    scene->release();
    return nullptr;
}

bool CCScene::init() {
    setContentSize(CCDirector::sharedDirector()->getWinSize());
    return true;
}

}  // namespace kite
