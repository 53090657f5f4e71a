// Touch handlers: one registration of a touch receiver with the dispatcher.
//
// A handler holds one reference to its receiver (through the receiver's
// CCObject base) and its priority; smaller priorities are served first. The
// targeted kind adds the swallow switch and the set of touches the receiver
// claimed and that have not ended or been cancelled yet.
//
// Main thread only.
#pragma once

#include "kite/cocoa/CCObject.h"
#include "kite/touch_dispatcher/CCTouchDelegateProtocol.h"

namespace kite {

class CCSet;

class CCTouchHandler : public CCObject {
public:
    CCTouchHandler() {}
    ~CCTouchHandler() override;

    // Autoreleased; null when the receiver is null.
    static CCTouchHandler* handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority);
    // Logs and answers false for a null receiver.
    virtual bool initWithDelegate(CCTouchDelegate* pDelegate, int nPriority);

    CCTouchDelegate* getDelegate() { return m_pDelegate; }
    // Takes a reference to the new receiver, then drops the old one.
    void setDelegate(CCTouchDelegate* pDelegate);
    int getPriority() const { return m_nPriority; }
    // Stores only: the dispatcher re-sorts its arrays itself.
    void setPriority(int nPriority) { m_nPriority = nPriority; }
    int getEnabledSelectors() const { return m_nEnabledSelectors; }
    void setEnalbedSelectors(int nValue) { m_nEnabledSelectors = nValue; }

    // The dispatcher's place for the handler among those of equal priority:
    // smaller comes first. It alone sets it.
    long long getTieRank() const { return m_nTieRank; }
    void setTieRank(long long rank) { m_nTieRank = rank; }

protected:
    CCTouchDelegate* m_pDelegate = nullptr;
    int m_nPriority = 0;
    int m_nEnabledSelectors = 0;
    long long m_nTieRank = 0;
};

class CCStandardTouchHandler : public CCTouchHandler {
public:
    static CCStandardTouchHandler* handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority);
    bool initWithDelegate(CCTouchDelegate* pDelegate, int nPriority) override;
};

class CCTargetedTouchHandler : public CCTouchHandler {
public:
    ~CCTargetedTouchHandler() override;

    static CCTargetedTouchHandler* handlerWithDelegate(CCTouchDelegate* pDelegate, int nPriority,
                                                       bool bSwallow);
    bool initWithDelegate(CCTouchDelegate* pDelegate, int nPriority, bool bSwallow);

    bool isSwallowsTouches() const { return m_bSwallowsTouches; }
    void setSwallowsTouches(bool bSwallowsTouches) { m_bSwallowsTouches = bSwallowsTouches; }
    // The claimed touches still down; owned.
    CCSet* getClaimedTouches() { return m_pClaimedTouches; }

private:
    using CCTouchHandler::initWithDelegate;

    bool m_bSwallowsTouches = false;
    CCSet* m_pClaimedTouches = nullptr;
};

}  // namespace kite
