/*
 * Builds the file-system paths that temporary-marked resource paths name, and splits a
 * "|"-separated list of virtual roots.
 */
#include "kite/resource/respathtext.h"

#include "kite/resource/pathtool.h"
#include "kite/support/StrUtil.h"

namespace kite {
namespace respath {

// Every marker in the path is removed before joining to the temporary root.
std::string TempFilePath(const std::string& tempRoot, const std::string& path) {
    return StrUtil::combinePath(tempRoot, StrUtil::replaceAll(path, kTempMarker, ""));
}

// Each piece is normalised first and trimmed only afterwards, so surrounding spaces reach
// NormalizePath.
std::vector<std::string> SplitRootList(const std::string& list) {
    std::vector<std::string> roots;
    for (const std::string& piece : StrUtil::split(list, "|")) {
        std::string root = PathTool::NormalizePath(piece);
        StrUtil::trim(root);
        roots.push_back(root);
    }
    return roots;
}

}  // namespace respath
}  // namespace kite
