// CCInteger: a signed 32-bit value boxed as an object (the integer keys that
// CCDictionary::allKeys lists, values in arrays).
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCInteger : public CCObject {
public:
    explicit CCInteger(int v) : m_nValue(v) {}
    int getValue() const { return m_nValue; }

    // An autoreleased box.
    static CCInteger* create(int v) {
        CCInteger* pRet = new CCInteger(v);
        pRet->autorelease();
        return pRet;
    }

private:
    int m_nValue;
};

}  // namespace kite
