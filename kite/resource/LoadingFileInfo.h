// LoadingFileInfo: one entry of the update flow's difference list, which the
// resource service keeps by file name for the downloads that follow.
#pragma once

#include <cstdint>
#include <string>

namespace kite {

struct LoadingFileInfo {
    // 0: needed before the game starts; otherwise optional. Also the
    // download order.
    int32_t order = 0;
    uint32_t size = 0;
    // The resource path as the service knows it; the key of the records.
    std::string name;
    // The expected digest text, empty when the list carries none.
    std::string md5;
};

// The download order: signed order values, nothing else compared (entries
// of equal order may come in any order).
inline bool operator<(LoadingFileInfo a, LoadingFileInfo b) { return a.order < b.order; }

}  // namespace kite
