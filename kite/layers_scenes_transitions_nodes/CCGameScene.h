// CCGameScene: the scene the world is shown in.
//
// Its only children are render groups, each added with z-order and tag equal
// to its id, so they draw in ascending id:
//
//   11 effects  30 terrain  40 shadows  (60 buildings and players, 80 air, ...)
//   90 98 100 102 108 110 112 118 120 122  interface, each through a camera
//                                           of its own; 100 defines the UI
//                                           world's coordinates
//
// Culling. The scene keeps a sweep-and-prune set holding the camera's box
// (group 2, mask 1) and the box of every culled group and of every node that
// entered under one (group 1, mask 2), so the set's pairs are exactly the
// camera-node overlaps. Each visit sets the camera's box to the world
// rectangle it shows, settles the pairs and stamps every node paired with
// the camera with the frame number; a node in the set draws only in frames it
// was stamped for. A node that moved is stamped on its previous box (its new
// box reaches the set in its own visit, after the stamping), so it may lag a
// frame; a camera move counts in the same frame. Terrain, shadows and the
// interface groups stay out of the set and are always drawn.
//
// World coordinates are expected within -16383..16383: every group gets a
// custom box of that size, which the camera touches while it looks inside it.
//
// Picking (IntersectQuery) walks the world groups for nodes whose boxes
// contain a screen point, tests sprites against their texture's pick bitmap,
// keeps one node per pick info and sorts the result front-most first.
//
// End observers. Services of later layers that put nodes into a scene's
// groups (and keep pointers to them) learn here that the scene is going, so
// they can let go of those nodes while the groups still exist. An observer
// is called at the start of the destructor, in the order they were added;
// it may add or remove observers (the change counts from the next scene).
//
// Main thread only. A camera given to setCamera must outlive its use: the
// scene keeps no reference to it.
#pragma once

#include <unordered_set>
#include <vector>

#include "kite/kazmath/aabb.h"
#include "kite/kazmath/mat4.h"
#include "kite/kazmath/vec2.h"
#include "kite/kazmath/vec3.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/sap/ArraySAP.h"

namespace kite {

class CCCamera;
class CCRenderGroup;

// The script names of some groups (spelled so).
enum {
    GRQ_BACKGROUD = 10,
    GRQ_TERRAIN_DOWN = 20,
    GRQ_TERRAIN = 30,
    GRQ_WATER = 32,
    GRQ_TERRAIN_UP = 35,
    GRQ_SHADOW = 40,
    GRQ_BUILD_AND_PLAYER = 60,
    GRQ_AIR = 80,
    GRQ_UI_DOWN = 90,
    GRQ_UI = 100,
    GRQ_UI_UP = 110,
    GRQ_UI_UP2 = 120,
};

// Picked nodes, front-most first, at most one per pick info. Not retained: the
// nodes stay owned by the scene. A query appends, then sorts the whole list.
struct IntersectResult {
    std::vector<CCNode*> nodes;
};

// Takes the candidates of a pick into a result, at most one node per pick
// info, counting the nodes the result already holds.
class IntersectionVisitor : public SweepAndPrune::ArraySAP::SAPQueryListner {
public:
    // Mask 0 takes every pick type.
    IntersectionVisitor(IntersectResult& result, int mask);
    // `object` is a node whose box holds the world point (x, y).
    void OnQueryObject(const void* object, float x, float y) override;

private:
    IntersectResult* m_pResult;
    int m_nMask;
    // The pick infos in the result: a pick under a crowd of objects would
    // otherwise compare every candidate with every entry.
    std::unordered_set<int> m_takenInfos;
};

// Front-most first: within one object tree (the subtree under one child of a
// group) higher z-order first; between trees lower y first (y within 0.001
// counts as equal), then greater x. Not a strict weak ordering (equal y is
// not transitive, nodes outside a group compare false against all), so it is
// only used with std::stable_sort, which stays inside the list with any
// deterministic predicate.
struct ZOrderCompare {
    bool operator()(CCNode* a, CCNode* b) const;
};

// The point search: stops at a node whose box misses the point or that is
// invisible (its subtree with it); offers the node, then its children.
void PickAABB(CCNode* node, const kmVec3& point, int mask, IntersectionVisitor& visitor);

class CCGameScene : public CCScene {
public:
    CCGameScene();
    ~CCGameScene() override;

    static CCGameScene* create();
    static CCGameScene* node() { return create(); }

    // ----- end observers (see the banner)
    using EndObserver = void (*)(CCGameScene* scene);
    // Adding one already there changes nothing.
    static void addEndObserver(EndObserver observer);
    static void removeEndObserver(EndObserver observer);

    // ----- groups
    // The group of that id, made when missing; null for a negative id.
    CCRenderGroup* ensureRenderGroup(int id);
    CCRenderGroup* getRenderGroup(int id);
    void addToRenderGroup(CCNode* node, int groupId, int z, int tag);
    // Every group but `id` is shown or hidden.
    void setGroupVisibleExcept(int id, bool visible);
    // Only groups are children of the scene: these do nothing.
    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;

    // ----- camera
    // The camera in use.
    CCCamera* getCamera() override;
    // Not retained; null or the camera in use change nothing.
    void setCamera(CCCamera* camera);
    // Around drawing through a group's custom camera (push, identity, begin /
    // end, pop); nothing for a missing group or one without custom camera.
    void beginCustomCamera(int id);
    void endCustomCamera(int id);
    // Loads the camera's matrix, or the default look-at without one.
    void applyCameraMatrix(CCCamera* camera);

    // ----- coordinates (screen: origin top left, y down)
    kmVec2 screenToWorld(float x, float y);
    // In the interface group's coordinates; (0, 0) without group 100.
    kmVec2 screenToUIWorld(float x, float y);
    // The world rectangle seen through an orthographic projection centred on
    // the origin and a model-view translation.
    void getVisibleWorldRect(const kmMat4* modelview, const kmMat4* projection, kmVec2* min, kmVec2* max);
    // As of the last visit; (0, 0, 16383, 16383) before the first.
    const CCRect& GetVisibleWorldRect() const { return m_obVisibleWorldRect; }

    // ----- per frame
    void visit() override;
    // The camera's box from the current matrices.
    void updateCameraSAP();
    // Settles the pairs and stamps the nodes the camera touches.
    void updateVisibleNodesInSAP();
    void resetSap() override {}

    // ----- picking
    void IntersectQuery(float x, float y, IntersectResult& result, int mask);
    // Nodes of the culling set whose boxes overlap a world box, the pixel
    // test made at the box's minimum corner; visibility is not looked at.
    void IntersectQueryByAABB(kmAABB box, int mask, IntersectResult& result);

private:
    SweepAndPrune::ArraySAP m_sap;
    CCCamera* m_pOwnCamera;    // owned
    CCCamera* m_pSceneCamera;  // in use; not retained
    unsigned int m_uCameraHandle;
    CCRect m_obVisibleWorldRect;
};

}  // namespace kite
