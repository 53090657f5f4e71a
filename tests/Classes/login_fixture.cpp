/*
 * Backs the login tests. LoginServer answers loopback HTTP requests from a path-keyed table that
 * tests fill with Set, while the underlying test server journals every request. LoginTest launches
 * the application with the server's address in its platform and mobile settings and then drives
 * the login module itself. SetUp turns off the module's finish-on-update hook, and TearDown frees
 * the shared module before turning the hook back on.
 */
#include "tests/Classes/login_fixture.h"

#include <ctime>

#include "Classes/CCLuaConfig.h"
#include "kite/layers_scenes_transitions_nodes/CCLoadingManager.h"
#include "kite/platform/CCCommon.h"

namespace kite {
namespace test {

// The server calls back into Reply, so m_mutex and m_answers must be built before m_server, and
// the header's member order keeps that.
LoginServer::LoginServer() : m_server([this](const HttpExchange& request) { return Reply(request); }) {}

void LoginServer::Set(const std::string& path, int status, const std::string& body, int delayMs) {
    // Set runs on the test thread while Reply runs for the server, so both take the same lock.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[path] = {status, body, delayMs};
}

HttpReply LoginServer::Reply(const HttpExchange& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The query is stripped, so "/login/ticket/test.php?x=1" looks up "/login/ticket/test.php";
    // without a '?', find gives npos and substr keeps the whole target.
    auto it = m_answers.find(request.target.substr(0, request.target.find('?')));
    if (it == m_answers.end()) return HttpReply::Of(HttpResponse(404, "missing"));
    HttpReply reply = HttpReply::Of(HttpResponse(it->second.status, it->second.body));
    if (it->second.delayMs > 0) {
        // A stall at byte 0 delays the reply before anything of it is sent.
        reply.stallAt = 0;
        reply.stallMs = it->second.delayMs;
    }
    return reply;
}

std::vector<std::string> LoginServer::Targets(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const HttpExchange& e : m_server.Requests())
        if (e.target.compare(0, prefix.size(), prefix) == 0) out.push_back(e.target);
    return out;
}

void RecordingLoginListener::LoginFinish() { doubles::Note("listener LoginFinish"); }

void RecordingLoginListener::Free() {
    doubles::Note("listener Free");
    // The listener ends its own life here, so it must be heap-allocated, as TokenScene does.
    delete this;
}

void LoginTest::SetUp() {
    AppTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    CCLoginMudule::SetFinishOnUpdateForTest(false);
    CCLoginScene::ResetScrollForTest();
    // The update flow fails: the application starts no login of its own.
    CCLoadingManager::SetNextResultForTest(false);
}

void LoginTest::TearDown() {
    FreeModule();
    CCLoginMudule::SetFinishOnUpdateForTest(true);
    AppTest::TearDown();
}

void LoginTest::FreeModule() {
    CCLoginMudule::Free();
    // A frame runs only while the director and application exist.
    if (director && app) Frame();
}

bool LoginTest::LaunchForLogin(int platMode, int serverMode, const std::string& platUrl) {
    platformCommon = "{ no_film = 1, ditch_name = 'test', ticket_url_root = 'ticket', login_mode = " +
                     std::to_string(platMode) + ", plat_url_device_static = '" + server.Base() +
                     "/device_static.php' }";
    if (!Launch()) return false;
    // The channel settings are read once a process; this launch has its own.
    CCLuaConfig::ReloadForTest();
    std::string mobile = "MobileTable = { login_mode = " + std::to_string(serverMode);
    // "-" leaves plat_url out, an empty platUrl means the server's /login, and any other string is
    // used as given.
    if (platUrl != "-") mobile += ", plat_url = '" + (platUrl.empty() ? server.Base() + "/login" : platUrl) + "'";
    Run(mobile + " }");
    // The update flow ends (a failing one stops the service's HTTP workers)
    // before the test begins.
    for (int i = 0; i < 10 && Count("CCLoadingManager::finish") == 0; ++i) Frame();
    return Count("CCLoadingManager::finish") == 1;
}

CCLoginScene* LoginTest::TokenScene(bool reconnecting, const std::string& account) {
    CCLoginMudule* module = Module();
    module->SetLoinLinstner(new RecordingLoginListener(), false, reconnecting);
    CCCLoginSceneBase* scene = module->GetLoginScene();
    module->SetLoginAccount(account);
    return dynamic_cast<CCLoginScene*>(scene);
}

size_t LoginTest::Boxes() const { return CCMessageBoxHistory().size(); }

std::string LoginTest::StoredCookie(const std::string& key) {
    char buffer[2048] = {};
    unsigned int capacity = sizeof(buffer);
    if (Engine()->getLuaVariable("sssss>s#", "Cookies", "Common", "login_data", "value", key.c_str(), buffer,
                                 &capacity) != 0)
        return "<none>";
    return std::string(buffer, capacity);
}

}  // namespace test
}  // namespace kite
