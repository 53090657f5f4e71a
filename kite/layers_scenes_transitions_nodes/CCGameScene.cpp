#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"

#include <algorithm>
#include <vector>

#include "kite/CCCamera.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCArray.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/layers_scenes_transitions_nodes/CCRenderGroup.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

using SweepAndPrune::ArraySAP;

// The camera pairs with nodes (group 1, mask 2) and never with itself.
const unsigned short kCameraGroup = 2;
const unsigned short kCameraMask = 1;

// Every group's box: the whole expected world, so the camera touches it
// wherever it looks inside.
const float kWorldLimit = 16383.0f;

// The interface groups, made with the scene in this order, each drawn
// through a camera of its own.
const int kInterfaceGroups[] = {90, 102, 100, 98, 112, 110, 108, 122, 120, 118};

const int kTerrainGroup = 30;
const int kShadowGroup = 40;
const int kEffectGroup = 11;
const int kInterfaceGroup = 100;

kmAABB ZeroBox() {
    kmAABB box;
    kmAABBZero(&box);
    return box;
}

std::vector<CCGameScene::EndObserver>& EndObservers() {
    static std::vector<CCGameScene::EndObserver> observers;
    return observers;
}

}  // namespace

void CCGameScene::addEndObserver(EndObserver observer) {
    if (!observer) return;
    std::vector<EndObserver>& observers = EndObservers();
    if (std::find(observers.begin(), observers.end(), observer) == observers.end()) observers.push_back(observer);
}

void CCGameScene::removeEndObserver(EndObserver observer) {
    std::vector<EndObserver>& observers = EndObservers();
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

CCGameScene::CCGameScene()
    : m_pOwnCamera(nullptr),
      m_pSceneCamera(nullptr),
      m_uCameraHandle(ArraySAP::kInvalidHandle),
      m_obVisibleWorldRect(0, 0, kWorldLimit, kWorldLimit) {
    m_sap.SetCommonListner(nullptr);

    m_pOwnCamera = new CCCamera();
    m_pOwnCamera->setUpXYZ(0, 1, 0);
    m_pOwnCamera->setEyeXYZ(0, 0, CCDirector::sharedDirector()->getZEye());
    m_pOwnCamera->setCenterXYZ(0, 0, 0);
    m_pSceneCamera = m_pOwnCamera;

    // First in the set, the camera holds its lowest handle.
    m_uCameraHandle = m_sap.AddObject(m_pSceneCamera, ZeroBox(), kCameraGroup, kCameraMask);

    CCRenderGroup* terrain = ensureRenderGroup(kTerrainGroup);
    terrain->setNeedSort(false);
    terrain->removeFromSAP();
    terrain->setChildrenDynamicZOrder(false);

    CCRenderGroup* shadow = ensureRenderGroup(kShadowGroup);
    shadow->removeFromSAP();
    shadow->setChildrenDynamicZOrder(false);

    for (int id : kInterfaceGroups) {
        CCRenderGroup* group = ensureRenderGroup(id);
        group->removeFromSAP();
        group->setUseCustomCamera(true);
        group->setChildrenDynamicZOrder(false);
    }

    ensureRenderGroup(kEffectGroup)->setNeedSort(false);
}

CCGameScene::~CCGameScene() {
    // A copy: an observer may add or remove observers while it is told.
    const std::vector<EndObserver> observers = EndObservers();
    for (EndObserver observer : observers) observer(this);
    m_pOwnCamera->release();
    if (m_uCameraHandle != ArraySAP::kInvalidHandle) m_sap.RemoveObject(m_uCameraHandle);
    // The set dies with the scene while a group may live on (a script may
    // hold it): no node may keep pointing into it.
    if (m_pChildren) {
        for (CCObject* child : *m_pChildren) static_cast<CCNode*>(child)->removeFromSAP();
    }
}

CCGameScene* CCGameScene::create() {
    CCGameScene* scene = new CCGameScene();
    if (scene->init()) {
        scene->autorelease();
        return scene;
    }
    scene->release();
    return nullptr;
}

// ------------------------------------------------------------ groups

CCRenderGroup* CCGameScene::ensureRenderGroup(int id) {
    if (id < 0) return nullptr;
    CCRenderGroup* group = getRenderGroup(id);
    if (group) return group;
    group = CCRenderGroup::create(id);
    group->registerIntoSAP(&m_sap);
    group->setCustomBoundingBox(true, CCRect(-kWorldLimit, -kWorldLimit, 2 * kWorldLimit, 2 * kWorldLimit));
    CCNode::addChild(group, id, id);
    return group;
}

CCRenderGroup* CCGameScene::getRenderGroup(int id) {
    if (!m_pChildren) return nullptr;
    for (CCObject* child : *m_pChildren) {
        CCRenderGroup* group = dynamic_cast<CCRenderGroup*>(child);
        if (group && group->getGroupID() == id) return group;
    }
    return nullptr;
}

void CCGameScene::addToRenderGroup(CCNode* node, int groupId, int z, int tag) {
    CCRenderGroup* group = ensureRenderGroup(groupId);
    if (!group) {
        CCLog(kLogError, "CCGameScene::addToRenderGroup: no group has the id %d; the node is not added", groupId);
        return;
    }
    group->addChild(node, z, tag);
}

void CCGameScene::setGroupVisibleExcept(int id, bool visible) {
    if (!m_pChildren) return;
    for (CCObject* child : *m_pChildren) {
        CCRenderGroup* group = dynamic_cast<CCRenderGroup*>(child);
        if (group && group->getGroupID() != id) group->setVisible(visible);
    }
}

void CCGameScene::addChild(CCNode*) {}

void CCGameScene::addChild(CCNode*, int) {}

void CCGameScene::addChild(CCNode*, int, int) {}

// ------------------------------------------------------------ camera

CCCamera* CCGameScene::getCamera() { return m_pSceneCamera; }

void CCGameScene::setCamera(CCCamera* camera) {
    if (!camera || camera == m_pSceneCamera) return;
    // Leaves at the next settling of the pairs, with the old camera's pairs.
    if (m_uCameraHandle != ArraySAP::kInvalidHandle) m_sap.RemoveObject(m_uCameraHandle);
    m_pSceneCamera = camera;
    // A zero box until the next visit gives it the view.
    m_uCameraHandle = m_sap.AddObject(m_pSceneCamera, ZeroBox(), kCameraGroup, kCameraMask);
}

void CCGameScene::beginCustomCamera(int id) {
    CCRenderGroup* group = getRenderGroup(id);
    if (!group || !group->isUseCustomCamera() || !group->getCustomCamera()) return;
    kmGLPushMatrix();
    kmGLLoadIdentity();
    group->getCustomCamera()->begin();
}

void CCGameScene::endCustomCamera(int id) {
    CCRenderGroup* group = getRenderGroup(id);
    if (!group || !group->isUseCustomCamera() || !group->getCustomCamera()) return;
    group->getCustomCamera()->end();
    kmGLPopMatrix();
}

void CCGameScene::applyCameraMatrix(CCCamera* camera) {
    kmGLLoadIdentity();
    if (camera) {
        camera->locate();
        return;
    }
    const kmVec3 eye = {0, 0, CCDirector::sharedDirector()->getZEye()};
    const kmVec3 center = {0, 0, 0};
    const kmVec3 up = {0, 1, 0};
    kmMat4 lookAt;
    kmMat4LookAt(&lookAt, &eye, &center, &up);
    kmGLMultMatrix(&lookAt);
}

// ------------------------------------------------------------ coordinates

kmVec2 CCGameScene::screenToWorld(float x, float y) {
    const CCRect& r = m_obVisibleWorldRect;
    return kmVec2{r.origin.x + x, r.origin.y + r.size.height - y};
}

// The interface camera at its first place looks at the origin, which puts
// (0, 0) at the centre of the screen, y upwards.
kmVec2 CCGameScene::screenToUIWorld(float x, float y) {
    CCRenderGroup* group = getRenderGroup(kInterfaceGroup);
    if (!group) return kmVec2{0, 0};
    double tx = 0, ty = 0;  // a group without camera draws as from the first place
    if (CCCamera* camera = group->getCustomCamera()) {
        const kmMat4& m = camera->getLookupMat();
        tx = m.mat[12];
        ty = m.mat[13];
    }
    const double w = m_obVisibleWorldRect.size.width;
    const double h = m_obVisibleWorldRect.size.height;
    return kmVec2{static_cast<float>(-tx - w * 0.5 + x), static_cast<float>(-ty + h * 0.5 - y)};
}

//   projection (orthographic, centred):  x_clip = p[0] * x_eye
//   model-view (camera translation):     x_eye  = x_world + mv[12]
// so the clip range -1..1 shows x_world = -mv[12] -/+ 1 / p[0], and likewise
// for y with p[5] and mv[13].
void CCGameScene::getVisibleWorldRect(const kmMat4* modelview, const kmMat4* projection, kmVec2* min,
                                      kmVec2* max) {
    const float halfWidth = 1.0f / projection->mat[0];
    const float halfHeight = 1.0f / projection->mat[5];
    min->x = -modelview->mat[12] - halfWidth;
    min->y = -modelview->mat[13] - halfHeight;
    max->x = -modelview->mat[12] + halfWidth;
    max->y = -modelview->mat[13] + halfHeight;
}

// ------------------------------------------------------------ per frame

void CCGameScene::visit() {
    kmGLPushMatrix();
    kmGLLoadIdentity();
    m_pSceneCamera->begin();

    updateCameraSAP();
    updateVisibleNodesInSAP();

    if (m_pChildren && m_pChildren->count() > 0) {
        sortAllChildren();
        // Counted afresh on each step: a group's visit may add a group.
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
            CCRenderGroup* group = dynamic_cast<CCRenderGroup*>(child);
            CCCamera* own = group && group->isUseCustomCamera() ? group->getCustomCamera() : nullptr;
            // Held across the visit: a script may switch the group's camera
            // off while it draws.
            if (own) {
                own->retain();
                m_pSceneCamera->end();
                own->begin();
            }
            child->visit();
            if (own) {
                own->end();
                m_pSceneCamera->begin();
                own->release();
            }
        }
        resetPriorityNumbering();
    }

    m_pSceneCamera->end();
    kmGLPopMatrix();
}

void CCGameScene::updateCameraSAP() {
    kmMat4 projection, modelview;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    kmVec2 min, max;
    getVisibleWorldRect(&modelview, &projection, &min, &max);
    m_obVisibleWorldRect = CCRect(min.x, min.y, max.x - min.x, max.y - min.y);
    if (m_uCameraHandle == ArraySAP::kInvalidHandle) return;
    kmAABB box;
    box.min = {min.x, min.y, -0.5f};
    box.max = {max.x, max.y, 0.5f};
    m_sap.UpdateObject(m_uCameraHandle, box);
}

void CCGameScene::updateVisibleNodesInSAP() {
    m_sap.DumpPairs();
    // A set that was full when the camera came has no box for it: no pairs.
    if (m_uCameraHandle == ArraySAP::kInvalidHandle) return;
    SweepAndPrune::PairList& pairs = m_sap.QueryObjectAssociatePairs(m_uCameraHandle);
    const unsigned int frame = CCDirector::sharedDirector()->getTotalFrames();
    for (SweepAndPrune::Pair* pair : pairs) {
        const void* other = pair->m_handle0 == m_uCameraHandle ? pair->m_userData1 : pair->m_userData0;
        static_cast<CCNode*>(const_cast<void*>(other))->setSAPVisibleFrame(frame);
    }
}

}  // namespace kite
