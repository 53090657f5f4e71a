// CCParticleBatchNode: draws several particle systems that share one texture
// and one blend function with a single draw call. Its children are particle
// systems only; each writes its quads straight into its own contiguous range
// of the batch node's texture atlas, one range per child in child order:
//
//   children (by z, ties in arrival order):   A (30)   B (100)   C (50)
//   atlas:   [0 ........ 29][30 ............ 129][130 ......... 179]
//            A's range        B's range            C's range
//
// After every insertion, removal and reorder child k's atlas index is the sum
// of the totals before it and the atlas holds exactly the sum of all totals.
// The atlas grows on insertion to exactly what is needed and never shrinks;
// an insertion it cannot take (memory, or past the 16384 quads 16-bit
// indices reach) is logged and refused with atlas and children unchanged.
// A child's total cannot change while it is batched.
//
// visit draws the atlas (one drawQuads) and never visits the children: their
// pictures are the atlas's quads. Without a texture nothing is drawn.
//
// Main thread only, with the GL context current.
#pragma once

#include "kite/base_nodes/CCNode.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCParticleSystem;
class CCTextureAtlas;
class CCTextureBase;

class CCParticleBatchNode : public CCNode, public CCTextureProtocol {
public:
    CCParticleBatchNode();
    ~CCParticleBatchNode() override;

    // Autoreleased, or null (the object destroyed) when init fails.
    static CCParticleBatchNode* createWithTexture(CCTextureBase* texture, unsigned int capacity);
    static CCParticleBatchNode* batchNodeWithTexture(CCTextureBase* texture, unsigned int capacity) {
        return createWithTexture(texture, capacity);
    }
    static CCParticleBatchNode* create(const char* imageFile, unsigned int capacity);
    static CCParticleBatchNode* batchNodeWithFile(const char* imageFile, unsigned int capacity) {
        return create(imageFile, capacity);
    }

    // False when the atlas cannot be made (capacity above 16384, memory).
    bool initWithTexture(CCTextureBase* texture, unsigned int capacity);
    bool initWithFile(const char* imageFile, unsigned int capacity);

    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;
    void insertChild(CCParticleSystem* system, unsigned int index);
    using CCNode::removeChild;
    void removeChild(CCNode* child, bool cleanup) override;
    void removeChildAtIndex(unsigned int index, bool doCleanup);
    void removeAllChildrenWithCleanup(bool doCleanup) override;
    void reorderChild(CCNode* child, int zOrder) override;
    // Collapses the atlas quad at the index to a point (x, y of its four
    // vertices 0; colours and texture coordinates stay).
    void disableParticle(unsigned int particleIndex);
    // Resizes the atlas to exactly the number of quads; false, logged, with
    // the atlas as it was when it cannot.
    bool increaseAtlasCapacityTo(unsigned int quantity);

    void visit() override;
    void draw() override;

    // ----- virtual operations, in slot order
    CCTextureBase* getTexture() override;
    void setTexture(CCTextureBase* texture) override;
    void setBlendFunc(ccBlendFunc blendFunc) override { m_tBlendFunc = blendFunc; }
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    virtual CCTextureAtlas* getTextureAtlas() { return m_pTextureAtlas; }
    // Retained; the one it replaces is released.
    virtual void setTextureAtlas(CCTextureAtlas* atlas);

    void updateBlendFunc();

private:
    // Inserts the child at its place by z order and adopts it; the place,
    // or -1 when refused.
    int addChildHelper(CCParticleSystem* child, int zOrder, int tag);
    void updateAllAtlasIndexes();
    // Position of the first child whose z order is above zOrder.
    unsigned int searchNewPositionInChildrenForZ(int zOrder);

    CCTextureAtlas* m_pTextureAtlas;  // owned
    ccBlendFunc m_tBlendFunc;
};

}  // namespace kite
