// CCRenderTexture: a node owning an off-screen framebuffer whose colour
// target is a texture. Nodes are drawn into the texture between begin and
// end (or, with auto-draw on, the render texture's own children during its
// every visit), and the texture is shown through a sprite that is the render
// texture's first child.
//
// Sizes: made w x h points, the texture holds (int)(w x s) x (int)(h x s)
// pixels (s the content scale factor), in storage of that size or, without
// NPOT support, of the next powers of two:
//
//     storage  +---------------+
//              | unused        |       rows run bottom-up (GL), so the
//              +---------+     |       sprite is flipped (scale y -1); its
//              | content |     |       blend is (ONE, ONE_MINUS_SRC_ALPHA),
//     (0,0) -> +---------+-----+       the pixels being premultiplied
//
// begin redirects drawing: it pushes a projection centred on the texture,
// in pixels (-w/2 .. w/2, -h/2 .. h/2, depth ±1024), and the model-view
// matrix (unchanged, so nodes keep their current transform), and saves the
// framebuffer binding and the viewport before binding its own. end binds and
// restores exactly those and pops both matrices, so a pair may sit inside
// another render texture's pair, a grid's capture or any node's visit and
// the drawing around it goes on where it was. A render texture's own pairs
// may nest too (a read-back inside a pair): only the outermost end gives
// the framebuffer and viewport back. An end without its begin is logged and
// does nothing.
//
// A framebuffer that GL does not report complete (A8, I8 and AI88 targets on
// Mesa, a size of 0) fails initialisation with a log line naming the status.
//
// Main thread only, with a current GL context.
#pragma once

#include <GLES2/gl2.h>

#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/textures/CCTexture2D.h"

namespace kite {

class CCImage;
class CCSprite;

enum tCCImageFormat {
    kCCImageFormatJPEG = 0,
    kCCImageFormatPNG = 1,
};

class CCRenderTexture : public CCNode {
public:
    CCRenderTexture();
    ~CCRenderTexture() override;

    // Autoreleased, or null when initialisation fails. RGBA8888 and no
    // depth-stencil buffer unless given; depthStencilFormat is a GL render
    // buffer format (0x88F0 also attaches it as the stencil).
    static CCRenderTexture* create(int w, int h);
    static CCRenderTexture* create(int w, int h, CCTexture2DPixelFormat format);
    static CCRenderTexture* create(int w, int h, CCTexture2DPixelFormat format, GLuint depthStencilFormat);
    static CCRenderTexture* renderTextureWithWidthAndHeight(int w, int h) { return create(w, h); }
    static CCRenderTexture* renderTextureWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat format) {
        return create(w, h, format);
    }
    static CCRenderTexture* renderTextureWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat format,
                                                            GLuint depthStencilFormat) {
        return create(w, h, format, depthStencilFormat);
    }

    bool initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat format);
    bool initWithWidthAndHeight(int w, int h, CCTexture2DPixelFormat format, GLuint depthStencilFormat);

    // ----- drawing into the texture; every begin needs its end.
    void begin();
    // begin, then clears colour (0x4000), colour and depth (0x4100), or
    // colour, depth and stencil (0x4500); GL's clear values are put back.
    void beginWithClear(float r, float g, float b, float a);
    void beginWithClear(float r, float g, float b, float a, float depthValue);
    void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    void end();
    // What the scripts call end.
    void endToLua() { end(); }
    void clear(float r, float g, float b, float a);
    void clearDepth(float depthValue);
    // Clears the stencil of whatever framebuffer is bound: call it between
    // begin and end for the texture's own.
    void clearStencil(int stencilValue);

    // ----- reading back
    // The content's pixels, top row first, RGBA; a new image the caller
    // releases. Null without texture or memory (logged).
    CCImage* newCCImage();
    // PNG (alpha kept) when the path holds ".png", else JPEG. False when
    // nothing could be read or written.
    bool saveToFile(const char* path);
    // Into the writable folder, always without alpha; the kind follows the
    // name, not the format. A name leaving the folder is refused (logged).
    bool saveToFile(const char* fileName, tCCImageFormat format);

    // The sprite first, then (auto-draw) the children into the texture: the
    // screen shows what the texture held before this frame's drawing.
    void visit() override;
    // Auto-draw: begin, the stored clear, every child but the sprite, end.
    // Nothing, not even the children, while auto-draw is off.
    void draw() override;

    virtual CCSprite* getSprite() { return m_pSprite; }
    // Holds the new sprite, lets go of the old one; neither is added or
    // removed as a child. A sprite that draws this node (an ancestor, or a
    // node kept by one) is refused with a log line.
    virtual void setSprite(CCSprite* sprite);

    CCTexture2D* getTexture() { return m_pTexture; }
    CCTexture2DPixelFormat getPixelFormat() const { return m_ePixelFormat; }
    GLuint getFramebuffer() const { return m_uFBO; }
    GLuint getDepthStencilBuffer() const { return m_uDepthRenderBufffer; }
    // The texture GL_QCOM devices clear through; null elsewhere.
    CCTexture2D* getTextureCopy() { return m_pTextureCopy; }

    unsigned int getClearFlags() const { return m_uClearFlags; }
    void setClearFlags(unsigned int flags) { m_uClearFlags = flags; }
    const ccColor4F& getClearColor() const { return m_sClearColor; }
    void setClearColor(const ccColor4F& color) { m_sClearColor = color; }
    float getClearDepth() const { return m_fClearDepth; }
    void setClearDepth(float depth) { m_fClearDepth = depth; }
    int getClearStencil() const { return m_nClearStencil; }
    // Truncated to an integer.
    void setClearStencil(float stencil) { m_nClearStencil = static_cast<int>(stencil); }
    bool isAutoDraw() const { return m_bAutoDraw; }
    void setAutoDraw(bool autoDraw) { m_bAutoDraw = autoDraw; }

protected:
    // The inner form the public ones call with their flags.
    void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue, GLbitfield flags);
    // Clears the buffers in `flags` with the values given, GL's clear
    // values put back; no begin.
    static void clearWith(GLbitfield flags, const ccColor4F& color, float depthValue, int stencilValue);
    // Gives back what a failed initialisation made.
    void releaseTargets();

    CCSprite* m_pSprite = nullptr;  // retained, kept (CCNode::holdKept); also a child
    GLuint m_uFBO = 0;
    GLuint m_uDepthRenderBufffer = 0;
    GLint m_nOldFBO = 0;
    GLint m_oldViewport[4] = {0, 0, 0, 0};
    // begins not yet ended; the two above belong to the outermost.
    int m_nBeginDepth = 0;
    // Retained: the sprite shows it, the framebuffer draws into it.
    CCTexture2D* m_pTexture = nullptr;
    CCTexture2D* m_pTextureCopy = nullptr;  // retained
    CCTexture2DPixelFormat m_ePixelFormat = kCCTexture2DPixelFormat_RGBA8888;
    unsigned int m_uClearFlags = 0;
    ccColor4F m_sClearColor = {0, 0, 0, 0};
    float m_fClearDepth = 0;
    int m_nClearStencil = 0;
    bool m_bAutoDraw = false;
};

}  // namespace kite
