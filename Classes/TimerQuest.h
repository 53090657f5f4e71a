// TimerQuest: timed Lua callbacks that the scripts schedule and drive.
//
// A quest calls a Lua function (by handler id, which the quest then owns)
// once after a delay, every period until a duration has passed, or every
// period a number of times. The scripts call `Update` with their own time,
// usually once a frame; nothing else does, and no clock is read here. Each
// quest gets an id (from 1 up) by which it can be cancelled.
//
// `Update(T)` first takes every quest due at or before T, in due-time order
// (quests due together in the order they were added), then runs them: a
// cancelled quest is dropped without a call; otherwise the function is
// called without arguments, and a result other than 0 (a number taken as an
// integer, true as 1; nil, false, nothing and a Lua error count as 0) ends
// the quest. A quest that goes on moves one period on and waits for a later
// `Update`, however far behind it is.
//
// Callbacks may add and cancel quests, call `Update` or `Stop`, or delete
// the TimerQuest: the pending quests live in a block that an `Update` under
// way keeps until it returns. `Stop` (and deletion) also drops the quests an
// `Update` under way has taken and not run yet.
//
// A time, delay or period that is not a number is refused with a log line:
// the Add… calls answer 0, which is no quest's id, and such an `Update` does
// nothing. So is handler id 0.
//
// Not reference counted: the scripts own it. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <unordered_set>

namespace kite {

class TimerQuest;

struct TimerQuestItem {
    TimerQuestItem(TimerQuest* owner, unsigned int id, int handler);
    // Lets go of the handler id.
    ~TimerQuestItem();
    TimerQuestItem(const TimerQuestItem&) = delete;
    TimerQuestItem& operator=(const TimerQuestItem&) = delete;

    unsigned int id;
    int handler;
    bool forever = false;
    double period = 0;
    // The latest due time at which the quest still runs.
    double end = 0;
    double next = 0;
    int runCount = 0;
    TimerQuest* owner;
    // Delay and count quests end after this many calls (0: by end time).
    // Counting rather than comparing times keeps them finite when the period
    // is 0 or too small to move a large due time.
    int runLimit = 0;
};

class TimerQuest {
public:
    TimerQuest();
    // Stops.
    ~TimerQuest();
    TimerQuest(const TimerQuest&) = delete;
    TimerQuest& operator=(const TimerQuest&) = delete;

    // Once at now + delay.
    unsigned int AddDelayQuest(int handler, double delay);
    // At now + p, now + 2p, ... while the due time is at most now + duration
    // (at least once); forever with a negative duration.
    unsigned int AddPeriodQuest(int handler, double period, double duration);
    // At now + p, now + 2p, ... count times (once for 0); forever with a
    // negative count.
    unsigned int AddRunTimesQuest(int handler, double period, int count);
    // Unknown and finished ids are ignored.
    void CancelQuest(unsigned int id);
    // The second time plays no part.
    void Update(double now, double elapsed);
    // Deletes every pending quest; ids already handed out stay used.
    void Stop();

    // For the curious (tests, statistics).
    size_t GetPendingCount() const { return m_data->schedule.size(); }
    bool IsQuestLive(unsigned int id) const { return m_data->liveIds.count(id) != 0; }
    unsigned int GetLastId() const { return m_data->lastId; }
    double GetNow() const { return m_data->now; }

private:
    struct Data {
        std::multimap<double, TimerQuestItem*> schedule;
        unsigned int lastId = 0;
        double now = 0;
        std::unordered_set<unsigned int> liveIds;
        // Count the calls of Stop, and the Updates and added quests, so that
        // an Update under way sees those made from a callback.
        unsigned int stops = 0;
        unsigned int edits = 0;
    };

    unsigned int AddQuest(const char* operation, int handler, bool forever, double period,
                          double next, double end, int runLimit);
    // Runs one taken item; true when it is finished.
    static bool Run(Data& data, TimerQuestItem* item);

    std::shared_ptr<Data> m_data;
};

}  // namespace kite
