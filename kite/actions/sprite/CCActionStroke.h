// The view-mode effects: actions that draw an effect around their target
// for as long as they run, never finishing by themselves.
//
//   CCActionStroke     eight tinted silhouettes of the target shifted in the
//                      eight compass directions, behind it (z -10)
//   CCActionShadow     three tinted silhouettes shifted right and down
//   CCActionHighlight  one copy in a highlight colour added over it (z 100)
//
// The effect is a private batch node on the target's texture whose quads
// are copies of the target's quad, attached to the target so that it
// follows its place, visibility and draw order. A step rebuilds it only
// when a setting changed, when there is none yet, or when the target's data
// version moved (a new frame, rectangle or quad); an unchanged target costs
// one comparison a frame.
//
// Offsets of the copies (w the width), in quad order:
//
//   stroke: 0 (-w, w)  1 (0, w)  2 (w, w)  3 (w, 0)          6  5  4 are
//           4 (w, -w)  5 (0, -w) 6 (-w, -w) 7 (-w, 0)        below, 0 1 2
//   shadow: 0 (0, -w)  1 (w, 0)  2 (w, -w)                   above
//
// Stroke and shadow draw the texture's alpha in their colour, whose alpha
// at each rebuild is (opacity / 255)^2 x 178 (the shadow: x 127), so a label
// fading out takes its outline along. The highlight adds its colour as it
// is.
//
// The action keeps a reference of its own to its effect node: a target that
// drops its children (removeAllChildren), or refuses the node (a batched
// sprite takes only sprites), would otherwise free it under the action. A
// node taken away is replaced by a new one at the next step; stop detaches
// and lets go of it.
//
// Targets: sprites (the system-font label is one), and the glyph-cache
// label CCLabelFTC, whose every glyph quad is copied at each offset (glyph
// i's copies at 8i + k, the shadow's at 3i + k) into an effect node under
// the label's per node, drawn inside its transform and before its quads.
// The copies keep the glyphs' vertex colours, which name the cache channel
// each reads its coverage from. Any other target is left alone. Main
// thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/CCAction.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCNode;
class CCSprite;
class CCSpriteBatchNode;
class CCLabelFTC;

class CCActionStroke : public CCAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCActionStroke();
    ~CCActionStroke() override;

    // Autoreleased; the node is only kept to make copies.
    static CCActionStroke* create(CCNode* pNode);

    // Colour, width and z-order, then the tag; a copy starts at opacity 255
    // with no effect node.
    CCObject* copyWithZone(CCZone* pZone) override;
    const char* getActionType() override { return "CCActionStroke"; }
    bool isDone() override { return false; }
    // Also notes whether the target is a sprite, once.
    void startWithTarget(CCNode* pTarget) override;
    // Detaches the effect node and lets go of it.
    void stop() override;
    void step(float dt) override;
    // A new opacity marks the effect for a rebuild.
    virtual void setOpacity(GLubyte opacity);
    virtual GLubyte getOpacity() { return m_nOpacity; }

    // The alpha given is replaced by the base alpha (178).
    void setStrokeColor(const ccColor4B& color);
    // Only a change of more than 0.5 counts.
    void setStrokeWidth(float width);
    // Moves the effect node at once; no rebuild.
    void setStrokeZOrder(int zOrder);

    const ccColor4B& getStrokeColor() const { return m_tColor; }
    float getStrokeWidth() const { return m_fWidth; }
    int getStrokeZOrder() const { return m_nZOrder; }
    bool isDirty() const { return m_bDirty; }
    CCSpriteBatchNode* getEffectNode() const { return m_pEffectNode; }

protected:
    struct Offset {
        float x;  // in widths
        float y;
    };

    // The sprite rebuild with the class's offsets, capacity and alpha.
    void runForCSprite(CCSprite* sprite, const Offset* offsets, unsigned int count, unsigned int capacity,
                       GLubyte baseAlpha);
    // The glyph-cache label rebuild: copies of every glyph quad at each
    // offset, the effect node holding exactly count x glyphs quads.
    void runForBatchNode(CCLabelFTC* label, const Offset* offsets, unsigned int count, bool shadow);
    // Shared by setStrokeColor and setShadowColor.
    void setEffectColor(const ccColor4B& color);
    void setEffectWidth(float width);

    CCSpriteBatchNode* m_pEffectNode;  // retained
    int m_nZOrder;
    float m_fWidth;
    GLubyte m_nBaseAlpha;
    ccColor4B m_tColor;
    CCNode* m_pSourceNode;  // not retained; only passed to copies
    bool m_bDirty;
    uint32_t m_uLastDataID;
    GLubyte m_nOpacity;
    // The last attach took: the node's parent is the target unless someone
    // took it away since.
    bool m_bAttached;
    // The target as a sprite, or null: found at start rather than at every
    // step, where the cast would cost more than the rest of an idle step.
    CCSprite* m_pSprite;
    CCLabelFTC* m_pLabel;  // the target as a glyph-cache label, or null
};

class CCActionShadow : public CCActionStroke {
public:
    KITE_MEM_POOL_DECLARE();

    CCActionShadow();

    static CCActionShadow* create(CCNode* pNode);

    CCObject* copyWithZone(CCZone* pZone) override;
    const char* getActionType() override { return "CCActionShadow"; }
    void step(float dt) override;
    void setOpacity(GLubyte opacity) override;

    void setShadowWidth(float width) { setEffectWidth(width); }
    // The alpha given has no effect.
    void setShadowColor(const ccColor4B& color) { setEffectColor(color); }

protected:
    GLubyte m_nShadowAlpha;
};

class CCActionHighlight : public CCAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCActionHighlight();
    ~CCActionHighlight() override;

    static CCActionHighlight* create(CCNode* pNode);

    CCObject* copyWithZone(CCZone* pZone) override;
    const char* getActionType() override { return "CCActionHighlight"; }
    bool isDone() override { return false; }
    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    void step(float dt) override;

    // Alpha included.
    void setHighlightColor(const ccColor4B& color);
    void setHighlightZOrder(int zOrder);

    const ccColor4B& getHighlightColor() const { return m_tColor; }
    int getHighlightZOrder() const { return m_nZOrder; }
    bool isDirty() const { return m_bDirty; }
    CCSpriteBatchNode* getEffectNode() const { return m_pEffectNode; }

protected:
    CCSpriteBatchNode* m_pEffectNode;  // retained
    ccColor4B m_tColor;
    int m_nZOrder;
    bool m_bDirty;
    CCNode* m_pSourceNode;  // not retained; only passed to copies
    uint32_t m_uLastDataID;
    bool m_bAttached;  // as the stroke's
    CCSprite* m_pSprite;  // as the stroke's
};

// A black-and-white view mode the engine does not have: scripts may ask for
// it, and get nothing.
class CCActionBlackWhite : public CCAction {
public:
    // Always null.
    static CCActionBlackWhite* create(CCNode* pNode);
};

}  // namespace kite
