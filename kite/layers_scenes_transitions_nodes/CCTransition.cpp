#include "kite/layers_scenes_transitions_nodes/CCTransition.h"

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

}  // namespace kite
