// CCJoystick: an on-screen thumb stick for walking a character: a layer with
// a base and a thumb sprite (two animations of one csprite package), a
// centre and a radius. Scripts read its direction (a unit vector, (0, 0) at
// rest) and its deflection (the thumb's distance from the centre) each
// frame.
//
// A touch that begins in the track box (everywhere unless set) grabs the
// stick; a moving touch drags the thumb, held within the radius:
//
//          thumb position = centre + unit(touch - centre) × min(|touch - centre|, radius)
//
// Fixed mode takes only touches that begin within the radius. Follow-touch
// mode (the default) keeps the stick hidden until a touch begins, centres it
// under the finger, and fades it out after the touch ends (or is
// cancelled): the opacity halves every frame, 255, 127, ... 1, 0, then the
// layer hides; a touch during the fade ends it. The thumb sprite eases
// toward the thumb position, halving the distance each frame and snapping
// once less than one unit remains. A cancelled touch lets go of the thumb as
// a lift does, so the character stops.
//
// Active (from init on), the stick takes touches at priority -10, before any
// layer, swallowing them, and updates every frame. It lets go of the touch
// dispatcher and the scheduler when it leaves the scene and takes them again
// when it comes back while still active, so a stick left behind by a scene
// change neither takes touches nor outlives its scene. Places are the
// touch's interface (UI) coordinates, which are the layer's own when it sits
// at the origin of its scene or interface group.
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/layers_scenes_transitions_nodes/CCLayer.h"

namespace kite {

class CCSpriteUI;

namespace extension {

class CCJoystick : public CCLayer {
public:
    static const char* const TypeName;

    KITE_MEM_POOL_DECLARE();

    CCJoystick();
    ~CCJoystick() override;

    // Autoreleased; null when init fails.
    static CCJoystick* Create(CCPoint centre, float radius, const char* file, const char* baseName,
                              const char* thumbName);
    // The sprites from the package's animations; false (and a log line) when
    // either cannot be made or the radius is not a positive number. A
    // package that never loads leaves the sprites empty; the stick works.
    bool init(CCPoint centre, float radius, const char* file, const char* baseName, const char* thumbName);
    using CCLayer::init;

    // True: updates at priority 0 and takes touches at -10, swallowing;
    // false: lets go of both. Registers once, however often it is called.
    void setActive(bool active);
    bool isActive() const { return m_bActive; }
    void setFollowTouch(bool follow) { m_bFollowTouch = follow; }
    bool isFollowTouch() const { return m_bFollowTouch; }
    // Where a touch may begin, in UI coordinates.
    void setTrackBoundbox(const CCRect& box) { m_trackBox = box; }
    const CCRect& getTrackBoundbox() const { return m_trackBox; }

    // The unit vector from the centre to the thumb position; (0, 0) at rest.
    CCPoint getDirection();
    // The thumb position's distance from the centre.
    float getVelocity();

    const CCPoint& getCenter() const { return m_centre; }
    const CCPoint& getThumbPosition() const { return m_thumbPosition; }
    CCSpriteUI* getBaseSprite() const { return m_pBase; }
    CCSpriteUI* getThumbSprite() const { return m_pThumb; }
    bool isFading() const { return m_bFading; }

    void onEnter() override;
    void onExit() override;
    // Eases the thumb sprite and runs the fade, while the layer is visible.
    void update(float dt) override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

private:
    // With the scheduler and the touch dispatcher, or away from both.
    void Register(bool on);

    CCPoint m_centre;
    CCPoint m_thumbPosition;
    float m_fRadius = 0;
    float m_fRadiusSq = 0;
    bool m_bActive = false;
    bool m_bFollowTouch = true;
    CCRect m_trackBox;
    CCSpriteUI* m_pBase = nullptr;   // a child
    CCSpriteUI* m_pThumb = nullptr;  // a child
    bool m_bFading = false;
    // Held by the scheduler and the touch dispatcher right now.
    bool m_bRegistered = false;
};

}  // namespace extension
}  // namespace kite
