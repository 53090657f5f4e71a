/*
 * Keeps states and sinks in fixed arrays indexed by id, with sets of free ids from which
 * name-based creation takes the lowest. Each sink runs at most one top-level state (runState); a
 * compose state also records its current and previous sub state. ChangeState and ChangeStateForce
 * go through Change, which asks MayChange and then calls ReEnter, SwitchSinkTo or SwitchSubStateTo
 * to run Exit and Enter. Those callbacks may change the machine, destroy states or destroy the
 * machine. So the change paths copy the shared m_alive flag, retain the states they touch and
 * count changes per sink, and a change made inside a callback wins over the one that ran it.
 */
#include "Classes/GameStateMachine.h"

#include <cstdio>

namespace kite {

namespace {

// Keeps a state alive for the rest of an operation whose callbacks may have
// the machine destroy it.
class Retained {
public:
    // A null state is allowed and holds nothing.
    explicit Retained(GameState* state) : m_state(state) {
        if (m_state) m_state->retain();
    }
    ~Retained() {
        if (m_state) m_state->release();
    }
    // Not copyable, so each retain is matched by exactly one release.
    Retained(const Retained&) = delete;
    Retained& operator=(const Retained&) = delete;

private:
    GameState* m_state;
};

// For example, "_def_state_%d" with 7 gives "_def_state_7"; snprintf truncates to the 32-byte
// buffer.
std::string DefaultName(const char* format, unsigned short id) {
    char name[32];
    std::snprintf(name, sizeof name, format, id);
    return name;
}

}  // namespace

// Operations keep a copy of m_alive, so after a callback they can tell that the machine has been
// destroyed.
GameStateMachine::GameStateMachine() : m_alive(std::make_shared<bool>(true)) {
    for (unsigned short id = 0; id < kMaxStates; ++id) m_freeStateIds.insert(id);
    for (unsigned short id = 0; id < kMaxSinks; ++id) m_freeSinkIds.insert(id);
}

GameStateMachine::~GameStateMachine() {
    *m_alive = false;
    for (GameStateSink*& sink : m_sinks) {
        // Sinks are deleted without exit callbacks for their running states.
        delete sink;
        sink = nullptr;
    }
    for (GameState*& state : m_states) {
        if (!state) continue;
        // Detached first: a state still inside one of its callbacks outlives
        // the machine and must not reach back into it.
        GameState* dying = state;
        state = nullptr;
        dying->m_machine = nullptr;
        // Drops the machine's reference; a state retained by a running callback lives on,
        // detached.
        dying->release();
    }
}

// ---- sinks ----

bool GameStateMachine::CreateSink(unsigned short sinkId) {
    // Refuses an id past the array or one already taken.
    if (sinkId >= kMaxSinks || m_sinks[sinkId]) return false;
    GameStateSink* sink = new GameStateSink();
    sink->id = sinkId;
    sink->name = DefaultName("_def_sink_%d", sinkId);
    m_sinks[sinkId] = sink;
    m_freeSinkIds.erase(sinkId);
    return true;
}

bool GameStateMachine::CreateSink(const std::string& name) {
    if (m_freeSinkIds.empty()) return false;
    // Takes the lowest free id; the default name is then replaced by the given one.
    const unsigned short sinkId = *m_freeSinkIds.begin();
    if (!CreateSink(sinkId)) return false;
    m_sinks[sinkId]->name = name;
    return true;
}

GameStateMachine::GameStateSink* GameStateMachine::FindSink(unsigned short sinkId) const {
    // An id past the array gives null.
    return sinkId < kMaxSinks ? m_sinks[sinkId] : nullptr;
}

GameStateMachine::GameStateSink* GameStateMachine::FindSink(const std::string& name) const {
    return FindSink(GetSinkIdFromName(name));
}

// ---- states ----

unsigned short GameStateMachine::LowestFreeStateId() const {
    return m_freeStateIds.empty() ? kNone : *m_freeStateIds.begin();
}

GameState* GameStateMachine::CreateState(unsigned short stateId, unsigned short sinkId,
                                         StateComposeType type, unsigned short parentId,
                                         const std::string* name) {
    if (stateId >= kMaxStates || m_states[stateId]) return nullptr;
    GameStateSink* sink = FindSink(sinkId);
    if (!sink) return nullptr;
    GameState* parent = nullptr;
    // A sub state needs an existing compose parent in the same sink.
    if (type == kStateSub) {
        parent = FindState(parentId);
        if (!parent || parent->m_composeType != kStateCompose || parent->m_sinkId != sinkId)
            return nullptr;
    }
    GameState* state =
        new GameState(this, stateId, name ? *name : DefaultName("_def_state_%d", stateId));
    // A sub state is listed only in its parent's set, and a top-level state only in its sink's.
    if (parent) {
        state->m_parentId = parentId;
        parent->m_subStates.insert(stateId);
    } else {
        sink->states.insert(stateId);
    }
    state->m_sinkId = sinkId;
    state->m_composeType = type;
    m_states[stateId] = state;
    // Slot and free-id set change together; DestroyState undoes both.
    m_freeStateIds.erase(stateId);
    return state;
}

GameState* GameStateMachine::CreateNormalState(unsigned short stateId, unsigned short sinkId) {
    return CreateState(stateId, sinkId, kStateNormal, kNone, nullptr);
}

GameState* GameStateMachine::CreateComposeState(unsigned short stateId, unsigned short sinkId) {
    return CreateState(stateId, sinkId, kStateCompose, kNone, nullptr);
}

GameState* GameStateMachine::CreateSubState(unsigned short stateId, unsigned short sinkId,
                                            unsigned short parentId) {
    return CreateState(stateId, sinkId, kStateSub, parentId, nullptr);
}

GameState* GameStateMachine::CreateNormalState(const std::string& name,
                                               const std::string& sinkName) {
    // Names are not checked for duplicates; lookups by name find the lowest id that has the name.
    return CreateState(LowestFreeStateId(), GetSinkIdFromName(sinkName), kStateNormal, kNone,
                       &name);
}

GameState* GameStateMachine::CreateComposeState(const std::string& name,
                                                const std::string& sinkName) {
    return CreateState(LowestFreeStateId(), GetSinkIdFromName(sinkName), kStateCompose, kNone,
                       &name);
}

GameState* GameStateMachine::CreateSubState(const std::string& name, const std::string& sinkName,
                                            const std::string& parentName) {
    return CreateState(LowestFreeStateId(), GetSinkIdFromName(sinkName), kStateSub,
                       GetStateIdFromName(parentName), &name);
}

GameState* GameStateMachine::FindState(unsigned short stateId) const {
    return stateId < kMaxStates ? m_states[stateId] : nullptr;
}

GameState* GameStateMachine::FindState(const std::string& name) const {
    return FindState(GetStateIdFromName(name));
}

void GameStateMachine::DestroyState(unsigned short stateId) {
    GameState* state = FindState(stateId);
    // A callback of this very destruction may ask for it again.
    if (!state || state->m_destroying) return;
    // Copied before any callback, since the machine may be gone when Exit returns.
    std::shared_ptr<bool> alive = m_alive;
    Retained hold(state);
    state->m_destroying = true;

    GameStateSink* sink = FindSink(state->m_sinkId);
    if (sink) sink->states.erase(stateId);
    // Taken before Exit, whose callbacks may move the sink on.
    const bool ran = IsInState(stateId);
    // Exit callbacks run while the state still has its slot and its machine.
    if (ran) state->Exit();
    // The machine died in a callback: the hold releases the state and nothing else is touched.
    if (!*alive) return;

    if (state->m_composeType == kStateSub) {
        // The parent forgets the state wherever it names it, whether or not
        // it ran: a parent that was left keeps its current sub state, and a
        // freed id handed to a new state would have the parent enter that
        // unrelated state next time.
        if (GameState* parent = FindState(state->m_parentId)) {
            if (ran || parent->m_curSubState == stateId) parent->m_curSubState = kNone;
            // For example, with the parent's current sub state 5 and previous 3, destroying sub
            // state 3 that did not run leaves current at 5 and sets previous to kNone.
            if (ran || parent->m_prevSubState == stateId) parent->m_prevSubState = kNone;
            parent->m_subStates.erase(stateId);
        }
    } else {
        // Looked at now rather than before the exit: an exit callback may
        // already have moved the sink on to another state.
        if (sink && sink->runState == stateId) sink->runState = sink->prevState = kNone;
        // Returns at once unless the state is a compose state; each sub state goes through
        // DestroyState, with exit callbacks for one that runs.
        state->DestroyAllSubStates();
        if (!*alive) return;
    }

    m_states[stateId] = nullptr;
    m_freeStateIds.insert(stateId);
    // Detached here; the hold keeps the object alive until this call returns.
    state->m_machine = nullptr;
    state->release();
}

void GameStateMachine::DestroyState(const std::string& name) {
    DestroyState(GetStateIdFromName(name));
}

// ---- changes ----

bool GameStateMachine::IsInState(unsigned short stateId) const {
    const GameState* state = FindState(stateId);
    const GameStateSink* sink = state ? FindSink(state->m_sinkId) : nullptr;
    if (!sink) return false;
    if (state->m_composeType == kStateSub) {
        const GameState* parent = FindState(state->m_parentId);
        // A sub state runs only while its parent runs in the sink and names it as current; for
        // example, runState 2 with state 2's current sub state 5 makes state 5 count as in state.
        return parent && sink->runState == parent->m_id && parent->m_curSubState == stateId;
    }
    return sink->runState == stateId;
}

bool GameStateMachine::IsInState(const std::string& name) const {
    return IsInState(GetStateIdFromName(name));
}

bool GameStateMachine::MayChange(GameState* target, bool force, ChangeMode mode) const {
    // A state on its way out (a callback of its destruction asking) is no
    // target any more.
    if (target->m_destroying) return false;
    // A running target may only be re-entered, in every mode and with or without force.
    if (IsInState(target->m_id)) return target->IsStateReEnter();
    const GameStateSink* sink = FindSink(target->m_sinkId);
    if (!sink) return false;
    const GameState* parent = nullptr;
    if (target->m_composeType == kStateSub) {
        parent = FindState(target->m_parentId);
        if (!parent || parent->m_destroying) return false;
    }
    // Forced mode skips the lock and the out-state rules.
    if (mode == kForced) return true;
    const GameState* running = FindState(sink->runState);
    // Force alone skips only the running state's lock; for a compose state that is its sub state's
    // lock.
    if (running && running->IsStateLock() && !force) return false;
    if (!parent) return target->CanChangeFromState(sink->runState);
    // The parent runs, so the target must be allowed to follow the parent's current sub state.
    if (IsInState(parent->m_id)) return target->CanChangeFromState(parent->m_curSubState);
    // The parent does not run, so the parent must be allowed to follow the sink's running state,
    // and the target is entered as its sub state.
    return parent->CanChangeFromState(sink->runState);
}

bool GameStateMachine::Change(unsigned short stateId, bool force, ChangeMode mode) {
    GameState* target = FindState(stateId);
    if (!target || !MayChange(target, force, mode)) return false;
    if (IsInState(stateId)) return ReEnter(target);
    GameStateSink* sink = FindSink(target->m_sinkId);
    if (target->m_composeType != kStateSub) return SwitchSinkTo(sink, target);
    GameState* parent = FindState(target->m_parentId);
    if (IsInState(parent->m_id)) return SwitchSubStateTo(parent, target);
    // The target becomes the parent's current sub state before the switch, so entering the parent
    // also enters it.
    parent->m_prevSubState = parent->m_curSubState;
    parent->m_curSubState = stateId;
    return SwitchSinkTo(sink, parent);
}

bool GameStateMachine::ReEnter(GameState* target) {
    std::shared_ptr<bool> alive = m_alive;
    Retained hold(target);
    GameStateSink* sink = FindSink(target->m_sinkId);
    // Counts this change; a callback that makes another change raises the count.
    const unsigned int change = ++sink->changes;
    target->Exit();
    // There is no enter when the machine died, when a callback made another change, or when the
    // target was destroyed.
    if (!*alive || sink->changes != change || target->m_machine != this) return false;
    target->Enter();
    return true;
}

bool GameStateMachine::SwitchSinkTo(GameStateSink* sink, GameState* target) {
    std::shared_ptr<bool> alive = m_alive;
    Retained holdTarget(target);
    GameState* left = FindState(sink->runState);
    Retained holdLeft(left);
    const unsigned int change = ++sink->changes;

    if (left) left->Exit();
    if (!*alive) return false;
    // A change made by a callback has the last word.
    if (sink->changes != change) return false;
    // A target destroyed by the exit callback is not entered.
    if (target->m_machine == this) target->Enter();
    if (!*alive) return false;
    if (sink->changes != change) {
        // Entered, then overtaken by a change from its own callbacks: it
        // does not stay entered while another state runs.
        if (target->m_machine == this && !IsInState(target->m_id)) target->Exit();
        return false;
    }
    sink->prevState = sink->runState;
    // The state left stays left even when a callback destroyed the target.
    const bool entered = target->m_machine == this;
    // For example, a target destroyed by its own enter callback leaves runState at kNone and
    // returns false.
    sink->runState = entered ? target->m_id : kNone;
    return entered;
}

bool GameStateMachine::SwitchSubStateTo(GameState* parent, GameState* target) {
    std::shared_ptr<bool> alive = m_alive;
    Retained holdParent(parent);
    Retained holdTarget(target);
    GameStateSink* sink = FindSink(parent->m_sinkId);
    GameState* left = FindState(parent->m_curSubState);
    Retained holdLeft(left);
    const unsigned int change = ++sink->changes;

    if (left) left->Exit();
    if (!*alive) return false;
    // Stops when a callback changed the sink again or destroyed the parent.
    if (sink->changes != change || parent->m_machine != this) return false;
    // The current sub state still names the one left while the target enters, and is replaced only
    // afterwards.
    parent->m_prevSubState = parent->m_curSubState;
    if (target->m_machine == this) target->Enter();
    if (!*alive) return false;
    if (parent->m_machine != this) return false;
    if (sink->changes != change) {
        if (target->m_machine == this && !IsInState(target->m_id)) target->Exit();
        return false;
    }
    const bool entered = target->m_machine == this;
    parent->m_curSubState = entered ? target->m_id : kNone;
    return entered;
}

bool GameStateMachine::ChangeState(unsigned short stateId, bool force) {
    return Change(stateId, force, kRuled);
}

bool GameStateMachine::ChangeState(const std::string& name, bool force) {
    return Change(GetStateIdFromName(name), force, kRuled);
}

bool GameStateMachine::ChangeStateTest(unsigned short stateId, bool force) const {
    GameState* target = FindState(stateId);
    // Runs the checks of a ruled change without calling any callback.
    return target && MayChange(target, force, kRuled);
}

bool GameStateMachine::ChangeStateTest(const std::string& name, bool force) const {
    return ChangeStateTest(GetStateIdFromName(name), force);
}

bool GameStateMachine::ChangeStateForce(unsigned short stateId) {
    return Change(stateId, true, kForced);
}

bool GameStateMachine::ChangeStateForce(const std::string& name) {
    return Change(GetStateIdFromName(name), true, kForced);
}

unsigned short GameStateMachine::GetSinkRunState(unsigned short sinkId) const {
    const GameStateSink* sink = FindSink(sinkId);
    return sink ? sink->runState : kNone;
}

std::string GameStateMachine::GetSinkRunState(const std::string& sinkName) const {
    return GetStateNameFromId(GetSinkRunState(GetSinkIdFromName(sinkName)));
}

void GameStateMachine::SinkToNullState(unsigned short sinkId) {
    GameStateSink* sink = FindSink(sinkId);
    if (!sink) return;
    std::shared_ptr<bool> alive = m_alive;
    // prevState records the state left before its exit runs; runState is cleared only if no
    // callback made another change.
    const unsigned int change = ++sink->changes;
    sink->prevState = sink->runState;
    GameState* left = FindState(sink->runState);
    Retained hold(left);
    if (left) left->Exit();
    if (!*alive || sink->changes != change) return;
    sink->runState = kNone;
}

void GameStateMachine::SinkToNullState(const std::string& sinkName) {
    SinkToNullState(GetSinkIdFromName(sinkName));
}

// ---- names ----

std::string GameStateMachine::GetStateNameFromId(unsigned short stateId) const {
    const GameState* state = FindState(stateId);
    // Empty for an unknown id.
    return state ? state->m_name : std::string();
}

std::string GameStateMachine::GetSinkNameFromId(unsigned short sinkId) const {
    const GameStateSink* sink = FindSink(sinkId);
    return sink ? sink->name : std::string();
}

unsigned short GameStateMachine::GetStateIdFromName(const std::string& name) const {
    // Linear scan; the lowest id with the name wins, and kNone is returned if no state has it.
    for (unsigned short id = 0; id < kMaxStates; ++id)
        if (m_states[id] && m_states[id]->m_name == name) return id;
    return kNone;
}

unsigned short GameStateMachine::GetSinkIdFromName(const std::string& name) const {
    for (unsigned short id = 0; id < kMaxSinks; ++id)
        if (m_sinks[id] && m_sinks[id]->name == name) return id;
    return kNone;
}

// ---- frame ----

void GameStateMachine::Update(float dt) {
    std::shared_ptr<bool> alive = m_alive;
    // Each sink's running state runs once per call, in sink id order; compose states pass the call
    // on to their sub state.
    for (unsigned short id = 0; id < kMaxSinks; ++id) {
        const GameStateSink* sink = m_sinks[id];
        GameState* running = sink ? FindState(sink->runState) : nullptr;
        if (!running) continue;
        running->Excute(dt);
        // Stops when a callback destroyed the machine.
        if (!*alive) return;
    }
}

}  // namespace kite
