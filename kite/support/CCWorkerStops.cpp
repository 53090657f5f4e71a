#include "kite/support/CCWorkerStops.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kite {

namespace {

// Oldest first. Never destroyed: a worker may start (and add its stop) on a
// thread of its own while the process ends.
struct WorkerStops {
    std::mutex mutex;
    std::vector<void (*)()> steps;
};

WorkerStops& TheWorkerStops() {
    static WorkerStops* stops = new WorkerStops();
    return *stops;
}

}  // namespace

void CCAddWorkerStop(void (*stop)()) {
    if (!stop) return;
    WorkerStops& stops = TheWorkerStops();
    std::lock_guard<std::mutex> lock(stops.mutex);
    if (std::find(stops.steps.begin(), stops.steps.end(), stop) == stops.steps.end()) stops.steps.push_back(stop);
}

void CCStopWorkers() {
    WorkerStops& stops = TheWorkerStops();
    for (;;) {
        void (*stop)() = nullptr;
        {
            std::lock_guard<std::mutex> lock(stops.mutex);
            if (stops.steps.empty()) return;
            stop = stops.steps.back();
            stops.steps.pop_back();
        }
        // Outside the lock: a step joins threads that may add steps meanwhile.
        stop();
    }
}

}  // namespace kite
