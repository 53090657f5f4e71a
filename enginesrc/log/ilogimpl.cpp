#include "enginesrc/log/ilogimpl.h"

#include <cstring>
#include <utility>

ILogImpl::ILogImpl() : m_front(new char[kBufferStep]), m_back(new char[kBufferStep]) {
    m_front[0] = '\0';
}

ILogImpl::~ILogImpl() {
    delete[] m_front;
    delete[] m_back;
}

bool ILogImpl::CheckWrite(unsigned long) { return true; }

char* ILogImpl::PrintBegin() {
    m_lock.Lock();
    if (m_capacity - m_used < kMaxLine) Resize();
    return m_front + m_used;
}

int ILogImpl::PrintEnd(int length) {
    m_used += length;
    const int used = m_used;
    m_lock.Unlock();
    return used;
}

bool ILogImpl::HasLines() {
    m_lock.Lock();
    const bool any = m_used > 0;
    m_lock.Unlock();
    return any;
}

void ILogImpl::Resize() {
    // Doubling, not a fixed step: between two passes of the writer thread a
    // busy process buffers megabytes, and growing that by 8 KB at a time
    // copies the whole buffer again and again under the lock (stalls of half
    // a second, and a tenth of the throughput, with four threads logging).
    const int capacity =
        m_capacity * 2 > m_capacity + kBufferStep ? m_capacity * 2 : m_capacity + kBufferStep;
    char* bigger = new char[capacity];
    std::memcpy(bigger, m_front, static_cast<size_t>(m_used) + 1);
    delete[] m_front;
    m_front = bigger;
    m_capacity = capacity;
}

bool ILogImpl::WriteBuff(bool force, unsigned long now) {
    m_writeLock.Lock();
    m_lock.Lock();
    CheckLogSegment();
    if (m_used == 0 || (!force && !CheckWrite(now))) {
        m_lock.Unlock();
        m_writeLock.Unlock();
        return false;
    }
    std::swap(m_front, m_back);
    std::swap(m_capacity, m_backCapacity);
    const int length = m_used;
    m_used = 0;
    m_front[0] = '\0';
    m_lock.Unlock();

    Write(m_back, length);
    m_writeLock.Unlock();
    return true;
}
