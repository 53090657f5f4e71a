// The sheet effects: each tick recomputes the vertices of the action's
// CCGrid3D from its original vertices, so a frame depends only on the
// progress t and the parameters (CCShaky3D draws new offsets every tick,
// CCLens3D recomputes only after its position changed).
//
//   CCWaves3D     z waves along x + y           CCLiquid   x and y waves inside
//   CCRipple3D    z rings around a point        CCWaves    x and/or y waves
//   CCLens3D      z bulge around a point        CCTwirl    rotation growing outward
//   CCShaky3D     random offsets every tick     CCPageTurn3D  a page curling away
//   CCFlipX3D, CCFlipY3D  the picture turned over on one axis (1 × 1 grid)
//
// Positions, radii and amplitudes are in grid units: vertex (i, j) starts at
// (i · step.x, j · step.y, 0). The arithmetic is single precision throughout
// (sinf, powf, ...), products taken left to right, so frames match the
// reference pictures bit for bit; the build must not use -ffast-math.
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/CCActionGrid.h"
#include "kite/cocoa/CCGeometry.h"

namespace kite {

class CCWaves3D : public CCGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCWaves3D() : m_nWaves(0), m_fAmplitude(0), m_fAmplitudeRate(1.0f) {}
    static CCWaves3D* create(int wav, float amp, const ccGridSize& gridSize, float duration);
    static CCWaves3D* actionWithWaves(int wav, float amp, const ccGridSize& gridSize, float duration) {
        return create(wav, amp, gridSize, duration);
    }
    bool initWithWaves(int wav, float amp, const ccGridSize& gridSize, float duration);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float fAmplitude) { m_fAmplitude = fAmplitude; }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float fAmplitudeRate) override { m_fAmplitudeRate = fAmplitudeRate; }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

private:
    int m_nWaves;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

class CCFlipX3D : public CCGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    static CCFlipX3D* create(float duration);
    static CCFlipX3D* actionWithDuration(float duration) { return create(duration); }
    bool initWithDuration(float duration);
    // Only 1 × 1: logs "Grid size must be (1,1)" and fails for any other.
    bool initWithSize(const ccGridSize& gridSize, float duration) override;

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
};

class CCFlipY3D : public CCFlipX3D {
public:
    KITE_MEM_POOL_DECLARE();

    static CCFlipY3D* create(float duration);
    static CCFlipY3D* actionWithDuration(float duration) { return create(duration); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
};

class CCLens3D : public CCGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCLens3D() : m_fRadius(0), m_fLensEffect(0.7f), m_bDirty(true) {}
    static CCLens3D* create(const CCPoint& pos, float r, const ccGridSize& gridSize, float duration);
    static CCLens3D* actionWithPosition(const CCPoint& pos, float r, const ccGridSize& gridSize, float duration) {
        return create(pos, r, gridSize, duration);
    }
    bool initWithPosition(const CCPoint& pos, float r, const ccGridSize& gridSize, float duration);

    float getLensEffect() const { return m_fLensEffect; }
    // Takes effect with the next change of position.
    void setLensEffect(float fLensEffect) { m_fLensEffect = fLensEffect; }
    const CCPoint& getPosition() const { return m_position; }
    // A move below 1e-6 on both axes is no move and recomputes nothing.
    void setPosition(const CCPoint& position);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

private:
    CCPoint m_position;
    float m_fRadius;
    float m_fLensEffect;
    bool m_bDirty;
};

class CCRipple3D : public CCGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCRipple3D() : m_fRadius(0), m_nWaves(0), m_fAmplitude(0), m_fAmplitudeRate(1.0f) {}
    static CCRipple3D* create(const CCPoint& pos, float r, int wav, float amp, const ccGridSize& gridSize,
                              float duration);
    static CCRipple3D* actionWithPosition(const CCPoint& pos, float r, int wav, float amp,
                                          const ccGridSize& gridSize, float duration) {
        return create(pos, r, wav, amp, gridSize, duration);
    }
    bool initWithPosition(const CCPoint& pos, float r, int wav, float amp, const ccGridSize& gridSize,
                          float duration);

    const CCPoint& getPosition() const { return m_position; }
    void setPosition(const CCPoint& position) { m_position = position; }
    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float fAmplitude) { m_fAmplitude = fAmplitude; }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float fAmplitudeRate) override { m_fAmplitudeRate = fAmplitudeRate; }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

private:
    CCPoint m_position;
    float m_fRadius;
    int m_nWaves;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

class CCShaky3D : public CCGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCShaky3D() : m_nRandrange(0), m_bShakeZ(false) {}
    // A range below 1 moves nothing (and draws no random numbers).
    static CCShaky3D* create(int range, bool shakeZ, const ccGridSize& gridSize, float duration);
    static CCShaky3D* actionWithRange(int range, bool shakeZ, const ccGridSize& gridSize, float duration) {
        return create(range, shakeZ, gridSize, duration);
    }
    bool initWithRange(int range, bool shakeZ, const ccGridSize& gridSize, float duration);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

private:
    int m_nRandrange;
    bool m_bShakeZ;
};

class CCLiquid : public CCGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCLiquid() : m_nWaves(0), m_fAmplitude(0), m_fAmplitudeRate(1.0f) {}
    static CCLiquid* create(int wav, float amp, const ccGridSize& gridSize, float duration);
    static CCLiquid* actionWithWaves(int wav, float amp, const ccGridSize& gridSize, float duration) {
        return create(wav, amp, gridSize, duration);
    }
    bool initWithWaves(int wav, float amp, const ccGridSize& gridSize, float duration);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float fAmplitude) { m_fAmplitude = fAmplitude; }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float fAmplitudeRate) override { m_fAmplitudeRate = fAmplitudeRate; }

    CCObject* copyWithZone(CCZone* pZone) override;
    // The border stays in place: only interior vertices move.
    void update(float time) override;

private:
    int m_nWaves;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

class CCWaves : public CCGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCWaves() : m_nWaves(0), m_fAmplitude(0), m_fAmplitudeRate(1.0f), m_bVertical(false), m_bHorizontal(false) {}
    static CCWaves* create(int wav, float amp, bool h, bool v, const ccGridSize& gridSize, float duration);
    static CCWaves* actionWithWaves(int wav, float amp, bool h, bool v, const ccGridSize& gridSize, float duration) {
        return create(wav, amp, h, v, gridSize, duration);
    }
    bool initWithWaves(int wav, float amp, bool h, bool v, const ccGridSize& gridSize, float duration);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float fAmplitude) { m_fAmplitude = fAmplitude; }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float fAmplitudeRate) override { m_fAmplitudeRate = fAmplitudeRate; }

    CCObject* copyWithZone(CCZone* pZone) override;
    // The vertical wave first; the horizontal one reads the shifted x.
    void update(float time) override;

private:
    int m_nWaves;
    float m_fAmplitude;
    float m_fAmplitudeRate;
    bool m_bVertical;
    bool m_bHorizontal;
};

class CCTwirl : public CCGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCTwirl() : m_nTwirls(0), m_fAmplitude(0), m_fAmplitudeRate(1.0f) {}
    static CCTwirl* create(CCPoint pos, int t, float amp, const ccGridSize& gridSize, float duration);
    static CCTwirl* actionWithPosition(CCPoint pos, int t, float amp, const ccGridSize& gridSize, float duration) {
        return create(pos, t, amp, gridSize, duration);
    }
    bool initWithPosition(const CCPoint& pos, int t, float amp, const ccGridSize& gridSize, float duration);

    const CCPoint& getPosition() const { return m_position; }
    void setPosition(const CCPoint& position) { m_position = position; }
    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float fAmplitude) { m_fAmplitude = fAmplitude; }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float fAmplitudeRate) override { m_fAmplitudeRate = fAmplitudeRate; }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

private:
    CCPoint m_position;
    int m_nTwirls;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

class CCPageTurn3D : public CCGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    static CCPageTurn3D* create(const ccGridSize& gridSize, float duration);
    static CCPageTurn3D* actionWithSize(const ccGridSize& gridSize, float duration) {
        return create(gridSize, duration);
    }

    CCObject* copyWithZone(CCZone* pZone) override;
    // At t = 1 the page has turned away: the vertices are no longer finite.
    void update(float time) override;
};

}  // namespace kite
