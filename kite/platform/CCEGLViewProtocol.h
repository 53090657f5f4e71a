// CCEGLViewProtocol: the platform-independent half of the OpenGL view.
//
// It knows the drawable's size in pixels (the frame), the design resolution
// the game lays its scenes out in, and the policy mapping one onto the other;
// from these come the two scales, the viewport and the visible part of the
// design area. Viewport and scissor rectangles go from design points to
// pixels here, and the platform view's raw touch lists become engine touches
// for the touch delegate.
//
//   frame 1136 × 640, design 960 × 640, no border:
//   scale = max(1136/960, 640/640) = 1.1833
//   +---------------------------+  y = -59   viewport (0, -59, 1136, 758):
//   |      cropped strip        |            the design area covers the
//   +===========================+  y = 0     frame, the longer axis cut
//   |                           |
//   |   frame (what is shown)   |            visible size (960, 540.85)
//   |                           |            visible origin (0, 49.58)
//   +===========================+  y = 640
//   |      cropped strip        |
//   +---------------------------+  y = 699
//
// At most five fingers are tracked, in slots 0 to 4 that every view shares
// (the process has one view). Main thread only.
#pragma once

#include "kite/cocoa/CCGeometry.h"

namespace kite {

class EGLTouchDelegate;

// Of an int's width: a script's number is a value even when it names no
// policy (it then scales as kResolutionExactFit does).
enum ResolutionPolicy : int {
    // Each axis scaled on its own: the design area fills the frame, distorted
    // when the aspect ratios differ.
    kResolutionExactFit = 0,
    // Both axes take the larger scale: the design area covers the frame and
    // is cropped on one axis.
    kResolutionNoBorder = 1,
    // Both axes take the smaller scale: all of the design area shows, with
    // borders on one axis.
    kResolutionShowAll = 2,
    // Before any design resolution was set.
    kResolutionUnKnown = 3,
};

class CCEGLViewProtocol {
public:
    CCEGLViewProtocol();
    virtual ~CCEGLViewProtocol();

    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool bOpen) = 0;

    virtual const CCSize& getFrameSize() const;
    // Sets the frame and the design size alike; scales, viewport and policy
    // stay as they are.
    virtual void setFrameSize(float width, float height);
    // Under no-border the part of the design area inside the frame; under
    // every other policy the whole design size.
    virtual CCSize getVisibleSize() const;
    virtual CCPoint getVisibleOrigin() const;
    // A zero width or height changes nothing. Hands the design size to the
    // director as its window size and rebuilds the director's statistics and
    // GL defaults.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const CCSize& getDesignResolutionSize() const;
    virtual void setTouchDelegate(EGLTouchDelegate* pDelegate);
    // Design points in, pixels to glViewport / glScissor (truncated).
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    // The GL scissor box back in design points.
    virtual CCRect getScissorRect();
    // A null or empty name changes nothing; a longer one keeps 49 characters.
    virtual void setViewName(const char* pszViewName);

    // The platform view's touch lists: n parallel entries of platform ids
    // (stable per finger) and positions in frame pixels, origin top left.
    virtual void handleTouchesBegin(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, int ids[], float xs[], float ys[]);
    // End and cancel always reach the delegate, with an empty set when no
    // listed id was known.
    virtual void handleTouchesEnd(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, int ids[], float xs[], float ys[]);

    const char* getViewName() const { return m_szViewName; }
    const CCRect& getViewPortRect() const { return m_obViewPortRect; }
    float getScaleX() const { return m_fScaleX; }
    float getScaleY() const { return m_fScaleY; }
    ResolutionPolicy getResolutionPolicy() const { return m_eResolutionPolicy; }
    EGLTouchDelegate* getDelegate() const { return m_pDelegate; }

protected:
    // Collects the touches of an end or cancel list into `set` and frees
    // their slots.
    void getSetOfTouchesEndOrCancel(class CCSet& set, int num, int ids[], float xs[], float ys[]);

    EGLTouchDelegate* m_pDelegate;  // not owned
    CCSize m_obScreenSize;
    CCSize m_obDesignResolutionSize;
    CCRect m_obViewPortRect;
    char m_szViewName[50];
    float m_fScaleX;
    float m_fScaleY;
    ResolutionPolicy m_eResolutionPolicy;
};

}  // namespace kite
