/*
 * Implements the pack name holding and the root test every pack shares: a prefix check of the
 * path, lower-cased as it is compared, against each stored root.
 */
#include "kite/resource/basefilepack.h"

#include <cctype>

namespace kite {

BaseFilePack::BaseFilePack(const std::string& name) : m_name(name) {}

BaseFilePack::~BaseFilePack() = default;

// Example: root "ui/" matches "UI/Map.png" by folding the first three path characters, while a
// path shorter than the root is skipped without comparing.
bool BaseFilePack::MatchesVirtualRoot(const std::string& path) const {
    for (const std::string& root : m_roots) {
        if (root.empty() || root.size() > path.size()) continue;
        std::size_t i = 0;
        while (i < root.size() &&
               static_cast<char>(std::tolower(static_cast<unsigned char>(path[i]))) == root[i])
            ++i;
        if (i == root.size()) return true;
    }
    return false;
}

}  // namespace kite
