/*
 * Implements tile effects as grid actions whose update rebuilds every tile's corners from
 * originalTile and writes them back with setTile, driven by the normalised time the interval
 * action passes in. Each create pairs new with Finish, so a failed init yields null. The helpers
 * in the unnamed namespace share the random parts: ShakeTile offsets corners by RandomOffset
 * draws, and BuildOrder gives the shuffle and turn-off effects a permutation of the tile indices
 * at each start, which their update later reads. Indices are column-major, k = x * rows + y, in
 * BuildOrder, getDelta, the tile vector and the turn-off walk alike.
 */
#include "kite/actions/CCActionTiledGrid.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "kite/CCDirector.h"
#include "kite/actions/ActionCopy.h"
#include "kite/effects/CCGrid.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// Single precision on purpose: the effects' pictures depend on these values.
constexpr float kPi = 3.1415927f;

// On a failed init the reference from new is released and null returned; on success the effect is
// autoreleased for its caller.
template <class Effect>
Effect* Finish(Effect* effect, bool ok) {
    if (!ok) {
        effect->release();
        return nullptr;
    }
    effect->autorelease();
    return effect;
}

// A range of 0 would divide by zero and twice a huge one would overflow;
// such a range shakes nothing.
bool UsableRange(int range) { return range > 0 && range <= RAND_MAX / 2; }

// Only warns: init still succeeds, and the effect's update later skips a range UsableRange
// rejects.
void WarnRange(const char* who, int range) {
    if (!UsableRange(range)) CCLog(kLogWarning, "%s: range %d shakes nothing", who, range);
}

// From -range to range - 1, drawn in signed integers.
float RandomOffset(int range) { return static_cast<float>(rand() % (range * 2) - range); }

// Draws the x offsets of all four corners, then all y, then all z, so the order of the loops fixes
// which rand() value lands on which coordinate; e.g. range 5 gives rand() % 10 - 5, an offset from
// -5 to 4.
void ShakeTile(ccQuad3& q, int range, bool shakeZ) {
    ccVertex3F* corners[] = {&q.bl, &q.br, &q.tl, &q.tr};
    for (ccVertex3F* c : corners) c->x += RandomOffset(range);
    for (ccVertex3F* c : corners) c->y += RandomOffset(range);
    if (shakeZ) {
        for (ccVertex3F* c : corners) c->z += RandomOffset(range);
    }
}

// The generator of a seeded shuffle. Reseeding the process-wide rand()
// instead would restart every other user's sequence (particle spreads,
// scripts, other effects) at each start of a seeded effect, so a seeded
// effect draws from a state of its own: the C library's reentrant form of
// the same generator, with a state the size of rand()'s, gives the same
// draws, and so the same order and pictures, that srand(seed) followed by
// rand() gave before.
class SeededDraws {
public:
    // m_data starts zeroed by its initialiser before initstate_r ties it to m_state, so the
    // generator's whole state lives in this object and dies with it.
    explicit SeededDraws(unsigned int seed) {
        initstate_r(seed, m_state, sizeof m_state, &m_data);
    }
    // The library's record points into m_state.
    SeededDraws(const SeededDraws&) = delete;
    SeededDraws& operator=(const SeededDraws&) = delete;
    // From 0 to 2^31 - 1, as rand() gives them.
    int Next() {
        int32_t value = 0;
        // Advances only this object's state, leaving the process-wide rand() sequence where it
        // was.
        random_r(&m_data, &value);
        return value;
    }

private:
    char m_state[128];
    random_data m_data{};
};

// Walks from the last slot down, swapping each slot i with a slot j drawn from 0..i, so exactly n
// draws are made and the result stays a permutation of the input; e.g. n = 3 takes draw % 3, then
// draw % 2, then draw % 1, which is always 0.
template <class Draw>
void ShuffleOrder(int* array, unsigned int n, Draw draw) {
    for (int i = static_cast<int>(n) - 1; i >= 0; --i) {
        const int j = draw() % (i + 1);
        const int v = array[i];
        array[i] = array[j];
        array[j] = v;
    }
}

// Draws from the process-wide rand(), so its result depends on every earlier rand() caller.
void ShuffleOrder(int* array, unsigned int n) {
    ShuffleOrder(array, n, [] { return rand(); });
}

// Rebuilds a fresh order 0 .. count - 1: from the seed's own draws, or
// from the process-wide rand() where it stands for the seed -1; no order
// at all when the start found no grid to work on.
unsigned int BuildOrder(const CCTiledGrid3DAction& action, int seed, std::vector<int>& order) {
    // Cleared first so a restart never keeps the previous run's order, and so a start without a
    // grid leaves it empty, which the updates test for.
    order.clear();
    if (!action.getActionGrid()) return 0;
    const ccGridSize& size = action.getGridSize();
    // Counts cells, e.g. a 4 x 3 grid gives 12 indices, 0 to 11.
    const unsigned int count = static_cast<unsigned int>(size.x) * static_cast<unsigned int>(size.y);
    order.resize(count);
    for (unsigned int k = 0; k < count; ++k) order[k] = static_cast<int>(k);
    if (seed == -1) {
        ShuffleOrder(order.data(), count);
    } else {
        // Constructed anew at each start, so every run with one seed and grid size, and every copy
        // carrying that seed, produces the same order.
        SeededDraws draws(static_cast<unsigned int>(seed));
        ShuffleOrder(order.data(), count, [&draws] { return draws.Next(); });
    }
    return count;
}

}  // namespace

// ------------------------------------------------------------ shaky tiles

CCShakyTiles3D* CCShakyTiles3D::create(int nRange, bool bShakeZ, const ccGridSize& gridSize, float duration) {
    CCShakyTiles3D* effect = new CCShakyTiles3D();
    return Finish(effect, effect->initWithRange(nRange, bShakeZ, gridSize, duration));
}

bool CCShakyTiles3D::initWithRange(int nRange, bool bShakeZ, const ccGridSize& gridSize, float duration) {
    if (!CCGridAction::initWithSize(gridSize, duration)) return false;
    WarnRange("CCShakyTiles3D", nRange);
    m_nRandrange = nRange;
    m_bShakeZ = bShakeZ;
    return true;
}

CCObject* CCShakyTiles3D::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCShakyTiles3D* copy = ActionCopyTarget<CCShakyTiles3D>(pZone, made);
    CCTiledGrid3DAction::copyWithZone(pZone);
    copy->initWithRange(m_nRandrange, m_bShakeZ, m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

void CCShakyTiles3D::update(float /*time*/) {
    // Checked before any draw, so a missing grid or unusable range costs no rand() values and
    // never reaches the modulo by range * 2; time is ignored since each step is a fresh jitter.
    if (!m_pActionGrid || !UsableRange(m_nRandrange)) return;
    for (int i = 0; i < m_sGridSize.x; ++i) {
        for (int j = 0; j < m_sGridSize.y; ++j) {
            ccQuad3 coords = originalTile(ccg(i, j));
            ShakeTile(coords, m_nRandrange, m_bShakeZ);
            setTile(ccg(i, j), coords);
        }
    }
}

// ------------------------------------------------------------ shattered tiles

CCShatteredTiles3D* CCShatteredTiles3D::create(int nRange, bool bShatterZ, const ccGridSize& gridSize,
                                               float duration) {
    CCShatteredTiles3D* effect = new CCShatteredTiles3D();
    return Finish(effect, effect->initWithRange(nRange, bShatterZ, gridSize, duration));
}

bool CCShatteredTiles3D::initWithRange(int nRange, bool bShatterZ, const ccGridSize& gridSize, float duration) {
    if (!CCGridAction::initWithSize(gridSize, duration)) return false;
    WarnRange("CCShatteredTiles3D", nRange);
    m_bOnce = false;
    m_nRandrange = nRange;
    m_bShatterZ = bShatterZ;
    return true;
}

CCObject* CCShatteredTiles3D::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCShatteredTiles3D* copy = ActionCopyTarget<CCShatteredTiles3D>(pZone, made);
    CCTiledGrid3DAction::copyWithZone(pZone);
    copy->initWithRange(m_nRandrange, m_bShatterZ, m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

void CCShatteredTiles3D::update(float /*time*/) {
    if (m_bOnce) return;
    if (m_pActionGrid && UsableRange(m_nRandrange)) {
        for (int i = 0; i < m_sGridSize.x; ++i) {
            for (int j = 0; j < m_sGridSize.y; ++j) {
                ccQuad3 coords = originalTile(ccg(i, j));
                ShakeTile(coords, m_nRandrange, m_bShatterZ);
                setTile(ccg(i, j), coords);
            }
        }
    }
    // Set even when the grid or range check failed, so no later step of this object can shatter;
    // only the constructor and initWithRange clear it.
    m_bOnce = true;
}

// ------------------------------------------------------------ shuffle

CCShuffleTiles* CCShuffleTiles::create(int s, const ccGridSize& gridSize, float duration) {
    CCShuffleTiles* effect = new CCShuffleTiles();
    return Finish(effect, effect->initWithSeed(s, gridSize, duration));
}

bool CCShuffleTiles::initWithSeed(int s, const ccGridSize& gridSize, float duration) {
    if (!CCGridAction::initWithSize(gridSize, duration)) return false;
    m_nSeed = s;
    return true;
}

void CCShuffleTiles::shuffle(int* pArray, unsigned int nLen) { ShuffleOrder(pArray, nLen); }

ccGridSize CCShuffleTiles::getDelta(const ccGridSize& pos) {
    // Column-major index matching BuildOrder; e.g. with 3 rows, pos (1,2) gives k = 5, and if
    // m_order[5] is 1 the target cell is (0,1), so the delta is (-1,-1).
    const int k = pos.x * m_sGridSize.y + pos.y;
    // Out-of-range positions, including any call before a start built the order, get no offset.
    if (k < 0 || static_cast<unsigned int>(k) >= m_order.size()) return ccg(0, 0);
    const int v = m_order[k];
    return ccg(v / m_sGridSize.y - pos.x, v % m_sGridSize.y - pos.y);
}

void CCShuffleTiles::placeTile(const ccGridSize& pos, Tile* t) {
    ccQuad3 coords = originalTile(pos);
    // Without a grid the step is zero, so the tile stays at its original corners.
    const CCPoint& step = m_pActionGrid ? m_pActionGrid->getStep() : CCPointZero;
    // Whole points: the product is truncated toward zero.
    const float dx = static_cast<float>(static_cast<int>(t->position.x * step.x));
    // For example a position of -0.5 cells times a step of 30.7 gives -15.35 and moves the tile by
    // -15 points, not -16.
    const float dy = static_cast<float>(static_cast<int>(t->position.y * step.y));
    for (ccVertex3F* c : {&coords.bl, &coords.br, &coords.tl, &coords.tr}) {
        c->x += dx;
        c->y += dy;
    }
    setTile(pos, coords);
}

CCObject* CCShuffleTiles::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCShuffleTiles* copy = ActionCopyTarget<CCShuffleTiles>(pZone, made);
    CCTiledGrid3DAction::copyWithZone(pZone);
    copy->initWithSeed(m_nSeed, m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

void CCShuffleTiles::startWithTarget(CCNode* pTarget) {
    CCTiledGrid3DAction::startWithTarget(pTarget);
    // Tiles are rebuilt from nothing each start, so a restart never mixes old positions or deltas
    // with the new order.
    m_tiles.clear();
    m_nTilesCount = BuildOrder(*this, m_nSeed, m_order);
    m_tiles.resize(m_nTilesCount);
    // With no grid the count is 0 and m_tiles stays empty, which update tests before touching any
    // tile.
    if (m_nTilesCount == 0) return;
    for (int i = 0; i < m_sGridSize.x; ++i) {
        for (int j = 0; j < m_sGridSize.y; ++j) {
            // Same column-major index as getDelta, so tile k pairs with m_order[k].
            Tile& tile = m_tiles[static_cast<size_t>(i) * m_sGridSize.y + j];
            tile.position = ccp(static_cast<float>(i), static_cast<float>(j));
            tile.startPosition = tile.position;
            tile.delta = getDelta(ccg(i, j));
        }
    }
}

void CCShuffleTiles::update(float time) {
    if (!m_pActionGrid || m_tiles.empty()) return;
    for (int i = 0; i < m_sGridSize.x; ++i) {
        for (int j = 0; j < m_sGridSize.y; ++j) {
            Tile& tile = m_tiles[static_cast<size_t>(i) * m_sGridSize.y + j];
            // An offset in cells from the tile's own cell, since placeTile adds it to
            // originalTile; e.g. delta (-1,-1) at time 0.5 gives (-0.5,-0.5), and time 1 lands the
            // tile in its target cell.
            tile.position = ccp(static_cast<float>(tile.delta.x) * time, static_cast<float>(tile.delta.y) * time);
            placeTile(ccg(i, j), &tile);
        }
    }
}

// ------------------------------------------------------------ fade-outs

CCFadeOutTRTiles* CCFadeOutTRTiles::create(const ccGridSize& gridSize, float time) {
    CCFadeOutTRTiles* effect = new CCFadeOutTRTiles();
    return Finish(effect, effect->initWithSize(gridSize, time));
}

float CCFadeOutTRTiles::testFunc(const ccGridSize& pos, float time) {
    const float nx = static_cast<float>(m_sGridSize.x) * time;
    const float ny = static_cast<float>(m_sGridSize.y) * time;
    // At time 0 the sum is 0; returning 1 keeps every tile whole instead of dividing by zero.
    if (nx + ny == 0.0f) return 1.0f;
    // The sixth power makes the fade a narrow band: on a 4 x 4 grid at time 0.5 the divisor is 4,
    // tile (1,1) gets (2/4)^6 = 0.015625 and nearly vanishes, tile (3,3) gets (6/4)^6 > 1 and
    // stays whole, and tile (0,0) gets 0 and is off.
    return powf(static_cast<float>(pos.x + pos.y) / (nx + ny), 6.0f);
}

void CCFadeOutTRTiles::turnOnTile(const ccGridSize& pos) { setTile(pos, originalTile(pos)); }

void CCFadeOutTRTiles::turnOffTile(const ccGridSize& pos) {
    const ccQuad3 coords = ccQuad3();
    setTile(pos, coords);
}

void CCFadeOutTRTiles::transformTile(const ccGridSize& pos, float distance) {
    ccQuad3 coords = originalTile(pos);
    const CCPoint& step = m_pActionGrid ? m_pActionGrid->getStep() : CCPointZero;
    // Each side is pulled in by half a cell times 1 - distance; e.g. a 20-point step at distance
    // 0.5 gives h = 5, so the tile shrinks to 10 points wide about its centre, and near distance 0
    // the corners meet.
    const float h = (step.x / 2.0f) * (1.0f - distance);
    const float v = (step.y / 2.0f) * (1.0f - distance);
    coords.bl.x += h;
    coords.bl.y += v;
    coords.br.x -= h;
    coords.br.y += v;
    coords.tl.x += h;
    coords.tl.y -= v;
    coords.tr.x -= h;
    coords.tr.y -= v;
    setTile(pos, coords);
}

CCObject* CCFadeOutTRTiles::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCFadeOutTRTiles* copy = ActionCopyTarget<CCFadeOutTRTiles>(pZone, made);
    CCTiledGrid3DAction::copyWithZone(pZone);
    copy->initWithSize(m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

void CCFadeOutTRTiles::update(float time) {
    if (!m_pActionGrid) return;
    for (int i = 0; i < m_sGridSize.x; ++i) {
        for (int j = 0; j < m_sGridSize.y; ++j) {
            const float distance = testFunc(ccg(i, j), time);
            // Exactly 0 turns the tile off and 1 or above restores its original corners; every
            // tile is rewritten at every step, so nothing from an earlier step survives.
            if (distance == 0.0f) {
                turnOffTile(ccg(i, j));
            } else if (distance < 1.0f) {
                transformTile(ccg(i, j), distance);
            } else {
                turnOnTile(ccg(i, j));
            }
        }
    }
}

CCFadeOutBLTiles* CCFadeOutBLTiles::create(const ccGridSize& gridSize, float time) {
    CCFadeOutBLTiles* effect = new CCFadeOutBLTiles();
    return Finish(effect, effect->initWithSize(gridSize, time));
}

float CCFadeOutBLTiles::testFunc(const ccGridSize& pos, float time) {
    const float nx = static_cast<float>(m_sGridSize.x) * (1.0f - time);
    const float ny = static_cast<float>(m_sGridSize.y) * (1.0f - time);
    // The corner cell would divide by zero; it returns 1 and so stays whole for the whole run.
    if (pos.x + pos.y == 0) return 1.0f;
    // Inverse of the parent's ratio over the remaining time: on a 4 x 4 grid at time 0.5 the
    // numerator is 4, tile (3,3) gets (4/6)^6 ≈ 0.088 and shrinks, tile (1,1) gets 64 and stays
    // whole; at time 1 the numerator is 0 and every other tile is off.
    return powf((nx + ny) / static_cast<float>(pos.x + pos.y), 6.0f);
}

CCObject* CCFadeOutBLTiles::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCFadeOutBLTiles* copy = ActionCopyTarget<CCFadeOutBLTiles>(pZone, made);
    CCFadeOutTRTiles::copyWithZone(pZone);
    delete made;
    return copy;
}

CCFadeOutUpTiles* CCFadeOutUpTiles::create(const ccGridSize& gridSize, float time) {
    CCFadeOutUpTiles* effect = new CCFadeOutUpTiles();
    return Finish(effect, effect->initWithSize(gridSize, time));
}

float CCFadeOutUpTiles::testFunc(const ccGridSize& pos, float time) {
    const float ny = static_cast<float>(m_sGridSize.y) * time;
    // Time 0 leaves all rows whole; after that row 0 gives 0 and is off at once.
    if (ny == 0.0f) return 1.0f;
    return powf(static_cast<float>(pos.y) / ny, 6.0f);
}

void CCFadeOutUpTiles::transformTile(const ccGridSize& pos, float distance) {
    ccQuad3 coords = originalTile(pos);
    const CCPoint& step = m_pActionGrid ? m_pActionGrid->getStep() : CCPointZero;
    // Only y moves: bottom corners up and top corners down by half a row times 1 - distance, so
    // the tile keeps its width and flattens about its centre line.
    const float v = (step.y / 2.0f) * (1.0f - distance);
    coords.bl.y += v;
    coords.br.y += v;
    coords.tl.y -= v;
    coords.tr.y -= v;
    setTile(pos, coords);
}

CCObject* CCFadeOutUpTiles::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCFadeOutUpTiles* copy = ActionCopyTarget<CCFadeOutUpTiles>(pZone, made);
    CCFadeOutTRTiles::copyWithZone(pZone);
    delete made;
    return copy;
}

CCFadeOutDownTiles* CCFadeOutDownTiles::create(const ccGridSize& gridSize, float time) {
    CCFadeOutDownTiles* effect = new CCFadeOutDownTiles();
    return Finish(effect, effect->initWithSize(gridSize, time));
}

float CCFadeOutDownTiles::testFunc(const ccGridSize& pos, float time) {
    const float ny = static_cast<float>(m_sGridSize.y) * (1.0f - time);
    // Row 0 would divide by zero; it returns 1 and stays whole, while at time 1 ny is 0 and every
    // other row is off.
    if (pos.y == 0) return 1.0f;
    return powf(ny / static_cast<float>(pos.y), 6.0f);
}

CCObject* CCFadeOutDownTiles::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCFadeOutDownTiles* copy = ActionCopyTarget<CCFadeOutDownTiles>(pZone, made);
    CCFadeOutUpTiles::copyWithZone(pZone);
    delete made;
    return copy;
}

// ------------------------------------------------------------ turn-off

CCTurnOffTiles* CCTurnOffTiles::create(const ccGridSize& size, float d) {
    CCTurnOffTiles* effect = new CCTurnOffTiles();
    return Finish(effect, effect->initWithSize(size, d));
}

CCTurnOffTiles* CCTurnOffTiles::create(int s, const ccGridSize& gridSize, float duration) {
    CCTurnOffTiles* effect = new CCTurnOffTiles();
    return Finish(effect, effect->initWithSeed(s, gridSize, duration));
}

bool CCTurnOffTiles::initWithSeed(int s, const ccGridSize& gridSize, float duration) {
    if (!CCGridAction::initWithSize(gridSize, duration)) return false;
    m_nSeed = s;
    return true;
}

void CCTurnOffTiles::shuffle(int* pArray, unsigned int nLen) { ShuffleOrder(pArray, nLen); }

void CCTurnOffTiles::turnOnTile(const ccGridSize& pos) { setTile(pos, originalTile(pos)); }

void CCTurnOffTiles::turnOffTile(const ccGridSize& pos) {
    const ccQuad3 coords = ccQuad3();
    setTile(pos, coords);
}

CCObject* CCTurnOffTiles::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCTurnOffTiles* copy = ActionCopyTarget<CCTurnOffTiles>(pZone, made);
    CCTiledGrid3DAction::copyWithZone(pZone);
    copy->initWithSeed(m_nSeed, m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

void CCTurnOffTiles::startWithTarget(CCNode* pTarget) {
    CCTiledGrid3DAction::startWithTarget(pTarget);
    // The order is redrawn each start; a count of 0 leaves m_order empty and update returns early.
    m_nTilesCount = BuildOrder(*this, m_nSeed, m_order);
}

void CCTurnOffTiles::update(float time) {
    if (!m_pActionGrid || m_order.empty()) return;
    // Truncated toward zero: with 12 tiles at time 0.5, l is 6, so the first six entries of the
    // order are off; at time 1 l equals the count and all are off.
    const unsigned int l = static_cast<unsigned int>(time * static_cast<float>(m_nTilesCount));
    const unsigned int rows = static_cast<unsigned int>(m_sGridSize.y);
    for (unsigned int k = 0; k < m_nTilesCount; ++k) {
        const unsigned int v = static_cast<unsigned int>(m_order[k]);
        // An order entry is a column-major index, decoded as (v / rows, v % rows); e.g. with 3
        // rows v = 7 is cell (2,1).
        const ccGridSize pos = ccg(static_cast<int>(v / rows), static_cast<int>(v % rows));
        if (k < l) {
            turnOffTile(pos);
        } else {
            // Every tile is written each step, so tiles past l are restored even if an earlier,
            // larger time had turned them off.
            turnOnTile(pos);
        }
    }
}

// ------------------------------------------------------------ waves tiles

CCWavesTiles3D* CCWavesTiles3D::create(int wav, float amp, const ccGridSize& gridSize, float duration) {
    CCWavesTiles3D* effect = new CCWavesTiles3D();
    return Finish(effect, effect->initWithWaves(wav, amp, gridSize, duration));
}

bool CCWavesTiles3D::initWithWaves(int wav, float amp, const ccGridSize& gridSize, float duration) {
    if (!CCGridAction::initWithSize(gridSize, duration)) return false;
    m_nWaves = wav;
    m_fAmplitude = amp;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCWavesTiles3D::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCWavesTiles3D* copy = ActionCopyTarget<CCWavesTiles3D>(pZone, made);
    CCTiledGrid3DAction::copyWithZone(pZone);
    copy->initWithWaves(m_nWaves, m_fAmplitude, m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

void CCWavesTiles3D::update(float time) {
    if (!m_pActionGrid) return;
    const float waves = static_cast<float>(m_nWaves);
    for (int i = 0; i < m_sGridSize.x; ++i) {
        for (int j = 0; j < m_sGridSize.y; ++j) {
            ccQuad3 coords = originalTile(ccg(i, j));
            // Phase taken from the tile's bottom-left corner, so neighbours differ by 0.01 radians
            // per point of x + y; e.g. waves 2 at time 0.125 adds 2π·2·0.125 = π/2 to it.
            const float z = sinf(time * kPi * waves * 2 + (coords.bl.y + coords.bl.x) * 0.01f) * m_fAmplitude *
                            m_fAmplitudeRate;
            coords.bl.z = z;
            coords.br.z = z;
            coords.tl.z = z;
            coords.tr.z = z;
            setTile(ccg(i, j), coords);
        }
    }
}

// ------------------------------------------------------------ jump tiles

CCJumpTiles3D* CCJumpTiles3D::create(int j, float amp, const ccGridSize& gridSize, float duration) {
    CCJumpTiles3D* effect = new CCJumpTiles3D();
    return Finish(effect, effect->initWithJumps(j, amp, gridSize, duration));
}

bool CCJumpTiles3D::initWithJumps(int j, float amp, const ccGridSize& gridSize, float duration) {
    if (!CCGridAction::initWithSize(gridSize, duration)) return false;
    m_nJumps = j;
    m_fAmplitude = amp;
    m_fAmplitudeRate = 1.0f;
    return true;
}

CCObject* CCJumpTiles3D::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCJumpTiles3D* copy = ActionCopyTarget<CCJumpTiles3D>(pZone, made);
    CCTiledGrid3DAction::copyWithZone(pZone);
    copy->initWithJumps(m_nJumps, m_fAmplitude, m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

void CCJumpTiles3D::update(float time) {
    if (!m_pActionGrid) return;
    const float jumps = static_cast<float>(m_nJumps);
    const float sinz = sinf(kPi * time * jumps * 2) * m_fAmplitude * m_fAmplitudeRate;
    // sin(θ + π) is -sin θ, so sinz2 is the same bounce in opposite phase.
    const float sinz2 = sinf(kPi * (time * jumps * 2 + 1)) * m_fAmplitude * m_fAmplitudeRate;
    for (int i = 0; i < m_sGridSize.x; ++i) {
        for (int j = 0; j < m_sGridSize.y; ++j) {
            ccQuad3 coords = originalTile(ccg(i, j));
            // Cells with even i + j take sinz and the rest sinz2, so neighbouring tiles move in
            // opposite directions like a chequerboard; the value is added to the original depth.
            const float dz = ((i + j) % 2 == 0) ? sinz : sinz2;
            coords.bl.z += dz;
            coords.br.z += dz;
            coords.tl.z += dz;
            coords.tr.z += dz;
            setTile(ccg(i, j), coords);
        }
    }
}

// ------------------------------------------------------------ split rows and columns

CCSplitRows* CCSplitRows::create(int nRows, float duration) {
    CCSplitRows* effect = new CCSplitRows();
    return Finish(effect, effect->initWithRows(nRows, duration));
}

bool CCSplitRows::initWithRows(int nRows, float duration) {
    // Stored even when the base init fails; the grid is one column of nRows rows.
    m_nRows = nRows;
    return CCGridAction::initWithSize(ccg(1, nRows), duration);
}

CCObject* CCSplitRows::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCSplitRows* copy = ActionCopyTarget<CCSplitRows>(pZone, made);
    CCTiledGrid3DAction::copyWithZone(pZone);
    copy->initWithRows(m_nRows, m_fDuration);
    delete made;
    return copy;
}

void CCSplitRows::startWithTarget(CCNode* pTarget) {
    CCTiledGrid3DAction::startWithTarget(pTarget);
    // Cached here because update scales the slide by it; it is read again only at the next start.
    m_winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
}

void CCSplitRows::update(float time) {
    if (!m_pActionGrid) return;
    for (int j = 0; j < m_sGridSize.y; ++j) {
        ccQuad3 coords = originalTile(ccg(0, j));
        // Even rows go left, odd rows right, by the window width times time, so at time 1 each row
        // has moved one full window width.
        const float direction = (j % 2 == 0) ? -1.0f : 1.0f;
        const float dx = direction * m_winSize.width * time;
        coords.bl.x += dx;
        coords.br.x += dx;
        coords.tl.x += dx;
        coords.tr.x += dx;
        setTile(ccg(0, j), coords);
    }
}

CCSplitCols* CCSplitCols::create(int nCols, float duration) {
    CCSplitCols* effect = new CCSplitCols();
    return Finish(effect, effect->initWithCols(nCols, duration));
}

bool CCSplitCols::initWithCols(int nCols, float duration) {
    m_nCols = nCols;
    return CCGridAction::initWithSize(ccg(nCols, 1), duration);
}

CCObject* CCSplitCols::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCSplitCols* copy = ActionCopyTarget<CCSplitCols>(pZone, made);
    CCTiledGrid3DAction::copyWithZone(pZone);
    copy->initWithCols(m_nCols, m_fDuration);
    delete made;
    return copy;
}

void CCSplitCols::startWithTarget(CCNode* pTarget) {
    CCTiledGrid3DAction::startWithTarget(pTarget);
    m_winSize = CCDirector::sharedDirector()->getWinSizeInPixels();
}

void CCSplitCols::update(float time) {
    if (!m_pActionGrid) return;
    for (int i = 0; i < m_sGridSize.x; ++i) {
        ccQuad3 coords = originalTile(ccg(i, 0));
        // Even columns move toward negative y, odd ones toward positive y, by the window height
        // times time.
        const float direction = (i % 2 == 0) ? -1.0f : 1.0f;
        const float dy = direction * m_winSize.height * time;
        coords.bl.y += dy;
        coords.br.y += dy;
        coords.tl.y += dy;
        coords.tr.y += dy;
        setTile(ccg(i, 0), coords);
    }
}

}  // namespace kite
