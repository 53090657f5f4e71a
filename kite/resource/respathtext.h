// Path texts shared by the resource service and its packs: the temporary-file
// marker and the virtual root lists. Private to kite/resource.
//
// A path holding "/%tmp%/" names a file below the temporary root (the cache
// folder) rather than the game root: every marker is removed and the rest is
// joined to that root.
#pragma once

#include <string>
#include <vector>

namespace kite {
namespace respath {

constexpr const char kTempMarker[] = "/%tmp%/";

inline bool HasTempMarker(const std::string& path) {
    return path.find(kTempMarker) != std::string::npos;
}

// The file a marked path names below the temporary root.
std::string TempFilePath(const std::string& tempRoot, const std::string& path);

// A virtual root list "/a|/b|" as clean roots: split at "|" (empty pieces
// skipped), each normalised and then trimmed of spaces, tabs and carriage
// returns.
std::vector<std::string> SplitRootList(const std::string& list);

}  // namespace respath
}  // namespace kite
