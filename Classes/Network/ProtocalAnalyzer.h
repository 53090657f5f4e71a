// ProtocalAnalyzer: the game-layer callback that turns network events into
// calls of the scripts' global handlers, with the received message in the
// Protocal read buffer for the duration of the OnNetRecv call:
//
//   OnNetRecv(type)                      "i"    a message is in the buffer
//   OnHandleSceneChange(value) -> value  "I>I"  around a scene wrapper's inner
//   OnNetAsyncConnected(ok, handle, id)  "biI"  an asynchronous connect ended
//   OnNetDisconnect(id)                  "I"    a connection or listener closed
//
// A game message is a 32-bit type and its payload. A message whose type is
// the configured scene-protocol type wraps another one:
//
//   0       4            8                12           16
//   | type  | scene value | inner length L | inner type | inner payload (L-4) |
//
// Bodies under 4 or over 131,072 bytes are dropped without a word; a wrapper
// whose inner message does not lie within its body is dropped with a log line
// and calls no script. The net id of a message is not passed on.
//
// Main thread only (the network manager's Update).
#pragma once

#include "enginesrc/ienginenetcallback.h"
#include "lua.hpp"

class ProtocalAnalyzer : public IEngineNetCallback {
public:
    // The default Lua engine's state; registers Protocal there and reads the
    // scene-protocol type from ConfigTable.ScriptModule.scene_protocal
    // (0 when the configuration has none).
    void Init();

    void OnAccept(unsigned short, unsigned int, unsigned int, unsigned short) override {}
    void OnRecv(unsigned int netid, const char* data, int len) override;
    void OnDisconnect(unsigned int netid) override;
    void OnConnect(bool ok, int handle, unsigned int netid, unsigned int ip, unsigned short port) override;

    int GetSceneProtocal() const { return m_sceneProtocal; }

private:
    lua_State* m_state = nullptr;
    int m_sceneProtocal = 0;
};
