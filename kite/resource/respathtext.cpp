#include "kite/resource/respathtext.h"

#include <cstring>

#include "kite/resource/pathtool.h"

namespace kite {
namespace respath {

namespace {
std::string Trimmed(const std::string& text, const char* blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}
}  // namespace

std::string RemoveTempMarker(const std::string& path) {
    const std::size_t markerLength = std::strlen(kTempMarker);
    std::string out = path;
    std::size_t at = 0;
    while ((at = out.find(kTempMarker, at)) != std::string::npos) out.erase(at, markerLength);
    return out;
}

std::string JoinTrimmed(const std::string& base, const std::string& path) {
    const std::string b = Trimmed(base, " \t");
    std::string p = Trimmed(path, " \t");
    if (b.empty()) return p;
    if (!p.empty() && (p[0] == '/' || p[0] == '\\')) p.erase(0, 1);
    const char last = b.back();
    return (last == '/' || last == '\\') ? b + p : b + "/" + p;
}

std::vector<std::string> SplitRootList(const std::string& list) {
    std::vector<std::string> roots;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find('|', start);
        if (end == std::string::npos) end = list.size();
        if (end > start)
            roots.push_back(Trimmed(PathTool::NormalizePath(list.substr(start, end - start)), " \t\r"));
        start = end + 1;
    }
    return roots;
}

}  // namespace respath
}  // namespace kite
