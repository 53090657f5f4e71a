// Path texts of the resource service and its packs: the temporary-file marker
// and the joining of a root with a path. Private to kite/resource.
//
// A path holding "/%tmp%/" names a file below the temporary root (the cache
// folder) rather than the game root; the marker is removed and the rest is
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

// The path with every temporary marker removed.
std::string RemoveTempMarker(const std::string& path);

// Base and path joined with one "/" between them, after trimming spaces and
// tabs from both ends of each; an empty base gives the trimmed path.
std::string JoinTrimmed(const std::string& base, const std::string& path);

// A virtual root list "/a|/b|" as clean roots: split at "|" (empty pieces
// skipped), each normalised and then trimmed of spaces, tabs and carriage
// returns.
std::vector<std::string> SplitRootList(const std::string& list);

}  // namespace respath
}  // namespace kite
