// Grid actions: timed actions that deform their target's drawing through an
// effect grid (kite/effects/CCGrid.h).
//
//   CCGridAction          installs an active grid on its target at start, or
//                         takes over the grid the node keeps for reuse
//   CCGrid3DAction        vertex access to a CCGrid3D (the sheet effects)
//   CCTiledGrid3DAction   tile access to a CCTiledGrid3D (the tile effects)
//   CCAccelDeccelAmplitude, CCAccelAmplitude, CCDeccelAmplitude
//                         drive an inner effect's amplitude rate over time
//   CCStopGrid            switches the target's grid off
//   CCReuseGrid           marks the grid for the next grid actions to continue
//
// An action works on the grid it installed or took over, held until it
// stops, never on whatever the node's slot holds at the time: two grid
// actions on one node (both in a spawn, say) would otherwise read and write
// each other's grid with the wrong size. A start that leaves the node with a
// grid of another kind or size logs, and the action's updates then change
// nothing. The grid is not removed when the action ends: the node is drawn
// through the last deformation until a CCStopGrid or another grid action.
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCGridBase;

class CCGridAction : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    CCGridAction();
    ~CCGridAction() override;

    // Autoreleased; null for a size below 1 × 1.
    static CCGridAction* create(const ccGridSize& gridSize, float duration);
    static CCGridAction* actionWithSize(const ccGridSize& gridSize, float duration) {
        return create(gridSize, duration);
    }
    virtual bool initWithSize(const ccGridSize& gridSize, float duration);
    // A fresh grid of the action's size (autoreleased); reported and null on
    // the plain grid action, which has no grid of its own.
    virtual CCGridBase* getGrid();

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    CCActionInterval* reverse() override;

    const ccGridSize& getGridSize() const { return m_sGridSize; }
    // The grid this action deforms: null before a start, after a stop, and
    // after a start that found a grid it cannot use.
    CCGridBase* getActionGrid() const { return m_pActionGrid; }

protected:
    // Whether the action can move the vertices of this grid.
    virtual bool fitsGrid(CCGridBase* grid) const;
    void releaseActionGrid();

    ccGridSize m_sGridSize;
    CCGridBase* m_pActionGrid;   // retained while the action runs
};

class CCGrid3DAction : public CCGridAction {
public:
    KITE_MEM_POOL_DECLARE();

    static CCGrid3DAction* create(const ccGridSize& gridSize, float duration);
    static CCGrid3DAction* actionWithSize(const ccGridSize& gridSize, float duration) { return create(gridSize, duration); }

    CCGridBase* getGrid() override;
    // On the action's own grid; a zero vertex and no write without one.
    ccVertex3F vertex(const ccGridSize& pos);
    ccVertex3F originalVertex(const ccGridSize& pos);
    void setVertex(const ccGridSize& pos, const ccVertex3F& vertex);

protected:
    bool fitsGrid(CCGridBase* grid) const override;
};

class CCTiledGrid3DAction : public CCGridAction {
public:
    KITE_MEM_POOL_DECLARE();

    static CCTiledGrid3DAction* create(const ccGridSize& gridSize, float duration);
    static CCTiledGrid3DAction* actionWithSize(const ccGridSize& gridSize, float duration) { return create(gridSize, duration); }

    CCGridBase* getGrid() override;
    // On the action's own grid; zero corners and no write without one.
    ccQuad3 tile(const ccGridSize& pos);
    ccQuad3 originalTile(const ccGridSize& pos);
    void setTile(const ccGridSize& pos, const ccQuad3& coords);

protected:
    bool fitsGrid(CCGridBase* grid) const override;
};

// The three amplitude wrappers share their holding of the inner effect: the
// wrapper's own duration governs, the inner action is started with the
// wrapper but never stepped; its update gets the wrapper's progress.
class CCAmplitudeWrapper : public CCActionInterval {
public:
    ~CCAmplitudeWrapper() override;

    // False, logged, for an inner action that is not a timed one.
    bool initWithAction(CCAction* pAction, float duration);
    float getRate() const { return m_fRate; }
    void setRate(float fRate) { m_fRate = fRate; }
    void startWithTarget(CCNode* pTarget) override;

protected:
    CCAmplitudeWrapper();
    // Sets the inner effect's amplitude rate, then updates it with t.
    void drive(float amplitudeRate, float t);

    float m_fRate;
    CCActionInterval* m_pOther;   // retained
};

class CCAccelDeccelAmplitude : public CCAmplitudeWrapper {
public:
    KITE_MEM_POOL_DECLARE();

    static CCAccelDeccelAmplitude* create(CCAction* pAction, float duration);
    static CCAccelDeccelAmplitude* actionWithAction(CCAction* pAction, float duration) {
        return create(pAction, duration);
    }
    CCObject* copyWithZone(CCZone* pZone) override;
    // Rises to full strength at half time and falls back to 0 at the end.
    void update(float t) override;
    CCActionInterval* reverse() override;
};

class CCAccelAmplitude : public CCAmplitudeWrapper {
public:
    KITE_MEM_POOL_DECLARE();

    static CCAccelAmplitude* create(CCAction* pAction, float duration);
    static CCAccelAmplitude* actionWithAction(CCAction* pAction, float duration) { return create(pAction, duration); }
    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

class CCDeccelAmplitude : public CCAmplitudeWrapper {
public:
    KITE_MEM_POOL_DECLARE();

    static CCDeccelAmplitude* create(CCAction* pAction, float duration);
    static CCDeccelAmplitude* actionWithAction(CCAction* pAction, float duration) { return create(pAction, duration); }
    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

class CCStopGrid : public CCActionInstant {
public:
    KITE_MEM_POOL_DECLARE();

    static CCStopGrid* create();
    static CCStopGrid* action() { return create(); }
    CCObject* copyWithZone(CCZone* pZone) override;
    // An active grid on the target is switched off; anything else is left.
    void startWithTarget(CCNode* pTarget) override;
};

class CCReuseGrid : public CCActionInstant {
public:
    KITE_MEM_POOL_DECLARE();

    CCReuseGrid() : m_nTimes(0) {}
    static CCReuseGrid* create(int times);
    static CCReuseGrid* actionWithTimes(int times) { return create(times); }
    bool initWithTimes(int times);
    CCObject* copyWithZone(CCZone* pZone) override;
    // An active grid on the target gets `times` more reuses.
    void startWithTarget(CCNode* pTarget) override;

private:
    int m_nTimes;
};

}  // namespace kite
