/*
 * Draws many sprites that share one texture with a single atlas draw. Each batched sprite writes
 * its quads into the node's CCTextureAtlas, and m_descendants lists those sprites in atlas order,
 * with each sprite's atlas index being its first quad. Sprites join through addChild: a sprite
 * still without texture is parked in the mark set (m_markChildren), and a textured one is batched
 * by appendChild or insertChild. removeSpriteFromAtlas takes a sprite out and closes the gap by
 * lowering later atlas indexes. A node made without a texture gets its atlas from the first
 * textured sprite or from setTexture. On each visit a dirty child order is sorted and the walk in
 * sortAllChildren moves quads so the list follows draw order; draw then refreshes each sprite and
 * draws the atlas at once.
 */
#include "kite/sprite_nodes/CCSpriteBatchNode.h"

#include <algorithm>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCArray.h"
#include "kite/effects/CCGrid.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureAtlas.h"
#include "kite/textures/CCTextureCache.h"

namespace kite {

namespace {

// Logs a failed condition with its text and message and returns the result, so a caller can log
// and return on the same test.
bool Check(bool ok, const char* condition, const char* message) {
    if (!ok) CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
    return ok;
}

// Looks up a shared program by cache key; TakesTint compares programs by the pointers this
// returns.
CCGLProgram* Program(const char* key) { return CCShaderCache::sharedShaderCache()->programForKey(key); }

// The programs that take the node's tint as "u_color", by identity.
bool TakesTint(CCGLProgram* program) {
    return program &&
           (program == Program(kCCShader_PositionTexture_uColor) || program == Program(kCCShader_ChannelRenderAlpha));
}

}  // namespace

CCSpriteBatchNode::CCSpriteBatchNode() {
    // Visited with the batch node: what is added under it may not draw the
    // batch node.
    holdKept(this, m_pPerNode, CCNode::create());
}

CCSpriteBatchNode::~CCSpriteBatchNode() {
    // Parked sprites and batched descendants are cut loose first, so none keeps naming a node
    // being destroyed. Descendants are cleared before the atlas is released because
    // cheanUpAllDescendants empties that atlas.
    cleanUpAllMarkChild();
    cheanUpAllDescendants();
    holdKept(this, m_pPerNode, static_cast<CCNode*>(nullptr));
    if (m_pobTextureAtlas) m_pobTextureAtlas->release();
}

// ------------------------------------------------------------ creation

CCSpriteBatchNode* CCSpriteBatchNode::createWithTexture(CCTexture2D* texture, unsigned int capacity) {
    CCSpriteBatchNode* node = new CCSpriteBatchNode();
    // A null texture leaves the node without an atlas; appendChild, insertChild or setTexture
    // build one from the first texture they get.
    if (texture) node->initWithTexture(texture, capacity);
    node->autorelease();
    return node;
}

CCSpriteBatchNode* CCSpriteBatchNode::create(const char* file, unsigned int capacity) {
    // No name, no node: a lazy node would pass for one loaded from a file.
    if (!KITE_ASSERT(file != nullptr, "CCSpriteBatchNode: no file name")) return nullptr;
    CCSpriteBatchNode* node = new CCSpriteBatchNode();
    // A file that yields no texture still gives a node: it keeps the file name but has no atlas.
    node->initWithFile(file, capacity);
    node->autorelease();
    return node;
}

bool CCSpriteBatchNode::init() { return true; }

bool CCSpriteBatchNode::initWithTexture(CCTexture2D* texture, unsigned int capacity) {
    // Premultiplied-alpha blending by default; updateBlendFunc switches to straight alpha when the
    // texture is not premultiplied.
    m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    if (capacity == 0) capacity = kDefaultCapacity;
    // A node that already has an atlas only swaps its texture; its capacity and quads stay.
    if (m_pobTextureAtlas) {
        m_pobTextureAtlas->setTexture(texture);
    } else {
        CCTextureAtlas* atlas = new CCTextureAtlas();
        const bool made = atlas->initWithTexture(texture, capacity);
        if (made) setTextureAtlas(atlas);
        // setTextureAtlas took its own reference, so this release leaves the node as the only
        // holder; on failure it frees the atlas.
        atlas->release();
        if (!made) {
            CCLog(kLogError, "CCSpriteBatchNode: no atlas of %u quads; the node stays without texture", capacity);
            return false;
        }
    }
    updateBlendFunc();
    // The children array is made once, sized like the atlas, so a second init keeps the existing
    // children.
    if (!m_pChildren) {
        m_pChildren = CCArray::createWithCapacity(capacity);
        m_pChildren->retain();
    }
    setShaderProgram(Program(kCCShader_PositionTextureColor));
    return true;
}

bool CCSpriteBatchNode::initWithFile(const char* file, unsigned int capacity) {
    // The name is kept even when no texture loads, so clone can reload from it.
    m_strFileName = file ? file : "";
    CCTexture2D* texture = file ? CCTextureCache::sharedTextureCache()->addImage(file) : nullptr;
    if (!texture) return false;
    return initWithTexture(texture, capacity);
}

CCObject* CCSpriteBatchNode::clone(CCObject* into) {
    CCTexture2D* texture = getTexture();
    // A node with a texture, or one never named by a file, is copied through createWithTexture;
    // with a null texture the copy is an empty lazy node. Otherwise the copy reloads from the
    // file.
    CCSpriteBatchNode* copy = texture || m_strFileName.empty() ? createWithTexture(texture)
                                                                : create(m_strFileName.c_str());
    // Children are cloned only when no target object is given and the source has a texture. Each
    // cloned sprite is pointed at the copy's texture before addChild so that it batches there, and
    // clones that are not CCSprites are dropped.
    if (!into && texture && m_pChildren) {
        for (CCObject* object : *m_pChildren) {
            CCSprite* child = dynamic_cast<CCSprite*>(static_cast<CCNode*>(object)->clone(nullptr));
            if (!child) continue;
            child->setTexture(copy->getTexture());
            copy->addChild(child);
        }
    }
    return copy;
}

// ------------------------------------------------------------ texture and blend

CCTexture2D* CCSpriteBatchNode::getTexture() {
    // Null when there is no atlas or when its texture is not a CCTexture2D.
    return m_pobTextureAtlas ? dynamic_cast<CCTexture2D*>(m_pobTextureAtlas->getTexture()) : nullptr;
}

void CCSpriteBatchNode::setTexture(CCTextureBase* texture) {
    // Without an atlas only a CCTexture2D can start one; any other texture is ignored.
    if (!m_pobTextureAtlas) {
        if (CCTexture2D* texture2D = dynamic_cast<CCTexture2D*>(texture)) initWithTexture(texture2D, kDefaultCapacity);
        return;
    }
    m_pobTextureAtlas->setTexture(texture);
    updateBlendFunc();
}

void CCSpriteBatchNode::updateBlendFunc() {
    CCTextureBase* texture = m_pobTextureAtlas ? m_pobTextureAtlas->getTexture() : nullptr;
    // Only ever switches to straight alpha; the premultiplied default comes back only through
    // initWithTexture.
    if (texture && !texture->hasPremultipliedAlpha()) m_blendFunc = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
}

void CCSpriteBatchNode::setTextureAtlas(CCTextureAtlas* atlas) {
    // Setting the same atlas again does nothing, so the descendants are not marked dirty.
    if (atlas == m_pobTextureAtlas) return;
    // The new atlas is retained before the old one is released.
    if (atlas) atlas->retain();
    if (m_pobTextureAtlas) m_pobTextureAtlas->release();
    m_pobTextureAtlas = atlas;
    // The descendants write their quads into the node's atlas and hold no
    // reference of their own: they move to the new one (and rewrite their
    // quads there) rather than keep the one just let go.
    for (CCSprite* sprite : m_descendants) {
        sprite->setTextureAtlas(atlas);
        sprite->setDirty(true);
    }
}

void CCSpriteBatchNode::setShaderProgram(CCGLProgram* program) {
    CCNode::setShaderProgram(program);
    // Location 0 is kept when the program takes no tint; draw sends the colour only when TakesTint
    // holds, so that value is not used.
    m_nUniformColor = TakesTint(program) ? glGetUniformLocation(program->getProgram(), "u_color") : 0;
}

// ------------------------------------------------------------ growth

bool CCSpriteBatchNode::increaseAtlasCapacity(unsigned int extra) {
    // Without an atlas there is nothing to grow; returns false without logging.
    if (!m_pobTextureAtlas) return false;
    const unsigned int capacity = m_pobTextureAtlas->getCapacity();
    // Grows by a third over what is needed: capacity 29 with 1 extra gives 30 * 4 / 3 = 40 quads,
    // capped at kMaxCapacity.
    unsigned int wanted = (capacity + extra) * 4 / 3;
    if (wanted > CCTextureAtlas::kMaxCapacity) wanted = CCTextureAtlas::kMaxCapacity;
    // Also reached when integer division rounds down to the old capacity: 2 quads with 0 extra
    // give 8 / 3 = 2.
    if (wanted <= capacity) {
        CCLog(kLogError, "CCSpriteBatchNode: the atlas is full at %u quads, the most 16-bit indices reach", capacity);
        return false;
    }
    // A failed resize is reported twice, once as a warning and once as a failed check.
    if (!m_pobTextureAtlas->resizeCapacity(wanted)) {
        CCLog(kLogWarning, "kite: WARNING: Not enough memory to resize the atlas");
        Check(false, "false", "Not enough memory to resize the atlas");
        return false;
    }
    return true;
}

bool CCSpriteBatchNode::makeRoomFor(unsigned int quads) {
    // Precondition: the atlas exists, since callers check getTexture first. Grows until the new
    // quads fit and returns false at the first growth that fails.
    while (m_pobTextureAtlas->getCapacity() < m_pobTextureAtlas->getTotalQuads() + quads) {
        if (!increaseAtlasCapacity(quads)) {
            CCLog(kLogError, "CCSpriteBatchNode: no room for %u more quads; the sprite stays out of the batch", quads);
            return false;
        }
    }
    return true;
}

// ------------------------------------------------------------ membership

// A child names this node as its parent, so only such a node is looked for,
// and from the end, where a sprite just added stands: adding n sprites one
// by one must not scan the children n times.
bool CCSpriteBatchNode::isChild(CCNode* node) const {
    if (!node || node->getParent() != this || !m_pChildren) return false;
    // Reads the array's backing storage directly for the backward scan.
    CCObject* const* items = m_pChildren->data->arr;
    for (unsigned int i = m_pChildren->count(); i-- > 0;)
        if (items[i] == node) return true;
    return false;
}

bool CCSpriteBatchNode::takeOver(CCSprite* sprite) {
    CCSpriteBatchNode* other = sprite->getBatchNode();
    // A sprite batched in another node first leaves that node's atlas. The result is true only
    // when the sprite is already listed here, so callers then skip inserting its quads again.
    if (other && other != this) other->removeSpriteFromAtlas(sprite);
    return other == this && getDescendantsIndexBySprite(sprite) >= 0;
}

void CCSpriteBatchNode::appendChild(CCSprite* sprite) {
    // An untextured sprite cannot be batched; addChild parks such sprites in the mark set instead.
    if (!Check(sprite && sprite->getTexture() != nullptr, "sprite->getTexture() != NULL",
               "CCSprite is not using the same texture id"))
        return;
    // The first textured sprite gives a lazy node its atlas and texture.
    if (!getTexture()) initWithTexture(sprite->getTexture(), kDefaultCapacity);
    CCTexture2D* texture = getTexture();
    // Sprites must match the node's texture by GL name; on a mismatch the sprite is logged and
    // stays out.
    if (!Check(texture && sprite->getTexture()->getName() == texture->getName(),
               "sprite->getTexture()->getName() == m_pobTextureAtlas->getTexture()->getName()",
               "CCSprite is not using the same texture id"))
        return;
    // Checked before takeOver, since only a direct child brings its own children along below.
    const bool isChildSprite = isChild(sprite);
    if (!takeOver(sprite)) {
        const unsigned int n = sprite->getQuadCount();
        if (!makeRoomFor(n)) return;
        // A new sprite may break draw order, so the next sortAllChildren reorders.
        m_bReorderChildDirty = true;
        removeMarkChild(sprite);
        sprite->setBatchNode(this);
        sprite->setDirty(true);
        m_descendants.push_back(sprite);
        // Appended after every quad in use: with 12 quads taken, a 2-quad sprite fills 12 and 13
        // and its atlas index is 12.
        const unsigned int index = m_pobTextureAtlas->getTotalQuads();
        sprite->setAtlasIndex(index);
        m_pobTextureAtlas->insertQuads(sprite->getQuadPtr(), index, n);
    } else {
        // Already here: only out of the mark set an addChild put it in.
        removeMarkChild(sprite);
    }
    // Only a direct child pulls in its children; the recursive calls find those are not children
    // of this node, so the recursion goes just one level down.
    if (!isChildSprite || !sprite->getChildren()) return;
    for (CCObject* object : *sprite->getChildren()) {
        CCSprite* child = dynamic_cast<CCSprite*>(object);
        if (Check(child != nullptr, "dynamic_cast<CCSprite*>(pObj) != NULL",
                  "CCSpriteBatchNode only supports CCSprites as children"))
            appendChild(child);
    }
}

void CCSpriteBatchNode::addMarkChild(CCSprite* sprite) {
    // Parks a sprite that has no texture yet. A sprite is parked in one node at a time, so it
    // leaves any other node's set first.
    if (!sprite) return;
    CCSpriteBatchNode* other = sprite->getMarkBatchNode();
    if (other && other != this) other->removeMarkChild(sprite);
    sprite->setMarkBatchNode(this);
    m_markChildren.insert(sprite);
}

void CCSpriteBatchNode::removeMarkChild(CCSprite* sprite) {
    if (!sprite) return;
    // The set of the node the sprite names, so that no set keeps a sprite
    // that forgot it.
    CCSpriteBatchNode* other = sprite->getMarkBatchNode();
    if (other && other != this) other->m_markChildren.erase(sprite);
    sprite->setMarkBatchNode(nullptr);
    m_markChildren.erase(sprite);
}

void CCSpriteBatchNode::cleanUpAllMarkChild() {
    // Each parked sprite forgets this node before the set empties.
    for (CCSprite* sprite : m_markChildren) sprite->setMarkBatchNode(nullptr);
    m_markChildren.clear();
}

void CCSpriteBatchNode::removeSpriteFromAtlas(CCSprite* sprite) {
    if (!sprite) return;
    // Removes the sprite's n quads at its atlas index and lowers every later descendant's index by
    // n: with A at 0 (2 quads), B at 2 and C at 3, removing A leaves B at 0 and C at 1.
    const unsigned int n = sprite->getQuadCount();
    const auto found = std::find(m_descendants.begin(), m_descendants.end(), sprite);
    const bool listed = found != m_descendants.end();
    if (listed && m_pobTextureAtlas) m_pobTextureAtlas->removeQuadsAtIndex(sprite->getAtlasIndex(), n);
    // Only a sprite of this node forgets it: one batched elsewhere keeps its
    // own batch node.
    if (listed || sprite->getBatchNode() == this) sprite->setBatchNode(nullptr);
    // A parked sprite that never got a texture leaves its mark set here too.
    removeMarkChild(sprite);
    if (listed) {
        const auto next = m_descendants.erase(found);
        for (auto it = next; it != m_descendants.end(); ++it) (*it)->setAtlasIndex((*it)->getAtlasIndex() - n);
    }
    // As in appendChild, only a direct child takes its sprite children along.
    if (!isChild(sprite) || !sprite->getChildren()) return;
    for (CCObject* object : *sprite->getChildren()) {
        if (CCSprite* child = dynamic_cast<CCSprite*>(object)) removeSpriteFromAtlas(child);
    }
}

void CCSpriteBatchNode::cheanUpAllDescendants() {
    // Atlas indexes are left as they were; the sprites only stop naming this node.
    for (CCSprite* sprite : m_descendants) sprite->setBatchNode(nullptr);
    if (m_pobTextureAtlas) m_pobTextureAtlas->removeAllQuads();
    m_descendants.clear();
}

void CCSpriteBatchNode::insertChild(CCSprite* sprite, unsigned int position) {
    if (!Check(sprite && sprite->getTexture() != nullptr, "pSprite->getTexture() != NULL",
               "CCSprite is not using the same texture id"))
        return;
    if (!getTexture()) initWithTexture(sprite->getTexture(), kDefaultCapacity);
    CCTexture2D* texture = getTexture();
    if (!Check(texture && sprite->getTexture()->getName() == texture->getName(),
               "pSprite->getTexture()->getName() == m_pobTextureAtlas->getTexture()->getName()",
               "CCSprite is not using the same texture id"))
        return;
    // Already listed here: the position is ignored and the sprite only leaves the mark set.
    if (takeOver(sprite)) {
        removeMarkChild(sprite);
        return;
    }
    const unsigned int n = sprite->getQuadCount();
    if (!makeRoomFor(n)) return;
    // A position past the end appends, with a warning.
    if (position > m_descendants.size()) {
        CCLog(kLogWarning, "CCSpriteBatchNode::insertChild: position %u past the %zu descendants; appended", position,
              m_descendants.size());
        position = static_cast<unsigned int>(m_descendants.size());
    }
    removeMarkChild(sprite);
    sprite->setBatchNode(this);
    // Right after the previous descendant's run, so that a descendant's
    // atlas index stays its first quad and the quads follow the list.
    CCSprite* previous = position > 0 ? m_descendants[position - 1] : nullptr;
    // Example: a previous descendant at atlas index 5 with 2 quads puts the new sprite at 7, and
    // the loop below raises every later descendant's index by n.
    const unsigned int quad = previous ? previous->getAtlasIndex() + previous->getQuadCount() : 0;
    sprite->setAtlasIndex(quad);
    sprite->setDirty(true);
    m_descendants.insert(m_descendants.begin() + position, sprite);
    m_pobTextureAtlas->insertQuads(sprite->getQuadPtr(), quad, n);
    for (size_t i = position + 1; i < m_descendants.size(); ++i)
        m_descendants[i]->setAtlasIndex(m_descendants[i]->getAtlasIndex() + n);
    if (!isChild(sprite) || !sprite->getChildren()) return;
    for (CCObject* object : *sprite->getChildren()) {
        // Each sprite child is inserted at the value atlasIndexForChild gives for its z among its
        // siblings, and that value is used as the list position.
        if (CCSprite* child = dynamic_cast<CCSprite*>(object))
            insertChild(child, atlasIndexForChild(child, child->getZOrder()));
    }
}

void CCSpriteBatchNode::insertQuadFromSprite(CCSprite* sprite, unsigned int index) {
    if (!Check(sprite != nullptr, "sprite != NULL", "Argument must be non-NULL")) return;
    if (!m_pobTextureAtlas) {
        CCLog(kLogError, "CCSpriteBatchNode::insertQuadFromSprite: the node has no atlas yet");
        return;
    }
    // Grows one quad at a time until the index is inside the capacity and a free slot exists; if a
    // growth fails, the sprite is left untouched.
    while (index >= m_pobTextureAtlas->getCapacity() ||
           m_pobTextureAtlas->getCapacity() == m_pobTextureAtlas->getTotalQuads()) {
        if (!increaseAtlasCapacity(1)) return;
    }
    // Sets the batch node and index and inserts one quad copied from getQuad; the sprite is not
    // added to m_descendants.
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    const ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_pobTextureAtlas->insertQuad(&quad, index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

// Like insertQuadFromSprite, but nothing is inserted: the sprite is only given the batch node and
// slot index.
void CCSpriteBatchNode::updateQuadFromSprite(CCSprite* sprite, unsigned int index) {
    if (!Check(sprite != nullptr, "sprite != NULL", "Argument must be non-nil")) return;
    if (!m_pobTextureAtlas) {
        CCLog(kLogError, "CCSpriteBatchNode::updateQuadFromSprite: the node has no atlas yet");
        return;
    }
    while (index >= m_pobTextureAtlas->getCapacity() ||
           m_pobTextureAtlas->getCapacity() == m_pobTextureAtlas->getTotalQuads()) {
        if (!increaseAtlasCapacity(1)) return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    sprite->setDirty(true);
    sprite->updateTransform();
}

void CCSpriteBatchNode::addSpriteWithoutQuad(CCSprite* sprite, unsigned int z, int tag) {
    if (!Check(sprite != nullptr, "child != NULL", "Argument must be non-NULL")) return;
    // The z value doubles as the atlas index; no quad is inserted here.
    sprite->setAtlasIndex(z);
    // After every descendant of a lower atlas index, so that the list stays
    // in atlas order and a removal moves down exactly the sprites above it.
    unsigned int position = 0;
    // Example: descendants at indexes 0, 2 and 5 with z = 3 give position 2, between 2 and 5.
    for (CCSprite* descendant : m_descendants) {
        if (descendant->getAtlasIndex() < z) ++position;
    }
    m_descendants.insert(m_descendants.begin() + position, sprite);
    // Goes straight to CCNode::addChild, so the sprite is neither parked nor given quads.
    CCNode::addChild(sprite, static_cast<int>(z), tag);
    // Clears the reorder flag, so the next visit does not re-sort.
    reorderBatch(false);
}

int CCSpriteBatchNode::getDescendantsIndexBySprite(CCSprite* sprite) const {
    const auto found = std::find(m_descendants.begin(), m_descendants.end(), sprite);
    // -1 when the sprite is not listed; the search is a linear scan.
    return found == m_descendants.end() ? -1 : static_cast<int>(found - m_descendants.begin());
}

CCSprite* CCSpriteBatchNode::getDescendantsSpriteByIndex(unsigned int position) const {
    return position < m_descendants.size() ? m_descendants[position] : nullptr;
}

unsigned int CCSpriteBatchNode::getQuadIndexBySpriteIndex(unsigned int position) const {
    // Position 0 and positions past the end both give 0; otherwise the result is the atlas index
    // of the descendant just before the position.
    if (position == 0 || position > m_descendants.size()) return 0;
    return m_descendants[position - 1]->getAtlasIndex();
}

// ------------------------------------------------------------ children

void CCSpriteBatchNode::addChild(CCNode* child, int zOrder, int tag) {
    if (!Check(child != nullptr, "child != NULL", "child should not be null")) return;
    CCSprite* sprite = dynamic_cast<CCSprite*>(child);
    if (!Check(sprite != nullptr, "dynamic_cast<CCSprite*>(child) != NULL",
               "CCSpriteBatchNode only supports CCSprites as children"))
        return;
    // The node refuses a child that has a parent (logged there); it must not
    // be parked or batched for it either.
    if (child->getParent()) {
        CCNode::addChild(child, zOrder, tag);
        return;
    }
    // Parked before CCNode::addChild runs, then unparked by appendChild when the sprite already
    // has a texture; a sprite without texture stays parked.
    addMarkChild(sprite);
    CCNode::addChild(child, zOrder, tag);
    if (sprite->getTexture()) appendChild(sprite);
}

void CCSpriteBatchNode::removeChild(CCNode* child, bool cleanup) {
    if (!child) return;
    CCSprite* sprite = dynamic_cast<CCSprite*>(child);
    // A sprite that is not listed is only logged and still removed, so a parked one leaves the
    // mark set in removeSpriteFromAtlas.
    Check(sprite && getDescendantsIndexBySprite(sprite) >= 0,
          "std::find(m_descendants_list.begin(), m_descendants_list.end(), pSprite)!=m_descendants_list.end()",
          "sprite batch node should contain the child");
    if (sprite) removeSpriteFromAtlas(sprite);
    // Only direct children leave the node tree; a deeper descendant keeps its parent.
    if (isChild(child)) CCNode::removeChild(child, cleanup);
}

void CCSpriteBatchNode::removeChildAtIndex(unsigned int index, bool cleanup) {
    // An index out of range is ignored.
    if (!m_pChildren || index >= m_pChildren->count()) return;
    removeChild(static_cast<CCNode*>(m_pChildren->objectAtIndex(index)), cleanup);
}

void CCSpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // Quads go first, then parked sprites, then the node tree.
    cheanUpAllDescendants();
    // Parked children leave too: their texture must not bring them back.
    if (m_pChildren) {
        for (CCObject* object : *m_pChildren) {
            if (CCSprite* sprite = dynamic_cast<CCSprite*>(object)) {
                if (sprite->getMarkBatchNode() == this) removeMarkChild(sprite);
            }
        }
    }
    CCNode::removeAllChildrenWithCleanup(cleanup);
}

void CCSpriteBatchNode::reorderChild(CCNode* child, int zOrder) {
    if (!Check(child != nullptr, "child != NULL", "the child should not be null")) return;
    if (!Check(m_pChildren != nullptr, "m_pChildren != NULL", "there is none child")) return;
    // A failed membership check is only logged; the reorder still runs.
    Check(m_pChildren->containsObject(child), "m_pChildren->containsObject(child)", "Child doesn't belong to Sprite");
    // The same z returns before CCNode::reorderChild is called.
    if (zOrder == child->getZOrder()) return;
    CCNode::reorderChild(child, zOrder);
}

void CCSpriteBatchNode::reorderBatch(bool reorder) {
    // A true flag also marks the running scene's priority dirty; false only clears the flag.
    m_bReorderChildDirty = reorder;
    if (!reorder) return;
    if (CCScene* scene = CCDirector::sharedDirector()->getRunningScene()) scene->setPriorityDirty(true);
}

// ------------------------------------------------------------ ordering

void CCSpriteBatchNode::sortAllChildren() {
    // Runs only when the order is dirty; a node without a children array just clears the flag.
    if (!m_bReorderChildDirty) return;
    if (!m_pChildren) {
        m_bReorderChildDirty = false;
        return;
    }
    CCNode::sortAllChildren();
    if (m_pChildren->count() == 0) return;
    // Each child sorts its own children first, so the walk below sees the final order at every
    // level.
    for (CCObject* object : *m_pChildren) static_cast<CCNode*>(object)->sortAllChildren();
    // position counts the list slots filled so far; the depth-first walk moves each batched sprite
    // to the slot of its draw order.
    unsigned int position = 0;
    for (CCObject* object : *m_pChildren) {
        if (CCSprite* child = dynamic_cast<CCSprite*>(object)) updateAtlasIndex(child, &position);
    }
}

// The sprite goes before its children of z >= 0 and after those of z < 0:
//
//   children z: -2 -1 | 0 3      list: c(-2) c(-1) sprite c(0) c(3)
void CCSpriteBatchNode::updateAtlasIndex(CCSprite* sprite, unsigned int* position) {
    const auto place = [&](CCSprite* s) {
        // A sprite outside the list (one still without texture) takes no
        // place, so later ones move to real positions.
        const bool here = *position < m_descendants.size() && m_descendants[*position] == s;
        // A sprite not batched in this node is skipped without advancing position.
        if (!here && (s->getBatchNode() != this || getDescendantsIndexBySprite(s) < 0)) return;
        s->setOrderOfArrival(0);
        // Moving keeps each sprite's quads contiguous; the sprites in between shift by the moved
        // sprite's quad count.
        if (!here) moveSpriteToIndex(s, *position);
        ++*position;
    };
    CCArray* children = sprite->getChildren();
    if (!children || children->count() == 0) {
        place(sprite);
        return;
    }
    bool placed = false;
    // Children are sorted by z, so a first child of z >= 0 means none is negative and the sprite
    // comes first.
    if (static_cast<CCNode*>(children->objectAtIndex(0))->getZOrder() >= 0) {
        place(sprite);
        placed = true;
    }
    for (CCObject* object : *children) {
        CCSprite* child = dynamic_cast<CCSprite*>(object);
        if (!child) continue;
        if (!placed && child->getZOrder() >= 0) {
            place(sprite);
            placed = true;
        }
        updateAtlasIndex(child, position);
    }
    // All children negative: the sprite comes last.
    if (!placed) place(sprite);
}

void CCSpriteBatchNode::moveSpriteToIndex(CCSprite* sprite, unsigned int position) {
    // A sprite already in place returns here; one not listed, or an empty list, returns below.
    if (position < m_descendants.size() && m_descendants[position] == sprite) return;
    const int old = getDescendantsIndexBySprite(sprite);
    if (old < 0 || m_descendants.empty()) return;
    // A position past the end is clamped to the last slot.
    if (position >= m_descendants.size()) position = static_cast<unsigned int>(m_descendants.size() - 1);
    const unsigned int from = static_cast<unsigned int>(old);
    if (from == position) return;
    const unsigned int n = sprite->getQuadCount();
    // The quads go to where the descendant now at the target position starts. Example, one quad
    // each except B with 2: A at 0, B at 1, C at 3; moving C to position 0 takes target 0, raises
    // A to 1 and B to 2, and the list becomes C A B.
    const unsigned int target = m_descendants[position]->getAtlasIndex();
    m_pobTextureAtlas->moveQuadsFromIndex(sprite->getAtlasIndex(), n, target);
    sprite->setAtlasIndex(target);
    if (position < from) {
        for (unsigned int i = position; i < from; ++i)
            m_descendants[i]->setAtlasIndex(m_descendants[i]->getAtlasIndex() + n);
    } else {
        for (unsigned int i = from + 1; i <= position; ++i)
            m_descendants[i]->setAtlasIndex(m_descendants[i]->getAtlasIndex() - n);
    }
    m_descendants.erase(m_descendants.begin() + from);
    m_descendants.insert(m_descendants.begin() + position, sprite);
}

unsigned int CCSpriteBatchNode::rebuildIndexInOrder(CCSprite* sprite, unsigned int index) {
    // Gives each sprite one index in draw order: negative-z children, then the sprite, then the
    // rest; it returns the next free index. Example: a sprite with children of z -1 and 2,
    // starting at 0, gives the -1 child 0, the sprite 1 and the z 2 child 2, and returns 3.
    CCArray* children = sprite ? sprite->getChildren() : nullptr;
    if (children) {
        for (CCObject* object : *children) {
            CCSprite* child = dynamic_cast<CCSprite*>(object);
            if (child && child->getZOrder() < 0) index = rebuildIndexInOrder(child, index);
        }
    }
    if (sprite && static_cast<CCNode*>(sprite) != static_cast<CCNode*>(this)) {
        sprite->setAtlasIndex(index);
        ++index;
    }
    if (children) {
        for (CCObject* object : *children) {
            CCSprite* child = dynamic_cast<CCSprite*>(object);
            if (child && child->getZOrder() >= 0) index = rebuildIndexInOrder(child, index);
        }
    }
    return index;
}

unsigned int CCSpriteBatchNode::highestAtlasIndexInChild(CCSprite* sprite) {
    CCArray* children = sprite->getChildren();
    CCSprite* last = children && children->count() ? dynamic_cast<CCSprite*>(children->lastObject()) : nullptr;
    // Follows last children down to the sprite drawn last under this one; a childless sprite
    // answers its own index.
    return last ? highestAtlasIndexInChild(last) : sprite->getAtlasIndex();
}

unsigned int CCSpriteBatchNode::lowestAtlasIndexInChild(CCSprite* sprite) {
    CCArray* children = sprite->getChildren();
    CCSprite* first = children && children->count() ? dynamic_cast<CCSprite*>(children->objectAtIndex(0)) : nullptr;
    // Follows first children down to the sprite drawn first under this one.
    return first ? lowestAtlasIndexInChild(first) : sprite->getAtlasIndex();
}

unsigned int CCSpriteBatchNode::atlasIndexForChild(CCSprite* sprite, int z) {
    CCNode* parent = sprite->getParent();
    CCArray* siblings = parent ? parent->getChildren() : nullptr;
    const unsigned int i = siblings ? siblings->indexOfObject(sprite) : 0;
    CCSprite* previous = siblings && i > 0 && i != 0xFFFFFFFFu
                             ? dynamic_cast<CCSprite*>(siblings->objectAtIndex(i - 1))
                             : nullptr;
    // A direct child goes right after everything drawn under its previous sibling, or at 0 when it
    // has none.
    if (parent == this) return previous ? highestAtlasIndexInChild(previous) + 1 : 0;
    CCSprite* parentSprite = dynamic_cast<CCSprite*>(parent);
    if (!parentSprite) return 0;
    // First among its siblings: a negative z takes the parent's index, which puts it before the
    // parent; any other z goes right after the parent.
    if (!previous) return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    // A previous sibling on the same side of the parent puts this child right after that sibling's
    // deepest last descendant.
    if ((previous->getZOrder() < 0) == (z < 0)) return highestAtlasIndexInChild(previous) + 1;
    // A negative previous sibling with a non-negative z puts this child right after the parent.
    return parentSprite->getAtlasIndex() + 1;
}

// ------------------------------------------------------------ drawing

void CCSpriteBatchNode::visit() {
    if (!m_bVisible) return;
    kmGLPushMatrix();
    const bool grid = m_pGrid && m_pGrid->isActive();
    if (grid) {
        m_pGrid->beforeDraw();
        transformAncestors();
    }
    // Sorting before draw keeps the quads in draw order.
    sortAllChildren();
    transform();
    // The per-node holder is visited before the atlas draw, under this node's transform.
    if (m_pPerNode) m_pPerNode->visit();
    // Children are not visited one by one; draw refreshes them and sends all their quads together.
    draw();
    if (grid) m_pGrid->afterDraw(this);
    kmGLPopMatrix();
    setOrderOfArrival(0);
}

void CCSpriteBatchNode::draw() {
    // Nothing to draw without quads; returns before touching GL state.
    if (!m_pobTextureAtlas || m_pobTextureAtlas->getTotalQuads() == 0) return;
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    // Reported and skipped: drawing on would use a program that is not there.
    if (!Check(m_pShaderProgram != nullptr, "getShaderProgram()", "No shader program set for this node")) return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    // Tint programs get colour and opacity scaled to 0..1: colour 255, 128, 0 at opacity 51 sends
    // 1, about 0.5, 0 and 0.2.
    if (TakesTint(m_pShaderProgram)) {
        const GLfloat colour[4] = {m_tColor.r / 255.0f, m_tColor.g / 255.0f, m_tColor.b / 255.0f,
                                   m_nOpacity / 255.0f};
        m_pShaderProgram->setUniformLocationWith4fv(m_nUniformColor, colour, 1);
    }
    // By index: a transform update never changes the list.
    for (size_t i = 0; i < m_descendants.size(); ++i) {
        CCSprite* sprite = m_descendants[i];
        // Direct children use updateTransform and deeper descendants use updateAbsoluteTransform,
        // before all quads go out in one draw.
        if (sprite->getParent() == this)
            sprite->updateTransform();
        else
            sprite->updateAbsoluteTransform();
    }
    ccGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_pobTextureAtlas->drawQuads();
}

}  // namespace kite
