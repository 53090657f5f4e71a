/*
 * Draws a trail of fading after-images behind a moving sprite. The first step records where the
 * source is. Each later step shifts every attached image back by the source's movement, so the
 * images hold their place, and fades them all by the same amount. Once more than the interval has
 * passed, it also re-dresses up to n ring slots as copies of the target spread along the path.
 * SetTrailNumber grows the sprite list and recomputes the fade speed; both the per-step fade and
 * the per-placement alpha step come from that speed. NotifyEndTrail switches step to fading only,
 * and stop, when a target is set, detaches and releases the images and makes step return at once.
 */
#include "kite/actions/CCActionTrail.h"

#include <cmath>

#include "kite/actions/ActionCopy.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/support/CCPointMath.h"

namespace kite {

namespace {

// The trail has started once a placement happened: spawn times are elapsed
// times, and the first placement may come at any time after 0.
constexpr float kStarted = 1e-6f;

// v truncated toward zero and held to [lo, hi]; NaN gives lo. Alphas,
// colours and fades are set from scripts and must not wrap a byte.
int TruncIn(float v, int lo, int hi) {
    // The negated comparison sends NaN to lo, as well as any v at or below lo. So TruncIn(-3.7, 0,
    // 255) gives 0, TruncIn(300, 0, 255) gives 255 and TruncIn(12.9, 0, 255) gives 12.
    if (!(v > static_cast<float>(lo))) return lo;
    if (v >= static_cast<float>(hi)) return hi;
    return static_cast<int>(v);
}

// Each float channel is scaled by 255 and truncated into a byte, so 0.5 gives 127. The alpha
// channel is not used here; step sets opacity separately from m_fAlpha.
ccColor3B Color3B(const ccColor4F& c) {
    return ccc3(static_cast<GLubyte>(TruncIn(c.r * 255, 0, 255)), static_cast<GLubyte>(TruncIn(c.g * 255, 0, 255)),
                static_cast<GLubyte>(TruncIn(c.b * 255, 0, 255)));
}

}  // namespace

CCActionTrail::CCActionTrail()
    : m_nZOrder(-10),
      m_fLastSpawnTime(0),
      m_fInterval(0.3f),
      m_fElapsed(0),
      m_fFadeSpeed(0),
      m_pSource(nullptr),
      m_tColor{1, 1, 1, 1},
      m_fAlpha(1.0f),
      m_uRingIndex(0),
      m_bEnding(false),
      m_bPositionRecorded(false),
      m_bStopped(false),
      m_tLastPosition(-1, -1) {
    // Five images by default. This also computes the first fade speed from the default alpha 1 and
    // interval 0.3: 1 / (0.3 × 4) ≈ 0.833 per second.
    SetTrailNumber(5);
}

CCActionTrail::~CCActionTrail() {
    // stop detaches and releases only when a target is set and nulls each slot it releases. The
    // loop below skips those nulls and releases any images still held.
    stop();
    m_pTarget = nullptr;
    for (CCSprite* image : m_images)
        if (image) image->release();
    m_images.clear();
    if (m_pSource) m_pSource->release();
}

CCActionTrail* CCActionTrail::create(CCNode* source) {
    CCActionTrail* trail = new CCActionTrail();
    trail->setSource(source);
    trail->autorelease();
    return trail;
}

void CCActionTrail::setSource(CCNode* source) {
    // Retaining before releasing keeps the node alive when the same source is set again.
    if (source) source->retain();
    if (m_pSource) m_pSource->release();
    m_pSource = source;
}

CCObject* CCActionTrail::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCActionTrail* copy = ActionCopyTarget<CCActionTrail>(pZone, made);
    copy->setSource(m_pSource);
    copy->SetTrailZOrder(m_nZOrder);
    copy->SetAlpha(m_fAlpha);
    copy->SetColor(m_tColor);
    copy->SetTrailInterval(m_fInterval);
    // SetTrailNumber only grows, so the copy starts from its five default images and ends with the
    // larger of five and this count. The fade speed is recomputed there from the alpha and
    // interval copied just above.
    copy->SetTrailNumber(static_cast<int>(m_images.size()));
    CCAction::copyWithZone(pZone);
    delete made;
    return copy;
}

CCSprite* CCActionTrail::getTrailImage(unsigned int index) const {
    return index < m_images.size() ? m_images[index] : nullptr;
}

void CCActionTrail::SetTrailNumber(int n) {
    while (static_cast<int>(m_images.size()) < n) m_images.push_back(new CCSprite());
    CalculateAlphaSpeed();
}

void CCActionTrail::CalculateAlphaSpeed() {
    // The alpha runs out over the (n − 1) intervals that separate the newest and oldest images of
    // a full ring. With alpha 1, interval 0.3 and n = 5 this gives 0.833 per second.
    m_fFadeSpeed = m_fAlpha / (m_fInterval * static_cast<float>(m_images.size() - 1));
}

void CCActionTrail::SetTrailInterval(float interval) {
    // The interval divides the fade speed and the placements' piece count.
    if (!(interval > 0) || !std::isfinite(interval)) {
        CCLog(kLogError, "CCActionTrail: a trail interval of %g s is refused; it stays %g s",
              static_cast<double>(interval), static_cast<double>(m_fInterval));
        return;
    }
    m_fInterval = interval;
}

void CCActionTrail::NotifyEndTrail() { m_bEnding = true; }

void CCActionTrail::stop() {
    if (!m_pTarget) return;
    for (CCSprite*& image : m_images) {
        if (!image) continue;
        // The trail's own reference is released after removal, and the null marks the slot so
        // later calls skip it.
        m_pTarget->removeChild(image, true);
        image->release();
        image = nullptr;
    }
    m_bStopped = true;
}

void CCActionTrail::InitTrailFromSource(CCSprite* source, CCSprite* image) {
    if (!source || !image || !source->getTexture()) return;
    if (!image->getTexture()) {
        image->initWithTexture(source->getTexture(), source->getTextureRect());
    } else {
        image->setTexture(source->getTexture());
        image->setTextureRect(source->getTextureRect());
    }
    image->setContentSize(source->getContentSize());
    image->setPosition(source->getPosition());
    image->setScaleX(source->getScaleX());
    image->setScaleY(source->getScaleY());
    image->setRotationX(source->getRotationX());
    image->setRotationY(source->getRotationY());
    image->setFlipX(source->isFlipX());
    image->setFlipY(source->isFlipY());
    image->setUnflippedOffsetPositionFromCenter(source->getUnflippedOffsetPositionFromCenter());
}

void CCActionTrail::step(float dt) {
    if (m_bStopped || !m_pSource) return;
    m_fElapsed += dt;
    const unsigned int n = static_cast<unsigned int>(m_images.size());
    CCSprite* target = dynamic_cast<CCSprite*>(m_pTarget);
    if (!target) return;
    // The first step only records the source's position, since the shift needs a previous one.
    if (!m_bPositionRecorded) {
        m_tLastPosition = m_pSource->getPosition();
        m_bPositionRecorded = true;
        return;
    }
    // The way back from where the source is now to where it was.
    const CCPoint delta = ccpSub(m_tLastPosition, m_pSource->getPosition());
    // This returns before m_tLastPosition is updated, so once a texture appears, the next delta
    // covers all movement since the last textured step.
    if (!target->getTexture()) return;

    bool allFaded = true;
    if (m_fLastSpawnTime > kStarted) {
        // Clamped to ±255 so the subtraction stays in range. For example, fade speed 0.833 and dt
        // 1/60 give int(3.54) = 3 opacity units per step.
        const int fade = TruncIn(m_fFadeSpeed * dt * 255, -255, 255);
        for (CCSprite* image : m_images) {
            const int opacity = static_cast<int>(image->getOpacity()) - fade;
            if (opacity > 0) allFaded = false;
            image->setOpacity(static_cast<GLubyte>(opacity < 0 ? 0 : opacity > 255 ? 255 : opacity));
            // The parent moved by −delta; the image keeps its place.
            if (!m_bEnding) image->setPosition(ccpAdd(image->getPosition(), delta));
        }
    }

    if (m_bEnding) {
        // Stopping takes the images off; the manager keeps this action alive
        // until its step returns.
        if (m_pTarget && allFaded) m_pTarget->stopAction(this);
        return;
    }

    const ccColor3B color = Color3B(m_tColor);
    // The first placement puts slot 0 at delta, which is where the source was one step ago
    // relative to the target, at the full alpha.
    if (m_fLastSpawnTime < kStarted) {
        m_uRingIndex = 0;
        CCSprite* image = m_images[0];
        InitTrailFromSource(target, image);
        image->setColor(color);
        image->setOpacity(static_cast<GLubyte>(TruncIn(m_fAlpha * 255, 0, 255)));
        image->setPosition(delta);
        image->setAnchorPoint(CCPointZero);
        // Zero-time steps at the start come here more than once.
        if (image->getParent() != target) target->addChild(image, m_nZOrder);
        m_fLastSpawnTime = m_fElapsed;
    } else {
        const float since = m_fElapsed - m_fLastSpawnTime;
        if (since > m_fInterval) {
            // Worked example: since = 0.75 s with interval 0.3 gives k = 2.5 and so count 2. Each
            // piece is delta / 2.5, the first image sits at piece × 2.5 = delta, and its alpha is
            // alpha − 0.5 × alphaStep.
            const float k = since / m_fInterval;
            const CCPoint piece = ccpMult(delta, 1.0f / k);
            CCPoint position = ccpMult(piece, k);
            const float alphaStep = m_fFadeSpeed * m_fInterval;
            float a = m_fAlpha - (k - std::trunc(k)) * alphaStep;
            // k may be any size after a long pause; n bounds the count.
            const unsigned int count = k >= static_cast<float>(n) ? n : static_cast<unsigned int>(k);
            // The ring start moves count slots ahead and the loop walks back from it, so the slots
            // filled are the ones placed longest ago. With n = 5, index 1 and count 2, the start
            // becomes 3 and slots 3 and 2 are filled.
            m_uRingIndex = (m_uRingIndex + count) % n;
            unsigned int index = m_uRingIndex;
            for (unsigned int i = 0; i < count; ++i) {
                CCSprite* image = m_images[index];
                InitTrailFromSource(target, image);
                image->setOpacity(static_cast<GLubyte>(TruncIn(a * 255, 0, 255)));
                image->setColor(color);
                image->setPosition(position);
                image->setAnchorPoint(CCPointZero);
                a -= alphaStep;
                position = ccpSub(position, piece);
                if (image->getParent() != target) {
                    // An image attached under another parent is taken off it before being added to
                    // the target.
                    if (image->getParent()) image->removeFromParent();
                    target->addChild(image, m_nZOrder);
                }
                index = (index + n - 1) % n;
            }
            m_fLastSpawnTime = m_fElapsed;
        }
    }
    // Stored after the placement check so the next delta measures only the next step's movement.
    m_tLastPosition = m_pSource->getPosition();
}

}  // namespace kite
