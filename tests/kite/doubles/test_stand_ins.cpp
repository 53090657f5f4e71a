// The stand-ins as the client runs them: recording is off until a test turns
// it on, and a steady tick of the services the director drives (the action
// manager and every registered stand-in, scheduled as the director schedules
// them) allocates nothing then. Allocations are counted through the
// sanitizer's malloc hook, so the case is skipped in a build without it.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "kite/CCEngineServices.h"
#include "kite/CCScheduler.h"
#include "kite/actions/CCActionManager.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/StandIns.h"
#include "kite/support/StandInRecord.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*))
    __attribute__((weak));

namespace kite {
namespace {

std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
void CountMalloc(const volatile void*, size_t) {
    if (g_counting.load()) g_allocations.fetch_add(1);
}
void IgnoreFree(const volatile void*) {}

// The services of one director: what the registered slots start, after the
// action manager, all at the system priority.
struct Services {
    CCScheduler* scheduler = new CCScheduler();
    CCActionManager* actions = new CCActionManager();
    std::vector<CCObject*> started;

    Services() {
        doubles::RegisterStandIns();
        scheduler->scheduleUpdateForTarget(actions, kCCPrioritySystem, false);
        for (int slot = 0; slot < kCCServiceSlotCount; ++slot) {
            const CCEngineService& hooks = CCGetEngineService(static_cast<CCEngineServiceSlot>(slot));
            CCObject* service = hooks.start ? hooks.start(nullptr) : nullptr;
            started.push_back(service);
            if (service) scheduler->scheduleUpdateForTarget(service, kCCPrioritySystem, false);
        }
    }
    ~Services() {
        scheduler->unscheduleAll();
        for (int slot = 0; slot < kCCServiceSlotCount; ++slot) {
            const CCEngineService& hooks = CCGetEngineService(static_cast<CCEngineServiceSlot>(slot));
            if (hooks.end) hooks.end(started[slot]);
        }
        scheduler->release();
        actions->release();
        CCClearEngineServices();
        CCPoolManager::purgePoolManager();
    }
    size_t ticking() const {
        size_t n = 1;
        for (CCObject* service : started) n += service != nullptr;
        return n;
    }
};

TEST(StandIns, RecordingIsOffUntilATestTurnsItOn) {
    EXPECT_FALSE(doubles::IsRecording());
    Services services;
    services.scheduler->update(0.016f);
    EXPECT_TRUE(doubles::Record().empty());

    doubles::SetRecording(true);
    services.scheduler->update(0.016f);
    doubles::SetRecording(false);
    EXPECT_EQ(doubles::Record().size(), services.ticking() - 1)
        << "one update noted per ticking stand-in; the action manager is the real one and notes nothing";
    EXPECT_EQ(services.ticking(), 1u) << "the action manager: no stand-in ticks since the csprite manager landed";
    doubles::ClearRecord();
}

TEST(StandIns, ASteadyTickAllocatesNothingWhileRecordingIsOff) {
    if (!__sanitizer_install_malloc_and_free_hooks) GTEST_SKIP() << "needs the sanitizer allocation hooks";
    __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree);
    Services services;
    services.scheduler->update(0.016f);

    g_counting = true;
    for (int i = 0; i < 120; ++i) services.scheduler->update(0.016f);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
}

}  // namespace
}  // namespace kite
