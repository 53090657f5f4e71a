// The socket requester on loopback against the tests' HTTP server:
//
//   BM_Requester/<framing>   one 48 MiB body per iteration (under the
//                            requester's 64 MiB cap), framed by
//                            Content-Length, chunked (64 KiB chunks) or
//                            gzip, kept whole; bytes/s count the decoded body
//   BM_RequesterStreamed/<framing>  the same bodies through a body sink that
//                            digests them, not kept (as a download to a file)
//   BM_RequesterOverCap/<framing>  a body one block over the cap (announced
//                            by Content-Length, or chunked): the exchange
//                            must fail (-1), and early for an announced one
//   BM_RawSocketRead/<keep>  the same Content-Length response read with a
//                            plain recv loop, into one 32 KiB buffer (the
//                            loopback's ceiling) or kept whole like a body
//   BM_SmallFiles/<reuse>    1 KiB files, one request per iteration, on a
//                            kept-alive connection or a new one each time
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "kite/common/httprequester/HttpRequester.h"
#include "tests/support/http_test_server.h"

namespace {

using kite::HttpRequester;
using kite::IHttpRequester;
using kite::test::HttpExchange;
using kite::test::HttpReply;
using kite::test::HttpTestServer;

// The unit every big body is built from: the Content-Length body repeats it, each chunk of the
// chunked body is one of it, and the gzip body compresses it again and again.
constexpr size_t kBlock = 64 * 1024;
constexpr size_t kBlocks = 768;  // 48 MiB
// 65536 × 768 = 50331648 bytes. Each framing must yield exactly this many decoded bytes for a
// request to count as passed, gzip included.
constexpr int64_t kBodySize = static_cast<int64_t>(kBlock * kBlocks);
// One block past the requester's cap.
constexpr size_t kOverCapBlocks = static_cast<size_t>(IHttpRequester::kDefaultMaxBodyLength) / kBlock + 1;

// Text-like bytes: compressible, but not trivially.
std::string Block() {
    // The seed is fixed, so every call returns the same bytes. The gzip body and the repeated
    // plain blocks therefore decode to identical content.
    std::string block(kBlock, '\0');
    unsigned int x = 12345;
    for (char& c : block) {
        x = x * 1103515245u + 12345u;
        // The literal has 21 characters, so the index stays within its letters and never reaches
        // the terminating null.
        c = static_cast<char>("etaoin shrdlu cmfwyp\n"[(x >> 16) % 21]);
    }
    return block;
}

// Built once, on first use, and shared by every gzip reply. The decoded stream is kBlocks copies
// of Block(), kBodySize bytes in all.
const std::string& GzipBody() {
    static const std::string body = [] {
        const std::string block = Block();
        z_stream s{};
        // Level 1 is zlib's fastest. windowBits 31 (15 + 16) makes deflate write a gzip header and
        // trailer rather than a zlib wrapper.
        deflateInit2(&s, 1, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
        std::string out;
        char buffer[1 << 16];
        for (size_t i = 0; i < kBlocks; ++i) {
            s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
            s.avail_in = static_cast<uInt>(block.size());
            // Only the last block carries Z_FINISH, which ends the stream and writes the trailer.
            int flush = i + 1 == kBlocks ? Z_FINISH : Z_NO_FLUSH;
            // The loop drains deflate until it stops filling the 64 KiB buffer. A full buffer
            // means more output may still be pending.
            do {
                s.next_out = reinterpret_cast<Bytef*>(buffer);
                s.avail_out = sizeof buffer;
                deflate(&s, flush);
                out.append(buffer, sizeof buffer - s.avail_out);
            } while (s.avail_out == 0);
        }
        deflateEnd(&s);
        return out;
    }();
    return body;
}

// Any framing other than 0 or 1 gives the gzip reply. That branch ignores `blocks` and always
// sends the full compressed body.
HttpReply BigReply(int framing, size_t blocks = kBlocks) {
    HttpReply reply;
    // The reply keeps the connection open, so a reused requester may issue its next request on the
    // same socket.
    reply.close = false;
    const std::string keep = "Connection: keep-alive\r\n";
    if (framing == 0) {
        reply.bytes = "HTTP/1.1 200 OK\r\n" + keep + "Content-Length: " + std::to_string(kBlock * blocks) + "\r\n\r\n";
        reply.repeat = Block();
        reply.repeatCount = blocks;
    } else if (framing == 1) {
        reply.bytes = "HTTP/1.1 200 OK\r\n" + keep + "Transfer-Encoding: chunked\r\n\r\n";
        char size[32];
        // The chunk-size line in hex: 65536 is written as "10000\r\n".
        std::snprintf(size, sizeof size, "%zx\r\n", kBlock);
        reply.repeat = size + Block() + "\r\n";
        reply.repeatCount = blocks;
        // The zero-length chunk that ends a chunked body.
        reply.tail = "0\r\n\r\n";
    } else {
        // Here Content-Length gives the compressed size. The requester's GetContentLen must still
        // report the decoded kBodySize.
        reply.bytes = "HTTP/1.1 200 OK\r\n" + keep + "Content-Encoding: gzip\r\nContent-Length: " +
                      std::to_string(GzipBody().size()) + "\r\n\r\n" + GzipBody();
    }
    return reply;
}

void BM_Requester(benchmark::State& state) {
    const int framing = static_cast<int>(state.range(0));
    const HttpReply reply = BigReply(framing);
    // The handler returns a copy of the same prebuilt reply for every exchange, so no body is
    // built inside the timed loop.
    HttpTestServer server([&](const HttpExchange&) { return reply; });
    HttpRequester requester;
    IHttpRequester::RequestSetting setting;
    setting.timeout = 120000;
    for (auto _ : state) {
        requester.Reset(server.Url("/big").c_str());
        // A non-zero result or a short body ends the run with an error instead of timing a partial
        // transfer.
        if (requester.Request(setting) != 0 || requester.GetContentLen() != kBodySize) {
            state.SkipWithError("request failed");
            break;
        }
    }
    // Throughput always counts decoded bytes, so the gzip figure is comparable with the other two
    // framings.
    state.SetBytesProcessed(state.iterations() * kBodySize);
    state.SetLabel(framing == 0 ? "content-length" : framing == 1 ? "chunked" : "gzip");
}
BENCHMARK(BM_Requester)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

// Folds each piece of the body into a running CRC-32, so the bytes are read but never stored.
bool Digest(void* param, const char* data, int64_t count) {
    uLong* crc = static_cast<uLong*>(param);
    *crc = crc32(*crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(count));
    return true;
}

void BM_RequesterStreamed(benchmark::State& state) {
    const int framing = static_cast<int>(state.range(0));
    const HttpReply reply = BigReply(framing);
    HttpTestServer server([&](const HttpExchange&) { return reply; });
    HttpRequester requester;
    IHttpRequester::RequestSetting setting;
    setting.timeout = 120000;
    // One CRC runs through all iterations. It is kept live only so the digest work is not
    // optimised away.
    uLong crc = 0;
    setting.bodySink = &Digest;
    setting.bodySinkParam = &crc;
    setting.keepContent = false;
    for (auto _ : state) {
        requester.Reset(server.Url("/big").c_str());
        if (requester.Request(setting) != 0 || requester.GetContentLen() != kBodySize) {
            state.SkipWithError("request failed");
            break;
        }
    }
    benchmark::DoNotOptimize(crc);
    state.SetBytesProcessed(state.iterations() * kBodySize);
    // The requester's content capacity after the last streamed exchange, in KiB. It shows how much
    // body buffer remains when content is not kept.
    state.counters["content_capacity_kib"] = static_cast<double>(requester.GetContentCapacity()) / 1024;
    state.SetLabel(framing == 0 ? "content-length" : framing == 1 ? "chunked" : "gzip");
}
BENCHMARK(BM_RequesterStreamed)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

void BM_RequesterOverCap(benchmark::State& state) {
    const int framing = static_cast<int>(state.range(0));
    // With the 64 MiB cap: 64 MiB ÷ 64 KiB + 1 = 1025 blocks, a 65 MiB body.
    HttpReply reply = BigReply(framing, kOverCapBlocks);
    HttpTestServer server([&](const HttpExchange&) { return reply; });
    HttpRequester requester;
    IHttpRequester::RequestSetting setting;
    setting.timeout = 120000;
    for (auto _ : state) {
        requester.Reset(server.Url("/big").c_str());
        // Only -1 counts as a rejection. A success or any other error code fails the benchmark.
        if (requester.Request(setting) != -1) {
            state.SkipWithError("a body over the cap was accepted");
            break;
        }
    }
    // Only framings 0 and 1 are registered for this benchmark, so no gzip label is needed.
    state.SetLabel(framing == 0 ? "content-length" : "chunked");
}
BENCHMARK(BM_RequesterOverCap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

void BM_RawSocketRead(benchmark::State& state) {
    HttpReply reply = BigReply(0);
    // The server closes after replying. That close is what ends the recv loop below; on a
    // kept-alive socket, recv would block after the last byte.
    reply.close = true;
    HttpTestServer server([&](const HttpExchange&) { return reply; });
    const std::string request = "GET /big HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // 0: every read into one 32 KiB buffer; 1: the whole response kept in
    // one buffer, as a requester keeps a body.
    const bool keep = state.range(0) != 0;
    // The kept buffer leaves one extra block for the status line and headers beyond the 48 MiB
    // body. The other buffer is reused from offset 0 on each read.
    std::string buffer(keep ? kBodySize + kBlock : 32768, '\0');
    for (auto _ : state) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(server.Port());
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            state.SkipWithError("connect failed");
            break;
        }
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        int64_t total = 0;
        ssize_t n;
        // The loop stops on 0 (the server's close) or -1. In kept mode each read lands after the
        // bytes already read.
        while ((n = ::recv(fd, &buffer[keep ? total : 0], keep ? buffer.size() - total : buffer.size(), 0)) > 0)
            total += n;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    // Headers are left out of the count, so the figure lines up with the requester benchmarks.
    state.SetBytesProcessed(state.iterations() * kBodySize);
    state.SetLabel(keep ? "into one body buffer" : "into 32 KiB");
}
BENCHMARK(BM_RawSocketRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

void BM_SmallFiles(benchmark::State& state) {
    const bool reuse = state.range(0) != 0;
    const std::string body(1024, 'k');
    const std::string response = std::string("HTTP/1.1 200 OK\r\n") +
                                 (reuse ? "Connection: keep-alive\r\n" : "Connection: close\r\n") +
                                 "Content-Length: 1024\r\n\r\n" + body;
    // The second argument is true exactly when the response says Connection: close.
    HttpTestServer server([&](const HttpExchange&) { return HttpReply::Of(response, !reuse); });
    HttpRequester requester;
    IHttpRequester::RequestSetting setting;
    setting.path = "file.bin";
    setting.timeout = 10000;
    // The URL is built once, outside the timed loop.
    const std::string root = server.Url("/res");
    for (auto _ : state) {
        requester.Reset(root.c_str());
        if (requester.Request(setting) != 0) {
            state.SkipWithError("request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(reuse ? "keep-alive" : "new connection");
    // The number of connections the server accepted over the whole run, for comparing the
    // keep-alive and new-connection modes.
    state.counters["accepts"] = server.Accepts();
}
BENCHMARK(BM_SmallFiles)->Arg(1)->Arg(0)->UseRealTime();

}  // namespace
