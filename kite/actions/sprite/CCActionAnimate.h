// CCAnimate: shows the frames of a sprite-frame animation (CCAnimation) on
// a sprite, each at its share of the time.
//
// Split times are fractions of one pass: frame i starts at the delay units
// of the frames before it over the pass's units. Units 1, 1, 2, 1 give
//
//   0     0.2   0.4         0.8   1        one pass
//   |--0--|--1--|-----2-----|--3--|
//
// The progress t of the whole action runs over `loops` passes; a new pass
// begins again at the first frame. t = 1 stays in the last pass, so the last
// frame shows at the end. At most one frame is shown per update: frames
// shorter than the frame time fall behind, one a frame, within a pass.
//
// With the animation's restore flag the sprite's frame at start is shown
// again at stop. A target that is no sprite is reported at start and shown
// nothing.
//
// Needs the sprite layer (CCSprite, CCAnimation), so it lives above the core
// with the other sprite actions. Main thread only.
#pragma once

#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/CCActionInterval.h"

namespace kite {

class CCAnimation;
class CCSprite;
class CCSpriteFrame;

class CCAnimate : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    CCAnimate();
    ~CCAnimate() override;

    // Autoreleased; null (reported) for a null animation.
    static CCAnimate* create(CCAnimation* pAnimation);
    static CCAnimate* actionWithAnimation(CCAnimation* pAnimation) { return create(pAnimation); }
    // Duration = one pass x loops.
    bool initWithAnimation(CCAnimation* pAnimation);

    // Initialised with a copy of the animation.
    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    void update(float t) override;
    // The frames (copies) in reverse order, with the same delay per unit,
    // loops and restore flag.
    CCActionInterval* reverse() override;

    CCAnimation* getAnimation() const { return m_pAnimation; }
    // Retains the new animation and releases the old one.
    void setAnimation(CCAnimation* pAnimation);

protected:
    CCAnimation* m_pAnimation;      // retained
    std::vector<float> m_splitTimes;  // one per frame, fractions of one pass
    int m_nNextFrame;
    CCSpriteFrame* m_pOrigFrame;    // retained
    unsigned int m_uExecutedLoops;
    CCSprite* m_pSprite;            // the target as a sprite, or null
};

}  // namespace kite
