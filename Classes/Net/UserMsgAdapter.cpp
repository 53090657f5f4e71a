/*
 * Connects the scripts' user messages to the network: received bytes go into one process-wide
 * MsgHandler, and Send takes that handler's pending message and sends it as one frame on the given
 * connection.
 */
#include "Classes/Net/UserMsgAdapter.h"

#include <cstdint>

#include "Classes/Network/CCNetManager.h"
#include "scripting/lua/kite_support/LuaConvert.h"

MsgHandler UserMsgAdapter::m_message_adapter;

void UserMsgAdapter::Init() { m_message_adapter.SetRegisterLuaName(REGISTER_TO_LUA_NAME); }

void UserMsgAdapter::SetRecvMsg(const char* data, int len) { m_message_adapter.SetRecvMsg(data, len); }

int UserMsgAdapter::Send(lua_State* L) {
    if (lua_type(L, 1) != LUA_TNUMBER) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // Wrapped to 32 bits, so that -1 names no connection.
    const unsigned int netid = static_cast<uint32_t>(kite::LuaNumberTo<int64_t>(lua_tonumber(L, 1)));
    const char* data = nullptr;
    int len = 0;
    m_message_adapter.GetToSend(&data, &len);
    // sharedNetManager makes the manager when none exists yet, so Send needs no earlier setup
    // call; the handler's bytes are passed on as they are.
    const bool sent = kite::CCNetManager::sharedNetManager()->Send(netid, data, static_cast<unsigned int>(len));
    lua_pushboolean(L, sent);
    return 1;
}
