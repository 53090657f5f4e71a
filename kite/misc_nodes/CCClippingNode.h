// CCClippingNode: draws its own content and children only where its stencil
// node draws (inverted: only where it does not).
//
// The stencil is not a child: the clipping node holds it, passes the scene
// entry and exit notifications on to it, and draws it only into the stencil
// buffer, in the clipping node's own coordinate system. With an alpha
// threshold below 1 only the stencil's pixels of texture alpha above the
// threshold count: the stencil's whole subtree is given the alpha-test
// program for that, and keeps it.
//
// Each level of nested clipping nodes takes one bit of the stencil buffer,
// the outermost bit 0; content is drawn where this level's bit and every
// enclosing level's are set:
//
//   layer n:  bit n cleared (inverted: set) over the whole viewport,
//             the stencil's shape written into bit n,
//             content drawn where bits 0..n are all set
//
// Without stencil bits, and at levels beyond the last bit, content is drawn
// clipped only by what encloses it. The bit count is read from GL once, at
// the first initialisation of any clipping node, from the framebuffer bound
// then (the screen's on every path the engine takes).
//
// A visit leaves the stencil test's switch, function, operations and write
// mask and the depth write mask as it found them. Main thread only: the
// current layer is shared by every clipping node.
#pragma once

#include "kite/base_nodes/CCNode.h"

namespace kite {

class CCClippingNode : public CCNode {
public:
    CCClippingNode();
    ~CCClippingNode() override;

    // Autoreleased; without a stencil it draws nothing (inverted:
    // everything).
    static CCClippingNode* create();
    static CCClippingNode* create(CCNode* stencil);

    bool init() override;
    // Holds the stencil, alpha threshold 1, not inverted. Always true.
    virtual bool init(CCNode* stencil);

    // The node's own notification first, then the stencil's; leaving, the
    // stencil's first.
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void visit() override;

    CCNode* getStencil() const { return m_pStencil; }
    // Holds the new stencil (null allowed) and lets go of the old one. A
    // stencil that would draw this node (the node itself, an ancestor, a
    // node kept by one) is refused with a log line.
    void setStencil(CCNode* stencil);
    float getAlphaThreshold() const { return m_fAlphaThreshold; }
    void setAlphaThreshold(float threshold) { m_fAlphaThreshold = threshold; }
    bool isInverted() const { return m_bInverted; }
    void setInverted(bool inverted) { m_bInverted = inverted; }

    // The stencil bits read at the first initialisation (-1 before), and the
    // layer of the clipping node being visited (-1 between visits).
    static int getStencilBits();
    static int getCurrentLayer();

private:
    CCNode* m_pStencil = nullptr;  // retained; kept (CCNode::holdKept)
    float m_fAlphaThreshold = 0;
    bool m_bInverted = false;
};

}  // namespace kite
