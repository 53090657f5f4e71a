/*
 * Mutex wraps one default-attribute pthread mutex; each call turns the native result code into a
 * bool.
 */
#include "enginesrc/common/platform/thread/mutex.h"

Mutex::Mutex() { pthread_mutex_init(&m_mutex, nullptr); }
Mutex::~Mutex() { pthread_mutex_destroy(&m_mutex); }

bool Mutex::Lock() { return pthread_mutex_lock(&m_mutex) == 0; }
bool Mutex::TryLock() { return pthread_mutex_trylock(&m_mutex) == 0; }
bool Mutex::Unlock() { return pthread_mutex_unlock(&m_mutex) == 0; }
