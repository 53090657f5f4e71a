// kite_httpget: fetches one URL with the resource service's HTTP requester
// and prints what a download worker would get.
//
//   kite_httpget URL [--timeout-ms MS] [--range BEGIN-END] [-o FILE]
//
// Prints one line, "result=R code=C len=N md5=<32 lower-case hex digits>"
// (md5sum's notation), and exits 0 only for result 0. R is the requester's
// result code (0 success, -1 error, -2 to -5 time-outs, -6 server error, -8
// not found). The body streams through the digest (and into FILE with -o)
// as it arrives; it is never held whole.
#include <fcntl.h>
#include <md5.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kite/common/httprequester/IHttpRequester.h"

namespace {

struct Sink {
    MD5_CTX digest;
    int fd = -1;  // -1 without -o
};

bool TakeBody(void* param, const char* data, int64_t count) {
    Sink* sink = static_cast<Sink*>(param);
    MD5Update(&sink->digest, reinterpret_cast<const unsigned char*>(data), static_cast<size_t>(count));
    while (sink->fd >= 0 && count > 0) {
        const ssize_t n = ::write(sink->fd, data, static_cast<size_t>(count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::fprintf(stderr, "kite_httpget: write failed: %s\n", std::strerror(errno));
            return false;
        }
        data += n;
        count -= n;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* url = nullptr;
    const char* out = nullptr;
    kite::IHttpRequester::RequestSetting setting;
    setting.timeout = 60000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--timeout-ms") == 0 && i + 1 < argc) {
            setting.timeout = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--range") == 0 && i + 1 < argc) {
            char* end = nullptr;
            setting.rangeBegin = std::strtoll(argv[++i], &end, 10);
            if (end && *end == '-') setting.rangeEnd = std::strtoll(end + 1, nullptr, 10);
        } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (!url && argv[i][0] != '-') {
            url = argv[i];
        } else {
            url = nullptr;
            break;
        }
    }
    if (!url) {
        std::fprintf(stderr, "usage: kite_httpget URL [--timeout-ms MS] [--range BEGIN-END] [-o FILE]\n");
        return 2;
    }
    Sink sink;
    MD5Init(&sink.digest);
    if (out) {
        sink.fd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (sink.fd < 0) {
            std::fprintf(stderr, "kite_httpget: cannot open %s: %s\n", out, std::strerror(errno));
            return 2;
        }
    }
    setting.bodySink = &TakeBody;
    setting.bodySinkParam = &sink;
    setting.keepContent = false;

    kite::IHttpRequester* requester = kite::IHttpRequester::Create();
    // The whole URL is the root; the request's own path stays empty.
    requester->Reset(url);
    int result = requester->Request(setting);

    long long length = result == 0 ? requester->GetContentLen() : 0;
    if (sink.fd >= 0 && ::close(sink.fd) != 0 && result == 0) {
        std::fprintf(stderr, "kite_httpget: cannot write %s: %s\n", out, std::strerror(errno));
        result = -1;
    }
    // A failed exchange prints the digest of nothing, as it always did.
    if (result != 0) MD5Init(&sink.digest);
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5Final(digest, &sink.digest);
    char hex[2 * MD5_DIGEST_LENGTH + 1];
    for (int i = 0; i < MD5_DIGEST_LENGTH; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);

    std::printf("result=%d code=%s len=%lld md5=%s\n", result, requester->GetReplyCode(), length, hex);
    kite::IHttpRequester::Dettory(requester);
    return result == 0 ? 0 : 1;
}
