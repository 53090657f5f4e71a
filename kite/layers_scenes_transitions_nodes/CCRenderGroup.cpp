/*
 * Implements the numbered scene layer: the constructor makes the group's id its z-order, and
 * addChild hands the group's dynamic z-order flag to each new child before the node adds it.
 * sortAllChildren skips the node's sort while sorting is off. The custom camera is held with one
 * reference, which the destructor, setUseCustomCamera(false) and setCustomCamera let go.
 */
#include "kite/layers_scenes_transitions_nodes/CCRenderGroup.h"

#include "kite/CCCamera.h"
#include "kite/CCDirector.h"

namespace kite {

CCRenderGroup::CCRenderGroup(int id)
    : m_nGroupID(id),
      m_bNeedSort(true),
      m_bUseCustomCamera(false),
      m_bChildrenDynamicZOrder(true),
      m_pCustomCamera(nullptr) {
    setZOrder(id);
}

CCRenderGroup::~CCRenderGroup() {
    if (m_pCustomCamera) m_pCustomCamera->release();
}

CCRenderGroup* CCRenderGroup::create(int id) {
    CCRenderGroup* group = new CCRenderGroup(id);
    group->autorelease();
    return group;
}

void CCRenderGroup::setUseCustomCamera(bool use) {
    m_bUseCustomCamera = use;
    if (use && !m_pCustomCamera) {
        // A camera made here is not autoreleased, so the group owns its only reference; it sits on
        // the z axis at the director's eye distance, looking at the origin with y up.
        m_pCustomCamera = new CCCamera();
        m_pCustomCamera->setUpXYZ(0, 1, 0);
        m_pCustomCamera->setEyeXYZ(0, 0, CCDirector::sharedDirector()->getZEye());
        m_pCustomCamera->setCenterXYZ(0, 0, 0);
    } else if (!use && m_pCustomCamera) {
        m_pCustomCamera->release();
        m_pCustomCamera = nullptr;
    }
}

void CCRenderGroup::setCustomCamera(CCCamera* camera) {
    if (!camera || camera == m_pCustomCamera) return;
    // The new camera is retained before the old one is released, and the same camera returns early
    // above, so the pointer never goes through a released object.
    camera->retain();
    if (m_pCustomCamera) m_pCustomCamera->release();
    m_pCustomCamera = camera;
}

void CCRenderGroup::addChild(CCNode* child, int zOrder, int tag) {
    // A child the node will refuse (null, or already in a tree) keeps its flag.
    if (child && !child->getParent()) child->setUseDynamicZOrder(m_bChildrenDynamicZOrder);
    CCNode::addChild(child, zOrder, tag);
}

void CCRenderGroup::sortAllChildren() {
    if (m_bNeedSort) CCNode::sortAllChildren();
}

// The camera switch around a group with a custom camera is the game scene's.
void CCRenderGroup::visit() { CCNode::visit(); }

}  // namespace kite
