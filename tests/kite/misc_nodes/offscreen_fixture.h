// Off-screen drawing tests (labels, render textures, clipping nodes, the mask
// blender) on the suite's 64 x 64 GL context under a running director:
// flat-colour squares to draw, pictures read back from render textures or
// the view, and a check that GL was left without an error.
#pragma once

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kite/CCConfiguration.h"
#include "kite/actions/CCActionManager.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/misc_nodes/CCRenderTexture.h"
#include "kite/platform/CCImage.h"
#include "linux/gl/FrameCapture.h"
#include "tests/kite/sprite_nodes/sprite_fixture.h"

namespace kite {
namespace test {

// A w x h square of an opaque colour (0xRRGGBB) with its lower left corner
// at (x, y) of its parent.
inline CCLayerColor* Square(uint32_t rgb, float x, float y, float w, float h) {
    CCLayerColor* square =
        CCLayerColor::create(ccc4(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255), w, h);
    square->setPosition(ccp(x, y));
    return square;
}

// The image's bytes as a picture to compare (rows top-down, as both keep
// them); empty for no image. Releases the image.
inline RGBAImage AsPicture(CCImage* image) {
    RGBAImage picture;
    if (!image) return picture;
    picture.width = image->getWidth();
    picture.height = image->getHeight();
    picture.pixels.assign(image->getData(), image->getData() + image->getDataLen());
    image->release();
    return picture;
}

// 0xRRGGBBAA of a pixel, (x, y) from the top left.
inline uint32_t PixelAt(const RGBAImage& picture, int x, int y) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return 0xDEADBEEFu;
    const uint8_t* p = &picture.pixels[(size_t(y) * picture.width + x) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The texture's whole storage, read through a framebuffer of its own, as GL
// keeps it (rows bottom-up); empty when GL cannot read it.
inline std::vector<uint8_t> TexturePixels(CCTexture2D* texture) {
    std::vector<uint8_t> pixels;
    if (!texture) return pixels;
    GLint old = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &old);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        pixels.resize(size_t(texture->getPixelsWide()) * texture->getPixelsHigh() * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, GLsizei(texture->getPixelsWide()), GLsizei(texture->getPixelsHigh()), GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(old));
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

class OffscreenTest : public SpriteTest {
protected:
    void TearDown() override {
        // The configuration seams must not outlive the test.
        CCConfiguration::purgeConfiguration();
        SpriteTest::TearDown();
    }
    // The node drawn into a fresh w x h render texture over `clear`, with the
    // model-view matrix at the identity (the texture's centre is the
    // origin), read back.
    static RGBAImage Offscreen(CCNode* node, int w, int h, const ccColor4F& clear = ccc4f(0, 0, 0, 0)) {
        CCRenderTexture* target = CCRenderTexture::create(w, h);
        if (!target) return RGBAImage();
        target->beginWithClear(clear.r, clear.g, clear.b, clear.a);
        kmGLPushMatrix();
        kmGLLoadIdentity();
        node->visit();
        kmGLPopMatrix();
        target->end();
        return AsPicture(target->newCCImage());
    }
    // Enters the node (its actions run) and steps every action once.
    void RunActions(CCNode* node) {
        if (!node->isRunning()) node->onEnter();
        director->getActionManager()->update(0);
    }
    static GLenum Error() { return glGetError(); }
};

}  // namespace test
}  // namespace kite
