/*
 * Provides grid actions that deform a node through a grid the action holds, amplitude wrappers
 * that steer an inner grid effect, and two instant actions that switch a node's grid off or raise
 * its reuse count. A grid action's startWithTarget either takes the node's grid (when its reuse
 * count is above zero) or installs a fresh one from getGrid, then keeps it in m_pActionGrid only
 * if fitsGrid accepts it. Subclasses read and write vertices or tiles through that held grid, and
 * stop, a restart or the destructor releases it. Each wrapper update sets the inner action's
 * amplitude rate and then updates it with the same t.
 */
#include "kite/actions/CCActionGrid.h"

#include <climits>
#include <cmath>

#include "kite/actions/ActionCopy.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/effects/CCGrid.h"
#include "kite/platform/CCCommon.h"

namespace kite {

// ------------------------------------------------------------ grid action

CCGridAction::CCGridAction() : m_sGridSize{0, 0}, m_pActionGrid(nullptr) {}

// The held grid is released here too, so an action destroyed mid-run does not keep its grid alive.
CCGridAction::~CCGridAction() { releaseActionGrid(); }

namespace {

// Shared create path: a refused init releases the new object and yields null, so a grid size of
// {0, 3} makes create return null rather than an action.
template <class Action>
Action* MakeGridAction(const ccGridSize& gridSize, float duration) {
    Action* action = new Action();
    if (!action->initWithSize(gridSize, duration)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

}  // namespace

CCGridAction* CCGridAction::create(const ccGridSize& gridSize, float duration) {
    return MakeGridAction<CCGridAction>(gridSize, duration);
}

bool CCGridAction::initWithSize(const ccGridSize& gridSize, float duration) {
    // Sizes come from scripts; a grid below one cell would be made from a
    // negative count.
    if (gridSize.x <= 0 || gridSize.y <= 0) {
        CCLog(kLogError, "CCGridAction: grid size %d x %d refused", gridSize.x, gridSize.y);
        return false;
    }
    // The size is stored only after the duration init succeeds, so a failed init leaves the old
    // size in place.
    if (!initWithDuration(duration)) return false;
    m_sGridSize = gridSize;
    return true;
}

// The base class has no grid kind of its own: it asserts and returns null, and startWithTarget
// then logs and leaves the node's grid as it was.
CCGridBase* CCGridAction::getGrid() {
    KITE_ASSERT(0, "");
    return nullptr;
}

// The base refuses every grid, so a plain CCGridAction never holds one, even when it reuses one.
bool CCGridAction::fitsGrid(CCGridBase*) const { return false; }

// Nulls the pointer after releasing, so repeated calls from stop, restart and the destructor
// release only once.
void CCGridAction::releaseActionGrid() {
    if (m_pActionGrid) m_pActionGrid->release();
    m_pActionGrid = nullptr;
}

// The base copy's return value is discarded; the copy is filled through initWithSize with this
// size and duration, and whatever zone ActionCopyTarget reports in made is deleted.
CCObject* CCGridAction::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCGridAction* copy = ActionCopyTarget<CCGridAction>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    copy->initWithSize(m_sGridSize, m_fDuration);
    delete made;
    return copy;
}

// The previous run's grid is released before a new one is chosen. Example: a node with an active 4
// x 4 grid and reuse count 1 is reused by a 4 x 4 action, but a 5 x 5 action hits the assert,
// holds nothing and logs.
void CCGridAction::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    releaseActionGrid();
    if (!pTarget) return;

    CCGridBase* grid = pTarget->getGrid();
    CCGridBase* mine = nullptr;
    if (grid && grid->getReuseGrid() > 0) {
        const ccGridSize& size = grid->getGridSize();
        if (grid->isActive() && size.x == m_sGridSize.x && size.y == m_sGridSize.y) {
            grid->reuse();
            mine = grid;
        } else {
            KITE_ASSERT(0, "");
        }
    } else {
        CCGridBase* fresh = getGrid();
        if (!fresh) {
            CCLog(kLogError, "CCGridAction: no grid made, the node's grid is left as it was");
            return;
        }
        // The old grid is switched off before the fresh one is set, so only the new grid is active
        // on the node.
        if (grid && grid->isActive()) grid->setActive(false);
        pTarget->setGrid(fresh);
        fresh->setActive(true);
        mine = fresh;
    }
    // Catches a reused grid of the wrong kind, such as a tiled grid reached by a sheet action, so
    // the casts in the accessors stay valid.
    if (!mine || !fitsGrid(mine)) {
        CCLog(kLogError, "CCGridAction: the node's grid does not fit a %d x %d action, nothing is deformed",
              m_sGridSize.x, m_sGridSize.y);
        return;
    }
    // Retained so the grid stays alive even if the node replaces it while this action runs.
    mine->retain();
    m_pActionGrid = mine;
}

void CCGridAction::stop() {
    releaseActionGrid();
    CCActionInterval::stop();
}

// The reverse plays this same action backwards in time.
CCActionInterval* CCGridAction::reverse() { return CCReverseTime::create(this); }

// ------------------------------------------------------------ sheet access

CCGrid3DAction* CCGrid3DAction::create(const ccGridSize& gridSize, float duration) {
    return MakeGridAction<CCGrid3DAction>(gridSize, duration);
}

CCGridBase* CCGrid3DAction::getGrid() { return CCGrid3D::create(m_sGridSize); }

bool CCGrid3DAction::fitsGrid(CCGridBase* grid) const {
    CCGrid3D* sheet = dynamic_cast<CCGrid3D*>(grid);
    return sheet && sheet->getGridSize().x == m_sGridSize.x && sheet->getGridSize().y == m_sGridSize.y;
}

// Returns a zero vertex when no grid is held; the static_cast relies on fitsGrid having admitted
// only a CCGrid3D.
ccVertex3F CCGrid3DAction::vertex(const ccGridSize& pos) {
    if (!m_pActionGrid) return ccVertex3F{0, 0, 0};
    return static_cast<CCGrid3D*>(m_pActionGrid)->vertex(pos);
}

ccVertex3F CCGrid3DAction::originalVertex(const ccGridSize& pos) {
    if (!m_pActionGrid) return ccVertex3F{0, 0, 0};
    return static_cast<CCGrid3D*>(m_pActionGrid)->originalVertex(pos);
}

void CCGrid3DAction::setVertex(const ccGridSize& pos, const ccVertex3F& vertex) {
    if (m_pActionGrid) static_cast<CCGrid3D*>(m_pActionGrid)->setVertex(pos, vertex);
}

// ------------------------------------------------------------ tile access

CCTiledGrid3DAction* CCTiledGrid3DAction::create(const ccGridSize& gridSize, float duration) {
    return MakeGridAction<CCTiledGrid3DAction>(gridSize, duration);
}

CCGridBase* CCTiledGrid3DAction::getGrid() { return CCTiledGrid3D::create(m_sGridSize); }

bool CCTiledGrid3DAction::fitsGrid(CCGridBase* grid) const {
    CCTiledGrid3D* tiles = dynamic_cast<CCTiledGrid3D*>(grid);
    return tiles && tiles->getGridSize().x == m_sGridSize.x && tiles->getGridSize().y == m_sGridSize.y;
}

// Returns an empty quad when no grid is held; fitsGrid admitted only a CCTiledGrid3D.
ccQuad3 CCTiledGrid3DAction::tile(const ccGridSize& pos) {
    if (!m_pActionGrid) return ccQuad3{};
    return static_cast<CCTiledGrid3D*>(m_pActionGrid)->tile(pos);
}

ccQuad3 CCTiledGrid3DAction::originalTile(const ccGridSize& pos) {
    if (!m_pActionGrid) return ccQuad3{};
    return static_cast<CCTiledGrid3D*>(m_pActionGrid)->originalTile(pos);
}

void CCTiledGrid3DAction::setTile(const ccGridSize& pos, const ccQuad3& coords) {
    if (m_pActionGrid) static_cast<CCTiledGrid3D*>(m_pActionGrid)->setTile(pos, coords);
}

// ------------------------------------------------------------ amplitude

CCAmplitudeWrapper::CCAmplitudeWrapper() : m_fRate(1.0f), m_pOther(nullptr) {}

CCAmplitudeWrapper::~CCAmplitudeWrapper() {
    if (m_pOther) m_pOther->release();
}

// The rate resets to 1 on every init. The new inner action is retained before the old one is
// released, so passing the same action again does not drop it.
bool CCAmplitudeWrapper::initWithAction(CCAction* pAction, float duration) {
    CCActionInterval* inner = dynamic_cast<CCActionInterval*>(pAction);
    if (!inner) {
        CCLog(kLogError, "CCAmplitude: the inner action must be a timed grid effect");
        return false;
    }
    if (!initWithDuration(duration)) return false;
    m_fRate = 1.0f;
    inner->retain();
    if (m_pOther) m_pOther->release();
    m_pOther = inner;
    return true;
}

// m_pOther is dereferenced unchecked, so this needs a successful initWithAction first.
void CCAmplitudeWrapper::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_pOther->startWithTarget(pTarget);
}

// The rate is set before the update so the inner effect deforms with this frame's amplitude.
void CCAmplitudeWrapper::drive(float amplitudeRate, float t) {
    m_pOther->setAmplitudeRate(amplitudeRate);
    m_pOther->update(t);
}

namespace {

template <class Wrapper>
Wrapper* MakeWrapper(CCAction* pAction, float duration) {
    Wrapper* wrapper = new Wrapper();
    if (!wrapper->initWithAction(pAction, duration)) {
        wrapper->release();
        return nullptr;
    }
    wrapper->autorelease();
    return wrapper;
}

// A new wrapper around a copy of the inner action, with the same duration
// and rate.
template <class Wrapper>
CCObject* CopyWrapper(Wrapper* self, CCActionInterval* inner, float rate, CCZone* pZone) {
    CCZone* made;
    Wrapper* copy = ActionCopyTarget<Wrapper>(pZone, made);
    // The base copy's return value is unused; the wrapper copy is built through initWithAction.
    self->CCActionInterval::copyWithZone(pZone);
    CCAction* innerCopy = static_cast<CCAction*>(inner->copy());
    copy->initWithAction(innerCopy, self->getDuration());
    copy->setRate(rate);
    // Drops the reference from copy() once initWithAction has retained the inner copy.
    innerCopy->release();
    delete made;
    return copy;
}

}  // namespace

CCAccelDeccelAmplitude* CCAccelDeccelAmplitude::create(CCAction* pAction, float duration) {
    return MakeWrapper<CCAccelDeccelAmplitude>(pAction, duration);
}

CCObject* CCAccelDeccelAmplitude::copyWithZone(CCZone* pZone) { return CopyWrapper(this, m_pOther, m_fRate, pZone); }

// Builds a triangle that rises to 1 at the midpoint and falls back. Example: rate 2, t 0.75 gives
// f 1.5, folded to 0.5, amplitude 0.25.
void CCAccelDeccelAmplitude::update(float t) {
    float f = t * 2;
    if (f > 1) f = 1 - (f - 1);
    drive(powf(f, m_fRate), t);
}

// The reversed wrapper keeps the duration but not the rate, which init resets to 1.
CCActionInterval* CCAccelDeccelAmplitude::reverse() {
    return CCAccelDeccelAmplitude::create(m_pOther->reverse(), m_fDuration);
}

CCAccelAmplitude* CCAccelAmplitude::create(CCAction* pAction, float duration) {
    return MakeWrapper<CCAccelAmplitude>(pAction, duration);
}

CCObject* CCAccelAmplitude::copyWithZone(CCZone* pZone) { return CopyWrapper(this, m_pOther, m_fRate, pZone); }

// Amplitude grows from 0. Example: rate 2, t 0.5 gives 0.25.
void CCAccelAmplitude::update(float t) { drive(powf(t, m_fRate), t); }

CCActionInterval* CCAccelAmplitude::reverse() { return CCAccelAmplitude::create(m_pOther->reverse(), m_fDuration); }

CCDeccelAmplitude* CCDeccelAmplitude::create(CCAction* pAction, float duration) {
    return MakeWrapper<CCDeccelAmplitude>(pAction, duration);
}

CCObject* CCDeccelAmplitude::copyWithZone(CCZone* pZone) { return CopyWrapper(this, m_pOther, m_fRate, pZone); }

// Amplitude starts full and fades to 0. Example: rate 1, t 0.25 gives 0.75.
void CCDeccelAmplitude::update(float t) { drive(powf(1 - t, m_fRate), t); }

CCActionInterval* CCDeccelAmplitude::reverse() { return CCDeccelAmplitude::create(m_pOther->reverse(), m_fDuration); }

// ------------------------------------------------------------ grid switches

CCStopGrid* CCStopGrid::create() {
    // No init step: the action only needs its type to act.
    CCStopGrid* action = new CCStopGrid();
    action->autorelease();
    return action;
}

CCObject* CCStopGrid::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCStopGrid* copy = ActionCopyTarget<CCStopGrid>(pZone, made);
    CCActionInstant::copyWithZone(pZone);
    delete made;
    return copy;
}

// Only switches the grid off; a node without a grid is left alone.
void CCStopGrid::startWithTarget(CCNode* pTarget) {
    CCActionInstant::startWithTarget(pTarget);
    if (!pTarget) return;
    CCGridBase* grid = pTarget->getGrid();
    if (grid && grid->isActive()) grid->setActive(false);
}

CCReuseGrid* CCReuseGrid::create(int times) {
    CCReuseGrid* action = new CCReuseGrid();
    action->initWithTimes(times);
    action->autorelease();
    return action;
}

// Any count is accepted, negative ones included.
bool CCReuseGrid::initWithTimes(int times) {
    m_nTimes = times;
    return true;
}

CCObject* CCReuseGrid::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCReuseGrid* copy = ActionCopyTarget<CCReuseGrid>(pZone, made);
    CCActionInstant::copyWithZone(pZone);
    copy->initWithTimes(m_nTimes);
    delete made;
    return copy;
}

// Nothing happens without an active grid. Example: a reuse count of INT_MAX - 1 plus 5 is held at
// INT_MAX.
void CCReuseGrid::startWithTarget(CCNode* pTarget) {
    CCActionInstant::startWithTarget(pTarget);
    if (!pTarget) return;
    CCGridBase* grid = pTarget->getGrid();
    if (!grid || !grid->isActive()) return;
    // Counts come from scripts: held within int rather than wrapping.
    long long count = static_cast<long long>(grid->getReuseGrid()) + m_nTimes;
    if (count > INT_MAX) count = INT_MAX;
    if (count < INT_MIN) count = INT_MIN;
    grid->setReuseGrid(static_cast<int>(count));
}

}  // namespace kite
