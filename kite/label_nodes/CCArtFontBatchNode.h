// CCArtFontBatchNode: many art-font labels of one csprite package drawn
// with one call. Its children must be CCLabelArtFont; each label owns a run
// of the batch's atlas as long as its quad count, in descendant order:
//
//   descendants  [ A        ][ B  ][ C          ]
//   atlas        a0 a1 a2    b0    c0 c1 c2 c3      B's index = A's + 3
//
// A label joins at the end (its index is the atlas's quad total; a label's
// own labelled children follow it). When a label's quad count changes at a
// draw, the labels after it move by the difference and the atlas grows to
// hold them; they are marked dirty, so they copy their quads to their new
// place in the same draw. Removal is the sprite batch node's: the label's
// quads leave the atlas and the followers' indices move down.
//
// The package loads asynchronously (priority 65503). Until it arrives the
// node draws nothing; then it takes the first texture (atlas of 32 quads to
// start) and hands the package to every label, also to labels that join
// later. A package that fails leaves the node empty.
//
// Main thread only; drawing needs the GL context.
#pragma once

#include <cstdint>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/resource/CCResObject.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"

namespace kite {

class CCLabelArtFont;
class CCResCsprite;
class CCResCspriteLoader;
class ResObjManager;

class CCArtFontBatchNode : public CCSpriteBatchNode {
public:
    KITE_MEM_POOL_DECLARE();

    static constexpr uint16_t kLoadPriority = 65503;
    // The atlas's capacity once the package arrives.
    static constexpr unsigned int kLoadedCapacity = 32;

    CCArtFontBatchNode();
    ~CCArtFontBatchNode() override;

    // Autoreleased, loading the package; null for a null file.
    static CCArtFontBatchNode* createWithSpriteFile(const char* file);
    // Cancels an earlier load and starts this one. False (logged) for a null
    // file.
    bool initWithSpriteFile(const char* file);

    // Art-font labels only: a null child or any other node is logged and
    // changes nothing. The other addChild forms come here.
    void addChild(CCNode* child, int zOrder, int tag) override;
    using CCNode::addChild;
    // Nothing while loading; else every child's updateTransform, then the
    // atlas in one call.
    void draw() override;

    // At the end of the descendants, its labelled children after it.
    void appendChild(CCLabelArtFont* label);
    // The labels after `label` move to just behind its quad count; the atlas
    // grows (or drops a tail no label owns) to the total they need.
    void UpdateArtFontQuadsNum(CCLabelArtFont* label);
    // The package's arrival; a package that is not usable is logged and left.
    void OnSpriteLoaded(CCResCsprite* csprite);

    bool IsLoading() const { return m_bLoading; }
    CCResCsprite* GetCsprite() const { return m_pCsprite; }

private:
    void DropLoader();

    CCResCspriteLoader* m_pLoader = nullptr;  // owned
    bool m_bLoading = true;
    // The package handed to the labels (held by the loader).
    CCResCsprite* m_pCsprite = nullptr;
    // The manager the loader belongs to; the loader is left alone once it
    // is gone, since it destroyed the loader's resource.
    ResObjManager* m_pLoadManager = nullptr;
};

// The completion of a batch node's package load; the loader's cancel keeps
// it from reaching a deleted node.
class ArtBatchLoadCallback final : public ResObj::Listner {
public:
    explicit ArtBatchLoadCallback(CCArtFontBatchNode* node) : m_pNode(node) {}
    void OnPreparedCompleted(ResObj* object) override;
    void Free() override { delete this; }

private:
    ~ArtBatchLoadCallback() = default;

    CCArtFontBatchNode* m_pNode;
};

}  // namespace kite
