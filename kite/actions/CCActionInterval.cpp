#include "kite/actions/CCActionInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "kite/actions/ActionCopy.h"
#include "kite/actions/CCActionInstant.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCHeldObject.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

bool Check(bool held, const char* condition, const char* message) {
    if (!held) CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
    return held;
}

template <class T>
T* Autoreleased(T* action) {
    action->autorelease();
    return action;
}

// Makes T, runs its initialiser with the arguments, and hands it out
// autoreleased; null (the object deleted) when the initialiser refuses.
template <class T, class Init, class... Args>
T* Made(Init init, Args... args) {
    T* action = new T();
    if (!(action->*init)(args...)) {
        action->release();
        return nullptr;
    }
    return Autoreleased(action);
}

// An autoreleased copy of an inner action, so that the initialiser that takes
// it holds the one lasting reference.
template <class T>
T* CopyOf(T* action) {
    return Autoreleased(static_cast<T*>(action->copy()));
}

// The fold of the list forms: pair(pair(pair(a, b), c), d).
template <class Pair>
CCFiniteTimeAction* FoldList(const char* who, CCFiniteTimeAction* first, va_list args) {
    if (!first) {
        CCLog(kLogError, "%s: the list of actions starts with null; nothing made", who);
        return nullptr;
    }
    CCFiniteTimeAction* result = first;
    for (;;) {
        CCFiniteTimeAction* next = va_arg(args, CCFiniteTimeAction*);
        if (!next) break;
        result = Pair::createWithTwoActions(result, next);
        if (!result) return nullptr;
    }
    return result;
}

template <class Pair>
CCFiniteTimeAction* FoldArray(const char* who, CCArray* actions) {
    if (!actions || actions->count() == 0) {
        CCLog(kLogError, "%s: an empty array of actions; nothing made", who);
        return nullptr;
    }
    CCFiniteTimeAction* result = nullptr;
    for (unsigned int i = 0; i < actions->count(); ++i) {
        CCFiniteTimeAction* next = dynamic_cast<CCFiniteTimeAction*>(actions->objectAtIndex(i));
        if (!next) {
            CCLog(kLogError, "%s: element %u of the array is no finite-time action; nothing made", who, i);
            return nullptr;
        }
        result = result ? Pair::createWithTwoActions(result, next) : next;
        if (!result) return nullptr;
    }
    return result;
}

}  // namespace

// ------------------------------------------------------------ CCActionInterval

CCActionInterval::CCActionInterval() : m_elapsed(0), m_bFirstTick(true) {}

CCActionInterval* CCActionInterval::create(float d) {
    return Made<CCActionInterval>(&CCActionInterval::initWithDuration, d);
}

bool CCActionInterval::initWithDuration(float d) {
    // A zero duration would divide by zero in step; the smallest step of
    // float time keeps the action finite and still shows 0, then 1.
    m_fDuration = d == 0 ? FLT_EPSILON : d;
    m_elapsed = 0;
    m_bFirstTick = true;
    return true;
}

CCObject* CCActionInterval::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCActionInterval* copy = ActionCopyTarget<CCActionInterval>(pZone, made);
    CCFiniteTimeAction::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration);
    delete made;
    return copy;
}

bool CCActionInterval::isDone() { return m_elapsed >= m_fDuration; }

void CCActionInterval::step(float dt) {
    if (m_bFirstTick) {
        // The frame that started the action took its time before the start.
        m_bFirstTick = false;
        m_elapsed = 0;
    } else if (!std::isnan(dt)) {
        // A NaN frame time (a speed of NaN, say) would stay in the elapsed
        // time for good and the action would never end: it is left out.
        m_elapsed += dt;
    }
    float progress = m_elapsed / std::max(m_fDuration, FLT_EPSILON);
    if (progress > 1) progress = 1;
    // Negative frame times must not reach the actions' curves.
    if (!(progress > 0)) progress = 0;
    update(progress);
}

void CCActionInterval::startWithTarget(CCNode* pTarget) {
    CCFiniteTimeAction::startWithTarget(pTarget);
    m_elapsed = 0;
    m_bFirstTick = true;
}

CCActionInterval* CCActionInterval::reverse() {
    Check(false, "false", "CCIntervalAction: reverse not implemented.");
    return nullptr;
}

void CCActionInterval::setAmplitudeRate(float amp) {
    (void)amp;
    Check(false, "0", "");
}

float CCActionInterval::getAmplitudeRate() {
    Check(false, "0", "");
    return 0;
}


// ------------------------------------------------------------ chains of pairs
//
// A list folds into one pair per action, each holding the pairs before it,
// and reversing turns the lean round:
//
//   sequence (a, b, c, d)     seq(seq(seq(a, b), c), d)
//   its reverse               seq(d', seq(c', seq(b', a')))
//   a spawn                   spawn(spawn(spawn(a, b), c), d), the shorter
//                             side of a pair padded: seq(x, delay)
//
// Updating, stopping, starting, copying, reversing and freeing a pair reach
// into its two actions. By plain recursion that nests one native call per
// level, and a list of a hundred thousand actions (a script's, or the
// keyframes of a node-graph document) overflows the stack. The walks below
// keep their own stack of the pairs under way and do, pair by pair and in
// the same order, what the recursive calls would: every action that is no
// pair sees the same calls with the same values. Only pairs of exactly these
// two classes are walked into; any other action (an ease around a sequence,
// say) is called as before.
//
// Each walk keeps its frames in a vector of its thread and works above the
// frames it found there: a walk started from inside another (an action's
// handler stopping the tree it runs in) leaves the outer walk's frames
// alone. Frames are reached by index, as pushing may move them.
struct ActionPairs {
    enum Kind { kOther, kSequence, kSpawn };

    static Kind KindOf(const CCObject* action) {
        if (!action) return kOther;
        const std::type_info& type = typeid(*action);
        if (type == typeid(CCSequence)) return kSequence;
        if (type == typeid(CCSpawn)) return kSpawn;
        return kOther;
    }

    template <class Frame>
    static std::vector<Frame>& Frames() {
        static thread_local std::vector<Frame> frames;
        return frames;
    }

    // ---- update: CCSequence::update and CCSpawn::update
    struct UpdateFrame {
        CCFiniteTimeAction* action;
        Kind kind;
        float t;
        int phase;
        int found;    // a sequence's side for t
        float local;  // and t within it
    };

    static void Update(CCFiniteTimeAction* root, Kind kind, float t) {
        std::vector<UpdateFrame>& frames = Frames<UpdateFrame>();
        const size_t base = frames.size();
        frames.push_back({root, kind, t, 0, 0, 0});
        // action->update(value), by a frame of its own for a pair.
        auto call = [&frames](CCFiniteTimeAction* action, float value) {
            const Kind inner = KindOf(action);
            if (inner == kOther) action->update(value);
            else frames.push_back({action, inner, value, 0, 0, 0});
        };
        while (frames.size() > base) {
            const size_t i = frames.size() - 1;
            const UpdateFrame f = frames[i];
            if (f.kind == kSpawn) {
                CCSpawn* spawn = static_cast<CCSpawn*>(f.action);
                frames[i].phase = f.phase + 1;
                if (f.phase == 0) {
                    if (spawn->m_pOne) call(spawn->m_pOne, f.t);
                } else if (f.phase == 1) {
                    if (spawn->m_pTwo) call(spawn->m_pTwo, f.t);
                } else {
                    frames.pop_back();
                }
                continue;
            }
            //   0                 split                 1      sequence progress t
            //   |---- first ------|------- second ------|
            //   0                 1 0                   1      the inner progresses
            CCSequence* seq = static_cast<CCSequence*>(f.action);
            switch (f.phase) {
            case 0: {
                if (!seq->m_pActions[0] || !seq->m_pActions[1]) {
                    frames.pop_back();
                    break;
                }
                const float split = seq->m_split;
                const int found = f.t < split ? 0 : 1;
                frames[i].found = found;
                if (found == 0) frames[i].local = split != 0 ? f.t / split : 1;
                else frames[i].local = split == 1 ? 1 : (f.t - split) / (1 - split);
                frames[i].phase = 2;
                if (found == 1 && (seq->m_last == -1 || seq->m_last == 0)) {
                    // The first action's share went by unseen (a
                    // zero-length first action, or a jump of an enclosing
                    // action): it still runs, and ends, before the second
                    // begins.
                    if (seq->m_last == -1) seq->m_pActions[0]->startWithTarget(seq->m_pTarget);
                    frames[i].phase = 1;
                    call(seq->m_pActions[0], 1.0f);
                }
                break;
            }
            case 1:
                frames[i].phase = 2;
                seq->m_pActions[0]->stop();
                break;
            case 2: {
                CCFiniteTimeAction* next = seq->m_pActions[f.found];
                if (f.found == seq->m_last && next->isDone()) {
                    frames.pop_back();
                    break;
                }
                if (f.found != seq->m_last) next->startWithTarget(seq->m_pTarget);
                frames[i].phase = 3;
                call(next, f.local);
                break;
            }
            default:
                seq->m_last = f.found;
                frames.pop_back();
                break;
            }
        }
    }

    // ---- stop: the inner actions first (a sequence's running one), then
    // the pair itself.
    struct StopFrame {
        CCFiniteTimeAction* action;
        Kind kind;
        int phase;
    };

    static void Stop(CCFiniteTimeAction* root, Kind kind) {
        std::vector<StopFrame>& frames = Frames<StopFrame>();
        const size_t base = frames.size();
        frames.push_back({root, kind, 0});
        auto call = [&frames](CCFiniteTimeAction* action) {
            const Kind inner = KindOf(action);
            if (inner == kOther) action->stop();
            else frames.push_back({action, inner, 0});
        };
        while (frames.size() > base) {
            const size_t i = frames.size() - 1;
            const StopFrame f = frames[i];
            frames[i].phase = f.phase + 1;
            if (f.kind == kSequence) {
                CCSequence* seq = static_cast<CCSequence*>(f.action);
                if (f.phase == 0) {
                    if (seq->m_last != -1) call(seq->m_pActions[seq->m_last]);
                } else {
                    frames.pop_back();
                    seq->CCActionInterval::stop();
                }
                continue;
            }
            CCSpawn* spawn = static_cast<CCSpawn*>(f.action);
            if (f.phase == 0) {
                if (spawn->m_pOne) call(spawn->m_pOne);
            } else if (f.phase == 1) {
                if (spawn->m_pTwo) call(spawn->m_pTwo);
            } else {
                frames.pop_back();
                spawn->CCActionInterval::stop();
            }
        }
    }

    // ---- start: a spawn starts itself, then both its actions (a sequence
    // starts its actions only when it reaches them, in its update).
    struct StartFrame {
        CCSpawn* spawn;
        int phase;
    };

    static void Start(CCSpawn* root, CCNode* target) {
        std::vector<StartFrame>& frames = Frames<StartFrame>();
        const size_t base = frames.size();
        frames.push_back({root, 0});
        auto call = [&frames, target](CCFiniteTimeAction* action) {
            if (KindOf(action) == kSpawn) frames.push_back({static_cast<CCSpawn*>(action), 0});
            else action->startWithTarget(target);
        };
        while (frames.size() > base) {
            const size_t i = frames.size() - 1;
            const StartFrame f = frames[i];
            frames[i].phase = f.phase + 1;
            if (f.phase == 0) {
                f.spawn->CCActionInterval::startWithTarget(target);
                if (f.spawn->m_pOne) call(f.spawn->m_pOne);
            } else if (f.phase == 1) {
                if (f.spawn->m_pTwo) call(f.spawn->m_pTwo);
            } else {
                frames.pop_back();
            }
        }
    }

    // ---- copy: the pair's copy is made, then its actions' copies (each
    // autoreleased, as the pair holds them), then it takes them.
    struct CopyFrame {
        CCFiniteTimeAction* source;
        Kind kind;
        int phase;
        CCZone* zone;
        CCZone* made;
        CCActionInterval* copy;
        CCFiniteTimeAction* first;
    };

    static CCActionInterval* Copy(CCFiniteTimeAction* root, Kind kind, CCZone* zone) {
        std::vector<CopyFrame>& frames = Frames<CopyFrame>();
        const size_t base = frames.size();
        frames.push_back({root, kind, 0, zone, nullptr, nullptr, nullptr});
        // The copy the last finished frame (or plain copy) gave.
        CCFiniteTimeAction* result = nullptr;
        auto call = [&frames, &result](CCFiniteTimeAction* action) {
            const Kind inner = KindOf(action);
            if (inner == kOther) result = CopyOf(action);
            else frames.push_back({action, inner, 0, nullptr, nullptr, nullptr, nullptr});
        };
        while (frames.size() > base) {
            const size_t i = frames.size() - 1;
            const CopyFrame f = frames[i];
            CCFiniteTimeAction* one = nullptr;
            CCFiniteTimeAction* two = nullptr;
            if (f.kind == kSequence) {
                one = static_cast<CCSequence*>(f.source)->m_pActions[0];
                two = static_cast<CCSequence*>(f.source)->m_pActions[1];
            } else {
                one = static_cast<CCSpawn*>(f.source)->m_pOne;
                two = static_cast<CCSpawn*>(f.source)->m_pTwo;
            }
            frames[i].phase = f.phase + 1;
            switch (f.phase) {
            case 0: {
                CCZone* zoneNow = f.zone;
                CCZone* made;
                CCActionInterval* copy;
                if (f.kind == kSequence) copy = ActionCopyTarget<CCSequence>(zoneNow, made);
                else copy = ActionCopyTarget<CCSpawn>(zoneNow, made);
                static_cast<CCActionInterval*>(f.source)->CCActionInterval::copyWithZone(zoneNow);
                frames[i].made = made;
                frames[i].copy = copy;
                if (one && two) call(one);
                else frames[i].phase = 3;
                break;
            }
            case 1:
                frames[i].first = result;
                call(two);
                break;
            case 2:
                if (f.kind == kSequence) static_cast<CCSequence*>(f.copy)->initWithTwoActions(f.first, result);
                else static_cast<CCSpawn*>(f.copy)->initWithTwoActions(f.first, result);
                break;
            default:
                delete f.made;
                frames.pop_back();
                result = f.copy;
                // A pair inside another is held by it alone.
                if (frames.size() > base) result->autorelease();
                break;
            }
        }
        return static_cast<CCActionInterval*>(result);
    }

    // ---- reverse: a pair of the reverses, a sequence's second action's
    // taken first; null when either action has none.
    struct ReverseFrame {
        CCFiniteTimeAction* action;
        Kind kind;
        int phase;
        CCFiniteTimeAction* first;
    };

    static CCActionInterval* Reverse(CCFiniteTimeAction* root, Kind kind) {
        std::vector<ReverseFrame>& frames = Frames<ReverseFrame>();
        const size_t base = frames.size();
        frames.push_back({root, kind, 0, nullptr});
        CCFiniteTimeAction* result = nullptr;
        auto call = [&frames, &result](CCFiniteTimeAction* action) {
            const Kind inner = KindOf(action);
            if (inner == kOther) result = action->reverse();
            else frames.push_back({action, inner, 0, nullptr});
        };
        while (frames.size() > base) {
            const size_t i = frames.size() - 1;
            const ReverseFrame f = frames[i];
            CCFiniteTimeAction* earlier = nullptr;  // reversed first
            CCFiniteTimeAction* later = nullptr;
            if (f.kind == kSequence) {
                earlier = static_cast<CCSequence*>(f.action)->m_pActions[1];
                later = static_cast<CCSequence*>(f.action)->m_pActions[0];
            } else {
                earlier = static_cast<CCSpawn*>(f.action)->m_pOne;
                later = static_cast<CCSpawn*>(f.action)->m_pTwo;
            }
            frames[i].phase = f.phase + 1;
            if (f.phase == 0) {
                if (!earlier || !later) {
                    frames.pop_back();
                    result = nullptr;
                } else {
                    call(earlier);
                }
            } else if (f.phase == 1) {
                frames[i].first = result;
                call(later);
            } else {
                frames.pop_back();
                if (f.kind == kSequence) result = CCSequence::createWithTwoActions(f.first, result);
                else result = CCSpawn::createWithTwoActions(f.first, result);
            }
        }
        return static_cast<CCActionInterval*>(result);
    }

    // ---- free: a pair's destructor lets go of its two actions, the first
    // first. Freeing a pair frees the pairs inside it; those are queued and
    // let go of by the outermost destructor, last queued first, which is the
    // order recursion would take.
    static void Release(CCObject* first, CCObject* second) {
        static thread_local std::vector<CCObject*> pending;
        static thread_local bool releasing = false;
        if (second) pending.push_back(second);
        if (first) pending.push_back(first);
        if (releasing) return;
        releasing = true;
        while (!pending.empty()) {
            CCObject* object = pending.back();
            pending.pop_back();
            object->release();
        }
        releasing = false;
    }
};

// ------------------------------------------------------------ CCSequence

CCSequence::CCSequence() : m_pActions{nullptr, nullptr}, m_split(0), m_last(-1) {}

CCSequence::~CCSequence() { ActionPairs::Release(m_pActions[0], m_pActions[1]); }

CCSequence* CCSequence::createWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo) {
    return Made<CCSequence>(&CCSequence::initWithTwoActions, pActionOne, pActionTwo);
}

CCFiniteTimeAction* CCSequence::create(CCFiniteTimeAction* pAction1, ...) {
    va_list args;
    va_start(args, pAction1);
    CCFiniteTimeAction* result = createWithVariableList(pAction1, args);
    va_end(args);
    return result;
}

CCFiniteTimeAction* CCSequence::createWithVariableList(CCFiniteTimeAction* pAction1, va_list args) {
    return FoldList<CCSequence>("CCSequence", pAction1, args);
}

CCFiniteTimeAction* CCSequence::create(CCArray* arrayOfActions) {
    return FoldArray<CCSequence>("CCSequence", arrayOfActions);
}

bool CCSequence::initWithTwoActions(CCFiniteTimeAction* pActionOne, CCFiniteTimeAction* pActionTwo) {
    const bool one = Check(pActionOne != nullptr, "pActionOne != NULL", "");
    const bool two = Check(pActionTwo != nullptr, "pActionTwo != NULL", "");
    if (!one || !two) return false;
    initWithDuration(pActionOne->getDuration() + pActionTwo->getDuration());
    CCHoldObject(m_pActions[0], pActionOne);
    CCHoldObject(m_pActions[1], pActionTwo);
    m_split = 0;
    m_last = -1;
    return true;
}

CCObject* CCSequence::copyWithZone(CCZone* pZone) { return ActionPairs::Copy(this, ActionPairs::kSequence, pZone); }

void CCSequence::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    m_split = m_pActions[0] ? m_pActions[0]->getDuration() / m_fDuration : 0;
    m_last = -1;
}

void CCSequence::stop() { ActionPairs::Stop(this, ActionPairs::kSequence); }

void CCSequence::update(float t) { ActionPairs::Update(this, ActionPairs::kSequence, t); }

CCActionInterval* CCSequence::reverse() { return ActionPairs::Reverse(this, ActionPairs::kSequence); }

CCFiniteTimeAction* CCSequence::getActionByIndex(int index) {
    if (index == 0 || index == 1) return m_pActions[index];
    CCLog(kLogError, "CCSequence::getActionByIndex: index %d; a sequence holds actions 0 and 1", index);
    return nullptr;
}

// ------------------------------------------------------------ CCRepeat

CCRepeat::CCRepeat()
    : m_uTimes(0),
      m_uTotal(0),
      m_fNextDt(0),
      m_bActionInstant(false),
      m_bInnerRunning(false),
      m_pInnerAction(nullptr) {}

CCRepeat::~CCRepeat() {
    if (m_pInnerAction) m_pInnerAction->release();
}

CCRepeat* CCRepeat::create(CCFiniteTimeAction* pAction, unsigned int times) {
    return Made<CCRepeat>(&CCRepeat::initWithAction, pAction, times);
}

bool CCRepeat::initWithAction(CCFiniteTimeAction* pAction, unsigned int times) {
    if (!Check(pAction != nullptr, "pAction != NULL", "")) return false;
    initWithDuration(pAction->getDuration() * static_cast<float>(times));
    m_uTimes = times;
    CCHoldObject(m_pInnerAction, pAction);
    m_bActionInstant = dynamic_cast<CCActionInstant*>(pAction) != nullptr;
    // An instant runs one time fewer than asked (its last run is taken as
    // done by the repeat's end). A count of 0 stays 0: taking one off would
    // wrap to four billion runs in one frame.
    if (m_bActionInstant && m_uTimes > 0) m_uTimes -= 1;
    m_uTotal = 0;
    m_fNextDt = 0;
    m_bInnerRunning = false;
    return true;
}

CCObject* CCRepeat::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCRepeat* copy = ActionCopyTarget<CCRepeat>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    if (m_pInnerAction) copy->initWithAction(CopyOf(m_pInnerAction), m_uTimes);
    delete made;
    return copy;
}

// The end of run `total` as a fraction of the repeat: (total + 1) × run, the
// last run ending at exactly 1. Summing the run length frame by frame ends a
// little off 1 for most lengths and counts (0.1 s × 3 just below it, 0.1 s ×
// 10 just above it), which ran the inner action once too often or never let
// the repeat finish. A zero-length run (an instant) ends at 0, so all of its
// runs fall into the first step past 0.
float CCRepeat::RunEnd() const {
    const float run = m_pInnerAction->getDuration() / m_fDuration;
    if (run > 0 && m_uTotal + 1 >= m_uTimes) return 1.0f;
    return static_cast<float>(m_uTotal + 1) * run;
}

void CCRepeat::startWithTarget(CCNode* pTarget) {
    m_uTotal = 0;
    CCActionInterval::startWithTarget(pTarget);
    if (!m_pInnerAction) return;
    // Zero runs of a timed action: it is never started, so nothing of it
    // happens (a call at its start or end included) and the repeat is done.
    if (m_uTimes == 0 && !m_bActionInstant) {
        m_bInnerRunning = false;
        return;
    }
    m_fNextDt = RunEnd();
    m_pInnerAction->startWithTarget(pTarget);
    m_bInnerRunning = true;
}

void CCRepeat::stop() {
    if (m_pInnerAction) m_pInnerAction->stop();
    m_bInnerRunning = false;
    CCActionInterval::stop();
}

void CCRepeat::update(float t) {
    if (!m_pInnerAction) return;
    if (t < m_fNextDt) {
        // Once the last run has ended (a repeat run backwards by a reverse-
        // time goes on receiving smaller times), the inner action stays
        // stopped and is not updated again.
        if (m_bInnerRunning) m_pInnerAction->update(std::fmod(t * static_cast<float>(m_uTimes), 1.0f));
        return;
    }

    // Catch up with every run that ended since the last update: each ends
    // with update(1) and stop, and the next one starts on the same target.
    while (t > m_fNextDt && m_uTotal < m_uTimes) {
        m_pInnerAction->update(1.0f);
        ++m_uTotal;
        m_pInnerAction->stop();
        m_bInnerRunning = false;
        if (m_uTotal < m_uTimes) {
            m_pInnerAction->startWithTarget(m_pTarget);
            m_bInnerRunning = true;
        }
        m_fNextDt = RunEnd();
    }

    if (t >= 1.0f && m_uTotal < m_uTimes) ++m_uTotal;

    if (m_bActionInstant) return;
    if (m_uTotal == m_uTimes) {
        if (m_bInnerRunning) {
            m_pInnerAction->update(1.0f);
            m_pInnerAction->stop();
            m_bInnerRunning = false;
        }
    } else {
        const float run = m_pInnerAction->getDuration() / m_fDuration;
        m_pInnerAction->update(t - (m_fNextDt - run));
    }
}

bool CCRepeat::isDone() { return m_uTotal == m_uTimes; }

CCActionInterval* CCRepeat::reverse() {
    if (!m_pInnerAction) return nullptr;
    return create(m_pInnerAction->reverse(), m_uTimes);
}

// ------------------------------------------------------------ CCRepeatForever

CCRepeatForever::CCRepeatForever() : m_pInnerAction(nullptr) {}

CCRepeatForever::~CCRepeatForever() {
    if (m_pInnerAction) m_pInnerAction->release();
}

CCRepeatForever* CCRepeatForever::create(CCActionInterval* pAction) {
    return Made<CCRepeatForever>(&CCRepeatForever::initWithAction, pAction);
}

bool CCRepeatForever::initWithAction(CCActionInterval* pAction) {
    if (!Check(pAction != nullptr, "pAction != NULL", "")) return false;
    setInnerAction(pAction);
    return true;
}

void CCRepeatForever::setInnerAction(CCActionInterval* pAction) {
    if (pAction != m_pInnerAction) CCHoldObject(m_pInnerAction, pAction);
}

// Only the tag and the inner action: the duration stays 0, as the
// repeat-forever never has one.
CCObject* CCRepeatForever::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCRepeatForever* copy = ActionCopyTarget<CCRepeatForever>(pZone, made);
    CCAction::copyWithZone(pZone);
    if (m_pInnerAction) copy->initWithAction(CopyOf(m_pInnerAction));
    delete made;
    return copy;
}

void CCRepeatForever::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (m_pInnerAction) m_pInnerAction->startWithTarget(pTarget);
}

void CCRepeatForever::step(float dt) {
    if (!m_pInnerAction) return;
    m_pInnerAction->step(dt);
    if (!m_pInnerAction->isDone()) return;
    // The time beyond the end of this pass belongs to the next one; taken
    // before the restart clears it.
    const float overshoot = m_pInnerAction->getElapsed() - m_pInnerAction->getDuration();
    m_pInnerAction->startWithTarget(m_pTarget);
    m_pInnerAction->step(0.0f);
    m_pInnerAction->step(overshoot);
}

bool CCRepeatForever::isDone() { return false; }

CCActionInterval* CCRepeatForever::reverse() {
    if (!m_pInnerAction) return nullptr;
    return create(m_pInnerAction->reverse());
}

// ------------------------------------------------------------ CCSpawn

CCSpawn::CCSpawn() : m_pOne(nullptr), m_pTwo(nullptr) {}

CCSpawn::~CCSpawn() { ActionPairs::Release(m_pOne, m_pTwo); }

CCSpawn* CCSpawn::createWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2) {
    return Made<CCSpawn>(&CCSpawn::initWithTwoActions, pAction1, pAction2);
}

CCFiniteTimeAction* CCSpawn::create(CCFiniteTimeAction* pAction1, ...) {
    va_list args;
    va_start(args, pAction1);
    CCFiniteTimeAction* result = createWithVariableList(pAction1, args);
    va_end(args);
    return result;
}

CCFiniteTimeAction* CCSpawn::createWithVariableList(CCFiniteTimeAction* pAction1, va_list args) {
    return FoldList<CCSpawn>("CCSpawn", pAction1, args);
}

CCFiniteTimeAction* CCSpawn::create(CCArray* arrayOfActions) { return FoldArray<CCSpawn>("CCSpawn", arrayOfActions); }

bool CCSpawn::initWithTwoActions(CCFiniteTimeAction* pAction1, CCFiniteTimeAction* pAction2) {
    const bool one = Check(pAction1 != nullptr, "pAction1 != NULL", "");
    const bool two = Check(pAction2 != nullptr, "pAction2 != NULL", "");
    if (!one || !two) return false;
    const float d1 = pAction1->getDuration();
    const float d2 = pAction2->getDuration();
    initWithDuration(std::max(d1, d2));
    // Both run over the whole spawn: the shorter one waits out the rest.
    CCFiniteTimeAction* first = pAction1;
    CCFiniteTimeAction* second = pAction2;
    if (d1 > d2) {
        second = CCSequence::createWithTwoActions(pAction2, CCDelayTime::create(d1 - d2));
    } else if (d2 > d1) {
        first = CCSequence::createWithTwoActions(pAction1, CCDelayTime::create(d2 - d1));
    }
    CCHoldObject(m_pOne, first);
    CCHoldObject(m_pTwo, second);
    return true;
}

CCObject* CCSpawn::copyWithZone(CCZone* pZone) { return ActionPairs::Copy(this, ActionPairs::kSpawn, pZone); }

void CCSpawn::startWithTarget(CCNode* pTarget) { ActionPairs::Start(this, pTarget); }

void CCSpawn::stop() { ActionPairs::Stop(this, ActionPairs::kSpawn); }

void CCSpawn::update(float t) { ActionPairs::Update(this, ActionPairs::kSpawn, t); }

CCActionInterval* CCSpawn::reverse() { return ActionPairs::Reverse(this, ActionPairs::kSpawn); }

// ------------------------------------------------------------ CCDelayTime

CCDelayTime* CCDelayTime::create(float d) { return Made<CCDelayTime>(&CCDelayTime::initWithDuration, d); }

CCObject* CCDelayTime::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCDelayTime* copy = ActionCopyTarget<CCDelayTime>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    delete made;
    return copy;
}

void CCDelayTime::update(float t) { (void)t; }

CCActionInterval* CCDelayTime::reverse() { return create(m_fDuration); }

// ------------------------------------------------------------ CCReverseTime

CCReverseTime::CCReverseTime() : m_pOther(nullptr) {}

CCReverseTime::~CCReverseTime() {
    if (m_pOther) m_pOther->release();
}

CCReverseTime* CCReverseTime::create(CCFiniteTimeAction* pAction) {
    return Made<CCReverseTime>(&CCReverseTime::initWithAction, pAction);
}

bool CCReverseTime::initWithAction(CCFiniteTimeAction* pAction) {
    if (!Check(pAction != nullptr, "pAction != NULL", "")) return false;
    if (!Check(pAction != m_pOther, "pAction != m_pOther", "")) return false;
    initWithDuration(pAction->getDuration());
    CCHoldObject(m_pOther, pAction);
    return true;
}

CCObject* CCReverseTime::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCReverseTime* copy = ActionCopyTarget<CCReverseTime>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    if (m_pOther) copy->initWithAction(CopyOf(m_pOther));
    delete made;
    return copy;
}

void CCReverseTime::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (m_pOther) m_pOther->startWithTarget(pTarget);
}

void CCReverseTime::stop() {
    if (m_pOther) m_pOther->stop();
    CCActionInterval::stop();
}

void CCReverseTime::update(float t) {
    if (m_pOther) m_pOther->update(1 - t);
}

CCActionInterval* CCReverseTime::reverse() {
    if (!m_pOther) return nullptr;
    CCFiniteTimeAction* copy = CopyOf(m_pOther);
    CCActionInterval* interval = dynamic_cast<CCActionInterval*>(copy);
    if (!interval)
        CCLog(kLogError, "CCReverseTime::reverse: the action it reverses (%s) is not timed; no reverse",
              typeid(*copy).name());
    return interval;
}

// ------------------------------------------------------------ CCTargetedAction

CCTargetedAction::CCTargetedAction() : m_pAction(nullptr), m_pForcedTarget(nullptr) {}

CCTargetedAction::~CCTargetedAction() {
    if (m_pForcedTarget) m_pForcedTarget->release();
    if (m_pAction) m_pAction->release();
}

CCTargetedAction* CCTargetedAction::create(CCNode* pTarget, CCFiniteTimeAction* pAction) {
    return Made<CCTargetedAction>(&CCTargetedAction::initWithTarget, pTarget, pAction);
}

bool CCTargetedAction::initWithTarget(CCNode* pTarget, CCFiniteTimeAction* pAction) {
    if (!Check(pAction != nullptr, "pAction != NULL", "")) return false;
    initWithDuration(pAction->getDuration());
    setForcedTarget(pTarget);
    CCHoldObject(m_pAction, pAction);
    return true;
}

CCObject* CCTargetedAction::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCTargetedAction* copy = ActionCopyTarget<CCTargetedAction>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    if (m_pAction) copy->initWithTarget(m_pForcedTarget, CopyOf(m_pAction));
    delete made;
    return copy;
}

void CCTargetedAction::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (m_pAction) m_pAction->startWithTarget(m_pForcedTarget);
}

void CCTargetedAction::stop() {
    if (m_pAction) m_pAction->stop();
}

void CCTargetedAction::update(float t) {
    if (m_pAction) m_pAction->update(t);
}

void CCTargetedAction::setForcedTarget(CCNode* pTarget) {
    if (pTarget != m_pForcedTarget) CCHoldObject(m_pForcedTarget, pTarget);
}

}  // namespace kite
