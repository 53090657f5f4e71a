/*
 * Makes a texture of the pixel size, plus a second one on GL_QCOM drivers, and a framebuffer
 * drawing into it, with an optional depth renderbuffer. It restores every GL binding it touched,
 * and on any failure frees what was made so far through releaseTargets. begin and end push and pop
 * the projection and model-view matrices on every call. Only the outermost pair, counted in
 * m_nBeginDepth, saves and rebinds the framebuffer and viewport. visit shows the texture through
 * the sprite child and then lets draw refresh the texture. newCCImage reads the content back
 * inside its own begin/end pair and flips it top row first for the image and save paths.
 */
#include "kite/misc_nodes/CCRenderTexture.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "kite/CCConfiguration.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCArray.h"
#include "kite/effects/CCGrid.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/kazmath/mat4.h"
#include "kite/label_nodes/LabelFileName.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/platform/CCImage.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/support/CCPointMath.h"

namespace kite {

namespace {

// GL_DEPTH24_STENCIL8_OES: the one depth format that also carries stencil.
constexpr GLuint kDepth24Stencil8 = 0x88F0;
// Devices whose drivers keep the previous frame's tiles unless the target is
// cleared through another texture first.
const char* const kQcomExtension = "GL_QCOM";

// Gives the status's name for the init log; any other value, GL_FRAMEBUFFER_COMPLETE included,
// gives "unknown".
const char* FramebufferStatusName(GLenum status) {
    switch (status) {
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
            return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
            return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
        case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS:
            return "GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS";
        case GL_FRAMEBUFFER_UNSUPPORTED:
            return "GL_FRAMEBUFFER_UNSUPPORTED";
        default:
            return "unknown";
    }
}

// A texture of the storage size over the zeroed pixels; null when GL gave
// no name.
CCTexture2D* NewTarget(const void* pixels, CCTexture2DPixelFormat format, unsigned int storageW,
                       unsigned int storageH, const CCSize& contentSize) {
    // The plain new leaves the caller the single reference; on a zero name it is dropped here, so
    // callers need only test for null.
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(pixels, format, storageW, storageH, contentSize);
    if (texture->getName() == 0) {
        texture->release();
        return nullptr;
    }
    return texture;
}

}  // namespace

CCRenderTexture::CCRenderTexture() {}

// The sprite is let go through the same keeping call setSprite uses, before the textures it shows
// are released.
CCRenderTexture::~CCRenderTexture() {
    holdKept(this, m_pSprite, static_cast<CCSprite*>(nullptr));
    releaseTargets();
}

// Each handle is zeroed once freed, so a second call (a failed init, then the destructor) frees
// nothing twice.
void CCRenderTexture::releaseTargets() {
    if (m_pTextureCopy) m_pTextureCopy->release();
    m_pTextureCopy = nullptr;
    if (m_pTexture) m_pTexture->release();
    m_pTexture = nullptr;
    if (m_uFBO) glDeleteFramebuffers(1, &m_uFBO);
    m_uFBO = 0;
    if (m_uDepthRenderBufffer) glDeleteRenderbuffers(1, &m_uDepthRenderBufffer);
    m_uDepthRenderBufffer = 0;
}

// The short forms pass RGBA8888 and 0, which attaches no depth-stencil renderbuffer.
CCRenderTexture* CCRenderTexture::create(int w, int h) { return create(w, h, kCCTexture2DPixelFormat_RGBA8888, 0); }

CCRenderTexture* CCRenderTexture::create(int w, int h, CCTexture2DPixelFormat format) {
    return create(w, h, format, 0);
}

CCRenderTexture* CCRenderTexture::create(int w, int h, CCTexture2DPixelFormat format, GLuint depthStencilFormat) {
    CCRenderTexture* target = new CCRenderTexture();
    // A failed init drops the only reference, so the caller sees null and nothing is left to the
    // autorelease pool.
    if (!target->initWithWidthAndHeight(w, h, format, depthStencilFormat)) {
        target->release();
        return nullptr;
    }
    target->autorelease();
    return target;
}

bool CCRenderTexture::initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat format) {
    return initWithWidthAndHeight(w, h, format, 0);
}

bool CCRenderTexture::initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat format,
                                             GLuint depthStencilFormat) {
    KITE_ASSERT(format != kCCTexture2DPixelFormat_A8, "only RGB and RGBA formats are valid for a render texture");

    // Checked before any cast: a wild size from a script must not overflow
    // the int, nor ask for gigabytes of zeroes.
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // For 100 x 50 points at scale 2 and a maximum of 2048, this gives 200 x 100 pixels. The test
    // is written negated so that a NaN product fails too, since every comparison with NaN is
    // false.
    const float wide = static_cast<float>(w) * scale;
    const float high = static_cast<float>(h) * scale;
    const float maxSide = static_cast<float>(CCConfiguration::sharedConfiguration()->getMaxTextureSize());
    if (!(wide >= 1 && high >= 1 && wide <= maxSide && high <= maxSide)) {
        CCLog(kLogError, "CCRenderTexture: %d x %d points is no texture size (1 to %.0f pixels a side)", w, h,
              static_cast<double>(maxSide));
        return false;
    }
    // Truncates rather than rounds: 101 points at scale 1.5 give 151.5, so 151 pixels.
    const unsigned int pixelsW = static_cast<unsigned int>(static_cast<int>(wide));
    const unsigned int pixelsH = static_cast<unsigned int>(static_cast<int>(high));

    // Saved so the framebuffer bound before init is rebound on both the failure and the success
    // path.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nOldFBO);

    const bool npot = CCConfiguration::sharedConfiguration()->supportsNPOT();
    // Without NPOT support 151 pixels take 256 of storage; the texture is given the storage size
    // and the content size separately.
    const unsigned int storageW = npot ? pixelsW : ccNextPOT(pixelsW);
    const unsigned int storageH = npot ? pixelsH : ccNextPOT(pixelsH);

    // Four bytes a pixel whatever the format: the largest any upload reads.
    std::unique_ptr<void, decltype(&std::free)> zeroes(
        std::calloc(static_cast<size_t>(storageW) * storageH, 4), &std::free);
    // Fails before any GL object exists, so there is nothing to release yet.
    if (!zeroes) {
        CCLog(kLogError, "CCRenderTexture: no memory for %u x %u pixels", storageW, storageH);
        return false;
    }

    m_ePixelFormat = format;
    const CCSize contentSize(static_cast<float>(pixelsW), static_cast<float>(pixelsH));
    // The content size is the pixel size, not the storage size, so the sprite shows only the
    // region begin's viewport draws into.
    m_pTexture = NewTarget(zeroes.get(), format, storageW, storageH, contentSize);
    if (!m_pTexture) {
        CCLog(kLogError, "CCRenderTexture: no texture of %u x %u", storageW, storageH);
        return false;
    }

    GLint oldRBO = 0;
    // The depth path binds a renderbuffer of its own; the previous binding is put back at either
    // exit below.
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);

    if (CCConfiguration::sharedConfiguration()->checkForGLExtension(kQcomExtension)) {
        m_pTextureCopy = NewTarget(zeroes.get(), format, storageW, storageH, contentSize);
        if (!m_pTextureCopy) {
            CCLog(kLogError, "CCRenderTexture: no second texture of %u x %u", storageW, storageH);
            // Frees the first texture made above.
            releaseTargets();
            return false;
        }
    }

    glGenFramebuffers(1, &m_uFBO);
    // This framebuffer stays bound until one of the two restores further down.
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);

    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &m_uDepthRenderBufffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_uDepthRenderBufffer);
        // Sized like the storage, not the content: GLES2 reports a framebuffer whose attachments
        // differ in size as incomplete.
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, static_cast<GLsizei>(storageW),
                              static_cast<GLsizei>(storageH));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderBufffer);
        // Only this packed format serves as the stencil as well; any other format is attached as
        // depth alone.
        if (depthStencilFormat == kDepth24Stencil8)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_uDepthRenderBufffer);
    }

    // Drawing into an incomplete framebuffer draws nothing and reports no
    // error at the draw: say so now, while the caller can still choose.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        CCLog(kLogError, "CCRenderTexture: the framebuffer of %u x %u pixels in format %d is incomplete: %s (0x%04X)",
              pixelsW, pixelsH, static_cast<int>(format), FramebufferStatusName(status), status);
        // The bindings are restored before releaseTargets deletes the framebuffer. Deleting the
        // bound framebuffer would reset the binding to 0 and lose the caller's one.
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRBO));
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_nOldFBO));
        releaseTargets();
        // A format GL refused at the upload leaves its error behind.
        while (glGetError() != GL_NO_ERROR) {
        }
        return false;
    }

    m_pTexture->setAliasTexParameters();

    setSprite(CCSprite::createWithTexture(m_pTexture));
    m_pSprite->setScaleY(-1);
    m_pSprite->setBlendFunc(ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});

    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRBO));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_nOldFBO));
    m_bAutoDraw = false;
    // The sprite is also a child, but visit draws it directly and draw skips it, so it is never
    // drawn into its own texture.
    addChild(m_pSprite);
    return true;
}

void CCRenderTexture::setSprite(CCSprite* sprite) {
    // An unchanged sprite returns here, so holdKept is never asked to let go of and re-hold the
    // same object.
    if (sprite == m_pSprite) return;
    // The visit draws the sprite: one that draws this node (an ancestor, or
    // a node kept by one) would be visited without end.
    if (!mayKeep(this, sprite, "CCRenderTexture::setSprite", "sprite", "render texture")) return;
    holdKept(this, m_pSprite, sprite);
}

// ------------------------------------------------------------ begin and end

void CCRenderTexture::begin() {
    // A render texture whose init failed has no texture; end makes the same test, so such a pair
    // pushes and pops nothing.
    if (!m_pTexture) return;
    const CCSize& size = m_pTexture->getContentSizeInPixels();
    const float w = size.width;
    const float h = size.height;

    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLLoadIdentity();
    kmMat4 ortho;
    // For a 200 x 100 pixel content, x runs from -100 to 100 and y from -50 to 50, with the origin
    // at the texture's centre.
    kmMat4OrthographicProjection(&ortho, -w / 2, w / 2, -h / 2, h / 2, -1024, 1024);
    kmGLMultMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();

    // Inside a pair of its own the viewport and binding are the texture's:
    // only the outermost begin keeps what end must give back.
    if (m_nBeginDepth++ == 0) {
        glGetIntegerv(GL_VIEWPORT, m_oldViewport);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_nOldFBO);
    }
    // The viewport is the content, not the storage: with 151 pixels in 256 of storage, only the
    // bottom-left 151 columns receive drawing.
    glViewport(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    glBindFramebuffer(GL_FRAMEBUFFER, m_uFBO);

    if (m_pTextureCopy && CCConfiguration::sharedConfiguration()->checkForGLExtension(kQcomExtension)) {
        // The copy is cleared as the target, and then the main texture is attached again before
        // anything draws, so every later draw lands in m_pTexture.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTextureCopy->getName(), 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pTexture->getName(), 0);
    }
    ccSetProjectionMatrixDirty();
}

void CCRenderTexture::end() {
    if (!m_pTexture) return;
    // Without a begin there is nothing to give back: restoring the saved
    // (or never saved) viewport would leave the screen drawing nowhere.
    if (m_nBeginDepth == 0) {
        CCLog(kLogError, "CCRenderTexture::end: no begin to end; ignored");
        return;
    }
    // begin, begin, end, end takes the depth through 1, 2, 1, 0: only the final end rebinds the
    // saved framebuffer and viewport. Every end pops both matrices, matching each begin's two
    // pushes.
    if (--m_nBeginDepth == 0) {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_nOldFBO));
        glViewport(m_oldViewport[0], m_oldViewport[1], m_oldViewport[2], m_oldViewport[3]);
    }
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    ccSetProjectionMatrixDirty();
}

void CCRenderTexture::clearWith(GLbitfield flags, const ccColor4F& color, float depthValue, int stencilValue) {
    // Only the values whose bit is in flags are read and later restored; the others keep their
    // zero initialisers unused.
    GLfloat oldColor[4] = {0, 0, 0, 0};
    GLfloat oldDepth = 0;
    GLint oldStencil = 0;
    if (flags & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
        glClearColor(color.r, color.g, color.b, color.a);
    }
    if (flags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        glClearDepthf(depthValue);
    }
    if (flags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        glClearStencil(stencilValue);
    }
    glClear(flags);
    if (flags & GL_COLOR_BUFFER_BIT) glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
    if (flags & GL_DEPTH_BUFFER_BIT) glClearDepthf(oldDepth);
    if (flags & GL_STENCIL_BUFFER_BIT) glClearStencil(oldStencil);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                     GLbitfield flags) {
    begin();
    // If begin returned early, the texture is missing and whatever framebuffer is bound (the
    // screen) must not be cleared.
    if (!m_pTexture) return;
    clearWith(flags, ccc4f(r, g, b, a), depthValue, stencilValue);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a) {
    // Clears colour alone; the zero depth and stencil are passed but not applied, since their bits
    // are absent.
    beginWithClear(r, g, b, a, 0, 0, GL_COLOR_BUFFER_BIT);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void CCRenderTexture::clear(float r, float g, float b, float a) {
    // Without a texture, both beginWithClear and end return early, so nothing is cleared.
    beginWithClear(r, g, b, a);
    end();
}

void CCRenderTexture::clearDepth(float depthValue) {
    begin();
    // Same guard as in beginWithClear: without a texture, begin did nothing and the bound
    // framebuffer is left uncleared.
    if (!m_pTexture) return;
    clearWith(GL_DEPTH_BUFFER_BIT, ccColor4F{0, 0, 0, 0}, depthValue, 0);
    end();
}

void CCRenderTexture::clearStencil(int stencilValue) {
    clearWith(GL_STENCIL_BUFFER_BIT, ccColor4F{0, 0, 0, 0}, 0, stencilValue);
}

// ------------------------------------------------------------ drawing

void CCRenderTexture::visit() {
    // An invisible render texture neither shows its sprite nor refreshes its texture.
    if (!isVisible()) return;
    kmGLPushMatrix();
    const bool gridActive = m_pGrid && m_pGrid->isActive();
    // The grid captures the whole node, so the ancestors' transforms are applied before this
    // node's own.
    if (gridActive) {
        m_pGrid->beforeDraw();
        transformAncestors();
    }
    transform();
    if (m_pSprite) m_pSprite->visit();
    draw();
    if (gridActive) m_pGrid->afterDraw(this);
    kmGLPopMatrix();
    m_uOrderOfArrival = 0;
}

void CCRenderTexture::draw() {
    if (!m_bAutoDraw || !m_pTexture) return;
    begin();
    // A zero flags value skips clearing, so the new drawing goes over what the texture already
    // held.
    if (m_uClearFlags) clearWith(m_uClearFlags, m_sClearColor, m_fClearDepth, m_nClearStencil);
    sortAllChildren();
    // Counted afresh on each step: a child's visit may change the array.
    for (unsigned int i = 0; m_pChildren && i < m_pChildren->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        // Skips the sprite so the texture is never sampled while it is being drawn into.
        if (child != m_pSprite) child->visit();
    }
    end();
}

// ------------------------------------------------------------ reading back

CCImage* CCRenderTexture::newCCImage() {
    KITE_ASSERT(m_ePixelFormat == kCCTexture2DPixelFormat_RGBA8888, "only RGBA8888 can be saved as image");
    if (!m_pTexture) return nullptr;
    const CCSize& size = m_pTexture->getContentSizeInPixels();
    const int w = static_cast<int>(size.width);
    const int h = static_cast<int>(size.height);
    // For 200 x 100 pixels, rowBytes is 800 and bytes is 80000. The nothrow new lets a shortage
    // return null instead of throwing.
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    const size_t bytes = rowBytes * static_cast<size_t>(h);
    std::unique_ptr<unsigned char[]> image(new (std::nothrow) unsigned char[bytes]);
    std::unique_ptr<unsigned char[]> read(new (std::nothrow) unsigned char[bytes]);
    if (!image || !read) {
        CCLog(kLogError, "CCRenderTexture: no memory to read back %d x %d pixels", w, h);
        return nullptr;
    }

    // Its own begin/end pair reads this texture's framebuffer. Inside a caller's pair, the depth
    // count keeps the caller's binding and viewport.
    begin();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, read.get());
    end();

    // GL's rows run bottom-up; an image's first row is its top.
    for (int i = 0; i < h; ++i)
        std::memcpy(&image[static_cast<size_t>(i) * rowBytes], &read[static_cast<size_t>(h - 1 - i) * rowBytes],
                    rowBytes);

    CCImage* result = new CCImage();
    // The flipped buffer is handed over as raw RGBA with 8 bits per component, its size narrowed
    // to int.
    if (!result->initWithImageData(image.get(), static_cast<int>(bytes), CCImage::kFmtRawData, w, h, 8)) {
        CCLog(kLogError, "CCRenderTexture: the %d x %d pixels make no image", w, h);
        result->release();
        return nullptr;
    }
    return result;
}

bool CCRenderTexture::saveToFile(const char* path) {
    // A null path is refused before any GPU read-back.
    if (!path) {
        CCLog(kLogError, "CCRenderTexture: saveToFile without a path");
        return false;
    }
    CCImage* image = newCCImage();
    if (!image) return false;
    const bool saved = image->saveToFile(path, false);
    // The image is released whether or not saving worked.
    image->release();
    if (!saved) CCLog(kLogError, "CCRenderTexture: could not save '%s'", path);
    return saved;
}

bool CCRenderTexture::saveToFile(const char* fileName, tCCImageFormat format) {
    KITE_ASSERT(format == kCCImageFormatJPEG || format == kCCImageFormatPNG,
                "the image can only be saved as JPG or PNG format");
    // The name is checked before reading back, so a refused name costs no GPU read.
    if (!fileName || !IsNameInsideFolder(fileName)) {
        CCLog(kLogError, "CCRenderTexture: '%s' is no file name inside the writable folder",
              fileName ? fileName : "(null)");
        return false;
    }
    CCImage* image = newCCImage();
    if (!image) return false;
    // The writable path and the name are joined as they are, with no separator added.
    const std::string path = CCFileUtils::sharedFileUtils()->getWriteablePath() + fileName;
    const bool saved = image->saveToFile(path.c_str(), true);
    image->release();
    if (!saved) CCLog(kLogError, "CCRenderTexture: could not save '%s'", path.c_str());
    return saved;
}

}  // namespace kite
