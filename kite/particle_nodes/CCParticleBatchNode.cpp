// The particle batch node: children's ranges in one atlas, kept in step
// with the child order on insertion, removal and reorder. See
// CCParticleBatchNode.h for the layout.
#include "kite/particle_nodes/CCParticleBatchNode.h"

#include <cstdlib>
#include <cstring>

#include "kite/cocoa/CCArray.h"
#include "kite/effects/CCGrid.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/particle_nodes/CCParticleSystem.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureAtlas.h"
#include "kite/textures/CCTextureCache.h"

namespace kite {

namespace {

// Only logs and never stops execution, so each caller decides on its own whether to return or go
// on afterwards.
void Assertion(const char* condition, const char* message) {
    CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
}

// The particle system a child is, or null after the refusal's line.
CCParticleSystem* AsSystem(CCNode* child) {
    // Any node that is not a particle system is refused with a logged line.
    CCParticleSystem* system = dynamic_cast<CCParticleSystem*>(child);
    if (!system)
        Assertion("dynamic_cast<CCParticleSystem*>(child) != NULL",
                  "CCParticleBatchNode only supports CCQuadParticleSystems as children");
    return system;
}

// A null texture gives 0, so two missing textures compare equal in addChild.
unsigned int NameOf(CCTextureBase* texture) { return texture ? texture->getName() : 0; }

}  // namespace

// Starts with the blend for premultiplied alpha; initWithTexture sets the same pair again.
CCParticleBatchNode::CCParticleBatchNode() : m_pTextureAtlas(nullptr), m_tBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA} {}

CCParticleBatchNode::~CCParticleBatchNode() {
    // A system that outlives its batch node (something besides the children
    // array holds it) draws on its own again instead of writing into the
    // freed atlas; the others go with the array.
    if (m_pChildren) {
        for (CCObject* object : *m_pChildren) {
            CCParticleSystem* system = dynamic_cast<CCParticleSystem*>(object);
            if (system && system->getBatchNode() == this && system->retainCount() > 1) system->setBatchNode(nullptr);
        }
    }
    // The node holds one reference to its atlas, taken by new in initWithTexture or by retain in
    // setTextureAtlas.
    if (m_pTextureAtlas) m_pTextureAtlas->release();
}

// On success the caller gets an autoreleased node. On failure the node's own reference is dropped
// and null is returned.
CCParticleBatchNode* CCParticleBatchNode::createWithTexture(CCTextureBase* texture, unsigned int capacity) {
    CCParticleBatchNode* node = new CCParticleBatchNode();
    if (node->initWithTexture(texture, capacity)) {
        node->autorelease();
        return node;
    }
    node->release();
    return nullptr;
}

// Same pattern as createWithTexture, with the texture loaded through the shared texture cache.
CCParticleBatchNode* CCParticleBatchNode::create(const char* imageFile, unsigned int capacity) {
    CCParticleBatchNode* node = new CCParticleBatchNode();
    if (node->initWithFile(imageFile, capacity)) {
        node->autorelease();
        return node;
    }
    node->release();
    return nullptr;
}

bool CCParticleBatchNode::initWithTexture(CCTextureBase* texture, unsigned int capacity) {
    // The new atlas is built first, so a failure leaves any earlier atlas and the children as they
    // were.
    CCTextureAtlas* atlas = new CCTextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return false;
    }
    if (m_pTextureAtlas) m_pTextureAtlas->release();
    m_pTextureAtlas = atlas;
    // The children array is made only once; a second init keeps the existing children while the
    // atlas is replaced.
    if (!m_pChildren) {
        m_pChildren = new CCArray();
        m_pChildren->initWithCapacity(capacity);
    }
    m_tBlendFunc.src = GL_ONE;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    // draw() uses this one program for every quad in the atlas.
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    return true;
}

bool CCParticleBatchNode::initWithFile(const char* imageFile, unsigned int capacity) {
    // Whether a null texture from the cache fails the init is left to initWithTexture.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(imageFile);
    return initWithTexture(texture, capacity);
}

// ------------------------------------------------------------ children

void CCParticleBatchNode::addChild(CCNode* child) {
    if (!child) {
        Assertion("child != NULL", "Argument must be non-NULL");
        return;
    }
    // Forwards with the child's own z order and tag; all three overloads end in the three-argument
    // one.
    addChild(child, child->getZOrder(), child->getTag());
}

void CCParticleBatchNode::addChild(CCNode* child, int zOrder) {
    if (!child) {
        Assertion("child != NULL", "Argument must be non-NULL");
        return;
    }
    addChild(child, zOrder, child->getTag());
}

void CCParticleBatchNode::addChild(CCNode* child, int zOrder, int tag) {
    if (!child) {
        Assertion("child != NULL", "Argument must be non-NULL");
        return;
    }
    CCParticleSystem* system = AsSystem(child);
    // Nothing happens without an atlas, since the child's quads would have nowhere to go.
    if (!system || !m_pTextureAtlas) return;
    // Refusals that change nothing come before anything changes.
    if (system->getParent()) {
        Assertion("child->getParent() == NULL", "child already added. It can't be added again");
        return;
    }
    if (drawsNode(child, this)) {
        Assertion("child is not an ancestor", "a node can't be added under itself");
        return;
    }
    const unsigned int total = system->getTotalParticles();
    const unsigned int needed = m_pTextureAtlas->getTotalQuads() + total;
    if (needed > m_pTextureAtlas->getCapacity()) {
        // needed < total catches unsigned wrap-around of the sum. Example: 100 quads in use, a
        // child of 50 and capacity 120 give needed 150. After growth to 150 the fill starts at 150
        // - 50 = 100, the child's coming range.
        if (needed < total || !increaseAtlasCapacityTo(needed)) return;
        // The new quads are empty already; said once more for the range the
        // child is about to take.
        m_pTextureAtlas->fillWithEmptyQuadsFromIndex(m_pTextureAtlas->getCapacity() - total, total);
    }

    // A texture or blend mismatch is only logged; the child is still added.
    if (NameOf(system->getTexture()) != NameOf(m_pTextureAtlas->getTexture()))
        Assertion("pChild->getTexture()->getName() == m_pTextureAtlas->getTexture()->getName()",
                  "CCParticleSystem is not using the same texture id");
    // The first child sets the batch's blend, so the blend check below always passes for it.
    if (m_pChildren->count() == 0) setBlendFunc(system->getBlendFunc());
    const ccBlendFunc childBlend = system->getBlendFunc();
    if (m_tBlendFunc.src != childBlend.src || m_tBlendFunc.dst != childBlend.dst)
        Assertion("m_tBlendFunc.src == pChild->getBlendFunc().src && m_tBlendFunc.dst == pChild->getBlendFunc().dst",
                  "Can't add a PaticleSystem that uses a different blending function");

    // pos is the child's slot in z order, and its quads start where the previous child's end.
    // Example: a previous child at atlas index 40 with 25 particles gives 65; the first slot gives
    // 0.
    const int pos = addChildHelper(system, zOrder, tag);
    if (pos < 0) return;
    unsigned int atlasIndex = 0;
    if (pos != 0) {
        CCParticleSystem* before = static_cast<CCParticleSystem*>(m_pChildren->objectAtIndex(pos - 1));
        atlasIndex = before->getAtlasIndex() + before->getTotalParticles();
    }
    insertChild(system, atlasIndex);
    system->setBatchNode(this);
}

int CCParticleBatchNode::addChildHelper(CCParticleSystem* child, int zOrder, int tag) {
    if (!child) {
        Assertion("child != NULL", "Argument must be non-nil");
        return -1;
    }
    if (child->getParent()) {
        Assertion("child->getParent() == NULL", "child already added. It can't be added again");
        return -1;
    }
    if (!m_pChildren) childrenAlloc();
    // An equal z goes after every child already at that z, so insertion keeps arrival order within
    // one z.
    const unsigned int pos = searchNewPositionInChildrenForZ(zOrder);
    m_pChildren->insertObject(child, pos);
    child->setTag(tag);
    child->_setZOrder(zOrder);
    // Arrival order matching the place keeps a later sort from moving it.
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->setParent(this);
    // A child added while the node is running gets its enter callbacks at once.
    if (m_bRunning) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
    return static_cast<int>(pos);
}

void CCParticleBatchNode::insertChild(CCParticleSystem* system, unsigned int index) {
    if (!system || !m_pTextureAtlas) return;
    const unsigned int total = system->getTotalParticles();
    system->setAtlasIndex(index);
    // Repeats addChild's growth check; once addChild has grown the atlas, this test is false.
    if (m_pTextureAtlas->getTotalQuads() + total > m_pTextureAtlas->getCapacity()) {
        if (!increaseAtlasCapacityTo(m_pTextureAtlas->getTotalQuads() + total)) return;
        m_pTextureAtlas->fillWithEmptyQuadsFromIndex(m_pTextureAtlas->getCapacity() - total, total);
    }
    // Shifts the quads from index onward up by total to open the child's range. Example: 50 quads
    // in use, index 30 and total 20: quads 30..49 move to 50..69, the count becomes 70, and 30..49
    // are then emptied.
    if (index + total != m_pTextureAtlas->getTotalQuads())
        m_pTextureAtlas->moveQuadsFromIndex(index, index + total);
    m_pTextureAtlas->increaseTotalQuadsWith(total);
    // The opened range still holds the moved neighbours' old quads; a system
    // writes its own over them, one that draws nothing must not show them.
    m_pTextureAtlas->fillWithEmptyQuadsFromIndex(index, total);
    // Recomputed from child order, which also moves every later sibling's index past the new
    // range.
    updateAllAtlasIndexes();
}

void CCParticleBatchNode::removeChild(CCNode* child, bool cleanup) {
    if (!child) return;
    CCParticleSystem* system = AsSystem(child);
    if (!system) return;
    if (!m_pChildren || !m_pChildren->containsObject(child)) {
        Assertion("m_pChildren->containsObject(child)", "CCParticleBatchNode doesn't contain the sprite. Can't remove it");
        return;
    }
    // Retained so the system survives CCNode::removeChild dropping it from the children array
    // while its atlas index and size are still read.
    system->retain();
    CCNode::removeChild(system, cleanup);
    const unsigned int total = system->getTotalParticles();
    // Example: A at 0 with 30, B at 30 with 20, C at 50 with 10. Removing B closes the gap so C's
    // quads start at 30, the count drops to 40, and quads 40..59 are emptied;
    // updateAllAtlasIndexes then gives C index 30.
    m_pTextureAtlas->removeQuadsAtIndex(system->getAtlasIndex(), total);
    m_pTextureAtlas->fillWithEmptyQuadsFromIndex(m_pTextureAtlas->getTotalQuads(), total);
    // Once detached, the system draws on its own again if something else keeps it.
    system->setBatchNode(nullptr);
    updateAllAtlasIndexes();
    system->release();
}

void CCParticleBatchNode::removeChildAtIndex(unsigned int index, bool doCleanup) {
    // An out-of-range index is only logged.
    if (!m_pChildren || index >= m_pChildren->count()) {
        CCLog(kLogError, "CCParticleBatchNode: no child at index %u", index);
        return;
    }
    removeChild(static_cast<CCNode*>(m_pChildren->objectAtIndex(index)), doCleanup);
}

void CCParticleBatchNode::removeAllChildrenWithCleanup(bool doCleanup) {
    if (m_pChildren) {
        // Every system is detached before the base class removes them, and the atlas is then
        // emptied in one step.
        for (CCObject* object : *m_pChildren) static_cast<CCParticleSystem*>(object)->setBatchNode(nullptr);
    }
    CCNode::removeAllChildrenWithCleanup(doCleanup);
    if (m_pTextureAtlas) m_pTextureAtlas->removeAllQuads();
}

void CCParticleBatchNode::reorderChild(CCNode* child, int zOrder) {
    if (!child) {
        Assertion("child != NULL", "Child must be non-NULL");
        return;
    }
    CCParticleSystem* system = AsSystem(child);
    if (!system) return;
    if (!m_pChildren || !m_pChildren->containsObject(child)) {
        Assertion("m_pChildren->containsObject(child)", "Child doesn't belong to batch");
        return;
    }
    // With the same z nothing moves and the arrival order stays as it is.
    if (zOrder == child->getZOrder()) return;

    if (m_pChildren->count() > 1) {
        const unsigned int oldIndex = m_pChildren->indexOfObject(child);
        unsigned int newIndex = searchNewPositionInChildrenForZ(zOrder);
        // The search still sees the child in its old slot, and removing it shifts later slots down
        // by one. Example: z orders 0, 1, 2 with the child at slot 0 moved to z 5: the search
        // gives 3, corrected to 2, which is the last slot after removal.
        if (oldIndex < newIndex) --newIndex;
        if (oldIndex != newIndex) {
            system->retain();
            m_pChildren->removeObjectAtIndex(oldIndex, true);
            m_pChildren->insertObject(system, newIndex);
            system->release();

            // The old atlas index is read before recomputing. The quads then move as one block of
            // getTotalParticles from the old start to the new one, and updateWithNoTime runs at
            // the new place.
            const unsigned int oldAtlasIndex = system->getAtlasIndex();
            updateAllAtlasIndexes();
            const unsigned int newAtlasIndex = system->getAtlasIndex();
            m_pTextureAtlas->moveQuadsFromIndex(oldAtlasIndex, system->getTotalParticles(), newAtlasIndex);
            system->updateWithNoTime();
        }
    }
    // z and arrival are set even when the slot did not change, as with a single child.
    system->_setZOrder(zOrder);
    system->setOrderOfArrival(s_globalOrderOfArrival++);
}

unsigned int CCParticleBatchNode::searchNewPositionInChildrenForZ(int zOrder) {
    // Returns the first slot whose z is greater. Example: z orders 0, 2, 2, 5 and zOrder 2 give 3;
    // with no children it gives 0.
    const unsigned int count = m_pChildren ? m_pChildren->count() : 0;
    for (unsigned int i = 0; i < count; ++i) {
        if (static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->getZOrder() > zOrder) return i;
    }
    return count;
}

void CCParticleBatchNode::updateAllAtlasIndexes() {
    if (!m_pChildren) return;
    // Prefix sums of particle counts in child order. Example: totals 30, 20, 10 give indexes 0,
    // 30, 50.
    unsigned int index = 0;
    for (CCObject* object : *m_pChildren) {
        CCParticleSystem* system = static_cast<CCParticleSystem*>(object);
        system->setAtlasIndex(index);
        index += system->getTotalParticles();
    }
}

// ------------------------------------------------------------ atlas

void CCParticleBatchNode::disableParticle(unsigned int particleIndex) {
    // Bounded by capacity, not by the quads in use.
    if (!m_pTextureAtlas || particleIndex >= m_pTextureAtlas->getCapacity()) return;
    ccV3F_C4B_T2F_Quad* quad = m_pTextureAtlas->getQuads() + particleIndex;
    // All four corners at the origin leave the quad with no area; colours and texture coordinates
    // stay as they are.
    quad->tl.vertices.x = quad->tl.vertices.y = 0;
    quad->bl.vertices.x = quad->bl.vertices.y = 0;
    quad->tr.vertices.x = quad->tr.vertices.y = 0;
    quad->br.vertices.x = quad->br.vertices.y = 0;
}

bool CCParticleBatchNode::increaseAtlasCapacityTo(unsigned int quantity) {
    // Logs and returns false; the assertion here is only logged too.
    auto refuse = [] {
        CCLog(kLogWarning, "kite: WARNING: Not enough memory to resize the atlas");
        Assertion("false", "XXX: CCParticleBatchNode #increaseAtlasCapacity SHALL handle this assert");
        return false;
    };
    // Past kMaxCapacity, or without an atlas, nothing is touched.
    if (!m_pTextureAtlas || quantity > CCTextureAtlas::kMaxCapacity) return refuse();
    // A failed resize leaves the atlas empty: the quads in use are kept
    // aside to be put back.
    const unsigned int inUse = m_pTextureAtlas->getTotalQuads();
    const unsigned int oldCapacity = m_pTextureAtlas->getCapacity();
    ccV3F_C4B_T2F_Quad* saved = nullptr;
    if (inUse) {
        saved = static_cast<ccV3F_C4B_T2F_Quad*>(std::malloc(size_t(inUse) * sizeof(ccV3F_C4B_T2F_Quad)));
        // If the copy buffer cannot be had, the call refuses before the atlas changes.
        if (!saved) return refuse();
        std::memcpy(saved, m_pTextureAtlas->getQuadsReadOnly(), size_t(inUse) * sizeof(ccV3F_C4B_T2F_Quad));
    }
    if (m_pTextureAtlas->resizeCapacity(quantity)) {
        // free(nullptr) does nothing when no quads were in use.
        std::free(saved);
        return true;
    }
    // After a failed resize the old capacity is tried again and, if that works, the saved quads
    // are written back at 0; the call still reports failure.
    if (m_pTextureAtlas->resizeCapacity(oldCapacity) && saved) m_pTextureAtlas->updateQuads(saved, 0, inUse);
    std::free(saved);
    return refuse();
}

CCTextureBase* CCParticleBatchNode::getTexture() { return m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr; }

void CCParticleBatchNode::setTexture(CCTextureBase* texture) {
    if (!m_pTextureAtlas) return;
    m_pTextureAtlas->setTexture(texture);
    // Switches to straight alpha only while the blend is still the premultiplied default, so a
    // blend set by hand is left alone.
    if (texture && !texture->hasPremultipliedAlpha() && m_tBlendFunc.src == GL_ONE &&
        m_tBlendFunc.dst == GL_ONE_MINUS_SRC_ALPHA) {
        m_tBlendFunc.src = GL_SRC_ALPHA;
        m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    }
}

void CCParticleBatchNode::updateBlendFunc() {
    CCTextureBase* texture = getTexture();
    // Unlike setTexture, this overrides any blend whenever the texture lacks premultiplied alpha.
    if (texture && !texture->hasPremultipliedAlpha()) {
        m_tBlendFunc.src = GL_SRC_ALPHA;
        m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    }
}

void CCParticleBatchNode::setTextureAtlas(CCTextureAtlas* atlas) {
    // The node releases its atlas when it goes, so it holds a reference.
    if (atlas == m_pTextureAtlas) return;
    // Retain comes before release; the early return above covers the case of the same atlas.
    if (atlas) atlas->retain();
    if (m_pTextureAtlas) m_pTextureAtlas->release();
    m_pTextureAtlas = atlas;
}

// ------------------------------------------------------------ drawing

void CCParticleBatchNode::visit() {
    // Children are not visited here: their particles reach the screen only as quads through
    // draw().
    if (!m_bVisible) return;
    kmGLPushMatrix();
    // transformAncestors is applied only when a grid is active around the drawing.
    const bool grid = m_pGrid && m_pGrid->isActive();
    if (grid) {
        m_pGrid->beforeDraw();
        transformAncestors();
    }
    transform();
    draw();
    if (grid) m_pGrid->afterDraw(this);
    kmGLPopMatrix();
}

void CCParticleBatchNode::draw() {
    // Nothing is drawn while no quads are in use.
    if (!m_pTextureAtlas || m_pTextureAtlas->getTotalQuads() == 0) return;
    // Without a texture there is nothing to bind: no GL call at all.
    if (!m_pTextureAtlas->getTexture()) return;
    // Quads from all children go out in one drawQuads call with the batch's program and blend.
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    if (!KITE_ASSERT(getShaderProgram(), "No shader program set for this node")) return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    m_pTextureAtlas->drawQuads();
}

}  // namespace kite
