/*
 * Implements the sheet effects declared alongside. Each create builds an effect and ends in
 * Finish. Each update rewrites the vertices it touches in the action's own CCGrid3D, starting from
 * the original vertices, so nothing builds up between ticks. Every update returns at once while
 * the action holds no grid: before a start, after a stop, or after a start that found a grid it
 * cannot use. The amplitude-rate fields start at 1 and are the ones an amplitude wrapper changes
 * through setAmplitudeRate. Each copyWithZone runs the same init again with the current
 * parameters.
 */
#include "kite/actions/CCActionGrid3D.h"

#include <cmath>
#include <cstdlib>

#include "kite/actions/ActionCopy.h"
#include "kite/effects/CCGrid.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// Single precision on purpose: the effects' pictures depend on these values.
constexpr float kPi = 3.1415927f;
// Also single precision. The twirl adds it to its phase, and the page turn starts its angle theta
// from it.
constexpr float kHalfPi = 1.5707964f;

// Ends each create. A failed init releases the new object and returns null. A success hands the
// object to the autorelease pool, so a caller must retain what it keeps.
template <class Effect>
Effect* Finish(Effect* effect, bool ok) {
    if (!ok) {
        effect->release();
        return nullptr;
    }
    effect->autorelease();
    return effect;
}

float Length(float x, float y) { return sqrtf(x * x + y * y); }

}  // namespace

// ------------------------------------------------------------ waves 3D

CCWaves3D* CCWaves3D::create(int wav, float amp, const ccGridSize& gridSize, float duration) {
    CCWaves3D* effect = new CCWaves3D();
    return Finish(effect, effect->initWithWaves(wav, amp, gridSize, duration));
}

bool CCWaves3D::initWithWaves(int wav, float amp, const ccGridSize& gridSize, float duration) {
    // A failed base init leaves these fields unset, and create then returns null.
    if (!CCGridAction::initWithSize(gridSize, duration)) return false;
    m_nWaves = wav;
    m_fAmplitude = amp;
    // Full strength until an amplitude wrapper lowers it.
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCWaves3D::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCWaves3D* copy = ActionCopyTarget<CCWaves3D>(pZone, made);
    CCGrid3DAction::copyWithZone(pZone);
    // The copy is initialised from the current wave count, amplitude and size, so setAmplitude
    // changes carry over, while m_fAmplitudeRate starts again at 1.
    copy->initWithWaves(m_nWaves, m_fAmplitude, m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

void CCWaves3D::update(float time) {
    if (!m_pActionGrid) return;
    const float waves = static_cast<float>(m_nWaves);
    // A grid of x × y cells has (x + 1) × (y + 1) vertices, hence the bound of x + 1. Reading
    // originalVertex each tick keeps z from accumulating.
    for (int i = 0; i < m_sGridSize.x + 1; ++i) {
        for (int j = 0; j < m_sGridSize.y + 1; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            // The phase runs through 2π per wave over the action. With 2 waves at t = 0.25 the
            // time term is π, so the vertex at (0, 0) gets sin(π) ≈ 0, and vertices further along
            // x + y lead by 0.01 radian per unit.
            v.z += sinf(time * kPi * waves * 2 + (v.y + v.x) * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
            setVertex(ccg(i, j), v);
        }
    }
}

// ------------------------------------------------------------ flips

CCFlipX3D* CCFlipX3D::create(float duration) {
    CCFlipX3D* effect = new CCFlipX3D();
    return Finish(effect, effect->initWithSize(ccg(1, 1), duration));
}

bool CCFlipX3D::initWithDuration(float duration) { return CCGridAction::initWithSize(ccg(1, 1), duration); }

bool CCFlipX3D::initWithSize(const ccGridSize& gridSize, float duration) {
    // create reaches this check through the virtual initWithSize, so CCFlipY3D::create is held to
    // 1 × 1 as well. initWithDuration goes straight to the base class with 1 × 1.
    if (gridSize.x != 1 || gridSize.y != 1) {
        KITE_ASSERT(0, "Grid size must be (1,1)");
        return false;
    }
    return CCGridAction::initWithSize(gridSize, duration);
}

CCObject* CCFlipX3D::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCFlipX3D* copy = ActionCopyTarget<CCFlipX3D>(pZone, made);
    CCGrid3DAction::copyWithZone(pZone);
    copy->initWithSize(m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

void CCFlipX3D::update(float time) {
    if (!m_pActionGrid) return;
    // mz = sin(πt) peaks at half time and gives the lift. mx = cos(πt/2) falls from 1 to 0 and
    // folds the edges across.
    float angle = kPi * time;
    const float mz = sinf(angle);
    angle = angle / 2.0f;
    const float mx = cosf(angle);

    const float x0 = originalVertex(ccg(1, 1)).x;
    const float x1 = originalVertex(ccg(0, 0)).x;
    ccGridSize a, b, c, d;
    float x;
    // When (1, 1) lies right of (0, 0), column 0 is the near edge that swings over. On a mirrored
    // grid the columns swap roles, and x is taken from (0, 0).
    if (x0 > x1) {
        a = ccg(0, 0), b = ccg(0, 1), c = ccg(1, 0), d = ccg(1, 1);
        x = x0;
    } else {
        a = ccg(1, 0), b = ccg(1, 1), c = ccg(0, 0), d = ccg(0, 1);
        x = x1;
    }
    // With x = 100 at t = 0.5, mx ≈ 0.707 gives diffX ≈ 29.3, and mz = 1 gives diffZ = floor(25) =
    // 25. At t = 1, mx ≈ 0, so diffX ≈ x: the near column lands near x = 100 and the far column
    // near 0.
    const float diffX = x - x * mx;
    const float diffZ = fabsf(floorf(x * mz / 4.0f));

    // The near edge takes diffX as its x outright and rises by diffZ. The far edge moves back by
    // the same amounts.
    for (const ccGridSize& near : {a, b}) {
        ccVertex3F v = originalVertex(near);
        v.x = diffX;
        v.z += diffZ;
        setVertex(near, v);
    }
    for (const ccGridSize& far : {c, d}) {
        ccVertex3F v = originalVertex(far);
        v.x -= diffX;
        v.z -= diffZ;
        setVertex(far, v);
    }
}

CCFlipY3D* CCFlipY3D::create(float duration) {
    CCFlipY3D* effect = new CCFlipY3D();
    return Finish(effect, effect->initWithSize(ccg(1, 1), duration));
}

CCObject* CCFlipY3D::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCFlipY3D* copy = ActionCopyTarget<CCFlipY3D>(pZone, made);
    CCFlipX3D::copyWithZone(pZone);
    copy->initWithSize(m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

void CCFlipY3D::update(float time) {
    if (!m_pActionGrid) return;
    float angle = kPi * time;
    const float mz = sinf(angle);
    angle = angle / 2.0f;
    const float my = cosf(angle);

    // This works like the x flip, but on y. Row 0, with vertices (0, 0) and (1, 0), is the near
    // edge when (1, 1) lies above (0, 0); otherwise the two rows swap roles.
    const float y0 = originalVertex(ccg(1, 1)).y;
    const float y1 = originalVertex(ccg(0, 0)).y;
    ccGridSize a, b, c, d;
    float y;
    if (y0 > y1) {
        a = ccg(0, 0), b = ccg(0, 1), c = ccg(1, 0), d = ccg(1, 1);
        y = y0;
    } else {
        a = ccg(0, 1), b = ccg(0, 0), c = ccg(1, 1), d = ccg(1, 0);
        y = y1;
    }
    const float diffY = y - y * my;
    const float diffZ = fabsf(floorf(y * mz / 4.0f));

    for (const ccGridSize& near : {a, c}) {
        ccVertex3F v = originalVertex(near);
        v.y = diffY;
        v.z += diffZ;
        setVertex(near, v);
    }
    for (const ccGridSize& far : {b, d}) {
        ccVertex3F v = originalVertex(far);
        v.y -= diffY;
        v.z -= diffZ;
        setVertex(far, v);
    }
}

// ------------------------------------------------------------ lens

CCLens3D* CCLens3D::create(const CCPoint& pos, float r, const ccGridSize& gridSize, float duration) {
    CCLens3D* effect = new CCLens3D();
    return Finish(effect, effect->initWithPosition(pos, r, gridSize, duration));
}

bool CCLens3D::initWithPosition(const CCPoint& pos, float r, const ccGridSize& gridSize, float duration) {
    if (!CCGridAction::initWithSize(gridSize, duration)) return false;
    m_position = pos;
    m_fRadius = r;
    m_fLensEffect = 0.7f;
    // Set so that the first tick with a grid draws the lens even if the position never changes.
    m_bDirty = true;
    return true;
}

void CCLens3D::setPosition(const CCPoint& position) {
    if (!position.equals(m_position, 1e-6f)) {
        m_position = position;
        m_bDirty = true;
    }
}

CCObject* CCLens3D::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCLens3D* copy = ActionCopyTarget<CCLens3D>(pZone, made);
    CCGrid3DAction::copyWithZone(pZone);
    // The copy does not receive m_fLensEffect: it restarts at 0.7 and dirty.
    copy->initWithPosition(m_position, m_fRadius, m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

void CCLens3D::update(float /*time*/) {
    // Between position changes the grid keeps the last lens, so most ticks do nothing. With no
    // grid, the flag stays set, and the first tick that has a grid computes the lens.
    if (!m_bDirty || !m_pActionGrid) return;
    for (int i = 0; i < m_sGridSize.x + 1; ++i) {
        for (int j = 0; j < m_sGridSize.y + 1; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            float vx = m_position.x - v.x;
            float vy = m_position.y - v.y;
            const float r = Length(vx, vy);
            if (r < m_fRadius) {
                // newR = pre^lensEffect · radius, taken through exp and log. With radius 100, a
                // vertex 50 away has pre = 0.5, so lens effect 0.7 gives newR ≈ 61.6 and the
                // vertex's z rises by about 43.
                float pre = (m_fRadius - r) / m_fRadius;
                // The rim itself: logf(0) would be −inf.
                if (pre == 0.0f) pre = 0.001f;
                const float l = logf(pre) * m_fLensEffect;
                const float newR = expf(l) * m_fRadius;
                const float length = Length(vx, vy);
                // Only z changes. vx and vy are rescaled to length newR. A vertex exactly at the
                // centre has length 0 and stays flat.
                if (length > 0) {
                    const float inv = 1.0f / length;
                    vx = vx * inv * newR;
                    vy = vy * inv * newR;
                    v.z += Length(vx, vy) * m_fLensEffect;
                }
            }
            // Vertices outside the radius are written back as original, which clears a lens left
            // from an earlier position.
            setVertex(ccg(i, j), v);
        }
    }
    m_bDirty = false;
}

// ------------------------------------------------------------ ripple

CCRipple3D* CCRipple3D::create(const CCPoint& pos, float r, int wav, float amp, const ccGridSize& gridSize,
                               float duration) {
    CCRipple3D* effect = new CCRipple3D();
    return Finish(effect, effect->initWithPosition(pos, r, wav, amp, gridSize, duration));
}

bool CCRipple3D::initWithPosition(const CCPoint& pos, float r, int wav, float amp, const ccGridSize& gridSize,
                                  float duration) {
    if (!CCGridAction::initWithSize(gridSize, duration)) return false;
    m_position = pos;
    m_fRadius = r;
    m_nWaves = wav;
    m_fAmplitude = amp;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCRipple3D::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCRipple3D* copy = ActionCopyTarget<CCRipple3D>(pZone, made);
    CCGrid3DAction::copyWithZone(pZone);
    copy->initWithPosition(m_position, m_fRadius, m_nWaves, m_fAmplitude, m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

void CCRipple3D::update(float time) {
    if (!m_pActionGrid) return;
    const float waves = static_cast<float>(m_nWaves);
    for (int i = 0; i < m_sGridSize.x + 1; ++i) {
        for (int j = 0; j < m_sGridSize.y + 1; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            const float d = Length(m_position.x - v.x, m_position.y - v.y);
            if (d < m_fRadius) {
                const float r = m_fRadius - d;
                // rate = ((radius − d) / radius)². It is 1 at the centre, 0.25 half way out and 0
                // at the rim, so the rings fade outward. r also shifts the phase by 0.1 per unit.
                const float rate = powf(r / m_fRadius, 2);
                v.z += sinf(time * kPi * waves * 2 + r * 0.1f) * m_fAmplitude * m_fAmplitudeRate * rate;
            }
            setVertex(ccg(i, j), v);
        }
    }
}

// ------------------------------------------------------------ shaky

CCShaky3D* CCShaky3D::create(int range, bool shakeZ, const ccGridSize& gridSize, float duration) {
    CCShaky3D* effect = new CCShaky3D();
    return Finish(effect, effect->initWithRange(range, shakeZ, gridSize, duration));
}

bool CCShaky3D::initWithRange(int range, bool shakeZ, const ccGridSize& gridSize, float duration) {
    if (!CCGridAction::initWithSize(gridSize, duration)) return false;
    // The range is logged but the init still succeeds.
    if (range <= 0) CCLog(kLogWarning, "CCShaky3D: range %d shakes nothing", range);
    m_nRandrange = range;
    m_bShakeZ = shakeZ;
    return true;
}

CCObject* CCShaky3D::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCShaky3D* copy = ActionCopyTarget<CCShaky3D>(pZone, made);
    CCGrid3DAction::copyWithZone(pZone);
    copy->initWithRange(m_nRandrange, m_bShakeZ, m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

void CCShaky3D::update(float /*time*/) {
    // A range of 0 would divide by zero; twice a huge range would overflow.
    if (!m_pActionGrid || m_nRandrange <= 0 || m_nRandrange > RAND_MAX / 2) return;
    const int span = m_nRandrange * 2;
    for (int i = 0; i < m_sGridSize.x + 1; ++i) {
        for (int j = 0; j < m_sGridSize.y + 1; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            // rand() % span − range lies in [−range, range − 1]; range 4 gives offsets −4 to 3.
            // Each vertex draws two or three numbers in i-then-j order, so the pattern depends on
            // that order and on the rand() state.
            v.x += static_cast<float>(rand() % span - m_nRandrange);
            v.y += static_cast<float>(rand() % span - m_nRandrange);
            if (m_bShakeZ) v.z += static_cast<float>(rand() % span - m_nRandrange);
            setVertex(ccg(i, j), v);
        }
    }
}

// ------------------------------------------------------------ liquid

CCLiquid* CCLiquid::create(int wav, float amp, const ccGridSize& gridSize, float duration) {
    CCLiquid* effect = new CCLiquid();
    return Finish(effect, effect->initWithWaves(wav, amp, gridSize, duration));
}

bool CCLiquid::initWithWaves(int wav, float amp, const ccGridSize& gridSize, float duration) {
    if (!CCGridAction::initWithSize(gridSize, duration)) return false;
    m_nWaves = wav;
    m_fAmplitude = amp;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCLiquid::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCLiquid* copy = ActionCopyTarget<CCLiquid>(pZone, made);
    CCGrid3DAction::copyWithZone(pZone);
    copy->initWithWaves(m_nWaves, m_fAmplitude, m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

void CCLiquid::update(float time) {
    if (!m_pActionGrid) return;
    const float waves = static_cast<float>(m_nWaves);
    // The bounds skip index 0 and the last index, so border vertices are never written. A grid
    // with fewer than 2 cells on either axis moves nothing.
    for (int i = 1; i < m_sGridSize.x; ++i) {
        for (int j = 1; j < m_sGridSize.y; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            const float x = v.x;
            const float y = v.y;
            // x and y each follow a sine of their own starting coordinate, read before either one
            // changes.
            v.x = x + sinf(time * kPi * waves * 2 + x * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
            v.y = y + sinf(time * kPi * waves * 2 + y * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
            setVertex(ccg(i, j), v);
        }
    }
}

// ------------------------------------------------------------ waves

CCWaves* CCWaves::create(int wav, float amp, bool h, bool v, const ccGridSize& gridSize, float duration) {
    CCWaves* effect = new CCWaves();
    return Finish(effect, effect->initWithWaves(wav, amp, h, v, gridSize, duration));
}

bool CCWaves::initWithWaves(int wav, float amp, bool h, bool v, const ccGridSize& gridSize, float duration) {
    if (!CCGridAction::initWithSize(gridSize, duration)) return false;
    m_nWaves = wav;
    m_fAmplitude = amp;
    m_fAmplitudeRate = 1.0f;
    m_bHorizontal = h;
    m_bVertical = v;
    return true;
}

CCObject* CCWaves::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCWaves* copy = ActionCopyTarget<CCWaves>(pZone, made);
    CCGrid3DAction::copyWithZone(pZone);
    copy->initWithWaves(m_nWaves, m_fAmplitude, m_bHorizontal, m_bVertical, m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

void CCWaves::update(float time) {
    if (!m_pActionGrid) return;
    const float waves = static_cast<float>(m_nWaves);
    for (int i = 0; i < m_sGridSize.x + 1; ++i) {
        for (int j = 0; j < m_sGridSize.y + 1; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            // m_bVertical moves x by a sine of y. With both flags off, every vertex is written
            // back unchanged.
            if (m_bVertical) v.x = v.x + sinf(time * kPi * waves * 2 + v.y * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
            if (m_bHorizontal)
                v.y = v.y + sinf(time * kPi * waves * 2 + v.x * 0.01f) * m_fAmplitude * m_fAmplitudeRate;
            setVertex(ccg(i, j), v);
        }
    }
}

// ------------------------------------------------------------ twirl

CCTwirl* CCTwirl::create(CCPoint pos, int t, float amp, const ccGridSize& gridSize, float duration) {
    CCTwirl* effect = new CCTwirl();
    return Finish(effect, effect->initWithPosition(pos, t, amp, gridSize, duration));
}

bool CCTwirl::initWithPosition(const CCPoint& pos, int t, float amp, const ccGridSize& gridSize, float duration) {
    if (!CCGridAction::initWithSize(gridSize, duration)) return false;
    m_position = pos;
    m_nTwirls = t;
    m_fAmplitude = amp;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCTwirl::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCTwirl* copy = ActionCopyTarget<CCTwirl>(pZone, made);
    CCGrid3DAction::copyWithZone(pZone);
    copy->initWithPosition(m_position, m_nTwirls, m_fAmplitude, m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

void CCTwirl::update(float time) {
    if (!m_pActionGrid) return;
    const CCPoint c = m_position;
    const float twirls = static_cast<float>(m_nTwirls);
    for (int i = 0; i < m_sGridSize.x + 1; ++i) {
        for (int j = 0; j < m_sGridSize.y + 1; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            // The twist strength grows with the vertex's distance, in cells, from the grid's
            // middle, not from m_position. On a 10 × 10 grid, vertex (10, 10) has r ≈ 7.07.
            const float avgX = static_cast<float>(i) - static_cast<float>(m_sGridSize.x) / 2.0f;
            const float avgY = static_cast<float>(j) - static_cast<float>(m_sGridSize.y) / 2.0f;
            const float r = Length(avgX, avgY);
            const float amp = m_fAmplitude * 0.1f * m_fAmplitudeRate;
            // The cos(π/2 + …) term starts near 0, so the grid is barely twisted at t = 0. With
            // one twirl it reaches −1 at t = 0.25, where vertex (10, 10) turns by about −0.707 ·
            // amp radians.
            const float a = r * cosf(kHalfPi + time * kPi * twirls * 2) * amp;
            // Rotates the original vertex about m_position by the angle a.
            const float dx = sinf(a) * (v.y - c.y) + cosf(a) * (v.x - c.x);
            const float dy = cosf(a) * (v.y - c.y) - sinf(a) * (v.x - c.x);
            v.x = c.x + dx;
            v.y = c.y + dy;
            setVertex(ccg(i, j), v);
        }
    }
}

// ------------------------------------------------------------ page turn

CCPageTurn3D* CCPageTurn3D::create(const ccGridSize& gridSize, float duration) {
    CCPageTurn3D* effect = new CCPageTurn3D();
    return Finish(effect, effect->initWithSize(gridSize, duration));
}

CCObject* CCPageTurn3D::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCPageTurn3D* copy = ActionCopyTarget<CCPageTurn3D>(pZone, made);
    CCGrid3DAction::copyWithZone(pZone);
    copy->initWithSize(m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

void CCPageTurn3D::update(float time) {
    if (!m_pActionGrid) return;
    // The curl point ay stays at −100 for the first quarter of the action, then drops
    // quadratically: at t = 1, tt = 0.75 and ay = −381.25.
    const float tt = time - 0.25f > 0 ? time - 0.25f : 0.0f;
    const float deltaAy = tt * tt * 500;
    const float ay = -100 - deltaAy;
    // theta falls from π/2 to 0 as sqrt(t), reaching π/4 at t = 0.25.
    const float deltaTheta = -kHalfPi * sqrtf(time);
    const float theta = kHalfPi + deltaTheta;
    const float sinTheta = sinf(theta);
    const float cosTheta = cosf(theta);

    for (int i = 0; i <= m_sGridSize.x; ++i) {
        for (int j = 0; j <= m_sGridSize.y; ++j) {
            ccVertex3F p = originalVertex(ccg(i, j));
            // R is the vertex's distance from (0, ay), and r is that distance scaled by how far
            // the page has curled.
            const float R = sqrtf(p.x * p.x + (p.y - ay) * (p.y - ay));
            const float r = R * sinTheta;
            const float alpha = asinf(p.x / R);
            // At t = 1 sinTheta is 0 and beta is not finite: the page has
            // turned away and its vertices are not finite either.
            const float beta = alpha / sinTheta;
            const float cosBeta = cosf(beta);
            // A point whose beta passes π is placed at x = 0.
            if (static_cast<double>(beta) <= M_PI) {
                p.x = r * sinf(beta);
            } else {
                p.x = 0;
            }
            // At t = 0, sinTheta ≈ 1 and cosTheta ≈ 0, so r = R and beta = alpha. x comes back
            // unchanged, and y = ay + R · cos(alpha) equals the original y, so the page lies flat.
            p.y = R + ay - r * (1 - cosBeta) * sinTheta;
            p.z = r * (1 - cosBeta) * cosTheta / 7;
            // Every vertex stays at z ≥ 0.5, including the flat page at t = 0.
            if (p.z < 0.5f) p.z = 0.5f;
            setVertex(ccg(i, j), p);
        }
    }
}

}  // namespace kite
