// The login phase on a launched application: a scratch bundle whose channel
// is "test" with the ticket root "ticket", and a local login server on
// loopback that answers /login/ticket/test.php from a table (status, body,
// delay) and journals every target with its query. The application's own
// update flow is made to fail, so it starts no login of its own and the tests
// drive the login module and its scenes directly; the engine clock is stepped
// by the frames, so the token request's retries come round in a few frames.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Classes/CCLoginMudule.h"
#include "Classes/CCLoginScene.h"
#include "tests/Classes/app_fixture.h"
#include "tests/support/http_test_server.h"

namespace kite {
namespace test {

class LoginServer {
public:
    LoginServer();
    // The answer to a path (the query is not looked at): status, body, and a
    // stall before the first byte.
    void Set(const std::string& path, int status, const std::string& body, int delayMs = 0);
    std::string Base() const { return m_server.Url(); }
    // Every target that begins with the prefix, query included, in order.
    std::vector<std::string> Targets(const std::string& prefix) const;
    bool WaitRequests(size_t count, int timeoutMs = 5000) const { return m_server.WaitRequests(count, timeoutMs); }

private:
    struct Answer {
        int status;
        std::string body;
        int delayMs;
    };
    HttpReply Reply(const HttpExchange& request);

    std::mutex m_mutex;
    std::map<std::string, Answer> m_answers;
    HttpTestServer m_server;
};

// Notes "listener LoginFinish" and "listener Free" into the doubles' record.
class RecordingLoginListener : public ILoginListner {
public:
    void LoginFinish() override;
    void Free() override;
};

class LoginTest : public AppTest {
protected:
    static constexpr const char* kTicketPage = "/login/ticket/test.php";

    void SetUp() override;
    void TearDown() override;

    // Launches with the two login modes; MobileTable gets the login server's
    // plat_url unless `platUrl` says otherwise ("-" leaves it out).
    bool LaunchForLogin(int platMode = 0, int serverMode = 0, const std::string& platUrl = "");
    CCLoginMudule* Module() { return CCLoginMudule::sharedCCLoginMudule(); }
    // A module with a recording listener and its token scene.
    CCLoginScene* TokenScene(bool reconnecting = false, const std::string& account = "");
    // Frames (the engine clock 500 ms a step) until the predicate holds, for
    // at most `seconds` of real time (the service's workers and the server
    // run in real time); whether it held.
    template <typename Pred>
    bool FramesUntil(Pred pred, int seconds = 30);
    // Lets the shared module go and runs a frame, so it is destroyed.
    void FreeModule();
    size_t Boxes() const;
    // Cookies.Common.login_data.value.<key>
    std::string StoredCookie(const std::string& key);

    LoginServer server;
};

template <typename Pred>
bool LoginTest::FramesUntil(Pred pred, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        clock.AdvanceMillis(500);
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

}  // namespace test
}  // namespace kite
