// CCNetManager and its protocol analyser against the game-server peer on
// loopback: what reaches the scripts' handlers, in which order, and what is
// dropped; connects by name and number; restarts; and a whole exchange.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Classes/Net/NetWorkScriptExporter.h"
#include "Classes/Network/CCNetManager.h"
#include "Classes/Network/ProtocalAnalyzer.h"
#include "enginesrc/networkmanager.h"
#include "tests/Classes/net_script_fixture.h"
#include "tests/enginesrc/basicnetwork/net_test_util.h"
#include "tests/support/game_peer.h"

namespace kite {
namespace test {
namespace {

// Every handler call as one line of `calls`; a payload shows as hex, or as
// its length when long.
const char* kRecorder = R"(
    calls = {}
    local function note(text) calls[#calls + 1] = text end
    function OnNetRecv(t)
        local hex = Protocal.MsgToHexString()
        if #hex > 48 then hex = (#hex / 3) .. " bytes " end
        note(("recv %d %s"):format(t, hex):gsub(" +$", ""))
    end
    function OnHandleSceneChange(v) note("scene " .. v) return v + 100 end
    function OnNetAsyncConnected(ok, h, id) note(("connected %s %d %.0f"):format(tostring(ok), h, id)) end
    function OnNetDisconnect(id) note("disconnect " .. id) end
)";

constexpr int32_t kSentinel = 999;

class NetManagerTest : public NetScriptTest {
protected:
    void SetUp() override {
        NetScriptTest::SetUp();
        ASSERT_TRUE(peer.ok());
        Run(kRecorder);
        Run("port = " + std::to_string(peer.Port()));
    }
    // Makes the manager (after the configuration chunk, which it reads),
    // starts it and connects to the peer from Lua.
    void Open(const std::string& config = "") {
        if (!config.empty()) Run(config);
        CCNetManager::sharedNetManager();
        Run("TestNet.Start() netid = TestNet.Connect('127.0.0.1', port, 2000)");
        ASSERT_EQ(Eval("netid >= 0"), "true");
        conn = peer.Accept();
        ASSERT_TRUE(conn);
    }
    // Sends the body and a sentinel message behind it, pumps until the
    // sentinel arrived and answers the calls made before it.
    std::string Exchange(const std::string& body) {
        Run("calls = {}");
        EXPECT_TRUE(conn->Write(Frame(body) + Frame(I32(kSentinel))));
        const std::string last = "'recv " + std::to_string(kSentinel) + "'";
        EXPECT_TRUE(PumpUntil("calls[#calls] == " + last));
        return Eval("table.concat(calls, '; ', 1, #calls - 1)");
    }
    std::string Calls() { return Eval("table.concat(calls, '; ')"); }

    GamePeer peer;
    std::unique_ptr<PeerConnection> conn;
};

TEST_F(NetManagerTest, MessagesReachOnNetRecvAndSceneWrappersAreUnpacked) {
    Open("ConfigTable = {ScriptModule = {scene_protocal = 9}}");
    ASSERT_EQ(CCNetManager::sharedNetManager()->GetAnalyzer()->GetSceneProtocal(), 9);
    auto wrapper = [](int32_t scene, int32_t inner, const std::string& rest) {
        return I32(9) + I32(scene) + I32(inner) + rest;
    };
    struct Case {
        const char* what;
        std::string body;
        const char* calls;
        size_t logged;  // error lines
    };
    const Case cases[] = {
        {"plain message", I32(5) + "\x2A", "recv 5 2A", 0},
        {"type only", I32(5), "recv 5", 0},
        {"largest body", I32(5) + std::string(131068, 'x'), "recv 5 131068 bytes", 0},
        {"body one byte too long", I32(5) + std::string(131069, 'x'), "", 0},
        {"body without a whole type", "\x05\x00\x00", "", 0},
        {"type 0 is no wrapper here", I32(0) + "\x01", "recv 0 01", 0},
        // OnHandleSceneChange before and after the inner message, the
        // second time with what the first answered.
        {"wrapper", wrapper(5, 8, I32(3) + I32(42)), "scene 5; recv 3 2A 00 00 00; scene 105", 0},
        {"wrapper of an empty inner message", wrapper(1, 4, I32(3)), "scene 1; recv 3; scene 101", 0},
        {"wrapper with a trailing byte", wrapper(1, 4, I32(3) + "z"), "scene 1; recv 3; scene 101", 0},
        // The inner message must lie within the body.
        {"wrapper shorter than its header", wrapper(5, 4, "abc"), "", 1},
        {"inner length below the type", wrapper(5, 3, I32(3) + I32(42)), "", 1},
        {"inner length one past the body", wrapper(5, 9, I32(3) + I32(42)), "", 1},
        {"negative inner length", wrapper(5, -1, I32(3) + I32(42)), "", 1},
        {"huge inner length", wrapper(5, 0x7FFFFFFF, I32(3) + I32(42)), "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.Clear();
        EXPECT_EQ(Exchange(c.body), c.calls);
        EXPECT_EQ(ErrorLines(""), c.logged);
        EXPECT_EQ(ErrorLines("scene wrapper"), c.logged);
    }
}

TEST_F(NetManagerTest, WithoutSceneProtocalTypeZeroIsTheWrapper) {
    Open();
    EXPECT_EQ(Exchange(I32(0) + I32(7) + I32(4) + I32(2)), "scene 7; recv 2; scene 107");
    EXPECT_EQ(Exchange(I32(0) + "\x01"), "");
    EXPECT_EQ(ErrorLines("scene wrapper"), 1u);
}

TEST_F(NetManagerTest, StartTwiceDeliversOnceAndARestartedNetworkDeliversAgain) {
    Open();
    Run("TestNet.Start()");
    EXPECT_EQ(Exchange(I32(5)), "recv 5");
    EXPECT_EQ(NetworkManager::GetSingleton()->GetCallbackCount(), 1);

    // The connection outlives the stop.
    Run("TestNet.Stop() TestNet.Start()");
    EXPECT_EQ(Exchange(I32(6)), "recv 6");
    Run("calls = {}");
    conn->Close();
    ASSERT_TRUE(PumpUntil("#calls > 0"));
    EXPECT_EQ(Calls(), "disconnect " + Eval("netid"));
}

TEST_F(NetManagerTest, AHandlerThatDeletesTheManagerDoesSoOnceUpdateIsDone) {
    Open();
    Run("function OnNetRecv(t) calls[#calls + 1] = 'recv ' .. t TestNet.DeleteMe() end");
    ASSERT_TRUE(conn->Write(Frame(I32(1)) + Frame(I32(2))));
    ASSERT_TRUE(PumpUntil("#calls > 0"));
    EXPECT_EQ(g_network_module, nullptr) << "the manager is gone after the Update";
    EXPECT_TRUE(conn->WaitClosed()) << "and its connection with it";

    // A new manager from the same script works as the first did.
    Run("calls = {} netid = TestNet.Connect('127.0.0.1', port, 2000) TestNet.Start()");
    conn = peer.Accept();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->Write(Frame(I32(3))));
    ASSERT_TRUE(PumpUntil("#calls > 0"));
    EXPECT_EQ(Eval("calls[1]"), "recv 3");
}

TEST_F(NetManagerTest, ConnectsByNameAndNumberAndAnUnresolvableNameTouchesNothing) {
    CCNetManager::sharedNetManager();
    Run("TestNet.Start()");
    // The resolver refuses a name with an empty label without asking any
    // server, so the test does not depend on the DNS around it.
    EXPECT_EQ(Eval("TestNet.ConnectAsyn('.invalid', port, 1000)"), "-1");
    EXPECT_EQ(Eval("TestNet.Connect('.invalid', port, 1000)"), "-1");
    EXPECT_EQ(peer.Accept(200), nullptr);
    EXPECT_EQ(NetworkManager::GetSingleton()->GetNetwork()->GetConnectResultCount(), 0u);

    // The failed names used up no handle: the next connect gets the first.
    EXPECT_EQ(Eval("TestNet.ConnectAsyn('localhost', port, 2000)"), "0");
    ASSERT_TRUE(PumpUntil("#calls == 1"));
    EXPECT_EQ(Calls().rfind("connected true 0 ", 0), 0u) << Calls();
    // Held open: a close would be one more call.
    std::unique_ptr<PeerConnection> byName = peer.Accept();
    EXPECT_TRUE(byName);

    // 127.0.0.1 as a number in host order.
    EXPECT_EQ(Eval("TestNet.Connect(0x7F000001, port, 2000) >= 0"), "true");
    std::unique_ptr<PeerConnection> byNumber = peer.Accept();
    EXPECT_TRUE(byNumber);
    EXPECT_EQ(Eval("TestNet.ConnectAsyn(0x7F000001, " + std::to_string(ClosedPort()) + ", 2000)"), "1");
    ASSERT_TRUE(PumpUntil("#calls == 2"));
    EXPECT_EQ(Eval("calls[2]"), "connected false 1 4294967295");
}

TEST_F(NetManagerTest, TheHostServicesAnswerAsTheLayerExpects) {
    // A missing variable leaves the output as it was.
    int type = 77;
    EXPECT_EQ(engine->getLuaVariable("sss>i", "ConfigTable", "ScriptModule", "scene_protocal", &type), 1);
    EXPECT_EQ(type, 77);
    // A missing global is reported and answered by 1.
    Run("OnNetRecv = nil");
    EXPECT_EQ(engine->CallGlobalFunctionAdv("OnNetRecv", "i", 1), 1);
    EXPECT_EQ(ErrorLines("Stack top is not function! name is OnNetRecv"), 1u);

    // So a message without a handler costs one report and nothing else.
    const std::string body = I32(4) + "x";
    CCNetManager::sharedNetManager()->GetAnalyzer()->OnRecv(0, body.data(), static_cast<int>(body.size()));
    EXPECT_EQ(ErrorLines("Stack top is not function! name is OnNetRecv"), 2u);
    EXPECT_EQ(g_read_msg_type, 4);
}

// The whole road: an asynchronous connect from Lua, a message read with
// ReadFmt and answered with WriteFmt, two sends, the peer's close and the
// error text that comes with it.
class ProtocalEndToEnd : public NetManagerTest {};

TEST_F(ProtocalEndToEnd, AScriptConnectsReadsAnswersAndSeesTheClose) {
    CCNetManager::sharedNetManager();
    Run(R"(
        function OnNetAsyncConnected(ok, h, id)
            calls[#calls + 1] = ("connected %s %d"):format(tostring(ok), h)
            netid = id
        end
        function OnNetRecv(t)
            local a, b, s = Protocal.ReadFmt("iIs32")
            calls[#calls + 1] = ("recv %d %d %.0f %s"):format(t, a, b, s)
            Protocal.WriteBegin(t + 1)
            Protocal.WriteFmt("ihs16", a * 2, -3, s .. "!")
            Protocal.Send(netid)
            Protocal.WriteBegin(7)
            Protocal.WriteShort(1)
            Protocal.Send(netid)
        end
        TestNet.Start()
        handle = TestNet.ConnectAsyn("127.0.0.1", port, 2000)
    )");
    ASSERT_TRUE(PumpUntil("#calls == 1"));
    EXPECT_EQ(Calls(), "connected true " + Eval("handle"));
    conn = peer.Accept();
    ASSERT_TRUE(conn);

    ASSERT_TRUE(conn->Write(Frame(I32(41) + I32(-5) + I32(-294967296) + Field("hello", 32))));
    ASSERT_TRUE(PumpUntil("#calls == 2"));
    EXPECT_EQ(Eval("calls[2]"), "recv 41 -5 4000000000 hello");

    std::string answer;
    ASSERT_TRUE(conn->ReadFrame(&answer));
    EXPECT_EQ(Hex(answer), Hex(I32(42) + I32(-10) + I16(-3) + Field("hello!", 16)));
    std::string wire;
    ASSERT_TRUE(conn->ReadExact(10, &wire));
    EXPECT_EQ(Hex(wire), "06 00 00 00 07 00 00 00 01 00");

    log.Clear();
    conn->Close();
    ASSERT_TRUE(PumpUntil("#calls == 3"));
    EXPECT_EQ(Eval("calls[3]"), "disconnect " + Eval("netid"));
    // The server closing the connection is the normal end of a session: it
    // is logged, not reported as an error.
    EXPECT_EQ(ErrorLines("Recv ret"), 0u);
    size_t closes = 0;
    for (const LogCapture::Line& line : log.Lines())
        closes += line.level == kLogInfo && line.text.find("closed by the server (Recv ret  [0]") != std::string::npos;
    EXPECT_EQ(closes, 1u);
    EXPECT_EQ(NetworkManager::GetSingleton()->GetErrorString(), "") << "the text is cleared";
}

}  // namespace
}  // namespace test
}  // namespace kite
