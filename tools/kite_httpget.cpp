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
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kite/common/httprequester/IHttpRequester.h"
#include "tools/tool_usage.h"

namespace {

const char kUsage[] = "usage: kite_httpget URL [--timeout-ms MS] [--range BEGIN-END] [-o FILE]\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite_httpget", why, kUsage); }

// "BEGIN-END", or "BEGIN-" for the rest of the body from BEGIN.
bool ParseRange(const std::string& text, int64_t* begin, int64_t* end) {
    const std::vector<std::string> ends = kite_tools::Split(text, '-');
    long first = 0, last = 0;
    if (ends.size() != 2 || !kite_tools::ParseInt(ends[0].c_str(), 0, INT64_MAX, &first)) return false;
    if (!ends[1].empty() && !kite_tools::ParseInt(ends[1].c_str(), first, INT64_MAX, &last)) return false;
    *begin = first;
    *end = last;
    return true;
}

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
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    const char* url = nullptr;
    const char* out = nullptr;
    kite::IHttpRequester::RequestSetting setting;
    setting.timeout = 60000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i])) {
            if (url) return Usage("one URL only, not '" + arg + "' too");
            url = argv[i];
        } else if (arg == "--timeout-ms" || arg == "--range" || arg == "-o") {
            const char* value = kite_tools::OptionValue(argc, argv, &i);
            if (!value) return Usage(arg + " needs a value");
            long timeout = 0;
            if (arg == "-o") {
                out = value;
            } else if (arg == "--range") {
                if (!ParseRange(value, &setting.rangeBegin, &setting.rangeEnd))
                    return Usage(std::string("--range wants BEGIN-END (END not below BEGIN) or BEGIN-, not '") +
                                 value + "'");
            } else if (kite_tools::ParseInt(value, 1, UINT32_MAX, &timeout)) {
                setting.timeout = static_cast<uint32_t>(timeout);
            } else {
                return Usage(std::string("--timeout-ms wants milliseconds from 1 to 4294967295, not '") + value + "'");
            }
        } else {
            return Usage(kite_tools::Unexpected(argv[i]));
        }
    }
    if (!url || !*url) return Usage("a URL is needed");
    Sink sink;
    MD5Init(&sink.digest);
    if (out) {
        sink.fd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (sink.fd < 0) {
            std::fprintf(stderr, "kite_httpget: cannot open %s: %s\n", out, std::strerror(errno));
            return 1;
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
