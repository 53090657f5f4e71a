// CCAttackEffectAction: a short key-framed hit effect on a node. Over its
// total time T it offsets the node from where it stood at start, scales it
// and sets the opacity of its sprite children, following up to 64 key
// frames spread evenly over T; when it ends it takes the node from its
// parent.
//
//   key frames n, segment s = T / n, accumulated time a:
//
//   0        s        2s       ...      (n-1)s        T
//   |--none--|--k1-->k2|--k2-->k3| ... |--k(n-1)-----|   d = (int)(a / T x n)
//
// Segment d shows key frame d moving toward key frame d + 1 by u = a - d x s
// seconds (not a fraction of the segment); the last segment, and a step
// landing exactly on T, hold key frame n - 1. The first segment shows
// nothing. Scale and opacity take key frame d as it is.
//
// The accumulated time survives a restart; the interval base's duration
// stays 0 and its progress is not used. Removing the node in stop cleans it
// up, which stops this action again from inside: that nested stop only
// forgets the target, so the node is removed and cleaned up once.
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/CCActionInterval.h"

namespace kite {

class CCAttackEffectAction : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    // Key frames past this many are dropped.
    static constexpr int kMaxKeyFrames = 64;

    CCAttackEffectAction();

    // Autoreleased.
    static CCAttackEffectAction* create(float totalTime);
    bool init(float totalTime);

    // The total time and the tag; no key frames.
    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float t) override;
    bool isDone() override { return m_bDone; }
    // Records the node's position, cut toward zero.
    void startWithTarget(CCNode* pTarget) override;
    // Takes the node from its parent (a node without one stays put).
    void stop() override;
    void step(float dt) override;
    CCActionInterval* reverse() override { return nullptr; }

    // Offsets in the node's parent's units, scale and opacity in percent.
    virtual void addFrameValue(int key, int offsetX, int offsetY, int scalePercent, int opacityPercent);

    int getKeyFrameCount() const { return m_nKeyFrameCount; }
    float getTotalTime() const { return m_fTotalTime; }
    float getAccumulatedTime() const { return m_fAccumulatedTime; }

private:
    struct KeyFrame {
        int key;
        int offsetX;
        int offsetY;
        int scalePercent;
        int opacityPercent;
    };

    // Shows key frame `at` moving toward key frame `next` for u seconds.
    void Apply(const KeyFrame& at, const KeyFrame& next, float u);

    float m_fAccumulatedTime;
    int m_nStartX;
    int m_nStartY;
    bool m_bDone;
    int m_nKeyFrameCount;
    float m_fTotalTime;
    KeyFrame m_keyFrames[kMaxKeyFrames];
    // Set while stop removes the node, for the stop its clean-up makes.
    bool m_bRemoving;
};

}  // namespace kite
