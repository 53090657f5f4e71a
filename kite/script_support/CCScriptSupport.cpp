/*
 * Implements the script handler entries and the lazily created engine manager that owns the
 * installed engine. Each entry holds a handler id and gives it back to the installed engine when
 * the entry is destroyed. Entries reach the engine only through the manager, so once the manager
 * is purged or the engine removed, later entry destructors find no engine and skip the release.
 */
#include "kite/script_support/CCScriptSupport.h"

#include "kite/platform/CCCommon.h"

namespace kite {

// ---- handler entries ------------------------------------------------------

namespace {
// The last entry id handed out; main thread only.
int newEntryId = 0;
}  // namespace

// The pre-increment leaves 0 unused as an entry id.
CCScriptHandlerEntry::CCScriptHandlerEntry(int nHandler)
    : m_nHandler(nHandler), m_nEntryId(++newEntryId) {}

// The entry is autoreleased, so a registration that keeps it must retain it.
CCScriptHandlerEntry* CCScriptHandlerEntry::create(int nHandler) {
    CCScriptHandlerEntry* pEntry = new CCScriptHandlerEntry(nHandler);
    pEntry->autorelease();
    return pEntry;
}

CCScriptHandlerEntry::~CCScriptHandlerEntry() {
    // Without an engine there is no function to give back.
    CCScriptEngineProtocol* pEngine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (pEngine) pEngine->removeScriptHandler(m_nHandler);
}

// The touch settings are stored by init before the autorelease; init always answers true.
CCTouchScriptHandlerEntry* CCTouchScriptHandlerEntry::create(int nHandler, bool bIsMultiTouches,
                                                             int nPriority,
                                                             bool bSwallowsTouches) {
    CCTouchScriptHandlerEntry* pEntry = new CCTouchScriptHandlerEntry(nHandler);
    pEntry->init(bIsMultiTouches, nPriority, bSwallowsTouches);
    pEntry->autorelease();
    return pEntry;
}

bool CCTouchScriptHandlerEntry::init(bool bIsMultiTouches, int nPriority, bool bSwallowsTouches) {
    m_bIsMultiTouches = bIsMultiTouches;
    m_nPriority = nPriority;
    m_bSwallowsTouches = bSwallowsTouches;
    return true;
}

// ---- engine manager -------------------------------------------------------

CCScriptEngineManager* CCScriptEngineManager::s_pSharedScriptEngineManager = nullptr;

CCScriptEngineManager* CCScriptEngineManager::sharedManager() {
    if (!s_pSharedScriptEngineManager) s_pSharedScriptEngineManager = new CCScriptEngineManager();
    return s_pSharedScriptEngineManager;
}

// Deleting runs the destructor, which destroys any installed engine; the next sharedManager call
// then builds a fresh manager with no engine.
void CCScriptEngineManager::purgeSharedManager() {
    delete s_pSharedScriptEngineManager;
    s_pSharedScriptEngineManager = nullptr;
}

CCScriptEngineManager::~CCScriptEngineManager() {
    if (m_pScriptEngine) removeScriptEngine();
}

void CCScriptEngineManager::setScriptEngine(CCScriptEngineProtocol* pScriptEngine) {
    // Removing first would destroy the engine about to be installed.
    if (pScriptEngine == m_pScriptEngine) return;
    if (m_pScriptEngine) removeScriptEngine();
    m_pScriptEngine = pScriptEngine;
    // After a new install, the next handler that finds no engine is logged once more.
    m_bMissingEngineLogged = false;
    refreshScriptType();
}

CCScriptEngineProtocol* CCScriptEngineManager::getScriptEngineFor(int nHandler, const char* pszEvent) {
    // Handler 0 means there is no script work, so a missing engine is answered with null and
    // nothing is logged.
    if (m_pScriptEngine || !nHandler) return m_pScriptEngine;
    if (!m_bMissingEngineLogged) {
        m_bMissingEngineLogged = true;
        CCLog(kLogWarning, "CCScriptEngineManager: script handler %d of %s not run, no script engine installed",
              nHandler, pszEvent ? pszEvent : "an event");
    }
    return nullptr;
}

void CCScriptEngineManager::removeScriptEngine() {
    if (!m_pScriptEngine) {
        CCLog(kLogWarning, "CCScriptEngineManager::removeScriptEngine: no script engine installed");
        return;
    }
    // Forget it before destroying it: objects destroyed by the engine's own
    // destructor must not call back into it.
    CCScriptEngineProtocol* pEngine = m_pScriptEngine;
    m_pScriptEngine = nullptr;
    // Keeps getScriptType at 0 while no engine is installed.
    m_nScriptType = 0;
    delete pEngine;
}

void CCScriptEngineManager::refreshScriptType() {
    // The only virtual call for the type; getScriptType afterwards serves this cached value.
    m_nScriptType = m_pScriptEngine ? m_pScriptEngine->getScriptType() : 0;
}

}  // namespace kite
