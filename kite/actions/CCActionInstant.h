// Instant actions: done in their first step, whatever the frame time.
//
//   CCShow, CCHide, CCToggleVisibility   the target's visibility
//   CCFlipX, CCFlipY                     a sprite's flips
//   CCPlace                              the target's position
//   CCCallFunc (N, ND, O)                a member function of an engine
//                                        object, or a script function
//
// `step` is `update(1)`; `isDone` is always true. An instant takes effect
// once per run, however often a composite updates it between its start and
// its stop. Show and Hide reverse to
// each other, a flip to the opposite flip; the others reverse to a copy.
//
// Call actions hold one reference on their selector target (and CCCallFuncO
// on its object) for their whole life, run or not. A member callback runs
// only when there is a selector target. A script handler given to `create`
// belongs to the action, which lets it go when destroyed; copies and
// reverses carry no handler, so they call no script.
//
// A flip on a node that is no sprite is reported and changes nothing.
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/CCAction.h"
#include "kite/support/TypeInfo.h"

namespace kite {

class CCActionInstant : public CCFiniteTimeAction {
public:
    KITE_MEM_POOL_DECLARE();

    CCActionInstant();
    ~CCActionInstant() override;

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    bool isDone() override;
    void step(float dt) override;
    // A new run: the effect is due again.
    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    // An autoreleased copy.
    CCFiniteTimeAction* reverse() override;

protected:
    // True at the first update of a run only. A composite may update an
    // instant more than once in one run (a sequence whose first share is a
    // spawn of instants updates it at 0 and again at 1, a reversed or
    // targeted instant is updated every frame); the effect, above all a
    // callback, happens once.
    bool takeTurn();

    bool m_bPerformed;
};

class CCShow : public CCActionInstant {
public:
    KITE_MEM_POOL_DECLARE();

    static CCShow* create();
    static CCShow* action() { return create(); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;
};

class CCHide : public CCActionInstant {
public:
    KITE_MEM_POOL_DECLARE();

    static CCHide* create();
    static CCHide* action() { return create(); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;
};

class CCToggleVisibility : public CCActionInstant {
public:
    KITE_MEM_POOL_DECLARE();

    static CCToggleVisibility* create();
    static CCToggleVisibility* action() { return create(); }

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
};

class CCFlipX : public CCActionInstant {
public:
    KITE_MEM_POOL_DECLARE();

    CCFlipX();

    static CCFlipX* create(bool x);
    static CCFlipX* actionWithFlipX(bool x) { return create(x); }
    bool initWithFlipX(bool x);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;

    bool getFlip() const { return m_bFlipX; }

protected:
    bool m_bFlipX;
};

class CCFlipY : public CCActionInstant {
public:
    KITE_MEM_POOL_DECLARE();

    CCFlipY();

    static CCFlipY* create(bool y);
    static CCFlipY* actionWithFlipY(bool y) { return create(y); }
    bool initWithFlipY(bool y);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;
    CCFiniteTimeAction* reverse() override;

    bool getFlip() const { return m_bFlipY; }

protected:
    bool m_bFlipY;
};

class CCPlace : public CCActionInstant {
public:
    KITE_MEM_POOL_DECLARE();

    CCPlace();

    static CCPlace* create(const CCPoint& pos);
    static CCPlace* actionWithPosition(const CCPoint& pos) { return create(pos); }
    bool initWithPosition(const CCPoint& pos);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

    const CCPoint& getPosition() const { return m_tPosition; }

protected:
    CCPoint m_tPosition;
};

// The callback kinds: member functions of an engine object, cast to these.
typedef void (CCObject::*SEL_CallFunc)();
typedef void (CCObject::*SEL_CallFuncN)(CCNode*);
typedef void (CCObject::*SEL_CallFuncND)(CCNode*, void*);
typedef void (CCObject::*SEL_CallFuncO)(CCObject*);

#define callfunc_selector(_SELECTOR) (static_cast<::kite::SEL_CallFunc>(&_SELECTOR))
#define callfuncN_selector(_SELECTOR) (static_cast<::kite::SEL_CallFuncN>(&_SELECTOR))
#define callfuncND_selector(_SELECTOR) (static_cast<::kite::SEL_CallFuncND>(&_SELECTOR))
#define callfuncO_selector(_SELECTOR) (static_cast<::kite::SEL_CallFuncO>(&_SELECTOR))

// Calls a member function with no argument, or a script function with nil.
class CCCallFunc : public CCActionInstant {
public:
    KITE_MEM_POOL_DECLARE();

    CCCallFunc();
    // Lets the script handler go, then releases the selector target.
    ~CCCallFunc() override;

    static CCCallFunc* create(CCObject* pSelectorTarget, SEL_CallFunc selector);
    static CCCallFunc* actionWithTarget(CCObject* pSelectorTarget, SEL_CallFunc selector) {
        return create(pSelectorTarget, selector);
    }
    // The action takes over the script function reference.
    static CCCallFunc* create(int nHandler);

    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float time) override;

    // Retains the new selector target before releasing the old one.
    virtual bool initWithTarget(CCObject* pSelectorTarget);
    virtual void execute();

    CCObject* getTargetCallback() const { return m_pSelectorTarget; }
    int getScriptHandler() const { return m_nScriptHandler; }

protected:
    CCObject* m_pSelectorTarget;  // retained
    int m_nScriptHandler;
    SEL_CallFunc m_pCallFunc;
};

// Calls a member function or a script function with the target node.
class CCCallFuncN : public CCCallFunc, public TypeInfo {
public:
    KITE_MEM_POOL_DECLARE();

    CCCallFuncN();

    static CCCallFuncN* create(CCObject* pSelectorTarget, SEL_CallFuncN selector);
    static CCCallFuncN* actionWithTarget(CCObject* pSelectorTarget, SEL_CallFuncN selector) {
        return create(pSelectorTarget, selector);
    }
    static CCCallFuncN* create(int nHandler);

    CCObject* copyWithZone(CCZone* pZone) override;
    void execute() override;
    // The id of CCCallFunc's run-time type name (the same for N, ND and O).
    long getClassTypeInfo() override;
    using CCCallFunc::initWithTarget;
    virtual bool initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncN selector);

protected:
    SEL_CallFuncN m_pCallFuncN;
};

// Calls a member function with the target node and a data pointer (not
// owned); never a script.
class CCCallFuncND : public CCCallFuncN {
public:
    KITE_MEM_POOL_DECLARE();

    CCCallFuncND();

    static CCCallFuncND* create(CCObject* pSelectorTarget, SEL_CallFuncND selector, void* d);
    static CCCallFuncND* actionWithTarget(CCObject* pSelectorTarget, SEL_CallFuncND selector, void* d) {
        return create(pSelectorTarget, selector, d);
    }

    CCObject* copyWithZone(CCZone* pZone) override;
    void execute() override;
    long getClassTypeInfo() override;
    using CCCallFuncN::initWithTarget;
    virtual bool initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncND selector, void* d);

protected:
    SEL_CallFuncND m_pCallFuncND;
    void* m_pData;
};

// Calls a member function with an object it holds; never a script.
class CCCallFuncO : public CCCallFunc, public TypeInfo {
public:
    KITE_MEM_POOL_DECLARE();

    CCCallFuncO();
    ~CCCallFuncO() override;

    static CCCallFuncO* create(CCObject* pSelectorTarget, SEL_CallFuncO selector, CCObject* pObject);
    static CCCallFuncO* actionWithTarget(CCObject* pSelectorTarget, SEL_CallFuncO selector, CCObject* pObject) {
        return create(pSelectorTarget, selector, pObject);
    }

    CCObject* copyWithZone(CCZone* pZone) override;
    void execute() override;
    long getClassTypeInfo() override;
    using CCCallFunc::initWithTarget;
    virtual bool initWithTarget(CCObject* pSelectorTarget, SEL_CallFuncO selector, CCObject* pObject);

    CCObject* getObject() const { return m_pObject; }

protected:
    SEL_CallFuncO m_pCallFuncO;
    CCObject* m_pObject;  // retained
};

}  // namespace kite
