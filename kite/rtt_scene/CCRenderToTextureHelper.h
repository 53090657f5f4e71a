// CCRenderToTextureHelper: draws a game scene that is not the director's
// running scene into a render texture at a fixed interval, so that its
// picture can be shown inside another scene (a sprite using getTexture2D).
//
// Two states. Stopped (the start): nothing scheduled, the scene not entered.
// Rendering: the helper is scheduled on the director's scheduler (which
// retains it, so it lives at least until stopRender) and its scene has
// entered, so the scene's actions, schedules and culling run although the
// director does not show it. Each update draws one picture:
//
//   push, identity, beginWithClear(opaque black), scene visit, end, pop
//
// The drawing happens inside the scheduler's tick, before the running scene
// is visited. Touch-enabled layers of the drawn scene take draw-order
// numbers only from the running scene.
//
// Main thread only.
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCGameScene;
class CCRenderTexture;
class CCTextureBase;

class CCRenderToTextureHelper : public CCObject {
public:
    CCRenderToTextureHelper(int width, int height);
    ~CCRenderToTextureHelper() override;

    static CCRenderToTextureHelper* create(int width, int height);

    // Swaps the scene (retained; null allowed) and keeps the state: while
    // rendering the old scene exits and the new one enters and is drawn.
    void setGameScene(CCGameScene* scene);
    // Seconds between pictures, 0 for every frame. While rendering a change
    // above a microsecond reschedules at once; else it waits for startRender.
    void setUpdateInterval(float seconds);
    // Schedules, enters the scene and draws the first picture at once.
    void startRender();
    // Unschedules and lets the scene exit.
    void stopRender();
    // One picture; dt is not used.
    void update(float dt) override;

    // The render target's texture: the same object for the helper's life
    // (null when the render texture could not be made).
    CCTextureBase* getTexture2D() const;

private:
    bool m_bRendering;
    CCGameScene* m_pGameScene;           // retained
    CCRenderTexture* m_pRenderTexture;   // retained
    float m_fUpdateInterval;
};

}  // namespace kite
