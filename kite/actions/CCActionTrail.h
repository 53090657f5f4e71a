// CCActionTrail: fading after-images behind a moving sprite.
//
// The after-images are sprites attached to the target (at the trail's
// z-order, behind it by default) and shifted against the target's movement
// every step, so they stay where they were placed. Each time more than the
// interval has passed since the last placement, the trail copies the
// target's current image into up to n of its n after-images, spread along
// the way its source node came since the previous step:
//
//   previous position                                  current position
//        ●  a            ●  a − step      ●  a − 2·step      ▣ target
//        └── piece ──────┘                  (k = since / interval pieces)
//
// The first of a placement is the brightest (alpha less the fraction of an
// interval left over); each next one is a piece nearer and an alpha step
// (fade speed × interval) fainter. The after-images form a ring: a placement
// walks it backwards from `count` slots ahead of the previous start, so the
// oldest are reused first. Every step fades every after-image by
// int(fade speed × dt × 255), fade speed = alpha / (interval × (n − 1)).
//
// `NotifyEndTrail` stops the placements; the after-images then ride with
// the target while they fade, and once all are at 0 the trail stops itself
// and takes them off the target. The trail is never done by itself; `stop`
// takes the after-images off and lets go of them but leaves the target
// set, and a stopped trail is inert.
//
// The source node (held) drives the positions; it is usually the target
// sprite itself. A target that is no sprite, or has no texture,
// gets no after-images (time still runs, and a missing texture keeps the
// last position so no movement is lost).
//
// Main thread only.
#pragma once

#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/CCAction.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCSprite;

class CCActionTrail : public CCAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCActionTrail();
    // Stops (the after-images leave the target), then lets go of the list.
    ~CCActionTrail() override;

    // Autoreleased; five after-images.
    static CCActionTrail* create(CCNode* source);

    // A trail for the same source with the same settings and as many
    // after-images; without the state of a run.
    CCObject* copyWithZone(CCZone* pZone) override;
    const char* getActionType() override { return "CCActionTrail"; }
    bool isDone() override { return false; }
    // Takes the after-images off the target and lets go of them; the
    // target stays set.
    void stop() override;
    void step(float dt) override;
    void NotifyEndTrail() override;

    // Grows the list to n after-images (it never shrinks), then computes the
    // fade speed anew.
    void SetTrailNumber(int n);
    void CalculateAlphaSpeed();
    // The setters only store: the fade speed follows a new interval or alpha
    // at the next SetTrailNumber. An interval that is not positive and
    // finite is refused (reported, the old one kept).
    void SetTrailInterval(float interval);
    void SetAlpha(float alpha) { m_fAlpha = alpha; }
    void SetColor(const ccColor4F& color) { m_tColor = color; }
    // For after-images attached from now on.
    void SetTrailZOrder(int z) { m_nZOrder = z; }
    // Makes `image` look like `source`: texture, rectangle, size, position,
    // scales, rotations, flips and offset. Nothing unless both are given and
    // the source has a texture.
    void InitTrailFromSource(CCSprite* source, CCSprite* image);

    // ----- for tools and tests
    float getFadeSpeed() const { return m_fFadeSpeed; }
    float getTrailInterval() const { return m_fInterval; }
    unsigned int getTrailCount() const { return static_cast<unsigned int>(m_images.size()); }
    // Null once the trail has stopped.
    CCSprite* getTrailImage(unsigned int index) const;
    unsigned int getRingIndex() const { return m_uRingIndex; }
    bool isEnding() const { return m_bEnding; }
    bool isStopped() const { return m_bStopped; }

protected:
    int m_nZOrder;
    float m_fLastSpawnTime;
    float m_fInterval;
    float m_fElapsed;
    float m_fFadeSpeed;
    // Holds the new source and lets go of the old.
    void setSource(CCNode* source);

    CCNode* m_pSource;  // retained
    ccColor4F m_tColor;
    float m_fAlpha;
    unsigned int m_uRingIndex;
    bool m_bEnding;
    bool m_bPositionRecorded;
    bool m_bStopped;
    std::vector<CCSprite*> m_images;  // one reference each; null once stopped
    CCPoint m_tLastPosition;
};

}  // namespace kite
