// The game connection's frame reader: the input (after its choice bytes) is
// what a server sends, written into a socket pair in reads cut by the
// choices, each followed by the socket thread's read event. Property: every
// body delivered is a frame of the stream, in order, and nothing is
// delivered after the connection was given up.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "enginesrc/basicnetwork/basicnetwork.h"
#include "enginesrc/basicnetwork/inetworkcallback.h"
#include "enginesrc/basicnetwork/job.h"
#include "enginesrc/basicnetwork/tcphandler.h"
#include "enginesrc/basicnetwork/threadqueue.h"
#include "fuzz/fuzz_target.h"

namespace {

// Small enough that a mutated length is often in range, large enough for the
// seeds' bodies.
constexpr int kMaxMessage = 4096;

std::string Frame(const std::string& body) {
    const uint32_t n = static_cast<uint32_t>(body.size());
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>(n >> (8 * i));
    return out + body;
}

struct Bodies : INetworkCallback {
    void OnAccept(unsigned short, unsigned int, unsigned int, unsigned short) override {}
    void OnRecv(unsigned int, const char* data, unsigned int len) override { got.emplace_back(data, len); }
    void OnDisconnect(unsigned int) override {}
    void OnConnect(bool, int, unsigned int, unsigned int, unsigned short) override {}
    std::vector<std::string> got;
};

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    using kite::fuzz::WithChoices;
    const std::string policy = std::string("<policy-file-request/>") + '\0';
    seeds.Add("one-frame", WithChoices("", Frame("hello")));
    seeds.Add("bytewise", WithChoices(std::string(40, '\1'), Frame("ab") + Frame("") + Frame("xyz")));
    seeds.Add("policy-then-frame", WithChoices("", policy + Frame("after the request")));
    seeds.Add("largest", WithChoices(std::string(1, '\0'), Frame(std::string(kMaxMessage, 'L'))));
    seeds.Add("too-long", WithChoices("", Frame("ok") + std::string("\x01\x10\x00\x00", 4) + "x"));
    seeds.Add("negative", WithChoices("\x03", std::string("\xff\xff\xff\xff", 4) + "x"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string choices, stream;
    kite::fuzz::SplitChoices(data, size, &choices, &stream);
    // The socket pair's buffer takes this much without a reader.
    if (stream.size() > 65536) return 0;
    kite::fuzz::FuzzInput cuts(reinterpret_cast<const uint8_t*>(choices.data()), choices.size());

    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);

    // Made once: its semaphores are named, so each costs files in /dev/shm.
    // A frame is at least its 4 header bytes, so every job of one input fits.
    static _ThreadQueue<Job*> jobs(65536 / 4 + 16);
    Bodies bodies;
    {
        BasicNetwork net(&jobs);
        auto* handler = new TcpHandler(fds[0], kMaxMessage);
        if (net.Add(handler) == kInvalidNetid) {
            close(fds[1]);
            return 0;
        }
        bool givenUp = false;
        for (const std::string& piece : kite::fuzz::SplitStream(stream, cuts)) {
            if (write(fds[1], piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
            handler->OnCanRead();
            givenUp = !net.GetErrorString().empty();
            Job* job = nullptr;
            while (jobs.TryPop(job, 0)) {
                job->Invoke(&bodies);
                delete job;
            }
            if (givenUp) break;
        }
    }  // the table closes the handler
    Job* job = nullptr;
    while (jobs.TryPop(job, 0)) delete job;
    close(fds[1]);

    // Each body, framed again, stands in the stream after the previous one.
    size_t at = 0;
    for (const std::string& body : bodies.got) {
        KITE_FUZZ_CHECK(body.size() <= static_cast<size_t>(kMaxMessage));
        const size_t found = stream.find(Frame(body), at);
        KITE_FUZZ_CHECK(found != std::string::npos);
        at = found + 4 + body.size();
    }
    return 0;
}
