#include "Classes/TimerQuest.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "Classes/ScriptCallback.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// A delay quest's period and its slack after the due time: after its one
// call the next due time lies past the end.
constexpr double kDelayPeriod = 10.0;
constexpr double kDelaySlack = 1.0;
// A count quest's end lies a tenth of a period past its last due time, so
// that sums of periods that come out a little high still fall inside.
constexpr double kCountSlack = 0.1;

}  // namespace

TimerQuestItem::TimerQuestItem(TimerQuest* owner_, unsigned int id_, int handler_)
    : id(id_), handler(handler_), owner(owner_) {}

TimerQuestItem::~TimerQuestItem() { RemoveScriptHandler(handler); }

TimerQuest::TimerQuest() : m_data(std::make_shared<Data>()) {}

TimerQuest::~TimerQuest() { Stop(); }

unsigned int TimerQuest::AddQuest(const char* operation, int handler, bool forever, double period,
                                  double next, double end, int runLimit) {
    const char* problem = nullptr;
    if (!handler) problem = "handler id 0";
    else if (std::isnan(period) || std::isnan(next)) problem = "a time that is not a number";
    else if (!forever && runLimit == 0 && std::isnan(end)) problem = "a duration that is not a number";
    if (problem) {
        CCLog(kLogError, "TimerQuest::%s: %s; no quest added", operation, problem);
        // The handler was handed over with the call.
        RemoveScriptHandler(handler);
        return 0;
    }
    Data& data = *m_data;
    TimerQuestItem* item = new TimerQuestItem(this, ++data.lastId, handler);
    item->forever = forever;
    item->period = period;
    item->end = end;
    item->next = next;
    item->runLimit = runLimit;
    data.schedule.emplace(next, item);
    ++data.edits;
    data.liveIds.insert(item->id);
    return item->id;
}

unsigned int TimerQuest::AddDelayQuest(int handler, double delay) {
    const double now = m_data->now;
    return AddQuest("AddDelayQuest", handler, false, kDelayPeriod, now + delay,
                    now + delay + kDelaySlack, 1);
}

unsigned int TimerQuest::AddPeriodQuest(int handler, double period, double duration) {
    const double now = m_data->now;
    return AddQuest("AddPeriodQuest", handler, duration < 0, period, now + period, now + duration,
                    0);
}

unsigned int TimerQuest::AddRunTimesQuest(int handler, double period, int count) {
    const double now = m_data->now;
    const bool forever = count < 0;
    return AddQuest("AddRunTimesQuest", handler, forever, period, now + period,
                    now + period * count + kCountSlack * period,
                    forever ? 0 : std::max(count, 1));
}

void TimerQuest::CancelQuest(unsigned int id) { m_data->liveIds.erase(id); }

void TimerQuest::Stop() {
    Data& data = *m_data;
    ++data.stops;
    // Taken out first: deleting an item reaches the script engine.
    std::multimap<double, TimerQuestItem*> pending;
    pending.swap(data.schedule);
    for (auto& entry : pending) delete entry.second;
}

bool TimerQuest::Run(Data& data, TimerQuestItem* item) {
    if (!data.liveIds.count(item->id)) return true;
    int result = 0;
    if (CCLuaEngine* engine = InstalledLuaEngine()) {
        // The stack is put back rather than emptied: called from a script's
        // Update, it holds that call's own arguments.
        lua_State* L = engine->getLuaState();
        const int top = lua_gettop(L);
        result = engine->executeFunctionByHandler(item->handler, 0);
        lua_settop(L, top);
    }
    if (result != 0) return true;
    ++item->runCount;
    item->next += item->period;
    if (item->forever) return false;
    if (item->runLimit > 0) return item->runCount >= item->runLimit;
    return item->next > item->end;
}

void TimerQuest::Update(double now, double elapsed) {
    (void)elapsed;
    if (std::isnan(now)) {
        CCLog(kLogError, "TimerQuest::Update: the time is not a number; nothing run");
        return;
    }
    // Held for the whole step: a callback may delete this object.
    const std::shared_ptr<Data> hold = m_data;
    Data& data = *hold;
    data.now = now;
    const unsigned int stops = data.stops;
    const unsigned int edits = ++data.edits;

    // Taken out as nodes, which go back in without a new allocation.
    using Node = std::multimap<double, TimerQuestItem*>::node_type;
    std::vector<Node> due;
    const auto last = data.schedule.upper_bound(now);
    for (auto it = data.schedule.begin(); it != last;) due.push_back(data.schedule.extract(it++));

    // Where the last item went back; an item due at the same time goes
    // right after it, which is the end of that time's run.
    auto put = data.schedule.end();
    for (size_t i = 0; i < due.size(); ++i) {
        TimerQuestItem* item = due[i].mapped();
        const bool finished = Run(data, item);
        if (data.stops != stops) {
            // Stopped (or deleted) from a callback: this item and the ones
            // still waiting for their turn go as well.
            for (size_t j = i; j < due.size(); ++j) delete due[j].mapped();
            return;
        }
        if (finished) {
            data.liveIds.erase(item->id);
            delete item;
            continue;
        }
        // A callback's Update may have taken the item `put` names, and an
        // added quest due at the same time must stay ahead of this one.
        if (data.edits != edits) put = data.schedule.end();
        const bool sameTime = put != data.schedule.end() && put->first == item->next;
        due[i].key() = item->next;
        put = sameTime ? data.schedule.insert(std::next(put), std::move(due[i]))
                       : data.schedule.insert(std::move(due[i]));
    }
}

}  // namespace kite
