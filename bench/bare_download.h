// The baseline both download benchmarks measure against: `files` files
// fetched by `workers` threads, each with a requester of its own taking the
// next index, writing each body to a file of its own. Returns how many
// arrived whole (`size` bytes).
#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kite/common/httprequester/HttpRequester.h"

namespace bench {

inline int BareDownload(const std::string& base, int files, unsigned workers, size_t size,
                        const std::function<std::string(int)>& pathOf,
                        const std::function<std::string(int)>& fileOf) {
    std::atomic<int> next{0}, ok{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < workers; ++t) {
        threads.emplace_back([&] {
            kite::HttpRequester requester;
            for (int i = next++; i < files; i = next++) {
                const std::string path = pathOf(i);
                kite::IHttpRequester::RequestSetting setting;
                setting.path = path.c_str();
                setting.timeout = 60000;
                requester.Reset(base.c_str());
                if (requester.Request(setting) != 0) continue;
                FILE* out = std::fopen(fileOf(i).c_str(), "wb");
                if (!out) continue;
                const size_t length = static_cast<size_t>(requester.GetContentLen());
                if (std::fwrite(requester.GetContent(), 1, length, out) == length && length == size) ++ok;
                std::fclose(out);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    return ok;
}

}  // namespace bench
