// The nested clips of kite_ui's clipper_nested scenario, which are also the
// golden picture of the clip tests (tests/golden/clip_nested.png, drawn at
// scale 1 in a 64 x 64 window): a clipper holding a scroll view whose
// container holds a clipper, each with coloured quads that cross its edges,
// over a dark backdrop. Everything hangs from a holder at the world's
// origin scaled by `scale`, so each level also clips under a scaled
// ancestor. In the holder's points (the world's at scale 1), left to right
// and bottom to top, and what shows of each quad:
//
//   outer clipper     x -28..16, y -26..14
//     red             x -34..-12, y 2..22      cut by its left and top edges
//     orange          x 2..22, y -31..-19      cut by its right and bottom
//     scroll window   x -14..22, y -18..6      (reaching past the outer's
//                                              right edge; its container
//                                              scrolled 12 points down)
//       green         x -10..30, y -17..-13    cut by the outer's right edge
//       blue          x -19..-7, y 0..10       cut by the window's left, top
//       inner clipper x -2..12, y -11..1
//         yellow      x -5..5, y -14..-6       cut by its left and bottom
//         magenta     x 6..16, y -4..5         cut by its right and top
//
// Each clip also holds a fill of its own colour, larger than it on every
// side, stored after a quad it lies under, with z-order -1 (so drawn
// first, the clips sorting nothing): the fills show each
// clip's own box, the window through the outer clipper and the inner
// clipper through the window. A clip that forgot the offset, the enclosing
// box or the holder's scale shows as a fill or a quad cut in the wrong
// place.
//
// `button` is a plain control over the inner clipper and beyond it, x -12..22
// and y -21..11: only its part inside all three clips takes touches.
#pragma once

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlClipper.h"
#include "extensions/GUI/CCScrollView/CCScrollView.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"

namespace kite_ui {

struct NestedClips {
    kite::CCNode* holder = nullptr;
    kite::extension::CCControlClipper* outer = nullptr;
    kite::extension::CCScrollView* scroll = nullptr;
    kite::extension::CCControlClipper* inner = nullptr;
    kite::extension::CCControl* button = nullptr;
};

inline kite::CCLayerColor* Quad(kite::CCNode* parent, GLubyte r, GLubyte g, GLubyte b, float x, float y, float w,
                                float h, int z = 0) {
    kite::CCLayerColor* quad = kite::CCLayerColor::create(kite::ccc4(r, g, b, 255), w, h);
    quad->setPosition(kite::CCPoint(x, y));
    parent->addChild(quad, z);
    return quad;
}

// Builds the clips under `scene`, whose window is `width` x `height`.
inline NestedClips BuildNestedClips(kite::CCNode* scene, float width, float height, float scale) {
    using kite::CCPoint;
    using kite::CCSize;
    NestedClips clips;
    Quad(scene, 40, 40, 48, -width / 2, -height / 2, width, height);
    clips.holder = kite::CCNode::create();
    clips.holder->setScale(scale);
    scene->addChild(clips.holder);

    clips.outer = kite::extension::CCControlClipper::create();
    clips.outer->setPosition(CCPoint(-28, -26));
    clips.outer->setContentSize(CCSize(44, 40));
    clips.holder->addChild(clips.outer);
    Quad(clips.outer, 220, 40, 40, -6, 28, 22, 20);  // red
    Quad(clips.outer, 70, 70, 100, -10, -10, 64, 60, -1);  // the outer's fill

    clips.scroll = kite::extension::CCScrollView::create(CCSize(36, 24));
    clips.scroll->setPosition(CCPoint(14, 8));
    clips.scroll->setContentSize(CCSize(36, 48));
    clips.scroll->setContentOffset(CCPoint(0, -12));
    clips.outer->addChild(clips.scroll);
    Quad(clips.scroll, 50, 110, 230, -5, 30, 12, 10);  // blue
    Quad(clips.scroll, 40, 100, 100, -10, -10, 60, 70, -1);  // the container's fill

    clips.inner = kite::extension::CCControlClipper::create();
    clips.inner->setPosition(CCPoint(12, 19));
    clips.inner->setContentSize(CCSize(14, 12));
    clips.scroll->addChild(clips.inner);
    Quad(clips.inner, 250, 230, 40, -3, -3, 10, 8);  // yellow
    Quad(clips.inner, 220, 60, 220, 8, 7, 10, 9);    // magenta
    Quad(clips.inner, 130, 130, 130, -5, -5, 24, 22, -1);  // the inner's fill

    // Drawn after the clip before them: a clip that did not put the
    // enclosing box back would cut them away.
    Quad(clips.scroll, 40, 200, 60, 4, 13, 40, 4);    // green
    Quad(clips.outer, 240, 150, 30, 30, -5, 20, 12);  // orange

    clips.button = kite::extension::CCControl::create();
    clips.button->setPosition(CCPoint(-10, -10));
    clips.button->setContentSize(CCSize(34, 32));
    clips.inner->addChild(clips.button);
    return clips;
}

}  // namespace kite_ui
