// GameStateMachine: the game states of the scripts, in up to 16 sinks.
//
// A sink is an independent lane that runs at most one state at a time; the
// machine holds up to 64 states (GameState.h), addressed by id or by name.
// Scripts create sinks and states, set the states' out lists and flags, and
// ask for changes:
//   ChangeState       honours the running state's lock (unless forced) and
//                     the out lists of the state being left;
//   ChangeStateTest   answers what ChangeState would, changing and calling
//                     nothing;
//   ChangeStateForce  ignores lock and out lists.
// Changing to the running state needs its re-enter flag in all three. A
// compose state runs one sub state at a time inside its sink: changing to a
// sub state of a compose state that is not running enters the compose state
// and then the sub state. `Update` executes every sink's running state in
// sink-id order.
//
// Ids: state ids 0 to 63 and sink ids 0 to 15; 0xFFFF names none. The
// by-name creates take the lowest free id; a sink id is never handed out
// again, a destroyed state's id is. Default names are "_def_state_<id>" and
// "_def_sink_<id>"; a lookup by name takes the first match in id order, and
// an unknown name behaves as an unknown id. Failures answer false, null,
// 0xFFFF or an empty name, or do nothing.
//
// Re-entry: callbacks run inside these operations and may change states,
// destroy states or delete the machine. A sink records its new running state
// after the enter callbacks; a change asked for from inside those callbacks
// wins: the outer change then records nothing and leaves its own target
// again if it is no longer running. Deleting the machine from a callback
// stops the operation under way at that callback.
//
// Not reference counted: the scripts own it. Main thread only.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "Classes/GameState.h"

namespace kite {

class GameStateMachine {
public:
    static const unsigned short kNone = 0xFFFF;
    static const unsigned short kMaxSinks = 16;
    static const unsigned short kMaxStates = 64;

    struct GameStateSink {
        unsigned short id = kNone;
        std::string name;
        unsigned short runState = kNone;
        unsigned short prevState = kNone;
        // Normal and compose states of the sink; sub states are listed in
        // their compose state.
        std::set<unsigned short> states;
        // Counts the changes that reached their callbacks, so that a change
        // sees whether a callback made another one meanwhile.
        unsigned int changes = 0;
    };

    GameStateMachine();
    // Deletes the sinks, then the states, without exit callbacks.
    ~GameStateMachine();
    GameStateMachine(const GameStateMachine&) = delete;
    GameStateMachine& operator=(const GameStateMachine&) = delete;

    bool CreateSink(unsigned short sinkId);
    bool CreateSink(const std::string& name);
    GameStateSink* FindSink(unsigned short sinkId) const;
    GameStateSink* FindSink(const std::string& name) const;

    GameState* CreateNormalState(unsigned short stateId, unsigned short sinkId);
    GameState* CreateNormalState(const std::string& name, const std::string& sinkName);
    GameState* CreateComposeState(unsigned short stateId, unsigned short sinkId);
    GameState* CreateComposeState(const std::string& name, const std::string& sinkName);
    GameState* CreateSubState(unsigned short stateId, unsigned short sinkId,
                              unsigned short parentId);
    GameState* CreateSubState(const std::string& name, const std::string& sinkName,
                              const std::string& parentName);

    // Leaves the state when it runs; a compose state's sub states go with it
    // without callbacks.
    void DestroyState(unsigned short stateId);
    void DestroyState(const std::string& name);

    bool ChangeState(unsigned short stateId, bool force);
    bool ChangeState(const std::string& name, bool force);
    bool ChangeStateTest(unsigned short stateId, bool force) const;
    bool ChangeStateTest(const std::string& name, bool force) const;
    bool ChangeStateForce(unsigned short stateId);
    bool ChangeStateForce(const std::string& name);

    // A sub state runs when its compose state runs with it as current.
    bool IsInState(unsigned short stateId) const;
    bool IsInState(const std::string& name) const;
    GameState* FindState(unsigned short stateId) const;
    GameState* FindState(const std::string& name) const;

    unsigned short GetSinkRunState(unsigned short sinkId) const;
    // The running state's name; empty when none.
    std::string GetSinkRunState(const std::string& sinkName) const;
    // Leaves the running state; the sink then runs nothing.
    void SinkToNullState(unsigned short sinkId);
    void SinkToNullState(const std::string& sinkName);

    std::string GetStateNameFromId(unsigned short stateId) const;
    std::string GetSinkNameFromId(unsigned short sinkId) const;
    unsigned short GetStateIdFromName(const std::string& name) const;
    unsigned short GetSinkIdFromName(const std::string& name) const;

    unsigned int GetCurActionFlag() const { return 0xFFFFFFFFu; }

    void Update(float dt);

private:
    enum ChangeMode { kRuled, kForced };

    GameState* CreateState(unsigned short stateId, unsigned short sinkId,
                           StateComposeType type, unsigned short parentId,
                           const std::string* name);
    unsigned short LowestFreeStateId() const;
    bool Change(unsigned short stateId, bool force, ChangeMode mode);
    // The checks of a change in their order; true when it may go ahead.
    bool MayChange(GameState* target, bool force, ChangeMode mode) const;
    bool ReEnter(GameState* target);
    // The sink's running state, or the compose parent's current sub state,
    // is left for `target` (already found allowed).
    bool SwitchSinkTo(GameStateSink* sink, GameState* target);
    bool SwitchSubStateTo(GameState* parent, GameState* target);

    GameStateSink* m_sinks[kMaxSinks] = {};
    GameState* m_states[kMaxStates] = {};
    std::set<unsigned short> m_freeStateIds;
    std::set<unsigned short> m_freeSinkIds;
    // False once the machine is deleted; operations under way hold a copy
    // and stop at the first callback after which it turned false.
    std::shared_ptr<bool> m_alive;
};

}  // namespace kite
