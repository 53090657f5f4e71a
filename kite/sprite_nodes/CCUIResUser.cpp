/*
 * Waiters are queued in m_callbacks until onUISourceLoaded sets m_bResOk and drains them.
 * registerUserCallback queues a waiter or calls it at once, depending on that flag.
 */
#include "kite/sprite_nodes/CCUIResUser.h"

namespace kite {

CCUIResUser::~CCUIResUser() {
    std::vector<UIResLoadCallback*> waiting;
    waiting.swap(m_callbacks);
    for (UIResLoadCallback* callback : waiting) callback->Free();
}

void CCUIResUser::registerUserCallback(UIResLoadCallback* callback) {
    if (!callback) return;
    // Before the image arrives, ownership passes to the list.
    if (!m_bResOk) {
        m_callbacks.push_back(callback);
        return;
    }
    callback->onSourceLoaded();
    callback->Free();
}

void CCUIResUser::onUISourceLoaded() {
    m_bResOk = true;
    // Taken out first: a callback may release this node.
    std::vector<UIResLoadCallback*> waiting;
    waiting.swap(m_callbacks);
    for (UIResLoadCallback* callback : waiting) {
        callback->onSourceLoaded();
        callback->Free();
    }
}

}  // namespace kite
