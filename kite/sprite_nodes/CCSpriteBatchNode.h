// CCSpriteBatchNode: many sprites of one texture drawn with one draw call.
//
// The node keeps the quads of its sprites in one texture atlas and a flat
// descendant list in atlas order, each sprite owning a run of getQuadCount
// quads:
//
//   descendants  [ s0 ][ s1 ][ s2 ] ...      s_i's atlas index = its first
//   atlas quads  [ q0 ][ q1 ][ q2 ] ...      quad; quads follow the list
//
// Descendants are its children (and theirs, while children of batched
// sprites), drawn in the batch's coordinates, and sprites appended without
// becoming children (CCSprite::addToBatchNode), drawn in world coordinates.
// A sprite added before it has a texture is parked in the mark set and
// appended when its texture arrives; a sprite is never parked and a
// descendant at once. Each draw runs the transform update of every
// descendant (which rewrites only dirty quads), then draws the atlas.
//
// A node made without texture is lazy (no atlas): the first sprite appended
// with a texture gives it that texture and an atlas of 29 quads. Capacity
// grows to (capacity + n) * 4 / 3 quads, up to the 16384 quads 16-bit
// indices reach; a sprite that does not fit stays out, logged.
//
// The tint colour and opacity go to the programs "ShaderPositionTexture_uColor"
// and "ShaderChannelRenderAlpha" only, as their "u_color" uniform. The per
// node, a plain node of its own, is visited before the quads are drawn; a
// node that draws the batch node cannot be added under it.
//
// Main thread only, with the GL context current to draw.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/textures/CCTexture2D.h"

namespace kite {

class CCArray;
class CCSprite;
class CCTextureAtlas;

class CCSpriteBatchNode : public CCNode, public CCTextureProtocol {
public:
    KITE_MEM_POOL_DECLARE();

    // The capacity of an atlas made without one given.
    static constexpr unsigned int kDefaultCapacity = 29;

    CCSpriteBatchNode();
    ~CCSpriteBatchNode() override;

    // Autoreleased. Without texture (or when the atlas cannot be made) the
    // node is lazy.
    static CCSpriteBatchNode* createWithTexture(CCTexture2D* texture, unsigned int capacity = kDefaultCapacity);
    static CCSpriteBatchNode* batchNodeWithTexture(CCTexture2D* texture, unsigned int capacity = kDefaultCapacity) {
        return createWithTexture(texture, capacity);
    }
    // The image file's texture through the texture cache; a lazy node when
    // the file gives none. Null (and the assertion line) without a name.
    static CCSpriteBatchNode* create(const char* file, unsigned int capacity = kDefaultCapacity);
    static CCSpriteBatchNode* batchNodeWithFile(const char* file, unsigned int capacity = kDefaultCapacity) {
        return create(file, capacity);
    }

    // A lazy node.
    bool init() override;
    // Capacity 0 means 29. An atlas that exists keeps its quads and takes
    // the texture. False when the atlas cannot be made.
    bool initWithTexture(CCTexture2D* texture, unsigned int capacity);
    bool initWithFile(const char* file, unsigned int capacity);

    // A new node of the same texture (or file) with clones of the children;
    // `into` is not used.
    CCObject* clone(CCObject* into) override;
    // Also finds the "u_color" location of the two colour programs.
    void setShaderProgram(CCGLProgram* program) override;
    // Sprites only; a child is parked, then appended when it has a texture.
    void addChild(CCNode* child, int zOrder, int tag) override;
    using CCNode::addChild;
    void removeChild(CCNode* child, bool cleanup) override;
    using CCNode::removeChild;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(CCNode* child, int zOrder) override;
    // Sorts the children and moves their quads into the new order.
    void sortAllChildren() override;
    void draw() override;
    // The per node and the quads; the children are drawn by draw.
    void visit() override;

    virtual const ccColor3B& getColor() { return m_tColor; }
    virtual void setColor(const ccColor3B& color) { m_tColor = color; }
    virtual GLubyte getOpacity() { return m_nOpacity; }
    virtual void setOpacity(GLubyte opacity) { m_nOpacity = opacity; }
    // The atlas's texture; null while lazy.
    CCTexture2D* getTexture() override;
    // The atlas's; a lazy node makes its atlas of 29 quads for it.
    void setTexture(CCTextureBase* texture) override;
    void setBlendFunc(ccBlendFunc blendFunc) override { m_blendFunc = blendFunc; }
    ccBlendFunc getBlendFunc() override { return m_blendFunc; }

    // ----- membership
    // A sprite with a texture at the end of the list and the atlas; a
    // sprite without texture, or with another texture, is logged and left
    // where it was.
    void appendChild(CCSprite* sprite);
    void addMarkChild(CCSprite* sprite);
    void removeMarkChild(CCSprite* sprite);
    void cleanUpAllMarkChild();
    // Out of the list and the atlas (and the mark set), unbatched; a child's
    // own children with it.
    void removeSpriteFromAtlas(CCSprite* sprite);
    void cheanUpAllDescendants();
    // At a list position, its quads right after the previous descendant's.
    void insertChild(CCSprite* sprite, unsigned int position);
    // Quads written at an index outside the list, for labels and tile maps.
    void insertQuadFromSprite(CCSprite* sprite, unsigned int index);
    void updateQuadFromSprite(CCSprite* sprite, unsigned int index);
    // A child in the list whose quad its owner writes.
    void addSpriteWithoutQuad(CCSprite* sprite, unsigned int z, int tag);

    // -1 when not a descendant.
    int getDescendantsIndexBySprite(CCSprite* sprite) const;
    // Null out of range.
    CCSprite* getDescendantsSpriteByIndex(unsigned int position) const;
    // 0 for position 0, else the atlas index of the descendant before.
    unsigned int getQuadIndexBySpriteIndex(unsigned int position) const;
    const std::vector<CCSprite*>& getDescendantList() const { return m_descendants; }
    size_t getMarkChildCount() const { return m_markChildren.size(); }
    bool isMarkChild(CCSprite* sprite) const { return m_markChildren.count(sprite) != 0; }

    // ----- ordering
    // The children's order is dirty; the running scene's touch priorities too.
    void reorderBatch(bool reorder);
    void updateAtlasIndex(CCSprite* sprite, unsigned int* position);
    void moveSpriteToIndex(CCSprite* sprite, unsigned int position);
    unsigned int rebuildIndexInOrder(CCSprite* sprite, unsigned int index);
    unsigned int highestAtlasIndexInChild(CCSprite* sprite);
    unsigned int lowestAtlasIndexInChild(CCSprite* sprite);
    unsigned int atlasIndexForChild(CCSprite* sprite, int z);
    void swap(int oldIndex, int newIndex) {
        (void)oldIndex;
        (void)newIndex;
    }

    // False, logged, when the atlas cannot grow by `extra` quads.
    bool increaseAtlasCapacity(unsigned int extra);
    void updateBlendFunc();
    void removeChildAtIndex(unsigned int index, bool cleanup);

    CCTextureAtlas* getTextureAtlas() { return m_pobTextureAtlas; }
    void setTextureAtlas(CCTextureAtlas* atlas);
    CCNode* getPerNode() { return m_pPerNode; }
    CCArray* getDescendants() { return nullptr; }
    // A version the owner moves when what its quads show changes (a label's
    // text), so effects copying the quads know to rebuild.
    unsigned int getDataID() const { return m_uDataID; }
    void increaseDataID() { ++m_uDataID; }

protected:
    // Room for n more quads, growing when needed; false (logged) when the
    // atlas cannot hold them.
    bool makeRoomFor(unsigned int quads);
    // Takes a sprite from another batch node, and tells whether it is one of
    // this node's descendants already.
    bool takeOver(CCSprite* sprite);
    bool isChild(CCNode* node) const;

    ccColor3B m_tColor = {255, 255, 255};
    GLubyte m_nOpacity = 255;
    CCNode* m_pPerNode = nullptr;  // retained; kept (CCNode::holdKept)
    CCTextureAtlas* m_pobTextureAtlas = nullptr;  // retained
    ccBlendFunc m_blendFunc = {0, 0};
    GLint m_nUniformColor = 0;
    std::vector<CCSprite*> m_descendants;  // not retained
    std::set<CCSprite*> m_markChildren;    // not retained
    std::string m_strFileName;
    unsigned int m_uDataID = 0;
};

}  // namespace kite
