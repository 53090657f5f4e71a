/*
 * Holds the one out-of-line helper of the value forms: the image form's split of its text.
 */
#include "extensions/GUI/GUIProperty/PropertyForms.h"

#include "kite/support/StrUtil.h"

namespace kite {
namespace extension {

bool SplitImageText(const std::string& text, std::string* resName, std::string* imageName) {
    const StrUtil::StringVector pieces = StrUtil::split(text, ":", 0, false);
    // Any piece count other than two leaves both outputs untouched.
    if (pieces.size() != 2) return false;
    *resName = pieces[0];
    *imageName = pieces[1];
    return true;
}

}  // namespace extension
}  // namespace kite
