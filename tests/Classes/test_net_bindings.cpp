// The CCNetManager rows the scripts drive the game connection with, through
// the generated bindings on a real engine and against the game-server peer
// on loopback: the one manager, asynchronous connects by text and by number
// with their request numbers, events pumped by the bound Update, frames
// sent with a length the script gives (never past its string), and the
// disconnect. Argument and self checks are the generated conformance
// script's (bind-network).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "Classes/Network/CCNetManager.h"
#include "scripting/lua/kite_support/LuaBindingPackages.h"
#include "tests/Classes/net_script_fixture.h"
#include "tests/support/game_peer.h"

namespace kite {
namespace test {
namespace {

class NetBindingsTest : public NetScriptTest {
protected:
    void SetUp() override {
        RegisterBindingPackages();
        NetScriptTest::SetUp();
        ASSERT_TRUE(peer.ok());
        Run(R"(
            calls = {}
            local function note(text) calls[#calls + 1] = text end
            function OnNetAsyncConnected(ok, h, id) note(("connected %s %d"):format(tostring(ok), h)) netid = id end
            function OnNetRecv(t) note(("recv %d %s"):format(t, Protocal.MsgToHexString()):gsub(" +$", "")) end
            function OnNetDisconnect(id) note("disconnect " .. (id == netid and "netid" or id)) end
            net = CCNetManager:sharedNetManager()
            net:Start()
        )");
        Run("port = " + std::to_string(peer.Port()));
    }
    // Pumps through the bound Update until the condition holds.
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
};

TEST_F(NetBindingsTest, AWholeExchangeThroughTheBoundClass) {
    EXPECT_EQ(Eval("CCNetManager:sharedNetManager() == net"), "true");
    EXPECT_EQ(Eval("net:ConnectAsyn('127.0.0.1', port, 2000)"), "0");
    std::unique_ptr<PeerConnection> conn = peer.Accept();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(Pump("#calls > 0"));
    EXPECT_EQ(Calls(), "connected true 0");

    // Received only inside the bound Update.
    ASSERT_TRUE(conn->Write(Frame(I32(7) + I32(42))));
    ASSERT_TRUE(Pump("#calls > 1"));
    EXPECT_EQ(Calls(), "connected true 0; recv 7 2A 00 00 00");

    // The length is the script's, but never past the string's bytes.
    struct Case {
        const char* call;
        const char* result;
        std::string body;
    };
    const Case cases[] = {
        {"net:Send(netid, 'abc\\0def', 7)", "true", std::string("abc\0def", 7)},
        {"net:Send(netid, 'abcdef', 2)", "true", "ab"},
        {"net:Send(netid, 'abc', 100)", "true", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(Eval(c.call), c.result);
        std::string body;
        ASSERT_TRUE(conn->ReadFrame(&body));
        EXPECT_EQ(Hex(body), Hex(c.body));
    }
    EXPECT_EQ(Eval("net:Send(netid + 1000, 'abc', 3)"), "false") << "an id that names no connection";

    Run("calls = {} net:Disconnect(netid)");
    EXPECT_TRUE(conn->WaitClosed());
    ASSERT_TRUE(Pump("#calls > 0"));
    EXPECT_EQ(Calls(), "disconnect netid");
}

TEST_F(NetBindingsTest, ConnectsByNumberAndByTextCountTheirRequests) {
    // 127.0.0.1 as a number in host order, then as text: requests 0 and 1.
    EXPECT_EQ(Eval("net:ConnectAsyn(2130706433, port, 2000)"), "0");
    EXPECT_EQ(Eval("net:ConnectAsyn('127.0.0.1', port, 2000)"), "1");
    // Held open: a connection the peer dropped at once could report its
    // close in the same update as the other's connect.
    std::unique_ptr<PeerConnection> first = peer.Accept();
    std::unique_ptr<PeerConnection> second = peer.Accept();
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(Pump("#calls > 1"));
    Run("table.sort(calls)");
    EXPECT_EQ(Calls(), "connected true 0; connected true 1");
}

TEST_F(NetBindingsTest, BlockingConnectsTakeAddressesAsTextAndFailAsTheUnsignedId) {
    // A number reaches the host form first, as its decimal text, which the
    // resolver reads as 127.0.0.1; the time-out may be left out.
    const std::string id = Eval("net:Connect(2130706433, port)");
    EXPECT_NE(id, "4294967295");
    std::unique_ptr<PeerConnection> conn = peer.Accept();
    ASSERT_TRUE(conn);
    Run("cid = " + id);
    EXPECT_EQ(Eval("net:GetPeerName(cid)"), "127.0.0.1");
    EXPECT_EQ(Eval("net:Send(cid, 'hi', 2)"), "true");
    std::string body;
    ASSERT_TRUE(conn->ReadFrame(&body));
    EXPECT_EQ(body, "hi");

    // A port nobody listens on: refused before the default time-out of 3 s
    // (which a connect waiting for it would take), and the engine's -1 comes
    // back as the unsigned id it is.
    unsigned short closed = 0;
    {
        GamePeer gone;
        closed = gone.Port();
    }
    Run("closed = " + std::to_string(closed));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Eval("net:Connect('127.0.0.1', closed)"), "4294967295");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_EQ(Eval("net:Connect(2130706433, closed, 500)"), "4294967295");
}

TEST_F(NetBindingsTest, AListenerTakesNoFramesAndHasNoPeer) {
    Run("lid = net:Listen(0, 4)");
    EXPECT_NE(Eval("lid"), "4294967295");
    EXPECT_EQ(Eval("net:Listen(0, 4, 'not an address') ~= 4294967295"), "true")
        << "an address that does not parse binds every local address";
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"net:Send(lid, 'abc', 3)", "false"},
        {"net:GetPeerName(lid)", "nil"},
        {"net:GetPeerName(lid + 1000)", "nil"},
        {"net:GetPeerName(-1)", "nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(Eval(c.call), c.result);
    }
    Run("net:Disconnect(lid)");
}

TEST_F(NetBindingsTest, AsynchronousConnectsNeedTheirTimeOut) {
    const std::string missing =
        "error in function 'ConnectAsyn'.\n     argument #4 is '[no object]'; 'number' expected.\n";
    EXPECT_EQ(Eval("select(2, pcall(net.ConnectAsyn, net, '127.0.0.1', port))"), missing);
    EXPECT_EQ(Eval("select(2, pcall(net.ConnectAsyn, net, 2130706433, port))"), missing);
    // Nothing was queued: the first real request is still number 0.
    EXPECT_EQ(Eval("net:ConnectAsyn(2130706433, port, 2000)"), "0");
}

TEST_F(NetBindingsTest, ASecondStartDeliversEachFrameOnce) {
    Run("net:Start()");
    EXPECT_EQ(Eval("net:ConnectAsyn('127.0.0.1', port, 2000)"), "0");
    std::unique_ptr<PeerConnection> conn = peer.Accept();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(Pump("#calls > 0"));
    ASSERT_TRUE(conn->Write(Frame(I32(9))));
    ASSERT_TRUE(Pump("#calls > 1"));
    // A few more frames for a second delivery to show up in.
    for (int i = 0; i < 5; ++i) Run("net:Update()");
    EXPECT_EQ(Calls(), "connected true 0; recv 9");
}

}  // namespace
}  // namespace test
}  // namespace kite
