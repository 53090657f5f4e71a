// A control's picture for the goldens: the node drawn on its own into a
// render target, so the picture shows the control and nothing of the scene.
#pragma once

#include "kite/base_nodes/CCNode.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/misc_nodes/CCRenderTexture.h"
#include "kite/platform/CCImage.h"
#include "linux/gl/FrameCapture.h"

namespace kite {
namespace test {

// `node` drawn into a fresh w x h target over opaque black, read back; empty
// when no target could be made.
inline RGBAImage OffscreenPicture(CCNode* node, int w, int h) {
    CCRenderTexture* target = CCRenderTexture::create(w, h);
    if (!target) return RGBAImage();
    target->beginWithClear(0, 0, 0, 1);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    node->visit();
    kmGLPopMatrix();
    target->end();
    CCImage* image = target->newCCImage();
    RGBAImage picture;
    if (!image) return picture;
    picture.width = image->getWidth();
    picture.height = image->getHeight();
    picture.pixels.assign(image->getData(), image->getData() + image->getDataLen());
    image->release();
    return picture;
}

}  // namespace test
}  // namespace kite
