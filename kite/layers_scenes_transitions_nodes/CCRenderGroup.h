// CCRenderGroup: one numbered layer of the game scene (background, terrain,
// shadows, buildings and players, air, interface ...).
//
// The game scene makes the groups and draws them in ascending id (the id is
// also the group's z-order). A group decides two things about its children:
//
//   need sort            off: children are drawn in the order they were
//                        added, whatever their z-orders
//   children dynamic     the use-dynamic-z-order flag every child takes when
//   z-order              it is added (a child lower on the screen then draws
//                        later, the depth order of a top-down world)
//
// and whether the game scene draws it through a camera of its own (the
// interface groups do; the scene switches cameras around the group's visit).
// The group holds one reference to its custom camera.
//
// Main thread only.
#pragma once

#include "kite/base_nodes/CCNode.h"

namespace kite {

class CCCamera;

class CCRenderGroup : public CCNode {
public:
    explicit CCRenderGroup(int id);
    ~CCRenderGroup() override;

    static CCRenderGroup* create(int id);

    int getGroupID() const { return m_nGroupID; }
    bool isNeedSort() const { return m_bNeedSort; }
    void setNeedSort(bool needSort) { m_bNeedSort = needSort; }
    // Children already added keep their own setting.
    void setChildrenDynamicZOrder(bool on) { m_bChildrenDynamicZOrder = on; }

    bool isUseCustomCamera() const { return m_bUseCustomCamera; }
    // On: makes a camera at the default place when the group has none. Off:
    // drops the camera, so switching on again starts from the default place.
    void setUseCustomCamera(bool use);
    CCCamera* getCustomCamera() { return m_pCustomCamera; }
    // Replaces the camera (retained); null or the same camera changes
    // nothing. The use flag is left as it is.
    void setCustomCamera(CCCamera* camera);

    using CCNode::addChild;
    // The child takes the group's dynamic z-order flag first.
    void addChild(CCNode* child, int zOrder, int tag) override;
    void sortAllChildren() override;
    void visit() override;

private:
    int m_nGroupID;
    bool m_bNeedSort;
    bool m_bUseCustomCamera;
    bool m_bChildrenDynamicZOrder;
    CCCamera* m_pCustomCamera;
};

}  // namespace kite
