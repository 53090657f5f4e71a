// CCNode: the base of everything that is drawn.
//
// A tree of reference-counted nodes, each with a local transform, a z-order,
// children (retained, drawn in ascending z-order, ties in order of arrival),
// running actions and scheduled callbacks (through the director's action
// manager and scheduler), and script events. On top of a plain scene-graph
// node it carries:
//
//   cached transforms   node-to-parent, its inverse and node-to-world, each
//                       behind a dirty flag; the world-dirty mark descends a
//                       subtree once and stops at nodes already marked, so a
//                       still node costs no matrix work per frame.
//   snapping            the translation is snapped to whole units,
//                       ceil(t - 0.0001), so sprites land on whole pixels.
//   culling             a node may sit in a sweep-and-prune set (the game
//                       scene's); it then draws only in frames whose number
//                       it was stamped with (the camera touched its box), and
//                       a culled node skips its whole subtree.
//   dynamic z-order     a z-order computed from the position during the
//                       parent's visit (higher on screen draws earlier).
//   bones               a node may follow another (its bone parent): it is
//                       placed anew whenever the bone parent changes.
//   tint, picking       gray and red tinting and opacity of a subtree, pick
//                       data, custom and extended boxes.
//
// Assertions never stop the program: they log "assertion failed:(cond) msg"
// and the operation goes on, except where a null argument would be used.
//
// Main thread only: the node, its caches, s_globalOrderOfArrival and the
// script calls are used from the frame loop and the script bindings.
#pragma once

#include <map>

#include "kite/CCScheduler.h"
#include "kite/cocoa/CCAffineTransform.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"
#include "kite/kazmath/aabb.h"
#include "kite/kazmath/mat4.h"

namespace kite {

class CCArray;
class CCCamera;
class CCGridBase;
class CCGLProgram;
class CCActionManager;
class CCAction;
class CCTouch;
namespace SweepAndPrune {
class ArraySAP;
}

enum {
    kCCNodeTagInvalid = -1,
};

// The node events sent to the script engine.
enum {
    kCCNodeOnEnter = 0,
    kCCNodeOnExit = 1,
    kCCNodeOnEnterTransitionDidFinish = 2,
    kCCNodeOnExitTransitionDidStart = 3,
    kCCNodeOnCleanup = 4,
};

// How an attached node's position is computed from its bone parent. Odd
// values and values outside 0..8 act as kCCBoneModeDefault.
enum {
    kCCBoneModeDefault = 0,  // the bone position
    kCCBoneModeBottom = 2,
    kCCBoneModeLeft = 4,
    kCCBoneModeRigth = 6,
    kCCBoneModeTop = 8,      // the top centre of a sprite bone parent's image
};

// When an attached node takes the computed position.
enum {
    kCCBoneTypeDym = 0,         // at every change of the bone parent
    kCCBoneTypeManualOnce = 1,  // once, then bone placement is switched off
    kCCBoneTypeManual = 2,      // when the bone parent allows it
};

class CCNode : public CCObject {
public:
    static const char* const TypeName;

    CCNode();
    ~CCNode() override;

    static CCNode* create();
    static CCNode* node() { return create(); }
    virtual bool init();

    const char* getTypeName() const { return m_pszTypeName; }
    // "<CCNode | Tag = %d>", from an autoreleased string.
    const char* description();

    // Copies tag, anchor handling, size, anchor, position, visibility,
    // z-order, program, rotations, scales, vertex z and skews onto `into` (a
    // new node when null). Children, actions, schedules, bones, pick data and
    // the culling set are not copied.
    CCObject* clone(CCObject* into) override;
    // Does nothing; a node scheduled for updates overrides it.
    void update(float dt) override;

    // ----- virtual operations, in slot order
    // Widens the world box (GetAABB): low toward smaller x and y, high toward
    // larger.
    virtual void SetExtendAABB(const CCPoint& low, const CCPoint& high);
    virtual int getZOrder() const { return m_nZOrder; }
    // Reorders in the parent when z differs.
    virtual void setZOrder(int z);
    virtual float getVertexZ() const { return m_fVertexZ; }
    virtual void setVertexZ(float z) { m_fVertexZ = z; }
    virtual float getScaleX() const { return m_fScaleX; }
    // Changes of 0.001 or less are ignored.
    virtual void setScaleX(float scaleX);
    virtual float getScaleY() const { return m_fScaleY; }
    virtual void setScaleY(float scaleY);
    virtual const CCPoint& getPosition() const { return m_obPosition; }
    // Ignored within 0.000001 per coordinate.
    virtual void setPosition(const CCPoint& position);
    virtual float getSkewX() const { return m_fSkewX; }
    virtual void setSkewX(float skewX);
    virtual float getSkewY() const { return m_fSkewY; }
    virtual void setSkewY(float skewY);
    // May be null.
    virtual CCArray* getChildren() { return m_pChildren; }
    // Made on first use; owned.
    virtual CCCamera* getCamera();
    virtual CCGridBase* getGrid() { return m_pGrid; }
    virtual void setGrid(CCGridBase* grid);
    virtual int getTag() const { return m_nTag; }
    virtual void setTag(int tag) { m_nTag = tag; }
    virtual void* getUserData() { return m_pUserData; }
    virtual void setUserData(void* userData) { m_pUserData = userData; }
    virtual CCObject* getUserObject() { return m_pUserObject; }
    virtual void setUserObject(CCObject* userObject);
    virtual CCGLProgram* getShaderProgram() { return m_pShaderProgram; }
    virtual void setShaderProgram(CCGLProgram* program);
    virtual unsigned int getOrderOfArrival() const { return m_uOrderOfArrival; }
    virtual void setOrderOfArrival(unsigned int order) { m_uOrderOfArrival = order; }
    virtual int getGLServerState() const { return m_eGLServerState; }
    virtual void setGLServerState(int state) { m_eGLServerState = state; }
    virtual CCActionManager* getActionManager() { return m_pActionManager; }
    // Stops the node's actions first.
    virtual void setActionManager(CCActionManager* actionManager);
    virtual CCScheduler* getScheduler() { return m_pScheduler; }
    // Unschedules the node's selectors first.
    virtual void setScheduler(CCScheduler* scheduler);
    virtual CCNode* getParent() { return m_pParent; }
    // Changes only the parent link: the primitive of a parent's own add and
    // remove, which call it just after putting the node into their children
    // array and just before taking it out. A parent that does not hold the
    // node among its children (a script's link) is not held either: its end
    // clears the link. Such a parent that the node draws (the node itself, a
    // descendant, or a node drawn through kept links) is refused with a log
    // line; every walk up the tree would run forever. Scripts reach
    // setParentLink instead, which keeps link and children array in step.
    virtual void setParent(CCNode* parent);
    virtual const CCPoint& getAnchorPoint() const { return m_obAnchorPoint; }
    virtual void setAnchorPoint(const CCPoint& point);
    virtual const CCPoint& getAnchorPointInPoints() const { return m_obAnchorPointInPoints; }
    virtual const CCSize& getContentSize() const { return m_obContentSize; }
    virtual void setContentSize(const CCSize& size);
    virtual bool isVisible() const { return m_bVisible; }
    virtual void setVisible(bool visible);
    // False when an ancestor is invisible.
    virtual bool hasVisibleParents();
    // The X scale of the node times its ancestors' (scripts read the
    // accumulated scale); getScaleX is the node's own.
    virtual float getScale();
    virtual void setScale(float scale);
    // Rotation X; logs when the two rotations differ.
    virtual float getRotation();
    virtual void setRotation(float rotation);
    virtual float getRotationX() const { return m_fRotationX; }
    virtual void setRotationX(float rotationX);
    virtual float getRotationY() const { return m_fRotationY; }
    virtual void setRotationY(float rotationY);
    virtual bool isRunning() const { return m_bRunning; }
    virtual bool isIgnoreAnchorPointForPosition() const { return m_bIgnoreAnchorPointForPosition; }
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Unregisters the old handler first.
    virtual void registerScriptHandler(int handler);
    virtual void unregisterScriptHandler();
    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    virtual void addChild(CCNode* child, int zOrder, int tag);
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(CCNode* child);
    virtual void removeChild(CCNode* child, bool cleanup);
    virtual void removeChildByTag(int tag);
    virtual void removeChildByTag(int tag, bool cleanup);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // The child moves behind its equal-z siblings.
    virtual void reorderChild(CCNode* child, int zOrder);
    virtual void sortAllChildren();
    virtual void cleanup();
    virtual void draw();
    virtual void visit();
    // Draws the subtree without the visibility, culling and dynamic z-order
    // gates of visit.
    virtual void forcedraw();
    virtual void updateTransform();
    virtual bool touchHitInside(CCTouch* touch);
    virtual const CCAffineTransform& nodeToParentTransform();
    virtual const CCAffineTransform& parentToNodeTransform();
    virtual const CCAffineTransform& nodeToWorldTransform();
    virtual CCAffineTransform worldToNodeTransform();
    virtual kmMat4 nodeToParentMat4();
    virtual kmMat4 nodeToWorldMat4();
    // The point the dynamic z-order is computed from: the position.
    virtual void getPosForZOrder(float* x, float* y);
    virtual void ToGray();
    virtual void UnGray();
    virtual void ToRed();
    virtual void UnRed();
    virtual void SetRecuOpacity(unsigned char opacity);
    virtual void SetBonePosition(const CCPoint& position);
    virtual void UpdateBonePosition();
    virtual void ChangePosByBoneManual(const CCPoint& position, bool keepEnabled);
    virtual void UpdateAllChildBonePos();
    virtual void SetBoneMode(int mode);
    virtual int GetBoneMode() const { return m_nBoneMode; }
    virtual void SetBoneType(int type) { m_nBoneType = type; }
    virtual int GetBoneType() const { return m_nBoneType; }
    virtual void EnableManualBoneNextUpdate(bool enable) { m_bManualBoneNextUpdate = enable; }
    // The handle (from 1, never reused) under which `node` follows this one;
    // -1 for null.
    virtual int RegisterBone(CCNode* node);
    virtual void UnRegisterBone(int handle);
    virtual void SetBoneHandle(int handle) { m_nBoneHandle = handle; }
    virtual int GetBoneHandle() const { return m_nBoneHandle; }
    virtual void SetBoneParent(CCNode* boneParent) { m_pBoneParent = boneParent; }
    virtual CCNode* GetBoneParent() { return m_pBoneParent; }
    // While false the node is not drawn; its next bone placement shows it.
    virtual void SetVisibleBeforeBoneUpdate(bool visible) { m_bVisibleBeforeBoneUpdate = visible; }
    // The custom bounding box when on, else (0, 0, content size).
    virtual CCRect getMyRect();
    virtual void setDirtyRecursive();
    virtual void ReCalPosByBoneModeTop(CCPoint& out);
    virtual void ReCalPosByBoneModeRigth(CCPoint& out);
    virtual void ReCalPosByBoneModeLeft(CCPoint& out);
    virtual void ReCalPosByBoneModeBottom(CCPoint& out);
    virtual void SetChangeBonePosEnable(bool enable) { m_bChangeBonePosEnable = enable; }
    virtual bool IsChangeBonePosEnable() const { return m_bChangeBonePosEnable; }

    // ----- tree
    // The parent link as a script sets it. A node in its parent's children
    // leaves them first, as removeFromParentAndCleanup(false) takes it out
    // (exit events, no cleanup), so that link and children array never
    // disagree: a script's setParent(nil) is that removal. The node then
    // lives until the autorelease pool drains, as a node just made does.
    // Then the link is set as setParent sets it. A parent the node draws is
    // refused with a log line before anything changes.
    void setParentLink(CCNode* parent);
    CCNode* getChildByTag(int tag);
    unsigned int getChildrenCount() const;
    // All descendants.
    unsigned int getChildrenNodeCount() const;

    // ----- z-order
    // Stores without reordering.
    void _setZOrder(int z) { m_nZOrder = z; }
    bool isUseDynamicZOrder() const { return m_bUseDynamicZOrder; }
    void setUseDynamicZOrder(bool use) { m_bUseDynamicZOrder = use; }
    // The dynamic z-order of a point: y decides (higher y, smaller z), then x.
    // Ordered for y from -16383 to 16384 and x from -16383 to 49152.
    static int DynamicZOrderFor(float x, float y);

    // ----- geometry
    CCPoint& getPositionLua() { return m_obPosition; }
    void getPosition(float* x, float* y) const;
    float getPositionX() const { return m_obPosition.x; }
    float getPositionY() const { return m_obPosition.y; }
    void setPosition(float x, float y);
    void setPositionX(float x);
    void setPositionY(float y);
    CCPoint convertToNodeSpace(const CCPoint& worldPoint);
    CCPoint convertToWorldSpace(const CCPoint& nodePoint);
    CCPoint convertToNodeSpaceAR(const CCPoint& worldPoint);
    CCPoint convertToWorldSpaceAR(const CCPoint& nodePoint);
    CCPoint convertToWindowSpace(const CCPoint& nodePoint);
    // A touch in node space: its GL location (getLocation), relative to the
    // node's origin or (AR) to its anchor point; the UI form takes the
    // touch's UI-world location. A null touch is reported and gives (0, 0).
    CCPoint convertTouchToNodeSpace(CCTouch* touch);
    CCPoint convertTouchToNodeSpaceAR(CCTouch* touch);
    CCPoint convertTouchToNodeSpaceUI(CCTouch* touch);

    // ----- transforms
    // Multiplies the node-to-parent transform onto the current matrix (and
    // locates the node's camera).
    void transform();
    // The ancestors' transform() from the root down.
    void transformAncestors();
    // Marks the node changed: transforms, boxes and bone followers.
    void needUpdate();
    // Marks the node and its subtree world-dirty; stops at marked nodes.
    void NeedParentUpdate();

    // ----- script events
    int getScriptHandler() const { return m_nScriptHandler; }

    // ----- actions
    // Added paused when the node is not running; returns the action.
    CCAction* runAction(CCAction* action);
    void stopAllActions();
    void stopAction(CCAction* action);
    void stopActionByTag(int tag);
    CCAction* getActionByTag(int tag);
    unsigned int numberOfRunningActions();

    // ----- scheduling (paused while the node is not running)
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllSelectors();
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

    // ----- picking
    int getPickType() const { return m_nPickType; }
    void setPickType(int type) { m_nPickType = type; }
    int getPickInfo() const { return m_nPickInfo; }
    void setPickInfo(int info) { m_nPickInfo = info; }
    int getPickMode() const { return m_nPickMode; }

    // ----- boxes
    void setCustomBoundingBox(bool on, const CCRect& rect);
    // True when the cached parent-space box was rebuilt.
    bool updateBounding();
    CCRect boundingBox();
    // The world rectangle of getMyRect, widened by the extension, z -0.5..0.5.
    kmAABB GetAABB();

    // ----- culling set
    // The node and its subtree join the set (a node already in one keeps it).
    void registerIntoSAP(SweepAndPrune::ArraySAP* set);
    void removeFromSAP();
    bool isInSAP() const;
    SweepAndPrune::ArraySAP* getSAP() { return m_pSAP; }
    unsigned int getSAPHandle() const { return m_uSAPHandle; }
    void setSAPVisibleFrame(unsigned int frame) { m_uSAPVisibleFrame = frame; }
    unsigned int getSAPVisibleFrame() const { return m_uSAPVisibleFrame; }

    // ----- nodes kept outside the children
    // A keeper draws, visits or enters a node it holds outside its children
    // array (a clipping node's stencil, a render texture's sprite, a
    // transition's scenes, a switch's images): such a link is recorded for
    // as long as it stands, so that no path of children and kept links
    // leads back to a node. Records that `by` keeps `drawn`; a record is
    // made and removed once per link, and `by` holds `drawn` meanwhile.
    // addChild refuses a child that draws its new parent through such
    // links, as it refuses an ancestor.
    static void addDrawLink(CCNode* drawn, CCNode* by);
    static void removeDrawLink(CCNode* drawn, CCNode* by);
    // Whether drawing `node` draws `target`: `target` is `node`, or lies
    // below it through parent links and kept links.
    static bool drawsNode(const CCNode* node, const CCNode* target);
    // The check of every setter that keeps a node outside its children:
    // false when `node` draws `keeper` (is the keeper, an ancestor of it or
    // a node that keeps one), with the log line "<setter>: the <what> draws
    // the <keeperName> itself (the node, an ancestor or a node kept by one);
    // <outcome>", the outcome by default "the <what> stays as it was".
    static bool mayKeep(const CCNode* keeper, const CCNode* node, const char* setter, const char* what,
                        const char* keeperName, const char* outcome = nullptr);
    // A keeper's slot: holds `next` (retained, recorded as kept by `keeper`)
    // and lets go of what the slot held. The setter checks with mayKeep
    // first.
    template <class T>
    static void holdKept(CCNode* keeper, T*& slot, T* next) {
        if (slot == next) return;
        if (next) {
            next->retain();
            addDrawLink(next, keeper);
        }
        if (slot) {
            removeDrawLink(slot, keeper);
            slot->release();
        }
        slot = next;
    }

    // Shared by every node; starts at 1.
    static unsigned int s_globalOrderOfArrival;

protected:
    void childrenAlloc();
    void insertChild(CCNode* child, int z);
    void detachChild(CCNode* child, bool cleanup);
    // The visit minus its gates: steps 4 to 8 (push, transform, children and
    // draw, pop), with or without the dynamic z-order pass.
    void drawSubtree(bool dynamicZOrder);
    void sendScriptEvent(int event);
    bool isStampedFor(unsigned int frame) const;
    // Whether the node is in this node's children array.
    bool holdsChild(const CCNode* child) const;
    // Takes the node off its parent's list of links (see setParent).
    void dropParentLink();

    const char* m_pszTypeName;
    float m_fRotationX;
    float m_fRotationY;
    float m_fScaleX;
    float m_fScaleY;
    float m_fVertexZ;
    CCPoint m_obPosition;
    CCPoint m_obBonePosition;
    float m_fSkewX;
    float m_fSkewY;
    CCPoint m_obAnchorPointInPoints;
    CCPoint m_obAnchorPoint;
    CCSize m_obContentSize;
    bool m_bTransformDirty;
    bool m_bInverseDirty;
    CCAffineTransform m_sTransform;
    CCAffineTransform m_sWorldTransform;
    CCAffineTransform m_sInverse;
    bool m_bWorldDirty;
    CCCamera* m_pCamera;
    CCGridBase* m_pGrid;
    int m_nZOrder;
    bool m_bUseDynamicZOrder;
    CCArray* m_pChildren;
    CCNode* m_pParent;  // not retained
    int m_nTag;
    void* m_pUserData;
    CCObject* m_pUserObject;
    CCGLProgram* m_pShaderProgram;
    int m_eGLServerState;
    unsigned int m_uOrderOfArrival;
    CCScheduler* m_pScheduler;
    CCActionManager* m_pActionManager;
    bool m_bRunning;
    bool m_bVisible;
    bool m_bIgnoreAnchorPointForPosition;
    bool m_bReorderChildDirty;
    // The parent link points at a node that does not hold this one, which
    // lists it to clear the link when it goes; and this node lists such.
    bool m_bParentLinkOnly = false;
    bool m_bHasLinkedNodes = false;
    // How many keepers hold this node outside their children (addDrawLink):
    // the ancestor walk looks their links up only where it is not 0.
    unsigned int m_uKeptBy = 0;
    int m_nScriptHandler;
    int m_eScriptType;
    SweepAndPrune::ArraySAP* m_pSAP;
    unsigned int m_uSAPHandle;
    unsigned int m_uSAPVisibleFrame;
    CCRect m_obBoundingBox;
    CCRect m_obCustomBoundingBox;
    bool m_bCustomBoundingBox;
    bool m_bBoundingBoxDirty;
    bool m_bSAPBoxDirty;
    bool m_bChangeBonePosEnable;
    bool m_bManualBoneNextUpdate;
    int m_nPickInfo;
    int m_nPickMode;
    int m_nPickType;
    int m_nBoneMode;
    int m_nBoneType;
    bool m_bVisibleBeforeBoneUpdate;
    int m_nBoneHandle;
    int m_nLastBoneHandle;
    CCNode* m_pBoneParent;               // not retained
    std::map<int, CCNode*> m_mapBones;   // not retained
    std::map<int, int> m_mapBoneActive;  // 1 while registered, 0 after
    CCPoint m_obExtendLow;
    CCPoint m_obExtendHigh;
};

}  // namespace kite
