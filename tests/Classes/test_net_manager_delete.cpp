// A script that drops its network manager from one of its own handlers, as
// the usual reconnect-on-drop script does: the manager stops delivering at
// once (frames already queued reach no handler), and the manager the same
// handler makes next is a new one on a new network, which outlives the end
// of the Update the handler ran in. Through the bound class, against the
// game-server peer on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "Classes/Network/CCNetManager.h"
#include "enginesrc/networkmanager.h"
#include "kite/script_support/CCScriptSupport.h"
#include "scripting/lua/kite_support/LuaBindingPackages.h"
#include "tests/Classes/net_script_fixture.h"
#include "tests/support/game_peer.h"

namespace kite {
namespace test {
namespace {

class NetManagerDeleteTest : public NetScriptTest {
protected:
    void SetUp() override {
        RegisterBindingPackages();
        NetScriptTest::SetUp();
        // Installed where the engine's objects find it, so a manager's box
        // is cleared when the manager goes.
        CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
        ASSERT_TRUE(peer.ok());
        Run("port = " + std::to_string(peer.Port()));
        Run(R"(
            calls = {}
            function note(text) calls[#calls + 1] = text end
            first = CCNetManager:sharedNetManager()
            net = first
            net:Start()
            netid = net:Connect('127.0.0.1', port, 2000)
        )");
        conn = peer.Accept();
        ASSERT_TRUE(conn);
    }
    void TearDown() override {
        CCNetManager::DeleteMe();
        CCScriptEngineManager::sharedManager()->removeScriptEngine();  // deletes it
        engine = nullptr;
        NetScriptTest::TearDown();
    }
    // Waits until the socket thread has queued `count` events for Update.
    bool Queued(unsigned int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (NetworkManager::GetSingleton()->GetNetwork()->GetJobCount() < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool Pump(const std::string& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            Run("net:Update()");
            if (Eval(condition) == "true") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    std::string Calls() { return Eval("table.concat(calls, '; ')"); }

    GamePeer peer;
    std::unique_ptr<PeerConnection> conn;
};

TEST_F(NetManagerDeleteTest, DeletedInOnNetRecvItDeliversNoFrameQueuedBehind) {
    Run("function OnNetRecv(t) note('recv ' .. t) net:DeleteMe() end");
    ASSERT_TRUE(conn->Write(Frame(I32(1)) + Frame(I32(2)) + Frame(I32(3))));
    ASSERT_TRUE(Queued(3));
    Run("net:Update()");
    EXPECT_EQ(Calls(), "recv 1");
    EXPECT_EQ(Eval("tolua.isnull(first)"), "true") << "the box is cleared with the manager";
    EXPECT_TRUE(conn->WaitClosed()) << "the connection goes with the manager";
}

TEST_F(NetManagerDeleteTest, AReconnectFromOnNetDisconnectKeepsTheNewManager) {
    Run(R"(
        function OnNetRecv(t) note('recv ' .. t) end
        function OnNetDisconnect(id)
            note('disconnect')
            net:DeleteMe()
            net = CCNetManager:sharedNetManager()
            net:Start()
            netid = net:Connect('127.0.0.1', port, 2000)
            note(rawequal(net, first) and 'the same manager' or 'a new manager')
        end
    )");
    conn->Close();
    ASSERT_TRUE(Pump("#calls >= 2"));
    EXPECT_EQ(Calls(), "disconnect; a new manager");
    EXPECT_EQ(Eval("tolua.isnull(first)"), "true");
    EXPECT_EQ(Eval("tolua.isnull(net)"), "false") << "the new manager outlives the Update it was made in";
    EXPECT_EQ(Eval("netid ~= 4294967295"), "true");

    // The new connection works both ways, the message table's sends too.
    std::unique_ptr<PeerConnection> again = peer.Accept();
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->Write(Frame(I32(7))));
    ASSERT_TRUE(Pump("#calls >= 3"));
    EXPECT_EQ(Eval("calls[3]"), "recv 7");
    Run("Protocal.WriteBegin(12) Protocal.WriteInt(34) Protocal.Send(netid)");
    std::string body;
    ASSERT_TRUE(again->ReadFrame(&body, 5000));
    EXPECT_EQ(Hex(body), Hex(I32(12) + I32(34)));
    Run("net:DeleteMe()");
}

}  // namespace
}  // namespace test
}  // namespace kite
