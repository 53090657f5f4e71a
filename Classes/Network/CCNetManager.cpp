#include "Classes/Network/CCNetManager.h"

#include "Classes/Net/NetWorkScriptExporter.h"
#include "Classes/Network/ProtocalAnalyzer.h"
#include "enginesrc/networkmanager.h"
#include "kite/script_support/CCScriptSupport.h"

namespace kite {

namespace {

CCNetManager* s_net_mgr = nullptr;

int IdOrFailure(bool ok, unsigned int id) { return ok ? static_cast<int>(id) : -1; }

}  // namespace

CCNetManager* CCNetManager::sharedNetManager() {
    if (s_net_mgr == nullptr) s_net_mgr = new CCNetManager();
    return s_net_mgr;
}

void CCNetManager::DeleteMe() {
    CCNetManager* manager = s_net_mgr;
    if (manager == nullptr) return;
    s_net_mgr = nullptr;
    // Called by a script handler from inside Update: the network is still
    // walking its events, so the objects go when Update returns. To the
    // scripts the manager is gone now: it delivers nothing more, its box is
    // cleared, and the next sharedNetManager (the usual reconnect from
    // OnNetDisconnect) builds a new manager on a new network, which the end
    // of this Update leaves alone.
    if (manager->m_nUpdateDepth > 0) {
        manager->m_bDeletePending = true;
        manager->m_pNetworkManager->Retire();
        if (g_network_module == manager->m_pNetworkManager) NetWorkScriptExporter::Reset();
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptObjectByCCObject(manager);
        return;
    }
    delete manager;
}

CCNetManager::CCNetManager()
    : m_pNetworkManager(NetworkManager::GetSingleton()), m_pAnalyzer(new ProtocalAnalyzer()),
      m_bAnalyzerRegistered(false),
      m_nUpdateDepth(0),
      m_bDeletePending(false) {
    m_pAnalyzer->Init();
}

CCNetManager::~CCNetManager() {
    if (s_net_mgr == this) s_net_mgr = nullptr;
    // The network first: it stops its threads and delivers nothing more.
    if (g_network_module == m_pNetworkManager) NetWorkScriptExporter::Reset();
    delete m_pNetworkManager;
    delete m_pAnalyzer;
}

void CCNetManager::Start() {
    if (!m_bAnalyzerRegistered) {
        m_pNetworkManager->RegisterCallback(m_pAnalyzer);
        m_bAnalyzerRegistered = true;
    }
    m_pNetworkManager->Start();
}

void CCNetManager::Update() {
    ++m_nUpdateDepth;
    m_pNetworkManager->Update();
    --m_nUpdateDepth;
    if (m_nUpdateDepth == 0 && m_bDeletePending) delete this;
}

void CCNetManager::Stop() { m_pNetworkManager->Stop(); }

int CCNetManager::Listen(unsigned short port, int backlog, const char* ip) {
    unsigned int netid = 0;
    const bool ok = m_pNetworkManager->Listen(port, backlog, &netid, ip);
    return IdOrFailure(ok, netid);
}

int CCNetManager::Connect(unsigned int ip, unsigned short port, unsigned int timeoutMs) {
    unsigned int netid = 0;
    const bool ok = m_pNetworkManager->Connect(ip, port, &netid, timeoutMs);
    return IdOrFailure(ok, netid);
}

int CCNetManager::Connect(const char* host, unsigned short port, unsigned int timeoutMs) {
    unsigned int netid = 0;
    const bool ok = m_pNetworkManager->Connect(host, port, &netid, timeoutMs);
    return IdOrFailure(ok, netid);
}

int CCNetManager::ConnectAsyn(unsigned int ip, unsigned short port, unsigned int timeoutMs) {
    int handle = -1;
    const bool ok = m_pNetworkManager->ConnectAsyn(ip, port, &handle, timeoutMs);
    return ok ? handle : -1;
}

int CCNetManager::ConnectAsyn(const char* host, unsigned short port, unsigned int timeoutMs) {
    int handle = -1;
    const bool ok = m_pNetworkManager->ConnectAsyn(host, port, &handle, timeoutMs);
    return ok ? handle : -1;
}

bool CCNetManager::Send(unsigned int netid, const char* data, unsigned int len) {
    return m_pNetworkManager->Send(netid, data, len);
}

void CCNetManager::Disconnect(unsigned int netid) { m_pNetworkManager->Disconnect(netid); }

const char* CCNetManager::GetPeerName(unsigned int netid) { return m_pNetworkManager->GetPeerName(netid); }

}  // namespace kite
