#include "kite/base_nodes/CCNode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kite/CCCamera.h"
#include "kite/CCDirector.h"
#include "kite/actions/CCAction.h"
#include "kite/actions/CCActionManager.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCHeldObject.h"
#include "kite/cocoa/CCString.h"
#include "kite/effects/CCGrid.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCCommon.h"
#include "kite/sap/ArraySAP.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/sprite_nodes/CCSpriteBase.h"
#include "kite/touch_dispatcher/CCTouch.h"

namespace kite {

const char* const CCNode::TypeName = "CCNode";
unsigned int CCNode::s_globalOrderOfArrival = 1;

namespace {

const unsigned int kNoSAPHandle = 0xFFFFFFFFu;

// Nodes whose parent link a script set to a node that does not hold them,
// by that parent: the parent clears their links when it goes, and each
// leaves its parent's list when its link changes or it goes first.
std::unordered_map<const CCNode*, std::vector<CCNode*>>& LinkedNodes() {
    static auto* links = new std::unordered_map<const CCNode*, std::vector<CCNode*>>();
    return *links;
}

// Who draws a node outside the children: drawn node → the drawing nodes.
std::unordered_multimap<const CCNode*, const CCNode*>& DrawLinks() {
    static auto* links = new std::unordered_multimap<const CCNode*, const CCNode*>();
    return *links;
}

// The engine's assertion with the condition spelled as the message texts
// give it; answers whether it held.
bool Check(bool held, const char* condition, const char* message) {
    if (!held) CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
    return held;
}

// Whole units, except that a value within 0.0001 above a whole unit keeps
// it: float noise must not push a sprite a pixel over.
float Snap(float v) { return static_cast<float>(std::ceil(static_cast<double>(v - 0.0001f))); }

// A float to int as the conversion truncates, with values beyond int (and
// NaN, as 0) clamped instead of undefined.
int32_t TruncateToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

CCScriptEngineProtocol* ScriptEngine() { return CCScriptEngineManager::sharedManager()->getScriptEngine(); }

unsigned int CurrentFrame() { return CCDirector::sharedDirector()->getTotalFrames(); }

// The span of a child asked for ahead of its visit: a node and what a
// drawing subclass keeps after it (its vertices, its sprites).
constexpr uintptr_t kPrefetchedNodeBytes = 1024;
// Groups of more children than this (about a second-level cache of nodes)
// find them cold each frame; smaller ones keep them, and skip the prefetch.
constexpr unsigned int kPrefetchedGroupSize = 256;

// How many children ahead the passes that only read a few fields of each
// (the dynamic z-orders, the sort keys) ask for the next ones: such a step
// is far shorter than a cache miss, so one ahead would not hide it.
constexpr unsigned int kPrefetchAhead = 8;

// How many steps ahead such a pass over `count` children asks for them: a
// group small enough to stay cached is not asked for at all (the distance
// never falls inside it).
unsigned int PrefetchDistance(unsigned int count) { return count > kPrefetchedGroupSize ? kPrefetchAhead : count; }

// A large group's children are seldom in cache when the frame reaches them,
// and each visit waits on its node's fields, then on its vertices inside the
// draw call. The next child is asked for while this one draws. Forced
// inline: it runs for every child of a large group every frame.
__attribute__((always_inline)) inline void PrefetchChild(const CCArray* children, unsigned int index) {
    const unsigned int count = children->data->num;
    if (count <= kPrefetchedGroupSize || index >= count) return;
    const uintptr_t node = reinterpret_cast<uintptr_t>(children->data->arr[index]);
    for (uintptr_t offset = 0; offset < kPrefetchedNodeBytes; offset += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(node + offset));
}

// A child added or reordered changes the draw order, which numbers the
// running scene's touch handlers.
void MarkTouchOrderDirty() {
    CCScene* running = CCDirector::sharedDirector()->getRunningScene();
    if (running) running->setPriorityDirty(true);
}

bool DiffersBeyondThousandth(float oldValue, float newValue) {
    return std::fabs(static_cast<double>(oldValue) - static_cast<double>(newValue)) > static_cast<double>(0.001f);
}

template <class T>
void Replace(T*& slot, T* value) {
    if (value) value->retain();
    if (slot) slot->release();
    slot = value;
}

// Calls `step` on each child of `node` that is still its child when its turn
// comes, over a held copy: a handler the step runs may remove the child, a
// sibling or `node` itself, which must neither be freed under the walk nor
// make it skip one.
template <class Step>
void ForHeldChildren(CCNode* node, Step step) {
    CCArray* array = node->getChildren();
    if (!array || array->count() == 0) return;
    std::vector<CCNode*> children;
    children.reserve(array->count());
    for (CCObject* object : *array) {
        object->retain();
        children.push_back(static_cast<CCNode*>(object));
    }
    for (CCNode* child : children) {
        if (child->getParent() == node) step(child);
    }
    for (CCNode* child : children) child->release();
}

}  // namespace

// ------------------------------------------------------------ life

CCNode::CCNode()
    : m_pszTypeName(TypeName),
      m_fRotationX(0),
      m_fRotationY(0),
      m_fScaleX(1.0f),
      m_fScaleY(1.0f),
      m_fVertexZ(0),
      m_obPosition(0, 0),
      m_obBonePosition(0, 0),
      m_fSkewX(0),
      m_fSkewY(0),
      m_obAnchorPointInPoints(0, 0),
      m_obAnchorPoint(0, 0),
      m_obContentSize(0, 0),
      m_bTransformDirty(false),
      m_bInverseDirty(false),
      m_sTransform(CCAffineTransformIdentity),
      m_sWorldTransform(CCAffineTransformIdentity),
      m_sInverse(CCAffineTransformIdentity),
      m_bWorldDirty(false),
      m_pCamera(nullptr),
      m_pGrid(nullptr),
      m_nZOrder(0),
      m_bUseDynamicZOrder(false),
      m_pChildren(nullptr),
      m_pParent(nullptr),
      m_nTag(kCCNodeTagInvalid),
      m_pUserData(nullptr),
      m_pUserObject(nullptr),
      m_pShaderProgram(nullptr),
      m_eGLServerState(0),
      m_uOrderOfArrival(0),
      m_pScheduler(nullptr),
      m_pActionManager(nullptr),
      m_bRunning(false),
      m_bVisible(true),
      m_bIgnoreAnchorPointForPosition(false),
      m_bReorderChildDirty(false),
      m_nScriptHandler(0),
      m_eScriptType(0),
      m_pSAP(nullptr),
      m_uSAPHandle(kNoSAPHandle),
      m_uSAPVisibleFrame(0xFFFFFFFFu),
      m_obBoundingBox(0, 0, 0, 0),
      m_obCustomBoundingBox(0, 0, 0, 0),
      m_bCustomBoundingBox(false),
      m_bBoundingBoxDirty(false),
      m_bSAPBoxDirty(false),
      m_bChangeBonePosEnable(true),
      m_bManualBoneNextUpdate(false),
      m_nPickInfo(0),
      m_nPickMode(0),
      m_nPickType(0),
      m_nBoneMode(kCCBoneModeDefault),
      m_nBoneType(kCCBoneTypeDym),
      m_bVisibleBeforeBoneUpdate(true),
      m_nBoneHandle(-1),
      m_nLastBoneHandle(0),
      m_pBoneParent(nullptr),
      m_obExtendLow(0, 0),
      m_obExtendHigh(0, 0) {
    CCDirector* director = CCDirector::sharedDirector();
    m_pScheduler = director->getScheduler();
    if (m_pScheduler) m_pScheduler->retain();
    m_pActionManager = director->getActionManager();
    if (m_pActionManager) m_pActionManager->retain();
    // Taken once: a node built before the script engine was installed never
    // sends script events.
    CCScriptEngineProtocol* engine = ScriptEngine();
    m_eScriptType = engine ? engine->getScriptType() : 0;
}

CCNode::~CCNode() {
    cleanup();
    unregisterScriptHandler();
    for (auto& entry : m_mapBones) {
        if (m_mapBoneActive[entry.first] != 0 && entry.second) UnRegisterBone(entry.second->GetBoneHandle());
    }
    if (m_pBoneParent) m_pBoneParent->UnRegisterBone(m_nBoneHandle);
    if (m_pActionManager) m_pActionManager->release();
    if (m_pScheduler) m_pScheduler->release();
    if (m_pCamera) m_pCamera->release();
    if (m_pGrid) m_pGrid->release();
    if (m_pShaderProgram) m_pShaderProgram->release();
    if (m_pUserObject) m_pUserObject->release();
    if (m_bParentLinkOnly) dropParentLink();
    if (m_bHasLinkedNodes) {
        auto entry = LinkedNodes().find(this);
        if (entry != LinkedNodes().end()) {
            for (CCNode* node : entry->second) {
                node->m_pParent = nullptr;
                node->m_bParentLinkOnly = false;
            }
            LinkedNodes().erase(entry);
        }
    }
    if (m_pChildren) {
        // A child whose link a script moved elsewhere keeps that link.
        for (CCObject* object : *m_pChildren) {
            CCNode* child = static_cast<CCNode*>(object);
            if (child->m_pParent == this) child->m_pParent = nullptr;
        }
        m_pChildren->release();
    }
}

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

const char* CCNode::description() {
    return CCString::createWithFormat("<CCNode | Tag = %d>", m_nTag)->getCString();
}

CCObject* CCNode::clone(CCObject* into) {
    CCNode* copy = into ? dynamic_cast<CCNode*>(into) : CCNode::create();
    if (!Check(copy != nullptr, "pCopy", "CCNode::clone needs a node to copy into")) return nullptr;
    CCObject::clone(copy);
    copy->m_nTag = m_nTag;
    copy->ignoreAnchorPointForPosition(m_bIgnoreAnchorPointForPosition);
    copy->setContentSize(m_obContentSize);
    copy->setAnchorPoint(m_obAnchorPoint);
    copy->setPosition(m_obPosition);
    copy->setVisible(m_bVisible);
    copy->m_nZOrder = m_nZOrder;
    copy->setShaderProgram(m_pShaderProgram);
    // Field by field: getScale is the accumulated scale and getRotation only
    // rotation X, so going through them would copy the wrong values.
    copy->m_fRotationX = m_fRotationX;
    copy->m_fRotationY = m_fRotationY;
    copy->m_fScaleX = m_fScaleX;
    copy->m_fScaleY = m_fScaleY;
    copy->needUpdate();
    copy->setVertexZ(m_fVertexZ);
    copy->setSkewX(m_fSkewX);
    copy->setSkewY(m_fSkewY);
    return copy;
}

void CCNode::update(float) {}

// ------------------------------------------------------------ simple setters

void CCNode::SetExtendAABB(const CCPoint& low, const CCPoint& high) {
    m_obExtendLow.setPoint(low.x, low.y);
    m_obExtendHigh.setPoint(high.x, high.y);
    // The culling box depends on it.
    m_bSAPBoxDirty = true;
}

void CCNode::setZOrder(int z) {
    if (z == m_nZOrder) return;
    m_nZOrder = z;
    if (m_pParent) m_pParent->reorderChild(this, z);
}

void CCNode::setScaleX(float scaleX) {
    if (!DiffersBeyondThousandth(m_fScaleX, scaleX)) return;
    m_fScaleX = scaleX;
    needUpdate();
}

void CCNode::setScaleY(float scaleY) {
    if (!DiffersBeyondThousandth(m_fScaleY, scaleY)) return;
    m_fScaleY = scaleY;
    needUpdate();
}

void CCNode::setRotationX(float rotationX) {
    if (!DiffersBeyondThousandth(m_fRotationX, rotationX)) return;
    m_fRotationX = rotationX;
    needUpdate();
}

void CCNode::setRotationY(float rotationY) {
    if (!DiffersBeyondThousandth(m_fRotationY, rotationY)) return;
    m_fRotationY = rotationY;
    needUpdate();
}

void CCNode::setScale(float scale) {
    m_fScaleX = m_fScaleY = scale;
    needUpdate();
}

void CCNode::setRotation(float rotation) {
    m_fRotationX = m_fRotationY = rotation;
    needUpdate();
}

void CCNode::setSkewX(float skewX) {
    m_fSkewX = skewX;
    needUpdate();
}

void CCNode::setSkewY(float skewY) {
    m_fSkewY = skewY;
    needUpdate();
}

void CCNode::setPosition(const CCPoint& position) {
    if (position.equals(m_obPosition, 0.000001f)) return;
    m_obPosition.setPoint(position.x, position.y);
    needUpdate();
}

void CCNode::setPosition(float x, float y) { setPosition(CCPoint(x, y)); }

void CCNode::setPositionX(float x) { setPosition(CCPoint(x, m_obPosition.y)); }

void CCNode::setPositionY(float y) { setPosition(CCPoint(m_obPosition.x, y)); }

void CCNode::getPosition(float* x, float* y) const {
    *x = m_obPosition.x;
    *y = m_obPosition.y;
}

void CCNode::setAnchorPoint(const CCPoint& point) {
    if (point.equals(m_obAnchorPoint, 0.000001f)) return;
    m_obAnchorPoint.setPoint(point.x, point.y);
    m_obAnchorPointInPoints.setPoint(m_obContentSize.width * point.x, m_obContentSize.height * point.y);
    needUpdate();
}

void CCNode::setContentSize(const CCSize& size) {
    if (size.equals(m_obContentSize)) return;
    m_obContentSize.setSize(size.width, size.height);
    m_obAnchorPointInPoints.setPoint(size.width * m_obAnchorPoint.x, size.height * m_obAnchorPoint.y);
    needUpdate();
}

void CCNode::ignoreAnchorPointForPosition(bool ignore) {
    if (ignore == m_bIgnoreAnchorPointForPosition) return;
    m_bIgnoreAnchorPointForPosition = ignore;
    needUpdate();
}

void CCNode::setVisible(bool visible) {
    m_bVisible = visible;
    setDirtyRecursive();
}

bool CCNode::hasVisibleParents() {
    for (CCNode* p = m_pParent; p; p = p->m_pParent)
        if (!p->isVisible()) return false;
    return true;
}

float CCNode::getScale() { return m_fScaleX * (m_pParent ? m_pParent->getScale() : 1.0f); }

float CCNode::getRotation() {
    Check(m_fRotationX == m_fRotationY, "m_fRotationX == m_fRotationY",
          "CCNode#rotation. RotationX != RotationY. Don't know which one to return");
    return m_fRotationX;
}

CCCamera* CCNode::getCamera() {
    if (!m_pCamera) m_pCamera = new CCCamera();
    return m_pCamera;
}

void CCNode::setGrid(CCGridBase* grid) { Replace(m_pGrid, grid); }

void CCNode::setUserObject(CCObject* userObject) { Replace(m_pUserObject, userObject); }

void CCNode::setShaderProgram(CCGLProgram* program) { Replace(m_pShaderProgram, program); }

void CCNode::setParent(CCNode* parent) {
    if (parent == m_pParent) return;
    const bool held = parent && parent->holdsChild(this);
    // A parent that holds the node checked it when it took it (addChild);
    // a link to one that does not is checked here, kept links included.
    if (parent && !held && drawsNode(this, parent)) {
        CCLog(kLogError, "CCNode::setParent: a node can't be its own ancestor; the parent stays as it was");
        return;
    }
    if (m_bParentLinkOnly) dropParentLink();
    m_pParent = parent;
    if (parent && !held) {
        LinkedNodes()[parent].push_back(this);
        parent->m_bHasLinkedNodes = true;
        m_bParentLinkOnly = true;
    }
    needUpdate();
}

void CCNode::setParentLink(CCNode* parent) {
    if (parent == m_pParent) return;
    if (parent && drawsNode(this, parent)) {
        CCLog(kLogError, "CCNode::setParent: a node can't be its own ancestor; the parent stays as it was");
        return;
    }
    if (m_pParent && m_pParent->holdsChild(this)) {
        // The array may hold the node's last reference: the node lives on
        // until the pool drains, as a node just made does, so the script
        // can still add it somewhere.
        retain();
        autorelease();
        m_pParent->removeChild(this, false);
        if (m_pParent) {
            // An exit handler placed the node somewhere else meanwhile, or the
            // parent would not let it go: that place stands.
            CCLog(kLogError,
                  "CCNode::setParent: the node is still a child of a node after leaving its parent; the parent "
                  "stays as it was");
            return;
        }
        // Checked again by setParent: the handlers may have moved the new
        // parent below the node.
    }
    setParent(parent);
}

void CCNode::addDrawLink(CCNode* drawn, CCNode* by) {
    if (!drawn || !by) return;
    DrawLinks().emplace(drawn, by);
    ++drawn->m_uKeptBy;
}

void CCNode::removeDrawLink(CCNode* drawn, CCNode* by) {
    auto range = DrawLinks().equal_range(drawn);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == by) {
            DrawLinks().erase(it);
            --drawn->m_uKeptBy;
            return;
        }
    }
}

bool CCNode::drawsNode(const CCNode* node, const CCNode* target) {
    if (!node || !target) return false;
    // Up each parent chain from the target, branching to the keepers of a
    // kept node on the way; a keeper is walked from once, however many
    // chains reach it. A chain without kept nodes is one plain walk.
    std::vector<const CCNode*> pending;
    std::unordered_set<const CCNode*> followed;
    const CCNode* start = target;
    for (;;) {
        for (const CCNode* p = start; p; p = p->m_pParent) {
            if (p == node) return true;
            if (p->m_uKeptBy == 0) continue;
            auto range = DrawLinks().equal_range(p);
            for (auto it = range.first; it != range.second; ++it)
                if (followed.insert(it->second).second) pending.push_back(it->second);
        }
        if (pending.empty()) return false;
        start = pending.back();
        pending.pop_back();
    }
}

bool CCNode::mayKeep(const CCNode* keeper, const CCNode* node, const char* setter, const char* what,
                     const char* keeperName, const char* outcome) {
    if (!node || !drawsNode(node, keeper)) return true;
    if (outcome) {
        CCLog(kLogError, "%s: the %s draws the %s itself (the node, an ancestor or a node kept by one); %s", setter,
              what, keeperName, outcome);
    } else {
        CCLog(kLogError,
              "%s: the %s draws the %s itself (the node, an ancestor or a node kept by one); the %s stays as it was",
              setter, what, keeperName, what);
    }
    return false;
}

bool CCNode::holdsChild(const CCNode* child) const {
    if (!m_pChildren || m_pChildren->count() == 0) return false;
    // addChild has just appended it: the common case costs one look.
    CCNode* node = const_cast<CCNode*>(child);
    return m_pChildren->lastObject() == node || m_pChildren->containsObject(node);
}

void CCNode::dropParentLink() {
    m_bParentLinkOnly = false;
    auto entry = LinkedNodes().find(m_pParent);
    if (entry == LinkedNodes().end()) return;
    std::vector<CCNode*>& nodes = entry->second;
    nodes.erase(std::remove(nodes.begin(), nodes.end(), this), nodes.end());
    if (nodes.empty()) {
        m_pParent->m_bHasLinkedNodes = false;
        LinkedNodes().erase(entry);
    }
}

void CCNode::setDirtyRecursive() {
    if (!m_pChildren) return;
    for (CCObject* child : *m_pChildren) static_cast<CCNode*>(child)->setDirtyRecursive();
}

// ------------------------------------------------------------ tree

void CCNode::childrenAlloc() {
    m_pChildren = CCArray::createWithCapacity(4);
    m_pChildren->retain();
}

void CCNode::addChild(CCNode* child) {
    if (!Check(child != nullptr, "child != NULL", "Argument must be non-nil")) return;
    addChild(child, child->m_nZOrder, child->m_nTag);
}

void CCNode::addChild(CCNode* child, int zOrder) {
    if (!Check(child != nullptr, "child != NULL", "Argument must be non-nil")) return;
    addChild(child, zOrder, child->m_nTag);
}

void CCNode::addChild(CCNode* child, int zOrder, int tag) {
    if (!Check(child != nullptr, "child != NULL", "Argument must be non-nil")) return;
    // Adding a child twice would leave it in two children arrays with one
    // parent, and removing it from one would corrupt the other.
    if (!Check(child->m_pParent == nullptr, "child->m_pParent == NULL",
               "child already added. It can't be added again"))
        return;
    // A node under itself would make every walk of the tree endless.
    if (!Check(!drawsNode(child, this), "child is not an ancestor", "a node can't be added under itself")) return;
    if (!m_pChildren) childrenAlloc();
    insertChild(child, zOrder);
    child->m_nTag = tag;
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    if (m_bRunning) {
        // The child's enter handlers may remove the child or this node, and
        // the tree may be the last owner of either: both are held until the
        // entry is done, and a child that left meanwhile gets no finish.
        const CCScopedHold<CCObject> self(this);
        const CCScopedHold<CCObject> held(child);
        child->onEnter();
        if (child->getParent() == this && child->isRunning()) child->onEnterTransitionDidFinish();
    }
}

void CCNode::insertChild(CCNode* child, int z) {
    m_bReorderChildDirty = true;
    MarkTouchOrderDirty();
    m_pChildren->addObject(child);
    child->_setZOrder(z);
}

void CCNode::reorderChild(CCNode* child, int zOrder) {
    if (!Check(child != nullptr, "child != NULL", "Child must be non-nil")) return;
    m_bReorderChildDirty = true;
    MarkTouchOrderDirty();
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_setZOrder(zOrder);
}

// Stable insertion sort on (z-order, order of arrival): the array is nearly
// sorted between frames, so this is close to one pass. The keys are read
// from the children once, into one packed array sorted beside their
// pointers: comparing the nodes themselves, scattered over the heap, would
// read every node at each step of the sort.
//
//   key = (z with its sign bit flipped) << 32 | order of arrival
//
// so that unsigned order on the key is the order on (z, arrival).
void CCNode::sortAllChildren() {
    if (!m_bReorderChildDirty || !m_pChildren) return;
    struct Entry {
        uint64_t key;
        CCObject* node;
    };
    // The scratch keeps its room between frames; nothing called from here
    // sorts again.
    static thread_local std::vector<Entry> entries;
    CCObject** items = m_pChildren->data->arr;
    const int count = static_cast<int>(m_pChildren->count());
    entries.resize(static_cast<size_t>(count));
    // Both keys share a cache line of the node.
    const int ahead = static_cast<int>(PrefetchDistance(static_cast<unsigned int>(count)));
    for (int i = 0; i < count; ++i) {
        if (i + ahead < count) __builtin_prefetch(&static_cast<CCNode*>(items[i + ahead])->m_nZOrder);
        const CCNode* node = static_cast<CCNode*>(items[i]);
        entries[i].key = (uint64_t{static_cast<uint32_t>(node->m_nZOrder) ^ 0x80000000u} << 32) |
                         node->m_uOrderOfArrival;
        entries[i].node = items[i];
    }
    auto before = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    // Insertion sort: a frame's few reorders cost a pass. Many nodes changing
    // their order at once (a crowd sorted by y, all moving) would cost the
    // square of their number; past a budget of shifts, a stable sort finishes
    // the job. Insertion sort is stable too, so both give one order.
    long budget = 8L * count + 64;
    bool moved = false;
    for (int i = 1; i < count; ++i) {
        const Entry moving = entries[i];
        int j = i - 1;
        while (j >= 0 && before(moving, entries[j])) {
            entries[j + 1] = entries[j];
            --j;
        }
        if (j + 1 == i) continue;
        entries[j + 1] = moving;
        moved = true;
        budget -= i - 1 - j;
        if (budget < 0) {
            std::stable_sort(entries.begin(), entries.end(), before);
            break;
        }
    }
    if (moved)
        for (int i = 0; i < count; ++i) items[i] = entries[i].node;
    m_bReorderChildDirty = false;
}

void CCNode::removeFromParent() { removeFromParentAndCleanup(true); }

void CCNode::removeFromParentAndCleanup(bool cleanup) {
    if (m_pParent) m_pParent->removeChild(this, cleanup);
}

void CCNode::removeChild(CCNode* child) { removeChild(child, true); }

void CCNode::removeChild(CCNode* child, bool cleanup) {
    if (!Check(child != nullptr, "child != NULL", "Argument must be non-nil")) return;
    if (m_pChildren && m_pChildren->containsObject(child)) detachChild(child, cleanup);
}

void CCNode::detachChild(CCNode* child, bool cleanup) {
    // A child's exit handler may remove the child itself, a sibling or this
    // node, and the scene may be the only owner of any of them: both stay
    // alive until the removal is done with them. A child that left while its
    // exit ran (removed by its own handler) is not detached a second time,
    // and a child that is no longer running gets no second exit.
    const CCScopedHold<CCObject> self(this);
    const CCScopedHold<CCObject> held(child);
    if (child->isRunning()) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (child->getParent() == this) {
        if (cleanup) child->cleanup();
        child->setParent(nullptr);
        m_pChildren->removeObject(child);
    }
}

void CCNode::removeChildByTag(int tag) { removeChildByTag(tag, true); }

void CCNode::removeChildByTag(int tag, bool cleanup) {
    Check(tag != kCCNodeTagInvalid, "tag != kCCNodeTagInvalid", "Invalid tag");
    if (!m_pChildren) return;
    for (CCObject* object : *m_pChildren) {
        CCNode* child = static_cast<CCNode*>(object);
        if (child->m_nTag == tag) {
            detachChild(child, cleanup);
            return;
        }
    }
}

void CCNode::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void CCNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (!m_pChildren || m_pChildren->count() == 0) return;
    // Walked over a held copy: exit handlers may remove children (or this
    // node) while the walk runs. A child one of them already removed is
    // skipped; one a handler added stays.
    const CCScopedHold<CCObject> self(this);
    ForHeldChildren(this, [this, cleanup](CCNode* child) {
        if (child->isRunning()) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (child->getParent() != this) return;
        if (cleanup) child->cleanup();
        child->setParent(nullptr);
    });
    unsigned int staying = 0;
    for (CCObject* object : *m_pChildren)
        if (static_cast<CCNode*>(object)->getParent() == this) ++staying;
    if (staying == 0) {
        m_pChildren->removeAllObjects();
    } else {
        for (unsigned int i = m_pChildren->count(); i-- > 0;)
            if (static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->getParent() != this)
                m_pChildren->removeObjectAtIndex(i);
    }
}

CCNode* CCNode::getChildByTag(int tag) {
    Check(tag != kCCNodeTagInvalid, "aTag != kCCNodeTagInvalid", "Invalid tag");
    if (!m_pChildren) return nullptr;
    for (CCObject* object : *m_pChildren) {
        CCNode* child = static_cast<CCNode*>(object);
        if (child->m_nTag == tag) return child;
    }
    return nullptr;
}

unsigned int CCNode::getChildrenCount() const { return m_pChildren ? m_pChildren->count() : 0; }

unsigned int CCNode::getChildrenNodeCount() const {
    unsigned int count = 0;
    if (!m_pChildren) return 0;
    for (CCObject* child : *m_pChildren) count += 1 + static_cast<CCNode*>(child)->getChildrenNodeCount();
    return count;
}

// ------------------------------------------------------------ z-order

//   z = ((0xFFFF - (y + 0x3FFF)) << 16) | (x + 0x3FFF)
// y in the high half (higher y, smaller z: farther up the screen draws
// first), x in the low half. Worked in unsigned 32 bits, where the shift is
// defined; for y up to 16384 the top bit is set and z is negative.
int CCNode::DynamicZOrderFor(float x, float y) {
    const uint32_t high = 0xFFFFu - (static_cast<uint32_t>(TruncateToInt(y)) + 0x3FFFu);
    const uint32_t low = static_cast<uint32_t>(TruncateToInt(x)) + 0x3FFFu;
    return static_cast<int>((high << 16) | low);
}

void CCNode::getPosForZOrder(float* x, float* y) {
    *x = m_obPosition.x;
    *y = m_obPosition.y;
}

// ------------------------------------------------------------ transforms

void CCNode::needUpdate() {
    m_bTransformDirty = true;
    m_bInverseDirty = true;
    NeedParentUpdate();
    m_bBoundingBoxDirty = true;
    m_bSAPBoxDirty = true;
    UpdateAllChildBonePos();
}

// A marked node's subtree is already marked: the descent stops there.
void CCNode::NeedParentUpdate() {
    if (m_bWorldDirty) return;
    m_bWorldDirty = true;
    if (!m_pChildren) return;
    for (CCObject* child : *m_pChildren) static_cast<CCNode*>(child)->NeedParentUpdate();
}

const CCAffineTransform& CCNode::nodeToParentTransform() {
    if (!m_bTransformDirty) return m_sTransform;

    float x = m_obPosition.x;
    float y = m_obPosition.y;
    const float ax = m_obAnchorPointInPoints.x;
    const float ay = m_obAnchorPointInPoints.y;
    if (m_bIgnoreAnchorPointForPosition) {
        x += ax;
        y += ay;
    }
    float cx = 1, sx = 0, cy = 1, sy = 0;
    if (m_fRotationX != 0 || m_fRotationY != 0) {
        const float rx = -m_fRotationX * 0.017453292f;
        const float ry = -m_fRotationY * 0.017453292f;
        cx = std::cos(rx);
        sx = std::sin(rx);
        cy = std::cos(ry);
        sy = std::sin(ry);
    }
    const bool skewed = m_fSkewX != 0 || m_fSkewY != 0;
    const bool anchored = !m_obAnchorPointInPoints.equals(CCPointZero, 0.000001f);
    // Without skew the anchor folds into the translation.
    if (!skewed && anchored) {
        x += cy * -ax * m_fScaleX + -sx * -ay * m_fScaleY;
        y += sy * -ax * m_fScaleX + cx * -ay * m_fScaleY;
    }
    m_sTransform = CCAffineTransformMake(cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY, cx * m_fScaleY, Snap(x),
                                         Snap(y));
    if (skewed) {
        const float toRadians = static_cast<float>(M_PI / 180.0);
        const CCAffineTransform skew =
            CCAffineTransformMake(1.0f, std::tan(m_fSkewY * toRadians), std::tan(m_fSkewX * toRadians), 1.0f, 0, 0);
        m_sTransform = CCAffineTransformConcat(skew, m_sTransform);
        if (anchored) m_sTransform = CCAffineTransformTranslate(m_sTransform, -Snap(ax), -Snap(ay));
    }
    m_bTransformDirty = false;
    return m_sTransform;
}

const CCAffineTransform& CCNode::parentToNodeTransform() {
    if (m_bInverseDirty) {
        m_sInverse = CCAffineTransformInvert(nodeToParentTransform());
        m_bInverseDirty = false;
    }
    return m_sInverse;
}

const CCAffineTransform& CCNode::nodeToWorldTransform() {
    nodeToParentTransform();
    if (m_bWorldDirty) {
        m_sWorldTransform =
            m_pParent ? CCAffineTransformConcat(m_sTransform, m_pParent->nodeToWorldTransform()) : m_sTransform;
        m_bWorldDirty = false;
    }
    return m_sWorldTransform;
}

CCAffineTransform CCNode::worldToNodeTransform() { return CCAffineTransformInvert(nodeToWorldTransform()); }

namespace {
kmMat4 Mat4Of(const CCAffineTransform& t, float z) {
    kmMat4 m;
    for (float& v : m.mat) v = 0;
    m.mat[0] = t.a;
    m.mat[1] = t.b;
    m.mat[4] = t.c;
    m.mat[5] = t.d;
    m.mat[10] = 1;
    m.mat[12] = t.tx;
    m.mat[13] = t.ty;
    m.mat[14] = z;
    m.mat[15] = 1;
    return m;
}
}  // namespace

kmMat4 CCNode::nodeToParentMat4() { return Mat4Of(nodeToParentTransform(), m_fVertexZ); }

kmMat4 CCNode::nodeToWorldMat4() { return Mat4Of(nodeToWorldTransform(), m_fVertexZ); }

CCPoint CCNode::convertToNodeSpace(const CCPoint& worldPoint) {
    return CCPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

CCPoint CCNode::convertToWorldSpace(const CCPoint& nodePoint) {
    return CCPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

CCPoint CCNode::convertToNodeSpaceAR(const CCPoint& worldPoint) {
    return convertToNodeSpace(worldPoint) - m_obAnchorPointInPoints;
}

CCPoint CCNode::convertToWorldSpaceAR(const CCPoint& nodePoint) {
    return convertToWorldSpace(nodePoint + m_obAnchorPointInPoints);
}

CCPoint CCNode::convertToWindowSpace(const CCPoint& nodePoint) {
    return CCDirector::sharedDirector()->convertToUI(convertToWorldSpace(nodePoint));
}

CCPoint CCNode::convertTouchToNodeSpace(CCTouch* touch) {
    if (!Check(touch != nullptr, "touch != NULL", "convertTouchToNodeSpace needs a touch")) return CCPointZero;
    return convertToNodeSpace(touch->getLocation());
}

CCPoint CCNode::convertTouchToNodeSpaceAR(CCTouch* touch) {
    if (!Check(touch != nullptr, "touch != NULL", "convertTouchToNodeSpaceAR needs a touch")) return CCPointZero;
    return convertToNodeSpaceAR(touch->getLocation());
}

CCPoint CCNode::convertTouchToNodeSpaceUI(CCTouch* touch) {
    if (!Check(touch != nullptr, "touch != NULL", "convertTouchToNodeSpaceUI needs a touch")) return CCPointZero;
    return convertToNodeSpace(touch->getLocationUI());
}

void CCNode::transform() {
    const kmMat4 m = nodeToParentMat4();
    kmGLMultMatrix(&m);
    if (m_pCamera && !(m_pGrid && m_pGrid->isActive())) {
        const float ax = m_obAnchorPointInPoints.x;
        const float ay = m_obAnchorPointInPoints.y;
        const bool translate = ax != 0 || ay != 0;
        if (translate) kmGLTranslatef(Snap(ax), Snap(ay), 0);
        m_pCamera->locate();
        if (translate) kmGLTranslatef(Snap(-ax), Snap(-ay), 0);
    }
}

void CCNode::transformAncestors() {
    if (!m_pParent) return;
    m_pParent->transformAncestors();
    m_pParent->transform();
}

void CCNode::updateTransform() {
    if (!m_pChildren) return;
    for (CCObject* child : *m_pChildren) static_cast<CCNode*>(child)->updateTransform();
}

// ------------------------------------------------------------ drawing

void CCNode::draw() {}

bool CCNode::isStampedFor(unsigned int frame) const { return !isInSAP() || m_uSAPVisibleFrame == frame; }

void CCNode::visit() {
    if (!m_bVisible || !m_bVisibleBeforeBoneUpdate) return;
    if (isInSAP() && (m_bWorldDirty || m_bSAPBoxDirty)) {
        // Asked for before the box is worked out, which takes about as
        // long as a miss.
        m_pSAP->PrefetchBox(m_uSAPHandle);
        const kmAABB box = GetAABB();
        m_pSAP->UpdateObject(m_uSAPHandle, box);
        m_bSAPBoxDirty = false;
    }
    // The camera did not touch the box this frame: the subtree is culled
    // before any matrix work.
    if (isInSAP() && m_uSAPVisibleFrame != CurrentFrame()) return;
    drawSubtree(true);
}

void CCNode::forcedraw() { drawSubtree(false); }

void CCNode::drawSubtree(bool dynamicZOrder) {
    kmGLPushMatrix();
    if (m_pGrid && m_pGrid->isActive()) m_pGrid->beforeDraw();
    transform();
    if (m_pChildren && m_pChildren->count() > 0) {
        if (dynamicZOrder) {
            const unsigned int frame = CurrentFrame();
            // A pass over every child before the sort and the visits: in a
            // large group the children are cold, and each step reads only
            // a few of their fields (its class, position, z-order and
            // culling stamp), so those of a child some steps ahead are
            // asked for while this one is read.
            CCObject** items = m_pChildren->data->arr;
            const unsigned int count = m_pChildren->data->num;
            const unsigned int ahead = PrefetchDistance(count);
            for (unsigned int k = 0; k < count; ++k) {
                if (k + ahead < count) {
                    const CCNode* next = static_cast<CCNode*>(items[k + ahead]);
                    __builtin_prefetch(next);
                    __builtin_prefetch(&next->m_obPosition.y);
                    __builtin_prefetch(&next->m_nZOrder);
                    __builtin_prefetch(&next->m_uSAPVisibleFrame);
                }
                CCNode* child = static_cast<CCNode*>(items[k]);
                if (!child->m_bUseDynamicZOrder || !child->isStampedFor(frame)) continue;
                float x, y;
                child->getPosForZOrder(&x, &y);
                child->setZOrder(DynamicZOrderFor(x, y));
            }
        }
        sortAllChildren();
        // Counted afresh on each step: a child's visit may change the array.
        unsigned int i = 0;
        for (; i < m_pChildren->count(); ++i) {
            CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
            if (child->m_nZOrder >= 0) break;
            PrefetchChild(m_pChildren, i + 1);
            child->visit();
        }
        draw();
        for (; i < m_pChildren->count(); ++i) {
            PrefetchChild(m_pChildren, i + 1);
            static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->visit();
        }
    } else {
        draw();
    }
    m_uOrderOfArrival = 0;
    if (m_pGrid && m_pGrid->isActive()) m_pGrid->afterDraw(this);
    kmGLPopMatrix();
}

// ------------------------------------------------------------ lifecycle and script events

void CCNode::sendScriptEvent(int event) {
    CCScriptEngineProtocol* engine =
        CCScriptEngineManager::sharedManager()->getScriptEngineFor(m_nScriptHandler, "a node event");
    if (engine) engine->executeNodeEvent(this, event);
}

namespace {

void ExitChildren(CCNode* node) {
    ForHeldChildren(node, [](CCNode* child) {
        if (child->isRunning()) child->onExit();
    });
}

}  // namespace

void CCNode::onEnter() {
    // A child's enter handler may remove this node (whose last owner the
    // tree may be), move it, or remove and add children.
    const CCScopedHold<CCObject> self(this);
    CCNode* const parent = m_pParent;
    if (parent && parent->isInSAP()) registerIntoSAP(parent->m_pSAP);
    // Drawn in the frame it enters, before the camera's pairs know it.
    m_uSAPVisibleFrame = CurrentFrame();
    // Walked in place, so a child a handler adds is entered in its turn; a
    // child that runs already is not entered twice. A handler that removed
    // or moved a child before the one just entered shifted the array: the
    // walk starts over, which skips those that run.
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count() && m_pParent == parent; ++i) {
        CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        if (child->isRunning()) continue;
        const CCScopedHold<CCObject> held(child);
        child->onEnter();
        if (i >= m_pChildren->count() || m_pChildren->objectAtIndex(i) != child) i = UINT_MAX;  // ++i makes it 0
    }
    if (m_pParent != parent) {
        // Taken out of its parent (or moved) by a handler below it while it
        // entered: it does not run there. Where it went entered it if that
        // runs; otherwise the children entered so far leave again, so no
        // running node hangs below one that is not, and it leaves the
        // camera's pairs it joined.
        if (!m_bRunning) {
            ExitChildren(this);
            if (isInSAP()) removeFromSAP();
        }
        return;
    }
    resumeSchedulerAndActions();
    m_bRunning = true;
    if (m_eScriptType != 0) sendScriptEvent(kCCNodeOnEnter);
}

void CCNode::onEnterTransitionDidFinish() {
    const CCScopedHold<CCObject> self(this);
    ForHeldChildren(this, [](CCNode* child) { child->onEnterTransitionDidFinish(); });
    if (m_eScriptType == 2) sendScriptEvent(kCCNodeOnEnterTransitionDidFinish);
}

void CCNode::onExitTransitionDidStart() {
    const CCScopedHold<CCObject> self(this);
    ForHeldChildren(this, [](CCNode* child) { child->onExitTransitionDidStart(); });
    if (m_eScriptType == 2) sendScriptEvent(kCCNodeOnExitTransitionDidStart);
}

void CCNode::onExit() {
    const CCScopedHold<CCObject> self(this);
    pauseSchedulerAndActions();
    m_bRunning = false;
    if (m_eScriptType != 0) sendScriptEvent(kCCNodeOnExit);
    // A child no longer running (an exit handler's removal took it through
    // its exit already) gets no second one.
    ExitChildren(this);
    if (isInSAP()) removeFromSAP();
}

// The three below let go of the node's actions or timers first, and those
// may hold the node's last references (a script's node that only its
// actions kept): the node is held until they are done with it.
void CCNode::cleanup() {
    const CCScopedHold<CCObject> self(this);
    stopAllActions();
    unscheduleAllSelectors();
    if (m_eScriptType != 0) sendScriptEvent(kCCNodeOnCleanup);
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i)
            static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->cleanup();
    }
}

void CCNode::registerScriptHandler(int handler) {
    unregisterScriptHandler();
    m_nScriptHandler = handler;
}

void CCNode::unregisterScriptHandler() {
    if (!m_nScriptHandler) return;
    CCScriptEngineProtocol* engine = ScriptEngine();
    if (engine) engine->removeScriptHandler(m_nScriptHandler);
    m_nScriptHandler = 0;
}

// ------------------------------------------------------------ actions

void CCNode::setActionManager(CCActionManager* actionManager) {
    if (actionManager == m_pActionManager) return;
    const CCScopedHold<CCObject> self(this);
    stopAllActions();
    Replace(m_pActionManager, actionManager);
}

CCAction* CCNode::runAction(CCAction* action) {
    if (!Check(action != nullptr, "action != NULL", "Argument must be non-nil")) return nullptr;
    if (m_pActionManager) m_pActionManager->addAction(action, this, !m_bRunning);
    return action;
}

void CCNode::stopAllActions() {
    if (m_pActionManager) m_pActionManager->removeAllActionsFromTarget(this);
}

void CCNode::stopAction(CCAction* action) {
    if (!Check(action != nullptr, "action != NULL", "Argument must be non-nil")) return;
    if (m_pActionManager) m_pActionManager->removeAction(action);
}

void CCNode::stopActionByTag(int tag) {
    Check(tag != kCCActionTagInvalid, "tag != kCCActionTagInvalid", "Invalid tag");
    if (m_pActionManager) m_pActionManager->removeActionByTag(static_cast<unsigned int>(tag), this);
}

CCAction* CCNode::getActionByTag(int tag) {
    Check(tag != kCCActionTagInvalid, "tag != kCCActionTagInvalid", "Invalid tag");
    return m_pActionManager ? m_pActionManager->getActionByTag(static_cast<unsigned int>(tag), this) : nullptr;
}

unsigned int CCNode::numberOfRunningActions() {
    return m_pActionManager ? m_pActionManager->numberOfRunningActionsInTarget(this) : 0;
}

// ------------------------------------------------------------ scheduling

void CCNode::setScheduler(CCScheduler* scheduler) {
    if (scheduler == m_pScheduler) return;
    const CCScopedHold<CCObject> self(this);
    unscheduleAllSelectors();
    Replace(m_pScheduler, scheduler);
}

void CCNode::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void CCNode::scheduleUpdateWithPriority(int priority) {
    if (m_pScheduler) m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
}

void CCNode::unscheduleUpdate() {
    if (m_pScheduler) m_pScheduler->unscheduleUpdateForTarget(this);
}

void CCNode::schedule(SEL_SCHEDULE selector) { schedule(selector, 0.0f); }

void CCNode::schedule(SEL_SCHEDULE selector, float interval) { schedule(selector, interval, kCCRepeatForever, 0.0f); }

void CCNode::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    if (!Check(selector != nullptr, "selector", "Argument must be non-nil")) return;
    Check(interval >= 0, "interval >=0", "Argument must be positive");
    if (m_pScheduler) m_pScheduler->scheduleSelector(selector, this, interval, repeat, delay, !m_bRunning);
}

void CCNode::scheduleOnce(SEL_SCHEDULE selector, float delay) { schedule(selector, 0.0f, 0, delay); }

void CCNode::unschedule(SEL_SCHEDULE selector) {
    if (!Check(selector != nullptr, "selector", "Argument must be non-nil")) return;
    if (m_pScheduler) m_pScheduler->unscheduleSelector(selector, this);
}

void CCNode::unscheduleAllSelectors() {
    if (m_pScheduler) m_pScheduler->unscheduleAllForTarget(this);
}

void CCNode::pauseSchedulerAndActions() {
    if (m_pScheduler) m_pScheduler->pauseTarget(this);
    if (m_pActionManager) m_pActionManager->pauseTarget(this);
}

void CCNode::resumeSchedulerAndActions() {
    if (m_pScheduler) m_pScheduler->resumeTarget(this);
    if (m_pActionManager) m_pActionManager->resumeTarget(this);
}

// ------------------------------------------------------------ bones

int CCNode::RegisterBone(CCNode* node) {
    if (!node) return -1;
    // A node follows one bone parent: an entry left active elsewhere would
    // outlive the node (its destructor unregisters only its current one).
    if (node->m_pBoneParent) node->m_pBoneParent->UnRegisterBone(node->m_nBoneHandle);
    const int handle = ++m_nLastBoneHandle;
    m_mapBones[handle] = node;
    m_mapBoneActive[handle] = 1;
    node->SetBoneHandle(handle);
    node->SetBoneParent(this);
    return handle;
}

void CCNode::UnRegisterBone(int handle) {
    if (handle == -1) return;
    auto active = m_mapBoneActive.find(handle);
    if (active == m_mapBoneActive.end() || active->second == 0) return;
    CCNode* node = m_mapBones[handle];
    if (node) {
        node->SetBoneHandle(-1);
        node->SetBoneParent(nullptr);
    }
    active->second = 0;
}

void CCNode::SetBonePosition(const CCPoint& position) {
    m_obBonePosition.setPoint(position.x, position.y);
    UpdateBonePosition();
}

void CCNode::SetBoneMode(int mode) {
    if (mode == m_nBoneMode) return;
    m_nBoneMode = mode;
    UpdateBonePosition();
}

void CCNode::UpdateBonePosition() {
    if (!IsChangeBonePosEnable() || !m_pBoneParent) return;
    CCPoint p(0, 0);
    switch (m_nBoneMode) {
        case kCCBoneModeBottom:
            ReCalPosByBoneModeBottom(p);
            break;
        case kCCBoneModeLeft:
            ReCalPosByBoneModeLeft(p);
            break;
        case kCCBoneModeRigth:
            ReCalPosByBoneModeRigth(p);
            break;
        case kCCBoneModeTop:
            ReCalPosByBoneModeTop(p);
            break;
        default:
            p.setPoint(m_obBonePosition.x, m_obBonePosition.y);
            break;
    }
    SetVisibleBeforeBoneUpdate(true);
    switch (GetBoneType()) {
        case kCCBoneTypeManualOnce:
            ChangePosByBoneManual(p, false);
            break;
        case kCCBoneTypeManual:
            ChangePosByBoneManual(p, true);
            break;
        default:
            setPosition(p.x, p.y);
            break;
    }
}

void CCNode::ChangePosByBoneManual(const CCPoint& position, bool keepEnabled) {
    if (IsChangeBonePosEnable()) setPosition(position.x, position.y);
    SetChangeBonePosEnable(keepEnabled);
}

void CCNode::UpdateAllChildBonePos() {
    for (auto& entry : m_mapBones) {
        if (m_mapBoneActive[entry.first] == 0 || !entry.second) continue;
        const int type = entry.second->GetBoneType();
        if ((type != kCCBoneTypeManual || m_bManualBoneNextUpdate) &&
            (type != kCCBoneTypeManualOnce || m_bManualBoneNextUpdate))
            entry.second->UpdateBonePosition();
    }
    EnableManualBoneNextUpdate(false);
}

//        w
//   +----*----+   * = (w/2, h) from the image's corner, taken from the
//   |         |       sprite's anchor, plus the bone position and the
//   |  image  | h     offset of the image from the sprite's centre
//   +----a----+   a = anchor (0.5, 0)
void CCNode::ReCalPosByBoneModeTop(CCPoint& out) {
    CCSpriteBase* sprite = dynamic_cast<CCSpriteBase*>(m_pBoneParent);
    if (!sprite) return;
    const float w = sprite->getTextureRect().size.width;
    const float h = sprite->getTextureRect().size.height;
    const CCPoint& anchor = sprite->getAnchorPoint();
    const float oy = sprite->getUnflippedOffsetPositionFromCenter().y;
    out.setPoint(w / 2 - anchor.x * w + m_obBonePosition.x, h - anchor.y * h + m_obBonePosition.y + oy);
}

void CCNode::ReCalPosByBoneModeRigth(CCPoint& out) { out.setPoint(m_obBonePosition.x, m_obBonePosition.y); }

void CCNode::ReCalPosByBoneModeLeft(CCPoint& out) { out.setPoint(m_obBonePosition.x, m_obBonePosition.y); }

void CCNode::ReCalPosByBoneModeBottom(CCPoint& out) { out.setPoint(m_obBonePosition.x, m_obBonePosition.y); }

// ------------------------------------------------------------ tint, opacity, touch

void CCNode::ToGray() {
    if (!m_pChildren) return;
    for (CCObject* child : *m_pChildren) static_cast<CCNode*>(child)->ToGray();
}

void CCNode::UnGray() {
    if (!m_pChildren) return;
    for (CCObject* child : *m_pChildren) static_cast<CCNode*>(child)->UnGray();
}

void CCNode::ToRed() {
    if (!m_pChildren) return;
    for (CCObject* child : *m_pChildren) static_cast<CCNode*>(child)->ToRed();
}

void CCNode::UnRed() {
    if (!m_pChildren) return;
    for (CCObject* child : *m_pChildren) static_cast<CCNode*>(child)->UnRed();
}

void CCNode::SetRecuOpacity(unsigned char opacity) {
    if (!m_pChildren) return;
    for (CCObject* child : *m_pChildren) static_cast<CCNode*>(child)->SetRecuOpacity(opacity);
}

bool CCNode::touchHitInside(CCTouch* touch) { return m_pParent ? m_pParent->touchHitInside(touch) : true; }

// ------------------------------------------------------------ boxes

CCRect CCNode::getMyRect() {
    if (m_bCustomBoundingBox) return m_obCustomBoundingBox;
    return CCRect(0, 0, m_obContentSize.width, m_obContentSize.height);
}

void CCNode::setCustomBoundingBox(bool on, const CCRect& rect) {
    if (on != m_bCustomBoundingBox) {
        m_bCustomBoundingBox = on;
    } else if (!m_bCustomBoundingBox || m_obCustomBoundingBox.equals(rect)) {
        return;
    }
    m_obCustomBoundingBox = rect;
    m_bBoundingBoxDirty = true;
    // The culling box is built from the same rectangle.
    m_bSAPBoxDirty = true;
}

bool CCNode::updateBounding() {
    if (!m_bBoundingBoxDirty) return false;
    m_obBoundingBox = CCRectApplyAffineTransform(getMyRect(), nodeToParentTransform());
    m_bBoundingBoxDirty = false;
    return true;
}

CCRect CCNode::boundingBox() {
    updateBounding();
    return m_obBoundingBox;
}

kmAABB CCNode::GetAABB() {
    const CCRect r = CCRectApplyAffineTransform(getMyRect(), nodeToWorldTransform());
    kmAABB box;
    box.min = {r.getMinX() - m_obExtendLow.x, r.getMinY() - m_obExtendLow.y, -0.5f};
    box.max = {r.getMaxX() + m_obExtendHigh.x, r.getMaxY() + m_obExtendHigh.y, 0.5f};
    return box;
}

// ------------------------------------------------------------ culling set

bool CCNode::isInSAP() const { return m_pSAP != nullptr && m_uSAPHandle != kNoSAPHandle; }

void CCNode::registerIntoSAP(SweepAndPrune::ArraySAP* set) {
    if (!Check(set != nullptr, "set != NULL", "registerIntoSAP needs a set")) return;
    if (!isInSAP()) {
        kmAABB zero;
        kmAABBZero(&zero);
        const unsigned int handle = set->AddObject(this, zero, 1, 2);
        // A full set refuses the box; the node then stays out and is drawn
        // unculled.
        if (handle == SweepAndPrune::ArraySAP::kInvalidHandle) return;
        m_pSAP = set;
        m_uSAPHandle = handle;
        // The set holds a zero box until the next visit sends the real one.
        m_bSAPBoxDirty = true;
    }
    if (!m_pChildren) return;
    for (CCObject* child : *m_pChildren) static_cast<CCNode*>(child)->registerIntoSAP(set);
}

void CCNode::removeFromSAP() {
    if (isInSAP()) {
        m_pSAP->RemoveObject(m_uSAPHandle);
        m_uSAPHandle = kNoSAPHandle;
        m_pSAP = nullptr;
    }
    if (!m_pChildren) return;
    for (CCObject* child : *m_pChildren) static_cast<CCNode*>(child)->removeFromSAP();
}

}  // namespace kite
