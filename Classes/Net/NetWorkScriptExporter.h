// NetWorkScriptExporter: the Lua table `Protocal`, through which the game's
// scripts read the message being delivered and build the next one to send.
//
// One read buffer holds the payload of the received message (the analyser
// fills it just before it calls the script's OnNetRecv); one write buffer
// holds the outgoing body. Fields are raw little-endian values at consecutive
// positions, without padding; strings are fixed-width fields:
//
//   received body   | type (4) | payload ........................ |
//                               ^ g_read_msg, read from g_cur_read_length
//   g_write_msg_buff | type (4) | fields written (g_cur_write_length) |
//                               ^ g_write_msg
//
// Format letters: c C h H i I l L (8/16/32/64-bit, lower case signed),
// f d (single, double), sN (string in an N-byte field), F (a voice clip: a
// 32-bit length n, then n bytes, kept as a file in the cache folder).
//
// Reads past the payload give 0 or "" and never touch bytes beyond it; a
// field that would pass the write limit is skipped silently. Values reach Lua
// as doubles, so 64-bit values above 2^53 lose precision.
//
// Main thread only: the buffers are shared by all connections, so a message
// is read inside its OnNetRecv call and written between WriteBegin and Send.
#pragma once

#include <cstdint>

#include "lua.hpp"

class NetworkManager;

// Size of the read buffer and of the write buffer's field area.
constexpr int MAX_MSG_LENGTH = 131072;

extern char g_read_msg[MAX_MSG_LENGTH];
extern int32_t g_read_msg_type;
extern int32_t g_read_msg_length;
extern int32_t g_cur_read_length;
extern char g_write_msg_buff[4 + MAX_MSG_LENGTH];
extern char* const g_write_msg;
extern int32_t g_write_msg_type;
extern int32_t g_cur_write_length;
extern int32_t g_gs_id;
extern char g_next_file_name[256];
// The manager Send goes through; null until Init, and again once the
// manager it names is destroyed.
extern NetworkManager* g_network_module;

class NetWorkScriptExporter {
public:
    // While no manager is taken: takes the network manager singleton and
    // registers the table "Protocal" in L. Later calls do nothing.
    static void Init(lua_State* L);
    // Forgets the manager (it is being destroyed): Send prints "not init yet"
    // until the next Init takes a new one and registers the table again.
    static void Reset();
    // Puts one received message in the read buffer and rewinds the read
    // position. 0 <= length <= MAX_MSG_LENGTH.
    static void SetReadMessage(int32_t type, const char* payload, int32_t length);
};
