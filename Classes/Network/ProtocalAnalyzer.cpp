/*
 * Turns network events into calls of the scripts' global handlers. Init must run first: it
 * registers the Protocal table and reads the scene message type from the scripts' config. OnRecv
 * takes the 4-byte type at the start of each body, puts the rest into the Protocal read buffer and
 * calls OnNetRecv; a message of the scene type is first unwrapped, and its inner message is
 * delivered between two OnHandleSceneChange calls. OnDisconnect reports any pending network error
 * before OnNetDisconnect, and OnConnect passes asynchronous connect results on.
 */
#include "Classes/Network/ProtocalAnalyzer.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "Classes/Net/NetWorkScriptExporter.h"
#include "enginesrc/networkmanager.h"
#include "kite/platform/CCCommon.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"

namespace {

// Bytes of a scene wrapper before its inner payload.
constexpr int kWrapperHeader = 16;

// Copies rather than casts, so unaligned positions in the body are read correctly, in the host's
// byte order.
template <typename T>
T LoadLE(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

void ProtocalAnalyzer::Init() {
    kite::CCLuaEngine* engine = kite::CCLuaEngine::defaultEngine();
    m_state = engine->getLuaState();
    NetWorkScriptExporter::Init(m_state);
    // OnRecv compares the type of every received message with this value.
    engine->getLuaVariable("sss>i", "ConfigTable", "ScriptModule", "scene_protocal", &m_sceneProtocal);
}

void ProtocalAnalyzer::OnRecv(unsigned int netid, const char* data, int len) {
    // A body needs at least its type; the upper bound keeps the payload within the read buffer.
    if (data == nullptr || len < 4 || len > MAX_MSG_LENGTH) return;
    kite::CCLuaEngine* engine = kite::CCLuaEngine::defaultEngine();
    const int32_t type = LoadLE<int32_t>(data);
    if (type != m_sceneProtocal) {
        NetWorkScriptExporter::SetReadMessage(type, data + 4, len - 4);
        engine->CallGlobalFunctionAdv("OnNetRecv", "i", type);
        return;
    }

    // The inner message must lie within the body, its type included.
    const int32_t inner = len >= kWrapperHeader ? LoadLE<int32_t>(data + 8) : -1;
    // Layout: type at 0, scene id at 4, inner length at 8, inner type at 12, inner payload from
    // 16. The inner length counts the inner type, so for len 30 it may be 4 to 18, and 18 gives a
    // 14-byte payload ending at byte 29.
    if (len < kWrapperHeader || inner < 4 || inner > len - 12) {
        kite::CCLog(kite::kLogError,
                    "ProtocalAnalyzer: scene wrapper of %d bytes on %u dropped, inner length %d does not fit",
                    len, netid, inner);
        return;
    }
    unsigned int restored = 0;
    // The value this first call returns is handed back in the second call, after OnNetRecv.
    engine->CallGlobalFunctionAdv("OnHandleSceneChange", "I>I", LoadLE<uint32_t>(data + 4), &restored);
    const int32_t innerType = LoadLE<int32_t>(data + 12);
    NetWorkScriptExporter::SetReadMessage(innerType, data + kWrapperHeader, inner - 4);
    engine->CallGlobalFunctionAdv("OnNetRecv", "i", innerType);
    unsigned int ignored = 0;
    engine->CallGlobalFunctionAdv("OnHandleSceneChange", "I>I", restored, &ignored);
}

void ProtocalAnalyzer::OnDisconnect(unsigned int netid) {
    kite::CCLuaEngine* engine = kite::CCLuaEngine::defaultEngine();
    NetworkManager* manager = NetworkManager::GetSingleton();
    const std::string error = manager->GetErrorString();
    if (!error.empty()) {
        // A read of 0 is the server closing the connection as it does at the
        // end of every session: an event for the log, not an error to send
        // to the error page.
        if (error.compare(0, 13, "Recv ret  [0]") == 0)
            kite::CCLog(kite::kLogInfo, "ProtocalAnalyzer: connection %u closed by the server (%s)", netid,
                        error.c_str());
        else
            engine->ErrorReport(error.c_str());
        manager->CleanError();
    }
    engine->CallGlobalFunctionAdv("OnNetDisconnect", "I", netid);
}

void ProtocalAnalyzer::OnConnect(bool ok, int handle, unsigned int netid, unsigned int, unsigned short) {
    // ok reaches the script as 1 or 0, next to the ConnectAsyn handle and the new net id.
    kite::CCLuaEngine::defaultEngine()->CallGlobalFunctionAdv("OnNetAsyncConnected", "biI", ok ? 1 : 0,
                                                               handle, netid);
}
