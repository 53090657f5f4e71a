// UserMsgAdapter: one process-wide MsgHandler for the scripts' user
// messages, known to custom decoders under the global name
// REGISTER_TO_LUA_NAME, and sent through the CCNetManager. Like the handler,
// nothing registers it with the script engine. Main thread only.
#pragma once

#include "Classes/Net/MsgHandler.h"
#include "lua.hpp"

class UserMsgAdapter {
public:
    static constexpr const char* REGISTER_TO_LUA_NAME = "UserMsgAdapter";

    // Names the handler's script global REGISTER_TO_LUA_NAME.
    static void Init();
    static void SetRecvMsg(const char* data, int len);
    // (netid) -> whether the handler's message went out as one frame;
    // false without a net id.
    static int Send(lua_State* L);

    static MsgHandler m_message_adapter;
};
