// The tile effects: grid actions on a CCTiledGrid3D that move each tile's
// four corners at every step, always from the tile's original corners, so
// nothing accumulates between steps.
//
//   CCShakyTiles3D       tiles jitter anew at every step
//   CCShatteredTiles3D   tiles jitter once, at the first step, and stay
//   CCShuffleTiles       tiles slide to shuffled places
//   CCFadeOutTRTiles     tiles shrink away from the bottom-left corner
//   CCFadeOutBLTiles     ... from the top-right corner
//   CCFadeOutUpTiles     rows shrink away from the bottom, vertically only
//   CCFadeOutDownTiles   ... from the top
//   CCTurnOffTiles       tiles switch off in shuffled order
//   CCWavesTiles3D       tiles move in depth as flat pieces on a wave
//   CCJumpTiles3D        tiles jump in depth like a chequerboard
//   CCSplitRows          alternate rows slide off left and right
//   CCSplitCols          alternate columns slide off down and up
//
// Every per-step loop walks column by column (i outer, j inner). The random
// effects draw from the process-wide rand() in that order. The shuffle and
// turn-off effects build their order at start from draws of their own
// seeded generator (the same draws srand(seed) would give), leaving the
// process-wide one untouched; with the seed -1 they draw from rand().
//
// Main thread only.
#pragma once

#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/CCActionGrid.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCShakyTiles3D : public CCTiledGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCShakyTiles3D() : m_nRandrange(0), m_bShakeZ(false) {}
    // A range below 1 moves nothing (and draws no random numbers).
    static CCShakyTiles3D* create(int nRange, bool bShakeZ, const ccGridSize& gridSize, float duration);
    static CCShakyTiles3D* actionWithRange(int nRange, bool bShakeZ, const ccGridSize& gridSize, float duration) {
        return create(nRange, bShakeZ, gridSize, duration);
    }
    bool initWithRange(int nRange, bool bShakeZ, const ccGridSize& gridSize, float duration);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

protected:
    int m_nRandrange;
    bool m_bShakeZ;
};

class CCShatteredTiles3D : public CCTiledGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCShatteredTiles3D() : m_nRandrange(0), m_bOnce(false), m_bShatterZ(false) {}
    // A range below 1 moves nothing (and draws no random numbers).
    static CCShatteredTiles3D* create(int nRange, bool bShatterZ, const ccGridSize& gridSize, float duration);
    static CCShatteredTiles3D* actionWithRange(int nRange, bool bShatterZ, const ccGridSize& gridSize,
                                               float duration) {
        return create(nRange, bShatterZ, gridSize, duration);
    }
    bool initWithRange(int nRange, bool bShatterZ, const ccGridSize& gridSize, float duration);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Shatters at the first step of the object's life only: a second run of
    // the same action leaves its fresh grid flat.
    void update(float time) override;

protected:
    int m_nRandrange;
    bool m_bOnce;
    bool m_bShatterZ;
};

// One tile of the shuffle: where it is now (in cells), its own cell, and the
// whole-cell offset to its shuffled place.
struct Tile {
    CCPoint position;
    CCPoint startPosition;
    ccGridSize delta;
};

class CCShuffleTiles : public CCTiledGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCShuffleTiles() : m_nSeed(0), m_nTilesCount(0) {}
    static CCShuffleTiles* create(int s, const ccGridSize& gridSize, float duration);
    static CCShuffleTiles* actionWithSeed(int s, const ccGridSize& gridSize, float duration) {
        return create(s, gridSize, duration);
    }
    bool initWithSeed(int s, const ccGridSize& gridSize, float duration);

    // In place; the last draw swaps element 0 with itself.
    void shuffle(int* pArray, unsigned int nLen);
    ccGridSize getDelta(const ccGridSize& pos);
    void placeTile(const ccGridSize& pos, Tile* t);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Rebuilds the order (from the seed's own draws, or rand() for -1) and
    // the tiles.
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;

    unsigned int getTilesCount() const { return m_nTilesCount; }
    const std::vector<int>& getTilesOrder() const { return m_order; }

protected:
    int m_nSeed;
    unsigned int m_nTilesCount;
    std::vector<int> m_order;
    std::vector<Tile> m_tiles;
};

class CCFadeOutTRTiles : public CCTiledGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    static CCFadeOutTRTiles* create(const ccGridSize& gridSize, float time);
    static CCFadeOutTRTiles* actionWithSize(const ccGridSize& gridSize, float time) { return create(gridSize, time); }

    // The tile's distance at time t: 0 turns it off, 1 or more leaves it
    // whole, anything between shrinks it.
    virtual float testFunc(const ccGridSize& pos, float time);
    virtual void transformTile(const ccGridSize& pos, float distance);
    void turnOnTile(const ccGridSize& pos);
    // All twelve coordinates 0: the tile collapses to a point and vanishes.
    void turnOffTile(const ccGridSize& pos);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
};

class CCFadeOutBLTiles : public CCFadeOutTRTiles {
public:
    KITE_MEM_POOL_DECLARE();

    static CCFadeOutBLTiles* create(const ccGridSize& gridSize, float time);
    static CCFadeOutBLTiles* actionWithSize(const ccGridSize& gridSize, float time) { return create(gridSize, time); }
    float testFunc(const ccGridSize& pos, float time) override;
    CCObject* copyWithZone(CCZone* pZone) override;
};

class CCFadeOutUpTiles : public CCFadeOutTRTiles {
public:
    KITE_MEM_POOL_DECLARE();

    static CCFadeOutUpTiles* create(const ccGridSize& gridSize, float time);
    static CCFadeOutUpTiles* actionWithSize(const ccGridSize& gridSize, float time) { return create(gridSize, time); }
    float testFunc(const ccGridSize& pos, float time) override;
    // Vertically only.
    void transformTile(const ccGridSize& pos, float distance) override;
    CCObject* copyWithZone(CCZone* pZone) override;
};

class CCFadeOutDownTiles : public CCFadeOutUpTiles {
public:
    KITE_MEM_POOL_DECLARE();

    static CCFadeOutDownTiles* create(const ccGridSize& gridSize, float time);
    static CCFadeOutDownTiles* actionWithSize(const ccGridSize& gridSize, float time) { return create(gridSize, time); }
    float testFunc(const ccGridSize& pos, float time) override;
    CCObject* copyWithZone(CCZone* pZone) override;
};

class CCTurnOffTiles : public CCTiledGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCTurnOffTiles() : m_nSeed(0), m_nTilesCount(0) {}
    // Without a seed the seed is 0: the order comes from the draws of seed 0.
    static CCTurnOffTiles* create(const ccGridSize& size, float d);
    static CCTurnOffTiles* actionWithSize(const ccGridSize& size, float d) { return create(size, d); }
    static CCTurnOffTiles* create(int s, const ccGridSize& gridSize, float duration);
    static CCTurnOffTiles* actionWithSeed(int s, const ccGridSize& gridSize, float duration) {
        return create(s, gridSize, duration);
    }
    bool initWithSeed(int s, const ccGridSize& gridSize, float duration);

    void shuffle(int* pArray, unsigned int nLen);
    void turnOnTile(const ccGridSize& pos);
    void turnOffTile(const ccGridSize& pos);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;

    const std::vector<int>& getTilesOrder() const { return m_order; }

protected:
    int m_nSeed;
    unsigned int m_nTilesCount;
    std::vector<int> m_order;
};

class CCWavesTiles3D : public CCTiledGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCWavesTiles3D() : m_nWaves(0), m_fAmplitude(0), m_fAmplitudeRate(1.0f) {}
    static CCWavesTiles3D* create(int wav, float amp, const ccGridSize& gridSize, float duration);
    static CCWavesTiles3D* actionWithWaves(int wav, float amp, const ccGridSize& gridSize, float duration) {
        return create(wav, amp, gridSize, duration);
    }
    bool initWithWaves(int wav, float amp, const ccGridSize& gridSize, float duration);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float fAmplitude) { m_fAmplitude = fAmplitude; }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float fAmplitudeRate) override { m_fAmplitudeRate = fAmplitudeRate; }

    CCObject* copyWithZone(CCZone* pZone) override;
    // The depth is set, not added: each tile is one flat piece.
    void update(float time) override;

protected:
    int m_nWaves;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

class CCJumpTiles3D : public CCTiledGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCJumpTiles3D() : m_nJumps(0), m_fAmplitude(0), m_fAmplitudeRate(1.0f) {}
    static CCJumpTiles3D* create(int j, float amp, const ccGridSize& gridSize, float duration);
    static CCJumpTiles3D* actionWithJumps(int j, float amp, const ccGridSize& gridSize, float duration) {
        return create(j, amp, gridSize, duration);
    }
    bool initWithJumps(int j, float amp, const ccGridSize& gridSize, float duration);

    float getAmplitude() const { return m_fAmplitude; }
    void setAmplitude(float fAmplitude) { m_fAmplitude = fAmplitude; }
    float getAmplitudeRate() override { return m_fAmplitudeRate; }
    void setAmplitudeRate(float fAmplitudeRate) override { m_fAmplitudeRate = fAmplitudeRate; }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

protected:
    int m_nJumps;
    float m_fAmplitude;
    float m_fAmplitudeRate;
};

class CCSplitRows : public CCTiledGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCSplitRows() : m_nRows(0) {}
    // Null, logged, for fewer than one row.
    static CCSplitRows* create(int nRows, float duration);
    static CCSplitRows* actionWithRows(int nRows, float duration) { return create(nRows, duration); }
    bool initWithRows(int nRows, float duration);

    CCObject* copyWithZone(CCZone* pZone) override;
    // Takes the window size in pixels at every start.
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;

protected:
    int m_nRows;
    CCSize m_winSize;
};

class CCSplitCols : public CCTiledGrid3DAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCSplitCols() : m_nCols(0) {}
    // Null, logged, for fewer than one column.
    static CCSplitCols* create(int nCols, float duration);
    static CCSplitCols* actionWithCols(int nCols, float duration) { return create(nCols, duration); }
    bool initWithCols(int nCols, float duration);

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;

protected:
    int m_nCols;
    CCSize m_winSize;
};

}  // namespace kite
