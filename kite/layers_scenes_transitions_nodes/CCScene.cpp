#include "kite/layers_scenes_transitions_nodes/CCScene.h"

#include "kite/CCDirector.h"

namespace kite {

CCScene::CCScene() : m_bPriorityDirty(true), m_nPriorityCounter(INT_MAX) {
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
}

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

void CCScene::visit() {
    CCNode::visit();
    resetPriorityNumbering();
}

int CCScene::getPriorityNumber() {
    // Two billion layers in one pass cannot happen; stopping at the bottom
    // keeps a runaway caller from overflowing.
    if (m_nPriorityCounter > INT_MIN) --m_nPriorityCounter;
    return m_nPriorityCounter;
}

void CCScene::resetPriorityNumbering() {
    m_nPriorityCounter = INT_MAX;
    m_bPriorityDirty = false;
}

}  // namespace kite
