// Image names that font and character-map files give are joined to the
// folder of the file that names them; such files come with downloaded
// resources, so a name must stay in that folder or below it.
#pragma once

#include <string>

namespace kite {

// False for an empty or absolute name and for one with a ".." segment.
inline bool IsNameInsideFolder(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (end - start == 2 && name.compare(start, 2, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace kite
