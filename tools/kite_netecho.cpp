// kite_netecho: sends frames through the TCP client to an echo peer on
// loopback that it starts itself, and checks that every frame comes back
// whole and in order.
//
//   kite_netecho [--frames N] [--size BYTES] [--timeout-ms MS]
//
// Prints one line, "sent=N received=M bytes_ok=0|1 errors=E", and exits 0
// only when everything came back intact. Errors count refused sends,
// disconnects and bodies that differ from what was sent.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "enginesrc/basicnetwork/network.h"
#include "tests/support/game_peer.h"
#include "tools/tool_usage.h"

namespace {

class EchoCheck : public INetworkCallback {
public:
    explicit EchoCheck(size_t size) : m_size(size) {}

    void OnAccept(unsigned short, unsigned int, unsigned int, unsigned short) override {}
    void OnRecv(unsigned int, const char* data, unsigned int len) override {
        if (len != m_size || std::memcmp(data, Expected(received).data(), len) != 0) {
            ++errors;
            bytesOk = false;
        }
        ++received;
    }
    void OnDisconnect(unsigned int) override {
        ++errors;
        disconnected = true;
    }
    void OnConnect(bool, int, unsigned int, unsigned int, unsigned short) override {}

    // The body of frame i: distinct per frame, so a lost, doubled or
    // reordered frame shows as well as a damaged one.
    std::string Expected(long i) const { return kite::test::PatternBody(m_size, static_cast<unsigned int>(i)); }

    long received = 0;
    long errors = 0;
    bool bytesOk = true;
    bool disconnected = false;

private:
    size_t m_size;
};

const char kUsage[] = "usage: kite_netecho [--frames N] [--size BYTES] [--timeout-ms MS]\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite_netecho", why, kUsage); }

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    NetworkConfig config;
    long frames = 1000;
    long size = 1024;
    long timeoutMs = 120000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        long* value = !kite_tools::LooksLikeOption(argv[i]) ? nullptr
                      : arg == "--frames"                   ? &frames
                      : arg == "--size"                     ? &size
                      : arg == "--timeout-ms"               ? &timeoutMs
                                                            : nullptr;
        if (!value) return Usage(kite_tools::Unexpected(argv[i]));
        const char* given = kite_tools::OptionValue(argc, argv, &i);
        if (!given) return Usage(arg + " needs a value");
        // A frame body is at most what the client's configuration takes.
        const long high = value == &size ? static_cast<long>(config.maxMessageSize) : 1000000000;
        if (!kite_tools::ParseInt(given, 1, high, value))
            return Usage(arg + " wants a number from 1 to " + std::to_string(high) + ", not '" + given + "'");
    }

    kite::test::GamePeer peer;
    if (!peer.ok()) {
        std::fprintf(stderr, "kite_netecho: the echo peer could not listen\n");
        return 1;
    }
    peer.StartEcho();

    EchoCheck check(static_cast<size_t>(size));
    Network net(config);
    net.RegisterCallback(&check);
    net.Start();
    unsigned int netid = 0;
    if (!net.Connect("127.0.0.1", peer.Port(), &netid, 5000)) {
        std::fprintf(stderr, "kite_netecho: cannot connect to the echo peer\n");
        return 1;
    }

    // Frames in flight are bounded, so neither side buffers the whole run.
    const long kWindow = 4096;
    long sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (check.received < frames && !check.disconnected && std::chrono::steady_clock::now() < deadline) {
        while (sent < frames && sent - check.received < kWindow) {
            const std::string body = check.Expected(sent);
            if (!net.Send(netid, body.data(), static_cast<unsigned int>(body.size()))) ++check.errors;
            ++sent;
        }
        const long before = check.received;
        net.Update();
        if (check.received == before) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    net.Stop();

    const bool bytesOk = check.bytesOk && check.received == frames;
    std::printf("sent=%ld received=%ld bytes_ok=%d errors=%ld\n", sent, check.received, bytesOk ? 1 : 0,
                check.errors);
    return bytesOk && check.errors == 0 ? 0 : 1;
}
