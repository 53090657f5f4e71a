#include "enginesrc/common/platform/thread/semaphore.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "enginesrc/common/platform/system.h"
#include "enginesrc/common/platform/thread/semaphore_name.h"

std::atomic<int> Semaphore::m_sem_count{0};

namespace {
// A name is taken only when a crashed process left it behind; a few fresh
// numbers are enough, and the bound keeps a broken system from looping.
const int kMaxCreateAttempts = 64;
}  // namespace

Semaphore::Semaphore(int initialCount) : m_sem(nullptr) {
    std::memset(m_name, 0, sizeof m_name);
    // A negative count becomes a value above the system's maximum, which the
    // open refuses: the object then holds no semaphore.
    const unsigned int count = static_cast<unsigned int>(initialCount);
    for (int attempt = 0; attempt < kMaxCreateAttempts; ++attempt) {
        FormatSemaphoreName(m_name, static_cast<int>(getpid()), PITime(), ++m_sem_count);
        sem_t* sem = sem_open(m_name, O_CREAT | O_EXCL, 0644, count);
        if (sem != SEM_FAILED) {
            m_sem = sem;
            return;
        }
        if (errno != EEXIST) return;
    }
}

Semaphore::~Semaphore() {
    if (!m_sem) return;
    sem_unlink(m_name);
    sem_close(m_sem);
}

int Semaphore::Down() {
    if (!m_sem) return -1;
    int rc;
    while ((rc = sem_wait(m_sem)) != 0 && errno == EINTR) {
    }
    return rc;
}

int Semaphore::TryDown(unsigned long) {
    if (!m_sem) return -1;
    if (sem_trywait(m_sem) == 0) return 0;
    return errno == ETIMEDOUT ? 1 : -1;
}

int Semaphore::Up() {
    if (!m_sem) return -1;
    return sem_post(m_sem);
}
