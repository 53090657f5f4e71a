// Linux: no platform autorelease pools; the pool stays null.
#include "kite/platform/CCThread.h"

namespace kite {

CCThread::CCThread() : m_pAutoreasePool(nullptr) {}

CCThread::~CCThread() { m_pAutoreasePool = nullptr; }

void CCThread::createAutoreleasePool() {}

CCLock::CCLock() {}
CCLock::~CCLock() {}
void CCLock::lock() {}
void CCLock::unlock() {}

}  // namespace kite
