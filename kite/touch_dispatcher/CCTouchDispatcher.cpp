#include "kite/touch_dispatcher/CCTouchDispatcher.h"

namespace kite {

CCTouchDispatcher::CCTouchDispatcher() : m_bDispatchEvents(false) {}

CCTouchDispatcher::~CCTouchDispatcher() {}

bool CCTouchDispatcher::init() {
    m_bDispatchEvents = true;
    return true;
}

void CCTouchDispatcher::removeAllDelegates() {}

// No handler can register yet, so an event reaches nobody.
void CCTouchDispatcher::touchesBegan(CCSet*, CCEvent*) {}
void CCTouchDispatcher::touchesMoved(CCSet*, CCEvent*) {}
void CCTouchDispatcher::touchesEnded(CCSet*, CCEvent*) {}
void CCTouchDispatcher::touchesCancelled(CCSet*, CCEvent*) {}

}  // namespace kite
