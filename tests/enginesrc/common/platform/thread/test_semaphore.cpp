#include "enginesrc/common/platform/thread/semaphore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "enginesrc/common/platform/system.h"
#include "enginesrc/common/platform/thread/semaphore_name.h"
#include "enginesrc/common/platform/thread/thread.h"

namespace {

bool NameExists(const char* name) {
    sem_t* s = sem_open(name, 0);
    if (s == SEM_FAILED) return false;
    sem_close(s);
    return true;
}

TEST(Semaphore, CountsUpAndDownAndTryDownNeverWaits) {
    Semaphore s(2);
    EXPECT_EQ(0, s.TryDown(0));
    EXPECT_EQ(0, s.Down());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-1, s.TryDown(5000)) << "count 0, whatever the time-out";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000)) << "TryDown waited";
    EXPECT_EQ(0, s.Up());
    EXPECT_EQ(0, s.TryDown(0));
    EXPECT_EQ(-1, s.TryDown(0));
}

void* DownThenMark(void* arg) {
    auto* pair = static_cast<std::pair<Semaphore*, std::atomic<int>*>*>(arg);
    int rc = pair->first->Down();
    pair->second->store(rc == 0 ? 1 : -1);
    return nullptr;
}

TEST(Semaphore, DownWaitsForUp) {
    Semaphore s(0);
    std::atomic<int> done{0};
    std::pair<Semaphore*, std::atomic<int>*> arg{&s, &done};
    Thread t;
    ASSERT_TRUE(t.Run(&DownThenMark, &arg, 102400));
    PISleep(50);
    EXPECT_EQ(0, done.load()) << "Down returned with a count of 0";
    EXPECT_EQ(0, s.Up());
    ASSERT_TRUE(t.Join());
    EXPECT_EQ(1, done.load());
}

TEST(Semaphore, NamesCarryTheProcessAndARisingNumberAndVanishAtDestruction) {
    std::string first, second;
    int n = 0;
    {
        Semaphore a(0);
        n = Semaphore::m_sem_count.load();
        Semaphore b(0);
        first = a.GetName();
        second = b.GetName();
        EXPECT_TRUE(NameExists(first.c_str()));
        EXPECT_TRUE(NameExists(second.c_str()));
    }
    const std::string prefix = "/VTSem_" + std::to_string(getpid()) + "_";
    EXPECT_EQ(0u, first.rfind(prefix, 0)) << first;
    EXPECT_EQ("_" + std::to_string(n), first.substr(first.rfind('_'))) << first;
    EXPECT_EQ("_" + std::to_string(n + 1), second.substr(second.rfind('_'))) << second;
    EXPECT_FALSE(NameExists(first.c_str()));
    EXPECT_FALSE(NameExists(second.c_str()));
}

TEST(Semaphore, FailedCreationHoldsNothingAndEveryCallFails) {
    Semaphore s(-1);  // no system takes a negative count
    EXPECT_EQ(-1, s.Up());
    EXPECT_EQ(-1, s.TryDown(0));
    EXPECT_EQ(-1, s.Down());
}

// Semaphores made with a fixed name by the test itself, unlinked however the
// test ends.
class TakenNames {
public:
    ~TakenNames() {
        for (size_t i = 0; i < names.size(); ++i) {
            sem_unlink(names[i].c_str());
            sem_close(handles[i]);
        }
    }
    bool Take(const char* name) {
        sem_t* h = sem_open(name, O_CREAT | O_EXCL, 0644, 0);
        if (h == SEM_FAILED) return false;
        names.push_back(name);
        handles.push_back(h);
        return true;
    }
    std::vector<std::string> names;
    std::vector<sem_t*> handles;
};

// A name already taken (left by a crashed process, say) must neither be
// shared nor unlinked by the new object: it moves on to the next number.
TEST(Semaphore, TakenNameIsSkippedNotShared) {
    const int next = Semaphore::m_sem_count.load() + 1;
    const unsigned int now = PITime();
    TakenNames taken;
    // Cover the next two seconds of names, so that the construction below
    // falls among them however slowly it runs.
    for (unsigned int ms = 0; ms < 2000; ++ms) {
        char name[64];
        FormatSemaphoreName(name, static_cast<int>(getpid()), now + ms, next);
        ASSERT_TRUE(taken.Take(name)) << name;
    }
    {
        Semaphore s(0);
        EXPECT_EQ(0, s.Up()) << "the semaphore must have been created";
        for (const std::string& name : taken.names) ASSERT_STRNE(name.c_str(), s.GetName());
        for (sem_t* h : taken.handles) {
            int value = -1;
            sem_getvalue(h, &value);
            ASSERT_EQ(0, value) << "Up reached a semaphore of someone else";
        }
    }
    for (const std::string& name : taken.names)
        ASSERT_TRUE(NameExists(name.c_str())) << "destructor unlinked " << name;
}

// Two one-byte pipes let a parent and its forked child meet at a barrier.
class ProcessBarrier {
public:
    ProcessBarrier() {
        if (pipe(m_toParent) != 0 || pipe(m_toChild) != 0) m_ok = false;
    }
    ~ProcessBarrier() {
        for (int fd : {m_toParent[0], m_toParent[1], m_toChild[0], m_toChild[1]}) close(fd);
    }
    bool ok() const { return m_ok; }
    // Each side passes only once the other side has arrived.
    bool MeetFromChild(char note = 1) { return Send(m_toParent[1], note) && Receive(m_toChild[0]) >= 0; }
    int MeetFromParent() {
        int note = Receive(m_toParent[0]);
        return Send(m_toChild[1], 1) ? note : -1;
    }

private:
    static bool Send(int fd, char c) { return write(fd, &c, 1) == 1; }
    static int Receive(int fd) {
        char c;
        return read(fd, &c, 1) == 1 ? c : -1;
    }
    int m_toParent[2];
    int m_toChild[2];
    bool m_ok = true;
};

// Makes many semaphores, each in step with the other process, raises each
// once, and reports whether each still holds exactly its own one unit. Parent
// and child start with equal counters after the fork and so make equal
// numbers in the same millisecond: were the names not kept apart, they would
// share kernel semaphores, which would then hold two units.
template <typename Meet>
bool MakeRaiseAndCheck(Meet meet) {
    const int kCount = 200;
    std::vector<std::unique_ptr<Semaphore>> sems;
    for (int i = 0; i < kCount; ++i) {
        meet();
        sems.emplace_back(new Semaphore(0));
    }
    meet();
    for (auto& s : sems)
        if (s->Up() != 0) return false;
    meet();
    bool own = true;
    for (auto& s : sems) own = own && s->TryDown(0) == 0 && s->TryDown(0) == -1;
    meet();
    return own;
}

TEST(Semaphore, TwoProcessesCreatingAtOnceNeverShare) {
    ProcessBarrier barrier;
    ASSERT_TRUE(barrier.ok());
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        barrier.MeetFromChild();  // start together
        bool own = MakeRaiseAndCheck([&] { barrier.MeetFromChild(); });
        _exit(own ? 0 : 1);
    }
    barrier.MeetFromParent();
    bool own = MakeRaiseAndCheck([&] { barrier.MeetFromParent(); });
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(own) << "parent's semaphores were raised by the child";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "child's semaphores were raised by the parent";
}

}  // namespace
