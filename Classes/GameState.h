// GameState: one state of the scripts' game state machine (GameStateMachine.h).
//
// A state has an id (its slot in the machine, 0 to 63) and a name, belongs to
// one sink (a lane of the machine that runs one state at a time) and is a
// plain state, a compose state running one sub state at a time, or a sub
// state of a compose state. The rules of leaving it live on it: its out ids
// and out names list the states that may follow it, its lock keeps it running
// against changes without force, its re-enter flag lets a change to it while
// it runs leave and enter it again.
//
// Its enter, execute and exit callbacks go to one of:
//   kind 1  three Lua functions by handler id, called with the state's name
//           (execute also with the elapsed time) under the debug names
//           "Sys:GameStateEnter", "Sys:GameStateExcute", "Sys:GameStateExit";
//   kind 2  the members "StateEnter", "StateUpdate", "StateQuit" of one Lua
//           table, read raw (a member only reachable through __index is not
//           called) and called like kind 1, without the table;
//   kind 3  a native IGameStateListner.
// A Lua error inside a callback is reported by the Lua engine and the
// transition goes on. The state holds the handler ids and table handle it is
// given, and lets them go when the setting is replaced or the state dies.
//
// A callback may change the machine, destroy this state or destroy the whole
// machine: the state keeps itself retained across its callbacks, and once the
// machine has let it go it calls nothing further (no sub state is entered or
// left after that).
//
// Main thread only; the Lua calls go to the installed script engine, and do
// nothing without a Lua engine installed.
#pragma once

#include <set>
#include <string>

#include "kite/cocoa/CCObject.h"

namespace kite {

class GameState;
class GameStateMachine;

enum StateComposeType {
    kStateNormal = 0,
    kStateSub = 1,
    kStateCompose = 2,
};

// The native receiver of a state's callbacks (kind 3); its four operations
// are its whole table of virtual functions, in this order.
class IGameStateListner {
public:
    virtual void OnStateEnter(GameState* state) = 0;
    virtual void OnStateExit(GameState* state) = 0;
    virtual void OnStateExcute(GameState* state, float dt) = 0;
    // The state no longer calls this listener (its setting was replaced or the
    // state died); the listener may end its own life here.
    virtual void Release() = 0;

protected:
    // Its owner ends it (through Release or otherwise), never a state.
    ~IGameStateListner() {}
};

class GameState : public CCObject {
public:
    // 0xFFFF names no state, sub state or sink.
    static const unsigned short kNone = 0xFFFF;

    GameState(GameStateMachine* machine, unsigned short id, const std::string& name);
    ~GameState() override;

    unsigned short GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    unsigned short GetSinkId() const { return m_sinkId; }
    StateComposeType GetComposeType() const { return m_composeType; }
    // The compose state of a sub state (kNone otherwise).
    unsigned short GetParentId() const { return m_parentId; }
    // Of a compose state: its running sub state and the one before (kNone).
    unsigned short GetCurSubStateId() const { return m_curSubState; }
    unsigned short GetPrevSubStateId() const { return m_prevSubState; }
    const std::set<unsigned short>& GetSubStates() const { return m_subStates; }

    void AddOutStateId(unsigned short id) { m_outIds.insert(id); }
    void RemoveOutStateId(unsigned short id) { m_outIds.erase(id); }
    void AddOutStateName(const std::string& name) { m_outNames.insert(name); }
    void RemoveOutStateName(const std::string& name) { m_outNames.erase(name); }
    // May this state follow the state `from`? Yes when `from` names no state,
    // no when it is in another sink, else when `from` lists this state's id
    // or name among its out states.
    bool CanChangeFromState(unsigned short from) const;

    // A compose state answers the three getters for its current sub state
    // (recursively); without one it gives its own flags, is not locked and
    // may be re-entered.
    void SetActionFlag(unsigned int flags) { m_actionFlag = flags; }
    unsigned int GetActionFlag() const;
    // Sets (true) or clears (false) the bits of the mask.
    void SetSingleActionFlag(unsigned int mask, bool on);
    void SetIsStateLock(bool locked) { m_lock = locked; }
    bool IsStateLock() const;
    void SetStateCanReEnter(bool reEnter) { m_reEnter = reEnter; }
    bool IsStateReEnter() const;

    // Each drops the previous setting first. Handler ids and the table handle
    // become the state's; 0 stands for "no callback" there. A null listener
    // only drops the previous setting (logged).
    void SetCallbackAsMultiFuctions(int enterHandler, int excuteHandler, int exitHandler);
    void SetCallbackAsTable(int tableHandle);
    void SetCallbackAsCListner(IGameStateListner* listener);
    // Lets go of the setting: handler ids and table handle back to the
    // engine, a listener told through Release; the kind becomes 0.
    void ClearCallbackInfo();
    // 0 none, 1 three Lua functions, 2 Lua table, 3 native listener.
    int GetCallbackKind() const { return m_callbackKind; }

    // Called by the machine. Enter runs this state's callback, then enters a
    // compose state's current sub state; Exit leaves the sub state first.
    // A state that is not entered is not left again (a callback that changes
    // the machine from inside an exit cannot leave the same state twice).
    void Enter();
    void Excute(float dt);
    void Exit();

    // Of a compose state: has the machine destroy every sub state (without
    // callbacks unless one is running), then empties the set.
    void DestroyAllSubStates();

private:
    friend class GameStateMachine;
    enum Event { kEnterEvent, kExcuteEvent, kExitEvent };

    void RunCallback(Event event, float dt);
    // The running sub state of a compose state, while the machine holds it.
    GameState* CurrentSubState() const;

    unsigned short m_id;
    std::string m_name;
    GameStateMachine* m_machine;  // null once the machine let this state go
    unsigned short m_sinkId = kNone;
    StateComposeType m_composeType = kStateNormal;
    std::set<unsigned short> m_outIds;
    std::set<std::string> m_outNames;
    std::set<unsigned short> m_subStates;
    unsigned short m_curSubState = kNone;
    unsigned short m_prevSubState = kNone;
    unsigned short m_parentId = kNone;
    IGameStateListner* m_listener = nullptr;
    unsigned int m_actionFlag = 0xFFFFFFFFu;
    bool m_reEnter = false;
    bool m_lock = false;
    int m_callbackKind = 0;
    int m_tableHandle = 0;
    int m_enterHandler = 0;
    int m_excuteHandler = 0;
    int m_exitHandler = 0;
    // Between Enter and Exit.
    bool m_entered = false;
    // Set while the machine destroys the state, so that a callback asking
    // for the same destruction again does nothing.
    bool m_destroying = false;
};

}  // namespace kite
