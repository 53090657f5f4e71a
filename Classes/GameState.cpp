/*
 * Implements one state of the game state machine: its transition rules, its flags, and one
 * callback setting that sends enter, execute and exit events to three Lua handlers, to members of
 * a Lua table, or to a native listener. The machine drives it through Enter, Excute and Exit. A
 * compose state passes each of these on to the sub state it holds as current, entering that sub
 * state after its own callback and leaving it before its own. CurrentSubState returns null once
 * the machine has let the state go, so a callback that destroys the state or the machine cuts the
 * rest of the step short.
 */
#include "Classes/GameState.h"

#include "Classes/GameStateMachine.h"
#include "Classes/ScriptCallback.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

struct EventNames {
    const char* debugName;
    const char* member;
    const char* format;
};

// Indexed by Event, so the rows follow kEnterEvent, kExcuteEvent, kExitEvent; format "s" passes
// the state's name, "sd" the name and the elapsed time.
const EventNames kEventNames[] = {
    {"Sys:GameStateEnter", "StateEnter", "s"},
    {"Sys:GameStateExcute", "StateUpdate", "sd"},
    {"Sys:GameStateExit", "StateQuit", "s"},
};

}  // namespace

GameState::GameState(GameStateMachine* machine, unsigned short id, const std::string& name)
    : m_id(id), m_name(name), m_machine(machine) {}

GameState::~GameState() { ClearCallbackInfo(); }

GameState* GameState::CurrentSubState() const {
    if (!m_machine || m_composeType != kStateCompose || m_curSubState == kNone) return nullptr;
    GameState* sub = m_machine->FindState(m_curSubState);
    // The parent check keeps a freed id, now held by an unrelated state, from being treated as
    // this state's sub state.
    return sub && sub->m_parentId == m_id ? sub : nullptr;
}

bool GameState::CanChangeFromState(unsigned short from) const {
    const GameState* left = m_machine ? m_machine->FindState(from) : nullptr;
    // With no running state, or a freed id, any state may follow.
    if (!left) return true;
    if (left->m_sinkId != m_sinkId) return false;
    return left->m_outIds.count(m_id) != 0 || left->m_outNames.count(m_name) != 0;
}

unsigned int GameState::GetActionFlag() const {
    if (m_composeType == kStateCompose) {
        if (const GameState* sub = CurrentSubState()) return sub->GetActionFlag();
    }
    return m_actionFlag;
}

void GameState::SetSingleActionFlag(unsigned int mask, bool on) {
    // For example, flags 0xFFFFFFFF with mask 0x4 turned off give 0xFFFFFFFB.
    if (on) m_actionFlag |= mask;
    else m_actionFlag &= ~mask;
}

bool GameState::IsStateLock() const {
    if (m_composeType == kStateCompose) {
        const GameState* sub = CurrentSubState();
        return sub ? sub->IsStateLock() : false;
    }
    return m_lock;
}

bool GameState::IsStateReEnter() const {
    if (m_composeType == kStateCompose) {
        const GameState* sub = CurrentSubState();
        return sub ? sub->IsStateReEnter() : true;
    }
    return m_reEnter;
}

void GameState::SetCallbackAsMultiFuctions(int enterHandler, int excuteHandler, int exitHandler) {
    ClearCallbackInfo();
    m_enterHandler = enterHandler;
    m_excuteHandler = excuteHandler;
    m_exitHandler = exitHandler;
    m_callbackKind = 1;
}

void GameState::SetCallbackAsTable(int tableHandle) {
    ClearCallbackInfo();
    m_tableHandle = tableHandle;
    m_callbackKind = 2;
}

void GameState::SetCallbackAsCListner(IGameStateListner* listener) {
    ClearCallbackInfo();
    // The old setting is already dropped, so the kind stays 0.
    if (!listener) {
        CCLog(kLogWarning, "GameState::SetCallbackAsCListner: null listener for state %u '%s'",
              m_id, m_name.c_str());
        return;
    }
    m_listener = listener;
    m_callbackKind = 3;
}

void GameState::ClearCallbackInfo() {
    // The fields are cleared before anything is called: a listener told of
    // its release may set a new callback on this state.
    const int kind = m_callbackKind;
    m_callbackKind = 0;
    if (kind == 1) {
        const int handlers[] = {m_enterHandler, m_excuteHandler, m_exitHandler};
        m_enterHandler = m_excuteHandler = m_exitHandler = 0;
        for (int handler : handlers) RemoveScriptHandler(handler);
    } else if (kind == 2) {
        const int table = m_tableHandle;
        m_tableHandle = 0;
        RemoveScriptTable(table);
    } else if (kind == 3) {
        IGameStateListner* listener = m_listener;
        m_listener = nullptr;
        listener->Release();
    }
}

void GameState::RunCallback(Event event, float dt) {
    const EventNames& names = kEventNames[event];
    // Passed as a double to match the 'd' in the format.
    const double time = dt;
    switch (m_callbackKind) {
    case 1: {
        // Same order as Event, so handlers[event] picks the matching handler.
        const int handlers[] = {m_enterHandler, m_excuteHandler, m_exitHandler};
        if (event == kExcuteEvent)
            CallScriptFunction(handlers[event], names.debugName, names.format, m_name.c_str(), time);
        else CallScriptFunction(handlers[event], names.debugName, names.format, m_name.c_str());
        break;
    }
    case 2:
        if (event == kExcuteEvent)
            CallScriptTableMember(m_tableHandle, names.member, names.debugName, names.format,
                                  m_name.c_str(), time);
        else CallScriptTableMember(m_tableHandle, names.member, names.debugName, names.format,
                                   m_name.c_str());
        break;
    case 3:
        if (event == kEnterEvent) m_listener->OnStateEnter(this);
        else if (event == kExcuteEvent) m_listener->OnStateExcute(this, dt);
        else m_listener->OnStateExit(this);
        break;
    default:
        break;
    }
}

// Each of the three keeps the state alive across its callbacks: a callback
// may have the machine destroy it, and the rest of the step still reads it.

void GameState::Enter() {
    retain();
    // Set before the callback, so an enter callback that changes the machine can still have this
    // state left.
    m_entered = true;
    RunCallback(kEnterEvent, 0.0f);
    // Read after the callback, which may have changed the current sub state or detached this
    // state.
    if (GameState* sub = CurrentSubState()) sub->Enter();
    release();
}

void GameState::Excute(float dt) {
    retain();
    RunCallback(kExcuteEvent, dt);
    if (GameState* sub = CurrentSubState()) sub->Excute(dt);
    release();
}

void GameState::Exit() {
    if (!m_entered) return;
    // Cleared before any callback, so a nested Exit stops at the check above.
    m_entered = false;
    retain();
    // The sub state is left before its parent's own exit callback runs.
    if (GameState* sub = CurrentSubState()) sub->Exit();
    RunCallback(kExitEvent, 0.0f);
    release();
}

void GameState::DestroyAllSubStates() {
    if (m_composeType != kStateCompose) return;
    // Each destroy takes its id out of the set being walked.
    const std::set<unsigned short> subStates = m_subStates;
    for (unsigned short id : subStates) {
        // A callback may destroy the machine, which detaches this state.
        if (!m_machine) break;
        m_machine->DestroyState(id);
    }
    m_subStates.clear();
}

}  // namespace kite
