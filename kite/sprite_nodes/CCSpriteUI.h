// The interface sprite bound to an image of a csprite resource, a stand-in
// until resource-bound interface sprites land: it keeps the resource and
// image names it was bound to and loads nothing, so screens built of it can
// be laid out and checked without pixels.
#pragma once

#include <string>

#include "kite/sprite_nodes/CCSprite.h"

namespace kite {

// mempool-roster: stand-in double
class CCSpriteUI : public CCSprite {
public:
    // Null when either name is null.
    static CCSpriteUI* createWithResCSpriteLoader(const char* resName, const char* imageName);

    const std::string& getResName() const { return m_resName; }
    const std::string& getImageName() const { return m_imageName; }

private:
    CCSpriteUI() {}

    std::string m_resName;
    std::string m_imageName;
};

}  // namespace kite
