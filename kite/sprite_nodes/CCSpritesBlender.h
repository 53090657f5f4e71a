// CCSpritesBlender: one sprite, the background, drawn through the alpha of a
// second, the mask: the background's colours with its alpha times the mask
// texture's alpha, as one quad with two textures in the blender's own
// coordinate system.
//
// Both sprites leave their parents (without cleanup) and are drawn only
// through the blender, which passes scene entry and exit on to them and
// takes the background's content size and anchor point; a removal with
// clean-up cleans them up too (their actions and schedules stop). Neither
// sprite can then take the blender or one of its ancestors as a child: the
// blender's entry would enter it again without end. Their own
// positions, scales and rotations do not move the quad: it is made of the
// background's quad in its local space.
//
// The quad, four vertices in the sprite quad's order (tl, bl, tr, br), drawn
// as one triangle strip from client memory:
//
//   byte 0        12          16        24         32
//        │x y z    │r g b a    │u v      │u1 v1     │
//         float×3   ubyte×4     float×2   float×2
//                   (normalised) background  mask (the mask sprite's
//                                            mask coordinates)
//
// Each frame's update copies a sprite's data again when its data id moved
// (a new frame, rectangle or coordinates): a change shows from the next
// frame. The update is scheduled (priority 0, not paused) from construction
// to clean-up, whether or not the blender is in a running scene.
//
// Main thread only; drawing needs a current GL context.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCSprite;

class CCSpritesBlender : public CCNode {
public:
    KITE_MEM_POOL_DECLARE();

    struct Vertex {
        ccVertex3F vertices;
        ccColor4B colors;
        ccTex2F texCoords;
        ccTex2F maskTexCoords;
    };

    ~CCSpritesBlender() override;

    // Autoreleased; null (logged) when a sprite is missing.
    static CCSpritesBlender* create(CCSprite* background, CCSprite* mask);

    CCSprite* GetSpriteBG() const { return m_pSpriteBg; }
    CCSprite* GetSpriteMask() const { return m_pSpriteMask; }
    // Tl, bl, tr, br.
    const Vertex* getQuad() const { return m_quad; }

    // Copies a sprite's data again when its data id moved.
    void update(float dt) override;
    void draw() override;
    // The sprites' notifications, then the node's own.
    void onEnter() override;
    void onExit() override;
    // The sprites' clean-up, then the node's own: out of the scene graph, the
    // sprites are reached by no other clean-up, and an action still running
    // on one would keep it alive after the blender has gone.
    void cleanup() override;

protected:
    // Both sprites, neither null (create checks); see the banner.
    CCSpritesBlender(CCSprite* background, CCSprite* mask);

private:
    void BuildBgData();
    void BuildMaskData();

    CCSprite* m_pSpriteBg;    // retained; kept (CCNode::addDrawLink)
    CCSprite* m_pSpriteMask;  // retained; kept
    uint32_t m_uBgDataID = 0;
    uint32_t m_uMaskDataID = 0;
    Vertex m_quad[4] = {};
    GLint m_nTexture1Location = -1;
};

}  // namespace kite
