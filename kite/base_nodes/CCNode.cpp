#include "kite/base_nodes/CCNode.h"

namespace kite {

CCNode::CCNode() : m_bRunning(false), m_bVisible(true) {}

CCNode::~CCNode() {}

CCNode* CCNode::create() {
    CCNode* node = new CCNode();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    node->release();
    return nullptr;
}

bool CCNode::init() { return true; }

void CCNode::onEnter() { m_bRunning = true; }

void CCNode::onEnterTransitionDidFinish() {}

void CCNode::onExitTransitionDidStart() {}

void CCNode::onExit() { m_bRunning = false; }

void CCNode::cleanup() {}

void CCNode::visit() {
    if (!m_bVisible) return;
    draw();
}

void CCNode::draw() {}

}  // namespace kite
