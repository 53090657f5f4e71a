// kite_httpget: fetches one URL with the resource service's HTTP requester
// and prints what a download worker would get.
//
//   kite_httpget URL [--timeout-ms MS] [--range BEGIN-END]
//
// Prints one line, "result=R code=C len=N md5=<32 lower-case hex digits>"
// (md5sum's notation), and exits 0 only for result 0. R is the requester's
// result code (0 success, -1 error, -2 to -5 time-outs, -6 server error, -8
// not found).
#include <md5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kite/common/httprequester/IHttpRequester.h"

int main(int argc, char** argv) {
    const char* url = nullptr;
    kite::IHttpRequester::RequestSetting setting;
    setting.timeout = 60000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--timeout-ms") == 0 && i + 1 < argc) {
            setting.timeout = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--range") == 0 && i + 1 < argc) {
            char* end = nullptr;
            setting.rangeBegin = std::strtoll(argv[++i], &end, 10);
            if (end && *end == '-') setting.rangeEnd = std::strtoll(end + 1, nullptr, 10);
        } else if (!url && argv[i][0] != '-') {
            url = argv[i];
        } else {
            url = nullptr;
            break;
        }
    }
    if (!url) {
        std::fprintf(stderr, "usage: kite_httpget URL [--timeout-ms MS] [--range BEGIN-END]\n");
        return 2;
    }

    kite::IHttpRequester* requester = kite::IHttpRequester::Create();
    // The whole URL is the root; the request's own path stays empty.
    requester->Reset(url);
    int result = requester->Request(setting);

    const char* content = requester->GetContent();
    long long length = result == 0 ? requester->GetContentLen() : 0;
    MD5_CTX context;
    MD5Init(&context);
    for (long long done = 0; done < length;) {
        size_t step = static_cast<size_t>(length - done < (1 << 20) ? length - done : (1 << 20));
        MD5Update(&context, reinterpret_cast<const unsigned char*>(content + done), step);
        done += static_cast<long long>(step);
    }
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5Final(digest, &context);
    char hex[2 * MD5_DIGEST_LENGTH + 1];
    for (int i = 0; i < MD5_DIGEST_LENGTH; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);

    std::printf("result=%d code=%s len=%lld md5=%s\n", result, requester->GetReplyCode(), length, hex);
    kite::IHttpRequester::Dettory(requester);
    return result == 0 ? 0 : 1;
}
